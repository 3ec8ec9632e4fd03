#pragma once

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/FtdiBackend.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Packet USB to controllers with FTDI chips, on the caller's thread. The
// device is the first one with an allowed id, else the one with the
// serial number.
class Connection_CDM : public Connection
{
    Q_OBJECT

public:
    // Null uses libftdi1.
    explicit Connection_CDM(std::unique_ptr<FtdiBackend> backend = nullptr);
    ~Connection_CDM() override;

    QList<quint32> allowedIds; // product id low 16 bits, vendor high
    QString serialNumber;

    // Shuts down and empties the id list; "pid:vid,..." (decimal only)
    // fills it, anything else is a serial number.
    void SetPortFilter(const QString& spec);
    QStringList ListSerialNumbers();

    int GetType() const override { return ConnectionType_CDM; }
    void Shutdown() override { m_device.reset(); }
    bool IsDevicePresent() override;
    bool IsOpen() override { return m_device != nullptr; }
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override { Shutdown(); }
    int Write(const char* data, int length) override;
    // True only when bytes were read.
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& /*line*/) override { return false; }

private:
    // Index of the first device to use, or -1; `logDetails` writes each
    // device's details to the debug log.
    int ChooseDevice(bool alwaysLogCount, bool logDetails);

    std::unique_ptr<FtdiBackend> m_backend;
    std::unique_ptr<FtdiDevice> m_device; // declared after the backend it came from
};
