// Clip paths on vector shapes: outlines on the clip's edge, next to where
// rsvg-convert draws them, and clips of many points next to the areas and
// lengths python3-shapely cuts from the same shapes.

#include "CoreGui/document/OutputPath.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SVGTranslator.h"
#include "support/Python.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Device pixels per user unit of the rendering (a canvas in pixels).
constexpr double Zoom = 2.0;
// A user unit in millimetres at 96 pixels per inch.
constexpr double PixelMm = 25.4 / 96.0;

QByteArray Canvas(const QByteArray& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">" + body + "</svg>";
}

bool Render(const QByteArray& svg, QImage& image, QString& error)
{
    QTemporaryDir dir;
    if (!dir.isValid())
    {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString in = WriteTestFile(dir, QStringLiteral("fixture.svg"), svg);
    const QString out = dir.filePath(QStringLiteral("out.png"));
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-z"), QString::number(Zoom), QStringLiteral("-o"),
                                                out, in});
    if (!rsvg.waitForStarted(30000))
    {
        error = QStringLiteral("rsvg-convert is missing: run tools/install-deps.sh");
        return false;
    }
    if (!rsvg.waitForFinished(120000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0)
    {
        error = QStringLiteral("rsvg-convert failed: ") + QString::fromUtf8(rsvg.readAllStandardError());
        return false;
    }
    if (!image.load(out))
    {
        error = QStringLiteral("rsvg-convert wrote no image");
        return false;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    return true;
}

struct Segment
{
    QPointF a, b; // device pixels of the rendering
};

// Every outline the import made, as line segments in the rendering's pixels.
QList<Segment> ImportSegments(Shape* root)
{
    QList<Segment> out;
    auto pixel = [](const Point2& p) { return QPointF(p.x / PixelMm * Zoom, -p.y / PixelMm * Zoom); };
    for (Shape* leaf : Leaves(root))
    {
        std::unique_ptr<PathShape> flat(MakeOutputPath(leaf, 0.001f, nullptr));
        if (!flat)
            continue;
        for (qsizetype i = 0; i < flat->PrimCount(); ++i)
        {
            const PathPrim& prim = flat->Prim(i);
            out.append({pixel(flat->Vertex(prim.start).Pos()), pixel(flat->Vertex(prim.end).Pos())});
        }
    }
    return out;
}

// The share of the side from `from` to `to` (axis-aligned, pixels) that
// segments lying along it within `tolerance` cover.
double CoveredShare(const QList<Segment>& segments, const QPointF& from, const QPointF& to, double tolerance)
{
    const bool horizontal = std::fabs(to.y() - from.y()) < std::fabs(to.x() - from.x());
    const double level = horizontal ? from.y() : from.x();
    const double lo = horizontal ? std::min(from.x(), to.x()) : std::min(from.y(), to.y());
    const double hi = horizontal ? std::max(from.x(), to.x()) : std::max(from.y(), to.y());
    QList<QPair<double, double>> spans;
    for (const Segment& s : segments)
    {
        const double da = horizontal ? s.a.y() : s.a.x();
        const double db = horizontal ? s.b.y() : s.b.x();
        if (std::fabs(da - level) > tolerance || std::fabs(db - level) > tolerance)
            continue;
        double a = horizontal ? s.a.x() : s.a.y();
        double b = horizontal ? s.b.x() : s.b.y();
        if (a > b)
            std::swap(a, b);
        a = std::max(a, lo);
        b = std::min(b, hi);
        if (b > a)
            spans.append({a, b});
    }
    std::sort(spans.begin(), spans.end());
    double covered = 0.0, reach = lo;
    for (const auto& [a, b] : std::as_const(spans))
    {
        if (b <= reach)
            continue;
        covered += b - std::max(a, reach);
        reach = b;
    }
    return hi > lo ? covered / (hi - lo) : 0.0;
}

// The share of pixels with ink along a side, `inward` pixels from it
// towards the inside of the box (negative: outside).
double InkShare(const QImage& image, const QRectF& box, int side, double inward)
{
    int inked = 0, probes = 0;
    const double step = 1.0;
    const double length = side % 2 == 0 ? box.width() : box.height();
    for (double t = 3.0; t <= length - 3.0; t += step)
    {
        QPointF p;
        if (side == 0) // top
            p = QPointF(box.left() + t, box.top() + inward);
        else if (side == 1) // right
            p = QPointF(box.right() - inward, box.top() + t);
        else if (side == 2) // bottom
            p = QPointF(box.left() + t, box.bottom() - inward);
        else // left
            p = QPointF(box.left() + inward, box.top() + t);
        const int x = int(std::floor(p.x()));
        const int y = int(std::floor(p.y()));
        ++probes;
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) > 0)
            ++inked;
    }
    return probes > 0 ? double(inked) / probes : 0.0;
}

