// The font list with n registered families: one rebuild of its rows and
// one paint of every row by its delegate, as the open list draws them. At
// 2000 rows and more the delegate stops drawing names in their own faces.

#include "BenchSupport.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/QKWFontComboBox.h"

#include "support/Python.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <cstdlib>
#include <memory>

namespace
{
// n small fonts "KWBench 0000" .., each its own family, as length-prefixed
// font files.
const char kFontsScript[] = R"PY(
import sys, io, struct
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
n = int(sys.stdin.read())
chars = list(range(0x41, 0x5b)) + list(range(0x61, 0x7b)) + list(range(0x30, 0x3a))
names = [".notdef", "space"] + ["g%04x" % c for c in chars]
def block():
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((0, 700)); pen.lineTo((500, 700)); pen.lineTo((500, 0)); pen.closePath()
    return pen.glyph()
out = sys.stdout.buffer
for i in range(n):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space"}
    cmap.update({c: "g%04x" % c for c in chars})
    fb.setupCharacterMap(cmap)
    glyphs = {g: block() for g in names}
    glyphs["space"] = TTGlyphPen(None).glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (600, 0) for g in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "KWBench %04d" % i, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                ulUnicodeRange1=1, ulCodePageRange1=1)
    fb.setupPost()
    buf = io.BytesIO()
    fb.save(buf)
    data = buf.getvalue()
    out.write(struct.pack("<I", len(data)))
    out.write(data)
)PY";

// SetAppPrefs is given the address of this object, so it has static lifetime and main takes the
// pointer back before returning.
AppPrefs g_prefs;
// A widget must not outlive the QApplication in main, so main destroys it explicitly instead of
// leaving it to static destruction.
std::unique_ptr<QKWFontComboBox> g_combo;
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchSpec spec{"bench_fontlist",
                   "font list rebuild and full row paint, n registered families",
                   {200, 1000, 2000, 3000},
                   [](long n)
                   {
                       QByteArray fonts;
                       QString error;
                       // One Python run makes all n fonts: the count goes in on standard input and
                       // the fonts come back joined in one byte array. This happens in the prepare
                       // step, so generating them is no part of the timed work.
                       if (!RunPython(QString::fromLatin1(kFontsScript), QByteArray::number(qlonglong(n)), fonts,
                                      error))
                       {
                           std::fprintf(stderr, "%s\n", qPrintable(error));
                           std::abort();
                       }
                       qsizetype at = 0;
                       // Each turn takes one record, a four-byte length and then that many bytes
                       // of font. The loop ends when fewer than four bytes are left, so empty
                       // output registers nothing.
                       while (at + 4 <= fonts.size())
                       {
                           // Lowest byte first, to match the "<I" the script packs with: bytes 10
                           // 02 00 00 in hex give 0x210, or 528. The quint8 casts keep a byte of
                           // 0x80 or more from being sign-extended into the higher bits.
                           const quint32 size = quint32(quint8(fonts[at])) | quint32(quint8(fonts[at + 1])) << 8 |
                                                quint32(quint8(fonts[at + 2])) << 16 |
                                                quint32(quint8(fonts[at + 3])) << 24;
                           at += 4;
                           // Qt returns -1 for data it cannot load as a font. One missing family
                           // would make the list shorter than the size the row reports, so the run
                           // stops here.
                           if (QFontDatabase::addApplicationFontFromData(fonts.mid(at, size)) < 0)
                               std::abort();
                           at += size;
                       }
                       // The preferences are set before the combo box is built and taken away only
                       // after it is destroyed, so it has them for its whole life.
                       SetAppPrefs(&g_prefs);
                       g_combo = std::make_unique<QKWFontComboBox>();
                   },
                   [](long n)
                   {
                       // Called directly so that the rebuild falls inside the timed work, together
                       // with the painting below.
                       g_combo->_q_updateModel();
                       // Not a test for equality, since the system's own font families may be
                       // listed beside the n registered ones.
                       if (g_combo->count() < n)
                           std::abort();
                       // No view is open to fill in the style option, so the fields are set by
                       // hand from the combo box.
                       QStyleOptionViewItem option;
                       option.font = g_combo->font();
                       option.palette = g_combo->palette();
                       option.state = QStyle::State_Enabled;
                       option.direction = Qt::LeftToRight;
                       QAbstractItemDelegate* delegate = g_combo->itemDelegate();
                       QAbstractItemModel* model = g_combo->model();
                       // The first row's height serves for all rows. The minimum of 12 keeps the
                       // image valid if the hint has no usable height, because a painter cannot
                       // draw on a null image.
                       const QSize row = delegate->sizeHint(option, model->index(0, 0));
                       QImage image(400, qMax(row.height(), 12), QImage::Format_RGB32);
                       QPainter painter(&image);
                       // Runs over all rows of the model, which can be more than n. Each row is
                       // painted over the one before at the same place and the image is never
                       // cleared: the cost of painting is wanted, not the picture.
                       for (int i = 0; i < model->rowCount(); ++i)
                       {
                           option.rect = QRect(0, 0, image.width(), image.height());
                           delegate->paint(&painter, option, model->index(i, 0));
                       }
                   }};
    const int code = BenchMain(argc, argv, spec);
    // The widget goes first, while both the application and the preferences still exist; only then
    // is the pointer to the preferences cleared.
    g_combo.reset();
    SetAppPrefs(nullptr);
    return code;
}
