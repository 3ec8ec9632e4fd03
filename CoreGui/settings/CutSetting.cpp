/*
 * Builds, copies, resets and queries the laser settings of one layer, and follows its link into
 * the material library. Copying centres on one routine that moves the settings and the sub-layer
 * list; the copy constructor, assignment and single-sub-layer copy add the name, priority and
 * layer record around it. The sub-layer list is implicitly shared between copies, so code that
 * edits it goes through the detaching accessor while the const queries read it directly. Queries
 * take the first sub-layer without a check, which is why each path that replaces the list puts at
 * least one element in it. A layer record is deleted here only when its own flag marks it as
 * private.
 */
#include "CoreGui/settings/CutSetting.h"

#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/settings/CutLibraryLink.h"

#include <QCoreApplication>

namespace
{
// Indexed directly by DitherMode, so the order must follow the enum. A mode added to the enum
// without a name here would leave a null pointer at the end.
const char* const kDitherModeNames[DitherMode_Count] = {
    "Threshold", "Ordered",   "Atkinson", "Dithered",  "Stucki",   "Jarvis",   "Newsprint",
    "Halftone",  "Sketch",    "Grayscale", "3DSlice",  "Dot Mode", "Hacktone",
};

// Shared by the query and the advance below, so that both agree on which sub-layers rotate.
bool AdvancesAngle(const CutSubLayer& sub)
{
    // A NaN step compares unequal to 0 and so counts as a step.
    return sub.type == CutType_Fill && sub.autoRotate && sub.suboutput && sub.anglePerPass != 0.0f;
}
} // namespace

QString CutTypeFileName(qint32 type)
{
    switch (type)
    {
    case CutType_Line:
    case CutType_Fill:
    case CutType_OffsetFill:
    case CutType_Image:
    case CutType_Tool:
        return StaticTables::CutTypeName(type);
    default:
        // The legacy combined type 3 is never written under a name of its own.
        return StaticTables::CutTypeName(-1);
    }
}

// The context and the "type of cut" remark are part of the lookup key in the translation files;
// changing either makes the text fall back to English.
QString CutTypeDisplayName(qint32 type)
{
    switch (type)
    {
    case CutType_Line:
        return QCoreApplication::translate("QObject", "Line", "type of cut");
    case CutType_Fill:
        return QCoreApplication::translate("QObject", "Fill", "type of cut");
    case CutType_OffsetFill:
        return QCoreApplication::translate("QObject", "Offset Fill", "type of cut");
    case CutType_Image:
        return QCoreApplication::translate("QObject", "Image");
    case CutType_Tool:
        return QCoreApplication::translate("QObject", "Tool");
    default:
        return QString();
    }
}

QString DitherModeName(qint32 mode)
{
    // The mode can come from a file, so it is checked before it indexes the table: 12 gives
    // "Hacktone", 13 and -1 give an empty string.
    if (mode < 0 || mode >= DitherMode_Count)
        return QString();
    return QString::fromLatin1(kDitherModeNames[mode]);
}

DitherMode DitherModeFromName(const QString& name)
{
    for (int i = 0; i < DitherMode_Count; ++i)
    {
        if (name == QLatin1String(kDitherModeNames[i]))
            return DitherMode(i);
    }
    // An unknown name cannot be told apart from a real "Threshold" by the result.
    return DitherMode_Threshold;
}

