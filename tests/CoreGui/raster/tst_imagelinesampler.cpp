/*
 * Checks the path from image pixels to marked segments at three levels. ImageLineSampler is run on
 * small images with a handler that copies its lines, SLH_Threshold_ToPath is fed hand-made lines
 * without a sampler, and RasterScanner runs a whole slice. Sizes are chosen so that one sample
 * falls on one pixel column wherever exact levels or positions are compared. Marked segments begin
 * and end at sample centres, so expected coordinates end in a half sample.
 */
#include "CoreGui/raster/ImageLineSampler.h"
#include "CoreGui/raster/RasterScanner.h"

#include "support/ImageFixtures.h"
#include "support/RasterFixtures.h"

#include <QtTest>

#include <memory>

namespace
{
// Keeps every line it is handed.
class Recorder : public ScanlineHandler
{
public:
    struct Line
    {
        int number;
        QList<int> grey;
        QList<int> alpha;
        int first;
        QPointF start;
        QPointF stop;
    };
    // Copies the samples, since the pointers are only relied on during the call. The range
    // excludes end, and sample i lands at list index i - first. A null alpha leaves that list
    // empty.
    void HandleLine(int lineNumber, const uchar* grey, const uchar* alpha, int first, int end,
                    const QPointF& start, const QPointF& stop) override
    {
        Line line{lineNumber, {}, {}, first, start, stop};
        for (int i = first; i < end; ++i)
        {
            line.grey.append(grey[i]);
            if (alpha)
                line.alpha.append(alpha[i]);
        }
        lines.append(line);
    }
    QList<Line> lines;
};

// The image measures 0.1 units per pixel and is centred on (5, 5), so at angle 0 the default
// interval takes one sample per pixel column. The angle goes to the sampler unchanged.
QList<Recorder::Line> Sample(const QImage& image, double angle, int mode, double interval = 0.1)
{
    ImageLineSampler sampler(image);
    sampler.width = image.width() * 0.1;
    sampler.height = image.height() * 0.1;
    sampler.world = XFormD(1, 0, 0, 1, 5, 5);
    sampler.angle = angle;
    sampler.interval = interval;
    Recorder recorder;
    sampler.ScanAll(recorder, mode);
    return recorder.lines;
}

// Segments a threshold handler makes of one line of levels.
QList<ScanPiece> Threshold(const QList<QList<int>>& lines, bool bidirectional, bool invert = false,
                           const QList<int>& alpha = {})
{
    // One handler serves all the lines, so the walking direction it keeps carries over from each
    // line to the next. The path must outlive the handler's calls, because output is a plain
    // pointer to it.
    PathShape path;
    SLH_Threshold_ToPath handler;
    handler.output = &path;
    handler.threshold = 128;
    handler.bidirectional = bidirectional;
    handler.invert = invert;
    for (qsizetype y = 0; y < lines.size(); ++y)
    {
        QList<uchar> grey;
        for (int v : lines[y])
            grey.append(uchar(v));
        QList<uchar> a;
        for (int v : alpha)
            a.append(uchar(v));
        // Line y runs from (0, y) to (n, y), which makes a sample one unit long and puts the
        // centre of sample i at i + 0.5. A non-empty alpha row is reused for every line, so it
        // needs an entry for each level.
        const int n = int(grey.size());
        handler.HandleLine(int(y), grey.constData(), alpha.isEmpty() ? nullptr : a.constData(), 0, n,
                           QPointF(0, double(y)), QPointF(n, double(y)));
    }
    return PiecesOf(path);
}

QString Format(const QList<ScanPiece>& pieces)
{
    QStringList parts;
    for (const ScanPiece& p : pieces)
        parts.append(QStringLiteral("%1,%2->%3,%4").arg(p.from.x).arg(p.from.y).arg(p.to.x).arg(p.to.y));
    return parts.join(' ');
}
} // namespace

class TestImageLineSampler : public QObject
{
    Q_OBJECT

private slots:
    void thresholdRuns_data();
    void thresholdRuns();
    void bidirectionalWalksBack();
    void geometryAtAngleZero();
    void bilinearOnAGradient();
    void modesAreClamped();
    void catmullRom();
    void sliceOfAGradient();
};

