#pragma once

#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/SettingsHooks.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/device/DeviceSwitch.h"
#include "app/device/DockRegistry.h"
#include "app/edit/EditCommandsWindow.h"
#include "app/shell/LocalCommandPort.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "widgets/QNumEdit.h"
#include "widgets/QXYControl.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ArtBrowser;
class CanvasCommands;
class CanvasCommandsWindowAdapter;
class LanguageMenu;
class LanguageMenuWindowAdapter;
class LayerList;
class LayerListWindowAdapter;
class JobRoad;
class JobRoadWindowAdapter;
class LocalCommandPortWindowAdapter;
class CameraControlWidget;
class ConsoleWidget;
class Core_MachineControl;
class CutLibraryWidget;
class HelpCommands;
class HelpCommandsWindowAdapter;
class PrefsCommands;
class PrefsCommandsWindowAdapter;
class DeviceController;
class DeviceControllerWindowAdapter;
class DeviceSwitchWindowAdapter;
class DocumentController;
class DocumentControllerWindowAdapter;
class EditCommands;
class EditCommandsWindowAdapter;
class DisplayPowerMonitor;
class LaserFilesWidget;
class MacroDock;
class MoveLaserDock;
class MultiActionButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QDockWidget;
class QLabel;
class QMenu;
class QNumEntry;
class QPoint;
class QPushButton;
class QShortcut;
class QTextOptions;
class QTimer;
class QTranslator;
class QUdpSocket;
class ShapePropertiesWidget;
class SoundPlayer;
class VariableTextWidget;
class UserPrompter;
struct DeviceRecord;
struct Ui_MainWindow;

// The document's types the hooks name.
class BitmapShape;
class Shape;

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

