// The local command port as a client sees it: a Python client on the
// loopback address sends datagrams and reads the answers after each tick of
// the window, on a reply port of its own that the window is pointed at (the
// program's is 19841, which other runs on this computer may hold). The
// Start command passes the Start button's checks; only loopback senders of
// this user are answered.

#include "app/device/DeviceController.h"
#include "app/document/DocumentController.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/JobRoadFakes.h"
#include "support/MainWindowFixture.h"
#include "support/Python.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace
{
// Sends its arguments (hex) from 127.0.0.1 and a port of its own, which it
// prints after "ready", to the window's port, or, after "raw <address>",
// one datagram "PING" from that source address through a raw socket. Then,
// for every "collect" line, prints the hex of the replies that arrive until
// 300 ms pass without one. Its socket stays open until it ends.
const char kClient[] = R"(
import json, select, socket, struct, sys
port = int(sys.argv[1])
args = sys.argv[2:]
listen = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM)]
listen[0].bind(('127.0.0.1', 0))
reply = listen[0].getsockname()[1]
def checksum(b):
    if len(b) % 2:
        b += b'\0'
    s = sum(struct.unpack('!%dH' % (len(b) // 2), b))
    s = (s >> 16) + (s & 0xffff)
    s += s >> 16
    return (~s) & 0xffff
if args and args[0] == 'raw':
    src = args[1]
    # A wrong reply would go to this address: listen there too.
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind((src, reply))
    listen.append(other)
    payload = b'PING'
    length = 8 + len(payload)
    ip = struct.pack('!BBHHHBBH4s4s', 0x45, 0, 20 + length, 0x4b57, 0, 64, 17, 0,
                     socket.inet_aton(src), socket.inet_aton('127.0.0.1'))
    ip = ip[:10] + struct.pack('!H', checksum(ip)) + ip[12:]
    pseudo = socket.inet_aton(src) + socket.inet_aton('127.0.0.1') + struct.pack('!BBH', 0, 17, length)
    udp = struct.pack('!HHHH', reply, port, length, 0) + payload
    udp = udp[:6] + struct.pack('!H', checksum(pseudo + udp) or 0xffff) + udp[8:]
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    raw.sendto(ip + udp, ('127.0.0.1', 0))
else:
    for a in args:
        listen[0].sendto(bytes.fromhex(a), ('127.0.0.1', port))
print('ready', reply, flush=True)
for line in sys.stdin:
    if line.strip() != 'collect':
        break
    got = []
    while True:
        r, _, _ = select.select(listen, [], [], 0.3)
        if not r:
            break
        for s in r:
            got.append(s.recvfrom(65535)[0].hex())
    print(json.dumps(got), flush=True)
)";

// Runs a program as the account nobody (65534), no groups kept.
const QStringList kOtherAccount{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")};

// The Python client, running; its replies come to the window's command
// port's replyPort.
class Client
{
public:
    bool Start(MainWindow& window, const QStringList& arguments, QString& error, bool otherAccount = false)
    {
        const QString python = SystemPython();
        if (python.isEmpty())
        {
            error = QStringLiteral("python3 is missing");
            return false;
        }
        QStringList args{QStringLiteral("-c"), QString::fromLatin1(kClient),
                         QString::number(window.m_commandPort->socket->localPort())};
        args += arguments;
        if (otherAccount)
            process.start(QStringLiteral("setpriv"), kOtherAccount + QStringList{python} + args);
        else
            process.start(python, args);
        if (!process.waitForStarted(30000))
        {
            error = process.errorString();
            return false;
        }
        const QList<QByteArray> line = ReadLine().split(' ');
        bool ok = false;
        const uint reply = line.value(1).toUInt(&ok);
        if (line.value(0) != "ready" || !ok || reply == 0 || reply > 0xffff)
        {
            error = QString::fromUtf8(line.join(' ') + process.readAllStandardError());
            return false;
        }
        window.m_commandPort->replyPort = quint16(reply);
        return true;
    }
    // The replies since the last call.
    QList<QByteArray> Collect()
    {
        process.write("collect\n");
        const QJsonArray hex = QJsonDocument::fromJson(ReadLine()).array();
        QList<QByteArray> replies;
        for (const QJsonValue& value : hex)
            replies.append(QByteArray::fromHex(value.toString().toLatin1()));
        return replies;
    }
    ~Client()
    {
        process.write("quit\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
    }

private:
    QByteArray ReadLine()
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < 20000)
            process.waitForReadyRead(100);
        return process.readLine().trimmed();
    }
    QProcess process;
};

// Waits until the window's socket holds a datagram, then a moment for the
// rest of a burst. Neither events nor the socket's own wait run meanwhile
// (either would let the port take the datagrams): the window reads only
// when the test ticks it.
bool Pending(QUdpSocket* socket)
{
    pollfd wait{int(socket->socketDescriptor()), POLLIN, 0};
    QElapsedTimer timer;
    timer.start();
    while (::poll(&wait, 1, 20) <= 0 && timer.elapsed() < 5000)
        wait.revents = 0;
    QThread::msleep(100);
    return socket->hasPendingDatagrams();
}

// Lets the window's start-up (its first show and start-up checks, none of
// which shows anything in the sandbox) run to its end.
bool FinishStartup(MainWindow& window)
{
    QElapsedTimer timer;
    timer.start();
    while (window.m_commandPort->StartupRunning() && timer.elapsed() < 20000)
        QTest::qWait(10);
    return !window.m_commandPort->StartupRunning();
}

// Reads the port as the tick does, then runs the command it took, which
// waits for the event loop.
void ReadPort(MainWindow& window)
{
    window.m_commandPort->readCommandData();
    QCoreApplication::sendPostedEvents(window.m_commandPort.get(), QEvent::MetaCall);
}

// The test ticks the command port itself.
void StopMainTick(MainWindow& window)
{
    if (window.mainTimerId)
        window.killTimer(window.mainTimerId);
    window.mainTimerId = 0;
}

QStringList Hex(const QList<QByteArray>& commands)
{
    QStringList hex;
    for (const QByteArray& command : commands)
        hex.append(QString::fromLatin1(command.toHex()));
    return hex;
}

// A legacy project file without shapes.
bool WriteEmptyProject(const QString& path)
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"0\">\n</KerfwerksProject>\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A legacy project of one circle of radius `radius` mm.
bool WriteOneShapeProject(const QString& path, int radius)
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"0\">\n"
                            "<Shape Type=\"Ellipse\" CutIndex=\"0\" Rx=\"" +
                            QByteArray::number(radius) + "\" Ry=\"" + QByteArray::number(radius) +
                            "\"/>\n</KerfwerksProject>\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// argv for a list of arguments, as the process would get them.
struct Argv
{
    explicit Argv(const QStringList& arguments)
    {
        for (const QString& a : arguments)
            storage.push_back(a.toLocal8Bit());
        for (QByteArray& s : storage)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(storage.size()); }
    char** argv() { return pointers.data(); }

    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
};

// Sets an environment variable for as long as it lives.
struct ScopedVariable
{
    ScopedVariable(const char* name, const QByteArray& value)
        : name(name), previous(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }
    const char* name;
    QByteArray previous;
    bool wasSet;
};

// The first IPv4 address of this computer that is not a loopback address.
QHostAddress OwnOutsideAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
    {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    }
    return QHostAddress();
}
} // namespace

