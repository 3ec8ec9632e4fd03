#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

Q_DECLARE_METATYPE(Point2)

namespace
{
// --- An independent model of the planned motion: straight moves, the
// junction limit of the corner tolerance at the acceleration along the
// junction vector, the look-ahead replanned whole over the moves the
// controller holds, and trapezoid times. ---

// A move's speed of "no cap": G-code rapids run each axis at its maximum.
constexpr double kAxisRapid = HUGE_VAL;

struct ModelMove
{
    Point2 to;
    double speed = 0.0;
    bool on = false;
    bool fromRest = false; // the controller stops before it
};

struct ModelLimits
{
    double maxSpeedX = 500.0;
    double maxSpeedY = 400.0;
    double accelX = 3000.0;
    double accelY = 3000.0;
    double cornerTolerance = 0.01;
    double minCorner = 1.0;
};

// Time to cover L from v0 to v1 with at most vmax and acceleration a.
double TrapezoidTime(double L, double v0, double v1, double vmax, double a)
{
    const double up = (vmax * vmax - v0 * v0) / (2.0 * a);
    const double down = (vmax * vmax - v1 * v1) / (2.0 * a);
    if (up + down <= L)
        return (vmax - v0) / a + (vmax - v1) / a + (L - up - down) / vmax;
    const double peak = std::sqrt((2.0 * a * L + v0 * v0 + v1 * v1) / 2.0);
    return (peak - v0) / a + (peak - v1) / a;
}

struct ModelResult
{
    double time = 0.0;
    double cut = 0.0;
    double travel = 0.0;
    int segments = 0;
};

// The acceleration the axes allow along the unit vector (x, y).
double AccelAlong(double x, double y, const ModelLimits& m)
{
    double a = 1e23;
    if (x != 0.0)
        a = std::min(a, m.accelX / std::fabs(x));
    if (y != 0.0)
        a = std::min(a, m.accelY / std::fabs(y));
    return a;
}

// `depth`: the moves the controller holds, the one executing among them.
// With the head at move i only moves i .. i + depth - 1 are known, the last
// of them planned to stop; the exit of move i is then fixed.
ModelResult ModelTime(Point2 from, const std::vector<ModelMove>& moves, const ModelLimits& m,
                      size_t depth = 1000000)
{
    struct Seg
    {
        double L, a, nominal, maxEntry;
        bool on;
    };
    std::vector<Seg> segs;
    double px = 0.0, py = 0.0;
    bool first = true;
    for (const ModelMove& mv : moves)
    {
        const double dx = double(mv.to.x) - double(from.x);
        const double dy = double(mv.to.y) - double(from.y);
        const double L = std::hypot(dx, dy);
        if (L == 0.0)
            continue;
        const double ux = dx / L, uy = dy / L;
        double a = 1e23, nominal = mv.speed;
        if (ux != 0.0)
        {
            a = std::min(a, m.accelX / std::fabs(ux));
            nominal = std::min(nominal, m.maxSpeedX / std::fabs(ux));
        }
        if (uy != 0.0)
        {
            a = std::min(a, m.accelY / std::fabs(uy));
            nominal = std::min(nominal, m.maxSpeedY / std::fabs(uy));
        }
        double junction = 0.0;
        if (!first && !mv.fromRest)
        {
            const double c = -(ux * px + uy * py);
            if (c > 0.999999)
                junction = m.minCorner;
            else
            {
                const double jl = std::hypot(ux - px, uy - py);
                const double aj = AccelAlong((ux - px) / jl, (uy - py) / jl, m);
                const double s = std::sqrt((1.0 - std::max(c, -0.999999)) / 2.0);
                junction =
                    std::sqrt(std::max(aj * m.cornerTolerance * s / (1.0 - s), m.minCorner * m.minCorner));
            }
            junction = std::min({junction, nominal, segs.back().nominal});
        }
        segs.push_back({L, a, nominal, junction, mv.on});
        px = ux;
        py = uy;
        from = mv.to;
        first = false;
    }
    const size_t n = segs.size();
    std::vector<double> v(n + 1, 0.0);
    std::vector<double> w(n + 1, 0.0);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // The window the controller holds with move i executing.
        const size_t end = std::min(n, i + depth);
        w[i] = v[i];
        for (size_t k = i + 1; k < end; ++k)
            w[k] = std::min(segs[k].maxEntry,
                            std::sqrt(w[k - 1] * w[k - 1] + 2.0 * segs[k - 1].a * segs[k - 1].L));
        w[end] = 0.0;
        for (size_t k = end; k-- > i + 1;)
            w[k] = std::min(w[k], std::sqrt(w[k + 1] * w[k + 1] + 2.0 * segs[k].a * segs[k].L));
        v[i + 1] = w[i + 1];
    }
    ModelResult r;
    for (size_t i = 0; i < n; ++i)
    {
        r.time += TrapezoidTime(segs[i].L, v[i], v[i + 1], segs[i].nominal, segs[i].a);
        (segs[i].on ? r.cut : r.travel) += segs[i].L;
    }
    r.segments = int(n);
    return r;
}

// --- Jobs ---

