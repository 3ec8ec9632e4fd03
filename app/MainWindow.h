#pragma once

#include "CoreGui/document/KWFont.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "dialogs/OriginWidget.h"
#include "widgets/QNumEdit.h"
#include "widgets/QXYControl.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTransform>

#include <memory>

class ArtBrowser;
class CameraControlWidget;
class ConsoleWidget;
class Core_MachineControl;
class CutLibraryWidget;
class DisplayPowerMonitor;
class LaserFilesWidget;
class MacroDock;
class MoveLaserDock;
class MultiActionButton;
class QAction;
class QCheckBox;

class QDockWidget;
class QLabel;
class QMenu;
class QMimeData;
class QNumEntry;
class QPushButton;
class QShortcut;
class QTextOptions;
class QTimer;
class QTranslator;
class QUdpSocket;
class ShapePropertiesWidget;
class SoundPlayer;
class VariableTextWidget;
struct DeviceRecord;
struct Ui_MainWindow;

// Time as the window's timers read it: a monotonic millisecond count for
// the tool clock and wall-clock seconds for the auto-save interval. Tests
// hand the window a clock of their own.
class WindowClock
{
public:
    virtual ~WindowClock() = default;
    virtual qint64 MonotonicMs() = 0;
    virtual qint64 EpochSeconds() = 0;
};

// The dock panels by their state key ("DockState_Move" ...), with the
// visibility each has until a device stored its own.
struct DockRegistry
{
    QMap<QString, QDockWidget*> docks;
    QMap<QString, bool> defaults;

    void Clear()
    {
        docks.clear();
        defaults.clear();
    }
    void Add(const QString& key, QDockWidget* dock, bool visible)
    {
        docks.insert(key, dock);
        defaults.insert(key, visible);
    }
};
DockRegistry& GetDockRegistry();

