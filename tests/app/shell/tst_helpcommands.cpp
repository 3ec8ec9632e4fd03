// The Help menu's commands on a bare form, without the window: the form's
// actions reach them by name, the documentation links go through the
// window's page lookup, the partner sites and guides open on the desktop,
// the help, About and licence windows open on their pages, the context-help
// key falls back to the help window, and the support dump of the device
// types lands beside the user's documents.

#include "app/shell/HelpCommands.h"
#include "app/shell/ShellSeams.h"

#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/DeviceCommandFakes.h"
#include "support/TestSupport.h"
#include "support/WidgetFakes.h"
#include "support/app/FakeHelpCommandsWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class DesktopUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;
    DesktopUrls()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~DesktopUrls() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

namespace
{
// The form on a plain main window, the fake window and the commands, their
// slots wired to the form as the window wires them.
struct Rig
{
    QMainWindow mainWindow;
    Ui_MainWindow form;
    std::unique_ptr<FakeHelpCommandsWindow> window;
    std::unique_ptr<HelpCommands> commands;

    Rig()
    {
        form.setupUi(&mainWindow);
        window = std::make_unique<FakeHelpCommandsWindow>(&mainWindow);
        commands = std::make_unique<HelpCommands>(*window, nullptr);
        ConnectControllerSlots(commands.get(), &mainWindow);
    }

    void Trigger(const QString& actionName)
    {
        auto* action = mainWindow.findChild<QAction*>(actionName);
        QVERIFY2(action, qPrintable(actionName));
        action->trigger();
    }
};

// The shell's seams back to none when a test ends.
struct SeamsReset
{
    ~SeamsReset()
    {
        GetShellSeams().updateCheck = nullptr;
        GetShellSeams().today = nullptr;
    }
};

// Each dialog run, as "<class>" or "<class> page <tab>" for tabbed ones.
struct PagedDialogLog : DialogLog
{
    QStringList seen;
    PagedDialogLog()
    {
        answer = [this](QDialog& dialog)
        {
            QString entry = QString::fromLatin1(dialog.metaObject()->className());
            if (auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget")))
                entry += QStringLiteral(" page %1").arg(tabs->currentIndex());
            seen.append(entry);
            return int(QDialog::Rejected);
        };
    }
};
} // namespace

class TestHelpCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QByteArray previousHome;
    QByteArray previousConfig;

private slots:
    void initTestCase()
    {
        // The support dump goes to the user's Documents: a home of the test's own.
        QVERIFY(home.isValid());
        previousHome = qgetenv("HOME");
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", previousHome);
        if (previousConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfig);
    }

