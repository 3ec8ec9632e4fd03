// Device profile files ("kwdev") and the clean-up of devices whose type is
// not registered.

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
// A profile holds a handful of device objects; anything larger is no
// profile and is not read into memory.
constexpr qint64 kMaxProfileBytes = 64LL * 1024 * 1024;
} // namespace

int CountUsableDevices(const AppPrefs* prefs)
{
    if (!prefs)
        return 0;
    int count = 0;
    for (const DeviceRecord* device : prefs->DeviceList)
    {
        if (device && ProtocolDescriptor::FindByName(device->typeName))
            ++count;
    }
    return count;
}

void AppPrefs::RemoveUnknownDevices()
{
    for (qsizetype i = DeviceList.size() - 1; i >= 0; --i)
    {
        DeviceRecord* device = DeviceList.at(i);
        if (device && ProtocolDescriptor::FindByName(device->typeName))
            continue;
        const bool inRange = DefaultDevice >= 0 && DefaultDevice < DeviceList.size();
        DeviceList.removeAt(i);
        delete device;
        if (DefaultDevice == i)
            DefaultDevice = 0;
        else if (inRange && i < DefaultDevice)
            --DefaultDevice;
    }
}

DeviceRecord* AppPrefs::ImportDeviceProfileFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    if (file.size() > kMaxProfileBytes)
        return nullptr;
    const QByteArray bytes = file.read(kMaxProfileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxProfileBytes)
        return nullptr;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qDebug() << "Device profile parse error:" << error.errorString() << error.offset;
        return nullptr;
    }
    if (!doc.isObject())
        return nullptr;
    return ImportDeviceList(doc.object());
}