// A scan path of rows y = i * step, boustrophedon from x0 to x1.
PathShape* MakeRaster(int rows, float x0, float x1, float step, float angle)
{
    auto* path = new PathShape;
    for (int i = 0; i < rows; ++i)
    {
        const float y = float(i) * step;
        const bool forward = i % 2 == 0;
        const qint32 v = qint32(path->VertexCount());
        path->verts.Append(PathVertex(Point2(forward ? x0 : x1, y), Point2(1, 0), Point2(1, 0), true));
        path->verts.Append(PathVertex(Point2(forward ? x1 : x0, y), Point2(1, 0), Point2(1, 0)));
        path->prims.Append(PathPrim(PrimType_Line, v, v + 1));
    }
    path->outputFlags = PathShape::ScanPath;
    path->scanAngle = angle;
    return path;
}

struct SimJob
{
    CutSetting* Layer(CutType type, float speed, qint32 passes = 1)
    {
        layers.push_back(MakeLayer(qint32(layers.size()), {type}));
        CutSubLayer& sub = layers.back()->SubLayers().first();
        sub.speed = speed;
        sub.numPasses = passes;
        return layers.back().get();
    }
    void Add(PathShape* path, CutSetting* layer)
    {
        path->layer = layer;
        paths.emplace_back(path);
        sim.job.append(SimJobItem{path, layer});
    }

    std::vector<std::unique_ptr<CutSetting>> layers;
    std::vector<std::unique_ptr<PathShape>> paths;
    MotionSimulator sim;
};

DeviceRecord GCodeDevice()
{
    DeviceRecord d;
    d.isGCodeDevice = true;
    return d;
}

ModelLimits DefaultLimits()
{
    return ModelLimits();
}

// The moves the simulator is expected to make for one job, written from the
// motion rules: vector paths vertex by vertex, axis-aligned rasters on
// controllers that are neither G-code nor galvo with v^2 / 2a of overscan.
std::vector<ModelMove> PolylineMoves(const QList<Point2>& points, double speed)
{
    std::vector<ModelMove> moves;
    for (qsizetype i = 1; i < points.size(); ++i)
        moves.push_back({points[i], speed, true});
    return moves;
}
} // namespace

class TestMotionSimulator : public QObject
{
    Q_OBJECT

private slots:
    void singleMoveFromRestToRest();
    void emptyJob();
    void cornerSpeed_data();
    void cornerSpeed();
    void jobsAgreeWithTheTrapezoidModel_data();
    void jobsAgreeWithTheTrapezoidModel();
    void deviceKinds_data();
    void deviceKinds();
    void settingsBlockRoundTrip();
    void passesOfAnOpenPath_data();
    void passesOfAnOpenPath();
    void wobbleCircles();
    void playbackReplaysTheRun();
    void longJobKeepsTheLookAheadWindow();
    void gcodeRapidsRunEachAxisAtItsMaximum_data();
    void gcodeRapidsRunEachAxisAtItsMaximum();
    void jobEndReturnsFromRest();
    void plannerDepthBoundsShortMoves_data();
    void plannerDepthBoundsShortMoves();
    void driverSettings();
    void starvedMovesRunAlone_data();
    void starvedMovesRunAlone();
    void lateLineSpeedsTheHeadUpAgain();
    void motionLinesOfAJobText();
    void linkOfTheDriver();
};

void TestMotionSimulator::singleMoveFromRestToRest()
{
    SimJob job;
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(100, 0)}, false)),
            job.Layer(CutType_Line, 100.0f));
    MessageCapture capture(true);
    const double t = job.sim.Run();
    // Two ramps of 1/30 s and 5/3 mm each around a cruise of 96 2/3 mm.
    QVERIFY(std::fabs(t - (1.0 + 1.0 / 30.0)) < 1e-4);
    QCOMPARE(job.sim.segmentCount, qint64(1));
    QVERIFY(std::fabs(job.sim.cutDistance - 100.0) < 1e-4);
    // It starts where the head stands: no travel.
    QCOMPARE(job.sim.travelDistance, 0.0);
    QVERIFY(std::fabs(job.sim.averageSpeed - 100.0 / t) < 1e-6);
    QVERIFY2(
        !capture.DebugTexts().filter(QRegularExpression("^total time: 0:01\\.03 distance: 100 ")).isEmpty(),
        qPrintable(capture.DebugTexts().join('\n')));
}

void TestMotionSimulator::emptyJob()
{
    SimJob job;
    // An item without primitives is no move at all.
    job.Add(new PathShape, job.Layer(CutType_Line, 100.0f));
    QCOMPARE(job.sim.Run(), 0.0);
    QCOMPARE(job.sim.segmentCount, qint64(0));
    QCOMPARE(job.sim.averageSpeed, 0.0);
    MotionSimulator bare;
    QCOMPARE(bare.Run(), 0.0);
    QCOMPARE(bare.averageSpeed, 0.0);
    Point2 a, b;
    float power = 0.0f, fraction = 1.0f;
    bare.playbackTime = 1.0;
    QVERIFY(!bare.StepTo(a, b, power, fraction));
    QCOMPARE(power, -1.0f);
    QCOMPARE(fraction, 0.0f);
}

void TestMotionSimulator::cornerSpeed_data()
{
    QTest::addColumn<Point2>("corner");
    QTest::addColumn<Point2>("end");
    QTest::addColumn<double>("accelY");
    QTest::addColumn<double>("moveAccel");
    QTest::addColumn<double>("cornerAccel");
    const double r = std::sqrt(0.5);
    // Along x, then along y: the junction vector (-1, 1) / sqrt 2 lets
    // each axis give its 3000 mm/s^2, so 3000 sqrt 2 along it.
    QTest::newRow("right angle") << Point2(100, 0) << Point2(100, 100) << 3000.0 << 3000.0 << 3000.0 / r;
    // Up and down the diagonals: the junction vector is (0, -1), so only
    // the y axis turns the corner (the moves themselves get 1000 sqrt 2).
    QTest::newRow("between diagonals, slow y")
        << Point2(50, 50) << Point2(100, 0) << 1000.0 << 1000.0 / r << 1000.0;
}

