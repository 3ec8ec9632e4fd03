// Every shipped custom G-code profile, end to end: a design with a fill and
// a line layer planned by the cut builder, written through the profile's
// blocks and replayed by a laser's rules of the profile's firmware kind.
// The laser must burn exactly the design, each layer at its own power, and
// nothing on the way between.

#include "CoreGui/document/Project.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/GCodeLaserReplay.h"
#include "support/PlanJob.h"

#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace
{
// The design, in mm.
constexpr double kLineX = 10.0, kLineY = 10.0, kLineSize = 20.0;
// The fill square starts 10 mm to the right of the line square, so a burn can't belong to both.
constexpr double kFillX = 40.0, kFillY = 12.0, kFillSize = 10.0;
constexpr double kInterval = 0.25;
constexpr float kLinePower = 40.0f;
// Differs from the line power, so a burn made with the other layer's setting is caught.
constexpr float kFillPower = 35.0f;
// Coordinates are written with 3 decimals.
constexpr double kTolerance = 0.002;

// Finds the nearest point of the segment and measures the distance to it. The clamp makes points
// past an end count from that end, and a segment of zero length is treated as its first point.
bool OnSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * dx - px, ay + t * dy - py) < kTolerance;
}

// The edge of the line square that holds the whole burn, or -1.
int EdgeOf(const GCodeBurn& b)
{
    // Listed around the square, so edges 0 and 2 run along X and edges 1 and 3 along Y, which the
    // test uses to choose the axis it measures. Both ends must lie on the same edge, so a burn
    // across a corner gives -1.
    const double x0 = kLineX, y0 = kLineY, x1 = kLineX + kLineSize, y1 = kLineY + kLineSize;
    const double edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    for (int e = 0; e < 4; ++e)
    {
        const double* s = edges[e];
        if (OnSegment(b.x0, b.y0, s[0], s[1], s[2], s[3]) && OnSegment(b.x1, b.y1, s[0], s[1], s[2], s[3]))
            return e;
    }
    return -1;
}

// The fill row (0 to 39) the burn lies on, inside the fill square, or -1.
int RowOf(const GCodeBurn& b)
{
    if (std::fabs(b.y0 - b.y1) > kTolerance)
        return -1;
    // Rows lie in the middle of their interval: row 0 is at y 12.125, where 0.125 / 0.25 - 0.5 is
    // 0. At y 12.25 the result is 0.5, which rounds to row 1 but is 0.125 mm away from it, so it
    // is rejected.
    const double k = (b.y0 - kFillY) / kInterval - 0.5;
    const int row = int(std::lround(k));
    if (std::fabs(k - row) * kInterval > kTolerance || row < 0 || row >= int(kFillSize / kInterval))
        return -1;
    const double lo = std::min(b.x0, b.x1), hi = std::max(b.x0, b.x1);
    if (lo < kFillX - kTolerance || hi > kFillX + kFillSize + kTolerance)
        return -1;
    return row;
}

// Length of the union of intervals.
double Covered(QList<QPair<double, double>> spans)
{
    // Sorted by start, so each span adds only what reaches past the end so far. (0, 6) and (4, 10)
    // give 6 + 4 = 10, and a span inside an earlier one adds nothing. Spans must come with the
    // lower value first.
    std::sort(spans.begin(), spans.end());
    double total = 0.0, end = -1e9;
    for (const auto& [a, b] : spans)
    {
        if (b <= end)
            continue;
        total += b - std::max(a, end);
        end = b;
    }
    return total;
}

QString Describe(const GCodeBurn& b)
{
    // Four decimals, one more than the coordinates are written with, so a miss near the tolerance
    // can be seen.
    return QStringLiteral("line %1: (%2, %3) to (%4, %5) at %6")
        .arg(b.line)
        .arg(b.x0, 0, 'f', 4)
        .arg(b.y0, 0, 'f', 4)
        .arg(b.x1, 0, 'f', 4)
        .arg(b.y1, 0, 'f', 4)
        .arg(b.power, 0, 'f', 4);
}
} // namespace

class TestGCodeProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks")); }
    void burnsExactlyTheDesign_data();
    void burnsExactlyTheDesign();
};

void TestGCodeProfiles::burnsExactlyTheDesign_data()
{
    QTest::addColumn<QString>("flavor");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<double>("fullPower");
    QTest::addColumn<int>("startFrom");
    QTest::addColumn<QJsonObject>("settings");
    // Each profile's full-power S value as shipped, and how its firmware
    // fires the laser.
    const struct
    {
        const char* key;
        GCodeLaserReplay::Firmware firmware;
        double full;
    } profiles[] = {
        {"grbl", GCodeLaserReplay::LaserMode, 1000},     {"grbl_m3", GCodeLaserReplay::LaserMode, 255},
        {"grblhal", GCodeLaserReplay::LaserMode, 1000},  {"gerbil_stm", GCodeLaserReplay::LaserMode, 1000},
        {"smoothie", GCodeLaserReplay::LaserMode, 1},    {"marlin", GCodeLaserReplay::FanOutput, 255},
        {"linuxcnc", GCodeLaserReplay::AnalogOutput, 1}, {"uccnc", GCodeLaserReplay::LaserMode, 1},
        {"rrf", GCodeLaserReplay::LaserMode, 1},         {"masso", GCodeLaserReplay::LaserMode, 1},
    };
    // The shipped settings; tool blocks around every move; the laser
    // switched on and off instead of variable power.
    const QList<QPair<QString, QJsonObject>> variants = {
        {QStringLiteral("defaults"), QJsonObject()},
        {QStringLiteral("tool blocks"), QJsonObject{{"ToolStateIsAutomatic", false}}},
        {QStringLiteral("fixed power"), QJsonObject{{"VariableLaserPower", false}}},
    };
    // Ten profiles, two start modes and three variants make 60 rows.
    for (const auto& p : profiles)
        for (const int mode : {int(StartFrom_AbsoluteCoords), int(StartFrom_CurrentPosition)})
            for (const auto& [name, settings] : variants)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2 %3")
                                   .arg(p.key,
                                        mode == StartFrom_AbsoluteCoords ? QStringLiteral("absolute")
                                                                         : QStringLiteral("current position"),
                                        name)))
                    << QString::fromLatin1(p.key) << int(p.firmware) << p.full << mode << settings;
}

