#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

// Colour matching against the layer palette: the colours of the 32 layer
// records (the built-in colours while the layer tables do not exist). The
// file importers put each imported colour on the layer nearest to it; the
// layer list uses the same search.

// Always 32: the 30 colour layers and the two tool layers.
int GetPaletteSize();

// The palette index nearest to `colour` by squared RGB distance among the 30
// colour layers (all 32 with includeToolLayers); ties go to the lower index.
// -1 when the nearest is not closer than 2560, or 15360 with the preference
// "LooseColorMatch" on.
int FindNearestPaletteIndex(const QColor& colour, bool includeToolLayers);

// The same over all 32 entries, passing over every index whose bit
// (1 << index) is set in `excludedMask`.
int FindNearestPaletteIndexExcluding(const QColor& colour, quint32 excludedMask);

// The palette overrides of a "palette.json" file: a JSON array of at most 32
// elements whose element i, when a string holding a hexadecimal RGB number,
// replaces colour i (opaque). The result has one entry per layer, invalid
// where the built-in colour stays, as InitLayerTables takes it. A missing or
// unreadable file, anything but an array, or an array of more than 32
// elements gives no overrides.
QList<QColor> ReadPaletteFile(const QString& path);
