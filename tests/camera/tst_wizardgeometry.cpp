// The camera wizards' conversions between Qt and OpenCV, the symmetric
// polygon clip (areas checked against shapely) and the expiry of marker
// corner samples.

#include "camera/capture/WizardGeometry.h"
#include "camera/wizards/VisionMarkers.h"

#include "support/Python.h"

#include <QRandomGenerator>
#include <QtTest>

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>

using Poly = QList<cv::Point2f>;
// Lets the rows carry these types as column values. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Poly)
Q_DECLARE_METATYPE(Rect2)
Q_DECLARE_METATYPE(cv::Point2f)

namespace
{
// Shoelace formula over a closed ring: the loop does not wrap around, so the first point must be
// repeated at the end. For the ring (0,0), (2,0), (2,4), (0,4), (0,0) the terms are 0, 8, 8 and 0,
// which gives 16 / 2 = 8. The absolute value makes the winding direction irrelevant, and an empty
// list gives 0.
double Area(const Poly& p)
{
    double sum = 0.0;
    for (qsizetype i = 0; i + 1 < p.size(); ++i)
        sum += double(p[i].x) * double(p[i + 1].y) - double(p[i + 1].x) * double(p[i].y);
    return std::fabs(sum) / 2.0;
}

// A rectangle with one corner at the origin, as a closed ring of five points, the form Area needs.
Poly Quarter(float w, float h)
{
    return {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h), cv::Point2f(0, 0)};
}

// An id has to be in ids as well as in tracks, since expiry skips an id that has no track. The
// returned reference points into tracks, so the tests insert no further track while they use it.
MarkerTrack& AddTrack(VisionMarkers& markers, qint32 id)
{
    markers.ids.append(id);
    MarkerTrack& track = markers.tracks[id];
    track.id = id;
    return track;
}
} // namespace

