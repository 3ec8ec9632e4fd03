// The window object: construction and destruction in their fixed orders,
// the published pointers and the hooks the libraries call.

#include "app/window/MainWindow.h"
#include "app/canvas/CanvasCommands.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/UITool.h"
#include "app/device/DeviceController.h"
#include "app/device/DeviceSwitch.h"
#include "app/document/DocumentController.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"
#include "app/layers/LayerList.h"
#include "app/shell/BackupMigration.h"
#include "app/shell/DisplayPowerMonitor.h"
#include "app/shell/HelpCommands.h"
#include "app/shell/HotKeyManager.h"
#include "app/shell/LanguageMenu.h"
#include "app/shell/PrefsCommands.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/SoundPlayer.h"
#include "app/shell/Splash.h"
#include "app/window/CanvasCommandsWindowAdapter.h"
#include "app/window/ControllerSlots.h"
#include "app/window/DeviceControllerWindowAdapter.h"
#include "app/window/DeviceSwitchWindowAdapter.h"
#include "app/window/DocumentControllerWindowAdapter.h"
#include "app/window/EditCommandsWindowAdapter.h"
#include "app/window/HelpCommandsWindowAdapter.h"
#include "app/window/JobRoadWindowAdapter.h"
#include "app/window/LanguageMenuWindowAdapter.h"
#include "app/window/LayerListWindowAdapter.h"
#include "app/window/LocalCommandPortWindowAdapter.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"
#include "app/window/PrefsCommandsWindowAdapter.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/LayerDefaults.h"
#include "CoreGui/settings/LayerPalette.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/window/MachinePanelPrompts.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/shapeops/OffsetDialog.h"
#include "dialogs/shapeops/RadialArrayDialog.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"
#include "widgets/ElidedLabel.h"
#include "widgets/MultiActionButton.h"
#include "widgets/QDragTreeWidget.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHostAddress>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QUdpSocket>

#include <optional>

namespace
{
// Set early in the constructor and cleared at the end of the destructor, so during both it points
// to a window that is only partly there.
MainWindow* g_window = nullptr;

// Prints only while debug logging is switched on.
void Log(const char* text)
{
    if (DebugLogEnabled)
        qDebug() << text;
}

// Features still in progress wear the Labs mark.
void MarkLabsAction(QAction* action)
{
    if (!action)
        return;
    // The mark is added to whatever text the action has, so this may run once per action text.
    // "Trace" becomes "Trace (Labs)", and a second run would add the mark again.
    const QString suffix = QCoreApplication::translate(
        "MainWindow", " (Labs)",
        "As in laboratory. Features that are still in progress are marked as Labs "
        "features");
    action->setIcon(QIcon(QStringLiteral(":/res/icons/labs_128.png")));
    action->setText(action->text() + suffix);
    action->setToolTip(action->toolTip() + suffix);
}

// Offers two kinds of time. Durations are measured with MonotonicMs(), which counts from the
// creation of this object; EpochSeconds() follows the system's date and time, and jumps when the
// user changes them.
class SystemClock : public WindowClock
{
public:
    // The timer has to be started before elapsed() gives a meaningful value.
    SystemClock() { timer.start(); }
    qint64 MonotonicMs() override { return timer.elapsed(); }
    // Integer division drops the rest: 1999 ms gives 1 second.
    qint64 EpochSeconds() override { return QDateTime::currentMSecsSinceEpoch() / 1000; }

private:
    QElapsedTimer timer;
};
} // namespace

// Built on the first call and kept until the program ends. It therefore outlives the docks, which
// is why BuildDocks() and DeleteDocks() clear it.
DockRegistry& GetDockRegistry()
{
    static DockRegistry registry;
    return registry;
}

// Null before a window is constructed and after it is destroyed, so callers have to check.
MainWindow* GetMainWindow()
{
    return g_window;
}