// The program's one top-level window: the form, the canvas and the docks,
// the selection, the current device's driver messages, the polling timers,
// the canvas tools and the modeless tool dialogs. It is the receiver of the
// program's events and the MainWindowHooks of the libraries. GUI thread,
// except OnProtocolMessage.
class MainWindow : public QMainWindow,
                   public QNumEditChange,
                   public QXYControlChange,
                   public ProtocolMsgCallback,
                   public MainWindowHooks
{
    Q_OBJECT

public:
    using ModelessCallback = void (MainWindow::*)(int result);

    // A driver line waiting for the main tick.
    struct QueuedMessage
    {
        QString text;
        qint32 code = 0;
    };

    // `commandPort`: the local command port's listening port (tests pass
    // their own, 0 for any free one).
    explicit MainWindow(QWidget* parent = nullptr, quint16 commandPort = DefaultCommandPort());
    ~MainWindow() override;

    // --- MainWindowHooks ---
    QWidget* WindowWidget() override { return this; }
    void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) override;
    bool AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                    int& value) override;
    void QueueMessage(const QString& text, qint32 code) override { OnProtocolMessage(text, code); }
    Point2 ViewCenter() override;
    void PasteShapeDocument(const QByteArray& document, bool centre, bool useGivenPoint,
                            const Point2& point) override;
    void ShowCoordinateText(const QString& text) override;
    bool IsBusy() override { return jobBusy; }
    void SetTool(int number) override;
    void UpdateToolControls() override { UpdateActionStates(); }
    int GetStartFromMode() override;
    bool GetJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside) override;
    void SetToolbarIconSize(int size) override;
    void DeleteSelection() override;
    void SetSaveBackgroundCaptureEnabled(bool enabled) override;
    void FrameSelection() override;
    void SetCameraCaptureEnabled(bool enabled) override;
    BitmapShape* BackgroundCapture() override;
    bool SetBackgroundCapture(BitmapShape* shape) override;
    void ClearBackgroundCapture() override;
    float BackgroundCaptureOpacity() override;
    void SetBackgroundCaptureOpacity(float opacity) override;
    void RepaintCanvas() override;
    void SetStartFromMode(int mode, bool ask) override;
    void TraceBitmap(BitmapShape* shape) override;

    // --- number boxes of the numeric-edit tool bar ---
    void Changed(QNumEdit* edit, float value) override;
    void Changed(QXYControl* control, bool isX, float value) override;

    // --- driver messages ---
    void message(const QString& text, qint32 code) override { OnProtocolMessage(text, code); }
    // Any thread: queues the text without its trailing white space.
    void OnProtocolMessage(const QString& text, qint32 code);
    // GUI thread, from the main tick while a driver exists.
    void DrainDriverMessages();

    // --- window operations ---
    void ShowHighlightMessage(const QString& text, bool info);
    void SetSelection(const QList<Shape*>& shapes);
    void SetDocumentActionsEnabled(bool enabled);
    void UpdateJobButtons();
    void SetRecentTextSettings(const KWFont& font);
    void CreateMachineControl();

    // --- timers ---
    void MainTick();
    void AutoSaveCheck();
    void GalvoPoll();
    void StopAutoSaveTimer();
    void StartAutoSaveTimer();
    void DoAutoSave();
    void RemoveRestoreFile();
    void SetClock(std::unique_ptr<WindowClock> clock);
    qint64 ToolClockElapsedMs() const;

    // --- tools, view modes and modeless dialogs ---
    void UpdateToolActions();
    // False, with nothing changed, while another modeless dialog is open or
    // for a null dialog; the caller still owns a refused dialog.
    bool ShowModeless(QDialog* dialog, const QList<QWidget*>& keepEnabled, ModelessCallback callback);
    bool ShowModelessTool(QDialog* dialog, QWidget* keepEnabled, ModelessCallback callback);
    void ShowStatusNumEntry(bool visible);
    void SetFirstTargetActionChecked(bool checked);
    void ZoomCanvas(float factor);

    // --- device: make a record current with its driver and transport ---
    void SetDevice(DeviceRecord* device, const QString& port, bool connectNow);
    // Deletes the driver and then the closed transport at once: their
    // threads are joined before this returns.
    void ReleaseDevice();

    // --- refreshes owned by other parts of the window; thin until those
    // parts are built ---
    void UpdateActionStates();
    void UpdateWindowTitle(bool force);
    void RefreshSelectionBoxes() { UpdateSelectionControls(); }
    void UpdateUndoRedoActions();
    void ApplyPreferences(bool force);
    void PostPrefsSetup();
    void UpdateUnitLabels();
    void SaveViewValues();
    void RefreshStartFromBox();
    void RefreshCutSettingsList();
    void RefreshCutSettingRow(CutSetting* setting);
    void SelectFirstCutSettingRow();
    void UpdateModeIndicators();
    void ValidatePrintAndCutTargets();
    // The job road: 0 build, 1 start, 2 send to memory, 3 save file, 4 preview.
    void OutputJob(int action);

    // Binds `commandSocket` to the loopback address; false (and no socket)
    // when the port is taken.
    bool BindCommandSocket();

    // --- members ---
    Ui_MainWindow* ui = nullptr;
    int currentTool = 1;
    int savedTool = -1;
    qint64 toolClockStart = 0;
    int toolTimeLimitMs = 0;
    int mainTimerId = 0;
    int autoSaveTimerId = 0;
    qint64 autoSaveStartSeconds = 0;
    QString autoSavePath;
    int galvoTimerId = 0;
    bool ignoreExternalTriggers = false;
    QTranslator* appTranslator = nullptr;
    QTranslator* qtTranslator = nullptr;
    bool pauseShowsPause = true;
    SelectionHolder selectionHolder;
    ShapeList& selection = selectionHolder.List();
    ShapeList clipboardShapes{ShapeList::Owning};
    bool titleShowsModified = false;
    QLabel* coordinatesLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QLabel* modeLabel = nullptr;
    QCheckBox* showMoveBox = nullptr;
    QCheckBox* showScaleBox = nullptr;
    QCheckBox* showRotateBox = nullptr;
    QCheckBox* showShearBox = nullptr;
    QXYControl* sizeBox = nullptr;
    QXYControl* scaleBox = nullptr;
    QXYControl* positionBox = nullptr;
    QNumEdit* rotateBox = nullptr;
    OriginWidget* anchorWidget = nullptr;
    QPushButton* unitsButton = nullptr;
    QTextOptions* textOptions = nullptr;
    QMenu* recentMenu = nullptr;
    QList<QAction*> recentActions;
    QMutex messageMutex;
    QList<QueuedMessage> messageQueue;
    ArtBrowser* artBrowser = nullptr;
    CameraControlWidget* cameraPanel = nullptr;
    ConsoleWidget* consoleDock = nullptr;
    MacroDock* macroDock = nullptr;
    CutLibraryWidget* cutLibrary = nullptr;
    MoveLaserDock* moveDock = nullptr;
    LaserFilesWidget* laserFilesDock = nullptr;
    VariableTextWidget* variableTextDock = nullptr;
    ShapePropertiesWidget* shapePropertiesDock = nullptr;
    QCheckBox* redLightBox = nullptr;
    QLabel* radiusLabel = nullptr;
    QNumEntry* radiusEntry = nullptr;
    QShortcut* f1Shortcut = nullptr;
    QShortcut* f2Shortcut = nullptr;
    QShortcut* f3Shortcut = nullptr;
    QShortcut* f4Shortcut = nullptr;
    MultiActionButton* shapeToolButton = nullptr;
    MultiActionButton* booleanToolButton = nullptr;
    QMap<QString, QAction*> languageActions;
    QUdpSocket* commandSocket = nullptr;
    int commandRebindCounter = 0;
    KWFont recentText;
    QTimer* recentTextTimer = nullptr;
    QIcon layerTypeIcons[3];
    std::unique_ptr<SoundPlayer> jobCompletedSound;
    std::unique_ptr<SoundPlayer> transferErrorSound;
    bool showHelpAtFirstShow = false;
    bool shxFolderMissing = false;
    bool firstShowPending = true;
    bool windowClosed = false;
    bool monitorAsleep = false;
    bool updatingControls = true;
    bool highlightActive = false;
    bool jobBusy = false;
    bool nonGalvoDriver = true;
    QTransform outputTransform;
    QPointer<QDialog> modelessDialog;
    ModelessCallback modelessCallback = nullptr;
    Core_MachineControl* machineControl = nullptr;
    std::unique_ptr<DisplayPowerMonitor> powerMonitor;
    std::unique_ptr<WindowClock> clock;
    // The translated "Connection lost" of the G-code drivers.
    QString connectionLostText;

