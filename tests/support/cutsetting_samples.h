#pragma once

// Shared by the saved-form tests: every saved field of a layer setting,
// listed here on its own (not taken from the code under test), a way to give
// each one a value other than its default, and a field-by-field comparison.

#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QString>
#include <QStringList>
#include <QTest>

// X(kind, field): every saved sub-layer field except "type" and the lead
// group, which only survives on line sub-layers.
#define KW_SAMPLE_SUB_FIELDS(X)                                                                              \
    X(Bool, suboutput)                                                                                       \
    X(Float, minPower) X(Float, maxPower) X(Float, minPower2) X(Float, maxPower2) X(Bool, enableLaser1)      \
        X(Bool, enableLaser2) X(Bool, defaultPower1) X(Bool, defaultPower2) X(Bool, defaultSpeed)            \
            X(Int, frequency) X(Bool, overrideFrequency) X(Float, speed) X(Float, kerf) X(Float, zOffset) X( \
                Float, uOffset) X(Int, numPasses) X(Float, zPerPass) X(Float, startDelay) X(Float, endDelay) \
                X(Float, throughPower) X(Float, throughPower2) X(Bool, enableCutThroughStart)                \
                    X(Bool, enableCutThroughEnd) X(Bool, perforate) X(Float, perfLen) X(Float, perfSkip) X(  \
                        Bool, dotMode) X(Float, dotTime) X(Float, dotSpacing) X(Int, PPI) X(Bool, enablePPI) \
                        X(Bool, runBlower) X(Bool, autoBlower) X(Bool, blowerSpeedOverride)                  \
                            X(Float, blowerSpeedPercent) X(Float, overcut) X(Float, rampLength)              \
                                X(Bool, rampOuter) X(Bool, bidir) X(Bool, crossHatch)                        \
                                    X(Bool, floodFill) X(Bool, autoRotate) X(ScanOpt, scanOpt)               \
                                        X(Float, interval) X(Float, angle) X(Float, anglePerPass) X(         \
                                            Float, dotWidth) X(Bool, useDotCorrection) X(Bool, isCleanup)    \
                                            X(Bool, overscan) X(Float, overscanPercent) X(Float, dccValue)   \
                                                X(Float, QPulseWidth) X(Int, LaserOn_TC) X(Int, LaserOff_TC) \
                                                    X(Int, End_TC) X(Int, Polygon_TC) X(Float, JumpSpeed)    \
                                                        X(Int, MinJumpDelay) X(Int, MaxJumpDelay)            \
                                                            X(Float, JumpDistLimit) X(Float, wobbleStep)     \
                                                                X(Float, wobbleSize) X(Bool, wobbleEnable)   \
                                                                    X(Bool, OverrideGalvoTimings)            \
                                                                        X(Bool, useAltSource)                \
                                                                            X(Bool, tabsEnabled) X(String,   \
                                                                                                   subname)  \
                                                                                X(Bool, forceConstantPower)

#define KW_SAMPLE_LEAD_FIELDS(X)                                                                             \
    X(Bool, leadIn) X(Bool, leadOut) X(Float, leadLength) X(Float, leadAngle) X(LeadStyle, leadStyle)

// Saved setting fields of every layer that is neither a tool nor an image.
#define KW_SAMPLE_SETTING_FIELDS(X)                                                                          \
    X(String, LinkPath)                                                                                      \
    X(String, name) X(Int, priority) X(Int, globalRepeat) X(Bool, doOutput) X(Bool, hide)                    \
        X(Bool, manualTabs) X(Float, tabSize) X(Bool, tabsUseSpacing) X(Int, tabCount) X(Int, tabCountMax)   \
            X(Bool, limitMaxTabs) X(Float, tabSpacing) X(Bool, skipInnerTabs) X(Float, tabCutPower)          \
                X(Float, cellsPerInch) X(Float, halftoneAngle) X(Bool, usePen)

// Saved only for image layers.
#define KW_SAMPLE_IMAGE_FIELDS(X)                                                                            \
    X(Bool, negative)                                                                                        \
    X(Bool, passThrough) X(Dither, ditherMode) X(Bool, cleanupPass) X(Float, dpi) X(Bool, linkDPItoInterval)

namespace samples
{
// A default setting shaped like a layer of the global lists: the table's
// record of `index` and the name "Cnn".
inline CutSetting LayerSetting(int index, CutType type = CutType_Line)
{
    CutSetting s;
    s.SetLayer(GetLayerColor(index));
    s.name = QString::asprintf("C%02d", index);
    s.SubLayers().first().type = type;
    return s;
}

// Values chosen to be exact in binary and short in decimal, so that they
// also survive the 6-digit text of the XML form.
struct Changer
{
    int seed = 0;
    int n = 0;

