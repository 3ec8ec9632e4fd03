/*
 * Gives file readers their shared bookkeeping: which shapes were drawn in which colour, which cut
 * layer each colour ends on, and which shapes hold numbers beyond a float's range. While reading,
 * shapes are filed by colour in a table that keeps raw pointers and, for each shape, its position
 * in its group's list, so that moves and removals need no search. A shape must therefore leave the
 * table before it is deleted, as DropUnheldShapes sees to. AssignColorLayers then walks the
 * finished groups and writes the layers into the shapes. Progress and the stop request pass
 * through two atomics shared with the watching thread.
 */
#include "formats/Translator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerPalette.h"
#include "CoreGui/settings/LayerTables.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
// From this many children a group's are judged on several threads.
constexpr size_t kSpreadJudging = 16384;

bool Finite(float v)
{
    return std::isfinite(v);
}

bool FiniteTransform(const XForm& xf)
{
    return Finite(xf.m11) && Finite(xf.m12) && Finite(xf.m21) && Finite(xf.m22) && Finite(xf.dx) && Finite(xf.dy);
}

// Every point a path's bounds are made of is a vertex or handle under the
// world transform, or a midpoint of such points: when all of those are well
// inside a float's range, so are the bounds, and no curve is flattened.
bool PointsWellHeld(const PathShape* path)
{
    // A float ends near 3.4e38, so at 1e37 the sums and differences of a few such values still
    // stay finite. A NaN fails the comparison too and sends the path on to the full bounds check.
    constexpr float reach = 1e37f;
    const XForm w = path->GetWorldTransform();
    auto held = [](const Point2& p) { return std::fabs(p.x) <= reach && std::fabs(p.y) <= reach; };
    for (const PathVertex& v : path->verts.list)
    {
        if (!held(w.Map(v.Pos())) || !held(w.Map(v.OutHandle())) || !held(w.Map(v.InHandle())))
            return false;
    }
    return true;
}

// Every value a path keeps, the handles of its lines too.
bool ValuesFinite(const PathShape* path)
{
    for (const PathVertex& v : path->verts.list)
    {
        if (!Finite(v.x) || !Finite(v.y) || !Finite(v.outX) || !Finite(v.outY) || !Finite(v.inX) || !Finite(v.inY))
            return false;
    }
    return true;
}

// A group is judged by its children; a text by its placement and height,
// so that no glyph needs laying out here.
bool Held(Shape* shape)
{
    if (!FiniteTransform(shape->transform))
        return false;
    const ShapeType type = shape->GetType();
    // True here speaks only for the group's own transform; GeometryHeld and DropUnheldShapes both
    // go on to visit the children themselves.
    if (type == ShapeType_Group)
        return true;
    if (type == ShapeType_Text)
    {
        const XForm world = shape->GetWorldTransform();
        // The larger sum bounds how far the matrix can stretch a unit square along one axis. With
        // a world scale of 1e30 and a height of 1e10 each number is finite, but their product 1e40
        // is not, and the text is refused.
        const float reach =
            std::max(std::fabs(world.m11) + std::fabs(world.m21), std::fabs(world.m12) + std::fabs(world.m22));
        const float h = static_cast<TextShape*>(shape)->H;
        return FiniteTransform(world) && Finite(h) && Finite(reach) && Finite(h * reach);
    }
    if (type == ShapeType_Path)
    {
        const auto* path = static_cast<const PathShape*>(shape);
        // This comes before the quick test because a line's handles may be left out of the bounds,
        // so a bad one could otherwise go unnoticed.
        if (!ValuesFinite(path))
            return false;
        if (PointsWellHeld(path))
            return true;
    }
    // Reached by paths with far points and by the remaining shape types. The far edges are tested
    // as well: x and width of 3e38 are both finite, but their sum overflows.
    const Rect2& box = shape->GetBounds();
    return Finite(box.x) && Finite(box.y) && Finite(box.width) && Finite(box.height) && Finite(box.x + box.width) &&
           Finite(box.y + box.height);
}
} // namespace

