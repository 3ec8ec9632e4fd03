/*
 * Gives numbered access to the fields of a layer setting and its sub-layers, and compares two
 * settings in terms of the same numbers. A constant table holds the value type, place and
 * undo-step name of each id, and switch helpers turn an id into the address of its field. The
 * numeric and bool accessors test the type first, then try the setting's own fields, then check
 * the sub-layer index and use that sub-layer. The two comparisons name the fields by hand, the
 * setting's one calling the sub-layer's one. A new id therefore needs a table row, a helper case
 * and a line in a comparison.
 */
#include "CoreGui/settings/CutSettingParam.h"

#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace
{
using P = CutSettingParam;
using G = CutParamGroup;

// One row of the table below. Rows are found by position alone, so a row put in or taken out in
// the middle would shift the group and name of the ids after it. A row missing at the end would
// still compile: it would be zero-filled, which reads as group None without a name.
struct ParamInfo
{
    // The numeric and bool accessors compare this with their own value type, so asking for Speed
    // (8, Float) as a qint32 answers false.
    G group;
    // Must agree with the address helpers: true for ids found through SubInt, SubFloat or SubBool
    // and for Type and Frequency. The accessors do not consult it; it only feeds
    // CutSettingParamOnSubLayer.
    bool onSubLayer;
    const char* stepName; // null: the fallback name
};

// Indexed by id.
constexpr ParamInfo kParams[P::Count] = {
    {G::Int, true, QT_TRANSLATE_NOOP("QObject", "Set cut type")},                   // 0
    {G::String, false, QT_TRANSLATE_NOOP("QObject", "Set cut name")},               // 1
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut min power")},            // 2
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut max power")},            // 3
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut default power")},         // 4
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut min power 2")},          // 5
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut max power 2")},          // 6
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut default power 2")},       // 7
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut speed")},                // 8
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut default speed")},         // 9
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut kerf offset")},          // 10
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut Z Offset")},             // 11
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut U Offset")},             // 12
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set over-cut distance")},        // 13
    {G::Int, true, QT_TRANSLATE_NOOP("QObject", "Set scan optimization")},          // 14
    {G::Int, false, QT_TRANSLATE_NOOP("QObject", "Set cut repeat count")},          // 15
    {G::Bool, false, QT_TRANSLATE_NOOP("QObject", "Set cut frame flag")},           // 16
    {G::Bool, false, QT_TRANSLATE_NOOP("QObject", "Set cut output flag")},          // 17
    {G::Bool, false, QT_TRANSLATE_NOOP("QObject", "Set cut hide flag")},            // 18
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut run blower flag")},       // 19
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut automatic blower flag")}, // 20
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut bidirectional flag")},    // 21
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut cross-hatch flag")},      // 22
    {G::Bool, true, nullptr},                                                       // 23
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut overscan percentage")},  // 24
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut dot width")},            // 25
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut dot correction")},        // 26
    {G::None, false, nullptr},                                                      // 27
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set cut flood-fill flag")},       // 28
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set enable laser 1 flag")},       // 29
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set enable laser 2 flag")},       // 30
    {G::Int, true, QT_TRANSLATE_NOOP("QObject", "Set cut passes")},                 // 31
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut z-move per pass")},      // 32
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set cut angle per pass")},       // 33
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set auto-rotate flag")},          // 34
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set scan interval")},            // 35
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set scan angle")},               // 36
    {G::Bool, false, QT_TRANSLATE_NOOP("QObject", "Set scan negative flag")},       // 37
    {G::Bool, false, QT_TRANSLATE_NOOP("QObject", "Set scan pass-through flag")},   // 38
    {G::Int, false, QT_TRANSLATE_NOOP("QObject", "Set scan mode")},                 // 39
    {G::Float, false, QT_TRANSLATE_NOOP("QObject", "Set scan DPI")},                // 40
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set Lead-In")},                   // 41
    {G::Bool, true, QT_TRANSLATE_NOOP("QObject", "Set Lead-Out")},                  // 42
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set Lead Angle")},               // 43
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set Lead Length")},              // 44
    {G::Int, true, QT_TRANSLATE_NOOP("QObject", "Set Lead Style")},                 // 45
    {G::None, false, nullptr},                                                      // 46
    {G::None, false, nullptr},                                                      // 47
    {G::None, false, nullptr},                                                      // 48
    {G::None, false, nullptr},                                                      // 49
    {G::None, false, nullptr},                                                      // 50
    {G::Bool, false, nullptr},                                                      // 51
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set Frequency")},                // 52
    {G::Float, true, QT_TRANSLATE_NOOP("QObject", "Set Q-Pulse Width")},            // 53
    {G::String, false, nullptr},                                                    // 54, named by its text
    {G::None, false, nullptr},                                                      // 55
};

// The range check sits here, so ids may come in unchecked: -1 and 56 (Count) give null, and 55 is
// the last row. The table is static, so the pointer stays valid.
const ParamInfo* Info(int id)
{
    if (id < 0 || id >= P::Count)
        return nullptr;
    return &kParams[id];
}

bool IsGroup(int id, G group)
{
    const ParamInfo* info = Info(id);
    return info && info->group == group;
}

// Field addresses by id; null for ids of another group or place. Type,
// DitherMode and Frequency are stored in other types and handled apart.
QString* SettingString(CutSetting& s, int id)
{
    switch (id)
    {
    case P::Name:
        return &s.name;
    case P::LinkPath:
        return &s.LinkPath;
    default:
        return nullptr;
    }
}

// Null does not mean that the id is bad: for a Bool id of a sub-layer it sends the accessors on to
// SubBool.
bool* SettingBool(CutSetting& s, int id)
{
    switch (id)
    {
    case P::Frame:
        return &s.frame;
    case P::DoOutput:
        return &s.doOutput;
    case P::Hide:
        return &s.hide;
    case P::Negative:
        return &s.negative;
    case P::PassThrough:
        return &s.passThrough;
    case P::UsePen:
        return &s.usePen;
    default:
        return nullptr;
    }
}

// Type is an Int id too but gives null here, because it is stored as an enum. The accessors deal
// with it before they call this.
qint32* SubInt(CutSubLayer& l, int id)
{
    switch (id)
    {
    case P::ScanOpt:
        return &l.scanOpt;
    case P::NumPasses:
        return &l.numPasses;
    case P::LeadStyle:
        return &l.leadStyle;
    default:
        return nullptr;
    }
}

// Frequency (52) gives null although its group is Float: the field is an integer, so a float
// address cannot serve it, and the accessors convert it earlier. Dpi gives null as well, being a
// field of the setting.
float* SubFloat(CutSubLayer& l, int id)
{
    switch (id)
    {
    case P::MinPower:
        return &l.minPower;
    case P::MaxPower:
        return &l.maxPower;
    case P::MinPower2:
        return &l.minPower2;
    case P::MaxPower2:
        return &l.maxPower2;
    case P::Speed:
        return &l.speed;
    case P::Kerf:
        return &l.kerf;
    case P::ZOffset:
        return &l.zOffset;
    case P::UOffset:
        return &l.uOffset;
    case P::Overcut:
        return &l.overcut;
    case P::OverscanPercent:
        return &l.overscanPercent;
    case P::DotWidth:
        return &l.dotWidth;
    case P::ZPerPass:
        return &l.zPerPass;
    case P::AnglePerPass:
        return &l.anglePerPass;
    case P::Interval:
        return &l.interval;
    case P::Angle:
        return &l.angle;
    case P::LeadAngle:
        return &l.leadAngle;
    case P::LeadLength:
        return &l.leadLength;
    case P::QPulseWidth:
        return &l.QPulseWidth;
    default:
        return nullptr;
    }
}

// Reached only after SettingBool has answered null. A new sub-layer flag needs a case here as well
// as its table row; with the row alone the group test passes, but the accessors still answer
// false.
bool* SubBool(CutSubLayer& l, int id)
{
    switch (id)
    {
    case P::DefaultPower1:
        return &l.defaultPower1;
    case P::DefaultPower2:
        return &l.defaultPower2;
    case P::DefaultSpeed:
        return &l.defaultSpeed;
    case P::RunBlower:
        return &l.runBlower;
    case P::AutoBlower:
        return &l.autoBlower;
    case P::Bidir:
        return &l.bidir;
    case P::CrossHatch:
        return &l.crossHatch;
    case P::Overscan:
        return &l.overscan;
    case P::UseDotCorrection:
        return &l.useDotCorrection;
    case P::FloodFill:
        return &l.floodFill;
    case P::EnableLaser1:
        return &l.enableLaser1;
    case P::EnableLaser2:
        return &l.enableLaser2;
    case P::AutoRotate:
        return &l.autoRotate;
    case P::LeadIn:
        return &l.leadIn;
    case P::LeadOut:
        return &l.leadOut;
    default:
        return nullptr;
    }
}

// With two sub-layers, 0 and 1 pass while 2 and -1 do not. This must run before the list is
// indexed, since neither at() nor operator[] of QList accepts an index outside the list.
bool ValidSubLayer(const CutSetting& s, int subLayer)
{
    return subLayer >= 0 && subLayer < s.SubLayerCount();
}

// Read access without unsharing the list; the field helpers take a writable
// reference, but reads never write through it.
CutSubLayer& ReadSubLayer(const CutSetting& s, int subLayer)
{
    return const_cast<CutSubLayer&>(s.SubLayersConst().at(subLayer));
}

// Turns the float that carries the frequency into the stored integer, for example 20000.7 into
// 20000 and -2.9 into -2.
qint32 FrequencyFromFloat(float value)
{
    // NaN has to go first: both comparisons below are false for it, so it would reach the
    // undefined conversion.
    if (std::isnan(value))
        return 0;
    // Both limits are exact floats; converting beyond them is undefined.
    constexpr float lo = -2147483648.0f;
    // One more than the largest qint32, since 2147483647 itself has no exact float. The next float
    // below is 2147483520, which still converts.
    constexpr float hi = 2147483648.0f;
    if (value <= lo)
        return std::numeric_limits<qint32>::min();
    if (value >= hi)
        return std::numeric_limits<qint32>::max();
    return qint32(value); // truncates towards zero
}
} // namespace