// Builds the window in numbered steps that rely on one another: global hooks, layer tables and
// preferences, form and controllers, tool bars and docks, machine control, device, project, and
// finally hot keys. Before moving a step, check which members it reads, because many of them are
// used without a null check.
MainWindow::MainWindow(QWidget* parent, quint16 commandPort) : QMainWindow(parent, Qt::WindowFlags())
{
    // 1. Driver threads may post from now on: the receiver goes first.
    SetEventReceiver(this);
    g_window = this;
    SetMainWindowHooks(this);
    SetCaptureHooks(this);
    SetSettingsHooks(this);
    InstallNamePrompts();
    SetSelectionHolder(&selectionHolder);
    // Texts that arrive before BuildStatusBar() has made the label are dropped. The handler
    // captures this window, so the destructor has to take it back.
    SetStatusMessageHandler(
        [this](const QString& text, int)
        {
            if (messageLabel)
                messageLabel->setText(text);
        });
    clock = std::make_unique<SystemClock>();
    // Before anything is backed up.
    MigrateLegacyBackups();

    // 2.
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/kerfwerks-square-256.png")));
    toolClockStart = clock->MonotonicMs();
    toolTimeLimitMs = 0;

    // 3. The layer tables exist before the preferences that fill them.
    InitLayerTables(ReadPaletteFile(SettingsFolder() + QStringLiteral("/palette.json")));
    // Owned through the global pointer; the destructor fetches it from there and deletes it.
    auto* prefs = new AppPrefs();
    SetAppPrefs(prefs);
    {
        EnvSettings env;
        env.Load();
        prefs->HighDpiScaling = env.IsHighDpiScalingEnabled();
    }

    // 4.
    ui = new Ui_MainWindow();
    ui->setupUi(this);
    // The same pattern repeats for the controllers below: first the adapter, then the controller
    // that is handed a reference to it. The form must be set up before them, since several
    // controllers are given its widgets.
    m_layerListWindow = std::make_unique<LayerListWindowAdapter>(*this);
    m_layerList = std::make_unique<LayerList>(LayerWidgetsOf(*ui), *m_layerListWindow, this);
    ConnectControllerSlots(m_layerList.get(), this);
    m_deviceControllerWindow = std::make_unique<DeviceControllerWindowAdapter>(*this);
    m_deviceController =
        std::make_unique<DeviceController>(DeviceWidgetsOf(*ui), *m_deviceControllerWindow, this);
    ConnectControllerSlots(m_deviceController.get(), this);
    // Comes after the device controller, which the device switch receives by reference. The
    // destructor resets the two in the opposite order.
    m_deviceSwitchWindow = std::make_unique<DeviceSwitchWindowAdapter>(*this);
    m_deviceSwitch =
        std::make_unique<DeviceSwitch>(DeviceWidgetsOf(*ui), *m_deviceSwitchWindow, *m_deviceController);
    m_documentControllerWindow = std::make_unique<DocumentControllerWindowAdapter>(*this);
    m_documentController =
        std::make_unique<DocumentController>(DocumentWidgetsOf(*ui), *m_documentControllerWindow, this);
    ConnectControllerSlots(m_documentController.get(), this);
    m_jobRoadWindow = std::make_unique<JobRoadWindowAdapter>(*this);
    m_jobRoad = std::make_unique<JobRoad>(JobRoadWidgetsOf(*ui), *m_jobRoadWindow, this);
    ConnectControllerSlots(m_jobRoad.get(), this);
    m_editCommandsWindow = std::make_unique<EditCommandsWindowAdapter>(*this);
    m_editCommands = std::make_unique<EditCommands>(EditWidgetsOf(*ui), *m_editCommandsWindow, this);
    ConnectControllerSlots(m_editCommands.get(), this);
    m_helpCommandsWindow = std::make_unique<HelpCommandsWindowAdapter>(*this);
    m_helpCommands = std::make_unique<HelpCommands>(*m_helpCommandsWindow, this);
    ConnectControllerSlots(m_helpCommands.get(), this);
    m_prefsCommandsWindow = std::make_unique<PrefsCommandsWindowAdapter>(*this);
    m_prefsCommands = std::make_unique<PrefsCommands>(*m_prefsCommandsWindow, this);
    ConnectControllerSlots(m_prefsCommands.get(), this);
    m_languageMenuWindow = std::make_unique<LanguageMenuWindowAdapter>(*this);
    m_languageMenu = std::make_unique<LanguageMenu>(*m_languageMenuWindow, this);
    m_commandPortWindow = std::make_unique<LocalCommandPortWindowAdapter>(*this);
    m_commandPort = std::make_unique<LocalCommandPort>(*m_commandPortWindow, commandPort, this);
    m_canvasCommandsWindow = std::make_unique<CanvasCommandsWindowAdapter>(*this);
    m_canvasCommands = std::make_unique<CanvasCommands>(*m_canvasCommandsWindow, this);
    ConnectControllerSlots(m_canvasCommands.get(), this);
    // The theme reaches the window through the application's palette, which
    // the program sets before the window exists.
    baseStyleSheet = styleSheet();
    Log("UI initialized");

    // 5.
    BuildToolBars();

    // 6. The canvas and the window-wide laser shortcuts.
    ui->ewEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    // Adding the actions to the window itself makes their shortcuts work throughout it, whether or
    // not a visible menu or tool bar holds them.
    for (QAction* action :
         {ui->actionTest_Fire_Corvane, ui->actionStartLaser, ui->actionSend_to_Laser, ui->actionPause_Laser,
          ui->actionStop_Laser, ui->actionHome_Laser, ui->actionGo_to_User_Origin, ui->actionFrame_Laser,
          ui->actionRubber_Band_Frame_Laser, ui->actionMove_Selected_Layer_Up,
          ui->actionMove_Selected_Layer_Down})
        addAction(action);

    // 7. The number entries read the locale's separators.
    {
        // The entries keep one character for each separator, so the first one of the locale's text
        // is taken. An empty text falls back to a point for decimals and a comma for groups; a
        // German locale gives the reverse pair.
        const QLocale locale = QLocale::system();
        LocaleDecimalPoint = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
        LocaleGroupSeparator =
            locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().at(0);
    }
    m_languageMenu->Build();
    Log("Language menu initialized");
    ui->sbInterval->setUnits(QNumEntry::Millimetres);
    // Each unit has its own rounded limits, not exact conversions: the upper limit is 100 mm in
    // one and 4 in, which is 101.6 mm, in the other.
    ui->sbInterval->setRange(0.01f, 100.0f, 0.01f, 3, QNumEntry::Millimetres);
    ui->sbInterval->setRange(0.0004f, 4.0f, 0.004f, 4, QNumEntry::Inches);
    ui->sbInterval->setValue(0.1f);
    ui->sbInterval->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->actionDelete_Overlapping_Lines->setVisible(false);
    ui->actionTest_QNumEntry->setVisible(false);
    ui->actionPathTree_Debug->setVisible(false);

    // 8.
    redLightBox = new QCheckBox(tr("Enable Red Light"), ui->dockWidgetContents_2);
    redLightBox->setObjectName(QStringLiteral("redLightBox"));
    // Row 4, column 2, one row high and two columns wide.
    ui->gridLayout->addWidget(redLightBox, 4, 2, 1, 2);
    connect(redLightBox, &QCheckBox::stateChanged, m_deviceController.get(),
            &DeviceController::EnableRedLight_StateChanged);
    radiusLabel = new QLabel(tr("Radius:"), this);
    radiusLabel->setAlignment(Qt::AlignCenter);
    radiusEntry = new QNumEntry(this);
    radiusEntry->setObjectName(QStringLiteral("radiusEntry"));
    radiusEntry->setUnits(QNumEntry::Millimetres);
    radiusEntry->setAlignment(Qt::AlignCenter);
    radiusEntry->setRange(-990.0f, 990.0f, 1.0f, 1, QNumEntry::Millimetres);
    // Chosen to lie close to the millimetre range above: 39 in is 990.6 mm.
    radiusEntry->setRange(-39.0f, 39.0f, 0.125f, 3, QNumEntry::Inches);
    radiusEntry->setValue(5.0f);
    ui->tbBoolTools->addWidget(radiusLabel);
    ui->tbBoolTools->addWidget(radiusEntry);
    BuildDockOptions();
    f1Shortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f2Shortcut = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f3Shortcut = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f4Shortcut = new QShortcut(QKeySequence(Qt::Key_F4), this);
    for (QShortcut* shortcut : {f1Shortcut, f2Shortcut, f3Shortcut, f4Shortcut})
        shortcut->setContext(Qt::WindowShortcut);
    connect(f1Shortcut, &QShortcut::activated, this, &MainWindow::f1_action_triggered);
    connect(f2Shortcut, &QShortcut::activated, this, &MainWindow::f2_action_triggered);
    connect(f3Shortcut, &QShortcut::activated, this, &MainWindow::f3_action_triggered);
    connect(f4Shortcut, &QShortcut::activated, this, &MainWindow::f4_action_triggered);
    ui->tbArrangeLong->hide();

    // 9, 10.
    BuildDocks();

    // 11. Shown only while debug drawing is on.
    for (QAction* action :
         {ui->actionDebug_BezierPoints, ui->actionDebug_BoundingBox, ui->actionDebug_ClosingPrim})
    {
        action->setChecked(CanvasDebug.drawing);
        action->setVisible(CanvasDebug.drawing);
    }

    // 12.
    CreateMachineControl();
    // The form's action gives up its window-wide key here, because the canvas gets the same key
    // from the shortcut below. With two window-wide holders Qt would report the key as ambiguous
    // and trigger neither.
    ui->actionInvert_Selection->setShortcutContext(Qt::WidgetShortcut);
    // Ties a key to the canvas: the shortcut fires only while the canvas itself has the focus. Tab
    // and the page keys thus keep their usual meaning in number boxes and lists.
    auto canvasShortcut = [this](const QKeySequence& keys, void (EditCommands::*slot)())
    {
        auto* shortcut = new QShortcut(keys, ui->ewEdit);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, m_editCommands.get(), slot);
    };
    canvasShortcut(QKeySequence(Qt::Key_Tab), &EditCommands::action_selectNext);
    canvasShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Tab), &EditCommands::action_selectPrev);
    canvasShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                   &EditCommands::on_actionInvert_Selection_triggered);
    canvasShortcut(QKeySequence(Qt::Key_PageUp),
                   &EditCommands::on_actionPush_forward_in_draw_order_triggered);
    canvasShortcut(QKeySequence(Qt::Key_PageDown),
                   &EditCommands::on_actionPush_backward_in_draw_order_triggered);
    // Unlike the canvas keys above, this one works wherever the focus is in the window.
    auto* focus = new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Z), this);
    focus->setContext(Qt::WindowShortcut);
    connect(focus, &QShortcut::activated, machineControl, &Core_MachineControl::Focus_clicked);
    connect(ui->pbFocus, &QPushButton::clicked, machineControl, &Core_MachineControl::Focus_clicked);
    // The rotate actions move to the canvas and answer only while it has the focus.
    // ApplyWindowTexts() gives them the comma and the period as keys, which would otherwise be
    // taken away from someone typing a number.
    ui->actionRotate_90_Counter_Clockwise->setParent(ui->ewEdit);
    ui->actionRotate_90_Counter_Clockwise->setShortcutContext(Qt::WidgetShortcut);
    ui->ewEdit->addAction(ui->actionRotate_90_Counter_Clockwise);
    ui->actionRotate_90_Clockwise->setParent(ui->ewEdit);
    ui->actionRotate_90_Clockwise->setShortcutContext(Qt::WidgetShortcut);
    ui->ewEdit->addAction(ui->actionRotate_90_Clockwise);
    // The page keys are served by the canvas shortcuts above, so the actions must not claim them
    // for the whole window.
    ui->actionPush_forward_in_draw_order->setShortcutContext(Qt::WidgetShortcut);
    ui->actionPush_backward_in_draw_order->setShortcutContext(Qt::WidgetShortcut);

    // 13. The connection kinds are registered by the program with its other
    // built-in kinds, before the window.

    // 14, 15.
    BuildNumericEdits();
    BuildStatusBar();
    // Set before step 20, which passes the number to the canvas and derives the enabled state of
    // the tool-specific entries from it.
    currentTool = 1;
    titleShowsModified = false;
    Log("Window setup complete");

    // 16.
    m_layerList->InitCutSettingsList();
    // The destructor drops the layer list well before it clears this handler, hence the check.
    SetCheckedLayerHandler(
        [this](int index)
        {
            if (m_layerList)
                m_layerList->SetCheckedToolAction(index);
        });
    Log("Cut list initialized");

    // 17.
    jobCompletedSound = MakeSoundPlayer();
    jobCompletedSound->SetSource(QUrl(QStringLiteral("qrc:/res/audio/JobCompleted.wav")));
    transferErrorSound = MakeSoundPlayer();
    transferErrorSound->SetSource(QUrl(QStringLiteral("qrc:/res/audio/TransferError.wav")));

    // 18.
    m_documentController->BuildRecentMenu();
    Log("Recent projects initialized");

    // 19. Loopback only: the port takes commands that open files and run jobs.
    m_commandPort->Bind();

    // 20.
    ui->ewEdit->SetTool(currentTool);
    UpdateToolActions();
    // Tool 13 uses the radius entry and tool 11 the text options. With tool 1 current, all three
    // widgets start disabled.
    radiusLabel->setEnabled(currentTool == 13);
    radiusEntry->setEnabled(currentTool == 13);
    textOptions->setEnabled(currentTool == 11);

    // 21.
    m_documentController->FollowClipboard();
    UpdateActionStates();
    UpdateJobButtons();
    UpdateSelectionControls();
    UpdateUndoRedoActions();
    ui->actionSelect->setChecked(true);
    MarkLabsAction(ui->actionCamera_Calibrate_Lens);
    MarkLabsAction(ui->actionMulti_Trace);
    ApplyPreferences(false);
    // An index outside the list falls back to the first device, and an empty list gives null. With
    // three devices, an index of 2 picks the third, while 5 or -1 picks the first.
    m_deviceSwitch->SetDevice(prefs->DefaultDevice >= 0 && prefs->DefaultDevice < prefs->DeviceList.size()
                                  ? prefs->DeviceList[prefs->DefaultDevice]
                                  : (prefs->DeviceList.isEmpty() ? nullptr : prefs->DeviceList.first()),
                              QString(), false);
    SetDocumentActionsEnabled(true);

    // 22.
    auto* project = new Project();
    project->SetGeometrySharing(true);
    project->filePath.clear();
    SetCurrentProject(project);

    // 23.
    powerMonitor = MakeDisplayPowerMonitor();
    // The callback does nothing but store the state, which the job road reads through its adapter.
    // It captures this window, so it is unregistered in the destructor.
    powerMonitor->Register(this, [this](bool asleep) { monitorAsleep = asleep; });
    Log("Power notifications registered");
    ui->dwCuts->raise();
    ui->actionView_Style->setEnabled(false);
    // Actions no command stands behind (placeholders of the form, reachable
    // only through a hot key the user gave them) say so when triggered.
    for (QAction* action :
         {ui->actionDrag_View, ui->actionRecent_Files, ui->actionModeless_Test, ui->actionEdit_Model_DepthMap,
          ui->actionEdit_Model_WireFrame, ui->actionEdit_Model_3D})
        connect(action, &QAction::triggered, this,
                [action] { qDebug().noquote() << action->objectName() << "has no command in this build"; });

    // 24.
    PostPrefsSetup();

    // 25.
    ui->actionContact_Carvessa_Support->setVisible(PartnerBrandName() == QLatin1String("Carvessa"));
    ui->actionContact_Pavoline_Support->setVisible(PartnerBrandName() == QLatin1String("Pavoline"));

    // 26.
    mainTimerId = startTimer(250, Qt::CoarseTimer);
    updatingControls = false;
    // Runs from the event loop, after the constructor has returned. With the window as context,
    // the call is dropped if the window is gone by then.
    QTimer::singleShot(10, this, &MainWindow::main_first_shown);
    LaserEvent::Send(LaserEvent_ViewChanged);

    // 27.
    ResetLayersToDeviceDefaults();
    Log("Default layers loaded");
    modelessDialog = nullptr;
    savedTool = -1;
    connectionLostText = QCoreApplication::translate("gcode_thread", "Connection lost");

    // 28.
    for (QAction* action :
         {ui->actionInspect_Project_Shapes, ui->actionLens_Correction_Test, ui->actionShape_Maker})
    {
        // Disabled as well as hidden, so that a hot key cannot trigger the action either.
        action->setEnabled(false);
        action->setVisible(false);
    }
    ApplyWindowTexts();
    PrintAndCutTargets& targets = GetPrintAndCutTargets();
    // The targets object is global and keeps these two functions, which use the form and the job
    // road. The destructor clears them before either is deleted.
    targets.setActionsChecked = [this](bool first, bool second)
    {
        ui->actionSet_First_Target_Position->setChecked(first);
        ui->actionSet_Second_Target_Position->setChecked(second);
    };
    targets.refreshIndicators = [this]
    {
        if (m_jobRoad)
            m_jobRoad->UpdateModeIndicators();
    };
    targets.Reset();
    m_layerList->SetCheckedToolAction(0);

    // 29.
    HotKeyManager::RegisterActions(this);
    InstallEditingCommands();

    // 30.
    ui->menuProfiles->menuAction()->setVisible(false);
    // Shown when the variable is not set at all or is exactly "1"; any other value, such as "0" or
    // "yes", hides the entry.
    ui->actionExport_Vendor_Bundle->setVisible(!qEnvironmentVariableIsSet("KW_ISVENDOR") ||
                                               qEnvironmentVariable("KW_ISVENDOR") == QLatin1String("1"));
}

