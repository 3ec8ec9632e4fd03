// The local command port on its real number: the window comes up while
// another program holds the port, binds it on the loopback address once it
// is free, and answers the commands that need no document.

#include "app/MainWindow.h"

#include "support/MainWindowFixture.h"

#include <QDialog>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace
{
// Drives the main window's UDP command socket from both ends: one test holds the port and counts
// the ticks until the window gets it, the other sends datagrams from a client socket and compares
// the replies to each call of readCommandData. SetCommandPorts takes the port to bind and the port
// the replies go to; the setting belongs to the class, so it is made before the window is built
// and put back to zero at the end. Replies and Pending do the waiting on either side.
constexpr quint16 kCommandPort = 19840;

// Collects datagrams until `expected` have come or 3 seconds have passed, then listens 100 ms more
// so that a surplus reply also lands in the list and fails the comparison. With `expected` 0 the
// loop is skipped and just that last wait runs.
QList<QByteArray> Replies(QUdpSocket& client, int expected)
{
    QList<QByteArray> replies;
    QElapsedTimer timer;
    timer.start();
    while (replies.size() < expected && timer.elapsed() < 3000)
    {
        if (client.hasPendingDatagrams() || client.waitForReadyRead(50))
        {
            while (client.hasPendingDatagrams())
                replies.append(client.receiveDatagram().data());
        }
    }
    // Nothing more arrives.
    if (client.waitForReadyRead(100))
    {
        while (client.hasPendingDatagrams())
            replies.append(client.receiveDatagram().data());
    }
    return replies;
}

// Waits until the socket has a datagram, then a moment for the rest.
bool Pending(QUdpSocket* socket)
{
    QElapsedTimer timer;
    timer.start();
    while (!socket->hasPendingDatagrams() && timer.elapsed() < 3000)
        socket->waitForReadyRead(20);
    // A row with three commands needs all of them queued before the first read, or the split into
    // ticks would come out differently.
    QTest::qWait(50);
    return socket->hasPendingDatagrams();
}
} // namespace

class TestCommandPort : public QObject
{
    Q_OBJECT

private slots:
    void bindsOnceThePortIsFree()
    {
        WindowSandbox sandbox;
        MainWindow::SetCommandPorts(kCommandPort, 0);
        auto holder = std::make_unique<QUdpSocket>();
        QVERIFY2(holder->bind(QHostAddress::LocalHost, kCommandPort, QUdpSocket::DontShareAddress),
                 qPrintable(holder->errorString()));
        MainWindow window;
        QVERIFY(!window.commandSocket);
        // Still taken: the first tick tries and fails.
        window.MainTick();
        QVERIFY(!window.commandSocket);
        holder.reset();
        // The loop stops as soon as the socket is there, so comparing with 8 afterwards also rules
        // out an earlier retry: after the failed attempt seven ticks pass without a bind.
        int ticks = 0;
        while (!window.commandSocket && ticks < 8)
        {
            window.MainTick();
            ++ticks;
        }
        QVERIFY2(window.commandSocket, "not bound within 8 ticks");
        QCOMPARE(ticks, 8);
        QCOMPARE(window.commandSocket->localAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(window.commandSocket->localPort(), kCommandPort);
        // Nothing else may take the port now.
        QUdpSocket other;
        QVERIFY(!other.bind(QHostAddress::LocalHost, kCommandPort));
        MainWindow::SetCommandPorts(0, 0);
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
        QTest::newRow("status without driver") << L{"STATUS"} << false << L{"!"} << L{};
        QTest::newRow("start without driver") << L{"START"} << false << L{"!"} << L{};
        QTest::newRow("unknown device") << L{"LASER:Nope", "PING"} << false << L{"!", "OK"} << L{};
        // `?` ends the reading for this call, `!` does not: FOO leaves both PINGs to the second
        // call, while the refused LASER:Nope in the row above is followed by OK at once.
        QTest::newRow("rest waits a tick") << L{"FOO", "PING", "PING"} << false << L{"?"} << L{"OK", "OK"};
        QTest::newRow("modal: ping") << L{"PING"} << true << L{"OK"} << L{};
        QTest::newRow("modal: status") << L{"STATUS", "PING"} << true << L{"!", "OK"} << L{};
    }

    void answers()
    {
        QFETCH(QList<QByteArray>, commands);
        QFETCH(bool, modal);
        QFETCH(QList<QByteArray>, firstTick);
        QFETCH(QList<QByteArray>, secondTick);
        WindowSandbox sandbox;
        QUdpSocket client;
        // Port 0 lets the system pick a free port, which is then read back as the reply port.
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        MainWindow::SetCommandPorts(kCommandPort, client.localPort());
        MainWindow window;
        QVERIFY(window.commandSocket);
        for (const QByteArray& command : commands)
            client.writeDatagram(command, QHostAddress::LocalHost, kCommandPort);
        QVERIFY(Pending(window.commandSocket));
        QDialog dialog;
        if (modal)
        {
            dialog.setModal(true);
            dialog.show();
        }
        window.readCommandData();
        QCOMPARE(Replies(client, firstTick.size()), firstTick);
        window.readCommandData();
        QCOMPARE(Replies(client, secondTick.size()), secondTick);
        MainWindow::SetCommandPorts(0, 0);
    }
};

QTEST_MAIN(TestCommandPort)
#include "tst_commandport.moc"
