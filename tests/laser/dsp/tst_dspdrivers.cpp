#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial_Sync.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/TestSupport.h"

#include <QTest>

#include <memory>

class TestDspDrivers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { DspKeyTable::RestoreShipped(); }
    void shippedKeyTables();
    void keyTableFile_data();
    void keyTableFile();
    void deviceKeyOverridesTheTable_data();
    void deviceKeyOverridesTheTable();
    void settingsLoad();
    void registeredFactories();
    void linksAreSetUpForTheController();
    void ruidaIdentification_data();
    void ruidaIdentification();
    void trocenTriesItsCandidates_data();
    void trocenTriesItsCandidates();
};

void TestDspDrivers::shippedKeyTables()
{
    const DspKeyTable& ruida = DspKeyTable::ForFamily(DspFamily::Ruida);
    QCOMPARE(ruida.Size(), qsizetype(3));
    QCOMPARE(ruida.KeyAt(0), quint8(0x88));
    QCOMPARE(ruida.KeyAt(1), quint8(0x11));
    QCOMPARE(ruida.KeyAt(2), quint8(0x38));
    QCOMPARE(ruida.DefaultKey(), std::optional<quint8>(0x88));
    QVERIFY(DspKeyTable::ForFamily(DspFamily::Trocen).IsEmpty());
    QVERIFY(DspKeyTable::ForFamily(DspFamily::TopWisdom).IsEmpty());
    // A fresh Ruida driver scrambles with the common key.
    Protocol_Ruida driver;
    QCOMPARE(driver.keyByte, quint8(0x88));
}

void TestDspDrivers::keyTableFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("count");
    QTest::newRow("hex and decimal") << QByteArray(R"({"Ruida":{"candidates":[{"key":"0x10"},{"key":17}]}})")
                                     << true << 2;
    QTest::newRow("empty list") << QByteArray(R"({"Ruida":{"candidates":[]}})") << true << 0;
    QTest::newRow("key above 255") << QByteArray(R"({"Ruida":{"candidates":[{"key":256}]}})") << false << 0;
    QTest::newRow("fraction") << QByteArray(R"({"Ruida":{"candidates":[{"key":1.5}]}})") << false << 0;
    QTest::newRow("listed twice") << QByteArray(R"({"Ruida":{"candidates":[{"key":1},{"key":"0x01"}]}})")
                                  << false << 0;
    QTest::newRow("no family") << QByteArray(R"({"Trocen":{"candidates":[]}})") << false << 0;
    QTest::newRow("not json") << QByteArray("Ruida: 0x88") << false << 0;
    QTest::newRow("bad default") << QByteArray(R"({"Ruida":{"defaultKey":"x","candidates":[]}})") << false
                                 << 0;
}

void TestDspDrivers::keyTableFile()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(int, count);
    DspKeyTable table;
    table.candidates.append({1, QString()});
    QString error;
    QCOMPARE(DspKeyTable::Parse(json, DspFamily::Ruida, table, &error), valid);
    QCOMPARE(table.Size(), qsizetype(count));
    QCOMPARE(error.isEmpty(), valid);
}

void TestDspDrivers::deviceKeyOverridesTheTable_data()
{
    QTest::addColumn<QJsonValue>("setting");
    QTest::addColumn<int>("key"); // -1: the shipped table stands
    QTest::newRow("set") << QJsonValue(0x5A) << 0x5A;
    QTest::newRow("zero") << QJsonValue(0) << 0;
    QTest::newRow("above a byte") << QJsonValue(256) << -1;
    QTest::newRow("negative") << QJsonValue(-1) << -1;
    QTest::newRow("text") << QJsonValue(QStringLiteral("0x5A")) << -1;
}

void TestDspDrivers::deviceKeyOverridesTheTable()
{
    QFETCH(QJsonValue, setting);
    QFETCH(int, key);
    DspKeyTable table;
    table.candidates.append({0x40, QStringLiteral("voccell")});
    table.candidates.append({0x5A, QStringLiteral("lightobject")});
    KeyTableGuard guard(DspFamily::Trocen, table);
    DeviceRecord device;
    device.settings.insert(QStringLiteral("ControllerKey"), setting);
    const DspKeyTable used = DspKeyTable::ForDevice(DspFamily::Trocen, &device);
    if (key < 0)
    {
        QCOMPARE(used.candidates, table.candidates);
        return;
    }
    QCOMPARE(used.Size(), qsizetype(1));
    QCOMPARE(int(used.KeyAt(0)), key);
    QCOMPARE(used.DefaultKey(), std::optional<quint8>(quint8(key)));
    // The variant of a listed key stays with it.
    QCOMPARE(used.candidates.first().variant, key == 0x5A ? QStringLiteral("lightobject") : QString());
}

