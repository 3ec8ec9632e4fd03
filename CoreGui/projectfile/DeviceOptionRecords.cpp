/*
 * Moves cylinder correction and rotary settings between the current driver or device and the
 * project's XML. One field table per record ties element names to struct members and serves both
 * writing and reading. When writing, a struct that starts at its defaults is filled from the
 * driver and device, and it is written only if something differs. When reading, the element is
 * parsed into such a struct first, and its values are handed on only if the current driver and
 * device can take them.
 */
#include "CoreGui/projectfile/DeviceOptionRecords.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace ProjectXml;

namespace
{
using CF = ValueField<CylinderCorrectionSettings>;
// A member missing from this table is neither written nor read, yet it still counts in the
// comparison with the defaults, so a new member needs a line here too.
constexpr CF kCylinderFields[] = {
    BoolField("Enabled", &CylinderCorrectionSettings::Enabled),
    IntField("Axis", &CylinderCorrectionSettings::Axis),
    FloatField("Diameter", &CylinderCorrectionSettings::Diameter),
    FloatField("Focus", &CylinderCorrectionSettings::Focus),
    BoolField("Convex", &CylinderCorrectionSettings::Convex),
};

using GF = ValueField<GantryRotarySettings>;
constexpr GF kGantryFields[] = {
    BoolField("Enabled", &GantryRotarySettings::Enabled),
    IntField("Axis", &GantryRotarySettings::Axis),
    FloatField("Diameter", &GantryRotarySettings::Diameter),
    FloatField("StepsPerRotation", &GantryRotarySettings::StepsPerRotation),
    BoolField("MirrorOutput", &GantryRotarySettings::MirrorOutput),
    BoolField("IsChuck", &GantryRotarySettings::IsChuck),
    FloatField("ObjectDiameter", &GantryRotarySettings::ObjectDiameter),
};

using VF = ValueField<GalvoRotarySettings>;
// The struct is named explicitly because most members are inherited: a pointer to an inherited
// member has the base class in its type, so deduction would pick the base and the entry would not
// match the array's element type.
constexpr VF kGalvoFields[] = {
    BoolField<GalvoRotarySettings>("Enabled", &GalvoRotarySettings::Enabled),
    FloatField<GalvoRotarySettings>("diameter", &GalvoRotarySettings::diameter),
    FloatField<GalvoRotarySettings>("objDiameter", &GalvoRotarySettings::objDiameter),
    BoolField<GalvoRotarySettings>("isChuck", &GalvoRotarySettings::isChuck),
    BoolField<GalvoRotarySettings>("splitByShape", &GalvoRotarySettings::splitByShape),
    BoolField<GalvoRotarySettings>("runWholeSlice", &GalvoRotarySettings::runWholeSlice),
    FloatField<GalvoRotarySettings>("splitSize", &GalvoRotarySettings::splitSize),
    FloatField<GalvoRotarySettings>("splitOverlap", &GalvoRotarySettings::splitOverlap),
    FloatField<GalvoRotarySettings>("maxShapeSize", &GalvoRotarySettings::maxShapeSize),
    FloatField<GalvoRotarySettings>("outputCenter", &GalvoRotarySettings::outputCenter),
    IntField<GalvoRotarySettings>("axis", &GalvoRotarySettings::axis),
    FloatField<GalvoRotarySettings>("stepsPerUnit", &GalvoRotarySettings::stepsPerUnit),
    IntField<GalvoRotarySettings>("minSpeed", &GalvoRotarySettings::minSpeed),
    IntField<GalvoRotarySettings>("maxSpeed", &GalvoRotarySettings::maxSpeed),
    IntField<GalvoRotarySettings>("accelTimeMs", &GalvoRotarySettings::accelTimeMs),
    IntField<GalvoRotarySettings>("returnSpeed", &GalvoRotarySettings::returnSpeed),
    IntField<GalvoRotarySettings>("homeSpeed", &GalvoRotarySettings::homeSpeed),
    IntField<GalvoRotarySettings>("homeTimeout", &GalvoRotarySettings::homeTimeout),
    BoolField<GalvoRotarySettings>("isRotary", &GalvoRotarySettings::isRotary),
    BoolField<GalvoRotarySettings>("reverseDirection", &GalvoRotarySettings::reverseDirection),
    BoolField<GalvoRotarySettings>("doReturn", &GalvoRotarySettings::doReturn),
    BoolField<GalvoRotarySettings>("doHome", &GalvoRotarySettings::doHome),
};

// R is deduced from the record and from the table, so passing the table of another struct does not
// compile.
template <class R, size_t N>
void WriteRecord(QXmlStreamWriter& xml, const char* element, const R& record,
                 const ValueField<R> (&fields)[N])
{
    xml.writeStartElement(QLatin1String(element));
    WriteValueFields<R>(xml, record, fields);
    xml.writeEndElement();
}

// Device setting keys, shared by the writer and the reader below so that both address the same
// entries.
const QLatin1StringView kMirrorRotaryOutput("mirrorRotaryOutput");
const QLatin1StringView kRotaryIsChuck("rotaryIsChuck");
const QLatin1StringView kRotaryObjDiameter("rotaryObjDiameter");
} // namespace

