// The window's commands on the current device: the work-area size check
// against the travel a controller reports, the catalogue of default device
// records (read back by python3), firmware files refused before any upload,
// the partner commands by driver name, the device and set-up dialogs with
// what follows them, the controller's reports and the rotary output mirror.

#include "app/device/DeviceController.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/DeviceTypeCatalog.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "dialogs/devicesetup/SettingsDialog.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/rotary/ProjectionSetupDialog.h"
#include "laser/makers/VendorDrivers.h"

#include "support/BoxRecorder.h"
#include "support/DeviceCommandFakes.h"
#include "support/Python.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace
{
// Event filter that notes the application's own events while a command runs. A test installs it on
// the window just before the command and removes it straight after, so events sent while the
// window was being set up, or after the command, don't count.
class EventTap : public QObject
{
public:
    QList<int> types;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // QEvent::User is 1000, so numbers such as 1001, 1003 and 1039 are kept in order of
        // arrival, while Qt's own paint, resize and timer events are dropped.
        if (e->type() >= QEvent::User)
            types.append(int(e->type()));
        // False passes the event on to the window, so its normal handling still takes place; true
        // would swallow it and change the behaviour being tested.
        return false;
    }
};

// The driver lines the window queued, texts only.
QStringList QueuedTexts(MainWindow& window)
{
    QStringList texts;
    // Held for the whole loop because the queue is shared under this mutex. The texts are copied
    // out, so the caller can compare them after the lock is gone.
    QMutexLocker lock(&window.messageMutex);
    for (const MainWindow::QueuedMessage& m : window.messageQueue)
        texts.append(m.text);
    return texts;
}

// Creates or truncates a file and reports whether all bytes were taken. An empty array gives 0 ==
// 0 and so counts as success, which the empty firmware rows rely on. The folder must already
// exist; open fails otherwise. The file is closed when the function returns, so the code under
// test can read it at once.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// The usual course of a test here: fill the DriverScript, build a window, put recorders for
// message boxes and dialogs in place, call the slot directly, then compare what was opened, sent
// or stored. The recorders also supply the user's answers, so they have to exist before the slot
// is called.
class TestDeviceCommands : public QObject
{
    Q_OBJECT

private:
    // A window whose current device is 400 x 300 mm on the scripted driver.
    struct Bench
    {
        // Built before the constructor body runs, so the window is there when the device is added
        // and made current.
        SandboxedWindow sandbox;
        // Plain pointer to the record made by AddTestDevice; the bench never deletes it. Tests
        // change settings and sizes through it and later check that it is still the current
        // device.
        DeviceRecord* device = nullptr;
        MainWindow& Window() { return *sandbox.window; }
        // Without an argument the device is of the scripted type, whose behaviour follows
        // DriverScript. firmwareFiles() passes a real driver name instead, because there the
        // refusal depends on the driver.
        explicit Bench(const QString& type = QString::fromLatin1(kScriptedTypeName))
        {
            device = AddTestDevice(type);
            sandbox.window->m_deviceSwitch->SetDevice(device, QString(), false);
        }
    };

private slots:
    void initTestCase()
    {
        // The built-in types first: registering refuses once a list exists.
        ProtocolDescriptor::RegisterDeviceTypes();
        // Runs once for the whole class, so the tests share one type list. catalogue() walks that
        // same list and therefore also meets the scripted type.
        RegisterVendorDrivers();
        RegisterScriptedType();
    }
    // Qt Test calls this before each test function and each data row. The script is one shared
    // object; without the reset, a flag such as galvo or a record such as rotaryRequests would
    // leak into the next row.
    void init() { DriverScript::Reset(); }

