#pragma once

#include "CoreGui/foundation/XForm.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <QList>

class GroupShape;
class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;
class Shape;

// Reads SVG text into a new root group of paths in millimetres, y up. This
// reader covers the elements generated symbols use: the root viewport
// (width, height, viewBox), groups, paths (M, L, H, V, C, Z) and texts
// (turned into glyph outlines); other elements are skipped.
//
// Writes shapes as one SVG document whose user unit is the millimetre, the
// y axis flipped by the view box and every element's transform.
class SVGTranslator
{
public:
    SVGTranslator();

    // --- export (SVGExport.cpp) ---
    // The listed shapes (groups walked, arrays by their copies) as paths;
    // false, writing nothing, for an empty list. Write errors of the device
    // are not checked.
    bool Export(const QList<Shape*>& shapes, QIODevice* device);
    // Every path element carries its shape's serial number as "id"; the
    // export numbers the shapes it writes from 1 in `Shape::shapeId`.
    bool writeIds = false;
    // Shapes on fill layers are written as their own elements.
    bool noFillMerge = false;
    qint32 nextId = 1;

    // A "transform" attribute's text: translate, scale, rotate and matrix
    // entries, the last applied first; the identity for an empty text. An
    // unknown entry ends the reading with a debug line.
    static XForm ParseTransform(const QString& text);

    // A new group owned by the caller, or null when the text does not parse
    // or nothing was imported.
    Shape* Import(const char* bytes, qsizetype size);

    // Hands this reader to the bar-code shape, which cannot reach this
    // library by itself. Call once at start-up.
    static void InstallBarCodeImporter();

    // Parse errors go to the debug log instead of a message box.
    bool quiet = false;

private:
    void ReadRoot(QXmlStreamReader& xml);
    void ReadChildren(QXmlStreamReader& xml, GroupShape* parent, int depth);
    void ReadPath(QXmlStreamReader& xml, GroupShape* parent);
    void ReadText(QXmlStreamReader& xml, GroupShape* parent);
    float LengthToMM(const QString& text, bool* ok) const;

    void CollectShapes(Shape* shape, QList<Shape*>& direct, QList<Shape*>& copies);
    void WriteElement(QXmlStreamWriter& xml, Shape* shape);
    void WritePath(QXmlStreamWriter& xml, Shape* shape);
    void WriteStyle(QXmlStreamWriter& xml, Shape* shape);
    void WriteTransform(QXmlStreamWriter& xml, Shape* shape);

    float pixelSize;         // millimetres per SVG user unit without a viewBox
    XForm documentTransform; // user units to millimetres, y flipped
    float exportSx = 1.0f;   // the export's axis flip
    float exportSy = -1.0f;
};

// Fixed notation with 6 decimals, trailing zeros and a final point removed:
// 1.5, 2, -0.25; 0.0000004 gives 0.
QByteArray FormatSvgNumber(float value);