// Takes the window apart from the outside in: first whatever can still call it, then the device
// and open dialogs, the widgets, the controllers, the form, the document, the preferences and the
// layer tables, and last the global pointers. Much of this is linked by plain pointers, so moving
// a step can leave one of them pointing to freed memory.
MainWindow::~MainWindow()
{
    // Driver threads post until the driver is gone: they lose their receiver
    // first, so nothing reaches a window being taken apart.
    SetEventReceiver(nullptr);
    // The handler writes to the message label, which is about to go.
    SetStatusMessageHandler(nullptr);
    RemoveEditingCommands();
    if (powerMonitor)
        powerMonitor->Unregister();

    // An id of zero means that the timer is not running. Resetting each id keeps later code from
    // stopping the same timer again.
    for (int* id : {&mainTimerId, &autoSaveTimerId, &galvoTimerId})
    {
        if (*id)
            killTimer(*id);
        *id = 0;
    }

    // Done while the form and its canvas still exist.
    SaveViewValues();
    // Synchronous: deferred deletions never run once the event loop ended.
    m_deviceSwitch->SetDevice(nullptr, QString(), false);
    if (CameraCap* cameras = GetCameraCap())
        cameras->ReleaseSources();
    if (modelessDialog)
    {
        // Hidden first, while it is whole: an entry losing the focus still
        // reaches the dialog's own slots.
        modelessDialog->hide();
        // Reads the pointer again after hiding. If hiding has already disposed of the dialog, this
        // deletes null, which does nothing.
        delete modelessDialog.data();
    }
    // A closed tool dialog waiting for its deferred deletion may still hold
    // preview shapes in the document: it goes before the document.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<GridArrayDialog*>(dialog) || qobject_cast<RadialArrayDialog*>(dialog) ||
            qobject_cast<OffsetDialog*>(dialog))
            delete dialog;

    // The widgets that show the document go before it.
    GetPrintAndCutTargets().setActionsChecked = nullptr;
    GetPrintAndCutTargets().refreshIndicators = nullptr;
    // The list's rows and panel are in the docks.
    m_layerList.reset();
    DeleteDocks();
    // Taking the central widget ends the window's ownership of it, so it can be deleted now and
    // not only with the QMainWindow base, when the document would already be gone.
    delete takeCentralWidget();
    // Emptied while the selected shapes still exist; the project that owns them is deleted further
    // down.
    selectionHolder.Clear();
    SetSelectionHolder(nullptr);
    // Each controller goes before the adapter it was given. The edit commands go before the job
    // road, because their adapter calls into it, and the device switch goes before the device
    // controller it refers to.
    m_canvasCommands.reset();
    m_canvasCommandsWindow.reset();
    m_prefsCommands.reset();
    m_prefsCommandsWindow.reset();
    m_helpCommands.reset();
    m_helpCommandsWindow.reset();
    m_editCommands.reset();
    m_editCommandsWindow.reset();
    m_jobRoad.reset();
    m_deviceSwitch.reset();
    m_deviceSwitchWindow.reset();
    m_deviceController.reset();
    m_deviceControllerWindow.reset();
    // Frees the form object, not the widgets, which belong to their Qt parents. The pointer is set
    // to null because several hooks test it and stay installed until the end of the destructor.
    delete ui;
    ui = nullptr;

    // The undo steps point into the document.
    DestroyUndoStack();
    Project* project = GetCurrentProject();
    // Detached from the global pointer first, so nothing that runs during the deletion can reach a
    // half-destroyed project through it.
    SetCurrentProject(nullptr);
    delete project;
    // Copied shapes hold layer references too.
    m_documentController.reset();
    m_documentControllerWindow.reset();
    jobCompletedSound.reset();
    transferErrorSound.reset();

    // The preferences are written while the layer lists they save still
    // exist; their destructor writes nothing.
    if (GetAppPrefs())
        SavePreferencesWithBackup();
    // The devices' default layers point into the layer tables: the
    // preferences that own the devices go first.
    AppPrefs* prefs = GetAppPrefs();
    SetAppPrefs(nullptr);
    delete prefs;
    SetCheckedLayerHandler(nullptr);
    // Library entries are linked from layers: the lookup goes first.
    CutLibrary::ReleaseCurrent();
    FreeLayerTables();

    GetDockRegistry().Clear();
    // The registry must not keep pointers to the form's actions.
    HotKeyManager::Clear();
    // The global pointers here are cleared only if they still belong to this window, so destroying
    // it does not unhook one that has been installed since.
    if (GetMachineControl() == machineControl)
        SetMachineControl(nullptr);
    if (GetMainWindowHooks() == this)
    {
        // Goes together with the main window hooks: the constructor installed both, and a window
        // that no longer holds the hooks leaves the prompts alone.
        RemoveNamePrompts();
        SetMainWindowHooks(nullptr);
    }
    if (GetCaptureHooks() == this)
        SetCaptureHooks(nullptr);
    if (GetSettingsHooks() == this)
        SetSettingsHooks(nullptr);
    if (g_window == this)
        g_window = nullptr;
}

