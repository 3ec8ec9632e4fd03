// The outlines of the live framing dialog: the seven lists for small jobs
// worked by hand, the order of the framing paths, the nudge offset taken
// out of the lists and handed over as the origin, bitmaps, excluded shapes
// and tool layers; and, for generated jobs, the hulls and the nesting
// checked by python3-shapely.

#include "dialogs/jobrun/framing/FrameAdvanced.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/Python.h"

#include <QCheckBox>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Outline = FrameAdvanced::Outline;

// A travel point is written with both coordinates negated: J(5, 5) is (-5, -5), which means go to
// (5, 5) without tracing. It needs x above zero, because a negated 0 is not less than 0 and could
// not be told from a traced point.
Point2 J(float x, float y)
{
    return Point2(-x, -y);
}

// The dialog with its protected state reachable.
class Framing : public FrameAdvanced
{
public:
    using FrameAdvanced::editDocument;
    using FrameAdvanced::offset;
};

// The items of an outline list: each starts at a travel point.
QList<Outline> Items(const Outline& list)
{
    // Splits on the negative x that marks a travel. The check for an empty list makes the first
    // point open an item in any case, so a first travel to x = 0 is kept and last() is not called
    // on an empty list.
    QList<Outline> items;
    for (const Point2& p : list)
    {
        if (p.x < 0.0f || items.isEmpty())
            items.append(Outline());
        items.last().append(p);
    }
    return items;
}

// Strict about order, count and sign: the same corners from another start, or a travel where a
// traced point belongs, do not match.
bool Near(const Outline& a, const Outline& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > 1e-4f || std::fabs(a[i].y - b[i].y) > 1e-4f)
            return false;
    return true;
}

// Writes the points out for the failure messages, where a travel shows by its minus signs.
QString Text(const Outline& list)
{
    QStringList parts;
    for (const Point2& p : list)
        parts.append(QStringLiteral("(%1,%2)").arg(double(p.x)).arg(double(p.y)));
    return parts.join(QLatin1Char(' '));
}

// Checks, for the framing paths and the lists the dialog made, that the
// top-level paths are those no other closed path contains, that the hulls
// list holds their convex hulls in order and the job hull that of all of
// them, and that the all-contours list holds every path.
const char kOracle[] = R"PY(
import sys
from shapely.geometry import Polygon, MultiPoint
paths, hulls, jobhull, contours = [], [], None, 0
for line in sys.stdin.read().split("\n"):
    f = line.split()
    if not f:
        continue
    if f[0] == "CONTOURS":
        contours = int(f[1])
        continue
    pts = [(float(f[i]), float(f[i + 1])) for i in range(1, len(f), 2)]
    if f[0] == "PATH":
        paths.append(pts)
    elif f[0] == "HULL":
        hulls.append(pts)
    elif f[0] == "JOBHULL":
        jobhull = pts
polys = [Polygon(p) if len(p) >= 3 else None for p in paths]
def top(i):
    for j, q in enumerate(polys):
        if j != i and q is not None and q.is_valid and q.contains(Polygon(paths[i]) if len(paths[i]) >= 3 else MultiPoint(paths[i])):
            return False
    return True
tops = [i for i in range(len(paths)) if top(i)]
errors = []
if len(tops) != len(hulls):
    errors.append("top-level paths %d, hulls %d" % (len(tops), len(hulls)))
else:
    for k, i in enumerate(tops):
        want = MultiPoint(paths[i]).convex_hull
        got = Polygon(hulls[k]) if len(hulls[k]) >= 3 else MultiPoint(hulls[k]).convex_hull
        if want.symmetric_difference(got).area > 1e-6:
            errors.append("hull %d differs" % k)
allpts = [p for i in tops for p in paths[i]]
if MultiPoint(allpts).convex_hull.symmetric_difference(Polygon(jobhull)).area > 1e-6:
    errors.append("job hull differs")
if contours != len(paths):
    errors.append("contours %d of %d paths" % (contours, len(paths)))
print("OK" if not errors else "; ".join(errors))
)PY";
} // namespace

