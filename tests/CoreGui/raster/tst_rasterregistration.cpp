// Every image route burns each pixel over its own square: a picture's dark
// runs, scanned by each route at 0, 90, -90 and 45 degrees, come out at the
// picture's own pixel boundaries and row centres, within a twentieth of a
// pixel. The expected runs are read off the picture itself.

#include "CoreGui/document/Project.h"
#include "CoreGui/planning/ImageScanner.h"
#include "CoreGui/raster/RasterScanner.h"

#include "support/PlanJob.h"
#include "support/RasterFixtures.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// 0.125 mm pixels (203.2 dpi) at a corner off the interval grid.
constexpr float kPixel = 0.125f;
constexpr float kDpi = 203.2f;
const Point2 kCorner(3.3f, 7.7f);
constexpr double kTol = 1.0 / 20.0; // pixels

enum Route
{
    Dithered,
    Hacktone,
    Grey,
    Ramp,
    Dots,
    Merged,
};

// 24 x 16 pixels, 0 black, 255 white; row 0 lies at the bottom. Blocks
// touch the picture's edges and corners, and one is a single column.
QImage Pattern()
{
    QList<QList<int>> rows(16, QList<int>(24, 255));
    auto dark = [&](int c0, int c1, int r0, int r1)
    {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                rows[r][c] = 0;
    };
    dark(0, 5, 0, 3);
    dark(8, 8, 5, 10);
    dark(20, 23, 12, 15);
    dark(14, 19, 7, 7);
    dark(11, 12, 2, 3);
    dark(0, 2, 13, 15);
    return GreyRows(rows);
}

QImage Black(int w, int h)
{
    return GreyImage(w, h, 0);
}

// A run on one line of the picture, in pixels: the line's index (row, or
// column for quarter turns) and the run's ends along it.
struct PixelRun
{
    int line = 0;
    double from = 0.0;
    double to = 0.0;
    bool operator<(const PixelRun& o) const { return line != o.line ? line < o.line : from < o.from; }
};

// The dark runs of the picture along rows (`alongRows`) or columns.
QList<PixelRun> DarkRuns(const QImage& image, bool alongRows)
{
    QList<PixelRun> runs;
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    auto darkAt = [&](int line, int k)
    {
        const int x = alongRows ? k : line;
        const int y = alongRows ? line : k;
        return image.constScanLine(y)[x] < 128;
    };
    for (int line = 0; line < lines; ++line)
        for (int k = 0; k < length;)
        {
            if (!darkAt(line, k))
            {
                ++k;
                continue;
            }
            int end = k;
            while (end < length && darkAt(line, end))
                ++end;
            runs.append({line, double(k), double(end)});
            k = end;
        }
    std::sort(runs.begin(), runs.end());
    return runs;
}

// World point in picture pixels from the corner.
QPointF InPixels(const Point2& p)
{
    return QPointF((p.x - kCorner.x) / kPixel, (p.y - kCorner.y) / kPixel);
}

// The burnt runs in picture pixels, joined where one ends where the next
// begins on the same line; a line off a pixel centre fails.
QList<PixelRun> BurntRuns(const PathShape& path, bool alongRows, QStringList& problems)
{
    QList<PixelRun> runs;
    for (const ScanPiece& s : SegmentsOf(path))
    {
        const QPointF a = InPixels(s.from);
        const QPointF b = InPixels(s.to);
        const double across = alongRows ? a.y() : a.x();
        const double across2 = alongRows ? b.y() : b.x();
        const double line = across - 0.5;
        if (std::fabs(line - std::round(line)) > kTol || std::fabs(across2 - across) > kTol)
        {
            problems.append(QStringLiteral("line at %1 is off the pixel centres").arg(across));
            continue;
        }
        const double u0 = alongRows ? a.x() : a.y();
        const double u1 = alongRows ? b.x() : b.y();
        runs.append({int(std::lround(line)), std::min(u0, u1), std::max(u0, u1)});
    }
    std::sort(runs.begin(), runs.end());
    QList<PixelRun> joined;
    for (const PixelRun& r : std::as_const(runs))
    {
        if (!joined.isEmpty() && joined.last().line == r.line && std::fabs(joined.last().to - r.from) < kTol)
            joined.last().to = std::max(joined.last().to, r.to);
        else
            joined.append(r);
    }
    return joined;
}

