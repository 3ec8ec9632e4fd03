// Every action of the main window, triggered once in a window of its own
// with a scripted device: each one reaches the code that carries its
// command, as a recorder of that service sees it (dialogs, message boxes,
// file dialogs, the browser, the undo history, the canvas tool, the
// driver, process starts, printing, the nesting hand-off, the clipboard,
// panels and check marks), or it stands in the short list of actions that
// have no effect on this system, where the debug log says so. The machine
// controls of the Laser panel are walked the same way.

#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"
#include "app/layers/LayerList.h"
#include "app/shell/ProfileManager.h"
#include "app/shell/ShellSeams.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormNames.h"
#include "camera/panel/CameraControlWidget.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoImageSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "formats/svg/Nesting.h"
#include "widgets/QDragTreeWidget.h"

#include "support/DeviceCommandFakes.h"
#include "support/FakeGalvoProtocol.h"
#include "support/PathFixtures.h"
#include "support/RecordingLauncher.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace
{
// The action names of the form, in creation order.
const QStringList& ActionNames()
{
    // KW_FORM_ACTIONS applies the macro to each action of the form and the macro turns the name
    // into a string. A new action therefore shows up here by itself, and everyActionHasARow
    // reports it until a row covers it.
    static const QStringList names{
#define KW_WALK_NAME(name) QStringLiteral(#name),
        KW_FORM_ACTIONS(KW_WALK_NAME)
#undef KW_WALK_NAME
    };
    return names;
}

// What the services did while one action ran.
struct Trace
{
    // Each event is a kind, a colon and a detail, for example "tool:3" or "undo:Cut selection".
    // The rows of the table are written in the same form.
    QStringList events;
    void Add(const QString& event) { events.append(event); }
    // A dialog counts whether the window ran it through the dialog runner
    // or with an event loop of its own.
    bool Has(const QString& prefix) const
    {
        // Both kinds have a prefix of seven characters, so mid(7) leaves the detail. A row that
        // expects "dialog:NotesDialog" is also met by "modal:NotesDialog", and one that expects
        // "status:" text by the same text under "label:".
        QString alias;
        if (prefix.startsWith(QLatin1String("dialog:")))
            alias = QStringLiteral("modal:") + prefix.mid(7);
        // The window's tick may have moved a queued status text onto the
        // status label before the walk looked.
        else if (prefix.startsWith(QLatin1String("status:")))
            alias = QStringLiteral("label:") + prefix.mid(7);
        // A match at the start is enough, so a row can leave out what varies: "driver:JogXY" is
        // met by "driver:JogXY 7 0".
        for (const QString& e : events)
            if (e.startsWith(prefix) || (!alias.isEmpty() && e.startsWith(alias)))
                return true;
        return false;
    }
};

// The driver of the walk: the recording driver with the answers a row asks
// for; it records what the machine controls reach.
struct WalkScript
{
    // A row replaces this with its name= token. The driver copies the name when it is built, so
    // the script must be complete before the device is selected.
    QString name = QStringLiteral("GRBL");
    // These three answers are read from the script at each call, unlike the name and the user
    // origin, which the driver copies in its constructor.
    bool fileStorage = false;
    bool controllerInfo = false;
    bool cylinder = false;
    bool userOrigin = true;
    // One shared instance, because the registry builds the driver without arguments and leaves no
    // other way to hand it the wishes of a row.
    static WalkScript& Get()
    {
        static WalkScript script;
        return script;
    }
};

// What the window asks of the machine is appended to the inherited calls list. Rig::Take copies
// that list and Rig::Compare turns the new entries into "driver:" events.
class WalkDriver : public SteeredDriver
{
public:
    // Name and user origin are fixed here for the life of the driver; a later change of the script
    // does not reach it.
    WalkDriver()
    {
        name = WalkScript::Get().name;
        userOriginPoint = Point2(12.0f, 8.0f);
        userOrigin = WalkScript::Get().userOrigin;
        // Going to the origin is offered exactly when the driver has one, so the noorigin token
        // switches both off.
        goToOrigin = userOrigin;
    }
    // The call is recorded before the failure is returned. The row only has to see that the job
    // got as far as the driver, and the failure keeps any job from counting as started.
    qint32 SendJob(const QByteArray&, bool, bool) override
    {
        calls.append(QStringLiteral("SendJob"));
        return Send_Failed;
    }
    // The same arrangement as SendJob, for the row that stores a file on the machine; it needs the
    // storage token so that SupportsFileStorage says yes.
    qint32 UploadFile(const QByteArray&, bool, bool) override
    {
        calls.append(QStringLiteral("UploadFile"));
        return Send_Failed;
    }
    bool SupportsFileStorage() override { return WalkScript::Get().fileStorage; }
    bool SupportsControllerInfo() override { return WalkScript::Get().controllerInfo; }
    // The fixed text is a successful answer, which lets the command go on to the message box that
    // its row expects.
    bool GetControllerInfo(QString& report) override
    {
        report = QStringLiteral("status ok");
        return true;
    }
    bool SupportsCylinderCorrection() override { return WalkScript::Get().cylinder; }
    // The argument goes into the record as 1 or 0, so the row can ask for "SetCylinderCorrectionOn
    // 1" and not merely for the call.
    bool SetCylinderCorrectionOn(bool on) override
    {
        calls.append(QStringLiteral("SetCylinderCorrectionOn %1").arg(on ? 1 : 0));
        return true;
    }
    // Reports off whatever was set before, so the check box starts unchecked and one click asks
    // for on.
    bool GetCylinderCorrectionOn(bool& on) override
    {
        on = false;
        return true;
    }
    // Pause and Stop report success after recording the call; there is no running job behind them.
    bool Pause() override
    {
        calls.append(QStringLiteral("Pause"));
        return true;
    }
    bool Stop() override
    {
        calls.append(QStringLiteral("Stop"));
        return true;
    }
    // The position is fixed at (100, 100). The call is recorded as well, because the rows that set
    // a target position look for exactly this question to the driver.
    bool GetPositionXY(float& x, float& y) override
    {
        calls.append(QStringLiteral("GetPositionXY"));
        x = 100.0f;
        y = 100.0f;
        return true;
    }
};

// A galvo marker with a focus light.
class WalkGalvo : public FakeGalvoProtocol
{
public:
    bool SupportsFocusLight() override { return true; }
    // The state is part of the record, so the row for the focus button can tell switching on from
    // switching off.
    void SetFocusLight(bool on) override
    {
        calls.append(QStringLiteral("SetFocusLight %1").arg(on ? "on" : "off"));
    }
};

// These are the device type strings under which the two drivers are registered; Arrange passes one
// of them to AddTestDevice.
constexpr char kWalkType[] = "WalkDriver";
constexpr char kWalkGalvoType[] = "WalkGalvo";

void RegisterWalkTypes()
{
    // Guards against registering the same type strings twice in one process.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterWindowTestTypes();
    // The descriptor is created for what its construction does, so the pointer is not kept. The
    // function in it builds a new driver each time, which gives every device its own empty call
    // list.
    new ProtocolDescriptor(QString::fromLatin1(kWalkType), QString(), {DeviceRecord::Connection_None},
                           [] { return new WalkDriver(); });
    new ProtocolDescriptor(QString::fromLatin1(kWalkGalvoType), QString(), {DeviceRecord::Connection_None},
                           [] { return new WalkGalvo(); });
}

// The browser, for every scheme the window opens.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    explicit UrlRecorder(Trace& trace) : m_trace(trace)
    {
        // Qt calls the handler by name, so Open must remain a slot that takes a QUrl. The file
        // scheme is included because opening the preferences folder goes the same way as opening a
        // web page.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // URL handlers belong to the whole process. Left in place, they would point to a destroyed
    // recorder once the Rig is gone.
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public slots:
    // Records the address twice: in full, and as the path alone. A row that cares only about the
    // page can ask for "urlpath:" and leave the host open.
    void Open(const QUrl& url)
    {
        m_trace.Add(QStringLiteral("url:") + url.toString());
        m_trace.Add(QStringLiteral("urlpath:") + url.path());
    }

private:
    // Refers to the trace of the Rig, which is declared before this recorder there and so is
    // destroyed after it.
    Trace& m_trace;
};

// The desktop of the nesting hand-off: the page is recorded, the nested
// file never chosen.
class NestingRecorder : public NestingUi
{
public:
    explicit NestingRecorder(Trace& trace) : m_trace(trace) {}
    void CopyToClipboard(const QString&) override {}
    // Returning true tells the hand-off that the page was opened, so it carries on as it would on
    // a desktop.
    bool OpenUrl(const QUrl& url) override
    {
        m_trace.Add(QStringLiteral("nest:open ") + url.toString());
        return true;
    }
    // Only the title is recorded; the message text is dropped.
    void ShowInfo(const QString& title, const QString&) override
    {
        m_trace.Add(QStringLiteral("nest:info ") + title);
    }
    void ShowWarning(const QString& title, const QString&) override
    {
        m_trace.Add(QStringLiteral("nest:warning ") + title);
    }
    // An empty name is what a cancelled file dialog returns, so the hand-off ends without reading
    // a file.
    QString ChooseFile(const QString&, const QString&, const QString&) override { return QString(); }

private:
    Trace& m_trace;
};

// Debug lines while the action runs.
struct LogRecorder
{
    // Qt takes a plain function as message handler, and a lambda that captures anything cannot be
    // one. The state is therefore static, which also means that only one LogRecorder may exist at
    // a time.
    static inline Trace* trace = nullptr;
    static inline QtMessageHandler previous = nullptr;
    // The handler replaces the current one for the whole process until the destructor runs. Run
    // keeps that span down to the action and its deferred work.
    explicit LogRecorder(Trace& t)
    {
        trace = &t;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text)
            {
                // Messages of all kinds are recorded, warnings included, so an unexpected warning
                // appears in the text of a failed row.
                if (trace)
                    trace->Add(QStringLiteral("log:") + text);
                // Debug lines are recorded but not printed, which keeps the output readable. The
                // other kinds still go to the earlier handler, so a warning is also reported in
                // the usual way.
                if (previous && type != QtDebugMsg)
                    previous(type, context, text);
            });
    }
    // The earlier handler comes back first; only then is the trace pointer cleared, as messages no
    // longer reach the code that uses it.
    ~LogRecorder()
    {
        qInstallMessageHandler(previous);
        trace = nullptr;
    }
};

