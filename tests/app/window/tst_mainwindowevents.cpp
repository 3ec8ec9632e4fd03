// The program's events as the window answers them and hands them on, and
// the queue of driver messages: order across threads, trailing blanks, the
// help boxes and where each kind of line ends up.

#include "app/canvas/EditWindow.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"

#include "support/BoxRecorder.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QtTest>

#include <thread>
#include <vector>

namespace
{
// Records the event types a widget receives.
class EventTap : public QObject
{
public:
    // In the order of arrival, repeats included.
    QList<int> types;
    // Types below QEvent::User, which is 1000, are Qt's own, such as painting, and would make the
    // list unpredictable. Returning false lets the watched widget handle the event as usual. A tap
    // declared after the window is destroyed before it, and Qt then drops the filter by itself.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() >= QEvent::User)
            types.append(int(e->type()));
        return false;
    }
};

// sendEvent delivers before it returns, so the event may live on the stack and its effects can be
// checked on the next line. The result is what the receiver returned: true when the window took
// the event.
bool SendEvent(MainWindow& window, int type)
{
    LaserEvent e(type);
    return QCoreApplication::sendEvent(&window, &e);
}

// A missing text field gives a text of its own, so it cannot pass for an empty console.
QString ConsoleText(MainWindow& window)
{
    auto* text = window.consoleDock->findChild<QPlainTextEdit*>();
    return text ? text->toPlainText() : QStringLiteral("<no console>");
}
} // namespace

// Events are sent straight to the window. Driver messages are queued with OnProtocolMessage and,
// where their effect matters, taken out by a direct call of DrainDriverMessages instead of waiting
// for the window to do it.
class TestMainWindowEvents : public QObject
{
    Q_OBJECT

private slots:
    void handedOnOrNot_data()
    {
        QTest::addColumn<int>("type");
        // True stands for two things at once: the window reports the event as taken, and the cut
        // library receives it.
        QTest::addColumn<bool>("handled");
        QTest::newRow("1001 repaint") << 1001 << true;
        QTest::newRow("1018 library reload") << 1018 << true;
        QTest::newRow("1021 library notification") << 1021 << true;
        QTest::newRow("1015 layers") << 1015 << true;
        QTest::newRow("1022 unnamed") << 1022 << false;
        QTest::newRow("1028") << 1028 << false;
        QTest::newRow("1029 bed size") << 1029 << false;
        QTest::newRow("1030 work area") << 1030 << false;
        QTest::newRow("1040 tool state") << 1040 << false;
        // The lowest type the tap records, so an empty list here does mean that nothing was handed
        // on.
        QTest::newRow("1000") << 1000 << false;
        QTest::newRow("1041") << 1041 << false;
    }

    void handedOnOrNot()
    {
        QFETCH(int, type);
        QFETCH(bool, handled);
        SandboxedWindow w;
        EventTap tap;
        w.window->cutLibrary->installEventFilter(&tap);
        QCOMPARE(SendEvent(*w.window, type), handled);
        // The whole list is compared, so an event delivered twice fails as well. For 1015 the
        // expected list becomes 1018, 1015.
        QList<int> expected = handled ? QList<int>{type} : QList<int>{};
        // Rebuilding the layer list first tells the library that the
        // selected layer changed.
        if (type == 1015)
            expected.prepend(1018);
        QCOMPARE(tap.types, expected);
    }

