#pragma once

// Field tables shared by the JSON and the XML form of CutSetting. Both forms
// use the same keys; the table order is the XML writing order. The JSON value
// readers at the end serve the device record's JSON form as well.

#include "CoreGui/settings/CutSetting.h"

#include <QAnyStringView>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <cmath>
#include <limits>

namespace CutSettingFields
{
enum class Kind
{
    Bool,
    Int,
    Float,
    String,
    LeadStyle, // integer saved by name: "line", "arc"
    ScanOpt,   // integer saved by name: "individual", "byGroup", "mergeAll"
};

enum class Rule
{
    IfChanged,  // written when it differs from the default
    Always,     // always written
    Lead,       // lead group: written when it differs
    LeadAlways, // lead group: always written
};

struct SubField
{
    const char* key;
    Kind kind;
    Rule rule;
    bool CutSubLayer::*b = nullptr;
    qint32 CutSubLayer::*i = nullptr;
    float CutSubLayer::*f = nullptr;
    QString CutSubLayer::*s = nullptr;
    // The XML form leaves a few keys to the JSON form (it still reads them).
    bool inXml = true;
};

constexpr SubField B(const char* key, bool CutSubLayer::*m, Rule rule = Rule::IfChanged)
{
    return {key, Kind::Bool, rule, m, nullptr, nullptr, nullptr};
}
constexpr SubField I(const char* key, qint32 CutSubLayer::*m, Rule rule = Rule::IfChanged,
                     Kind kind = Kind::Int)
{
    return {key, kind, rule, nullptr, m, nullptr, nullptr};
}
constexpr SubField F(const char* key, float CutSubLayer::*m, Rule rule = Rule::IfChanged)
{
    return {key, Kind::Float, rule, nullptr, nullptr, m, nullptr};
}
constexpr SubField S(const char* key, QString CutSubLayer::*m)
{
    return {key, Kind::String, Rule::IfChanged, nullptr, nullptr, nullptr, m};
}
constexpr SubField JsonOnly(SubField field)
{
    field.inXml = false;
    return field;
}

// Every saved field of a sub-layer except "type", which both forms keep apart.
inline constexpr SubField kSubFields[] = {
    B("suboutput", &CutSubLayer::suboutput),
    F("minPower", &CutSubLayer::minPower),
    F("maxPower", &CutSubLayer::maxPower, Rule::Always),
    F("minPower2", &CutSubLayer::minPower2),
    F("maxPower2", &CutSubLayer::maxPower2, Rule::Always),
    F("speed", &CutSubLayer::speed, Rule::Always),
    JsonOnly(B("defaultPower1", &CutSubLayer::defaultPower1)),
    JsonOnly(B("defaultPower2", &CutSubLayer::defaultPower2)),
    B("defaultSpeed", &CutSubLayer::defaultSpeed),
    F("kerf", &CutSubLayer::kerf),
    F("zOffset", &CutSubLayer::zOffset),
    F("uOffset", &CutSubLayer::uOffset),
    B("enableLaser1", &CutSubLayer::enableLaser1),
    B("enableLaser2", &CutSubLayer::enableLaser2),
    F("startDelay", &CutSubLayer::startDelay),
    F("endDelay", &CutSubLayer::endDelay),
    F("throughPower", &CutSubLayer::throughPower),
    F("throughPower2", &CutSubLayer::throughPower2),
    B("enableCutThroughStart", &CutSubLayer::enableCutThroughStart),
    B("enableCutThroughEnd", &CutSubLayer::enableCutThroughEnd),
    I("frequency", &CutSubLayer::frequency),
    B("overrideFrequency", &CutSubLayer::overrideFrequency),
    I("PPI", &CutSubLayer::PPI),
    B("enablePPI", &CutSubLayer::enablePPI),
    F("QPulseWidth", &CutSubLayer::QPulseWidth),
    I("LaserOn_TC", &CutSubLayer::LaserOn_TC),
    I("LaserOff_TC", &CutSubLayer::LaserOff_TC),
    I("End_TC", &CutSubLayer::End_TC),
    I("Polygon_TC", &CutSubLayer::Polygon_TC),
    F("JumpSpeed", &CutSubLayer::JumpSpeed),
    I("MinJumpDelay", &CutSubLayer::MinJumpDelay),
    I("MaxJumpDelay", &CutSubLayer::MaxJumpDelay),
    F("JumpDistLimit", &CutSubLayer::JumpDistLimit),
    F("wobbleStep", &CutSubLayer::wobbleStep),
    F("wobbleSize", &CutSubLayer::wobbleSize),
    B("wobbleEnable", &CutSubLayer::wobbleEnable),
    B("useAltSource", &CutSubLayer::useAltSource),
    B("OverrideGalvoTimings", &CutSubLayer::OverrideGalvoTimings),
    B("runBlower", &CutSubLayer::runBlower),
    B("autoBlower", &CutSubLayer::autoBlower),
    B("blowerSpeedOverride", &CutSubLayer::blowerSpeedOverride),
    F("blowerSpeedPercent", &CutSubLayer::blowerSpeedPercent),
    F("overcut", &CutSubLayer::overcut),
    F("rampLength", &CutSubLayer::rampLength),
    B("rampOuter", &CutSubLayer::rampOuter),
    I("numPasses", &CutSubLayer::numPasses),
    F("zPerPass", &CutSubLayer::zPerPass),
    F("anglePerPass", &CutSubLayer::anglePerPass),
    B("perforate", &CutSubLayer::perforate),
    F("perfLen", &CutSubLayer::perfLen),
    F("perfSkip", &CutSubLayer::perfSkip),
    B("dotMode", &CutSubLayer::dotMode),
    F("dotTime", &CutSubLayer::dotTime),
    F("dotSpacing", &CutSubLayer::dotSpacing),
    B("leadIn", &CutSubLayer::leadIn, Rule::Lead),
    B("leadOut", &CutSubLayer::leadOut, Rule::Lead),
    F("leadLength", &CutSubLayer::leadLength, Rule::LeadAlways),
    F("leadAngle", &CutSubLayer::leadAngle, Rule::LeadAlways),
    I("leadStyle", &CutSubLayer::leadStyle, Rule::LeadAlways, Kind::LeadStyle),
    I("scanOpt", &CutSubLayer::scanOpt, Rule::IfChanged, Kind::ScanOpt),
    B("bidir", &CutSubLayer::bidir),
    B("crossHatch", &CutSubLayer::crossHatch),
    B("overscan", &CutSubLayer::overscan),
    F("overscanPercent", &CutSubLayer::overscanPercent),
    F("dccValue", &CutSubLayer::dccValue),
    F("dotWidth", &CutSubLayer::dotWidth),
    B("useDotCorrection", &CutSubLayer::useDotCorrection),
    B("isCleanup", &CutSubLayer::isCleanup),
    B("floodFill", &CutSubLayer::floodFill),
    F("interval", &CutSubLayer::interval),
    F("angle", &CutSubLayer::angle),
    B("autoRotate", &CutSubLayer::autoRotate),
    B("tabsEnabled", &CutSubLayer::tabsEnabled),
    S("subname", &CutSubLayer::subname),
    B("forceConstantPower", &CutSubLayer::forceConstantPower),
};

inline const SubField* FindSubField(QAnyStringView key)
{
    for (const SubField& field : kSubFields)
    {
        if (QAnyStringView::equal(key, QLatin1StringView(field.key)))
            return &field;
    }
    return nullptr;
}

// Exact comparison; a NaN float never equals anything.
inline bool FieldEquals(const SubField& field, const CutSubLayer& a, const CutSubLayer& b)
{
    switch (field.kind)
    {
    case Kind::Bool:
        return a.*field.b == b.*field.b;
    case Kind::Int:
    case Kind::LeadStyle:
    case Kind::ScanOpt:
        return a.*field.i == b.*field.i;
    case Kind::Float:
        return a.*field.f == b.*field.f;
    case Kind::String:
        return a.*field.s == b.*field.s;
    }
    return true;
}

// Whether a field is written for this sub-layer, compared with `def`.
inline bool FieldWritten(const SubField& field, const CutSubLayer& sub, const CutSubLayer& def)
{
    // Leads only mean something on a line that has one.
    const bool leadGroup = sub.type == CutType_Line && (sub.leadIn || sub.leadOut);
    switch (field.rule)
    {
    case Rule::Always:
        return true;
    case Rule::IfChanged:
        return !FieldEquals(field, sub, def);
    case Rule::Lead:
        return leadGroup && !FieldEquals(field, sub, def);
    case Rule::LeadAlways:
        return leadGroup;
    }
    return false;
}

inline QString LeadStyleName(qint32 style)
{
    switch (style)
    {
    case 0:
        return QStringLiteral("line");
    case 1:
        return QStringLiteral("arc");
    default:
        return QString();
    }
}

inline bool LeadStyleFromName(QStringView name, qint32& out)
{
    if (name == u"arc")
        out = 1;
    else if (name == u"line")
        out = 0;
    else
        return false;
    return true;
}

inline QString ScanOptName(qint32 opt)
{
    switch (opt)
    {
    case 0:
        return QStringLiteral("individual");
    case 1:
        return QStringLiteral("byGroup");
    case 2:
        return QStringLiteral("mergeAll");
    default:
        return QString();
    }
}

inline bool ScanOptFromName(QStringView name, qint32& out)
{
    if (name == u"individual")
        out = 0;
    else if (name == u"byGroup")
        out = 1;
    else if (name == u"mergeAll")
        out = 2;
    else
        return false;
    return true;
}

// The saved name of a LeadStyle or ScanOpt field; empty for a value
// without one (nothing is written then).
inline QString SavedNameOf(const SubField& field, const CutSubLayer& sub)
{
    return field.kind == Kind::LeadStyle ? LeadStyleName(sub.*field.i) : ScanOptName(sub.*field.i);
}

// Sets a LeadStyle or ScanOpt field from its saved name; an unknown name
// leaves it alone.
inline void ReadSavedName(const SubField& field, QStringView name, CutSubLayer& sub)
{
    if (field.kind == Kind::LeadStyle)
        LeadStyleFromName(name, sub.*field.i);
    else
        ScanOptFromName(name, sub.*field.i);
}

// Layer type names; only the JSON form keeps combined "Scan+Cut" layers as
// a type of their own.
inline bool CutTypeFromSavedName(QStringView name, CutType& out, bool withScanCut)
{
    if (name == u"Cut")
        out = CutType_Line;
    else if (name == u"Scan")
        out = CutType_Fill;
    else if (withScanCut && name == u"Scan+Cut")
        out = CutType_ScanCut;
    else if (name == u"Offset")
        out = CutType_OffsetFill;
    else if (name == u"Image")
        out = CutType_Image;
    else if (name == u"Tool")
        out = CutType_Tool;
    else
        return false;
    return true;
}

inline constexpr const char* kDitherSavedNames[DitherMode_Count] = {
    "threshold", "ordered", "atkinson",  "dithered", "stucki",  "jarvis",   "newsprint",
    "halftone",  "sketch",  "grayscale", "3dslice",  "dotmode", "hacktone",
};

inline QString DitherSavedName(qint32 mode)
{
    if (mode < 0 || mode >= DitherMode_Count)
        return QString();
    return QString::fromLatin1(kDitherSavedNames[mode]);
}

inline bool DitherFromSavedName(QStringView name, DitherMode& out)
{
    for (int i = 0; i < DitherMode_Count; ++i)
    {
        if (name == QLatin1StringView(kDitherSavedNames[i]))
        {
            out = DitherMode(i);
            return true;
        }
    }
    return false;
}

// Saved layer numbers outside 0..31 fold into that range: negative ones to
// 0, larger ones to the tool layer of their lowest bit.
inline int FoldLayerIndex(int index)
{
    if (index < 0)
        return 0;
    if (index > 31)
        return 30 + (index & 1);
    return index;
}

// Tool layers are saved in a short form.
inline bool IsToolLayer(const CutSetting& s)
{
    return s.layer && (s.layer->kind == LayerRecord::Kind_Tool || s.layer->index >= 30);
}

inline QString ToolLayerName(int index)
{
    return QString::asprintf("T%01d", index - 29);
}

// A tool layer keeps only its name, frame, hide and priority, and is never
// output.
inline void ResetToToolLayer(CutSetting& s, int index, bool frame, bool hide, qint32 priority)
{
    s.ResetDefaults();
    s.name = ToolLayerName(index);
    s.SubLayers().first().type = CutType_Tool;
    s.frame = frame;
    s.hide = hide;
    s.priority = priority;
    s.doOutput = false;
}

// Further sub-layers go after the first in the order of their saved index.
inline void AppendSubLayers(CutSetting& s, const QMap<int, CutSubLayer>& further)
{
    if (further.isEmpty())
        return;
    QList<CutSubLayer>& subs = s.SubLayers();
    for (const CutSubLayer& sub : further)
        subs.append(sub);
}

// Double to float as the hardware rounds it, without the undefined
// conversion of values beyond the float range.
inline float NarrowToFloat(double d)
{
    constexpr double maxF = double(std::numeric_limits<float>::max());
    constexpr double halfway = 0x1.ffffffp127; // rounds to infinity from here on
    if (d > maxF)
        return d >= halfway ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    if (d < -maxF)
        return d <= -halfway ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::lowest();
    return float(d);
}

inline QLatin1StringView Key(const char* key)
{
    return QLatin1StringView(key);
}

// Floats are stored as the exact double value of the 32-bit float.
inline QJsonValue FloatValue(float f)
{
    return QJsonValue(double(f));
}

// Truncation toward zero; numbers outside the 32-bit range (and NaN) give
// the lowest integer, as older files expect.
inline qint32 JsonToInt(double d)
{
    const double t = std::trunc(d);
    if (!(t >= double(std::numeric_limits<qint32>::min()) && t <= double(std::numeric_limits<qint32>::max())))
        return std::numeric_limits<qint32>::min();
    return qint32(t);
}

// Each reader takes a value of its own JSON type only and otherwise keeps
// `out` as it was.
inline void ReadBool(const QJsonObject& obj, const char* key, bool& out)
{
    const QJsonValue v = obj.value(Key(key));
    if (v.isBool())
        out = v.toBool();
}

inline void ReadInt(const QJsonObject& obj, const char* key, qint32& out)
{
    const QJsonValue v = obj.value(Key(key));
    if (v.isDouble())
        out = JsonToInt(v.toDouble());
}

inline void ReadFloat(const QJsonObject& obj, const char* key, float& out)
{
    const QJsonValue v = obj.value(Key(key));
    if (v.isDouble())
        out = NarrowToFloat(v.toDouble());
}

inline void ReadString(const QJsonObject& obj, const char* key, QString& out)
{
    const QJsonValue v = obj.value(Key(key));
    if (v.isString())
        out = v.toString();
}
} // namespace CutSettingFields