void TestMotionSimulator::cornerSpeed()
{
    QFETCH(Point2, corner);
    QFETCH(Point2, end);
    QFETCH(double, accelY);
    QFETCH(double, moveAccel);
    QFETCH(double, cornerAccel);
    SimJob job;
    DeviceRecord d = GCodeDevice();
    d.SetSettingFloat(QLatin1StringView("Sim_MaxAccelY"), float(accelY));
    job.sim.LoadDeviceSettings(&d);
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), corner, end}, false)),
            job.Layer(CutType_Line, 100.0f));
    const double t = job.sim.Run();
    // Both moves make a right angle: s = sin(45 degrees).
    const double s = std::sqrt(0.5);
    const double v = std::sqrt(cornerAccel * 0.01 * s / (1.0 - s));
    const double L1 = std::hypot(double(corner.x), double(corner.y));
    const double L2 = std::hypot(double(end.x - corner.x), double(end.y - corner.y));
    const double expected =
        TrapezoidTime(L1, 0.0, v, 100.0, moveAccel) + TrapezoidTime(L2, v, 0.0, 100.0, moveAccel);
    QVERIFY2(std::fabs(t - expected) < 1e-4, qPrintable(QStringLiteral("%1 vs %2").arg(t).arg(expected)));
    // Slower than two moves that run through at full speed.
    QVERIFY(t > (L1 + L2) / 100.0);
}

void TestMotionSimulator::jobsAgreeWithTheTrapezoidModel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("square") << "square";
    QTest::newRow("collinear") << "collinear";
    QTest::newRow("diagonal limited by both axes") << "diagonal";
    QTest::newRow("zig-zag of short segments") << "zigzag";
    QTest::newRow("travel between two squares") << "twoSquares";
    QTest::newRow("raster of 100 lines with overscan") << "raster";
    QTest::newRow("raster at 45 degrees, primitive by primitive") << "raster45";
    QTest::newRow("white space at the fast scan speed") << "fastWhite";
}

void TestMotionSimulator::jobsAgreeWithTheTrapezoidModel()
{
    QFETCH(QString, kind);
    SimJob job;
    ModelLimits limits = DefaultLimits();
    std::vector<ModelMove> moves;
    Point2 start(0, 0);
    DeviceRecord device = GCodeDevice();

    if (kind == "square")
    {
        const QList<Point2> pts{Point2(0, 0), Point2(50, 0), Point2(50, 50), Point2(0, 50), Point2(0, 0)};
        job.Add(WithPowerHandles(MakeSquare(0, 0, 50)), job.Layer(CutType_Line, 100.0f));
        moves = PolylineMoves(pts, 100.0);
    }
    else if (kind == "collinear")
    {
        const QList<Point2> pts{Point2(0, 0), Point2(50, 0), Point2(100, 0)};
        job.Add(WithPowerHandles(MakePolyline(pts, false)), job.Layer(CutType_Line, 100.0f));
        moves = PolylineMoves(pts, 100.0);
    }
    else if (kind == "diagonal")
    {
        const QList<Point2> pts{Point2(0, 0), Point2(100, 100)};
        job.Add(WithPowerHandles(MakePolyline(pts, false)), job.Layer(CutType_Line, 1000.0f));
        moves = PolylineMoves(pts, 1000.0);
    }
    else if (kind == "zigzag")
    {
        QList<Point2> pts;
        for (int i = 0; i <= 40; ++i)
            pts.append(Point2(float(i), float(i % 2)));
        job.Add(WithPowerHandles(MakePolyline(pts, false)), job.Layer(CutType_Line, 100.0f));
        moves = PolylineMoves(pts, 100.0);
    }
    else if (kind == "twoSquares")
    {
        CutSetting* layer = job.Layer(CutType_Line, 50.0f);
        job.Add(WithPowerHandles(MakeSquare(0, 0, 20)), layer);
        job.Add(WithPowerHandles(MakeSquare(100, 30, 20)), layer);
        start = Point2(-10, -10);
        // The travel onto each path is a G-code rapid: each axis at its
        // maximum, beyond "Sim_RapidSpeed".
        moves.push_back({Point2(0, 0), kAxisRapid, false});
        for (const Point2& p : {Point2(20, 0), Point2(20, 20), Point2(0, 20), Point2(0, 0)})
            moves.push_back({p, 50.0, true});
        moves.push_back({Point2(100, 30), kAxisRapid, false});
        for (const Point2& p : {Point2(120, 30), Point2(120, 50), Point2(100, 50), Point2(100, 30)})
            moves.push_back({p, 50.0, true});
    }
    else if (kind == "raster" || kind == "raster45")
    {
        device = DeviceRecord(); // neither G-code nor galvo
        const bool axis = kind == "raster";
        const float speed = 100.0f;
        job.Add(MakeRaster(100, 0.0f, 20.0f, 0.1f, axis ? 0.0f : 45.0f), job.Layer(CutType_Fill, speed));
        start = Point2(-10, 0);
        const double d = double(speed) * speed / (2.0 * 3000.0);
        for (int i = 0; i < 100; ++i)
        {
            const float y = float(i) * 0.1f;
            const bool forward = i % 2 == 0;
            const float x0 = forward ? 0.0f : 20.0f;
            const float x1 = forward ? 20.0f : 0.0f;
            const float sense = forward ? 1.0f : -1.0f;
            if (axis)
            {
                moves.push_back({Point2(x0 - float(d) * sense, y), speed, false});
                moves.push_back({Point2(x0, y), speed, false});
                moves.push_back({Point2(x1, y), speed, true});
                moves.push_back({Point2(x1 + float(d) * sense, y), speed, false});
            }
            else
            {
                // The first row is reached at the rapid speed, the others at
                // the white-space speed (the layer's).
                moves.push_back({Point2(x0, y), i == 0 ? 400.0 : double(speed), false});
                moves.push_back({Point2(x1, y), speed, true});
            }
        }
    }
    else if (kind == "fastWhite")
    {
        device.SetSettingBool(QLatin1StringView("Sim_FastWhiteScan"), true);
        device.SetSettingFloat(QLatin1StringView("Sim_FastWhiteScanSpeed"), 300.0f);
        auto* path = new PathShape;
        for (const Point2& p : {Point2(0, 0), Point2(5, 0), Point2(15, 0), Point2(20, 0)})
            path->verts.Append(PathVertex(p, Point2(1, 0), Point2(1, 0)));
        path->prims.Append(PathPrim(PrimType_Line, 0, 1));
        path->prims.Append(PathPrim(PrimType_Line, 2, 3));
        path->outputFlags = PathShape::ScanPath;
        job.Add(path, job.Layer(CutType_Fill, 80.0f));
        moves.push_back({Point2(5, 0), 80.0, true});
        moves.push_back({Point2(15, 0), 300.0, false});
        moves.push_back({Point2(20, 0), 80.0, true});
    }

    job.sim.LoadDeviceSettings(&device);
    job.sim.jobStart = start;
    const ModelResult expected = ModelTime(start, moves, limits);
    const double t = job.sim.Run();
    QVERIFY2(
        std::fabs(t - expected.time) < 1e-3,
        qPrintable(
            QStringLiteral("simulated %1 s, model %2 s").arg(t, 0, 'f', 6).arg(expected.time, 0, 'f', 6)));
    QCOMPARE(job.sim.segmentCount, qint64(expected.segments));
    QVERIFY(std::fabs(job.sim.cutDistance - expected.cut) < 1e-3);
    QVERIFY(std::fabs(job.sim.travelDistance - expected.travel) < 1e-3);
    QVERIFY(std::fabs(job.sim.cutTime + job.sim.travelTime - t) < 1e-9);
}