QString Text(const QList<PixelRun>& runs)
{
    QStringList parts;
    for (const PixelRun& r : runs)
        parts.append(QStringLiteral("%1:[%2,%3)").arg(r.line).arg(r.from, 0, 'f', 3).arg(r.to, 0, 'f', 3));
    return parts.join(' ');
}

bool SameRuns(const QList<PixelRun>& a, const QList<PixelRun>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line || std::fabs(a[i].from - b[i].from) > kTol ||
            std::fabs(a[i].to - b[i].to) > kTol)
            return false;
    return true;
}

std::unique_ptr<CutSetting> LayerFor(Route route, float dpi)
{
    const DitherMode mode = route == Hacktone ? DitherMode_Hacktone
                            : route == Grey   ? DitherMode_Grayscale
                            : route == Dots   ? DitherMode_DotMode
                                              : DitherMode_Threshold;
    auto layer = MakeImageLayer(mode, dpi);
    if (route == Ramp)
        layer->SubLayers().first().rampLength = 2.0f * kPixel;
    return layer;
}

// The picture scanned by a route at an angle.
std::unique_ptr<PathShape> ScanRoute(Route route, const QImage& picture, float angle, float pixel, float dpi,
                                     const Point2& corner)
{
    auto layer = LayerFor(route, dpi);
    auto bitmap = MakeBitmap(picture, pixel, corner, layer.get());
    std::unique_ptr<PathShape> path;
    if (route == Merged)
    {
        ImageScanner scanner;
        scanner.Scan({bitmap.get()}, angle, false, 25.4f / dpi, 0.0f, false);
        path.reset(scanner.TakeOutput());
    }
    else
    {
        RasterScanner scanner;
        scanner.Run({bitmap.get()}, angle, 25.4f / dpi, 0.0f, false, false, 0.0f);
        path.reset(scanner.TakeResult());
    }
    if (path)
        path->layer = nullptr; // the layer goes with this scope
    return path;
}

QString RouteName(Route r)
{
    const char* names[] = {"dithered", "hack-tone", "grey", "ramp", "dots", "merged"};
    return QString::fromLatin1(names[r]);
}
} // namespace

class TestRasterRegistration : public QObject
{
    Q_OBJECT

private slots:
    void runsOnTheirOwnPixels_data();
    void runsOnTheirOwnPixels();
    void turnedScanKeepsTheDarkBox_data();
    void turnedScanKeepsTheDarkBox();
    void rowsAtTheirCentres_data();
    void rowsAtTheirCentres();
    void plannedImagesLandOnTheirBitmap_data();
    void plannedImagesLandOnTheirBitmap();
};

void TestRasterRegistration::runsOnTheirOwnPixels_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<float>("angle");
    for (const Route r : {Dithered, Hacktone, Grey, Ramp, Dots})
        for (const float a : {0.0f, 90.0f, -90.0f})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(RouteName(r)).arg(a))) << int(r) << a;
    QTest::newRow("merged 0") << int(Merged) << 0.0f;
    QTest::newRow("merged 180") << int(Merged) << 180.0f;
}

