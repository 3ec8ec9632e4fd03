/*
 * Builds the table of device types the program can drive and answers questions about it by type
 * name. Each descriptor links itself into one shared list as it is constructed, and
 * RegisterDeviceTypes fills that list, so it has to run before a lookup, a factory change or a
 * driver creation can succeed. Types whose driver class is named here get a real factory; the
 * others begin with a placeholder driver that SetFactory later replaces. The remaining functions
 * turn a descriptor into defaults for a new device record, a category and an icon.
 */
#include "CoreGui/laser/ProtocolRegistry.h"

#include "CoreGui/laser/gcode/Protocol_CanCam.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

namespace
{
constexpr qint32 kSerial = ConnectionType_Serial;
constexpr qint32 kCdm = ConnectionType_CDM;
constexpr qint32 kUdp = ConnectionType_UDP;
constexpr qint32 kTcp = ConnectionType_TCP;
constexpr qint32 kRelay = ConnectionType_TCP_Relay;
constexpr qint32 kLibUsb = ConnectionType_LibUSB;
constexpr qint32 kHttp = ConnectionType_HTTP;
constexpr qint32 kNone = ConnectionType_None;

QString Describe(const char* text)
{
    // The context has to match the one in the QT_TRANSLATE_NOOP calls below, or the lookup finds
    // nothing. The text is translated once, during registration, so a translator installed
    // afterwards does not change a stored description.
    return QCoreApplication::translate("Protocol", text);
}

// The factory of a type until the driver library sets its own.
ProtocolDescriptor::Factory StandIn(const QString& typeName)
{
    // The name is captured by value because the factory outlives this call.
    return [typeName]() -> Protocol* { return new Protocol_Placeholder(typeName); };
}

// The returned pointer may be dropped, as several calls below do: the constructor has already put
// the descriptor in the list. Passing no factory selects the placeholder, so creating such a type
// still yields a driver object instead of null.
ProtocolDescriptor* Add(const char* name, const char* icon, QList<qint32> kinds,
                        ProtocolDescriptor::Factory factory = nullptr)
{
    const QString typeName = QString::fromUtf8(name);
    if (!factory)
        factory = StandIn(typeName);
    return new ProtocolDescriptor(typeName, QString::fromLatin1(icon), std::move(kinds), std::move(factory));
}

template <typename Driver> ProtocolDescriptor::Factory Make()
{
    return []() -> Protocol* { return new Driver; };
}

// When `selectable` is false, ApplyCreationDefaults forces `byDefault` onto a new record: false,
// true for iLaser switches homing on, and false, false for Marlin switches it off. When it is
// true, that function leaves the record's own value alone.
void AutoHome(ProtocolDescriptor* d, bool selectable, bool byDefault)
{
    d->autoHomeSelectable = selectable;
    d->autoHomeDefault = byDefault;
}

void Bed(ProtocolDescriptor* d, float width, float height)
{
    d->defaultWidth = width;
    d->defaultHeight = height;
}

void FixedOrigin(ProtocolDescriptor* d, bool changeable)
{
    d->hasFixedOrigin = true;
    d->originChangeable = changeable;
}

// The three Corvane desktop families share their bed lock and origin.
void CorvaneBed(ProtocolDescriptor* d, float width, float height, float finishX, float finishY)
{
    // The finish position is given separately because it is not the same corner for each family:
    // Corvane 1 A3 finishes at 410, 285, the far corner of its bed, while Corvane 2 finishes at 0,
    // 300 on a 500 by 300 bed.
    Bed(d, width, height);
    d->fixedBedSize = true;
    d->defaultFinishX = finishX;
    d->defaultFinishY = finishY;
    FixedOrigin(d, true);
}

void Corvane2Like(ProtocolDescriptor* d)
{
    CorvaneBed(d, 500, 300, 0, 300);
    AutoHome(d, false, false);
    // With Z selectable, ApplyCreationDefaults does not write EnableZ, so zDefault is not applied
    // there.
    d->zSelectable = true;
    d->zDefault = true;
}

void Dsp(ProtocolDescriptor* d)
{
    FixedOrigin(d, true);
    d->isDSP = true;
}
} // namespace

ProtocolDescriptor::ProtocolDescriptor(const QString& typeName, const QString& iconPath, QList<qint32> kinds,
                                       Factory make)
    : name(typeName), icon(iconPath), connectionKinds(std::move(kinds)), factory(std::move(make))
{
    // The list keeps this very object, not a copy, so a descriptor must be allocated to live as
    // long as the list is used.
    List().Append(this);
}

MinList& ProtocolDescriptor::List()
{
    // A function-local static exists from its first use, so a descriptor can register itself even
    // during static initialisation.
    static MinList list(true);
    return list;
}