const char* const SideNames[] = {"top", "right", "bottom", "left"};

// A wavy ring about (50, 50) of `count` points: a traced outline.
QList<QPointF> Ring(int count)
{
    QList<QPointF> ring;
    for (int k = 0; k < count; ++k)
    {
        const double a = 2.0 * M_PI * k / count;
        const double r = 38.0 + 4.0 * std::sin(13.0 * a) + 1.5 * std::sin(47.0 * a);
        ring.append(QPointF(50.0 + r * std::cos(a), 50.0 + r * std::sin(a)));
    }
    return ring;
}

QByteArray PointsText(const QList<QPointF>& points)
{
    QByteArray out;
    for (const QPointF& p : points)
        out += QByteArray::number(p.x(), 'f', 4) + ',' + QByteArray::number(p.y(), 'f', 4) + ' ';
    return out;
}

const char* const ShapelyCut = R"PY(
import json, sys
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
data = json.load(sys.stdin)
region = unary_union([Polygon(p) for p in data["region"]])
# Lines keep what lies on the edge, within the tolerance the clipping follows
# curves with.
edge = region.buffer(data["edge"], join_style=2)
out = []
for x, y, w, h in data["rects"]:
    r = box(x, y, x + w, y + h)
    out.append(r.intersection(region).area if data["filled"] else r.exterior.intersection(edge).length)
print(json.dumps(out))
)PY";
} // namespace

