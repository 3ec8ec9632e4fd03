#include "CoreGui/settings/CutLibraryLink.h"

namespace
{
CutLibraryLookup* g_lookup = nullptr;
}

CutLibraryLookup::~CutLibraryLookup()
{
    // A lookup that goes away must not stay installed.
    if (g_lookup == this)
        g_lookup = nullptr;
}

CutLibraryLookup* SetCutLibraryLookup(CutLibraryLookup* lookup)
{
    CutLibraryLookup* previous = g_lookup;
    g_lookup = lookup;
    return previous;
}

CutLibraryLookup* GetCutLibraryLookup()
{
    return g_lookup;
}
