/*
 * Checks the last stage of planning, where CutBuilder::FinishOutputPaths turns laid-out paths into
 * what the laser will follow: kerf offsets, leads, dashes, tabs, overlap removal, galvo repeats,
 * pause subdivision and cylinder warp. Most tests fill a Finished job with layers and entries, set
 * the options under test, call Finish once and then read the geometry back from the path or from
 * builder.output. Settings have to be in place before Finish, because the paths are changed during
 * that call. Preferences and the current project are global pointers to locals of a test, so the
 * tests that set them also set them back to null.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A finished job the test lays out by hand: entries and layer copies the
// builder then owns.
struct Finished
{
    Finished() { builder.progress = &progress; }

    // The layer index is the number of layers already in the job, so the first layer gets 0 and
    // the next 1. release() hands the layer to the builder, and the returned pointer is only
    // borrowed.
    CutSetting* Layer(const QList<CutType>& types = {CutType_Line})
    {
        CutSetting* layer = MakeLayer(qint32(builder.layersUsed.size()), types).release();
        builder.layersUsed.append(layer);
        return layer;
    }
    CutSubLayer& Sub(CutSetting* layer) { return layer->SubLayers().first(); }
    // Sets the layer here, so callers may build shapes without one. The builder takes the path
    // over; the returned pointer lets a test look at the same object after Finish, as long as that
    // step edits the entry in place.
    PathShape* Add(PathShape* path, CutSetting* layer)
    {
        WithPowerHandles(path);
        path->layer = layer;
        builder.output.append(path);
        return path;
    }
    PathShape* Entry(qsizetype i) const { return static_cast<PathShape*>(builder.output.at(i)); }
    void Finish(Protocol* driver = nullptr)
    {
        // Stands in when no driver is passed. It lives only for this call, so a test that needs
        // particular driver behaviour passes its own.
        Protocol_Dummy dummy;
        builder.FinishOutputPaths(driver ? driver : &dummy);
    }

    // Declared before the builder that points to it, so it is constructed first and destroyed
    // last.
    RecordingProgress progress;
    CutBuilder builder;
};

// The lengths of a path's primitives and where each starts along x.
QList<float> PrimLengths(const PathShape* path)
{
    // Measures the straight distance between the end points of each primitive, which equals the
    // drawn length only for straight segments.
    QList<float> lengths;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        lengths.append(
            (path->Vertex(path->Prim(i).end).Pos() - path->Vertex(path->Prim(i).start).Pos()).Length());
    return lengths;
}

// The point `along` mm along a closed polyline.
Point2 PointAlong(PathShape* path, float along)
{
    // Walks the sides and takes each full side off the distance. On a 25 mm square from the
    // origin, 30 mm uses up the bottom side, leaves 5 and gives (25, 5).
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const Point2 a = path->Vertex(path->Prim(i).start).Pos();
        const Point2 b = path->Vertex(path->Prim(i).end).Pos();
        const float L = (b - a).Length();
        if (along <= L)
            return Point2::Lerp(a, b, along / L);
        along -= L;
    }
    // Reached when the distance is longer than the whole path; the result is then the start point.
    // The path needs at least one primitive.
    return path->Vertex(path->Prim(0).start).Pos();
}

// Where a cylinder of radius R under a lens at height H above its axis (and
// above its centre line) makes the beam aim for a point at arc distance d:
// the surface point seen from the lens, projected onto the tangent plane.
double OnTangentPlane(double R, double H, double d)
{
    // With the angle theta from the top of the cylinder, the surface point is R sin(theta)
    // sideways and R cos(theta) above the axis. The ray from the lens drops H - R cos(theta) to
    // reach it but only H - R to reach the tangent plane, hence the ratio. For R = 50, H = 150 and
    // d = 25, theta is 0.5 and the result about 22.59.
    const double theta = d / R;
    return R * std::sin(theta) * (H - R) / (H - R * std::cos(theta));
}

// Diameter 100 and focus 100 match the R = 50 and H = 150 of cylinderWarp: the lens sits 100 above
// the surface and so 150 above the axis. The device pointer refers to the driver's own record, so
// the two share a lifetime.
class CylinderDriver : public Protocol_Dummy
{
public:
    CylinderDriver()
    {
        record.SetSettingFloat(QLatin1StringView("ccDiameter"), 100.0f);
        record.SetSettingFloat(QLatin1StringView("ccFocus"), 100.0f);
        record.SetSettingInt(QLatin1StringView("ccAxis"), 0);
        device = &record;
        cylinderCorrectionOn = true;
    }
    DeviceRecord record;
};
} // namespace

// Qt Test calls each private slot as a test and runs it once per row of the slot with the same
// name plus _data. A new test has to be declared here as well as defined.
class TestCutFinish : public QObject
{
    Q_OBJECT

private slots:
    void kerfOffsets_data();
    void kerfOffsets();
    void kerfKeepsTheChosenStartPoint();
    void leadsGoToTheWasteSide();
    void dashes_data();
    void dashes();
    void tabsInBeginnerMode_data();
    void tabsInBeginnerMode();
    void overlapsRemovedPerLayer();
    void galvoLayerRepeat();
    void galvoFillRepeat();
    void fastPauseSubdivision();
    void cylinderWarp();
    void findNearestOnPath();
};

void TestCutFinish::kerfOffsets_data()
{
    QTest::addColumn<float>("kerf");
    QTest::addColumn<bool>("inner");
    QTest::addColumn<bool>("clockwise");
    // The expected change of the full width, twice the kerf because both opposite sides move: 0.1
    // turns 10 into 10.2. The sign flips for holes.
    QTest::addColumn<float>("growth");
    QTest::newRow("outer, 0.1: grows") << 0.1f << false << false << 0.2f;
    QTest::newRow("outer drawn clockwise, 0.1: grows, stays clockwise") << 0.1f << false << true << 0.2f;
    QTest::newRow("outer, -0.1: shrinks") << -0.1f << false << false << -0.2f;
    QTest::newRow("inner, -0.1: the other way") << -0.1f << true << false << 0.2f;
    QTest::newRow("inner, 0.1") << 0.1f << true << true << -0.2f;
}

void TestCutFinish::kerfOffsets()
{
    QFETCH(float, kerf);
    QFETCH(bool, inner);
    QFETCH(bool, clockwise);
    QFETCH(float, growth);
    Finished job;
    CutSetting* layer = job.Layer();
    job.Sub(layer).kerf = kerf;
    PathShape* square = job.Add(MakeSquare(0, 0, 10, nullptr, clockwise), layer);
    // The Hole flag, not the drawing direction, decides which way the offset goes. The clockwise
    // outer row covers this, as it still has to grow.
    if (inner)
        square->outputFlags |= PathShape::Hole;
    job.Finish();

    const Rect2 b = square->GetBounds();
    QVERIFY2(std::fabs(b.width - (10.0f + growth)) < 1e-3f, qPrintable(QString::number(b.width)));
    QVERIFY(std::fabs(b.height - (10.0f + growth)) < 1e-3f);
    // The square grows evenly about its centre, so its left edge moves by half the growth: 0.2
    // puts it at -0.1.
    QVERIFY(std::fabs(b.x + growth / 2.0f) < 1e-3f);
    // The offset keeps the way round the path was drawn.
    QCOMPARE(square->ComputeArea() < 0.0f, clockwise);
    QVERIFY(square->IsClosedByPosition());
    // Its power factor comes along in the handles.
    QCOMPARE(square->Vertex(0).outX, 1.0f);
}

void TestCutFinish::kerfKeepsTheChosenStartPoint()
{
    Finished job;
    CutSetting* layer = job.Layer();
    job.Sub(layer).kerf = 0.1f;
    // The user chose to start in the middle of the bottom edge.
    PathShape* square = job.Add(
        MakePolyline({Point2(0, 0), Point2(5, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true),
        layer);
    // Vertex 1 is (5, 0), a point on a straight run, so the offset could easily lose it as a
    // redundant vertex.
    square->startVertex = 1;
    job.Finish();
    // The chosen start is now expressed by the order of the primitives, so the separate index is
    // cleared to -1. The first primitive begins directly below the chosen point, moved outwards by
    // the kerf of 0.1.
    QCOMPARE(square->startVertex, -1);
    const Point2 start = square->Vertex(square->Prim(0).start).Pos();
    QVERIFY2(Point2::IsNear(start, Point2(5.0f, -0.1f), 1e-3f),
             qPrintable(QStringLiteral("%1 %2").arg(start.x).arg(start.y)));
    QVERIFY(square->IsClosedByPosition());
    QVERIFY(std::fabs(square->GetBounds().width - 10.2f) < 1e-3f);
}

void TestCutFinish::leadsGoToTheWasteSide()
{
    Finished job;
    CutSetting* layer = job.Layer();
    CutSubLayer& sub = job.Sub(layer);
    sub.leadIn = true;
    sub.leadLength = 1.0f;
    sub.leadAngle = 45.0f;
    sub.leadStyle = 0;
    // Both start in the middle of their bottom edge.
    auto square = [](float x)
    {
        return MakePolyline(
            {Point2(x + 5, 0), Point2(x + 10, 0), Point2(x + 10, 10), Point2(x, 10), Point2(x, 0)}, true);
    };
    PathShape* outer = job.Add(square(0), layer);
    PathShape* inner = job.Add(square(30), layer);
    inner->outputFlags |= PathShape::Hole;
    job.Finish();
    // Outside the part for the outline, inside the hole for the hole.
    const Point2 outerLead = outer->Vertex(outer->Prim(0).start).Pos();
    const Point2 innerLead = inner->Vertex(inner->Prim(0).start).Pos();
    // Five sides, since the bottom edge is split at the start point, plus one straight lead.
    QCOMPARE(outer->PrimCount(), qsizetype(6));
    QCOMPARE(inner->PrimCount(), qsizetype(6));
    QVERIFY(outerLead.y < 0.0f);
    QVERIFY(innerLead.y > 0.0f && Rect2(30, 0, 10, 10).Contains(innerLead));
    // The lead angle turns the lead but does not change its length, so its free end stays 1 mm
    // from the start point.
    QVERIFY(std::fabs((outerLead - Point2(5, 0)).Length() - 1.0f) < 1e-4f);
    QVERIFY(std::fabs((innerLead - Point2(35, 0)).Length() - 1.0f) < 1e-4f);
}

void TestCutFinish::dashes_data()
{
    QTest::addColumn<bool>("perforate");
    QTest::addColumn<float>("perfSkip");
    QTest::addColumn<bool>("dotMode");
    QTest::addColumn<float>("dotSpacing");
    QTest::addColumn<float>("mark");
    // Distance from the start of one mark to the start of the next, so mark plus gap. A period of
    // 0 stands for a line that is left in one piece.
    QTest::addColumn<float>("period");
    QTest::newRow("dots 0.05: on = off = 0.025") << false << 0.1f << true << 0.05f << 0.025f << 0.05f;
    QTest::newRow("dots 0.06: on 0.05, off 0.01") << false << 0.1f << true << 0.06f << 0.05f << 0.06f;
    QTest::newRow("perforation 0.3 / 0.1") << true << 0.1f << false << 0.05f << 0.3f << 0.4f;
    // A skip of 0 leaves no gap to cut, so perforation is ignored even though it is switched on,
    // and dot mode alone decides what happens.
    QTest::newRow("perforation without skip falls to dots")
        << true << 0.0f << true << 0.06f << 0.05f << 0.06f;
    QTest::newRow("perforation without skip, no dots: whole")
        << true << 0.0f << false << 0.06f << 2.0f << 0.0f;
}

void TestCutFinish::dashes()
{
    QFETCH(bool, perforate);
    QFETCH(float, perfSkip);
    QFETCH(bool, dotMode);
    QFETCH(float, dotSpacing);
    QFETCH(float, mark);
    QFETCH(float, period);
    Finished job;
    CutSetting* layer = job.Layer();
    CutSubLayer& sub = job.Sub(layer);
    sub.perforate = perforate;
    // Fixed for all rows: with a skip of 0.1 it gives marks of 0.3 every 0.4.
    sub.perfLen = 0.3f;
    sub.perfSkip = perfSkip;
    sub.dotMode = dotMode;
    sub.dotSpacing = dotSpacing;
    PathShape* line = job.Add(MakePolyline({Point2(0, 0), Point2(2, 0)}, false), layer);
    // A fill outline is never dashed.
    CutSetting* fill = job.Layer({CutType_Fill});
    // Copies the whole sub-layer, including its line type, so the type has to be set back to fill
    // afterwards. The outline then carries the same dash settings as the line and differs only in
    // type.
    fill->SubLayers().first() = sub;
    fill->SubLayers().first().type = CutType_Fill;
    PathShape* outline = job.Add(MakeSquare(10, 0, 5), fill);
    job.Finish();

    const QList<float> lengths = PrimLengths(line);
    QVERIFY(!lengths.isEmpty());
    QVERIFY2(std::fabs(lengths.first() - mark) < 1e-4f, qPrintable(QString::number(lengths.first())));
    if (period > 0.0f)
    {
        QVERIFY(lengths.size() > 2);
        // The line runs along x from 0, so the start of the second mark is the period itself.
        const float second = line->Vertex(line->Prim(1).start).x;
        QVERIFY2(std::fabs(second - period) < 1e-4f, qPrintable(QString::number(second)));
        // A last, partial period still gets a mark: 2 / 0.06 is 33.3 and gives 34 marks, while 2 /
        // 0.4 gives exactly 5. The small subtraction keeps float rounding from turning an exact 40
        // into 41.
        QCOMPARE(qsizetype(lengths.size()), qsizetype(std::ceil(2.0f / period - 1e-3f)));
    }
    else
    {
        QCOMPARE(lengths.size(), 1);
    }
    QCOMPARE(outline->PrimCount(), qsizetype(4));
}

void TestCutFinish::tabsInBeginnerMode_data()
{
    QTest::addColumn<bool>("simple");
    QTest::addColumn<bool>("galvo");
    QTest::addColumn<bool>("cut");
    QTest::newRow("full mode") << false << false << true;
    QTest::newRow("beginner mode: no tabs") << true << false << false;
    QTest::newRow("beginner mode on a galvo") << true << true << true;
}

void TestCutFinish::tabsInBeginnerMode()
{
    QFETCH(bool, simple);
    QFETCH(bool, galvo);
    QFETCH(bool, cut);
    AppPrefs prefs;
    prefs.SimpleMode = simple;
    SetAppPrefs(&prefs);
    Finished job;
    CutSetting* layer = job.Layer();
    job.Sub(layer).tabsEnabled = true;
    layer->tabSize = 2.0f;
    layer->manualTabs = true;
    PathShape* square = job.Add(MakeSquare(0, 0, 25), layer);
    // Lands at (25, 5), far enough from the corners for the 2 mm gap to lie within one side.
    square->SetTabs({PointAlong(square, 30.0f)}, true);
    square->ClearTabsDirty();
    GalvoDummy galvoDriver;
    Protocol_Dummy plain;
    job.Finish(galvo ? static_cast<Protocol*>(&galvoDriver) : &plain);
    // Done before the checks, because a failing QCOMPARE returns from the function at once and
    // prefs is a local.
    SetAppPrefs(nullptr);

    // A tab cut out of the square leaves it in more pieces, 2 mm shorter.
    QCOMPARE(square->PrimCount() > 4, cut);
    QVERIFY(std::fabs(square->ComputeLength() - (cut ? 98.0 : 100.0)) < 1e-3);
    // Progress is polled while tabs are cut, so no polls at all shows that the step was skipped.
    QCOMPARE(job.progress.polls > 0, cut);
}

void TestCutFinish::overlapsRemovedPerLayer()
{
    Project project;
    // The distance is read through the current project, so the project must be set before Finish
    // runs.
    project.uiPrefs.Optimize_OverlapDist = 0.025f;
    SetCurrentProject(&project);
    Finished job;
    job.builder.SetOption(CutBuilder::RemoveOverlaps, true);
    CutSetting* a = job.Layer();
    CutSetting* b = job.Layer();
    job.Add(MakePolyline({Point2(0, 0), Point2(10, 0)}, false), a);
    job.Add(MakePolyline({Point2(0, 0), Point2(10, 0)}, false), a);
    // The same line on another layer, and a scan path, keep theirs.
    PathShape* other = job.Add(MakePolyline({Point2(0, 0), Point2(10, 0)}, false), b);
    PathShape* scan = job.Add(MakePolyline({Point2(0, 0), Point2(10, 0)}, false), a);
    // Assigns rather than adds, so ScanPath is the only flag on this entry.
    scan->outputFlags = PathShape::ScanPath;
    // Must exist before Finish to collect the debug message that is checked below.
    MessageCapture capture(true);
    job.Finish();

    // Four entries go in and only one of the identical pair on the first layer is dropped; the
    // remaining entries keep their order.
    QCOMPARE(job.builder.output.size(), 3);
    QCOMPARE(job.builder.output.at(1), other);
    QCOMPARE(job.builder.output.at(2), scan);
    QCOMPARE(other->PrimCount(), qsizetype(1));
    QVERIFY(job.progress.labels.contains("Removing overlapping lines..."));
    QVERIFY(job.progress.ranges.contains(qMakePair(0, 3)));
    QVERIFY(capture.DebugTexts().contains("Removed 1 whole shapes"));
    SetCurrentProject(nullptr);
}

void TestCutFinish::galvoLayerRepeat()
{
    Finished job;
    CutSetting* repeated = job.Layer();
    repeated->globalRepeat = 3;
    CutSetting* once = job.Layer();
    PathShape* e1 = job.Add(MakeSquare(0, 0, 10), repeated);
    PathShape* e2 = job.Add(MakeSquare(20, 0, 10), repeated);
    PathShape* e3 = job.Add(MakeSquare(40, 0, 10), once);
    GalvoDummy galvo;
    job.Finish(&galvo);

    const QList<Shape*>& out = job.builder.output;
    // Two entries three times over make six, plus the single entry of the other layer. The repeats
    // are placed before that entry, so the first layer is done before the next begins.
    QCOMPARE(out.size(), 7);
    QCOMPARE(out.at(0), e1);
    QCOMPARE(out.at(1), e2);
    QCOMPARE(out.at(6), e3);
    // Repeat 1 (entry 1, entry 2), then repeat 2 (entry 1, entry 2).
    const QList<PathShape*> models{e1, e2, e1, e2};
    for (int i = 0; i < 4; ++i)
    {
        auto* copy = static_cast<PathShape*>(out.at(2 + i));
        // A repeat is a separate object with the same geometry, sharing the layer of its model.
        QVERIFY(copy != models[i]);
        QCOMPARE(WalkPath(copy), WalkPath(models[i]));
        QCOMPARE(copy->layer, repeated);
    }

    // Other drivers repeat in the driver, not in the plan.
    Finished plain;
    CutSetting* layer = plain.Layer();
    layer->globalRepeat = 3;
    plain.Add(MakeSquare(0, 0, 10), layer);
    plain.Finish();
    QCOMPARE(plain.builder.output.size(), 1);
}

void TestCutFinish::galvoFillRepeat()
{
    Finished job;
    CutSetting* fill = job.Layer({CutType_Fill});
    fill->globalRepeat = 2;
    PathShape* withRecord = job.Add(MakeSquare(0, 0, 10), fill);
    PathShape* without = job.Add(MakeSquare(20, 0, 10), fill);
    // Keyed by the entry it belongs to. Its square is 5 mm against the entry's 10, so the checks
    // can tell which of the two the repeat was made from.
    auto* record = new RepeatRecord;
    record->shapes.append(WithPowerHandles(MakeSquare(0, 0, 5, fill)));
    job.builder.repeatRecords.insert(withRecord, record);
    GalvoDummy galvo;
    job.Finish(&galvo);

    // Two originals followed by one repeat of each.
    QCOMPARE(job.builder.output.size(), 4);
    // The fill's repeat is the rasteriser's pass; a fill without a record
    // repeats itself.
    QCOMPARE(WalkPath(static_cast<PathShape*>(job.builder.output.at(2))),
             WalkPath(static_cast<PathShape*>(record->shapes.first())));
    QCOMPARE(WalkPath(static_cast<PathShape*>(job.builder.output.at(3))), WalkPath(without));
}

void TestCutFinish::fastPauseSubdivision()
{
    Finished job;
    CutSetting* layer = job.Layer();
    job.Sub(layer).speed = 100.0f;
    PathShape* line = job.Add(MakePolyline({Point2(0, 0), Point2(25, 0)}, false), layer);
    // At speed 100, 0.1 seconds covers 10 mm, the longest piece allowed. The 25 mm line needs
    // three pieces, which are made equal at 8.33 mm rather than two of 10 and a rest of 5.
    job.builder.fastPauseSeconds = 0.1f;
    job.Finish();
    const QList<float> lengths = PrimLengths(line);
    QCOMPARE(lengths.size(), 3);
    for (float L : lengths)
        QVERIFY(std::fabs(L - 25.0f / 3.0f) < 1e-4f);
    QCOMPARE(WalkPath(line).last(), Point2(25, 0));
}

void TestCutFinish::cylinderWarp()
{
    const double R = 50.0;
    const double H = 150.0;
    {
        Finished job;
        CylinderDriver driver;
        PathShape* line = job.Add(MakePolyline({Point2(-25, 0), Point2(25, 0)}, false), job.Layer());
        job.Finish(&driver);
        QVERIFY(job.progress.labels.contains("Calculating cylinder correction warp..."));
        QVERIFY(job.progress.values.contains(4500));
        const QList<Point2> walk = WalkPath(line);
        // The ends lie 25 mm along the surface from the centre line and move inwards to about
        // 22.59 on both sides.
        const double x = OnTangentPlane(R, H, 25.0);
        QVERIFY2(std::fabs(walk.last().x - x) < 1e-3, qPrintable(QString::number(walk.last().x)));
        QVERIFY(std::fabs(walk.first().x + x) < 1e-3);
        QVERIFY(std::fabs(walk.last().y) < 1e-4);
    }
    {
        // Wider than the beam reaches: cut to the reachable band first.
        Finished job;
        CylinderDriver driver;
        job.Add(MakePolyline({Point2(-65, 0), Point2(65, 0)}, false), job.Layer());
        job.Finish(&driver);
        QCOMPARE(job.builder.output.size(), 1);
        const QList<Point2> walk = WalkPath(static_cast<PathShape*>(job.builder.output.first()));
        // The last point the beam can reach is where the ray just touches the cylinder, at
        // cos(theta) = R / H. Here that is acos(1/3) times 50, about 61.5 mm, so the ends at 65
        // are cut off and the new ends warp to about 35.36.
        const double reach = R * std::acos(R / H);
        const double x = OnTangentPlane(R, H, reach);
        QVERIFY2(std::fabs(walk.last().x - x) < 1e-2, qPrintable(QString::number(walk.last().x)));
        QVERIFY(std::fabs(walk.first().x + x) < 1e-2);
    }
}

void TestCutFinish::findNearestOnPath()
{
    std::unique_ptr<PathShape> path(MakeSquare(0, 0, 10));
    qint32 prim = -1;
    float t = 0.0f;
    // Goes in as the largest distance accepted and comes out as the distance found, so it has to
    // be set again before a separate search.
    float limit = 1.0f;
    Point2 at;
    QVERIFY(FindNearestOnPath(Point2(3, 0.5f), path.get(), prim, t, limit, at));
    QCOMPARE(prim, 0);
    // The position along the side as a fraction: 3 of 10.
    QVERIFY(std::fabs(t - 0.3f) < 1e-6f);
    QVERIFY(std::fabs(limit - 0.5f) < 1e-6f);
    QCOMPARE(at, Point2(3, 0));
    // Nothing within the limit; a foot outside every segment does not count.
    limit = 0.4f;
    QVERIFY(!FindNearestOnPath(Point2(3, 0.5f), path.get(), prim, t, limit, at));
    limit = 5.0f;
    // The corner is only about 1.41 away, well within 5, but the perpendicular foot lies beyond
    // the end of each side.
    QVERIFY(!FindNearestOnPath(Point2(-1, -1), path.get(), prim, t, limit, at));
    PathShape empty;
    QVERIFY(!FindNearestOnPath(Point2(0, 0), &empty, prim, t, limit, at));
}

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestCutFinish)
#include "tst_cutfinish.moc"