void TestRasterRegistration::runsOnTheirOwnPixels()
{
    QFETCH(int, route);
    QFETCH(float, angle);
    // Hack-tone spreads light into its neighbours: a black picture shows its
    // registration without that.
    const QImage picture = route == Hacktone ? Black(24, 16) : Pattern();
    auto path = ScanRoute(Route(route), picture, angle, kPixel, kDpi, kCorner);
    QVERIFY(path);
    const bool alongRows = std::fabs(std::fabs(angle) - 90.0f) > 1.0f;
    if (route == Dots)
    {
        // One dot at the centre of every dark pixel.
        QList<QPointF> expected;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.constScanLine(y)[x] < 128)
                    expected.append(QPointF(x + 0.5, y + 0.5));
        const QList<ScanPiece> pieces = PiecesOf(*path);
        QCOMPARE(pieces.size(), expected.size());
        for (const ScanPiece& p : pieces)
        {
            const QPointF at = InPixels(p.from);
            const bool found =
                std::any_of(expected.begin(), expected.end(),
                            [&](const QPointF& e) {
                                return std::fabs(e.x() - at.x()) <= kTol && std::fabs(e.y() - at.y()) <= kTol;
                            });
            QVERIFY2(found, qPrintable(QStringLiteral("dot at %1, %2").arg(at.x()).arg(at.y())));
        }
        return;
    }
    QStringList problems;
    const QList<PixelRun> burnt = BurntRuns(*path, alongRows, problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    const QList<PixelRun> expected = DarkRuns(picture, alongRows);
    QVERIFY2(SameRuns(burnt, expected),
             qPrintable(QStringLiteral("burnt    %1\nexpected %2").arg(Text(burnt), Text(expected))));
}

void TestRasterRegistration::turnedScanKeepsTheDarkBox_data()
{
    QTest::addColumn<int>("route");
    for (const Route r : {Dithered, Grey, Ramp, Dots})
        QTest::newRow(qPrintable(RouteName(r))) << int(r);
}

// At 45 degrees the picture is resampled: a dark block of 4 x 4 pixels of
// 1 mm, engraved at 0.04 mm, must burn within its own square and reach all
// four of its sides.
void TestRasterRegistration::turnedScanKeepsTheDarkBox()
{
    QFETCH(int, route);
    QList<QList<int>> rows(8, QList<int>(8, 255));
    for (int r = 2; r < 6; ++r)
        for (int c = 3; c < 7; ++c)
            rows[r][c] = 0;
    const Point2 corner(20.3f, 10.45f);
    auto path = ScanRoute(Route(route), GreyRows(rows), 45.0f, 1.0f, 635.0f, corner);
    QVERIFY(path);
    // The block spans x 23.3 .. 27.3 and y 12.45 .. 16.45.
    const double x0 = corner.x + 3.0, x1 = corner.x + 7.0, y0 = corner.y + 2.0, y1 = corner.y + 6.0;
    const double tol = 1.0 / 20.0; // mm: the picture's pixels are 1 mm
    double lx = 1e9, hx = -1e9, ly = 1e9, hy = -1e9;
    int burns = 0;
    for (const ScanPiece& p : PiecesOf(*path))
    {
        // Grey levels at the resampled edges burn faintly: the block is what
        // burns at half power or more (the ramp lowers the power of the
        // block's own border: there every burn counts).
        if (route == Ramp ? p.power <= 0.0f : p.power < 0.5f)
            continue;
        ++burns;
        for (const Point2& v : {p.from, p.to})
        {
            QVERIFY2(v.x >= x0 - tol && v.x <= x1 + tol && v.y >= y0 - tol && v.y <= y1 + tol,
                     qPrintable(QStringLiteral("burn at %1, %2").arg(v.x).arg(v.y)));
            lx = std::min(lx, double(v.x));
            hx = std::max(hx, double(v.x));
            ly = std::min(ly, double(v.y));
            hy = std::max(hy, double(v.y));
        }
    }
    QVERIFY(burns > 50);
    QVERIFY2(lx <= x0 + tol && hx >= x1 - tol && ly <= y0 + tol && hy >= y1 - tol,
             qPrintable(QStringLiteral("burns span %1..%2 x %3..%4").arg(lx).arg(hx).arg(ly).arg(hy)));
}

void TestRasterRegistration::rowsAtTheirCentres_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("pixel");
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("cornerX");
    QTest::addColumn<float>("cornerY");
    // 40 x 201 pixels of 0.1 mm at y 20 .. 40.1; 50 x 40 of 0.2 mm at
    // x 10 .. 20 scanned at 90 degrees.
    for (const Route r : {Dithered, Hacktone, Grey, Ramp, Merged})
        QTest::newRow(qPrintable(RouteName(r) + QStringLiteral(" 40 x 201")))
            << int(r) << 40 << 201 << 0.1f << 0.0f << 5.0f << 20.0f;
    for (const Route r : {Dithered, Hacktone, Grey, Ramp})
        QTest::newRow(qPrintable(RouteName(r) + QStringLiteral(" 50 x 40 at 90")))
            << int(r) << 50 << 40 << 0.2f << 90.0f << 10.0f << 3.0f;
}

