// The profile catalogue, the merge of the choices and the wizard's prefill from a
// device, on synthetic catalogues built here.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"
#include "dialogs/devicesetup/ProfileCatalog.h"
#include "support/DeviceListFakes.h"

#include <QJsonObject>
#include <QtTest>

using namespace DeviceListFakes;

namespace
{
// Builds a node marked valid, as if it had been loaded. The label differs from the key, so a test
// can tell which of the two ended up in a result.
ProfileCatalogNode Model(const QString& key, const QJsonObject& config)
{
    ProfileCatalogNode node;
    node.valid = true;
    node.key = key;
    node.config = config;
    node.displayName = key + QStringLiteral(" label");
    return node;
}

// Files the models under their own keys; two models with the same key would leave just the later
// one.
ProfileCatalogVendor Vendor(const QString& key, const QJsonObject& config,
                            const QList<ProfileCatalogNode>& models = {})
{
    ProfileCatalogVendor vendor;
    vendor.valid = true;
    vendor.key = key;
    vendor.config = config;
    for (const ProfileCatalogNode& m : models)
        vendor.models.insert(m.key, m);
    return vendor;
}

// Vendor "V" names Custom GCode; its model m1 names Zeta, m2 names none.
ProfileCatalog Synthetic()
{
    // m1 has a type and a width of its own, m2 has neither. Between them they cover a model that
    // overrides its vendor and one that falls back on it.
    ProfileCatalog catalogue;
    catalogue.vendors.insert("V", Vendor("V", {{"Name", "Custom GCode"}},
                                         {Model("m1", {{"Name", "Zeta"}, {"Width", 640}}),
                                          Model("m2", {{"DisplayName", "Two"}})}));
    return catalogue;
}

// The values are uneven on purpose of telling fields apart: width and height differ, only mirrorY
// is set, and "Keep" marks a setting that has to come through a fill.
DeviceRecord Device(const QString& type, const QString& path)
{
    DeviceRecord d;
    d.typeName = type;
    d.profilePath = path;
    d.displayName = QStringLiteral("My ") + type;
    d.guid = QStringLiteral("g1");
    d.width = 123;
    d.height = 45;
    d.mirrorY = true;
    d.settings.insert(QStringLiteral("Keep"), 7);
    return d;
}
} // namespace

