#pragma once

#include <QColor>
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
