#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The few USB calls the libusb transport makes, so that tests can play the
// devices. Results follow libusb: 0 or a count for success, a negative
// error code otherwise.

struct UsbDeviceEntry
{
    int index = 0; // position in the library's device list
    bool descriptorRead = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint8 address = 0;     // bus address
    quint8 serialIndex = 0; // string descriptor of the serial number; 0 = none
    quint8 productIndex = 0; // string descriptor of the product name; 0 = none
};

class UsbDeviceHandle
{
public:
    virtual ~UsbDeviceHandle() = default; // closes the device
    virtual int KernelDriverActive(int interfaceNumber) = 0; // 1 active, 0 not, < 0 error
    virtual int DetachKernelDriver(int interfaceNumber) = 0;
    virtual int ClaimInterface(int interfaceNumber) = 0;
    virtual int ReleaseInterface(int interfaceNumber) = 0;
    // ASCII string descriptor; answers its length.
    virtual int StringDescriptor(quint8 index, QByteArray& text) = 0;
    virtual int BulkTransfer(quint8 endpoint, char* data, int length, int& transferred, unsigned timeoutMs) = 0;
    // Answers the bytes moved.
    virtual int ControlTransfer(quint8 requestType, quint8 request, quint16 value, quint16 index, char* data,
                                quint16 length, unsigned timeoutMs) = 0;
};

// One snapshot of the attached devices; opening refers to it.
class UsbDeviceListing
{
public:
    virtual ~UsbDeviceListing() = default; // frees the library's list
    virtual std::unique_ptr<UsbDeviceHandle> Open(int index, int& error) = 0;
    QList<UsbDeviceEntry> devices;
};

class UsbBulkBackend
{
public:
    virtual ~UsbBulkBackend() = default;
    virtual int Init() = 0;
    virtual void Exit() = 0;
    virtual QString ErrorText(int code) const = 0;
    // Null (with the error) when the list cannot be had.
    virtual std::unique_ptr<UsbDeviceListing> ListDevices(int& error) = 0;

    // Process-wide use: the first connection initialises the library, the
    // last one to go shuts it down. Changed on the GUI thread only.
    int instances = 0;
    bool initialised = false;

    // The process's libusb-1.0.
    static std::shared_ptr<UsbBulkBackend> System();
};
