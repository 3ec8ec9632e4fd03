// The node tool's marks, probed in the canvas's own frame (grey 248, no
// grid, no antialiasing) at 10 pixels per mm: first and last nodes of open
// and closed paths with their outlines, inner nodes, curve handles, a
// handle lying on its vertex, selected nodes, and the sizes following
// "NodeCursorSize" while the tool stays. Expected colours are the fills
// laid over the background by the source-over rule.

#include "CoreGui/document/PathShape.h"
#include "app/canvas/tools/node/NodeEditTool.h"
#include "support/PathToolFixtures.h"

#include <QtTest>

namespace
{
const QColor kBackground(248, 248, 248);

// Source-over of a translucent colour on an opaque one.
QColor Over(const QColor& below, const QColor& above)
{
    const double a = above.alphaF();
    auto mix = [a](int b, int s) { return int(std::lround(s * a + b * (1.0 - a))); };
    return QColor(mix(below.red(), above.red()), mix(below.green(), above.green()),
                  mix(below.blue(), above.blue()));
}

bool Close(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString Rgb(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

struct PaintRig : PathToolRig
{
    explicit PaintRig(int cursorSize = 0) : PathToolRig(Tool_NodeEdit, cursorSize)
    {
        rig.prefs.Antialiasing = false;
        rig.prefs.GridShade = 255;
        rig.prefs.ShowCenterCross = false;
    }
    QColor At(const QImage& frame, const Point2& world, int dx, int dy) const
    {
        const QPoint p = Px(world) + QPoint(dx, dy);
        return frame.pixelColor(p);
    }
};
} // namespace

#define PROBE(frame, world, dx, dy, expected)                                                                \
    do                                                                                                       \
    {                                                                                                        \
        const QColor got = t.At(frame, world, dx, dy);                                                       \
        QVERIFY2(Close(got, expected), qPrintable(QStringLiteral("%1 %2,%3: %4, expected %5")                \
                                                      .arg(Text(world))                                      \
                                                      .arg(dx)                                               \
                                                      .arg(dy)                                               \
                                                      .arg(Rgb(got), Rgb(expected))));                       \
    } while (false)

class TestNodePaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitPathToolTables(); }
    void cleanupTestCase() { FreeLayerTables(); }

    void endsOfAClosedAndAnOpenPath()
    {
        PaintRig t;
        // Closed: corners at (20, 40), (40, 40), (40, 60), first node (20, 40).
        PathShape* closed = t.AddPath(MakePolyline({Point2(23, 43), Point2(43, 43), Point2(43, 63)}, true));
        PathShape* open = t.AddPath(MakePolyline({Point2(63, 43), Point2(83, 43), Point2(83, 63)}, false));
        t.rig.document.selection.SetSelection({closed, open});
        const QImage frame = t.rig.Frame();
        const QColor closedFirst = Over(kBackground, QColor(0, 255, 0, 128));
        const QColor openFirst = Over(kBackground, QColor(0, 128, 0, 128));
        const QColor last = Over(kBackground, QColor(0, 96, 0, 128));
        const QColor inner = Over(kBackground, QColor(64, 0, 0, 128));

        // R = 5: the first node is a square of half size 4 with a black rim.
        const Point2 c(23, 43);
        PROBE(frame, c, -2, -2, closedFirst);
        PROBE(frame, c, 3, 3, closedFirst);
        PROBE(frame, c, -3, 3, closedFirst);
        PROBE(frame, c, -4, 2, QColor(0, 0, 0));
        PROBE(frame, c, 2, -4, QColor(0, 0, 0));
        PROBE(frame, c, -6, -6, kBackground);
        PROBE(frame, c, 6, 6, kBackground);
        // An inner corner: half size r = 3, no rim.
        PROBE(frame, Point2(43, 63), 2, 2, inner);
        PROBE(frame, Point2(43, 63), 5, 5, kBackground);

        // The open path: darker first node, last node with a gray rim.
        PROBE(frame, Point2(63, 43), -2, -2, openFirst);
        PROBE(frame, Point2(63, 43), 3, 3, openFirst);
        PROBE(frame, Point2(83, 63), 2, 2, last);
        PROBE(frame, Point2(83, 63), -3, 3, last);
        PROBE(frame, Point2(83, 63), -4, 2, QColor(Qt::gray));
        PROBE(frame, Point2(83, 63), -6, -6, kBackground);
    }