// Like the two accessors below, this dereferences an owning pointer. It may be called from step 4
// of the constructor until the destructor resets the controller.
DeviceController& MainWindow::deviceController()
{
    return *m_deviceController;
}

HelpCommands& MainWindow::helpCommands()
{
    return *m_helpCommands;
}

PrefsCommands& MainWindow::prefsCommands()
{
    return *m_prefsCommands;
}

// Puts the window's own texts and keys over those of the form, in the constructor and again after
// each retranslation. It needs fresh form texts, because it appends: run twice in a row, it would
// leave the F1 mark in the menu entry twice.
void MainWindow::ApplyWindowTexts()
{
    // Qt draws what follows the tab in the shortcut column of the menu. The action gets no real F1
    // key, since that key belongs to f1Shortcut.
    ui->actionHelp_and_Notes->setText(ui->actionHelp_and_Notes->text() + QStringLiteral("\tF1"));
    ui->actionRotate_90_Counter_Clockwise->setShortcut(QKeySequence(Qt::Key_Comma));
    ui->actionRotate_90_Clockwise->setShortcut(QKeySequence(Qt::Key_Period));
    // The dock tool bar and the Dock menu hold the same four actions.
    for (QAction* action :
         {ui->actionDock_Left, ui->actionDock_Right, ui->actionDock_Up, ui->actionDock_Down})
        action->setShortcut(QKeySequence());
}