void TestMotionSimulator::deviceKinds_data()
{
    QTest::addColumn<bool>("gcode");
    QTest::addColumn<bool>("galvo");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<bool>("jumpSpeedSet");
    QTest::addColumn<bool>("other");
    QTest::addColumn<float>("rapid");
    QTest::addColumn<float>("maxSpeedX");
    QTest::addColumn<float>("accelY");
    QTest::newRow("G-code") << true << false << false << false << false << 400.0f << 500.0f << 3000.0f;
    QTest::newRow("G-code, axes swapped")
        << true << false << true << false << false << 400.0f << 400.0f << 2000.0f;
    QTest::newRow("other controller: no swap")
        << false << false << true << false << true << 400.0f << 500.0f << 3000.0f;
    QTest::newRow("galvo, no jump speed")
        << false << true << false << false << false << 4000.0f << 500.0f << 3000.0f;
    QTest::newRow("galvo, jump speed")
        << false << true << false << true << false << 2500.0f << 500.0f << 3000.0f;
}

void TestMotionSimulator::deviceKinds()
{
    QFETCH(bool, gcode);
    QFETCH(bool, galvo);
    QFETCH(bool, swap);
    QFETCH(bool, jumpSpeedSet);
    QFETCH(bool, other);
    QFETCH(float, rapid);
    QFETCH(float, maxSpeedX);
    QFETCH(float, accelY);
    DeviceRecord d;
    d.isGCodeDevice = gcode;
    d.isGalvoDevice = galvo;
    d.SetSettingFloat(QLatin1StringView("Sim_MaxAccelX"), 2000.0f);
    d.SetSettingBool(QLatin1StringView("SwapXYOutput"), swap);
    if (jumpSpeedSet)
        d.SetSettingFloat(QLatin1StringView("Default_JumpSpeed"), 2500.0f);
    MotionSimulator sim;
    sim.LoadDeviceSettings(&d);
    QCOMPARE(sim.isGCode, gcode);
    QCOMPARE(sim.isGalvo, galvo);
    QCOMPARE(sim.isOther, other);
    QCOMPARE(sim.settings.RapidSpeed, rapid);
    QCOMPARE(sim.settings.MaxSpeedX, maxSpeedX);
    QCOMPARE(sim.settings.MaxAccelY, accelY);

    // A galvo's travels run at its jump speed.
    if (galvo)
    {
        SimJob job;
        job.sim.LoadDeviceSettings(&d);
        job.sim.settings.MaxSpeedX = 10000.0f;
        job.sim.settings.MaxAccelX = 1e6f;
        job.Add(WithPowerHandles(MakePolyline({Point2(100, 0), Point2(110, 0)}, false)),
                job.Layer(CutType_Line, 100.0f));
        job.sim.Run();
        ModelLimits limits;
        limits.maxSpeedX = 10000.0;
        limits.accelX = 1e6;
        const ModelResult expected = ModelTime(
            Point2(0, 0), {{Point2(100, 0), double(rapid), false}, {Point2(110, 0), 100.0, true}}, limits);
        QVERIFY(std::fabs(job.sim.totalTime - expected.time) < 1e-4);
    }
}

