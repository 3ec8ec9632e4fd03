// The document's file commands as far as auto-save, the restore offer, the
// command line, drops and the command port need them: a new document,
// closing with the save prompt, opening a project or another file, saving
// and importing one file. The recent-project menu, the newer-version and
// device-switch questions, the notes shown on opening and the safety copy of
// a save are the job road's.

#include "app/MainWindow.h"

#include "app/EditWindow.h"
#include "app/MainWindowForm.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerDefaults.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace
{
const QString kProduct = QStringLiteral("Kerfwerks");

// Takes the part after the last dot, so "Plate.v2.KWRK2" gives "kwrk2" and a name without a dot
// gives an empty text.
QString LowerSuffix(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// Compares case-sensitively, so it needs the lower-case text that LowerSuffix returns.
bool IsProjectSuffix(const QString& suffix)
{
    return suffix == QLatin1String("kwrk") || suffix == QLatin1String("kwrk2");
}

Project* MakeDocument()
{
    auto* project = new Project();
    project->SetGeometrySharing(true);
    SetCurrentProject(project);
    return project;
}
} // namespace

// Does not ask about unsaved work; that question belongs to CloseProject, which has to run first
// where a document may be open.
void MainWindow::NewProject()
{
    Project* project = MakeDocument();
    project->filePath.clear();
    project->modified = false;
    if (const AppPrefs* prefs = GetAppPrefs())
    {
        project->hasMirrorState = true;
        project->mirrorX = prefs->DeviceMirrorX;
        project->mirrorY = prefs->DeviceMirrorY;
    }
    ResetLayersToDeviceDefaults();
    RefreshStartFromBox();
    // Sent last, so that listeners find the layers and the mirror state already in place.
    LaserEvent::Send(LaserEvent_DocumentReplaced);
}

// False means that the user cancelled or the save failed, and the document is then still open.
// True also covers the case where no document was open. The running tool is cancelled in either
// case, before the question is asked.
bool MainWindow::CloseProject()
{
    ui->ewEdit->CancelTool();
    SetTool(1);
    if (Project* project = GetCurrentProject())
    {
        // A modified document without shapes is dropped without a question.
        if (project->modified && project->CountShapes() > 0)
        {
            const int choice = ShowWarningChoice(
                tr("Save Project?"),
                tr("Your project has been modified\n\nWould you like to save before closing?"), tr("&Save"),
                tr("&Discard"), tr("&Cancel"), 0, this);
            // The choice is the button's position: 0 saves, 1 discards, 2 cancels. Discard matches
            // neither test and falls through to the closing steps.
            if (choice == 2)
                return false;
            if (choice == 0 && !SaveProject(false))
                return false;
        }
        // The selection and the undo steps refer to shapes, so they are emptied while the project
        // still exists. The current pointer is reset before the delete, so that nobody can fetch a
        // project that is being destroyed.
        selectionHolder.Clear();
        GetUndoStack()->Clear();
        ui->ewEdit->ClearBackgroundCapture();
        SetCurrentProject(nullptr);
        delete project;
        RemoveRestoreFile();
    }
    GetUndoStack()->Clear();
    LaserEvent::Send(LaserEvent_SelectionChanged);
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    return true;
}

// Closes the old document first, then either loads a project file or imports another kind of file
// into a fresh document. If the user cancels the closing, nothing changes.
void MainWindow::OpenProject(const QString& path, bool remember, bool interactive, bool switchDeviceSilently)
{
    Q_UNUSED(interactive);
    Q_UNUSED(switchDeviceSilently);
    if (!CloseProject())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        // The old document is already gone here, so an empty one takes its place before the
        // message box is shown.
        NewProject();
        ShowCriticalMessage(tr("Project not found"), tr("The file '%1' could not be found").arg(path));
        return;
    }
    // The defaults are set before Load; in the other order they would replace the cut settings
    // read from the file.
    ResetLayersToDeviceDefaults();
    Project* project = MakeDocument();
    AppPrefs* prefs = GetAppPrefs();

    const QString suffix = LowerSuffix(path);
    if (!IsProjectSuffix(suffix))
    {
        // ImportFile works from the path, so this handle is not needed any longer. The suffix is
        // no project suffix here, so ImportFile cannot ask its open-or-import question and call
        // back into this method.
        file.close();
        const Point2 bed = GetAppGlobals().workspace.bedSize;
        // The point is the middle of the bed: a bed of 400 by 300 gives (200, 150). No undo step
        // is made, because the import is the document's starting content.
        if (ImportFile(path, Point2(bed.x * 0.5f, bed.y * 0.5f), false, false))
        {
            const QFileInfo info(path);
            if (remember)
            {
                // Importing "/jobs/sign.v2.svg" names the document "/jobs/sign.v2.kwrk2", so a
                // later save writes a project beside the source file and not over it. With an
                // empty path, SaveProject asks for a name.
                project->filePath = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                    QStringLiteral(".kwrk2");
                if (prefs)
                    prefs->LastImportPath = info.absolutePath();
            }
            else
                project->filePath.clear();
        }
    }
    else
    {
        project->filePath = path;
        QElapsedTimer timer;
        timer.start();
        if (!project->Load(&file))
        {
            file.close();
            NewProject();
            project = GetCurrentProject();
        }
        else
        {
            qDebug().noquote() << QStringLiteral("Import: %1 msecs").arg(timer.elapsed());
            project->modified = false;
            if (remember && prefs)
                prefs->LastProjectPath = QFileInfo(path).absolutePath();
            if (!project->loadMessages.isEmpty())
            {
                QString text;
                for (const QString& line : std::as_const(project->loadMessages))
                    text += line + QLatin1Char('\n');
                // trimmed takes off the line break after the last message. The list is then
                // cleared, so the same warnings are not shown twice.
                ShowWarningMessage(tr("Project file warnings:"), text.trimmed());
                project->loadMessages.clear();
            }
            project->PostLoadFixups();
        }
    }

    if (remember && prefs)
        prefs->AddRecentFile(path);
    RefreshStartFromBox();
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    LaserEvent::Send(LaserEvent_Repaint);
}