// Deletes the docks now instead of leaving them to the window's base class, because they show a
// document that is destroyed earlier than that.
void MainWindow::DeleteDocks()
{
    // A copy of the pointers, so the members can be set to null afterwards. Null entries are
    // skipped.
    const QList<QDockWidget*> docks{artBrowser,     cameraPanel,      consoleDock,
                                    macroDock,      cutLibrary,       moveDock,
                                    laserFilesDock, variableTextDock, shapePropertiesDock};
    for (QDockWidget* dock : docks)
    {
        if (!dock)
            continue;
        // Takes the dock out of the layout but does not delete it, hence the next line.
        removeDockWidget(dock);
        delete dock;
    }
    artBrowser = nullptr;
    cameraPanel = nullptr;
    consoleDock = nullptr;
    macroDock = nullptr;
    cutLibrary = nullptr;
    moveDock = nullptr;
    laserFilesDock = nullptr;
    variableTextDock = nullptr;
    shapePropertiesDock = nullptr;
    // The registry holds plain pointers to the docks that were just deleted.
    GetDockRegistry().Clear();
}

void MainWindow::BuildToolBars()
{
    // Taken out and added again to place both bars on the left in this order. Removing a bar hides
    // it, so both have to be shown explicitly.
    removeToolBar(ui->tbTools);
    removeToolBar(ui->tbBoolTools);
    addToolBar(Qt::LeftToolBarArea, ui->tbTools);
    addToolBar(Qt::LeftToolBarArea, ui->tbBoolTools);
    ui->tbTools->show();
    ui->tbBoolTools->show();

    // Gathers the shape tools under one button that stands before the node editing action.
    shapeToolButton = new MultiActionButton(ui->tbTools);
    shapeToolButton->setObjectName(QStringLiteral("shapeToolButton"));
    for (QAction* action : {ui->actionRectangle, ui->actionEllipse, ui->actionTriangle, ui->actionPentagon,
                            ui->actionPolygon, ui->actionOctagon, ui->actionStar, ui->actionDualStar})
        shapeToolButton->AddAction(action);
    shapeToolButton->SetCurrentAction(ui->actionRectangle);
    ui->tbTools->insertWidget(ui->actionEditNodes, shapeToolButton);

    booleanToolButton = new MultiActionButton(ui->tbBoolTools);
    booleanToolButton->setObjectName(QStringLiteral("booleanToolButton"));
    for (QAction* action :
         {ui->actionUnion, ui->actionSubtract, ui->actionIntersection, ui->actionBoolean_Tools})
        booleanToolButton->AddAction(action);
    booleanToolButton->SetCurrentAction(ui->actionBoolean_Tools);
    // Swaps the two neighbours in three moves, because a widget can only be inserted before an
    // existing action. From Weld the bar goes to Boolean, Weld, then to Boolean alone, and ends as
    // Weld, Boolean.
    QAction* booleanAction = ui->tbBoolTools->insertWidget(ui->actionWeld_Shapes, booleanToolButton);
    ui->tbBoolTools->removeAction(ui->actionWeld_Shapes);
    ui->tbBoolTools->insertAction(booleanAction, ui->actionWeld_Shapes);
}