void TestMotionSimulator::settingsBlockRoundTrip()
{
    SimSettings block;
    block.MaxSpeedX = 123.0f;
    block.ScanAccelY = 4567.0f;
    block.FastWhiteScan = true;
    block.GlobalFactor = 0.5f;
    block.MaxSpeedZ = 7.0f;
    DeviceRecord d;
    MotionSimulator::SaveDeviceSettings(block, &d);
    const QStringList keys{"Sim_MaxSpeedX",       "Sim_MaxSpeedY",          "Sim_MaxAccelX",
                           "Sim_MaxAccelY",       "Sim_ScanAccelX",         "Sim_ScanAccelY",
                           "Sim_CornerTolerance", "Sim_MinCornerSpeed",     "Sim_RapidSpeed",
                           "Sim_FastWhiteScan",   "Sim_FastWhiteScanSpeed", "Sim_SpeedFactor",
                           "Sim_GlobalFactor"};
    QStringList written = d.settings.keys();
    written.sort();
    QStringList expected = keys;
    expected.sort();
    // Thirteen keys; the Z components are never saved.
    QCOMPARE(written, expected);

    SimSettings back;
    MotionSimulator::ReadSettings(back, &d);
    QCOMPARE(back.MaxSpeedX, 123.0f);
    QCOMPARE(back.ScanAccelY, 4567.0f);
    QCOMPARE(back.FastWhiteScan, true);
    QCOMPARE(back.GlobalFactor, 0.5f);
    QCOMPARE(back.MaxSpeedZ, 100.0f);

    // A missing key keeps what the block held; a null device changes nothing.
    d.RemoveSetting(QLatin1StringView("Sim_RapidSpeed"));
    SimSettings partial;
    partial.RapidSpeed = 321.0f;
    MotionSimulator::ReadSettings(partial, &d);
    QCOMPARE(partial.RapidSpeed, 321.0f);
    MotionSimulator::ReadSettings(partial, nullptr);
    QCOMPARE(partial.MaxSpeedX, 123.0f);
}

void TestMotionSimulator::passesOfAnOpenPath_data()
{
    QTest::addColumn<bool>("gcode");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<double>("travel");
    // Back and forth without travel between the passes.
    QTest::newRow("G-code, open") << true << false << 0.0;
    QTest::newRow("other, open: back to the start") << false << false << 200.0;
    QTest::newRow("G-code, closed") << true << true << 0.0;
}

void TestMotionSimulator::passesOfAnOpenPath()
{
    QFETCH(bool, gcode);
    QFETCH(bool, closed);
    QFETCH(double, travel);
    SimJob job;
    DeviceRecord d;
    d.isGCodeDevice = gcode;
    job.sim.LoadDeviceSettings(&d);
    const QList<Point2> pts = closed
                                  ? QList<Point2>{Point2(0, 0), Point2(50, 0), Point2(50, 50), Point2(0, 50)}
                                  : QList<Point2>{Point2(0, 0), Point2(50, 0), Point2(100, 0)};
    job.Add(WithPowerHandles(MakePolyline(pts, closed)), job.Layer(CutType_Line, 100.0f, 3));
    job.sim.Run();
    QVERIFY(std::fabs(job.sim.travelDistance - travel) < 1e-4);
    QVERIFY(std::fabs(job.sim.cutDistance - (closed ? 600.0 : 300.0)) < 1e-4);
}

void TestMotionSimulator::wobbleCircles()
{
    SimJob job;
    DeviceRecord d;
    d.isGalvoDevice = true;
    job.sim.LoadDeviceSettings(&d);
    CutSetting* layer = job.Layer(CutType_Line, 100.0f);
    CutSubLayer& sub = layer->SubLayers().first();
    sub.wobbleEnable = true;
    sub.wobbleSize = 0.2f;
    sub.wobbleStep = 0.25f;
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(1, 0)}, false)), layer);
    job.sim.Run();
    // r = 0.1: ceil(2 pi / (2 acos(0.075 / 0.1))) = 5 sides, rounded up to 8.
    const int sides = 8;
    const int circles = 4; // at 0, 0.25, 0.5 and 0.75 mm
    const double chord = 2.0 * 0.1 * std::sin(std::numbers::pi / sides);
    // Onto the first circle with the laser off, then every circle and the
    // step to the next one with it on.
    QCOMPARE(job.sim.segmentCount, qint64(1 + circles * sides + (circles - 1)));
    QVERIFY(std::fabs(job.sim.cutDistance - (circles * sides * chord + (circles - 1) * 0.25)) < 1e-4);
    QVERIFY(std::fabs(job.sim.travelDistance - 0.1) < 1e-5);
}

