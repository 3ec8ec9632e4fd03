#pragma once

// Puts the galvo marker drivers into their registered device types.
// Called once at start-up, after the device types are registered.
void RegisterGalvoDrivers();