void TestGCodeProfiles::burnsExactlyTheDesign()
{
    QFETCH(QString, flavor);
    QFETCH(int, firmware);
    QFETCH(double, fullPower);
    QFETCH(int, startFrom);
    QFETCH(QJsonObject, settings);

    // No connection is set and Init() isn't called: the driver only loads its settings and writes
    // text. The flavor goes in last, on top of the variant's settings.
    DeviceRecord device;
    device.settings = settings;
    device.settings.insert("GCodeFlavor", flavor);
    Protocol_GCode_Custom driver;
    driver.SetDevice(&device);
    driver.LoadSettings();

    PlanJob job;
    CutSetting* fill = job.Layer(0, {CutType_Fill});
    CutSubLayer& f = fill->SubLayers().first();
    f.maxPower = kFillPower;
    // Equal minimum and maximum leave one power to expect for the whole fill.
    f.minPower = kFillPower;
    f.interval = float(kInterval);
    f.speed = 100.0f;
    CutSetting* line = job.Layer(1);
    CutSubLayer& l = line->SubLayers().first();
    l.maxPower = kLinePower;
    l.speed = 20.0f;
    job.Add(MakeSquare(float(kFillX), float(kFillY), float(kFillSize), fill));
    job.Add(MakeSquare(float(kLineX), float(kLineY), float(kLineSize), line));
    job.Build(Point2(), &driver);
    // Checked before any text is made, so a failed plan isn't reported as a fault in the profile.
    QVERIFY(!job.builder.cancelled);
    QVERIFY(!job.builder.output.isEmpty());

    JobOptions options;
    options.startFrom = startFrom;
    QByteArray text;
    QVERIFY(driver.GenerateCuts(job.builder, options, text, false));

    // Full power turns S values back into a share from 0 to 1, so one set of expected powers
    // serves profiles that count to 1, 255 or 1000.
    GCodeLaserReplay laser(GCodeLaserReplay::Firmware(firmware), fullPower);
    laser.Read(text);
    QVERIFY(!laser.burns.isEmpty());

    // 40 is kFillSize / kInterval and has to change with them, as RowOf returns indexes up to that
    // count.
    QList<QPair<double, double>> rows[40];
    QList<QPair<double, double>> edges[4];
    for (const GCodeBurn& b : std::as_const(laser.burns))
    {
        const int row = RowOf(b);
        const int edge = row < 0 ? EdgeOf(b) : -1;
        QVERIFY2(row >= 0 || edge >= 0, qPrintable(QStringLiteral("off the design: ") + Describe(b)));
        // The limit leaves room for coarse S scales: 35 percent of 255 is 89.25, and a whole 89
        // would read back as 0.349, still within 0.0015 of 0.35.
        const double expected = (row >= 0 ? kFillPower : kLinePower) / 100.0;
        QVERIFY2(std::fabs(b.power - expected) < 0.0015, qPrintable(Describe(b)));
        // Burns may run in either direction, so the ends are put in order for Covered().
        if (row >= 0)
            rows[row].append({std::min(b.x0, b.x1), std::max(b.x0, b.x1)});
        else if (edge % 2 == 0)
            edges[edge].append({std::min(b.x0, b.x1), std::max(b.x0, b.x1)});
        else
            edges[edge].append({std::min(b.y0, b.y1), std::max(b.y0, b.y1)});
    }
    // The burns are already known to lie on the design, so full coverage means no gaps. Each end
    // may be off by one tolerance, hence twice that on the length. A row with no burns covers 0
    // and fails.
    for (int r = 0; r < 40; ++r)
        QVERIFY2(std::fabs(Covered(rows[r]) - kFillSize) < 2 * kTolerance,
                 qPrintable(QStringLiteral("fill row %1 burns %2 mm").arg(r).arg(Covered(rows[r]))));
    for (int e = 0; e < 4; ++e)
        QVERIFY2(std::fabs(Covered(edges[e]) - kLineSize) < 2 * kTolerance,
                 qPrintable(QStringLiteral("edge %1 burns %2 mm").arg(e).arg(Covered(edges[e]))));
    // A job from the current position ends where it started.
    if (startFrom == StartFrom_CurrentPosition)
    {
        // The start is the replay's zero, so the final position itself is the distance left to it.
        QVERIFY2(std::fabs(laser.x) < kTolerance && std::fabs(laser.y) < kTolerance,
                 qPrintable(QStringLiteral("ends at %1, %2").arg(laser.x).arg(laser.y)));
    }
}

QTEST_MAIN(TestGCodeProfiles)
#include "tst_gcodeprofiles.moc"
