#include "CoreGui/laser/transport/UsbDeviceList.h"

#include "CoreGui/laser/transport/SerialPortList.h"

#include <QDir>
#include <QFile>

#include <cctype>

namespace
{
quint16 HexRunAfter(const QByteArray& path, qsizetype start)
{
    qsizetype end = start;
    while (end < path.size() && std::isxdigit(static_cast<unsigned char>(path[end])))
        ++end;
    return quint16(path.mid(start, end - start).toUInt(nullptr, 16));
}

QByteArray ReadSysfsValue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().trimmed();
}

// The tty of a device: a child of one of its interface folders.
QByteArray FindTty(const QDir& device)
{
    const QStringList interfaces = device.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : interfaces)
    {
        if (!name.contains(QLatin1Char(':')))
            continue;
        const QDir iface(device.filePath(name));
        QStringList ttys = iface.entryList({QStringLiteral("tty*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (ttys.contains(QStringLiteral("tty")))
            ttys = QDir(iface.filePath(QStringLiteral("tty")))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& tty : ttys)
        {
            if (IsSerialPortName(tty))
                return tty.toLatin1();
        }
    }
    return QByteArray();
}
} // namespace

QList<quint32> ParseUsbIdPairs(const QString& spec, bool hex)
{
    auto parse = [hex](const QString& text, quint32& value)
    {
        bool ok = false;
        const uint v = hex && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16)
                                                                                        : text.toUInt(&ok, 10);
        value = v;
        return ok && v < 65536;
    };
    QList<quint32> ids;
    for (const QString& pair : spec.split(QLatin1Char(',')))
    {
        const QStringList parts = pair.trimmed().split(QLatin1Char(':'));
        quint32 product = 0;
        quint32 vendor = 0;
        if (parts.size() == 2 && parse(parts[0].trimmed(), product) && parse(parts[1].trimmed(), vendor))
            ids.append((vendor << 16) | product);
    }
    return ids;
}

bool ParseUsbInterfacePath(const QByteArray& path, quint16& vendorId, quint16& productId)
{
    const qsizetype vid = path.indexOf("#vid_");
    const qsizetype pid = path.indexOf("&pid_");
    if (vid < 0 || pid < 0)
        return false;
    vendorId = HexRunAfter(path, vid + 5);
    productId = HexRunAfter(path, pid + 5);
    return true;
}

SysfsUsbDeviceSource::SysfsUsbDeviceSource(const QString& root) : m_root(root)
{
}

bool SysfsUsbDeviceSource::Interfaces(QList<UsbInterfaceEntry>& out) const
{
    out.clear();
    const QDir root(m_root);
    if (!root.exists())
        return false;
    const QStringList devices = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : devices)
    {
        const QDir device(root.filePath(name));
        const QByteArray vendor = ReadSysfsValue(device.filePath(QStringLiteral("idVendor")));
        const QByteArray product = ReadSysfsValue(device.filePath(QStringLiteral("idProduct")));
        if (vendor.isEmpty() || product.isEmpty())
            continue; // an interface folder or a device without a descriptor
        QByteArray instance = ReadSysfsValue(device.filePath(QStringLiteral("serial")));
        if (instance.isEmpty())
            instance = name.toLatin1();
        UsbInterfaceEntry entry;
        entry.interfacePath = "\\\\?\\usb#vid_" + vendor.toLower() + "&pid_" + product.toLower() + "#" + instance +
                              "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
        entry.portName = FindTty(device);
        out.append(entry);
    }
    return true;
}

namespace UsbDeviceList
{
bool Enumerate(QList<UsbDeviceInfo>& out, const UsbDeviceSource* source)
{
    out.clear();
    QList<UsbInterfaceEntry> entries;
    const SysfsUsbDeviceSource system;
    if (!(source ? source : &system)->Interfaces(entries))
        return false;
    for (const UsbInterfaceEntry& entry : entries)
    {
        UsbDeviceInfo info;
        if (!ParseUsbInterfacePath(entry.interfacePath, info.vendorId, info.productId))
            continue;
        info.interfacePath = entry.interfacePath;
        info.portName = entry.portName;
        out.append(info);
    }
    return true;
}
} // namespace UsbDeviceList