void Translator::NoteNumbersTooLarge(qint64 line)
{
    if (m_tooLargeNoted)
        return;
    m_tooLargeNoted = true;
    warnings.append(QStringLiteral("Entities with numbers too large to hold were not imported (the first at line %1)")
                        .arg(line));
}

bool Translator::GeometryHeld(Shape* shape)
{
    if (!shape)
        return true;
    // The list grows while it is walked, so it is read by index; appending may move its storage
    // and would break an iterator. A null shape counts as held.
    QList<Shape*> work{shape};
    for (qsizetype i = 0; i < work.size(); ++i)
    {
        Shape* s = work.at(i);
        if (!Held(s))
            return false;
        if (s->GetType() == ShapeType_Group)
            for (Shape* child : static_cast<GroupShape*>(s)->Children())
                work.append(child);
    }
    return true;
}

// Reads the filing, not the listing: after ColorGroupTable::Unlist this still gives the old group
// while ListedIn gives -1.
qint32 ColorGroupTable::GroupOf(const Shape* shape) const
{
    const auto found = places.constFind(PlaceKey{shape});
    return found == places.cend() ? -1 : found->filed;
}

qint32 ColorGroupTable::ListedIn(const Shape* shape) const
{
    const auto found = places.constFind(PlaceKey{shape});
    return found == places.cend() ? -1 : found->group;
}

QList<const Shape*> ColorGroupTable::Filed() const
{
    QList<const Shape*> filed;
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        if (it->filed >= 0)
            filed.append(it.key().shape);
    return filed;
}

void ColorGroupTable::Reserve(qsizetype shapes)
{
    places.reserve(shapes);
}

void ColorGroupTable::List(Shape* shape, qint32 group)
{
    if (!shape || group < 0 || group >= groups.size())
        return;
    // One look-up for a shape listed nowhere yet, as every new one is.
    const qsizetype before = places.size();
    // The look-up adds a zeroed entry for a new shape, whose group would read as 0, a real group.
    // Only the unchanged table size shows that the entry is an old one. A shape that is filed but
    // listed nowhere has group -1 and skips the move.
    Place* place = &places[PlaceKey{shape}];
    if (places.size() == before && place->group >= 0)
    {
        const Place was = *place;
        QList<Shape*>& from = groups[was.group].shapes;
        // The last shape fills the gap, so nothing else shifts. Taking A out of [A, B, C] leaves
        // [C, B], and C's stored position must change from 2 to 0. If the shape is itself the
        // last, taking it off is enough.
        Shape* last = from.takeLast();
        if (last != shape)
        {
            from[was.position] = last;
            places[PlaceKey{last}].position = was.position;
            // The look-up of the other shape may have moved the entries.
            place = &places[PlaceKey{shape}];
        }
    }
    QList<Shape*>& shapes = groups[group].shapes;
    *place = Place{group, group, shapes.size()};
    shapes.append(shape);
}

bool ColorGroupTable::Unlist(Shape* shape)
{
    const auto found = places.find(PlaceKey{shape});
    if (found == places.end() || found->group < 0)
        return false;
    // The list and position are read before the entry is erased or overwritten, since both come
    // from it.
    QList<Shape*>& shapes = groups[found->group].shapes;
    const qsizetype at = found->position;
    // An entry lives as long as the shape is listed or filed; Unfile keeps the same rule from the
    // other side.
    if (found->filed < 0)
        places.erase(found);
    else
        *found = Place{-1, found->filed, 0};
    Shape* last = shapes.takeLast();
    if (last != shape)
    {
        shapes[at] = last;
        places[PlaceKey{last}].position = at;
    }
    return true;
}

void ColorGroupTable::Unfile(Shape* shape)
{
    const auto found = places.find(PlaceKey{shape});
    if (found == places.end())
        return;
    if (found->group < 0)
        places.erase(found);
    else
        found->filed = -1;
}

