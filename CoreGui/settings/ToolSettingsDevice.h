#pragma once

class ToolSettings;
struct DeviceRecord;

// Copy the jog controls to and from the device's stored jog values, without
// a signal.
void LoadFromDevice(ToolSettings& settings, const DeviceRecord& device);
void SaveToDevice(const ToolSettings& settings, DeviceRecord& device);
