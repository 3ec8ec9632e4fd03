/*
 * Loads two libraries from file and combines them by entry key into a third one made of copies.
 * Merge can run again with another mode, as it starts by dropping its last result. Keys found on
 * one side go in first, then the keys both sides hold, where the mode settles differing settings.
 * mergeMap points at entries of merged, so the two are reset together.
 */
#include "CoreGui/planning/CutLibraryPair.h"

#include "CoreGui/settings/CutLibrary.h"

#include <QSet>

CutLibraryPair::CutLibraryPair() = default;

// Defined here, where CutLibrary is a complete type: unique_ptr cannot delete a type that is only
// forward-declared, as it is in the header.
CutLibraryPair::~CutLibraryPair() = default;

bool CutLibraryPair::Load(const QString& firstFile, const QString& secondFile)
{
    Release();
    first = std::make_unique<CutLibrary>();
    if (!first->Load(firstFile))
        return false;
    firstPath = firstFile;
    second = std::make_unique<CutLibrary>();
    if (!second->Load(secondFile))
        return false;
    secondPath = secondFile;
    return true;
}

void CutLibraryPair::Release()
{
    first.reset();
    second.reset();
    merged.reset();
    mergeMap.clear();
}

void CutLibraryPair::Merge(int mode)
{
    merged.reset();
    mergeMap.clear();
    if (!first || !second)
        return;
    merged = std::make_unique<CutLibrary>();
    QSet<QString> used;
    const QStringList firstKeys = first->Keys();
    // Includes the keys of first that the last loop has not reached yet; without them a suffixed
    // copy could take the key of a later original.
    const QSet<QString> firstKeySet(firstKeys.cbegin(), firstKeys.cend());
    const QStringList secondKeys = second->Keys();

    auto copy = [this](const CutLibraryEntry& entry, quint8 origin)
    { mergeMap.insert(merged->AddEntryCopy(entry), origin); };
    // A suffixed copy takes the first free name of "S", "S2", "S3", ...:
    // a taken key never drops the copy. Every try adds a key that is not
    // yet taken or moves on, so the loop ends within the keys there are.
    auto copySuffixed = [&](const CutLibraryEntry& entry, const QString& suffix, quint8 origin)
    {
        const int limit = int(firstKeySet.size() + used.size()) + 2;
        for (int n = 1; n <= limit; ++n)
        {
            CutLibraryEntry probe;
            probe.material = entry.material + suffix + (n > 1 ? QString::number(n) : QString());
            probe.thickness = entry.thickness;
            probe.description = entry.description;
            probe.noThicknessTitle = entry.noThicknessTitle;
            const QString key = probe.Key();
            if (firstKeySet.contains(key) || used.contains(key))
                continue;
            used.insert(key);
            mergeMap.insert(merged->AddEntry(probe.material, entry.thickness, entry.description,
                                             entry.noThicknessTitle, entry.setting, entry.locked),
                            origin);
            return;
        }
    };

    for (const QString& key : firstKeys)
        if (!second->FindEntry(key))
        {
            copy(*first->FindEntry(key), FromOriginal);
            used.insert(key);
        }
    for (const QString& key : secondKeys)
        if (!first->FindEntry(key))
        {
            copy(*second->FindEntry(key), FromNew);
            used.insert(key);
        }
    for (const QString& key : firstKeys)
    {
        const CutLibraryEntry* o = first->FindEntry(key);
        const CutLibraryEntry* n = second->FindEntry(key);
        if (!n)
            continue;
        used.insert(key);
        // Equal settings give one copy without a conflict flag in any mode. When both entries are
        // locked, the incoming one wins even under KeepOriginal or a rename mode.
        if (o->setting.DiffParams(n->setting).isEmpty())
            copy(*o, FromOriginal);
        else if (mode == KeepNew || (o->locked && n->locked))
            copy(*n, FromNew | Conflict);
        else if (mode == RenameNew)
        {
            copy(*o, FromOriginal);
            copySuffixed(*n, QStringLiteral("_New"), FromNew | Renamed);
        }
        else if (mode == KeepOriginal)
            copy(*o, FromOriginal | Conflict);
        else
        {
            // Reached by RenameOriginal and by a mode outside the enum. With "Oak_Orig" taken, the
            // original becomes "Oak_Orig2".
            copy(*n, FromNew);
            copySuffixed(*o, QStringLiteral("_Orig"), FromOriginal | Renamed);
        }
    }
    merged->modified = false;
}
