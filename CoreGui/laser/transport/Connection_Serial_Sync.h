#pragma once

#include "CoreGui/laser/transport/Connection_Serial.h"

#include <memory>

// The blocking serial transport: no thread and no rings; every operation
// works on the port on the caller's thread.
class Connection_Serial_Sync : public Connection_Serial
{
    Q_OBJECT

public:
    Connection_Serial_Sync();
    ~Connection_Serial_Sync() override;

    // Longest ReadLine waits for the end of a line.
    qint32 readLineLimitMs = 5000;

    int GetType() const override { return ConnectionType_Serial; }
    void Shutdown() override;
    bool IsOpen() override { return m_connected; }
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override
    {
        Shutdown();
        ClearWriteError();
    }
    void DrainAndClose() override;
    void Reconnect() override;
    // Hands every byte to the port unless a write fails; a port that fails
    // with bytes unsent sets the write error, after which nothing is taken.
    int Write(const char* data, int length) override;
    void Flush() override;
    void WaitForWriteComplete(int timeoutMs) override;
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& line) override;
    bool ReadLineTimed(QByteArray& line, int timeoutMs) override;

private:
    // False (and the error cleared) after a time-out; false and logged for
    // any other error.
    bool CheckReadError();
    bool ReadOneByte(QByteArray& line);
    // Input is buffered or arrives within the wait; a lost device shuts
    // the port down.
    bool InputWaiting(int waitMs);

    bool m_connected = false;
    std::unique_ptr<QSerialPort> m_port;
    SerialPortInfo m_portInfo;
};
