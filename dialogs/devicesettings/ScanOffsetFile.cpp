/*
 * Reads scan offset tables from JSON, checks them and writes them out again. Parse turns the text
 * into raw rows, marking unusable numbers as NaN, and hands them to Sanitize, which drops bad rows
 * and merges equal speeds. ToJson goes the other way under the same keys and does no checking of
 * its own.
 */
#include "dialogs/devicesettings/ScanOffsetFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace ScanOffsetFile
{
namespace
{
constexpr auto kScanOffsets = QLatin1StringView("ScanOffsets");
constexpr auto kSpeed = QLatin1StringView("Speed");
constexpr auto kLineShift = QLatin1StringView("LineShift");
constexpr auto kStartAdjust = QLatin1StringView("StartAdjust");

bool InRange(float v, float lo, float hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// A number that fits a float, else NaN (which the range check refuses).
float NumberOrNaN(const QJsonObject& obj, QLatin1StringView key, float missing)
{
    // Only an absent key yields `missing`. An explicit null is a value that is not a number, so a
    // null StartAdjust becomes NaN and the row is dropped.
    const QJsonValue v = obj.value(key);
    if (v.isUndefined())
        return missing;
    if (!v.isDouble())
        return std::numeric_limits<float>::quiet_NaN();
    const double d = v.toDouble();
    // Tested before the cast, since converting a double beyond the float range is undefined
    // behaviour.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return float(d);
}
} // namespace

bool IsAcceptable(const ScanOffset& entry)
{
    return InRange(entry.speed, 0.0f, 5000.0f) && InRange(entry.lineShift, -50.0f, 50.0f) &&
           InRange(entry.startAdjust, -50.0f, 50.0f);
}

QList<ScanOffset> Sanitize(const QList<ScanOffset>& rows, bool& skipped)
{
    skipped = false;
    QList<ScanOffset> out;
    for (int i = 0; i < rows.size(); ++i)
    {
        // Counts incoming rows, not kept ones, so rejected and merged rows use up the limit too.
        if (i >= kMaxEntries)
        {
            skipped = true;
            break;
        }
        const ScanOffset& row = rows.at(i);
        if (!IsAcceptable(row))
        {
            skipped = true;
            continue;
        }
        bool merged = false;
        for (ScanOffset& kept : out)
        {
            // Speeds 100, 200, 100 give two rows: 100 with the third row's values, then 200. The
            // result therefore never holds a speed twice.
            if (kept.speed == row.speed)
            {
                kept = row;
                merged = true;
                break;
            }
        }
        if (!merged)
            out.append(row);
    }
    return out;
}

ReadResult Parse(const QByteArray& data, QList<ScanOffset>& rows, bool& skipped, QString& error)
{
    skipped = false;
    if (data.size() > kMaxFileBytes)
        return Read_TooLarge;
    if (data.isEmpty())
        return Read_Empty;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
    {
        error = QStringLiteral("%1 %2").arg(parseError.errorString()).arg(parseError.offset);
        return Read_ParseError;
    }
    // object() is empty when the root is an array, so such a file ends as Read_NoOffsets.
    const QJsonObject root = doc.object();
    if (!root.contains(kScanOffsets))
        return Read_NoOffsets;
    const QJsonValue list = root.value(kScanOffsets);
    if (!list.isArray())
        return Read_NotArray;

    QList<ScanOffset> raw;
    bool overCount = false;
    for (const QJsonValue& element : list.toArray())
    {
        // Passed over without setting `skipped` or counting towards kMaxEntries.
        if (!element.isObject())
            continue;
        if (raw.size() >= kMaxEntries)
        {
            overCount = true;
            break;
        }
        const QJsonObject obj = element.toObject();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        raw.append(ScanOffset{NumberOrNaN(obj, kSpeed, nan), NumberOrNaN(obj, kLineShift, nan),
                              NumberOrNaN(obj, kStartAdjust, 0.0f)});
    }
    // `rows` is assigned only here, so the caller's table survives every failed read.
    rows = Sanitize(raw, skipped);
    // Sanitize resets `skipped`, and `raw` never exceeds its limit, so the overflow seen above has
    // to be added afterwards.
    skipped = skipped || overCount;
    return Read_Ok;
}

QByteArray ToJson(const QList<ScanOffset>& rows)
{
    QJsonArray list;
    for (const ScanOffset& row : rows)
    {
        QJsonObject obj;
        obj.insert(kLineShift, double(row.lineShift));
        obj.insert(kSpeed, double(row.speed));
        obj.insert(kStartAdjust, double(row.startAdjust));
        list.append(obj);
    }
    QJsonObject root;
    root.insert(kScanOffsets, list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
} // namespace ScanOffsetFile
