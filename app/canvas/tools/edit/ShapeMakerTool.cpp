/*
 * Cuts the selected outlines where they cross and lets the user pick the enclosed regions to keep.
 * Construction does the whole cut and swaps the sources for the region outlines. Mouse moves then
 * gather outlines in m_picked, and a release turns these into kept regions, joined where they
 * touch. Nothing reaches the undo stack until destruction, which first restores the sources and
 * then records the exchange as one group. Regions, picks and document share raw outline pointers,
 * so an outline has to leave all three when it is deleted.
 */
#include "app/canvas/tools/edit/ShapeMakerTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace
{
bool UsableSource(const Shape* shape)
{
    // These types are refused as sources; a type not listed here is accepted by default.
    switch (shape->GetType())
    {
    case ShapeType_Bitmap:
    case ShapeType_Model:
    case ShapeType_Group:
    case ShapeType_VirtualArray:
        return false;
    default:
        return true;
    }
}

bool IsTopLevelIn(const Project* project, const Shape* shape)
{
    for (const MinNode* node = project->shapes.head; node; node = node->next)
        if (node == shape)
            return true;
    return false;
}

QPointF Midpoint(const QPointF& a, const QPointF& b)
{
    return (a + b) * 0.5;
}
} // namespace

// The order of the calls matters: crossings are computed from the pieces, regions are traced from
// the crossings, and ShowRegions needs the finished outlines. Without a project, CollectPieces and
// ShowRegions return at once.
ShapeMakerTool::ShapeMakerTool(EditWindow* owner) : UITool(owner), m_project(GetCurrentProject())
{
    CollectPieces();
    FindCrossings();
    BuildRegions();
    ShowRegions();
    if (AppPrefs* prefs = GetAppPrefs())
    {
        // Held for the destructor, which writes the user's setting back.
        m_savedFilledView = prefs->FilledView;
        prefs->FilledView = false;
    }
}

ShapeMakerTool::~ShapeMakerTool()
{
    // If another project is current by now, the stored one is only compared by address and never
    // dereferenced, so the cleanup inside the document is skipped.
    const bool sameDocument = m_project && GetCurrentProject() == m_project;
    QList<Shape*> kept;
    for (ShapeMakerRegion& region : regions)
    {
        if (!region.outline)
            continue;
        if (region.kept)
        {
            // Only the pointer is held by the region, so the outline survives regions.clear()
            // below and can go into the undo step.
            kept.append(region.outline);
            continue;
        }
        if (sameDocument)
        {
            // The document links shapes through the shapes themselves, so the outline is unlinked
            // before its memory is freed.
            m_project->RemoveShape(region.outline, false);
            delete region.outline;
        }
        region.outline = nullptr;
    }
    regions.clear();
    qDeleteAll(pieces);
    pieces.clear();
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->FilledView = m_savedFilledView;
    if (!sameDocument)
        return;

    // The sources go back where they were; with outlines kept, one step
    // then replaces them, so that undo brings them back.
    for (qsizetype i = m_sources.size() - 1; i >= 0; --i)
        m_project->InsertShape(m_sources.at(i), false, m_predecessors.at(i));
    if (!kept.isEmpty() && !m_sources.isEmpty())
    {
        // MouseRelease put these outlines straight into the document without an undo step. They
        // are taken out here so that the add step below is what accounts for them.
        for (Shape* outline : std::as_const(kept))
            m_project->RemoveShape(outline, false);
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        stack->SetGroupName(QCoreApplication::translate("ShapeMakerTool", "Shape Maker"));
        stack->Push(new UndoAddNewShapes(kept, nullptr, true));
        stack->Push(new UndoDeleteShapes(m_sources, false, true));
        stack->EndGroup();
    }
    if (LayerHooks* layers = GetLayerHooks())
        layers->RecountLayerUsage();
}