CutParamGroup CutSettingParamGroup(int id)
{
    const ParamInfo* info = Info(id);
    return info ? info->group : G::None;
}

// False also covers bad ids and markers, so it does not prove that the field is on the setting.
bool CutSettingParamOnSubLayer(int id)
{
    const ParamInfo* info = Info(id);
    return info && info->onSubLayer;
}

QString CutSettingParamStepName(int id, const QString& newText)
{
    // Settled before the table is asked, because row 54 has no name and would lead to the
    // fallback.
    if (id == P::LinkPath)
        return newText.isEmpty() ? QCoreApplication::translate("QObject", "Unlink from cut library")
                                 : QCoreApplication::translate("QObject", "Link with cut library");
    const ParamInfo* info = Info(id);
    if (!info || !info->stepName)
        return QCoreApplication::translate("QObject", "Set cut ???");
    return QCoreApplication::translate("QObject", info->stepName);
}

bool GetCutSettingParam(const CutSetting& setting, int id, int, QString& value)
{
    // The const_cast lets the helper be shared with the writer; here the address is only read
    // through. Null also turns away ids of other groups, since the helper knows just the two text
    // ids.
    const QString* field = SettingString(const_cast<CutSetting&>(setting), id);
    if (!field)
        return false;
    value = *field;
    return true;
}

