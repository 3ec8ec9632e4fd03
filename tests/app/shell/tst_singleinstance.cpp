/*
 * Tests how a starting program finds an instance that already runs and hands it a file over UDP. A
 * listener socket on the loopback address plays the running instance, and KW_TEST_COMMAND_PORT
 * tells the hand-over its port. Tests that expect a running instance first hold an InstanceMarker,
 * then build an argv and call the hand-over. As the hand-over waits until its datagram is read,
 * successful sends run on a second thread while the test thread reads the listener. The
 * first-instance flag, the environment and the listener are shared by the tests, so they are
 * reset, restored or drained around each use.
 */
#include "app/shell/SingleInstance.h"

#include "support/Python.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// argv for a list of arguments, as the process would get them.
struct Argv
{
    // Fills `storage` completely before taking pointers into it, as a growing vector moves its
    // elements. The pointers are valid only as long as this object lives.
    explicit Argv(const QStringList& arguments)
    {
        for (const QString& a : arguments)
            storage.push_back(a.toLocal8Bit());
        for (QByteArray& s : storage)
            pointers.push_back(s.data());
        // C ends argv with a null pointer that argc does not count: for two arguments argc() is 2
        // and `pointers` has 3 elements.
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char** argv() { return pointers.data(); }

    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
};

// Fails at one step and records the steps taken.
class FailingChannel : public HandOverChannel
{
public:
    // One of the step names "start", "open", "send" or "close". Left empty, no step fails.
    QString failAt;
    QStringList steps;
    bool Start(QString& error) override { return Step(QStringLiteral("start"), error); }
    // Cleanup cannot fail, so it is only recorded and does not go through Step().
    void Cleanup() override { steps.append(QStringLiteral("cleanup")); }
    bool Open(QString& error) override { return Step(QStringLiteral("open"), error); }
    bool Send(const QByteArray&, QString& error) override { return Step(QStringLiteral("send"), error); }
    bool Close(QString& error) override { return Step(QStringLiteral("close"), error); }

private:
    // Records the step before deciding its result, so the failing step is itself the last one
    // before any closing or cleaning up.
    bool Step(const QString& name, QString& error)
    {
        steps.append(name);
        if (name != failAt)
            return true;
        error = QStringLiteral("boom");
        return false;
    }
};
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir runtime;
    // Only supplies an absolute path for the arguments. The files named in it are never created,
    // so a hand-over does not depend on the file existing.
    QTemporaryDir files;
    std::unique_ptr<QUdpSocket> listener;

    // What the hand-over returned and the datagrams it sent: read while it
    // runs, as a running instance reads them, for it waits for that.
    struct HandOverRun
    {
        bool handedOver = false;
        QList<QByteArray> datagrams;
    };
    HandOverRun RunHandOver(Argv& argv, int settleMs)
    {
        return RunHandOver([&] { return SendFileToRunningInstance(argv.argc(), argv.argv()); }, settleMs);
    }
    // The calling thread has to keep reading while the other one sends, or the hand-over would sit
    // waiting for its datagram to be read.
    HandOverRun RunHandOver(const std::function<bool()>& handOver, int settleMs)
    {
        HandOverRun run;
        // Both threads touch `done` at the same time, hence the atomic. `run.handedOver` can be a
        // plain bool because it is read only after join().
        std::atomic<bool> done = false;
        std::thread sender(
            [&]
            {
                run.handedOver = handOver();
                done = true;
            });
        while (!done)
            run.datagrams += Received(20);
        sender.join();
        // Catches what arrives after the hand-over has returned. The caller picks the time, longer
        // when it must show that nothing comes.
        run.datagrams += Received(settleMs);
        return run;
    }

