// Start-up and close with scripted dialogs: the agreement that ends the
// process when rejected, the first-device choice, the restore offer only in
// the only instance, the file and device named on the command line, the
// daily update check, the close prompts, and the profile switch that closes
// the window before starting the other profile.

#include "app/device/DeviceController.h"
#include "app/document/DocumentController.h"
#include "app/shell/EULAViewer.h"
#include "app/shell/HelpCommands.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/SingleInstance.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"

#include "support/AgreementFixture.h"
#include "support/MainWindowFixture.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedBoxes.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
QJsonObject Device(const QString& name, const QString& type = QString::fromLatin1(kSteeredTypeName))
{
    QJsonObject device;
    device.insert(QStringLiteral("Name"), type);
    device.insert(QStringLiteral("DisplayName"), name);
    device.insert(QStringLiteral("Type"), QStringLiteral("None"));
    device.insert(QStringLiteral("Width"), 400.0);
    device.insert(QStringLiteral("Height"), 300.0);
    return device;
}

// A "prefs.ini" in the sandbox's settings folder.
bool WritePrefs(const QJsonArray& devices, const QJsonObject& extra = {})
{
    QJsonObject prefs = extra;
    prefs.insert(QStringLiteral("DeviceList"), devices);
    if (!prefs.contains(QStringLiteral("DefaultDevice")))
        prefs.insert(QStringLiteral("DefaultDevice"), 0);
    QFile file(PrefsFilePath());
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(prefs).toJson()) > 0;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteProject(const QString& path, int shapes)
{
    Project project;
    for (int i = 0; i < shapes; ++i)
        project.AppendShape(new RectShape(), false);
    return ProjectFileIO(project).SaveToPath(path, 1, QString());
}

// A window over the sandbox's files, with its command line.
std::unique_ptr<MainWindow> MakeWindow(const QStringList& arguments)
{
    GetShellSeams().arguments = [arguments] { return QStringList{QStringLiteral("Kerfwerks")} + arguments; };
    // The window's own first show runs now, with the sandbox's quiet
    // dialogs; the checks under test run after it. Its checks come through
    // two timers, which a loaded machine may run late: the window is handed
    // over once they began, or they would run again inside the checks under
    // test (a second agreement, a second device list).
    ShellSeams& seams = GetShellSeams();
    const std::function<bool(QWidget*)> agreement = seams.agreement;
    bool ownChecks = false;
    seams.agreement = [&ownChecks, agreement](QWidget* parent)
    {
        ownChecks = true;
        return agreement ? agreement(parent) : true;
    };
    auto window = std::make_unique<MainWindow>(nullptr, 0);
    const bool began = QTest::qWaitFor([&] { return ownChecks; }, 30000);
    seams.agreement = agreement;
    if (!began)
    {
        qWarning("the window's own start-up checks did not run");
        return nullptr;
    }
    return window;
}

const QString kEulaWarning =
    QStringLiteral("warning | Kerfwerks EULA | In order to continue using Kerfwerks, you "
                   "must accept the End User License Agreement. Kerfwerks will now close.");
} // namespace