// Three stages, each able to end the call: the group test, the ids stored on the setting, then the
// sub-layer. Setting ids are answered before the index is checked, so GlobalRepeat can be read
// with an index of -1. The output is written only on the way to true.
bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, qint32& value)
{
    if (!IsGroup(id, G::Int))
        return false;
    if (id == P::GlobalRepeat)
    {
        value = setting.globalRepeat;
        return true;
    }
    if (id == P::DitherMode)
    {
        value = qint32(setting.ditherMode);
        return true;
    }
    if (!ValidSubLayer(setting, subLayer))
        return false;
    CutSubLayer& sub = ReadSubLayer(setting, subLayer);
    // Must come before SubInt, which has no case for Type.
    if (id == P::Type)
    {
        value = qint32(sub.type);
        return true;
    }
    const qint32* field = SubInt(sub, id);
    if (!field)
        return false;
    value = *field;
    return true;
}

bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, float& value)
{
    if (!IsGroup(id, G::Float))
        return false;
    if (id == P::Dpi)
    {
        value = setting.dpi;
        return true;
    }
    if (!ValidSubLayer(setting, subLayer))
        return false;
    CutSubLayer& sub = ReadSubLayer(setting, subLayer);
    if (id == P::Frequency)
    {
        // A float holds every integer exactly only up to 16777216, so a larger frequency can come
        // out rounded: 16777217 reads as 16777216, and writing that back stores the rounded
        // number.
        value = float(sub.frequency);
        return true;
    }
    const float* field = SubFloat(sub, id);
    if (!field)
        return false;
    value = *field;
    return true;
}

bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, bool& value)
{
    if (!IsGroup(id, G::Bool))
        return false;
    // The address helper separates the two places: a setting flag is answered whatever the index
    // is, and null leads on to the sub-layer.
    if (const bool* field = SettingBool(const_cast<CutSetting&>(setting), id))
    {
        value = *field;
        return true;
    }
    if (!ValidSubLayer(setting, subLayer))
        return false;
    CutSubLayer& sub = ReadSubLayer(setting, subLayer);
    const bool* field = SubBool(sub, id);
    if (!field)
        return false;
    value = *field;
    return true;
}

bool SetCutSettingParam(CutSetting& setting, int id, int, const QString& value)
{
    QString* field = SettingString(setting, id);
    if (!field)
        return false;
    *field = value;
    // Only the link raises the flag, and it does so even when the new path equals the old one; a
    // new name leaves the flag as it is.
    if (id == P::LinkPath)
        setting.changed = true;
    return true;
}

// Mirrors the integer reader but takes the sub-layer from the writable list. The number is stored
// as given, so limits are the caller's business, and for Type and DitherMode it has to be the
// value of an existing enumerator.
bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, qint32 value)
{
    if (!IsGroup(id, G::Int))
        return false;
    if (id == P::GlobalRepeat)
    {
        setting.globalRepeat = value;
        return true;
    }
    if (id == P::DitherMode)
    {
        setting.ditherMode = ::DitherMode(value);
        return true;
    }
    if (!ValidSubLayer(setting, subLayer))
        return false;
    // The writable list is asked for only once the group and the index are accepted, so a call
    // refused for either does not touch it.
    CutSubLayer& sub = setting.SubLayers()[subLayer];
    if (id == P::Type)
    {
        sub.type = CutType(value);
        return true;
    }
    qint32* field = SubInt(sub, id);
    if (!field)
        return false;
    *field = value;
    return true;
}

// A NaN is stored as given, except in Frequency. The field then shows up in each later comparison,
// because DiffParams compares floats with != and a NaN is unequal even to itself.
bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, float value)
{
    if (!IsGroup(id, G::Float))
        return false;
    if (id == P::Dpi)
    {
        setting.dpi = value;
        return true;
    }
    if (!ValidSubLayer(setting, subLayer))
        return false;
    CutSubLayer& sub = setting.SubLayers()[subLayer];
    if (id == P::Frequency)
    {
        sub.frequency = FrequencyFromFloat(value);
        return true;
    }
    float* field = SubFloat(sub, id);
    if (!field)
        return false;
    *field = value;
    return true;
}

bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, bool value)
{
    if (!IsGroup(id, G::Bool))
        return false;
    // Hide or UsePen can be set with any index, while LeadIn needs an existing sub-layer.
    if (bool* field = SettingBool(setting, id))
    {
        *field = value;
        return true;
    }
    if (!ValidSubLayer(setting, subLayer))
        return false;
    CutSubLayer& sub = setting.SubLayers()[subLayer];
    bool* field = SubBool(sub, id);
    if (!field)
        return false;
    *field = value;
    return true;
}