// The visible state the walk compares before and after an action.
struct Snapshot
{
    // The latest step comes first in both lists, which is why Compare reports the first entry when
    // a list has changed.
    QStringList undo;
    QStringList redo;
    int tool = 0;
    // The complete call list of the driver, not only what is new; Compare skips as many entries as
    // the earlier snapshot had.
    QStringList calls;
    // The number of status texts waiting in the window's queue, which marks where new ones begin.
    int queued = 0;
    QString label;
    QSet<QString> checked;
    // Object names of the dock panels and tool bars that are not hidden, in one set.
    QSet<QString> shown;
    float zoom = 0.0f;
    Point2 centre;
    bool antialiasing = false;
    bool filled = false;
    // Bounds of the selection, or of the whole document when nothing is selected. Compare derives
    // the "moved:" events from the centre.
    Rect2 bounds;
    // Kept only to be compared with the later pointer. After a document was replaced it may point
    // to a deleted project, so it must not be followed.
    Project* project = nullptr;
    QTransform output;
    bool debugDrawing = false;
    bool debugLog = false;
    // The layer being flashed on the canvas, or null. Only a new layer that is not null becomes an
    // event.
    CutSetting* flash = nullptr;
    int clipboardShapes = 0;
    QString cameraStatus;
};
} // namespace

// Each row of Rows() passes through the same steps: a new Rig installs the recorders, Arrange
// prepares the document and the device from the setup tokens, Run triggers the control between two
// snapshots, and the row passes if the trace holds an event that starts with the expected text.
// WithoutEffect() lists the remaining actions, for which the test checks the log line and that
// nothing else happened.
class TestActionWalk : public QObject
{
    Q_OBJECT

    // One window per row, with every recorder in place.
    struct Rig
    {
        // Must stay the first member: the recorders below hold references to it, and members are
        // destroyed in reverse order.
        Trace trace;
        SandboxedWindow w;
        // A shorthand for the window owned by w, so w must be declared before it.
        MainWindow& window;
        RecordingBoxes boxes;
        DialogLog dialogs;
        ScriptedFileDialog files;
        RecordingLauncher launcher;
        UrlRecorder urls{trace};
        NestingRecorder nesting{trace};
        // Set by Run only while the action is under way, so log lines of the set-up do not count.
        std::unique_ptr<LogRecorder> log;
        QTimer modalWatch;
        // Shapes added through the helpers below, without owning them. Arrange uses the list to
        // tell whether the document changed at all.
        QList<Shape*> shapes;