// A black picture: every row (or column) burns along its centre line, end
// to end, and nothing burns beside it.
void TestRasterRegistration::rowsAtTheirCentres()
{
    QFETCH(int, route);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, pixel);
    QFETCH(float, angle);
    QFETCH(float, cornerX);
    QFETCH(float, cornerY);
    const Point2 corner(cornerX, cornerY);
    auto path = ScanRoute(Route(route), Black(width, height), angle, pixel, 25.4f / pixel, corner);
    QVERIFY(path);
    const bool alongRows = angle == 0.0f;
    const int lines = alongRows ? height : width;
    const double length = (alongRows ? width : height) * double(pixel);
    const double start = alongRows ? cornerX : cornerY;
    const double base = alongRows ? cornerY : cornerX;
    QList<double> centres;
    for (const ScanPiece& s : SegmentsOf(*path))
    {
        const double across = alongRows ? s.from.y : s.from.x;
        const double a = alongRows ? s.from.x : s.from.y;
        const double b = alongRows ? s.to.x : s.to.y;
        QVERIFY2(std::fabs(std::min(a, b) - start) < pixel / 20 &&
                     std::fabs(std::max(a, b) - start - length) < pixel / 20,
                 qPrintable(QStringLiteral("run %1 .. %2").arg(a).arg(b)));
        centres.append(across);
    }
    std::sort(centres.begin(), centres.end());
    QCOMPARE(centres.size(), lines);
    for (int i = 0; i < lines; ++i)
        QVERIFY2(std::fabs(centres[i] - (base + (i + 0.5) * pixel)) < pixel / 20,
                 qPrintable(QStringLiteral("line %1 at %2").arg(i).arg(centres[i], 0, 'f', 5)));
}

void TestRasterRegistration::plannedImagesLandOnTheirBitmap_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scanOpt");
    for (const int opt : {0, 2})
    {
        QTest::newRow(qPrintable(QStringLiteral("threshold, scanOpt %1").arg(opt)))
            << int(DitherMode_Threshold) << opt;
        QTest::newRow(qPrintable(QStringLiteral("hack-tone, scanOpt %1").arg(opt)))
            << int(DitherMode_Hacktone) << opt;
    }
}

// The cut builder's road: a 100 x 10 pixel black bitmap of 0.1 mm at
// x 10 .. 20 burns x 10 .. 20, on row centres, merged or not.
void TestRasterRegistration::plannedImagesLandOnTheirBitmap()
{
    QFETCH(int, mode);
    QFETCH(int, scanOpt);
    PlanJob job;
    job.layers.push_back(MakeImageLayer(DitherMode(mode), 254.0f));
    CutSetting* layer = job.layers.back().get();
    layer->SubLayers().first().scanOpt = scanOpt;
    job.Add(MakeBitmap(Black(100, 10), 0.1f, Point2(10.0f, 5.0f), layer).release());
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QList<double> rows;
    for (Shape* shape : std::as_const(job.builder.output))
    {
        QCOMPARE(shape->GetType(), ShapeType_Path);
        for (const ScanPiece& s : SegmentsOf(*static_cast<PathShape*>(shape)))
        {
            const double a = std::min(s.from.x, s.to.x);
            const double b = std::max(s.from.x, s.to.x);
            QVERIFY2(std::fabs(a - 10.0) < 0.005 && std::fabs(b - 20.0) < 0.005,
                     qPrintable(QStringLiteral("burns %1 .. %2").arg(a).arg(b)));
            rows.append(s.from.y);
        }
    }
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows.size(), 10);
    for (int r = 0; r < 10; ++r)
        QVERIFY2(std::fabs(rows[r] - (5.05 + 0.1 * r)) < 0.005, qPrintable(QString::number(rows[r])));
}

QTEST_MAIN(TestRasterRegistration)
#include "tst_rasterregistration.moc"
