// The project file: New, Open (and every road that
// opens a file), Close, Save and Save As, the import of other files and the
// recent-project menu.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "app/jobroad/JobRoad.h"

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/projectfile/SnapshotSave.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerDefaults.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "dialogs/kit/NotesDialog.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"

#include "formats/Translator.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace
{
const QString kProduct = QStringLiteral("Kerfwerks");

bool EndsWithKwrk(const QString& name)
{
    return name.endsWith(QLatin1String("kwrk"), Qt::CaseInsensitive);
}

bool IsProjectSuffix(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("kwrk") || suffix == QLatin1String("kwrk2");
}

// The file's folder, "/", its complete base name, "." and "kwrk2".
QString DerivedProjectName(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".kwrk2");
}

// A file that was not opened from a project but names one that exists is
// saved under another name only after asking for it.
bool& DerivedNameTaken()
{
    static bool taken = false;
    return taken;
}
// A document whose file was refused or could not be read gives way to an
// empty one.
void DropUnloadedProject(Project* project)
{
    if (GetCurrentProject() == project)
        SetCurrentProject(nullptr);
    delete project;
}

// The status line of the last save names the document it saved: it goes
// when that document is closed, shown or still queued.
QString& LastSaveMessage()
{
    static QString text;
    return text;
}

void ForgetSaveMessage(DocumentControllerWindow& window)
{
    QString& text = LastSaveMessage();
    if (text.isEmpty())
        return;
    window.WithdrawMessage(text);
    text.clear();
}

// The placement of an import: centred on `position` unless silent, or on
// the work-area centre when "CenterImportedShapes" asks for it.
Shape* TranslateImport(const QString& path, const Point2& position, bool silent, ReadOutcome& outcome)
{
    const AppPrefs* prefs = GetAppPrefs();
    Point2 point = position;
    bool centre = !silent;
    if (prefs && prefs->CenterImportedShapes)
    {
        point = GetAppGlobals().workspace.workAreaSize * 0.5f;
        centre = true;
    }
    return LoadFileAsShape(path, point, centre, &outcome);
}
} // namespace

void DocumentController::ResetPrintAndCutAlignment()
{
    if (ui.actionAlign_Output_to_Targets->isChecked() ||
        ui.actionAlign_Output_to_Targets_no_scaling->isChecked())
    {
        ui.actionAlign_Output_to_Targets->setChecked(false);
        ui.actionAlign_Output_to_Targets_no_scaling->setChecked(false);
        ui.lsLaserStatus->SetPrintAndCut(false, false);
        window.UpdatePrintAndCutTransform();
    }
    window.UpdateModeIndicators();
}

void DocumentController::NewProject()
{
    auto* project = new Project();
    project->SetGeometrySharing(true);
    SetCurrentProject(project);
    project->filePath.clear();
    project->modified = false;
    const AppPrefs* prefs = GetAppPrefs();
    project->hasMirrorState = true;
    project->mirrorX = prefs && prefs->DeviceMirrorX;
    project->mirrorY = prefs && prefs->DeviceMirrorY;
    project->linkTable.clear();
    DerivedNameTaken() = false;

    ResetPrintAndCutAlignment();
    GetVariableTextSettings().Reset();
    ResetLayersToDeviceDefaults();

    window.UpdateUIForProtocol(prefs && prefs->SimpleMode);
    window.RefreshStartFromBox();
    LaserEvent::Send(LaserEvent_DocumentReplaced);
}

bool DocumentController::RefusedDuringRead()
{
    if (!FileReadRunning())
        return false;
    QueueMessage(tr("A file is still being read"), 0);
    return true;
}

