#pragma once

// The window's document commands: New, Open, Save and Save As, the import
// of other files and the recent-project menu, auto-save and the restore
// offer, the clipboard and drops, the material library's following of the
// device, the File menu's export, print and new-window commands, and the
// settings bundles and support data. The
// window owns it and connects its on_<object>_<signal> slots to the form by
// name. It is the DocumentHooks of the libraries while it lives. GUI thread.

#include "app/document/DocumentWidgets.h"

#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DocumentHooks.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class DocumentControllerWindow;
class Project;
class QFile;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class SaveQueue;
class Shape;
struct DeviceRecord;

class DocumentController : public QObject, public DocumentHooks
{
    Q_OBJECT

public:
    DocumentController(const DocumentWidgets& widgets, DocumentControllerWindow& window, QObject* parent);
    ~DocumentController() override;

    // --- DocumentHooks ---
    void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) override;
    bool AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                    int& value) override;
    void QueueMessage(const QString& text, qint32 code) override;
    Point2 ViewCenter() override;
    void PasteShapeDocument(const QByteArray& document, bool centre, bool useGivenPoint,
                            const Point2& point) override;
    bool CloseDocument(bool prompt) override;
    bool MakeProjectCurrent(Project* project) override;
    void NewProject() override;
    ArtBrowser* ArtLibraryPanel() override;
    void SaveWindowState() override;
    void RestoreDefaultShortcuts() override;
    bool LoadHotkeysFile(const QString& path) override;

    // --- project files ---
    // While a file is read on a worker the window takes input, but what
    // would replace the document or start a second read waits: true, with
    // a status line, when a read runs.
    bool RefusedDuringRead();
    // False when the user cancels or the save fails (or a read runs).
    bool CloseProject();
    // The box Open shows for a path that names no file it can read.
    void ReportMissingFile(const QString& path);
    // Writes the count of the shapes a close left, made before `mark`, to
    // the debug log when it is not zero, once the shapes handed over to be
    // freed are gone.
    static void CountShapesLeftAfterClose(quint32 mark);
    // The project file read into a document of its own on a worker (through
    // the file-read machinery), which then replaces the current one,
    // `placeholder`, with the file's layers, variable text and device
    // options applied; null when the read failed or was cancelled, which
    // changed nothing. The shapes drawn on the placeholder meanwhile come
    // back as a shape list. Off the window thread it reads into the
    // placeholder itself.
    Project* ReadProjectFile(Project* placeholder, QFile& file, QByteArray& drawnMeanwhile);
    // After such a read failed: the placeholder stays if the user drew on
    // it, else a new document replaces it.
    void GiveWayAfterFailedRead(Project* placeholder);
    // True when the file's text was made and handed to the save worker,
    // which puts it on disk and reports afterwards (a failure keeps the
    // document marked as changed). The text is made from a copy of the
    // document taken at once, a slice at a time with the window's events in
    // between; a Save asked for meanwhile follows this one.
    bool SaveProject(bool saveAs);
    // With `withoutInput` the user's input waits meanwhile: someone waits
    // for the save.
    bool SaveProject(bool saveAs, bool withoutInput);
    // A save is making its text (this thread is inside SaveProject).
    bool SaveRunning() const { return saveMaking; }
    // While a save makes its text, `then` runs from the event loop once it
    // has (with the save's progress shown meanwhile) and true is returned:
    // the caller stops and comes back through `then`. False when no save
    // makes its text.
    bool WaitForRunningSave(std::function<void()> then);
    // False only when nothing could be made of the file or the user
    // cancelled its read (`importCancelled`), which leaves the document as
    // it was.
    bool ImportFile(const QString& path, const Point2& position, bool asUndoStep, bool silent);
    // A file added at the view centre as one undo step.
    void ImportFile(const QString& path);
    // Adds a translated file's shape (taken over) to the document: one undo
    // group named `stepName`, or, without `asUndoStep`, directly.
    void InsertImportedShape(Shape* shape, const QString& stepName, bool asUndoStep);
    // The File menu's "Recent Projects" with one hidden entry per recent
    // file the preferences keep, and its refill from them.
    void BuildRecentMenu();
    void UpdateRecentProjectsMenu();
    void ResetPrintAndCutAlignment();
    // Project files and auto-save copies are written on a worker; a second
    // save queues behind the first. Waits for every queued write, with the
    // window's events but not the user's input (and the save's progress
    // when it takes a while), and runs what follows it; false when one of
    // Save's writes failed meanwhile.
    bool WaitForSaves();

    // --- auto-save: "restore.kw" in the settings folder; the auto-save
    // copies this process wrote (only those it may replace or delete) ---
    static QString RestoreFilePath();
    void DoAutoSave();
    void DiscardRestoreFile();
    void RemoveRestoreFile();
    void RunRestoreOffer();

    // --- clipboard and drops. The context menu sets the menu position and
    // the flag that Paste uses it. ---
    void CopySelection();
    void Paste(bool atCursor, bool atMenuPosition);
    void PasteMimeData(const QMimeData* data, const Point2& point, bool pointValid, bool place,
                       Point2& offset);
    void PasteShapeList(const QByteArray& bytes, bool place, bool pointValid, Point2 offset,
                        const Point2& point);
    void ImportUrls(const QMimeData* data, const Point2& point);
    // Paste follows the system clipboard, also when another program
    // fills it.
    void FollowClipboard();
    // The window's drag and drop events.
    void DragEnter(QDragEnterEvent* e);
    void Drop(QDropEvent* e);

    // --- material library ---
    // Once the window is first shown: the current device's library, else
    // the last one used.
    void LoadStartLibrary();
    // Around the user's choice of another device: one load failure report
    // per switch, and the new device's library follows.
    void BeginLibraryDeviceSwitch();
    void FollowDeviceLibrary(DeviceRecord* device);
    void EndLibraryDeviceSwitch();
    // Asks "Save Library?" for a modified library; false keeps the window
    // open (the save failed or was cancelled).
    bool ConfirmLibraryClose();

    // --- members ---
    QString autoSavePath;
    QSet<QString> writtenAutoSaves;
    bool autoSaveFailureShown = false;
    // Why the Documents folder could not be made was told (once a run).
    bool autoSaveFolderShown = false;
    // An auto-save is making its bytes (events run meanwhile); a save or
    // close since it began; documents closed meanwhile, deleted after it;
    // how long it writes between events.
    bool autoSaveWriting = false;
    // The auto-save lets events in while the memory for its copy is made.
    bool autoSavePreparing = false;
    // A big import is going in, in parts with events between them; from
    // how many shapes an import does.
    bool insertingImport = false;
    qint32 importInPartsFrom = 50000;
    // How many paths the last auto-save copied.
    qsizetype autoSavePaths = 0;
    bool autoSaveCancelled = false;
    QList<Project*> closedDuringAutoSave;
    // Closes whose count of the shapes left waits for those documents
    // (Shape::MarkShapes marks).
    QList<quint32> closeCountsWaiting;
    int autoSaveSliceMs = 10;
    SaveQueue* saveQueue = nullptr;
    int failedSaves = 0;
    // A save making its text, and whether the user's input waits meanwhile;
    // a Save asked for meanwhile (Save As when true); what waits for it.
    bool saveMaking = false;
    bool saveWithoutInput = false;
    std::optional<bool> saveAgain;
    QList<std::function<void()>> afterSave;
    QPointer<QProgressDialog> saveProgress;
    // Shapes of the running save's copy; paths of the last one, the memory
    // to make for the next; how long it writes between events.
    qsizetype saveShapes = 0;
    qsizetype savePaths = 0;
    int saveSliceMs = 10;
    ShapeList clipboardShapes{ShapeList::Owning};
    QPoint menuPosition;
    bool pasteAtMenuPosition = false;
    bool importCancelled = false;
    // Project files read on a worker; off, Open reads them on this thread.
    bool projectReadsOnWorker = true;
    QMenu* recentMenu = nullptr;
    QList<QAction*> recentActions;

public slots:
    void on_action_New_triggered();
    void on_action_Open_triggered();
    void on_action_Save_triggered();
    void on_actionSave_As_triggered();
    void on_actionImport_triggered();
    void on_actionExport_triggered();
    void on_actionPrint_triggered();
    void on_actionPrint_Color_triggered();
    void on_actionNew_Window_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionPaste_in_place_triggered();
    void on_actionDuplicate_triggered();
    void on_actionRemove_Backup_Path_triggered();
    void OpenRecentProject();
    // Settings bundles and the support data.
    void on_actionExport_Bundle_triggered();
    void on_actionExport_Vendor_Bundle_triggered();
    void on_actionImport_Bundle_triggered();
    void on_actionGenerate_Support_Data_triggered();

private:
    void AfterSaveText();
    void ShowSaveProgress();
    void ShowSaveProgressValue();
    void HideSaveProgress();

    const DocumentWidgets ui;
    DocumentControllerWindow& window;
};
