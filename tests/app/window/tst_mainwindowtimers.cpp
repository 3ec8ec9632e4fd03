// The window's timers with a steered driver and a clock moved by hand: the
// main tick's status and fall-backs, the galvo poll of the external inputs,
// and the auto-save interval around modal dialogs.

#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"

#include "support/BoxRecorder.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QThread>
#include <QTimerEvent>
#include <QUdpSocket>
#include <QtTest>

namespace
{
// Text of the messages seen while CollectLines is installed. A Qt message handler is a plain
// function pointer and can't carry state, so the list lives at file scope; the tests clear it
// before each install.
QStringList g_lines;
// Handler that was active before CollectLines. The tests set it from the return value of
// qInstallMessageHandler and pass it back after the poll, so the capture covers one GalvoPoll call
// and no more.
QtMessageHandler g_previous = nullptr;

// Keeps a copy of the line and hands it on, so messages logged during a poll still reach the test
// output.
void CollectLines(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_lines.append(text);
    if (g_previous)
        g_previous(type, context, text);
}

// What the poll asked of the job road: "Frame" when the driver was asked
// to frame, "Start" when a job was planned. Boxes are recorded, not shown.
struct JobRequestLog
{
    BoxRecorder boxes;
    QStringList starts;
    SteeredDriver* driver = nullptr;
    // Replaces the window's job runner, so a start that gets as far as planning is noted instead
    // of run. The lambda holds this: the log must stay where it is, and no job may be started
    // through the window once it is gone.
    JobRequestLog(MainWindow& window, SteeredDriver* steered) : driver(steered)
    {
        window.jobRoad().jobBuildRunner = [this](CutBuilder&, const QList<Shape*>&, const Point2&, Protocol*,
                                                 const XForm&) { starts.append(QStringLiteral("Start")); };
    }
    // Joins two sources: starts noted by the replaced runner, and the steered driver's own call
    // list. Frame is put in front and counted once, however often or late it was called, so the
    // result doesn't show the order of the two.
    QStringList Requests() const
    {
        QStringList requests = starts;
        if (driver && driver->calls.contains(QStringLiteral("Frame")))
            requests.prepend(QStringLiteral("Frame"));
        return requests;
    }
};

// A datagram to the window's command port, waited for until the port took
// it.
bool SendCommand(MainWindow& window, QUdpSocket& client, const QByteArray& data)
{
    // Without an open socket there is no port number to send to.
    if (!window.m_commandPort->socket)
        return false;
    client.writeDatagram(data, QHostAddress::LocalHost, window.m_commandPort->socket->localPort());
    QElapsedTimer timer;
    timer.start();
    // Sleeps instead of running the event loop, so none of the window's timers can fire and take
    // the datagram before the test looks at it. Gives up after two seconds.
    while (window.m_commandPort->Waiting() == 0 && timer.elapsed() < 2000)
        QThread::msleep(5);
    // The datagram is left waiting in the port; reading it is up to the tick or event under test.
    // One left over from an earlier call would also count, so start with an empty port.
    return window.m_commandPort->Waiting() > 0;
}
} // namespace

// The slots call MainTick, GalvoPoll and AutoSaveCheck directly and move the fixture's clock
// themselves, so minutes of window time pass in no real time. Each slot builds its own window. A
// slot ending in _data fills the table for the slot of the same name.
class TestMainWindowTimers : public QObject
{
    Q_OBJECT

private slots:
    // Gives the tick one queued protocol message and one waiting datagram. With no driver it must
    // leave both where they are; the same tick with a driver must take both, which shows that the
    // first result was not just a slow delivery.
    void withoutDriverNothingIsPolled()
    {
        SandboxedWindow w;
        QVERIFY(!GetCurrentProtocol());
        QVERIFY(w.window->m_commandPort->socket);
        QUdpSocket client;
        QVERIFY(SendCommand(*w.window, client, "PING"));
        w.window->OnProtocolMessage(QStringLiteral("waiting"), 0);
        w.window->MainTick();
        QCOMPARE(w.window->ui->lsLaserStatus->State(), 0);
        QCOMPARE(w.window->messageQueue.size(), 1);
        QCOMPARE(w.window->m_commandPort->Waiting(), 1);

        // Once a driver exists both are taken.
        QVERIFY(w.UseSteeredDriver());
        w.window->MainTick();
        QVERIFY(w.window->messageQueue.isEmpty());
        QCOMPARE(w.window->m_commandPort->Waiting(), 0);
    }

