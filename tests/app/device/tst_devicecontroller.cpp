// The device controller on a bare form, without the window: it serves the
// device hooks while it lives, the form's actions reach its commands by
// name, and the size check hands the reported travel to the device and has
// the window reconnect it.

#include "app/device/DeviceController.h"

#include "app/device/DockRegistry.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"

#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "widgets/QDynamicComboBox.h"

#include "support/RecordingProtocol.h"
#include "support/WidgetFakes.h"
#include "support/app/FakeDeviceControllerWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QtTest>

#include <memory>

namespace
{
// Answers the travel query from plain fields, so a test scripts a machine's size by setting them.
// Red-light changes go into the same calls list as the commands the driver is sent, while
// communication logging goes into a list of its own, so comparing calls never has to account for
// it.
class TravelDriver : public RecordingProtocol
{
public:
    bool travel = false;
    float travelX = 0.0f;
    float travelY = 0.0f;
    QList<bool> logComms;

    // int(on) makes the entry end in 1 or 0, so true is recorded as "SetRedLight 1".
    void SetRedLight(bool on) override { calls << QStringLiteral("SetRedLight %1").arg(int(on)); }
    // Both outputs are written even when the result is false, so a caller has to go by the return
    // value: with the defaults it gets 0 x 0 and false.
    bool GetReportedTravel(float& x, float& y) override
    {
        x = travelX;
        y = travelY;
        return travel;
    }
    void SetLogComms(bool on) override { logComms.append(on); }
};

// The form on a plain main window, the fake window and the controller, with
// the controller's slots wired to the form as the window wires them.
struct Rig
{
    // Members are destroyed from the bottom up, so the controller goes before the window and form
    // it was built on. The driver and the device go even earlier, while the controller is still
    // alive, which is why the destructor first clears the current pointers.
    QMainWindow mainWindow;
    Ui_MainWindow form;
    std::unique_ptr<FakeDeviceControllerWindow> window;
    std::unique_ptr<DeviceController> controller;
    DeviceRecord device;
    TravelDriver driver;

    // The order counts: setupUi creates the widgets that DeviceWidgetsOf collects, the controller
    // takes a reference to the window, and the slots can be connected only once the controller and
    // the form's objects exist. No device or driver is current yet.
    Rig()
    {
        form.setupUi(&mainWindow);
        window = std::make_unique<FakeDeviceControllerWindow>(&mainWindow);
        controller = std::make_unique<DeviceController>(DeviceWidgetsOf(form), *window, nullptr);
        ConnectControllerSlots(controller.get(), &mainWindow);
        device.displayName = QStringLiteral("Bench");
        device.width = 400.0f;
        device.height = 300.0f;
    }
    // This body runs before any member is destroyed, so the global driver and device pointers are
    // null by the time the objects they may point to go away.
    ~Rig()
    {
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
    }
    // Kept apart from construction so that a test can also run commands with neither a device nor
    // a driver.
    void MakeCurrent()
    {
        SetCurrentDevice(&device);
        SetCurrentProtocol(&driver);
    }
    // Searches the whole object tree of the main window and gives null for an unknown name, so
    // callers check the result before triggering it.
    QAction* Action(const char* name) { return mainWindow.findChild<QAction*>(QLatin1StringView(name)); }
};

// Preferences holding one serial device, listed in the device box as the
// window lists it (the entry's data is the list index).
struct ListedDevice
{
    AppPrefs prefs;
    DeviceRecord* device = new DeviceRecord();

    explicit ListedDevice(Rig& rig)
    {
        device->displayName = QStringLiteral("Listed");
        device->connectionKind = DeviceRecord::Connection_Serial;
        prefs.DeviceList.append(device);
        SetAppPrefs(&prefs);
        // The first entry added to an empty combo box becomes the current one and is signalled as
        // a change. Blocking the signal keeps this set-up from reaching the controller as if the
        // user had chosen a device.
        const QSignalBlocker block(rig.form.cbDeviceList);
        rig.form.cbDeviceList->addItem(device->displayName, 0);
    }
    // A ListedDevice is declared after its Rig and so is destroyed first, with the controller
    // still alive. The global preferences pointer must not outlast the prefs member.
    ~ListedDevice()
    {
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
    }
};

} // namespace

