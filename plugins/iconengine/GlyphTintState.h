#pragma once

// What every engine of the plug-in shares in one process: the theme, read
// once from the application's properties (or built from the palette), and
// the switches that come with it. GUI thread only.

#include "CoreGui/foundation/KWIconTheme.h"

#include <QString>

struct GlyphTintState
{
    IconTheme storage;
    // Null until the theme is known.
    IconTheme* current = nullptr;
    bool loaded = false;
    bool debug = false;
    bool dpiAware = true;
    QString themeFolder;
    bool versionWritten = false;
};

GlyphTintState& PluginState();

// Icons that are never recoloured (the logos), one text searched for the
// file name.
inline constexpr char kExcludedIcons[] = ":/res/icons/spindlex-square-256.png:/res/icons/kerfwerks-square-256.png";
inline constexpr char kPluginVersion[] = "0.5.1.0";

// Reads the application's "kwIconTheme/..." properties the first time it
// finds an application object; later calls do nothing.
void loadApplicationTheme();
// The current theme's key; 0 while there is none.
quint64 CurrentThemeKey();