QString CutSetting::DitherModeTooltip(qint32 mode)
{
    switch (mode)
    {
    case DitherMode_Threshold:
        // The %1 is filled in after translation, so a translated text has to keep the placeholder.
        return QCoreApplication::translate(
                   "QObject", "Threshold: simple black/white - use for outlines,\nor images dithered outside of %1.")
            .arg(QStringLiteral("Kerfwerks"));
    case DitherMode_Ordered:
        return QCoreApplication::translate("QObject",
                                           "Ordered: Good for cartoon or simple, unshaded\nimages. Good shading, but "
                                           "visibly patterned.",
                                           "ordered, as in regular / patterned");
    case DitherMode_Atkinson:
        return QCoreApplication::translate(
            "QObject", "Atkinson: A good 'in-between' mode for solid-color\n or smooth shaded images.");
    case DitherMode_Dithered:
        return QCoreApplication::translate(
            "QObject", "Dithered: Floyd-Steinberg diffusion dithering.\nGood choice for smooth shaded or photo images.");
    case DitherMode_Stucki:
        return QCoreApplication::translate("QObject",
                                           "Stucki: High quality dithering. Slightly faster than Jarvis\na good choice "
                                           "for smooth shaded or photo images.");
    case DitherMode_Jarvis:
        return QCoreApplication::translate(
            "QObject", "Jarvis: High quality dithering. Usually the best\nchoice for smooth shaded or photo images.");
    case DitherMode_Newsprint:
        return QCoreApplication::translate("QObject",
                                           "Newsprint: Emulates newspaper halftone. Good shading, but visibly\n"
                                           "patterned. Good for higher DPI settings, or Smoothie controllers.");
    case DitherMode_Halftone:
        return QCoreApplication::translate(
            "QObject", "Halftone: Good quality shading for high DPI.\nLike newsprint but with variable cell size.");
    case DitherMode_Sketch:
        return QCoreApplication::translate(
            "QObject", "Sketch: Useful for line drawings or handwriting - tries to detect edges.");
    case DitherMode_Grayscale:
        return QCoreApplication::translate("QObject",
                                           "With a CO2 laser, this is variable depth (3D), not shading.\nWith a diode "
                                           "this can give great shading, but is harder to use than dithering.");
    case DitherMode_3DSlice:
        return QCoreApplication::translate("QObject", "Used for deep engraving with a grayscale 3D Relief image");
    case DitherMode_DotMode:
        return QCoreApplication::translate("QObject",
                                           "Pause and fire the laser at constant power, but varying the time.\nSimilar "
                                           "to grayscale, slower, but excellent results.");
    case DitherMode_Hacktone:
        return QCoreApplication::translate("QObject", "HackTone: A new shading mode designed for CO2 lasers.");
    default:
        return QString();
    }
}

CutBase::~CutBase() = default;

// Decides by ownership what a copied setting points at. A table record is shared as the same
// pointer; a private one is duplicated, because two settings holding one owned record would both
// delete it. Null yields a fresh private record, so a copy always has a layer.
LayerRecord* CutSetting::LayerForCopy(const LayerRecord* other)
{
    if (!other)
    {
        auto* rec = new LayerRecord;
        rec->owned = true;
        return rec;
    }
    if (!other->owned)
        return const_cast<LayerRecord*>(other);
    // A private record travels as a private copy of its identity.
    auto* rec = new LayerRecord;
    // The two reference counts are not carried over; they start at 0 in the new record.
    rec->index = other->index;
    rec->color = other->color;
    rec->kind = other->kind;
    rec->owned = other->owned;
    rec->flag2 = other->flag2;
    rec->name = other->name;
    return rec;
}

CutSetting::CutSetting()
{
    // ResetDefaults does not touch the layer, so the private record has to be made here.
    layer = new LayerRecord;
    layer->owned = true;
    CutSubLayer sub;
    sub.type = CutType_Line;
    subLayers.append(sub);
    ResetDefaults();
}

// What CopyFrom and the lines after it do not set, such as the saved tabs, the link cache and
// refCount, starts from the member defaults instead of the other's values.
CutSetting::CutSetting(const CutSetting& other)
    : CutBase(other)
{
    CopyFrom(other, -1);
    name = other.name;
    layer = LayerForCopy(other.layer);
    priority = other.priority;
}

CutSetting& CutSetting::operator=(const CutSetting& other)
{
    // Without this, assigning a setting to itself would replace a private record with a new copy
    // whose counts are 0, and would mark the setting changed.
    if (this == &other)
        return *this;
    CopyFrom(other, -1);
    name = other.name;
    // The new record is made before SetLayer deletes the old one.
    SetLayer(LayerForCopy(other.layer));
    priority = other.priority;
    return *this;
}

CutSetting::~CutSetting()
{
    // The flag is read through the pointer, so a shared record must still exist when the setting
    // is destroyed.
    if (layer && layer->owned)
        delete layer;
}

void CutSetting::SetLayer(LayerRecord* record)
{
    // Setting the same private record again would otherwise delete it and then keep the dangling
    // pointer.
    if (record == layer)
        return;
    if (layer && layer->owned)
        delete layer;
    layer = record;
}