bool DocumentController::CloseProject()
{
    if (RefusedDuringRead())
        return false;
    // A save making its text runs under this call: what closes waits for
    // it through WaitForRunningSave.
    if (saveMaking)
    {
        QueueMessage(tr("The design is still being saved"), 0);
        return false;
    }
    // A save still writing finishes first: its failure keeps the document
    // modified, and the prompt below then asks again. An auto-save of this
    // document still making its bytes is dropped.
    autoSaveCancelled = true;
    WaitForSaves();
    ui.ewEdit->CancelTool();
    window.SetTool(1);
    if (Project* project = GetCurrentProject())
    {
        if (project->modified && project->CountShapes() > 0)
        {
            const int answer = ShowWarningChoice(
                tr("Save Project?"),
                tr("Your project has been modified\n\nWould you like to save before closing?"), tr("&Save"),
                tr("&Discard"), tr("&Cancel"), 0, window.Widget());
            if (answer != 0 && answer != 1)
                return false;
            if (answer == 0 && !(SaveProject(false, true) && WaitForSaves()))
                return false;
        }
        window.Selection().Clear();
        GetUndoStack()->Clear();
        ui.ewEdit->ClearBackgroundCapture();
        SetCurrentProject(nullptr);
        // An auto-save copying it lets events in while it writes: its copy
        // still shows the document's images, so the document goes after it.
        if (autoSaveWriting || autoSavePreparing)
            closedDuringAutoSave.append(project);
        else
            ShapeDisposal::DisposeProject(project);
        RemoveRestoreFile();
    }
    GetUndoStack()->Clear();
    // The shapes that counted on the layers are gone with the document.
    window.ClearLayerUsage();
    ForgetSaveMessage(window);
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    // Counted once the shapes freed in the background are gone, without
    // those made after the close (the next document's).
    const quint32 mark = Shape::MarkShapes();
    if (closedDuringAutoSave.isEmpty())
        CountShapesLeftAfterClose(mark);
    else
        closeCountsWaiting.append(mark);
    return true;
}

void DocumentController::CountShapesLeftAfterClose(quint32 mark)
{
    ShapeDisposal::WhenFreed(
        [mark]
        {
            if (const qint32 left = Shape::ShapesLeftFrom(mark); left != 0)
                qDebug() << "Shape count after close (should be zero):" << left;
        });
}

void DocumentController::on_action_New_triggered()
{
    if (WaitForRunningSave([this] { on_action_New_triggered(); }))
        return;
    if (CloseProject())
        NewProject();
}

void DocumentController::on_action_Open_triggered()
{
    if (RefusedDuringRead())
        return;
    QStringList filters = BuildImportFileFilters();
    filters.prepend(tr("%1 Files (%2)").arg(kProduct, QStringLiteral("*.kwrk2 *.kwrk *.spnx ")));
    const AppPrefs* prefs = GetAppPrefs();
    int selected = 0;
    const QStringList files = RunFileDialog(window.Widget(), tr("Open Project"), filters, selected,
                                            prefs ? prefs->LastProjectPath : QString(), FileDialog_Open);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    if (WaitForRunningSave([this, file = files.first()] { OpenProject(file, true, true, false); }))
        return;
    if (CloseProject())
        OpenProject(files.first(), true, true, false);
}

void DocumentController::OpenRecentProject()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    OpenProject(action->data().toString(), true, true, false);
}

void DocumentController::ReportMissingFile(const QString& path)
{
    ShowCriticalMessage(tr("Project not found"), tr("The file '%1' could not be found").arg(path), false, false,
                        window.Widget());
}

