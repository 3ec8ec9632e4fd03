/*
 * Checks the registry of device types: its order, lookup by name, driver creation, table values,
 * the defaults given to a new device, and the category and icon helpers. The descriptors form one
 * linked list reached through static functions, so every test works on the same objects. The list
 * has to be filled before the first lookup. A test that changes a descriptor puts the old value
 * back before it ends, because later tests read it again.
 */
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data is not a
// test itself: it supplies the rows for the slot of the same name without the suffix.
class TestProtocolRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Several tests dereference the result of FindByName()
    // without a check, so they depend on the list being filled here.
    void initTestCase() { ProtocolDescriptor::RegisterDeviceTypes(); }

    void typesInTableOrder();
    void secondRegistrationAddsNothing();
    void namesCompareExactly();
    void createByName();
    void setFactoryReplacesTheDriver();
    void tableValues();
    void creationDefaults_data();
    void creationDefaults();
    void creationKeepsStoredFinish();
    void category_data();
    void category();
    void deviceIcon();
    void galvoTables();
};

// Walks forward with Next() and checks the back link at each step, so a node linked in one
// direction only is caught as well as a wrong order.
void TestProtocolRegistry::typesInTableOrder()
{
    // The comparison is exact in order and spelling. A new type needs its entry at the right place
    // here, and the count of 24 in secondRegistrationAddsNothing() has to rise with it.
    const QStringList expected = {
        "No Machine",
        "CanCam",
        "Custom GCode",
        "Gerbil-STM",
        "GRBL",
        "GRBL-LPC",
        "GRBL-M3 (1.1e or earlier)",
        "LinuxCNC",
        "Marlin",
        "Smoothieware",
        "SnapMaker",
        "BSLFiber",
        "Tessivo 2",
        "Corvane 1 A3",
        "Corvane 1 A4",
        "Corvane 2 / Core",
        "Corvane Pro",
        "FabKit",
        "iLaser",
        "JCZFiber",
        "Ruida",
        "TopWisdom",
        "Trocen-AWC",
        "xTool",
    };
    QStringList walked;
    const ProtocolDescriptor* previous = nullptr;
    for (const ProtocolDescriptor* d = ProtocolDescriptor::First(); d; d = d->Next())
    {
        // The cast gives both sides the same pointer type. For the first node the expected value
        // is null.
        QCOMPARE(static_cast<const ProtocolDescriptor*>(d->prev), previous);
        walked.append(d->name);
        previous = d;
    }
    QCOMPARE(walked, expected);
}

// initTestCase() has already registered the types, so this is the second call. If it appended them
// again, the walk would count 48 instead of 24.
void TestProtocolRegistry::secondRegistrationAddsNothing()
{
    ProtocolDescriptor::RegisterDeviceTypes();
    int count = 0;
    for (const ProtocolDescriptor* d = ProtocolDescriptor::First(); d; d = d->Next())
        ++count;
    QCOMPARE(count, 24);
}

// A different case, a trailing space and a null string all miss and give a null pointer.
// CreateByName() follows the same rule as FindByName().
void TestProtocolRegistry::namesCompareExactly()
{
    QVERIFY(ProtocolDescriptor::FindByName("grbl") == nullptr);
    QVERIFY(ProtocolDescriptor::FindByName("GRBL ") == nullptr);
    QVERIFY(ProtocolDescriptor::FindByName(QString()) == nullptr);
    // The hit matters as much as the misses: a lookup that found nothing at all would pass the
    // checks above.
    const ProtocolDescriptor* grbl = ProtocolDescriptor::FindByName("GRBL");
    QVERIFY(grbl);
    QCOMPARE(grbl->name, QString("GRBL"));
    QVERIFY(ProtocolDescriptor::CreateByName("grbl") == nullptr);
}