    void handlesAndSelectedNodes()
    {
        PaintRig t;
        // Two cubics: the first starts with its out-handle on its vertex,
        // the middle vertex is smooth.
        auto* path = new PathShape;
        path->verts.Append(PathVertex(Point2(23, 43), Point2(23, 43), Point2(23, 43)));
        path->verts.Append(PathVertex(Point2(43, 43), Point2(47, 43), Point2(37, 43), true));
        path->verts.Append(PathVertex(Point2(63, 63), Point2(63, 63), Point2(63, 57)));
        path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
        path->prims.Append(PathPrim(PrimType_Bezier, 1, 2));
        t.AddPath(path);
        t.rig.document.selection.SetSelection({path});
        auto* tool = t.Tool<NodeEditTool>();
        SelectedNode node;
        node.shape = path;
        node.index = 1;
        node.part = NodePart_Vertex;
        node.snapshot = path->Vertex(1);
        tool->SetNodeSelection({node});
        const QImage frame = t.rig.Frame();

        // The handle on its vertex is not drawn: the first node shows pure.
        const QColor openFirst = Over(kBackground, QColor(0, 128, 0, 128));
        PROBE(frame, Point2(23, 43), -2, -2, openFirst);
        PROBE(frame, Point2(23, 43), 2, 2, openFirst);
        // A handle away from its vertex: a square of half size r.
        const QColor handle = Over(kBackground, QColor(0, 0, 128, 128));
        PROBE(frame, Point2(63, 57), 2, 2, handle);
        PROBE(frame, Point2(63, 57), -5, -5, kBackground);
        PROBE(frame, Point2(37, 43), 2, 2, handle);
        // The selected smooth node: its own circle under a red one of r + 1.
        const QColor selected = Over(Over(kBackground, QColor(0, 64, 64, 128)), QColor(255, 0, 0, 128));
        PROBE(frame, Point2(43, 43), 2, 2, selected);
        PROBE(frame, Point2(43, 43), 0, 3, selected);
        // A circle: the corner of its box stays clear.
        PROBE(frame, Point2(43, 43), 4, 4, kBackground);
        PROBE(frame, Point2(43, 43), 0, 6, kBackground);
    }

    void marksFollowTheCursorSizeWithoutASwitch()
    {
        PaintRig t;
        PathShape* open = t.AddPath(MakePolyline({Point2(63, 43), Point2(83, 43), Point2(83, 63)}, false));
        t.rig.document.selection.SetSelection({open});
        const QColor openFirst = Over(kBackground, QColor(0, 128, 0, 128));
        UITool* tool = t.rig.canvas->Tool();
        QImage frame = t.rig.Frame();
        PROBE(frame, Point2(63, 43), 8, 8, kBackground);
        // Size 3: r = 7, R = 11, the first node's half size 10.
        t.rig.prefs.NodeCursorSize = 3;
        frame = t.rig.Frame();
        QCOMPARE(t.rig.canvas->Tool(), tool);
        PROBE(frame, Point2(63, 43), 8, 8, openFirst);
        PROBE(frame, Point2(63, 43), -8, -8, openFirst);
        PROBE(frame, Point2(63, 43), 12, 12, kBackground);
    }

    void rubberBandAndConstraintRays()
    {
        PaintRig t;
        PathShape* open = t.AddPath(MakePolyline({Point2(63, 43), Point2(83, 43)}, false));
        t.rig.document.selection.SetSelection({open});
        t.Move(Point2(20, 30));
        t.Press(Point2(20, 30));
        t.Move(Point2(40, 45));
        const QImage frame = t.rig.Frame();
        const QColor band = Over(kBackground, QColor(255, 0, 0, 128));
        // The band's edges, from the press to the pointer.
        PROBE(frame, Point2(30, 30), 0, 0, band);
        PROBE(frame, Point2(20, 37), 0, 0, band);
        PROBE(frame, Point2(30, 37), 0, 0, kBackground);
        t.Release(Point2(40, 45));
        // Dragging a node with Shift shows the eight directions from it.
        t.Move(Point2(83, 43));
        t.Press(Point2(83, 43));
        t.rig.held = Qt::ShiftModifier;
        t.Move(Point2(88, 45));
        const QImage rays = t.rig.Frame();
        const QColor ray = Over(kBackground, QColor(64, 0, 255, 64));
        // Straight down from where the node was pressed, below its marks.
        PROBE(rays, Point2(83, 43), 0, 40, ray);
        t.Release(Point2(88, 45));
    }
};

QTEST_MAIN(TestNodePaint)
#include "tst_nodepaint.moc"