class TestSvgClip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { EnsureLayerTables(); }

    // An outline on the clip's edge is kept; a clip cuts a filled frame
    // along its own sides. Each side of `clip` (user units of a canvas in
    // pixels) shows ink in rsvg-convert's rendering just inside and none
    // outside, and the import has a line along all of it.
    void edges_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QRectF>("clip");
        const QByteArray frame = "x=\"40\" y=\"50\" width=\"120\" height=\"100\"";
        const QByteArray stroke = " fill=\"none\" stroke=\"#000\" stroke-width=\"2\"";
        QTest::newRow("frame clipped by itself")
            << Canvas("<clipPath id=\"c\"><rect " + frame + "/></clipPath><rect " + frame + stroke +
                      " clip-path=\"url(#c)\"/>")
            << QRectF(40, 50, 120, 100);
        QTest::newRow("frame clipped by a copy 0.01 mm further out")
            << Canvas("<clipPath id=\"c\"><rect x=\"39.962\" y=\"49.962\" width=\"120.076\" "
                      "height=\"100.076\"/></clipPath><rect " +
                      frame + stroke + " clip-path=\"url(#c)\"/>")
            << QRectF(40, 50, 120, 100);
        QTest::newRow("frame clipped by its outline as path data")
            << Canvas("<clipPath id=\"c\"><path d=\"M40 50H160V150H40Z\"/></clipPath><rect " + frame + stroke +
                      " clip-path=\"url(#c)\"/>")
            << QRectF(40, 50, 120, 100);
        QTest::newRow("frame as path data clipped by a rectangle, drawn the other way round")
            << Canvas("<clipPath id=\"c\"><rect " + frame + "/></clipPath><path d=\"M40 50V150H160V50Z\"" +
                      stroke + " clip-path=\"url(#c)\"/>")
            << QRectF(40, 50, 120, 100);
        QTest::newRow("design and its frame clipped by the frame")
            << Canvas("<clipPath id=\"c\"><rect " + frame + "/></clipPath><g clip-path=\"url(#c)\"" + stroke +
                      "><path d=\"M20 60L180 140M100 20V180\"/><rect " + frame + "/></g>")
            << QRectF(40, 50, 120, 100);
        QTest::newRow("frame in a moved and scaled group clipped by itself")
            << Canvas("<g transform=\"translate(10 20) scale(1.5)\"><clipPath id=\"c\"><rect x=\"20\" y=\"20\" "
                      "width=\"80\" height=\"60\"/></clipPath><rect x=\"20\" y=\"20\" width=\"80\" height=\"60\"" +
                      stroke + " clip-path=\"url(#c)\"/></g>")
            << QRectF(40, 50, 120, 90);
        // 1 mm is 3.7795 px.
        QTest::newRow("filled frame clipped 1 mm inside")
            << Canvas("<clipPath id=\"c\"><rect x=\"43.7795\" y=\"53.7795\" width=\"112.4410\" "
                      "height=\"92.4410\"/></clipPath><rect " +
                      frame + " fill=\"#800\" stroke=\"#000\" stroke-width=\"1\" clip-path=\"url(#c)\"/>")
            << QRectF(43.7795, 53.7795, 112.4410, 92.4410);
        QTest::newRow("filled frame with a design clipped 1 mm inside")
            << Canvas("<clipPath id=\"c\"><rect x=\"43.7795\" y=\"53.7795\" width=\"112.4410\" "
                      "height=\"92.4410\"/></clipPath><g clip-path=\"url(#c)\"><rect " +
                      frame + " fill=\"#080\"/><path d=\"M20 60L180 140\"" + stroke + "/></g>")
            << QRectF(43.7795, 53.7795, 112.4410, 92.4410);
    }
    void edges()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QRectF, clip);
        AppPrefsScope prefs;
        prefs.prefs.Svg96dpi = true;
        prefs.prefs.SvgAutoDpi = false;
        QImage image;
        QString error;
        QVERIFY2(Render(svg, image, error), qPrintable(error));
        const QRectF box(clip.x() * Zoom, clip.y() * Zoom, clip.width() * Zoom, clip.height() * Zoom);
        auto root = ImportSvg(svg);
        QVERIFY2(root, "the import gave nothing");
        const QList<Segment> segments = ImportSegments(root.get());
        const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
        for (int side = 0; side < 4; ++side)
        {
            const QByteArray name = SideNames[side];
            // The reference: the clip's side bounds the ink.
            QVERIFY2(InkShare(image, box, side, 1.0) > 0.95, "rsvg-convert draws no ink inside the " + name);
            QVERIFY2(InkShare(image, box, side, -2.0) == 0.0, "rsvg-convert draws ink outside the " + name);
            // The import: a cut line along the whole side, within the
            // rendering's pixel.
            const double share = CoveredShare(segments, corners[side], corners[(side + 1) % 4], 0.5);
            QVERIFY2(share > 0.99,
                     qPrintable(QStringLiteral("the %1 side is %2 % covered")
                                    .arg(QString::fromLatin1(name))
                                    .arg(share * 100.0, 0, 'f', 1)));
        }
        // Nothing lies beyond the clip.
        const QRectF reach = box.adjusted(-0.5, -0.5, 0.5, 0.5);
        for (const Segment& s : segments)
            QVERIFY2(reach.contains(s.a) && reach.contains(s.b),
                     qPrintable(QStringLiteral("a line from %1,%2 to %3,%4 lies outside the clip")
                                    .arg(s.a.x())
                                    .arg(s.a.y())
                                    .arg(s.b.x())
                                    .arg(s.b.y())));
    }

    // Along the edge an outline is kept whole, not rebuilt of pieces.
    void frameOnTheEdgeStaysWhole()
    {
        auto root = ImportSvg(MmSvg("<clipPath id=\"c\"><rect x=\"10\" y=\"10\" width=\"50\" height=\"30\"/>"
                                    "</clipPath><rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"none\" "
                                    "stroke=\"#000\" clip-path=\"url(#c)\"/>"));
        QVERIFY(root);
        const QList<Shape*> leaves = Leaves(root.get());
        QCOMPARE(leaves.size(), 1);
        QVERIFY(leaves.first()->IsClosed());
        QCOMPARE(leaves.first()->GetBounds().width, 50.0f);
        QCOMPARE(leaves.first()->GetBounds().height, 30.0f);
    }

    // A clip of many points, shared by a grid of siblings that lie inside,
    // across and outside it, cuts each as shapely does: the area of each
    // filled square, the length of each stroked one's outline.
    void detailedClipMatchesShapely_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("ownTransforms");
        QTest::addColumn<bool>("comb");
        QTest::newRow("filled squares") << true << false << false;
        QTest::newRow("stroked squares") << false << false << false;
        QTest::newRow("filled squares, each moved by its transform") << true << true << false;
        QTest::newRow("stroked squares, each moved by its transform") << false << true << false;
        QTest::newRow("filled squares in a comb") << true << false << true;
        QTest::newRow("stroked squares in a comb") << false << false << true;
    }
    void detailedClipMatchesShapely()
    {
        QFETCH(bool, filled);
        QFETCH(bool, ownTransforms);
        QFETCH(bool, comb);
        // A traced outline, or a comb of 300 teeth whose many edges in a
        // row and tips on one line meet the cells' cuts; the comb runs the
        // other way round from the square that overlaps it, and the region
        // still holds both there.
        QList<QPointF> ring;
        if (comb)
        {
            ring.append(QPointF(5, 90));
            ring.append(QPointF(95, 90));
            for (int k = 299; k >= 0; --k)
            {
                const double x = 5.0 + 0.3 * k;
                ring.append(QPointF(x + 0.15, 80));
                ring.append(QPointF(x + 0.15, 20));
                ring.append(QPointF(x, 20));
                ring.append(QPointF(x, 80));
            }
        }
        else
        {
            ring = Ring(3000);
        }
        // A second polygon overlaps the ring: the region is their union.
        const QList<QPointF> extra{{70, 10}, {98, 10}, {98, 40}, {70, 40}};
        QByteArray body = "<clipPath id=\"c\"><polygon points=\"" + PointsText(ring) +
                          "\"/><polygon points=\"" + PointsText(extra) + "\"/></clipPath><g>";
        QJsonArray rects;
        const int side = 24;
        const double pitch = 100.0 / side;
        for (int i = 0; i < side * side; ++i)
        {
            const double x = pitch * (i % side) + 0.15 * pitch;
            const double y = pitch * (i / side) + 0.15 * pitch;
            const double w = 0.7 * pitch;
            const QByteArray paint = filled ? " fill=\"#f00\"" : " fill=\"none\" stroke=\"#00f\"";
            // A transform of its own moves the square and its clip region
            // together (the region lies in the square's user space): each
            // square has a region of its own.
            const QByteArray moved = ownTransforms ? " transform=\"translate(" +
                                                         QByteArray::number(0.01 * (i % 7), 'f', 2) + ' ' +
                                                         QByteArray::number(-0.02 * (i % 5), 'f', 2) + ")\""
                                                   : QByteArray();
            body += "<rect" + moved + " x=\"" + QByteArray::number(x, 'f', 4) + "\" y=\"" +
                    QByteArray::number(y, 'f', 4) + "\" width=\"" + QByteArray::number(w, 'f', 4) +
                    "\" height=\"" + QByteArray::number(w, 'f', 4) + "\"" + paint + " clip-path=\"url(#c)\"/>";
            rects.append(QJsonArray{x, y, w, w});
        }
        body += "</g>";
        auto polygon = [](const QList<QPointF>& points)
        {
            QJsonArray out;
            for (const QPointF& p : points)
                out.append(QJsonArray{p.x(), p.y()});
            return out;
        };
        // In each square's user space: the region and the square as the
        // file gives them.
        const QJsonObject input{
            {"region", QJsonArray{polygon(ring), polygon(extra)}}, {"rects", rects}, {"filled", filled}, {"edge", 0.005}};
        QByteArray output;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(ShapelyCut), QJsonDocument(input).toJson(), output, error),
                 qPrintable(error));
        const QJsonArray expected = QJsonDocument::fromJson(output).array();
        QCOMPARE(expected.size(), rects.size());

        // Cut edges are fitted again with arcs within a quarter of the
        // output tolerance: a fine one keeps them on shapely's.
        AppPrefsScope prefs;
        prefs.prefs.OutputTolerance = 0.001f;
        auto root = ImportSvg(MmSvg(body));
        QVERIFY(root);
        // Each piece belongs to the square its box lies in (the squares lie
        // apart); in user units with y down, as shapely had them.
        QList<double> measured(rects.size(), 0.0);
        QList<double> perimeter(rects.size(), 0.0);
        QList<int> pieces(rects.size(), 0);
        for (Shape* leaf : Leaves(root.get()))
        {
            std::unique_ptr<PathShape> flat(MakeOutputPath(leaf, 0.0005f, nullptr));
            QVERIFY(flat);
            const Rect2 b = flat->GetBounds();
            const double cx = b.x + b.width / 2.0;
            const double cy = -(b.y + b.height / 2.0);
            const int column = int(cx / pitch);
            const int row = int(cy / pitch);
            QVERIFY(column >= 0 && column < side && row >= 0 && row < side);
            measured[row * side + column] +=
                filled ? std::fabs(double(flat->ComputeArea())) : flat->ComputeLength();
            perimeter[row * side + column] += flat->ComputeLength();
            ++pieces[row * side + column];
        }
        int cut = 0, inside = 0, outside = 0;
        for (qsizetype i = 0; i < rects.size(); ++i)
        {
            const double want = expected.at(i).toDouble();
            const double whole = filled ? std::pow(0.7 * pitch, 2.0) : 4.0 * 0.7 * pitch;
            if (want <= 0.0)
                ++outside;
            else if (want >= whole - 1e-9)
                ++inside;
            else
                ++cut;
            // The library's integer grid of 1/4096 mm: each end of a cut
            // line within a unit or two; the edge of a cut area is fitted
            // again with arcs, within a quarter of the output tolerance all
            // along it.
            const double tolerance = filled ? 0.25 * OutputTolerance() * perimeter.at(i) + 0.002
                                            : 0.002 + 0.0005 * pieces.at(i);
            QVERIFY2(std::fabs(measured.at(i) - want) <= tolerance,
                     qPrintable(QStringLiteral("square %1: import %2, shapely %3")
                                    .arg(i)
                                    .arg(measured.at(i), 0, 'f', 5)
                                    .arg(want, 0, 'f', 5)));
        }
        // The grid meets the region in every way.
        QVERIFY(cut > 20 && inside > 20 && outside > 20);
    }
};

QTEST_MAIN(TestSvgClip)
#include "tst_svgclip.moc"
