#pragma once

// Puts the drivers of this library into their registered device types.
// Called once at start-up, after the device types are registered.
void RegisterLaserDrivers();