void ProtocolDescriptor::RegisterDeviceTypes()
{
    // Makes a repeated call harmless, which also keeps factories set since the first one. One
    // descriptor registered earlier from elsewhere would be enough to skip the whole table.
    if (!List().IsEmpty())
        return;

    ProtocolDescriptor* d =
        new ProtocolDescriptor(QStringLiteral("No Machine"), QStringLiteral(":/res/icons/connection-none.svg"),
                               {kNone}, []() -> Protocol* { return new Protocol_Dummy; });
    Bed(d, 300, 200);
    AutoHome(d, false, false);
    d->description = Describe(
        QT_TRANSLATE_NOOP("Protocol", "This is a dummy device type that only lets you work on the design."));

    AutoHome(Add("CanCam", ":/res/icons/device-cancam.svg", {kSerial}, Make<Protocol_CanCam>()), true,
             false);
    AutoHome(Add("Custom GCode", ":/res/icons/device-gcode.svg", {kNone, kSerial, kTcp},
                 Make<Protocol_GCode_Custom>()),
             true, false);
    AutoHome(Add("Gerbil-STM", ":/res/icons/device-gcode.svg", {kSerial}, Make<Protocol_Gerbil_STM>()), true,
             true);

    d = Add("GRBL", ":/res/icons/device-gcode.svg", {kSerial, kTcp}, Make<Protocol_GRBL>());
    AutoHome(d, true, true);
    d->description = Describe(
        QT_TRANSLATE_NOOP("Protocol", "Use this for GRBL 1.1f or higher, using variable power mode (M4)"));

    d = Add("GRBL-LPC", ":/res/icons/device-gcode.svg", {kSerial, kTcp}, Make<Protocol_GRBL_LPC>());
    Bed(d, 300, 200);
    AutoHome(d, true, true);

    d = Add("GRBL-M3 (1.1e or earlier)", ":/res/icons/device-gcode.svg", {kSerial}, Make<Protocol_GRBL_M3>());
    AutoHome(d, true, true);
    d->description =
        Describe(QT_TRANSLATE_NOOP("Protocol", "Use this for GRBL 1.1e or earlier, using constant power mode "
                                               "(M3) - EleksMaker, X-Carve, Shapeoko, etc"));

    AutoHome(Add("LinuxCNC", ":/res/icons/device-gcode.svg", {kNone}, Make<Protocol_LinuxCNC>()), false,
             false);
    AutoHome(Add("Marlin", ":/res/icons/device-gcode.svg", {kSerial}, Make<Protocol_Marlin>()), false, false);

    d = Add("Smoothieware", ":/res/icons/device-gcode.svg", {kSerial}, Make<Protocol_Smoothie>());
    Bed(d, 300, 200);
    AutoHome(d, true, true);

    AutoHome(Add("SnapMaker", ":/res/icons/device-snapmaker.svg", {kSerial}, Make<Protocol_SnapMaker>()), false,
             false);

    // From here on no driver class is passed, so each type starts with the placeholder factory.
    d = Add("BSLFiber", ":/res/icons/device-galvo.svg", {kNone});
    AutoHome(d, false, false);
    FixedOrigin(d, false);
    d->isGalvo = true;

    d = Add("Tessivo 2", ":/res/icons/device-tessivo.svg", {kHttp});
    d->models = {{QStringLiteral("Tessivo 2"), 300, 220}, {QStringLiteral("Tessivo 2 Plus"), 420, 300}};
    FixedOrigin(d, false);
    AutoHome(d, false, true);
    // Not selectable but on by default: a new record gets EnableZ set to true. The Corvane 1 types
    // below use false for both and get it set to false.
    d->zSelectable = false;
    d->zDefault = true;

    d = Add("Corvane 1 A3", ":/res/icons/device-corvane.svg", {kSerial});
    CorvaneBed(d, 410, 285, 410, 285);
    d->zSelectable = false;
    d->zDefault = false;

    d = Add("Corvane 1 A4", ":/res/icons/device-corvane.svg", {kSerial});
    CorvaneBed(d, 300, 210, 300, 210);
    d->zSelectable = false;
    d->zDefault = false;

    Corvane2Like(Add("Corvane 2 / Core", ":/res/icons/device-corvane.svg", {kSerial, kTcp}));
    Corvane2Like(Add("Corvane Pro", ":/res/icons/device-corvane.svg", {kSerial, kTcp}));

    AutoHome(Add("FabKit", ":/res/icons/device-fabkit.svg", {kSerial}), true, true);

    d = Add("iLaser", ":/res/icons/device-ilaser.svg", {kSerial});
    Bed(d, 580, 380);
    AutoHome(d, false, true);
    FixedOrigin(d, false);

    d = Add("JCZFiber", ":/res/icons/device-galvo.svg", {kLibUsb});
    AutoHome(d, false, false);
    FixedOrigin(d, false);
    d->isGalvo = true;

    d = Add("Ruida", ":/res/icons/device-dsp.svg", {kUdp, kSerial, kCdm, kRelay});
    Dsp(d);
    d->description = Describe(QT_TRANSLATE_NOOP(
        "Protocol",
        "Use this device for Ruida, Carva LS, Grenwald Stellan, LightObject R5, Voccell DLS, Baisheng, etc"));

    Dsp(Add("TopWisdom", ":/res/icons/device-dsp.svg", {kSerial, kLibUsb}));

    d = Add("Trocen-AWC", ":/res/icons/device-dsp.svg", {kUdp, kLibUsb, kSerial});
    Dsp(d);
    d->description = Describe(QT_TRANSLATE_NOOP(
        "Protocol", "Use this device for Trocen AWC608, AWC708c, Carva HP series, and LightObject X7 DSP"));

    d = Add("xTool", ":/res/icons/device-xtool.svg", {kSerial});
    AutoHome(d, true, true);
    d->description = Describe(QT_TRANSLATE_NOOP("Protocol", "Use this for xTool devices"));
}

