// The option records of project files: the document's optimisation, job
// origin and feeder options, and the cylinder correction and rotary set-up
// exchanged with the current driver and device (by a read on a worker only
// once the window thread applies what it read).

#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/ProjectFixtures.h"

#include <QBuffer>
#include <QThread>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace
{
// A driver that keeps what the project code hands it, in the shape the
// rotary and cylinder-correction operations describe.
class RecordingDriver : public Protocol_Dummy
{
public:
    // The kind is fixed at construction, and the tests pick it to decide which records the driver
    // should be offered: galvo drivers take the cylinder correction and the galvo rotary record,
    // gantry drivers the gantry one.
    explicit RecordingDriver(bool galvo) : galvo(galvo) {}
    bool IsGalvo() override { return galvo; }
    bool LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter) override
    {
        enabled = rotaryEnabled;
        axis = rotaryAxis;
        steps = rotarySteps;
        diameter = rotaryDiameter;
        return true;
    }
    bool SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter) override
    {
        rotaryEnabled = enabled;
        rotaryAxis = axis;
        rotarySteps = steps;
        rotaryDiameter = diameter;
        // The three rotary setters all raise this count, so a test that expects 0 also catches a
        // write that would store the values already held. Cylinder correction is not overridden
        // here and is not counted; tests ask for it through LoadCylinderCorrection.
        ++saves;
        return true;
    }
    bool IsRotaryEnabled(bool& enabled) override
    {
        enabled = rotaryEnabled;
        return true;
    }
    bool SetRotaryEnabled(bool enabled) override
    {
        rotaryEnabled = enabled;
        ++saves;
        return true;
    }
    bool LoadGalvoRotarySettings(GalvoRotarySettings& settings) override
    {
        // Assigns just the GalvoRotaryParams part of the caller's object, so whatever else
        // GalvoRotarySettings carries stays as the caller passed it. The enabled flag does not
        // travel this way: it is kept in rotaryEnabled for both kinds of driver.
        static_cast<GalvoRotaryParams&>(settings) = params;
        return true;
    }
    bool SaveGalvoRotarySettings(const GalvoRotarySettings& settings) override
    {
        // Keeps the GalvoRotaryParams part alone, the counterpart of the load above.
        params = settings;
        ++saves;
        return true;
    }

    bool galvo;
    bool rotaryEnabled = false;
    // The starting values show up in the expected file text: a save with an untouched driver gives
    // Axis=1, StepsPerRotation=360 and Diameter=50.
    qint32 rotaryAxis = 1;
    float rotarySteps = 360;
    float rotaryDiameter = 50;
    GalvoRotaryParams params;
    int saves = 0;
};

// The field elements of the record element `name`, as "key=value".
QStringList Fields(const QByteArray& xml, const QString& name)
{
    QStringList fields;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
    {
        // Walks forward to the first start element with this name. If there is none, or the XML is
        // malformed, the reader reaches its end and the list comes back empty.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != name)
            continue;
        // Returns false at the record's own end tag, which ends the loop after the last field.
        while (reader.readNextStartElement())
        {
            fields << reader.name().toString() + "=" + reader.attributes().value("Value").toString();
            // Consumes the field's end tag. Without it the next readNextStartElement() would meet
            // that tag, return false and cut the list off after one field.
            reader.skipCurrentElement();
        }
        // Later records of the same name are not looked at.
        break;
    }
    return fields;
}

// A new document's fields (the preferences' defaults), in file order.
const QStringList kOptimizeFields{
    "Optimize_ByLayer=0",           "Optimize_ByGroup=-1",       "Optimize_ByPriority=1",
    "Optimize_WhichDirection=0",    "Optimize_InnerToOuter=1",   "Optimize_ByDirection=0",
    "Optimize_ReduceTravel=1",      "Optimize_HideBacklash=0",   "Optimize_ReduceDirChanges=0",
    "Optimize_ChooseCorners=0",     "Optimize_AllowReverse=1",   "Optimize_RemoveOverlaps=0",
    "Optimize_OptimalEntryPoint=0", "Optimize_OverlapDist=0.025"};
} // namespace

