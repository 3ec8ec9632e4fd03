// The outlines the live framing dialog traces: the job's shapes flattened
// into single-contour paths, ordered, cylinder-corrected, nested by the path
// tree, and made into seven ready point lists.

#include "dialogs/jobrun/framing/FrameAdvanced.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/geometry/CylinderMapping.h"
#include "CoreGui/geometry/HullCollector.h"
#include "CoreGui/geometry/PositionMap.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/raster/Tracer.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QCoreApplication>
#include <QImage>

#include <limits>

namespace
{
constexpr float FlattenTolerance = 0.25f;

Point2 Travel(const Point2& p)
{
    return Point2(-p.x, -p.y);
}

// A jump to the first point, the further points, the first again.
void AppendClosed(FrameAdvanced::Outline& list, const QList<Point2>& points)
{
    if (points.isEmpty())
        return;
    list.append(Travel(points.first()));
    for (qsizetype i = 1; i < points.size(); ++i)
        list.append(points.at(i));
    list.append(points.first());
}

QList<Point2> VertexPositions(const PathShape& path)
{
    QList<Point2> points;
    points.reserve(path.VertexCount());
    for (qsizetype i = 0; i < path.VertexCount(); ++i)
        points.append(path.Vertex(i).Pos());
    return points;
}

// The hull's corners without the repeated first one.
QList<Point2> HullOf(const QList<Point2>& points)
{
    HullCollector collector;
    collector.points = points;
    ComputeConvexHull(collector);
    QList<Point2> hull = collector.hull;
    if (hull.size() > 1 && hull.first() == hull.last())
        hull.removeLast();
    return hull;
}

// Moves every point of the list by -offset; a travel keeps its mark.
void ShiftOutline(FrameAdvanced::Outline& list, const Point2& offset)
{
    for (Point2& p : list)
    {
        if (p.x < 0.0f)
            p = Travel(Travel(p) - offset);
        else
            p = p - offset;
    }
}

Point2 StartPoint(const PathShape& path)
{
    return path.Vertex(path.Prim(0).start).Pos();
}

Point2 EndPoint(const PathShape& path)
{
    return path.Vertex(path.Prim(path.PrimCount() - 1).end).Pos();
}
} // namespace

void FrameAdvanced::ClearFramingPaths()
{
    qDeleteAll(ownedPaths);
    ownedPaths.clear();
    for (Outline* list : {&jobRectangle, &rectangles, &jobHull, &hulls, &topLevelContours, &allContours,
                          &toolLayerContours})
        list->clear();
}

void FrameAdvanced::AddShapeForFraming(Shape* shape)
{
    if (!shape)
        return;
    const ShapeType type = shape->GetType();
    if (type == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AddShapeForFraming(child);
        return;
    }
    if (type == ShapeType_VirtualArray)
    {
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            copy->InvalidateContent();
            copy->InvalidateGeometry();
            AddShapeForFraming(copy);
            delete copy;
        }
        return;
    }
    if (type == ShapeType_Bitmap && imageBounds)
    {
        auto* bitmap = static_cast<BitmapShape*>(shape);
        QImage mask;
        MakeBitmapInkMask(bitmap, mask, 224, bitmap->layer && bitmap->layer->negative);
        const QImage* source = bitmap->GetSourceImage();
        Tracer tracer;
        tracer.resultLayer = GetCurrentCutSetting();
        bool traced = false;
        if (!mask.isNull() && source && source->width() > 0 && source->height() > 0)
        {
            tracer.SetImage(mask);
            traced = tracer.Trace() && !tracer.results.isEmpty();
        }
        if (traced)
        {
            // Image pixels onto the bitmap: scale to its displayed size,
            // from the corner of its rectangle, through its transform.
            const float sx = bitmap->Width / float(source->width());
            const float sy = bitmap->Height / float(source->height());
            const XForm place = XForm(sx, 0.0f, 0.0f, sy, -bitmap->HalfWidth, -bitmap->HalfHeight) *
                                bitmap->GetWorldTransform();
            const QList<PathShape*> results = tracer.results;
            tracer.results.clear();
            for (PathShape* path : results)
            {
                path->SetTransform(place);
                if (Shape* outline = path->CollectPaths(FlattenTolerance))
                    ownedPaths.append(outline);
                delete path;
            }
            return;
        }
    }
    Shape* collected = shape->CollectPaths(FlattenTolerance);
    if (!collected)
        return;
    if (collected->GetType() != ShapeType_Path)
    {
        // Only groups and arrays give anything else; they were entered above.
        delete collected;
        return;
    }
    auto* path = static_cast<PathShape*>(collected);
    if (!path->HasContourBreaks())
    {
        ownedPaths.append(path);
        return;
    }
    QList<Shape*> parts;
    path->SplitSubpaths(parts);
    ownedPaths.append(parts);
    delete path;
}

