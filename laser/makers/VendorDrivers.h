#pragma once

// Gives the consumer-maker device types their drivers: xTool, Tessivo, the
// Corvane models, FabKit and iLaser. Called once at start-up, after the
// device types are registered.
void RegisterVendorDrivers();
