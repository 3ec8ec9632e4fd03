/*
 * Paints the swatches as images and keeps them as icons in two lists that share one index, the
 * layer number. LayerSwatchIcon fills the lists on first use; after that they change only when
 * BuildLayerSwatches is called again. Icons handed out earlier keep their old pictures, so users
 * must fetch them anew after a rebuild.
 */
#include "widgets/LayerSwatches.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QApplication>
#include <QPainter>

namespace
{
struct SwatchLists
{
    QList<QIcon> plain;
    QList<QIcon> framed;
};

SwatchLists& Lists()
{
    static SwatchLists lists;
    return lists;
}

// Clears the ring inside the border: three rows at the top and the bottom,
// two columns at each side.
QImage Framed(const QImage& plain)
{
    // A copy, so the plain swatch stays untouched.
    QImage framed = plain.copy();
    const int w = framed.width();
    const int h = framed.height();
    const QRgb clear = qRgba(0, 0, 0, 0);
    // At 60 x 40 this clears rows 1 to 3 and 36 to 38, and the loop below columns 1, 2, 57 and 58;
    // the outermost pixels keep the colour.
    for (int y : {1, 2, 3, h - 4, h - 3, h - 2})
        for (int x = 1; x <= w - 2; ++x)
            framed.setPixel(x, y, clear);
    for (int y = 1; y <= h - 2; ++y)
        for (int x : {1, 2, w - 3, w - 2})
            framed.setPixel(x, y, clear);
    return framed;
}
} // namespace

LayerSwatch DrawLayerSwatch(const QColor& colour, int index, bool toolLayer, bool label, const QFont& font)
{
    LayerSwatch swatch;
    swatch.palette = QImage(128, 128, QImage::Format_ARGB32);
    swatch.palette.fill(colour);
    swatch.plain = QImage(60, 40, QImage::Format_ARGB32);
    swatch.plain.fill(colour);
    if (label)
    {
        // Weighted brightness: pure green gives 0.6 and black text, pure red 0.3 and white text.
        const float grey = 0.3f * colour.redF() + 0.6f * colour.greenF() + 0.1f * colour.blueF();
        // Index 5 gives "05"; tool layer 31 gives "T2".
        const QString text = toolLayer ? QString::asprintf("T%01d", index - 29) : QString::asprintf("%02d", index);
        {
            // The inner block ends this painter before the picture is used as a source below.
            QPainter painter(&swatch.palette);
            painter.setFont(font);
            painter.setPen(grey <= 0.51f ? Qt::white : Qt::black);
            painter.drawText(24, 84, text);
        }
        QPainter painter(&swatch.plain);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Shrinks the labelled picture to 48 x 48, centred on the swatch: (60 - 48) / 2 = 6 and
        // (40 - 48) / 2 = -4, so four rows are cut off at the top and bottom.
        painter.drawImage(QRect(6, -4, 48, 48), swatch.palette);
    }
    swatch.framed = Framed(swatch.plain);
    return swatch;
}

void BuildLayerSwatches(const QFont& baseFont)
{
    QFont font(baseFont);
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(64);
    const AppPrefs* prefs = GetAppPrefs();
    const bool labels = prefs ? prefs->ShowPaletteLabels : true;
    const QList<QColor> builtIn = DefaultLayerPalette();

    SwatchLists& lists = Lists();
    lists.plain.clear();
    lists.framed.clear();
    for (int k = 0; k < LayerCount; ++k)
    {
        // A layer without a record takes its colour from the built-in palette and counts as a tool
        // layer from LayerColorCount on.
        const LayerRecord* record = LayerTablesReady() ? GetLayerColor(k) : nullptr;
        const QColor colour = record ? record->color : builtIn.value(k);
        const bool tool = record ? record->kind == LayerRecord::Kind_Tool : k >= LayerColorCount;
        const LayerSwatch swatch = DrawLayerSwatch(colour, k, tool, labels, font);
        lists.plain.append(QIcon(QPixmap::fromImage(swatch.plain)));
        lists.framed.append(QIcon(QPixmap::fromImage(swatch.framed)));
    }
}

QIcon LayerSwatchIcon(int index, bool framed)
{
    SwatchLists& lists = Lists();
    // The call fills the same static lists that the reference above names.
    if (lists.plain.isEmpty())
        BuildLayerSwatches(QApplication::font());
    const QList<QIcon>& list = framed ? lists.framed : lists.plain;
    return index >= 0 && index < list.size() ? list.at(index) : QIcon();
}

int LayerSwatchCount()
{
    // Does not build the lists, so it is 0 until something else has.
    return int(Lists().plain.size());
}
