#include "laser/dsp/DspKeyTable.h"

#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace
{
const char* const kTableResource = ":/dsp/key_candidates.json";

const char* FamilyKey(DspFamily family)
{
    switch (family)
    {
    case DspFamily::Ruida:
        return "Ruida";
    case DspFamily::Trocen:
        return "Trocen";
    case DspFamily::TopWisdom:
        return "TopWisdom";
    }
    return "";
}

// "0x88" or 136; false for anything else or a value above 255.
bool ParseKey(const QJsonValue& value, quint8& out)
{
    qint64 v = -1;
    if (value.isDouble())
    {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            v = qint64(d);
    }
    else if (value.isString())
    {
        bool ok = false;
        v = value.toString().toLongLong(&ok, 0);
        if (!ok)
            v = -1;
    }
    if (v < 0 || v > 255)
        return false;
    out = quint8(v);
    return true;
}

struct Tables
{
    std::array<DspKeyTable, 3> shipped;
    std::array<DspKeyTable, 3> current;
    bool loaded = false;
};

Tables& Store()
{
    static Tables tables;
    if (!tables.loaded)
    {
        tables.loaded = true;
        QFile file(QString::fromLatin1(kTableResource));
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        for (DspFamily family : {DspFamily::Ruida, DspFamily::Trocen, DspFamily::TopWisdom})
        {
            QString error;
            DspKeyTable& table = tables.shipped[size_t(family)];
            if (!DspKeyTable::Parse(text, family, table, &error))
                qWarning() << "DSP key table:" << error;
            tables.current[size_t(family)] = table;
        }
    }
    return tables;
}
} // namespace

qsizetype DspKeyTable::IndexOf(quint8 key) const
{
    for (qsizetype i = 0; i < candidates.size(); ++i)
    {
        if (candidates[i].key == key)
            return i;
    }
    return -1;
}

QString DspKeyTable::VariantOf(quint8 key) const
{
    const qsizetype i = IndexOf(key);
    return i < 0 ? QString() : candidates[i].variant;
}

std::optional<quint8> DspKeyTable::DefaultKey() const
{
    if (defaultKey)
        return defaultKey;
    if (!candidates.isEmpty())
        return candidates.first().key;
    return std::nullopt;
}

const DspKeyTable& DspKeyTable::ForFamily(DspFamily family)
{
    return Store().current[size_t(family)];
}

DspKeyTable DspKeyTable::ForDevice(DspFamily family, const DeviceRecord* device)
{
    const DspKeyTable& table = ForFamily(family);
    int key = -1;
    if (device && device->GetSettingInt(QLatin1StringView(ControllerKeySetting), key) && key >= 0 &&
        key <= 255)
    {
        DspKeyTable own;
        own.candidates.append({quint8(key), table.VariantOf(quint8(key))});
        own.defaultKey = quint8(key);
        return own;
    }
    return table;
}

void DspKeyTable::Install(DspFamily family, const DspKeyTable& table)
{
    Store().current[size_t(family)] = table;
}

void DspKeyTable::RestoreShipped()
{
    Tables& tables = Store();
    tables.current = tables.shipped;
}

bool DspKeyTable::Parse(const QByteArray& json, DspFamily family, DspKeyTable& out, QString* error)
{
    auto fail = [&](const QString& why)
    {
        if (error)
            *error = why;
        return false;
    };
    out = DspKeyTable();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object (%1)").arg(parse.errorString()));
    const QJsonValue entry = doc.object().value(QLatin1String(FamilyKey(family)));
    if (!entry.isObject())
        return fail(QStringLiteral("no table for %1").arg(QLatin1String(FamilyKey(family))));
    const QJsonObject obj = entry.toObject();
    DspKeyTable table;
    if (obj.contains(QLatin1String("defaultKey")))
    {
        quint8 key = 0;
        if (!ParseKey(obj.value(QLatin1String("defaultKey")), key))
            return fail(QStringLiteral("bad default key"));
        table.defaultKey = key;
    }
    const QJsonValue list = obj.value(QLatin1String("candidates"));
    if (!list.isArray())
        return fail(QStringLiteral("no candidate list"));
    for (const QJsonValue& item : list.toArray())
    {
        DspKeyCandidate candidate;
        if (!item.isObject() || !ParseKey(item.toObject().value(QLatin1String("key")), candidate.key))
            return fail(QStringLiteral("bad candidate"));
        candidate.variant = item.toObject().value(QLatin1String("variant")).toString();
        if (table.IndexOf(candidate.key) >= 0)
            return fail(QStringLiteral("key listed twice"));
        table.candidates.append(candidate);
    }
    out = table;
    return true;
}
