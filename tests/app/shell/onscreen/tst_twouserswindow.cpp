// Two users on one desktop, under a real X server. User A (the test's own
// account) runs the program with a GRBL machine on a pseudo-terminal; user B
// is the system's account nobody (65534), whose programs the test starts
// with setpriv. B's datagrams to A's command port ("START", "CLOSE",
// "LOADFILE:" with B's drawing) change nothing in A's window and get no
// answer at all. B's own instance cannot take the port A holds: it works
// without it and says so once in its debug log; B's second start with a
// file does not hand it to A's instance but opens it in a window of its
// own, B's. A's own datagrams work as before: a drawing opens, the job
// goes to the machine, and "CLOSE" closes the window as the user does.
//
// Changing user takes root: run by anyone else, the test skips.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/HarnessDocument.h"
#include "support/HarnessSession.h"
#include "support/InterfaceFont.h"
#include "support/PtyPair.h"
#include "support/Python.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <cmath>
#include <memory>

#include <unistd.h>

namespace
{
constexpr int kTimeoutMs = 90000;
constexpr uint kNobody = 65534;

// Runs a program as the account nobody, no groups kept.
const QStringList kAsNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")};

bool StartupDone(HarnessSession& program)
{
    return PollUntil(
        [&]
        {
            return program.Ask("startup", QStringLiteral("startup ")) == QLatin1String("startup done") ||
                   program.process.state() != QProcess::Running;
        },
        kTimeoutMs) &&
           program.process.state() == QProcess::Running;
}

// Clicks the named button of the modal box titled `title` once it is up.
bool Answer(HarnessSession& program, const QString& title, const QString& button)
{
    if (!PollUntil(
            [&]
            {
                return program.Ask("modal", QStringLiteral("modal ")).endsWith(QLatin1Char(' ') + title) ||
                       program.process.state() != QProcess::Running;
            },
            kTimeoutMs))
        return false;
    const std::optional<QPoint> at = program.Point("button " + button.toUtf8(), QStringLiteral("button"));
    return at && ClickAt(at->x(), at->y());
}

// B's datagrams: sent from a socket of B's that stays open until the test
// says so, so that the instance sees who sent them.
const char kOtherSender[] = R"(
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('127.0.0.1', 0))
for a in sys.argv[2:]:
    s.sendto(bytes.fromhex(a), ('127.0.0.1', int(sys.argv[1])))
print('sent', flush=True)
sys.stdin.readline()
)";
} // namespace

class TestTwoUsersWindow : public QObject
{
    Q_OBJECT

private slots:
    void otherUserReachesNothing()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        if (::geteuid() == kNobody)
            QSKIP("the test runs as the other account itself");
        if (QProcess::execute(QStringLiteral("setpriv"), kAsNobody + QStringList{QStringLiteral("true")}) != 0)
            QSKIP("cannot run a program as another account here: it takes root");
        if (QProcess::execute(QStringLiteral("setpriv"),
                              kAsNobody + QStringList{QStringLiteral("test"), QStringLiteral("-x"), ProgramPath()}) !=
            0)
            QSKIP("the account nobody cannot run the program from this build folder");