void ShapeMakerTool::CollectPieces()
{
    if (!m_project)
        return;
    const QList<Shape*> selection = CurrentSelection();
    for (Shape* shape : selection)
    {
        // Locked shapes are not cut up: their delete would be refused.
        if (!shape || !UsableSource(shape) || shape->IsLocked() || shape->parent ||
            !IsTopLevelIn(m_project, shape) || m_sources.contains(shape))
            continue;
        // Selection order is kept, and m_predecessors later runs parallel to this list, index by
        // index.
        m_sources.append(shape);
    }
    for (Shape* source : std::as_const(m_sources))
    {
        PathShape* outline = source->GetPath();
        if (!outline || outline->PrimCount() == 0)
            continue;
        QList<Shape*> contours;
        outline->SplitSubpaths(contours);
        for (Shape* contour : std::as_const(contours))
        {
            auto* piece = static_cast<PathShape*>(contour);
            // The contours come from the source's own path, so they need its world transform to be
            // comparable with pieces of other sources.
            piece->SetTransform(source->GetWorldTransform());
            // Every closed piece runs clockwise.
            if (piece->IsClosed() && piece->ComputeArea() > 0.0f)
                piece->Reverse();
            piece->InvalidateGeometry();
            pieces.append(piece);
        }
    }
}

void ShapeMakerTool::ShowRegions()
{
    if (!m_project)
        return;
    for (Shape* source : std::as_const(m_sources))
    {
        // The predecessor has to be read before RemoveShape unlinks the source.
        m_predecessors.append(static_cast<Shape*>(source->prev));
        m_project->RemoveShape(source, false);
    }
    for (const ShapeMakerRegion& region : std::as_const(regions))
        m_project->AppendShape(region.outline, false);
}

void ShapeMakerTool::MousePress(const Point2&)
{
    // Nothing is picked here: the hover before the press has already put the region under the
    // cursor into m_picked, so a plain click keeps it too.
    m_pressed = true;
}

void ShapeMakerTool::MouseMove(const Point2& pt)
{
    // While hovering, the set is rebuilt on each move and holds just what lies under the cursor.
    // With the button down it only grows, so a drag collects the regions it passes over.
    if (!m_pressed)
        m_picked.clear();
    for (const ShapeMakerRegion& region : std::as_const(regions))
        if (region.outline && region.outline->ContainsPoint(pt))
            m_picked.insert(region.outline);
    if (!m_pressed)
        LaserEvent::Post(LaserEvent_Repaint);
}

void ShapeMakerTool::MouseRelease(const Point2&)
{
    m_pressed = false;
    if (m_picked.isEmpty() || !m_project)
        return;
    QList<ShapeMakerRegion> work;
    for (const ShapeMakerRegion& region : std::as_const(regions))
    {
        // Regions kept by an earlier release can be picked again, and so can be joined with new
        // ones.
        if (!m_picked.contains(region.outline))
            continue;
        ShapeMakerRegion copy;
        copy.edges = region.edges;
        copy.kept = true;
        work.append(copy);
    }
    // Join regions along shared runs until no pair shares one; every merge
    // takes one region out, so this ends.
    bool merged = true;
    // The search starts over after each merge, because the edge list of region i has changed and
    // the indices are stale. Three picked regions in a row need two merges: the first two join,
    // then the result takes in the third.
    while (merged)
    {
        merged = false;
        for (qsizetype i = 0; !merged && i < work.size(); ++i)
        {
            for (qsizetype j = i + 1; !merged && j < work.size(); ++j)
            {
                for (qsizetype a = 0; !merged && a < work.at(i).edges.size(); ++a)
                {
                    for (qsizetype b = 0; !merged && b < work.at(j).edges.size(); ++b)
                    {
                        if (!work.at(i).edges.at(a).SharedWith(work.at(j).edges.at(b)))
                            continue;
                        MergeRegions(work[i], int(a), work.at(j), int(b));
                        // Setting merged right after the removal ends all four loops. Their
                        // conditions test it first, so work.at(j) is not read again with an index
                        // that may now be past the end.
                        work.removeAt(j);
                        merged = true;
                    }
                }
            }
        }
    }
    for (ShapeMakerRegion& region : work)
    {
        region.outline = BuildRegionOutline(region.edges);
        m_project->AppendShape(region.outline, false);
    }
    // Walking from the back keeps the remaining indices valid while entries are removed.
    for (qsizetype i = regions.size() - 1; i >= 0; --i)
    {
        if (!m_picked.contains(regions.at(i).outline))
            continue;
        m_project->RemoveShape(regions.at(i).outline, false);
        delete regions.at(i).outline;
        regions.removeAt(i);
    }
    regions.append(work);
    // The set still holds the addresses of the outlines just deleted, so it must be emptied before
    // the next paint or move.
    m_picked.clear();
}

