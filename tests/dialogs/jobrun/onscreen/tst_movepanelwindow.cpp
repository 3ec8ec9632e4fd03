// The move panel in a real window under the test's X server, on a GRBL
// device with the jog command switched on, its driver talking over a socat
// pseudo-terminal to the tests' fake GRBL controller. The test starts itself
// again as the panel's process, holds a jog button down for 300 ms with
// xdotool in continuous mode, and reads back what the controller received:
// the jog start, its cancel, then a status query. A screenshot of the panel
// is kept in the test's folder.

#include "dialogs/jobrun/MoveLaserWidget.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/services/Core_MachineControl.h"

#include "support/ControllerRig.h"
#include "support/JobRunFakes.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
// Both halves of the test are this one executable: the test passes this word as the child's first
// argument, and main compares argv[1] with it to choose the half.
constexpr char kChildSwitch[] = "--move-panel-window";
// Limit for one waitFor call, not for the whole test. It is longer than the 30 s after which the
// panel's process reports whatever arrived, so a jog that is never cancelled still ends in a
// RECEIVED line the test can show.
constexpr int kTimeoutMs = 60000;

// Runs the panel and talks to the test in lines whose first word the test matches: CONTINUOUS,
// BUTTON, READY, RECEIVED. The exit code tells how it ended: 0 after a normal quit, 2 if the
// window was not exposed, 3 if the controller did not come up.
int RunPanel(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    FakeEventReceiver receiver;
    FakeRunWindow window;
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    int code = 0;
    {
        // This scope makes the panel, the service and the rig go, in that order, before the
        // preferences they run under are taken away below.
        ControllerRig<Protocol_GRBL> rig;
        // The device is set up before rig.Start(), so the connection is made with these values
        // already in place.
        rig.device.settings.insert("EnableGrblJCommand", true);
        rig.device.jogContinuous = true;
        rig.device.width = 400.0f;
        rig.device.height = 300.0f;
        if (!rig.Start() || !rig.WaitUntilReady())
        {
            ReportToTest(QStringLiteral("FAILED controller"));
            return 3;
        }
        SetCurrentDevice(&rig.device);
        SetCurrentProtocol(rig.driver.get());
        Core_MachineControl service;
        SetMachineControl(&service);
        MoveLaserWidget panel;
        panel.ApplyDeviceRules(rig.driver.get(), &rig.device);
        panel.ConnectMachineControl();
        // 20 mm/s is the figure behind the test's check: GRBL feeds are per minute, so 20 * 60
        // gives F1200.
        GetAppGlobals().toolModel.GetSettings().SetJogSpeed(20.0f, nullptr);
        panel.move(60, 60);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel, 20000))
            return 2;
        auto* button = panel.findChild<QPushButton*>(QStringLiteral("pbJogXPos"));
        // xdotool moves the pointer in screen coordinates, so the centre is mapped from the button
        // to the screen. The window must be exposed first, or its place would not be settled.
        const QPoint centre = button->mapToGlobal(button->rect().center());
        ReportToTest(QStringLiteral("CONTINUOUS %1").arg(panel.findChild<QCheckBox*>(QStringLiteral("cbJogContinuous"))->isChecked()));
        ReportToTest(QStringLiteral("BUTTON %1 %2").arg(centre.x()).arg(centre.y()));
        // Taken before READY lets the test press the button: whatever the controller received
        // while starting up, status queries included, lies below this mark and is cut off later.
        const qsizetype before = rig.machine->Received().size();
        ReportToTest(QStringLiteral("READY"));
        // After the release: the jog cancel, then a status query.
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        // The wait is a timer and not a loop, because the event loop must stay free to handle the
        // press, the release and the driver's traffic.
        QObject::connect(&poll, &QTimer::timeout,
                         [&]
                         {
                             const QByteArray got = rig.machine->Received().mid(before);
                             // 0x85 is GRBL's real-time jog cancel, a single byte without a line
                             // end, so it is searched for as a byte and not as a line.
                             const qsizetype cancel = got.indexOf(char(0x85));
                             // The query is looked for from the cancel onwards. Queries sent while
                             // the jog ran do not count: with '?' at 30 and the cancel at 40, the
                             // poll goes on until a '?' arrives past 40.
                             const bool done = cancel >= 0 && got.indexOf('?', cancel) > cancel;
                             // When time runs out the bytes are reported all the same, so the test
                             // can fail with what was received instead of with silence.
                             if (done || clock.elapsed() > 30000)
                             {
                                 // Sent as hex because the bytes hold line ends and 0x85, which
                                 // would split the report or be lost when the test decodes the
                                 // line as UTF-8.
                                 ReportToTest(QStringLiteral("RECEIVED %1").arg(QString::fromLatin1(got.toHex())));
                                 poll.stop();
                                 app.quit();
                             }
                         });
        poll.start(20);
        code = app.exec();
        // These globals point at objects of this scope, so they are cleared while the objects
        // still exist.
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
    }
    SetAppPrefs(nullptr);
    return code;
}
} // namespace

