#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

// Type ids of the connection kinds. Device records store the kind by its
// registry key; these numbers are what drivers and dialogs compare.
enum ConnectionType : qint32
{
    ConnectionType_Serial = 0,
    ConnectionType_CDM = 1, // FTDI packet USB
    ConnectionType_UDP = 2,
    ConnectionType_TCP = 3,
    ConnectionType_TCP_Relay = 4, // the network bridge
    ConnectionType_LibUSB = 5,
    ConnectionType_HTTP = 7,
    ConnectionType_None = 10,
};

// The byte transport between a driver and its machine. A driver does all of
// its machine I/O through these operations and never learns the kind of
// link. Operations are called from the owning driver's thread only.
class Connection : public QObject
{
    Q_OBJECT

public:
    Connection() = default;
    ~Connection() override = default;

    virtual int GetType() const = 0;
    // Ends the link at once (I/O thread stopped, device closed); buffered
    // data may be lost.
    virtual void Shutdown() {}
    // Largest payload one Write should carry; 0 when the kind has no limit.
    virtual int MaxPacketSize() { return 0; }
    virtual bool IsDevicePresent() { return true; }
    virtual bool IsOpen() = 0;
    // Open, then wait until open or the time limit; answers IsOpen.
    virtual bool OpenAndWait(int timeoutMs) = 0;
    // Starts opening; threaded kinds return at once.
    virtual void Open() = 0;
    // Closes and discards all buffered input and output.
    virtual void Close() = 0;
    // Closes after pending output has been sent.
    virtual void DrainAndClose() { Close(); }
    virtual QString Text() { return QString(); }
    virtual void Reconnect() {}
    // Hands bytes to the link; answers how many were accepted.
    virtual int Write(const char* data, int length) = 0;
    virtual void WaitForWriteSpace(int /*bytes*/) {}
    virtual void Flush() {}
    virtual void WaitForWriteComplete(int /*timeoutMs*/) {}
    // Appends what has arrived; true when something was appended.
    virtual bool Read(QByteArray& data) = 0;
    // Takes one received line; true when a line was taken.
    virtual bool ReadLine(QByteArray& line) = 0;

    // Write whose payload never reaches the communication log (passwords,
    // keys): the log shows "O: <n bytes redacted>" instead.
    int WriteRedacted(const char* data, int length);

    // Output the link accepted but could not deliver (the port or socket
    // failed with bytes pending). While it is set the kind sends nothing
    // more, so a job never goes on with lines missing; a streaming driver
    // turns it into an aborted job with the text. Close and a fresh Open
    // clear it. Any thread.
    bool HasWriteError() const { return m_writeFailed.load(); }
    QString WriteErrorText() const;
    void ClearWriteError();

    // Only ConnectionSession changes it.
    quint32 useCount = 0;

    // One communication-log report, only while the debug log is on: the
    // prefix, a blank and the bytes quoted, as escaped text or as lower-case
    // hexadecimal without separators.
    static void LogBytes(const char* prefix, const char* data, int length, bool asText = false);
    static void LogBytes(const char* prefix, const QByteArray& bytes, bool asText = false)
    {
        LogBytes(prefix, bytes.constData(), int(bytes.size()), asText);
    }
    // "O:" report of output; kinds that log inside Write call this so that a
    // redacted write shows only its size.
    void LogOutput(const char* data, int length, bool asText = false) const;

protected:
    // True while WriteRedacted is running; kinds that report their output
    // later (from an I/O thread) record it with the accepted bytes.
    bool WriteIsRedacted() const { return m_redacting; }
    // Called by the kind's I/O code; the first text since the last clear
    // is kept.
    void SetWriteError(const QString& text);
    // SetWriteError with "<reason> (<n> bytes not sent)" when output was
    // still held (n > 0); nothing was lost otherwise.
    void FailUnsentOutput(const QString& reason, qint64 unsentBytes);

private:
    bool m_redacting = false;
    std::atomic<bool> m_writeFailed{false};
    mutable QMutex m_errorLock;
    QString m_writeError;
};

// Output bookkeeping for kinds that accept bytes into a buffer and report
// them when they leave it: it remembers which accepted bytes were written
// redacted, in order. A block that holds any redacted byte is reported as
// "O: <n bytes redacted>" as a whole. Safe to use from the writer and the
// I/O thread at once.
class PendingOutputLog
{
public:
    // Bytes just accepted into the kind's buffer (in Write).
    void Accepted(int length, bool redacted);
    // Reports the next `length` bytes leaving the buffer.
    void Report(const char* data, int length, bool asText = false);
    // The buffer was emptied without sending.
    void Clear();

private:
    struct Run
    {
        qint64 length;
        bool redacted;
    };
    QMutex m_lock;
    QList<Run> m_runs;
};

// The transport of the current device; null while there is none. Not owned:
// the main window makes and replaces it with the device.
Connection* GetCurrentConnection();
void SetCurrentConnection(Connection* connection);