void TestProtocolRegistry::createByName()
{
    // CreateByName() returns a raw pointer that the caller has to delete, so each result goes
    // straight into a unique_ptr.
    std::unique_ptr<Protocol> none(ProtocolDescriptor::CreateByName("No Machine"));
    // qobject_cast gives null both for a null driver and for one of another class, so this one
    // check covers both.
    QVERIFY(qobject_cast<Protocol_Dummy*>(none.get()));
    QCOMPARE(none->GetName(), QString("No Machine"));

    // Every type creates a driver that answers to the type's own name.
    for (const ProtocolDescriptor* d = ProtocolDescriptor::First(); d; d = d->Next())
    {
        std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(d->name));
        // The message names the type; without it a failure inside the loop would not tell which
        // entry caused it.
        QVERIFY2(driver, qPrintable(d->name));
        QCOMPARE(driver->GetName(), d->name);
        // A new driver starts unattached: creating it sets neither a device nor a connection.
        QVERIFY(driver->device == nullptr && driver->connection == nullptr);
    }
}

// Swaps the factory of one type and tells from the created driver's name which factory ran. The
// dummy driver answers "No Machine", a name the type's own driver does not give.
void TestProtocolRegistry::setFactoryReplacesTheDriver()
{
    ProtocolDescriptor* d = ProtocolDescriptor::FindByName("FabKit");
    QVERIFY(d);
    const ProtocolDescriptor::Factory saved = d->factory;
    QVERIFY(ProtocolDescriptor::SetFactory("FabKit", []() -> Protocol* { return new Protocol_Dummy; }));
    std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName("FabKit"));
    QCOMPARE(driver->GetName(), QString("No Machine"));
    // An unmatched name makes SetFactory() return false, and the case counts here too. The next
    // line uses the exact name to put the saved factory back.
    QVERIFY(!ProtocolDescriptor::SetFactory("fabkit", saved));
    QVERIFY(ProtocolDescriptor::SetFactory("FabKit", saved));

    // A type without a factory creates nothing.
    d->factory = nullptr;
    QVERIFY(ProtocolDescriptor::CreateByName("FabKit") == nullptr);
    // Restored by hand because the descriptor outlives this test.
    d->factory = saved;
}

// Spot checks of single table entries, picked so that flags, sizes, texts, connection kinds and
// models each appear at least once.
void TestProtocolRegistry::tableValues()
{
    const ProtocolDescriptor* none = ProtocolDescriptor::FindByName("No Machine");
    // List comparison includes the order, so the kinds must stand in the table exactly as written
    // here.
    QCOMPARE(none->connectionKinds, QList<qint32>({10}));
    QCOMPARE(none->defaultWidth, 300.0f);
    QCOMPARE(none->defaultHeight, 200.0f);
    QCOMPARE(none->icon, QString(":/res/icons/connection-none.svg"));
    QCOMPARE(none->description,
             QString("This is a dummy device type that only lets you work on the design."));
    QCOMPARE(none->listed, 1);

    const ProtocolDescriptor* custom = ProtocolDescriptor::FindByName("Custom GCode");
    QCOMPARE(custom->connectionKinds, QList<qint32>({10, 0, 3}));
    QVERIFY(custom->description.isEmpty());

    const ProtocolDescriptor* a3 = ProtocolDescriptor::FindByName("Corvane 1 A3");
    QCOMPARE(a3->defaultWidth, 410.0f);
    QCOMPARE(a3->defaultHeight, 285.0f);
    QVERIFY(a3->fixedBedSize && a3->hasFixedOrigin && a3->originChangeable);

    const ProtocolDescriptor* pro = ProtocolDescriptor::FindByName("Corvane Pro");
    QCOMPARE(pro->connectionKinds, QList<qint32>({0, 3}));
    QCOMPARE(pro->defaultFinishX, 0.0f);
    QCOMPARE(pro->defaultFinishY, 300.0f);
    QVERIFY(pro->zSelectable && pro->zDefault && !pro->autoHomeSelectable && !pro->autoHomeDefault);

    const ProtocolDescriptor* jcz = ProtocolDescriptor::FindByName("JCZFiber");
    QCOMPARE(jcz->connectionKinds, QList<qint32>({5}));
    QVERIFY(jcz->isGalvo && jcz->hasFixedOrigin && !jcz->originChangeable);

    const ProtocolDescriptor* tessivo = ProtocolDescriptor::FindByName("Tessivo 2");
    QCOMPARE(tessivo->models.size(), 2);
    // The size check above returns from the test on a mismatch, so index 1 is in range here.
    QCOMPARE(tessivo->models[1].name, QString("Tessivo 2 Plus"));
    QCOMPARE(tessivo->models[1].width, 420.0f);
    QCOMPARE(tessivo->models[1].height, 300.0f);

    const ProtocolDescriptor* grbl = ProtocolDescriptor::FindByName("GRBL");
    QCOMPARE(grbl->description, QString("Use this for GRBL 1.1f or higher, using variable power mode (M4)"));
    QCOMPARE(grbl->defaultWidth, 0.0f);
}

