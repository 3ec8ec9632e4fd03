#include "CoreGui/settings/DeviceListJson.h"

#include "CoreGui/settings/DeviceRecord.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace
{
struct Rename
{
    const char* stored;
    const char* current;
};

// First match wins.
constexpr Rename kLegacyNames[] = {
    {"Smoothie", "Smoothieware"},       {"Cohesion3D (Smoothie)", "Smoothieware"},
    {"Cohesion3D (GRBL)", "GRBL-LPC"},  {"Gerbil (GRBL)", "GRBL"},
    {"Gistroy (GRBL)", "GRBL"},         {"Due (GRBL)", "GRBL"},
    {"LaserLine NX-01", "GRBL"},        {"Kent Lasers Solo-SE", "Trocen-AWC"},
    {"Carva Laser - HP", "Trocen-AWC"}, {"LaserUp (Ruida)", "Ruida"},
    {"Carva Laser", "Ruida"},           {"Corvane 2", "Corvane 2 / Core"},
};

constexpr auto kCorvaneCore = QLatin1StringView("Corvane 2 / Core");

// GUIDs name backup folders, so a file's GUID must be a safe folder name.
bool UsableGuid(const QString& guid)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9{}_-]{1,64}$"));
    return safe.match(guid).hasMatch();
}

bool GuidTaken(const QString& guid, const QList<DeviceRecord*>& devices)
{
    return std::any_of(devices.cbegin(), devices.cend(),
                       [&](const DeviceRecord* d) { return d && !d->guid.isEmpty() && d->guid == guid; });
}

QString GuidCandidate()
{
    static const QRegularExpression notAlnum(QStringLiteral("[^a-zA-Z0-9]+"));
    QString text = QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithBraces).toLatin1().toBase64());
    text.remove(notAlnum);
    const qsizetype n = text.size();
    if (n > 10)
    {
        const auto offset = qsizetype(QRandomGenerator::global()->bounded(quint32(n - 10)));
        text = text.mid(offset, 10);
    }
    return text;
}
} // namespace

QString CurrentDeviceTypeName(const QString& name)
{
    for (const Rename& entry : kLegacyNames)
    {
        if (name == QLatin1StringView(entry.stored))
            return QString::fromLatin1(entry.current);
    }
    return name;
}

QString NewDeviceGuid(const QList<DeviceRecord*>& taken)
{
    QString guid;
    do
        guid = GuidCandidate();
    while (GuidTaken(guid, taken));
    return guid;
}

QList<DeviceRecord*> ReadDeviceList(const QJsonValue& value, const QList<DeviceRecord*>& taken)
{
    QList<DeviceRecord*> result;
    if (!value.isArray())
        return result;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array)
    {
        if (!element.isObject())
            continue;
        auto* device = new DeviceRecord;
        if (!device->ReadJson(element.toObject()))
        {
            delete device;
            continue;
        }
        device->typeName = CurrentDeviceTypeName(device->typeName);
        if (device->typeName == kCorvaneCore)
            device->homeOnStartup = false;
        if (!UsableGuid(device->guid))
            device->guid = NewDeviceGuid(taken + result);
        result.append(device);
    }
    return result;
}

QJsonArray DevicesToJsonArray(const QList<DeviceRecord*>& devices)
{
    QJsonArray array;
    for (DeviceRecord* device : devices)
    {
        if (!device)
            continue;
        QJsonObject obj;
        device->WriteJson(obj, false);
        array.append(obj);
    }
    return array;
}