    void Bool(bool& v) { v = !v, ++n; }
    void Int(qint32& v) { v = 1000 + 100 * seed + n++; }
    void Float(float& v) { v = 1000.5f + 100.0f * float(seed) + 0.25f * float(n++); }
    void String(QString& v) { v = QStringLiteral("s%1 <&\"'> %2").arg(seed).arg(n++); }
    void ScanOpt(qint32& v) { v = seed % 2, ++n; }
    void LeadStyle(qint32& v) { v = 0, ++n; }
    void Dither(DitherMode& v) { v = DitherMode((7 + seed) % DitherMode_Count), ++n; }
};

inline void ChangeSubLayer(CutSubLayer& sub, int seed, bool leads)
{
    Changer c{seed};
#define KW_CHANGE(kind, field) c.kind(sub.field);
    KW_SAMPLE_SUB_FIELDS(KW_CHANGE)
    if (leads)
    {
        KW_SAMPLE_LEAD_FIELDS(KW_CHANGE)
    }
#undef KW_CHANGE
}

inline void ChangeSetting(CutSetting& s, int seed, bool image)
{
    Changer c{seed};
#define KW_CHANGE(kind, field) c.kind(s.field);
    KW_SAMPLE_SETTING_FIELDS(KW_CHANGE)
    if (image)
    {
        KW_SAMPLE_IMAGE_FIELDS(KW_CHANGE)
    }
#undef KW_CHANGE
}

// A NaN compares equal to a NaN here: the question is whether it survived.
inline bool Same(float a, float b)
{
    return a == b || (a != a && b != b);
}
template <typename T> bool Same(const T& a, const T& b)
{
    return a == b;
}

// Names of the saved fields in which the two differ.
inline QStringList SubLayerDiffs(const CutSubLayer& a, const CutSubLayer& b)
{
    QStringList diffs;
    if (a.type != b.type)
        diffs << QStringLiteral("type");
#define KW_DIFF(kind, field)                                                                                 \
    if (!Same(a.field, b.field))                                                                             \
        diffs << QStringLiteral(#field);
    KW_SAMPLE_SUB_FIELDS(KW_DIFF)
    KW_SAMPLE_LEAD_FIELDS(KW_DIFF)
#undef KW_DIFF
    return diffs;
}

inline QStringList SettingDiffs(const CutSetting& a, const CutSetting& b)
{
    QStringList diffs;
#define KW_DIFF(kind, field)                                                                                 \
    if (!Same(a.field, b.field))                                                                             \
        diffs << QStringLiteral(#field);
    KW_SAMPLE_SETTING_FIELDS(KW_DIFF)
    KW_SAMPLE_IMAGE_FIELDS(KW_DIFF)
    KW_DIFF(Bool, frame)
#undef KW_DIFF
    if (a.SubLayerCount() != b.SubLayerCount())
    {
        diffs << QStringLiteral("SubLayerCount");
        return diffs;
    }
    for (int i = 0; i < a.SubLayerCount(); ++i)
    {
        for (const QString& d : SubLayerDiffs(a.SubLayersConst().at(i), b.SubLayersConst().at(i)))
            diffs << QStringLiteral("sub%1.%2").arg(i).arg(d);
    }
    return diffs;
}

inline int CountSubFields(bool leads)
{
    int n = 0;
#define KW_COUNT(kind, field) ++n;
    KW_SAMPLE_SUB_FIELDS(KW_COUNT)
    if (leads)
    {
        KW_SAMPLE_LEAD_FIELDS(KW_COUNT)
    }
#undef KW_COUNT
    return n;
}

// A layer setting with every saved field changed: the first sub-layer of
// `firstType` and two more, a line (leads included) and an offset fill.
inline CutSetting FullyChanged(CutType firstType)
{
    CutSetting s;
    const bool image = firstType == CutType_Image;
    ChangeSetting(s, 0, image);
    s.frame = true; // a non-tool layer always reads back with frame on
    CutSubLayer& first = s.SubLayers().first();
    first.type = firstType;
    ChangeSubLayer(first, 1, firstType == CutType_Line);
    CutSubLayer line;
    line.type = CutType_Line;
    ChangeSubLayer(line, 2, true);
    CutSubLayer offset;
    offset.type = CutType_OffsetFill;
    ChangeSubLayer(offset, 3, false);
    s.SubLayers().append(line);
    s.SubLayers().append(offset);
    return s;
}

// The `firstType` column and rows of the full round trips of both forms.
inline void AddFirstTypeRows()
{
    QTest::addColumn<int>("firstType");
    QTest::newRow("line") << int(CutType_Line);
    QTest::newRow("fill") << int(CutType_Fill);
    QTest::newRow("offset") << int(CutType_OffsetFill);
    QTest::newRow("image") << int(CutType_Image);
}
} // namespace samples
