// What the three DSP drivers tell the planner and the window they can do,
// and what a planned job keeps of it: a fill's minimum power reaches the
// controller's layer table and its sections.

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/CutSetting.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/PlanJob.h"
#include "support/RuidaStreamReader.h"

#include <QTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<bool(Protocol&)>)

namespace
{
std::unique_ptr<Protocol> MakeDriver(const QString& name)
{
    if (name == QLatin1String("Ruida"))
        return std::make_unique<Protocol_Ruida>();
    if (name == QLatin1String("Trocen"))
        return std::make_unique<Protocol_Trocen>();
    return std::make_unique<Protocol_Topwisdom>();
}

// A 14-bit power value as the controllers take it: two 7-bit groups of
// percent x 163.83, rounded.
QByteArray Power14Bytes(double percent)
{
    const int v = int(std::lround(percent * 163.83));
    return QByteArray(1, char((v >> 7) & 0x7F)) + QByteArray(1, char(v & 0x7F));
}

// A 14-bit whole number.
QByteArray Value14Bytes(int v)
{
    return QByteArray(1, char((v >> 7) & 0x7F)) + QByteArray(1, char(v & 0x7F));
}
} // namespace

class TestDspCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void minimumPowerSurvivesPlanning_data();
    void minimumPowerSurvivesPlanning();
    void capabilityAnswers_data();
    void capabilityAnswers();
    void trocenStartModesFollowItsFirmware();
};

void TestDspCapabilities::minimumPowerSurvivesPlanning_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("Ruida") << QStringLiteral("Ruida");
    QTest::newRow("Trocen") << QStringLiteral("Trocen");
    QTest::newRow("TopWisdom") << QStringLiteral("TopWisdom");
}

void TestDspCapabilities::minimumPowerSurvivesPlanning()
{
    QFETCH(QString, driver);
    std::unique_ptr<Protocol> dsp = MakeDriver(driver);
    PlanJob job;
    CutSetting* fill = job.Layer(0, {CutType_Fill});
    CutSubLayer& sub = fill->SubLayers().first();
    sub.minPower = 35.0f;
    sub.maxPower = 35.0f;
    sub.interval = 0.5f;
    job.Add(MakeSquare(10, 10, 20, fill));
    job.Build(Point2(), dsp.get());
    QVERIFY(!job.builder.cancelled);
    QVERIFY(!job.builder.output.isEmpty());
    QCOMPARE(job.builder.layersUsed.size(), 1);
    QCOMPARE(job.builder.layersUsed.first()->SubLayersConst().first().minPower, 35.0f);

    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    QByteArray s;
    QVERIFY(dsp->GenerateCuts(job.builder, options, s, false));
    QVERIFY(!s.isEmpty());
    // 35 % is 5734 (0x2C 0x66).
    QCOMPARE(Power14Bytes(35.0), QByteArray::fromHex("2c66"));
    if (driver == QLatin1String("Ruida"))
    {
        RuidaStreamReader reader(5);
        QVERIFY2(reader.Read(s), qPrintable(reader.problems.join("; ")));
        // Layer 0's minimum power for laser 1, then the section's.
        QList<QByteArray> table;
        for (const RuidaStreamReader::Command& c : reader.Find(QByteArray::fromHex("c631")))
            table.append(c.args);
        QCOMPARE(table, QList<QByteArray>{QByteArray::fromHex("002c66")});
        QList<QByteArray> sections;
        for (const RuidaStreamReader::Command& c : reader.Find(QByteArray::fromHex("c601")))
            sections.append(c.args);
        QVERIFY(!sections.isEmpty());
        for (const QByteArray& a : sections)
            QCOMPARE(a, QByteArray::fromHex("2c66"));
    }
    else if (driver == QLatin1String("Trocen"))
    {
        // Layer record: minimum power in tenths of a percent.
        const qsizetype record = s.indexOf(QByteArray::fromHex("dd000001"));
        QVERIFY(record >= 0);
        const qsizetype min = s.indexOf(QByteArray::fromHex("dd04"), record);
        QVERIFY(min > record);
        QCOMPARE(s.mid(min + 2, 2), Value14Bytes(350));
        // Section powers of laser 1: minimum, then maximum.
        QVERIFY2(s.contains(QByteArray::fromHex("c901") + Power14Bytes(35.0) + QByteArray::fromHex("c902") +
                            Power14Bytes(35.0)),
                 s.toHex().constData());
    }
    else
    {
        QVERIFY2(s.contains(QByteArray::fromHex("c001") + Power14Bytes(35.0) + QByteArray::fromHex("c002") +
                            Power14Bytes(35.0)),
                 s.toHex().constData());
    }
}