void TestMotionSimulator::playbackReplaysTheRun()
{
    SimJob job;
    CutSetting* layer = job.Layer(CutType_Line, 100.0f);
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(100, 0)}, false)), layer);
    job.Add(WithPowerHandles(MakeSquare(120, 0, 30)), layer);
    const double total = job.sim.Run();
    const qint64 segments = job.sim.segmentCount;

    job.sim.Reset(false);
    QCOMPARE(job.sim.totalTime, total);
    Point2 a, b;
    float power = 0.0f;
    float fraction = 0.0f;
    // Half a second into the first move: 5/3 mm of ramp, then the cruise.
    job.sim.playbackTime = 0.5;
    QVERIFY(!job.sim.StepTo(a, b, power, fraction));
    QCOMPARE(a, Point2(0, 0));
    QCOMPARE(b, Point2(100, 0));
    QVERIFY(power >= 0.0f);
    const double covered = 0.5 * 3000.0 / 900.0 + 100.0 * (0.5 - 1.0 / 30.0);
    QVERIFY2(std::fabs(fraction - covered / 100.0) < 1e-5, qPrintable(QString::number(fraction)));

    // Stepping to the end completes every segment of the run, the travel
    // to the square drawn as travel.
    job.sim.playbackTime = total + 1.0;
    qint64 completed = 0;
    bool sawTravel = false;
    while (job.sim.StepTo(a, b, power, fraction))
    {
        ++completed;
        sawTravel = sawTravel || power < 0.0f;
        QVERIFY(completed <= segments);
    }
    QCOMPARE(completed, segments);
    QVERIFY(sawTravel);
    QCOMPARE(fraction, 0.0f);
    QCOMPARE(a, Point2(120, 0));

    // Stepped in small increments the clock passes the same segment ends.
    job.sim.Reset(false);
    completed = 0;
    for (double t = 0.0; t <= total + 0.01; t += 0.01)
    {
        job.sim.playbackTime = t;
        while (job.sim.StepTo(a, b, power, fraction))
            ++completed;
        QVERIFY(fraction >= 0.0f && fraction <= 1.0f);
    }
    QCOMPARE(completed, segments);
}

void TestMotionSimulator::longJobKeepsTheLookAheadWindow()
{
    // 1,000 collinear 0.1 mm moves: far more than the ring holds, yet the
    // head never has to slow between them.
    SimJob job;
    QList<Point2> pts;
    for (int i = 0; i <= 1000; ++i)
        pts.append(Point2(float(i) * 0.1f, 0.0f));
    job.Add(WithPowerHandles(MakePolyline(pts, false)), job.Layer(CutType_Line, 100.0f));
    const double t = job.sim.Run();
    QVERIFY2(std::fabs(t - (1.0 + 1.0 / 30.0)) < 1e-3, qPrintable(QString::number(t)));
    QCOMPARE(job.sim.segmentCount, qint64(1000));
}

void TestMotionSimulator::gcodeRapidsRunEachAxisAtItsMaximum_data()
{
    QTest::addColumn<bool>("gcode");
    QTest::addColumn<double>("speed");
    const double r = std::sqrt(0.5);
    // Y, the slower axis at 400 mm/s, limits the 45-degree rapid to
    // 400 sqrt 2 along it: faster than either axis alone.
    QTest::newRow("G-code: each axis at its maximum") << true << 400.0 / r;
    QTest::newRow("other controller: capped at the rapid speed") << false << 400.0;
}

void TestMotionSimulator::gcodeRapidsRunEachAxisAtItsMaximum()
{
    QFETCH(bool, gcode);
    QFETCH(double, speed);
    SimJob job;
    DeviceRecord d;
    d.isGCodeDevice = gcode;
    job.sim.LoadDeviceSettings(&d);
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(10, 0)}, false)),
            job.Layer(CutType_Line, 100.0f));
    // The return: 100 mm along each axis from the end of the cut.
    job.sim.jobEnd = Point2(110, 100);
    job.sim.Run();
    const double r = std::sqrt(0.5);
    const double L = 100.0 / r;
    QVERIFY(std::fabs(job.sim.travelDistance - L) < 1e-3);
    const double expected = TrapezoidTime(L, 0.0, 0.0, speed, 3000.0 / r);
    QVERIFY2(std::fabs(job.sim.travelTime - expected) < 1e-4,
             qPrintable(QStringLiteral("%1 vs %2").arg(job.sim.travelTime).arg(expected)));
}

void TestMotionSimulator::jobEndReturnsFromRest()
{
    SimJob job;
    DeviceRecord d = GCodeDevice();
    job.sim.LoadDeviceSettings(&d);
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(100, 0)}, false)),
            job.Layer(CutType_Line, 100.0f));
    // Straight on from the cut: without the stop the head would run
    // through the junction at the cut's speed.
    job.sim.jobEnd = Point2(200, 0);
    const double t = job.sim.Run();
    QCOMPARE(job.sim.segmentCount, qint64(2));
    // The cut from rest to rest: 100/100 + 100/3000 s.
    QVERIFY2(std::fabs(job.sim.cutTime - (1.0 + 1.0 / 30.0)) < 1e-4,
             qPrintable(QString::number(job.sim.cutTime)));
    // The return: along X at 500 mm/s, 1/6 s up and down.
    QVERIFY(std::fabs(job.sim.travelTime - (100.0 / 500.0 + 500.0 / 3000.0)) < 1e-4);
    QVERIFY(std::fabs(job.sim.travelDistance - 100.0) < 1e-4);
    QVERIFY(std::fabs(t - job.sim.cutTime - job.sim.travelTime) < 1e-9);

    // The replay ends with the return, drawn as travel.
    job.sim.Reset(false);
    job.sim.playbackTime = t + 1.0;
    Point2 a, b;
    float power = 0.0f, fraction = 0.0f;
    Point2 lastEnd;
    float lastPower = 0.0f;
    while (job.sim.StepTo(a, b, power, fraction))
    {
        lastEnd = b;
        lastPower = power;
    }
    QCOMPARE(lastEnd, Point2(200, 0));
    QVERIFY(lastPower < 0.0f);

    // A job that ends where the footer goes adds nothing.
    job.sim.jobEnd = Point2(100, 0);
    job.sim.Run();
    QCOMPARE(job.sim.segmentCount, qint64(1));
    QCOMPARE(job.sim.travelDistance, 0.0);
}

