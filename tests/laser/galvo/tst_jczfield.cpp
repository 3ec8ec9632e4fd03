/*
 * Checks how Protocol_JCZFiber turns device settings into what the board receives: position words,
 * jump speed words and the two correction tables. A Field fills a device record, has the driver
 * load it and hands out the driver's job thread; the cases then queue a single command, decode it
 * from the packet under construction and compare its words. No board is connected, so the results
 * come from the settings and the driver's arithmetic. Settings changed after construction count
 * only once LoadSettings runs again.
 */
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/galvo/Protocol_JCZFiber.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include "support/CorrectionFixtures.h"
#include "support/FakeJczBoard.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A driver without a link whose job thread only collects list commands.
struct Field
{
    // Declared before the driver, which keeps a pointer to it, so that the record is destroyed
    // after the driver.
    DeviceRecord device;
    Protocol_JCZFiber driver;
    // Obtained from the driver and not deleted here.
    Protocol_JCZFiber_Thread* thread = nullptr;

    Field(float width = 100.0f, float height = 100.0f, const QJsonObject& settings = {})
    {
        device.width = width;
        device.height = height;
        device.settings = settings;
        driver.device = &device;
        // The thread is created before the settings are loaded, since cases read the loaded tables
        // back through thread->Settings(). The record must be filled by then as well.
        thread = driver.EnsureThread();
        driver.LoadSettings();
    }
    // The board words a field point (mm from the centre) is jumped to.
    QPair<int, int> Words(const Point2& p)
    {
        // Emptying the queue first keeps commands of an earlier call out of the packet; last()
        // then picks the jump just added.
        thread->ResetListQueue();
        driver.ListMarkOrJump(false, p);
        const JczCommandRecord jump = DecodeCommands(thread->PacketUnderConstruction()).last();
        return qMakePair(int(jump.p[0]), int(jump.p[1]));
    }
    int JumpSpeedWord(double mmPerSecond)
    {
        thread->ResetListQueue();
        thread->ListJumpSpeed(mmPerSecond);
        return DecodeCommands(thread->PacketUnderConstruction()).last().p[0];
    }
};

// The tables are 65 x 65, stored row by row. Bit 15 of an entry is the sign and the lower bits are
// the magnitude, so 0x8000 + 16 means -16.
int Entry(const QList<quint16>& table, int row, int column)
{
    return table[row * 65 + column];
}
} // namespace

class TestJczField : public QObject
{
    Q_OBJECT

private slots:
    void fieldTransform_data()
    {
        QTest::addColumn<float>("width");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<Point2>("point");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // 655.35 units per mm on a 100 mm field.
        QTest::newRow("1 mm on X") << 100.0f << QJsonObject{} << Point2(1, 0) << 33423 << 32768;
        // 65535 / 200 = 327.675 units per mm, and 33095.675 rounds up to 33096.
        QTest::newRow("200 mm field") << 200.0f << QJsonObject{} << Point2(1, 0) << 33096 << 32768;
        // X moves by 1 * -0.5 * 655.35 = -328 and Y by 2 * 2 * 655.35 = 2621.
        QTest::newRow("signs and scales")
            << 100.0f << QJsonObject{{"Galvo_1_Sign", -1.0}, {"Galvo_1_Scale", 0.5}, {"Galvo_2_Scale", 2.0}}
            << Point2(1, 2) << 32768 - 328 << 32768 + 2621;
        // The first word now follows the point's Y with galvo 1's sign and scale, 2 * -0.5 *
        // 655.35 = -655; the second follows X with galvo 2's scale, 1 * 2 * 655.35 = 1311.
        QTest::newRow("galvo 1 drives Y") << 100.0f
                                          << QJsonObject{{"Galvo_1_is_X", false},
                                                         {"Galvo_1_Sign", -1.0},
                                                         {"Galvo_1_Scale", 0.5},
                                                         {"Galvo_2_Scale", 2.0}}
                                          << Point2(1, 2) << 32768 - 655 << 32768 + 1311;
        // With the axes swapped, an offset of 1 mm moves the first word by galvo 2's scale (1311)
        // and the second by galvo 1's (328), the opposite of how point coordinates are scaled in
        // the row above.
        QTest::newRow("offsets keep their own scales") << 100.0f
                                                       << QJsonObject{{"Galvo_1_is_X", false},
                                                                      {"Galvo_1_Scale", 0.5},
                                                                      {"Galvo_2_Scale", 2.0},
                                                                      {"FieldOffsetX", 1.0},
                                                                      {"FieldOffsetY", 1.0}}
                                                       << Point2(0, 0) << 32768 + 1311 << 32768 + 328;
        // A positive angle turns the point clockwise: (1, 0) becomes (0, -1).
        QTest::newRow("turned 90 degrees")
            << 100.0f << QJsonObject{{"FieldAngle", 90.0}} << Point2(1, 0) << 32768 << 32768 - 655;
        // 60 mm would be 39321 units, beyond the range. Travel is held at 32767 either side of
        // 32768, so the low end is 1 and not 0.
        QTest::newRow("clamped at the edge") << 100.0f << QJsonObject{} << Point2(60, -60) << 65535 << 1;
    }
    void fieldTransform()
    {
        QFETCH(float, width);
        QFETCH(QJsonObject, settings);
        QFETCH(Point2, point);
        QFETCH(int, x);
        QFETCH(int, y);
        // The height differs from the width on purpose: both axes take their units per mm from the
        // width.
        Field f(width, 50.0f, settings);
        QCOMPARE(f.Words(point), qMakePair(x, y));
    }