    // Qt Test pairs this with sizeMismatch() by the _data suffix. choice is the index of the
    // pressed button (0 update, 1 read more, 2 ignore), answers feeds the yes/no question that may
    // follow, fetch is the AllowSettingsFetch value expected afterwards, and reconnects is the
    // number of new drivers made by the command.
    void sizeMismatch_data()
    {
        QTest::addColumn<bool>("swap");
        QTest::addColumn<float>("travelX");
        QTest::addColumn<float>("travelY");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<int>("reconnects");
        QTest::addColumn<QString>("box");

        // The bench device is 400 x 300, so a travel of 300 x 200 is a mismatch. Updating stores
        // the reported size and reconnects once.
        QTest::newRow("update") << false << 300.0f << 200.0f << 0 << QList<bool>{} << "300.000mm x 200.000mm"
                                << QSizeF(300, 200) << true << 1 << "choice";
        // With SwapXYOutput on, the axes trade places before they are shown or stored: a travel of
        // 300 x 200 becomes 200 x 300 both in the text and in the device record.
        QTest::newRow("update swapped")
            << true << 300.0f << 200.0f << 0 << QList<bool>{} << "200.000mm x 300.000mm" << QSizeF(200, 300)
            << true << 1 << "choice";
        QTest::newRow("read more") << false << 300.0f << 200.0f << 1 << QList<bool>{}
                                   << "300.000mm x 200.000mm" << QSizeF(400, 300) << true << 0 << "choice";
        // Ignoring leads to a second question. No leaves everything as it was; yes, in the next
        // row, keeps the size too but turns AllowSettingsFetch off.
        QTest::newRow("ignore, then no")
            << false << 300.0f << 200.0f << 2 << QList<bool>{false} << "300.000mm x 200.000mm"
            << QSizeF(400, 300) << true << 0 << "choice";
        QTest::newRow("ignore, then yes")
            << false << 300.0f << 200.0f << 2 << QList<bool>{true} << "300.000mm x 200.000mm"
            << QSizeF(400, 300) << false << 0 << "choice";
        // A travel of zero can't be taken over as a size, so the box comes without the three
        // buttons and the record stays at 400 x 300. The choice of 0 in this row has no update
        // button to press.
        QTest::newRow("nothing reported") << false << 0.0f << 0.0f << 0 << QList<bool>{}
                                          << "0.000mm x 0.000mm" << QSizeF(400, 300) << true << 0 << "action";
        // One zero axis is enough for the same outcome: the valid 300 is not stored on its own.
        QTest::newRow("one axis reported")
            << false << 300.0f << 0.0f << 0 << QList<bool>{} << "300.000mm x 0.000mm" << QSizeF(400, 300)
            << true << 0 << "action";
    }
    void sizeMismatch()
    {
        QFETCH(bool, swap);
        QFETCH(float, travelX);
        QFETCH(float, travelY);
        QFETCH(int, choice);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, reported);
        QFETCH(QSizeF, size);
        QFETCH(bool, fetch);
        QFETCH(int, reconnects);
        QFETCH(QString, box);

        // The travel is scripted before the bench is built, so the driver has its report ready
        // from the start.
        DriverScript& script = DriverScript::Get();
        script.travel = true;
        script.travelX = travelX;
        script.travelY = travelY;
        Bench bench;
        bench.device->SetSettingBool(QLatin1StringView("SwapXYOutput"), swap);
        bench.device->SetSettingBool(QLatin1StringView("AllowSettingsFetch"), true);
        // Read after the bench is built, since connecting the device there may already have made a
        // driver. The difference taken later counts just the reconnects caused by the command.
        const int made = script.made;
        RecordingBoxes boxes;
        boxes.choices = {choice};
        boxes.yesNo = answers;

        bench.Window().deviceController().ShowMachineSizeMismatch();