// The program's one top-level window: the form, the canvas and the docks,
// the selection, the current device's driver messages, the polling timers,
// the canvas tools and the modeless tool dialogs. It is the receiver of the
// program's events and the MainWindowHooks, CaptureHooks and SettingsHooks
// of the libraries. GUI thread, except OnProtocolMessage.
class MainWindow : public QMainWindow,
                   public QNumEditChange,
                   public QXYControlChange,
                   public ProtocolMsgCallback,
                   public MainWindowHooks,
                   public CaptureHooks,
                   public SettingsHooks
{
    Q_OBJECT

public:
    // A driver line waiting for the main tick.
    struct QueuedMessage
    {
        QString text;
        qint32 code = 0;
    };

    // `commandPort`: the local command port's listening port (tests pass
    // their own, 0 for any free one).
    explicit MainWindow(QWidget* parent = nullptr, quint16 commandPort = LocalCommandPort::DefaultPort());
    ~MainWindow() override;

    // The job road: start checks, output, build and dispatch, framing,
    // machine files, pause and stop, print and cut and the output modes.
    JobRoad& jobRoad();

    // --- MainWindowHooks ---
    QWidget* WindowWidget() override { return this; }
    void QueueMessage(const QString& text, qint32 code) { OnProtocolMessage(text, code); }
    void ShowCoordinateText(const QString& text) override;
    bool IsBusy() override { return jobBusy; }
    void SetTool(int number) override;
    void UpdateToolControls() override { UpdateActionStates(); }
    void SetToolbarIconSize(int size) override;
    void DeleteSelection() override;
    void FrameSelection() override;

    // --- CaptureHooks ---
    void SetSaveBackgroundCaptureEnabled(bool enabled) override;
    void SetCameraCaptureEnabled(bool enabled) override;
    BitmapShape* BackgroundCapture() override;
    bool SetBackgroundCapture(BitmapShape* shape) override;
    void ClearBackgroundCapture() override;
    float BackgroundCaptureOpacity() override;
    void SetBackgroundCaptureOpacity(float opacity) override;
    void RepaintCanvas() override;
    void TraceBitmap(BitmapShape* shape) override;

    // --- SettingsHooks (ApplyUIFontSize below serves them as it is) ---
    void ReloadSHXFonts() override;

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
    // The tools' hints go with the tool or the selection they were about.
    void ClearHighlitMessage() override { ClearHighlitMessage_Slot(); }
    void SetSelection(const QList<Shape*>& shapes);
    void SetDocumentActionsEnabled(bool enabled);
    void UpdateJobButtons();
    void CreateMachineControl();

    // --- timers ---
    void MainTick();
    void AutoSaveCheck();
    void GalvoPoll();
    void StopAutoSaveTimer();
    void StartAutoSaveTimer();
    void SetClock(std::unique_ptr<WindowClock> clock);
    qint64 ToolClockElapsedMs() const;

    // --- the current tool's marks and the modeless dialogs ---
    void UpdateToolActions();
    // False, with nothing changed, while another modeless dialog is open or
    // for a null dialog; the caller still owns a refused dialog. `closed`
    // runs with the dialog's result before the window deletes it.
    bool ShowModeless(QDialog* dialog, const QList<QWidget*>& keepEnabled,
                      std::function<void(int result)> closed);
    void ShowStatusNumEntry(bool visible);

    // --- device: making a record current with its driver and transport
    // (app/device/DeviceSwitch) ---
    std::unique_ptr<DeviceSwitchWindowAdapter> m_deviceSwitchWindow;
    std::unique_ptr<DeviceSwitch> m_deviceSwitch;
    // The device side: the device and port boxes, the adapting to the
    // driver, the device commands, the camera wizards, the device hooks.
    DeviceController& deviceController();
    friend class DeviceControllerWindowAdapter;
    std::unique_ptr<DeviceControllerWindowAdapter> m_deviceControllerWindow;
    std::unique_ptr<DeviceController> m_deviceController;

    // --- refreshes owned by other parts of the window ---
    void UpdateActionStates();
    void UpdateWindowTitle(bool force);
    void UpdateUndoRedoActions();
    void ApplyPreferences(bool force);
    void PostPrefsSetup();
    void UpdateUnitLabels();
    void SaveViewValues();
    // Writes the preferences once the events of this turn of the event loop
    // are handled: a burst of changes makes one write.
    void SavePreferencesSoon();
    bool prefsSavePending = false;

    // --- members ---
    Ui_MainWindow* ui = nullptr;
    int currentTool = 1;
    int savedTool = -1;
    qint64 toolClockStart = 0;
    int toolTimeLimitMs = 0;
    int mainTimerId = 0;
    int autoSaveTimerId = 0;
    qint64 autoSaveStartSeconds = 0;
    int galvoTimerId = 0;
    bool ignoreExternalTriggers = false;
    bool pauseShowsPause = true;
    SelectionHolder selectionHolder;
    ShapeList& selection = selectionHolder.List();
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
    std::unique_ptr<SoundPlayer> jobCompletedSound;
    std::unique_ptr<SoundPlayer> transferErrorSound;
    bool showHelpAtFirstShow = false;
    bool shxFolderMissing = false;
    bool firstShowPending = true;
    bool compactPanels = false;
    bool windowClosed = false;
    bool monitorAsleep = false;
    bool updatingControls = true;
    bool highlightActive = false;
    bool jobBusy = false;
    bool nonGalvoDriver = true;
    QPointer<QDialog> modelessDialog;
    Core_MachineControl* machineControl = nullptr;
    std::unique_ptr<DisplayPowerMonitor> powerMonitor;
    std::unique_ptr<WindowClock> clock;
    // The translated "Connection lost" of the G-code drivers.
    QString connectionLostText;
    friend class JobRoadWindowAdapter;
    std::unique_ptr<JobRoadWindowAdapter> m_jobRoadWindow;
    std::unique_ptr<JobRoad> m_jobRoad;
    // The canvas's switches: units, transform handles, zoom to the page,
    // the last laser position and the recent fonts (app/canvas).
    std::unique_ptr<CanvasCommandsWindowAdapter> m_canvasCommandsWindow;
    std::unique_ptr<CanvasCommands> m_canvasCommands;

public slots:
    bool event(QEvent* e) override;

    void ClearHighlitMessage_Slot();
    void main_first_shown();
    void modeless_closed(int result);

    void on_actionExit_triggered();

    // The function keys.
    void f1_action_triggered();
    void f2_action_triggered();
    void f3_action_triggered();
    void f4_action_triggered();

    // --- The panels' layout and docking options, placement and the
    // interface sizes (MainWindowPlacement.cpp, MainWindowSizing.cpp); the
    // shell's command sets the window owns. ---
public:
    void BuildDockOptions();
    void RetranslateDockOptions();
    // Default panels; with `stack` the Laser panel is tabbed behind Cuts.
    void ResetDockLayout(bool stack);
    bool DocksNeedStacking();
    // Screens narrower than this get the panels' compact form.
    static constexpr int CompactScreenWidth = 1600;
    // The width of the panel column in the compact form.
    static constexpr int CompactColumnWidth = 360;
    // The compact form of the panels: lower machine buttons and panel
    // minimums, so that the Laser panel and the layer list share one
    // narrow column and leave the canvas most of the window.
    void SetCompactPanels(bool compact);
    bool CompactPanels() const { return compactPanels; }
    // The compact column's panels: the other panels tabbed behind the
    // layer list, the column narrow.
    void ArrangeCompactColumn();
    void RestoreWindowPosition();
    void StoreWindowPosition();
    void ApplyUIFontSize(float value) override;
    // The Help menu's commands (app/shell/HelpCommands).
    HelpCommands& helpCommands();
    friend class HelpCommandsWindowAdapter;
    std::unique_ptr<HelpCommandsWindowAdapter> m_helpCommandsWindow;
    std::unique_ptr<HelpCommands> m_helpCommands;
    // The preferences-file commands (app/shell/PrefsCommands).
    PrefsCommands& prefsCommands();
    friend class PrefsCommandsWindowAdapter;
    std::unique_ptr<PrefsCommandsWindowAdapter> m_prefsCommandsWindow;
    std::unique_ptr<PrefsCommands> m_prefsCommands;

    // The Language menu and the translations (app/shell/LanguageMenu).
    std::unique_ptr<LanguageMenuWindowAdapter> m_languageMenuWindow;
    std::unique_ptr<LanguageMenu> m_languageMenu;

    float baseFontPixelSize = 0.0f;
    QString baseStyleSheet;
    QCheckBox* dockMoveAsGroupBox = nullptr;
    QCheckBox* dockLockInnerBox = nullptr;
    QLabel* dockPaddingLabel = nullptr;
    QNumEntry* dockPaddingEntry = nullptr;

public slots:
    void doWindowSizeCheck();
    void DockMoveAsGroup_Clicked(bool checked);
    void DockLockInner_Clicked(bool checked);
    void DockPadding_Clicked(const QString& text);
    void on_actionReset_to_Default_Layout_triggered();

protected:
    void showEvent(QShowEvent* e) override;
    // --- end of layout and placement ---

    // --- Editing: the canvas context menu and the window's side of the
    // tool dialogs (MainWindowEdit*.cpp); the shape edits, arrange,
    // selection, images, arrays, the tool dialogs, the canvas tools and the
    // view are the edit commands' (app/edit/EditCommands), print and cut the
    // job road's ---
public:
    EditCommands& editCommands();
    friend class EditCommandsWindowAdapter;
    std::unique_ptr<EditCommandsWindowAdapter> m_editCommandsWindow;
    std::unique_ptr<EditCommands> m_editCommands;
    bool BooleanSelected(int op) override;
    void RotateSelection(float radians) override;
    void RunCommand(Command command) override;
    bool ShowModelessTool(QWidget* dialog, QWidget* keepEnabled,
                          std::function<void(int result)> closed) override;
    bool ModelessToolOpen() override { return !modelessDialog.isNull(); }
    void SetCanvasTextEditMode(bool on) override;
    QWidget* CentralWidget() override;
    void SetSidePanelsHidden(bool restore);
    // Modal dialogs of the commands run through this (exec by default);
    // tests answer them.
    using DialogRunner = std::function<int(QDialog* dialog)>;
    void SetDialogRunner(DialogRunner runner) { dialogRunner = std::move(runner); }
    int RunModalDialog(QDialog* dialog);
    // Before a modeless tool dialog: auto-save paused, the current tool
    // remembered as `savedTool`, `tool` selected, the canvas's modeless flag
    // set. What was there before comes back with GiveBackToolDialog when the
    // window refuses the dialog (another one is open).
    using ToolDialogOpening = EditToolDialogOpening;
    ToolDialogOpening PrepareToolDialog(int tool);
    void GiveBackToolDialog(const ToolDialogOpening& opening);
    // The editors the canvas tools open through the window: registered at
    // construction, withdrawn at destruction.
    void InstallEditingCommands();
    void RemoveEditingCommands();
    // The canvas context menu without running it (tests dump it); null when
    // the current tool gives none. The caller deletes it.
    QMenu* BuildCanvasContextMenu(const QPoint& canvasPos);

    bool contextMenuOpen = false;
    QPoint contextMenuPos;
    bool panelsHidden = false;
    QList<QDockWidget*> hiddenPanels;
    std::function<void(int)> modelessClosedFunction;
    DialogRunner dialogRunner;

public slots:

    void on_ewEdit_customContextMenuRequested(const QPoint& pos);

    void on_actionToggle_Side_Panels_triggered();
    // --- end of the editing commands ---

public:
    // --- The Laser window's values and the edit action states
    // (MainWindowOrigin, MainWindowActionStates; switching devices is the
    // device switch's, the device and port boxes and the adapting to the
    // driver the device controller's, the start-from box the job road's) ---
    void SaveWindowPrefs();
    // The rotary switch and output follow the current driver.
    bool rotaryOutputApplied = false;
    // Framing fires the laser (the device's "LaserFrame_Enable").
    bool frameWithLaser = false;
    // --- end of the device road ---

    // --- The cut-layer list, the palette and the quick settings panel
    // (app/layers/LayerList, owned here) ---
public:
    LayerList& layerList() { return *m_layerList; }

private:
    friend class LayerListWindowAdapter;
    std::unique_ptr<LayerListWindowAdapter> m_layerListWindow;
    std::unique_ptr<LayerList> m_layerList;

public:
    // --- end of the cut-layer list ---

    // -- material library and console (MainWindowLibrary) --
public:
    // -- end of material library and console --

    // -- settings bundles: the panels, the preference save and the hot-key
    // registry the bundle import reaches (MainWindowBundles.cpp) --
public:
protected:
    // -- end of settings bundles --

protected:
    void timerEvent(QTimerEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildToolBars();
    void BuildDocks();
    void BuildNumericEdits();
    void BuildStatusBar();
    void HandleLaserEvent(int type, QEvent* e);
    void PassToCutLibrary(QEvent* e);
    void WindowActivated();
    void DeleteDocks();
    // The texts and keys the window sets over the form's: again after every
    // language change, which resets the form's.
    void ApplyWindowTexts();
private slots:
    // Connected by the window itself: names starting "on_" would be taken
    // for slots of form objects.
    void EditOriginChanged(ALIGN_H horizontal, ALIGN_V vertical);

    // --- documents and the shell: auto-save and the restore offer, the
    // clipboard and drops, start-up and close, preferences, the number
    // boxes, the local command port, the profiles menu and the device box ---
public:
    // The local command port on 127.0.0.1 (app/shell/LocalCommandPort).
    std::unique_ptr<LocalCommandPortWindowAdapter> m_commandPortWindow;
    std::unique_ptr<LocalCommandPort> m_commandPort;

    // The document commands: project files, auto-save and the restore
    // offer, the clipboard and drops, the material library's following of
    // the device, and the File menu's export and print.
    DocumentController& documentController() { return *m_documentController; }
    std::unique_ptr<DocumentController> m_documentController;
    std::unique_ptr<DocumentControllerWindowAdapter> m_documentControllerWindow;
    friend class DocumentControllerWindowAdapter;

    // Start-up and close.
    // The preferences came from no file this run (none could be read).
    bool prefsFromDefaults = false;
    // Set while the window closes; the mode indicators rest meanwhile.
    bool windowClosing = false;

    // Number boxes.
    void UpdateSelectionControls();
    void OnXYControlChanged(QXYControl* control, bool isX, float value);
    void OnNumEditChanged(QNumEdit* edit, float value);

public slots:
    void runStartupChecks();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

// The window, while one exists.
MainWindow* GetMainWindow();
