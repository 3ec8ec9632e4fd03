#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <memory>

class CutLibrary;
class CutLibraryEntry;

// The two material libraries a merge works on, loaded side by side, and the
// merge's result. The merge itself fills merged and, for each of its entries,
// the origin flags in mergeMap.
class CutLibraryPair
{
public:
    CutLibraryPair();
    ~CutLibraryPair();
    CutLibraryPair(const CutLibraryPair&) = delete;
    CutLibraryPair& operator=(const CutLibraryPair&) = delete;

    // Releases the pair, then loads both files in order. False at the first
    // file that fails; its library stays in the pair, the second file is not
    // tried when the first failed, and a path is only set once its file
    // loaded.
    bool Load(const QString& firstFile, const QString& secondFile);
    // Deletes the three libraries and empties mergeMap; the paths stay.
    void Release();

    // Origin flags of a merged entry.
    enum Origin : quint8
    {
        FromOriginal = 1,
        FromNew = 2,
        Conflict = 4, // the key was in both with differing settings; this side won
        Renamed = 8,  // a copy under a suffixed material name
    };
    // What happens to a key both libraries hold with differing settings.
    enum MergeMode : qint32
    {
        KeepNew = 0,
        RenameNew = 1,
        KeepOriginal = 2,
        RenameOriginal = 3,
    };
    // Builds merged and mergeMap from first (yours) and second (incoming);
    // nothing without both.
    void Merge(int mode);

    QMap<CutLibraryEntry*, quint8> mergeMap;
    QString firstPath;
    QString secondPath;
    std::unique_ptr<CutLibrary> first;
    std::unique_ptr<CutLibrary> second;
    std::unique_ptr<CutLibrary> merged;
};