void TestMotionSimulator::plannerDepthBoundsShortMoves_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("depth"); // what the planner then holds
    QTest::newRow("4") << 4 << 4;
    QTest::newRow("GRBL's 15") << 15 << 15;
    QTest::newRow("Smoothieware's 32") << 32 << 32;
    QTest::newRow("the default 63") << 63 << 63;
    QTest::newRow("none: the default") << 0 << 63;
    QTest::newRow("unbelievable: the default") << 1000000 << 63;
}

void TestMotionSimulator::plannerDepthBoundsShortMoves()
{
    QFETCH(int, blocks);
    QFETCH(int, depth);
    // 1,000 collinear 0.1 mm moves at 100 mm/s: the head may only run as
    // fast as it can stop within the moves the controller holds.
    SimJob job;
    DeviceRecord d = GCodeDevice();
    job.sim.LoadDeviceSettings(&d);
    QList<Point2> pts;
    for (int i = 0; i <= 1000; ++i)
        pts.append(Point2(float(i) * 0.1f, 0.0f));
    job.Add(WithPowerHandles(MakePolyline(pts, false)), job.Layer(CutType_Line, 100.0f));
    job.sim.plannerBlocks = blocks;
    const double t = job.sim.Run();

    const ModelResult expected =
        ModelTime(Point2(0, 0), PolylineMoves(pts, 100.0), DefaultLimits(), size_t(depth));
    QVERIFY2(std::fabs(t - expected.time) < 1e-3 * expected.time,
             qPrintable(QStringLiteral("simulated %1 s, model %2 s").arg(t).arg(expected.time)));
    // By hand: with the move being run and depth - 1 behind it, the last
    // stopping, every move is entered and left at v = sqrt(2 a (depth - 1) L)
    // and peaks at sqrt(v^2 + a L) in between (both at most 100 mm/s); the
    // ramps at the ends of the run add about v / a.
    const double a = 3000.0;
    const double L = 0.1;
    const double v = std::min(100.0, std::sqrt(2.0 * a * (depth - 1) * L));
    const double peak = std::min(100.0, std::sqrt(v * v + a * L));
    const double perMove = 2.0 * (peak - v) / a + (L - (peak * peak - v * v) / a) / peak;
    const double byHand = 1000.0 * perMove + v / a;
    QVERIFY2(std::fabs(t - byHand) < 0.02 * byHand,
             qPrintable(QStringLiteral("%1 vs %2").arg(t).arg(byHand)));
    // A shallower planner is never faster.
    if (depth > 4)
    {
        job.sim.plannerBlocks = depth - 1;
        QVERIFY(job.sim.Run() >= t);
    }
}

void TestMotionSimulator::driverSettings()
{
    DeviceRecord d = GCodeDevice();
    d.SetSettingFloat(QLatin1StringView("UserFinishX"), 5.0f);
    d.SetSettingFloat(QLatin1StringView("UserFinishY"), 7.0f);
    Protocol_GRBL grbl;
    grbl.SetDevice(&d);
    grbl.LoadSettings();
    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    MotionSimulator sim;
    sim.LoadDriverSettings(&grbl, options);
    // GRBL on an AVR board until the controller reports its own count.
    QCOMPARE(sim.plannerBlocks, 15);
    QVERIFY(sim.jobEnd.has_value());
    QCOMPARE(*sim.jobEnd, Point2(5, 7));

    // A null driver changes nothing; one that knows neither resets both.
    sim.LoadDriverSettings(nullptr, options);
    QCOMPARE(sim.plannerBlocks, 15);
    QVERIFY(sim.jobEnd.has_value());
    Protocol_Dummy none;
    sim.LoadDriverSettings(&none, options);
    QCOMPARE(sim.plannerBlocks, MotionSimulator::DefaultPlannerBlocks);
    QVERIFY(!sim.jobEnd.has_value());
}

// Lines that take longer on the wire than their moves take on the machine:
// each move is alone in the planner, so it runs from rest to rest, and the
// next starts when its line is in.
void TestMotionSimulator::starvedMovesRunAlone_data()
{
    QTest::addColumn<int>("aheadBytes");
    QTest::newRow("receive buffer filled ahead") << 127;
    QTest::newRow("one line at a time") << 0;
}