class TestMovePanelWindow : public QObject
{
    Q_OBJECT

private slots:
    // Plays the user from outside: waits for READY, presses and releases through the X server,
    // then checks the order of the bytes the panel's process reports.
    void heldJogButtonStartsAndCancelsAContinuousJog()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        // Standard output carries the report lines and stays readable here, while the child's
        // warnings go straight to this test's own error output.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // A failing QVERIFY or QCOMPARE returns from the function at once; the guard then ends the
        // child, and it runs before child is destroyed because it is declared later.
        auto guard = qScopeGuard([&] { KillIfRunning(child); });
        QStringList lines;
        // Returns the first line with the prefix, searching from the start of what was read, so
        // lines that came before an earlier match can still be asked for. The result is empty when
        // the time runs out or the child ends without such a line.
        auto waitFor = [&](const QString& prefix) -> QString
        {
            QString found;
            PollUntil(
                [&]
                {
                    child.waitForReadyRead(10);
                    while (child.canReadLine())
                        lines.append(QString::fromUtf8(child.readLine()).trimmed());
                    for (const QString& l : lines)
                        if (l.startsWith(prefix))
                        {
                            found = l;
                            return true;
                        }
                    // A child that has ended sends nothing more, so polling stops here with found
                    // still empty, not after the full minute.
                    return child.state() != QProcess::Running;
                },
                kTimeoutMs);
            return found;
        };
        // READY is printed after CONTINUOUS and BUTTON, so the next two calls find their lines
        // already collected. On failure the message shows the lines that did arrive.
        QVERIFY2(!waitFor(QStringLiteral("READY")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(waitFor(QStringLiteral("CONTINUOUS")), QStringLiteral("CONTINUOUS 1"));
        const QStringList at = waitFor(QStringLiteral("BUTTON")).split(QLatin1Char(' '));
        // Guards the indexing below: "BUTTON 412 230" splits into three parts, while an empty
        // answer gives one.
        QCOMPARE(at.size(), 3);

        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), at[1], at[2]}, out));
        // Press and release are separate calls because the length of the hold is what is tested:
        // the jog must start on the press and be cancelled on the release.
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}, out));
        // The hold is the input itself, not a wait for something.
        QThread::msleep(300);
        const QString shot = QDir(home.dir.path()).filePath(QStringLiteral("move-panel.png"));
        // Taken between press and release, so the picture shows the panel with the button held
        // down.
        const QImage screen = Screenshot(shot);
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}, out));
        // Checked after the release, so that a failed screenshot does not leave the mouse button
        // pressed on the X server.
        QVERIFY(!screen.isNull());
        QFile::copy(shot, QDir::temp().filePath(QStringLiteral("move-panel-window.png")));

        const QString received = waitFor(QStringLiteral("RECEIVED"));
        QVERIFY2(!received.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        // Everything after the first space is the hex text; decoding it gives back the bytes as
        // the controller got them.
        const QByteArray bytes = QByteArray::fromHex(received.section(QLatin1Char(' '), 1).toLatin1());
        const qsizetype jog = bytes.indexOf("$J=");
        QVERIFY2(jog >= 0, bytes.constData());
        // Towards +X at the jog speed: 20 mm/s is F1200.
        const QByteArray jogLine = bytes.mid(jog, bytes.indexOf('\n', jog) - jog);
        QVERIFY2(jogLine.contains("X") && jogLine.contains("F1200"), jogLine.constData());
        // Searching from the jog's own position proves the order: a cancel sent before the jog
        // would not be found, and a missing one gives -1, which fails the next check too.
        const qsizetype cancel = bytes.indexOf(char(0x85), jog);
        QVERIFY2(cancel > jog, bytes.toHex().constData());
        QVERIFY2(bytes.indexOf('?', cancel) > cancel, bytes.toHex().constData());
        QVERIFY(child.waitForFinished(30000));
        // Separates a normal quit from the panel's failure codes 2 and 3.
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    // Decided before an application object exists: a process may have one, and the panel needs a
    // QApplication while the test side gets by with a QCoreApplication.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunPanel(argc, argv);
    QCoreApplication app(argc, argv);
    TestMovePanelWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_movepanelwindow.moc"