class TestStartupChecks : public QObject
{
    Q_OBJECT

    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Kerfwerks"));
    }

    // The agreement viewer at start: Escape (a rejection) shows the closing
    // warning and ends the process with 0 before anything else runs or is
    // stored; Accept, or an agreement accepted before, goes on.
    void agreement_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shown");
        QTest::newRow("escape") << "escape" << true;
        QTest::newRow("accept") << "accept" << true;
        QTest::newRow("accepted before") << "before" << false;
    }

    void agreement()
    {
        QFETCH(QString, how);
        QFETCH(bool, shown);
        WindowSandbox sandbox;
        QJsonObject extra;
        if (how == "before")
            extra.insert(QStringLiteral("LastAcceptedEULA"), AcceptedAgreement());
        QVERIFY(WritePrefs({Device(QStringLiteral("Bench"))}, extra));
        const QByteArray prefsBefore = ReadFile(PrefsFilePath());
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.kwrk2"));
        QVERIFY(WriteProject(copy, 1));
        {
            QFile restore(DocumentController::RestoreFilePath());
            QVERIFY(restore.open(QIODevice::WriteOnly));
            restore.write("<untitled>\n" + copy.toUtf8() + "\n");
        }
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        SetIsFirstInstance(true);
        GetShellSeams().agreement = RunAgreementCheck;
        // The viewer as the user meets it: Escape, or the "Accept" button.
        bool viewerSeen = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout,
                         [&]
                         {
                             auto* viewer = qobject_cast<EULAViewer*>(QApplication::activeModalWidget());
                             if (!viewer)
                                 return;
                             viewerSeen = true;
                             if (how == "escape")
                                 QTest::keyClick(viewer, Qt::Key_Escape);
                             else
                             {
                                 auto* box =
                                     viewer->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                                 QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
                             }
                         });
        answer.start(20);
        ScriptedBoxes boxes;
        boxes.answers = {false};
        window->runStartupChecks();
        answer.stop();
        QCOMPARE(viewerSeen, shown);
        if (how == "escape")
        {
            QCOMPARE(boxes.boxes, QStringList{kEulaWarning});
            QCOMPARE(WindowSandbox::EndRequest(), 0);
            // Nothing after it ran and no acceptance was stored (the window
            // may have written its preferences as its device became
            // current, with the same device).
            QVERIFY(QFile::exists(DocumentController::RestoreFilePath()));
            const QJsonObject stored = QJsonDocument::fromJson(ReadFile(PrefsFilePath())).object();
            QCOMPARE(stored.value(QStringLiteral("LastAcceptedEULA")).toString(), QString());
            const QJsonArray before =
                QJsonDocument::fromJson(prefsBefore).object().value(QStringLiteral("DeviceList")).toArray();
            const QJsonArray devices = stored.value(QStringLiteral("DeviceList")).toArray();
            QCOMPARE(devices.size(), before.size());
            for (const char* key : {"Name", "DisplayName", "Width", "Height"})
                QCOMPARE(devices.first().toObject().value(QLatin1String(key)),
                         before.first().toObject().value(QLatin1String(key)));
            QVERIFY(GetAppPrefs()->LastAcceptedEULA.isEmpty());
        }
        else
        {
            QCOMPARE(WindowSandbox::EndRequest(), -1);
            QCOMPARE(GetAppPrefs()->LastAcceptedEULA, AcceptedAgreement());
            // The restore offer came next.
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY(boxes.boxes.first().contains(QLatin1String("Restore File Found")));
            QVERIFY(!QFile::exists(DocumentController::RestoreFilePath()));
        }
    }

    void restoreOfferOnlyInTheOnlyInstance()
    {
        WindowSandbox sandbox;
        QVERIFY(WritePrefs({Device(QStringLiteral("Bench"))}));
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.kwrk2"));
        QVERIFY(WriteProject(copy, 1));
        {
            QFile restore(DocumentController::RestoreFilePath());
            QVERIFY(restore.open(QIODevice::WriteOnly));
            restore.write("<untitled>\n" + copy.toUtf8() + "\n");
        }
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        SetIsFirstInstance(false);
        ScriptedBoxes boxes;
        window->runStartupChecks();
        QCOMPARE(boxes.boxes, QStringList());
        QVERIFY(QFile::exists(DocumentController::RestoreFilePath()));
    }

    // Without a usable device: the device list, then the first-device
    // choice (back, no device, quit).
    void firstDevice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("endCode");
        QTest::addColumn<QString>("device");
        // The device list of "prefs.ini" once the checks are through.
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("go back") << 0 << -1 << QString() << "Ghost, No Machine";
        QTest::newRow("no device") << 1 << -1 << "No Machine"
                                   << "Ghost, No Machine";
        QTest::newRow("quit") << 2 << 0 << QString() << "Ghost";
    }

    void firstDevice()
    {
        QFETCH(int, choice);
        QFETCH(int, endCode);
        QFETCH(QString, device);
        QFETCH(QString, onDisk);
        WindowSandbox sandbox;
        // A device whose type has no driver is not usable.
        QVERIFY(WritePrefs({Device(QStringLiteral("Ghost"), QStringLiteral("No Such Type"))}));
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        QStringList order;
        GetShellSeams().devicesDialog = [&](QWidget*) { order.append(QStringLiteral("devices")); };
        GetShellSeams().initialDeviceDialog = [&](QWidget*)
        {
            order.append(QStringLiteral("initial"));
            return order.count(QStringLiteral("initial")) == 1 ? choice : 1;
        };
        window->runStartupChecks();
        QCOMPARE(WindowSandbox::EndRequest(), endCode);
        if (choice == 0)
        {
            // Queued again: the device list comes back first.
            QCOMPARE(order, (QStringList{"devices", "initial"}));
            QTRY_COMPARE(order, (QStringList{"devices", "initial", "devices", "initial"}));
        }
        else
            QCOMPARE(order, (QStringList{"devices", "initial"}));
        if (!device.isEmpty())
        {
            const QList<DeviceRecord*>& list = GetAppPrefs()->DeviceList;
            QCOMPARE(list.size(), 2);
            QCOMPARE(list.last()->typeName, device);
            QCOMPARE(list.last()->displayName, device);
            QCOMPARE(list.last()->connectionKind, qint32(DeviceRecord::Connection_None));
            QCOMPARE(GetAppPrefs()->GetDefaultUnits(), 1);
            QVERIFY(!GetAppPrefs()->SimpleMode);
        }
        // The device set up is on the disk before the window closes: a
        // crash does not bring the question back.
        QStringList names;
        for (const QJsonValue& d : QJsonDocument::fromJson(ReadFile(PrefsFilePath()))
                                       .object()
                                       .value(QStringLiteral("DeviceList"))
                                       .toArray())
            names.append(d.toObject().value(QStringLiteral("DisplayName")).toString());
        QCOMPARE(names.join(QStringLiteral(", ")), onDisk);
    }

    // The command line: options and their values are no files; the last
    // file word opens; "--devname" preselects its device.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("device");
        QTest::newRow("only -d") << QStringList{"-d"} << QString() << "Bench";
        QTest::newRow("devname and file") << QStringList{"--devname", "Foo", "@b"} << "@b"
                                          << "Foo";
        QTest::newRow("several files") << QStringList{"@a", "-d", "@b"} << "@b"
                                       << "Bench";
        QTest::newRow("devname last") << QStringList{"@a", "--devname"} << "@a"
                                      << "Bench";
        QTest::newRow("devname of no device") << QStringList{"--devname", "foo", "@a"} << "@a"
                                              << "Bench";
        QTest::newRow("other option words") << QStringList{"-l", "-p", "--forcenew"} << QString() << "Bench";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        QFETCH(QString, device);
        WindowSandbox sandbox;
        QVERIFY(WritePrefs({Device(QStringLiteral("Bench")), Device(QStringLiteral("Foo"))}));
        QTemporaryDir dir;
        for (QString& argument : arguments)
        {
            if (argument.startsWith(QLatin1Char('@')))
            {
                argument = dir.filePath(argument.mid(1) + QStringLiteral(".kwrk2"));
                QVERIFY(WriteProject(argument, 1));
            }
        }
        if (opened.startsWith(QLatin1Char('@')))
            opened = dir.filePath(opened.mid(1) + QStringLiteral(".kwrk2"));
        std::unique_ptr<MainWindow> window = MakeWindow(arguments);
        QVERIFY(window);
        QCOMPARE(GetCurrentDevice()->displayName, device);
        ScriptedBoxes boxes;
        window->main_first_shown();
        QCOMPARE(boxes.boxes, QStringList());
        QCOMPARE(GetCurrentProject()->filePath, opened);
        QCOMPARE(GetCurrentProject()->CountShapes(), opened.isEmpty() ? 0 : 1);
    }

    // At most once per date: a year later on the same day counts as a new
    // date; older preferences with only the day of the year still count.
    void updateCheck_data()
    {
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<int>("storedDay");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("checks");
        const QDate day(2025, 3, 14);
        QTest::newRow("never checked") << QString() << 0 << day << 1;
        QTest::newRow("checked today") << "2025-03-14" << day.dayOfYear() << day << 0;
        QTest::newRow("a year later, same day")
            << "2024-03-15" << QDate(2024, 3, 15).dayOfYear() << QDate(2025, 3, 15) << 1;
        QTest::newRow("yesterday") << "2025-03-13" << day.dayOfYear() - 1 << day << 1;
        QTest::newRow("day only, same day") << QString() << day.dayOfYear() << day << 0;
    }

    void updateCheck()
    {
        QFETCH(QString, storedDate);
        QFETCH(int, storedDay);
        QFETCH(QDate, today);
        QFETCH(int, checks);
        WindowSandbox sandbox;
        QJsonObject extra;
        extra.insert(QStringLiteral("LastUpdateCheck"), storedDay);
        if (!storedDate.isEmpty())
            extra.insert(QStringLiteral("LastUpdateCheckDate"), storedDate);
        QVERIFY(WritePrefs({Device(QStringLiteral("Bench"))}, extra));
        // Counted from the start: the window's own first show checks too.
        GetShellSeams().today = [today] { return today; };
        QList<bool> started;
        QDialog* dialog = nullptr;
        GetShellSeams().updateCheck = [&](QWidget* parent, bool automatic)
        {
            started.append(automatic);
            dialog = new QDialog(parent);
            return dialog;
        };
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        QVERIFY(!window->prefsFromDefaults);
        QElapsedTimer since;
        since.start();
        window->helpCommands().runUpdateCheck();
        window->helpCommands().runUpdateCheck();
        // The check starts a while (2 s) after the start-up checks, however
        // late a loaded machine runs its timer.
        QTRY_VERIFY_WITH_TIMEOUT(started.size() >= checks && since.elapsed() > 2600, 15000);
        QCoreApplication::processEvents();
        QCOMPARE(started, QList<bool>(checks, true));
        QCOMPARE(GetAppPrefs()->LastUpdateCheckDate, checks ? today.toString(Qt::ISODate) : storedDate);
        QCOMPARE(GetAppPrefs()->LastUpdateCheck, checks ? today.dayOfYear() : storedDay);
        if (dialog)
        {
            QCOMPARE(window->helpCommands().updateDialog.data(), dialog);
            QPointer<QDialog> watch = dialog;
            dialog->done(0);
            QVERIFY(!window->helpCommands().updateDialog);
            QTRY_VERIFY(!watch);
        }
    }

    void noUpdateCheckWithoutPreferencesOrDevices_data()
    {
        QTest::addColumn<bool>("prefsFile");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("preferences lost") << false << true << true;
        QTest::newRow("no device") << true << false << true;
        QTest::newRow("switched off") << true << true << false;
    }

    void noUpdateCheckWithoutPreferencesOrDevices()
    {
        QFETCH(bool, prefsFile);
        QFETCH(bool, devices);
        QFETCH(bool, automatic);
        WindowSandbox sandbox;
        QJsonObject extra;
        extra.insert(QStringLiteral("AutoCheckForUpdates"), automatic);
        if (prefsFile)
            QVERIFY(WritePrefs(devices ? QJsonArray{Device(QStringLiteral("Bench"))} : QJsonArray{}, extra));
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        int started = 0;
        GetShellSeams().updateCheck = [&](QWidget*, bool)
        {
            ++started;
            return nullptr;
        };
        // The first show opens the help page after lost preferences; the
        // check still stays off.
        window->main_first_shown();
        window->runStartupChecks();
        QTest::qWait(2600);
        QCOMPARE(started, 0);
    }

    // Closing asks about a streaming G-code job, not about a galvo job; a
    // refused save prompt leaves the window open and the closing flag clear.
    // A modified material library is asked about after the project.
    void close_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("modifiedShapes");
        QTest::addColumn<bool>("modifiedLibrary");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("closed");
        const QString confirm =
            QStringLiteral("warning | Confirm Close | You are currently streaming to your "
                           "device. Are you sure you want to close?");
        const QString save =
            QStringLiteral("warning | Save Project? | Your project has been modified\n\nWould you "
                           "like to save before closing?");
        const QString library =
            QStringLiteral("warning | Save Library? | Your cut settings library has been modified\n\nWould "
                           "you like to save before closing?");
        QTest::newRow("streaming, No") << "gcode" << false << false << QList<bool>{false} << QList<int>{}
                                       << QStringList{confirm} << false;
        QTest::newRow("streaming, Yes")
            << "gcode" << false << false << QList<bool>{true} << QList<int>{} << QStringList{confirm} << true;
        QTest::newRow("galvo job") << "galvo" << false << false << QList<bool>{} << QList<int>{}
                                   << QStringList{} << true;
        QTest::newRow("idle") << "idle" << false << false << QList<bool>{} << QList<int>{} << QStringList{}
                              << true;
        QTest::newRow("save prompt cancelled")
            << "idle" << true << false << QList<bool>{} << QList<int>{2} << QStringList{save} << false;
        QTest::newRow("save prompt discarded")
            << "idle" << true << false << QList<bool>{} << QList<int>{1} << QStringList{save} << true;
        QTest::newRow("library cancelled after the project")
            << "idle" << true << true << QList<bool>{} << QList<int>{1, 2} << QStringList{save, library}
            << false;
        QTest::newRow("library discarded after the project")
            << "idle" << true << true << QList<bool>{} << QList<int>{1, 1} << QStringList{save, library}
            << true;
        QTest::newRow("library cancelled, no project prompt")
            << "idle" << false << true << QList<bool>{} << QList<int>{2} << QStringList{library} << false;
    }

    void close()
    {
        QFETCH(QString, driver);
        QFETCH(bool, modifiedShapes);
        QFETCH(bool, modifiedLibrary);
        QFETCH(QList<bool>, answers);
        QFETCH(QList<int>, choices);
        QFETCH(QStringList, boxes);
        QFETCH(bool, closed);
        SandboxedWindow w;
        SteeredDriver* steered = w.UseSteeredDriver();
        QVERIFY(steered);
        steered->busy = driver != "idle";
        steered->console = driver == "gcode";
        steered->galvo = driver == "galvo";
        if (modifiedShapes)
        {
            GetCurrentProject()->AppendShape(new RectShape(), false);
            GetCurrentProject()->modified = true;
        }
        CutLibrary::Current().modified = modifiedLibrary;
        w.window->show();
        ScriptedBoxes scripted;
        scripted.answers = answers;
        scripted.choices = choices;
        const bool result = w.window->close();
        CutLibrary::Current().modified = false;
        QCOMPARE(scripted.boxes, boxes);
        QCOMPARE(result, closed);
        QCOMPARE(w.window->windowClosed, closed);
        QCOMPARE(w.window->windowClosing, closed);
        QCOMPARE(w.window->isVisible(), !closed);
        if (!closed)
            QVERIFY(GetCurrentProject());
        // Refused at the library, after the project had its answer: the
        // window goes on with an empty design.
        if (!closed && modifiedLibrary && modifiedShapes)
            QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        steered->busy = false;
    }

    // Panels hidden by Toggle Side Panels are shown again before the window
    // keeps its layout, and each panel's state goes into the device.
    void closeStoresThePanelsShown()
    {
        SandboxedWindow w;
        MainWindow& window = *w.window;
        w.UseSteeredDriver();
        DeviceRecord* device = GetCurrentDevice();
        QVERIFY(device);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.ui->dwCuts->isVisible());
        window.ui->actionToggle_Side_Panels->trigger();
        QVERIFY(!window.ui->dwCuts->isVisible());
        QVERIFY(window.moveDock->isHidden());
        // Not hidden by the toggle: stored as hidden.
        window.consoleDock->hide();
        QVERIFY(window.close());
        QVERIFY(!window.panelsHidden);
        bool move = false;
        QVERIFY(device->GetSettingBool(QLatin1StringView("DockState_Move"), move));
        QVERIFY(move);
        bool console = true;
        QVERIFY(device->GetSettingBool(QLatin1StringView("DockState_Console"), console));
        QVERIFY(!console);
        // The layout kept shows the form's panels.
        QMainWindow again;
        Ui_MainWindow form;
        form.setupUi(&again);
        QVERIFY(again.restoreState(GetAppPrefs()->WindowState, 0));
        QVERIFY(!form.dwCuts->isHidden());
        QVERIFY(!form.dwLaser->isHidden());
    }

    // The profiles menu and the switch: this window closes through its
    // normal close first; a refused close starts nothing.
    void profiles()
    {
        WindowSandbox sandbox;
        QVERIFY(QDir().mkpath(QFileInfo(ProfilesJsonPath()).absolutePath()));
        {
            QFile json(ProfilesJsonPath());
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(R"({"**ShowAtStart**": false, "shop": {"name": "Shop", "icon": "saw"},
                           "home": {"name": "Home", "icon": "house"}})");
        }
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        window->deviceController().BuildProfilesMenu();
        QList<QAction*> actions = window->ui->menuProfiles->actions();
        QStringList texts;
        for (QAction* action : actions)
            texts.append(action->isSeparator() ? QStringLiteral("-")
                                               : action->text() + "=" + action->data().toString());
        QCOMPARE(texts.size(), 5);
        QCOMPARE(actions.first(), window->ui->actionProfile_Manager);
        QCOMPARE(texts.mid(1), (QStringList{"-", "Default=**default**", "Home=home", "Shop=shop"}));

        RecordingLauncher launcher;
        window->show();
        // A modified design, save cancelled: nothing starts.
        GetCurrentProject()->AppendShape(new RectShape(), false);
        GetCurrentProject()->modified = true;
        {
            ScriptedBoxes boxes;
            boxes.choices = {2};
            actions[4]->trigger();
        }
        QVERIFY(launcher.launches.isEmpty());
        QVERIFY(window->isVisible());
        {
            ScriptedBoxes boxes;
            boxes.choices = {1};
            actions[4]->trigger();
        }
        QVERIFY(!window->isVisible());
        QCOMPARE(launcher.launches.size(), 1);
        QCOMPARE(launcher.launches.first().arguments,
                 (QStringList{"--forcenew", "--prefsdir", ProfileFolder(QStringLiteral("shop"))}));
        // "**default**" starts on the application's own folder.
        window.reset();
        window = MakeWindow({});
        QVERIFY(window);
        window->deviceController().BuildProfilesMenu();
        window->show();
        window->ui->menuProfiles->actions()[2]->trigger();
        QCOMPARE(launcher.launches.size(), 2);
        QCOMPARE(launcher.launches.last().arguments,
                 (QStringList{"--forcenew", "--prefsdir", ProfileFolder(QString())}));
    }

    void profilesMenuWithOnlyTheChooserSetting()
    {
        WindowSandbox sandbox;
        QVERIFY(QDir().mkpath(QFileInfo(ProfilesJsonPath()).absolutePath()));
        {
            QFile json(ProfilesJsonPath());
            QVERIFY(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
            json.write(R"({"**ShowAtStart**": true})");
        }
        std::unique_ptr<MainWindow> window = MakeWindow({});
        QVERIFY(window);
        window->deviceController().BuildProfilesMenu();
        const QList<QAction*> actions = window->ui->menuProfiles->actions();
        // The chooser setting is no profile; the default profile stays.
        QCOMPARE(actions.size(), 3);
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->data().toString(), QStringLiteral("**default**"));
        // Without the file only the manager stays.
        QFile::remove(ProfilesJsonPath());
        window->deviceController().BuildProfilesMenu();
        QCOMPARE(window->ui->menuProfiles->actions(), QList<QAction*>{window->ui->actionProfile_Manager});
    }
};

QTEST_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