// The hooks, the current device, the current driver and the preferences are global, so each test
// that needs a controller builds its own Rig and lets its destructor clear them.
class TestDeviceController : public QObject
{
    Q_OBJECT

private slots:
    void servesTheDeviceHooksWhileItLives()
    {
        auto rig = std::make_unique<Rig>();
        DeviceController* controller = rig->controller.get();
        // Construction alone registers the controller, as MakeCurrent has not run yet. The cast
        // gives both sides the same pointer type and picks the address of the DeviceHooks base.
        QCOMPARE(GetDeviceHooks(), static_cast<DeviceHooks*>(controller));
        rig->MakeCurrent();

        DeviceHooks* hooks = GetDeviceHooks();
        // The hook passes the switch on to the current driver, so MakeCurrent has to come first.
        hooks->SetVerboseComms(true);
        hooks->SetVerboseComms(false);
        QCOMPARE(rig->driver.logComms, (QList<bool>{true, false}));
        QCOMPARE(hooks->JustImportedDevice(), nullptr);
        // The hook hands out this very pointer: null before the assignment, the rig's device after
        // it.
        controller->pendingDeviceImport = &rig->device;
        QCOMPARE(hooks->JustImportedDevice(), &rig->device);
        hooks->ImportPrefsFromFile(true);
        hooks->SendMachineFile(false);
        // ReleaseCurrentDevice takes no argument, yet reaches the window as "ReleaseDevice 1"; a
        // port change, by contrast, releases with 0.
        hooks->ReleaseCurrentDevice();
        QCOMPARE(rig->window->calls,
                 (QStringList{"ImportPrefsFromFile 1", "SendMachineFile 0", "ReleaseDevice 1"}));

        // The controller goes while the form and window stay, so it is the controller's own
        // destruction that empties the hooks.
        rig->controller.reset();
        QCOMPARE(GetDeviceHooks(), nullptr);
    }

    // Deferred calls and the window's own connections name these.
    void slotsResolveByName_data()
    {
        QTest::addColumn<QString>("signature");
        for (const char* s : {"ShowMachineSizeMismatch()", "ShowSettingsDialog()"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void slotsResolveByName()
    {
        QFETCH(QString, signature);
        // indexOfMethod returns -1 for a signature the meta-object does not know, and that has to
        // be ruled out before method(index) is read. The type check then tells a slot from a
        // method that is merely invokable.
        const int index = DeviceController::staticMetaObject.indexOfMethod(signature.toLatin1().constData());
        QVERIFY2(index >= 0, qPrintable(signature));
        QCOMPARE(DeviceController::staticMetaObject.method(index).methodType(), QMetaMethod::Slot);
    }

    void formActionsReachTheCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("windowCalls");
        QTest::addColumn<QStringList>("driverCalls");

        // The first two rows differ just in the driver: the console opens either way, but the
        // version request is sent only when there is a driver to send it to.
        QTest::newRow("firmware shown in the console")
            << "actionShow_Installed_Firmware" << true << QStringList() << QStringList{"ShowConsole"}
            << QStringList{"Send version"};
        QTest::newRow("firmware without a driver")
            << "actionShow_Installed_Firmware" << false << QStringList() << QStringList{"ShowConsole"}
            << QStringList();
        QTest::newRow("device settings without a device")
            << "actionDevice_Settings" << false << QStringList{"No device selected"} << QStringList()
            << QStringList();
        QTest::newRow("cylinder correction without a device")
            << "actionCylinderProject" << false << QStringList{"No device configured"} << QStringList()
            << QStringList();
        // This row has a device and a driver, so the box it expects is about the selection alone.
        // As in the two rows above it, neither the window nor the driver is called.
        QTest::newRow("taper warp without a selection")
            << "actionTaper_Warp" << true << QStringList{"Nothing Selected"} << QStringList()
            << QStringList();
    }
    void formActionsReachTheCommands()
    {
        QFETCH(QString, action);
        QFETCH(bool, withDevice);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, windowCalls);
        QFETCH(QStringList, driverCalls);

        Rig rig;
        if (withDevice)
            rig.MakeCurrent();
        // Has to exist before the trigger, since Titles() must hold the boxes the command opens.
        RecordingBoxes recorded;
        QAction* item = rig.Action(action.toLatin1().constData());
        QVERIFY(item);
        // Triggering the form's own action rather than calling the controller makes each row cover
        // the connection set up in Rig too.
        item->trigger();
        QCOMPARE(recorded.Titles(), boxes);
        QCOMPARE(rig.window->calls, windowCalls);
        QCOMPARE(rig.driver.calls, driverCalls);
    }

    // The laser window's red-light switch drives the current driver's
    // pointer; without a driver it does nothing.
    void redLightFollowsTheSwitch_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("driverCalls");
        QTest::newRow("on") << true << int(Qt::Checked) << QStringList{"SetRedLight 1"};
        QTest::newRow("off") << true << int(Qt::Unchecked) << QStringList{"SetRedLight 0"};
        QTest::newRow("without a driver") << false << int(Qt::Checked) << QStringList();
    }
    void redLightFollowsTheSwitch()
    {
        QFETCH(bool, withDevice);
        QFETCH(int, state);
        QFETCH(QStringList, driverCalls);
        Rig rig;
        if (withDevice)
            rig.MakeCurrent();
        // The argument is a Qt::CheckState as an int. Checked has the value 2 but the driver
        // records "SetRedLight 1", so the state is turned into a bool on the way.
        rig.controller->EnableRedLight_StateChanged(state);
        QCOMPARE(rig.driver.calls, driverCalls);
        QVERIFY(rig.window->calls.isEmpty());
    }

