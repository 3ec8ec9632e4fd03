// clip-path on vector shapes and groups: the outlines are cut to the clip
// region by the polygon library, closed filled outlines as areas, open or
// unfilled ones as lines cut at the region's edge.

#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/ClipperContours.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/OutputPath.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/PreparedClip.h"
#include "formats/svg/SvgDocument.h"

#include <polyclipping/clipper.hpp>

#include <QDebug>
#include <QSet>

#include <exception>
#include <memory>
#include <vector>

struct SVGTranslator::ClipRegion
{
    ClipperLib::Paths polygons; // library units, nonzero fill
    // Prepared once for every shape the region clips: areas are cut to the
    // region itself, lines to the region and what lies within the clipping's
    // tolerance of its edge, so that a line along the edge stays.
    PreparedClip areas;
    mutable std::unique_ptr<PreparedClip> lines;
    const PreparedClip& Areas() const { return areas; }
    const PreparedClip& Lines() const;
};

namespace
{
// Curves are followed this closely (mm) while clipping.
constexpr float ClipFlattenTolerance = 0.005f;
constexpr double ClipScale = ShapeBoolean::Scale;

// The id a "url(#id)" value names; empty for anything else.
QString ReferencedId(QStringView value)
{
    value = value.trimmed();
    if (!value.startsWith(QLatin1String("url(")))
        return QString();
    const qsizetype close = value.indexOf(u')');
    if (close < 0)
        return QString();
    QStringView inner = value.mid(4, close - 4).trimmed();
    if (inner.size() >= 2 && (inner.front() == u'"' || inner.front() == u'\'') &&
        inner.back() == inner.front())
        inner = inner.mid(1, inner.size() - 2);
    return inner.startsWith(u'#') ? inner.mid(1).toString() : QString();
}

void CollectLeaves(Shape* shape, QList<Shape*>& out)
{
    std::vector<Shape*> stack{shape};
    while (!stack.empty())
    {
        Shape* s = stack.back();
        stack.pop_back();
        if (s->GetType() != ShapeType_Group)
        {
            out.append(s);
            continue;
        }
        for (Shape* child : static_cast<GroupShape*>(s)->Children())
            stack.push_back(child);
    }
}

bool Clippable(Shape* shape)
{
    const ShapeType type = shape->GetType();
    return type == ShapeType_Path || type == ShapeType_Rect || type == ShapeType_Ellipse;
}

// A piece of the library's output as a path of lines, curves fitted again.
PathShape* PieceToPath(const ClipperLib::Path& points, bool closed)
{
    auto* path = new PathShape;
    for (const ClipperLib::IntPoint& point : points)
    {
        const Point2 p(float(double(point.X) / ClipScale), float(double(point.Y) / ClipScale));
        const qint32 count = qint32(path->VertexCount());
        if (count > 0 && path->Vertex(count - 1).Pos() == p)
            continue;
        path->verts.Append(PathVertex(p, Point2(1.0f, 0.0f), Point2(1.0f, 0.0f)));
        if (count > 0)
            path->prims.Append(PathPrim(PrimType_Line, count - 1, count));
    }
    if (closed && path->PrimCount() >= 2)
        path->prims.Append(PathPrim(PrimType_Line, qint32(path->VertexCount()) - 1, 0));
    if (path->PrimCount() == 0)
    {
        delete path;
        return nullptr;
    }
    path->FitArcs(0.25f * OutputTolerance());
    return path;
}
} // namespace