ProtocolDescriptor* ProtocolDescriptor::First()
{
    return static_cast<ProtocolDescriptor*>(List().head);
}

ProtocolDescriptor* ProtocolDescriptor::FindByName(const QString& typeName)
{
    for (ProtocolDescriptor* d = First(); d; d = d->Next())
    {
        // The match is exact and case-sensitive. Device records refer to their type by this name,
        // so renaming a table row cuts existing records off from their descriptor.
        if (d->name == typeName)
            return d;
    }
    return nullptr;
}

Protocol* ProtocolDescriptor::CreateByName(const QString& typeName)
{
    const ProtocolDescriptor* d = FindByName(typeName);
    // Null means an unknown name or an empty factory, so callers must test the result. A created
    // driver is returned as built: SetDevice, SetConnection and Init are not called here.
    if (!d || !d->factory)
        return nullptr;
    return d->factory();
}

// Affects only drivers created afterwards. It returns false for a name not yet registered and does
// not remember the factory, so registration must come first.
bool ProtocolDescriptor::SetFactory(const QString& typeName, Factory make)
{
    ProtocolDescriptor* d = FindByName(typeName);
    if (!d)
        return false;
    d->factory = std::move(make);
    return true;
}

void ProtocolDescriptor::ApplyCreationDefaults(DeviceRecord& record) const
{
    if (!autoHomeSelectable)
        record.homeOnStartup = autoHomeDefault;
    if (!zSelectable)
        record.SetSettingBool(QLatin1StringView("EnableZ"), zDefault);
    // The X key decides for both coordinates, so a finish position already in the record is kept.
    // A new Corvane 1 A4 record without one gets 300, 210.
    if (!record.settings.contains(QLatin1StringView("UserFinishX")))
    {
        record.SetSettingFloat(QLatin1StringView("UserFinishX"), defaultFinishX);
        record.SetSettingFloat(QLatin1StringView("UserFinishY"), defaultFinishY);
    }
}

QString DeviceCategory(const ProtocolDescriptor& type)
{
    if (type.isDSP)
        return QStringLiteral("DSP");
    if (type.isGalvo)
        return QStringLiteral("Galvo");
    // Everything not flagged as DSP or galvo lands here, including "No Machine" and Tessivo 2.
    return QStringLiteral("GCode");
}

// Tries the record's own image first, then the icon of its type, and returns an empty icon for an
// unknown type. QPixmap requires a running GUI application, so call this from the GUI thread.
QIcon DeviceIcon(const DeviceRecord& record)
{
    QString stored;
    if (record.GetSettingString(QLatin1StringView("DeviceIcon"), stored) && !stored.isEmpty())
    {
        // Decoded under the process's image allocation limit; an image that
        // is refused or broken falls back to the type's icon.
        QImage image;
        if (image.loadFromData(QByteArray::fromBase64(stored.toLatin1())))
            return QIcon(QPixmap::fromImage(image));
    }
    const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(record.typeName);
    if (!type || type->icon.isEmpty())
        return QIcon();
    return QIcon(type->icon);
}

// The keys are the kinds that Protocol::SupportsLaserType takes. Its base version accepts 1 to 3,
// so CO2, key 0, needs a driver that overrides it.
const QMap<qint32, QString>& GalvoLaserTypes()
{
    static const QMap<qint32, QString> types = {
        {0, QStringLiteral("CO2")},
        {1, QStringLiteral("Fiber")},
        {2, QStringLiteral("UV/YAG")},
        {3, QStringLiteral("SPI")},
    };
    return types;
}

// The map is built on the first call and the same object is returned each time. QMap iterates by
// ascending key, so the numbers, not the order of the rows, decide the sequence: RAYCUS first,
// Orion Laser last.
const QMap<qint32, QString>& GalvoFiberSources()
{
    static const QMap<qint32, QString> sources = {
        {0, QStringLiteral("RAYCUS")},
        {1, QStringLiteral("JPT")},
        {2, QStringLiteral("IPG_YLP")},
        {3, QStringLiteral("IPG_YLPM")},
        {4, QStringLiteral("QUANTEL_M20HF")},
        {5, QStringLiteral("QUANTEL_M20")},
        {6, QStringLiteral("MANLIGHT_PL")},
        {7, QStringLiteral("VGEN_YPFL")},
        {8, QStringLiteral("EO")},
        {9, QStringLiteral("QUANTEL_M20EG")},
        {10, QStringLiteral("QUANTEL_M30EG")},
        {11, QStringLiteral("IPG_YLP_E")},
        {12, QStringLiteral("HFB")},
        {13, QStringLiteral("Orion Laser")},
    };
    return sources;
}