void CutSetting::CopyFrom(const CutSetting& src, int subLayer)
{
    LinkPath = src.LinkPath;
    // Set, not copied: the target counts as changed whatever the state of src.
    changed = true;
    frame = src.frame;
    doOutput = src.doOutput;
    hide = src.hide;
    globalRepeat = src.globalRepeat;

    // Whole-list copies keep sharing the storage until one side writes.
    if (subLayer == -1)
        subLayers = src.subLayers;
    else if (subLayer >= 0 && subLayer < src.subLayers.size())
        subLayers = QList<CutSubLayer>{src.subLayers.at(subLayer)};
    else
        subLayers = QList<CutSubLayer>{CutSubLayer()};

    // Replaces the live tab parameters only; the target's savedTabs stay as they were.
    SetLiveTabs(src.LiveTabs());
    cellsPerInch = src.cellsPerInch;
    halftoneAngle = src.halftoneAngle;
    negative = src.negative;
    passThrough = src.passThrough;
    ditherMode = src.ditherMode;
    cleanupPass = src.cleanupPass;
    dpi = src.dpi;
    linkDPItoInterval = src.linkDPItoInterval;
    usePen = src.usePen;
    needsNesting = src.needsNesting;
    source = src.source;
}

CutSetting* CutSetting::CopyWithSubLayer(int index) const
{
    auto* copy = new CutSetting;
    copy->CopyFrom(*this, index);
    copy->name = name;
    // The constructor has already given the copy a private record; SetLayer deletes it, where a
    // plain assignment would leak it.
    copy->SetLayer(LayerForCopy(layer));
    copy->subLayerIndex = index;
    copy->priority = priority;
    // CopyFrom brought over the flag of the whole layer. With tabs on sub-layer 0 only, a copy of
    // sub-layer 1 must end up with false.
    copy->tabsEnabled = copy->subLayers.first().tabsEnabled;
    return copy;
}

// Drops all further sub-layers but keeps the name, the layer record, the source pointer and the
// counts.
void CutSetting::ResetDefaults()
{
    changed = true;
    LinkPath.clear();
    subLayers = QList<CutSubLayer>{CutSubLayer()};
    SetLiveTabs(CutTabParams());
    savedTabs = CutTabParams();
    savedTabsValid = false;
    priority = 0;
    frame = true;
    doOutput = true;
    hide = false;
    globalRepeat = 1;
    cellsPerInch = 50.0f;
    halftoneAngle = 22.5f;
    negative = false;
    passThrough = false;
    ditherMode = DitherMode_Stucki;
    cleanupPass = false;
    // 254 dots per inch is a spacing of 25.4 / 254 = 0.1 mm, the same figure as the interval of a
    // default sub-layer.
    dpi = 254.0f;
    linkDPItoInterval = true;
    usePen = false;
    needsNesting = true;
}

// Edits the sub-layers in place, so their number, types, powers, speeds and passes survive. With
// keepSource the frequency, its override, the alternative source choice and globalRepeat survive
// too. The values repeat the member defaults of CutSubLayer, so a default changed there has to be
// changed here as well.
void CutSetting::ResetAdvancedSettings(bool keepSource)
{
    for (CutSubLayer& sub : SubLayers())
    {
        if (!keepSource)
        {
            sub.frequency = 20000;
            sub.overrideFrequency = false;
            sub.useAltSource = false;
        }
        sub.PPI = 200;
        sub.enablePPI = false;
        sub.blowerSpeedOverride = false;
        sub.blowerSpeedPercent = 100.0f;
        sub.overcut = 0.0f;
        sub.rampLength = 0.0f;
        sub.leadIn = false;
        sub.leadOut = false;
        sub.leadLength = 0.0f;
        sub.leadAngle = 0.0f;
        sub.bidir = true;
        sub.crossHatch = false;
        sub.floodFill = false;
        sub.scanOpt = 2;
        sub.angle = 0.0f;
        sub.kerf = 0.0f;
        sub.perforate = false;
        sub.forceConstantPower = false;
    }
    if (!keepSource)
        globalRepeat = 1;
    SetLiveTabs(CutTabParams());
    savedTabs = CutTabParams();
}

// The first sub-layer alone decides, as it does for IsImage.
bool CutSetting::IsTool() const
{
    return subLayers.first().type == CutType_Tool;
}

// Counts both kinds of fill, while HasScan accepts the plain one only. The legacy type 3 matches
// none of these queries, HasLine included.
bool CutSetting::HasFill() const
{
    for (const CutSubLayer& sub : subLayers)
        if (sub.type == CutType_Fill || sub.type == CutType_OffsetFill)
            return true;
    return false;
}