void FrameAdvanced::OrderPathsNearest()
{
    Point2 current(0.0f, 0.0f);
    for (qsizetype i = 0; i < ownedPaths.size(); ++i)
    {
        double best = 1e26;
        qsizetype chosen = -1;
        for (qsizetype j = i; j < ownedPaths.size(); ++j)
        {
            auto* path = static_cast<PathShape*>(ownedPaths.at(j));
            if (path->PrimCount() == 0 || path->VertexCount() == 0)
                continue;
            const Point2 d = StartPoint(*path) - current;
            const double distance = double(d.x) * double(d.x) + double(d.y) * double(d.y);
            if (distance < best)
            {
                best = distance;
                chosen = j;
            }
        }
        if (chosen < 0)
            continue;
        if (chosen != i)
            ownedPaths.swapItemsAt(i, chosen);
        current = EndPoint(*static_cast<PathShape*>(ownedPaths.at(i)));
    }
}

void FrameAdvanced::ComputeFramingPaths()
{
    if (jobShapes.isEmpty())
        return;
    ClearFramingPaths();
    EvaluateVariableText = true;
    if (Project* project = GetCurrentProject())
        project->RefreshVariableText();
    imageBounds = ImageBoundsChecked();

    QList<Shape*> tops;
    QSet<Shape*> seen;
    for (Shape* shape : std::as_const(jobShapes))
    {
        AddShapeForFraming(shape);
        if (excludedShapes && excludedShapes->contains(shape))
            continue;
        Shape* top = shape;
        while (top->parent)
            top = top->parent;
        if (!seen.contains(top))
        {
            seen.insert(top);
            tops.append(top);
        }
    }
    OrderPathsNearest();

    if (cylinderCorrection && cylinderMapping)
    {
        float low = 0.0f;
        float high = 0.0f;
        if (!CylinderCorrection::CheckFits(*cylinderMapping, ownedPaths, low, high))
        {
            QList<Shape*> cut;
            CutBuilder::MakeOutputPaths(ownedPaths, low, high, cylinderAxis == 0, cut);
            qDeleteAll(ownedPaths);
            ownedPaths = cut;
        }
        PositionMap::ApplyToPaths(*cylinderMapping, ownedPaths);
    }
    transformShapes = tops;

    std::unique_ptr<DialogProgress> progress = MakeOperationProgress(
        QCoreApplication::translate("FrameAdvanced", "Computing Inner/Outer shapes..."), 1000, 100, false);
    PathTree tree;
    tree.logTiming = false;
    tree.markInnerFlags = false;
    tree.openContainers = true;
    tree.Build(ownedPaths, false, false, true, progress.get(), 0, 1000);

    QList<Point2> jobHullPoints;
    jobBoundsValid = false;
    for (PathTreeNode* node : std::as_const(tree.nodes))
    {
        auto* path = static_cast<PathShape*>(node->shape);
        if (!path || path->VertexCount() == 0)
            continue;
        const Rect2 box = path->GetBounds();
        if (!jobBoundsValid)
            jobBounds = box;
        else
            jobBounds.Unite(box);
        jobBoundsValid = true;
        const QList<Point2> points = VertexPositions(*path);
        if (node->depth == 0)
        {
            QList<Point2> corners{Point2(box.x, box.y), Point2(box.x + box.width, box.y),
                                  Point2(box.x + box.width, box.y + box.height),
                                  Point2(box.x, box.y + box.height)};
            AppendClosed(rectangles, corners);
            jobHullPoints.append(points);
            AppendClosed(hulls, HullOf(points));
            AppendClosed(topLevelContours, points);
        }
        AppendClosed(allContours, points);
        if (path->layer && path->layer->IsTool())
            AppendClosed(toolLayerContours, points);
    }
    if (jobBoundsValid)
    {
        jobRectangle = {Point2(jobBounds.x, jobBounds.y), Point2(jobBounds.x + jobBounds.width, jobBounds.y),
                        Point2(jobBounds.x + jobBounds.width, jobBounds.y + jobBounds.height),
                        Point2(jobBounds.x, jobBounds.y + jobBounds.height)};
        jobHull = HullOf(jobHullPoints);
    }

    if (editDocument)
    {
        for (Outline* list : {&jobRectangle, &rectangles, &jobHull, &hulls, &topLevelContours, &allContours,
                              &toolLayerContours})
            ShiftOutline(*list, offset);
        jobBounds.x -= offset.x;
        jobBounds.y -= offset.y;
    }
    computedScale = scale;
    computedRotation = rotation;
    // Lists were rebuilt in place: hand the chosen one over again.
    lastSentOutline = nullptr;
}
