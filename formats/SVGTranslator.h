#pragma once

#include "CoreGui/foundation/XForm.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class GroupShape;
class QXmlStreamReader;
class Shape;

// Reads SVG text into a new root group of paths in millimetres, y up. This
// reader covers the elements generated symbols use: the root viewport
// (width, height, viewBox), groups, paths (M, L, H, V, C, Z) and texts
// (turned into glyph outlines); other elements are skipped.
class SVGTranslator
{
public:
    SVGTranslator();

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

    float pixelSize;         // millimetres per SVG user unit without a viewBox
    XForm documentTransform; // user units to millimetres, y flipped
};
