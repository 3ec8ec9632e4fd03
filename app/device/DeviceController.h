#pragma once

#include "app/device/DeviceWidgets.h"

#include "CoreGui/foundation/DeviceHooks.h"

#include <QObject>

class DeviceControllerWindow;
class Protocol;
class QMenu;
class QPoint;
class QWidget;
struct DeviceRecord;

// The window's device side: the device box and the port box, the Profiles
// menu, what a driver shows and hides in the window, the settings and
// set-up commands on the current device and its driver, the partner
// machines' commands, the controller's reports, the camera wizards and the
// device list's requests (as the DeviceHooks). Its on_<object>_<signal>
// slots are connected to the form's objects by name. GUI thread.
class DeviceController : public QObject, public DeviceHooks
{
    Q_OBJECT

public:
    DeviceController(const DeviceWidgets& widgets, DeviceControllerWindow& window, QObject* parent);
    ~DeviceController() override;

    // --- DeviceHooks ---
    void SetVerboseComms(bool on) override;
    void ImportPrefsFromFile(bool ask) override;
    DeviceRecord* JustImportedDevice() override { return pendingDeviceImport; }
    void ReleaseCurrentDevice() override;
    void SendMachineFile(bool toStorage) override;

    // The preferences' devices whose type is registered.
    int CountUsableDevices() const;

    // --- the device box and the Profiles menu ---
    void BuildProfilesMenu();
    // Refills the device box from the preferences, selects `name` when it
    // is there and makes the selected device current.
    void RebuildDeviceList(const QString& name);
    // Runs the device box for the device it shows, which reconnects it.
    void ReselectDevice();

    // What each device remembers: its panels' visibility (stored from the
    // window, applied to it) and the galvo marker's default layers.
    void ApplyDockVisibility();
    void SaveDockVisibility();
    void StoreGalvoDefaultLayers(bool sendEvent);

    // --- the port box ---
    void RefreshPortList();
    // Reconnects the device on the port box's entry; only the user's own
    // choice (`remember`) is stored as the device's port.
    void ConnectPortItem(int index, bool remember);
    // The entries of the port box's exclusion menu; none when it has none.
    void FillPortMenu(QMenu* menu);
    // A libusb device string as the port box shows it.
    static QString UsbPortLabel(const QString& deviceString);

    // --- adapting the window to the driver ---
    // What a new driver shows, hides and relabels, and what no device
    // leaves.
    void ApplyDriverControls(Protocol* driver);
    void ClearDriverControls();
    void UpdateUIForProtocol(bool beginner);
    bool RotaryBoxVisible();
    bool CylinderBoxVisible();
    // The file buttons name the driver's machine file format.
    void ApplyMachineFileTexts();

    // --- the camera wizards ---
    // The overhead camera's alignment wizard for the panel's camera.
    void RunCameraAlignmentWizard();
    // True with a camera running; otherwise says to choose one first and
    // shows the camera panel.
    bool CameraChosenOrAsk();

    // The device profile a drop or the command line just imported; the
    // device box makes it current at its next refill.
    DeviceRecord* pendingDeviceImport = nullptr;
    // Set while the controller fills or selects the device or port box.
    bool rebuildingDeviceList = false;

public slots:
    void ShowSettingsDialog();
    // The size the controller reports against the device's work area.
    void ShowMachineSizeMismatch();

    void on_cbDeviceList_currentIndexChanged(int index);
    void on_cbDeviceList_customContextMenuRequested(const QPoint& pos);
    void on_pbDevices_customContextMenuRequested(const QPoint& pos);
    void on_cbSerialPort_currentIndexChanged(int index);
    void on_cbSerialPort_customContextMenuRequested(const QPoint& pos);
    void on_cbSerialPort_popupShown();
    // The port box's exclusion menu; connected by the menu itself.
    void SerialExcludePort();
    void SerialIncludePort();
    void SerialShowExcluded();
    void SerialHideExcluded();
    // A Profiles menu entry: the program starts again on that profile.
    void ProfileSelect_Triggered();

    void on_actionSettingsMenu_triggered();
    void on_actionSettingsTool_triggered();
    void on_pbDevices_clicked();
    void on_actionDevice_Management_triggered();
    void on_actionDevice_Settings_triggered();
    void on_actionMachine_Settings_triggered();
    void on_actionFeeder_Setup_triggered();
    void on_actionCylinderProject_triggered();
    // The bridge search in select mode behind the re-scan button.
    void on_pbRescan_clicked();
    void on_actionRepeat_Marking_triggered();
    void on_actionCalibrate_Your_Corvane2_triggered();
    void on_actionEdit_Calibration_Value_triggered();
    void on_actionClean_Your_Corvane2_Lens_triggered();
    void on_actionClean_Your_Corvane2_Lens_2_triggered();
    void on_actionTest_Fire_Corvane_triggered();
    void on_actionUpload_new_Firmware_triggered();
    void on_actionScan_for_WIFI_Corvane_2_devices_triggered();
    void on_actionFind_Wifi_Device_triggered();
    void on_actionShow_Installed_Firmware_triggered();
    void on_actionGet_Controller_Info_triggered();
    // The selection's taper warp; its preview is one undo step, kept when
    // accepted.
    void on_actionTaper_Warp_triggered();
    void on_action9_Point_Correction_triggered();
    void on_actionConnect_to_WIFI_triggered();
    void on_actionILaser_Device_Information_triggered();
    // The driver's red pointer follows the laser window's switch.
    void EnableRedLight_StateChanged(int state);

    // The camera panel's capture and the camera wizards.
    void on_actionCapture_Camera_Image_triggered();
    void on_actionCamera_Calibrate_triggered();
    void on_actionCamera_Calibrate_Lens_triggered();
    void on_actionCamera_Calibrate_Alignment_triggered();

private:
    const DeviceWidgets ui;
    DeviceControllerWindow& window;
};

// -- controller tools: the device settings dialogs reach the orientation
// chooser, the custom G-code page and the scale calibration through these
// runners, set before each opening. --
void RegisterDeviceSettingsRunners(const DeviceRecord* device);
// The controller settings editor's Load from Backup.
void RegisterMachineBackupChooser();