    QList<QByteArray> Received(int waitMs)
    {
        // What is pending, then what comes within `waitMs`.
        QList<QByteArray> datagrams;
        QElapsedTimer timer;
        timer.start();
        for (;;)
        {
            while (listener->hasPendingDatagrams())
                datagrams.append(listener->receiveDatagram().data());
            // The time is checked after the pending datagrams are taken, so Received(0) still
            // empties the socket once and returns without waiting.
            if (timer.elapsed() >= waitMs)
                return datagrams;
            // Waits in slices of 20 ms, so the call ends at most about that much after `waitMs`.
            listener->waitForReadyRead(20);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        // Access for the owner alone, mode 0700, is what the XDG base directory specification
        // demands of the runtime folder.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // The tests create and remove the marker file, so it must lie in the temporary folder and
        // not where a real instance keeps its own.
        QVERIFY(InstanceMarker::Path().startsWith(runtime.path()));
        // The command port of this run: a Kerfwerks on this computer holds 19840.
        listener = std::make_unique<QUdpSocket>();
        // Port 0 lets the system pick a free port. localPort() then gives the real number, which
        // is passed on through the environment.
        QVERIFY2(listener->bind(QHostAddress::LocalHost, 0), qPrintable(listener->errorString()));
        qputenv("KW_TEST_COMMAND_PORT", QByteArray::number(listener->localPort()));
    }

    void cleanupTestCase()
    {
        qunsetenv("KW_TEST_COMMAND_PORT");
        listener.reset();
    }

    // The port the hand-over sends to: 19840, unless a test run names one.
    void commandPort_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("port");
        QTest::newRow("unset") << QByteArray() << false << 19840;
        QTest::newRow("a port") << QByteArray("23456") << true << 23456;
        // Zero is accepted as a value and does not count as unset.
        QTest::newRow("any port") << QByteArray("0") << true << 0;
        QTest::newRow("not a number") << QByteArray("x1") << true << 19840;
        // One above 65535, the highest port, so the normal port is used instead of a number cut to
        // 16 bits, which would be 0.
        QTest::newRow("too large") << QByteArray("65536") << true << 19840;
        QTest::newRow("negative") << QByteArray("-1") << true << 19840;
    }

