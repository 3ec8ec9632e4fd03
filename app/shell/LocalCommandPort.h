#pragma once

// The local command port: other programs on this computer (and a second
// start of this one) open files, switch the device, start the job and ask
// whether the machine is idle through one-datagram text commands on UDP
// 127.0.0.1. Replies go to the sender's port 19841. Only loopback senders
// of this user are answered, and a Start through the port passes the Start
// button's checks. A port another program holds (another user's instance
// among them) leaves the window without one, said once in the debug log. Datagrams are taken from the socket as they arrive (the
// sender's account is known only while its socket lives) and answered from
// the window's timers. The window owns it. GUI thread.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <optional>

class LocalCommandPortWindow;
class QUdpSocket;

class LocalCommandPort : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 19840;
    // Replies always go to this port of the sender.
    static constexpr quint16 kReplyPort = 19841;
    // The listening port of windows made without one: 19840 unless a test
    // sandbox or test run moved it.
    static quint16 DefaultPort();
    static void SetDefaultPort(quint16 port);

    // `listenPort`: 0 for any free one.
    LocalCommandPort(LocalCommandPortWindow& window, quint16 listenPort, QObject* parent);
    ~LocalCommandPort() override;

    // Binds `socket` to the loopback address; false (and no socket) when
    // the port is taken.
    bool Bind();
    // A port held by another program is tried again every eighth call.
    void RetryBind();

    // Files handed over ("LOADFILE:", "FORCELOAD:", "IMPORT:") while the
    // window's start-up runs (its first-start windows among it), or while
    // a window is up that keeps commands off (a message box, a dialog),
    // wait for its end; then they open in the order they came, each
    // answered once it is open.
    void StartupDone();
    bool StartupRunning() const { return startupRunning; }
    // Takes what waits in the socket, then counts the datagrams taken and
    // not answered yet (the held files not counted).
    qsizetype Waiting();

    QUdpSocket* socket = nullptr;
    quint16 listenPort = kDefaultPort;
    // Moved only by tests, whose clients cannot share the fixed port.
    quint16 replyPort = kReplyPort;

public slots:
    // Reads and answers the waiting datagrams.
    void readCommandData();

private:
    // Takes the datagrams waiting in the socket into `arrived` (or, during
    // the start-up, the files into `heldFiles`), dropping those from
    // elsewhere; at most kMostTaken wait, what comes beyond is dropped
    // with a debug line.
    void TakeArrivals();
    void RunNextHeldFile();
    // A window, a read or a command of the port keeps a file from opening.
    bool FileCommandsWait();
    static constexpr qsizetype kMostTaken = 64;

    // A command of the port that may open dialogs runs after the datagram
    // handler has returned, so that the port goes on answering ("!" while
    // it runs); the datagrams behind it wait until it ends.
    struct PortCommand
    {
        QByteArray data;
        QHostAddress sender;
    };
    void RunPortCommand();

    LocalCommandPortWindow& m_window;
    QList<PortCommand> arrived;
    QList<PortCommand> heldFiles;
    bool startupRunning = true;
    std::optional<PortCommand> queuedPortCommand;
    bool portCommandRunning = false;
    int rebindCounter = 0;
    bool bindFailureLogged = false;
};