void MainWindow::BuildDocks()
{
    // Cleared before filling, so no entry of an earlier window remains.
    DockRegistry& registry = GetDockRegistry();
    registry.Clear();
    moveDock = new MoveLaserDock(this);
    registry.Add(QStringLiteral("DockState_Move"), moveDock, true);
    consoleDock = new ConsoleWidget(this);
    registry.Add(QStringLiteral("DockState_Console"), consoleDock, false);
    macroDock = new MacroDock(this);
    registry.Add(QStringLiteral("DockState_Macros"), macroDock, false);
    laserFilesDock = new LaserFilesWidget(this);
    registry.Add(QStringLiteral("DockState_LaserFiles"), laserFilesDock, false);
    variableTextDock = new VariableTextWidget(this);
    registry.Add(QStringLiteral("DockState_VariableText"), variableTextDock, true);
    shapePropertiesDock = new ShapePropertiesWidget(this);
    registry.Add(QStringLiteral("DockState_ShapeProperties"), shapePropertiesDock, false);
    cameraPanel = new CameraControlWidget(this);
    registry.Add(QStringLiteral("DockState_Camera"), cameraPanel, true);
    for (QDockWidget* dock :
         {static_cast<QDockWidget*>(moveDock), static_cast<QDockWidget*>(consoleDock),
          static_cast<QDockWidget*>(macroDock), static_cast<QDockWidget*>(laserFilesDock),
          static_cast<QDockWidget*>(cameraPanel), static_cast<QDockWidget*>(variableTextDock),
          static_cast<QDockWidget*>(shapePropertiesDock)})
    {
        // QMainWindow saves and restores its layout by object name, so a dock without one could
        // not be put back. The class name from the meta-object, such as MoveLaserDock, serves as
        // the name.
        if (dock->objectName().isEmpty())
            dock->setObjectName(QString::fromLatin1(dock->metaObject()->className()));
        // Puts the dock into the same tab group as the cuts dock.
        tabifyDockWidget(ui->dwCuts, dock);
    }
    shapePropertiesDock->hide();

    // Created without a parent; addDockWidget() below makes the window its parent.
    artBrowser = new ArtBrowser();
    if (artBrowser->objectName().isEmpty())
        artBrowser->setObjectName(QStringLiteral("ArtBrowser"));
    registry.Add(QStringLiteral("DockState_ArtBrowser"), artBrowser, false);
    addDockWidget(Qt::LeftDockWidgetArea, artBrowser);
    artBrowser->hide();
    ui->owJobOrigin->SetCompact();

    cutLibrary = new CutLibraryWidget(this);
    registry.Add(QStringLiteral("DockState_CutLibrary"), cutLibrary, true);
    tabifyDockWidget(ui->dwLaser, cutLibrary);
    // The docks added above share tab groups with these two, so both are raised to lie in front.
    ui->dwCuts->raise();
    ui->dwLaser->raise();

    // 10. The Window menu's switches.
    for (QToolBar* bar : {ui->tbMain, ui->tbNumericEdits, ui->tbTools, ui->tbText, ui->tbBoolTools,
                          ui->tbArrangement, ui->tbArrangeLong, ui->tbCutPalette, ui->tbDocking, ui->tbModes})
        ui->menuWindow->addAction(bar->toggleViewAction());
    ui->menuWindow->addSeparator();
    // Qt keeps a toggle view action in step with its dock, so the menu entries need no slots here.
    // The order of this list is the order in the menu.
    for (QDockWidget* dock :
         {static_cast<QDockWidget*>(artBrowser), static_cast<QDockWidget*>(cameraPanel),
          static_cast<QDockWidget*>(consoleDock), ui->dwCuts, ui->dwLaser,
          static_cast<QDockWidget*>(laserFilesDock), static_cast<QDockWidget*>(macroDock),
          static_cast<QDockWidget*>(cutLibrary), static_cast<QDockWidget*>(moveDock),
          static_cast<QDockWidget*>(shapePropertiesDock), static_cast<QDockWidget*>(variableTextDock)})
        ui->menuWindow->addAction(dock->toggleViewAction());
}

// Fills the numeric and text tool bars. It needs m_canvasCommands for the units button, so it runs
// after the controllers are built. The last argument of setRange() and setValues() selects the
// unit: 0 for millimetres, 1 for inches, 2 for percent.
void MainWindow::BuildNumericEdits()
{
    const bool inches = GetAppGlobals().units.IsInches();
    const QString suffix = GetAppGlobals().units.lengthAbbrev;

    positionBox = new QXYControl(this, this);
    positionBox->setObjectName(QStringLiteral("positionBox"));
    positionBox->SetLabels(tr("XPos"), tr("YPos"));
    positionBox->setRange(-9000.0f, 9000.0f, 1.0f, 3, 0);
    // The inch limits are the millimetre limits rounded down to whole inches: 9000 mm is 354.3 in.
    // The third number is the step, here a sixteenth of an inch.
    positionBox->setRange(-354.0f, 354.0f, 0.0625f, 4, 1);
    positionBox->setUnits(inches ? 1 : 0);
    positionBox->setValues(0.0f, 0.0f, 0);
    positionBox->SetUnitsSuffix(suffix);
    positionBox->setEnabled(false);
    // Inserted before the lock action, while the size box is appended, so the lock ends up between
    // the two.
    ui->tbNumericEdits->insertWidget(ui->actionLock_Aspect, positionBox);

    sizeBox = new QXYControl(this, this);
    sizeBox->setObjectName(QStringLiteral("sizeBox"));
    sizeBox->SetLabels(tr("Width"), tr("Height"));
    sizeBox->setRange(0.0f, 20000.0f, 1.0f, 3, 0);
    sizeBox->setRange(0.0f, 780.0f, 0.0625f, 4, 1);
    sizeBox->setUnits(inches ? 1 : 0);
    sizeBox->setValues(0.0f, 0.0f, 0);
    sizeBox->SetUnitsSuffix(suffix);
    sizeBox->setEnabled(false);
    ui->tbNumericEdits->addWidget(sizeBox);

    scaleBox = new QXYControl(this, this);
    scaleBox->setObjectName(QStringLiteral("scaleBox"));
    scaleBox->SetLabels(QStringLiteral(" "), QStringLiteral(" "));
    // One range is enough, because a percentage does not depend on the length unit.
    scaleBox->setRange(0.0f, 9000.0f, 1.0f, 3, 2);
    scaleBox->setUnits(2);
    scaleBox->setValues(100.0f, 100.0f, 2);
    scaleBox->SetUnitsSuffix(QStringLiteral("%"));
    scaleBox->setEnabled(false);
    ui->tbNumericEdits->addWidget(scaleBox);
    // Shift+Tab in the first entry of a box leads back to the second entry of the box before it:
    // from width to the Y position, and from the X scale to height.
    sizeBox->xEntry()->setBackTabTarget(positionBox->yEntry());
    scaleBox->xEntry()->setBackTabTarget(sizeBox->yEntry());

    anchorWidget = new OriginWidget(this);
    anchorWidget->setObjectName(QStringLiteral("anchorWidget"));
    anchorWidget->SetOrigin(ALIGN_H_Center, ALIGN_V_Middle);
    anchorWidget->SetCompact();
    ui->tbNumericEdits->addWidget(anchorWidget);
    // Connected after the initial origin is set, so the setup above does not count as a change by
    // the user.
    connect(anchorWidget, &OriginWidget::originChanged, this, &MainWindow::EditOriginChanged);

    rotateBox = new QNumEdit(this, this);
    rotateBox->setObjectName(QStringLiteral("rotateBox"));
    rotateBox->setDecimals(2);
    rotateBox->setRange(-360.0f, 360.0f);
    rotateBox->setLabel(tr("Rotate"));
    rotateBox->setEnabled(false);
    ui->tbNumericEdits->addWidget(rotateBox);
    ui->tbNumericEdits->addSeparator();
    unitsButton = new QPushButton(QStringLiteral("mm"), this);
    unitsButton->setObjectName(QStringLiteral("unitsButton"));
    ui->tbNumericEdits->addWidget(unitsButton);
    connect(unitsButton, &QPushButton::clicked, m_canvasCommands.get(), &CanvasCommands::pbUnits_clicked);

    textOptions = new QTextOptions(this);
    textOptions->setObjectName(QStringLiteral("textOptions"));
    textOptions->setEnabled(false);
    ui->tbText->addWidget(textOptions);
}

