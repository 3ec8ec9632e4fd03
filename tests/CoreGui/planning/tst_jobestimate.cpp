// The job-time estimate against run times measured on GRBL 1.1h with its own
// planner (16-block buffer, 115200 baud; the shortest of five runs, from the
// first move to the stop after the return to 0,0). Each design is planned by
// CutBuilder::Build with the default optimisation for the GRBL driver from
// the origin, started from absolute 0,0, and timed with the device's motion
// settings equal to the controller's and the job streamed over the serial
// link at 115200 baud.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/GCodeReader.h"
#include "support/PlanJob.h"
#include "support/RasterFixtures.h"

#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstdio>

namespace
{
// The controller's settings: $110 = $111 (mm/min), $120 = $121 (mm/s^2),
// $11 (mm).
struct MachineSet
{
    const char* name;
    float rateMmPerMin;
    float accel;
    float deviation;
};

constexpr MachineSet kSetA{"A", 6000.0f, 1000.0f, 0.01f};
constexpr MachineSet kSetB{"B", 30000.0f, 3000.0f, 0.01f};

DeviceRecord GrblDevice(const MachineSet& set)
{
    DeviceRecord d;
    d.isGCodeDevice = true;
    const float rate = set.rateMmPerMin / 60.0f;
    for (const char* key : {"Sim_MaxSpeedX", "Sim_MaxSpeedY", "Sim_RapidSpeed"})
        d.SetSettingFloat(QLatin1StringView(key), rate);
    for (const char* key : {"Sim_MaxAccelX", "Sim_MaxAccelY", "Sim_ScanAccelX", "Sim_ScanAccelY"})
        d.SetSettingFloat(QLatin1StringView(key), set.accel);
    d.SetSettingFloat(QLatin1StringView("Sim_CornerTolerance"), set.deviation);
    return d;
}

// One planned and timed design.
struct Estimate
{
    double seconds = 0.0;
    double simulatedDistance = 0.0;
    double writtenDistance = 0.0; // every move of the GRBL text
    qint64 segments = 0;
    double waiting = 0.0; // the head stood waiting for lines
    QByteArray text;
};

// The designs of the reference table.
enum Design
{
    Design_Line,
    Design_Rectangle,
    Design_Circle,
    Design_Zigzag,
    Design_Polygon,
    Design_ThreePasses,
    Design_Diagonals,
    Design_GreyRamp,
    Design_Spiral,
    Design_LongMoves,
};

void AddDesign(PlanJob& job, Design design)
{
    const auto lineLayer = [&job](float speed, qint32 passes = 1)
    {
        CutSetting* layer = job.Layer(1);
        layer->SubLayers().first().speed = speed;
        layer->SubLayers().first().numPasses = passes;
        return layer;
    };
    switch (design)
    {
    case Design_Line:
        job.Add(MakePolyline({Point2(10, 10), Point2(110, 10)}, false, lineLayer(100.0f)));
        break;
    case Design_Rectangle:
        job.Add(MakePolyline({Point2(10, 10), Point2(110, 10), Point2(110, 60), Point2(10, 60)}, true,
                             lineLayer(200.0f)));
        break;
    case Design_Circle:
    {
        auto* circle = job.Add(new EllipseShape);
        circle->Rx = circle->Ry = 25.0f;
        circle->layer = lineLayer(100.0f);
        circle->SetTransform(XForm::FromTranslation(Point2(40, 40)));
        break;
    }
    case Design_Zigzag:
    {
        QList<Point2> points;
        for (int i = 0; i <= 400; ++i)
            points.append(Point2(10.0f + 0.1f * float(i), i % 2 == 0 ? 10.0f : 10.1f));
        job.Add(MakePolyline(points, false, lineLayer(100.0f)));
        break;
    }
    case Design_Polygon:
        job.Add(MakePolygon(Point2(40, 40), 25.0f, 1000, lineLayer(300.0f)));
        break;
    case Design_ThreePasses:
        job.Add(MakePolyline({Point2(10, 10), Point2(60, 10), Point2(60, 40), Point2(90, 40)}, false,
                             lineLayer(100.0f, 3)));
        break;
    case Design_Diagonals:
        job.Add(MakePolyline({Point2(10, 10), Point2(50, 50), Point2(90, 10), Point2(130, 50)}, false,
                             lineLayer(200.0f)));
        break;
    case Design_GreyRamp:
    {
        job.layers.push_back(MakeImageLayer(DitherMode_Grayscale, 254.0f));
        CutSetting* layer = job.layers.back().get();
        CutSubLayer& sub = layer->SubLayers().first();
        sub.speed = 150.0f;
        sub.bidir = true;
        sub.overscan = true;
        QImage ramp(100, 100, QImage::Format_Grayscale8);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ramp.scanLine(y)[x] = uchar(x * 180 / 99);
        job.Add(MakeBitmap(ramp, 0.1f, Point2(10, 10), layer).release());
        break;
    }
    case Design_Spiral:
        // 1,892 moves of 0.05 mm at 500 mm/s.
        job.Add(MakePolyline(SpiralPoints(), false, lineLayer(500.0f)));
        break;
    case Design_LongMoves:
        job.Add(MakePolyline(
            {Point2(10, 10), Point2(200, 10), Point2(200, 150), Point2(10, 150), Point2(100, 80)}, false,
            lineLayer(300.0f)));
        break;
    }
}

// How the job reaches the controller.
enum Link
{
    Link_Serial,  // a serial port at the device's baud rate
    Link_Network, // a network link: no baud rate
};

Estimate Plan(Design design, const MachineSet& set, Link link = Link_Serial, qint32 baud = 115200)
{
    PlanJob job;
    AddDesign(job, design);
    DeviceRecord device = GrblDevice(set);
    device.SetSettingInt(QLatin1StringView("BaudRate"), baud);
    Protocol_GRBL grbl;
    grbl.SetDevice(&device);
    FakeConnection port(link == Link_Serial ? ConnectionType_Serial : ConnectionType_TCP);
    grbl.SetConnection(&port);
    grbl.LoadSettings();
    job.Build(Point2(0, 0), &grbl);

    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    Estimate e;
    QByteArray text;
    if (grbl.GenerateCuts(job.builder, options, text, false))
    {
        GCodeReader reader;
        reader.Read(text);
        for (const GCodeMove& m : reader.moves)
            e.writtenDistance += std::hypot(m.x - m.fromX, m.y - m.fromY);
    }
    e.text = text;

    MotionSimulator sim;
    sim.LoadDeviceSettings(&device);
    sim.LoadDriverSettings(&grbl, options);
    sim.LoadLink(&grbl, text);
    for (Shape* entry : job.builder.output)
        if (auto* path = dynamic_cast<PathShape*>(entry))
            sim.job.append(SimJobItem{path, path->layer});
    sim.jobStart = Point2(0, 0);

    e.seconds = sim.Run();
    e.simulatedDistance = sim.totalDistance;
    e.segments = sim.segmentCount;
    e.waiting = sim.linkWaitTime;
    grbl.SetConnection(nullptr);
    return e;
}


// The rows of the table printed at the end.
QStringList& TableRows()
{
    static QStringList rows;
    return rows;
}
} // namespace