// The window's and the planner's questions, answered by each driver as its
// family does; "ruida320" is a Ruida of the RDLC320 model.
void TestDspCapabilities::capabilityAnswers_data()
{
    using Query = std::function<bool(Protocol&)>;
    struct Row
    {
        const char* name;
        Query query;
        bool ruida, ruida320, trocen, topwisdom;
    };
    const QList<Row> rows = {
        {"SupportsMinPower", [](Protocol& p) { return p.SupportsMinPower(); }, true, true, true, true},
        {"HasControllerBoundsCheck", [](Protocol& p) { return p.HasControllerBoundsCheck(); }, true, true,
         true, true},
        {"SupportsFrame", [](Protocol& p) { return p.SupportsFrame(); }, true, true, true, true},
        {"HasMachineSettings", [](Protocol& p) { return p.HasMachineSettings(); }, true, true, true, true},
        {"SupportsControllerInfo", [](Protocol& p) { return p.SupportsControllerInfo(); }, true, true, false,
         false},
        {"SupportsControllerOrigin", [](Protocol& p) { return p.SupportsControllerOrigin(); }, false, false,
         true, false},
        // A Trocen answers by its firmware, unknown (old) until it is asked.
        {"SupportsStartFromChoice", [](Protocol& p) { return p.SupportsStartFromChoice(); }, true, true,
         false, true},
        {"SupportsUserOrigin", [](Protocol& p) { return p.SupportsUserOrigin(); }, false, false, true, true},
        {"SupportsGoToOrigin", [](Protocol& p) { return p.SupportsGoToOrigin(); }, true, true, true, true},
        {"SupportsUserFinish", [](Protocol& p) { return p.SupportsUserFinish(); }, false, false, false,
         false},
        {"SupportsZ", [](Protocol& p) { return p.SupportsZ(); }, true, true, false, false},
        {"SupportsAutoFocus", [](Protocol& p) { return p.SupportsAutoFocus(); }, true, true, false, false},
        {"SupportsAxisA", [](Protocol& p) { return p.SupportsAxisA(); }, true, false, false, false},
        {"SupportsMaterialHeight", [](Protocol& p) { return p.SupportsMaterialHeight(); }, true, true, false,
         false},
        {"SupportsSupportHeight", [](Protocol& p) { return p.SupportsSupportHeight(); }, false, false, false,
         false},
        {"SupportsRotarySetup", [](Protocol& p) { return p.SupportsRotarySetup(); }, true, false, false,
         false},
        {"RotaryNeedsConnection", [](Protocol& p) { return p.RotaryNeedsConnection(); }, true, true, false,
         false},
        {"SupportsFeeder", [](Protocol& p) { return p.SupportsFeeder(); }, true, true, true, false},
        {"SupportsFileStorage", [](Protocol& p) { return p.SupportsFileStorage(); }, true, true, true, true},
        {"SupportsMachineFile", [](Protocol& p) { return p.SupportsMachineFile(); }, true, true, true, true},
        {"SupportsMaxPower", [](Protocol& p) { return p.SupportsMaxPower(); }, true, true, true, true},
        {"SupportsQPulseWidth", [](Protocol& p) { return p.SupportsQPulseWidth(); }, false, false, false,
         false},
        {"SupportsCylinderCorrection", [](Protocol& p) { return p.SupportsCylinderCorrection(); }, false,
         false, false, false},
        {"PausesInstantly", [](Protocol& p) { return p.PausesInstantly(); }, true, true, true, true},
        {"SupportsFire", [](Protocol& p) { return p.SupportsFire(); }, false, false, false, false},
        {"CanCommunicate", [](Protocol& p) { return p.CanCommunicate(); }, true, true, true, true},
        {"IsGrblFlavor", [](Protocol& p) { return p.IsGrblFlavor(); }, false, false, false, false},
        {"IsGalvo", [](Protocol& p) { return p.IsGalvo(); }, false, false, false, false},
        {"UsesConsole", [](Protocol& p) { return p.HasConsole() || p.CanSendGCode(); }, false, false, false,
         false},
        {"UsesPortAutoSelect", [](Protocol& p) { return p.UsesPortAutoSelect(); }, true, true, true, true},
        {"SupportsOverrides", [](Protocol& p) { return p.SupportsOverrides(); }, false, false, false, false},
    };
    QTest::addColumn<Query>("query");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("expected");
    for (const Row& r : rows)
    {
        QTest::newRow(qPrintable(QStringLiteral("%1 Ruida").arg(r.name))) << r.query << "Ruida" << r.ruida;
        QTest::newRow(qPrintable(QStringLiteral("%1 RDLC320").arg(r.name)))
            << r.query << "RDLC320" << r.ruida320;
        QTest::newRow(qPrintable(QStringLiteral("%1 Trocen").arg(r.name))) << r.query << "Trocen" << r.trocen;
        QTest::newRow(qPrintable(QStringLiteral("%1 TopWisdom").arg(r.name)))
            << r.query << "TopWisdom" << r.topwisdom;
    }
}

void TestDspCapabilities::capabilityAnswers()
{
    using Query = std::function<bool(Protocol&)>;
    QFETCH(Query, query);
    QFETCH(QString, driver);
    QFETCH(bool, expected);
    std::unique_ptr<Protocol> dsp =
        MakeDriver(driver == QLatin1String("RDLC320") ? QStringLiteral("Ruida") : driver);
    if (driver == QLatin1String("RDLC320"))
        static_cast<Protocol_Ruida&>(*dsp).model = RuidaModel_RDLC320;
    QCOMPARE(query(*dsp), expected);
}

void TestDspCapabilities::trocenStartModesFollowItsFirmware()
{
    Protocol_Trocen trocen;
    QVERIFY(!trocen.SupportsStartFromChoice());
    QVERIFY(trocen.SupportsControllerOrigin());
    trocen.newFirmware = true;
    QVERIFY(trocen.SupportsStartFromChoice());
}

QTEST_MAIN(TestDspCapabilities)
#include "tst_dspcapabilities.moc"