void MainWindow::BuildStatusBar()
{
    // A long message (a file name of hundreds of characters) is drawn cut
    // in the middle and shown whole as the tooltip: the window never widens
    // for it.
    coordinatesLabel = new ElidedLabel(this);
    coordinatesLabel->setObjectName(QStringLiteral("coordinatesLabel"));
    coordinatesLabel->setMinimumWidth(300);
    messageLabel = new ElidedLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    modeLabel = new ElidedLabel(this);
    modeLabel->setObjectName(QStringLiteral("modeLabel"));

    // Builds one switch and stores it in the member that is passed by reference. The caller passes
    // the label text already translated, while the tooltip is translated in here from the plain
    // text.
    auto makeSwitch = [this](QCheckBox*& box, const char* name, const QString& text, const char* tip,
                             void (CanvasCommands::*slot)(bool))
    {
        box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(QCoreApplication::translate("Status Bar", tip));
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
        box->setChecked(true);
        // Uses clicked, which setChecked() does not emit, so the slot hears of the user's clicks
        // and not of changes made in code.
        connect(box, &QCheckBox::clicked, m_canvasCommands.get(), slot);
    };
    makeSwitch(showMoveBox, "showMoveBox",
               QCoreApplication::translate("Status Bar", "Move") + QStringLiteral("  "),
               "Allow drag-movement of selected objects", &CanvasCommands::ShowMove_Clicked);
    makeSwitch(showScaleBox, "showScaleBox",
               QCoreApplication::translate("Status Bar", "Size") + QStringLiteral("  "),
               "Allow drag-scaling of selected objects", &CanvasCommands::ShowScale_Clicked);
    makeSwitch(showRotateBox, "showRotateBox",
               QCoreApplication::translate("Status Bar", "Rotate") + QStringLiteral("  "),
               "Allow drag-rotation of selected objects", &CanvasCommands::ShowRotate_Clicked);
    makeSwitch(showShearBox, "showShearBox",
               QCoreApplication::translate("Status Bar", "Shear") + QStringLiteral("     "),
               "Allow drag-shearing of selected objects", &CanvasCommands::ShowShear_Clicked);

    QStatusBar* bar = ui->statusBar;
    // The numbers are stretch factors, not positions; the order on the bar is the order of these
    // calls. The message label has the largest factor.
    bar->addWidget(showMoveBox, 1);
    bar->addWidget(showScaleBox, 2);
    bar->addWidget(showRotateBox, 3);
    bar->addWidget(showShearBox, 4);
    bar->addWidget(coordinatesLabel, 5);
    bar->addWidget(messageLabel, 6);
    bar->addWidget(modeLabel, 2);
}

void MainWindow::CreateMachineControl()
{
    machineControl = new Core_MachineControl(this);
    // Published before the move dock connects, because ConnectMachineControl() is given no
    // pointer.
    SetMachineControl(machineControl);
    if (moveDock)
        moveDock->GetWidget()->ConnectMachineControl();
}

// --- window operations ---

void MainWindow::ShowHighlightMessage(const QString& text, bool info)
{
    messageLabel->setText(text);
    messageLabel->setStyleSheet(GetCoreServices().styles.Lookup(info ? QStringLiteral("LabelStatusInfo")
                                                                     : QStringLiteral("LabelStatusSuccess")));
    ui->statusBar->update();
    // Tells ClearHighlitMessage_Slot() that the label now holds a highlighted text in a special
    // style.
    highlightActive = true;
}

void MainWindow::ClearHighlitMessage_Slot()
{
    // Without this check, a late call would wipe an ordinary status text that was never
    // highlighted.
    if (!highlightActive)
        return;
    messageLabel->clear();
    messageLabel->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelStatusNormal")));
    ui->statusBar->update();
    highlightActive = false;
}

void MainWindow::SetSelection(const QList<Shape*>& shapes)
{
    selectionHolder.SetSelection(shapes);
}

void MainWindow::SetDocumentActionsEnabled(bool enabled)
{
    UITool* tool = ui->ewEdit->Tool();
    // With no tool on the canvas, editing counts as allowed. This affects the import action alone;
    // the other actions follow the argument.
    const bool toolAllowsEditing = !tool || tool->AllowsCommands();
    ui->action_Save->setEnabled(enabled);
    ui->actionExport->setEnabled(enabled);
    ui->actionSelect->setEnabled(enabled);
    ui->actionImport->setEnabled(enabled && toolAllowsEditing);
    for (QAction* action :
         {ui->actionDraw_Lines, ui->actionRectangle, ui->actionEllipse, ui->actionTriangle,
          ui->actionPentagon, ui->actionPolygon, ui->actionOctagon, ui->actionStar, ui->actionDualStar,
          ui->actionEditNodes, ui->actionScissors, ui->actionAddTabs, ui->actionStart_Points,
          ui->actionPan_Drag_View, ui->actionPosition_Laser, ui->actionEditText, ui->actionRound_Corners})
        action->setEnabled(enabled);
    radiusLabel->setEnabled(enabled);
    radiusEntry->setEnabled(currentTool == 13);
}

void MainWindow::UpdateJobButtons()
{
    Project* project = GetCurrentProject();
    // Without a project this is false, so the output and frame buttons are off before the first
    // project is set as well as for an empty one.
    const bool hasShapes = project && project->FirstShape();
    for (QWidget* button : {static_cast<QWidget*>(ui->pbStart), static_cast<QWidget*>(ui->pbSendFile),
                            static_cast<QWidget*>(ui->pbSaveToUFile)})
        button->setEnabled(hasShapes);
    ui->actionSave_cut_file->setEnabled(hasShapes);
    ui->pbFrame->setEnabled(hasShapes);
    ui->pbOFrame->setEnabled(hasShapes);
    // Depends on the selection in the layer list, not on whether the project has shapes.
    const bool layerSelected = !ui->tvCutSettings->selectedItems().isEmpty();
    ui->actionSelect_layer_vectors->setEnabled(layerSelected);
    ui->actionFlash_layer_shapes->setEnabled(layerSelected);
}