// The tests send a document through SaveToBytes and LoadFromBytes, then look at both ends: the XML
// fields in their order, and what reached the document, the preferences, the device settings or
// the RecordingDriver.
class TestOptionRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init()
    {
        // init() runs before every data row, not just every test function, so settings written to
        // the device by one row cannot reach the next.
        scope.Start();
        device = std::make_unique<DeviceRecord>();
    }
    void cleanup()
    {
        // UseDriver() leaves the global protocol pointing at a driver local to the test function,
        // which has returned by now, and the device is replaced by the next init(). Both pointers
        // are dropped here, also after a failed check, since Qt Test still calls cleanup().
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
        QVERIFY(scope.Finish());
    }

    void uiPrefsGates_data();
    void uiPrefsGates();
    void jobOriginReadsFromZero();
    void feederOnlyWhenChanged();
    void feederDistanceType_data();
    void feederDistanceType();
    void nothingWithoutDriver();
    void cylinderCorrectionGoesToGalvoDrivers_data();
    void cylinderCorrectionGoesToGalvoDrivers();
    void gantryRecordRoundTrip();
    void rotaryNeedsTheDeviceSwitchAndKind_data();
    void rotaryNeedsTheDeviceSwitchAndKind();
    void galvoRecordRoundTrip();
    void workerReadLeavesTheDriverToTheWindow_data();
    void workerReadLeavesTheDriverToTheWindow();

private:
    // Makes `driver` and the fixture's device the current pair. It writes the rotary switch into
    // the device settings, so a test that compares those settings must take its copy after this
    // call. The driver has to outlive the loads and saves of the test.
    void UseDriver(RecordingDriver& driver, bool saveRotary)
    {
        device->SetSettingBool(QLatin1StringView("SaveRotaryConfig"), saveRotary);
        SetCurrentDevice(device.get());
        driver.SetDevice(device.get());
        SetCurrentProtocol(&driver);
    }

    ProjectTestScope scope;
    // Refers into `scope`, so it must stay declared after it: members are initialised in
    // declaration order.
    AppPrefs& prefs = scope.prefs;
    std::unique_ptr<DeviceRecord> device;
};

void TestOptionRecords::uiPrefsGates_data()
{
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("jobOrigin");
    QTest::addColumn<QStringList>("fields");
    // QCOMPARE on string lists is sensitive to order, so the rows also fix where the optional
    // fields go: selection first, then job origin, then the optimisation fields.
    const QStringList selection{"Optimize_CutSelected=1", "Optimize_UseSelectedOrigin=0"};
    const QStringList origin{"CutOrigin=1", "AlignH=1", "AlignV=0"};
    QTest::newRow("both off") << false << false << kOptimizeFields;
    QTest::newRow("selection") << true << false << selection + kOptimizeFields;
    QTest::newRow("job origin") << false << true << origin + kOptimizeFields;
    QTest::newRow("both") << true << true << selection + origin + kOptimizeFields;
}

void TestOptionRecords::uiPrefsGates()
{
    QFETCH(bool, selection);
    QFETCH(bool, jobOrigin);
    QFETCH(QStringList, fields);
    prefs.SaveSelectionPrefsToProject = selection;
    prefs.SaveJobOriginPrefsToProject = jobOrigin;
    Project doc;
    // These values differ from what a new document holds, for example CutOrigin 1 against 2, so
    // the load below can tell a restored field from a default.
    doc.uiPrefs.Optimize_CutSelected = true;
    doc.uiPrefs.CutOrigin = 1;
    doc.uiPrefs.AlignH = 1;
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(Fields(bytes, "UIPrefs"), fields);

    // A file that carries the fields applies them whatever the switches say.
    prefs.SaveSelectionPrefsToProject = false;
    prefs.SaveJobOriginPrefsToProject = false;
    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    // The saved document had the flag on, so the loaded value is true exactly when the file
    // carried the field, which is what `selection` says.
    QCOMPARE(back.uiPrefs.Optimize_CutSelected, selection);
    // Without them the new document's values (the preferences') stand.
    QCOMPARE(back.uiPrefs.CutOrigin, jobOrigin ? 1 : 2);
}

