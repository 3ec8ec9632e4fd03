#include "formats/Translator.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerPalette.h"
#include "CoreGui/settings/LayerTables.h"

#include <array>

qint32 ColorGroupTable::GroupOf(const Shape* shape) const
{
    return shapeIndex.value(const_cast<Shape*>(shape), -1);
}

qint32 ColorGroupTable::ListedIn(const Shape* shape) const
{
    const auto found = places.constFind(const_cast<Shape*>(shape));
    return found == places.cend() ? -1 : found->group;
}

void ColorGroupTable::Reserve(qsizetype shapes)
{
    shapeIndex.reserve(shapes);
    places.reserve(shapes);
}

void ColorGroupTable::List(Shape* shape, qint32 group)
{
    if (!shape || group < 0 || group >= groups.size())
        return;
    Unlist(shape);
    QList<Shape*>& shapes = groups[group].shapes;
    places.insert(shape, Place{group, shapes.size()});
    shapes.append(shape);
    shapeIndex.insert(shape, group);
}

bool ColorGroupTable::Unlist(Shape* shape)
{
    const auto found = places.find(shape);
    if (found == places.end())
        return false;
    QList<Shape*>& shapes = groups[found->group].shapes;
    const qsizetype at = found->position;
    places.erase(found);
    Shape* last = shapes.takeLast();
    if (last != shape)
    {
        shapes[at] = last;
        places[last].position = at;
    }
    return true;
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
        group.layer = FindNearestPaletteIndex(QColor(rgb), prefs && prefs->MatchToolLayerColors);
        index = qint32(colorGroups.groups.size());
        colorGroups.groups.append(group);
        colorGroups.colorIndex.insert(rgb, index);
    }
    colorGroups.List(shape, index);
    shape->colorGroup = index + 1;
}

void Translator::RemoveShapeColor(const QColor& colour, Shape* shape)
{
    auto found = colorGroups.colorIndex.constFind(colour.rgb());
    if (found != colorGroups.colorIndex.constEnd())
        Unlist(shape, found.value());
    colorGroups.shapeIndex.remove(shape);
}

void Translator::RemoveShape(Shape* shape)
{
    // Wherever the shape is still listed: a shape the reader drops must not
    // stay behind for a later walk of the groups.
    colorGroups.Unlist(shape);
    colorGroups.shapeIndex.remove(shape);
}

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

    int current = LayerColorCount - 1;
    for (ColorGroup& group : colorGroups.groups)
    {
        if (group.layer >= 0)
            continue;
        if (!freeLayers.isEmpty())
        {
            int layer = FindNearestPaletteIndexExcluding(QColor(group.red, group.green, group.blue), taken);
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
    progress->permille.store(int(qBound(0.0, share, 1.0) * 1000.0), std::memory_order_relaxed);
    return !progress->stop.load(std::memory_order_relaxed);
}