// Each row gives the state expected after ApplyCreationDefaults(), starting from a device that
// homes on startup and has Z ticked.
void TestProtocolRegistry::creationDefaults_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("homeOnStartup"); // as chosen before creation: true
    QTest::addColumn<QVariant>("enableZ");   // invalid: left as the user chose
    QTest::addColumn<float>("finishX");
    QTest::addColumn<float>("finishY");
    // Here the finish point equals the default bed size from tableValues(), 410 by 285. The
    // "Corvane Pro" row instead ends at that type's defaultFinishX and defaultFinishY, 0 and 300.
    QTest::newRow("Corvane 1 A3") << "Corvane 1 A3" << true << QVariant(false) << 410.0f << 285.0f;
    QTest::newRow("Corvane 1 A4") << "Corvane 1 A4" << true << QVariant(false) << 300.0f << 210.0f;
    QTest::newRow("Corvane Pro") << "Corvane Pro" << false << QVariant() << 0.0f << 300.0f;
    QTest::newRow("Tessivo forces Z on") << "Tessivo 2" << true << QVariant(true) << 0.0f << 0.0f;
    QTest::newRow("GRBL leaves the choice") << "GRBL" << true << QVariant() << 0.0f << 0.0f;
    QTest::newRow("Marlin never homes") << "Marlin" << false << QVariant() << 0.0f << 0.0f;
}

// Sets the user's choices first and applies the type's defaults afterwards, so a row shows which
// choices the type overrides and which it keeps.
void TestProtocolRegistry::creationDefaults()
{
    QFETCH(QString, type);
    QFETCH(bool, homeOnStartup);
    QFETCH(QVariant, enableZ);
    QFETCH(float, finishX);
    QFETCH(float, finishY);

    DeviceRecord device;
    device.typeName = type;
    device.homeOnStartup = true;
    device.SetSettingBool(QLatin1StringView("EnableZ"), true); // what the user ticked
    ProtocolDescriptor::FindByName(type)->ApplyCreationDefaults(device);

    QCOMPARE(device.homeOnStartup, homeOnStartup);
    bool z = false;
    QVERIFY(device.GetSettingBool(QLatin1StringView("EnableZ"), z));
    // An invalid enableZ means the type has no say, so the tick set above must survive and true is
    // expected. A valid one gives the expected value itself: the "Corvane 1 A3" row expects false
    // despite the tick.
    QCOMPARE(z, enableZ.isValid() ? enableZ.toBool() : true);
    // Starting at -1 keeps an untouched output from passing as a stored 0, which several rows
    // expect.
    float x = -1, y = -1;
    QVERIFY(device.GetSettingFloat(QLatin1StringView("UserFinishX"), x));
    QVERIFY(device.GetSettingFloat(QLatin1StringView("UserFinishY"), y));
    QCOMPARE(x, finishX);
    QCOMPARE(y, finishY);
}

// The type would fill in 410 for X, as creationDefaults() shows, but a value already in the record
// wins and 12 stays.
void TestProtocolRegistry::creationKeepsStoredFinish()
{
    DeviceRecord device;
    device.SetSettingFloat(QLatin1StringView("UserFinishX"), 12.0f);
    ProtocolDescriptor::FindByName("Corvane 1 A3")->ApplyCreationDefaults(device);
    float x = 0;
    QVERIFY(device.GetSettingFloat(QLatin1StringView("UserFinishX"), x));
    QCOMPARE(x, 12.0f);
    // "UserFinishX" alone decides; its partner is not filled in either.
    QVERIFY(!device.settings.contains(QLatin1StringView("UserFinishY")));
}