bool CutSetting::HasScan() const
{
    for (const CutSubLayer& sub : subLayers)
        if (sub.type == CutType_Fill)
            return true;
    return false;
}

bool CutSetting::HasOffsetFill() const
{
    for (const CutSubLayer& sub : subLayers)
        if (sub.type == CutType_OffsetFill)
            return true;
    return false;
}

bool CutSetting::HasLine() const
{
    for (const CutSubLayer& sub : subLayers)
        if (sub.type == CutType_Line)
            return true;
    return false;
}

bool CutSetting::IsImage() const
{
    return subLayers.first().type == CutType_Image;
}

// With several sub-layers this is the first one's speed, not a maximum or an average.
float CutSetting::GetSpeed() const
{
    return subLayers.first().speed;
}

QString CutSetting::GetTypeName() const
{
    return CutTypeFileName(subLayers.first().type);
}

bool CutSetting::AnySubLayerHasTabs() const
{
    for (const CutSubLayer& sub : subLayers)
        if (sub.tabsEnabled)
            return true;
    return false;
}

bool CutSetting::HasAutoRotateStep() const
{
    // A layer without output never rotates, whatever its sub-layers say.
    if (!doOutput)
        return false;
    for (const CutSubLayer& sub : subLayers)
        if (AdvancesAngle(sub))
            return true;
    return false;
}

// Detaching keeps writes through the reference out of other settings that share the storage.
// Callers must not leave the list empty.
QList<CutSubLayer>& CutSetting::SubLayers()
{
    subLayers.detach();
    return subLayers;
}

// Writes the flag of each sub-layer and the layer's own summary together, so the two agree.
void CutSetting::SetTabsEnabled(bool enabled)
{
    for (CutSubLayer& sub : SubLayers())
        sub.tabsEnabled = enabled;
    tabsEnabled = enabled;
}

// Brings the summary flag back in line after the flags of single sub-layers were edited.
void CutSetting::UpdateTabsEnabled()
{
    tabsEnabled = AnySubLayerHasTabs();
}

void CutSetting::SaveTabs(bool force)
{
    savedTabs = LiveTabs();
    // Must follow the copy above, which would overwrite it. The flag comes from the sub-layers,
    // not from the live summary; force stores true even when none of them has tabs.
    savedTabs.tabsEnabled = AnySubLayerHasTabs() || force;
    tabsDirty = true;
    savedTabsValid = true;
}

void CutSetting::ResetSavedTabs()
{
    savedTabs = CutTabParams();
    savedTabsValid = false;
}

bool CutSetting::ResolveLink()
{
    // Cleared first, so every failing return leaves null and linkedEntry is set exactly when the
    // result is true.
    linkedEntry = nullptr;
    if (LinkPath.isEmpty())
        return false;
    CutLibraryLookup* lookup = GetCutLibraryLookup();
    if (!lookup)
        return false;
    linkedEntry = lookup->FindEntry(LinkPath);
    if (!linkedEntry)
        return false;
    const CutSetting* entrySetting = lookup->EntrySetting(linkedEntry);
    if (entrySetting && !entrySetting->subLayers.isEmpty()
        && entrySetting->subLayers.first().type == subLayers.first().type)
        return true;
    // An entry of another kind is ignored, not an error.
    linkedEntry = nullptr;
    return false;
}

// Looks the link up anew on each call, so library changes take effect at once. Only one step is
// followed: a link held by the entry's own setting is not resolved. The caller does not own the
// result.
CutSetting* CutSetting::Effective()
{
    if (!ResolveLink())
        return this;
    // No null checks are needed, since ResolveLink succeeds only with a lookup installed and a
    // setting in the entry.
    return GetCutLibraryLookup()->EntrySetting(linkedEntry);
}

bool CutSetting::AdvanceAutoRotate()
{
    // Asking first avoids the detach in SubLayers() when nothing would move.
    if (!HasAutoRotateStep())
        return false;
    bool moved = false;
    for (CutSubLayer& sub : SubLayers())
    {
        if (AdvancesAngle(sub))
        {
            // Adds the rotation of all passes of one run: 3 passes with a step of 30 add 90, and a
            // second call makes it 180. The sum is not wrapped.
            sub.rotationOffset += float(sub.numPasses) * sub.anglePerPass;
            moved = true;
        }
    }
    return moved;
}