    // The speed word falls with the field width and grows with one galvo scale only, that of the
    // galvo driving X: 3350 * 2 = 6700 normally, 3350 * 3 = 10050 when swapped.
    void speedFactor_data()
    {
        QTest::addColumn<float>("width");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<int>("word");
        QTest::newRow("100 mm") << 100.0f << QJsonObject{} << 3350;
        QTest::newRow("200 mm") << 200.0f << QJsonObject{} << 1675;
        QTest::newRow("galvo 1 scale")
            << 100.0f << QJsonObject{{"Galvo_1_Scale", 2.0}, {"Galvo_2_Scale", 3.0}} << 6700;
        QTest::newRow("galvo 2 scale when swapped")
            << 100.0f << QJsonObject{{"Galvo_1_is_X", false}, {"Galvo_1_Scale", 2.0}, {"Galvo_2_Scale", 3.0}}
            << 10050;
    }
    void speedFactor()
    {
        QFETCH(float, width);
        QFETCH(QJsonObject, settings);
        QFETCH(int, word);
        Field f(width, 10.0f, settings);
        QCOMPARE(f.JumpSpeedWord(4000.0), word);
    }

    void lensValuesMakeTheTables_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QList<int>>("xEntries"); // row, column, entry
        QTest::addColumn<QList<int>>("yEntries");
        // 0x0CCD is 3277, which matches 0.1 * 32768 rounded. The offset is zero at the centre, has
        // opposite signs at the two ends of the middle row, and leaves the Y table alone.
        QTest::newRow("bulge 1.1") << QJsonObject{{"Galvo_1_Bulge", 1.1}}
                                   << QList<int>{32, 64, 0x0CCD, 32, 0, 0x8CCD, 32, 32, 0}
                                   << QList<int>{32, 64, 0, 0, 0, 0};
        // 0.01 x 4 x 8191 = 327.64 at the corners.
        QTest::newRow("trapezoid 2") << QJsonObject{{"Galvo_2_Trapezoid", 1.01}} << QList<int>{64, 64, 0}
                                     << QList<int>{64, 64, 328, 64, 0, 0x8000 + 328, 0, 64, 0x8000 + 328};
        // 0.001 x 4 x 4095 = 16.38 on the top and bottom rows.
        QTest::newRow("skew 1") << QJsonObject{{"Galvo_1_Skew", 1.001}}
                                << QList<int>{0, 10, 0x8000 + 16, 64, 3, 16} << QList<int>{0, 0, 0};
        // A bulge this strong would exceed the largest magnitude an entry may take, so it stops at
        // 4095 with the sign kept.
        QTest::newRow("bulge held at 4095") << QJsonObject{{"Galvo_1_Bulge", 3.0}}
                                            << QList<int>{32, 64, 0x0FFF, 32, 0, 0x8FFF} << QList<int>{};
    }
    void lensValuesMakeTheTables()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QList<int>, xEntries);
        QFETCH(QList<int>, yEntries);
        Field f(100.0f, 100.0f, settings);
        QCOMPARE(f.driver.TableX().size(), 4225);
        QCOMPARE(f.driver.TableY().size(), 4225);
        // Entries come in threes; an empty list skips the loop, leaving that table's contents
        // unchecked for the row.
        for (qsizetype i = 0; i + 2 < xEntries.size(); i += 3)
            QCOMPARE(Entry(f.driver.TableX(), xEntries[i], xEntries[i + 1]), xEntries[i + 2]);
        for (qsizetype i = 0; i + 2 < yEntries.size(); i += 3)
            QCOMPARE(Entry(f.driver.TableY(), yEntries[i], yEntries[i + 1]), yEntries[i + 2]);
        // New tables have to reach the board, so loading them must raise both flags.
        QVERIFY(f.driver.correctionPending);
        QVERIFY(f.thread->startupPending);
    }

    // Starts with tables in place, so that empty ones prove the second load dropped them, in the
    // driver and in the thread's copy.
    void plainLensMeansNoTables()
    {
        Field f(100.0f, 100.0f, QJsonObject{{"Galvo_1_Bulge", 1.1}});
        QCOMPARE(f.driver.TableX().size(), 4225);
        f.device.settings.remove("Galvo_1_Bulge");
        f.device.SetSettingFloat(QLatin1StringView("Galvo_1_Bulge"), 1.0f);
        f.driver.LoadSettings();
        QVERIFY(f.driver.TableX().isEmpty());
        QVERIFY(f.driver.TableY().isEmpty());
        QVERIFY(f.thread->Settings().tableX.isEmpty());
    }

    // With the file's scales in force the configured 2.0 has no effect on positions (32768 + 655);
    // with the override it applies again (32768 + 1311).
    void correctionFileTakesOverTheScales_data()
    {
        QTest::addColumn<bool>("keepScales");
        QTest::addColumn<int>("x");
        QTest::newRow("file scales") << false << 33423;
        QTest::newRow("scale override") << true << 34079;
    }
    void correctionFileTakesOverTheScales()
    {
        QFETCH(bool, keepScales);
        QFETCH(int, x);
        QTemporaryDir dir;
        // The generated entries are i for X and -i for Y, so entry 7 reads back as 7 and as 0x8000
        // + 7 = 32775.
        const QString path = CorrectionFixtures::WriteFile(
            dir, "lens.cor",
            CorrectionFixtures::Version2File(595.78, 4225, [](int i, bool isY) { return isY ? -i : i; }));
        Field f(100.0f, 100.0f,
                QJsonObject{{"CorrectionFile", path},
                            {"Galvo_1_Scale", 2.0},
                            {"Galvo_1_Bulge", 1.5},
                            {"CorScaleOverride", keepScales}});
        QVERIFY(f.driver.correctionFileLoaded);
        QVERIFY(f.driver.correctionHasTables);
        // The file's tables replace the lens values' tables.
        QCOMPARE(f.driver.TableX()[7], quint16(7));
        QCOMPARE(f.driver.TableY()[7], quint16(32775));
        QCOMPARE(f.thread->Settings().tableY[7], quint16(32775));
        QCOMPARE(f.Words(Point2(1, 0)).first, x);
        // Speeds keep the configured scale either way.
        QCOMPARE(f.JumpSpeedWord(4000.0), 6700);
    }

    void resetGivesRawGalvoUnits()
    {
        Field f(
            300.0f, 300.0f,
            QJsonObject{
                {"Galvo_1_Scale", 2.0}, {"FieldAngle", 30.0}, {"FieldOffsetX", 5.0}, {"Galvo_1_Bulge", 1.2}});
        // Scale, angle, offset and bulge all stop counting, and the field size falls back to 100
        // mm, hence the same words as for a plain 100 mm field.
        f.driver.ResetGalvoSettings();
        QCOMPARE(f.Words(Point2(1, 0)), qMakePair(33423, 32768));
        QCOMPARE(f.JumpSpeedWord(4000.0), 3350);
        QVERIFY(f.driver.TableX().isEmpty());
        QCOMPARE(f.driver.GetFieldSize(), 100.0f);
    }

    // Laser type 2 has support without the enable setting; type 1 needs it together with fiber
    // type 1 or 3; type 0 is refused even when enabled.
    void qPulseWidthSupport_data()
    {
        QTest::addColumn<int>("laserType");
        QTest::addColumn<int>("fiberType");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("supported");
        QTest::newRow("UV") << 2 << 0 << false << true;
        QTest::newRow("JPT, enabled") << 1 << 1 << true << true;
        QTest::newRow("IPG YLPM, enabled") << 1 << 3 << true << true;
        QTest::newRow("JPT, not enabled") << 1 << 1 << false << false;
        QTest::newRow("IPG YLP, enabled") << 1 << 2 << true << false;
        QTest::newRow("CO2") << 0 << 1 << true << false;
    }
    void qPulseWidthSupport()
    {
        QFETCH(int, laserType);
        QFETCH(int, fiberType);
        QFETCH(bool, enabled);
        QFETCH(bool, supported);
        Field f(100.0f, 100.0f,
                QJsonObject{{"Laser_Type", laserType},
                            {"Laser_FiberType", fiberType},
                            {"Laser_QPulseWidthEnabled", enabled}});
        QCOMPARE(f.driver.SupportsQPulseWidth(), supported);
    }

    void registeredForItsDeviceType()
    {
        // Both registrations must run before the lookup by name and the creation.
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterGalvoDrivers();
        const ProtocolDescriptor* type = ProtocolDescriptor::FindByName("JCZFiber");
        QVERIFY(type);
        QCOMPARE(type->connectionKinds.value(0), 5); // libusb
        std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName("JCZFiber"));
        QVERIFY(dynamic_cast<Protocol_JCZFiber*>(driver.get()));
    }

    void noBoardWithoutAConnection()
    {
        Field f;
        // A board type left in the thread must not show through while there is no link:
        // GetBoardType still answers 0.
        f.thread->boardType = 4;
        QCOMPARE(f.driver.GetBoardType(), 0);
        QVERIFY(!f.driver.Init());
        QCOMPARE(f.driver.GetName(), QStringLiteral("JCZFiber"));
        QVERIFY(f.driver.IsGalvo());
    }
};

QTEST_GUILESS_MAIN(TestJczField)
#include "tst_jczfield.moc"
