// XML form of the layer settings: project files and material libraries keep
// one element per layer.

#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/foundation/XmlText.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingFields.h"
#include "CoreGui/settings/LayerTables.h"

#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

using namespace CutSettingFields;

namespace
{
const QString kValue = QStringLiteral("Value");
// The largest pass count and layer repeat count the layer dialog offers.
constexpr qint32 kMaxPassesOrRepeats = 5000;

QString Name(const char* key)
{
    return QString::fromLatin1(key);
}

// Each value becomes an empty element whose one attribute is Value. ValueText looks by default at
// the first attribute only, so another one written ahead of it would make the value unreadable.
void WriteValue(QXmlStreamWriter& xml, const QString& name, const QString& text)
{
    xml.writeEmptyElement(name);
    xml.writeAttribute(kValue, XmlSafeText(text));
}

// Six significant digits, trailing zeros dropped: the files of other
// versions carry floats this way.
QString FloatText(float value)
{
    char text[NumberText::Capacity];
    // WriteRounded fills the buffer while the arguments are evaluated, before fromLatin1 reads it.
    // Its return value serves as the length, so no terminating zero is relied on.
    return QString::fromLatin1(text, NumberText::WriteRounded(double(value), 6, text));
}

// A decimal integer within 32 bits: an optional minus sign and digits only,
// so that " 5", "+5", "5.0" and "1e3" give no value.
bool ParseDecimalInt(QStringView text, qint32& out)
{
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    // Refuses an empty text and a lone minus sign, which would otherwise pass the loop and give 0.
    if (text.size() == start)
        return false;
    qint64 value = 0;
    for (qsizetype i = start; i < text.size(); ++i)
    {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // The limit is one above the largest qint32 to let -2147483648 through.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    if (start == 1)
        value = -value;
    // Turns away 2147483648 without a minus sign, the one number the loop lets through that does
    // not fit.
    if (value > std::numeric_limits<qint32>::max())
        return false;
    // Written only on success, so a value the caller has preset survives a text that does not
    // parse.
    out = qint32(value);
    return true;
}

// The text of the element's first attribute when that one is "Value", or
// with byName of its attribute "Value" wherever it stands.
bool ValueText(QXmlStreamReader& xml, QString& out, bool byName = false)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    if (byName)
    {
        if (!attrs.hasAttribute(kValue))
            return false;
        out = attrs.value(kValue).toString();
        return true;
    }
    if (attrs.isEmpty() || attrs.first().qualifiedName() != kValue)
        return false;
    out = attrs.first().value().toString();
    return true;
}

// The kind picks the member pointer that applies. Defaults are not looked at here:
// CutSubLayer::WriteXml decides beforehand whether the field is written at all.
void WriteField(QXmlStreamWriter& xml, const SubField& field, const CutSubLayer& sub)
{
    const QString name = Name(field.key);
    switch (field.kind)
    {
    case Kind::Bool:
        WriteValue(xml, name, sub.*field.b ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case Kind::Int:
        WriteValue(xml, name, QString::number(sub.*field.i));
        break;
    case Kind::Float:
        WriteFloatValue(xml, name, sub.*field.f);
        break;
    case Kind::String:
        WriteStringValue(xml, name, sub.*field.s);
        break;
    case Kind::LeadStyle:
    case Kind::ScanOpt:
    {
        const QString text = SavedNameOf(field, sub);
        if (!text.isEmpty())
            WriteValue(xml, name, text);
        break;
    }
    }
}

// Counterpart of WriteField. A number, flag or text whose value cannot be read leaves its member
// as it was, and the failure is not passed on.
void ReadField(QXmlStreamReader& xml, const SubField& field, CutSubLayer& sub)
{
    switch (field.kind)
    {
    case Kind::Bool:
        ReadBoolValue(xml, sub.*field.b);
        break;
    case Kind::Int:
        ReadIntValue(xml, sub.*field.i);
        break;
    case Kind::Float:
        ReadFloatValue(xml, sub.*field.f);
        break;
    case Kind::String:
        ReadStringValue(xml, sub.*field.s);
        break;
    case Kind::LeadStyle:
    case Kind::ScanOpt:
    {
        QString text;
        if (ValueText(xml, text))
            ReadSavedName(field, text, sub);
        break;
    }
    }
}

// Reads the value element the reader stands on as the sub-layer key `name`.
void ReadSubLayerValue(QXmlStreamReader& xml, QStringView name, CutSubLayer& sub)
{
    if (name == u"enableCutThrough")
    {
        // The legacy single flag sets both; an unreadable value clears them.
        bool on = false;
        if (!ReadBoolValue(xml, on))
            on = false;
        sub.enableCutThroughStart = on;
        sub.enableCutThroughEnd = on;
        return;
    }
    // An unknown key is passed over without an error, so the elements after it are still read.
    if (const SubField* field = FindSubField(name))
        ReadField(xml, *field, sub);
}

// The keys that old combined "Scan+Cut" layers kept for their line pass.
bool IsLegacyPostKey(QStringView key)
{
    // Kept without the prefix, which the caller cuts off: post_speed is looked up as speed. A key
    // outside the list, such as post_bidir, is not taken for the line pass.
    static const char* const keys[] = {
        "minPower",
        "maxPower",
        "defaultPower1",
        "minPower2",
        "maxPower2",
        "defaultPower2",
        "speed",
        "defaultSpeed",
        "kerf",
        "zOffset",
        "numPasses",
        "zPerPass",
        "anglePerPass",
        "enableLaser1",
        "enableLaser2",
        "startDelay",
        "endDelay",
        "throughPower",
        "throughPower2",
        "enableCutThroughStart",
        "enableCutThroughEnd",
        "perforate",
        "perfLen",
        "perfSkip",
        "dotMode",
        "dotTime",
        "dotSpacing",
        "enableCutThrough",
    };
    for (const char* k : keys)
    {
        if (key == QLatin1StringView(k))
            return true;
    }
    return false;
}

// Setting-level value elements the reader takes whatever the layer's type.
struct SettingField
{
    const char* key;
    // Says which of the three pointers below is used. It must match the one that is set, because
    // ReadSettingField follows that pointer without a null test.
    Kind kind;
    bool CutSetting::*b;
    qint32 CutSetting::*i;
    float CutSetting::*f;
};

// Each row sets the one pointer its kind calls for. Rows are found by key, so their order does not
// matter.
const SettingField kSettingFields[] = {
    {"manualTabs", Kind::Bool, &CutSetting::manualTabs, nullptr, nullptr},
    {"tabSize", Kind::Float, nullptr, nullptr, &CutSetting::tabSize},
    {"tabCount", Kind::Int, nullptr, &CutSetting::tabCount, nullptr},
    {"tabCountMax", Kind::Int, nullptr, &CutSetting::tabCountMax, nullptr},
    {"limitMaxTabs", Kind::Bool, &CutSetting::limitMaxTabs, nullptr, nullptr},
    {"tabSpacing", Kind::Float, nullptr, nullptr, &CutSetting::tabSpacing},
    {"skipInnerTabs", Kind::Bool, &CutSetting::skipInnerTabs, nullptr, nullptr},
    {"tabsUseSpacing", Kind::Bool, &CutSetting::tabsUseSpacing, nullptr, nullptr},
    {"tabCutPower", Kind::Float, nullptr, nullptr, &CutSetting::tabCutPower},
    {"priority", Kind::Int, nullptr, &CutSetting::priority, nullptr},
    {"frame", Kind::Bool, &CutSetting::frame, nullptr, nullptr},
    {"doOutput", Kind::Bool, &CutSetting::doOutput, nullptr, nullptr},
    {"hide", Kind::Bool, &CutSetting::hide, nullptr, nullptr},
    {"globalRepeat", Kind::Int, nullptr, &CutSetting::globalRepeat, nullptr},
    {"usePen", Kind::Bool, &CutSetting::usePen, nullptr, nullptr},
    {"cellsPerInch", Kind::Float, nullptr, nullptr, &CutSetting::cellsPerInch},
    {"halftoneAngle", Kind::Float, nullptr, nullptr, &CutSetting::halftoneAngle},
    {"negative", Kind::Bool, &CutSetting::negative, nullptr, nullptr},
    {"passThrough", Kind::Bool, &CutSetting::passThrough, nullptr, nullptr},
    {"cleanupPass", Kind::Bool, &CutSetting::cleanupPass, nullptr, nullptr},
    {"dpi", Kind::Float, nullptr, nullptr, &CutSetting::dpi},
    {"linkDPItoInterval", Kind::Bool, &CutSetting::linkDPItoInterval, nullptr, nullptr},
};

// True says that the key is known, not that its value was readable: a bad value leaves the field
// alone but still keeps the caller from offering the element to the sub-layer.
bool ReadSettingField(QXmlStreamReader& xml, QStringView name, CutSetting& s)
{
    for (const SettingField& field : kSettingFields)
    {
        if (name != QLatin1StringView(field.key))
            continue;
        switch (field.kind)
        {
        case Kind::Bool:
            ReadBoolValue(xml, s.*field.b);
            break;
        case Kind::Int:
            ReadIntValue(xml, s.*field.i);
            break;
        case Kind::Float:
            ReadFloatValue(xml, s.*field.f);
            break;
        default:
            break;
        }
        return true;
    }
    return false;
}
} // namespace

// A value left out of the file has to come from the reader's starting state, so def must equal
// what a layer holds before its elements are read.
void WriteIntValueIfChanged(QXmlStreamWriter& xml, const QString& name, qint32 value, qint32 def)
{
    if (value != def)
        WriteValue(xml, name, QString::number(value));
}

void WriteFloatValue(QXmlStreamWriter& xml, const QString& name, float value)
{
    WriteValue(xml, name, FloatText(value));
}

void WriteFloatValueIfChanged(QXmlStreamWriter& xml, const QString& name, float value, float def)
{
    // A NaN never equals the default and so is always written.
    if (!(value == def))
        WriteFloatValue(xml, name, value);
}

void WriteBoolValueIfChanged(QXmlStreamWriter& xml, const QString& name, bool value, bool def)
{
    if (value != def)
        WriteValue(xml, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// WriteValue puts the text through XmlSafeText, and ReadStringValue puts it through
// XmlRestoredText; the two have to stay a pair.
void WriteStringValue(QXmlStreamWriter& xml, const QString& name, const QString& text)
{
    WriteValue(xml, name, text);
}

// False covers a missing attribute, text that is not a plain integer and a number beyond 32 bits;
// in these cases the output keeps its value.
bool ReadIntValue(QXmlStreamReader& xml, qint32& out, bool byName)
{
    QString text;
    if (!ValueText(xml, text, byName))
        return false;
    return ParseDecimalInt(text, out);
}

bool ReadFloatValue(QXmlStreamReader& xml, float& out)
{
    QString text;
    if (!ValueText(xml, text))
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return false;
    out = NarrowToFloat(value);
    return true;
}

// Goes through the integer reader, so 2 and -1 count as true, while the word "true" fails and
// leaves the output alone.
bool ReadBoolValue(QXmlStreamReader& xml, bool& out)
{
    qint32 value = 0;
    if (!ReadIntValue(xml, value))
        return false;
    out = value != 0;
    return true;
}

bool ReadStringValue(QXmlStreamReader& xml, QString& out)
{
    QString text;
    if (!ValueText(xml, text))
        return false;
    out = XmlRestoredText(text);
    return true;
}

// An index of 0 or more gives the element its own type and index attributes. With -1 the fields go
// straight into the layer's element, which already has its type. Opening and closing the element
// is up to the caller.
void CutSubLayer::WriteXml(QXmlStreamWriter& xml, int index) const
{
    if (index >= 0)
    {
        // Attributes have to come before the first child, as the stream writer can add them only
        // to a start tag that is still open.
        xml.writeAttribute(QStringLiteral("type"), CutTypeFileName(type));
        xml.writeAttribute(QStringLiteral("index"), QString::number(index));
    }
    const CutSubLayer def;
    for (const SubField& field : kSubFields)
    {
        if (field.inXml && FieldWritten(field, *this, def))
            WriteField(xml, field, *this);
    }
}

// Expects the reader on the start tag and leaves it on the matching end tag. The result is 0 for a
// missing or bad index, and CutSetting::ReadXml drops such a sub-layer, because position 0 belongs
// to the fields in the layer element itself.
int CutSubLayer::ReadXml(QXmlStreamReader& xml)
{
    // Fetched before the loop, since the reader's attributes change as soon as it moves on.
    const QXmlStreamAttributes attrs = xml.attributes();
    CutTypeFromSavedName(attrs.value(QStringLiteral("type")), type, false);
    qint32 index = 0; // also for a text that does not parse
    ParseDecimalInt(attrs.value(QStringLiteral("index")), index);
    while (xml.readNextStartElement())
    {
        ReadXmlField(xml);
        // Reading a field looks only at the start tag. Without this step the next
        // readNextStartElement would meet the value's end tag, answer false and end the loop after
        // one field.
        xml.skipCurrentElement();
    }
    return index;
}

void CutSubLayer::ReadXmlField(QXmlStreamReader& xml)
{
    ReadSubLayerValue(xml, xml.name(), *this);
}

// Writes into an element that the caller has opened. A tool layer gets a short form; another layer
// gets its first sub-layer inline, then the setting's values, then the further sub-layers as
// nested elements.
void CutSetting::WriteXml(QXmlStreamWriter& xml) const
{
    const CutSetting def;
    const int index = layer ? layer->index : 0;
    xml.writeAttribute(QStringLiteral("type"), GetTypeName());
    // Comes first among the children because ReadXml, when it has no target, learns from it which
    // layer to fill.
    WriteValue(xml, QStringLiteral("index"), QString::number(index));

    if (IsToolLayer(*this))
    {
        WriteStringValue(xml, QStringLiteral("name"), ToolLayerName(index));
        WriteBoolValueIfChanged(xml, QStringLiteral("hide"), hide, def.hide);
        WriteBoolValueIfChanged(xml, QStringLiteral("frame"), frame, def.frame);
        // Compared with -1 rather than with the default, to agree with ReadXml, which gives a list
        // layer without this element the priority -1.
        WriteIntValueIfChanged(xml, QStringLiteral("priority"), priority, -1);
        return;
    }

    WriteStringValue(xml, QStringLiteral("name"), name);
    if (!LinkPath.isEmpty())
        WriteStringValue(xml, QStringLiteral("LinkPath"), LinkPath);
    // Needs at least one sub-layer, as first() must not be called on an empty list.
    const CutSubLayer& first = subLayers.first();
    first.WriteXml(xml, -1);

    WriteIntValueIfChanged(xml, QStringLiteral("priority"), priority, -1);
    WriteBoolValueIfChanged(xml, QStringLiteral("doOutput"), doOutput, def.doOutput);
    WriteBoolValueIfChanged(xml, QStringLiteral("hide"), hide, def.hide);
    WriteIntValueIfChanged(xml, QStringLiteral("globalRepeat"), globalRepeat, 1);
    WriteBoolValueIfChanged(xml, QStringLiteral("manualTabs"), manualTabs, def.manualTabs);
    WriteFloatValueIfChanged(xml, QStringLiteral("tabSize"), tabSize, def.tabSize);
    WriteIntValueIfChanged(xml, QStringLiteral("tabCount"), tabCount, def.tabCount);
    WriteIntValueIfChanged(xml, QStringLiteral("tabCountMax"), tabCountMax, def.tabCountMax);
    WriteBoolValueIfChanged(xml, QStringLiteral("limitMaxTabs"), limitMaxTabs, def.limitMaxTabs);
    WriteFloatValueIfChanged(xml, QStringLiteral("tabSpacing"), tabSpacing, def.tabSpacing);
    WriteBoolValueIfChanged(xml, QStringLiteral("skipInnerTabs"), skipInnerTabs, def.skipInnerTabs);
    WriteBoolValueIfChanged(xml, QStringLiteral("tabsUseSpacing"), tabsUseSpacing, def.tabsUseSpacing);
    WriteFloatValueIfChanged(xml, QStringLiteral("tabCutPower"), tabCutPower, def.tabCutPower);
    WriteBoolValueIfChanged(xml, QStringLiteral("usePen"), usePen, def.usePen);
    WriteFloatValueIfChanged(xml, QStringLiteral("cellsPerInch"), cellsPerInch, def.cellsPerInch);
    WriteFloatValueIfChanged(xml, QStringLiteral("halftoneAngle"), halftoneAngle, def.halftoneAngle);

    // The restriction to image layers holds for writing only; ReadXml accepts these keys for a
    // layer of another type too.
    if (first.type == CutType_Image)
    {
        WriteBoolValueIfChanged(xml, QStringLiteral("negative"), negative, def.negative);
        WriteBoolValueIfChanged(xml, QStringLiteral("passThrough"), passThrough, def.passThrough);
        const QString mode = DitherSavedName(ditherMode);
        if (!mode.isEmpty())
            WriteValue(xml, QStringLiteral("ditherMode"), mode);
        WriteBoolValueIfChanged(xml, QStringLiteral("cleanupPass"), cleanupPass, def.cleanupPass);
        WriteFloatValueIfChanged(xml, QStringLiteral("dpi"), dpi, def.dpi);
        WriteBoolValueIfChanged(xml, QStringLiteral("linkDPItoInterval"), linkDPItoInterval,
                                def.linkDPItoInterval);
    }

    // Starts at 1, since sub-layer 0 is already in the layer element. The index attribute lets the
    // reader restore the order.
    for (int i = 1; i < subLayers.size(); ++i)
    {
        xml.writeStartElement(QStringLiteral("SubLayer"));
        subLayers.at(i).WriteXml(xml, i);
        xml.writeEndElement();
    }
}

// A given target is filled without being reset first. Without one, the index element picks the
// layer from the list and resets it. On return the reader stands at the end of the layer element.
void CutSetting::ReadXml(QXmlStreamReader& xml, CutSetting* target)
{
    // Copied out now, because it is needed at the index element, when the reader has already moved
    // on.
    const QString typeText = xml.attributes().value(QStringLiteral("type")).toString();
    const bool forImage = xml.name() == u"CutSetting_Img";

    // Without a target, what comes before "index" (and everything of a layer
    // the lists do not hold) goes here and is dropped.
    CutSetting scratch;
    CutSetting* s = target ? target : &scratch;
    int index = -1;
    // Sorted by index, so the elements may stand in any order in the file. A repeated index
    // replaces the earlier entry: for 3, 1, 3 the map holds 1 and the second 3.
    QMap<int, CutSubLayer> further;
    // Collects the post_ values apart from the layer, because only after the loop is it known
    // whether they are wanted.
    CutSubLayer legacy;
    bool combined = false;
    bool priorityRead = false;

    while (xml.readNextStartElement())
    {
        const QStringView name = xml.name();
        priorityRead = priorityRead || name == u"priority";
        if (name == u"SubLayer")
        {
            CutSubLayer sub;
            const int subIndex = sub.ReadXml(xml);
            if (subIndex > 0)
                further.insert(subIndex, sub);
            continue; // ReadXml ends on the element's end
        }

        if (name == u"index")
        {
            // Starts at -1 so that a missing or unreadable value is treated like a negative one.
            int value = -1;
            ReadIntValue(xml, value);
            if (value < 0)
            {
                if (!target)
                {
                    // No layer to fill: leave the lists alone and skip the
                    // rest of the layer element, so that the caller goes on
                    // after it.
                    xml.skipCurrentElement();
                    // The first skip ended the index element, where the reader stood; this one
                    // runs to the end of the layer element.
                    xml.skipCurrentElement();
                    return;
                }
                value = 0;
            }
            index = FoldLayerIndex(value);
            if (!target)
            {
                const QList<CutSetting*> list = CopyCutSettingList(forImage);
                s = index < list.size() ? list.at(index) : &scratch;
                // Has to happen before the type and the elements that follow are stored, or it
                // would wipe them.
                s->ResetDefaults();
            }
            CutSubLayer& first = s->SubLayers().first();
            // From 30 up a layer becomes a tool layer whatever its type attribute says.
            if (index < 30)
            {
                if (typeText == u"Scan+Cut")
                {
                    // The old combined type starts as a Fill layer; its line pass may follow after
                    // the loop as a second sub-layer.
                    first.type = CutType_Fill;
                    combined = true;
                }
                else
                {
                    CutTypeFromSavedName(typeText, first.type, false);
                }
            }
            else
            {
                s->name = ToolLayerName(index);
                first.type = CutType_Tool;
            }
        }
        else if (name == u"LinkPath")
        {
            ReadStringValue(xml, s->LinkPath);
        }
        else if (name == u"name")
        {
            ReadStringValue(xml, s->name);
        }
        else if (name == u"ditherMode")
        {
            QString text;
            if (ValueText(xml, text))
                DitherFromSavedName(text, s->ditherMode);
        }
        else if (name.startsWith(u"post_") && IsLegacyPostKey(name.mid(5)))
        {
            // Cuts off five characters, the length of the prefix, so post_minPower fills minPower
            // of the legacy sub-layer.
            ReadSubLayerValue(xml, name.mid(5), legacy);
        }
        else if (!ReadSettingField(xml, name, *s))
        {
            // A key that is not a setting field is offered to the first sub-layer. This is how the
            // fields that WriteXml puts inline get back to it.
            s->SubLayers().first().ReadXmlField(xml);
        }
        // Anything nested inside a value element is ignored.
        xml.skipCurrentElement();
    }

    // The writer leaves "priority" out for a layer that has none (-1): a
    // layer of the lists read without it has none again, so that saving the
    // project again writes the same bytes.
    if (!target && !priorityRead)
        s->priority = -1;

    // Waits for the end of the loop, because only then are the further sub-layers complete and in
    // order.
    AppendSubLayers(*s, further);
    // Passes and repeats size the job: held to what the layer dialog takes.
    s->globalRepeat = std::min(s->globalRepeat, kMaxPassesOrRepeats);
    // Runs after AppendSubLayers so that the added sub-layers are held as well: 9000 passes become
    // 5000.
    for (CutSubLayer& sub : s->SubLayers())
        sub.numPasses = std::min(sub.numPasses, kMaxPassesOrRepeats);

    // The line pass is added only to a Scan+Cut layer without further sub-layers, and only if some
    // post_ key set something other than a default. The type is assigned after this test, so that
    // it cannot count as a difference by itself.
    if (combined && s->SubLayerCount() == 1 && !legacy.DiffParams(CutSubLayer()).isEmpty())
    {
        legacy.type = CutType_Line;
        s->SubLayers().append(legacy);
    }

    if (s->SubLayersConst().first().type == CutType_Tool)
    {
        // Hands over the same three values that WriteXml saves for a tool layer. The output flag
        // is cleared after this call, so nothing the reset does can raise it again.
        if (index == 30 || index == 31)
            ResetToToolLayer(*s, index, s->frame, s->hide, s->priority);
        // A "Tool" type on a colour layer keeps its values, but tool layers
        // are never output.
        s->doOutput = false;
    }
}