        Rig() : window(*w.window)
        {
            // The window must really be shown: Run asks whether a button is visible, and in a
            // window that was never shown none is.
            window.show();
            // Every dialog the window runs, by class; the help dialog with
            // its page.
            auto record = [this](QDialog& dialog)
            {
                // The class name identifies the dialog, so a row such as "dialog:NotesDialog" does
                // not depend on titles or translations.
                trace.Add(QStringLiteral("dialog:") + QString::fromLatin1(dialog.metaObject()->className()));
                // The help dialog has several pages behind one class, so the index of its current
                // tab is recorded too. The rows for About and for Help and Notes differ just in
                // expecting page 2 and page 1.
                if (auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget")))
                    trace.Add(QStringLiteral("page:%1").arg(tabs->currentIndex()));
                // The dialog is never run. To the caller it looks cancelled, so the command stops
                // there and changes nothing further.
                return int(QDialog::Rejected);
            };
            // The same function serves both routes by which a dialog is opened: the shared dialog
            // log and the window's own runner.
            dialogs.answer = record;
            // A null dialog yields 0, the value of QDialog::Rejected, and leaves no event.
            window.SetDialogRunner([record](QDialog* dialog) { return dialog ? record(*dialog) : 0; });
            // Returning false stands for a cancelled print dialog, so nothing is sent to a
            // printer. The event is recorded before that.
            EditWindow::SetPrintDialogRunner(
                [this](QPrinter&, QWidget*, bool)
                {
                    trace.Add(QStringLiteral("print"));
                    return false;
                });
            // The pointer is stored outside this Rig, so the destructor has to take it back.
            EditCommands::SetNestingUi(&nesting);
            // The flag separates the check at start-up from the one the user asks for. The row
            // expects "update:manual", which an automatic check cannot satisfy.
            GetShellSeams().updateCheck = [this](QWidget*, bool automatic) -> QDialog*
            {
                trace.Add(automatic ? QStringLiteral("update:automatic") : QStringLiteral("update:manual"));
                return nullptr;
            };
            // Menus and dialogs run with an event loop of their own are
            // recorded and closed.
            modalWatch.setInterval(5);
            // trigger() does not return while a menu or dialog runs its own event loop, and Run
            // would be stuck inside it. The timer still fires in that inner loop, so it can record
            // the window and close it.
            QObject::connect(&modalWatch, &QTimer::timeout,
                             [this]
                             {
                                 if (QWidget* popup = QApplication::activePopupWidget())
                                 {
                                     // The object names of the entries in menu order, with "-" for
                                     // a separator. A row can give only the first entries, since
                                     // events are matched from their start.
                                     QStringList names;
                                     for (QAction* a : popup->actions())
                                         names.append(a->isSeparator() ? QStringLiteral("-")
                                                                       : a->objectName());
                                     trace.Add(QStringLiteral("menu:") + names.join(QLatin1Char(',')));
                                     // Closing the popup ends its event loop, and the trigger()
                                     // call that opened it can return.
                                     popup->close();
                                 }
                                 // Looked at after the popup in the same tick, because a menu
                                 // opened from a dialog lies on top of it.
                                 if (QWidget* modal = QApplication::activeModalWidget())
                                 {
                                     trace.Add(QStringLiteral("modal:") +
                                               QString::fromLatin1(modal->metaObject()->className()));
                                     // reject() gives a dialog the result of a cancelled one. A
                                     // modal window that is no QDialog has no such result and is
                                     // simply closed.
                                     if (auto* dialog = qobject_cast<QDialog*>(modal))
                                         dialog->reject();
                                     else
                                         modal->close();
                                 }
                             });
            modalWatch.start();
            // Documentation keys open pages named after them.
            QJsonObject docs;
            for (const char* key : {"Home", "Tutorials", "OfflineDocs", "Forum", "Vendor_ILaser",
                                    "Vendor_Carva", "Vendor_Pavo"})
                docs.insert(QString::fromLatin1(key),
                            QStringLiteral("https://docs.test/%1").arg(QLatin1String(key)));
            QFile file(Core_Docs::IndexPath());
            if (file.open(QIODevice::WriteOnly))
                file.write(QJsonDocument(docs).toJson());
            // Closing writes out the buffered text; LoadIndex on the next line opens the file anew
            // and has to find all of it.
            file.close();
            GetCoreDocs().LoadIndex();
            if (AppPrefs* prefs = GetAppPrefs())
            {
                // A known address, which the row for nesting can expect word for word.
                prefs->NestingPageUrl = QStringLiteral("https://nest.test/");
                prefs->CenterImportedShapes = false;
            }
        }
        ~Rig()
        {
            // Stopped first, so the timer cannot fire into a Rig that is half torn down.
            modalWatch.stop();
            log.reset();
            // This hook and the next outlive the Rig. Left set, they would lead the next row into
            // a destroyed recorder or a function that has captured this Rig.
            EditCommands::SetNestingUi(nullptr);
            EditWindow::SetPrintDialogRunner({});
            window.SetDialogRunner({});
            // The row for the debug log turns it on for the whole process. Without this step the
            // next row would start with it on and see no change.
            if (DebugLogEnabled)
                EnableDebugLog(false);
        }

        Project* Doc() const { return GetCurrentProject(); }
        CutSetting* Layer(int index) const { return GetCutSetting(index, false); }

        // Fills in a layer only where the shape has none. Groups and virtual arrays get none of
        // their own, as the shapes inside them carry the layers. The shape is returned so that a
        // caller can select it in the same line.
        template <class S> S* Add(S* shape, int layer = 0)
        {
            if (!shape->layer && shape->GetType() != ShapeType_Group &&
                shape->GetType() != ShapeType_VirtualArray)
                shape->layer = Layer(layer);
            Doc()->AppendShape(shape, true);
            shapes.append(shape);
            return shape;
        }
        // The layer is already given to MakeSquare, so the fallback in Add does not come into play
        // here.
        PathShape* Square(float x, float y, float size, int layer = 0)
        {
            return Add(MakeSquare(x, y, size, Layer(layer)), layer);
        }
        PathShape* Line(const Point2& a, const Point2& b)
        {
            return Add(MakePolyline({a, b}, false, Layer(0)));
        }
        // A bitmap of 20 by 20 grey pixels. It sets its own layer and is appended directly,
        // bypassing Add, so the bookkeeping in shapes is repeated here.
        BitmapShape* Bitmap()
        {
            auto* bitmap = new BitmapShape();
            QImage pixels(20, 20, QImage::Format_Grayscale8);
            pixels.fill(128);
            bitmap->SetImage(pixels, false, false, false);
            bitmap->layer = GetCutSetting(0, true);
            Doc()->AppendShape(bitmap, true);
            shapes.append(bitmap);
            return bitmap;
        }
        // Reads the state and changes nothing, so seen in Run can call it as often as it likes
        // while waiting.
        Snapshot Take() const
        {
            Snapshot s;
            s.undo = GetUndoStack()->GetUndoNames();
            s.redo = GetUndoStack()->GetRedoNames();
            s.tool = window.currentTool;
            // The two kinds of fake driver have separate call lists, so each is tried in turn.
            // With another protocol or none, both casts give null and the list stays empty.
            if (auto* driver = dynamic_cast<RecordingProtocol*>(GetCurrentProtocol()))
                s.calls = driver->calls;
            if (auto* galvo = dynamic_cast<FakeGalvoProtocol*>(GetCurrentProtocol()))
                s.calls = galvo->calls;
            {
                // The message queue is guarded by this mutex, and the braces release it as soon as
                // the size has been read.
                QMutexLocker lock(&window.messageMutex);
                s.queued = int(window.messageQueue.size());
            }
            s.label = window.messageLabel ? window.messageLabel->text() : QString();
            // Actions without an object name are left out, since an event could not say which one
            // it was.
            for (QAction* a : window.findChildren<QAction*>())
                if (a->isCheckable() && a->isChecked() && !a->objectName().isEmpty())
                    s.checked.insert(a->objectName());
            // isHidden asks whether the panel itself was hidden. isVisible would also turn false
            // for a panel that is merely covered by another tab.
            for (QDockWidget* d : window.findChildren<QDockWidget*>())
                if (!d->isHidden())
                    s.shown.insert(d->objectName());
            for (QToolBar* b : window.findChildren<QToolBar*>())
                if (!b->isHidden())
                    s.shown.insert(b->objectName());
            s.zoom = window.ui->ewEdit->Zoom();
            s.centre = window.ui->ewEdit->ViewCentre();
            if (const AppPrefs* prefs = GetAppPrefs())
            {
                s.antialiasing = prefs->Antialiasing;
                s.filled = prefs->FilledView;
            }
            // The document's shapes form a linked list, so they are gathered into a plain list
            // that can be measured.
            QList<Shape*> all;
            if (Project* p = GetCurrentProject())
                for (Shape* shape = p->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
                    all.append(shape);
            // With an empty document the bounds keep their default value, so no bounds are
            // computed for an empty list.
            if (!all.isEmpty())
                s.bounds = GetShapeListBounds(window.selection.IsEmpty() ? all : window.selection.Shapes());
            s.project = GetCurrentProject();
            s.output = window.jobRoad().outputTransform;
            s.debugDrawing = CanvasDebug.drawing;
            s.debugLog = DebugLogEnabled;
            s.flash = window.ui->ewEdit->FlashLayer();
            s.clipboardShapes = int(window.documentController().clipboardShapes.Count());
            // The camera panel may not exist, nor its label; the text then stays empty and gives
            // no event.
            if (window.cameraPanel)
                if (auto* status = window.cameraPanel->findChild<QLabel*>(QStringLiteral("lblStatus")))
                    s.cameraStatus = status->text();
            return s;
        }
        // What changed, as events.
        void Compare(const Snapshot& a, const Snapshot& b, const QByteArray& clipboardBefore)
        {
            // A list that has become empty gives no event. When Undo takes back the only step, the
            // undo names are gone and the step is reported by the "redo:" line below.
            if (b.undo != a.undo && !b.undo.isEmpty())
                trace.Add(QStringLiteral("undo:") + b.undo.first());
            if (b.redo != a.redo && !b.redo.isEmpty())
                trace.Add(QStringLiteral("redo:") + b.redo.first());
            if (b.tool != a.tool)
                trace.Add(QStringLiteral("tool:%1").arg(b.tool));
            // Starts at the length of the earlier list, so calls made during the set-up are not
            // reported.
            for (int i = int(a.calls.size()); i < b.calls.size(); ++i)
                trace.Add(QStringLiteral("driver:") + b.calls.at(i));
            {
                // Reports the texts queued since the first snapshot. If the window has already
                // moved one to its label, the label event below shows it, and Trace::Has accepts
                // either.
                QMutexLocker lock(&window.messageMutex);
                for (int i = a.queued; i < window.messageQueue.size(); ++i)
                    trace.Add(QStringLiteral("status:") + window.messageQueue.at(i).text);
            }
            if (b.label != a.label)
                trace.Add(QStringLiteral("label:") + b.label);
            // Set differences: what is in the later set and not in the earlier was switched on,
            // and the other way round it was switched off.
            for (const QString& name : b.checked - a.checked)
                trace.Add(QStringLiteral("checked:") + name);
            for (const QString& name : a.checked - b.checked)
                trace.Add(QStringLiteral("unchecked:") + name);
            for (const QString& name : b.shown - a.shown)
                trace.Add(QStringLiteral("shown:") + name);
            for (const QString& name : a.shown - b.shown)
                trace.Add(QStringLiteral("hidden:") + name);
            // The margin of one per cent keeps rounding from looking like a zoom. From a zoom of
            // 2.0, a result of 2.01 is no event and 2.2 is "zoom:in".
            if (b.zoom > a.zoom * 1.01f)
                trace.Add(QStringLiteral("zoom:in"));
            if (b.zoom < a.zoom * 0.99f)
                trace.Add(QStringLiteral("zoom:out"));
            // Exact on purpose: here any change of zoom or centre counts, even one too small for
            // the lines above.
            if (b.zoom != a.zoom || b.centre != a.centre)
                trace.Add(QStringLiteral("view:changed"));
            // The first digit is antialiasing and the second is filling, so "viewmode:10" is the
            // smooth wireframe and "viewmode:01" the coarse filled view.
            if (b.antialiasing != a.antialiasing || b.filled != a.filled)
                trace.Add(QStringLiteral("viewmode:%1%2").arg(int(b.antialiasing)).arg(int(b.filled)));
            // Movement is judged by the centre, with 0.01 as the least distance that counts.
            // Docking up is expected as "+y", so y grows upwards here.
            const Point2 ca = a.bounds.Center();
            const Point2 cb = b.bounds.Center();
            if (cb.x < ca.x - 0.01f)
                trace.Add(QStringLiteral("moved:-x"));
            if (cb.x > ca.x + 0.01f)
                trace.Add(QStringLiteral("moved:+x"));
            if (cb.y < ca.y - 0.01f)
                trace.Add(QStringLiteral("moved:-y"));
            if (cb.y > ca.y + 0.01f)
                trace.Add(QStringLiteral("moved:+y"));
            if (b.project != a.project)
                trace.Add(QStringLiteral("document:replaced"));
            if (b.output != a.output)
                trace.Add(QStringLiteral("output:changed"));
            if (b.debugDrawing != a.debugDrawing)
                trace.Add(QStringLiteral("canvasdebug:%1").arg(b.debugDrawing ? "on" : "off"));
            if (b.debugLog != a.debugLog)
                trace.Add(QStringLiteral("debuglog:%1").arg(b.debugLog ? "on" : "off"));
            // The index is that of the layer entry the cut setting belongs to, or -1 when it has
            // none. The end of a flash is not an event.
            if (b.flash != a.flash && b.flash)
                trace.Add(QStringLiteral("flash:layer %1").arg(b.flash->layer ? b.flash->layer->index : -1));
            // A copy may go to the system clipboard or to the window's own list, depending on the
            // preference; a change in either gives the same event.
            if ((QApplication::clipboard()->mimeData() && ClipboardBytes() != clipboardBefore) ||
                b.clipboardShapes != a.clipboardShapes)
                trace.Add(QStringLiteral("clipboard"));
            // These three lists are reported whole, without an earlier count to start from. That
            // works because Arrange empties them just before the action.
            for (const RecordingLauncher::Launch& l : launcher.launches)
                trace.Add(QStringLiteral("launch:") + l.arguments.join(QLatin1Char(' ')));
            for (const RecordingBoxes::Box& box : boxes.boxes)
                trace.Add(QStringLiteral("box:") + box.title);
            for (const FileDialogRequest& request : files.requests)
                trace.Add(QStringLiteral("file:") + request.caption);
            // Not compared with an earlier state: a modeless dialog that is open when the action
            // is over counts as its result.
            if (window.modelessDialog)
                trace.Add(QStringLiteral("modeless:") +
                          QString::fromLatin1(window.modelessDialog->metaObject()->className()));
            if (window.windowClosed)
                trace.Add(QStringLiteral("closed"));
            if (b.cameraStatus != a.cameraStatus)
                trace.Add(QStringLiteral("camera:") + b.cameraStatus);
        }
        static QByteArray ClipboardBytes()
        {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            if (!data)
                return {};
            // Names and contents of all formats in one string, so a copy that changes just the set
            // of formats is noticed as well.
            QByteArray all;
            for (const QString& format : data->formats())
                all += format.toUtf8() + data->data(format);
            return all;
        }
    };

    // Puts the document, the selection, the device and the window into the
    // state a row names.
    static void Arrange(Rig& rig, const QString& setup)
    {
        // The tokens work as a set: their order in the row's text has no influence. What counts is
        // the order of the steps below, since later ones build on the shapes, the selection or the
        // layers made by earlier ones.
        MainWindow& window = rig.window;
        const QStringList tokens = setup.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Compares whole tokens, so "sq" is not found in "sq2" and "array" is not found in
        // "array+sq".
        auto has = [&tokens](const char* t) { return tokens.contains(QString::fromLatin1(t)); };
        // Returns the text after "key=", or an empty string when the token is absent. A value may
        // hold spaces and slashes but no comma, because the setup was split at commas.
        auto value = [&tokens](const char* key)
        {
            const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
            for (const QString& t : tokens)
                if (t.startsWith(prefix))
                    return t.mid(prefix.size());
            return QString();
        };

        // The script is shared by all rows, so it starts again from its defaults; otherwise a name
        // or ability asked for by one row would last into the next.
        WalkScript::Get() = WalkScript();
        if (!value("name").isEmpty())
            WalkScript::Get().name = value("name");
        WalkScript::Get().fileStorage = has("storage");
        WalkScript::Get().controllerInfo = has("info");
        WalkScript::Get().cylinder = has("cylinder");
        WalkScript::Get().userOrigin = !has("noorigin");
        // The system clipboard is not part of the sandboxed window and may still hold what an
        // earlier row copied.
        QApplication::clipboard()->clear();
        if (has("beginner"))
            GetAppPrefs()->SimpleMode = true;
        if (has("cylinder"))
            GetAppPrefs()->ShowCylinderCorrectionOnMain = true;
        // Comes after the script has been filled, because selecting the device builds a driver
        // that copies its name and origin from there.
        if (!has("nodriver"))
        {
            DeviceRecord* device = AddTestDevice(
                QString::fromLatin1(has("galvo") ? kWalkGalvoType : kWalkType), QStringLiteral("Walk"));
            window.m_deviceSwitch->SetDevice(device, QString(), false);
        }
        // An unusual distance that can be recognised in the record: jogging left is expected as
        // "JogXY -7 0" and jogging up as "JogXY 0 7".
        if (has("jog"))
            GetAppGlobals().toolModel.GetSettings().SetJogDistance(7.0f, nullptr);

        // The shapes to be selected, in selection order. Shapes that a token adds without putting
        // them here are in the document but stay unselected.
        QList<Shape*> select;
        if (has("sq"))
            select << rig.Square(10, 10, 20);
        if (has("sq2"))
            select << rig.Square(10, 10, 20) << rig.Square(60, 40, 30);
        if (has("sq3"))
            select << rig.Square(10, 10, 20) << rig.Square(60, 40, 30) << rig.Square(140, 25, 15);
        // The second square is shifted by 10 on each axis, less than the size of 20, so the two
        // really overlap and the boolean commands have work to do.
        if (has("overlap"))
            select << rig.Square(10, 10, 20) << rig.Square(20, 20, 20);
        // The small square lies inside the large one and neither is selected, so Auto Group has to
        // find the pair by itself.
        if (has("nested"))
        {
            rig.Square(10, 10, 60);
            rig.Square(30, 30, 10);
        }
        if (has("shapes"))
        {
            rig.Square(10, 10, 20);
            rig.Square(60, 40, 30);
        }
        // Two identical squares on the same spot, for the search for duplicates.
        if (has("dup"))
        {
            rig.Square(10, 10, 20);
            rig.Square(10, 10, 20);
        }
        // One shape on each of layers 0 and 1, so that both layers are in use and appear in the
        // list; the commands that change all layers or their order need that.
        if (has("twolayers"))
        {
            rig.Square(10, 10, 20, 0);
            rig.Square(60, 40, 30, 1);
        }
        // True rectangle shapes. The squares used elsewhere are paths already and would leave
        // Convert to Path nothing to do.
        if (has("rects"))
        {
            for (int i = 0; i < 2; ++i)
            {
                auto* rect = new RectShape();
                rect->HalfWidth = 10.0f;
                rect->HalfHeight = 5.0f;
                rect->SetTransform(XForm::FromTranslation(Point2(30.0f + 40.0f * i, 30.0f)));
                select << rig.Add(rect);
            }
        }
        if (has("open2"))
        {
            // Ends 0.3 mm apart: within the closing tolerance.
            select << rig.Add(MakePolyline({{0, 0}, {20, 0}, {20, 20}, {0.3f, 0.2f}}, false, rig.Layer(0)));
            // The same outline moved 40 to the right, with the same gap between its ends.
            select << rig.Add(MakePolyline({{40, 0}, {60, 0}, {60, 20}, {40.3f, 0.2f}}, false, rig.Layer(0)));
        }
        // The first line ends at (20, 0), exactly where the second begins, so the two can become
        // one path.
        if (has("joinable"))
        {
            select << rig.Line({0, 0}, {20, 0}) << rig.Line({20, 0}, {20, 20});
        }
        if (has("openline"))
            rig.Line({100, 100}, {120, 110});
        if (has("openfill"))
        {
            // The layer itself is changed to filling before the open shape goes on it: the command
            // looks for open shapes on a layer that fills.
            rig.Layer(2)->SubLayers().first().type = CutType_Fill;
            rig.Add(MakePolyline({{100, 100}, {120, 110}}, false, rig.Layer(2)), 2);
        }
        // Only the large square is selected; the small one inside it is what Select Contained
        // Shapes has to add.
        if (has("container"))
        {
            select << rig.Square(0, 0, 80);
            rig.Square(20, 20, 10);
        }
        if (has("img"))
            select << rig.Bitmap();
        if (has("imgfile"))
        {
            BitmapShape* bitmap = rig.Bitmap();
            // The file lies in the folder of the sandboxed window, which keeps it apart from the
            // user's files.
            const QString path = rig.w.sandbox.Path(QStringLiteral("walk.png"));
            // 24 by 24 pixels, while the shape holds 20 by 20, so reading the file again brings in
            // a different image.
            QImage image(24, 24, QImage::Format_RGB32);
            image.fill(Qt::gray);
            image.save(path);
            bitmap->FileName = path;
            select << bitmap;
        }
        if (has("mask"))
        {
            // Uses the first shape selected so far, so the image must have been added above. For a
            // box of 20 by 20 at (0, 0) the mask is a square of size 10 at (5, 5), well inside the
            // image.
            const Rect2 box = select.isEmpty() ? Rect2(0, 0, 20, 20) : select.first()->GetBounds();
            select << rig.Square(box.x + box.width * 0.25f, box.y + box.height * 0.25f, box.width * 0.5f);
        }
        if (has("cropped"))
        {
            BitmapShape* bitmap = rig.Bitmap();
            const Rect2 box = bitmap->GetBounds();
            // Placed 2 inside the corner of the image and half as wide, so it lies within the
            // picture it crops.
            PathShape* mask = rig.Square(box.x + 2, box.y + 2, box.width * 0.5f);
            // The crop is made by the undo step that the command itself uses, so the image ends up
            // in the same state. The history is then cleared, which leaves the action's own step
            // as the only one to be seen.
            GetUndoStack()->Push(new UndoApplyCropToImage(bitmap, mask));
            GetUndoStack()->Clear();
            select = {bitmap};
        }
        if (has("backuptext"))
        {
            auto* text = new TextShape();
            text->SetText(QStringLiteral("Walk"));
            // The flag and the path belong together: the text counts as converted from a backup
            // only with both. The text owns the path through its smart pointer.
            text->HasBackupPath = true;
            text->BackupPath.reset(MakeSquare(0, 0, 10, rig.Layer(0)));
            select << rig.Add(text);
        }
        if (has("text"))
        {
            auto* text = new TextShape();
            text->SetText(QStringLiteral("Walk"));
            select << rig.Add(text);
        }
        if (has("barcode"))
            select << rig.Add(new BarCodeShape());
        // Added after the square or the text and so selected last, which is the place where Mirror
        // Across Line looks for its axis. It runs below the other shapes, at y = -50.
        if (has("line"))
            select << rig.Line({0, -50}, {200, -50});
        if (has("group"))
        {
            auto* group = new GroupShape();
            // The casts give the list one common element type. The squares become children of the
            // group and are not appended to the document on their own.
            for (Shape* s : {static_cast<Shape*>(MakeSquare(10, 10, 20, rig.Layer(0))),
                             static_cast<Shape*>(MakeSquare(40, 10, 20, rig.Layer(0)))})
                group->AddChild(s, true);
            select << rig.Add(group);
        }
        if (has("twocontours"))
        {
            // Both squares end up in one path. The second is needed only until Append has taken
            // over its outline, and then the smart pointer frees it.
            PathShape* a = MakeSquare(0, 0, 10, rig.Layer(0));
            std::unique_ptr<PathShape> b(MakeSquare(30, 0, 10, rig.Layer(0)));
            a->Append(*b);
            select << rig.Add(a);
        }
        if (has("array") || has("array+sq"))
        {
            // The sources of an array are document shapes; the array does
            // not own them.
            PathShape* member = rig.Square(10, 10, 10);
            auto* array = new ArrayShape();
            array->SetSources({member});
            // Three copies in one row, 5 apart. Regenerate is called after sources and grid have
            // been set, since it builds the copies from them.
            array->grid.numCols = 3;
            array->grid.numRows = 1;
            array->grid.colSpace = 5.0f;
            rig.Doc()->AppendShape(array, true);
            array->Regenerate(true);
            // The member is selected and not the array. The array commands have to find the array
            // from one of its shapes.
            select << member;
            // A square outside the array, selected with the member, as the shape to be added by
            // Add To Array.
            if (has("array+sq"))
                select << rig.Square(100, 100, 10);
        }
        // Locks what has been selected up to this point, so it must follow the steps that create
        // the shapes.
        if (has("locked"))
            for (Shape* s : select)
                s->SetFlag(Shape::Locked, true);
        if (has("modified"))
            rig.Doc()->modified = true;
        // One selected square of size 20 with a smaller one of 5 and a larger one of 50 beside it,
        // so the search for smaller shapes has both a match and a shape to leave out.
        if (has("bigsmall"))
        {
            select << rig.Square(10, 10, 20);
            rig.Square(60, 60, 5);
            rig.Square(100, 100, 50);
        }
        // The document changed as an edit would tell the window.
        if (!rig.shapes.isEmpty())
            LaserEvent::Send(LaserEvent_ShapesChanged);
        // Builds the layer list anew from the shapes just added; the layer tokens further down
        // pick rows from it.
        window.layerList().RefreshCutSettingsList();
        // With the unselected token the shapes exist but the selection is left alone, for commands
        // that make the selection themselves or work on the whole document.
        if (!has("unselected"))
            window.SetSelection(select);
        // Puts one real step of 5 to the right on the history, so that Undo has something to take
        // back. Its name is the "Move selection" that the rows for Undo and Redo expect.
        if (has("moved"))
        {
            QList<Shape*> moved = select;
            GetUndoStack()->Push(new UndoMoveShapes(moved, Point2(5.0f, 0.0f)));
        }
        // Needs the moved token as well; the step is then on the redo side, ready for the Redo
        // command.
        if (has("undone"))
            GetUndoStack()->Undo();
        // Goes through the Copy command itself, so Paste finds what a user's copy would have left.
        // The selection must be set before this.
        if (has("copied"))
            window.ui->actionCopy->trigger();
        if (has("layersoff") || has("layershidden") || has("airoff") || has("airon") || has("sortable"))
        {
            // Changes layers 0 and 1, the two that the twolayers token uses. Each token puts them
            // into the state opposite to the one that the command will set.
            for (int i : {0, 1})
            {
                CutSetting* layer = rig.Layer(i);
                if (has("layersoff"))
                    layer->doOutput = false;
                if (has("layershidden"))
                    layer->hide = true;
                // The two air tokens share this line: the air is on with airon and off with
                // airoff.
                if (has("airoff") || has("airon"))
                    layer->SubLayers().first().runBlower = has("airon");
            }
            if (has("sortable"))
            {
                // The line layer stands first and the fill layer second, the wrong way round for
                // Sort Cuts Last, so sorting has to change the order.
                rig.Layer(0)->SubLayers().first().type = CutType_Line;
                rig.Layer(1)->SubLayers().first().type = CutType_Fill;
            }
            window.layerList().RefreshCutSettingsList();
        }
        if (has("layer") || has("layerrow2"))
        {
            window.layerList().RefreshCutSettingsList();
            auto* list = window.ui->tvCutSettings;
            if (list->topLevelItemCount() > 0)
            {
                // Moving a layer up needs a row above it and moving down needs one below.
                // layerrow2 therefore takes the last row and layer the first.
                QTreeWidgetItem* row =
                    list->topLevelItem(has("layerrow2") ? list->topLevelItemCount() - 1 : 0);
                // The current row and the selected row are separate states in a tree widget, so
                // both are set.
                list->setCurrentItem(row);
                row->setSelected(true);
            }
        }
        if (has("targets"))
        {
            PrintAndCutTargets& targets = GetPrintAndCutTargets();
            // In the design the targets lie 100 apart on a level line. Their measured places, (10,
            // 10) and (110, 20), are shifted and rise by 10 over 100, a turn of about 5.7 degrees
            // and a stretch to 100.5. The aligned output therefore differs from the untouched one,
            // with scaling or without.
            Shape* a = rig.Square(0, 0, 5);
            Shape* b = rig.Square(100, 0, 5);
            targets.SetTarget(0, a);
            targets.SetTarget(1, b);
            targets.first.actual = Point2(10.0f, 10.0f);
            targets.second.actual = Point2(110.0f, 20.0f);
            targets.first.valid = true;
            targets.second.valid = true;
            // The check marks are set by hand to match the targets, so that resetting shows up as
            // an "unchecked:" event.
            window.ui->actionSet_First_Target_Position->setChecked(true);
            window.ui->actionSet_Second_Target_Position->setChecked(true);
        }
        // Moves away from the page view, so that Zoom to Page has a change to make.
        if (has("zoomed"))
            window.ui->ewEdit->SetView(window.ui->ewEdit->Zoom() * 3.0f, Point2(5.0f, 5.0f));
        // Shows a tool bar that the default layout hides; hiding it again is the visible sign that
        // the layout was reset.
        if (has("toolbar"))
            window.ui->tbArrangeLong->show();
        // A small image takes the place of a camera picture behind the design, so that there is
        // something to save.
        if (has("capture"))
        {
            auto* capture = new BitmapShape();
            QImage pixels(16, 16, QImage::Format_RGB32);
            pixels.fill(Qt::darkGray);
            capture->SetImage(pixels, false, false, false);
            window.ui->ewEdit->SetBackgroundCapture(capture);
        }
        // Two digits in the order of the "viewmode:" event: "01" is coarse and filled. Each view
        // row starts from a mode other than its own, as an unchanged mode gives no event.
        const QString view = value("view");
        if (view.size() == 2)
        {
            GetAppPrefs()->Antialiasing = view.at(0) == QLatin1Char('1');
            GetAppPrefs()->FilledView = view.at(1) == QLatin1Char('1');
        }
        if (has("camera"))
            window.SetCameraCaptureEnabled(true);
        // For actions that are normally disabled. UpdateActionStates runs after this, so it only
        // helps with an action whose state that call leaves alone.
        const QString enable = value("enable");
        if (!enable.isEmpty())
            if (QAction* hidden = window.findChild<QAction*>(enable))
                hidden->setEnabled(true);
        const QString tool = value("tool");
        if (!tool.isEmpty())
            window.SetTool(tool.toInt());
        // Both refreshes are called directly, so the controls match the state built above even
        // where a step did not trigger an update itself.
        window.UpdateJobButtons();
        window.UpdateActionStates();
        if (!has("modified"))
            rig.Doc()->modified = false;
        // What the set-up itself showed and recorded is not the action's.
        QCoreApplication::processEvents();
        // Compare reports these lists in full, so anything left over from the set-up would be
        // taken for an effect of the action.
        rig.boxes.boxes.clear();
        rig.dialogs.opened.clear();
        rig.files.requests.clear();
        rig.launcher.launches.clear();
        rig.trace.events.clear();
    }

    // Triggers the action (or presses the control) and lets deferred work
    // run; with `expected`, waits (with a bound) until the trace shows it.
    static void Run(Rig& rig, const QString& target, const QString& expected = QString())
    {
        MainWindow& window = rig.window;
        // Clipboard and snapshot are taken before the log recorder is installed and before the
        // trigger, so that everything that differs later belongs to the action.
        const QByteArray before = Rig::ClipboardBytes();
        const Snapshot a = rig.Take();
        rig.log = std::make_unique<LogRecorder>(rig.trace);
        if (QAction* action = window.findChild<QAction*>(target))
        {
            // A disabled action ignores trigger(), so nothing more will happen. The event does not
            // fail the row by itself, but it explains the failure in the message.
            if (!action->isEnabled())
                rig.trace.Add(QStringLiteral("disabled"));
            action->trigger();
        }
        else if (auto* button = window.findChild<QAbstractButton*>(target))
        {
            // click() also works on a button that the user cannot see, so visibility is checked
            // here along with the enabled state.
            if (!button->isEnabled() || !button->isVisible())
                rig.trace.Add(QStringLiteral("disabled"));
            button->click();
        }
        else
        {
            rig.trace.Add(QStringLiteral("no such control"));
        }
        // What a control does shows within a moment on an idle machine; a
        // loaded one may run its queued part later, so the walk waits for
        // what is expected, and for the moment in any case.
        auto seen = [&]
        {
            // Without an expectation there is nothing to wait for, and the loop ends after its
            // minimum time.
            if (expected.isEmpty())
                return true;
            // Compare appends to the trace, so a trial comparison is undone by restoring the copy.
            // Otherwise each round of the loop would add the same events again.
            const Trace kept = rig.trace;
            rig.Compare(a, rig.Take(), before);
            const bool has = rig.trace.Has(expected);
            rig.trace = kept;
            return has;
        };
        QElapsedTimer clock;
        clock.start();
        // Runs for at least 60 ms, so late side effects are seen, and for at most about 10 s. An
        // effect that appears after 200 ms ends the loop at the next check; one that never comes
        // costs the full time and then fails the row.
        while (clock.elapsed() < 60 || (clock.elapsed() < 10000 && !seen()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Recording stops before the final comparison, so messages caused by the comparison itself
        // are not counted.
        rig.log.reset();
        // This time the events stay in the trace. The caller judges the row by them.
        rig.Compare(a, rig.Take(), before);
    }

private slots:
    void initTestCase()
    {
        // Documents, downloads and the debug log in a home of the test's.
        QVERIFY(home.isValid());
        // The folders must exist before a window looks for them under the new home.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Documents"))));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Downloads"))));
        // Set before the first window is created, so that paths derived from the home directory
        // lead into the temporary folder and not into the user's files.
        qputenv("HOME", home.path().toLocal8Bit());
        RegisterProfileManagerRunner();
        RegisterWalkTypes();
        // A second count stands in everyActionHasARow. Both change together when the form gains or
        // loses an action.
        QCOMPARE(ActionNames().size(), 306);
    }

    // These are process-wide and would carry over from row to row: the driver script, the print
    // and cut targets, and the debug drawing flags, which the debug rows switch on.
    void init()
    {
        DriverScript::Reset();
        GetPrintAndCutTargets().Clear();
        CanvasDebug = CanvasDebugFlags();
    }

    // The table covers every action of the form exactly once.
    void everyActionHasARow()
    {
        // Collects the targets of both tables. Left out are the rows with a variant, which test an
        // action a second time, and the pb and cb names, which are buttons of the panel and not
        // actions.
        QStringList walked;
        for (const WalkRow& row : Rows())
            if (!row.variant && !QString::fromLatin1(row.target).startsWith(QLatin1String("pb")) &&
                !QString::fromLatin1(row.target).startsWith(QLatin1String("cb")))
                walked.append(QString::fromLatin1(row.target));
        for (const NoEffect& row : WithoutEffect())
            walked.append(QString::fromLatin1(row.action));
        // An entry gives the name and how often it occurs: "actionCopy x0" has no row, "actionCopy
        // x2" has one too many.
        QStringList missing;
        for (const QString& name : ActionNames())
            if (walked.count(name) != 1)
                missing.append(QStringLiteral("%1 x%2").arg(name).arg(walked.count(name)));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        // The loop above looks only for names of the form. The total catches the opposite case, a
        // row whose target the form does not have.
        QCOMPARE(walked.size(), 306);
    }

    void actionReachesItsCode_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        for (const WalkRow& row : Rows())
        {
            // The tag is made of target and variant, so the two rows for one action have different
            // names. Machine rows begin with "machine/", as in "machine/actionJog_Laser_Up".
            const QString target = QString::fromLatin1(row.target);
            const QString tag =
                (row.machine ? QStringLiteral("machine/") : QString()) + target +
                (row.variant ? QStringLiteral(" ") + QString::fromLatin1(row.variant) : QString());
            QTest::newRow(qPrintable(tag))
                << target << QString::fromLatin1(row.setup) << QString::fromLatin1(row.expected);
        }
    }
    void actionReachesItsCode()
    {
        QFETCH(QString, target);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        // One Rig for each row, on the stack: its destructor takes the recorders out again even
        // when the check below returns early.
        Rig rig;
        Arrange(rig, setup);
        Run(rig, target, expected);
        // Copied after Run has finished, for the printout and the failure message, which lists
        // everything that was seen.
        const QStringList events = rig.trace.events;
        // With this environment variable set, the events of each row are printed also when it
        // passes, which helps in choosing the expected text for a new row.
        if (qEnvironmentVariableIsSet("KW_WALK_PRINT"))
            qInfo().noquote() << "WALK" << target << "=>" << events.join(QStringLiteral(" | "));
        QVERIFY2(
            rig.trace.Has(expected),
            qPrintable(
                QStringLiteral("expected %1, saw: %2").arg(expected, events.join(QStringLiteral(" | ")))));
    }

    // The actions without a command here: each says so in the debug log.
    void actionsWithoutEffectSaySo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("box");
        // The reason in the table is meant for the reader and is not passed on as test data.
        for (const NoEffect& row : WithoutEffect())
            QTest::newRow(row.action) << QString::fromLatin1(row.action) << QString::fromLatin1(row.setup)
                                      << QString::fromLatin1(row.said) << QString::fromLatin1(row.box);
    }
    void actionsWithoutEffectSaySo()
    {
        QFETCH(QString, action);
        QFETCH(QString, setup);
        QFETCH(QString, said);
        QFETCH(QString, box);
        Rig rig;
        Arrange(rig, setup);
        QAction* a = rig.window.findChild<QAction*>(action);
        // Without this check a wrong name in the table would end in a null pointer on the next
        // line.
        QVERIFY(a);
        if (!a->isEnabled())
        {
            // A heading: it cannot be chosen at all.
            QVERIFY(said.isEmpty());
            // A disabled heading cannot be triggered, so there is no log line to look for.
            return;
        }
        Run(rig, action, said);
        QVERIFY2(rig.trace.Has(said), qPrintable(rig.trace.events.join(QStringLiteral(" | "))));
        // Where the table names a box, the user is told as well as the log; its title must begin
        // with that text.
        if (!box.isEmpty())
            QVERIFY2(rig.trace.Has(QStringLiteral("box:") + box), qPrintable(rig.trace.events.join(" | ")));
        // Nothing else happened: no dialog, step or file dialog (nor a box
        // beyond the one that tells why).
        for (const char* kind : {"dialog:", "undo:", "file:", "modeless:", "modal:", "url:"})
            QVERIFY2(!rig.trace.Has(QString::fromLatin1(kind)), qPrintable(rig.trace.events.join(" | ")));
        // A row that names no box must not show one. Where a box is named, the check above has
        // already required it.
        if (box.isEmpty())
            QVERIFY2(!rig.trace.Has(QStringLiteral("box:")), qPrintable(rig.trace.events.join(" | ")));
    }

private:
    // Removed from disk together with the test object, after the last row has used it.
    QTemporaryDir home;

    struct WalkRow
    {
        // The object name of an action or, for the pb and cb rows, of a button in the Laser panel.
        const char* target;
        // Comma-separated tokens for Arrange; an empty string gives an empty document with the
        // standard driver.
        const char* setup;
        // The start of the event that proves the command was reached, in the form used by Trace.
        const char* expected;
        // Goes into the name of the row as "machine/" and has no effect on how the row runs.
        bool machine = false;
        // A short label for a second row with the same target. It keeps the row names apart and
        // takes the row out of the count of everyActionHasARow.
        const char* variant = nullptr;
    };
    struct NoEffect
    {
        const char* action;
        const char* setup;
        const char* said; // the debug line; empty for a disabled heading
        const char* reason;
        const char* box = nullptr; // the box that tells the user, if any
    };

    // Both tables are defined below the class and returned by reference to a static list, so the
    // string pointers in their rows remain valid for the whole run.
    static const QList<NoEffect>& WithoutEffect();
    static const QList<WalkRow>& Rows();
};

// Actions the window leaves without a command on this system.
const QList<TestActionWalk::NoEffect>& TestActionWalk::WithoutEffect()
{
    // An enabled action in here must write the given log line and do nothing else that the
    // recorders notice. An empty third field marks an action that is expected to be disabled.
    static const QList<NoEffect> rows{
        {"actionView_Style", "", "", "the heading of the view styles in the Window menu, never enabled"},
        {"actionDrag_View", "", "log:actionDrag_View has no command in this build",
         "a placeholder of the form in no menu or tool bar; panning is actionPan_Drag_View"},
        {"actionRecent_Files", "", "log:actionRecent_Files has no command in this build",
         "a placeholder of the form; the recent projects have their own menu"},
        {"actionModeless_Test", "", "log:actionModeless_Test has no command in this build",
         "the form's test of the modeless mechanism, opened by nothing"},
        {"actionEdit_Model_DepthMap", "", "log:actionEdit_Model_DepthMap has no command in this build",
         "3D model shapes are not made by this build"},
        {"actionEdit_Model_WireFrame", "", "log:actionEdit_Model_WireFrame has no command in this build",
         "3D model shapes are not made by this build"},
        {"actionEdit_Model_3D", "", "log:actionEdit_Model_3D has no command in this build",
         "3D model shapes are not made by this build"},
        {"actionCorelDraw_macro_setup_help", "",
         "log:CorelDraw macro setup help: not installed on this system",
         "the CorelDraw macro and its guide come with the Windows installer only",
         "CorelDraw macro setup help"},
    };
    return rows;
}

// To read a row, take Undo with "sq,moved": Arrange adds a selected square and moves it by 5,
// which is one step on the history. Triggering Undo takes that step to the redo side, so the undo
// names are empty and Compare reports "redo:Move selection", the text the row expects.
const QList<TestActionWalk::WalkRow>& TestActionWalk::Rows()
{
    // An action of the form needs exactly one row without a variant, here or in WithoutEffect. The
    // set-up must leave the command something to change, because an action that alters nothing
    // gives no event. The expected text should be the stable beginning of the event, without
    // folders, version numbers or positions that may differ between machines.
    static const QList<WalkRow> rows{
        // File menu.
        {"action_New", "sq,modified", "box:Save Project?"},
        {"actionNew_Window", "", "launch:--forcenew --prefsdir "},
        {"action_Open", "", "file:Open Project"},
        {"actionImport", "", "file:Import a file"},
        {"action_ShowNotes", "", "dialog:NotesDialog"},
        {"action_Save", "sq", "file:Save Project"},
        {"actionSave_As", "", "file:Save Project"},
        {"actionSave_cut_file", "sq", "file:Save Test"},
        {"actionExport", "shapes,unselected", "file:Export project vectors to file"},
        {"actionImport_Prefs", "", "file:Import Prefences"},
        {"actionExport_Prefs", "", "file:Export Prefences"},
        {"actionOpen_prefs_folder", "", "url:file://"},
        {"actionLoad_Prefs_Backup", "sq", "box:Load Preferences Backup"},
        {"actionEdit_Hotkeys", "", "dialog:HotKeyEditor"},
        {"actionImport_Bundle", "", "file:Import Bundle"},
        {"actionExport_Bundle", "", "dialog:BundleExportDialog"},
        {"actionExport_Vendor_Bundle", "", "dialog:BundleExportDialog"},
        {"actionPrint", "sq", "print"},
        {"actionPrint_Color", "sq", "print"},
        {"actionSave_Processed_Bitmap", "img", "file:Save bitmap"},
        {"actionSave_Background_Capture", "capture", "file:Save bitmap"},
        {"actionExit", "", "closed"},
        // Edit menu.
        {"actionUndo", "sq,moved", "redo:Move selection"},
        {"actionRedo", "sq,moved,undone", "undo:Move selection"},
        {"actionSelect_All", "shapes,unselected", "undo:Select object"},
        {"actionInvert_Selection", "sq,shapes", "undo:Select object"},
        {"actionCut", "sq", "undo:Cut selection"},
        {"actionCopy", "sq", "clipboard"},
        {"actionDuplicate", "sq", "undo:Duplicate selection"},
        {"actionPaste", "sq,copied", "undo:Paste selection"},
        {"actionPaste_in_place", "sq,copied", "undo:Paste selection"},
        {"actionDelete", "sq", "undo:Delete selection"},
        {"actionConvert_to_Path", "rects", "undo:Convert shapes to paths"},
        {"actionConvert_to_Bitmap", "sq", "dialog:ConvertToBitmapDialog"},
        {"actionClose_Path", "open2", "undo:Close paths"},
        {"actionClose_selected_shapes_with_tolerance", "open2", "dialog:CloseShapesWidget"},
        {"actionAuto_Join_selected_shapes", "joinable", "undo:Join shapes"},
        {"actionOptimize_selected_shapes", "sq", "dialog:OptimizeShapesDialog"},
        {"actionDelete_Duplicate_Shapes", "dup", "box:Duplicates found"},
        {"actionDelete_Overlapping_Lines", "shapes,unselected", "box:No overlaps found"},
        {"actionSelect_open_vectors", "shapes,openline,unselected", "undo:Select object"},
        {"actionSelect_open_shapes_set_to_scan", "shapes,openfill,unselected", "undo:Select object"},
        {"actionSelect_layer_vectors", "shapes,unselected,layer", "undo:Select object"},
        {"actionFlash_layer_shapes", "shapes,unselected,layer", "flash:layer 0"},
        {"actionSelect_Contained_Shapes", "container", "undo:Select object"},
        {"actionSelect_shapes_smaller_than_selected", "bigsmall", "undo:Select object"},
        {"actionRefresh_Image", "imgfile", "undo:Refresh Image"},
        {"actionReplace_Image", "img", "file:Import an image"},
        {"actionReplace_Image_To_Fit", "img", "file:Import an image"},
        {"actionSettingsMenu", "", "dialog:SettingsDialog"},
        // Tools menu.
        {"actionSelect", "tool=3", "tool:1"},
        {"actionDraw_Lines", "", "tool:2"},
        {"actionRectangle", "", "tool:3"},
        {"actionEllipse", "", "tool:4"},
        {"actionTriangle", "", "tool:5"},
        {"actionPentagon", "", "tool:6"},
        {"actionPolygon", "", "tool:7"},
        {"actionOctagon", "", "tool:8"},
        {"actionStar", "", "tool:9"},
        {"actionDualStar", "", "tool:10"},
        {"actionEditNodes", "", "tool:16"},
        {"actionScissors", "", "tool:23"},
        {"actionAddTabs", "", "tool:24"},
        {"actionEditText", "", "tool:11"},
        {"actionPosition_Laser", "", "tool:12"},
        {"actionMeasure", "", "modeless:MeasureToolDialog"},
        {"actionCreate_BarCode", "", "tool:14"},
        {"actionPathTree_Debug", "", "tool:27"},
        {"actionOffset", "sq", "modeless:OffsetDialog"},
        {"actionWeld_Shapes", "overlap", "undo:Weld shapes"},
        {"actionUnion", "overlap", "undo:Weld shapes"},
        {"actionSubtract", "overlap", "undo:Weld shapes"},
        {"actionIntersection", "overlap", "undo:Weld shapes"},
        {"actionBoolean_Tools", "overlap", "dialog:BooleanHelper"},
        {"actionCut_Shapes", "overlap", "undo:Cut Shapes"},
        {"actionAdjust_Image", "img", "dialog:AdjustImageDialog"},
        {"actionTrace_Image", "img", "dialog:TraceImageDialog"},
        {"actionMulti_Trace", "", "file:Import a file"},
        {"actionApply_Path_to_Text", "text,line", "undo:Apply Path to Text"},
        {"actionApply_Crop_Path_to_Image", "img,mask", "undo:Apply Crop to Image"},
        {"actionCrop_Image", "img,mask", "undo:Crop Image"},
        {"actionResize_Slots", "sq", "modeless:SlotResizerDialog"},
        {"actionWarp_Selection", "sq", "tool:20"},
        {"actionDeform_Selection", "sq", "tool:21"},
        {"actionShape_Maker", "overlap,enable=actionShape_Maker", "tool:22"},
        // Arrange menu.
        {"actionGroup", "sq2", "undo:Group shapes"},
        {"actionUngroup", "group", "undo:Ungroup shapes"},
        {"actionAuto_Group", "nested", "undo:Group shapes"},
        {"actionFlip_Horizontal", "sq", "undo:Scale Selection"},
        {"actionFlip_Vertical", "sq", "undo:Scale Selection"},
        {"actionMirror_Across_Line", "sq,line", "undo:Mirror Selection"},
        {"actionRotate_90_Clockwise", "sq", "undo:Rotate Selection"},
        {"actionRotate_90_Counter_Clockwise", "sq", "undo:Rotate Selection"},
        {"actionTwo_Point_Rotate_Scale", "sq", "tool:19"},
        {"actionAlign_Centers", "sq3", "undo:Align centers"},
        {"actionAlign_Left", "sq3", "undo:Align lefts"},
        {"actionAlign_Right", "sq3", "undo:Align rights"},
        {"actionAlign_Top", "sq3", "undo:Align tops"},
        {"actionAlign_Bottom", "sq3", "undo:Align bottoms"},
        {"actionAlign_Horizontal_Centers", "sq3", "undo:Align horizontal centers"},
        {"actionAlign_Vertical_Centers", "sq3", "undo:Align vertical centers"},
        {"actionDistribute_Horizontal_Spaced", "sq3", "undo:Set selection positions"},
        {"actionDistribute_Horizontal_Centered", "sq3", "undo:Set selection positions"},
        {"actionDistribute_Vertical_Spaced", "sq3", "undo:Set selection positions"},
        {"actionDistribute_Vertical_Centered", "sq3", "undo:Set selection positions"},
        {"actionMove_H_Together", "sq3", "undo:Move together horizontally"},
        {"actionMove_V_Together", "sq3", "undo:Move together vertically"},
        {"actionNest_Selected", "sq", "nest:open https://nest.test/"},
        {"actionDock_Left", "sq", "moved:-x"},
        {"actionDock_Right", "sq", "moved:+x"},
        {"actionDock_Up", "sq", "moved:+y"},
        {"actionDock_Down", "sq", "moved:-y"},
        {"actionMove_to_Laser_Position", "sq", "undo:Move selection"},
        {"actionMove_to_Page_Center", "sq", "undo:Move selection"},
        {"actionMove_to_Upper_Left", "sq", "undo:Move selection"},
        {"actionMove_to_Upper_Right", "sq", "undo:Move selection"},
        {"actionMove_to_Lower_Left", "sq", "undo:Move selection"},
        {"actionMove_to_Lower_Right", "sq", "undo:Move selection"},
        {"actionMove_to_Left", "sq", "undo:Move selection"},
        {"actionMove_to_Right", "sq", "undo:Move selection"},
        {"actionMove_to_Top", "sq", "undo:Move selection"},
        {"actionMove_to_Bottom", "sq", "undo:Move selection"},
        {"actionMove_Laser_to_Selection_Center", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Upper_Left_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Upper_Right_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Lower_Left_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Lower_Right_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Top_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Bottom_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Left_of_Selection", "sq", "driver:JogXY"},
        {"actionMove_Laser_to_Right_of_Selection", "sq", "driver:JogXY"},
        // One jog distance of the Move panel in each direction.
        {"actionJog_Laser_Left", "jog", "driver:JogXY -7 0", true},
        {"actionJog_Laser_Right", "jog", "driver:JogXY 7 0", true},
        {"actionJog_Laser_Down", "jog", "driver:JogXY 0 -7", true},
        {"actionJog_Laser_Up", "jog", "driver:JogXY 0 7", true},
        {"actionGrid_Array", "sq", "modeless:GridArrayDialog"},
        {"actionCircularArray", "sq2", "modeless:RadialArrayDialog"},
        {"actionCopy_Along_Path", "sq,line", "dialog:CopyAlongPathDialog"},
        {"actionRubber_band_outline_from_selection", "sq", "undo:Commputed Hull"},
        {"actionBreak_apart", "twocontours", "undo:Break apart"},
        {"actionPush_forward_in_draw_order", "sq,shapes", "undo:Move selection forward"},
        {"actionPush_backward_in_draw_order", "shapes,sq", "undo:Move selection back"},
        {"actionPush_to_front", "sq,shapes", "undo:Move selection forward"},
        {"actionPush_to_back", "shapes,sq", "undo:Move selection back"},
        {"actionLock_Selected_Shapes", "sq", "undo:Lock Shapes"},
        {"actionUnlock_Selected_Shapes", "sq,locked", "undo:Unlock Shapes"},
        // Laser Tools menu.
        {"actionPnCWizard", "", "modeless:PnCDialog"},
        {"actionSet_First_Target_Position", "sq", "driver:GetPositionXY"},
        {"actionSet_Second_Target_Position", "sq", "driver:GetPositionXY"},
        {"actionAlign_Output_to_Targets", "targets", "output:changed"},
        {"actionAlign_Output_to_Targets_no_scaling", "targets", "output:changed"},
        {"actionReset_Print_Cut", "targets", "unchecked:actionSet_First_Target_Position"},
        {"actionCamera_Calibrate", "", "box:Choose Camera First"},
        {"actionCamera_Calibrate_Alignment", "", "box:Choose Camera First"},
        {"actionRotary_Setup", "", "dialog:RotarySetupDialog"},
        {"actionFeeder_Setup", "", "dialog:FeederOptions"},
        {"actionCylinderProject", "cylinder", "dialog:ProjectionSetupDialog"},
        {"actionRepeat_Marking", "galvo", "dialog:RepeatMarking_Galvo"},
        {"actionFocus_Test", "", "dialog:FocusTest"},
        {"actionInterval_Test", "", "dialog:IntervalTest"},
        {"actionMaterial_Test", "", "dialog:MaterialTest"},
        {"actionCenter_Finder", "", "modeless:CenterFinderDialog"},
        {"actionTaper_Warp", "sq", "dialog:TaperWarpDialog"},
        {"action9_Point_Correction", "galvo", "dialog:GalvoCorrectionWizard"},
        {"actionDevice_Management", "", "dialog:DevicesDialog"},
        {"actionDevice_Settings", "", "dialog:DeviceSettingsDialog"},
        {"actionMachine_Settings", "", "dialog:MachineSettings"},
        {"actionGet_Controller_Info", "info", "box:Controller Status Info"},
        // Window menu.
        {"actionReset_to_Default_Layout", "toolbar", "hidden:tbArrangeLong"},
        {"actionPreview", "sq", "dialog:PreviewDialog"},
        {"actionZoom_to_Page", "zoomed", "view:changed"},
        {"actionZoom_In", "", "zoom:in"},
        {"actionZoom_Out", "", "zoom:out"},
        {"actionFrame_Selection", "sq", "view:changed"},
        {"actionView_Wireframe_Coarse", "view=11", "viewmode:00"},
        {"actionView_Wireframe_Smooth", "view=01", "viewmode:10"},
        {"actionView_Filled_Coarse", "view=10", "viewmode:01"},
        {"actionView_Filled_Smooth", "view=00", "viewmode:11"},
        {"actionToggle_Wireframe_Filled", "view=10", "viewmode:11"},
        {"actionToggle_Side_Panels", "", "hidden:dwCuts"},
        // The partner menus.
        {"actionCalibrate_Your_Corvane2", "name=Corvane 2 / Core", "dialog:Corvane2CalibrateWizard"},
        {"actionEdit_Calibration_Value", "name=Corvane 2 / Core", "dialog:EditGenericNumberDialog"},
        {"actionFind_Wifi_Device", "", "dialog:CorvaneWirelessWizard"},
        {"actionClean_Your_Corvane2_Lens", "", "dialog:CorvaneLensCleanWizard"},
        {"actionClean_Your_Corvane2_Lens_2", "", "dialog:CorvaneLensCleanWizard2"},
        {"actionUpload_new_Firmware", "name=Corvane 2 / Core", "file:Select a firmware file"},
        {"actionScan_for_WIFI_Corvane_2_devices", "", "dialog:CorvaneWirelessWizard"},
        {"actionVellor_Labs_Help_Center", "", "url:https://"},
        {"actionCamera_Calibrate_Lens", "", "box:Choose Camera First"},
        {"actionConnect_to_WIFI", "", "dialog:Corvane3WifiWizard"},
        {"actionMaintenance_Guides", "", "urlpath:/cpro-care"},
        {"actionShow_Installed_Firmware", "name=Corvane Pro", "driver:Send version"},
        {"actionVellor_Labs", "", "url:https://"},
        {"actionILaser_Device_Information", "name=iLaser", "dialog:ILaserDeviceInfo"},
        {"actionILaser_Help_Center", "", "url:https://docs.test/Vendor_ILaser"},
        {"actionProfile_Manager", "", "dialog:ProfileManager"},
        // Help menu.
        {"actionAbout_Kerfwerks", "", "page:2"},
        {"actionEnd_User_License_Agreement", "", "dialog:EULAViewer"},
        {"actionContact_Carvessa_Support", "", "url:https://docs.test/Vendor_Carva"},
        {"actionContact_Pavoline_Support", "", "url:https://docs.test/Vendor_Pavo"},
        {"actionSupport_Forum", "", "url:https://docs.test/Forum"},
        {"actionHelp_and_Notes", "", "page:1"},
        {"actionOnline_Documentation", "", "url:https://docs.test/Home"},
        {"actionPDF_Documentation_Link", "", "url:https://docs.test/OfflineDocs"},
        {"actionVisit_the_Vellor_Labs_Help_Center", "", "url:https://"},
        {"actionOnline_Video_Tutorials", "", "url:https://docs.test/Tutorials"},
        {"actionGenerate_Support_Data", "", "box:Support Data"},
        {"actionCamera_Chooser", "", "dialog:CameraChooser"},
        {"actionCheck_for_Updates", "", "update:manual"},
        {"actionEnable_Debug_Log", "", "debuglog:on"},
        {"actionDebug_Drawing", "", "canvasdebug:on"},
        {"actionDebug_BezierPoints", "", "checked:actionDebug_BezierPoints"},
        {"actionDebug_BoundingBox", "", "checked:actionDebug_BoundingBox"},
        {"actionDebug_ClosingPrim", "", "checked:actionDebug_ClosingPrim"},
        {"actionConvert_to_cut", "sq", "undo:Cut Path"},
        {"actionTest_QNumEntry", "", "dialog:NumericEntryDialog"},
        {"actionInspect_Project_Shapes", "sq,enable=actionInspect_Project_Shapes",
         "log:Break here to inspect pathshapes"},
        {"actionLens_Correction_Test", "enable=actionLens_Correction_Test", "dialog:GalvoCorrectionTest"},
        // Tool-bar actions.
        {"actionSettingsTool", "", "dialog:SettingsDialog"},
        {"actionCut_0", "sq", "undo:Select new cut index"},
        {"actionCut_1", "sq", "undo:Select new cut index"},
        {"actionCut_2", "sq", "undo:Select new cut index"},
        {"actionCut_3", "sq", "undo:Select new cut index"},
        {"actionCut_4", "sq", "undo:Select new cut index"},
        {"actionCut_5", "sq", "undo:Select new cut index"},
        {"actionCut_6", "sq", "undo:Select new cut index"},
        {"actionCut_7", "sq", "undo:Select new cut index"},
        {"actionCut_8", "sq", "undo:Select new cut index"},
        {"actionCut_9", "sq", "undo:Select new cut index"},
        {"actionCut_10", "sq", "undo:Select new cut index"},
        {"actionCut_11", "sq", "undo:Select new cut index"},
        {"actionCut_12", "sq", "undo:Select new cut index"},
        {"actionCut_13", "sq", "undo:Select new cut index"},
        {"actionCut_14", "sq", "undo:Select new cut index"},
        {"actionCut_15", "sq", "undo:Select new cut index"},
        {"actionCut_16", "sq", "undo:Select new cut index"},
        {"actionCut_17", "sq", "undo:Select new cut index"},
        {"actionCut_18", "sq", "undo:Select new cut index"},
        {"actionCut_19", "sq", "undo:Select new cut index"},
        {"actionCut_20", "sq", "undo:Select new cut index"},
        {"actionCut_21", "sq", "undo:Select new cut index"},
        {"actionCut_22", "sq", "undo:Select new cut index"},
        {"actionCut_23", "sq", "undo:Select new cut index"},
        {"actionCut_24", "sq", "undo:Select new cut index"},
        {"actionCut_25", "sq", "undo:Select new cut index"},
        {"actionCut_26", "sq", "undo:Select new cut index"},
        {"actionCut_27", "sq", "undo:Select new cut index"},
        {"actionCut_28", "sq", "undo:Select new cut index"},
        {"actionCut_29", "sq", "undo:Select new cut index"},
        {"actionToolCut_1", "sq", "undo:Select new cut index"},
        {"actionToolCut_2", "sq", "undo:Select new cut index"},
        // No slot: its check mark is what the size box reads.
        {"actionLock_Aspect", "sq", "unchecked:actionLock_Aspect"},
        {"actionMake_same_width", "sq3", "undo:Make same width"},
        {"actionMake_same_height", "sq3", "undo:Make same height"},
        {"actionPan_Drag_View", "", "tool:15"},
        {"actionAlign_Vertically", "sq3",
         "menu:actionAlign_Left,actionAlign_Vertical_Centers,actionAlign_Right"},
        {"actionAlign_Horizontally", "sq3",
         "menu:actionAlign_Top,actionAlign_Horizontal_Centers,actionAlign_Bottom"},
        {"actionMove_Selection", "sq", "menu:actionMove_to_Page_Center,actionMove_to_Upper_Left"},
        {"actionDistribute_Horizontally", "sq3",
         "menu:actionDistribute_Horizontal_Spaced,actionDistribute_Horizontal_Centered"},
        {"actionDistribute_Vertically", "sq3",
         "menu:actionDistribute_Vertical_Spaced,actionDistribute_Vertical_Centered"},
        {"actionStart_Points", "", "tool:18"},
        {"actionCapture_Camera_Image", "camera",
         "camera:Use the 'Camera Alignment Wizard' to compute the projection first"},
        {"actionRound_Corners", "", "tool:13"},
        {"actionPrint_and_Cut", "", "modeless:PnCDialog"},
        // Actions of the window and the context menus.
        {"actionTest_Fire_Corvane", "name=Corvane 2 / Core", "dialog:Corvane2TestFire"},
        {"actionEdit_Text", "text", "modeless:EditTextDialog"},
        {"actionRemove_Crop_from_Image", "cropped", "undo:Remove Crop from Image"},
        {"actionFlatten_Image_Crop", "cropped", "undo:Flatten Image Mask"},
        {"actionEdit_Array", "array", "modeless:GridArrayDialog"},
        {"actionAdd_To_Array", "array+sq", "undo:Add Array Shapes"},
        {"actionRemove_From_Array", "array", "undo:Remove Array Shapes"},
        {"actionDuplicate_Array", "array", "undo:Duplicate Array"},
        {"actionFlatten_Array", "array", "undo:Flatten Virtual Grid Array"},
        {"actionExit_Array", "array", "undo:Remove Array Shapes"},
        {"actionEnable_all_cut_layers", "twolayers,layersoff", "undo:Enable all cut layers"},
        {"actionDisable_all_cut_layers", "twolayers", "undo:Disable all cut layers"},
        {"actionInvert_enabled_cut_layers", "twolayers", "undo:Invert enabled cut layers"},
        {"actionShow_all_cut_layers", "twolayers,layershidden", "undo:Show all cut layers"},
        {"actionHide_all_cut_layers", "twolayers", "undo:Hide all cut layers"},
        {"actionInvert_visible_cut_layers", "twolayers", "undo:Invert visible cut layers"},
        {"actionShow_Properties", "", "shown:ShapePropertiesWidget"},
        {"actionEdit_BarCode", "barcode", "modeless:BarCodeWidget"},
        {"actionAlignment_Tools", "sq2", "dialog:AlignToolsHelper"},
        {"actionEnable_all_air", "twolayers,airoff", "undo:Enable all air assist"},
        {"actionDisable_all_air", "twolayers,airon", "undo:Disable all air assist"},
        {"actionInvert_all_air", "twolayers", "undo:Invert all air assist"},
        {"actionSort_Cuts_Last", "twolayers,sortable", "undo:Sort Layer Order"},
        {"actionRemove_Backup_Path", "backuptext", "undo:Convert to Text"},
        {"actionStartLaser", "sq", "driver:SendJob"},
        {"actionSend_to_Laser", "sq,storage", "driver:UploadFile"},
        {"actionPause_Laser", "", "driver:Pause"},
        {"actionStop_Laser", "", "driver:Stop"},
        {"actionHome_Laser", "", "driver:Home", true},
        {"actionGo_to_User_Origin", "", "driver:GetUserOrigin", true},
        {"actionFrame_Laser", "sq", "driver:Frame"},
        {"actionRubber_Band_Frame_Laser", "sq", "driver:Frame"},
        {"actionMove_Selected_Layer_Up", "twolayers,layerrow2", "undo:Change cut priority"},
        {"actionMove_Selected_Layer_Down", "twolayers,layer", "undo:Change cut priority"},
        // Enabled commands that find nothing to work on say why.
        {"actionPrint", "", "status:Nothing to print: the design holds no shapes.", false, "empty design"},
        {"actionNest_Selected", "", "status:Nothing to nest: the design holds no shapes.", false,
         "empty design"},
        // The Laser panel's machine controls.
        {"pbHome", "", "driver:Home", true},
        {"pbHomeAlternate", "name=Corvane 2 / Core,beginner", "driver:Home", true},
        {"pbGotoUserOrigin", "", "driver:GetUserOrigin", true},
        {"pbFocus", "galvo", "driver:SetFocusLight on", true},
        {"cbCylCorEnabled", "cylinder", "driver:SetCylinderCorrectionOn 1", true},
    };
    return rows;
}

// Supplies main with a QApplication and runs the slots in the order of their declaration, after
// initTestCase has set the home folder and the driver types.
QTEST_MAIN(TestActionWalk)
#include "tst_actionwalk.moc"
