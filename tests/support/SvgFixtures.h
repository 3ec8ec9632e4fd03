#pragma once

// Helpers of the SVG import tests: reading a text, walking the result and the
// process-wide tables the import uses.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>

#include <algorithm>
#include <memory>
#include <vector>

// Imports SVG text with a translator of its own (parse errors to the debug
// log); null when nothing was imported.
inline std::unique_ptr<Shape> ImportSvg(const QByteArray& svg)
{
    SVGTranslator reader;
    reader.quiet = true;
    return std::unique_ptr<Shape>(reader.Import(svg.constData(), svg.size()));
}

// A document of 1 mm per user unit around `body`.
inline QByteArray MmSvg(const QByteArray& body, const QByteArray& rootAttributes = QByteArray())
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\" " +
           rootAttributes + ">" + body + "</svg>";
}

// Every non-group shape below `root` (or root itself), depth first.
inline QList<Shape*> Leaves(Shape* root)
{
    QList<Shape*> out;
    if (!root)
        return out;
    std::vector<Shape*> stack{root};
    while (!stack.empty())
    {
        Shape* s = stack.back();
        stack.pop_back();
        if (s->GetType() != ShapeType_Group)
        {
            out.append(s);
            continue;
        }
        QList<Shape*> children;
        for (Shape* child : static_cast<GroupShape*>(s)->Children())
            children.append(child);
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.push_back(children.at(i));
    }
    return out;
}

// The leaves of one kind, in order.
template <typename T> QList<T*> LeavesOf(Shape* root, ShapeType type)
{
    QList<T*> out;
    for (Shape* s : Leaves(root))
    {
        if (s->GetType() == type)
            out.append(static_cast<T*>(s));
    }
    return out;
}

// The colour a reader filed a shape under, as "#rrggbb"; "none" when the
// shape is not filed.
inline QString FiledColour(const Translator& reader, const Shape* shape)
{
    const qint32 g = reader.colorGroups.GroupOf(shape);
    if (g < 0)
        return QStringLiteral("none");
    const ColorGroup& group = reader.colorGroups.groups.at(g);
    return QColor(group.red, group.green, group.blue).name();
}

inline bool Near(float a, float b, float tolerance = 1e-3f)
{
    return std::fabs(a - b) <= tolerance;
}

// Builds the layer tables for a test program that needs them; they stay for
// the whole run.
inline void EnsureLayerTables()
{
    if (!LayerTablesReady())
        InitLayerTables();
}

// The system fonts the text reader looks families up in.
inline void EnsureSystemFonts()
{
    if (GetFontRegistry().systemFonts.isEmpty())
        GetFontRegistry().RegisterSystemFonts();
}

// The box of the pixels with ink (alpha above 0) as left, top, right,
// bottom edges in pixels; false for an image without ink.
inline bool InkBox(const QImage& image, QRectF& box)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), right = -1, top = argb.height(), bottom = -1;
    for (int y = 0; y < argb.height(); ++y)
    {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
        {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right < 0)
        return false;
    box = QRectF(QPointF(left, top), QPointF(right, bottom));
    return true;
}