void TestImageLineSampler::thresholdRuns_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<QList<int>>("alpha");
    QTest::addColumn<QString>("expected");
    // Light, dark, dark, light, dark: samples 1 .. 2 and a zero-length one at 4.
    QTest::newRow("1 0 0 1 0") << QList<int>{200, 10, 10, 200, 10} << false << QList<int>{}
                               << "1.5,0->2.5,0 4.5,0->4.5,0";
    QTest::newRow("0 0 0 1") << QList<int>{0, 0, 0, 255} << false << QList<int>{} << "0.5,0->2.5,0";
    QTest::newRow("inverted") << QList<int>{0, 0, 0, 255} << true << QList<int>{} << "3.5,0->3.5,0";
    // All four levels are dark, so alpha alone decides: 100 and 127 are skipped while 128 and 255
    // are marked. The gap splits the run into two zero-length segments, at samples 0 and 3.
    QTest::newRow("transparent never marked")
        << QList<int>{0, 0, 0, 0} << false << QList<int>{255, 100, 127, 128} << "0.5,0->0.5,0 3.5,0->3.5,0";
}

void TestImageLineSampler::thresholdRuns()
{
    QFETCH(QList<int>, levels);
    QFETCH(bool, invert);
    QFETCH(QList<int>, alpha);
    QFETCH(QString, expected);
    const QList<ScanPiece> pieces = Threshold({levels}, false, invert, alpha);
    QCOMPARE(Format(pieces), expected);
    for (const ScanPiece& p : pieces)
        QCOMPARE(p.power, 1.0f);
}

void TestImageLineSampler::bidirectionalWalksBack()
{
    // Samples 0, 1 and 3 are dark. Walking back reverses both the order of the runs and the ends
    // of each run, so the second line starts with 3.5->3.5 and then goes 1.5->0.5.
    const QList<int> row{0, 0, 255, 0};
    QCOMPARE(Format(Threshold({row, row}, true)),
             QString("0.5,0->1.5,0 3.5,0->3.5,0 3.5,1->3.5,1 1.5,1->0.5,1"));
    QCOMPARE(Format(Threshold({row, row}, false)),
             QString("0.5,0->1.5,0 3.5,0->3.5,0 0.5,1->1.5,1 3.5,1->3.5,1"));
    // A line without samples does not turn the direction.
    PathShape path;
    SLH_Threshold_ToPath handler;
    handler.output = &path;
    handler.bidirectional = true;
    const uchar grey[1] = {0};
    // Here first equals end, so no level is read and reverse must keep its initial false. If an
    // empty line flipped it, the next line with samples would be walked the wrong way.
    handler.HandleLine(0, grey, nullptr, 0, 0, QPointF(0, 0), QPointF(1, 0));
    QVERIFY(!handler.reverse);
}

void TestImageLineSampler::geometryAtAngleZero()
{
    ImageLineSampler sampler(GreyImage(20, 10, 0));
    sampler.width = 2.0;
    sampler.height = 1.0;
    sampler.world = XFormD(1, 0, 0, 1, 5, 5);
    sampler.angle = 0.0;
    sampler.interval = 0.1;
    // Prepare derives the frame and the counts from the fields set above, so it has to come after
    // them. Centre (5, 5) with size 2 by 1 gives x from 4 to 6 and y from 4.5 to 5.5, hence 2 /
    // 0.1 = 20 samples on each of 10 lines.
    sampler.Prepare();
    QVERIFY(sampler.back.IsIdentity());
    QCOMPARE(sampler.frameMinX, 4.0);
    QCOMPARE(sampler.frameMaxY, 5.5);
    QCOMPARE(sampler.samplesPerLine, 20);
    QCOMPARE(sampler.lines, 10);
    // Whole pixel coordinates denote pixel centres, so the far corner of 20 by 10 pixels lies at
    // 20 - 0.5 and 10 - 0.5.
    QCOMPARE(sampler.cornersPixel[2], QPointF(19.5, 9.5));
}