// Returns true only after the file was written. CloseProject relies on this: a cancelled file
// dialog or a failed write keeps the document open.
bool MainWindow::SaveProject(bool saveAs)
{
    Project* project = GetCurrentProject();
    if (!project)
        return false;
    // Moving the focus makes a field that is still being edited finish its input, so the typed
    // value can reach the document before it is written.
    ui->ewEdit->setFocus(Qt::OtherFocusReason);
    AppPrefs* prefs = GetAppPrefs();

    if (saveAs || project->filePath.isEmpty())
    {
        QString folder = DocumentsFolder();
        QString base;
        // The placeholder name counts as no name: the dialog then starts in the last project
        // folder, or in the documents folder if there is none, with an empty file name.
        if (!project->filePath.isEmpty() && project->filePath != QLatin1String("<untitled>"))
        {
            const QFileInfo info(project->filePath);
            folder = info.absolutePath();
            base = info.completeBaseName();
        }
        else if (prefs && !prefs->LastProjectPath.isEmpty())
            folder = prefs->LastProjectPath;
        const QStringList filters{tr("%1 Legacy Project (*.%2)").arg(kProduct, QStringLiteral("kwrk")),
                                  tr("%1 Project (*.%2)").arg(kProduct, QStringLiteral("kwrk2"))};
        int selected = prefs && prefs->ProjectSaveVersion != 0 &&
                               project->filePath.endsWith(QLatin1String("kwrk"), Qt::CaseInsensitive)
                           ? 0
                           : 1;
        const QStringList chosen =
            RunFileDialog(this, tr("Save Project"), filters, selected, folder, FileDialog_Save, base);
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return false;
        project->filePath = chosen.first();
    }

    // Auto-save rests during the write. A failed save starts it again, since the changes are still
    // unsaved.
    StopAutoSaveTimer();
    if (prefs)
        prefs->LastProjectPath = QFileInfo(project->filePath).absolutePath();
    // The suffix alone decides the format: "kwrk2" gives 1, and whatever else the user typed gives
    // 0.
    const qint32 format = LowerSuffix(project->filePath) == QLatin1String("kwrk2") ? 1 : 0;
    const DeviceRecord* device = GetCurrentDevice();
    project->RenderThumbnail();
    // The old file stays whole unless the new one was written completely.
    if (!project->SaveToPath(project->filePath, format, device ? device->displayName : QString()))
    {
        ShowCriticalMessage(tr("Save failed"),
                            tr("%1 encountered an error when saving '%2'").arg(kProduct, project->filePath));
        StartAutoSaveTimer();
        return false;
    }
    if (prefs)
    {
        // "sign.kwrk2" does not end in "kwrk" and gives 1; "sign.kwrk" gives 0.
        prefs->ProjectSaveVersion =
            project->filePath.endsWith(QLatin1String("kwrk"), Qt::CaseInsensitive) ? 0 : 1;
        prefs->AddRecentFile(project->filePath);
    }
    // Reached only after a successful write, so a failed save leaves the restore file in place.
    RemoveRestoreFile();
    autoSaveStartSeconds = clock->EpochSeconds();
    OnProtocolMessage(tr("Project file saved as %1.").arg(QFileInfo(project->filePath).completeBaseName()),
                      -1);
    project->modified = false;
    LaserEvent::Send(LaserEvent_DocumentReplaced);
    return true;
}