// The catalogues are built in the tests and share nothing. The registered types are common to all
// of them, since a path without a vendor is looked up among the type names.
class TestProfileCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterTypes(); }

    void emptyCatalogue()
    {
        const ProfileCatalog empty;
        ProfileCatalogVendor vendor;
        // Set to true beforehand, so the check below proves that Lookup() clears the vendor for a
        // bare type name.
        vendor.valid = true;
        ProfileCatalogNode model;
        // A one-part path that names a registered type is found even without vendors. With a
        // second part, as in "Zeta/x", the first has to be a vendor, and the lookup fails.
        QVERIFY(empty.Lookup("Zeta", vendor, model));
        QVERIFY(!vendor.valid);
        QVERIFY(!empty.Lookup("Zeta/x", vendor, model));
        QCOMPARE(empty.FindDeviceType("Zeta", QString()), ProtocolDescriptor::FindByName("Zeta"));
        QCOMPARE(empty.FindDeviceType("Nope", QString()), nullptr);
        // Starts as true so that GetVendor() has to write false. "Zeta" is a type here but not a
        // vendor.
        bool found = true;
        QVERIFY(!empty.GetVendor("Zeta", &found).valid);
        QVERIFY(!found);
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("vendorKey");
        QTest::addColumn<QString>("modelKey");
        QTest::addColumn<QString>("type");
        QTest::newRow("model names its type") << "V"
                                              << "m1"
                                              << "Zeta";
        // m2 has no "Name" in its configuration, so the vendor's "Custom GCode" applies.
        QTest::newRow("model inherits the vendor's") << "V"
                                                     << "m2"
                                                     << "Custom GCode";
        QTest::newRow("vendor alone") << "V"
                                      << ""
                                      << "Custom GCode";
        // An unknown model yields no type at all; it does not fall back on the vendor's, as m2
        // does.
        QTest::newRow("unknown model") << "V"
                                       << "m3"
                                       << "";
        QTest::newRow("no catalogue key, no type") << "Nope"
                                                   << ""
                                                   << "";
        QTest::newRow("a type name") << "Alpha"
                                     << ""
                                     << "Alpha";
    }
    void lookups()
    {
        QFETCH(QString, vendorKey);
        QFETCH(QString, modelKey);
        QFETCH(QString, type);
        const ProfileCatalog catalogue = Synthetic();
        const ProtocolDescriptor* found = catalogue.FindDeviceType(vendorKey, modelKey);
        // A null result is turned into an empty string, so rows that expect no type can use "" in
        // the table.
        QCOMPARE(found ? found->name : QString(), type);
    }

    void pathsOfThreeParts()
    {
        const ProfileCatalog catalogue = Synthetic();
        ProfileCatalogVendor vendor;
        ProfileCatalogNode model;
        // The third part is ignored: "V/m1/z" finds the same vendor and model as "V/m1".
        QVERIFY(catalogue.Lookup("V/m1/z", vendor, model));
        QCOMPARE(vendor.key, QStringLiteral("V"));
        QCOMPARE(model.key, QStringLiteral("m1"));
        // An empty model part still succeeds but leaves the caller's node as it was, so a node
        // that is reused can hold an earlier result.
        ProfileCatalogNode untouched = Model("before", {});
        QVERIFY(catalogue.Lookup("V/", vendor, untouched));
        QCOMPARE(untouched.key, QStringLiteral("before"));

        NewDeviceSpec spec;
        spec.profilePath = QStringLiteral("A/B");
        spec.SplitProfilePath();
        // A path of one part replaces the vendor and leaves the model alone: after "A/B" and then
        // "C" the spec holds vendor C with model B. The "unmatched" row of matchProfile depends on
        // this.
        spec.profilePath = QStringLiteral("C");
        spec.SplitProfilePath();
        QCOMPARE(spec.vendor, QStringLiteral("C"));
        QCOMPARE(spec.model, QStringLiteral("B"));
    }

    void applySpec()
    {
        const ProfileCatalog catalogue = Synthetic();
        DeviceRecord record;
        // The spec leaves the name and address empty, and empty values must not wipe out what the
        // record already holds.
        record.displayName = QStringLiteral("Kept name");
        record.info = QStringLiteral("10.1.1.1");
        record.settings = {{"a", 1}, {"b", 2}};
        NewDeviceSpec spec;
        spec.name = QStringLiteral("Zeta");
        spec.profilePath = QStringLiteral("Zeta");
        spec.width = 600;
        spec.height = 400;
        spec.mirrorX = true;
        // Settings are merged key by key: "b" changes from 2 to 5, while "a" is not in the spec
        // and stays 1.
        spec.settings = {{"b", 5}};
        QVERIFY(catalogue.ApplySpec(spec, &record, true));
        QCOMPARE(record.displayName, QStringLiteral("Kept name"));
        QCOMPARE(record.info, QStringLiteral("10.1.1.1"));
        QCOMPARE(record.settings.value("a").toInt(), 1);
        QCOMPARE(record.settings.value("b").toInt(), 5);
        QCOMPARE(record.typeName, QStringLiteral("Zeta"));
        QCOMPARE(record.width, 600.0f);
        QVERIFY(record.mirrorX);
        // A null record is refused with false.
        QVERIFY(!catalogue.ApplySpec(spec, nullptr, true));

        // A catalogue path: the model's configuration is applied, the
        // user's own choices win.
        DeviceRecord fromModel;
        spec.profilePath = QStringLiteral("V/m1");
        spec.displayName = QStringLiteral("Mine");
        spec.connectionKind = kTcp;
        QVERIFY(catalogue.ApplySpec(spec, &fromModel, true));
        QCOMPARE(fromModel.profileFirstPart, QStringLiteral("V"));
        QCOMPARE(fromModel.profileSecondPart, QStringLiteral("m1"));
        QCOMPARE(fromModel.displayName, QStringLiteral("Mine"));
        QCOMPARE(fromModel.connectionKind, kTcp);
        // The model's configuration says 640, but the spec's 600 is applied over it.
        QCOMPARE(fromModel.width, 600.0f);
    }

    void resolveSpecKeepsUserValues()
    {
        const ProfileCatalog catalogue = Synthetic();
        const ProfileCatalogVendor vendor = catalogue.GetVendor("V");
        const ProfileCatalogNode model = vendor.models.value("m1");
        NewDeviceSpec spec;
        spec.profilePath = QStringLiteral("V/m1");
        spec.displayName = QStringLiteral("Typed");
        spec.width = 100;
        spec.height = 50;
        // Copied before the first call, because ResolveSpec() changes the spec it is given and the
        // second call needs the same input.
        NewDeviceSpec kept = spec;
        // With false the model wins: the typed width of 100 becomes 640, and the catalogue path
        // "V/m1" is replaced by the type's name.
        QVERIFY(catalogue.ResolveSpec(spec, vendor, model, false));
        QCOMPARE(spec.name, QStringLiteral("Zeta"));
        QCOMPARE(spec.width, 640.0f);
        QCOMPARE(spec.profilePath, QStringLiteral("Zeta"));
        QVERIFY(!spec.base.isEmpty());
        // With true the typed width and name stay, yet the type is still resolved from the model.
        QVERIFY(catalogue.ResolveSpec(kept, vendor, model, true));
        QCOMPARE(kept.name, QStringLiteral("Zeta"));
        QCOMPARE(kept.width, 100.0f);
        QCOMPARE(kept.displayName, QStringLiteral("Typed"));
    }

    void matchProfile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<bool>("emptyCatalogue");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("model");
        QTest::newRow("exact name") << "Target"
                                    << "" << false << "VendorA/ModelB"
                                    << "VendorA"
                                    << "ModelB";
        // FillFromDevice() splits the stored path into VendorA and ModelB. When no model matches,
        // the path becomes the type's name and is split again, which overwrites the vendor but
        // leaves ModelB in place.
        QTest::newRow("unmatched") << "Shopunit"
                                   << "VendorA/ModelB" << false << "Shopunit"
                                   << "Shopunit"
                                   << "ModelB";
        // Without vendors nothing is searched and the second split does not happen, so both parts
        // from the stored path remain although the path itself is the type's name.
        QTest::newRow("empty catalogue keeps the fill") << "Shopunit"
                                                        << "VendorA/ModelB" << true << "Shopunit"
                                                        << "VendorA"
                                                        << "ModelB";
        QTest::newRow("three parts") << "Shopunit"
                                     << "VendorA/ModelB/Extra" << true << "Shopunit"
                                     << "VendorA"
                                     << "ModelB";
        // With no stored path the type's name is split instead, which gives a vendor and an empty
        // model.
        QTest::newRow("no stored path splits the name") << "Shopunit"
                                                        << "" << true << "Shopunit"
                                                        << "Shopunit"
                                                        << "";
        // ModelX of VendorB and ModelY of VendorC both carry this name. The search does not stop
        // at the first hit, so VendorC wins.
        QTest::newRow("last match in key order") << "Twice"
                                                 << "" << false << "VendorC/ModelY"
                                                 << "VendorC"
                                                 << "ModelY";
    }
    void matchProfile()
    {
        QFETCH(QString, type);
        QFETCH(QString, storedPath);
        QFETCH(bool, emptyCatalogue);
        QFETCH(QString, path);
        QFETCH(QString, vendor);
        QFETCH(QString, model);
        ProfileCatalog catalogue;
        if (!emptyCatalogue)
        {
            catalogue.vendors.insert("VendorA",
                                     Vendor("VendorA", {}, {Model("ModelB", {{"Name", "Target"}})}));
            catalogue.vendors.insert("VendorB",
                                     Vendor("VendorB", {}, {Model("ModelX", {{"Name", "Twice"}})}));
            catalogue.vendors.insert("VendorC",
                                     Vendor("VendorC", {}, {Model("ModelY", {{"Name", "Twice"}})}));
        }
        DeviceRecord device = Device(type, storedPath);
        NewDeviceSpec spec;
        // The fill must come first: it supplies the type name that MatchProfile() compares with
        // the models' names.
        spec.FillFromDevice(&device);
        catalogue.MatchProfile(spec);
        QCOMPARE(spec.profilePath, path);
        QCOMPARE(spec.vendor, vendor);
        QCOMPARE(spec.model, model);
    }

    void fillFromDevice()
    {
        DeviceRecord device = Device("Zeta", "");
        device.connectionKind = kTcp;
        device.info = QStringLiteral("laser.local");
        NewDeviceSpec spec;
        // Put in before the fill, to show that the device's settings are added to those already
        // present.
        spec.settings.insert(QStringLiteral("Earlier"), true);
        spec.FillFromDevice(&device);
        QCOMPARE(spec.name, QStringLiteral("Zeta"));
        QCOMPARE(spec.guid, QStringLiteral("g1"));
        QCOMPARE(spec.displayName, QStringLiteral("My Zeta"));
        QCOMPARE(spec.connectionKind, kTcp);
        QCOMPARE(spec.info, QStringLiteral("laser.local"));
        QCOMPARE(spec.width, 123.0f);
        QVERIFY(spec.mirrorY);
        QVERIFY(spec.settings.value("Earlier").toBool());
        QCOMPARE(spec.settings.value("Keep").toInt(), 7);
        QCOMPARE(spec.base.value("Name").toString(), QStringLiteral("Zeta"));
        QCOMPARE(spec.base.value("ProfilePath").toString(), QStringLiteral("Zeta"));
        // The fill also writes to the device it is given: the empty profile path set above now
        // holds the type's name. Pass a copy where the record must not change.
        QCOMPARE(device.profilePath, QStringLiteral("Zeta"));
        // A null device is a no-op and leaves the earlier values standing.
        spec.FillFromDevice(nullptr);
        QCOMPARE(spec.name, QStringLiteral("Zeta"));
    }

    void prefillUnits_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("system");
        // An undefined value means that the test does not insert the key at all.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
        // Text is not converted, so "3" counts as missing and gives system 0.
        QTest::newRow("text") << QJsonValue(QStringLiteral("3")) << 0;
        QTest::newRow("3.0") << QJsonValue(3.0) << 3;
        // The fraction is cut off, not rounded: 4.9 gives 4. Values outside the known systems,
        // such as 9 or -1, give 0.
        QTest::newRow("4.9") << QJsonValue(4.9) << 4;
        QTest::newRow("9 is no system") << QJsonValue(9) << 0;
        QTest::newRow("-1 is no system") << QJsonValue(-1) << 0;
    }
    void prefillUnits()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, system);
        // A starting system of 1 differs from each expected result. A 0 after SetFromDevice() must
        // therefore come from the record's value and not from what the wizard took over when it
        // was built.
        GetAppGlobals().designUnits.SetUnits(1);
        NewDeviceWizard wizard;
        QCOMPARE(wizard.units.system, 1);
        DeviceRecord device = Device("Zeta", "");
        if (!stored.isUndefined())
            device.settings.insert(QStringLiteral("Units"), stored);
        wizard.SetFromDevice(device);
        QCOMPARE(wizard.units.system, system);
        QVERIFY(wizard.prefilled);
        QCOMPARE(wizard.typedName, QStringLiteral("My Zeta"));
        QCOMPARE(wizard.spec.profilePath, QStringLiteral("Zeta"));
    }

    void startPage()
    {
        // Turns any warning into a failure. QWizard warns when it is given a start id that has no
        // page, so SetWizardStartPage() has to reject such ids before they reach it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        NewDeviceWizard wizard;
        wizard.SetWizardStartPage(42);
        QCOMPARE(wizard.startId(), 0);
        wizard.SetWizardStartPage(NewDeviceWizard::Page_Name);
        QCOMPARE(wizard.startId(), 5);
        // A rejected id keeps the last good start page, 5, and does not return to 0.
        wizard.SetWizardStartPage(-3);
        QCOMPARE(wizard.startId(), 5);
    }
};

// Provides the application object that the wizard tests need, although the catalogue tests would
// run without widgets.
QTEST_MAIN(TestProfileCatalog)
#include "tst_profilecatalog.moc"