public slots:
    bool event(QEvent* e) override;

    void ClearHighlitMessage_Slot();
    void main_first_shown();
    void readCommandData();
    void modeless_closed(int result);
    void ShowAlarm2Help();
    void ShowConnectionLostHelp();
    void ShowMachineSizeMismatch();

    // Tools.
    void on_actionSelect_triggered();
    void on_actionDraw_Lines_triggered();
    void on_actionRectangle_triggered();
    void on_actionEllipse_triggered();
    void on_actionTriangle_triggered();
    void on_actionPentagon_triggered();
    void on_actionPolygon_triggered();
    void on_actionOctagon_triggered();
    void on_actionStar_triggered();
    void on_actionDualStar_triggered();
    void on_actionEditNodes_triggered();
    void on_actionScissors_triggered();
    void on_actionAddTabs_triggered();
    void on_actionPan_Drag_View_triggered();
    void on_actionEditText_triggered();
    void on_actionCreate_BarCode_triggered();
    void on_actionPosition_Laser_triggered();
    void on_actionStart_Points_triggered();
    void on_actionRound_Corners_triggered();
    void on_actionPathTree_Debug_triggered();
    void on_actionMeasure_triggered();
    void on_actionTwo_Point_Rotate_Scale_triggered();
    void on_actionWarp_Selection_triggered();
    void on_actionDeform_Selection_triggered();
    void on_actionShape_Maker_triggered();

    // View.
    void on_actionView_Wireframe_Coarse_triggered();
    void on_actionView_Wireframe_Smooth_triggered();
    void on_actionView_Filled_Coarse_triggered();
    void on_actionView_Filled_Smooth_triggered();
    void on_actionToggle_Wireframe_Filled_triggered();
    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionFrame_Selection_triggered();
    void on_actionShow_Properties_triggered();
    void on_actionDebug_Drawing_triggered(bool checked);
    void on_actionDebug_BezierPoints_triggered(bool checked);
    void on_actionDebug_BoundingBox_triggered(bool checked);
    void on_actionDebug_ClosingPrim_triggered(bool checked);

    // Units and the status-bar switches.
    void pbUnits_clicked(bool checked);
    void SwitchUnits();
    void ShowMove_Clicked(bool checked);
    void ShowScale_Clicked(bool checked);
    void ShowRotate_Clicked(bool checked);
    void ShowShear_Clicked(bool checked);
    void recent_font_timer();
    void action_measureToolClosed(int result);

    // Text editing.
    void on_actionEdit_Text_triggered();
    void ShowEditTextDialog();
    void Edit_Text_closed_callback(int result);

    void on_actionExit_triggered();

    // Thin until their commands are built: the function keys, the canvas
    // keys of the selection order, the recent projects and the red light.
    void f1_action_triggered();
    void f2_action_triggered();
    void f3_action_triggered();
    void f4_action_triggered();
    void action_selectNext();
    void action_selectPrev();
    void OpenRecentProject();
    void EnableRedLight_StateChanged(int state);
    // The job buttons; thin until the job road is built.
    void on_pbStart_clicked();
    void on_pbFrame_clicked();

