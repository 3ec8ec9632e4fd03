// Throughput of the threaded serial transport: n bytes written through
// Connection_Serial_Async into one end of a pseudo-terminal pair, timed
// until a reader on the other end has them all. MB/s = n / time.

#include "BenchSupport.h"

#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "support/PtyPair.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace
{
// Pushes a block of bytes through the serial connection and ends the timed step once the peer has
// counted them all. Setup builds the chain from the bottom up: the pty pair, the reader on its far
// end, the port list, then the open connection. The timed step uses that same chain, and main
// takes it down in reverse.
std::unique_ptr<PtyPair> pair;
std::unique_ptr<PtyPeer> peer;
std::unique_ptr<Connection_Serial_Async> serial;
QByteArray data;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_serial_throughput", "bytes through Connection_Serial_Async to a pty peer",
                   {1 << 18, 1 << 20, 1 << 22, 1 << 24},
                   [](long n)
                   {
                       pair = std::make_unique<PtyPair>();
                       if (!pair->IsReady())
                       {
                           std::fprintf(stderr, "socat pty pair not available\n");
                           std::exit(1);
                       }
                       peer = std::make_unique<PtyPeer>(pair->PeerDevice());
                       // Set before the connection is opened, so that the port list holds just the
                       // pair's own port.
                       SerialPortList::SetSource(
                           std::make_shared<FixedPortSource>(QList<SerialPortInfo>{pair->PortInfo()}));
                       serial = std::make_unique<Connection_Serial_Async>();
                       serial->dtrOnOpen = true;
                       if (!serial->OpenAndWait(5000))
                       {
                           std::fprintf(stderr, "port did not open\n");
                           std::exit(1);
                       }
                       data = QByteArray(int(n), 'G');
                   },
                   [](long n)
                   {
                       const int piece = 4096;
                       // The loop advances by what Write reports, so a short write resumes at the
                       // right offset. For n = 5000, full writes would be 4096 and then 904 bytes.
                       for (long sent = 0; sent < n;)
                       {
                           serial->WaitForWriteSpace(piece);
                           sent += serial->Write(data.constData() + sent, int(std::min<long>(piece, n - sent)));
                       }
                       // Write can return before the bytes have arrived, so the peer's count ends
                       // the measurement.
                       if (!peer->WaitForCount(n, 600000))
                       {
                           std::fprintf(stderr, "peer received %lld of %ld bytes\n",
                                        static_cast<long long>(peer->ReceivedCount()), n);
                           std::exit(1);
                       }
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // Reset here because globals would otherwise outlive app, which is destroyed when main
    // returns.
    serial.reset();
    peer.reset();
    pair.reset();
    return rc;
}