    void commandPort()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, set);
        QFETCH(int, port);
        const QByteArray own = qgetenv("KW_TEST_COMMAND_PORT");
        if (set)
            qputenv("KW_TEST_COMMAND_PORT", variable);
        else
            qunsetenv("KW_TEST_COMMAND_PORT");
        const int got = CommandPort();
        // Restored before the comparison, because a failed QCOMPARE returns at once and would
        // leave the later tests with the wrong port.
        qputenv("KW_TEST_COMMAND_PORT", own);
        QCOMPARE(got, port);
    }

    // The flag belongs to the process and the probe turns it off when it finds an instance, so
    // every test and data row starts from true.
    void init() { SetIsFirstInstance(true); }

    void markerLifecycle()
    {
        QVERIFY(!InstanceMarker::Exists());
        {
            InstanceMarker first;
            QVERIFY(first.Create());
            QVERIFY(InstanceMarker::Exists());
            QVERIFY(QFile::exists(InstanceMarker::Path()));
            // A second holder (another instance beside the first).
            InstanceMarker second;
            QVERIFY(second.Create());
            // The file must outlast the first holder while another still holds it. The end of the
            // block then destroys `second`, the last holder.
            first.Release();
            QVERIFY(InstanceMarker::Exists());
            QVERIFY(QFile::exists(InstanceMarker::Path()));
        }
        // The last holder removed the file.
        QVERIFY(!InstanceMarker::Exists());
        QVERIFY(!QFile::exists(InstanceMarker::Path()));
    }

    void staleMarkerDoesNotCount()
    {
        // A file left behind by a run that ended without removing it.
        QFile stale(InstanceMarker::Path());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        // The file alone is not enough: an instance counts only while some process holds a lock on
        // the file.
        QVERIFY(!InstanceMarker::Exists());
        // A process that holds it and then dies without cleaning up.
        QProcess holder;
        // A separate process takes the shared lock, because only a killed process shows what
        // happens when no clean-up code runs. The kernel drops the lock when that process ends.
        holder.start(SystemPython(), {QStringLiteral("-c"),
                                      QStringLiteral("import fcntl,os,sys,time\n"
                                                     "f=os.open(sys.argv[1],os.O_RDWR)\n"
                                                     "fcntl.flock(f,fcntl.LOCK_SH)\n"
                                                     "time.sleep(60)\n"),
                                      InstanceMarker::Path()});
        QVERIFY(holder.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        // waitForStarted() only tells that the interpreter runs, not that it has reached the lock,
        // so the test polls for up to ten seconds.
        while (!InstanceMarker::Exists() && timer.elapsed() < 10000)
            QTest::qWait(20);
        QVERIFY(InstanceMarker::Exists());
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        // The file is still there while Exists() is false, so the lock decided and not a missing
        // file.
        QVERIFY(QFile::exists(InstanceMarker::Path()));
        QVERIFY(!InstanceMarker::Exists());
        QFile::remove(InstanceMarker::Path());
    }

    // FOLDER, CWD and UP are placeholders that handOver() fills in. In these rows a file is sent
    // only when it is the first argument after the program name; an option in that place stops the
    // hand-over, while options after the file do not matter.
    void handOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QByteArray>("expected");
        const QString prog = QStringLiteral("Kerfwerks");
        const QString file = QStringLiteral("FOLDER/é.kwrk");
        QTest::newRow("file to a running instance")
            << QStringList{prog, file} << true << QByteArray("LOADFILE:FOLDER/é.kwrk");
        QTest::newRow("-d first") << QStringList{prog, "-d", file} << true << QByteArray();
        QTest::newRow("no instance") << QStringList{prog, file} << false << QByteArray();
        QTest::newRow("file then -d")
            << QStringList{prog, "a.kwrk", "-d"} << true << QByteArray("LOADFILE:CWD/a.kwrk");
        // The running instance works in a folder of its own.
        QTest::newRow("relative path, below")
            << QStringList{prog, "sub/c.kwrk"} << true << QByteArray("LOADFILE:CWD/sub/c.kwrk");
        // The path is made absolute and cleaned before it is sent: from a working folder
        // /home/u/w, "./../y/d.svg" becomes /home/u/y/d.svg.
        QTest::newRow("relative path, beside")
            << QStringList{prog, "./../y/d.svg"} << true << QByteArray("LOADFILE:UP/y/d.svg");
        QTest::newRow("--prefsdir folder alone")
            << QStringList{prog, "--prefsdir", "X"} << true << QByteArray();
        QTest::newRow("--devname name after the file")
            << QStringList{prog, "b.kwrk", "--devname", "Laser"} << true << QByteArray("LOADFILE:CWD/b.kwrk");
        QTest::newRow("no arguments") << QStringList{prog} << true << QByteArray();
        QTest::newRow("options only")
            << QStringList{prog, "--forcenew", "--prefsdir"} << true << QByteArray();
    }

    void handOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, running);
        QFETCH(QByteArray, expected);
        const QString folder = files.path();
        for (QString& a : arguments)
            a.replace(QStringLiteral("FOLDER"), folder);
        expected.replace("FOLDER", folder.toUtf8());
        const QString cwd = QDir::currentPath();
        expected.replace("CWD", cwd.toUtf8());
        expected.replace("UP", QFileInfo(cwd).path().toUtf8());
        InstanceMarker marker;
        if (running)
            QVERIFY(marker.Create());
        // Throws away whatever an earlier test left in the socket, so that the count below
        // concerns this row alone.
        Received(0);
        Argv argv(arguments);
        // That nothing was sent can only be seen by waiting, so those rows get 300 ms. The others
        // need just 100 ms to catch a second, unwanted datagram.
        const HandOverRun run = RunHandOver(argv, expected.isEmpty() ? 300 : 100);
        QCOMPARE(run.handedOver, !expected.isEmpty());
        const QList<QByteArray>& datagrams = run.datagrams;
        if (expected.isEmpty())
        {
            QVERIFY(datagrams.isEmpty());
            return;
        }
        QCOMPARE(datagrams.size(), 1);
        QCOMPARE(datagrams[0], expected);
    }

    void pathTravelsAsUtf8()
    {
        InstanceMarker marker;
        QVERIFY(marker.Create());
        Received(0);
        const QString path = files.filePath(QStringLiteral("é.kwrk"));
        Argv argv({QStringLiteral("Kerfwerks"), path});
        const HandOverRun run = RunHandOver(argv, 100);
        QVERIFY(run.handedOver);
        const QList<QByteArray>& datagrams = run.datagrams;
        QCOMPARE(datagrams.size(), 1);
        QVERIFY(datagrams[0].startsWith("LOADFILE:/"));
        // The letter é must arrive as the two UTF-8 bytes C3 A9.
        QVERIFY(datagrams[0].endsWith(QByteArray("/\xC3\xA9.kwrk")));
        // "LOADFILE:" has 9 bytes and nothing follows the path, not even a closing zero. For
        // /tmp/a/é.kwrk, 13 characters but 14 bytes, the datagram has 23 bytes.
        QCOMPARE(datagrams[0].size(), 9 + path.toUtf8().size());
    }

    void forceNewNeverProbes()
    {
        InstanceMarker marker;
        QVERIFY(marker.Create());
        Received(0);
        Argv argv({QStringLiteral("Kerfwerks"), QStringLiteral("x.kwrk"), QStringLiteral("--forcenew")});
        // Nothing is sent, so nothing waits to be read and the call can run on the test thread.
        QVERIFY(!HandOverToRunningInstance(argv.argc(), argv.argv(), true, true));
        // The marker exists, so a probe would have cleared the flag. That it is still true shows
        // that the marker was not looked at.
        QVERIFY(IsFirstInstance());
        QVERIFY(Received(300).isEmpty());
        // Without it the probe finds the instance.
        const HandOverRun run = RunHandOver(
            [&] { return HandOverToRunningInstance(argv.argc(), argv.argv(), false, true); }, 100);
        // The argv still contains --forcenew, yet the file is handed over: the parameter decides,
        // not the argument list.
        QVERIFY(run.handedOver);
        QVERIFY(!IsFirstInstance());
        QCOMPARE(run.datagrams, QList<QByteArray>{"LOADFILE:" + QDir::current().filePath("x.kwrk").toUtf8()});
    }

    // The running instance looks up who sent a datagram while it waits
    // unread: the hand-over keeps its socket open until then.
    void handOverWaitsUntilRead()
    {
        InstanceMarker marker;
        QVERIFY(marker.Create());
        Received(0);
        Argv argv({QStringLiteral("Kerfwerks"), QStringLiteral("x.kwrk")});
        std::atomic<bool> done = false;
        bool handedOver = false;
        std::thread sender(
            [&]
            {
                handedOver = SendFileToRunningInstance(argv.argc(), argv.argv());
                done = true;
            });
        // A failing QVERIFY returns early, and destroying a thread that was not joined ends the
        // whole program. The guard is declared after the variables the thread writes to, so it
        // joins before they go out of scope.
        auto join = qScopeGuard([&] { sender.join(); });
        QElapsedTimer timer;
        timer.start();
        // Waits for the datagram without reading it, as reading is what lets the hand-over finish.
        while (!listener->hasPendingDatagrams() && timer.elapsed() < 10000)
            listener->waitForReadyRead(20);
        QVERIFY(listener->hasPendingDatagrams());
        // Gives a hand-over that does not wait enough time to end, so that the next check would
        // notice it.
        QThread::msleep(500);
        QVERIFY2(!done, "the hand-over ended before its datagram was read");
        QCOMPARE(Received(0), QList<QByteArray>{"LOADFILE:" + QDir::current().filePath("x.kwrk").toUtf8()});
        timer.restart();
        while (!done && timer.elapsed() < 5000)
            QThread::msleep(10);
        QVERIFY2(done, "the hand-over went on waiting once its datagram was read");
        // The thread is joined by hand so that `handedOver` is final when it is checked. The guard
        // must be dismissed first, or it would join a second time.
        join.dismiss();
        sender.join();
        QVERIFY(handedOver);
    }

    // The hand-over goes only to a port this user's socket holds: held by
    // another account (a program of the account nobody) or by no one, the
    // start goes on as an instance of its own and nothing is sent.
    void handsOverOnlyToThisUsersPort_data()
    {
        QTest::addColumn<bool>("otherAccount");
        QTest::newRow("held by another account") << true;
        QTest::newRow("held by no one") << false;
    }

    void handsOverOnlyToThisUsersPort()
    {
        QFETCH(bool, otherAccount);
        const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups")};
        // Run by that account itself, the test would have no other account to compare with.
        if (otherAccount && ::geteuid() == 65534)
            QSKIP("the test runs as the other account itself");
        // A trial run of "true" shows whether changing the account works. A missing setpriv also
        // gives a result other than 0 and skips the row.
        if (otherAccount && QProcess::execute(QStringLiteral("setpriv"), asNobody + QStringList{"true"}) != 0)
            QSKIP("cannot run a program as another account here: it takes root");
        InstanceMarker marker;
        QVERIFY(marker.Create());
        // The other account's socket prints its port, then what reaches it.
        QProcess holder;
        quint16 port = 0;
        if (otherAccount)
        {
            // The output is flushed after every line, as python holds back output to a pipe. The
            // first line is the port, and each later one is a datagram in hex.
            holder.start(QStringLiteral("setpriv"),
                         asNobody + QStringList{SystemPython(), QStringLiteral("-c"),
                                                QStringLiteral("import socket,sys\n"
                                                               "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                                               "s.bind(('127.0.0.1',0))\n"
                                                               "print(s.getsockname()[1],flush=True)\n"
                                                               "while True:\n"
                                                               "    print(s.recv(65535).hex(),flush=True)\n")});
            QVERIFY(holder.waitForStarted(10000));
            QVERIFY(holder.waitForReadyRead(10000));
            port = quint16(holder.readLine().trimmed().toUInt());
        }
        else
        {
            // Binds only to learn a free port. The socket closes at the end of this block, which
            // leaves the port held by no one.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        QVERIFY(port != 0);
        const QByteArray own = qgetenv("KW_TEST_COMMAND_PORT");
        qputenv("KW_TEST_COMMAND_PORT", QByteArray::number(port));
        auto restore = qScopeGuard([&] { qputenv("KW_TEST_COMMAND_PORT", own); });
        Argv argv({QStringLiteral("Kerfwerks"), files.filePath(QStringLiteral("x.kwrk"))});
        bool handedOver = true;
        QStringList said;
        {
            MessageCapture capture;
            handedOver = HandOverToRunningInstance(argv.argc(), argv.argv(), false, true);
            said = capture.DebugTexts();
        }
        QVERIFY(!handedOver);
        // Another instance of its own user's may run: the probe says so.
        QVERIFY(!IsFirstInstance());
        // Exactly one debug line names the reason, so the refusal came from the check of the
        // port's owner and not from a missing marker.
        QVERIFY2(said.filter(QStringLiteral("not held by this user")).size() == 1, qPrintable(said.join('|')));
        if (otherAccount)
        {
            // Other programs of the machine may send to a port the kernel
            // handed out before: only the hand-over's own datagram counts.
            holder.waitForReadyRead(300);
            const QByteArray reached = holder.readAll();
            // The holder prints in hex, so the prefix is searched as 4c4f414446494c453a.
            QVERIFY2(!reached.contains(QByteArrayLiteral("LOADFILE:").toHex()), reached.constData());
            holder.kill();
            holder.waitForFinished(10000);
        }
    }

    void reuseOffStartsNormally()
    {
        InstanceMarker marker;
        QVERIFY(marker.Create());
        Received(0);
        Argv argv({QStringLiteral("Kerfwerks"), QStringLiteral("x.kwrk")});
        QVERIFY(!HandOverToRunningInstance(argv.argc(), argv.argv(), false, false));
        // With reuse off the probe still runs and clears the flag, unlike a forced new instance,
        // which leaves it alone.
        QVERIFY(!IsFirstInstance());
        QVERIFY(Received(300).isEmpty());
    }

    void failuresAreLogged_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("steps");
        // Each failure undoes just what was reached: a failed start needs no cleanup, a failed
        // open needs cleanup but no close, and a failed send still closes and cleans up.
        QTest::newRow("start") << "start"
                               << "WSAStartup failed with error: \"boom\"" << QStringList{"start"};
        QTest::newRow("socket") << "open"
                                << "socket failed with error: \"boom\""
                                << QStringList{"start", "open", "cleanup"};
        QTest::newRow("send") << "send"
                              << "sendto failed with error: \"boom\""
                              << QStringList{"start", "open", "send", "close", "cleanup"};
        QTest::newRow("close") << "close"
                               << "closesocket failed with error: \"boom\""
                               << QStringList{"start", "open", "send", "close", "cleanup"};
    }

    void failuresAreLogged()
    {
        QFETCH(QString, failAt);
        QFETCH(QString, line);
        QFETCH(QStringList, steps);
        InstanceMarker marker;
        QVERIFY(marker.Create());
        FailingChannel channel;
        channel.failAt = failAt;
        // Passed by pointer, so `channel` has to stay alive until the call with nullptr takes it
        // back.
        SetHandOverChannel(&channel);
        Argv argv({QStringLiteral("Kerfwerks"), QStringLiteral("x.kwrk")});
        bool handedOver = true;
        {
            MessageCapture capture;
            handedOver = SendFileToRunningInstance(argv.argc(), argv.argv());
            QVERIFY2(capture.DebugTexts().contains(line), qPrintable(capture.DebugTexts().join('|')));
        }
        SetHandOverChannel(nullptr);
        // Holds for the "close" row too: the send had worked there, yet the hand-over counts as
        // failed.
        QVERIFY(!handedOver);
        QCOMPARE(channel.steps, steps);
    }
};

// Sockets, processes and files need no window system, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