void DocumentController::OpenProject(const QString& path, bool remember, bool interactive,
                                     bool switchDeviceSilently)
{
    if (WaitForRunningSave([this, path, remember, interactive, switchDeviceSilently]
                           { OpenProject(path, remember, interactive, switchDeviceSilently); }))
        return;
    if (RefusedDuringRead() || !CloseProject())
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        NewProject();
        ReportMissingFile(path);
        return;
    }

    importCancelled = false;
    ResetPrintAndCutAlignment();
    GetVariableTextSettings().Reset();
    ResetLayersToDeviceDefaults();
    auto* project = new Project();
    project->SetGeometrySharing(true);
    SetCurrentProject(project);
    DerivedNameTaken() = false;
    AppPrefs* prefs = GetAppPrefs();

    if (!IsProjectSuffix(path))
    {
        const Point2 bed = GetAppGlobals().workspace.bedSize * 0.5f;
        if (ImportFile(path, bed, false, false))
        {
            if (remember)
            {
                project->filePath = DerivedProjectName(path);
                DerivedNameTaken() = QFileInfo::exists(project->filePath);
                if (prefs)
                    prefs->LastImportPath = QFileInfo(path).absolutePath();
            }
            else
            {
                project->filePath.clear();
            }
        }
    }
    else
    {
        project->filePath = path;
        QString fileVersion;
        QString fileDevice;
        ProjectFileIO(*project).PeekHeader(&file, fileVersion, fileDevice);
        bool goOn = true;
        const AppVersion version(fileVersion);
        if (version.valid && version > AppVersion::Current())
        {
            goOn = ShowWarningMessage(tr("Project created with newer version"),
                                      tr("This file was saved with a newer version of %1 (%2).\nIt may not "
                                         "load correctly and resaving "
                                         "it could cause data loss.\nContinue?")
                                          .arg(kProduct, fileVersion),
                                      true, false, window.Widget());
        }
        file.seek(0);

        const DeviceRecord* current = GetCurrentDevice();
        if (current && !fileDevice.isEmpty() && fileDevice != current->displayName)
        {
            const int index =
                ui.cbDeviceList->findText(fileDevice, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
            {
                const bool yes = switchDeviceSilently ||
                                 ShowQuestionMessage(tr("Switch devices?"),
                                                     tr("This file was created for the device called "
                                                        "%1\nWould you like to switch to that device?")
                                                         .arg(fileDevice),
                                                     true, true, window.Widget());
                if (yes)
                    ui.cbDeviceList->setCurrentIndex(index);
            }
        }

        if (!goOn)
        {
            DropUnloadedProject(project);
            NewProject();
        }
        else
        {
            QElapsedTimer timer;
            timer.start();
            QByteArray drawnMeanwhile;
            Project* read = ReadProjectFile(project, file, drawnMeanwhile);
            if (!read)
            {
                GiveWayAfterFailedRead(project);
            }
            else
            {
                project = read;
                const qint64 ms = timer.elapsed();
                qDebug().noquote() << QStringLiteral("Import: %1 msecs").arg(ms);
                project->modified = false;
                if (remember && prefs)
                    prefs->LastProjectPath = QFileInfo(path).absolutePath();
                if (!project->loadMessages.isEmpty())
                {
                    QString text;
                    for (const QString& line : std::as_const(project->loadMessages))
                        text += line + QLatin1Char('\n');
                    ShowWarningMessage(tr("Project file warnings:"), text.trimmed(), false, false,
                                       window.Widget());
                    project->loadMessages.clear();
                }
                else
                {
                    QueueMessage(tr("Project loaded in %1 milliseconds").arg(ms), 0);
                }
                project->PostLoadFixups();
                // Drawn under the view's mirroring already: on top of the
                // file's shapes, one step that Undo takes off again.
                if (!drawnMeanwhile.isEmpty())
                {
                    PasteShapeList(drawnMeanwhile, false, false, Point2(), Point2());
                    QueueMessage(tr("The shapes drawn while the file was read lie on top of it"), 0);
                }
                Protocol* driver = GetCurrentProtocol();
                if (project->rotaryMismatch && GetCurrentDevice() && driver &&
                    driver->RotaryChangeNeedsReset())
                {
                    ShowWarningMessage(
                        tr("Controller Reset Required"),
                        tr("The loaded project changed the state of your rotary.\nSince you are "
                           "using a Ruida controller, you will have to reset the controller for "
                           "this configuration to take effect."),
                        false, false, window.Widget());
                }
            }
        }
    }

    file.close();
    // A drawing whose read the user cancelled is no recent file.
    if (remember && prefs && !importCancelled)
    {
        prefs->AddRecentFile(path);
        UpdateRecentProjectsMenu();
    }
    window.RefreshStartFromBox();
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    LaserEvent::Send(LaserEvent_Repaint);
    window.UpdateUIForProtocol(prefs && prefs->SimpleMode);
    Project* opened = GetCurrentProject();
    if (interactive && opened && opened->showNotesOnLoad)
    {
        NotesDialog notes(window.Widget());
        window.RunModalDialog(&notes);
    }
}

Project* DocumentController::ReadProjectFile(Project* placeholder, QFile& file, QByteArray& drawnMeanwhile)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!projectReadsOnWorker || !app || QThread::currentThread() != app->thread())
        return ProjectFileIO(*placeholder).Load(&file) ? placeholder : nullptr;

    // The worker reads into a document of its own; the window keeps the
    // empty one meanwhile. A save of it asks for a name: it must not replace
    // the file being read.
    auto* loaded = new Project();
    loaded->SetGeometrySharing(true);
    loaded->filePath = std::exchange(placeholder->filePath, QString());
    loaded->deferGlobals = true;
    // The window shows the empty document while it takes input.
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    ReadProgress progress;
    loaded->readPermille = &progress.permille;
    loaded->readStop = &progress.stop;
    bool read = false;
    // Bar codes and texts evaluate their variable text as they are read;
    // the Variable Text panel may change the window's settings meanwhile.
    // The file's own settings come with the other global effects.
    VariableTextSettings variables = GetVariableTextSettings();
    const bool ended = RunFileReadOnWorker(QFileInfo(file.fileName()).fileName(), progress,
                                           [loaded, &file, &read, &variables]
                                           {
                                               const ScopedThreadProject reading(loaded);
                                               const ScopedVariableTextCopy evaluating(&variables);
                                               read = ProjectFileIO(*loaded).Load(&file);
                                           });
    loaded->readPermille = nullptr;
    loaded->readStop = nullptr;
    loaded->deferGlobals = false;
    if (!ended || loaded->readStopped || !read)
    {
        // Nothing of the file reached the program's state.
        importCancelled = !ended || loaded->readStopped;
        delete loaded;
        return nullptr;
    }

    // The placeholder goes as a close would take it; what the user drew on
    // it meanwhile comes back as a paste once the file's shapes are in.
    ui.ewEdit->CancelTool();
    window.Selection().Clear();
    drawnMeanwhile.clear();
    if (placeholder->FirstShape())
    {
        QList<Shape*> drawn;
        for (Shape* shape = placeholder->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            drawn.append(shape);
        QBuffer buffer(&drawnMeanwhile);
        buffer.open(QIODevice::WriteOnly);
        ProjectFileIO(*placeholder).WriteShapes(&buffer, drawn);
    }
    GetUndoStack()->Clear();
    SetCurrentProject(nullptr);
    if (autoSaveWriting || autoSavePreparing)
        closedDuringAutoSave.append(placeholder);
    else
        delete placeholder;
    // With no document the layers count nothing; the file's shapes count
    // from here.
    window.ClearLayerUsage();
    SetCurrentProject(loaded);
    ProjectFileIO(*loaded).ApplyDeferredGlobals();
    // Read, not edited: the title must not show it changed.
    loaded->modified = false;
    // Panels that showed the placeholder's shapes let go of them before any
    // box of the read lets events in.
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    return loaded;
}