void TestMotionSimulator::starvedMovesRunAlone()
{
    QFETCH(int, aheadBytes);
    SimJob job;
    DeviceRecord d = GCodeDevice();
    job.sim.LoadDeviceSettings(&d);
    QList<Point2> points;
    for (int i = 0; i <= 10; ++i)
        points.append(Point2(float(i), i % 2 == 0 ? 0.0f : 0.5f));
    job.Add(WithPowerHandles(MakePolyline(points, false)), job.Layer(CutType_Line, 100.0f));
    job.sim.jobStart = points.first();
    const double unlinked = job.sim.Run();
    // 20 bytes a line at 2000 baud (200 bytes a second): one line every 0.1 s.
    job.sim.linkBaud = 2000;
    job.sim.linkAheadBytes = aheadBytes;
    job.sim.lineBytes.assign(10, 20);
    const double t = job.sim.Run();
    // A move of L = hypot(1, 0.5) mm from rest to rest with 3000 mm/s^2 along
    // x (the x axis is the tighter one): up and down again, 2 sqrt(L / a).
    const double L = std::hypot(1.0, 0.5);
    const double a = 3000.0 / (1.0 / L);
    const double move = 2.0 * std::sqrt(L / a);
    QVERIFY(move < 0.1);
    const double expected = 9 * 0.1 + move;
    QVERIFY2(std::fabs(t - expected) < 1e-6, qPrintable(QStringLiteral("%1 vs %2").arg(t).arg(expected)));
    QVERIFY(std::fabs(job.sim.linkWaitTime - 9 * (0.1 - move)) < 1e-6);
    QCOMPARE(job.sim.segmentCount, qint64(10));
    QVERIFY(std::fabs(job.sim.cutDistance - 10 * L) < 1e-4);
    QVERIFY(std::fabs(job.sim.unlinkedTime - unlinked) < 1e-12);
    QVERIFY(unlinked < t);
}

// Two collinear moves of 10 mm at 100 mm/s with 1000 mm/s^2. The second
// line arrives 0.15 s after the first, when the head, planned to stop at
// 10 mm, is braking: at 8.75 mm, 50 mm/s. It speeds up again to 100 mm/s
// (3.75 mm), cruises 2.5 mm and stops in 5 mm: 0.05 + 0.025 + 0.1 s more.
void TestMotionSimulator::lateLineSpeedsTheHeadUpAgain()
{
    SimJob job;
    DeviceRecord d = GCodeDevice();
    d.SetSettingFloat(QLatin1StringView("Sim_MaxAccelX"), 1000.0f);
    job.sim.LoadDeviceSettings(&d);
    job.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(20, 0)}, false)),
            job.Layer(CutType_Line, 100.0f));
    // Without the link: 5 mm up, 10 mm at 100 mm/s, 5 mm down.
    QVERIFY(std::fabs(job.sim.Run() - 0.3) < 1e-6);
    job.sim.linkBaud = 2000;
    job.sim.linkAheadBytes = 127;
    job.sim.lineBytes = {30, 30};
    const double t = job.sim.Run();
    QVERIFY2(std::fabs(t - (0.15 + 0.175)) < 1e-6, qPrintable(QString::number(t, 'g', 10)));
    QCOMPARE(job.sim.linkWaitTime, 0.0);
    QVERIFY(std::fabs(job.sim.cutDistance - 20.0) < 1e-4);
    QCOMPARE(job.sim.segmentCount, qint64(2));
}

void TestMotionSimulator::motionLinesOfAJobText()
{
    const QByteArray text = "; a comment line\n"
                            "G00 G17 G40 G21 G54\n" // 20 bytes with the newline
                            "G90\r\n"               // 4: the carriage return is not sent
                            "M4 ; laser on\n"       // 3
                            "G0X10Y10\n"            // 9: the first move, 36 with the lines before
                            "\n"
                            "G1X20Y10F6000S500 (a cut)\n" // 18
                            "x30\n"                       // 4
                            "(only a comment)\n"
                            "M5\n"       // 3
                            "G0 X0 Y0\n" // 9: 12 with the M5
                            "M2\n";      // after the last move
    const std::vector<qint32> expected{36, 18, 4, 12};
    QCOMPARE(MotionSimulator::MotionLineBytes(text), expected);
    QVERIFY(MotionSimulator::MotionLineBytes("G21\nM3 S0\nG4 P1\n").empty());
}

void TestMotionSimulator::linkOfTheDriver()
{
    DeviceRecord d = GCodeDevice();
    Protocol_GRBL grbl;
    grbl.SetDevice(&d);
    FakeConnection serial(ConnectionType_Serial);
    grbl.SetConnection(&serial);
    MotionSimulator sim;
    sim.LoadLink(&grbl, "G21\nG0X1Y1\nG1X2Y1\n");
    // GRBL at its 115200 baud with its 127-byte receive buffer.
    QCOMPARE(sim.linkBaud, 115200);
    QCOMPARE(sim.linkAheadBytes, 127);
    QCOMPARE(sim.lineBytes, (std::vector<qint32>{11, 7}));
    // A job text without moves, and a network link, leave the link out.
    sim.LoadLink(&grbl, "G21\nM5\n");
    QCOMPARE(sim.linkBaud, 0);
    FakeConnection network(ConnectionType_TCP);
    grbl.SetConnection(&network);
    sim.LoadLink(&grbl, "G21\nG0X1Y1\n");
    QCOMPARE(sim.linkBaud, 0);
    QVERIFY(sim.lineBytes.empty());
    Protocol_Dummy none;
    sim.LoadLink(&none, "G0X1Y1\n");
    QCOMPARE(sim.linkBaud, 0);
    grbl.SetConnection(nullptr);
}

QTEST_GUILESS_MAIN(TestMotionSimulator)
#include "tst_motionsimulator.moc"