void TestOptionRecords::jobOriginReadsFromZero()
{
    SetCurrentDevice(device.get());
    Project doc;
    // Document and preferences both start from 5, so a 0 afterwards can come from neither old
    // value.
    doc.uiPrefs.CutOrigin = 5;
    doc.uiPrefs.AlignH = 2;
    doc.uiPrefs.AlignV = 2;
    prefs.CutOrigin = 5;
    // "abc" is no number, and a field that is present but unreadable gives 0 instead of keeping
    // the 5. The result has to arrive in three places: the document, the preferences and the
    // current device's settings.
    QVERIFY(LoadFromBytes(doc,
                          ProjectText("<UIPrefs><CutOrigin Value=\"abc\"/><AlignH Value=\"1\"/></UIPrefs>")));
    QCOMPARE(doc.uiPrefs.CutOrigin, 0);
    QCOMPARE(prefs.CutOrigin, 0);
    // Starts at -1 so that the 0 compared below must have been stored in the device.
    int held = -1;
    QVERIFY(device->GetSettingInt(QLatin1StringView("CutOrigin"), held));
    QCOMPARE(held, 0);
    QCOMPARE(doc.uiPrefs.AlignH, 1);
    QCOMPARE(prefs.AlignH, 1);
    // A field the file does not carry keeps its value.
    QCOMPARE(doc.uiPrefs.AlignV, 2);
}

void TestOptionRecords::feederOnlyWhenChanged()
{
    Project doc;
    // Feeder options at their defaults leave no trace in the file.
    QVERIFY(!SaveToBytes(doc, 0).contains("AutoFeedPrefs"));
    // One changed field is enough to bring the whole record, with the seven untouched fields
    // written at their defaults.
    doc.autoFeed.Feeder_RepeatCount = 2;
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(Fields(bytes, "AutoFeedPrefs"),
             (QStringList{"Feeder_Enable=0", "Feeder_FeedFirst=0", "Feeder_FeedPause=0", "Feeder_FeedDelay=0",
                          "Feeder_DistanceType=JOB_HEIGHT", "Feeder_ManualDistance=0",
                          "Feeder_DistanceAdjust=0", "Feeder_RepeatCount=2"}));
    // The record follows "UIPrefs".
    QVERIFY(bytes.indexOf("<AutoFeedPrefs>") > bytes.indexOf("</UIPrefs>"));

    // Starts again from the defaults, so the repeat count of 2 is gone and the round trip rests on
    // the three fields set next. This save uses form 1, the one above form 0.
    doc.autoFeed = AutoFeedPrefs();
    doc.autoFeed.Feeder_Enable = true;
    doc.autoFeed.Feeder_DistanceType = AutoFeedPrefs::Y_LENGTH;
    doc.autoFeed.Feeder_ManualDistance = 12.5f;
    Project back;
    QVERIFY(LoadFromBytes(back, SaveToBytes(doc, 1)));
    QVERIFY(back.autoFeed == doc.autoFeed);
}

void TestOptionRecords::feederDistanceType_data()
{
    // The stored numbers are 0 for JOB_HEIGHT, 1 for Y_LENGTH and 2 for manual distance.
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("type");
    QTest::newRow("name") << "Y_LENGTH" << 1;
    QTest::newRow("name inside other text") << "xxY_LENGTHyy" << 1;
    // JOB_HEIGHT is looked for before MANUAL, so it wins although it stands later in the text.
    QTest::newRow("first name in search order") << "MANUAL JOB_HEIGHT" << 0;
    QTest::newRow("lower case") << "manual" << 2;
    QTest::newRow("no name") << "" << 2;
}

void TestOptionRecords::feederDistanceType()
{
    QFETCH(QString, value);
    QFETCH(int, type);
    Project doc;
    // Starts from 1, so the rows that expect 2 show that a text without a name sets the manual
    // type and does not leave the old one.
    doc.autoFeed.Feeder_DistanceType = AutoFeedPrefs::Y_LENGTH;
    QVERIFY(LoadFromBytes(doc, ProjectText("<AutoFeedPrefs><Feeder_DistanceType Value=\"" + value +
                                           "\"/><Feeder_RepeatCount Value=\"4\"/></AutoFeedPrefs>")));
    QCOMPARE(doc.autoFeed.Feeder_DistanceType, type);
    // The field after the distance type is still read, whatever text the type held.
    QCOMPARE(doc.autoFeed.Feeder_RepeatCount, 4);
}