void TestImageLineSampler::bilinearOnAGradient()
{
    // Column x holds level 5x; samples sit on the pixel edges, where the
    // bilinear value is the mean of two columns (truncated: all rows agree).
    QList<int> levels;
    for (int x = 0; x < 40; ++x)
        levels.append(x * 5);
    const auto lines = Sample(GreyRows({levels, levels, levels, levels}), 0.0, 1);
    QVERIFY(!lines.isEmpty());
    const Recorder::Line& line = lines.first();
    // The line delivered first carries the highest number, so delivery order and line number must
    // not be confused.
    QCOMPARE(line.number, int(lines.size()) - 1);
    QCOMPARE(line.first, 0);
    QCOMPARE(line.grey.size(), 40);
    QCOMPARE(line.grey[0], 0);
    // Sample j lies between columns j - 1 and j, whose mean is 5j - 2.5. For j = 1 that is 2.5,
    // cut to 2 = 5 - 3. Sample 0 has no column to its left and takes the level of column 0.
    for (int j = 1; j < 40; ++j)
        QCOMPARE(line.grey[j], 5 * j - 3);
    QCOMPARE(line.start.x(), 5.0 - 2.0);
    QCOMPARE(line.stop.x(), 5.0 + 2.0);
}

void TestImageLineSampler::modesAreClamped()
{
    const QImage noise = GreyNoise(30, 20, 9, 10000);
    auto grey = [](const QList<Recorder::Line>& lines)
    {
        QList<int> all;
        for (const auto& l : lines)
            all += l.grey;
        return all;
    };
    // Mode 7 must act as 3 and mode -1 as 0. The turned angle keeps the samples off the regular
    // pixel positions, so the inequalities below can tell the interpolation modes apart.
    QCOMPARE(grey(Sample(noise, 0.3, 7)), grey(Sample(noise, 0.3, 3)));
    QCOMPARE(grey(Sample(noise, 0.3, -1)), grey(Sample(noise, 0.3, 0)));
    QVERIFY(grey(Sample(noise, 0.3, 1)) != grey(Sample(noise, 0.3, 3)));
    QVERIFY(grey(Sample(noise, 0.3, 2)) != grey(Sample(noise, 0.3, 0)));
}

void TestImageLineSampler::catmullRom()
{
    // The curve runs between the second and third values: t = 0 gives the second and t = 1 the
    // third. Evenly spaced values stay on a straight line, so t = 0.25 gives 2.25.
    QCOMPARE(CatmullRomInterpolate(1, 2, 3, 4, 0.0f), 2.0f);
    QCOMPARE(CatmullRomInterpolate(1, 2, 3, 4, 1.0f), 3.0f);
    QCOMPARE(CatmullRomInterpolate(1, 2, 3, 4, 0.25f), 2.25f);
    QCOMPARE(CatmullRomInterpolate(0, 0, 1, 1, 0.5f), 0.5f);
}

void TestImageLineSampler::sliceOfAGradient()
{
    // Level = 5 x column: a slice at level 100 marks the samples below it.
    QList<int> levels;
    for (int x = 0; x < 40; ++x)
        levels.append(x * 5);
    auto layer = MakeImageLayer(DitherMode_3DSlice);
    auto bitmap = MakeBitmap(GreyRows({levels, levels, levels, levels}), 0.1f, Point2(0, 0), layer.get());
    RasterScanner scanner;
    scanner.thresholdLevel = 100;
    scanner.Slice3D(bitmap.get(), 0.0f, 0.1f, false);
    // The result is owned by the caller once taken. It still refers to the layer by plain pointer,
    // as the bitmap does, so the layer is declared first and destroyed last.
    std::unique_ptr<PathShape> slice(scanner.TakeResult());
    QVERIFY(slice);
    QVERIFY(slice->outputFlags & PathShape::ScanPath);
    QCOMPARE(slice->layer, layer.get());
    const QList<ScanPiece> segments = SegmentsOf(*slice);
    QVERIFY(segments.size() >= 4);
    for (const ScanPiece& s : segments)
    {
        // Samples 0 .. 20 (levels 0, 2, 7 .. 97) at their centres.
        QVERIFY(std::fabs(s.from.x - 0.05f) < 1e-3f);
        QVERIFY(std::fabs(s.to.x - 2.05f) < 1e-3f);
    }
    // Negative layers mark the light part instead.
    layer->negative = true;
    scanner.Slice3D(bitmap.get(), 0.0f, 0.1f, false);
    slice.reset(scanner.TakeResult());
    // Sample 20 has level 97 and sample 21 has 102, so the light part begins at sample 21, whose
    // centre is 21.5 * 0.1 = 2.15.
    QVERIFY(std::fabs(SegmentsOf(*slice).first().from.x - 2.15f) < 1e-3f);
}

QTEST_MAIN(TestImageLineSampler)
#include "tst_imagelinesampler.moc"
