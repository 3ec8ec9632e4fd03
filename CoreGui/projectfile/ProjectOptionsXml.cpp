// The document's option records in project files: "UIPrefs" and
// "AutoFeedPrefs".

#include "CoreGui/projectfile/ProjectOptionsXml.h"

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
// Each entry ties an element name to a member, and the same table serves writing and reading.
// These two stand apart because the writer emits them only under their own preference.
constexpr UF kSelectionFields[] = {
    BoolField("Optimize_CutSelected", &UIPrefsRecord::Optimize_CutSelected),
    BoolField("Optimize_UseSelectedOrigin", &UIPrefsRecord::Optimize_UseSelectedOrigin),
};
// Only the writer walks this table. ReadXml compares these names itself, so an entry added here
// also needs a branch there, or its element is skipped on load.
constexpr UF kJobOriginFields[] = {
    IntField("CutOrigin", &UIPrefsRecord::CutOrigin),
    IntField("AlignH", &UIPrefsRecord::AlignH),
    IntField("AlignV", &UIPrefsRecord::AlignV),
};
// The writer emits the fields in this order, while the reader matches by name in any order. After
// a key is changed, files holding the old one leave the member as it was.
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
// Kept apart from kFeederValues because the distance type, which needs its own conversion, is
// written between the two groups.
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

// Indexed by the distance type, so the names must follow the enumerators from JOB_HEIGHT to
// MANUAL, one for each.
const char* const kDistanceTypeNames[] = {"JOB_HEIGHT", "Y_LENGTH", "MANUAL"};
} // namespace

void WriteXml(QXmlStreamWriter& xml, const UIPrefsRecord& prefs)
{
    // When there are no application preferences, a default-constructed set decides which groups
    // are written.
    const AppPrefs* app = GetAppPrefs();
    const AppPrefs defaults;
    const AppPrefs& p = app ? *app : defaults;
    xml.writeStartElement(QStringLiteral("UIPrefs"));
    if (p.SaveSelectionPrefsToProject)
        WriteValueFields<UIPrefsRecord>(xml, prefs, kSelectionFields);
    if (p.SaveJobOriginPrefsToProject)
        WriteValueFields<UIPrefsRecord>(xml, prefs, kJobOriginFields);
    WriteValueFields<UIPrefsRecord>(xml, prefs, kOptimizeFields);
    xml.writeEndElement();
}

void ReadXml(QXmlStreamReader& xml, UIPrefsRecord& prefs)
{
    while (xml.readNextStartElement())
    {
        const QStringView name = xml.name();
        // The job origin starts from 0, not from the value held.
        qint32 value = 0;
        if (name == u"CutOrigin")
        {
            ReadIntValue(xml, value);
            // The setter runs even when the read gave nothing: a value of 2 calls SetCutOrigin(2),
            // unreadable text calls SetCutOrigin(0).
            prefs.SetCutOrigin(value);
        }
        else if (name == u"AlignH")
        {
            ReadIntValue(xml, value);
            prefs.SetAlignH(value);
        }
        else if (name == u"AlignV")
        {
            ReadIntValue(xml, value);
            prefs.SetAlignV(value);
        }
        else if (!ReadValueField<UIPrefsRecord>(xml, prefs, kSelectionFields))
        {
            // The result is dropped, since a name in neither table changes nothing and is passed
            // over below.
            ReadValueField<UIPrefsRecord>(xml, prefs, kOptimizeFields);
        }
        // Moves to the end of this child. Without it readNextStartElement would meet the child's
        // end element, return false and end the loop after one field.
        xml.skipCurrentElement();
    }
}

void WriteXml(QXmlStreamWriter& xml, const AutoFeedPrefs& feed)
{
    xml.writeStartElement(QStringLiteral("AutoFeedPrefs"));
    WriteValueFields<AutoFeedPrefs>(xml, feed, kFeederFlags);
    const qint32 stored = feed.Feeder_DistanceType;
    // The value indexes kDistanceTypeNames, so one outside the range is replaced first: -1 or 3 is
    // saved as MANUAL, while the record keeps its number.
    const qint32 type = stored >= AutoFeedPrefs::JOB_HEIGHT && stored <= AutoFeedPrefs::MANUAL
                            ? stored
                            : AutoFeedPrefs::MANUAL;
    WriteStringValue(xml, QStringLiteral("Feeder_DistanceType"), QLatin1String(kDistanceTypeNames[type]));
    WriteValueFields<AutoFeedPrefs>(xml, feed, kFeederValues);
    xml.writeEndElement();
}

void ReadXml(QXmlStreamReader& xml, AutoFeedPrefs& feed)
{
    while (xml.readNextStartElement())
    {
        if (xml.name() == u"Feeder_DistanceType")
        {
            QString text;
            // When no text can be read, the record keeps the distance type it had.
            if (ReadStringValue(xml, text))
            {
                // The first name found anywhere in the text; none means manual.
                feed.Feeder_DistanceType = AutoFeedPrefs::MANUAL;
                // Names are tried in enumerator order, not by their place in the text: "MANUAL
                // Y_LENGTH" gives Y_LENGTH. The match is case-sensitive.
                for (qint32 type = AutoFeedPrefs::JOB_HEIGHT; type <= AutoFeedPrefs::MANUAL; ++type)
                {
                    if (text.contains(QLatin1String(kDistanceTypeNames[type])))
                    {
                        feed.Feeder_DistanceType = type;
                        break;
                    }
                }
            }
        }
        else if (!ReadValueField<AutoFeedPrefs>(xml, feed, kFeederFlags))
        {
            ReadValueField<AutoFeedPrefs>(xml, feed, kFeederValues);
        }
        xml.skipCurrentElement();
    }
}
