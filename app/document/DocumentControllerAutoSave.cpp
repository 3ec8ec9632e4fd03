// Auto-save and the restore file: the modified document written at an
// interval to a side copy, "restore.kw" naming the document and its copy,
// both removed by a clean save or close, and the offer at start to reload a
// copy a crash left behind.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/projectfile/SnapshotSave.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/FileCommands.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace
{
// The two lines of "restore.kw"; false when it cannot be read.
bool ReadRestoreFile(QString& documentName, QString& copyPath)
{
    QFile file(DocumentController::RestoreFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    documentName = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n'));
    copyPath = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n'));
    return true;
}

QString SameFile(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}
} // namespace

QString DocumentController::RestoreFilePath()
{
    return SettingsFolder() + QStringLiteral("/restore.kw");
}

void DocumentController::DoAutoSave()
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    if (!project->modified)
    {
        window.RestartAutoSaveInterval();
        return;
    }
    // A save still writing, this one still making its bytes or an import
    // going in (events run meanwhile): this one comes at the next check.
    // So do shapes still being freed: the pools the copy numbers wait for it.
    if (autoSaveWriting || autoSavePreparing || insertingImport || saveMaking || !ShapeDisposal::Settled() ||
        (saveQueue && saveQueue->Busy()))
        return;
    window.StopAutoSaveTimer();

    // The copy's name. A file of that name that this process did not write
    // and that the restore file does not name belongs to the user: the next
    // free numbered name is taken instead. So does a link, even one that
    // leads nowhere.
    QString named;
    QString listedCopy;
    ReadRestoreFile(named, listedCopy);
    auto mayWrite = [&](const QString& path)
    {
        const QString absolute = SameFile(path);
        const QFileInfo entry(absolute);
        return !(entry.exists() || entry.isSymLink()) || writtenAutoSaves.contains(absolute) ||
               (!listedCopy.isEmpty() && SameFile(listedCopy) == absolute);
    };
    auto freeName = [&](const QString& stem)
    {
        QString candidate = stem + QStringLiteral(".kwrk2");
        for (int n = 2; !mayWrite(candidate); ++n)
            candidate = stem + QStringLiteral("_%1.kwrk2").arg(n);
        return SameFile(candidate);
    };
    // The Documents folder of a fresh home may be missing: it is made. One
    // that cannot be made leaves the copy beside the restore file, so that
    // crash recovery still works, and the user is told why once.
    QString folderProblem;
    if (project->filePath.isEmpty())
    {
        if (autoSavePath.isEmpty())
        {
            QString folder = DocumentsFolder();
            QString reason;
            if (!MakeFolder(folder, &reason))
            {
                const QString kept = SettingsFolder();
                folderProblem = tr("Auto-save cannot make the folder %1 (%2): the copy is kept in %3")
                                    .arg(folder, reason, kept);
                qDebug().noquote() << folderProblem;
                folder = kept;
            }
            autoSavePath = freeName(
                folder +
                QStringLiteral("/AutoSave_%1").arg(QString::number(QCoreApplication::applicationPid(), 16)));
        }
    }
    else
    {
        const QFileInfo info(project->filePath);
        autoSavePath = freeName(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                QStringLiteral("_backup"));
    }

    if (DebugLogEnabled)
        qDebug() << "DoAutoSave:" << autoSavePath;
    window.ShowHighlightMessage(tr("Auto-save in progress..."), false);
    const QPointer<DocumentController> alive(this);
    autoSaveCancelled = false;
    const auto letEventsIn = [] { QCoreApplication::processEvents(); };
    letEventsIn();
    if (!alive)
        return;
    // The memory for the copy's paths is made on a thread while events run
    // (a document closed meanwhile stays until the auto-save ends), so that
    // taking the copy costs no allocation.
    const auto memory =
        std::make_unique<CopyMemory>(autoSavePaths > 0 ? autoSavePaths : qsizetype(project->CountShapes()));
    autoSavePreparing = true;
    while (!memory->Ready())
    {
        letEventsIn();
        if (!alive)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    autoSavePreparing = false;

    // The document is copied at once and the copy becomes bytes here, events
    // running between its pieces so that the window goes on; the files are
    // written on the worker. The copy replaces the previous one only once it
    // is whole; the restore file names it only after that. A save or close
    // meanwhile makes this copy pointless: it is dropped.
    QByteArray bytes;
    bool serialised = false;
    if (!autoSaveCancelled && GetCurrentProject() == project)
    {
        autoSaveWriting = true;
        SnapshotSave save(*project, 1, QString(), memory.get());
        autoSavePaths = save.PathCount();
        serialised = save.Write(bytes, letEventsIn, autoSaveSliceMs);
        save.Discard(letEventsIn, autoSaveSliceMs);
    }
    if (!alive)
        return;
    autoSaveWriting = false;
    for (Project* closed : std::exchange(closedDuringAutoSave, {}))
        ShapeDisposal::DisposeProject(closed);
    for (const quint32 mark : std::exchange(closeCountsWaiting, {}))
        CountShapesLeftAfterClose(mark);
    const bool dropped = autoSaveCancelled || GetCurrentProject() != project;
    const QString copyPath = autoSavePath;
    auto finished = [this, copyPath, folderProblem](bool saved, bool restoreWritten)
    {
        if (saved)
            writtenAutoSaves.insert(copyPath);
        window.ClearHighlightMessage();
        if (saved && restoreWritten)
        {
            autoSaveFailureShown = false;
            if (!folderProblem.isEmpty() && !autoSaveFolderShown)
                window.ShowStatusText(folderProblem);
            autoSaveFolderShown = autoSaveFolderShown || !folderProblem.isEmpty();
        }
        else
        {
            const QString failedPath = saved ? RestoreFilePath() : copyPath;
            qDebug().noquote() << QStringLiteral("Auto-save: cannot write %1").arg(failedPath);
            if (!autoSaveFailureShown)
                window.ShowStatusText(tr("Auto-save failed: %1").arg(failedPath));
            autoSaveFailureShown = true;
        }
    };
    if (dropped)
        window.ClearHighlightMessage();
    else if (!serialised)
        finished(false, false);
    else
    {
        const QByteArray restore =
            (project->filePath.isEmpty() ? QStringLiteral("<untitled>") : project->filePath).toUtf8() + '\n' +
            copyPath.toUtf8() + '\n';
        // The settings folder of a fresh home may not be made yet.
        MakeFolder(SettingsFolder());
        if (!saveQueue)
            saveQueue = new SaveQueue(this);
        // Folders others can write hold the copies: a link put in place of
        // one is replaced, never written through.
        saveQueue->Write({SaveFile{copyPath, std::move(bytes), ReplacingFile::Links::Replace},
                          SaveFile{RestoreFilePath(), restore, ReplacingFile::Links::Replace}},
                         [finished](const SaveResult& result) { finished(result.written > 0, result.ok); });
    }
    window.RestartAutoSaveInterval();
    window.StartAutoSaveTimer();
}

void DocumentController::DiscardRestoreFile()
{
    QFile restore(RestoreFilePath());
    if (restore.exists() && !restore.remove() && DebugLogEnabled)
    {
        qDebug() << "Failed to remove restore file!";
        qDebug() << restore.errorString();
    }
}

void DocumentController::RemoveRestoreFile()
{
    DiscardRestoreFile();
    if (!autoSavePath.isEmpty())
    {
        // Only names this process chose: its own copies.
        QFile::remove(autoSavePath);
        writtenAutoSaves.remove(autoSavePath);
        autoSavePath.clear();
    }
}

void DocumentController::RunRestoreOffer()
{
    if (!QFileInfo::exists(RestoreFilePath()))
        return;
    QString documentName;
    QString copyPath;
    if (!ReadRestoreFile(documentName, copyPath))
        return; // left alone: it may be readable next time
    if (!documentName.isEmpty() && !copyPath.isEmpty() && QFileInfo::exists(copyPath) &&
        ShowQuestionMessage(tr("Restore File Found"),
                            tr("It appears your last project wasn't closed properly, but we have a backup.\n"
                               "Would you like to load it?\nProject: %1")
                                .arg(documentName),
                            true, false, window.Widget()))
    {
        OpenProject(copyPath, false, false, false);
        if (Project* project = GetCurrentProject())
        {
            project->filePath = documentName == QLatin1String("<untitled>") ? QString() : documentName;
            project->modified = true;
            LaserEvent::Send(LaserEvent_DocumentReplaced);
            LaserEvent::Send(LaserEvent_Repaint);
        }
    }
    // The copy stays: it is deleted only as this process's own copy.
    DiscardRestoreFile();
}
