#pragma once

// A connection for driver tests: it keeps every byte written, serves input
// the test queues, and reports the type the test gives it. It opens at once
// unless told to stay down, and logs its output like a real kind. Beside
// it, a serial kind that never opens a port.

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_Serial.h"

#include <QByteArray>
#include <QList>

class FakeConnection : public Connection
{
public:
    explicit FakeConnection(qint32 type = ConnectionType_Serial) : m_type(type) {}

    int GetType() const override { return m_type; }
    bool IsDevicePresent() override { return present; }
    bool IsOpen() override { return open; }
    bool OpenAndWait(int /*timeoutMs*/) override
    {
        Open();
        return open;
    }
    void Open() override
    {
        ++openCalls;
        open = opens;
    }
    void Close() override
    {
        open = false;
        input.clear();
    }
    int Write(const char* data, int length) override
    {
        if (!open || length <= 0)
            return 0;
        const int accepted = acceptLimit >= 0 ? qMin(length, acceptLimit) : length;
        LogOutput(data, accepted);
        written.append(data, accepted);
        writes.append(QByteArray(data, accepted));
        return accepted;
    }
    bool Read(QByteArray& data) override
    {
        if (input.isEmpty())
            return false;
        data.append(input);
        input.clear();
        return true;
    }
    // A line ends at '\n'; the terminator is dropped.
    bool ReadLine(QByteArray& line) override
    {
        const qsizetype end = input.indexOf('\n');
        if (end < 0)
            return false;
        line = input.left(end);
        input.remove(0, end + 1);
        return true;
    }

    // Bytes the "machine" sends.
    void Feed(const QByteArray& bytes) { input.append(bytes); }

    bool present = true;
    bool opens = true; // whether Open succeeds
    bool open = false;
    int acceptLimit = -1; // most bytes one Write takes; -1 = all
    int openCalls = 0;
    QByteArray written;
    QList<QByteArray> writes;
    QByteArray input;

private:
    qint32 m_type;
};

// A serial kind that never touches a port: the set-up a driver gives it
// lands in the real serial fields.
class IdleSerial : public Connection_Serial
{
public:
    int GetType() const override { return ConnectionType_Serial; }
    bool IsOpen() override { return false; }
    bool OpenAndWait(int) override { return false; }
    void Open() override { ++openCalls; }
    void Close() override {}
    int Write(const char*, int) override { return 0; }
    bool Read(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }
    bool ReadLineTimed(QByteArray&, int) override { return false; }
    int openCalls = 0;
};