    // Sends the window a timer event whose id is meant to match none of its timers. The command
    // port is still read and answered, while the protocol message stays queued, so the work of the
    // main tick did not run.
    void unknownTimerOnlyReadsTheCommandPort()
    {
        SandboxedWindow w;
        // Replies go to the reply port, here the client's own.
        QUdpSocket client;
        // Port 0 lets the system choose a free port, so test runs side by side don't collide. The
        // chosen number is then set as the reply port, which has to happen before the command is
        // read.
        QVERIFY2(client.bind(QHostAddress::LocalHost, 0), qPrintable(client.errorString()));
        w.window->m_commandPort->replyPort = client.localPort();
        QVERIFY(SendCommand(*w.window, client, "PING"));
        w.window->OnProtocolMessage(QStringLiteral("waiting"), 0);
        QTimerEvent unknown(987654);
        // sendEvent delivers before it returns, so the port can be checked on the next line
        // without running the event loop.
        QCoreApplication::sendEvent(w.window.get(), &unknown);
        QCOMPARE(w.window->m_commandPort->Waiting(), 0);
        QVERIFY(client.waitForReadyRead(2000));
        QCOMPARE(client.receiveDatagram().data(), QByteArray("OK"));
        QCOMPARE(w.window->messageQueue.size(), 1);
    }

