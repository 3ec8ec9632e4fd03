// JSON form of the layer settings: settings files, device records and the
// material test keep layers this way.

#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingFields.h"
#include "CoreGui/settings/LayerTables.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>

using namespace CutSettingFields;

namespace
{
// Writes the key without asking whether it should be saved; the caller settles that with
// FieldWritten. A table entry sets just the member pointer that fits its kind and leaves the
// others null, so each case must go through its own pointer.
void WriteField(QJsonObject& obj, const SubField& field, const CutSubLayer& sub)
{
    const QLatin1StringView key = Key(field.key);
    switch (field.kind)
    {
    case Kind::Bool:
        obj.insert(key, sub.*field.b);
        break;
    case Kind::Int:
        obj.insert(key, sub.*field.i);
        break;
    case Kind::Float:
        // The double holds the float exactly, so 0.1f is saved as about 0.10000000149 and narrows
        // back to the same float on reading.
        obj.insert(key, FloatValue(sub.*field.f));
        break;
    case Kind::String:
        obj.insert(key, sub.*field.s);
        break;
    case Kind::LeadStyle:
    case Kind::ScanOpt:
    {
        const QString name = SavedNameOf(field, sub);
        // An integer without a saved name, such as scanOpt 5, leaves the key out, and the reader
        // then keeps the value it started with.
        if (!name.isEmpty())
            obj.insert(key, name);
        break;
    }
    }
}

// Reads one field from the value stored under `key` (the field's own key, or
// a legacy "post_" spelling of it).
void ReadField(const QJsonObject& obj, QLatin1StringView key, const SubField& field, CutSubLayer& sub)
{
    // A missing key gives an undefined value, which fails every type test below, so the member
    // keeps what it held. Callers rely on this and start from defaults.
    const QJsonValue v = obj.value(key);
    switch (field.kind)
    {
    case Kind::Bool:
        if (v.isBool())
            sub.*field.b = v.toBool();
        break;
    case Kind::Int:
        // Fractions are cut toward zero, so 2.9 reads as 2, and a number beyond 32 bits, such as
        // 3e9, becomes the lowest integer.
        if (v.isDouble())
            sub.*field.i = JsonToInt(v.toDouble());
        break;
    case Kind::Float:
        if (v.isDouble())
            sub.*field.f = NarrowToFloat(v.toDouble());
        break;
    case Kind::String:
        if (v.isString())
            sub.*field.s = v.toString();
        break;
    case Kind::LeadStyle:
    case Kind::ScanOpt:
        if (v.isString())
            ReadSavedName(field, v.toString(), sub);
        break;
    }
}

// The legacy single through-cut flag sets both; a non-bool value clears them.
void ReadLegacyCutThrough(const QJsonObject& obj, const char* key, CutSubLayer& sub)
{
    const QJsonValue v = obj.value(Key(key));
    // Missing and null must return before the conversion below, which would turn both into false.
    // A number such as 1 is not a bool and so switches both flags off.
    if (v.isUndefined() || v.isNull())
        return;
    const bool on = v.isBool() && v.toBool();
    sub.enableCutThroughStart = on;
    sub.enableCutThroughEnd = on;
}

// The keys that old combined "Scan+Cut" layers kept for their line pass.
const char* const kLegacyPostKeys[] = {
    "minPower",   "maxPower",     "defaultPower1", "minPower2",     "maxPower2",    "defaultPower2",
    "speed",      "defaultSpeed", "kerf",          "zOffset",       "enableLaser1", "enableLaser2",
    "perforate",  "perfLen",      "perfSkip",      "dotMode",       "dotTime",      "dotSpacing",
    "startDelay", "endDelay",     "throughPower",  "throughPower2",
};

// Fills the line pass of an old combined layer from its "post_" keys. Keys that are absent leave
// `sub` alone, so the caller's starting values show through.
void ReadLegacyPostKeys(const QJsonObject& obj, CutSubLayer& sub)
{
    for (const char* name : kLegacyPostKeys)
    {
        // A name that is no longer in kSubFields is skipped without notice, so renaming a table
        // key also stops its "post_" form from being read.
        if (const SubField* field = FindSubField(QLatin1StringView(name)))
        {
            // The view passed on points into this array, so it needs a named variable that
            // outlives the call. For "speed" the key becomes "post_speed".
            const QByteArray key = QByteArray("post_") + name;
            ReadField(obj, QLatin1StringView(key), *field, sub);
        }
    }
    ReadLegacyCutThrough(obj, "post_enableCutThrough", sub);
    // The separate flags are newer and win over the single one.
    ReadBool(obj, "post_enableCutThroughStart", sub.enableCutThroughStart);
    ReadBool(obj, "post_enableCutThroughEnd", sub.enableCutThroughEnd);
}
} // namespace

