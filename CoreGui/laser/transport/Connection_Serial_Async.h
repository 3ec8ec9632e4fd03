#pragma once

#include "CoreGui/laser/transport/ByteRing.h"
#include "CoreGui/laser/transport/Connection_Serial.h"

#include <QThread>

#include <atomic>
#include <memory>

class Connection_Serial_Async;

// Owns the serial port of a Connection_Serial_Async and moves bytes
// between it and the connection's two rings. The caller side only sets
// and polls the flags.
class SerialThread : public QThread
{
    Q_OBJECT

public:
    explicit SerialThread(Connection_Serial_Async* owner);
    ~SerialThread() override;

    std::atomic<bool> stop{false};
    std::atomic<bool> drainThenStop{false};
    std::atomic<bool> drainRequest{false}; // cleared once nothing is left to send
    std::atomic<bool> reconnect{false};
    std::atomic<bool> flushRequest{false}; // the port's flush, run on this thread
    std::atomic<bool> connected{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> hasPort{false};

protected:
    void run() override;

private:
    bool OpenPort();
    void ClosePort();
    void ReadPort();
    // Sends up to n bytes from the output ring; true when bytes went to the port.
    bool WritePending(int n);
    // False (port closed, output marked failed) after an error other than
    // a time-out; a device that went away is left to the loop.
    bool PortStillWriting();
    // Marks the link failed when output was waiting in the port or the ring.
    void FailPendingOutput(const QString& reason);

    Connection_Serial_Async* m_owner;
    std::unique_ptr<QSerialPort> m_port;
    SerialPortInfo m_portInfo;
    int m_chunkSize;
    QByteArray m_buffer;
    // The port went away by a failure (not a requested reconnect).
    bool m_portLost = false;
};

// The threaded serial transport: Write and Read only touch the rings and
// never block; a SerialThread finds, opens, writes and reads the port.
class Connection_Serial_Async : public Connection_Serial
{
    Q_OBJECT

public:
    static constexpr int InputCapacity = 2048;
    static constexpr int OutputCapacity = 8192;

    Connection_Serial_Async();
    ~Connection_Serial_Async() override;

    int GetType() const override { return ConnectionType_Serial; }
    void Shutdown() override;
    bool IsOpen() override;
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override;
    void DrainAndClose() override;
    void Reconnect() override;
    int Write(const char* data, int length) override;
    void WaitForWriteSpace(int bytes) override;
    void Flush() override;
    void WaitForWriteComplete(int timeoutMs) override;
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& line) override;
    bool ReadLineTimed(QByteArray& line, int timeoutMs) override;

private:
    friend class SerialThread;
    // Stops the thread (stop or drain-then-stop flag), then empties the rings.
    void StopThread(bool drainFirst);
    void ResetRings();

    std::unique_ptr<SerialThread> m_thread;
    ByteRing m_input{InputCapacity};
    ByteRing m_output{OutputCapacity};
    PendingOutputLog m_outputLog;
};