class TestJobEstimate : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheMachine_data();
    void matchesTheMachine();
    void cleanupTestCase();
    // Lines that come slower than the head runs them hold the job up.
    void slowLinkHoldsTheSpiral();
    // A link that keeps up changes nothing.
    void linkThatKeepsUp_data();
    void linkThatKeepsUp();
};

void TestJobEstimate::matchesTheMachine_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("set");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("tolerance");
    struct Row
    {
        const char* name;
        Design design;
        double a;
        double b;
    };
    const Row rows[] = {
        {"100 mm line at 100 mm/s", Design_Line, 2.487, 1.532},
        {"100 x 50 rectangle at 200 mm/s", Design_Rectangle, 3.753, 1.976},
        {"50 mm circle at 100 mm/s", Design_Circle, 3.165, 2.194},
        {"zigzag of 400 teeth at 100 mm/s", Design_Zigzag, 6.485, 3.659},
        {"1000-gon at 300 mm/s", Design_Polygon, 3.162, 1.565},
        {"3 segments, 3 passes, 100 mm/s", Design_ThreePasses, 5.325, 4.024},
        {"diagonals at 200 mm/s", Design_Diagonals, 2.994, 1.479},
    };
    for (const Row& r : rows)
    {
        QTest::addRow("%s, set A", r.name) << int(r.design) << 0 << r.a << 0.015;
        QTest::addRow("%s, set B", r.name) << int(r.design) << 1 << r.b << 0.015;
    }
    // The controller's buffer, not the link, bounds a row of pixels.
    QTest::addRow("grey ramp 100 x 100 px at 150 mm/s, set A") << int(Design_GreyRamp) << 0 << 36.8 << 0.05;
}

void TestJobEstimate::matchesTheMachine()
{
    QFETCH(int, design);
    QFETCH(int, set);
    QFETCH(double, reference);
    QFETCH(double, tolerance);
    const Estimate e = Plan(Design(design), set == 0 ? kSetA : kSetB);
    const double off = (e.seconds - reference) / reference;
    TableRows().append(QString::asprintf("%-56s %9.3f %9.3f %+8.2f %%", QTest::currentDataTag(), e.seconds,
                                         reference, off * 100.0));
    // The estimate covers every move the written job makes, the return
    // included.
    QVERIFY2(std::fabs(e.simulatedDistance - e.writtenDistance) <
                 0.01 * std::max(1.0, e.writtenDistance / 100.0),
             qPrintable(QStringLiteral("simulated %1 mm, written %2 mm")
                            .arg(e.simulatedDistance)
                            .arg(e.writtenDistance)));
    QVERIFY2(std::fabs(off) <= tolerance,
             qPrintable(QStringLiteral("estimate %1 s, reference %2 s").arg(e.seconds).arg(reference)));
}