    void status_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<float>("elapsed");
        QTest::addColumn<int>("state");
        // Busy is set here as well, to show that a missing connection outranks it: the state is 0,
        // not 2.
        QTest::newRow("disconnected") << false << true << false << false << 5.0f << 0;
        QTest::newRow("ready") << true << false << false << false << -1.0f << 1;
        QTest::newRow("busy") << true << true << false << false << 12.0f << 2;
        QTest::newRow("busy without clock") << true << true << false << false << -1.0f << 2;
        // State 3 needs a busy, unpaused galvo with an elapsed time of -1. The galvo rows after it
        // each change one of these: idle gives 1, paused gives 2, and a real elapsed time gives 2.
        QTest::newRow("galvo framing") << true << true << true << false << -1.0f << 3;
        QTest::newRow("galvo idle, no clock") << true << false << true << false << -1.0f << 1;
        QTest::newRow("galvo paused") << true << true << true << true << -1.0f << 2;
        QTest::newRow("galvo with clock") << true << true << true << false << 0.0f << 2;
        // -0.999 is not taken for the -1 that means no clock, so the comparison must not round or
        // allow a wide tolerance.
        QTest::newRow("galvo near -1") << true << true << true << false << -0.999f << 2;
    }

    void status()
    {
        QFETCH(bool, connected);
        QFETCH(bool, busy);
        QFETCH(bool, galvo);
        QFETCH(bool, paused);
        QFETCH(float, elapsed);
        QFETCH(int, state);
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        driver->connected = connected;
        driver->busy = busy;
        driver->galvo = galvo;
        driver->paused = paused;
        driver->elapsed = elapsed;
        w.window->MainTick();
        QCOMPARE(w.window->ui->lsLaserStatus->State(), state);
    }

    // Follows the driver's figures into the status panel: progress is shown in thousandths (0.5
    // becomes 500) and times are rounded to the nearest second (61.6 becomes 62, 30.2 becomes 30).
    void tickFeedsThePanels()
    {
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        driver->busy = true;
        driver->progress = 0.5f;
        driver->elapsed = 61.6f;
        driver->remaining = 30.2f;
        driver->overrides = true;
        // Puts the button into its paused look by hand. Flag and caption belong together, so both
        // are set here and both are checked below.
        w.window->pauseShowsPause = false;
        w.window->ui->pbPause->setText(QStringLiteral("Resume"));
        w.window->MainTick();
        QCOMPARE(w.window->ui->lsLaserStatus->ProgressValue(), 500);
        QCOMPARE(w.window->ui->lsLaserStatus->ElapsedSeconds(), 62);
        QCOMPARE(w.window->ui->lsLaserStatus->RemainingSeconds(), 30);
        QVERIFY(w.window->moveDock->GetWidget()->IsAdjustPageShown());
        // Busy and connected: the button keeps "Resume".
        QCOMPARE(w.window->ui->pbPause->text(), QStringLiteral("Resume"));
        // Once the driver is idle there is nothing to resume or adjust: the tick turns the button
        // back to "Pause" and hides the adjust page, although overrides is still true.
        driver->busy = false;
        w.window->MainTick();
        QCOMPARE(w.window->ui->pbPause->text(), QStringLiteral("Pause"));
        QVERIFY(w.window->pauseShowsPause);
        QVERIFY(!w.window->moveDock->GetWidget()->IsAdjustPageShown());
    }

    void positionLaserToolRunsOut()
    {
        SandboxedWindow w;
        // Positioning the laser needs a machine that jogs.
        QVERIFY(w.UseSteeredDriver());
        w.window->ui->actionPosition_Laser->trigger();
        QCOMPARE(w.window->currentTool, 12);
        QCOMPARE(w.window->toolTimeLimitMs, 15000);
        // The limit itself is still allowed: at exactly 15000 ms the tool stays, and at 15001 ms
        // the tick falls back to tool 1 and clears the limit.
        w.clock->ms += 15000;
        w.window->MainTick();
        QCOMPARE(w.window->currentTool, 12);
        w.clock->ms += 1;
        w.window->MainTick();
        QCOMPARE(w.window->currentTool, 1);
        QCOMPARE(w.window->toolTimeLimitMs, 0);
        QVERIFY(w.window->ui->actionSelect->isChecked());
        // Any other tool has no limit.
        w.window->SetTool(3);
        w.clock->ms += 100000;
        w.window->MainTick();
        QCOMPARE(w.window->currentTool, 3);
    }

    void externalInputs_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QStringList>("requests");
        // With both inputs on, framing wins and no job is started.
        QTest::newRow("both") << true << true << QStringList{"Frame"};
        QTest::newRow("start") << true << false << QStringList{"Start"};
        QTest::newRow("frame") << false << true << QStringList{"Frame"};
        QTest::newRow("neither") << false << false << QStringList{};
    }

    void externalInputs()
    {
        QFETCH(bool, start);
        QFETCH(bool, frame);
        QFETCH(QStringList, requests);
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        JobRequestLog log(*w.window, driver);
        // Gives a start something to plan: a 10 by 10 rectangle centred on (50, 50), on the first
        // cut setting, selected because "cut selected" is ticked below. Without a selection the
        // poll stops at a message, as in cutSelectedWithNothingSelected.
        auto* rect = new RectShape();
        rect->HalfWidth = 5.0f;
        rect->HalfHeight = 5.0f;
        rect->layer = GetCutSetting(0, false);
        XForm inside;
        inside.SetTranslation(Point2(50.0f, 50.0f));
        rect->SetTransform(inside);
        GetCurrentProject()->AppendShape(rect, true);
        w.window->SetSelection({rect});
        w.window->ui->cbCutSelected->setChecked(true);
        driver->externalStart = start;
        driver->externalFrame = frame;
        g_lines.clear();
        g_previous = qInstallMessageHandler(CollectLines);
        w.window->GalvoPoll();
        qInstallMessageHandler(g_previous);
        QVERIFY2(log.Requests() == requests, qPrintable(log.boxes.boxes.join(QLatin1Char('\n'))));
        // Both inputs are read once in each poll, also when the frame input alone decides what
        // happens.
        QCOMPARE(driver->startAsked, 1);
        QCOMPARE(driver->frameAsked, 1);
        w.window->SetSelection({});
    }

    void triggersIgnoredBehindModalDialogs()
    {
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        JobRequestLog log(*w.window, driver);
        driver->externalStart = true;
        QDialog modal;
        modal.setModal(true);
        modal.show();
        QVERIFY(QApplication::activeModalWidget());
        g_lines.clear();
        g_previous = qInstallMessageHandler(CollectLines);
        w.window->GalvoPoll();
        qInstallMessageHandler(g_previous);
        // Behind a modal dialog the start input is still read, as the count of 1 shows, but the
        // trigger is dropped.
        QVERIFY(log.Requests().isEmpty());
        QCOMPARE(driver->startAsked, 1);
        modal.hide();

        // Triggers ignored: only the door check runs.
        w.window->ignoreExternalTriggers = true;
        driver->externalStart = true;
        driver->paused = true;
        driver->doorOpen = true;
        w.window->GalvoPoll();
        QCOMPARE(driver->startAsked, 1);
        QCOMPARE(w.window->messageLabel->text(), QStringLiteral("Door opened - automatically paused."));
        QCOMPARE(w.window->ui->pbPause->text(), QStringLiteral("Resume"));
        QVERIFY(!w.window->pauseShowsPause);
    }

    void cutSelectedWithNothingSelected()
    {
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        JobRequestLog log(*w.window, driver);
        w.window->ui->cbCutSelected->setChecked(true);
        driver->externalStart = true;
        g_lines.clear();
        g_previous = qInstallMessageHandler(CollectLines);
        // Started before the poll, so the measured time can't be shorter than the time the message
        // was up. The check against 1950 ms leaves 50 ms of slack for timer accuracy.
        QElapsedTimer timer;
        timer.start();
        w.window->GalvoPoll();
        qInstallMessageHandler(g_previous);
        QVERIFY(log.Requests().isEmpty());
        QCOMPARE(w.window->messageLabel->text(),
                 QStringLiteral("Start Marking triggered, but nothing selected."));
        // It stays two seconds, however late a loaded machine clears it.
        QTRY_VERIFY_WITH_TIMEOUT(w.window->messageLabel->text().isEmpty(), 10000);
        QVERIFY2(timer.elapsed() >= 1950, qPrintable(QString::number(timer.elapsed())));
    }

    // Here "cut selected" is left alone and the project has no shapes, so the start ends at the
    // message about output layers and no job is planned.
    void noOutputLayer()
    {
        SandboxedWindow w;
        SteeredDriver* driver = w.UseSteeredDriver();
        QVERIFY(driver);
        JobRequestLog log(*w.window, driver);
        driver->externalStart = true;
        g_lines.clear();
        g_previous = qInstallMessageHandler(CollectLines);
        w.window->GalvoPoll();
        qInstallMessageHandler(g_previous);
        QVERIFY(log.Requests().isEmpty());
        QCOMPARE(w.window->messageLabel->text(),
                 QStringLiteral("Start Marking triggered, but no layers set to output."));
    }

    void autoSaveAroundAModalDialog()
    {
        SandboxedWindow w;
        // Set before the timer is started: with an interval of 0 StartAutoSaveTimer starts
        // nothing, as autoSaveOff shows.
        GetAppPrefs()->AutoSaveSeconds = 120;
        Project* project = GetCurrentProject();
        project->filePath = w.sandbox.Path(QStringLiteral("job.kwrk"));
        project->modified = true;
        const QString backup = w.sandbox.Path(QStringLiteral("job_backup.kwrk2"));
        const QString restore = w.sandbox.Path(QStringLiteral("restore.kw"));
        w.window->StartAutoSaveTimer();
        QVERIFY(w.window->autoSaveTimerId != 0);
        QCOMPARE(w.window->autoSaveStartSeconds, w.clock->seconds);

        QDialog modal;
        modal.setModal(true);
        modal.show();
        // Thirty checks of 10 seconds make 300 seconds, more than two full intervals. Waiting for
        // saves in each round makes sure a copy begun by mistake would be on disk before the check
        // below.
        for (int tick = 0; tick < 30; ++tick)
        {
            w.clock->seconds += 10;
            w.window->AutoSaveCheck();
            w.window->documentController().WaitForSaves();
        }
        modal.hide();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QFileInfo::exists(backup));

        // Closed after five minutes: the interval starts over from there.
        int ticksToSave = 0;
        // Expects twelve checks of 10 seconds, the full 120. If the time behind the dialog had
        // counted, the first check would already save and ticksToSave would be 1. The cap of 30
        // ends the loop if no copy ever comes.
        while (!QFileInfo::exists(backup) && ticksToSave < 30)
        {
            w.clock->seconds += 10;
            w.window->AutoSaveCheck();
            w.window->documentController().WaitForSaves(); // the copy is written on the worker
            ++ticksToSave;
        }
        QCOMPARE(ticksToSave, 12);
        QVERIFY(QFileInfo::exists(restore));
        QFile file(restore);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The restore file names the project and then its backup, each on a line of its own.
        QCOMPARE(file.readAll(), (project->filePath + '\n' + backup + '\n').toUtf8());
        // A backup is not a save: the project stays modified and the timer goes on running.
        QVERIFY(project->modified);
        QVERIFY(w.window->autoSaveTimerId != 0);
    }

    void autoSaveOff()
    {
        SandboxedWindow w;
        GetAppPrefs()->AutoSaveSeconds = 120;
        Project* project = GetCurrentProject();
        project->filePath = w.sandbox.Path(QStringLiteral("job.kwrk"));
        project->modified = true;
        w.window->StartAutoSaveTimer();
        // A running timer keeps ticking when the interval is switched off.
        GetAppPrefs()->AutoSaveSeconds = 0;
        // A hundred checks of 10 seconds are 1000 seconds, over eight times the old interval.
        // AutoSaveCheck must therefore read the preference each time and not the value the timer
        // was started with.
        for (int tick = 0; tick < 100; ++tick)
        {
            w.clock->seconds += 10;
            w.window->AutoSaveCheck();
        }
        QVERIFY(!QFileInfo::exists(w.sandbox.Path(QStringLiteral("job_backup.kwrk2"))));
        w.window->StopAutoSaveTimer();
        QCOMPARE(w.window->autoSaveTimerId, 0);
        // Starting with the interval at 0 leaves the id at 0, which is how the window marks that
        // no timer runs.
        w.window->StartAutoSaveTimer();
        QCOMPARE(w.window->autoSaveTimerId, 0);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMainWindowTimers)
#include "tst_mainwindowtimers.moc"
