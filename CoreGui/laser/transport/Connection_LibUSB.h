#pragma once

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/UsbBulkBackend.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Bulk transfers on interface 0 of a USB device chosen from the allowed
// ids, on the caller's thread.
class Connection_LibUSB : public Connection
{
    Q_OBJECT

public:
    static constexpr int ChunkSize = 4096;

    // Null uses the system's libusb.
    explicit Connection_LibUSB(std::shared_ptr<UsbBulkBackend> backend = nullptr);
    ~Connection_LibUSB() override;

    QList<quint32> allowedIds; // product id low 16 bits, vendor high
    // "<index|address>" from ListDevices, a serial number, or empty (first
    // allowed device).
    QString portSpec;
    quint8 outEndpoint = 0x01;
    quint8 inEndpoint = 0x81;
    qint32 writeTimeoutMs = 3000;
    qint32 readTimeoutMs = 500;

    // Closes the device first. A text without ":" becomes the port name;
    // otherwise decimal "pid:vid,pid:vid" pairs replace the id list.
    void SetPortFilter(const QString& spec);

    // Ids of the opened device; 0 while closed.
    quint16 VendorId() const { return m_vendorId; }
    quint16 ProductId() const { return m_productId; }

    // One "<index|address>" entry per attached allowed device.
    bool ListDevices(QStringList& ports);
    bool ControlTransfer(quint8 requestType, quint8 request, quint16 value, quint16 index, char* data,
                         quint16 length);
    // Sends in chunks of at most 4096 bytes; answers the bytes of the chunks
    // that went out whole before the first failure.
    int BulkWrite(const char* data, int length, int timeoutMs);

    int GetType() const override { return ConnectionType_LibUSB; }
    void Shutdown() override;
    bool IsOpen() override { return m_handle != nullptr; }
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override { Shutdown(); }
    int Write(const char* data, int length) override { return BulkWrite(data, length, writeTimeoutMs); }
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& /*line*/) override { return false; }

private:
    bool Allowed(const UsbDeviceEntry& device) const;

    std::shared_ptr<UsbBulkBackend> m_backend;
    std::unique_ptr<UsbDeviceHandle> m_handle;
    quint16 m_vendorId = 0;
    quint16 m_productId = 0;
};
