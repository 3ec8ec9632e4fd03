// The document's option records in project files: "UIPrefs" and
// "AutoFeedPrefs".

#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace ProjectXml;

namespace
{
using UF = ValueField<UIPrefsRecord>;
constexpr UF kSelectionFields[] = {
    BoolField("Optimize_CutSelected", &UIPrefsRecord::Optimize_CutSelected),
    BoolField("Optimize_UseSelectedOrigin", &UIPrefsRecord::Optimize_UseSelectedOrigin),
};
constexpr UF kJobOriginFields[] = {
    IntField("CutOrigin", &UIPrefsRecord::CutOrigin),
    IntField("AlignH", &UIPrefsRecord::AlignH),
    IntField("AlignV", &UIPrefsRecord::AlignV),
};
constexpr UF kOptimizeFields[] = {
    IntField("Optimize_ByLayer", &UIPrefsRecord::Optimize_ByLayer),
    IntField("Optimize_ByGroup", &UIPrefsRecord::Optimize_ByGroup),
    IntField("Optimize_ByPriority", &UIPrefsRecord::Optimize_ByPriority),
    IntField("Optimize_WhichDirection", &UIPrefsRecord::Optimize_WhichDirection),
    BoolField("Optimize_InnerToOuter", &UIPrefsRecord::Optimize_InnerToOuter),
    BoolField("Optimize_ByDirection", &UIPrefsRecord::Optimize_ByDirection),
    BoolField("Optimize_ReduceTravel", &UIPrefsRecord::Optimize_ReduceTravel),
    BoolField("Optimize_HideBacklash", &UIPrefsRecord::Optimize_HideBacklash),
    BoolField("Optimize_ReduceDirChanges", &UIPrefsRecord::Optimize_ReduceDirChanges),
    BoolField("Optimize_ChooseCorners", &UIPrefsRecord::Optimize_ChooseCorners),
    BoolField("Optimize_AllowReverse", &UIPrefsRecord::Optimize_AllowReverse),
    BoolField("Optimize_RemoveOverlaps", &UIPrefsRecord::Optimize_RemoveOverlaps),
    BoolField("Optimize_OptimalEntryPoint", &UIPrefsRecord::Optimize_OptimalEntryPoint),
    FloatField("Optimize_OverlapDist", &UIPrefsRecord::Optimize_OverlapDist),
};

using AF = ValueField<AutoFeedPrefs>;
constexpr AF kFeederFlags[] = {
    BoolField("Feeder_Enable", &AutoFeedPrefs::Feeder_Enable),
    BoolField("Feeder_FeedFirst", &AutoFeedPrefs::Feeder_FeedFirst),
    BoolField("Feeder_FeedPause", &AutoFeedPrefs::Feeder_FeedPause),
    BoolField("Feeder_FeedDelay", &AutoFeedPrefs::Feeder_FeedDelay),
};
constexpr AF kFeederValues[] = {
    FloatField("Feeder_ManualDistance", &AutoFeedPrefs::Feeder_ManualDistance),
    FloatField("Feeder_DistanceAdjust", &AutoFeedPrefs::Feeder_DistanceAdjust),
    IntField("Feeder_RepeatCount", &AutoFeedPrefs::Feeder_RepeatCount),
};

const char* const kDistanceTypeNames[] = {"JOB_HEIGHT", "Y_LENGTH", "MANUAL"};
} // namespace

void UIPrefsRecord::WriteXml(QXmlStreamWriter& xml) const
{
    const AppPrefs* prefs = GetAppPrefs();
    const AppPrefs defaults;
    const AppPrefs& p = prefs ? *prefs : defaults;
    xml.writeStartElement(QStringLiteral("UIPrefs"));
    if (p.SaveSelectionPrefsToProject)
        WriteValueFields<UIPrefsRecord>(xml, *this, kSelectionFields);
    if (p.SaveJobOriginPrefsToProject)
        WriteValueFields<UIPrefsRecord>(xml, *this, kJobOriginFields);
    WriteValueFields<UIPrefsRecord>(xml, *this, kOptimizeFields);
    xml.writeEndElement();
}

void UIPrefsRecord::ReadXml(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement())
    {
        const QStringView name = xml.name();
        // The job origin starts from 0, not from the value held.
        qint32 value = 0;
        if (name == u"CutOrigin")
        {
            ReadIntValue(xml, value);
            SetCutOrigin(value);
        }
        else if (name == u"AlignH")
        {
            ReadIntValue(xml, value);
            SetAlignH(value);
        }
        else if (name == u"AlignV")
        {
            ReadIntValue(xml, value);
            SetAlignV(value);
        }
        else if (!ReadValueField<UIPrefsRecord>(xml, *this, kSelectionFields))
        {
            ReadValueField<UIPrefsRecord>(xml, *this, kOptimizeFields);
        }
        xml.skipCurrentElement();
    }
}

void AutoFeedPrefs::WriteXml(QXmlStreamWriter& xml) const
{
    xml.writeStartElement(QStringLiteral("AutoFeedPrefs"));
    WriteValueFields<AutoFeedPrefs>(xml, *this, kFeederFlags);
    const qint32 type =
        Feeder_DistanceType >= JOB_HEIGHT && Feeder_DistanceType <= MANUAL ? Feeder_DistanceType : MANUAL;
    WriteStringValue(xml, QStringLiteral("Feeder_DistanceType"), QLatin1String(kDistanceTypeNames[type]));
    WriteValueFields<AutoFeedPrefs>(xml, *this, kFeederValues);
    xml.writeEndElement();
}

void AutoFeedPrefs::ReadXml(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement())
    {
        if (xml.name() == u"Feeder_DistanceType")
        {
            QString text;
            if (ReadStringValue(xml, text))
            {
                // The first name found anywhere in the text; none means manual.
                Feeder_DistanceType = MANUAL;
                for (qint32 type = JOB_HEIGHT; type <= MANUAL; ++type)
                {
                    if (text.contains(QLatin1String(kDistanceTypeNames[type])))
                    {
                        Feeder_DistanceType = type;
                        break;
                    }
                }
            }
        }
        else if (!ReadValueField<AutoFeedPrefs>(xml, *this, kFeederFlags))
        {
            ReadValueField<AutoFeedPrefs>(xml, *this, kFeederValues);
        }
        xml.skipCurrentElement();
    }
}