// A negative index means the first sub-layer, whose keys share the object of the whole setting;
// further ones get an object each and store their position.
void CutSubLayer::WriteJson(QJsonObject& obj, int index) const
{
    // Omitted keys stand for these defaults, so changing a default in CutSubLayer also changes
    // what existing files mean.
    const CutSubLayer def;
    obj.insert(Key("type"), CutTypeFileName(type));
    if (index >= 0)
        obj.insert(Key("index"), index);
    for (const SubField& field : kSubFields)
    {
        // A line with leadIn on writes leadLength, leadAngle and leadStyle even at their defaults;
        // a fill with the same values writes no lead key.
        if (FieldWritten(field, *this, def))
            WriteField(obj, field, *this);
    }
}

// Changes only what the object mentions and returns the saved index, or -1 when there is no
// numeric one.
int CutSubLayer::ReadJson(const QJsonObject& obj)
{
    const QJsonValue typeValue = obj.value(Key("type"));
    // An unknown type name leaves the type as it was. "Scan+Cut" is accepted here and split up
    // later by CutSetting::ReadJson when it is the first sub-layer's.
    if (typeValue.isString())
        CutTypeFromSavedName(typeValue.toString(), type, true);

    int index = -1;
    const QJsonValue indexValue = obj.value(Key("index"));
    if (indexValue.isDouble())
        index = JsonToInt(indexValue.toDouble());

    for (const SubField& field : kSubFields)
        ReadField(obj, Key(field.key), field, *this);
    ReadLegacyCutThrough(obj, "enableCutThrough", *this);
    return index;
}

