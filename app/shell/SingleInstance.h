#pragma once

#include <QByteArray>
#include <QString>

// One instance per user: the first instance holds a marker, a locked file
// in the runtime folder; a second start that names a file hands it to the
// running instance as one UDP datagram "LOADFILE:" + UTF-8 path (made
// absolute against this start's working folder) to 127.0.0.1:19840 and
// ends. GUI thread, before the event loop.
//
// The running instance acts only on datagrams whose sending socket belongs
// to its own user, which it looks up while the datagram waits to be read:
// the hand-over keeps its socket until then. The hand-over looks up the
// port's holder the same way and sends only to a socket of its own user.

// False when the start-up probe found a running instance. Stays true when
// the probe is skipped ("--forcenew").
bool IsFirstInstance();
void SetIsFirstInstance(bool first);

// The marker. Every running instance holds a shared lock on the file; the
// kernel drops the lock of a process that crashed, so a stale file does not
// count, and the last instance to end removes the file.
class InstanceMarker
{
public:
    InstanceMarker() = default;
    ~InstanceMarker() { Release(); }
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    // True while any process (this one included) holds a marker.
    static bool Exists();
    static QString Path();

    // Takes this process's hold; false when the file cannot be made.
    bool Create();
    void Release();
    bool IsHeld() const { return fd >= 0; }

private:
    int fd = -1;
};

// The datagram transport of the hand-over, replaceable in tests. Each step
// returns false with a reason.
class HandOverChannel
{
public:
    virtual ~HandOverChannel() = default;
    // The network layer.
    virtual bool Start(QString& error) = 0;
    virtual void Cleanup() = 0;
    // A UDP socket on an ephemeral port.
    virtual bool Open(QString& error) = 0;
    // One datagram to 127.0.0.1 at CommandPort().
    virtual bool Send(const QByteArray& datagram, QString& error) = 0;
    virtual bool Close(QString& error) = 0;
};

// Not owned; null restores the real channel.
void SetHandOverChannel(HandOverChannel* channel);

inline constexpr quint16 kCommandPort = 19840;

// The local command port: kCommandPort, or the one a test run names in
// KW_TEST_COMMAND_PORT, so that the program under test and a running
// Kerfwerks never share one.
quint16 CommandPort();

// True when the command line's file was handed to a running instance and
// this process must end. Never with "-d" first, without a running instance,
// without a file or when the port is not held by this user's socket; every
// failure is logged and returns false.
bool SendFileToRunningInstance(int argc, char* argv[]);

// The start-up step: unless `forceNew`, probes for a running instance
// (setting IsFirstInstance) and, when `reuse` is on, hands the file over.
// True when this process must end.
bool HandOverToRunningInstance(int argc, char* argv[], bool forceNew, bool reuse);
