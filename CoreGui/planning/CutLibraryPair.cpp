#include "CoreGui/planning/CutLibraryPair.h"

#include "CoreGui/settings/CutLibrary.h"

CutLibraryPair::CutLibraryPair() = default;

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