void CutSetting::WriteJson(QJsonObject& obj, bool includeHide) const
{
    const CutSetting def;
    // The sub-layer list must not be empty here.
    const CutSubLayer& first = subLayers.first();
    const int index = layer ? layer->index : 0;
    obj.insert(Key("type"), CutTypeFileName(first.type));
    obj.insert(Key("index"), index);

    // Tool layers end here, so their sub-layer settings, tabs and output flag are not saved. Index
    // 30 is named "T1" and 31 "T2", whatever `name` holds.
    if (IsToolLayer(*this))
    {
        obj.insert(Key("name"), ToolLayerName(index));
        obj.insert(Key("hide"), includeHide ? hide : false);
        // A missing "frame" reads as on, so a tool layer with its frame
        // off says so; one with it on writes it as well.
        obj.insert(Key("frame"), frame);
        if (priority != -1)
            obj.insert(Key("priority"), priority);
        return;
    }

    obj.insert(Key("name"), name);
    if (!LinkPath.isEmpty())
        obj.insert(Key("LinkPath"), LinkPath);
    // The -1 keeps the sub-layer from replacing the layer number already stored under "index".
    first.WriteJson(obj, -1);

    if (manualTabs != def.manualTabs)
        obj.insert(Key("manualTabs"), manualTabs);
    if (tabSize != def.tabSize)
        obj.insert(Key("tabSize"), FloatValue(tabSize));
    if (tabCount != def.tabCount)
        obj.insert(Key("tabCount"), tabCount);
    if (tabCountMax != def.tabCountMax)
        obj.insert(Key("tabCountMax"), tabCountMax);
    if (limitMaxTabs != def.limitMaxTabs)
        obj.insert(Key("limitMaxTabs"), limitMaxTabs);
    if (tabSpacing != def.tabSpacing)
        obj.insert(Key("tabSpacing"), FloatValue(tabSpacing));
    if (skipInnerTabs != def.skipInnerTabs)
        obj.insert(Key("skipInnerTabs"), skipInnerTabs);
    if (tabsUseSpacing != def.tabsUseSpacing)
        obj.insert(Key("tabsUseSpacing"), tabsUseSpacing);
    if (tabCutPower != def.tabCutPower)
        obj.insert(Key("tabCutPower"), FloatValue(tabCutPower));

    // Compared with -1 and not with the default, so a priority of 0 is written.
    if (priority != -1)
        obj.insert(Key("priority"), priority);
    if (doOutput != def.doOutput)
        obj.insert(Key("doOutput"), doOutput);
    // Without includeHide the saved hide flag is always the default one.
    if (includeHide ? hide != def.hide : def.hide)
        obj.insert(Key("hide"), includeHide ? hide : false);
    if (globalRepeat != 1)
        obj.insert(Key("globalRepeat"), globalRepeat);
    if (usePen != def.usePen)
        obj.insert(Key("usePen"), usePen);
    if (cellsPerInch != def.cellsPerInch)
        obj.insert(Key("cellsPerInch"), FloatValue(cellsPerInch));
    if (halftoneAngle != def.halftoneAngle)
        obj.insert(Key("halftoneAngle"), FloatValue(halftoneAngle));

    // The reader looks at these keys under the same condition, so on other layer types changed
    // image values do not survive saving.
    if (first.type == CutType_Image)
    {
        if (negative != def.negative)
            obj.insert(Key("negative"), negative);
        if (passThrough != def.passThrough)
            obj.insert(Key("passThrough"), passThrough);
        // Written even when it is the default mode; only a mode outside the name table leaves the
        // key out.
        const QString mode = DitherSavedName(ditherMode);
        if (!mode.isEmpty())
            obj.insert(Key("ditherMode"), mode);
        if (cleanupPass != def.cleanupPass)
            obj.insert(Key("cleanupPass"), cleanupPass);
        if (dpi != def.dpi)
            obj.insert(Key("dpi"), FloatValue(dpi));
        if (linkDPItoInterval != def.linkDPItoInterval)
            obj.insert(Key("linkDPItoInterval"), linkDPItoInterval);
    }

    if (subLayers.size() > 1)
    {
        QJsonArray array;
        // Starts at 1 because the first sub-layer already sits in `obj`. The position is saved as
        // the index, which is how the reader restores the order.
        for (int i = 1; i < subLayers.size(); ++i)
        {
            QJsonObject subObj;
            subLayers.at(i).WriteJson(subObj, i);
            array.append(subObj);
        }
        obj.insert(Key("SubLayers"), array);
    }
}