        // A's side: home, machine, files.
        TestHome homeA;
        QVERIFY(homeA.Prepare());
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());
        QVERIFY(WriteGrblSettings(homeA.Settings(), pair.PortInfo().portName, QStringLiteral("Desk GRBL")));
        const QString designA = homeA.dir.filePath(QStringLiteral("design.svg"));
        const QString drawingA = homeA.dir.filePath(QStringLiteral("other.svg"));
        QVERIFY(WriteRectangleDrawing(designA, QSizeF(24, 14)));
        QVERIFY(WriteRectangleDrawing(drawingA, QSizeF(70, 35)));
        const QString tap = homeA.dir.filePath(QStringLiteral("jobs.tap"));

        // B's side: a home of nobody's own.
        TestHome homeB;
        QVERIFY(homeB.Prepare());
        QVERIFY(WriteReadySettings(homeB.Settings()));
        const QString drawingB = homeB.dir.filePath(QStringLiteral("mine.svg"));
        QVERIFY(WriteRectangleDrawing(drawingB, QSizeF(100, 60)));
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   {QStringLiteral("-R"), QStringLiteral("65534:65534"), homeB.dir.path()}),
                 0);

        // One command port for both, held by A; the answers come to the
        // test's socket.
        const quint16 port = FreeLoopbackPort();
        QVERIFY(port != 0);
        QUdpSocket replies;
        QVERIFY(replies.bind(QHostAddress::LocalHost, 0));
        QUdpSocket own;
        QVERIFY(own.bind(QHostAddress::LocalHost, 0));
        const auto collectUntil = [&](const QByteArray& last, QList<QByteArray>& got)
        {
            return PollUntil(
                [&]
                {
                    while (replies.hasPendingDatagrams())
                        got.append(replies.receiveDatagram().data());
                    return got.contains(last);
                },
                kTimeoutMs);
        };
        const QString portText = QString::number(port);
        QProcessEnvironment envA = homeA.Environment();
        envA.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), portText);
        envA.insert(QStringLiteral("KW_TEST_PTY"), pair.PortDevice());
        envA.insert(QLatin1String(kInterfaceFontVariable), QStringLiteral("1"));
        QProcessEnvironment envB = homeB.Environment();
        envB.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), portText);
        envB.insert(QLatin1String(kInterfaceFontVariable), QStringLiteral("1"));

        HarnessSession a;
        QVERIFY(a.Start(ProgramPath(), {}, envA));
        QVERIFY2(a.MainWindow(kTimeoutMs), "no window of A's");
        QVERIFY2(StartupDone(a), qPrintable(HowItEnded(a.process)));
        QVERIFY2(machine.WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");
        QCOMPARE(a.Ask("replyport " + QByteArray::number(replies.localPort()), QStringLiteral("replyport")),
                 QStringLiteral("replyport %1").arg(replies.localPort()));
        QVERIFY(!a.Ask("tap " + tap.toUtf8(), QStringLiteral("tapped")).isEmpty());
        QCOMPARE(a.Ask("open " + designA.toUtf8(), QStringLiteral("opened")), QStringLiteral("opened 1"));
        const HarnessShapes designed = DocumentShapes(a);
        QVERIFY2(OneShapeOfSize(designed, 24, 14), qPrintable(Describe(designed)));

        // B's instance, with its debug log on.
        HarnessSession b;
        QVERIFY(b.Start(QStringLiteral("setpriv"), kAsNobody + QStringList{ProgramPath(), QStringLiteral("-d")}, envB));
        QVERIFY2(b.MainWindow(kTimeoutMs), qPrintable(QStringLiteral("no window of B's: ") + HowItEnded(b.process)));
        QVERIFY2(StartupDone(b), qPrintable(HowItEnded(b.process)));

        // B's datagrams to A's port, then one of A's: once A's is answered,
        // B's were read before it, and none was answered.
        QProcess sender;
        sender.start(QStringLiteral("setpriv"),
                     kAsNobody + QStringList{SystemPython(), QStringLiteral("-c"), QString::fromLatin1(kOtherSender),
                                             portText, QString::fromLatin1(QByteArray("START").toHex()),
                                             QString::fromLatin1(QByteArray("CLOSE").toHex()),
                                             QString::fromLatin1(("LOADFILE:" + drawingB.toUtf8()).toHex())});
        QVERIFY(sender.waitForStarted(10000));
        QVERIFY(PollUntil([&] { return sender.waitForReadyRead(50) || sender.canReadLine(); }, 20000));
        QCOMPARE(sender.readLine().trimmed(), QByteArray("sent"));
        QCOMPARE(own.writeDatagram("PING", QHostAddress::LocalHost, port), qint64(4));
        QList<QByteArray> got;
        QVERIFY2(collectUntil("OK", got), "A's instance did not answer A's PING");
        QCOMPARE(got, QList<QByteArray>{"OK"});
        sender.write("done\n");
        QVERIFY(sender.waitForFinished(10000));
        // Nothing changed in A's window: still running, its design open, no
        // box, no job sent.
        QVERIFY(a.Pump(0));
        const HarnessShapes untouched = DocumentShapes(a);
        QVERIFY2(OneShapeOfSize(untouched, 24, 14), qPrintable(Describe(untouched)));
        QCOMPARE(a.Ask("modal", QStringLiteral("modal ")), QStringLiteral("modal none"));
        QVERIFY(!QFileInfo::exists(tap) || QFileInfo(tap).size() == 0);

        // B's instance said once that it works without the port.
        {
            QFile log(homeB.Documents() + QStringLiteral("/KerfwerksLog.txt"));
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(log.readAll());
            QCOMPARE(text.count(QStringLiteral("Command port %1 cannot be bound").arg(port)), 1);
            QVERIFY2(text.contains(QStringLiteral("held by user %1").arg(::geteuid())), qPrintable(text.right(2000)));
        }

        // B's second start with B's drawing: B's instance runs, A holds the
        // port, so it is no hand-over: the drawing opens in a window of B's.
        HarnessSession second;
        QVERIFY(second.Start(QStringLiteral("setpriv"), kAsNobody + QStringList{ProgramPath(), drawingB}, envB));
        const std::optional<ShownWindow> secondWindow = second.MainWindow(kTimeoutMs);
        QVERIFY2(secondWindow, qPrintable(QStringLiteral("B's second start showed no window: ") +
                                          HowItEnded(second.process)));
        HarnessShapes opened;
        QVERIFY2(WaitForOneShape(second, 100, 60, opened, kTimeoutMs), qPrintable(Describe(opened)));
        const HarnessShapes stillA = DocumentShapes(a);
        QVERIFY2(OneShapeOfSize(stillA, 24, 14), qPrintable(Describe(stillA)));
        const HarnessShapes stillB = DocumentShapes(b);
        QCOMPARE(stillB.count, 0);
        // Its window draws the drawing's sides where its document has them.
        const std::optional<QList<QPoint>> sides = SideMiddles(second, opened.box);
        QVERIFY(sides);
        QImage shot;
        const bool drawn = WaitDrawnAt(*sides, homeA.dir.filePath(QStringLiteral("two.png")), shot, 20000);
        if (const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS"); !keep.isEmpty() && !shot.isNull())
            shot.save(keep + QStringLiteral("/twousers_second.png"));
        QVERIFY2(drawn, "B's drawing is not drawn in B's window");
        QVERIFY(!second.Ask("quit", QStringLiteral("quitting")).isEmpty());
        QVERIFY(Answer(second, QStringLiteral("Save Project?"), QStringLiteral("Discard")));
        QVERIFY2(PollUntil([&] { return !second.Pump(0); }, kTimeoutMs), qPrintable(HowItEnded(second.process)));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(b.Quit());

        // A's own datagrams, as before: a drawing opens (answered once it is
        // open, after the question about the changed design), the job goes
        // to the machine, and "CLOSE" closes the window as the user does,
        // asking again first.
        got.clear();
        const QByteArray load = "LOADFILE:" + drawingA.toUtf8();
        QCOMPARE(own.writeDatagram(load, QHostAddress::LocalHost, port), qint64(load.size()));
        // The drawing open is no saved project: it asks first.
        QVERIFY(Answer(a, QStringLiteral("Save Project?"), QStringLiteral("Discard")));
        QVERIFY2(collectUntil("OK", got), "no answer to A's LOADFILE");
        QCOMPARE(got, QList<QByteArray>{"OK"});
        const HarnessShapes loaded = DocumentShapes(a);
        QVERIFY2(OneShapeOfSize(loaded, 70, 35), qPrintable(Describe(loaded)));
        const qsizetype linesBefore = machine.LineCount();
        got.clear();
        QCOMPARE(own.writeDatagram("START", QHostAddress::LocalHost, port), qint64(5));
        QVERIFY2(collectUntil("OK", got), "no answer to A's START");
        QCOMPARE(got, QList<QByteArray>{"OK"});
        QVERIFY2(PollUntil([&] { return QFileInfo(tap).size() > 0; }, kTimeoutMs), "no job went to the driver");
        QVERIFY2(machine.WaitForLines(linesBefore + 3, kTimeoutMs), "the machine got no job");
        QVERIFY(PollUntil([&] { return a.Ask("state", QStringLiteral("state")).contains(QLatin1String("busy=0")); },
                          kTimeoutMs));
        got.clear();
        QCOMPARE(own.writeDatagram("CLOSE", QHostAddress::LocalHost, port), qint64(5));
        QVERIFY2(collectUntil("OK", got), "no answer to A's CLOSE");
        QCOMPARE(got, QList<QByteArray>{"OK"});
        QVERIFY(Answer(a, QStringLiteral("Save Project?"), QStringLiteral("Discard")));
        QVERIFY2(PollUntil([&] { return !a.Pump(0); }, kTimeoutMs), qPrintable(HowItEnded(a.process)));
        QCOMPARE(a.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(a.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTwoUsersWindow)
#include "tst_twouserswindow.moc"