    void documentationLinks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("page");
        QTest::newRow("online documentation") << "actionOnline_Documentation"
                                              << "Home";
        QTest::newRow("video tutorials") << "actionOnline_Video_Tutorials"
                                         << "Tutorials";
        QTest::newRow("PDF documentation") << "actionPDF_Documentation_Link"
                                           << "OfflineDocs";
        QTest::newRow("support forum") << "actionSupport_Forum"
                                       << "Forum";
        QTest::newRow("iLaser help center") << "actionILaser_Help_Center"
                                            << "Vendor_ILaser";
        QTest::newRow("Carvessa support") << "actionContact_Carvessa_Support"
                                          << "Vendor_Carva";
        QTest::newRow("Pavoline support") << "actionContact_Pavoline_Support"
                                          << "Vendor_Pavo";
    }
    void documentationLinks()
    {
        QFETCH(QString, action);
        QFETCH(QString, page);
        Rig rig;
        RecordingBoxes boxes;
        DesktopUrls desktop;
        rig.Trigger(action);
        QCOMPARE(rig.window->calls, QStringList{QStringLiteral("OpenDocsPage ") + page});
        // The page opened: no contact box, nothing else on the desktop.
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(desktop.urls.isEmpty());
    }

    void partnerSites_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("url");
        QTest::newRow("visit the help center") << "actionVisit_the_Vellor_Labs_Help_Center"
                                               << "https://www.vellorlabs.com";
        QTest::newRow("help center") << "actionVellor_Labs_Help_Center"
                                     << "https://www.vellorlabs.com";
        QTest::newRow("website") << "actionVellor_Labs"
                                 << "https://www.vellorlabs.com";
        QTest::newRow("maintenance guides") << "actionMaintenance_Guides"
                                            << "https://www.vellorlabs.com/cpro-care";
    }
    void partnerSites()
    {
        QFETCH(QString, action);
        QFETCH(QString, url);
        Rig rig;
        DesktopUrls desktop;
        rig.Trigger(action);
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl(url)});
        // Not documentation pages: the window's page lookup is not asked.
        QVERIFY(rig.window->calls.isEmpty());
    }

    // Without a browser the partner's contact details are shown instead.
    void partnerContactWithoutTheDocsPage()
    {
        Rig rig;
        rig.window->docsOpen = false;
        RecordingBoxes boxes;
        rig.Trigger(QStringLiteral("actionContact_Carvessa_Support"));
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Contact Carvessa Support")});
        QVERIFY(boxes.boxes.first().text.contains(QLatin1String("support@carvessa.example")));
    }

    // The CorelDraw macro's guide comes with the Windows installer only.
    void corelDrawGuideMissing()
    {
        const QString guide =
            QCoreApplication::applicationDirPath() + "/Installing the Kerfwerks macro for CorelDraw.pdf";
        QVERIFY(!QFile::exists(guide));
        Rig rig;
        RecordingBoxes boxes;
        DesktopUrls desktop;
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(
                QStringLiteral("CorelDraw macro setup help: not installed on this system: %1").arg(guide)));
        rig.Trigger(QStringLiteral("actionCorelDraw_macro_setup_help"));
        QVERIFY(desktop.urls.isEmpty());
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("CorelDraw macro setup help")});
    }

    void helpWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("opened");
        QTest::newRow("about") << "actionAbout_Kerfwerks"
                               << "HelpDialog page 2";
        QTest::newRow("help and notes") << "actionHelp_and_Notes"
                                        << "HelpDialog page 1";
        QTest::newRow("licence") << "actionEnd_User_License_Agreement"
                                 << "EULAViewer";
    }
    void helpWindows()
    {
        QFETCH(QString, action);
        QFETCH(QString, opened);
        Rig rig;
        PagedDialogLog dialogs;
        rig.Trigger(action);
        QCOMPARE(dialogs.seen, QStringList{opened});
        QVERIFY(rig.window->calls.isEmpty());
    }

    // The context-help key: the page of the part under the pointer, else
    // the help window, on its usage page when the first run asked for it.
    void contextHelp_data()
    {
        QTest::addColumn<bool>("partUnderPointer");
        QTest::addColumn<bool>("startsOnUsage");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("part under the pointer") << true << false << QStringList{};
        QTest::newRow("part under the pointer, first run") << true << true << QStringList{};
        // The help window's own first page is the usage page too.
        QTest::newRow("nothing under the pointer") << false << false << QStringList{"HelpDialog page 1"};
        QTest::newRow("nothing under the pointer, first run")
            << false << true << QStringList{"HelpDialog page 1"};
    }
    void contextHelp()
    {
        QFETCH(bool, partUnderPointer);
        QFETCH(bool, startsOnUsage);
        QFETCH(QStringList, opened);
        Rig rig;
        rig.window->partUnderPointer = partUnderPointer;
        rig.window->startsOnUsage = startsOnUsage;
        PagedDialogLog dialogs;
        rig.commands->help_action_triggered();
        QCOMPARE(rig.window->calls, QStringList{"OpenHelpUnderPointer"});
        QCOMPARE(dialogs.seen, opened);
    }

    // Inspect Project Shapes writes every registered device type's default
    // record to the user's Documents and says where on the status line.
    void inspectionDump_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("documents folder blocked") << false;
    }
    void inspectionDump()
    {
        QFETCH(bool, writable);
        RegisterScriptedType();
        const QString documents = home.filePath(QStringLiteral("Documents"));
        QDir(documents).removeRecursively();
        QFile::remove(documents);
        if (!writable)
        {
            // A file where the folder should be.
            QFile blocker(documents);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString path = documents + QStringLiteral("/KerfwerksDeviceTypes.json");
        QCOMPARE(HelpCommands::InspectionFilePath(), path);

        Rig rig;
        if (!writable)
            QTest::ignoreMessage(QtWarningMsg, "Couldn't open devices for writing");
        rig.Trigger(QStringLiteral("actionInspect_Project_Shapes"));
        const QString shown = QDir::toNativeSeparators(path);
        QCOMPARE(rig.window->calls,
                 QStringList{writable
                                 ? QStringLiteral("ShowStatus Device types written to ") + shown
                                 : QStringLiteral("ShowStatus The device types could not be written to ") +
                                       shown});
        QCOMPARE(QFileInfo(path).isFile(), writable);
        if (!writable)
            return;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject catalog = QJsonDocument::fromJson(file.readAll()).object();
        QStringList registered;
        for (ProtocolDescriptor* type = ProtocolDescriptor::First(); type; type = type->Next())
            registered.append(type->name);
        QStringList keys = catalog.keys();
        keys.sort();
        registered.sort();
        QCOMPARE(keys, registered);
        QVERIFY(catalog.contains(QString::fromLatin1(kScriptedTypeName)));
        QVERIFY(catalog.value(QString::fromLatin1(kScriptedTypeName)).toObject().value("config").isObject());
    }

    // The help a driver's ALARM:2 brings: none under absolute coordinates;
    // else the page of the start-from setting, or never again.
    void alarm2Help_data()
    {
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("helperAfter");
        QTest::newRow("absolute coordinates") << 2 << 0 << QStringList{} << true;
        QTest::newRow("yes") << 0 << 0 << QStringList{"OpenDocsPage CoordinatesOrigin"} << true;
        QTest::newRow("no") << 1 << 1 << QStringList{} << true;
        QTest::newRow("don't ask again") << 0 << 2 << QStringList{} << false;
    }
    void alarm2Help()
    {
        QFETCH(int, startFrom);
        QFETCH(int, choice);
        QFETCH(QStringList, calls);
        QFETCH(bool, helperAfter);
        AppPrefsScope prefs;
        Rig rig;
        rig.window->startFromMode = startFrom;
        RecordingBoxes boxes;
        boxes.choices = {choice};
        rig.commands->ShowAlarm2Help();
        QCOMPARE(boxes.Titles(),
                 startFrom == 2 ? QStringList{} : QStringList{QStringLiteral("ALARM:2 - Common user error")});
        QCOMPARE(rig.window->calls, calls);
        QCOMPARE(prefs.prefs.ShowAlarm2Helper, helperAfter);
    }

    void connectionLostHelp_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("helperAfter");
        QTest::newRow("yes") << 0 << QStringList{"OpenDocsPage ConnLost"} << true;
        QTest::newRow("no") << 1 << QStringList{} << true;
        QTest::newRow("don't ask again") << 2 << QStringList{} << false;
    }
    void connectionLostHelp()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, calls);
        QFETCH(bool, helperAfter);
        AppPrefsScope prefs;
        Rig rig;
        RecordingBoxes boxes;
        boxes.choices = {choice};
        rig.commands->ShowConnectionLostHelp();
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Connection Lost - Common hardware issue")});
        QCOMPARE(rig.window->calls, calls);
        QCOMPARE(prefs.prefs.ShowConnectionLostHelper, helperAfter);
    }

    // The menu's check opens the dialog over the window and lets it go
    // when it closes.
    void manualUpdateCheck()
    {
        Rig rig;
        QList<bool> started;
        QWidget* parentSeen = nullptr;
        SeamsReset reset;
        GetShellSeams().updateCheck = [&](QWidget* parent, bool automatic) -> QDialog*
        {
            started.append(automatic);
            parentSeen = parent;
            return new QDialog(parent);
        };
        rig.Trigger(QStringLiteral("actionCheck_for_Updates"));
        QCOMPARE(started, QList<bool>{false});
        QCOMPARE(parentSeen, static_cast<QWidget*>(&rig.mainWindow));
        QPointer<QDialog> dialog = rig.commands->updateDialog;
        QVERIFY(dialog);
        dialog->done(QDialog::Rejected);
        QVERIFY(!rig.commands->updateDialog);
        QTRY_VERIFY(!dialog);
    }

    // The daily check waits while preferences came from no file or the
    // first run's help is due; otherwise it starts a while later, once a day.
    void dailyUpdateCheck_data()
    {
        QTest::addColumn<bool>("fromDefaults");
        QTest::addColumn<bool>("usageHelp");
        QTest::addColumn<QList<bool>>("started");
        QTest::newRow("due") << false << false << QList<bool>{true};
        QTest::newRow("preferences from defaults") << true << false << QList<bool>{};
        QTest::newRow("first run's help") << false << true << QList<bool>{};
    }
    void dailyUpdateCheck()
    {
        QFETCH(bool, fromDefaults);
        QFETCH(bool, usageHelp);
        QFETCH(QList<bool>, started);
        AppPrefsScope prefs;
        prefs.prefs.DeviceList.append(new DeviceRecord());
        prefs.prefs.AutoCheckForUpdates = true;
        prefs.prefs.LastUpdateCheckDate = QStringLiteral("2025-03-13");
        Rig rig;
        rig.window->prefsFromDefaults = fromDefaults;
        rig.window->startsOnUsage = usageHelp;
        QList<bool> seen;
        SeamsReset reset;
        GetShellSeams().today = [] { return QDate(2025, 3, 14); };
        GetShellSeams().updateCheck = [&](QWidget* parent, bool automatic) -> QDialog*
        {
            seen.append(automatic);
            return new QDialog(parent);
        };
        QElapsedTimer since;
        since.start();
        rig.commands->runUpdateCheck();
        // Not at once: a while (2 s) after the start-up checks, however late
        // a loaded machine runs its timer.
        QVERIFY(seen.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= started.size() && since.elapsed() > 2600, 15000);
        // A second run the same day finds the check done.
        rig.commands->runUpdateCheck();
        QTest::qWait(2600);
        QCOMPARE(seen, started);
        if (!started.isEmpty())
            QCOMPARE(prefs.prefs.LastUpdateCheckDate, QStringLiteral("2025-03-14"));
    }
};

QTEST_MAIN(TestHelpCommands)
#include "tst_helpcommands.moc"