// Compares the setting's fields first, then the sub-layers by position. With minPower changed on
// sub-layers 0 and 1 the result is 2, 2. If suboutput also differs on sub-layer 1, that
// sub-layer's own list starts with 46 and is reduced to a flag, so the result is 46, 2, with the 2
// coming from sub-layer 0.
QList<int> CutSetting::DiffParams(const CutSetting& other) const
{
    const CutSetting& self = *this;
    QList<int> out;
    bool otherChanged = false;

    if (self.LinkPath != other.LinkPath)
        out.append(P::LinkPath);
    if (self.name != other.name)
        out.append(P::Name);
    if (self.tabsEnabled != other.tabsEnabled)
        out.append(P::TabsEnabled);
    if (self.manualTabs != other.manualTabs)
        out.append(P::ManualTabs);
    // A request is a one-sided event, not a difference of values.
    if (self.clearTabsRequest)
        out.append(P::ClearTabs);
    // Eight fields share this one marker, so the list tells that some tab value changed but not
    // which.
    if (self.tabSize != other.tabSize || self.tabCount != other.tabCount ||
        self.tabCountMax != other.tabCountMax || self.limitMaxTabs != other.limitMaxTabs ||
        self.tabSpacing != other.tabSpacing || self.skipInnerTabs != other.skipInnerTabs ||
        self.tabsUseSpacing != other.tabsUseSpacing || self.tabCutPower != other.tabCutPower)
        out.append(P::TabParams);

    if (self.doOutput != other.doOutput)
        out.append(P::DoOutput);
    if (self.frame != other.frame)
        out.append(P::Frame);
    if (self.hide != other.hide)
        out.append(P::Hide);
    if (self.globalRepeat != other.globalRepeat)
        out.append(P::GlobalRepeat);

    if (self.negative != other.negative)
        out.append(P::Negative);
    if (self.passThrough != other.passThrough)
        out.append(P::PassThrough);
    if (self.ditherMode != other.ditherMode)
        out.append(P::DitherMode);
    if (self.dpi != other.dpi)
        out.append(P::Dpi);
    if (self.usePen != other.usePen)
        out.append(P::UsePen);

    const QList<CutSubLayer>& mine = self.SubLayersConst();
    const QList<CutSubLayer>& theirs = other.SubLayersConst();
    // Pairing by position needs equal counts. Otherwise no sub-layer is compared; with one against
    // two, the list gets 55 at the end and 46 at the front.
    if (mine.size() == theirs.size())
    {
        for (qsizetype i = 0; i < mine.size(); ++i)
        {
            const QList<int> sub = mine.at(i).DiffParams(theirs.at(i));
            // The empty test must stand before first(), which needs an element. A list that starts
            // with OtherChanged is replaced by the flag and its other ids are dropped; one with
            // the marker further back, such as 2, 46, is appended whole.
            if (!sub.isEmpty() && sub.first() == P::OtherChanged)
                otherChanged = true;
            else
                out.append(sub);
        }
    }
    else
    {
        out.append(P::SubLayerCount);
        otherChanged = true;
    }

    // Runs last because it also reports what the sub-layers left in otherChanged, and puts the
    // marker ahead of the ids already collected.
    if (self.cleanupPass != other.cleanupPass || self.linkDPItoInterval != other.linkDPItoInterval ||
        self.cellsPerInch != other.cellsPerInch || self.halftoneAngle != other.halftoneAngle || otherChanged)
        out.prepend(P::OtherChanged);
    return out;
}

