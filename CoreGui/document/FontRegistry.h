#pragma once

#include "CoreGui/foundation/KWFont.h"

#include <QList>
#include <QMap>
#include <QString>

class ShxFontFileList;

// Every usable font of both kinds, looked up by name: the SHX fonts loaded
// from the SHX folder and the system's scalable families. One instance per
// process (GetFontRegistry); GUI thread only.
//
// Keys are basenames lower-cased; a system font and an SHX font may share
// one. Every name argument is lower-cased before use. The toolkit names a
// family that several foundries make with its foundry ("Nimbus Sans [urw]");
// such a system font is also found by its bare family name (the first
// foundry listed), and a name with a foundry that this system lists without
// one by the family.
class FontRegistry
{
public:
    // Stores the font under its key in its kind's map (replacing an earlier
    // one) and appends a copy to the ordered list.
    void Insert(const KWFont& font);
    // The system font of that name, else the SHX one, else a default font.
    KWFont Find(const QString& name) const;
    KWFont FindShx(const QString& name) const;
    KWFont FindSystem(const QString& name) const;
    bool Contains(const QString& name) const;
    bool ContainsShx(const QString& name) const;
    bool ContainsSystem(const QString& name) const;

    // Empty one kind; the ordered list is refilled with the other kind's
    // fonts in key order.
    void ClearShx();
    void ClearSystem();
    // By basename ignoring case.
    void Sort();
    // Sets or clears the hidden bit of that kind's entry and of the first
    // ordered entry of that kind with the name (ignoring case).
    void HideFont(const QString& name, bool isShx);
    void UnhideFont(const QString& name, bool isShx);

    // Replaces the system fonts by the toolkit's public, smoothly scalable
    // families (hidden ones marked from the preferences), then sorts.
    void RegisterSystemFonts();
    // Adds one SHX font per kept file of the list, in list order.
    void RegisterShxFonts(const ShxFontFileList& files);

    const QList<KWFont>& Fonts() const { return ordered; }
    static QString Key(const QString& name) { return name.toLower(); }
    // The family of a toolkit name: "Nimbus Sans" of "Nimbus Sans [urw]";
    // a name without a foundry as it is.
    static QString FamilyOf(const QString& name);

    QMap<QString, KWFont> shxFonts;
    QMap<QString, KWFont> systemFonts;
    // Bare family key -> key of the system font of its first foundry, for
    // families listed with their foundries.
    QMap<QString, QString> familyKeys;
    QList<KWFont> ordered;

private:
    // The system font a name finds, or null.
    const KWFont* SystemEntry(const QString& name) const;
    void SetHidden(const QString& name, bool isShx, bool hidden);
};

FontRegistry& GetFontRegistry();