void DocumentController::GiveWayAfterFailedRead(Project* placeholder)
{
    // What the user drew during a read stays; an untouched document gives
    // way to a new one, as after any failed read.
    if (GetCurrentProject() == placeholder && placeholder->FirstShape())
    {
        const AppPrefs* prefs = GetAppPrefs();
        placeholder->filePath.clear();
        placeholder->hasMirrorState = true;
        placeholder->mirrorX = prefs && prefs->DeviceMirrorX;
        placeholder->mirrorY = prefs && prefs->DeviceMirrorY;
        DerivedNameTaken() = false;
        return;
    }
    DropUnloadedProject(placeholder);
    NewProject();
}

bool DocumentController::ImportFile(const QString& path, const Point2& position, bool asUndoStep, bool silent)
{
    importCancelled = false;
    if (RefusedDuringRead())
        return false;
    Project* project = GetCurrentProject();
    if (!project)
        return false;
    if (IsProjectSuffix(path) && project->CountShapes() == 0 && !silent)
    {
        const int answer = ShowWarningChoice(
            tr("Import %1 Project?").arg(kProduct),
            tr("You are about to import the vectors from another %1 project into your\nempty project. This "
               "will "
               "lose the cut settings and import ONLY the shapes.\nDid you mean to 'Open' the project file "
               "instead?")
                .arg(kProduct),
            tr("&Open"), tr("&Import"), tr("&Cancel"), 0, nullptr);
        if (answer == 0)
        {
            OpenProject(path, true, true, false);
            return true;
        }
        if (answer != 1)
            return true;
    }

    // Translating touches nothing of the document (it may run on a worker
    // while events go on); the insertion is the one step that does.
    ReadOutcome outcome = ReadOutcome::Read;
    Shape* shape = TranslateImport(path, position, silent, outcome);
    importCancelled = outcome == ReadOutcome::Cancelled;
    if (!shape)
        return false;
    // A reader's message box let events in: the document read for may have
    // gone meanwhile.
    if (GetCurrentProject() != project)
    {
        delete shape;
        return false;
    }
    InsertImportedShape(shape, tr("Import ") + QFileInfo(path).baseName(), asUndoStep);
    return true;
}

