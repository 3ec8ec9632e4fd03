#pragma once

#include <QString>

class CutSetting;
// A material-library entry. Defined by the material library; this layer only
// passes pointers to it around.
class CutLibraryEntry;

// How the settings records reach the current material library, which lives in
// a higher layer. The library installs one lookup; without one every link is
// simply not found.
class CutLibraryLookup
{
public:
    virtual ~CutLibraryLookup();

    // The entry stored under a link path, or null.
    virtual CutLibraryEntry* FindEntry(const QString& linkPath) const = 0;
    // The full settings an entry holds; null when it holds none.
    virtual CutSetting* EntrySetting(CutLibraryEntry* entry) const = 0;
};

// Installs the lookup (not owned); null removes it. Returns the previous one.
CutLibraryLookup* SetCutLibraryLookup(CutLibraryLookup* lookup);
CutLibraryLookup* GetCutLibraryLookup();
