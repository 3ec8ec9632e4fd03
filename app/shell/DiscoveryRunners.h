#pragma once

// Finding the machine: the device list's bridge search, set before each
// opening of the list (by the window's Devices button and the start-up
// checks alike). GUI thread.
void RegisterDiscoveryRunners();