protected:
    void timerEvent(QTimerEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildToolBars();
    void BuildDocks();
    void BuildNumericEdits();
    void BuildStatusBar();
    void BuildRecentMenu();
    void HandleLaserEvent(int type, QEvent* e);
    void PassToCutLibrary(QEvent* e);
    void WindowActivated();
    void SetViewMode(bool antialiasing, bool filled);
    void SetShapeTool(QAction* action, int tool);
    void DeleteDocks();
    // The texts and keys the window sets over the form's: again after every
    // language change, which resets the form's.
    void ApplyWindowTexts();
    // Connected by the window itself: names starting "on_" would be taken
    // for slots of form objects.
    void JobOriginChanged(ALIGN_H horizontal, ALIGN_V vertical);
    void EditOriginChanged(ALIGN_H horizontal, ALIGN_V vertical);
    void QuickCutTabMoved(int from, int to);
    void InvertSelection();
    void PushForwardInDrawOrder();
    void PushBackwardInDrawOrder();

    // --- documents and the shell: auto-save and the restore offer, the
    // clipboard and drops, start-up and close, preferences, the number
    // boxes, the local command port, the profiles menu and the device box ---
public:
    static constexpr quint16 kDefaultCommandPort = 19840;
    // Replies always go to this port of the sender.
    static constexpr quint16 kCommandReplyPort = 19841;
    quint16 commandListenPort = kDefaultCommandPort;
    // The listening port of windows made without one: 19840 unless a test
    // sandbox moved it.
    static quint16 DefaultCommandPort();
    static void SetDefaultCommandPort(quint16 port);

    // Auto-save: "restore.kw" in the settings folder; the auto-save copies
    // this process wrote (only those it may replace or delete).
    static QString RestoreFilePath();
    void DiscardRestoreFile();
    void RunRestoreOffer();
    QSet<QString> writtenAutoSaves;
    bool autoSaveFailureShown = false;

    // The document's file commands as far as the roads above need them.
    void NewProject();
    bool CloseProject();
    bool SaveProject(bool saveAs);
    bool ImportFile(const QString& path, const Point2& position, bool asUndoStep, bool silent);

    // Clipboard and drops. The context menu sets the menu position and the
    // flag that Paste uses it.
    void CopySelection();
    void Paste(bool atCursor, bool atMenuPosition);
    void PasteMimeData(const QMimeData* data, const Point2& point, bool pointValid, bool place, Point2& offset);
    void PasteShapeList(const QByteArray& bytes, bool place, bool pointValid, Point2 offset, const Point2& point);
    void ImportUrls(const QMimeData* data, const Point2& point);
    QPoint menuPosition;
    bool pasteAtMenuPosition = false;

    // Start-up and close.
    void CheckForUpdates(bool automatic);
    QPointer<QDialog> updateDialog;
    // The preferences came from no file this run (none could be read).
    bool prefsFromDefaults = false;
    // Set while the window closes; the mode indicators rest meanwhile.
    bool windowClosing = false;

    // Preferences applied to the window.
    void ReloadSHXFonts();
    void CheckLanguageAction(const QString& code);

    // Number boxes.
    void UpdateSelectionControls();
    void OnXYControlChanged(QXYControl* control, bool isX, float value);
    void OnNumEditChanged(QNumEdit* edit, float value);

    // What stands before a Start, in the Start button's order: the first
    // check that fails, None when the job may go. The button explains or
    // asks; the command port refuses.
    enum class StartBlock
    {
        None,
        MonitorAsleep,
        NoDriver,
        Busy,
        FrameFirst,
        DoorOpen,
        Checklist,
        DeviceMissing,
        NoPortChosen,
    };
    StartBlock FindStartBlock();
    // The rotary switch and output brought in line with the device.
    void SyncRotaryOutput(bool apply);
    bool rotaryOutputApplied = false;

    // Profiles menu and device box.
    void BuildProfilesMenu();
    void RebuildDeviceList(const QString& name);
    DeviceRecord* pendingDeviceImport = nullptr;
    bool deviceBoxGuard = false;

public slots:
    void runStartupChecks();
    void runUpdateCheck();
    void start_auto_update_check();
    void update_dialog_closed(int result);
    void on_actionCheck_for_Updates_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionPaste_in_place_triggered();
    void on_actionDuplicate_triggered();
    void on_actionRemove_Backup_Path_triggered();
    void ProfileSelect_Triggered();
    void on_cbDeviceList_currentIndexChanged(int index);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// The window, while one exists.
MainWindow* GetMainWindow();
