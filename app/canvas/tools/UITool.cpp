/*
 * Supplies the do-nothing defaults of a canvas tool, so a concrete tool overrides just the input
 * it needs, plus helpers for angle snapping, curve splitting and tab marks. Constructing a tool
 * copies the cursor-size preference into two globals that other code reads. The tool cursors are
 * marked stale when that preference differs from the one last applied.
 */
#include "app/canvas/tools/UITool.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

float NodeMarkSize = 6.0f;
float CursorScale = 0.5f;

namespace
{
// The "NodeCursorSize" the sizes were last set from; -1 before any tool.
qint32 g_appliedCursorSize = -1;

void ApplyNodeCursorSize()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const qint32 setting = prefs->NodeCursorSize;
    switch (setting)
    {
    case 0:
        NodeMarkSize = 6.0f;
        CursorScale = 0.66f;
        break;
    case 1:
        NodeMarkSize = 8.0f;
        CursorScale = 0.75f;
        break;
    case 2:
        NodeMarkSize = 10.0f;
        CursorScale = 1.0f;
        break;
    case 3:
        NodeMarkSize = 14.0f;
        CursorScale = 1.25f;
        break;
    default:
        // An unknown setting keeps the sizes and cursors already in force.
        return;
    }
    if (setting != g_appliedCursorSize)
    {
        g_appliedCursorSize = setting;
        ToolCursors::MarkStale();
    }
}
} // namespace

UITool::UITool(EditWindow* owner) : canvas(owner)
{
    // The preference is read at construction, so a changed value takes effect with the next tool
    // made.
    ApplyNodeCursorSize();
}

UITool::~UITool() = default;

QToolBar* UITool::GetToolBar()
{
    return nullptr;
}

bool UITool::IsBusy()
{
    return false;
}

bool UITool::AllowsCommands()
{
    return true;
}

bool UITool::AllowsUndo()
{
    // Goes through the virtual call, so a tool that overrides AllowsCommands blocks undo and redo
    // with it.
    return AllowsCommands();
}

bool UITool::AllowsRedo()
{
    return AllowsCommands();
}

void UITool::MouseDoubleClick(const Point2&) {}

void UITool::ViewChanged() {}

void UITool::SelectionChanged() {}

bool UITool::Cancel(QMouseEvent*)
{
    return false;
}

bool UITool::GetStatusText(QString&, bool&)
{
    return false;
}

bool UITool::KeyPress(QKeyEvent*)
{
    return false;
}

bool UITool::KeyRelease(QKeyEvent*)
{
    return false;
}

bool UITool::InputText(const QString&)
{
    return false;
}

Point2 UITool::ConstrainTo45(const Point2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // This difference runs from -length (horizontal) through 0 (diagonal) to +length (vertical),
    // and the nearest of the three wins. For (10, 2) the length is about 10.2 and a is -8, so d2
    // is 2.2 against d0 of 8, and the result is (10, 0). A zero vector ties on all three and comes
    // back unchanged.
    const float a = std::fabs(v.y) - std::fabs(v.x);
    const float d0 = std::fabs(a);
    const float d1 = std::fabs(a - length);
    const float d2 = std::fabs(a + length);
    if (d2 < d1 && d2 < d0)
        return Point2(v.x, 0.0f);
    if (d1 < d2 && d1 < d0)
        return Point2(0.0f, v.y);
    if (d0 < d1 && d0 < d2)
    {
        // The diagonal keeps the vector's length, while the two axis cases drop a component: (3,
        // 4) becomes about (3.54, 3.54).
        const float s = 0.707107f * length;
        return Point2(v.x < 0.0f ? -s : s, v.y < 0.0f ? -s : s);
    }
    return v;
}

Point2 SplitSegmentAt(PathShape* path, int segment, float t, PathVertex& out)
{
    // Bad input returns the default point and leaves `out` untouched.
    if (!path || segment < 0 || segment >= path->PrimCount())
        return Point2();
    const PathPrim prim = path->Prim(segment);
    if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() || prim.end >= path->VertexCount())
        return Point2();
    const PathVertex& a = path->Vertex(prim.start);
    const PathVertex& b = path->Vertex(prim.end);
    if (!prim.IsBezier())
    {
        const Point2 p = Point2::Lerp(a.Pos(), b.Pos(), t);
        out = PathVertex(p);
        return p;
    }
    const Point2 curve[4] = {a.Pos(), a.OutHandle(), b.InHandle(), b.Pos()};
    Point2 halves[7];
    BezierSplit(curve, t, halves);
    // Entries 0 to 3 are the first half and 3 to 6 the second, sharing the split point. The outer
    // handles must shrink to 1 and 5, or the curve would change shape once the caller inserts
    // `out`; this function does not insert it.
    path->verts[prim.start].SetOutHandle(halves[1]);
    path->verts[prim.end].SetInHandle(halves[5]);
    out = PathVertex(halves[3], halves[4], halves[2]);
    path->InvalidateGeometry();
    path->InvalidateContent();
    return halves[3];
}

void DrawShapeTabs(QPainter& painter, const QTransform& view, const Rect2& visibleWorld, Shape* shape)
{
    // A group outside the view is dropped here together with its children.
    if (!shape || !shape->GetBounds().Intersects(visibleWorld))
        return;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            DrawShapeTabs(painter, view, visibleWorld, child);
        return;
    }
    if (!IsOutlineShapeType(shape) && shape->GetType() != ShapeType_Text)
        return;
    const QList<Point2> tabs = shape->CollectTabs(false, false);
    if (tabs.isEmpty())
        return;
    const XForm world = shape->GetWorldTransform();
    const bool manual = shape->ActiveTabsManual() && !shape->ActiveTabs().isEmpty();
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(manual ? QColor(255, 0, 0, 96) : QColor(0, 255, 0, 96));
    for (const Point2& tab : tabs)
    {
        const QPointF at = view.map(world.Map(tab).ToQPointF());
        painter.drawEllipse(at, 5.0, 5.0);
    }
    painter.restore();
}