void TestOptionRecords::nothingWithoutDriver()
{
    // The device is current and its rotary switch is on, so the missing driver is the one reason
    // left for the records to be absent.
    device->SetSettingBool(QLatin1StringView("SaveRotaryConfig"), true);
    SetCurrentDevice(device.get());
    Project doc;
    const QByteArray bytes = SaveToBytes(doc, 0);
    QVERIFY(!bytes.contains("CylinderCorrection"));
    QVERIFY(!bytes.contains("RotaryConfig"));
    // Read without a driver: dropped, nothing else disturbed.
    QVERIFY(
        LoadFromBytes(doc, ProjectText("<GantryRotaryConfig><MirrorOutput Value=\"1\"/></GantryRotaryConfig>"
                                       "<CylinderCorrection><Axis Value=\"2\"/></CylinderCorrection>")));
    bool mirror = false;
    // The return value is the check here, not `mirror`: a fresh device has no such setting, and
    // the read must not have created it.
    QVERIFY(!device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror));
}

void TestOptionRecords::cylinderCorrectionGoesToGalvoDrivers_data()
{
    QTest::addColumn<bool>("galvo");
    QTest::addColumn<bool>("saveRotary");
    // The first two rows differ in the rotary switch alone and expect the same result: the switch
    // has no say over cylinder correction. The gantry row has it on, so the refusal there comes
    // from the driver's kind.
    QTest::newRow("galvo") << true << false;
    QTest::newRow("galvo, rotary switch on") << true << true;
    QTest::newRow("gantry") << false << true;
}

void TestOptionRecords::cylinderCorrectionGoesToGalvoDrivers()
{
    QFETCH(bool, galvo);
    QFETCH(bool, saveRotary);
    RecordingDriver driver(galvo);
    UseDriver(driver, saveRotary);
    Project doc;
    // Nothing is written for either kind while the correction is untouched; the save at the end of
    // the test, after the load has changed it, does write the record.
    QVERIFY(!SaveToBytes(doc, 0).contains("CylinderCorrection"));

    QVERIFY(LoadFromBytes(doc, ProjectText("<CylinderCorrection><Enabled Value=\"1\"/><Axis Value=\"2\"/>"
                                           "<Focus Value=\"80\"/></CylinderCorrection>")));
    bool on = false;
    qint32 axis = 0;
    float diameter = 0;
    float focus = 0;
    bool convex = false;
    QVERIFY(driver.LoadCylinderCorrection(on, axis, diameter, focus, convex));
    if (!galvo)
    {
        // The gantry driver still reports its own axis 0 and focus 100, not the 2 and 80 of the
        // file.
        QCOMPARE(axis, 0);
        QCOMPARE(focus, 100.0f);
        return;
    }
    // Fields the file leaves out take their defaults, not the driver's.
    QVERIFY(on);
    QCOMPARE(axis, 2);
    QCOMPARE(diameter, 50.0f);
    QCOMPARE(focus, 80.0f);
    QVERIFY(convex);

    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(Fields(bytes, "CylinderCorrection"),
             (QStringList{"Enabled=1", "Axis=2", "Diameter=50", "Focus=80", "Convex=1"}));
}