// Each slot calls the conversion, clipping or marker code on small inputs with results worked out
// by hand. The one exception compares random clips with a Python reference, so it needs an
// interpreter with shapely.
class TestWizardGeometry : public QObject
{
    Q_OBJECT

private slots:
    void pointsToPolygon_data()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::addColumn<Poly>("points");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QPolygonF>("expected");
        QTest::newRow("empty") << Poly{} << 1.0f << QPointF() << QPolygonF();
        // One NaN coordinate, in x or in y, is enough to drop the whole point.
        QTest::newRow("NaN dropped") << Poly{{1, 2}, {nan, 5}, {3, nan}, {4, 6}} << 1.0f << QPointF()
                                     << QPolygonF({QPointF(1, 2), QPointF(4, 6)});
        // Infinity is not filtered: x stays infinite, and y becomes 1 * 2 + 10 = 12.
        QTest::newRow("infinity kept")
            << Poly{{inf, 1}} << 2.0f << QPointF(0, 10) << QPolygonF({QPointF(double(inf), 12)});
        // Scaling comes before the shift: 1.5 * 2 + 10 = 13 and -3 * 2 + 20 = 14.
        QTest::newRow("scale and shift")
            << Poly{{1.5f, -3}} << 2.0f << QPointF(10, 20) << QPolygonF({QPointF(13, 14)});
        // 0.1f * 3 rounded to float is 0.30000001192092896.
        QTest::newRow("float product")
            << Poly{{0.1f, 0}} << 3.0f << QPointF(10, 0) << QPolygonF({QPointF(10.300000011920929, 0)});
    }
    void pointsToPolygon()
    {
        QFETCH(Poly, points);
        QFETCH(float, scale);
        QFETCH(QPointF, offset);
        QFETCH(QPolygonF, expected);
        const QPolygonF got = PointsToPolygonF(points, scale, offset);
        QCOMPARE(got.size(), expected.size());
        // The coordinates are compared with ==, because QCOMPARE lets doubles differ slightly. A
        // failure prints x with 17 digits so that close values can be told apart.
        for (qsizetype i = 0; i < got.size(); ++i)
        {
            // Exact: the double sum of a float product is deterministic.
            QVERIFY2(
                got[i].x() == expected[i].x() && got[i].y() == expected[i].y(),
                qPrintable(QStringLiteral("%1: %2, %3").arg(i).arg(got[i].x(), 0, 'g', 17).arg(got[i].y())));
        }
    }

    // The NaN filter looks at the input points, not at the products. Infinity passes it, and 0 *
    // infinity then yields NaN in the result, while the finite point collapses onto the offset.
    void zeroScaleOfInfinityIsNaN()
    {
        const QPolygonF got =
            PointsToPolygonF({{std::numeric_limits<float>::infinity(), 2}, {5, 6}}, 0.0f, QPointF(1, 1));
        QCOMPARE(got.size(), 2);
        QVERIFY(std::isnan(got[0].x()));
        QCOMPARE(got[1], QPointF(1, 1));
    }

    void matFromImage()
    {
        QVERIFY(MatFromQImage(QImage(), false).empty());
        QVERIFY(MatFromQImage(QImage(), true).empty());

        // Scan lines of a 5-wide grey image are padded to 8 bytes.
        QImage grey(5, 3, QImage::Format_Grayscale8);
        // The loop below also fills the padding bytes with values of their own. A copy that took
        // rows as 5 bytes long would start row 1 with 5 instead of 10.
        QCOMPARE(grey.bytesPerLine(), 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x)
                grey.scanLine(y)[x] = uchar(10 * y + x);
        const cv::Mat g = MatFromQImage(grey, false);
        QCOMPARE(g.type(), CV_8UC1);
        QCOMPARE(g.cols, 5);
        QCOMPARE(g.rows, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(int(g.at<uchar>(y, x)), 10 * y + x);
        // The matrix owns its pixels.
        grey.scanLine(0)[0] = 99;
        // Still the old value 0, although the image's first pixel is now 99.
        QCOMPARE(int(g.at<uchar>(0, 0)), 0);

        QImage argb(3, 2, QImage::Format_ARGB32);
        argb.fill(QColor(200, 100, 50, 128));
        const cv::Mat c = MatFromQImage(argb, true);
        QCOMPARE(c.type(), CV_8UC4);
        QCOMPARE(c.rows, 2);
        QCOMPARE(c.cols, 3);
        // Channels come in the order blue, green, red, alpha, so QColor(200, 100, 50) reads 50,
        // 100, 200. The alpha of 128 is replaced by 255, and the colours are not scaled by it.
        const cv::Vec4b px = c.at<cv::Vec4b>(1, 2);
        QCOMPARE(int(px[0]), 50);
        QCOMPARE(int(px[1]), 100);
        QCOMPARE(int(px[2]), 200);
        QCOMPARE(int(px[3]), 255);

        // Colour off converts to grey first: pure white stays 255.
        QImage rgb(2, 2, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        const cv::Mat w = MatFromQImage(rgb, false);
        QCOMPARE(w.type(), CV_8UC1);
        QCOMPARE(int(w.at<uchar>(1, 1)), 255);
    }

    // The order is origin corner, along the width, opposite corner, along the height. The list is
    // not closed: four points, without the first one repeated.
    void rectCorners_data()
    {
        QTest::addColumn<Rect2>("rect");
        QTest::addColumn<Poly>("corners");
        QTest::newRow("plain") << Rect2(1, 2, 3, 4) << Poly{{1, 2}, {4, 2}, {4, 6}, {1, 6}};
        QTest::newRow("empty") << Rect2(5, 5, 0, 0) << Poly{{5, 5}, {5, 5}, {5, 5}, {5, 5}};
        // A negative width is used as it stands: 1 - 3 = -2, with no swapping of corners to make
        // it positive.
        QTest::newRow("negative width") << Rect2(1, 2, -3, 4) << Poly{{1, 2}, {-2, 2}, {-2, 6}, {1, 6}};
    }
    void rectCorners()
    {
        QFETCH(Rect2, rect);
        QFETCH(Poly, corners);
        const Poly got = RectToCornerPoints(rect);
        QCOMPARE(got.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(got[i], corners[i]);
    }

    // Shows that the corner list can be passed to OpenCV's perspective transform. The identity
    // matrix maps each point to itself, so exact equality can be expected.
    void identityPerspectiveKeepsCorners()
    {
        const Poly corners = RectToCornerPoints(Rect2(1, 2, 3, 4));
        const std::vector<cv::Point2f> in(corners.begin(), corners.end());
        std::vector<cv::Point2f> out;
        cv::perspectiveTransform(in, out, cv::Mat::eye(3, 3, CV_64F));
        QCOMPARE(int(out.size()), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(out[size_t(i)], corners[i]);
    }

    // The side that holds the origin is kept, and results are closed rings like the input.
    void clip_data()
    {
        QTest::addColumn<Poly>("polygon");
        QTest::addColumn<cv::Point2f>("a");
        QTest::addColumn<cv::Point2f>("b");
        QTest::addColumn<Poly>("expected");
        const Poly quarter = Quarter(5, 4);
        const Poly cut{{0, 0}, {3, 0}, {3, 4}, {0, 4}, {0, 0}};
        QTest::newRow("vertical line") << quarter << cv::Point2f(3, 0) << cv::Point2f(3, 1) << cut;
        // Reversing the line's direction must not change the kept side, because the origin decides
        // it.
        QTest::newRow("points swapped") << quarter << cv::Point2f(3, 1) << cv::Point2f(3, 0) << cut;
        // Two equal points define no line, so the polygon comes back whole.
        QTest::newRow("a equals b") << quarter << cv::Point2f(2, 2) << cv::Point2f(2, 2) << quarter;
        // The line is x + y = 10, and the farthest corner (5, 4) only reaches 9.
        QTest::newRow("wholly inside") << quarter << cv::Point2f(10, 0) << cv::Point2f(0, 10) << quarter;
        // (7, 7) lies beyond the line x = 3 but is returned all the same: a single vertex is not
        // clipped.
        QTest::newRow("one vertex") << Poly{{7, 7}} << cv::Point2f(3, 0) << cv::Point2f(3, 1) << Poly{{7, 7}};
        // A diagonal x + y = 6 cuts the corner (5, 4) off.
        QTest::newRow("corner cut") << quarter << cv::Point2f(6, 0) << cv::Point2f(0, 6)
                                    << Poly{{0, 0}, {5, 0}, {5, 1}, {2, 4}, {0, 4}, {0, 0}};
    }
    // Both functions share the expected result, because the mirror images of these lines do not
    // touch a polygon in the positive quarter. A failure prints the index and the point.
    void clip()
    {
        QFETCH(Poly, polygon);
        QFETCH(cv::Point2f, a);
        QFETCH(cv::Point2f, b);
        QFETCH(Poly, expected);
        // Kept to prove at the end that neither function changes its input.
        const Poly before = polygon;
        for (const Poly& got : {ClipPolygonToLineSide(polygon, a, b), ClipPolygonSymmetric(polygon, a, b)})
        {
            QCOMPARE(got.size(), expected.size());
            for (qsizetype i = 0; i < got.size(); ++i)
            {
                QVERIFY2(std::fabs(got[i].x - expected[i].x) < 1e-5f &&
                             std::fabs(got[i].y - expected[i].y) < 1e-5f,
                         qPrintable(QStringLiteral("%1: %2, %3").arg(i).arg(got[i].x).arg(got[i].y)));
            }
        }
        QCOMPARE(polygon, before);
    }

    void mirroredClipOfTheLeftSide()
    {
        // The line x = -2 mirrors to x = 2: the quarter keeps x <= 2.
        const Poly got = ClipPolygonSymmetric(Quarter(5, 4), cv::Point2f(-2, 0), cv::Point2f(-2, 1));
        // The remaining rectangle is 2 wide and 4 high.
        QCOMPARE(Area(got), 8.0);
        // Without mirroring, the line x = -2 misses the polygon, so all five points of the ring
        // remain.
        QCOMPARE(ClipPolygonToLineSide(Quarter(5, 4), cv::Point2f(-2, 0), cv::Point2f(-2, 1)).size(), 5);
    }

    void mirroredClipAgreesWithShapely()
    {
        // Convex quarter polygons from the origin: a fan of points on a
        // quarter ellipse (or the quarter rectangle), against random lines
        // that miss the origin.
        QRandomGenerator random(73);
        QByteArray input;
        QList<double> areas;
        for (int n = 0; n < 200; ++n)
        {
            Poly polygon;
            // Width and height fall between 1 and 20, so no polygon is degenerate through a zero
            // side.
            const float w = float((1.0 + random.bounded(19.0)));
            const float h = float((1.0 + random.bounded(19.0)));
            if (n % 2 == 0)
                polygon = Quarter(w, h);
            else
            {
                QList<double> angles;
                // Between 3 and 8 points on the arc.
                const int count = 3 + int(random.bounded(6));
                for (int i = 0; i < count; ++i)
                    angles.append(random.bounded(M_PI / 2.0));
                // Sorted angles make the points run around the ellipse in order; unsorted ones
                // would give a ring that crosses itself.
                std::sort(angles.begin(), angles.end());
                polygon.append(cv::Point2f(0, 0));
                for (double t : angles)
                    polygon.append(cv::Point2f(float(w * std::cos(t)), float(h * std::sin(t))));
                polygon.append(cv::Point2f(0, 0));
            }
            cv::Point2f a(float((-25.0 + random.bounded(50.0))), float((-25.0 + random.bounded(50.0))));
            cv::Point2f b(float((-25.0 + random.bounded(50.0))), float((-25.0 + random.bounded(50.0))));
            // The size of this cross product is the line's distance from the origin times the
            // length from a to b. Small values mean a line close to the origin or two nearly equal
            // points, where the side holding the origin is ill defined. Skipping happens before
            // areas and input grow, so their entries stay paired.
            const double cross = double(a.x) * double(b.y) - double(a.y) * double(b.x);
            if (std::fabs(cross) < 1.0)
                continue;
            areas.append(Area(ClipPolygonSymmetric(polygon, a, b)));
            // Nine significant digits are enough to restore a float exactly, so Python works on
            // the same coordinates.
            QByteArray line =
                QByteArray::number(double(a.x), 'g', 9) + ' ' + QByteArray::number(double(a.y), 'g', 9) +
                ' ' + QByteArray::number(double(b.x), 'g', 9) + ' ' + QByteArray::number(double(b.y), 'g', 9);
            for (const cv::Point2f& p : polygon)
                line += ' ' + QByteArray::number(double(p.x), 'g', 9) + ' ' +
                        QByteArray::number(double(p.y), 'g', 9);
            input += line + '\n';
        }
        // Guards against a run in which nearly all cases were skipped and little was compared.
        QVERIFY(areas.size() > 150);
        // The reference cuts each polygon with four half-planes: the line itself, its mirror
        // images in both axes and its image through the origin. Each half-plane is a rectangle
        // reaching 1e4 from the line towards the origin, far beyond coordinates that stay within
        // 25. One area is printed per input line.
        const QString script = QStringLiteral(R"(
import sys
from shapely.geometry import Polygon
def half(ax, ay, bx, by):
    # The half-plane of the line through a and b that holds the origin.
    dx, dy = bx - ax, by - ay
    n = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / n, dx / n
    if nx * (0 - ax) + ny * (0 - ay) < 0:
        nx, ny = -nx, -ny
    big = 1e4
    ux, uy = dx / n, dy / n
    p1 = (ax - ux * big, ay - uy * big); p2 = (ax + ux * big, ay + uy * big)
    return Polygon([p1, p2, (p2[0] + nx * big, p2[1] + ny * big), (p1[0] + nx * big, p1[1] + ny * big)])
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    ax, ay, bx, by = v[:4]
    pts = list(zip(v[4::2], v[5::2]))
    region = Polygon(pts)
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        region = region.intersection(half(sx * ax, sy * ay, sx * bx, sy * by))
    print(repr(region.area))
)");
        QByteArray output;
        QString error;
        QVERIFY2(RunPython(script, input, output, error), qPrintable(error));
        const QList<QByteArray> lines = output.trimmed().split('\n');
        // Must hold before the loop, which uses one index for both lists.
        QCOMPARE(lines.size(), areas.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
        {
            // The tolerance is relative for areas above 1 and a fixed 1e-4 below that, so that
            // tiny or empty results do not demand an exact match.
            const double expected = lines[i].toDouble();
            QVERIFY2(
                std::fabs(expected - areas[i]) < 1e-4 * std::max(1.0, expected),
                qPrintable(QStringLiteral("case %1: %2 vs shapely %3").arg(i).arg(areas[i]).arg(expected)));
        }
    }

    void expire()
    {
        VisionMarkers markers;
        MarkerTrack& track = AddTrack(markers, 7);
        track.lastSeen = 300;
        for (qint64 t : {100, 200, 300})
            track.corners[0].samples.push_back({t, 1.0f, 2.0f});
        // Out of time order: the newer front stops the scan.
        track.corners[1].samples.push_back({250, 0, 0});
        // At ExpireUpTo(200) the front sample is 250, so the scan ends there and the older 100
        // behind it survives; the size stays 2.
        track.corners[1].samples.push_back({100, 0, 0});
        // Flags start out cleared, so one that is set later must come from ExpireUpTo.
        for (CornerHistory& c : track.corners)
        {
            c.meanStale = false;
            c.changed = false;
        }
        // Older than every sample: nothing changes.
        markers.ExpireUpTo(50);
        QCOMPARE(track.corners[0].samples.size(), size_t(3));
        QVERIFY(!track.corners[0].meanStale);

        markers.ExpireUpTo(200); // a sample at t itself goes too
        QCOMPARE(track.corners[0].samples.size(), size_t(1));
        QCOMPARE(track.corners[0].samples.front().time, qint64(300));
        // Removing samples marks the mean for recomputing and the corner as changed; a corner that
        // lost nothing keeps both flags clear.
        QVERIFY(track.corners[0].meanStale && track.corners[0].changed);
        QCOMPARE(track.corners[1].samples.size(), size_t(2));
        QVERIFY(!track.corners[1].meanStale);
        // An empty queue keeps its flags.
        QVERIFY(!track.corners[2].meanStale && !track.corners[2].changed);

        markers.ExpireUpTo(1000);
        for (const CornerHistory& c : track.corners)
            QVERIFY(c.samples.empty());
        // Expiry removes samples only: the id, its track and lastSeen outlive the last sample.
        QCOMPARE(markers.ids, QList<qint32>{7});
        QCOMPARE(markers.tracks.size(), 1);
        QCOMPARE(track.lastSeen, qint64(300));
    }

    void expireSkipsAnIdWithoutATrack()
    {
        VisionMarkers markers;
        markers.ids.append(3); // no track: skipped, nothing thrown
        // The valid id comes after the missing one, so the loop has to go past 3 to reach it.
        MarkerTrack& track = AddTrack(markers, 4);
        track.corners[0].samples.push_back({10, 0, 0});
        markers.ExpireUpTo(10);
        QVERIFY(track.corners[0].samples.empty());
    }

    void updateKeepsTheWindow()
    {
        VisionMarkers markers;
        const QList<QPointF> square{QPointF(0, 0), QPointF(2, 0), QPointF(2, 2), QPointF(0, 2)};
        const QList<QPointF> moved{QPointF(2, 2), QPointF(4, 2), QPointF(4, 4), QPointF(2, 4)};
        // The last argument is the window length of 2 frames, so the third update pushes out the
        // first. The square sits still for frames 1 and 2 and moves by (2, 2) in frame 3.
        for (qint64 t = 1; t <= 3; ++t)
            markers.Update(t, {t == 3 ? moved : square}, {5}, 2);
        // Frames 2 and 3 are in the window: the mean of square and moved.
        QCOMPARE(int(markers.frameTimes.size()), 2);
        const QList<QPointF> mean = markers.MarkerCorners().value(5);
        QCOMPARE(mean.size(), 4);
        // (0 + 2) / 2 = 1; with frame 1 still counted the mean would be about 0.67.
        QCOMPARE(mean[0], QPointF(1, 1));
        QCOMPARE(mean[2], QPointF(3, 3));
        markers.ClearSamples();
        // Without samples the marker yields no corners, though its id stays listed.
        QCOMPARE(markers.MarkerCorners().value(5), QList<QPointF>());
        QCOMPARE(markers.ids, QList<qint32>{5});
    }
};

// The image and polygon classes used here work without a GUI application.
QTEST_GUILESS_MAIN(TestWizardGeometry)
#include "tst_wizardgeometry.moc"
