#pragma once

class CameraControlWidget;
class ConsoleWidget;
class LaserFilesWidget;
class MacroDock;
class MoveLaserDock;
class QCheckBox;
class QString;
class QWidget;
struct DeviceRecord;

// The window's panels and switches a driver shows, hides or enables; null
// while the window has none.
struct DevicePanels
{
    MoveLaserDock* move = nullptr;
    ConsoleWidget* console = nullptr;
    MacroDock* macros = nullptr;
    LaserFilesWidget* laserFiles = nullptr;
    QCheckBox* redLight = nullptr;
    // The status bar's switches of the selection handles.
    QCheckBox* showMove = nullptr;
    QCheckBox* showScale = nullptr;
    QCheckBox* showRotate = nullptr;
    QCheckBox* showShear = nullptr;
};

// What the device controller asks of the window beyond its widgets: the parent
// of its dialogs, the window's device road and the window-wide refreshes
// that follow a device command. GUI thread.
class DeviceControllerWindow
{
public:
    virtual ~DeviceControllerWindow() = default;

    // The parent of the dialogs and boxes the commands open.
    virtual QWidget* Widget() = 0;
    // Makes a record current with its driver and transport; lets go of them.
    virtual void SetDevice(DeviceRecord* device, const QString& port, bool connectNow) = 0;
    virtual void ReleaseDevice(bool forgetDevice) = 0;
    // After the preferences dialog: the font, the auto-save interval and the
    // tool buttons follow the new values.
    virtual void ApplyUIFontSize(float value) = 0;
    virtual void RestartAutoSaveTimer() = 0;
    virtual void SetToolbarIconSize(int size) = 0;
    // Sets whether the window's boxes ignore their own change signals (while
    // they are filled from code); returns the setting before.
    virtual bool SetUpdatingControls(bool updating) = 0;
    virtual void UpdatePrintAndCutTransform() = 0;
    virtual void UpdateModeIndicators() = 0;
    // Opens a documentation page by its key; whether the desktop took it.
    virtual bool OpenDocsPage(const QString& key) = 0;
    // Shows and raises the console panel.
    virtual void ShowConsole() = 0;
    // The camera panel; null while the window has none.
    virtual CameraControlWidget* CameraPanel() = 0;
    virtual DevicePanels Panels() = 0;
    // The job's start-from mode (2: absolute coordinates); with `ask` false
    // the controller is not asked anything.
    virtual void SetStartFromMode(int mode, bool ask) = 0;
    // Framing fires the laser (the device's "LaserFrame_Enable").
    virtual void SetFrameWithLaser(bool on) = 0;
    // Around a switch of the device box: the material library reports one
    // load failure per switch and follows the new device.
    virtual void BeginLibraryDeviceSwitch() = 0;
    virtual void FollowDeviceLibrary(DeviceRecord* device) = 0;
    virtual void EndLibraryDeviceSwitch() = 0;
    virtual void UpdateWindowTitle(bool force) = 0;
    // The device hooks the window still serves.
    virtual void ImportPrefsFromFile(bool ask) = 0;
    virtual void SendMachineFile(bool toStorage) = 0;
    // The panels are in their compact form (a narrow screen): the Laser
    // panel takes the height its contents need.
    virtual bool CompactPanels() { return false; }
};