void TestOptionRecords::gantryRecordRoundTrip()
{
    RecordingDriver driver(false);
    UseDriver(driver, true);
    Project doc;
    // The switch alone does not bring the record; something must differ from the defaults, as the
    // mirror setting does next.
    QVERIFY(!SaveToBytes(doc, 0).contains("RotaryConfig"));

    device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // The record gathers two sources. The enabled flag, axis, diameter and steps come from the
    // driver; mirror, chuck and object diameter come from the device, which has only the first of
    // them set, so IsChuck=1 and ObjectDiameter=50 are defaults.
    QCOMPARE(Fields(bytes, "GantryRotaryConfig"),
             (QStringList{"Enabled=0", "Axis=1", "Diameter=50", "StepsPerRotation=360", "MirrorOutput=1",
                          "IsChuck=1", "ObjectDiameter=50"}));
    QVERIFY(bytes.indexOf("<GantryRotaryConfig>") > bytes.indexOf("</UIPrefs>"));
    QVERIFY(bytes.indexOf("<GantryRotaryConfig>") < bytes.indexOf("<CutSetting"));

    // The file leaves out Diameter and MirrorOutput. Both go to their defaults, so the mirror
    // setting that was true on the device must read false afterwards.
    QVERIFY(LoadFromBytes(doc, ProjectText("<GantryRotaryConfig><Enabled Value=\"1\"/><Axis Value=\"3\"/>"
                                           "<StepsPerRotation Value=\"400\"/><IsChuck Value=\"0\"/>"
                                           "<ObjectDiameter Value=\"22.5\"/></GantryRotaryConfig>")));
    QVERIFY(driver.rotaryEnabled);
    QCOMPARE(driver.rotaryAxis, 3);
    QCOMPARE(driver.rotarySteps, 400.0f);
    QCOMPARE(driver.rotaryDiameter, 50.0f);
    // Both flags start as true, the opposite of what is expected, so a lookup that leaves them
    // alone would fail the checks.
    bool mirror = true;
    bool chuck = true;
    float object = 0;
    QVERIFY(device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror));
    QVERIFY(!mirror);
    QVERIFY(device->GetSettingBool(QLatin1StringView("rotaryIsChuck"), chuck));
    QVERIFY(!chuck);
    QVERIFY(device->GetSettingFloat(QLatin1StringView("rotaryObjDiameter"), object));
    QCOMPARE(object, 22.5f);
}

void TestOptionRecords::rotaryNeedsTheDeviceSwitchAndKind_data()
{
    QTest::addColumn<bool>("galvoDriver");
    QTest::addColumn<bool>("saveRotary");
    QTest::addColumn<QString>("element");
    // Each row breaks one condition: the first two offer a record of the other kind with the
    // switch on, the last a record of the right kind with the switch off.
    QTest::newRow("galvo record, gantry driver") << false << true << "GalvoRotaryConfig";
    QTest::newRow("gantry record, galvo driver") << true << true << "GantryRotaryConfig";
    QTest::newRow("switch off") << false << false << "GantryRotaryConfig";
}

void TestOptionRecords::rotaryNeedsTheDeviceSwitchAndKind()
{
    QFETCH(bool, galvoDriver);
    QFETCH(bool, saveRotary);
    QFETCH(QString, element);
    RecordingDriver driver(galvoDriver);
    UseDriver(driver, saveRotary);
    // Taken after UseDriver(), which has already changed the settings by writing the switch.
    const QJsonObject settingsBefore = device->settings;
    Project doc;
    // One body serves both records: it mixes the gantry's MirrorOutput with the galvo's lower-case
    // axis. The ellipse behind it shows whether reading went on.
    QVERIFY(LoadFromBytes(doc, ProjectText("<" + element +
                                           "><Enabled Value=\"1\"/><MirrorOutput Value=\"1\"/>"
                                           "<axis Value=\"4\"/></" +
                                           element +
                                           ">"
                                           "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>")));
    QCOMPARE(driver.saves, 0);
    QVERIFY(!driver.rotaryEnabled);
    QCOMPARE(device->settings, settingsBefore);
    // The record is read to its end; what follows is read as usual.
    QCOMPARE(TopLevelCount(doc), 1);
}