void TestDspDrivers::settingsLoad()
{
    DeviceRecord ruidaDevice;
    Protocol_Ruida ruida;
    ruida.SetDevice(&ruidaDevice);
    int timeout = 0;
    QVERIFY(ruidaDevice.GetSettingInt(QLatin1StringView("NetworkTimeout"), timeout));
    QCOMPARE(timeout, 5000);
    DeviceRecord trocenDevice;
    Protocol_Trocen trocen;
    trocen.SetDevice(&trocenDevice);
    QVERIFY(trocenDevice.GetSettingInt(QLatin1StringView("NetworkTimeout"), timeout));
    QCOMPARE(timeout, 6000);
    // A stored value stands.
    trocenDevice.SetSettingInt(QLatin1StringView("NetworkTimeout"), 1234);
    trocen.LoadSettings();
    QCOMPARE(trocen.networkTimeoutMs, 1234);

    // One laser: the second-laser switch is not even read.
    DeviceRecord twoLasers;
    twoLasers.SetSettingBool(QLatin1StringView("Laser2Enabled"), true);
    ruida.model = RuidaModel_RDC5121;
    ruida.SetDevice(&twoLasers);
    QVERIFY(!ruida.laser2Enabled);
    QCOMPARE(ruida.GetLaserMask(), 1);
    ruida.model = RuidaModel_RDC644XG;
    ruida.LoadSettings();
    QVERIFY(ruida.laser2Enabled);
    QCOMPARE(ruida.GetLaserMask(), 3);

    DeviceRecord signature;
    signature.SetSettingInt(QLatin1StringView("MachineSignature"), 0x12345);
    Protocol_Topwisdom topwisdom;
    topwisdom.SetDevice(&signature);
    QCOMPARE(topwisdom.machineSignature, quint16(0x2345));
}

void TestDspDrivers::registeredFactories()
{
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    for (const char* name : {"Ruida", "Trocen-AWC", "TopWisdom"})
    {
        std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(QString::fromLatin1(name)));
        QVERIFY(driver);
        QCOMPARE(driver->GetName(), QString::fromLatin1(name));
        QVERIFY(qobject_cast<DspProtocol*>(driver.get()));
        QVERIFY(driver->SupportsMachineFile());
    }
}

void TestDspDrivers::linksAreSetUpForTheController()
{
    {
        Connection_Serial_Sync serial;
        Protocol_Ruida ruida;
        ruida.keyUnknown = false;
        ruida.SetConnection(&serial);
        QCOMPARE(serial.baudRate, 115200);
        QVERIFY(serial.dtrOnOpen);
        // 0403:6001 and 0525:A4A7, vendor in the high half.
        QCOMPARE(serial.allowedIds, (QList<quint32>{0x04036001u, 0x0525A4A7u}));
        QVERIFY(ruida.keyUnknown);
    }
    {
        // A port the user chose keeps its name.
        Connection_Serial_Sync serial;
        serial.SetPortFilter(QStringLiteral("ttyUSB3"));
        Protocol_Topwisdom topwisdom;
        topwisdom.SetConnection(&serial);
        QCOMPARE(serial.baudRate, 19200);
        QCOMPARE(serial.targetPort, QStringLiteral("ttyUSB3"));
        QVERIFY(serial.allowedIds.isEmpty());
    }
    {
        Connection_LibUSB usb;
        Protocol_Trocen trocen;
        trocen.SetConnection(&usb);
        QCOMPARE(usb.allowedIds, (QList<quint32>{0x1FC90085u, 0x1FC90083u}));
        QCOMPARE(trocen.replyOffset, 0);
        Protocol_Topwisdom topwisdom;
        topwisdom.SetConnection(&usb);
        QCOMPARE(usb.allowedIds, (QList<quint32>{0x1FC9201Eu}));
        QCOMPARE(usb.outEndpoint, quint8(0x02));
        QCOMPARE(usb.inEndpoint, quint8(0x82));
    }
}

