/*
 * Builds small cut plans in memory and checks what rasterizing makes of them: scan-line records
 * for fills and images, ring records for offset fills, untouched outlines for line cuts. Most
 * tests fill a Job with layers and shapes, call Build, which leaves its result in builder.output,
 * and then read the records back as burn segments. Passes and Levels condense those segments into
 * scan directions and slice depths, so the expected values stay short. A failed or cancelled build
 * is seen through builder.cancelled and the questions the prompter recorded. The last test skips
 * Job and calls Rasterize on structures laid out by hand.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/CutRasterState.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"
#include "support/PlanJob.h"
#include "support/RasterFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// Stands for the drivers that take several scan directions in a single record. The cross-hatch
// test sets it against DspDummy, and the mirroring test hangs a DeviceRecord on it.
class GCodeDummy : public Protocol_Dummy
{
public:
    bool CanSendGCode() override { return true; }
    bool SupportsOverscan() override { return true; }
};

// A DSP controller: one scan angle per record.
class DspDummy : public Protocol_Dummy
{
};

// A plan job with image layers and a slice display.
struct Job : PlanJob
{
    // The builder sits in the base class and so outlives slices, to which it keeps a bare pointer.
    // The destructor therefore clears the builder in its body, while slices still exists.
    Job() { builder.sliceProgress = &slices; }
    ~Job() { builder.Clear(); }

    CutSetting* Layer(qint32 priority, const QList<CutType>& types)
    {
        return PlanJob::Layer(priority, types);
    }
    // The pointer returned is borrowed: layers keeps the setting alive for as long as the job. The
    // default of 254 dpi gives 25.4 / 254 = 0.1 mm between lines, the same as AddImage's default
    // pixel, so one pixel row yields one scan line.
    CutSetting* ImageLayer(DitherMode mode, float dpi = 254.0f)
    {
        layers.push_back(MakeImageLayer(mode, dpi));
        return layers.back().get();
    }
    // Ownership leaves the smart pointer here and goes to the job with Add, so a caller must not
    // delete the image it gets back.
    BitmapShape* AddImage(const QImage& image, const Point2& corner, CutSetting* layer, float pixel = 0.1f)
    {
        return Add(MakeBitmap(image, pixel, corner, layer).release());
    }
    void Build(Protocol* driver = nullptr) { PlanJob::Build(Point2(), driver); }
    // Keeps the order of the output and drops whatever is not a path, which is what makes the cast
    // valid. The list only borrows the records: after builder.Clear() its pointers must not be
    // used.
    QList<PathShape*> Records() const
    {
        QList<PathShape*> records;
        for (Shape* entry : builder.output)
            if (entry->GetType() == ShapeType_Path)
                records.append(static_cast<PathShape*>(entry));
        return records;
    }

    // Notes the labels and the maximum reported during slicing, and can play the user pressing
    // cancel at a chosen value.
    RecordingProgress slices;
};

// Runs of equal direction in a record's burn segments: 'h' for segments
// along x, 'v' along y, with the y (or x) of their first segment. Passes
// alternate in direction here, so a change of axis starts the next one.
struct Pass
{
    char axis;
    float firstAt;
    int segments;
};

// Two neighbouring passes along the same axis would be counted as one, so the tests using this
// turn by 90 degrees from pass to pass.
QList<Pass> Passes(const PathShape& record)
{
    QList<Pass> passes;
    for (const ScanPiece& s : SegmentsOf(record))
    {
        // Turned lines carry rounding errors, hence the tolerance instead of an exact comparison.
        // Whatever is not level counts as 'v', slanted lines included.
        const char axis = std::fabs(s.to.y - s.from.y) < 1e-4f ? 'h' : 'v';
        // A new entry starts at zero because the increment below also counts the segment that
        // opened it.
        if (passes.isEmpty() || passes.last().axis != axis)
            passes.append({axis, axis == 'h' ? s.from.y : s.from.x, 0});
        ++passes.last().segments;
    }
    return passes;
}

// The slice levels of a record traced from a gradient whose sample j has
// level j - 1: a slice at level T burns samples 0 .. T, T / 10 mm long.
QList<int> Levels(const PathShape& record)
{
    QList<int> levels;
    float lastY = 1e9f;
    for (const ScanPiece& s : SegmentsOf(record))
    {
        const int level = int(std::lround(std::fabs(s.to.x - s.from.x) / 0.1f));
        // A new slice starts when the lines begin again at the bottom.
        if (levels.isEmpty() || s.from.y < lastY - 1e-4f)
            levels.append(level);
        // Updated for every segment, not just the first of a slice, so that the comparison is with
        // the line directly before. Pieces at the same height do not open a new slice.
        lastY = s.from.y;
    }
    return levels;
}

// Four equal rows holding the levels 0 to 255 from left to right. The length of a burnt line then
// tells the slice's threshold, and the repeated rows give Levels a rise in y to follow.
QImage Gradient()
{
    QList<int> levels;
    for (int x = 0; x < 256; ++x)
        levels.append(x);
    return GreyRows({levels, levels, levels, levels});
}
} // namespace

// Qt Test calls each private slot as a test and runs it once per row of the slot with the same
// name plus _data. A failing QVERIFY or QCOMPARE returns from the slot at once, so cleaning up is
// left to destructors such as Job's.
class TestRasterize : public QObject
{
    Q_OBJECT

private slots:
    void cutLayersPassThrough();
    void fillBecomesScanLines();
    void anglePasses_data();
    void anglePasses();
    void galvoRepeatsContinueTheAngle();
    void scanAngle_data();
    void scanAngle();
    void mergeAllImages();
    void mergeByGroup();
    void notMerged_data();
    void notMerged();
    void crossHatch_data();
    void crossHatch();
    void offsetFill();
    void outOfMemoryStops_data();
    void outOfMemoryStops();
    void slicesWithCleanUp_data();
    void slicesWithCleanUp();
    void cancelSlices();
    void failedCleanUpStops();
    void floodFillRegions();
};

// A line layer is the counter-example to all the others: the record keeps the square's four sides
// and must not carry the ScanPath flag.
void TestRasterize::cutLayersPassThrough()
{
    Job job;
    CutSetting* layer = job.Layer(1, {CutType_Line});
    job.Add(MakeSquare(0, 0, 10, layer));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(job.builder.output.size(), 1);
    QCOMPARE(job.Records().first()->outputFlags & PathShape::ScanPath, 0);
    QCOMPARE(job.Records().first()->PrimCount(), 4);
}

void TestRasterize::fillBecomesScanLines()
{
    Job job;
    CutSetting* layer = job.Layer(1, {CutType_Fill});
    layer->SubLayers().first().interval = 0.5f;
    layer->SubLayers().first().overscan = false;
    PathShape* design = job.Add(MakeSquare(0, 0, 10, layer));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(job.builder.output.size(), 1);
    PathShape* record = job.Records().first();
    QVERIFY(record->outputFlags & PathShape::ScanPath);
    // The record can be traced both ways: sourceOf leads back to the design shape, and its layer
    // is the one the plan lists in layersUsed.
    QCOMPARE(job.builder.sourceOf.value(record), design);
    QCOMPARE(record->layer, job.builder.layersUsed.first());
    // A height of 10 mm at 0.5 mm per line gives 20 lines, one segment each because the square has
    // no gaps.
    QCOMPARE(SegmentsOf(*record).size(), 20);
    QVERIFY(job.prompter.asked.isEmpty());
}

void TestRasterize::anglePasses_data()
{
    QTest::addColumn<CutType>("type");
    QTest::addColumn<int>("passes");
    QTest::addColumn<float>("perPass");
    QTest::addColumn<QString>("axes");
    QTest::addColumn<int>("driverPasses");
    // 8 x 90 = two whole turns: 0, 90, 180, 270 once, repeated twice by the driver.
    QTest::newRow("fill 8 x 90") << CutType_Fill << 8 << 90.0f << "hvhv" << 2;
    QTest::newRow("image 8 x 90") << CutType_Image << 8 << 90.0f << "hvhv" << 2;
    // 3 x 90 is no whole turn: three distinct passes, once.
    QTest::newRow("fill 3 x 90") << CutType_Fill << 3 << 90.0f << "hvh" << 1;
}

void TestRasterize::anglePasses()
{
    QFETCH(CutType, type);
    QFETCH(int, passes);
    QFETCH(float, perPass);
    QFETCH(QString, axes);
    QFETCH(int, driverPasses);
    Job job;
    // An image layer takes its resolution in dpi: 25.4 / 0.5 = 50.8 dpi is the 0.5 mm interval of
    // the fill, so both kinds of layer can share the same expected counts.
    CutSetting* layer = type == CutType_Image ? job.ImageLayer(DitherMode_Threshold, 25.4f / 0.5f)
                                              : job.Layer(1, {CutType_Fill});
    CutSubLayer& sub = layer->SubLayers().first();
    sub.numPasses = passes;
    sub.anglePerPass = perPass;
    sub.interval = 0.5f;
    sub.overscan = false;
    sub.bidir = false;
    // A 10 x 4 area: lines along x are 10 long, along y 4.
    if (type == CutType_Image)
        job.AddImage(GreyImage(20, 8, 0), Point2(0, 0), layer, 0.5f);
    else
        job.Add(MakeOutputRect(0, 0, 10, 4, layer));
    // Angle steps are kept for galvo devices only.
    GalvoDummy galvo;
    job.Build(&galvo);
    QVERIFY(!job.builder.cancelled);
    // Checked before the first record is taken. All directions have to be in this one record, one
    // after the other.
    QCOMPARE(job.Records().size(), 1);
    const QList<Pass> scans = Passes(*job.Records().first());
    QString got;
    for (const Pass& p : scans)
        got += p.axis;
    QCOMPARE(got, axes);
    // Lines along x are stacked over the 4 mm side, 4 / 0.5 = 8, and lines along y over the 10 mm
    // side, 10 / 0.5 = 20. The unequal sides make a mix-up of the axes show.
    QCOMPARE(scans[0].segments, 8);
    QCOMPARE(scans[1].segments, 20);
    // 0 runs bottom up, 180 top down.
    if (scans.size() >= 3)
        QVERIFY(scans[0].firstAt < 1.0f && scans[2].firstAt > 3.0f);
    // What the record holds times what the driver repeats must give the passes asked for: 4
    // directions x 2 = 8, or 3 x 1 = 3. The count is read from the plan's layer, where the reduced
    // number is kept.
    QCOMPARE(job.builder.layersUsed.first()->SubLayersConst().first().numPasses, driverPasses);
}

void TestRasterize::galvoRepeatsContinueTheAngle()
{
    Job job;
    CutSetting* layer = job.Layer(1, {CutType_Fill});
    CutSubLayer& sub = layer->SubLayers().first();
    sub.numPasses = 8;
    sub.anglePerPass = 90.0f;
    sub.interval = 0.5f;
    sub.bidir = false;
    layer->globalRepeat = 2;
    job.Add(MakeOutputRect(0, 0, 10, 4, layer));
    GalvoDummy galvo;
    job.Build(&galvo);
    QVERIFY(!job.builder.cancelled);
    // The raster, then its repeat written out by the layer repeat.
    QCOMPARE(job.Records().size(), 2);
    // The repeat is filed under the record it repeats, so the first record serves as the key. The
    // list in the entry holds just the further repeats, here one for a globalRepeat of 2.
    PathShape* first = job.Records().first();
    QCOMPARE(job.builder.repeatRecords.size(), 1);
    RepeatRecord* repeats = job.builder.repeatRecords.value(first);
    QVERIFY(repeats);
    QCOMPARE(repeats->first, first);
    QCOMPARE(repeats->shapes.size(), 1);
    // The second repeat scans at 360, 450, 540, 630: the same four directions.
    auto* again = static_cast<PathShape*>(repeats->shapes.first());
    QString axes;
    for (const Pass& p : Passes(*again))
        axes += p.axis;
    QCOMPARE(axes, QString("hvhv"));
    QCOMPARE(job.Records()[1]->PrimCount(), again->PrimCount());
}

void TestRasterize::scanAngle_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<float>("scanned");
    QTest::newRow("0") << 0.0f << false << 0.0f;
    // A mirrored y axis adds half a turn, and the result stays within -180 to 180: 0 becomes 180,
    // 90 becomes 270 and is given as -90, and -90 becomes 90.
    QTest::newRow("0, mirrored") << 0.0f << true << 180.0f;
    QTest::newRow("90, mirrored") << 90.0f << true << -90.0f;
    QTest::newRow("-90, mirrored") << -90.0f << true << 90.0f;
}

void TestRasterize::scanAngle()
{
    QFETCH(float, angle);
    QFETCH(bool, mirrorY);
    QFETCH(float, scanned);
    // The driver holds a bare pointer to the device, so the device is declared first and destroyed
    // last.
    DeviceRecord device;
    device.mirrorY = mirrorY;
    GCodeDummy driver;
    driver.device = &device;
    CutSetting layer;
    CutSubLayer& sub = layer.SubLayers().first();
    sub.type = CutType_Fill;
    sub.angle = angle;
    // The angle is checked twice, first as computed on its own and then, after a whole build, as
    // stored in the record. This shows that the build passes the angle on without turning it
    // again.
    QCOMPARE(ScanParams::Of(layer, sub, &driver, false).angle, scanned);

    Job job;
    CutSetting* fill = job.Layer(1, {CutType_Fill});
    fill->SubLayers().first().angle = angle;
    fill->SubLayers().first().interval = 0.5f;
    job.Add(MakeOutputRect(0, 0, 4, 4, fill));
    job.Build(&driver);
    QCOMPARE(job.Records().first()->scanAngle, scanned);
}

void TestRasterize::mergeAllImages()
{
    Job job;
    CutSetting* layer = job.ImageLayer(DitherMode_Threshold);
    // The value 2 joins all images of the layer, while mergeByGroup uses 1 to join only those
    // under one top-level group.
    layer->SubLayers().first().scanOpt = 2;
    for (int i = 0; i < 3; ++i)
        job.AddImage(GreyImage(10, 4, 0), Point2(float(i) * 2.0f, 0), layer);
    // Taken after the three design images exist, so the difference after the build counts only
    // what the plan left behind. One more shape means the single record and no forgotten working
    // copy.
    const qint32 shapesBefore = Shape::LiveShapeCount();
    job.Build();
    QVERIFY(!job.builder.cancelled);
    // One raster; the three flattened images are gone.
    QCOMPARE(job.builder.output.size(), 1);
    QCOMPARE(Shape::LiveShapeCount(), shapesBefore + 1);
    PathShape* record = job.Records().first();
    QVERIFY(record->outputFlags & PathShape::ScanPath);
    // Each line burns the three images end to end: 0 .. 5 mm.
    const QList<ScanPiece> segments = SegmentsOf(*record);
    // Four pixel rows with three burnt stretches each. The images are 1 mm wide and start at 0, 2
    // and 4 mm, so the third stretch of the first line ends at 5 mm.
    QCOMPARE(segments.size(), 4 * 3);
    QVERIFY(std::fabs(segments.first().from.x) < 1e-3f);
    QVERIFY(std::fabs(segments[2].to.x - 5.0f) < 1e-3f);
}

void TestRasterize::mergeByGroup()
{
    Job job;
    CutSetting* layer = job.ImageLayer(DitherMode_Threshold);
    layer->SubLayers().first().scanOpt = 1;
    auto* g1 = new GroupShape;
    auto* g2 = new GroupShape;
    for (int i = 0; i < 2; ++i)
    {
        g1->AddChild(MakeBitmap(GreyImage(10, 4, 0), 0.1f, Point2(float(i) * 2, 0), layer).release(), true);
        g2->AddChild(MakeBitmap(GreyImage(10, 4, 0), 0.1f, Point2(float(i) * 2, 10), layer).release(), true);
    }
    job.Add(g1);
    // The lone image is added between the two groups, so images of the same group are not simply
    // recognised by standing next to each other in a flat list.
    BitmapShape* alone = job.AddImage(GreyImage(10, 4, 0), Point2(0, 20), layer);
    job.Add(g2);
    job.Build();
    QVERIFY(!job.builder.cancelled);
    // Three rasters, each standing for its top-level group (or the lone image).
    QCOMPARE(job.builder.output.size(), 3);
    QSet<Shape*> roots;
    for (PathShape* record : job.Records())
    {
        // A set is used because the order of the records is not part of the check. With three
        // records and three different roots expected, two records naming the same root would make
        // the comparison fail.
        roots.insert(job.builder.sourceOf.value(record));
        const bool twoImages = job.builder.sourceOf.value(record) != alone;
        // Four pixel rows, burnt once per image: 8 segments for a group of two, 4 for the single
        // one.
        QCOMPARE(SegmentsOf(*record).size(), twoImages ? 8 : 4);
    }
    QCOMPARE(roots, QSet<Shape*>({g1, g2, alone}));
}

void TestRasterize::notMerged_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("passThrough");
    QTest::newRow("45 degrees") << int(DitherMode_Threshold) << 45.0f << false;
    QTest::newRow("pass-through") << int(DitherMode_Threshold) << 0.0f << true;
    QTest::newRow("grey scale") << int(DitherMode_Grayscale) << 0.0f << false;
    QTest::newRow("dot mode") << int(DitherMode_DotMode) << 0.0f << false;
    // Hack-tone targets carry no mask: merged they would burn nothing.
    QTest::newRow("hack-tone") << int(DitherMode_Hacktone) << 0.0f << false;
}

void TestRasterize::notMerged()
{
    QFETCH(int, mode);
    QFETCH(float, angle);
    QFETCH(bool, passThrough);
    Job job;
    CutSetting* layer = job.ImageLayer(DitherMode(mode));
    layer->passThrough = passThrough;
    // Merging is asked for in every row, so it is the row's mode, angle or pass-through setting
    // that has to keep the images apart.
    layer->SubLayers().first().scanOpt = 2;
    layer->SubLayers().first().angle = angle;
    job.AddImage(GreyImage(10, 4, 0), Point2(0, 0), layer);
    // On the same pixel rows as the first image, with a gap between them, just as in the case that
    // does merge.
    job.AddImage(GreyImage(10, 4, 0), Point2(5, 0), layer);
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(job.builder.output.size(), 2);
    for (PathShape* record : job.Records())
    {
        QVERIFY(record->outputFlags & PathShape::ScanPath);
        // Two records alone would not be enough: an image whose raster came out empty would also
        // give a record, so each must hold something to burn.
        QVERIFY(record->PrimCount() > 0);
    }
}

void TestRasterize::crossHatch_data()
{
    QTest::addColumn<bool>("dsp");
    QTest::newRow("G-code: one record") << false;
    QTest::newRow("DSP: a record per direction") << true;
}

void TestRasterize::crossHatch()
{
    QFETCH(bool, dsp);
    Job job;
    CutSetting* layer = job.Layer(1, {CutType_Fill});
    layer->SubLayers().first().crossHatch = true;
    layer->SubLayers().first().interval = 0.5f;
    layer->SubLayers().first().bidir = false;
    job.Add(MakeOutputRect(0, 0, 10, 4, layer));
    GCodeDummy gcode;
    DspDummy controller;
    // Only the driver differs between the rows. The bar added after each record makes the string
    // show where a direction ends up: "hv|" is one record with both, "h|v|" is two.
    job.Build(dsp ? static_cast<Protocol*>(&controller) : &gcode);
    QVERIFY(!job.builder.cancelled);
    QString axes;
    for (PathShape* record : job.Records())
    {
        for (const Pass& p : Passes(*record))
            axes += p.axis;
        axes += '|';
    }
    // The second direction comes after the first in either form.
    QCOMPARE(axes, dsp ? QString("h|v|") : QString("hv|"));
}

void TestRasterize::offsetFill()
{
    Job job;
    CutSetting* layer = job.Layer(1, {CutType_OffsetFill});
    layer->SubLayers().first().interval = 1.0f;
    Shape* square = job.Add(MakeSquare(0, 0, 10, layer));
    // Has to reappear in the outX of each ring vertex, which the loop at the end checks.
    square->powerScale = 0.5f;
    // A closed outline without area yields no ring.
    job.Add(MakePolyline({{20, 0}, {30, 0}, {30, 0.0f}}, true, layer));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(job.builder.output.size(), 1);
    PathShape* rings = job.Records().first();
    // Compared as a whole value, not as a single bit, so a ring record that also carried ScanPath
    // would fail.
    QCOMPARE(rings->outputFlags, quint8(PathShape::OffsetFillPath));
    QCOMPARE(job.builder.sourceOf.value(rings), square);
    // Rings 1 mm apart from the outline in: 10, 8, 6, 4, 2 mm wide squares.
    QVERIFY(rings->PrimCount() >= 5 * 4);
    // The outermost ring lies on the outline itself, so the bounds keep the full 10 mm and are not
    // drawn in by an interval.
    Rect2 box = rings->GetBounds();
    QVERIFY(std::fabs(box.width - 10.0f) < 1e-2f);
    for (qsizetype v = 0; v < rings->VertexCount(); ++v)
        QCOMPARE(rings->Vertex(v).outX, 0.5f);
}

void TestRasterize::outOfMemoryStops_data()
{
    QTest::addColumn<int>("scanOpt");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("text");
    // A 2 x 3 m picture at 0.1 mm: too large to render.
    QTest::newRow("image on its own")
        << 0 << true << "Out of memory attempting to rasterize image 'photo.png' on layer 'C02'";
    QTest::newRow("merged images")
        << 2 << true << "Out of memory attempting to rasterize image 'photo.png' on layer 'C02'";
    // A fill whose interval leaves no usable lines.
    QTest::newRow("vector fill") << 0 << false
                                 << "Out of memory attempting to rasterize output for layer 'C03'";
}

void TestRasterize::outOfMemoryStops()
{
    QFETCH(int, scanOpt);
    QFETCH(bool, image);
    QFETCH(QString, text);
    Job job;
    // A small fill scanned before the failing shape: its record stays owned.
    CutSetting* fill = job.Layer(3, {CutType_Fill});
    // In the image rows the fill is sound and gets its record before the big picture fails. In the
    // vector row its own interval of zero is the failure.
    fill->SubLayers().first().interval = image ? 0.5f : 0.0f;
    job.Add(MakeOutputRect(0, 0, 4, 4, fill));
    if (image)
    {
        CutSetting* layer = job.ImageLayer(DitherMode_Threshold);
        layer->SubLayers().first().scanOpt = scanOpt;
        job.AddImage(GreyImage(10, 4, 0), Point2(0, 10), layer);
        // 100 x 150 pixels of 20 mm make 2000 x 3000 mm. At 0.1 mm per sample that is 20000 x
        // 30000, or 600 million samples, although the source image is tiny.
        BitmapShape* huge = job.AddImage(GreyImage(100, 150, 0), Point2(10, 10), layer, 20.0f);
        // The folder is given so that the expected text can show that only the name after the last
        // slash reaches the message.
        huge->FileName = QStringLiteral("/pictures/photo.png");
    }
    MessageCapture capture(true);
    job.Build();
    QVERIFY(job.builder.cancelled);
    QCOMPARE(job.prompter.asked.size(), 1);
    QCOMPARE(job.prompter.asked.first().kind, QString("critical"));
    QCOMPARE(job.prompter.asked.first().title, QString("Out of memory error"));
    QCOMPARE(job.prompter.asked.first().text, text);
    // Whatever was made is owned once: Clear (and ASan) see to the rest.
    QSet<Shape*> seen;
    // A record listed twice would be deleted twice by Clear. The check stops at the duplicate
    // before inserting, and the comma makes the insertion count as true.
    for (Shape* entry : job.builder.output)
        QVERIFY(!seen.contains(entry) && (seen.insert(entry), true));
    job.builder.Clear();
    QCOMPARE(job.builder.output.size(), 0);
}

void TestRasterize::slicesWithCleanUp_data()
{
    QTest::addColumn<bool>("cleanup");
    QTest::addColumn<bool>("flood");
    QTest::newRow("one sub-layer") << false << false;
    QTest::newRow("clean-up every 3") << true << false;
    QTest::newRow("flood clean-up") << true << true;
}

void TestRasterize::slicesWithCleanUp()
{
    QFETCH(bool, cleanup);
    QFETCH(bool, flood);
    Job job;
    CutSetting* layer = job.ImageLayer(DitherMode_3DSlice);
    layer->SubLayers().first().numPasses = 10;
    if (cleanup)
    {
        CutSubLayer clean = layer->SubLayersConst().first();
        // The clean-up starts as a copy of the slicing sub-layer. Its numPasses means something
        // else, though: the number of slices between two clean-ups.
        clean.numPasses = 3;
        clean.interval = 0.1f;
        clean.floodFill = flood;
        clean.isCleanup = true;
        layer->SubLayers().append(clean);
    }
    job.AddImage(Gradient(), Point2(0, 0), layer);
    MessageCapture capture(true);
    GalvoDummy galvo; // galvo drivers keep the clean-up sub-layer
    job.Build(&galvo);
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(capture.DebugTexts().contains("Clean!"), cleanup);

    QList<QList<int>> levels;
    QList<bool> isCleanup;
    for (PathShape* record : job.Records())
    {
        levels.append(Levels(*record));
        // Clean-up records are told apart by their layer, as the first record is always a slice
        // record and keeps the main setting.
        isCleanup.append(record->layer != job.Records().first()->layer);
    }
    if (!cleanup)
    {
        // The thresholds fall by a tenth of 255 and are rounded up: 255, 229.5 as 230, 204, 178.5
        // as 179, down to 25.5 as 26. Without a clean-up nothing interrupts them, so all ten share
        // one record.
        QCOMPARE(levels, QList<QList<int>>({{255, 230, 204, 179, 153, 128, 102, 77, 51, 26}}));
        return;
    }
    // A clean-up covers the area of the first and widest slice of the block just finished: 255 for
    // the first three, 179 for the next, 102 for the third. With flood it covers the full 255 each
    // time. The single slice after the ninth makes no full block, so no clean-up follows it.
    const QList<int> c1{255};
    const QList<int> c2{flood ? 255 : 179};
    const QList<int> c3{flood ? 255 : 102};
    QCOMPARE(levels, QList<QList<int>>({{255, 230, 204}, c1, {179, 153, 128}, c2, {102, 77, 51}, c3, {26}}));
    QCOMPARE(isCleanup, QList<bool>({false, true, false, true, false, true, false}));
    // The clean-up setting is a layer copy of the plan, one pass.
    CutSetting* copy = job.Records()[1]->layer;
    QVERIFY(job.builder.layersUsed.contains(copy));
    QCOMPARE(copy->SubLayersConst().first().numPasses, 1);
    QCOMPARE(job.slices.labels.last(), QString("Generating 3D slices..."));
    // Progress counts the ten slices only, not the three clean-ups between them.
    QCOMPARE(job.slices.maximum, 10);
}

void TestRasterize::cancelSlices()
{
    Job job;
    CutSetting* layer = job.ImageLayer(DitherMode_3DSlice);
    layer->SubLayers().first().numPasses = 10;
    job.AddImage(Gradient(), Point2(0, 0), layer);
    // Pressed while slice 3 is made: seen before slice 4.
    job.slices.cancelAtValue = 3;
    job.Build();
    QVERIFY(job.builder.cancelled);
    QCOMPARE(job.Records().size(), 1);
    // Progress values count from zero, so value 3 belongs to the fourth slice. What was made up to
    // then stays in the output even though the build is marked as cancelled.
    QCOMPARE(Levels(*job.Records().first()), QList<int>({255, 230, 204, 179}));
}

void TestRasterize::failedCleanUpStops()
{
    Job job;
    CutSetting* layer = job.ImageLayer(DitherMode_3DSlice);
    layer->SubLayers().first().numPasses = 4;
    CutSubLayer clean = layer->SubLayersConst().first();
    clean.numPasses = 2;
    clean.interval = 0.0f; // no grid can be laid: the clean-up pass fails
    clean.isCleanup = true;
    layer->SubLayers().append(clean);
    job.AddImage(Gradient(), Point2(0, 0), layer);
    GalvoDummy galvo;
    job.Build(&galvo);
    // Left out, the clean-up would leave the relief uncleaned: the build stops.
    QVERIFY(job.builder.cancelled);
    QCOMPARE(job.prompter.asked.size(), 1);
    QCOMPARE(job.prompter.asked.first().text,
             QString("Out of memory attempting to rasterize output for layer 'C02'"));
    QCOMPARE(job.Records().size(), 1);
    // The clean-up falls due after two slices. 255 and 191.25, rounded up to 192, are already
    // recorded by then, and the two lower slices are never made.
    QCOMPARE(Levels(*job.Records().first()), QList<int>({255, 192}));
}

void TestRasterize::floodFillRegions()
{
    // A flood group as fill merging hands it over: its regions are its
    // children, the group stands in its layer's list.
    CutBuilder builder;
    RecordingProgress progress;
    builder.progress = &progress;
    // The test owns the layer. The group, the shapes, the graph and the entry hold bare pointers
    // to it, so it has to last until the end of the clean-up below.
    auto layer = MakeLayer(1, {CutType_Fill});
    CutSubLayer& sub = layer->SubLayers().first();
    sub.floodFill = true;
    sub.interval = 0.5f;
    sub.bidir = false;
    auto* group = new GroupShape;
    group->layer = layer.get();
    PathShape* r1 = MakeOutputRect(0, 0, 4, 4, layer.get());
    PathShape* r2 = MakeOutputRect(10, 0, 4, 4, layer.get());
    group->AddChild(r1, true);
    group->AddChild(r2, true);
    auto* entry = new LayerGroup;
    entry->layer = layer.get();
    entry->entries.append(group);
    builder.layerGroups.insert(layer.get(), entry);
    builder.layerGroupOrder.append(entry);
    // Both regions hang on the layer's node, giving three nodes before the call. The tree built
    // below knows the same two shapes, and Rasterize has to keep graph, tree and layer list in
    // step.
    builder.graph.AddEdge(layer.get(), DependencyNode::Kind_PassThrough, r1, DependencyNode::Kind_Shape);
    builder.graph.AddEdge(layer.get(), DependencyNode::Kind_PassThrough, r2, DependencyNode::Kind_Shape);
    PathTree tree;
    tree.Build({r1, r2}, false, false, true);
    QList<GroupShape*> floodGroups{group};
    GCodeDummy driver;
    builder.Rasterize(&driver, floodGroups, tree, 0);

    QVERIFY(!builder.cancelled);
    QCOMPARE(entry->entries.size(), 1);
    auto* record = static_cast<PathShape*>(entry->entries.first());
    QCOMPARE(record->GetType(), ShapeType_Path);
    QVERIFY(record->outputFlags & PathShape::ScanPath);
    // Both regions, each region finished before the next.
    const QList<ScanPiece> segments = SegmentsOf(*record);
    // Each region is 4 mm high, 4 / 0.5 = 8 lines, and together they make 16.
    QCOMPARE(segments.size(), 16);
    // Only the second region lies beyond x = 5. The first segment decides which region came first,
    // so either order passes, but the first eight segments must all belong to the same region.
    for (qsizetype i = 0; i < 16; ++i)
        QCOMPARE(segments[i].from.x > 5.0f, segments[0].from.x > 5.0f ? i < 8 : i >= 8);
    // The record took the first region's node and place; the second merged in.
    QCOMPARE(builder.graph.NodeCount(), 2);
    QCOMPARE(builder.graph.FindNode(record)->successors.size(), 1);
    QCOMPARE(tree.NodeOfShape().size(), 1);
    QVERIFY(tree.NodeOfShape().contains(record));
    QVERIFY(progress.labels.contains("Rasterizing flood fills..."));
    // The record was placed in the layer's list and not in builder.output, so the test deletes it
    // itself. The entry still points to it until ClearLayerGroups, which comes last.
    builder.Clear();
    delete record;
    builder.ClearLayerGroups();
}

// Supplies main() with an application object. The moc output is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestRasterize)
#include "tst_rasterize.moc"