void TestJobEstimate::slowLinkHoldsTheSpiral()
{
    const Estimate serial = Plan(Design_Spiral, kSetB);
    const Estimate unlinked = Plan(Design_Spiral, kSetB, Link_Network);
    // 115200 baud carries 11,520 bytes a second.
    const double bytesSeconds = double(SentBytes(serial.text)) / 11520.0;
    TableRows().append(QString::asprintf("%-56s %9.3f %9s   bytes %.3f s, no link %.3f s",
                                         "spiral of 1,892 moves of 0.05 mm, set B, 115200 baud",
                                         serial.seconds, "-", bytesSeconds, unlinked.seconds));
    // The motion alone would be done before the bytes are through.
    QVERIFY2(unlinked.seconds < bytesSeconds, qPrintable(QString::number(unlinked.seconds)));
    QVERIFY2(serial.seconds > bytesSeconds,
             qPrintable(QStringLiteral("estimate %1 s, bytes %2 s").arg(serial.seconds).arg(bytesSeconds)));

    // The last move, the return to 0,0, cannot start before its line is in:
    // the lines after the first move up to it are on the wire first. It
    // then runs from rest at the latest once the planner holds nothing
    // else, no faster than a rapid along a diagonal can (each axis at
    // 500 mm/s and 3000 mm/s^2).
    const QList<QByteArray> lines = serial.text.split('\n');
    const QRegularExpression motion(QStringLiteral("[XY][-+.0-9]"));
    qint64 first = -1;
    qint64 last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
        if (QString::fromLatin1(lines[i]).contains(motion))
        {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    QVERIFY(first >= 0 && last > first);
    qint64 between = 0;
    for (qsizetype i = first + 1; i <= last; ++i)
    {
        const QByteArray sent = lines[i].trimmed();
        if (!sent.isEmpty() && !sent.startsWith(';'))
            between += sent.size() + 1;
    }
    GCodeReader reader;
    reader.Read(serial.text);
    QVERIFY(!reader.moves.isEmpty());
    const GCodeMove& back = reader.moves.last();
    QVERIFY(back.rapid && back.x == 0.0 && back.y == 0.0);
    const double length = std::hypot(back.fromX, back.fromY);
    const double accel = 3000.0 * std::sqrt(2.0);
    const double speed = 500.0 * std::sqrt(2.0);
    const double returnSeconds =
        length >= speed * speed / accel ? length / speed + speed / accel : 2.0 * std::sqrt(length / accel);
    const double bound = double(between) / 11520.0 + returnSeconds;
    QVERIFY2(serial.seconds >= bound,
             qPrintable(QStringLiteral("estimate %1 s, the return cannot end before %2 s")
                            .arg(serial.seconds)
                            .arg(bound)));
}

void TestJobEstimate::linkThatKeepsUp_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("baud");
    QTest::newRow("long moves, 115200 baud") << int(Design_LongMoves) << 115200;
    QTest::newRow("rectangle, 115200 baud") << int(Design_Rectangle) << 115200;
    QTest::newRow("1000-gon, 115200 baud") << int(Design_Polygon) << 115200;
    QTest::newRow("spiral, 1,000,000 baud") << int(Design_Spiral) << 1000000;
}

void TestJobEstimate::linkThatKeepsUp()
{
    QFETCH(int, design);
    QFETCH(int, baud);
    for (const MachineSet& set : {kSetA, kSetB})
    {
        const Estimate serial = Plan(Design(design), set, Link_Serial, baud);
        const Estimate unlinked = Plan(Design(design), set, Link_Network);
        QVERIFY2(std::fabs(serial.seconds - unlinked.seconds) < 0.001,
                 qPrintable(QStringLiteral("set %1: %2 s, no link %3 s")
                                .arg(QLatin1String(set.name))
                                .arg(serial.seconds)
                                .arg(unlinked.seconds)));
        QCOMPARE(serial.waiting, 0.0);
    }
}

void TestJobEstimate::cleanupTestCase()
{
    std::fprintf(stderr, "\n%-56s %9s %9s %10s\n", "job, machine settings", "estimate", "GRBL s", "off");
    for (const QString& row : TableRows())
        std::fprintf(stderr, "%s\n", qPrintable(row));
}

QTEST_GUILESS_MAIN(TestJobEstimate)
#include "tst_jobestimate.moc"