void TestDspDrivers::ruidaIdentification_data()
{
    QTest::addColumn<quint32>("hardware");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("code");
    QTest::newRow("6500") << 0x6500u << QString() << 5 << "Found RDC644XG"
                          << "644XG";
    QTest::newRow("RDLC220") << 0x2200u << QString() << 0 << "Found RDLC220"
                             << "RDLC220";
    QTest::newRow("Voccell key") << 0x2200u << "voccell" << 0 << "Found Voccell DLS (RDLC220)"
                                 << "RDLC220";
    QTest::newRow("RDLC420") << 0x0DC6u << QString() << 2 << ""
                             << "unrecognized";
    QTest::newRow("F239") << 0xF239u << QString() << 1 << "Found RDLC320"
                          << "RDLC320-A";
    QTest::newRow("RDC5121") << 0x7000u << QString() << 12 << "Found RDC5121"
                             << "RDC5121";
    QTest::newRow("8445S") << 0x9010u << QString() << 19 << "Found RDC8445S"
                           << "8445S";
    QTest::newRow("unknown") << 0x1234u << QString() << 5 << "Found RDC644XG"
                             << "644XG";
}

void TestDspDrivers::ruidaIdentification()
{
    QFETCH(quint32, hardware);
    QFETCH(QString, variant);
    QFETCH(int, model);
    QFETCH(QString, greeting);
    QFETCH(QString, code);
    DspKeyTable table;
    table.candidates.append({0x24, QString()});
    table.candidates.append({0x77, variant});
    KeyTableGuard guard(DspFamily::Ruida, table);
    FakeRuidaController controller(0x77);
    QVERIFY(controller.IsReady());
    controller.SetMemory(0x057E, qint32(hardware << 16));
    Protocol_Ruida ruida;
    RecordingCallback messages;
    ruida.messageCallback = &messages;
    auto udp = UdpLinkTo(controller.Port());
    ruida.SetConnection(udp.get());
    MessageCapture capture(false);
    QVERIFY(ruida.Init());
    QCOMPARE(ruida.model, model);
    QCOMPARE(ruida.modelCode, code);
    QCOMPARE(messages.Texts(), QStringList{greeting});
    if (model == RuidaModel_RDC5121)
        QVERIFY(capture.Texts().contains(QStringLiteral("5121 FW Ver: RDLC 13.01.20")));
}

void TestDspDrivers::trocenTriesItsCandidates_data()
{
    QTest::addColumn<int>("controllerKey");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("first") << 0x31 << "Found Trocen/AWC device";
    QTest::newRow("second") << 0x62 << "Found LightObject X7-DSP Device";
}

void TestDspDrivers::trocenTriesItsCandidates()
{
    QFETCH(int, controllerKey);
    QFETCH(QString, greeting);
    DspKeyTable table;
    table.candidates.append({0x31, QString()});
    table.candidates.append({0x62, QString()});
    KeyTableGuard guard(DspFamily::Trocen, table);
    // The controller XORs with its own key and acknowledges packet n with
    // n + 1; memory reads answer D7 01 addr value.
    RespondingLink udp(ConnectionType_UDP);
    udp.respond = [&](const QByteArray& written)
    {
        QByteArray plain = written;
        for (char& c : plain)
            c = char(quint8(c) ^ controllerKey);
        const quint16 number = quint16((quint8(plain[2]) << 8) | quint8(plain[3]));
        QByteArray reply(2, '\0');
        reply.append(char((number + 1) >> 8));
        reply.append(char((number + 1) & 0xFF));
        for (qsizetype i = 4; i + 4 <= plain.size() && quint8(plain[i]) == 0xD7; i += 4)
            reply += QByteArray::fromHex("d701") + plain.mid(i + 2, 2) + fake_ruida::Value35(0x0AAAA);
        for (char& c : reply)
            c = char(quint8(c) ^ controllerKey);
        return reply;
    };
    Protocol_Trocen trocen;
    RecordingCallback messages;
    trocen.messageCallback = &messages;
    trocen.SetConnection(&udp);
    QVERIFY(trocen.Init());
    QVERIFY(trocen.IsIdentified());
    QCOMPARE(int(trocen.keyByte), controllerKey);
    QCOMPARE(messages.Texts(), QStringList{greeting});
    // Every value read as 0xAAAA: the firmware query finds the new form.
    QVERIFY(trocen.newFirmware);
}

QTEST_GUILESS_MAIN(TestDspDrivers)
#include "tst_dspdrivers.moc"