class TestCommandPort : public QObject
{
    Q_OBJECT

private slots:
    void bindsOnceThePortIsFree()
    {
        WindowSandbox sandbox;
        // A port of the test's own, held by "another program".
        auto holder = std::make_unique<QUdpSocket>();
        QVERIFY2(holder->bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress),
                 qPrintable(holder->errorString()));
        const quint16 kProgramPort = holder->localPort();
        MessageCapture capture;
        MainWindow window(nullptr, kProgramPort);
        QVERIFY(!window.m_commandPort->socket);
        // Still taken: the first tick tries and fails.
        window.MainTick();
        QVERIFY(!window.m_commandPort->socket);
        holder.reset();
        int ticks = 0;
        while (!window.m_commandPort->socket && ticks < 8)
        {
            window.MainTick();
            ++ticks;
        }
        QVERIFY2(window.m_commandPort->socket, "not bound within 8 ticks");
        // The failure was logged once, at the first try, naming the port.
        const QStringList said = capture.DebugTexts().filter(QStringLiteral("cannot be bound"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QStringLiteral("Command port %1 cannot be bound").arg(kProgramPort)) &&
                     said.first().contains(QStringLiteral("held by this user")) &&
                     said.first().endsWith(QStringLiteral("this instance works without it")),
                 qPrintable(said.first()));
        QCOMPARE(ticks, 8);
        QCOMPARE(window.m_commandPort->socket->localAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(window.m_commandPort->socket->localPort(), kProgramPort);
        QUdpSocket other;
        QVERIFY(!other.bind(QHostAddress::LocalHost, kProgramPort));
    }

