#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>

// The layer swatches: for each of the palette's layers a 128 x 128 picture
// (the palette button's icon) and two 60 x 40 swatches in the layer's
// colour, a plain one and a framed one (a transparent ring inside a
// one-pixel border) that marks the current layer. The layer list and the
// layer settings dialogs show them. GUI thread.

struct LayerSwatch
{
    QImage palette; // 128 x 128
    QImage plain;   // 60 x 40
    QImage framed;  // 60 x 40
};

// One layer's pictures. With `label` the layer's number ("%02d", tool
// layers "T%01d" of index - 29) is written on them in `font` (family Arial,
// 64 pixels), black, or white on dark colours.
LayerSwatch DrawLayerSwatch(const QColor& colour, int index, bool toolLayer, bool label, const QFont& font);

// Rebuilds both lists from the layer records (the built-in palette while
// there are none), with the labels as the preference "ShowPaletteLabels"
// asks (on without preferences), in the font family Arial derived from
// `baseFont`.
void BuildLayerSwatches(const QFont& baseFont);
// The swatch of a layer index, built with the application font on first
// use; a null icon outside the lists.
QIcon LayerSwatchIcon(int index, bool framed);
int LayerSwatchCount();