// Reads into `target` when given, otherwise into the entry at the saved index of the image or the
// normal list. The setting is reset first, because a key left out on writing means its default.
void CutSetting::ReadJson(const QJsonObject& obj, CutSetting* target)
{
    const QString type = obj.value(Key("type")).toString();
    int index = -1;
    const QJsonValue indexValue = obj.value(Key("index"));
    if (indexValue.isDouble())
        index = JsonToInt(indexValue.toDouble());
    // Folding comes before the list lookup and the tool test, so both see 0 to 31. A missing index
    // goes from -1 to 0, 40 becomes 30 and 45 becomes 31.
    index = FoldLayerIndex(index);

    CutSetting* s = target;
    if (s)
    {
        s->ResetDefaults();
        // SetLayer frees a record the target owned; nothing refers to it now.
        if (LayerTablesReady())
            s->SetLayer(GetLayerColor(index));
    }
    else
    {
        const bool forImage = type == u"Image";
        const QList<CutSetting*> list = CopyCutSettingList(forImage);
        // A list too short for the index ends the read before anything has been reset.
        if (index >= list.size())
            return;
        s = list.at(index);
        s->ResetDefaults();
    }

    // The layer number alone decides here: a record saved as "Cut" with index 33 folds to 31 and
    // becomes tool layer "T2".
    if (index >= 30)
    {
        // What the reset leaves (frame on, hide off, priority 0) stands for
        // a missing key.
        bool frame = true;
        bool hide = false;
        qint32 priority = 0;
        ReadBool(obj, "frame", frame);
        ReadBool(obj, "hide", hide);
        ReadInt(obj, "priority", priority);
        // This resets the setting again, so the three values had to be collected in locals
        // beforehand.
        ResetToToolLayer(*s, index, frame, hide, priority);
        return;
    }

    // The first sub-layer's keys, "tabsEnabled" among them, share the object.
    s->SubLayers().first().ReadJson(obj);

    bool combined = false;
    {
        CutSubLayer& first = s->SubLayers().first();
        // A combined layer becomes a fill at once, so the code below sees an ordinary type. The
        // flag remembers that a line pass may have to be added at the end.
        if (first.type == CutType_ScanCut)
        {
            first.type = CutType_Fill;
            combined = true;
        }
    }

    ReadString(obj, "LinkPath", s->LinkPath);
    ReadString(obj, "name", s->name);

    ReadBool(obj, "manualTabs", s->manualTabs);
    ReadFloat(obj, "tabSize", s->tabSize);
    ReadInt(obj, "tabCount", s->tabCount);
    ReadInt(obj, "tabCountMax", s->tabCountMax);
    ReadBool(obj, "limitMaxTabs", s->limitMaxTabs);
    ReadFloat(obj, "tabSpacing", s->tabSpacing);
    ReadBool(obj, "skipInnerTabs", s->skipInnerTabs);
    ReadBool(obj, "tabsUseSpacing", s->tabsUseSpacing);
    ReadFloat(obj, "tabCutPower", s->tabCutPower);

    ReadInt(obj, "priority", s->priority);

    // Taken after the combined type has been replaced, since it selects the tool and image
    // branches below.
    const CutType firstType = s->SubLayersConst().first().type;
    s->frame = true;
    // Reached by a tool type saved under an index below 30. Its output stays off whatever
    // "doOutput" says, while other types ignore "frame" and keep it on.
    if (firstType == CutType_Tool)
    {
        s->doOutput = false;
        ReadBool(obj, "frame", s->frame);
    }
    else
    {
        ReadBool(obj, "doOutput", s->doOutput);
    }

    ReadBool(obj, "hide", s->hide);
    ReadInt(obj, "globalRepeat", s->globalRepeat);
    ReadBool(obj, "usePen", s->usePen);
    ReadFloat(obj, "cellsPerInch", s->cellsPerInch);
    ReadFloat(obj, "halftoneAngle", s->halftoneAngle);

    if (firstType == CutType_Image)
    {
        ReadBool(obj, "negative", s->negative);
        ReadBool(obj, "passThrough", s->passThrough);
        const QJsonValue mode = obj.value(Key("ditherMode"));
        // An unknown name leaves the mode from the reset.
        if (mode.isString())
            DitherFromSavedName(mode.toString(), s->ditherMode);
        ReadBool(obj, "cleanupPass", s->cleanupPass);
        ReadFloat(obj, "dpi", s->dpi);
        ReadBool(obj, "linkDPItoInterval", s->linkDPItoInterval);
    }

    const QJsonValue subValue = obj.value(Key("SubLayers"));
    if (subValue.isArray())
    {
        // Further sub-layers go in the order of their saved index; a later
        // one with the same index wins.
        QMap<int, CutSubLayer> further;
        const QJsonArray array = subValue.toArray();
        for (const QJsonValue& element : array)
        {
            if (!element.isObject())
                continue;
            CutSubLayer sub;
            const int subIndex = sub.ReadJson(element.toObject());
            // Index 0 belongs to the first sub-layer and -1 means none was saved, so both are
            // dropped. Saved indexes 3, 1, 3 give two sub-layers: the one with 1, then the last
            // one with 3.
            if (subIndex > 0)
                further.insert(subIndex, sub);
        }
        AppendSubLayers(*s, further);
    }

    // Must follow the "SubLayers" step: if that added any, they take the place of the old line
    // pass and the "post_" keys are ignored.
    if (combined && s->SubLayerCount() == 1 && s->SubLayersConst().first().type == CutType_Fill)
    {
        // Starts from defaults, not from the fill's values. With speed 100 and post_speed 10 the
        // layer becomes a fill at 100 followed by a line at 10.
        CutSubLayer line;
        ReadLegacyPostKeys(obj, line);
        line.type = CutType_Line;
        s->SubLayers().append(line);
    }
}
