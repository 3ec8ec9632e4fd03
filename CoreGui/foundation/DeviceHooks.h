#pragma once

struct DeviceRecord;

// What the device dialogs, the console and the file list ask of the
// window's device side, which registers itself here. Null before it
// registers and after it is gone; the defaults stand for a window without
// a device. GUI thread.
class DeviceHooks
{
public:
    virtual ~DeviceHooks() = default;

    // The console's "Show all": the current driver also reports every
    // command it sends.
    virtual void SetVerboseComms(bool on) { (void)on; }
    // Asks for a preferences transfer file or a bundle and imports it (the
    // window refuses while a project is open).
    virtual void ImportPrefsFromFile(bool flag) { (void)flag; }
    // The device the window has just imported from a device profile; the
    // device box makes it current. Null for none.
    virtual DeviceRecord* JustImportedDevice() { return nullptr; }
    // Lets go of the current device (driver and connection) before the
    // device records are replaced, so nothing keeps pointing at them.
    virtual void ReleaseCurrentDevice() {}
    // Lets the user pick a job file of the driver's machine-file type and
    // sends it; with `toStorage` it is stored in the controller's memory.
    virtual void SendMachineFile(bool toStorage) { (void)toStorage; }
};

void SetDeviceHooks(DeviceHooks* hooks);
DeviceHooks* GetDeviceHooks();