// Tests build shapes with Layer() and Keep(), which own them for the length of the test, and give
// plain pointers to a dialog that is local to the test and so gone before cleanup() runs.
class TestFrameOutlines : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    // Held by pointer, so the addresses given to shapes stay valid while the vector grows. Shapes
    // are declared after the layers and therefore destroyed first.
    std::vector<std::unique_ptr<CutSetting>> layers;
    std::vector<std::unique_ptr<Shape>> shapes;

    // The layer number is the count so far, so each layer of a test gets its own: 0, then 1, and
    // so on.
    CutSetting* Layer(CutType type = CutType_Line)
    {
        layers.push_back(MakeLayer(qint32(layers.size()), {type}));
        return layers.back().get();
    }
    // Takes ownership and returns the same pointer with its own type, so a shape can be made and
    // kept in one expression. The caller must not delete it.
    template <typename T> T* Keep(T* shape)
    {
        shapes.emplace_back(shape);
        return shape;
    }

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
    }
    void cleanup()
    {
        // Shapes point to their layers, so they are cleared first.
        shapes.clear();
        layers.clear();
        clock.reset();
        run.reset();
    }

    void oneRectangle()
    {
        PathShape* rect = Keep(MakePolyline({Point2(5, 5), Point2(15, 5), Point2(15, 25), Point2(5, 25)}, true, Layer()));
        Framing dialog;
        dialog.SetJob({rect});
        // The job rectangle is four plain corners, with no travel and no closing point. The
        // rectangles list below goes round the same box as a path: a travel to the first corner,
        // then the other three and the first again, five points.
        QVERIFY2(Near(dialog.JobRectangle(), {Point2(5, 5), Point2(15, 5), Point2(15, 25), Point2(5, 25)}),
                 qPrintable(Text(dialog.JobRectangle())));
        QVERIFY2(Near(dialog.Rectangles(), {J(5, 5), Point2(15, 5), Point2(15, 25), Point2(5, 25), Point2(5, 5)}),
                 qPrintable(Text(dialog.Rectangles())));
        const Outline contour{J(5, 5), Point2(15, 5), Point2(15, 25), Point2(5, 25), Point2(5, 5)};
        QVERIFY2(Near(dialog.TopLevelContours(), contour), qPrintable(Text(dialog.TopLevelContours())));
        QVERIFY(Near(dialog.AllContours(), contour));
        QVERIFY(dialog.ToolLayerContours().isEmpty());
        // The hull: the four corners, a travel first and closed; the job's
        // hull the same corners without the travel.
        QCOMPARE(Items(dialog.Hulls()).size(), 1);
        QCOMPARE(dialog.Hulls().size(), 5);
        QVERIFY(dialog.Hulls().first().x < 0.0f);
        // The travel point, negated back, is where the item ends, so the hull is closed. Which
        // corner it starts at is left open.
        QCOMPARE(dialog.Hulls().last(), Point2(-dialog.Hulls().first().x, -dialog.Hulls().first().y));
        QCOMPARE(dialog.JobHull().size(), 4);
        for (const Point2& p : dialog.JobHull())
            QVERIFY(p.x >= 0.0f);
        // 15 - 5; the bounds come from the geometry and not from the negated travel points.
        QCOMPARE(dialog.JobBounds().width, 10.0f);
        QCOMPARE(dialog.TransformShapes(), QList<Shape*>{rect});
    }

    void ringInnerPathOnlyInAllContours()
    {
        CutSetting* tool = Layer(CutType_Tool);
        // The inner square runs from 10 to 30 and so lies wholly inside the outer one, from 0 to
        // 40. That makes the outer one the single top-level path, while both count as contours.
        PathShape* outer = Keep(MakeSquare(0, 0, 40, tool));
        PathShape* inner = Keep(MakeSquare(10, 10, 20, tool));
        Framing dialog;
        dialog.SetJob({outer, inner});
        QCOMPARE(Items(dialog.AllContours()).size(), 2);
        QCOMPARE(Items(dialog.TopLevelContours()).size(), 1);
        QCOMPARE(Items(dialog.Rectangles()).size(), 1);
        QCOMPARE(Items(dialog.Hulls()).size(), 1);
        // On a tool layer both are in the tool list.
        QCOMPARE(Items(dialog.ToolLayerContours()).size(), 2);
        // Tool Layers Only picks that list in any mode.
        dialog.findChild<QCheckBox*>(QStringLiteral("cbToolLayersOnly"))->setChecked(true);
        // Compares addresses: the active outline has to be the tool list itself, whatever mode the
        // dialog is in.
        QCOMPARE(dialog.ActiveOutline(), &dialog.ToolLayerContours());
    }

    void horizontalLine()
    {
        PathShape* line = Keep(MakePolyline({Point2(10, 20), Point2(50, 20)}, false, Layer()));
        Framing dialog;
        dialog.SetJob({line});
        // The box of a level line has no height, so its upper and lower corners coincide: (50, 20)
        // and (10, 20) each come twice. The list still has the five points of any other rectangle.
        QVERIFY2(Near(dialog.Rectangles(), {J(10, 20), Point2(50, 20), Point2(50, 20), Point2(10, 20), Point2(10, 20)}),
                 qPrintable(Text(dialog.Rectangles())));
        // An open path is framed there and back: a travel to its start, out to (50, 20) and back
        // to (10, 20).
        QVERIFY2(Near(dialog.AllContours(), {J(10, 20), Point2(50, 20), Point2(10, 20)}),
                 qPrintable(Text(dialog.AllContours())));
    }

    void nearestOrderTakesTheEarlierOfEqualDistances()
    {
        // Both start 10 mm from the origin; the later one in the list is
        // the second path framed.
        PathShape* a = Keep(MakePolyline({Point2(0, 10), Point2(0, 20)}, false, Layer()));
        PathShape* b = Keep(MakePolyline({Point2(10, 0), Point2(20, 0)}, false, Layer()));
        PathShape* far = Keep(MakePolyline({Point2(100, 100), Point2(110, 100)}, false, Layer()));
        Framing dialog;
        // The far path is put first to show that list order alone does not decide. Between the two
        // at equal distance, a comes before b and is framed first.
        dialog.SetJob({far, a, b});
        const QList<Shape*>& paths = dialog.FramingPaths();
        QCOMPARE(paths.size(), 3);
        auto startOf = [](Shape* s)
        {
            // The cast holds because this job has nothing but path shapes. The start of the first
            // primitive is used, as that is where the framing of the path begins.
            auto* p = static_cast<PathShape*>(s);
            return p->Vertex(p->Prim(0).start).Pos();
        };
        // The second choice is measured from the end of this path, (0, 20): about 22.4 mm to (10,
        // 0) against about 128 mm to (100, 100).
        QCOMPARE(startOf(paths[0]), Point2(0, 10));
        // From (0, 20) the path at (10, 0) is nearer than (100, 100).
        QCOMPARE(startOf(paths[1]), Point2(10, 0));
        QCOMPARE(startOf(paths[2]), Point2(100, 100));
    }

    void nudgedJobKeepsItsListsAndMovesTheOrigin()
    {
        PathShape* rect = Keep(MakePolyline({Point2(5, 5), Point2(15, 5), Point2(15, 25), Point2(5, 25)}, true, Layer()));
        // Declared before the dialog, which keeps a pointer to it, so it is destroyed after the
        // dialog.
        FakeGalvoProtocol driver;
        Framing dialog;
        dialog.driver = &driver;
        dialog.SetJob({rect});
        const Outline before = dialog.Rectangles();
        // A nudge of (10, 0) with document editing: the shapes in the
        // document carry it, the lists are computed again.
        rect->Translate(Point2(10, 0));
        // Moving the shape and setting the offset by hand stand for one nudge; the two have to
        // agree, as the offset is subtracted when the lists are made.
        dialog.offset = Point2(10, 0);
        dialog.ComputeFramingPaths();
        // The shape now runs from x = 15 to 25. Less the offset of 10 that is 5 to 15 again, the
        // lists as they were; the shift reaches the driver as the origin instead. Leaving the
        // offset in the lists would count it twice.
        QVERIFY2(Near(dialog.Rectangles(), before), qPrintable(Text(dialog.Rectangles())));
        QCOMPARE(dialog.JobBounds().x, 5.0f);
        dialog.StartFraming();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The origin is sent from the event loop, hence the passes above.
        QVERIFY(!driver.origins.isEmpty());
        QCOMPARE(driver.origins.last(), Point2(10, 0));
        // Without editing the lists follow the document as it is.
        dialog.editDocument = false;
        dialog.ComputeFramingPaths();
        // The offset is still (10, 0) but is no longer taken out, so the bounds start at the
        // shape's real x of 5 + 10 = 15.
        QCOMPARE(dialog.JobBounds().x, 15.0f);
    }

    void excludedShapesFrameButDoNotMove()
    {
        PathShape* rect = Keep(MakeSquare(0, 0, 10, Layer()));
        auto excluded = std::make_shared<QSet<Shape*>>(QSet<Shape*>{rect});
        Framing dialog;
        dialog.SetJob({rect}, excluded);
        // Exclusion affects the shapes to transform and not the outlines, so the item is still
        // there.
        QCOMPARE(Items(dialog.Rectangles()).size(), 1);
        QVERIFY(dialog.TransformShapes().isEmpty());
    }

    void blankBitmapWithImageBoundsFramedByItsOutline()
    {
        auto* bitmap = Keep(new BitmapShape);
        QImage white(40, 20, QImage::Format_RGB32);
        // An all-white image has no dark pixels to trace, so a frame can come from nothing but the
        // image's own box.
        white.fill(Qt::white);
        // 1000 dots per metre is one pixel per millimetre, so the image measures 40 x 20 mm.
        white.setDotsPerMeterX(1000);
        white.setDotsPerMeterY(1000);
        QVERIFY(bitmap->SetImage(white, false, false, true));
        bitmap->layer = Layer(CutType_Image);
        bitmap->Translate(Point2(30, 40));
        // The expected corners are built from the bounds after the move, so the test does not
        // depend on where a new bitmap is anchored.
        const Rect2 box = bitmap->GetBounds();
        QVERIFY(box.width > 0.0f);
        FakeGalvoProtocol driver;
        Framing dialog;
        dialog.driver = &driver;
        // Checked before SetJob(), so the first outlines are already made with it.
        dialog.findChild<QCheckBox*>(QStringLiteral("cbImageBounds"))->setChecked(true);
        dialog.SetJob({bitmap});
        QVERIFY2(Near(dialog.JobRectangle(), {Point2(box.x, box.y), Point2(box.x + box.width, box.y),
                                              Point2(box.x + box.width, box.y + box.height),
                                              Point2(box.x, box.y + box.height)}),
                 qPrintable(Text(dialog.JobRectangle())));
    }

    void generatedJobsAgainstShapely()
    {
        // A fixed seed gives the same six jobs on each run, so a failure can be repeated.
        QRandomGenerator random(59);
        QByteArray input;
        for (int job = 0; job < 6; ++job)
        {
            // The dialog of the previous round was local to the loop body, so nothing refers to
            // the old shapes any more. The layers stay until cleanup().
            shapes.clear();
            QList<Shape*> list;
            CutSetting* layer = Layer();
            for (int gx = 0; gx < 3; ++gx)
                for (int gy = 0; gy < 3; ++gy)
                {
                    // Centres lie 60 mm apart at 30, 90 and 150. With a radius of at most 24
                    // neighbouring shapes cannot touch, and the smallest x is 30 - 24 = 6, so each
                    // travel point is truly negative and Items() can split the lists.
                    const Point2 c(30.0f + 60.0f * gx, 30.0f + 60.0f * gy);
                    const int sides = 3 + random.bounded(6);
                    // The radius is a whole number from 10 to 24; the polygon has 3 to 8 sides.
                    const float r = 10.0f + float(random.bounded(15));
                    list.append(Keep(MakePolygon(c, r, sides, layer)));
                    // Half of the cells get an inner polygon of 0.4 times the radius. Even in a
                    // triangle, whose sides come as close as half the radius to the centre, it
                    // lies inside, so it must not show up as a top-level path.
                    if (random.bounded(2))
                        list.append(Keep(MakePolygon(c, r * 0.4f, 3 + random.bounded(5), layer)));
                    if (random.bounded(3) == 0)
                        list.append(Keep(MakePolyline({c + Point2(-r, r + 3), c + Point2(r, r + 3)}, false, layer)));
                }
            Framing dialog;
            dialog.SetJob(list);
            QByteArray text;
            // Paths are written in framing order, because the script pairs the hulls with the
            // top-level paths by position.
            for (Shape* s : dialog.FramingPaths())
            {
                auto* p = static_cast<PathShape*>(s);
                text += "PATH";
                // Nine significant digits are enough to give a float back exactly, so writing it
                // as text adds no difference of its own.
                for (qsizetype i = 0; i < p->VertexCount(); ++i)
                    text += QStringLiteral(" %1 %2").arg(double(p->Vertex(i).Pos().x), 0, 'g', 9)
                                .arg(double(p->Vertex(i).Pos().y), 0, 'g', 9).toLatin1();
                text += '\n';
            }
            for (const Outline& item : Items(dialog.Hulls()))
            {
                text += "HULL";
                // Leaves out the last point, which repeats the first to close the hull; the
                // script's Polygon closes itself.
                for (qsizetype i = 0; i + 1 < item.size(); ++i)
                {
                    // Turns the travel point back into the place it stands for.
                    const Point2 p = item[i].x < 0 ? Point2(-item[i].x, -item[i].y) : item[i];
                    text += QStringLiteral(" %1 %2").arg(double(p.x), 0, 'g', 9).arg(double(p.y), 0, 'g', 9).toLatin1();
                }
                text += '\n';
            }
            text += "JOBHULL";
            // The job hull has neither a travel nor a closing point, so it is written as it is.
            for (const Point2& p : dialog.JobHull())
                text += QStringLiteral(" %1 %2").arg(double(p.x), 0, 'g', 9).arg(double(p.y), 0, 'g', 9).toLatin1();
            text += '\n';
            text += QStringLiteral("CONTOURS %1\n").arg(Items(dialog.AllContours()).size()).toLatin1();
            QByteArray output;
            QString error;
            // The check is for a script that could not be run; differences it finds come back in
            // its output and fail the comparison below with their text.
            QVERIFY2(RunPython(QString::fromLatin1(kOracle), text, output, error), qPrintable(error));
            QCOMPARE(output.trimmed(), QByteArray("OK"));
            input += text;
        }
        QVERIFY(!input.isEmpty());
    }
};

QTEST_MAIN(TestFrameOutlines)
#include "tst_frameoutlines.moc"
