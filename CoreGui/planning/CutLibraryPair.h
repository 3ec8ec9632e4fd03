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

    QMap<CutLibraryEntry*, quint8> mergeMap;
    QString firstPath;
    QString secondPath;
    std::unique_ptr<CutLibrary> first;
    std::unique_ptr<CutLibrary> second;
    std::unique_ptr<CutLibrary> merged;
};