// Lists changed fields by id and gathers those without one into a leading OtherChanged. With type,
// speed and perforate different the result is 46, 0, 8. CutSetting::ReadXml takes an empty list as
// "nothing but defaults", so a field left out of this method would go unnoticed there too.
QList<int> CutSubLayer::DiffParams(const CutSubLayer& b) const
{
    const CutSubLayer& a = *this;
    QList<int> out;
    bool other = a.suboutput != b.suboutput;
    auto add = [&out](bool differs, int id)
    {
        if (differs)
            out.append(id);
    };

    // The list is still empty here, so Type leads the ids that follow; only OtherChanged is put in
    // front of it later.
    if (a.type != b.type)
        out.prepend(P::Type);

    add(a.minPower != b.minPower, P::MinPower);
    add(a.maxPower != b.maxPower, P::MaxPower);
    add(a.minPower2 != b.minPower2, P::MinPower2);
    add(a.maxPower2 != b.maxPower2, P::MaxPower2);
    add(a.speed != b.speed, P::Speed);
    add(a.kerf != b.kerf, P::Kerf);
    add(a.zOffset != b.zOffset, P::ZOffset);
    add(a.uOffset != b.uOffset, P::UOffset);
    add(a.defaultSpeed != b.defaultSpeed, P::DefaultSpeed);
    add(a.defaultPower1 != b.defaultPower1, P::DefaultPower1);
    add(a.defaultPower2 != b.defaultPower2, P::DefaultPower2);
    add(a.enableLaser1 != b.enableLaser1, P::EnableLaser1);
    add(a.enableLaser2 != b.enableLaser2, P::EnableLaser2);

    other = other || a.perforate != b.perforate || a.perfLen != b.perfLen || a.perfSkip != b.perfSkip ||
            a.dotMode != b.dotMode || a.dotTime != b.dotTime || a.dotSpacing != b.dotSpacing;

    add(a.runBlower != b.runBlower, P::RunBlower);
    add(a.autoBlower != b.autoBlower, P::AutoBlower);

    other = other || a.blowerSpeedOverride != b.blowerSpeedOverride ||
            a.blowerSpeedPercent != b.blowerSpeedPercent;

    add(a.overcut != b.overcut, P::Overcut);

    other = other || a.rampLength != b.rampLength || a.rampOuter != b.rampOuter;

    add(a.leadIn != b.leadIn, P::LeadIn);
    add(a.leadOut != b.leadOut, P::LeadOut);
    add(a.leadLength != b.leadLength, P::LeadLength);
    add(a.leadAngle != b.leadAngle, P::LeadAngle);
    add(a.leadStyle != b.leadStyle, P::LeadStyle);
    add(a.numPasses != b.numPasses, P::NumPasses);
    add(a.zPerPass != b.zPerPass, P::ZPerPass);
    add(a.anglePerPass != b.anglePerPass, P::AnglePerPass);
    add(a.bidir != b.bidir, P::Bidir);
    add(a.crossHatch != b.crossHatch, P::CrossHatch);
    add(a.scanOpt != b.scanOpt, P::ScanOpt);
    add(a.interval != b.interval, P::Interval);
    add(a.angle != b.angle, P::Angle);
    add(a.autoRotate != b.autoRotate, P::AutoRotate);
    add(a.overscan != b.overscan, P::Overscan);
    add(a.overscanPercent != b.overscanPercent, P::OverscanPercent);

    // These have no id of their own and are reported in place.
    add(a.dccValue != b.dccValue, P::OtherChanged);
    add(a.dotWidth != b.dotWidth, P::DotWidth);
    add(a.useDotCorrection != b.useDotCorrection, P::UseDotCorrection);
    add(a.isCleanup != b.isCleanup, P::OtherChanged);
    add(a.floodFill != b.floodFill, P::FloodFill);

    other = other || a.enableCutThroughStart != b.enableCutThroughStart ||
            a.enableCutThroughEnd != b.enableCutThroughEnd || a.startDelay != b.startDelay ||
            a.endDelay != b.endDelay || a.throughPower != b.throughPower ||
            a.throughPower2 != b.throughPower2;

    // Compared as stored integers, so two frequencies that read as the same float can still differ
    // here.
    add(a.frequency != b.frequency, P::Frequency);

    other =
        other || a.overrideFrequency != b.overrideFrequency || a.PPI != b.PPI || a.enablePPI != b.enablePPI;

    add(a.QPulseWidth != b.QPulseWidth, P::QPulseWidth);

    other = other || a.LaserOn_TC != b.LaserOn_TC || a.LaserOff_TC != b.LaserOff_TC || a.End_TC != b.End_TC ||
            a.Polygon_TC != b.Polygon_TC || a.JumpSpeed != b.JumpSpeed || a.MinJumpDelay != b.MinJumpDelay ||
            a.MaxJumpDelay != b.MaxJumpDelay || a.JumpDistLimit != b.JumpDistLimit ||
            a.wobbleStep != b.wobbleStep || a.wobbleSize != b.wobbleSize ||
            a.wobbleEnable != b.wobbleEnable || a.useAltSource != b.useAltSource ||
            a.OverrideGalvoTimings != b.OverrideGalvoTimings;

    // The setting has a flag of this name too, reported under the same id, so a 50 in the
    // setting's list may come from either place.
    add(a.tabsEnabled != b.tabsEnabled, P::TabsEnabled);

    // Has to be the last step: CutSetting::DiffParams looks for this marker in the first place
    // only, and a later prepend would push it back.
    if (other || a.subname != b.subname || a.forceConstantPower != b.forceConstantPower)
        out.prepend(P::OtherChanged);
    return out;
}