void CylinderCorrectionSettings::WriteXml(QXmlStreamWriter& xml) const
{
    WriteRecord(xml, "CylinderCorrection", *this, kCylinderFields);
}

void CylinderCorrectionSettings::ReadXml(QXmlStreamReader& xml)
{
    ReadValueRecord<CylinderCorrectionSettings>(xml, *this, kCylinderFields);
}

void GantryRotarySettings::WriteXml(QXmlStreamWriter& xml) const
{
    WriteRecord(xml, "GantryRotaryConfig", *this, kGantryFields);
}

void GantryRotarySettings::ReadXml(QXmlStreamReader& xml)
{
    ReadValueRecord<GantryRotarySettings>(xml, *this, kGantryFields);
}

void GalvoRotarySettings::WriteXml(QXmlStreamWriter& xml) const
{
    WriteRecord(xml, "GalvoRotaryConfig", *this, kGalvoFields);
}

void GalvoRotarySettings::ReadXml(QXmlStreamReader& xml)
{
    ReadValueRecord<GalvoRotarySettings>(xml, *this, kGalvoFields);
}

bool SaveRotaryConfigEnabled()
{
    bool on = false;
    if (const DeviceRecord* device = GetCurrentDevice())
        device->GetSettingBool(QLatin1StringView("SaveRotaryConfig"), on);
    return on;
}

void WriteDeviceOptionRecords(QXmlStreamWriter& xml)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;

    // A driver reporting disabled, axis 0, diameter 50, focus 100 and convex writes nothing, while
    // diameter 60 writes the record. A missing element therefore means either default values or a
    // driver that could not load any.
    CylinderCorrectionSettings cc;
    if (driver->LoadCylinderCorrection(cc.Enabled, cc.Axis, cc.Diameter, cc.Focus, cc.Convex) &&
        !(cc == CylinderCorrectionSettings()))
        cc.WriteXml(xml);

    // Cylinder correction is already written at this point, so it does not depend on the rotary
    // switch.
    if (!SaveRotaryConfigEnabled())
        return;
    if (driver->IsGalvo())
    {
        // Enabled lies outside the inherited parameter block and is fetched by a call of its own.
        GalvoRotarySettings galvo;
        driver->IsRotaryEnabled(galvo.Enabled);
        driver->LoadGalvoRotarySettings(galvo);
        if (!(galvo == GalvoRotarySettings()))
            galvo.WriteXml(xml);
        return;
    }
    GantryRotarySettings gantry;
    // The driver takes steps before diameter, while the struct declares them the other way round.
    // Both are floats, so swapping them would compile without a warning.
    driver->LoadRotarySettings(gantry.Enabled, gantry.Axis, gantry.StepsPerRotation, gantry.Diameter);
    // Without a device these three keep their defaults: false, true and 50.
    if (const DeviceRecord* device = GetCurrentDevice())
    {
        device->GetSettingBool(kMirrorRotaryOutput, gantry.MirrorOutput);
        device->GetSettingBool(kRotaryIsChuck, gantry.IsChuck);
        device->GetSettingFloat(kRotaryObjDiameter, gantry.ObjectDiameter);
    }
    if (!(gantry == GantryRotarySettings()))
        gantry.WriteXml(xml);
}

void ReadDeviceOptionRecord(QXmlStreamReader& xml, bool saveRotaryConfig)
{
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    const QStringView name = xml.name();
    if (name == u"CylinderCorrection")
    {
        // Parsed before the driver is asked, so the element is consumed even when its values are
        // dropped.
        CylinderCorrectionSettings cc;
        cc.ReadXml(xml);
        if (driver && driver->SupportsCylinderCorrection())
            driver->SaveCylinderCorrection(cc.Enabled, cc.Axis, cc.Diameter, cc.Focus, cc.Convex);
        return;
    }
    // Decided before the element is read, because name is only a view into the reader's data and
    // may not outlive the next read. Any name other than the galvo one is treated as a gantry
    // record.
    const bool galvoRecord = name == u"GalvoRotaryConfig";
    // The null tests must precede the calls on the driver. The last comparison keeps a gantry
    // record from a galvo driver and the reverse: a gantry record gives false on the right, so it
    // needs IsGalvo() to be false.
    const bool applies = saveRotaryConfig && driver && driver->SupportsRotarySetup() && device &&
                         driver->IsGalvo() == galvoRecord;
    if (galvoRecord)
    {
        GalvoRotarySettings galvo;
        galvo.ReadXml(xml);
        if (!applies)
            return;
        // The parameter block goes to the driver before the enabled flag.
        driver->SaveGalvoRotarySettings(galvo);
        driver->SetRotaryEnabled(galvo.Enabled);
        return;
    }
    GantryRotarySettings gantry;
    gantry.ReadXml(xml);
    if (!applies)
        return;
    // Both pointers are non-null here, as applies includes those tests. These three values belong
    // to the device, the four below to the driver.
    device->SetSettingBool(kMirrorRotaryOutput, gantry.MirrorOutput);
    device->SetSettingBool(kRotaryIsChuck, gantry.IsChuck);
    device->SetSettingFloat(kRotaryObjDiameter, gantry.ObjectDiameter);
    driver->SaveRotarySettings(gantry.Enabled, gantry.Axis, gantry.StepsPerRotation, gantry.Diameter);
}