Translator::~Translator() = default;

Shape* Translator::Import(const char* bytes, qsizetype size)
{
    Q_UNUSED(bytes);
    Q_UNUSED(size);
    return nullptr;
}

bool Translator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    Q_UNUSED(shapes);
    Q_UNUSED(device);
    return false;
}

void Translator::Unlist(Shape* shape, qint32 group)
{
    // Each shape is listed once, in the group its place names.
    if (group >= 0 && colorGroups.ListedIn(shape) == group)
        colorGroups.Unlist(shape);
}

void Translator::AddShapeColor(const QColor& colour, Shape* shape)
{
    if (!shape)
        return;
    // rgb() drops the alpha, so colours that differ only in transparency share one group.
    const QRgb rgb = colour.rgb();
    auto found = colorGroups.colorIndex.constFind(rgb);
    qint32 index;
    if (found != colorGroups.colorIndex.constEnd())
    {
        index = found.value();
    }
    else
    {
        ColorGroup group;
        group.red = quint8(qRed(rgb));
        group.green = quint8(qGreen(rgb));
        group.blue = quint8(qBlue(rgb));
        const AppPrefs* prefs = GetAppPrefs();
        // This is only a wish: several colours may name the same layer, and AssignColorLayers
        // settles who gets it.
        group.layer = FindNearestPaletteIndex(QColor(rgb), prefs && prefs->MatchToolLayerColors);
        index = qint32(colorGroups.groups.size());
        colorGroups.groups.append(group);
        colorGroups.colorIndex.insert(rgb, index);
    }
    colorGroups.List(shape, index);
    // Stored one higher than the index, so that 0 can mean no colour group; the first colour gives
    // 1.
    shape->colorGroup = index + 1;
}

void Translator::RemoveShapeColor(const QColor& colour, Shape* shape)
{
    auto found = colorGroups.colorIndex.constFind(colour.rgb());
    if (found != colorGroups.colorIndex.constEnd())
        Unlist(shape, found.value());
    colorGroups.Unfile(shape);
}

void Translator::RemoveShape(Shape* shape)
{
    // Wherever the shape is still listed: a shape the reader drops must not
    // stay behind for a later walk of the groups.
    colorGroups.Unlist(shape);
    colorGroups.Unfile(shape);
}

// Works in two passes. Colours whose wished layer is usable and not yet claimed keep it, the
// earliest colour winning; the others then get the nearest free layer. If two colours both wish
// for layer 3, the first takes it and the second must look elsewhere.
void Translator::AssignColorLayers()
{
    const AppPrefs* prefs = GetAppPrefs();
    const bool toolLayers = prefs && prefs->MatchToolLayerColors;
    const int paletteSize = GetPaletteSize();
    const int usable = toolLayers ? paletteSize : LayerColorCount;
    // Taken palette entries; the tool layers never take an imported colour
    // unless the preference allows it.
    quint32 taken = 0;
    for (int i = usable; i < paletteSize; ++i)
        taken |= quint32(1) << i;
    // This array and the 32-bit mask both limit the palette to 32 entries.
    std::array<bool, 32> used{};

    for (ColorGroup& group : colorGroups.groups)
    {
        if (group.layer < 0 || group.layer >= usable || used[size_t(group.layer)])
        {
            group.layer = -1;
            continue;
        }
        used[size_t(group.layer)] = true;
        taken |= quint32(1) << group.layer;
    }

    QList<int> freeLayers;
    for (int i = 0; i < usable; ++i)
    {
        if (!used[size_t(i)])
            freeLayers.append(i);
    }

    // Readers used without the layer tables (generated symbols in tools)
    // leave the shapes without a layer.
    const bool tables = LayerTablesReady();
    auto give = [tables](const ColorGroup& group, int layer)
    {
        for (Shape* shape : group.shapes)
        {
            shape->layer = tables ? GetCutSetting(layer, shape->GetType() == ShapeType_Bitmap) : nullptr;
            shape->colorGroup = 0;
        }
    };

    for (const ColorGroup& group : std::as_const(colorGroups.groups))
    {
        if (group.layer >= 0)
            give(group, group.layer);
    }

    // Changed only by the second pass. If the first pass used up every layer, all remaining
    // colours go to LayerColorCount - 1.
    int current = LayerColorCount - 1;
    for (ColorGroup& group : colorGroups.groups)
    {
        if (group.layer >= 0)
            continue;
        if (!freeLayers.isEmpty())
        {
            int layer = FindNearestPaletteIndexExcluding(QColor(group.red, group.green, group.blue), taken);
            // removeOne both checks that the layer is free and claims it. When no nearest layer is
            // found, or it is not in the list, the lowest free one is used.
            if (layer < 0 || !freeLayers.removeOne(layer))
                layer = freeLayers.takeFirst();
            group.layer = layer;
            taken |= quint32(1) << layer;
            current = layer;
            give(group, layer);
        }
        else
        {
            // No layer is left: the colour shares the one given last.
            give(group, current);
        }
    }
}

