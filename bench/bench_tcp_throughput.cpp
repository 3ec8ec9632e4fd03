// Throughput of the TCP transport: n bytes written through Connection_TCP
// to a loopback listener, timed until the listener has read them all.
// MB/s = n / time.

#include "BenchSupport.h"

#include "CoreGui/laser/transport/Connection_TCP.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{
std::unique_ptr<Connection_TCP> tcp;
std::thread reader;
// Handshake between the threads: -1 until the listener has tried to bind, 0 if that failed,
// otherwise the port to connect to.
std::atomic<int> port{-1};
std::atomic<long> received{0};
QByteArray data;

// Accepts one connection and reads until n bytes have come.
void Listen(long n)
{
    // Server and socket are created in the thread that uses them, as Qt sockets belong to one
    // thread. The blocking wait calls need no event loop here.
    QTcpServer server;
    // Asking for port 0 lets the system pick a free one. It is published only after listen() has
    // returned, so the other thread cannot connect too early.
    port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
    if (!server.waitForNewConnection(10000))
        return;
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    // The 100 ms wait only bounds how long a pause lasts before both conditions are checked again;
    // a timeout does not end the reading.
    while (received < n && socket->state() == QAbstractSocket::ConnectedState)
    {
        if (socket->waitForReadyRead(100))
            received += long(socket->readAll().size());
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_tcp_throughput", "bytes through Connection_TCP to a loopback reader",
                   {1 << 16, 1 << 18, 1 << 20, 1 << 22},
                   [](long n)
                   {
                       reader = std::thread(Listen, n);
                       while (port < 0)
                           std::this_thread::yield();
                       tcp = std::make_unique<Connection_TCP>();
                       tcp->SetPorts(quint16(port.load()), quint16(port.load()));
                       tcp->SetAddress(QStringLiteral("127.0.0.1"));
                       if (port == 0 || !tcp->OpenAndWait(5000))
                       {
                           std::fprintf(stderr, "loopback connection failed\n");
                           std::exit(1);
                       }
                       // Filled during preparation, so the timed part does not pay for building
                       // the data.
                       data = QByteArray(int(n), 'G');
                   },
                   [](long n)
                   {
                       const int piece = 4096;
                       for (long sent = 0; sent < n;)
                       {
                           tcp->WaitForWriteSpace(piece);
                           // Advancing by what Write returns makes a partial write resume at the
                           // first byte not yet taken. 65536 bytes need 16 full pieces.
                           sent += tcp->Write(data.constData() + sent, int(std::min<long>(piece, n - sent)));
                       }
                       // Joining first puts the reader's share into the measured time and makes
                       // the count final before it is checked.
                       reader.join();
                       if (received < n)
                       {
                           std::fprintf(stderr, "reader received %ld of %ld bytes\n", received.load(), n);
                           std::exit(1);
                       }
                   }};
    const int rc = BenchMain(argc, argv, spec);
    tcp.reset();
    // A std::thread destroyed while joinable ends the program. After a normal run the work step
    // has already joined it.
    if (reader.joinable())
        reader.join();
    return rc;
}
