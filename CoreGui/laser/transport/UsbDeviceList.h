#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One present USB device interface.
struct UsbDeviceInfo
{
    QByteArray portName;      // its serial port (COM5, ttyUSB0); empty when it has none
    QByteArray interfacePath; // "...#vid_xxxx&pid_xxxx#..." as the system names it
    quint16 productId = 0;
    quint16 vendorId = 0;

    bool operator==(const UsbDeviceInfo& other) const
    {
        return productId == other.productId && vendorId == other.vendorId &&
               interfacePath == other.interfacePath && portName == other.portName;
    }
};

// The vendor and product ids written in an interface path after "#vid_" and
// "&pid_" (hexadecimal digits up to the first other character); false when
// either marker is missing.
bool ParseUsbInterfacePath(const QByteArray& path, quint16& vendorId, quint16& productId);

// The "pid:vid,pid:vid" lists of the USB and serial port filters: each
// pair of exactly two numbers below 65536 becomes (vid << 16) | pid;
// numbers are decimal, or hexadecimal after "0x" when `hex` is set.
// Pairs that do not parse are skipped.
QList<quint32> ParseUsbIdPairs(const QString& spec, bool hex);

// What the system reports of one device interface before its ids are parsed.
struct UsbInterfaceEntry
{
    QByteArray interfacePath;
    QByteArray portName;
};

class UsbDeviceSource
{
public:
    virtual ~UsbDeviceSource() = default;
    // False when the system's device set cannot be had.
    virtual bool Interfaces(QList<UsbInterfaceEntry>& out) const = 0;
};

// Linux: every device folder below /sys/bus/usb/devices that has idVendor
// and idProduct, in name order; its serial port is the tty found in one of
// its interface folders (".../1-2:1.0/ttyUSB0" or ".../1-2:1.0/tty/ttyACM0").
// The interface path is built in the system's usual form so that one parser
// serves every platform.
class SysfsUsbDeviceSource : public UsbDeviceSource
{
public:
    explicit SysfsUsbDeviceSource(const QString& root = QStringLiteral("/sys/bus/usb/devices"));
    bool Interfaces(QList<UsbInterfaceEntry>& out) const override;

private:
    QString m_root;
};

namespace UsbDeviceList
{
// Replaces `out` with the present devices whose path names both ids; false
// (and `out` empty) when the device set cannot be had. A null source reads
// the system's.
bool Enumerate(QList<UsbDeviceInfo>& out, const UsbDeviceSource* source = nullptr);
} // namespace UsbDeviceList
