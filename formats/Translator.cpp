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
    if (group < 0 || group >= colorGroups.groups.size())
        return;
    // Shapes are mostly withdrawn right after they were filed: look from the end.
    QList<Shape*>& shapes = colorGroups.groups[group].shapes;
    for (qsizetype i = shapes.size() - 1; i >= 0; --i)
    {
        if (shapes.at(i) == shape)
            shapes.removeAt(i);
    }
}

void Translator::AddShapeColor(const QColor& colour, Shape* shape)
{
    if (!shape)
        return;
    const qint32 previous = colorGroups.GroupOf(shape);
    if (previous >= 0)
        Unlist(shape, previous);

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
    colorGroups.groups[index].shapes.append(shape);
    colorGroups.shapeIndex.insert(shape, index);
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
    auto found = colorGroups.shapeIndex.find(shape);
    if (found == colorGroups.shapeIndex.end())
        return;
    Unlist(shape, found.value());
    colorGroups.shapeIndex.erase(found);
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