void TestOptionRecords::galvoRecordRoundTrip()
{
    RecordingDriver driver(true);
    UseDriver(driver, true);
    Project doc;
    QVERIFY(!SaveToBytes(doc, 0).contains("RotaryConfig"));

    // A single parameter off its default makes the record appear. 0.25 is exact in a float, so the
    // text is simply "0.25".
    driver.params.splitOverlap = 0.25f;
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(Fields(bytes, "GalvoRotaryConfig"),
             (QStringList{"Enabled=0",       "diameter=50",     "objDiameter=50",  "isChuck=1",
                          "splitByShape=0",  "runWholeSlice=0", "splitSize=5",     "splitOverlap=0.25",
                          "maxShapeSize=20", "outputCenter=-1", "axis=0",          "stepsPerUnit=5000",
                          "minSpeed=500",    "maxSpeed=3000",   "accelTimeMs=100", "returnSpeed=3000",
                          "homeSpeed=500",   "homeTimeout=10",  "isRotary=1",      "reverseDirection=0",
                          "doReturn=1",      "doHome=0"}));

    // Puts splitOverlap back from 0.25 to its default. The file below does not name the field, so
    // 0.1 is expected at the end.
    driver.params = GalvoRotaryParams();
    QVERIFY(
        LoadFromBytes(doc, ProjectText("<GalvoRotaryConfig><Enabled Value=\"1\"/><homeTimeout Value=\"30\"/>"
                                       "<doHome Value=\"1\"/></GalvoRotaryConfig>")));
    // The flag has its own store in the driver, apart from `params`, so it is checked separately.
    QVERIFY(driver.rotaryEnabled);
    QCOMPARE(driver.params.homeTimeout, 30);
    QVERIFY(driver.params.doHome);
    QCOMPARE(driver.params.splitOverlap, 0.1f);
}

void TestOptionRecords::workerReadLeavesTheDriverToTheWindow_data()
{
    QTest::addColumn<bool>("galvo");
    QTest::newRow("galvo driver") << true;
    QTest::newRow("gantry driver") << false;
}

// A read on a worker hands the driver and device nothing; applied on the
// window thread, the records reach them as a read there would have.
void TestOptionRecords::workerReadLeavesTheDriverToTheWindow()
{
    QFETCH(bool, galvo);
    RecordingDriver driver(galvo);
    UseDriver(driver, true);
    const QJsonObject settingsBefore = device->settings;
    // The file holds the cylinder correction and both kinds of rotary record, so the later apply
    // step has to choose by the driver's kind.
    const QByteArray bytes =
        ProjectText("<CylinderCorrection><Enabled Value=\"1\"/><Axis Value=\"2\"/><Focus Value=\"80\"/>"
                    "</CylinderCorrection>"
                    "<GantryRotaryConfig><Enabled Value=\"1\"/><Axis Value=\"3\"/>"
                    "<StepsPerRotation Value=\"400\"/><ObjectDiameter Value=\"22.5\"/></GantryRotaryConfig>"
                    "<GalvoRotaryConfig><Enabled Value=\"1\"/><homeTimeout Value=\"30\"/></GalvoRotaryConfig>"
                    "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>");
    Project doc;
    QVERIFY(LoadOnWorker(doc, bytes));
    QCOMPARE(TopLevelCount(doc), 1);
    // Shapes are already in the document at this point, while the driver has seen no rotary write.
    QCOMPARE(driver.saves, 0);
    QVERIFY(!driver.rotaryEnabled);
    QCOMPARE(device->settings, settingsBefore);
    bool on = false;
    qint32 axis = 0;
    float diameter = 0;
    float focus = 0;
    bool convex = false;
    QVERIFY(driver.LoadCylinderCorrection(on, axis, diameter, focus, convex));
    QVERIFY(!on);

    // A ProjectFileIO made just for this call finds the records through the document, so they do
    // not depend on the object that did the reading.
    ProjectFileIO(doc).ApplyDeferredGlobals();
    QVERIFY(driver.rotaryEnabled);
    QVERIFY(driver.LoadCylinderCorrection(on, axis, diameter, focus, convex));
    if (galvo)
    {
        QVERIFY(on);
        QCOMPARE(axis, 2);
        QCOMPARE(focus, 80.0f);
        QCOMPARE(driver.params.homeTimeout, 30);
        // Still the driver's starting axis: the gantry record, which says 3, was passed over.
        QCOMPARE(driver.rotaryAxis, 1);
        return;
    }
    // With a gantry driver the choice is reversed: the cylinder correction is dropped and the
    // gantry record applied.
    QVERIFY(!on);
    QCOMPARE(driver.rotaryAxis, 3);
    QCOMPARE(driver.rotarySteps, 400.0f);
    float object = 0;
    QVERIFY(device->GetSettingFloat(QLatin1StringView("rotaryObjDiameter"), object));
    QCOMPARE(object, 22.5f);
}

QTEST_MAIN(TestOptionRecords)
#include "tst_optionrecords.moc"
