#pragma once

// Gives the Ruida, Trocen and TopWisdom device types their drivers. Called
// once at start-up, after the device types are registered.
void RegisterDspDrivers();
