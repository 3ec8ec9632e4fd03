#pragma once

#include <QByteArray>

#include <memory>

// The FTDI packet-USB calls the CDM transport makes. Status 0 is success;
// any other value is the library's error status.

struct FtdiDeviceDetails
{
    quint32 flags = 0;
    quint32 type = 0;
    quint32 id = 0; // vendor id in the high 16 bits, product id in the low
    quint32 locationId = 0;
    QByteArray serialNumber; // up to 16 characters
    QByteArray description;  // up to 64 characters
};

class FtdiDevice
{
public:
    virtual ~FtdiDevice() = default; // closes the device
    virtual int Write(const char* data, int length, int& written) = 0;
    // Bytes waiting to be read.
    virtual int QueueStatus(int& bytes) = 0;
    virtual int Read(char* data, int length, int& got) = 0;
};

class FtdiBackend
{
public:
    virtual ~FtdiBackend() = default;
    // Builds the device list that the other calls index.
    virtual int CreateDeviceList(int& count) = 0;
    virtual int DeviceDetails(int index, FtdiDeviceDetails& details) = 0;
    virtual std::unique_ptr<FtdiDevice> OpenByIndex(int index, int& status) = 0;

    // libftdi1 on the system's libusb.
    static std::unique_ptr<FtdiBackend> System();
};