const PreparedClip& SVGTranslator::ClipRegion::Lines() const
{
    if (!lines)
    {
        // Grown by the tolerance curves are followed with: an outline drawn
        // on the clip's edge lies within it, however either was flattened.
        ClipperLib::Paths simple;
        ClipperLib::Clipper union_;
        union_.AddPaths(polygons, ClipperLib::ptSubject, true);
        union_.Execute(ClipperLib::ctUnion, simple, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        ClipperLib::Paths grown;
        ClipperLib::ClipperOffset offset;
        offset.AddPaths(simple, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(grown, double(ClipFlattenTolerance) * ClipScale);
        lines = std::make_unique<PreparedClip>(grown);
    }
    return *lines;
}

void SVGTranslator::ApplyClipPath(const SvgNode* element, const XForm& userXf, GroupShape* parent,
                                  qsizetype first)
{
    if (!document || clipBuilding > 0)
        return;
    const QString id = ReferencedId(DeclaredValue(element, u"clip-path"));
    if (id.isEmpty())
        return;
    const SvgNode* clip = document->FindId(id);
    // A reference to something that is no clip path clips nothing.
    if (!clip || clip->name != u"clipPath")
        return;
    // The element's shapes are the last ones of the parent: walked back from
    // its end, so that many clipped siblings cost each their own shapes.
    QList<Shape*> added;
    for (Shape* child = parent->LastChild(); child && parent->ChildCount() - added.size() > first;
         child = static_cast<Shape*>(child->prev))
        added.prepend(child);
    if (added.isEmpty())
        return;

    XForm regionXf = ParseTransform(clip->Attr(u"transform"));
    bool empty = false;
    if (clip->Attr(u"clipPathUnits").trimmed() == QLatin1String("objectBoundingBox"))
    {
        // The region's units are fractions of the element's box in its own
        // user space.
        const float det = userXf.m11 * userXf.m22 - userXf.m12 * userXf.m21;
        if (!(std::fabs(det) > 1e-20f) || !std::isfinite(det))
            return;
        const XForm inverse = userXf.Inverted();
        Rect2 box;
        bool started = false;
        for (Shape* shape : std::as_const(added))
        {
            QList<Shape*> leaves;
            CollectLeaves(shape, leaves);
            for (Shape* leaf : std::as_const(leaves))
            {
                std::unique_ptr<PathShape> flat(MakeOutputPath(leaf, ClipFlattenTolerance, &inverse));
                if (!flat)
                    continue;
                for (qsizetype i = 0; i < flat->VertexCount(); ++i)
                {
                    const Point2 p = flat->Vertex(i).Pos();
                    if (!started)
                        box = Rect2(p);
                    else
                        box.Include(p);
                    started = true;
                }
            }
        }
        // A box without area has no units: the element does not show.
        empty = !started || !(box.width > 0.0f) || !(box.height > 0.0f);
        regionXf = regionXf * XForm(box.width, 0.0f, 0.0f, box.height, box.x, box.y);
    }
    regionXf = regionXf * userXf;

    QByteArray key = id.toUtf8() + '|' + (empty ? "empty" : "");
    const float numbers[6] = {regionXf.m11, regionXf.m12, regionXf.m21,
                              regionXf.m22, regionXf.dx,  regionXf.dy};
    key.append(reinterpret_cast<const char*>(numbers), sizeof(numbers));
    std::shared_ptr<const ClipRegion> cached = key == lastClipKey ? lastClipRegion : clipRegions.value(key);
    // Past the bound of clipping the element's shapes stay whole, counted.
    auto leftWhole = [this, &added]
    {
        for (Shape* shape : std::as_const(added))
        {
            QList<Shape*> leaves;
            CollectLeaves(shape, leaves);
            for (Shape* leaf : std::as_const(leaves))
                if (Clippable(leaf) && !leaf->TestFlag(Shape::UsedByLink))
                    ++clipsRefused;
        }
    };
    if (!cached)
    {
        if (!TakeClipWork(0))
        {
            leftWhole();
            return;
        }
        auto built = std::make_shared<ClipRegion>();
        if (!empty && !BuildClipRegion(clip, regionXf, *built))
            return;
        qint64 points = 0;
        for (const ClipperLib::Path& polygon : built->polygons)
            points += qint64(polygon.size());
        if (!TakeClipWork(points))
        {
            leftWhole();
            return;
        }
        try
        {
            built->areas = PreparedClip(built->polygons);
        }
        catch (const std::exception& e)
        {
            if (DebugLogEnabled)
                qDebug() << "SVG import: clipping failed:" << e.what();
            return;
        }
        cached = built;
        // Small regions are kept for the elements that share them, the last
        // one whatever its size for the siblings that follow. A region
        // prepared keeps about three times its points (its cells and, for
        // lines, its grown copy): the kept ones stay within a bound of their
        // own, whatever the file's transforms.
        if (points <= 10000 && clipRegions.size() < 1000 && keptClipPoints + 3 * points <= MaxKeptClipPoints)
        {
            clipRegions.insert(key, cached);
            keptClipPoints += 3 * points;
        }
    }
    lastClipKey = key;
    lastClipRegion = cached;
    const ClipRegion& region = *cached;
    // Only the groups whose members changed go stale, each for its own
    // bounds: invalidating all the parent holds at each clipped sibling made
    // a row of them quadratic.
    QSet<GroupShape*> changed;
    for (Shape* shape : std::as_const(added))
    {
        // Groups are entered; a group left without children goes too.
        std::vector<std::pair<Shape*, GroupShape*>> stack{{shape, parent}};
        std::vector<GroupShape*> groups;
        while (!stack.empty())
        {
            const auto [s, owner] = stack.back();
            stack.pop_back();
            if (s->GetType() == ShapeType_Group)
            {
                auto* g = static_cast<GroupShape*>(s);
                groups.push_back(g);
                for (Shape* child : g->Children())
                    stack.push_back({child, g});
                continue;
            }
            if (ClipShape(s, owner, region))
                changed.insert(owner);
        }
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        {
            GroupShape* g = *it;
            if (g->ChildCount() > 0)
                continue;
            if (auto* owner = static_cast<GroupShape*>(g->parent))
            {
                owner->RemoveChild(g, false);
                changed.insert(owner);
            }
            changed.remove(g);
            Discard(g);
        }
    }
    for (GroupShape* g : std::as_const(changed))
        g->InvalidateOwnGeometry();
    if (!changed.isEmpty())
        parent->InvalidateOwnGeometry();
}

bool SVGTranslator::TakeClipWork(qint64 points)
{
    if (clipWork + points > maxClipWork)
    {
        if (!clipWorkNoted && DebugLogEnabled)
            qDebug("SVG import: too much to clip; the rest is left unclipped");
        clipWorkNoted = true;
        return false;
    }
    clipWork += points;
    return true;
}

bool SVGTranslator::BuildClipRegion(const SvgNode* clip, const XForm& regionXf, ClipRegion& region)
{
    if (!EnterNesting())
        return false;
    const qint64 made = shapesMade;
    ++clipBuilding;
    // The region is the union of what each child covers: a child's outline
    // is made whole on its own first, so that children drawn the other way
    // round do not cancel where they overlap.
    for (const SvgNode* child : clip->children)
    {
        if (stopped)
            break;
        if (!child->isElement)
            continue;
        if (child->name == u"style")
        {
            ReadStyleSheet(child->AllText());
            continue;
        }
        auto outlines = std::make_unique<GroupShape>();
        ReadElement(child, regionXf, outlines.get(), QColor());
        QList<Shape*> leaves;
        CollectLeaves(outlines.get(), leaves);
        ClipperLib::Paths covered;
        for (Shape* leaf : std::as_const(leaves))
        {
            if (!Clippable(leaf))
                continue;
            std::unique_ptr<PathShape> flat(MakeOutputPath(leaf, ClipFlattenTolerance, nullptr));
            if (!flat)
                continue;
            for (ClipperLib::Path& polygon : LineContours(*flat, XForm::Identity, ClipScale))
            {
                if (polygon.size() >= 3)
                    covered.push_back(std::move(polygon));
            }
        }
        Discard(outlines.release());
        if (covered.empty())
            continue;
        ClipperLib::Paths whole;
        try
        {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(covered, ClipperLib::ptSubject, true);
            clipper.Execute(ClipperLib::ctUnion, whole, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        }
        catch (const std::exception& e)
        {
            if (DebugLogEnabled)
                qDebug() << "SVG import: clipping failed:" << e.what();
            continue;
        }
        for (ClipperLib::Path& polygon : whole)
            region.polygons.push_back(std::move(polygon));
    }
    --clipBuilding;
    --depth;
    // The region's outlines were never shapes of the drawing.
    shapesMade = made;
    return true;
}

bool SVGTranslator::ClipShape(Shape* shape, GroupShape* parent, const ClipRegion& region)
{
    // Text and images are not cut, nor the guide a text follows.
    if (!Clippable(shape) || shape->TestFlag(Shape::UsedByLink))
        return false;
    std::unique_ptr<PathShape> flat(MakeOutputPath(shape, ClipFlattenTolerance, nullptr));
    if (!flat)
        return false;
    const ClipperLib::Paths subject = LineContours(*flat, XForm::Identity, ClipScale);
    if (subject.empty())
        return false;
    const bool area = !unfilled.contains(shape) && shape->IsClosed();
    QList<PathShape*> pieces;
    bool whole = false;
    try
    {
        const PreparedClip& prepared = area ? region.Areas() : region.Lines();
        const PreparedClip::Box box = PreparedClip::BoxOf(subject);
        const PreparedClip::Cover cover = prepared.Classify(box);
        // Wholly inside: the shape keeps its exact outline.
        if (cover == PreparedClip::Cover::Inside)
            return false;
        ClipperLib::Paths near;
        if (cover == PreparedClip::Cover::Partly)
            near = prepared.Around(box);
        qint64 work = 0;
        for (const ClipperLib::Path& contour : subject)
            work += qint64(contour.size());
        for (const ClipperLib::Path& polygon : near)
            work += qint64(polygon.size());
        if (!TakeClipWork(work))
        {
            ++clipsRefused;
            return false;
        }
        ClipperLib::Clipper clipper;
        for (const ClipperLib::Path& contour : subject)
        {
            if (contour.size() >= 2)
                clipper.AddPath(contour, ClipperLib::ptSubject, area);
        }
        if (!near.empty())
        {
            clipper.AddPaths(near, ClipperLib::ptClip, true);
            ClipperLib::PolyTree outside;
            clipper.Execute(ClipperLib::ctDifference, outside, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            whole = outside.Total() == 0;
        }
        if (!whole && !near.empty())
        {
            ClipperLib::PolyTree inside;
            clipper.Execute(ClipperLib::ctIntersection, inside, ClipperLib::pftNonZero,
                            ClipperLib::pftNonZero);
            ClipperLib::Paths kept;
            if (area)
                ClipperLib::ClosedPathsFromPolyTree(inside, kept);
            else
                ClipperLib::OpenPathsFromPolyTree(inside, kept);
            for (const ClipperLib::Path& piece : kept)
            {
                if (PathShape* path = PieceToPath(piece, area))
                    pieces.append(path);
            }
        }
    }
    catch (const std::exception& e)
    {
        if (DebugLogEnabled)
            qDebug() << "SVG import: clipping failed:" << e.what();
        qDeleteAll(pieces);
        return false;
    }
    if (whole)
        return false;

    const qint32 group = colorGroups.GroupOf(shape);
    const bool filed = group >= 0;
    const QColor colour = filed ? QColor(colorGroups.groups.at(group).red, colorGroups.groups.at(group).green,
                                         colorGroups.groups.at(group).blue)
                                : QColor();
    const bool wasUnfilled = unfilled.contains(shape);
    Shape* after = shape;
    for (PathShape* piece : std::as_const(pieces))
    {
        if (filed)
            AddShapeColor(colour, piece);
        if (wasUnfilled)
            unfilled.insert(piece);
        parent->InsertChild(piece, after, false);
        after = piece;
    }
    parent->RemoveChild(shape, false);
    Discard(shape);
    return true;
}
