#pragma once

// The user's Save of the window's document, timed as a hold of the window
// (bench/WindowHoldBench.h): from the command until the file is complete and
// synced, which it is once it appears (written beside and put in place
// then). Aborts when the save fails or leaves the document modified.

#include "WindowHoldBench.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "app/document/DocumentController.h"

#include <QFileInfo>

#include <cstdlib>

inline WindowHold MeasureWindowSave(DocumentController& documents, Project* doc)
{
    const QString path = doc->filePath;
    bool saved = false;
    const WindowHold hold = MeasureWindowHold(
        [&] { saved = documents.SaveProject(false); },
        [&]
        {
            return !documents.SaveRunning() && doc->savesOnTheirWay == 0 && documents.saveQueue &&
                   !documents.saveQueue->Busy();
        },
        60, [&] { return QFileInfo::exists(path); });
    if (!saved || doc->modified || hold.watchedMs < 0)
        std::abort();
    return hold;
}