    void defaultPortIsTheProgramsOwn()
    {
        QCOMPARE(LocalCommandPort::DefaultPort(), quint16(19840));
        QCOMPARE(LocalCommandPort::kReplyPort, quint16(19841));
    }

    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<QList<QByteArray>>("firstTick");
        QTest::addColumn<QList<QByteArray>>("secondTick");
        using L = QList<QByteArray>;
        QTest::newRow("ping") << L{"PING"} << false << L{"OK"} << L{};
        QTest::newRow("lower case") << L{"ping"} << false << L{"?"} << L{};
        QTest::newRow("trailing blank") << L{"START "} << false << L{"?"} << L{};
        QTest::newRow("status without device") << L{"STATUS"} << false << L{"!"} << L{};
        QTest::newRow("start without device") << L{"START"} << false << L{"!"} << L{};
        QTest::newRow("unknown device, next read") << L{"LASER:Nope", "PING"} << false << L{"!", "OK"} << L{};
        QTest::newRow("rest waits a tick") << L{"FOO", "PING", "PING"} << false << L{"?"} << L{"OK", "OK"};
        QTest::newRow("modal: ping") << L{"PING"} << true << L{"OK"} << L{};
        // The file waits for the window: no answer until it has opened.
        QTest::newRow("modal: a file waits, others refused")
            << L{"STATUS", "LOADFILE:/x.kwrk2", "PING", "START"} << true << L{"!", "OK", "!"} << L{};
    }

    void answers()
    {
        QFETCH(QList<QByteArray>, commands);
        QFETCH(bool, modal);
        QFETCH(QList<QByteArray>, firstTick);
        QFETCH(QList<QByteArray>, secondTick);
        SandboxedWindow w;
        StopMainTick(*w.window);
        QVERIFY(FinishStartup(*w.window));
        QVERIFY(w.window->m_commandPort->socket);
        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, Hex(commands), error), qPrintable(error));
        QVERIFY(Pending(w.window->m_commandPort->socket));
        QDialog dialog;
        if (modal)
        {
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QApplication::activeModalWidget());
        }
        ReadPort(*w.window);
        QCOMPARE(client.Collect(), firstTick);
        ReadPort(*w.window);
        QCOMPARE(client.Collect(), secondTick);
    }

    // The Start command refuses what the Start button would explain or ask;
    // otherwise the test fire goes off and one job is output.
    void start_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<bool>("fireOff");
        QTest::newRow("door open") << "door" << QByteArray("!") << 0 << false;
        QTest::newRow("frame first (galvo)") << "galvo" << QByteArray("!") << 0 << false;
        QTest::newRow("frame first (setting)") << "frameFirst" << QByteArray("!") << 0 << false;
        QTest::newRow("checklist set") << "checklist" << QByteArray("!") << 0 << false;
        QTest::newRow("busy") << "busy" << QByteArray("!") << 0 << false;
        QTest::newRow("display asleep") << "asleep" << QByteArray("!") << 0 << false;
        QTest::newRow("not ready, not present") << "absent" << QByteArray("!") << 0 << false;
        QTest::newRow("test fire on") << "fire" << QByteArray("OK") << 1 << true;
        QTest::newRow("galvo rotary starts") << "galvoRotary" << QByteArray("OK") << 1 << false;
        QTest::newRow("empty checklist starts") << "emptyChecklist" << QByteArray("OK") << 1 << false;
        QTest::newRow("asleep, setting off") << "asleepAllowed" << QByteArray("OK") << 1 << false;
        QTest::newRow("all clear") << "clear" << QByteArray("OK") << 1 << false;
    }

    void start()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, reply);
        QFETCH(int, jobs);
        QFETCH(bool, fireOff);
        JobWindow w;
        ScriptedBoxes boxes;
        StopMainTick(w.Window());
        JobDriver* driver = w.driver;
        QVERIFY(driver);
        DeviceRecord* device = w.device;
        w.AddRect(10, 10, 20, 10);
        ToolSettings& tools = GetAppGlobals().toolModel.GetSettings();
        tools.SetFireEnabled(false, nullptr);
        if (setup == "door")
            driver->doorOpen = true;
        else if (setup == "galvo")
            driver->galvo = true;
        else if (setup == "frameFirst")
            device->SetSettingBool(QLatin1StringView("RequireFrameBeforeStart"), true);
        else if (setup == "checklist" || setup == "emptyChecklist")
        {
            device->SetSettingBool(QLatin1StringView("Checklist"), true);
            device->checklist = setup == "checklist" ? QStringLiteral("Lid closed?") : QString();
        }
        else if (setup == "busy")
            driver->busy = true;
        else if (setup == "asleep" || setup == "asleepAllowed")
        {
            w->monitorAsleep = true;
            GetAppPrefs()->IgnoreStartIfMonitorOff = setup == "asleep";
        }
        else if (setup == "absent")
            driver->ready = false; // and no connection: not present
        else if (setup == "fire")
            tools.SetFireEnabled(true, nullptr);
        else if (setup == "galvoRotary")
        {
            driver->galvo = true;
            driver->rotary = true;
            device->SetSettingBool(QLatin1StringView("RequireFrameBeforeStart"), true);
        }

        Client client;
        QString error;
        QVERIFY2(client.Start(w.Window(), Hex({"START", "PING"}), error), qPrintable(error));
        QVERIFY(Pending(w->m_commandPort->socket));
        ReadPort(w.Window());
        // A refusal ends the reading; the "PING" waits for the next tick.
        const QList<QByteArray> expected =
            reply == "OK" ? QList<QByteArray>{"OK", "OK"} : QList<QByteArray>{reply};
        QCOMPARE(client.Collect(), expected);
        QCOMPARE(w.builds, jobs);
        QCOMPARE(driver->calls.contains(QStringLiteral("Send FIRE_OFF wait")), fireOff);
        QCOMPARE(tools.IsFireEnabled(), false);
        tools.SetFireEnabled(false, nullptr);
        // A refused Start shows nothing: the command port has no one to ask.
        if (reply != "OK")
            QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
    }

    // Rotary output is synced once per driver: the second Start skips it.
    void startSyncsRotaryOnce()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        StopMainTick(w.Window());
        JobDriver* driver = w.driver;
        QVERIFY(driver);
        w.AddRect(10, 10, 20, 10);
        w.device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), true);
        driver->rotary = true;
        QVERIFY(!w->rotaryOutputApplied);
        Client client;
        QString error;
        QVERIFY2(client.Start(w.Window(), Hex({"START"}), error), qPrintable(error));
        QVERIFY(Pending(w->m_commandPort->socket));
        ReadPort(w.Window());
        QCOMPARE(client.Collect(), QList<QByteArray>{"OK"});
        QVERIFY(w->rotaryOutputApplied);
        // Y mirrored across the bed height.
        const float height = GetAppGlobals().workspace.bedSize.y;
        QCOMPARE(w->jobRoad().outputTransform.map(QPointF(10.0, 20.0)), QPointF(10.0, double(height) - 20.0));
        // The next sync is skipped: a changed setting is not applied.
        w.device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), false);
        QUdpSocket again;
        QVERIFY(again.bind(QHostAddress::LocalHost, 0));
        again.writeDatagram("START", QHostAddress::LocalHost, w->m_commandPort->socket->localPort());
        QVERIFY(Pending(w->m_commandPort->socket));
        ReadPort(w.Window());
        QCOMPARE(w->jobRoad().outputTransform.map(QPointF(10.0, 20.0)), QPointF(10.0, double(height) - 20.0));
        // A new driver syncs again.
        w.w.UseSteeredDriver();
        QVERIFY(!w->rotaryOutputApplied);
    }

    // "LASER:" switches by the box's exact text, never under a running job.
    void laserSwitch_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("current");
        QTest::newRow("switches") << QByteArray("LASER:Second") << false << QByteArray("OK") << "Second";
        QTest::newRow("busy refuses") << QByteArray("LASER:Second") << true << QByteArray("!") << "Bench";
        QTest::newRow("letter case counts") << QByteArray("LASER:second") << false << QByteArray("!")
                                            << "Bench";
    }

    void laserSwitch()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, busy);
        QFETCH(QByteArray, reply);
        QFETCH(QString, current);
        SandboxedWindow w;
        StopMainTick(*w.window);
        AddTestDevice(QString::fromLatin1(kSteeredTypeName), QStringLiteral("Bench"));
        AddTestDevice(QString::fromLatin1(kSteeredTypeName), QStringLiteral("Second"));
        w.window->deviceController().RebuildDeviceList(QStringLiteral("Bench"));
        QCOMPARE(GetCurrentDevice()->displayName, QStringLiteral("Bench"));
        auto* driver = dynamic_cast<SteeredDriver*>(GetCurrentProtocol());
        QVERIFY(driver);
        driver->busy = busy;
        // Gone when replaced, whatever address the next driver gets.
        const QPointer<Protocol> before(driver);
        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, Hex({command}), error), qPrintable(error));
        QVERIFY(Pending(w.window->m_commandPort->socket));
        ReadPort(*w.window);
        QCOMPARE(client.Collect(), QList<QByteArray>{reply});
        QCOMPARE(GetCurrentDevice()->displayName, current);
        if (!busy && reply == "OK")
            QVERIFY(before.isNull() && GetCurrentProtocol());
    }

    // A command whose file raises a message box (its CSV file is missing):
    // while the box is up the port goes on answering, "OK" to "PING" and
    // "!" to the rest; the command's own "OK" comes once the box is closed
    // and the file is open. The window's own tick reads the port.
    void portAnswersBehindAMessageBox()
    {
        SandboxedWindow w;
        QVERIFY(w.UseSteeredDriver());
        QVERIFY(w.window->m_commandPort->socket);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.kwrk"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"0\">\n"
                       "<VariableText><Filename Value=\"/nowhere/missing-rows.csv\"/></VariableText>\n"
                       "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>\n"
                       "</KerfwerksProject>\n");
        }
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        w.window->m_commandPort->replyPort = client.localPort();
        const quint16 port = w.window->m_commandPort->socket->localPort();
        auto replies = [&client]
        {
            QList<QByteArray> got;
            while (client.hasPendingDatagrams())
                got.append(client.receiveDatagram().data());
            return got;
        };

        // Runs in the box's own event loop: asks, listens, then closes it.
        QString boxTitle;
        QList<QByteArray> whileShown;
        QElapsedTimer shown;
        bool closed = false;
        QTimer script;
        script.setInterval(20);
        QObject::connect(&script, &QTimer::timeout,
                         [&]
                         {
                             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (closed || !box)
                                 return;
                             if (!shown.isValid())
                             {
                                 boxTitle = box->windowTitle();
                                 client.writeDatagram("PING", QHostAddress::LocalHost, port);
                                 client.writeDatagram("STATUS", QHostAddress::LocalHost, port);
                                 shown.start();
                                 return;
                             }
                             whileShown += replies();
                             if (whileShown.size() >= 2 || shown.elapsed() > 5000)
                             {
                                 closed = true;
                                 box->done(QMessageBox::Ok);
                             }
                         });
        script.start();
        client.writeDatagram("LOADFILE:" + path.toUtf8(), QHostAddress::LocalHost, port);
        QList<QByteArray> after;
        QTRY_VERIFY_WITH_TIMEOUT((after += replies(), closed && !after.isEmpty()), 60000);
        script.stop();
        QCOMPARE(boxTitle, QStringLiteral("Project file warnings:"));
        QCOMPARE(whileShown, (QList<QByteArray>{"OK", "!"}));
        QCOMPARE(after, QList<QByteArray>{"OK"});
        QCOMPARE(GetCurrentProject()->filePath, path);
    }

    // Another account's datagrams reach the socket but get nothing done and
    // no reply: each is dropped with one debug line.
    void otherAccountIsDropped()
    {
        if (::geteuid() == 65534)
            QSKIP("the test runs as the other account itself");
        if (QProcess::execute(QStringLiteral("setpriv"),
                              kOtherAccount + QStringList{QStringLiteral("true")}) != 0)
            QSKIP("cannot run a program as another account here: it takes root");
        SandboxedWindow w;
        StopMainTick(*w.window);
        const QString path = w.sandbox.Path(QStringLiteral("foreign.kwrk"));
        QVERIFY(WriteEmptyProject(path));
        const QString before = GetCurrentProject()->filePath;
        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, Hex({"LOADFILE:" + path.toUtf8(), "PING"}), error, true),
                 qPrintable(error));
        QVERIFY(Pending(w.window->m_commandPort->socket));
        QStringList dropped;
        {
            MessageCapture capture;
            ReadPort(*w.window);
            dropped = capture.DebugTexts().filter(QStringLiteral("not sent by this user"));
        }
        QCOMPARE(dropped.size(), 2);
        QVERIFY(!w.window->m_commandPort->socket->hasPendingDatagrams());
        QCOMPARE(client.Collect(), QList<QByteArray>{});
        QCOMPARE(GetCurrentProject()->filePath, before);
    }

    // The hand-over of a second start, this user's, opens its file: the
    // sender keeps its socket until the window has read the datagram.
    void handOverOpensItsFile()
    {
        SandboxedWindow w;
        StopMainTick(*w.window);
        QVERIFY(FinishStartup(*w.window));
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        ScopedVariable port("KW_TEST_COMMAND_PORT",
                            QByteArray::number(w.window->m_commandPort->socket->localPort()));
        InstanceMarker marker;
        QVERIFY(marker.Create());
        QUdpSocket replies;
        QVERIFY(replies.bind(QHostAddress::LocalHost, 0));
        w.window->m_commandPort->replyPort = replies.localPort();
        const QString path = w.sandbox.Path(QStringLiteral("handed-over.kwrk"));
        QVERIFY(WriteEmptyProject(path));

        Argv argv({QStringLiteral("Kerfwerks"), path});
        bool handedOver = false;
        std::thread secondStart([&] { handedOver = SendFileToRunningInstance(argv.argc(), argv.argv()); });
        auto join = qScopeGuard([&] { secondStart.join(); });
        QVERIFY(Pending(w.window->m_commandPort->socket));
        ReadPort(*w.window);
        join.dismiss();
        secondStart.join();
        QVERIFY(handedOver);
        QCOMPARE(GetCurrentProject()->filePath, path);
        QVERIFY(replies.waitForReadyRead(5000));
        QCOMPARE(replies.receiveDatagram().data(), QByteArray("OK"));
    }

    // While the start-up shows a window of its own (here in the agreement's
    // place), second starts hand files over one after the other: each is
    // taken at once, so its start ends while the window is up, and nothing
    // opens under it. Once the start-up is done they open in the order they
    // came, each answered "OK" when it is open; one that cannot be opened
    // is told as Open tells it.
    void filesHandedOverDuringStartupOpenAfterIt_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("two projects in a row") << QStringList{"first.kwrk", "second.kwrk"} << QStringList{};
        QTest::newRow("one that is not there") << QStringList{"gone.kwrk"} << QStringList{"gone.kwrk"};
    }

    void filesHandedOverDuringStartupOpenAfterIt()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, missing);
        ScriptedBoxes boxes;
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        InstanceMarker marker;
        QVERIFY(marker.Create());
        SandboxedWindow w;
        QVERIFY(w.window->m_commandPort->socket);
        QVERIFY(w.window->m_commandPort->StartupRunning());
        ScopedVariable port("KW_TEST_COMMAND_PORT",
                            QByteArray::number(w.window->m_commandPort->socket->localPort()));
        QUdpSocket replies;
        QVERIFY(replies.bind(QHostAddress::LocalHost, 0));
        w.window->m_commandPort->replyPort = replies.localPort();
        QStringList paths;
        for (const QString& name : names)
        {
            paths.append(w.sandbox.Path(name));
            if (!missing.contains(name))
                QVERIFY(WriteEmptyProject(paths.last()));
        }
        const QString before = GetCurrentProject()->filePath;

        // What the test saw while its window was up.
        int handedOver = 0;
        int takenAtOnce = 0;
        bool openedUnder = false;
        int answeredUnder = 0;
        bool shown = false;
        GetShellSeams().agreement = [&](QWidget* parent)
        {
            shown = true;
            QDialog dialog(parent);
            dialog.setModal(true);
            QTimer::singleShot(0, &dialog,
                               [&]
                               {
                                   // Each second start runs on a thread of its own
                                   // while the window's thread runs this dialog.
                                   for (const QString& path : std::as_const(paths))
                                   {
                                       Argv argv({QStringLiteral("Kerfwerks"), path});
                                       bool sent = false;
                                       std::atomic<bool> ended = false;
                                       std::thread start(
                                           [&]
                                           {
                                               sent = SendFileToRunningInstance(argv.argc(), argv.argv());
                                               ended = true;
                                           });
                                       QElapsedTimer waited;
                                       waited.start();
                                       while (!ended && waited.elapsed() < 20000)
                                           QTest::qWait(5);
                                       start.join();
                                       handedOver += sent ? 1 : 0;
                                       // Taken: nothing of it waits unread.
                                       pollfd unread{int(w.window->m_commandPort->socket->socketDescriptor()),
                                                     POLLIN, 0};
                                       takenAtOnce += ::poll(&unread, 1, 0) == 0 ? 1 : 0;
                                   }
                                   QTest::qWait(300);
                                   openedUnder = GetCurrentProject()->filePath != before;
                                   answeredUnder = replies.hasPendingDatagrams() ? 1 : 0;
                                   // What the start-up said before is not the files'.
                                   boxes.boxes.clear();
                                   dialog.accept();
                               });
            dialog.exec();
            return true;
        };

        QVERIFY(FinishStartup(*w.window));
        QVERIFY(shown);
        QCOMPARE(handedOver, int(paths.size()));
        QCOMPARE(takenAtOnce, int(paths.size()));
        QVERIFY2(!openedUnder, "a file opened under the start-up's window");
        QCOMPARE(answeredUnder, 0);

        QList<QByteArray> answers;
        QTRY_VERIFY_WITH_TIMEOUT(
            (
                [&]
                {
                    while (replies.hasPendingDatagrams())
                        answers.append(replies.receiveDatagram().data());
                }(),
                answers.size() >= paths.size()),
            20000);
        QCOMPARE(answers, QList<QByteArray>(paths.size(), "OK"));
        if (missing.isEmpty())
        {
            QCOMPARE(GetCurrentProject()->filePath, paths.last());
            QStringList newestFirst = paths;
            std::reverse(newestFirst.begin(), newestFirst.end());
            QCOMPARE(GetAppPrefs()->RecentFiles.mid(0, paths.size()), newestFirst);
            QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        }
        else
        {
            QCOMPARE(boxes.boxes, QStringList{QStringLiteral("critical | Project not found | The file '%1' "
                                                             "could not be found")
                                                  .arg(paths.first())});
            // The same as Open says.
            boxes.boxes.clear();
            w.window->documentController().OpenProject(paths.first(), true, true, false);
            QCOMPARE(boxes.boxes, QStringList{QStringLiteral("critical | Project not found | The file '%1' "
                                                             "could not be found")
                                                  .arg(paths.first())});
        }
    }

    // A file handed over while a window is up (here a modal dialog, as a
    // question box or a dialog of the user's) is not refused: it waits,
    // unanswered, while the other commands get their answers, and opens
    // once the window is closed, the files in the order they came, each
    // answered "OK" when it is open.
    void fileHandedOverUnderAWindowOpensAfterIt_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("LOADFILE") << QByteArray("LOADFILE:");
        QTest::newRow("FORCELOAD") << QByteArray("FORCELOAD:");
        QTest::newRow("IMPORT") << QByteArray("IMPORT:");
    }

    void fileHandedOverUnderAWindowOpensAfterIt()
    {
        QFETCH(QByteArray, command);
        ScriptedBoxes boxes;
        SandboxedWindow w;
        StopMainTick(*w.window);
        QVERIFY(FinishStartup(*w.window));
        const QString first = w.sandbox.Path(QStringLiteral("first.kwrk"));
        const QString second = w.sandbox.Path(QStringLiteral("second.kwrk"));
        QVERIFY(WriteOneShapeProject(first, 10));
        QVERIFY(WriteOneShapeProject(second, 20));
        const Project* before = GetCurrentProject();
        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, Hex({command + first.toUtf8(), "PING", command + second.toUtf8()}), error),
                 qPrintable(error));
        QVERIFY(Pending(w.window->m_commandPort->socket));
        {
            QDialog dialog;
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QApplication::activeModalWidget());
            ReadPort(*w.window);
            QCOMPARE(client.Collect(), QList<QByteArray>{"OK"});
            ReadPort(*w.window);
            QCOMPARE(client.Collect(), QList<QByteArray>{});
            QCOMPARE(GetCurrentProject(), before);
            QCOMPARE(GetCurrentProject()->CountShapes(), 0);
        }
        QVERIFY(!QApplication::activeModalWidget());
        // Each tick opens the next one.
        QList<QByteArray> answers;
        for (int tick = 0; tick < 4 && answers.size() < 2; ++tick)
        {
            ReadPort(*w.window);
            answers += client.Collect();
        }
        QCOMPARE(answers, (QList<QByteArray>{"OK", "OK"}));
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
        if (command == "IMPORT:")
        {
            // Both imported into the document, one shape each.
            QCOMPARE(GetCurrentProject()->CountShapes(), 2);
        }
        else
        {
            QCOMPARE(GetCurrentProject()->filePath, second);
            QCOMPARE(GetCurrentProject()->CountShapes(), 1);
            if (command == "LOADFILE:")
                QCOMPARE(GetAppPrefs()->RecentFiles.mid(0, 2), (QStringList{second, first}));
        }
    }

    // A path that names no file it can read changes nothing: the changed
    // design stays as it is, with no "Save Project?" before one box that
    // says the file was not found, the box Open shows for it. The answer is
    // still "OK".
    void pathWithoutAFileLeavesTheDesign_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("LOADFILE, no such file") << QByteArray("LOADFILE:") << QStringLiteral("gone/none.kwrk");
        QTest::newRow("LOADFILE, a folder") << QByteArray("LOADFILE:") << QStringLiteral("folder.kwrk");
        QTest::newRow("FORCELOAD, no such file") << QByteArray("FORCELOAD:") << QStringLiteral("none.svg");
    }

    void pathWithoutAFileLeavesTheDesign()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, name);
        ScriptedBoxes boxes;
        SandboxedWindow w;
        StopMainTick(*w.window);
        QVERIFY(FinishStartup(*w.window));
        const QString design = w.sandbox.Path(QStringLiteral("design.kwrk"));
        QVERIFY(WriteOneShapeProject(design, 10));
        w.window->documentController().OpenProject(design, true, true, false);
        Project* open = GetCurrentProject();
        QCOMPARE(open->CountShapes(), 1);
        open->modified = true;
        QVERIFY(QDir().mkpath(w.sandbox.Path(QStringLiteral("folder.kwrk"))));
        const QString path = w.sandbox.Path(name);
        boxes.boxes.clear();

        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, Hex({command + path.toUtf8()}), error), qPrintable(error));
        QVERIFY(Pending(w.window->m_commandPort->socket));
        ReadPort(*w.window);
        QCOMPARE(client.Collect(), QList<QByteArray>{"OK"});
        QCOMPARE(boxes.boxes, QStringList{QStringLiteral("critical | Project not found | The file '%1' could not be "
                                                         "found")
                                              .arg(path)});
        QCOMPARE(GetCurrentProject(), open);
        QVERIFY(open->modified);
        QCOMPARE(open->filePath, design);
        QCOMPARE(open->CountShapes(), 1);
    }

    // At most 64 datagrams wait: what comes beyond, under a window that
    // keeps the files waiting, is dropped and the debug log names each.
    void boundDropsWithALogLine()
    {
        SandboxedWindow w;
        StopMainTick(*w.window);
        QVERIFY(FinishStartup(*w.window));
        QList<QByteArray> commands;
        for (int i = 0; i < 66; ++i)
            commands.append("IMPORT:/nowhere/" + QByteArray::number(i) + ".svg");
        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, Hex(commands), error), qPrintable(error));
        QVERIFY(Pending(w.window->m_commandPort->socket));
        QStringList dropped;
        {
            QDialog dialog;
            dialog.setModal(true);
            dialog.show();
            MessageCapture capture;
            ReadPort(*w.window);
            dropped = capture.DebugTexts().filter(QStringLiteral("Command datagram dropped"));
        }
        QCOMPARE(dropped.size(), 2);
        QVERIFY2(dropped[0].contains(QStringLiteral("IMPORT:/nowhere/64.svg")), qPrintable(dropped[0]));
        QVERIFY2(dropped[1].contains(QStringLiteral("IMPORT:/nowhere/65.svg")), qPrintable(dropped[1]));
        QVERIFY(!w.window->m_commandPort->socket->hasPendingDatagrams());
    }

    // A datagram whose source address is not a loopback address reaches
    // the socket (sent through a raw socket) but gets no reply, neither
    // there nor at the loopback client.
    void outsideSenderGetsNoReply()
    {
        const QHostAddress outside = OwnOutsideAddress();
        if (outside.isNull())
            QSKIP("this computer has no address besides loopback");
        SandboxedWindow w;
        StopMainTick(*w.window);
        Client client;
        QString error;
        QVERIFY2(client.Start(*w.window, {QStringLiteral("raw"), outside.toString()}, error),
                 qPrintable(error));
        QVERIFY2(Pending(w.window->m_commandPort->socket), "the raw datagram did not arrive");
        ReadPort(*w.window);
        QVERIFY(!w.window->m_commandPort->socket->hasPendingDatagrams());
        QCOMPARE(client.Collect(), QList<QByteArray>{});
    }
};

QTEST_MAIN(TestCommandPort)
#include "tst_commandport.moc"