// True means that there is no failure to report, not that a shape was added: cancelling the
// question and opening the file as a project also return true.
bool MainWindow::ImportFile(const QString& path, const Point2& position, bool asUndoStep, bool silent)
{
    Project* project = GetCurrentProject();
    if (!project)
        return false;
    const QString suffix = LowerSuffix(path);
    if (IsProjectSuffix(suffix) && project->CountShapes() == 0 && !silent)
    {
        const int choice = ShowWarningChoice(
            tr("Import %1 Project?").arg(kProduct),
            tr("You are about to import the vectors from another %1 project into your\n"
               "empty project. This will lose the cut settings and import ONLY the shapes.\n"
               "Did you mean to 'Open' the project file instead?")
                .arg(kProduct),
            tr("&Open"), tr("&Import"), tr("&Cancel"), 0, nullptr);
        if (choice == 0)
        {
            // OpenProject may delete the current project, which leaves the local pointer stale, so
            // the method returns at once.
            OpenProject(path, true, true, false);
            return true;
        }
        if (choice == 2)
            return true;
    }

    const AppPrefs* prefs = GetAppPrefs();
    Point2 point = position;
    bool centre = !silent;
    // This preference overrides the caller's position, and it centres the shape even for a silent
    // import.
    if (prefs && prefs->CenterImportedShapes)
    {
        const Point2 area = GetAppGlobals().workspace.workAreaSize;
        point = Point2(area.x * 0.5f, area.y * 0.5f);
        centre = true;
    }
    Shape* shape = LoadFileAsShape(path, point, centre);
    if (!shape)
        return false;

    // Without preferences the shape is selected, and a group is taken apart.
    const bool select = !prefs || prefs->SelectImportedShapes;
    const bool ungroup = shape->GetType() == ShapeType_Group && !(prefs && prefs->GroupImportedShapes);
    if (asUndoStep)
    {
        UndoStack* stack = GetUndoStack();
        const QString name = QStringLiteral("Import ") + QFileInfo(path).baseName();
        // The group makes import, selection and ungrouping one step for the user. The import is
        // pushed first, because the other two act on a shape that has to be in the document.
        stack->BeginGroup();
        stack->Push(new UndoImportShape(shape, name, nullptr));
        if (select)
            stack->Push(new UndoChangeSelection(QList<Shape*>{shape}));
        if (ungroup)
            stack->Push(new UndoUngroupShapes(QList<Shape*>{shape}, select));
        stack->SetGroupName(name);
        stack->EndGroup();
    }
    else
    {
        // Into a fresh document: no undo step is left behind.
        project->AppendShape(shape, true);
        if (ungroup)
        {
            // The step is built and deleted at once, so the ungrouping is done without the undo
            // stack keeping it. It is told to select the parts, hence the clearing that follows.
            delete new UndoUngroupShapes(QList<Shape*>{shape}, true);
            selectionHolder.Clear();
        }
    }
    // Comes after the ungrouping, so that the sharing sees the shapes in their final arrangement.
    project->ShareAllGeometry();
    return true;
}