void DocumentController::InsertImportedShape(Shape* shape, const QString& stepName, bool asUndoStep)
{
    Project* project = GetCurrentProject();
    if (!project || !shape)
    {
        delete shape;
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    const bool isGroup = shape->GetType() == ShapeType_Group;
    // A big import goes in in parts with the window's events between them,
    // so that no part holds the window long; the user's input waits for the
    // finished step. Meanwhile the read counts as running: what would run
    // into it waits or is refused, auto-save included.
    std::optional<ReadInsertionHold> hold;
    if (asUndoStep && isGroup && static_cast<GroupShape*>(shape)->ChildCount() >= importInPartsFrom &&
        !FileReadRunning())
        hold.emplace();
    const QScopedValueRollback<bool> inserting(insertingImport, insertingImport || hold.has_value());
    // False when the document went meanwhile (nothing of the import is in
    // it yet); `changed` tells whether anything else changed the design.
    auto turn = [&hold, project](bool* changed = nullptr)
    {
        if (!hold)
            return true;
        const quint32 revision = Shape::LayoutRevision();
        ReadInsertionHold::GiveEventsTurn();
        if (changed)
            *changed = Shape::LayoutRevision() != revision;
        return GetCurrentProject() == project;
    };
    // What the read's end left waiting goes first.
    if (!turn())
    {
        delete shape;
        return;
    }
    // Only the new shapes: the others are in the pools already. Before the
    // ungroup, while the group still holds what its read prepared.
    project->ShareNewGeometry(shape);
    if (!turn())
    {
        delete shape;
        return;
    }
    const bool ungroup = isGroup && (!asUndoStep || !(prefs && prefs->GroupImportedShapes));
    // A read on a worker left its children where an ungroup puts them:
    // they come in as they are, with what they worked out of their geometry.
    QList<Shape*> children;
    // The read worked out the bounds of the group it made, which are those
    // of its children united in order: what the selection of them has.
    std::optional<Rect2> childrenBounds;
    if (ungroup && !shape->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
        childrenBounds = shape->bounds;
    if (ungroup)
        children = static_cast<GroupShape*>(shape)->TakeChildrenInPlace();
    if (!children.isEmpty())
    {
        delete shape;
        shape = nullptr;
    }
    if (!turn())
    {
        qDeleteAll(children);
        delete shape;
        return;
    }
    if (asUndoStep)
    {
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        const bool select = prefs && prefs->SelectImportedShapes;
        if (shape)
        {
            stack->Push(new UndoImportShape(shape, stepName, nullptr));
            if (select)
                stack->Push(new UndoChangeSelection(shape));
            if (ungroup)
                stack->Push(new UndoUngroupShapes({shape}, select));
        }
        else
        {
            stack->Push(new UndoImportShape(children, stepName, nullptr));
            bool changed = false;
            // The step holds the shapes now, whatever comes meanwhile; a
            // document gone meanwhile took them with it.
            const bool kept = turn(&changed);
            if (select && kept)
            {
                // As an ungroup selects: virtual arrays stay out, and so do
                // shapes an event took out of the document meanwhile.
                QList<Shape*> selected = children;
                selected.removeIf(
                    [&](const Shape* s) {
                        return s->GetType() == ShapeType_VirtualArray ||
                               (changed && !project->IsLinkedAtTopLevel(s));
                    });
                stack->Push(childrenBounds && !changed && selected.size() == children.size()
                                ? new UndoChangeSelection(selected, *childrenBounds)
                                : new UndoChangeSelection(selected));
                turn();
            }
        }
        // One Undo takes the whole import back, under the import's name.
        stack->SetGroupName(stepName);
        stack->EndGroup();
    }
    else if (shape)
    {
        project->AppendShape(shape, true);
        if (isGroup)
        {
            // Made and dropped again: a fresh document keeps no undo step.
            const UndoUngroupShapes ungrouped({shape}, true);
        }
        window.Selection().Clear();
        LaserEvent::Send(LaserEvent_SelectionChanged);
    }
    else
    {
        for (Shape* child : std::as_const(children))
            project->AppendShape(child, true);
        window.Selection().Clear();
        LaserEvent::Send(LaserEvent_SelectionChanged);
    }
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void DocumentController::ImportFile(const QString& path)
{
    ImportFile(path, ViewCenter(), true, false);
}

void DocumentController::on_actionImport_triggered()
{
    if (RefusedDuringRead())
        return;
    const QStringList filters = BuildImportFileFilters();
    AppPrefs* prefs = GetAppPrefs();
    int selected = 0;
    const QStringList files = RunFileDialog(window.Widget(), tr("Import a file"), filters, selected,
                                            prefs ? prefs->LastImportPath : QString(), FileDialog_OpenMany);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    if (prefs)
        prefs->LastImportPath = QFileInfo(files.first()).absolutePath();
    // Each file is its own step, centred where the user looks now.
    const Point2 centre = ViewCenter();
    for (const QString& file : files)
    {
        // A cancel stops the files after it too.
        if (!file.isEmpty() && !ImportFile(file, centre, true, false) && importCancelled)
            break;
    }
}

void DocumentController::on_action_Save_triggered()
{
    if (GetCurrentProject())
        SaveProject(false);
}

void DocumentController::on_actionSave_As_triggered()
{
    if (GetCurrentProject())
        SaveProject(true);
}

bool DocumentController::SaveProject(bool saveAs)
{
    return SaveProject(saveAs, false);
}

bool DocumentController::SaveProject(bool saveAs, bool withoutInput)
{
    Project* project = GetCurrentProject();
    if (!project)
        return false;
    // Asked for while a save makes its text: it follows that one, with
    // whatever the user changed meanwhile.
    if (saveMaking)
    {
        saveAgain = saveAs || saveAgain.value_or(false);
        QueueMessage(tr("The design is still being saved"), 0);
        return false;
    }
    ui.ewEdit->setFocus(Qt::OtherFocusReason);
    AppPrefs* prefs = GetAppPrefs();

    // Opened from another file whose project name is taken: ask first.
    if (!saveAs && DerivedNameTaken())
        saveAs = true;
    if (saveAs || project->filePath.isEmpty())
    {
        QString folder = DocumentsFolder();
        QString baseName;
        const QString& current = project->filePath;
        if (!current.isEmpty() && current != QLatin1String("<untitled>"))
        {
            const QFileInfo info(current);
            folder = info.absolutePath();
            baseName = info.completeBaseName();
        }
        else if (prefs && !prefs->LastProjectPath.isEmpty())
        {
            folder = prefs->LastProjectPath;
        }
        const QStringList filters = {tr("%1 Legacy Project (*.%2)").arg(kProduct, QStringLiteral("kwrk")),
                                     tr("%1 Project (*.%2)").arg(kProduct, QStringLiteral("kwrk2"))};
        int selected = 1;
        if (prefs && prefs->ProjectSaveVersion != 0 && EndsWithKwrk(current))
            selected = 0;
        const QStringList files = RunFileDialog(window.Widget(), tr("Save Project"), filters, selected,
                                                folder, FileDialog_Save, baseName);
        if (files.isEmpty() || files.first().isEmpty())
            return false;
        // The dialog let events in: the document may have gone meanwhile.
        if (GetCurrentProject() != project || saveMaking)
            return false;
        project->filePath = files.first();
    }

    const QString path = project->filePath;
    window.StopAutoSaveTimer();
    // This save supersedes an auto-save still making its bytes.
    autoSaveCancelled = true;
    if (prefs)
        prefs->LastProjectPath = QFileInfo(path).path();
    const qint32 format =
        QFileInfo(path).suffix().compare(QLatin1String("kwrk2"), Qt::CaseInsensitive) == 0 ? 1 : 0;

    const DeviceRecord* device = GetCurrentDevice();
    const QString deviceName = device ? device->displayName : QString();
    // The box says which step failed and, on a line of its own, why.
    auto failed = [this, path](const SaveResult& why)
    {
        const QString text = why.failedToCreate
                                 ? tr("%1 was unable to create '%2'").arg(kProduct, path)
                                 : tr("%1 encountered an error when saving '%2'").arg(kProduct, path);
        ShowCriticalMessage(tr("Save failed"), TextWithReason(text, why.reason), false, false, window.Widget());
        window.StartAutoSaveTimer();
    };
    // What the worker reports once the file is on disk and synced, or is
    // not: only then does the changed mark leave the title, and only when
    // nothing was changed since the save began.
    auto onDisk = [this, project, path, failed](const SaveResult& result)
    {
        const bool current = GetCurrentProject() == project;
        if (current && project->savesOnTheirWay > 0)
            --project->savesOnTheirWay;
        if (!result.ok)
        {
            qDebug().noquote() << "Save: writing" << path << "failed:" << result.error;
            ++failedSaves;
            if (current)
                project->modified = true;
            LaserEvent::Send(LaserEvent_DocumentReplaced);
            failed(result);
            return;
        }
        AppPrefs* prefs = GetAppPrefs();
        if (current)
            DerivedNameTaken() = false;
        if (prefs)
            prefs->ProjectSaveVersion = EndsWithKwrk(path) ? 0 : 1;
        RemoveRestoreFile();
        window.RestartAutoSaveInterval();
        LastSaveMessage() = tr("Project file saved as %1.").arg(QFileInfo(path).completeBaseName());
        QueueMessage(LastSaveMessage(), -1);
        if (prefs)
        {
            prefs->AddRecentFile(path);
            UpdateRecentProjectsMenu();
        }
        LaserEvent::Send(LaserEvent_DocumentReplaced);
    };

    // As auto-save does: the document is copied at once, as it is now, and
    // the copy is made into the file's text here a slice at a time, events
    // running between the slices (the user's input too, unless someone
    // waits for this save), while the save worker puts the pieces on disk
    // through a temporary file that replaces the target once complete and
    // synced. The old file stays byte for byte unless the whole document
    // reached the disk.
    if (!saveQueue)
        saveQueue = new SaveQueue(this);
    const QPointer<DocumentController> alive(this);
    const QScopedValueRollback<bool> making(saveMaking, true);
    const QScopedValueRollback<bool> quiet(saveWithoutInput, withoutInput);
    window.ShowHighlightMessage(tr("Saving %1...").arg(QFileInfo(path).completeBaseName()), true);
    // The memory for the copy's paths is made on a thread first; the
    // document stays as it is meanwhile: the user's input waits.
    const auto memory = std::make_unique<CopyMemory>(lastSaveShapes > 0 ? lastSaveShapes : project->CountShapes());
    // Shapes freed a moment ago leave the pools first (the copy numbers
    // them), between the same events.
    while (!memory->Ready() || !ShapeDisposal::Settled())
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!alive)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (GetCurrentProject() != project)
    {
        saveMaking = false;
        window.ClearHighlightMessage();
        AfterSaveText();
        return false;
    }
    std::unique_ptr<SnapshotSave> snapshot =
        std::make_unique<SnapshotSave>(*project, format, deviceName, memory.get(), true);
    lastSaveShapes = snapshot->ShapeCount();
    saveShapes = snapshot->ShapeCount();
    // The document keeps the form and device it was saved with; edits from
    // now on mark it again.
    project->formatVersion = format;
    project->deviceName = deviceName;
    project->modified = false;
    ++project->savesOnTheirWay;

    std::unique_ptr<SaveStream> stream = saveQueue->Stream(
        path, {},
        [onDisk](const SaveResult& result)
        {
            // Told already when the writer failed.
            if (!result.cancelled)
                onDisk(result);
        },
        ReplacingFile::Links::Follow, true);
    // The text is made on the shared pool while this thread takes its
    // events (not the user's input while someone waits for this save); a
    // save of more than a second shows how far it is in the status line.
    runningSave = snapshot.get();
    const QString name = QFileInfo(path).completeBaseName();
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto showProgress = [this, &sinceStart, name]
    {
        // Someone waits for this save: after a while it shows how far it is.
        if (saveWithoutInput && !saveProgress && sinceStart.elapsed() >= 500)
            ShowSaveProgress();
        ShowSaveProgressValue();
        if (sinceStart.elapsed() >= saveProgressAfterMs && runningSave)
        {
            const qsizetype total = std::max<qsizetype>(saveShapes, 1);
            const qsizetype done = std::min(runningSave->Written(), total);
            window.ShowStatusText(tr("Saving %1... %2%").arg(name).arg(done * 100 / total));
        }
    };
    QTimer progress;
    progress.setInterval(100);
    connect(&progress, &QTimer::timeout, this, showProgress);
    progress.start();
    // A save that counts as long from its start shows so at once, however
    // soon it ends.
    if (saveProgressAfterMs <= 0)
        showProgress();
    const auto flags = [this, alive]
    {
        return alive && saveWithoutInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    };
    const bool written = snapshot->WriteAside(stream.get(), flags);
    if (!alive)
        return false;
    progress.stop();
    runningSave = nullptr;
    // The thumbnail was drawn from the copy, as the document stood.
    if (GetCurrentProject() == project)
        project->thumbnail = snapshot->Thumbnail();
    const QStringList messages = snapshot->SaveMessages();
    bool handed = false;
    // A disk that failed the write: its reason, before the cancel.
    const SaveResult failure = stream->Failure();
    if (!written)
        stream->Cancel();
    else
        // A disk that failed by now: the worker's report tells it.
        handed = stream->Finish();
    // The copy holds what the document's pictures show: it goes first.
    snapshot->Discard([flags] { QCoreApplication::processEvents(flags()); }, saveSliceMs);
    snapshot.reset();
    if (!alive)
        return false;
    window.ClearHighlightMessage();
    const bool current = GetCurrentProject() == project;
    if (!written)
    {
        if (current)
        {
            --project->savesOnTheirWay;
            project->modified = true;
        }
        LaserEvent::Send(LaserEvent_DocumentReplaced);
        failed(failure);
    }
    else if (!handed)
        saveQueue->Wait();
    else if (current)
    {
        // What the writer had to change is told once per document.
        project->saveMessages = messages;
        if (!messages.isEmpty() && !project->saveMessagesTold)
        {
            project->saveMessagesTold = true;
            ShowWarningMessage(tr("Project file warnings:"), messages.join(QLatin1Char('\n')), false, false,
                               window.Widget());
        }
        LaserEvent::Send(LaserEvent_DocumentReplaced);
    }
    saveMaking = false;
    AfterSaveText();
    return written && handed;
}

qsizetype DocumentController::SaveWrittenShapes() const
{
    return runningSave ? runningSave->Written() : 0;
}

void DocumentController::AfterSaveText()
{
    // What waited for the text runs from the event loop, not from inside
    // the call that made it.
    const QList<std::function<void()>> waiting = std::exchange(afterSave, {});
    for (const std::function<void()>& then : waiting)
        QTimer::singleShot(0, this, then);
    if (const std::optional<bool> again = std::exchange(saveAgain, std::nullopt))
        QTimer::singleShot(0, this,
                           [this, saveAs = *again]
                           {
                               Project* project = GetCurrentProject();
                               if (project && (saveAs || project->modified))
                                   SaveProject(saveAs);
                           });
    if (waiting.isEmpty())
        HideSaveProgress();
}

bool DocumentController::WaitForRunningSave(std::function<void()> then)
{
    if (!saveMaking)
        return false;
    // From now on the save runs without the user's input: someone waits.
    saveWithoutInput = true;
    ShowSaveProgress();
    afterSave.append(std::move(then));
    return true;
}

void DocumentController::ShowSaveProgress()
{
    if (saveProgress || !QCoreApplication::instance())
        return;
    Project* project = GetCurrentProject();
    const QString name = project && !project->filePath.isEmpty() ? QFileInfo(project->filePath).completeBaseName()
                                                                 : tr("<untitled>");
    saveProgress = new QProgressDialog(tr("Saving %1 ...").arg(name), QString(), 0, 1000, window.Widget());
    saveProgress->setObjectName(QStringLiteral("saveProgress"));
    saveProgress->setWindowTitle(tr("Saving Project"));
    // Nothing to cancel: the file is being written.
    saveProgress->setCancelButton(nullptr);
    saveProgress->setWindowModality(Qt::WindowModal);
    saveProgress->setAutoClose(false);
    saveProgress->setAutoReset(false);
    saveProgress->setMinimumDuration(0);
    saveProgress->setAttribute(Qt::WA_DeleteOnClose);
    ShowSaveProgressValue();
    saveProgress->show();
}

void DocumentController::ShowSaveProgressValue()
{
    if (!saveProgress)
        return;
    // The text first, up to nine tenths; the rest is the disk.
    const qsizetype total = std::max<qsizetype>(saveShapes, 1);
    const qsizetype done = runningSave ? runningSave->Written() : saveMaking ? 0 : total;
    const int value = saveMaking ? int(std::min<qsizetype>(done, total) * 900 / total) : 900;
    if (saveProgress->value() != value)
        saveProgress->setValue(value);
}

void DocumentController::HideSaveProgress()
{
    if (saveProgress)
        saveProgress->close();
}

bool DocumentController::WaitForSaves()
{
    if (!saveQueue)
        return true;
    const int before = failedSaves;
    // The disk's part: the window's events go on meanwhile, not the user's
    // input; a long wait shows the save's progress.
    QElapsedTimer waited;
    waited.start();
    while (saveQueue->Busy())
    {
        if (!saveProgress && waited.elapsed() >= 500)
            ShowSaveProgress();
        ShowSaveProgressValue();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    saveQueue->Wait();
    if (!saveMaking)
        HideSaveProgress();
    return failedSaves == before;
}

void DocumentController::UpdateRecentProjectsMenu()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!recentMenu)
        return;
    if (!prefs || prefs->RecentFiles.isEmpty())
    {
        recentMenu->setEnabled(false);
        return;
    }
    recentMenu->setEnabled(true);
    for (int i = 0; i < recentActions.size(); ++i)
    {
        QAction* action = recentActions[i];
        if (i < prefs->RecentFiles.size())
        {
            const QString& path = prefs->RecentFiles[i];
            QString text = QStringLiteral("%1 | %2").arg(i + 1).arg(path);
            if (i < 9)
                text.prepend(QLatin1Char('&'));
            action->setText(text);
            action->setData(path);
            action->setVisible(true);
        }
        else
        {
            action->setVisible(false);
        }
    }
}

void DocumentController::BuildRecentMenu()
{
    QWidget* parent = window.Widget();
    recentMenu = new QMenu(tr("&Recent Projects", "recent project files menu item name"), parent);
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    recentMenu->setIcon(QIcon(QStringLiteral(":/res/icons/blank.png")));
    ui.menu_File->insertMenu(ui.action_Open, recentMenu);
    for (int i = 0; i < AppPrefs::MaxRecentFiles; ++i)
    {
        auto* action = new QAction(parent);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &DocumentController::OpenRecentProject);
        recentMenu->addAction(action);
        recentActions.append(action);
    }
}