// --- hooks ---

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    m_documentController->DragEnter(e);
}

void MainWindow::dropEvent(QDropEvent* e)
{
    m_documentController->Drop(e);
}

void MainWindow::ShowCoordinateText(const QString& text)
{
    // The label does not exist until BuildStatusBar() has run.
    if (coordinatesLabel)
        coordinatesLabel->setText(text);
}

void MainWindow::SetSaveBackgroundCaptureEnabled(bool enabled)
{
    // The hook can still be called after the destructor has deleted the form, hence the check.
    if (ui)
        ui->actionSave_Background_Capture->setEnabled(enabled);
}

void MainWindow::SetCameraCaptureEnabled(bool enabled)
{
    ui->actionCapture_Camera_Image->setEnabled(enabled);
}

BitmapShape* MainWindow::BackgroundCapture()
{
    return ui && ui->ewEdit ? ui->ewEdit->BackgroundCapture() : nullptr;
}

bool MainWindow::SetBackgroundCapture(BitmapShape* shape)
{
    if (!ui || !ui->ewEdit)
        return false;
    // The canvas decides whether it takes the shape. The save action is enabled only if it did,
    // and the caller gets the same answer.
    const bool taken = ui->ewEdit->SetBackgroundCapture(shape);
    if (taken)
        SetSaveBackgroundCaptureEnabled(true);
    return taken;
}

void MainWindow::ClearBackgroundCapture()
{
    if (ui && ui->ewEdit)
        ui->ewEdit->ClearBackgroundCapture();
}

float MainWindow::BackgroundCaptureOpacity()
{
    // Half opacity is the answer while there is no canvas to ask.
    return ui && ui->ewEdit ? ui->ewEdit->BackgroundCaptureOpacity() : 0.5f;
}

void MainWindow::SetBackgroundCaptureOpacity(float opacity)
{
    if (ui && ui->ewEdit)
        ui->ewEdit->SetBackgroundCaptureOpacity(opacity);
}

void MainWindow::RepaintCanvas()
{
    if (ui && ui->ewEdit)
        ui->ewEdit->update();
}

void MainWindow::Changed(QNumEdit* edit, float value)
{
    OnNumEditChanged(edit, value);
}

void MainWindow::Changed(QXYControl* control, bool isX, float value)
{
    OnXYControlChanged(control, isX, value);
}

void MainWindow::on_actionExit_triggered()
{
    // Goes through the normal close event, as the window's own close button does.
    close();
}

// Handles two separate events. A locale change refreshes the separators for number entries; a
// language change rebuilds the visible texts, starting with the form and then putting back what
// the window and its controllers had changed on top of it.
void MainWindow::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LocaleChange)
    {
        // Unlike in the constructor, an empty separator here leaves the previous one in place.
        const QLocale locale = QLocale::system();
        if (!locale.decimalPoint().isEmpty())
            LocaleDecimalPoint = locale.decimalPoint().at(0);
        if (!locale.groupSeparator().isEmpty())
            LocaleGroupSeparator = locale.groupSeparator().at(0);
    }
    // The event can arrive while there is no form, before step 4 or after its deletion.
    if (e->type() == QEvent::LanguageChange && ui)
    {
        ui->retranslateUi(this);
        // The form's texts and keys came back: the window's own go on top.
        ApplyWindowTexts();
        ui->tvCutSettings->setHeaderLabels(m_layerList->CutSettingsHeaderLabels());
        // The file buttons name the driver's file format again.
        m_deviceController->ApplyMachineFileTexts();
        RetranslateDockOptions();
        // The form's keys came back too: the mnemonics are checked against
        // them, then the user's keys are collected and applied again.
        HotKeyManager::UpdateMenuMnemonics(ui->menuBar);
        HotKeyManager::RegisterActions(this);
        // Looked up in the document controller's translation context, not the window's.
        m_documentController->recentMenu->setTitle(
            DocumentController::tr("&Recent Projects", "recent project files menu item name"));
        moveDock->Retranslate();
        laserFilesDock->Retranslate();
        macroDock->Retranslate();
        ui->owJobOrigin->Retranslate();
        anchorWidget->Retranslate();
        cameraPanel->Retranslate();
        variableTextDock->Retranslate();
        textOptions->Retranslate();
        shapePropertiesDock->Retranslate();
        cutLibrary->Retranslate();
        consoleDock->Retranslate();
        ui->lsLaserStatus->UpdateDisplay();
        m_jobRoad->RefreshStartFromBox();
        // The number boxes and the machine-file buttons carry texts of the
        // window's own.
        positionBox->SetLabels(tr("XPos"), tr("YPos"));
        sizeBox->SetLabels(tr("Width"), tr("Height"));
        scaleBox->SetLabels(QStringLiteral(" "), QStringLiteral(" "));
        scaleBox->SetUnitsSuffix(QStringLiteral("%"));
        rotateBox->setLabel(tr("Rotate"));
        // Without a driver the form's general texts stay. Otherwise the driver's file type fills
        // the placeholder: with a type named "abc" the button reads "Save abc".
        if (Protocol* driver = GetCurrentProtocol())
        {
            const QString fileType = driver->GetMachineFileType();
            // Setting a button's text replaces its shortcut by the mnemonic in the text, or by
            // none, so the key is read first and put back afterwards.
            const QKeySequence keys = ui->pbSaveToUFile->shortcut();
            ui->pbSaveToUFile->setText(tr("Save %1", "Save <laser file format name>").arg(fileType));
            ui->pbSaveToUFile->setShortcut(keys);
            ui->actionSave_cut_file->setText(tr("Save %1", "Save <laser file format name>").arg(fileType));
            ui->pbRunFile->setText(tr("Run %1", "Run / execute <laser file format name>").arg(fileType));
            // For other drivers the label keeps the text that retranslateUi() has just given it.
            if (driver->SupportHeightIsFocusHeight())
                ui->lblSupportHeight->setText(tr("Focus Height", "Height used for laser focusing"));
        }
        UpdateUnitLabels();
        // Forced, because the words can have changed even though the document's name and state
        // have not.
        UpdateWindowTitle(true);
    }
    // The base class gets every change event, including the two handled above.
    QMainWindow::changeEvent(e);
}