// Covers three types for "DSP", two for "Galvo" and two for "GCode", among them the dummy type,
// which has no group of its own.
void TestProtocolRegistry::category_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("category");
    QTest::newRow("Ruida") << "Ruida"
                           << "DSP";
    QTest::newRow("TopWisdom") << "TopWisdom"
                               << "DSP";
    QTest::newRow("Trocen") << "Trocen-AWC"
                            << "DSP";
    QTest::newRow("JCZ") << "JCZFiber"
                         << "Galvo";
    QTest::newRow("BSL") << "BSLFiber"
                         << "Galvo";
    QTest::newRow("GRBL") << "GRBL"
                          << "GCode";
    QTest::newRow("No Machine") << "No Machine"
                                << "GCode";
}

void TestProtocolRegistry::category()
{
    QFETCH(QString, type);
    QFETCH(QString, category);
    QCOMPARE(DeviceCategory(*ProtocolDescriptor::FindByName(type)), category);
}

// Follows the order in which DeviceIcon() looks: a stored Base64 image first, then the icon of the
// type, then a null icon. The stored image is red and the type's is blue, so one pixel tells which
// source was used.
void TestProtocolRegistry::deviceIcon()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));

    // The type icon, from a real file standing in for the resource.
    QTemporaryDir dir;
    const QString iconPath = dir.filePath("type.png");
    QImage typeImage(16, 16, QImage::Format_ARGB32);
    typeImage.fill(Qt::blue);
    QVERIFY(typeImage.save(iconPath));
    ProtocolDescriptor* grbl = ProtocolDescriptor::FindByName("GRBL");
    const QString savedIcon = grbl->icon;
    grbl->icon = iconPath;

    DeviceRecord device;
    device.typeName = "GRBL";
    QIcon icon = DeviceIcon(device);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::blue));

    device.SetSettingString(QLatin1StringView("DeviceIcon"), QString::fromLatin1(png.toBase64()));
    icon = DeviceIcon(device);
    QVERIFY(!icon.isNull());
    // Each pixmap is requested at the size of its source image, 8 here and 16 for the type icon,
    // and the point (4, 4) lies inside both.
    QCOMPARE(icon.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));

    // A stored text that is no image gives the type icon.
    device.SetSettingString(QLatin1StringView("DeviceIcon"), "not an image!");
    QCOMPARE(DeviceIcon(device).pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::blue));

    // An empty stored text counts as none.
    device.SetSettingString(QLatin1StringView("DeviceIcon"), QString());
    QVERIFY(!DeviceIcon(device).isNull());

    // With the stored text empty and the type's path empty too, no source is left and the icon is
    // null.
    grbl->icon = QString();
    QVERIFY(DeviceIcon(device).isNull());
    grbl->icon = savedIcon;

    // A type name that is not in the list gives a null icon as well.
    DeviceRecord unknown;
    unknown.typeName = "Nonesuch";
    QVERIFY(DeviceIcon(unknown).isNull());
}

// value() returns an empty string for a missing key, so each name comparison also proves that the
// key exists. The sizes catch added or lost entries.
void TestProtocolRegistry::galvoTables()
{
    QCOMPARE(GalvoLaserTypes().size(), 4);
    QCOMPARE(GalvoLaserTypes().value(2), QString("UV/YAG"));
    QVERIFY(!GalvoLaserTypes().contains(4));
    QCOMPARE(GalvoFiberSources().size(), 14);
    QCOMPARE(GalvoFiberSources().value(13), QString("Orion Laser"));
    QCOMPARE(GalvoFiberSources().value(7), QString("VGEN_YPFL"));

}

// Supplies main() with the application object that the pixmaps in deviceIcon() need. The include
// after it brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestProtocolRegistry)
#include "tst_protocolregistry.moc"
