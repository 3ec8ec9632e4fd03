#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class CutSetting;
struct CutSubLayer;

// Numbers of the layer settings that the layer list, the quick panel and the
// settings dialog change one at a time. The values are fixed: they travel in
// difference lists and undo steps.
struct CutSettingParam
{
    enum Id : qint32
    {
        Type = 0,
        Name = 1,
        MinPower = 2,
        MaxPower = 3,
        DefaultPower1 = 4,
        MinPower2 = 5,
        MaxPower2 = 6,
        DefaultPower2 = 7,
        Speed = 8,
        DefaultSpeed = 9,
        Kerf = 10,
        ZOffset = 11,
        UOffset = 12,
        Overcut = 13,
        ScanOpt = 14,
        GlobalRepeat = 15,
        Frame = 16,
        DoOutput = 17,
        Hide = 18,
        RunBlower = 19,
        AutoBlower = 20,
        Bidir = 21,
        CrossHatch = 22,
        Overscan = 23,
        OverscanPercent = 24,
        DotWidth = 25,
        UseDotCorrection = 26,
        // 27 is not assigned.
        FloodFill = 28,
        EnableLaser1 = 29,
        EnableLaser2 = 30,
        NumPasses = 31,
        ZPerPass = 32,
        AnglePerPass = 33,
        AutoRotate = 34,
        Interval = 35,
        Angle = 36,
        Negative = 37,
        PassThrough = 38,
        DitherMode = 39,
        Dpi = 40,
        LeadIn = 41,
        LeadOut = 42,
        LeadAngle = 43,
        LeadLength = 44,
        LeadStyle = 45,
        // Markers: only found in difference lists, no step changes them.
        OtherChanged = 46, // a field without an id of its own differs
        ManualTabs = 47,
        TabParams = 48, // a tab parameter differs
        ClearTabs = 49, // the first setting carries a clear-all-tabs request
        TabsEnabled = 50,
        UsePen = 51,
        Frequency = 52, // an integer field, carried as a float
        QPulseWidth = 53,
        LinkPath = 54,
        SubLayerCount = 55, // marker: the numbers of sub-layers differ
        Count = 56,
    };
};

// The value type through which a parameter is read and written.
enum class CutParamGroup
{
    None, // unassigned ids and markers
    String,
    Int,
    Float,
    Bool,
};

CutParamGroup CutSettingParamGroup(int id);
// True for the ids whose field lives on a sub-layer rather than on the setting.
bool CutSettingParamOnSubLayer(int id);
// The translated undo-step name of an id. LinkPath depends on the new text:
// linking with a non-empty one, unlinking with an empty one.
QString CutSettingParamStepName(int id, const QString& newText = QString());

// Reads and writes one parameter. A sub-layer field uses sub-layer `subLayer`;
// setting fields ignore it. They answer false and leave everything alone when
// the id is not of the accessor's group or the sub-layer does not exist.
// Frequency reads as a float and is stored truncated towards zero, held to the
// integer range (NaN stores 0). Writing LinkPath raises the setting's
// `changed` flag.
bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, QString& value);
bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, qint32& value);
bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, float& value);
bool GetCutSettingParam(const CutSetting& setting, int id, int subLayer, bool& value);
bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, const QString& value);
bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, qint32 value);
bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, float value);
bool SetCutSettingParam(CutSetting& setting, int id, int subLayer, bool value);

// CutSetting::DiffParams and CutSubLayer::DiffParams (defined with the ids):
// floats compare exactly (a NaN differs from everything); an id may occur
// once per sub-layer, and the list does not say which one.