bool Translator::KeepReading(double share)
{
    if (!progress)
        return true;
    // The share is clamped first, so 0.25 stores 250 and 1.2 stores 1000. Relaxed order is enough
    // because no other data depends on these two values.
    progress->permille.store(int(qBound(0.0, share, 1.0) * 1000.0), std::memory_order_relaxed);
    return !progress->stop.load(std::memory_order_relaxed);
}

// Walks the tree group by group, judging the children of each; `root` itself is not judged.
// Children are copied out first, as removing one changes the list being read.
void Translator::DropUnheldShapes(GroupShape* root)
{
    if (!root)
        return;
    qint64 dropped = 0;
    QList<GroupShape*> groups{root};
    std::vector<Shape*> children;
    // Held as char because the threads write neighbouring elements at once; a vector of bool packs
    // them into shared words, which would be a data race.
    std::vector<char> held;
    for (qsizetype g = 0; g < groups.size(); ++g)
    {
        children.clear();
        for (Shape* child : groups.at(g)->Children())
            children.push_back(child);
        // Each child is judged on its own: the many children of a big
        // drawing's group are judged side by side.
        held.assign(children.size(), 0);
        AppPrefs* prefs = GetAppPrefs();
        ThreadFanOut::RunBlocks(ThreadFanOut::PartsFor(children.size(), kSpreadJudging), children.size(),
                                [&](size_t, size_t begin, size_t end)
                                {
                                    const ScopedThreadPrefs scope(prefs);
                                    for (size_t i = begin; i < end; ++i)
                                        held[i] = Held(children[i]) ? 1 : 0;
                                });
        QList<Shape*> far;
        for (size_t i = 0; i < children.size(); ++i)
        {
            Shape* child = children[i];
            // An unheld group is not queued: it goes with all its contents, so its children need
            // no judging.
            if (!held[i])
                far.append(child);
            else if (child->GetType() == ShapeType_Group)
                groups.append(static_cast<GroupShape*>(child));
        }
        for (Shape* shape : std::as_const(far))
        {
            groups.at(g)->RemoveChild(shape, false);
            // The whole subtree leaves the colour table before the delete below; otherwise
            // AssignColorLayers would write through dangling pointers.
            QList<Shape*> unfiled{shape};
            for (qsizetype i = 0; i < unfiled.size(); ++i)
            {
                RemoveShape(unfiled.at(i));
                if (unfiled.at(i)->GetType() == ShapeType_Group)
                    for (Shape* inner : static_cast<GroupShape*>(unfiled.at(i))->Children())
                        unfiled.append(inner);
            }
            delete shape;
            // Counts removed subtrees, so a dropped group with ten children adds one to the number
            // in the warning.
            ++dropped;
        }
    }
    if (dropped == 0)
        return;
    root->InvalidateGeometry();
    warnings.append(QStringLiteral("%1 shapes with numbers too large to hold were not imported").arg(dropped));
}
