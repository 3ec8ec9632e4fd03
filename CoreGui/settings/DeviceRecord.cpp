#include "CoreGui/settings/DeviceRecord.h"

#include "CoreGui/settings/CutSettingFields.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

bool DeviceRecord::GetSettingInt(QLatin1StringView key, int& out) const
{
    const QJsonValue v = settings.value(key);
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (std::isnan(d))
        return false;
    // Out-of-range numbers saturate: converting them directly is undefined.
    constexpr double lo = double(std::numeric_limits<qint32>::min());
    constexpr double hi = double(std::numeric_limits<qint32>::max());
    if (d <= lo)
        out = std::numeric_limits<qint32>::min();
    else if (d >= hi)
        out = std::numeric_limits<qint32>::max();
    else
        out = qint32(d); // truncates toward zero
    return true;
}

bool DeviceRecord::GetSettingFloat(QLatin1StringView key, float& out) const
{
    const QJsonValue v = settings.value(key);
    if (!v.isDouble())
        return false;
    out = CutSettingFields::NarrowToFloat(v.toDouble());
    return true;
}

bool DeviceRecord::GetSettingBool(QLatin1StringView key, bool& out) const
{
    const QJsonValue v = settings.value(key);
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool DeviceRecord::GetSettingString(QLatin1StringView key, QString& out) const
{
    const QJsonValue v = settings.value(key);
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool DeviceRecord::GetSettingFloatList(QLatin1StringView key, QList<double>& out) const
{
    const QJsonValue v = settings.value(key);
    if (!v.isArray())
        return false;
    out.clear();
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array)
    {
        if (!element.isDouble())
            return false;
        out.append(element.toDouble());
    }
    return true;
}

bool DeviceRecord::GetSettingMap(QLatin1StringView key, QVariantMap& out) const
{
    const QJsonValue v = settings.value(key);
    if (!v.isObject())
        return false;
    out = v.toObject().toVariantMap();
    return true;
}

void DeviceRecord::SetSettingInt(QLatin1StringView key, int value)
{
    settings.insert(key, double(value));
}

void DeviceRecord::SetSettingFloat(QLatin1StringView key, float value)
{
    settings.insert(key, double(value));
}

void DeviceRecord::SetSettingBool(QLatin1StringView key, bool value)
{
    settings.insert(key, value);
}

void DeviceRecord::SetSettingString(QLatin1StringView key, const QString& value)
{
    settings.insert(key, value);
}

void DeviceRecord::SetSettingFloatList(QLatin1StringView key, const QList<double>& values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    settings.insert(key, array);
}

void DeviceRecord::SetSettingMap(QLatin1StringView key, const QVariantMap& values)
{
    settings.insert(key, QJsonObject::fromVariantMap(values));
}

void DeviceRecord::RemoveSetting(QLatin1StringView key)
{
    settings.remove(key);
}

void DeviceRecord::SetSettingValue(const QString& key, const QJsonValue& value)
{
    settings.insert(key, value);
}

void DeviceRecord::SplitProfilePath()
{
    const QStringList parts = profilePath.split(QLatin1Char('/'));
    profileFirstPart.clear();
    if (!parts.isEmpty())
        profileFirstPart = parts.at(0);
    if (parts.size() >= 2)
        profileSecondPart = parts.at(1);
}

bool DeviceRecord::IsNetworkConnection() const
{
    switch (connectionKind)
    {
    case Connection_UDP:
    case Connection_TCP:
    case Connection_TCP_R:
    case Connection_HTTP:
        return true;
    default:
        return false;
    }
}