    void materialHeight_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<float>("millimetres");
        QTest::addColumn<double>("shown");
        // 2.5 mm / 25.4 is 0.098425 inches, shown with four decimals as 0.0984. Units 2 and 4 both
        // show inches here, 0 millimetres.
        QTest::newRow("inches") << 2 << 2.5f << 0.0984;
        QTest::newRow("inches, mm speeds") << 4 << 2.5f << 0.0984;
        QTest::newRow("millimetres") << 0 << 2.5f << 2.5;
        QTest::newRow("zero") << 2 << 0.0f << 0.0;
    }

    void materialHeight()
    {
        QFETCH(int, units);
        QFETCH(float, millimetres);
        QFETCH(double, shown);
        SandboxedWindow w;
        GetAppGlobals().units.SetUnits(units);
        // The box has to change its unit before the height arrives. The height is then written
        // into the project directly, and the box takes it over only on the document event.
        QVERIFY(SendEvent(*w.window, LaserEvent_DisplaySettingsChanged));
        GetCurrentProject()->materialHeight = millimetres;
        QVERIFY(SendEvent(*w.window, LaserEvent_DocumentReplaced));
        const double value = w.window->ui->sbMaterialHeight->value();
        // Put back before the check: a failing QVERIFY2 returns at once, and the global units
        // would stay changed for the tests after it.
        GetAppGlobals().units.SetUnits(0);
        // The tolerance covers the rounding to the box's decimals, 0.000025 in the inch rows.
        QVERIFY2(qAbs(value - shown) <= 0.0001, qPrintable(QString::number(value, 'f', 6)));
    }

    void completionSound_data()
    {
        QTest::addColumn<int>("setting"); // -1 missing, 0 off, 1 on
        QTest::addColumn<bool>("device");
        QTest::addColumn<int>("plays");
        QTest::newRow("on") << 1 << true << 1;
        QTest::newRow("off") << 0 << true << 0;
        QTest::newRow("missing") << -1 << true << 0;
        QTest::newRow("no device") << 1 << false << 0;
    }

    void completionSound()
    {
        QFETCH(int, setting);
        QFETCH(bool, device);
        QFETCH(int, plays);
        SandboxedWindow w;
        if (device)
        {
            DeviceRecord* record = AddTestDevice(QString::fromLatin1(kSteeredTypeName));
            // At -1 the setting is not written at all, so the row shows what a record without it
            // leads to: no sound.
            if (setting >= 0)
                record->SetSettingBool(QLatin1StringView("PlayCompletionSound"), setting == 1);
            w.window->m_deviceSwitch->SetDevice(record, QString(), false);
        }
        QVERIFY(SendEvent(*w.window, LaserEvent_JobFinished));
        QCOMPARE(SoundLog::Get().Count(QStringLiteral("JobCompleted.wav")), plays);
        QCOMPARE(SoundLog::Get().Count(QStringLiteral("TransferError.wav")), 0);
        // Unlike the completion sound, this one plays in all four rows, whatever the setting and
        // even without a device.
        QVERIFY(SendEvent(*w.window, LaserEvent_TransferFailed));
        QCOMPARE(SoundLog::Get().Count(QStringLiteral("TransferError.wav")), 1);
    }

    void startupPreferencesSaved()
    {
        SandboxedWindow w;
        const QString path = StartupPrefs::FilePath();
        // Only the folders are compared, so the name "x" does not matter. The check comes before
        // the first save: if the path lay outside the sandbox, the test would end here without
        // writing.
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QFileInfo(w.sandbox.Path(QStringLiteral("x"))).absolutePath());
        QVERIFY(!QFileInfo::exists(path));
        GetStartupPrefs().ReuseSingleInstance = false;
        QVERIFY(SendEvent(*w.window, LaserEvent_SaveStartupPrefs));
        // Memory now says true, so the false read below can only come from the file. It also sets
        // the shared preferences to true for the tests after this one.
        GetStartupPrefs().ReuseSingleInstance = true;
        StartupPrefs read;
        QVERIFY(read.LoadFromFile(path));
        QVERIFY(!read.ReuseSingleInstance);
    }

    // Two switches give four combinations, and each has its own menu action.
    void viewStyleFollowsThePreferences_data()
    {
        QTest::addColumn<bool>("antialiasing");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("checked");
        QTest::newRow("neither") << false << false << "actionView_Wireframe_Coarse";
        QTest::newRow("smooth") << true << false << "actionView_Wireframe_Smooth";
        QTest::newRow("filled") << false << true << "actionView_Filled_Coarse";
        QTest::newRow("both") << true << true << "actionView_Filled_Smooth";
    }

    void viewStyleFollowsThePreferences()
    {
        QFETCH(bool, antialiasing);
        QFETCH(bool, filled);
        QFETCH(QString, checked);
        SandboxedWindow w;
        GetAppPrefs()->Antialiasing = antialiasing;
        GetAppPrefs()->FilledView = filled;
        QVERIFY(SendEvent(*w.window, LaserEvent_ViewChanged));
        // All checked actions are gathered and compared with a list of one, so a second action
        // left checked fails just as none checked does.
        QStringList on;
        for (const char* name : {"actionView_Wireframe_Coarse", "actionView_Wireframe_Smooth",
                                 "actionView_Filled_Coarse", "actionView_Filled_Smooth"})
        {
            if (w.window->findChild<QAction*>(QString::fromLatin1(name))->isChecked())
                on.append(QString::fromLatin1(name));
        }
        QCOMPARE(on, QStringList{checked});
    }

    void documentEdits()
    {
        SandboxedWindow w;
        EventTap tap;
        w.window->shapePropertiesDock->installEventFilter(&tap);
        // Qt's timer ids are never 0, so 0 stands for no timer running; the first edit has to
        // start one.
        QCOMPARE(w.window->autoSaveTimerId, 0);
        QVERIFY(SendEvent(*w.window, LaserEvent_ShapesChanged));
        QVERIFY(GetCurrentProject()->modified);
        QVERIFY(w.window->autoSaveTimerId != 0);
        QVERIFY(w.window->windowTitle().endsWith(QLatin1String(" *")));
        // A change of shapes alone is not handed to the shape properties; the two selection events
        // below are, in the order sent.
        QVERIFY(tap.types.isEmpty());
        QVERIFY(SendEvent(*w.window, LaserEvent_SelectionChanged));
        QVERIFY(SendEvent(*w.window, LaserEvent_SelectionEdited));
        QCOMPARE(tap.types, (QList<int>{LaserEvent_SelectionChanged, LaserEvent_SelectionEdited}));

        // When the rotate tool reports that it is done, the window goes from tool 19 back to tool
        // 1.
        w.window->SetTool(19);
        QVERIFY(SendEvent(*w.window, LaserEvent_RotateToolDone));
        QCOMPARE(w.window->currentTool, 1);

        w.window->SetTool(12);
        // The clock is the test's own. Moving it on 14 seconds makes the elapsed time differ from
        // 0, so the 0 below shows that the event restarted the count.
        w.clock->ms += 14000;
        QVERIFY(SendEvent(*w.window, LaserEvent_LaserPositionSet));
        QCOMPARE(w.window->ToolClockElapsedMs(), 0);
    }

    // The title carries " *" whenever the document is modified: a forced
    // refresh of a marked document (closing the agreement viewer, a
    // language or display change, a tab edit) keeps it, and so do the edits
    // after it. -1 stands for a forced refresh of its own.
    void titleMarksAModifiedDocument_data()
    {
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<bool>("marked");
        QTest::newRow("edit") << QList<int>{LaserEvent_ShapesChanged} << true;
        QTest::newRow("edit, forced refresh") << QList<int>{LaserEvent_ShapesChanged, -1} << true;
        QTest::newRow("edit, forced refresh, edit")
            << QList<int>{LaserEvent_ShapesChanged, -1, LaserEvent_SelectionEdited} << true;
        QTest::newRow("edit, display change, edit")
            << QList<int>{LaserEvent_ShapesChanged, LaserEvent_DisplaySettingsChanged, LaserEvent_ShapesChanged}
            << true;
        // The second edit meets a title that already has its star and must not add another.
        QTest::newRow("two tab edits") << QList<int>{LaserEvent_TabsChanged, LaserEvent_TabsChanged} << true;
        // Without an edit the refresh must neither mark the document nor add a star.
        QTest::newRow("forced refresh alone") << QList<int>{-1} << false;
    }
    void titleMarksAModifiedDocument()
    {
        QFETCH(QList<int>, events);
        QFETCH(bool, marked);
        SandboxedWindow w;
        for (int type : events)
        {
            if (type < 0)
                w.window->UpdateWindowTitle(true);
            else
                QVERIFY(SendEvent(*w.window, type));
        }
        QCOMPARE(GetCurrentProject()->modified, marked);
        const QString title = w.window->windowTitle();
        QVERIFY2(title.startsWith(QLatin1String("<untitled>")), qPrintable(title));
        QVERIFY2(title.startsWith(QLatin1String("<untitled> *")) == marked, qPrintable(title));
        // The count catches what the prefix lets through: "<untitled> * *" also starts with
        // "<untitled> *".
        QCOMPARE(title.count(QLatin1Char('*')), marked ? 1 : 0);
    }

    void messagesKeepTheirOrderPerThread()
    {
        SandboxedWindow w;
        constexpr int kThreads = 4;
        constexpr int kEach = 2500;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            // t is captured by value, since the loop changes it while the threads run. w can be a
            // reference, because the threads are joined before it goes out of scope.
            threads.emplace_back(
                [&w, t]
                {
                    // The text ends in blanks and a tab on purpose: "3 17 \t " has to be queued as
                    // "3 17", or the split below would give more than two parts.
                    for (int i = 0; i < kEach; ++i)
                        w.window->OnProtocolMessage(QStringLiteral("%1 %2 \t ").arg(t).arg(i), t);
                });
        }
        // Joining comes before reading the queue: from then on nothing is added, so the loop below
        // needs no lock. A std::thread destroyed without a join would end the program.
        for (std::thread& thread : threads)
            thread.join();
        // The test does not run the event loop, so no timer has drained the queue and all 10000
        // messages are still there.
        QCOMPARE(w.window->messageQueue.size(), kThreads * kEach);
        // The next number expected from each thread. Threads may mix freely, so 0 0, 1 0, 0 1
        // passes, while 0 1 ahead of 0 0 fails.
        int next[kThreads] = {};
        for (const MainWindow::QueuedMessage& m : w.window->messageQueue)
        {
            const QStringList parts = m.text.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 2);
            const int thread = parts[0].toInt();
            QCOMPARE(m.code, thread);
            QCOMPARE(parts[1].toInt(), next[thread]);
            ++next[thread];
        }
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(next[t], kEach);
    }

    // An empty box column means that no box may show. Trailing blanks are dropped before the line
    // is matched, but the match is on the whole line: "ALARM:2 x" brings no box. The two helper
    // switches work independently.
    void helpBoxes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("alarmHelper");
        QTest::addColumn<bool>("lostHelper");
        QTest::addColumn<QString>("box");
        QTest::newRow("alarm with blanks") << "ALARM:2   " << true << true << "ALARM:2 - Common user error";
        QTest::newRow("alarm and more") << "ALARM:2 x" << true << true << QString();
        QTest::newRow("alarm switched off") << "ALARM:2" << false << true << QString();
        QTest::newRow("lost, alarm helper off")
            << "Connection lost" << false << true << "Connection Lost - Common hardware issue";
        QTest::newRow("lost switched off") << "Connection lost" << true << false << QString();
    }

    void helpBoxes()
    {
        QFETCH(QString, line);
        QFETCH(bool, alarmHelper);
        QFETCH(bool, lostHelper);
        QFETCH(QString, box);
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        driver->console = true;
        // The mode is read back from the box, so the box is refreshed after the project's value
        // changes. It matters because the alarm help stays away in mode 2.
        GetCurrentProject()->uiPrefs.CutOrigin = 0;
        w.window->jobRoad().RefreshStartFromBox();
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 0);
        GetAppPrefs()->ShowAlarm2Helper = alarmHelper;
        GetAppPrefs()->ShowConnectionLostHelper = lostHelper;
        BoxRecorder boxes;
        w.window->OnProtocolMessage(line, 0);
        w.window->DrainDriverMessages();
        // Draining only plans the box; showing it is left to a later turn of the event loop.
        QVERIFY(boxes.boxes.isEmpty());
        if (box.isEmpty())
        {
            // Past the window's next tick, when a box would show.
            QTest::qWait(250);
            QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join('\n')));
        }
        else
        {
            // At the window's next tick, however late a loaded machine
            // runs it.
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.boxes.isEmpty(), 10000);
            QCOMPARE(boxes.boxes.size(), 1);
            // The recorder puts the kind of box in front, then the title. Only the beginning is
            // compared, so the help text itself may change.
            QVERIFY2(boxes.boxes.first().startsWith(QStringLiteral("critical | ") + box),
                     qPrintable(boxes.boxes.first()));
        }
        // The line reaches the console in every row, trimmed, whether or not a box shows.
        QCOMPARE(ConsoleText(*w.window), line.trimmed());
    }

    void alarmHelpWaitsForTheTick()
    {
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        driver->console = true;
        GetCurrentProject()->uiPrefs.CutOrigin = 1;
        w.window->jobRoad().RefreshStartFromBox();
        BoxRecorder boxes;
        w.window->OnProtocolMessage(QStringLiteral("ALARM:2"), 0);
        QElapsedTimer timer;
        // Started before the drain, so the time measured is never shorter than the real wait for
        // the box.
        timer.start();
        w.window->DrainDriverMessages();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 2000);
        // Only the lower limit is strict: a box shown directly by the drain would come out near 0
        // ms, while a slow machine may take longer.
        QVERIFY2(timer.elapsed() >= 45, qPrintable(QString::number(timer.elapsed())));
        // With absolute coordinates the alarm explains itself.
        GetCurrentProject()->uiPrefs.CutOrigin = 2;
        w.window->jobRoad().RefreshStartFromBox();
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 2);
        w.window->OnProtocolMessage(QStringLiteral("ALARM:2"), 0);
        w.window->DrainDriverMessages();
        // A wait, since the absence of a second box cannot be polled for; 200 ms is well beyond
        // the delay measured above. The count stays at the one box from before.
        QTest::qWait(200);
        QCOMPARE(boxes.boxes.size(), 1);
    }

    // Without a console each line goes to the label. With one it goes to the console, and an
    // error, code 1, also opens the dock unless the driver calls it a soft limit line. A status
    // line, code -1, goes to both and leaves the dock closed.
    void whereLinesGo_data()
    {
        QTest::addColumn<bool>("console");
        QTest::addColumn<bool>("softLimit");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("consoleText");
        QTest::addColumn<bool>("consoleShown");
        QTest::newRow("no console, error")
            << false << false << "error:9" << 1 << "error:9" << QString() << false;
        QTest::newRow("no console, info") << false << false << "ok" << 0 << "ok" << QString() << false;
        QTest::newRow("console, error") << true << false << "error:9" << 1 << QString() << "error:9" << true;
        QTest::newRow("console, soft limit")
            << true << true << "error:15" << 1 << QString() << "error:15" << false;
        QTest::newRow("console, status") << true << false << "Idle" << -1 << "Idle"
                                         << "Idle" << false;
        QTest::newRow("console, info") << true << false << "ok" << 0 << QString() << "ok" << false;
    }

    void whereLinesGo()
    {
        QFETCH(bool, console);
        QFETCH(bool, softLimit);
        QFETCH(QString, line);
        QFETCH(int, code);
        QFETCH(QString, label);
        QFETCH(QString, consoleText);
        QFETCH(bool, consoleShown);
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        driver->console = console;
        driver->softLimitLines = softLimit;
        // The dock is hidden and the label emptied first, so that what is found afterwards comes
        // from this one line.
        w.window->consoleDock->hide();
        w.window->messageLabel->clear();
        w.window->OnProtocolMessage(line, code);
        w.window->DrainDriverMessages();
        QCOMPARE(w.window->messageLabel->text(), label);
        QCOMPARE(ConsoleText(*w.window), consoleText);
        // isHidden reports the dock's own state, which show and hide change even while the main
        // window is not on the screen.
        QCOMPARE(!w.window->consoleDock->isHidden(), consoleShown);
        QVERIFY(w.window->messageQueue.isEmpty());
    }
};

QTEST_MAIN(TestMainWindowEvents)
#include "tst_mainwindowevents.moc"