        QVERIFY(!boxes.boxes.isEmpty());
        const RecordingBoxes::Box& first = boxes.boxes.first();
        QCOMPARE(first.kind, box);
        QCOMPARE(first.title, QStringLiteral("Device Size Mismatch"));
        // The 400 x 300 comes from the bench device. The text has to name the stored size as well
        // as the reported one, both with three decimals.
        QVERIFY2(first.text.contains(QLatin1String("to 400.000mm x 300.000mm in device settings")),
                 qPrintable(first.text));
        QVERIFY2(first.text.contains(QLatin1String("travel as ") + reported + QLatin1Char('.')),
                 qPrintable(first.text));
        if (box == QLatin1String("choice"))
            QCOMPARE(first.buttons, (QStringList{"Update Device Settings", "Read More", "Ignore"}));
        // The second question may appear only after Ignore in the box with choices; in the other
        // rows its presence is an error.
        QCOMPARE(boxes.Titles().contains(QStringLiteral("Are you sure?")), choice == 2 && box == "choice");
        QCOMPARE(QSizeF(bench.device->width, bench.device->height), size);
        // Starts as true, but GetSettingBool must also report that the key was found, so a lost
        // setting can't pass as an allowed one.
        bool allowed = true;
        QVERIFY(bench.device->GetSettingBool(QLatin1StringView("AllowSettingsFetch"), allowed));
        QCOMPARE(allowed, fetch);
        QCOMPARE(script.made - made, reconnects);
        // Compared without a starting value, unlike made: building the bench must not initialise a
        // driver, and each reconnect must do so exactly once.
        QCOMPARE(script.inits, reconnects);
        // The update has to work on the same record. A reconnect that swapped in another device
        // would leave the sizes checked above on a record no longer in use.
        QCOMPARE(GetCurrentDevice(), bench.device);
        // After a reconnect the workspace must have followed the new size. In the swapped row that
        // means 200 x 300, not the raw travel.
        if (reconnects)
        {
            QCOMPARE(GetAppGlobals().workspace.workAreaSize.x, float(size.width()));
            QCOMPARE(GetAppGlobals().workspace.workAreaSize.y, float(size.height()));
        }
    }

    // Checks the two conditions for staying silent: first a device whose driver reports no travel,
    // then a driver script with travel but no current device.
    void sizeMismatchNeedsAReport()
    {
        Bench bench;
        RecordingBoxes boxes;
        bench.Window().deviceController().ShowMachineSizeMismatch();
        QVERIFY(boxes.boxes.isEmpty());
        bench.Window().m_deviceSwitch->SetDevice(nullptr, QString(), false);
        DriverScript::Get().travel = true;
        bench.Window().deviceController().ShowMachineSizeMismatch();
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The exported file is read by Python rather than by the program's own reader, so a mistake
    // shared by writer and reader can't hide.
    void catalogue()
    {
        QTemporaryDir dir;
        // Neither new nor folder exists yet, so the export has to create the whole path.
        const QString path = dir.filePath(QStringLiteral("new/folder/devices.json"));
        QVERIFY(ExportDeviceTypeCatalog(path));
        QStringList names;
        for (ProtocolDescriptor* type = ProtocolDescriptor::First(); type; type = type->Next())
            names.append(type->name);
        // Guards the comparison below: with a list that was empty or nearly so, matching lines
        // would prove little.
        QVERIFY(names.size() > 24);

        QByteArray out;
        QString error;
        // Prints one line per entry: its key, its member names joined by commas, then Name and
        // DisplayName. GRBL gives "GRBL|config|GRBL|GRBL". Any member besides config would
        // lengthen the second field and fail the comparison. The path arrives as the first line on
        // standard input.
        QVERIFY2(RunPython(QStringLiteral(
                               "import json, sys\n"
                               "d = json.load(open(sys.stdin.readline().strip()))\n"
                               "for k, v in d.items():\n"
                               "    print(k + '|' + ','.join(sorted(v.keys())) + '|' + v['config']['Name'] "
                               "+ '|' + v['config']['DisplayName'])\n"),
                           path.toUtf8() + '\n', out, error),
                 qPrintable(error));
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList expected;
        for (const QString& name : names)
            expected.append(name + QStringLiteral("|config|") + name + QLatin1Char('|') + name);
        // Both lists are sorted because the order of the entries isn't part of the check. Two
        // types with the same name would still show up: Python keeps one entry per key, so a line
        // would be missing.
        lines.sort();
        expected.sort();
        QCOMPARE(lines, expected);

        // A folder that cannot be made (a file is in the way).
        QVERIFY(Write(dir.filePath(QStringLiteral("plain")), "x"));
        // "plain" is an ordinary file, so no folder of that name can be made. The export must
        // return false and leave nothing at the path.
        const QString blocked = dir.filePath(QStringLiteral("plain/devices.json"));
        QVERIFY(!ExportDeviceTypeCatalog(blocked));
        QVERIFY(!QFile::exists(blocked));
    }

    // A default record takes its values from the type descriptor: the type name serves as display
    // name too, the first listed connection kind is chosen, and the size is the type's default.
    // The type must list at least one connection kind, as first() needs a non-empty list.
    void defaultRecord()
    {
        const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(QStringLiteral("Corvane Pro"));
        QVERIFY(type);
        const std::unique_ptr<DeviceRecord> device = MakeDefaultDeviceRecord(*type);
        QCOMPARE(device->typeName, QStringLiteral("Corvane Pro"));
        QCOMPARE(device->displayName, QStringLiteral("Corvane Pro"));
        QCOMPARE(device->connectionKind, type->connectionKinds.first());
        QCOMPARE(device->width, type->defaultWidth);
        QCOMPARE(device->height, type->defaultHeight);
    }

    // refusal is a piece of the expected message. When it is empty, the file must get as far as
    // the driver. An empty fileName means that no file is written at all.
    void firmwareFiles_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("Pro, empty file") << "Corvane Pro"
                                         << "fw.bin" << QByteArray() << "is empty";
        QTest::newRow("model 2, empty file") << "Corvane 2 / Core"
                                             << "fw.bin" << QByteArray() << "is empty";
        // The Pro refuses a blank in the file name, and in the next row a control character, with
        // the same message. The content isn't empty here, so the name alone causes the refusal.
        QTest::newRow("Pro, blank in the name") << "Corvane Pro"
                                                << "new fw.bin" << QByteArray("\x7f\x45") << "blanks";
        QTest::newRow("Pro, control character") << "Corvane Pro"
                                                << "fw\x01.bin" << QByteArray("\x7f\x45") << "blanks";
        QTest::newRow("missing file") << "Corvane Pro"
                                      << "" << QByteArray() << "There was an error opening";
        // The same name that the Pro refuses passes for model 2, which shows that the rule on
        // names depends on the driver while the rule on empty files holds for both.
        QTest::newRow("model 2, blank is fine") << "Corvane 2 / Core"
                                                << "new fw.bin" << QByteArray("\x7f\x45") << "";
        QTest::newRow("Pro, plain name") << "Corvane Pro"
                                         << "fw_2.bin" << QByteArray("\x7f\x45") << "";
    }
    void firmwareFiles()
    {
        QFETCH(QString, driver);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        // For the missing file a name is made up but nothing is written, so the command receives a
        // path that can't be opened.
        const QString path = dir.filePath(fileName.isEmpty() ? QStringLiteral("gone.bin") : fileName);
        if (!fileName.isEmpty())
            QVERIFY(Write(path, content));
        Bench bench(driver);
        QVERIFY(GetCurrentProtocol());
        // Makes sure that the named driver is really in use; with another one the rows would test
        // the wrong rules.
        QCOMPARE(GetCurrentProtocol()->GetName(), driver);
        RecordingBoxes boxes;
        // Stands in for the file dialog and hands over the prepared path. It answers only the
        // request with the firmware caption, so a different file dialog can't be given this file
        // by accident.
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int&)
            {
                if (request.caption != QLatin1String("Select a firmware file"))
                    return false;
                files = {path};
                return true;
            });
        bench.Window().deviceController().on_actionUpload_new_Firmware_triggered();
        // The runner is global and its lambda refers to the local path, so it has to be taken out
        // before this function returns.
        SetQtFileDialogRunner(nullptr);

        // A driver asked to upload says so on its message line.
        const QStringList lines = QueuedTexts(bench.Window());
        const bool uploaded = lines.join('\n').contains(QLatin1String("firmware")) ||
                              lines.join('\n').contains(QLatin1String("Upload failed"));
        // An accepted file only has to reach the driver. The upload needn't succeed, so a line
        // with "Upload failed" is also proof that the driver was asked.
        if (refusal.isEmpty())
        {
            QVERIFY2(uploaded, qPrintable(lines.join(" / ")));
            return;
        }
        // A refused file must leave no trace at the driver: no upload lines, just one critical box
        // with the reason.
        QVERIFY2(!uploaded, qPrintable(lines.join(" / ")));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Open failed"));
        QCOMPARE(boxes.boxes.first().picture, AlertPicture_Critical);
        QVERIFY2(boxes.boxes.first().text.contains(refusal), qPrintable(boxes.boxes.first().text));
    }

    // Each row names the driver, the command and the exact dialogs it should open; an empty driver
    // stands for no device. The last column tells whether LaserEvent_DisplayPrefsApplied must
    // reach the window.
    void partnerCommands_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("event1026");
        QTest::newRow("calibrate model 2") << "Corvane 2 / Core"
                                           << "calibrate" << QStringList{"Corvane2CalibrateWizard"} << true;
        QTest::newRow("calibrate Pro") << "Corvane Pro"
                                       << "calibrate" << QStringList{"Corvane3CalibrateWizard"} << true;
        // Calibrating with a driver that has no wizard opens nothing, yet the event is still sent.
        // The event therefore doesn't depend on a wizard having run.
        QTest::newRow("calibrate other") << "GRBL"
                                         << "calibrate" << QStringList{} << true;
        QTest::newRow("calibration value Pro") << "Corvane Pro"
                                               << "value" << QStringList{"EditGenericNumberDialog"} << false;
        QTest::newRow("calibration value other") << "GRBL"
                                                 << "value" << QStringList{} << false;
        QTest::newRow("test fire model 2") << "Corvane 2 / Core"
                                           << "fire" << QStringList{"Corvane2TestFire"} << false;
        QTest::newRow("test fire other") << "Ruida"
                                         << "fire" << QStringList{} << false;
        // Lens cleaning isn't tied to the driver name: the wizard opens for GRBL as well.
        QTest::newRow("lens cleaning") << "GRBL"
                                       << "lens" << QStringList{"CorvaneLensCleanWizard"} << false;
        QTest::newRow("iLaser information") << "iLaser"
                                            << "ilaser" << QStringList{"ILaserDeviceInfo"} << false;
        QTest::newRow("information of another driver") << "Corvane Pro"
                                                       << "ilaser" << QStringList{} << false;
        QTest::newRow("Wi-Fi needs no device") << ""
                                               << "wifi" << QStringList{"CorvaneWirelessWizard"} << false;
    }
    void partnerCommands()
    {
        QFETCH(QString, driver);
        QFETCH(QString, command);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, event1026);
        // Gives the scripted driver the partner's name, so the commands that choose by name can be
        // tried without the real driver. It has to be set before the bench connects the device.
        DriverScript::Get().name = driver;
        Bench bench;
        // The bench always starts with a device, so the row without one takes it away again before
        // the recorders are in place.
        if (driver.isEmpty())
            bench.Window().m_deviceSwitch->SetDevice(nullptr, QString(), false);
        DialogLog log;
        EventTap tap;
        bench.Window().installEventFilter(&tap);
        MainWindow& w = bench.Window();
        if (command == QLatin1String("calibrate"))
            w.deviceController().on_actionCalibrate_Your_Corvane2_triggered();
        else if (command == QLatin1String("value"))
            w.deviceController().on_actionEdit_Calibration_Value_triggered();
        else if (command == QLatin1String("fire"))
            w.deviceController().on_actionTest_Fire_Corvane_triggered();
        else if (command == QLatin1String("lens"))
            w.deviceController().on_actionClean_Your_Corvane2_Lens_triggered();
        else if (command == QLatin1String("ilaser"))
            w.deviceController().on_actionILaser_Device_Information_triggered();
        else
            w.deviceController().on_actionScan_for_WIFI_Corvane_2_devices_triggered();
        bench.Window().removeEventFilter(&tap);
        // Compares the whole list, so a second dialog fails the row just as a missing one does.
        QCOMPARE(log.opened, dialogs);
        QCOMPARE(tap.types.contains(LaserEvent_DisplayPrefsApplied), event1026);
    }

    // The galvo flag decides which dialog class opens. A gantry sends its three events even after
    // Cancel; a galvo sends nothing after Cancel and two events after OK, without 1039.
    void deviceSettings_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QList<int>>("events");
        QTest::newRow("gantry, cancelled")
            << false << false << "DeviceSettingsDialog" << QList<int>{1003, 1001, 1039};
        QTest::newRow("gantry, accepted")
            << false << true << "DeviceSettingsDialog" << QList<int>{1003, 1001, 1039};
        QTest::newRow("galvo, cancelled") << true << false << "DeviceSettingsDialog_Galvo" << QList<int>{};
        QTest::newRow("galvo, accepted")
            << true << true << "DeviceSettingsDialog_Galvo" << QList<int>{1003, 1001};
    }
    void deviceSettings()
    {
        QFETCH(bool, galvo);
        QFETCH(bool, accept);
        QFETCH(QString, dialog);
        QFETCH(QList<int>, events);
        DriverScript::Get().galvo = galvo;
        Bench bench;
        bench.device->SetSettingFloat(QLatin1StringView("Laser_MinFreq"), 30.0f);
        bench.device->SetSettingFloat(QLatin1StringView("Laser_MaxFreq"), 60.0f);
        DialogLog log;
        // Runs in place of the user while the dialog is open. It changes the record in the
        // cancelled rows too, so those rows show that the command doesn't carry the values over to
        // the workspace and the preferences.
        log.answer = [&](QDialog&)
        {
            // What the user changed in the dialog.
            bench.device->width = 500.0f;
            bench.device->height = 250.0f;
            bench.device->mirrorX = true;
            return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        EventTap tap;
        bench.Window().installEventFilter(&tap);
        bench.Window().deviceController().on_actionDevice_Settings_triggered();
        bench.Window().removeEventFilter(&tap);
        QCOMPARE(log.opened, QStringList{dialog});
        QList<int> seen;
        // Other application events may arrive in between. Only these three numbers are kept, so
        // the comparison checks their order and count and nothing else.
        for (int type : tap.types)
        {
            if (type == 1001 || type == 1003 || type == 1039)
                seen.append(type);
        }
        QCOMPARE(seen, events);
        // The bed follows the record only after OK: 500 when accepted, still the bench's 400 when
        // cancelled.
        QCOMPARE(GetAppGlobals().workspace.bedSize.x, accept ? 500.0f : 400.0f);
        QCOMPARE(GetAppPrefs()->DeviceMirrorX, accept);
        // An accepted galvo dialog also passes the device's frequency limits, 30 to 60, to the
        // frequency box, and the new height of 250 to the work area.
        if (galvo && accept)
        {
            QCOMPARE(bench.Window().ui->sbFrequency->minimum(), 30.0);
            QCOMPARE(bench.Window().ui->sbFrequency->maximum(), 60.0);
            QCOMPARE(GetAppGlobals().workspace.workAreaSize.y, 250.0f);
        }
    }

    // What the user accepts in the preferences dialog or a device's
    // settings is on the disk at once, not only at Exit: a crash keeps it.
    // A cancelled dialog writes nothing.
    void acceptedSettingsAreWrittenAtOnce_data()
    {
        // written is the line Python should print from the file on disk; it is empty where no file
        // may exist.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("written");
        QTest::newRow("preferences, accepted") << "preferences" << false << true << "GridSpacing 7.5";
        QTest::newRow("preferences, cancelled") << "preferences" << false << false << "";
        QTest::newRow("gantry device, accepted") << "device" << false << true << "Width 512";
        QTest::newRow("gantry device, cancelled") << "device" << false << false << "";
        QTest::newRow("galvo device, accepted") << "device" << true << true << "Width 512";
        QTest::newRow("galvo device, cancelled") << "device" << true << false << "";
    }
    void acceptedSettingsAreWrittenAtOnce()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, galvo);
        QFETCH(bool, accept);
        QFETCH(QString, written);
        DriverScript::Get().galvo = galvo;
        Bench bench;
        const QString path = PrefsFilePath();
        // The sandbox starts without a preferences file. That is what lets the mere existence of
        // the file, checked after the command, prove that it was written.
        QVERIFY(!QFile::exists(path));
        RecordingBoxes boxes;
        DialogLog log;
        // Changes a preference and a device value whichever dialog is open; the row then reads
        // back the one that belongs to its dialog.
        log.answer = [&](QDialog&)
        {
            GetAppPrefs()->GridSpacing = 7.5f;
            bench.device->width = 512.0f;
            return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        if (dialog == QLatin1String("preferences"))
            bench.Window().deviceController().on_actionSettingsTool_triggered();
        else
            bench.Window().deviceController().on_actionDevice_Settings_triggered();
        QCOMPARE(log.opened.size(), 1);
        QCOMPARE(QFile::exists(path), accept);
        if (!accept)
            return;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        // The statement is appended to a short script that loads the file from standard input.
        // print puts a blank between its arguments, which gives "GridSpacing 7.5". The width is
        // rounded so that 512 and 512.0 both come out as "Width 512".
        const QString read = dialog == QLatin1String("preferences")
                                 ? QStringLiteral("print('GridSpacing', d['GridSpacing'])")
                                 : QStringLiteral("print('Width', round(d['DeviceList'][0]['Width']))");
        QVERIFY2(RunPython(QStringLiteral("import json,sys\nd=json.load(sys.stdin)\n") + read, file.readAll(),
                           out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), written);
    }

    // The height field makes sense only with an absolute Z. The two rows differ in nothing but
    // RelativeZOnly, so that setting alone must hide the field.
    void deviceSettingsShowTheMaterialHeight_data()
    {
        QTest::addColumn<bool>("relativeOnly");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absolute Z") << false << true;
        QTest::newRow("relative Z only") << true << false;
    }
    void deviceSettingsShowTheMaterialHeight()
    {
        QFETCH(bool, relativeOnly);
        QFETCH(bool, shown);
        DriverScript& script = DriverScript::Get();
        // The driver offers everything the field needs, and EnableZ is switched on for the device
        // below. Otherwise the field could be hidden for a reason other than the one tested.
        script.z = true;
        script.relativeZ = true;
        script.materialHeight = true;
        Bench bench;
        bench.device->SetSettingBool(QLatin1StringView("EnableZ"), true);
        if (relativeOnly)
            bench.device->SetSettingBool(QLatin1StringView("RelativeZOnly"), true);
        DialogLog log;
        log.answer = [](QDialog&) { return int(QDialog::Accepted); };
        bench.Window().deviceController().on_actionDevice_Settings_triggered();
        // isHidden() reads the widget's own flag. isVisible() would also depend on whether the
        // window is on the screen.
        QCOMPARE(!bench.Window().ui->sbMaterialHeight->isHidden(), shown);
        QCOMPARE(!bench.Window().ui->lblMaterialHeight->isHidden(), shown);
    }

    // Without a device some commands warn and others do nothing. An empty title marks the silent
    // ones.
    void commandsWithoutADriver_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("device settings") << "device"
                                         << "No device selected"
                                         << "You cannot change device settings without a device selected";
        QTest::newRow("cylinder") << "cylinder"
                                  << "No device configured"
                                  << "You have not selected a device from the devices list";
        QTest::newRow("feeder") << "feeder"
                                << ""
                                << "";
        QTest::newRow("controller info") << "info"
                                         << ""
                                         << "";
    }
    void commandsWithoutADriver()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Uses the sandboxed window directly instead of a Bench, because a Bench would make a
        // device current.
        SandboxedWindow sandbox;
        RecordingBoxes boxes;
        DialogLog log;
        MainWindow& w = *sandbox.window;
        if (command == QLatin1String("device"))
            w.deviceController().on_actionDevice_Settings_triggered();
        else if (command == QLatin1String("cylinder"))
            w.deviceController().on_actionCylinderProject_triggered();
        else if (command == QLatin1String("feeder"))
            w.deviceController().on_actionFeeder_Setup_triggered();
        else
            w.deviceController().on_actionGet_Controller_Info_triggered();
        // Holds for every row: whether the command warns or stays silent, it must not open its
        // dialog.
        QVERIFY(log.opened.isEmpty());
        if (title.isEmpty())
        {
            QVERIFY(boxes.boxes.isEmpty());
            return;
        }
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().picture, AlertPicture_Warning);
        QCOMPARE(boxes.boxes.first().title, title);
        QCOMPARE(boxes.boxes.first().text, text);
    }

    // The cylinder command needs a galvo; on a gantry it opens no dialog. The remaining rows check
    // that each command opens its own dialog and no other.
    void setups_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("feeder") << false << "feeder" << QStringList{"FeederOptions"};
        QTest::newRow("cylinder, gantry") << false << "cylinder" << QStringList{};
        QTest::newRow("cylinder, galvo") << true << "cylinder" << QStringList{"ProjectionSetupDialog"};
        QTest::newRow("settings") << false << "settings" << QStringList{"SettingsDialog"};
        QTest::newRow("devices") << false << "devices" << QStringList{"DevicesDialog"};
    }
    void setups()
    {
        QFETCH(bool, galvo);
        QFETCH(QString, command);
        QFETCH(QStringList, dialogs);
        DriverScript::Get().galvo = galvo;
        Bench bench;
        DialogLog log;
        MainWindow& w = bench.Window();
        if (command == QLatin1String("feeder"))
            w.deviceController().on_actionFeeder_Setup_triggered();
        else if (command == QLatin1String("cylinder"))
            w.deviceController().on_actionCylinderProject_triggered();
        else if (command == QLatin1String("settings"))
            w.deviceController().on_actionSettingsMenu_triggered();
        else
            w.deviceController().on_pbDevices_clicked();
        QCOMPARE(log.opened, dialogs);
    }

    void cylinderCorrectionOnTurnsRotaryOff()
    {
        DriverScript::Get().galvo = true;
        Bench bench;
        MainWindow& w = bench.Window();
        // Both align actions are switched on first, so finding them off afterwards can only be the
        // result of the accepted cylinder set-up.
        w.ui->actionAlign_Output_to_Targets->setChecked(true);
        w.ui->actionAlign_Output_to_Targets_no_scaling->setChecked(true);
        DialogLog log;
        log.answer = [](QDialog& dialog)
        {
            // The cast is unchecked. It holds because the cylinder command on a galvo opens a
            // ProjectionSetupDialog, which setups() checks.
            auto& setup = static_cast<ProjectionSetupDialog&>(dialog);
            // Reads all values, changes two and writes them back, so the others keep what the
            // dialog was opened with.
            ProjectionSetupDialog::Values values = setup.GetValues();
            values.on = true;
            values.diameter = 80.0f;
            setup.SetValues(values);
            return int(QDialog::Accepted);
        };
        w.deviceController().on_actionCylinderProject_triggered();
        // Exactly one request, to switch off, may reach the driver. Checking the actions above
        // must not have sent one of its own.
        QCOMPARE(DriverScript::Get().rotaryRequests, QList<bool>{false});
        QVERIFY(!w.ui->actionAlign_Output_to_Targets->isChecked());
        QVERIFY(!w.ui->actionAlign_Output_to_Targets_no_scaling->isChecked());
    }

    void settingsDialogAftermath()
    {
        Bench bench;
        MainWindow& w = bench.Window();
        AppPrefs* prefs = GetAppPrefs();
        // Both preferences start as the opposite of what the dialog sets, so the command sees a
        // real change whatever the defaults are.
        prefs->SimpleMode = false;
        prefs->UseDefaultCameraCapture = false;
        RecordingBoxes boxes;
        DialogLog log;
        log.answer = [prefs](QDialog&)
        {
            prefs->SimpleMode = true;
            prefs->UseDefaultCameraCapture = true;
            prefs->ToolButtonSize = 6;
            return int(QDialog::Accepted);
        };
        // Shown on purpose, so that its being hidden afterwards is due to simple mode and not to
        // its starting state.
        w.ui->tbArrangeLong->show();
        w.deviceController().on_actionSettingsTool_triggered();
        QCOMPARE(log.opened, QStringList{"SettingsDialog"});
        QVERIFY(w.ui->tbArrangeLong->isHidden());
        QVERIFY(!w.ui->tbArrangement->isHidden());
        // The changed camera setting must produce this one box and no others; the tool bar and
        // button changes take effect without a message.
        QCOMPARE(boxes.Titles(), QStringList{"Camera system change"});
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("The camera system change will not take effect until you restart Kerfwerks"));
        // A ToolButtonSize of 6, set in the dialog, gives icons of 64 x 64 at once.
        QCOMPARE(w.ui->tbMain->iconSize(), QSize(64, 64));
    }

    // A successful reading is shown in a box with the warning picture; a failed one gets a fixed
    // text and the critical picture.
    void controllerInfo_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        QTest::newRow("read") << true << "warning"
                              << "Firmware 1.2\nUptime 5 h";
        QTest::newRow("failed") << false << "critical"
                                << "There was an error reading the status information from the controller.";
    }
    void controllerInfo()
    {
        QFETCH(bool, ok);
        QFETCH(QString, picture);
        QFETCH(QString, text);
        DriverScript& script = DriverScript::Get();
        script.controllerInfo = true;
        script.controllerInfoOk = ok;
        // Set in both rows, so the failed row also shows that a report is not displayed when the
        // driver says the reading failed.
        script.controllerReport = QStringLiteral("Firmware 1.2\nUptime 5 h");
        Bench bench;
        BoxRecorder boxes;
        bench.Window().deviceController().on_actionGet_Controller_Info_triggered();
        // BoxRecorder keeps each box as one string of picture, title and text, so a single
        // comparison covers all three and the number of boxes.
        QCOMPARE(boxes.boxes, QStringList{picture + " | Controller Status Info | " + text});
    }

    // The command sends one "version" request to the driver and opens the console dock, where the
    // user can read the reply.
    void firmwareVersionGoesToTheConsole()
    {
        Bench bench;
        bench.Window().deviceController().on_actionShow_Installed_Firmware_triggered();
        QCOMPARE(DriverScript::Get().sent, QStringList{"version"});
        QVERIFY(!bench.Window().consoleDock->isHidden());
    }

    void redLight()
    {
        Bench bench;
        // A check box signals only a real change of state, so the box must start unchecked for
        // both "on" and "off" to be sent.
        bench.Window().redLightBox->setChecked(true);
        bench.Window().redLightBox->setChecked(false);
        QCOMPARE(DriverScript::Get().redLight, (QStringList{"on", "off"}));
    }

    void rotaryMirror()
    {
        Bench bench;
        MainWindow& w = bench.Window();
        // The mirror turns y into the bed height minus y, so the height has to be known first.
        // With 300, a y of 50 becomes 250 and 300 becomes 0, while x stays as it is.
        GetAppGlobals().workspace.SetBedSize(Point2(400.0f, 300.0f));
        w.ui->actionAlign_Output_to_Targets->setChecked(true);
        w.jobRoad().SetRotaryMirror(true);
        QCOMPARE(w.jobRoad().outputTransform.map(QPointF(10, 50)), QPointF(10, 250));
        QCOMPARE(w.jobRoad().outputTransform.map(QPointF(0, 300)), QPointF(0, 0));
        // Switching the mirror on also clears the align action that was checked above.
        QVERIFY(!w.ui->actionAlign_Output_to_Targets->isChecked());
        w.jobRoad().SetRotaryMirror(false);
        // Switching it off must restore the exact identity; a mirror applied a second time or left
        // in place would turn later output over.
        QVERIFY(w.jobRoad().outputTransform.isIdentity());
    }
};

// Provides the main function with the application object that widgets need. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDeviceCommands)
#include "tst_devicecommands.moc"
