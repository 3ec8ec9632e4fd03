#pragma once

// The fonts the text tests run with: the DejaVu files of fonts-dejavu-core
// registered with the application, and "SLF-OPF Test", a single-line
// family whose every glyph is a solid block (made with python3 fontTools),
// so that "drawn in its own face" shows as ink. Checks read rows and pixel
// colours, never glyph shapes.

#include "CoreGui/document/FontRegistry.h"
#include "support/Python.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace TextTestFonts
{
inline const char* BlockFontScript()
{
    return R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
family = sys.argv[1]
chars = list(range(0x21, 0x7f))
names = [".notdef", "space"] + ["g%04x" % c for c in chars]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
cmap = {0x20: "space"}
cmap.update({c: "g%04x" % c for c in chars})
fb.setupCharacterMap(cmap)
def block():
    pen = TTGlyphPen(None)
    pen.moveTo((0, -200)); pen.lineTo((0, 800)); pen.lineTo((600, 800)); pen.lineTo((600, -200)); pen.closePath()
    return pen.glyph()
glyphs = {n: block() for n in names}
glyphs["space"] = TTGlyphPen(None).glyph()
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({n: (600, 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": family, "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
            ulUnicodeRange1=1, ulCodePageRange1=1)
fb.setupPost()
fb.save(sys.stdout.buffer)
)PY";
}

inline const QString& SingleLineFamily()
{
    static const QString name = QStringLiteral("SLF-OPF Test");
    return name;
}

// A block font of `family` made by the foundry `vendor` (the font's four
// letter vendor id, which fontconfig gives as its foundry).
inline bool MakeBlockFont(const QString& family, const QString& vendor, QByteArray& font, QString& error)
{
    const QString script = QString::fromLatin1(BlockFontScript())
                               .replace(QStringLiteral("sys.argv[1]"), QStringLiteral("\"%1\"").arg(family))
                               .replace(QStringLiteral("ulCodePageRange1=1)"),
                                        QStringLiteral("ulCodePageRange1=1, achVendID=\"%1\")").arg(vendor));
    return RunPython(script, QByteArray(), font, error);
}

// Registers the fonts once and rebuilds the font registry; the error says
// what failed.
inline bool Register(QString& error)
{
    static bool done = false;
    if (done)
        return true;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"})
    {
        const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(file);
        if (QFontDatabase::addApplicationFont(path) < 0)
        {
            error = QStringLiteral("cannot register %1 (fonts-dejavu-core)").arg(path);
            return false;
        }
    }
    QByteArray font;
    const QString script = QString::fromLatin1(BlockFontScript()).replace(
        QStringLiteral("sys.argv[1]"), QStringLiteral("\"%1\"").arg(SingleLineFamily()));
    if (!RunPython(script, QByteArray(), font, error))
        return false;
    if (QFontDatabase::addApplicationFontFromData(font) < 0)
    {
        error = QStringLiteral("the single-line test font was not accepted");
        return false;
    }
    emit qGuiApp->fontDatabaseChanged();
    GetFontRegistry().RegisterSystemFonts();
    done = true;
    return true;
}
} // namespace TextTestFonts