void ShapeMakerTool::FlattenCubicToScreen(const QPointF* c, int depth, QVector<QPointF>& out)
{
    // Halving the control polygon three times gives the curve point at parameter 0.5 (mid) and the
    // control points of both halves.
    const QPointF l1 = Midpoint(c[0], c[1]);
    const QPointF m = Midpoint(c[1], c[2]);
    const QPointF r2 = Midpoint(c[2], c[3]);
    const QPointF l2 = Midpoint(l1, m);
    const QPointF r1 = Midpoint(m, r2);
    const QPointF mid = Midpoint(l2, r1);
    const QPointF chord = Midpoint(c[0], c[3]);
    const QPointF off = mid - chord;
    // Compares squared distances: 0.25 is half a pixel squared.
    const bool flat = off.x() * off.x() + off.y() * off.y() <= 0.25;
    const QPointF span = c[3] - c[0];
    // The first level splits even when it looks flat, unless the ends nearly coincide. An S-shaped
    // curve such as (0,0), (0,10), (10,-10), (10,0) has mid exactly on the chord's middle at
    // (5,0), yet bulges to both sides.
    if (flat && !(depth == 0 && span.x() * span.x() + span.y() * span.y() > 0.5))
    {
        out.append(mid);
        return;
    }
    // Bounds the recursion: levels 0 to 5 may split, giving at most 63 split points plus 64 from
    // flat pieces at level 6. A piece still bent there adds nothing, as its ends are already in
    // the list.
    if (!flat && depth >= 6)
        return;
    const QPointF left[4] = {c[0], l1, l2, mid};
    const QPointF right[4] = {mid, r1, r2, c[3]};
    // Left half, middle, right half: this order keeps the points in sequence along the curve.
    FlattenCubicToScreen(left, depth + 1, out);
    out.append(mid);
    FlattenCubicToScreen(right, depth + 1, out);
}

void ShapeMakerTool::Paint(QPainter& painter, const QTransform& view)
{
    painter.save();
    for (const ShapeMakerRegion& region : std::as_const(regions))
    {
        PathShape* outline = region.outline;
        if (!outline || !outline->GetBounds().Intersects(visibleWorld))
            continue;
        QBrush brush;
        // Picked wins over kept, so a kept region turns red again under the cursor. Regions that
        // are neither get no fill here.
        if (m_picked.contains(outline))
            brush = QBrush(QColor(255, 0, 0, 96));
        else if (region.kept)
            brush = QBrush(QColor(128, 128, 255, 48));
        else
            continue;
        // Qt applies the left factor first: shape to world, then world to screen.
        const QTransform m = outline->GetWorldTransform() * view;
        QPainterPath path;
        auto flush = [&]
        {
            for (const QPointF& p : std::as_const(m_screenPoints))
                path.lineTo(p);
            m_screenPoints.clear();
        };
        qint32 previousEnd = -1;
        for (qsizetype k = 0; k < outline->PrimCount(); ++k)
        {
            const PathPrim& prim = outline->Prim(k);
            const PathVertex& a = outline->Vertex(prim.start);
            const PathVertex& b = outline->Vertex(prim.end);
            // A primitive that does not continue from the last vertex starts a new subpath.
            // Pending points are flushed first so that they still belong to the previous one. All
            // subpaths share one QPainterPath, whose default odd-even rule leaves inner contours
            // open as holes.
            if (k == 0 || prim.start != previousEnd)
            {
                flush();
                path.moveTo(m.map(a.Pos().ToQPointF()));
            }
            if (prim.IsBezier())
            {
                const QPointF cubic[4] = {m.map(a.Pos().ToQPointF()), m.map(a.OutHandle().ToQPointF()),
                                          m.map(b.InHandle().ToQPointF()), m.map(b.Pos().ToQPointF())};
                // The flattening leaves out both end points, so they are added around it.
                m_screenPoints.append(cubic[0]);
                FlattenCubicToScreen(cubic, 0, m_screenPoints);
                m_screenPoints.append(cubic[3]);
            }
            else
            {
                m_screenPoints.append(m.map(b.Pos().ToQPointF()));
            }
            previousEnd = prim.end;
        }
        flush();
        painter.setBrush(brush);
        painter.drawPath(path);
    }
    painter.setBrush(QBrush());
    painter.restore();
}
