#pragma once

#include <QImage>
#include <QList>

// Small indexed pictures of a rendered job for controller screens. Colours
// are quantised to 4 bits per channel and made opaque; quantised white is
// always index `maximum`.

// Builds an indexed 8-bit image of `source`: the other colours take the
// indices 0, 1, 2, ... in order of first appearance (rows from the top,
// pixels from the left). Once `maximum` colours have an index, later ones
// take the index of the nearest listed colour. `table` gets the colours in
// index order, padded with white up to index maximum - 1, then white at
// `maximum`. Returns how many distinct non-white colours were listed.
int MakePaletteImage(const QImage& source, int maximum, QImage& indexed, QList<QRgb>& table);

// The same image size and table as given: white gets `maximum`, any other
// colour the index of its first occurrence in `table`, and 0 when it is
// not there.
void MapToPalette(const QImage& source, const QList<QRgb>& table, int maximum, QImage& indexed);

// The quantised form of one colour.
QRgb QuantiseColour(QRgb colour);