    // A choice in the port box reconnects the listed device on that port
    // and stores it as the device's port; the automatic entry stores none.
    void portChoiceReconnects_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("setDevice");
        QTest::addColumn<QString>("stored");

        // The expected text holds the device name, the port in quotes and a final flag. The
        // automatic entry must give an empty port, not its own label "(Auto)".
        QTest::newRow("a port") << 1 << "SetDevice Listed '/dev/ttyKW9' 1"
                                << "/dev/ttyKW9";
        QTest::newRow("automatic") << 0 << "SetDevice Listed '' 1"
                                   << "";
    }
    void portChoiceReconnects()
    {
        QFETCH(int, entry);
        QFETCH(QString, setDevice);
        QFETCH(QString, stored);

        Rig rig;
        ListedDevice listed(rig);
        // The old port differs from both expected results, so the automatic row shows that the
        // stored port is really replaced by an empty one and not just left alone.
        listed.device->SetSettingString(QLatin1StringView("CommPort"), QStringLiteral("/dev/old"));
        SetCurrentProtocol(&rig.driver);
        QComboBox* ports = rig.form.cbSerialPort;
        {
            // Filling the box must not reconnect anything. It ends on entry 2, which neither row
            // chooses, because setting the index a combo box already has emits no signal and the
            // choice below would go unnoticed.
            const QSignalBlocker block(ports);
            ports->addItem(QStringLiteral("(Auto)"), QStringLiteral("(Auto)"));
            ports->addItem(QStringLiteral("/dev/ttyKW9"), QStringLiteral("/dev/ttyKW9"));
            ports->addItem(QStringLiteral("/dev/ttyKW8"), QStringLiteral("/dev/ttyKW8"));
            ports->setCurrentIndex(2);
        }

        ports->setCurrentIndex(entry);

        // The old connection is released before the new one is made.
        QCOMPARE(rig.window->calls, (QStringList{"ReleaseDevice 0", setDevice}));
        QString port;
        listed.device->GetSettingString(QLatin1StringView("CommPort"), port);
        QCOMPARE(port, stored);

        // While the controller fills the box, a change connects nothing.
        rig.window->calls.clear();
        rig.controller->rebuildingDeviceList = true;
        // Entry 2 differs from the entry chosen in either row, so the box does signal a change
        // here; it is the flag that keeps the window from being called.
        ports->setCurrentIndex(2);
        QVERIFY(rig.window->calls.isEmpty());
    }

    // Choosing in the device box: the device being left keeps its panels
    // and is released, the chosen one becomes current with its library, and
    // without a stored port it connects with the driver's own choice; the
    // library switch ends last.
    void deviceChoiceSwitches()
    {
        Rig rig;
        ListedDevice listed(rig);
        listed.device->connectionKind = DeviceRecord::Connection_None;
        // "Bench" is the device being left. The device box already stands on its single entry,
        // "Listed", which makes that the device chosen.
        SetCurrentDevice(&rig.device);
        QDockWidget shown(&rig.mainWindow);
        QDockWidget hidden(&rig.mainWindow);
        // The main window is never shown, so neither dock is on screen. What tells them apart, and
        // what must be stored, is that this one was hidden explicitly.
        hidden.hide();
        // The last argument is the panel's default. Both defaults are the opposite of the dock's
        // real state, so storing a default in place of the state would fail the checks below.
        GetDockRegistry().Add(QStringLiteral("DockState_Shown"), &shown, false);
        GetDockRegistry().Add(QStringLiteral("DockState_Hidden"), &hidden, true);
        // The registry is reached through a global function and holds pointers to docks on this
        // stack. Declared after the docks, the guard clears it before they are destroyed, also
        // when a failed check returns early.
        const auto clearDocks = qScopeGuard([] { GetDockRegistry().Clear(); });

        rig.controller->ReselectDevice();

        // Listed is set twice: first with 0, so that it is current while the library and the title
        // follow it, then with 1 once they have. The Begin and End calls enclose all of it.
        QCOMPARE(rig.window->calls,
                 (QStringList{"BeginLibraryDeviceSwitch", "ReleaseDevice 1", "SetDevice Listed '' 0",
                              "FollowDeviceLibrary Listed", "UpdateWindowTitle 1", "SetDevice Listed '' 1",
                              "EndLibraryDeviceSwitch"}));
        // Both start with the value that would fail, so the checks pass only if the stored setting
        // was really read.
        bool shownKept = false;
        bool hiddenKept = true;
        QVERIFY(rig.device.GetSettingBool(QLatin1StringView("DockState_Shown"), shownKept));
        QVERIFY(rig.device.GetSettingBool(QLatin1StringView("DockState_Hidden"), hiddenKept));
        QVERIFY(shownKept);
        QVERIFY(!hiddenKept);
    }

    // A device's stored panels are shown or hidden; a panel it stored
    // nothing for takes its default.
    void devicePanelsApplied()
    {
        Rig rig;
        SetCurrentDevice(&rig.device);
        // The stored value goes against the registered default of true, so a hidden dock can come
        // only from the device's setting.
        rig.device.SetSettingBool(QLatin1StringView("DockState_Stored"), false);
        QDockWidget stored(&rig.mainWindow);
        QDockWidget fresh(&rig.mainWindow);
        // Starts hidden with a default of true, so ApplyDockVisibility has to show it actively;
        // leaving it as it is would fail.
        fresh.hide();
        GetDockRegistry().Add(QStringLiteral("DockState_Stored"), &stored, true);
        GetDockRegistry().Add(QStringLiteral("DockState_Fresh"), &fresh, true);
        const auto clearDocks = qScopeGuard([] { GetDockRegistry().Clear(); });

        rig.controller->ApplyDockVisibility();

        QVERIFY(stored.isHidden());
        QVERIFY(!fresh.isHidden());
    }

    void sizeMismatchFollowsTheChoice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QStringList>("windowCalls");

        // Updating takes over the reported 300 x 200 and reconnects. Reading more keeps the 400 x
        // 300 that Rig gave the device and opens the help page with no reconnect.
        QTest::newRow("update") << 0 << QSizeF(300, 200)
                                << QStringList{"ReleaseDevice 0", "SetDevice Bench '' 1"};
        QTest::newRow("read more") << 1 << QSizeF(400, 300)
                                   << QStringList{"OpenDocsPage MachineSizeMismatch"};
    }
    void sizeMismatchFollowsTheChoice()
    {
        QFETCH(int, choice);
        QFETCH(QSizeF, size);
        QFETCH(QStringList, windowCalls);

        Rig rig;
        rig.MakeCurrent();
        // The device holds 400 x 300, so the reported 300 x 200 is a mismatch on both axes.
        rig.driver.travel = true;
        rig.driver.travelX = 300.0f;
        rig.driver.travelY = 200.0f;
        // The port box's automatic entry reconnects without a port.
        rig.form.cbSerialPort->addItem(QStringLiteral("(Auto)"));
        RecordingBoxes recorded;
        // Answers the one box the check opens: 0 picks the update, 1 the help page.
        recorded.choices = {choice};

        rig.controller->ShowMachineSizeMismatch();

        QCOMPARE(recorded.Titles(), QStringList{"Device Size Mismatch"});
        QCOMPARE(QSizeF(rig.device.width, rig.device.height), size);
        QCOMPARE(rig.window->calls, windowCalls);
    }
};

// The macro supplies main() with the application object that widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDeviceController)
#include "tst_devicecontroller.moc"
