/*
 * Builds the settings window in code, fills it from the application preferences and stores it back
 * on OK. Widgets are looked up by object name, so the names given while the pages are built tie
 * together the form, the automatic slot connection, LoadControls and on_buttonBox_accepted.
 * Lengths are millimetres outside the form and are scaled by the current design unit on the way in
 * and out. Much of the form waits for OK, but node size, toolbar icon size, interface font, move
 * increments, SHX folder and design unit take effect while the window is still open.
 */
#include "dialogs/devicesetup/SettingsDialog.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/SettingsHooks.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/ThemeChoice.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "formats/svg/Nesting.h"
#include "widgets/QKWFontComboBox.h"
#include "widgets/QNumEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Replacement for the folder dialog, shared by the whole process. While it is empty,
// on_pbSetSHXPath_clicked uses RealFolderChooser.
SettingsDialog::FolderChooser g_folderChooser;

// The five length boxes, in the order the unit switch reads them.
constexpr const char* kLengthBoxes[5] = {"sbGridSpacing", "sbGridSnap", "sbControlIncrement",
                                         "sbNormalIncrement", "sbShiftIncrement"};

// Runs the Qt folder dialog modally. On cancel it returns false and leaves `selected` untouched,
// so the list means something only after true.
bool RealFolderChooser(QWidget* parent, const QString& caption, const QString& start, bool nonNative,
                       QStringList& selected)
{
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    // With this option off the dialog may list files beside the folders, while Directory mode
    // still makes a folder the result.
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setOption(QFileDialog::DontUseNativeDialog, nonNative);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    selected = dialog.selectedFiles();
    return true;
}

// Creates a widget under `parent`, which then owns it, and names it. Control and
// connectSlotsByName find the widget by this name, so it has to be unique within the dialog and
// match the strings used elsewhere in this code letter by letter.
template <typename T> T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1StringView(name));
    return w;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& tip = QString())
{
    auto* box = Named<QCheckBox>(parent, name);
    box->setText(text);
    box->setToolTip(tip);
    return box;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& text, const QString& tip = QString())
{
    auto* radio = Named<QRadioButton>(parent, name);
    radio->setText(text);
    radio->setToolTip(tip);
    return radio;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, Qt::Alignment align = {})
{
    auto* label = Named<QLabel>(parent, name);
    label->setText(text);
    // An alignment without flags means "keep the label's default"; passing it to setAlignment
    // would overwrite that default.
    if (align)
        label->setAlignment(align);
    return label;
}

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;

QDoubleSpinBox* Real(QWidget* parent, const char* name, double low, double high, double step, int decimals,
                     double value)
{
    auto* box = Named<QDoubleSpinBox>(parent, name);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    // The value goes last. A fresh QDoubleSpinBox covers 0 to 99.99 with two decimals, so a value
    // set before the range and the decimals could be clamped or rounded by those defaults. The
    // same clamping applies later when LoadControls sets a stored value.
    box->setValue(value);
    return box;
}

QSlider* Slider(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* slider = Named<QSlider>(parent, name);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(low, high);
    // Qt's default page step is 10, which would jump from one end to the other on a slider that
    // runs from 0 to 3.
    slider->setPageStep(1);
    slider->setValue(value);
    return slider;
}

QLabel* SliderLabel(QWidget* parent, const char* name, const QString& text)
{
    QLabel* label = Label(parent, name, text, Qt::AlignCenter);
    // The text changes while the slider is dragged, for example from "Low" to "Perfect". The
    // minimum width keeps such short texts from resizing the column and with it the slider.
    label->setMinimumWidth(80);
    return label;
}

// Creates a page without a parent; QTabWidget takes it over in addTab. The grid is handed back
// through the reference so that the builder can place its groups in it.
QWidget* Page(const char* name, QGridLayout*& grid, const char* gridName)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1StringView(name));
    grid = new QGridLayout(page);
    grid->setObjectName(QLatin1StringView(gridName));
    // Only the top margin is fixed; the other three keep what the style supplies.
    grid->setContentsMargins(grid->contentsMargins().left(), 20, grid->contentsMargins().right(),
                             grid->contentsMargins().bottom());
    return page;
}

// Adds a spacer that takes up the spare height, so the groups above it stay at the top of the
// page. `row` has to lie below the last row in use, or the spacer would share a row with a group.
void EndPage(QGridLayout* grid, int row)
{
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), row, 0);
}

// The DXF unit radios by stored value.
constexpr const char* kDxfRadios[7] = {"rb_dxf_mm", "rb_dxf_cm", "rb_dxf_m", "rb_dxf_mics",
                                       "rb_dxf_in", "rb_dxf_ft", "rb_dxf_km"};

// Check boxes stored as they are shown, in the order OK stores them.
struct FlagBinding
{
    const char* box;
    // A pointer to member names a field without an object; `prefs->*field` then reads or writes
    // that field in the live preferences.
    bool AppPrefs::*field;
};
// The same rows serve both directions: LoadControls copies field to box and OK copies box to
// field. A further plain check box therefore needs its widget, its preference field and one row
// here. The name has to match a QCheckBox made by a page builder, because both loops use the
// result of the lookup directly.
const FlagBinding kDisplayFlags[] = {
    {"cbAntialias", &AppPrefs::Antialiasing},
    {"cbFilledRendering", &AppPrefs::FilledView},
    {"cbReduceMotion", &AppPrefs::ReduceMotion},
    {"cbDarkBackground", &AppPrefs::DarkBackground},
    {"cbShowPaletteLabels", &AppPrefs::ShowPaletteLabels},
    {"cbFullScreenCursor", &AppPrefs::ShowFullSpanCursor},
    {"cbShowRotarySettingOnMain", &AppPrefs::ShowRotaryOnMain},
    {"cbShowCCSettingOnMain", &AppPrefs::ShowCylinderCorrectionOnMain},
    {"cbInvertZoom", &AppPrefs::InvertMouseZoom},
    {"cbUseSystemClipboard", &AppPrefs::UseSystemClipboard},
};
// Works like kDisplayFlags, but OK stores these rows later. The table follows the storing order
// and not the tabs: import, camera and text options are in it too. cbCameraRotate90 is stored from
// here even while LoadControls keeps the box hidden.
const FlagBinding kEditorFlags[] = {
    {"cbDiscardOutOfBounds", &AppPrefs::DiscardOutOfBoundsShapes},
    {"cbPlayFailedTransferSound", &AppPrefs::PlayFailedTransferSound},
    {"cbIgnoreStartIfMonitorOff", &AppPrefs::IgnoreStartIfMonitorOff},
    {"cbNoStartKBFocus", &AppPrefs::NoStartKeyboardFocus},
    {"cbSaveJobLog", &AppPrefs::SaveJobLog},
    {"cbSaveDragHandleEnableState", &AppPrefs::SaveDragHandleStates},
    {"cbLoadDefaultLayers", &AppPrefs::LoadDefaultCutLayers},
    {"cbRevertAfterShapeDraw", &AppPrefs::RevertToSelectModeAfterShape},
    {"cbAutoCheckForUpdates", &AppPrefs::AutoCheckForUpdates},
    {"cbEnableRTL", &AppPrefs::EnableRTL},
    {"cbAlwaysTextDlg", &AppPrefs::AlwaysTextDlg},
    {"cbDxfAutoDetectUnits", &AppPrefs::DXFAutoDetectUnits},
    {"cbDxfIgnoreText", &AppPrefs::DxfIgnoreText},
    {"cbSvgAutoDpi", &AppPrefs::SvgAutoDpi},
    {"cbAutoGroupImportedFiles", &AppPrefs::GroupImportedShapes},
    {"cbAutoSelectImportedFiles", &AppPrefs::SelectImportedShapes},
    {"cbAutoCenterImportedFiles", &AppPrefs::CenterImportedShapes},
    {"cbImportHiddenAIShapes", &AppPrefs::ImportHiddenAILayers},
    {"cbMatchToolLayerColors", &AppPrefs::MatchToolLayerColors},
    {"cbCameraRotate90", &AppPrefs::CameraRotate90},
    {"cbDefaultCutSelected", &AppPrefs::Optimize_CutSelected},
    {"cbDefaultCutSelectedOrigin", &AppPrefs::Optimize_UseSelectedOrigin},
    {"cbSaveSelectionPrefsToProject", &AppPrefs::SaveSelectionPrefsToProject},
    {"cbSaveJobOriginPrefsToProject", &AppPrefs::SaveJobOriginPrefsToProject},
    {"cbShowCenterCross", &AppPrefs::ShowCenterCross},
};

// Slider position of a display tolerance; strict comparisons.
int CurveQualityPosition(float t)
{
    // The limits lie halfway between the tolerances OK stores, which are 2.0, 1.5, 1.0 and 0.5 for
    // positions 0 to 3, so each of those leads back to its own position. Values in between are
    // pulled to a neighbour: 1.6 gives position 1 and OK then stores 1.5. Exactly 1.25 fails the
    // strict test, gives position 2 and is stored as 1.0.
    if (t > 1.75f)
        return 0;
    if (t > 1.25f)
        return 1;
    if (t > 0.75f)
        return 2;
    return 3;
}
} // namespace

// Stays in force for later dialogs as well. An empty function brings back the Qt folder dialog.
void SettingsDialog::SetFolderChooser(FolderChooser chooser)
{
    g_folderChooser = std::move(chooser);
}

// The order of the last three calls matters. connectSlotsByName can only connect widgets that
// already exist, so BuildForm comes first. LoadControls comes last because it looks the widgets up
// and relies on connected handlers, for instance to update the node size label when the slider
// moves.
SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(tr("Settings"));
    resize(793, 570);
    // Remembered before LoadControls runs, because moving the node size slider there already
    // writes to the same preference.
    if (const AppPrefs* prefs = GetAppPrefs())
        m_nodeCursorSize = prefs->NodeCursorSize;
    BuildForm();
    // Connects slots named on_<object name>_<signal> to the child with that object name. Renaming
    // a widget without its slot leaves the handler unconnected; the build still succeeds and Qt
    // merely prints a warning at run time.
    QMetaObject::connectSlotsByName(this);
    LoadControls();
}

// Settles the node size, which the slider changes live. After a cancel the member still holds the
// value from the constructor, so the preview is undone. After OK it holds the accepted value, so
// this write changes nothing.
SettingsDialog::~SettingsDialog()
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->NodeCursorSize = m_nodeCursorSize;
}

// Tells whether the size sliders work on the high DPI fields. This is the flag held in the
// preferences, not the state of the cbHighDpiScaling box, which shows the environment setting.
// Without preferences the answer is false.
bool SettingsDialog::HighDpi() const
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->HighDpiScaling;
}

// Design units per millimetre: a shown number divided by it gives millimetres. With a factor of
// 1/25.4 for inches, a box showing 2 stands for 50.8 mm. The factor is read from the globals on
// each call, so it changes as soon as UpdateUnits switches the unit.
float SettingsDialog::LengthFactor() const
{
    return GetAppGlobals().designUnits.lengthFactor;
}

// Creates the widgets with starting values only. LoadControls overwrites them from the
// preferences; if there are none, the form stays as it is built here.
void SettingsDialog::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_4"));
    layout->setContentsMargins(2, 2, 2, 2);
    tabWidget = Named<QTabWidget>(this, "tabWidget");
    tabWidget->setDocumentMode(true);
    tabWidget->setIconSize(QSize(24, 24));
    tabWidget->addTab(BuildEditorPage(), QIcon(QStringLiteral(":/res/icons/settings-5-256.png")),
                      tr("Editor Settings"));
    tabWidget->addTab(BuildUnitsPage(), QIcon(QStringLiteral(":/res/icons/grid-three-up-128.png")),
                      tr("Units and Grids"));
    tabWidget->addTab(BuildDisplayPage(), QIcon(QStringLiteral(":/res/icons/desktop-2-128.png")),
                      tr("Display"));
    tabWidget->addTab(BuildImportPage(), QIcon(QStringLiteral(":/res/icons/import-icon.png")),
                      tr("Import / Export"));
    tabWidget->addTab(BuildCameraPage(), QIcon(QStringLiteral(":/res/icons/camera-4-128.png")), tr("Camera"));
    // Holds only until LoadControls brings the editor tab to the front.
    tabWidget->setCurrentIndex(2);
    layout->addWidget(tabWidget);
    auto* buttons = Named<QDialogButtonBox>(this, "buttonBox");
    buttons->setOrientation(Qt::Horizontal);
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // This connection is made before connectSlotsByName adds on_buttonBox_accepted, and Qt calls
    // slots in the order of connection. So accept() runs first and the values are stored right
    // after it, within the same signal and before a surrounding exec() returns.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* SettingsDialog::BuildEditorPage()
{
    QGridLayout* page = nullptr;
    QWidget* w = Page("tab1_EditorAndFonts", page, "gridLayout_3");

    auto* editor = Named<QGroupBox>(w, "groupBox_2");
    editor->setTitle(tr("Editor Settings"));
    auto* g = new QGridLayout(editor);
    g->setVerticalSpacing(3);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    auto* autosave = new QHBoxLayout;
    const QString autosaveTip = tr("Auto-save interval, in minutes (0 to disable auto-save)");
    QLabel* autosaveLabel = Label(editor, "label_6", tr("Auto-save Interval (minutes):"));
    autosaveLabel->setToolTip(autosaveTip);
    auto* minutes = Named<QSpinBox>(editor, "sbAutoSaveMinutes");
    // The preference behind this box is in seconds. The limit of 20 minutes therefore caps what OK
    // can store at 1200.
    minutes->setRange(0, 20);
    minutes->setToolTip(autosaveTip);
    autosave->addWidget(autosaveLabel, 4);
    autosave->addWidget(minutes, 1);
    g->addLayout(autosave, 1, 0);
    g->addWidget(Check(editor, "cbAutoCheckForUpdates", tr("Automatically check for updates"),
                       tr("Let Kerfwerks check for updates once a day")),
                 1, 1);
    g->addWidget(Check(editor, "cbSimpleMode", tr("Beginner Mode (Simpler Interface)"),
                       tr("Hides some of the more advanced settings, can be turned off any time")),
                 2, 0);
    g->addWidget(
        Check(editor, "cbUseSystemClipboard", tr("Use System Clipboard"),
              tr("Use the system clipboard for copy/paste operations.\nSlower, but allows copying from "
                 "one Kerfwerks to another, and pasting copied images.")),
        2, 1);
    g->addWidget(Check(editor, "cbDiscardOutOfBounds", tr("Ignore Out-of-Bounds Shapes if Possible"),
                       tr("If shapes are outside the page boundary, don't send them to the laser.")),
                 3, 0);
    g->addWidget(Check(editor, "cbAutoReuseKerfwerks", tr("Auto-Launch Files in Running Copy of Kerfwerks"),
                       tr("If Kerfwerks is already running, launch files there")),
                 3, 1);
    g->addWidget(Check(editor, "cbInvertZoom", tr("Invert Mouse Wheel Zoom Direction")), 4, 0);
    g->addWidget(
        Check(editor, "cbPlayFailedTransferSound", tr("Play Error Sound if File Send Fails"),
              tr("Play an error sound if sending a file to the controller fails (DSP controllers only)")),
        4, 1);
    g->addWidget(Check(editor, "cbSaveSelectionPrefsToProject",
                       tr("Save Cut Selected / Selection Origin to Project"),
                       tr("Save \"Cut Selected Graphics\" and \"Use Selection Origin\" to project file")),
                 5, 0);
    g->addWidget(Check(editor, "cbIgnoreStartIfMonitorOff",
                       tr("Ignore 'Start' Button if Monitor is Off / Asleep"),
                       tr("Do not accept 'Start' button presses if the monitor is off.\nUseful if you press "
                          "'Space' to wake your computer.")),
                 5, 1);
    g->addWidget(Check(editor, "cbDefaultCutSelected", tr("Default \"Cut Selected\" State"),
                       tr("Default state for the \"Cut Selected\" option.")),
                 6, 0);
    g->addWidget(
        Check(editor, "cbNoStartKBFocus", tr("Don't Let 'Start' Button Hold Keyboard Focus"),
              tr("Don't allow the Start button to hold keyboard focus, meaning\nyou can't accidentally "
                 "start a job by pressing the Space bar")),
        6, 1);
    g->addWidget(Check(editor, "cbDefaultCutSelectedOrigin", tr("Default \"Use Selection Origin\" State"),
                       tr("Default state for the \"Use Selection Origin\" option.")),
                 7, 0);
    g->addWidget(Check(editor, "cbSaveJobLog", tr("Save Job Log"),
                       tr("Save a log of jobs run on the laser in your Documents folder")),
                 7, 1);
    g->addWidget(Check(editor, "cbSaveJobOriginPrefsToProject", tr("Save Job Origin to Project"),
                       tr("Save job origin options to project file")),
                 8, 0);
    auto* dialogs = new QVBoxLayout;
    dialogs->setObjectName(QStringLiteral("verticalLayout"));
    // These three radios have the group box as their common parent, which is what makes them
    // exclude one another. LoadControls and OK map them to two flags, BypassSystemDialogs and
    // UseExternalFileDialog.
    dialogs->addWidget(Radio(editor, "rbInternalDialogs", tr("Use Internal Load / Save Dialogs")));
    dialogs->addWidget(Radio(editor, "rbExternalDialogs", tr("Use External Load / Save Dialogs")));
    dialogs->addWidget(
        Radio(editor, "rbBypassSystemDialogs", tr("Bypass System Load / Save Dialogs"),
              tr("Enable this flag if Open / Import / Save windows crash your system (caused by 3rd "
                 "party thumbnail extensions)")));
    // Spans rows 8 to 11 of the right column, beside the four check boxes that fill those rows on
    // the left.
    g->addLayout(dialogs, 8, 1, 4, 1);
    g->addWidget(
        Check(editor, "cbSaveDragHandleEnableState", tr("Save State of Move / Rotate / Scale Switches"),
              tr("Save the state of the Move / Rotate / Scale / Shear controls at the bottom of the main "
                 "window between runs of Kerfwerks")),
        9, 0);
    g->addWidget(
        Check(editor, "cbLoadDefaultLayers", tr("Load Default Layer Settings on New or Restart"),
              tr("Reset all cut layer settings to user defaults when creating new file or on application "
                 "restart")),
        10, 0);
    g->addWidget(Check(editor, "cbRevertAfterShapeDraw", tr("Switch to Select mode after drawing a shape"),
                       tr("Automatically switch back to select mode after drawing a single shape")),
                 11, 0);
    page->addWidget(editor, 0, 0);

    auto* text = Named<QGroupBox>(w, "groupFont");
    text->setTitle(tr("Text Settings"));
    auto* t = new QGridLayout(text);
    t->setHorizontalSpacing(6);
    t->setVerticalSpacing(3);
    t->addWidget(Label(text, "label_13", tr("Default Font"), kRight), 0, 0);
    auto* font = Named<QKWFontComboBox>(text, "fcFont");
    font->setMinimumWidth(110);
    t->addWidget(font, 0, 2);
    t->addWidget(Label(text, "lblDefaultFontHeight", tr("Default Height"), kRight), 0, 3);
    // Ranges, unit and value are set in LoadControls, since they depend on the current design
    // unit.
    auto* height = Named<QNumEntry>(text, "sbDefaultFontHeight");
    height->setFocusPolicy(Qt::WheelFocus);
    t->addWidget(height, 0, 4);
    auto* setShx = Named<QPushButton>(text, "pbSetSHXPath");
    setShx->setText(tr("Set SHX Font Path"));
    setShx->setToolTip(
        tr("Click to set the SHX font directory path. Shift+Click to clear the current directory."));
    t->addWidget(setShx, 1, 0);
    auto* clearShx = Named<QToolButton>(text, "pbClearSHXFonts");
    clearShx->setText(QStringLiteral("..."));
    clearShx->setIcon(QIcon(QStringLiteral(":/res/icons/ban-128.png")));
    clearShx->setToolTip(tr("Clear the current SHX directory."));
    t->addWidget(clearShx, 1, 1);
    // LoadControls replaces this text with the stored folder or with its own wording for an empty
    // path.
    QLabel* shxPath = Label(text, "lblSHXPath", tr("No SHX Font Path Set"));
    shxPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    t->addWidget(shxPath, 1, 2, 1, 3);
    t->addWidget(
        Check(text, "cbEnableRTL", tr("Enable Right-To-Left Text Support"),
              tr("Enable the \"Right-to-Left\" checkbox in font settings. For use with text such as Hebrew "
                 "and Arabic")),
        2, 0, 1, 3);
    t->addWidget(Check(text, "cbAlwaysTextDlg", tr("Selection Double-Click Shows Text Edit Dialog"),
                       tr("Double-clicking text in selection mode will show the Text Edit dialog instead of "
                          "switching to the text tool")),
                 2, 3, 1, 2);
    page->addWidget(text, 1, 0);
    EndPage(page, 2);
    return w;
}

QWidget* SettingsDialog::BuildUnitsPage()
{
    QGridLayout* page = nullptr;
    QWidget* w = Page("tab2_Units", page, "gridLayout_13");

    auto* units = Named<QGroupBox>(w, "grpUnitAndGrids");
    units->setTitle(tr("Design Units"));
    auto* u = new QHBoxLayout(units);
    // Checking a radio in code emits no clicked signal, so neither this line nor LoadControls sets
    // off a unit switch.
    QRadioButton* mm = Radio(units, "rbUnitMM", tr("Millimeters"));
    mm->setChecked(true);
    u->addWidget(mm);
    u->addWidget(Radio(units, "rbUnitIN", tr("Inches")));
    u->addStretch(1);
    page->addWidget(units, 0, 0);

    auto* snapping = Named<QGroupBox>(w, "groupBox_4");
    snapping->setTitle(tr("Snapping"));
    auto* s = new QHBoxLayout(snapping);
    s->addWidget(Check(snapping, "cbObjectSnap", tr("Snap to Objects")));
    s->addWidget(Check(snapping, "cbGridSnap", tr("Snap to Grid")));
    page->addWidget(snapping, 1, 0);

    auto* grids = Named<QGroupBox>(w, "groupBox_11");
    grids->setTitle(tr("Grids"));
    auto* g = new QGridLayout(grids);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 1);
    g->addWidget(Label(grids, "label_8", tr("Grid Contrast"), kRight), 0, 0);
    g->addWidget(Named<QComboBox>(grids, "cbGridContrast"), 0, 1);
    g->addWidget(Label(grids, "label_2", tr("Visual Grid Spacing"), kRight), 1, 0);
    // This box, the snap distance below and the three move increments are the ones listed in
    // kLengthBoxes. Their limits here last until ShowLengths, which sets them anew for the unit in
    // use.
    g->addWidget(Real(grids, "sbGridSpacing", 0, 100, 1, 2, 10), 1, 1);
    g->addWidget(Label(grids, "label_5", tr("Grid Snap Distance"), kRight), 2, 0);
    g->addWidget(Real(grids, "sbGridSnap", 0, 100, 1, 1, 1), 2, 1);
    g->addWidget(Label(grids, "label_9", tr("Click-Selection Tolerance (pixels)"), kRight), 3, 0);
    // The two pixel distances are left out of kLengthBoxes on purpose of their unit: they don't
    // depend on millimetres or inches, so a unit switch leaves them alone and they are loaded and
    // stored without the length factor.
    g->addWidget(Real(grids, "sbClickSelTolerance", 0.5, 20, 0.5, 1, 3), 3, 1);
    g->addWidget(Label(grids, "label_4", tr("Object Snap Distance (pixels)"), kRight), 4, 0);
    g->addWidget(Real(grids, "sbObjectSnap", 1, 100, 1, 1, 1), 4, 1);
    page->addWidget(grids, 0, 1, 2, 1);

    auto* moves = Named<QGroupBox>(w, "gbMoveIncrements");
    moves->setTitle(tr("Shape Move Increments"));
    auto* m = new QHBoxLayout(moves);
    m->setContentsMargins(2, 2, 2, 2);
    // The box names have to agree with the last three names in kLengthBoxes and with the
    // on_sb...Increment_valueChanged slots, because all of them refer to the same widgets.
    const struct
    {
        const char* label;
        QString caption;
        const char* box;
        QString tip;
    } increments[] = {
        {"lblCtrl", tr("Ctrl-Arrow:"), "sbControlIncrement",
         tr("Small move increment when Ctrl-Arrow pressed")},
        {"lblArrow", tr("Arrow:"), "sbNormalIncrement", tr("Move increment when Arrow pressed")},
        {"lblShift", tr("Shift-Arrow:"), "sbShiftIncrement",
         tr("Large move increment when Shift-Arrow pressed")},
    };
    for (const auto& inc : increments)
    {
        m->addWidget(Label(moves, inc.label, inc.caption, kRight));
        QDoubleSpinBox* box = Real(moves, inc.box, 0, 100, 1, 4, 0);
        box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        box->setToolTip(inc.tip);
        m->addWidget(box);
    }
    page->addWidget(moves, 2, 0, 1, 2);
    EndPage(page, 3);
    return w;
}

QWidget* SettingsDialog::BuildDisplayPage()
{
    QGridLayout* page = nullptr;
    QWidget* w = Page("tab3_Display", page, "gridLayout_14");
    auto* display = Named<QGroupBox>(w, "groupBox");
    display->setTitle(tr("Display / Graphics"));
    auto* g = new QGridLayout(display);
    g->setObjectName(QStringLiteral("gridLayout_6"));
    g->setVerticalSpacing(3);
    g->addWidget(Check(display, "cbAntialias", tr("Enable Antialiasing (Slower, but Pretty)")), 0, 0);
    g->addWidget(Check(display, "cbFullScreenCursor", tr("Show Full Screen Line Cursor"),
                       tr("Draws a dotted cross-hair across the display to show the cursor position")),
                 0, 1);
    g->addWidget(
        Check(display, "cbFilledRendering", tr("Filled Rendering (Slower)"),
              tr("When enabled, draws filled shapes instead of outlines for scans. Can be VERY slow with "
                 "antialiasing enabled on complex files")),
        1, 0);
    g->addWidget(Check(display, "cbShowRotarySettingOnMain", tr("Show Rotary Enable on Main Window"),
                       tr("Turn this on to show the 'Rotary Enable' toggle in the main laser window")),
                 1, 1);
    g->addWidget(
        Check(display, "cbReduceMotion", tr("Reduce Motion (Slower)"),
              tr("<html><head/><body><p>When enabled, try to reduce flickering or other motion effects. "
                 "This can potentially impact performance.</p></body></html>")),
        2, 0);
    g->addWidget(Check(display, "cbShowCCSettingOnMain", tr("Show Cylinder Correction Enable on Main Window"),
                       tr("Turn this on to show the Cylinder Correction enable switch on the main window")),
                 2, 1);
    g->addWidget(Check(display, "cbDarkBackground", tr("Use Dark Background"),
                       tr("Draw the main edit window with a dark gray background")),
                 3, 0);
    g->addWidget(Check(display, "cbShowCenterCross", tr("Show Work Area Center Cross"),
                       tr("Enable this to draw lines showing the center of the workspace")),
                 3, 1);
    g->addWidget(Check(display, "cbShowPaletteLabels", tr("Show Palette Button Labels"),
                       tr("Show numbers on the palette colors (helpful if you're color blind)")),
                 4, 0);
    // Both high DPI boxes belong to EnvSettings and not to the flag tables, so LoadControls and OK
    // handle them separately.
    g->addWidget(Check(display, "cbHighDpiScaling", tr("Enable High DPI Scaling (Requires Restart)")), 4, 1);
    g->addWidget(Check(display, "cbHighDpiRounding",
                       tr("Round High DPI Scaling to Nearest Integer (Requires Restart)")),
                 6, 1);

    auto* sizes = new QGridLayout;
    sizes->setObjectName(QStringLiteral("gridLayout_16"));
    const QString nodeTip = tr("Adjust the size of cursors and nodes for higher resolution displays");
    QLabel* nodeCaption = Label(display, "label_14", tr("Cursors / Nodes"));
    nodeCaption->setToolTip(nodeTip);
    // The four positions match the four names in on_hsNodeSize_valueChanged. Position 0 with the
    // label "Normal" is already right for a stored size of 0, where setValue changes nothing and
    // emits no signal.
    QSlider* node = Slider(display, "hsNodeSize", 0, 3, 0);
    node->setTickPosition(QSlider::NoTicks);
    node->setToolTip(nodeTip);
    QLabel* nodeLabel = SliderLabel(display, "lblNodeSize", tr("Normal"));
    nodeLabel->setToolTip(nodeTip);
    sizes->addWidget(nodeCaption, 0, 0);
    sizes->addWidget(node, 0, 1);
    sizes->addWidget(nodeLabel, 0, 2);
    sizes->addWidget(Label(display, "lblIconSizeName", tr("Toolbar Icon Size")), 1, 0);
    // The range 0 to 6 fits the seven names used without high DPI scaling. With it, LoadControls
    // replaces the range by the limits from the preferences.
    sizes->addWidget(Slider(display, "hsIconSize", 0, 6, 2), 1, 1);
    sizes->addWidget(SliderLabel(display, "lblIconSize", tr("Normal")), 1, 2);
    g->addLayout(sizes, 7, 0);

    auto* quality = new QGridLayout;
    quality->setObjectName(QStringLiteral("gridLayout_17"));
    quality->addWidget(Label(display, "label", tr("Curve Quality")), 0, 0);
    quality->addWidget(Slider(display, "hsCurveQuality", 0, 3, 3), 0, 1);
    quality->addWidget(SliderLabel(display, "lblCurveQuality", tr("High")), 0, 2);
    quality->addWidget(Label(display, "lblFontSizeName", tr("Font Size")), 1, 0);
    // Without high DPI scaling this is a font height from 7 to 24, and the lowest position is
    // shown as "Default". With it, the slider holds an offset and LoadControls changes its range.
    quality->addWidget(Slider(display, "hsFontSize", 7, 24, 7), 1, 1);
    quality->addWidget(SliderLabel(display, "lblFontSize", QStringLiteral("Default")), 1, 2);
    g->addLayout(quality, 7, 1);

    auto* theme = new QHBoxLayout;
    theme->setObjectName(QStringLiteral("horizontalLayout_6"));
    theme->addWidget(Label(display, "lblTheme", tr("Application Theme (requires restart)")));
    // Left empty here; the names come from GetThemeList in LoadControls.
    theme->addWidget(Named<QComboBox>(display, "cboTheme"));
    g->addLayout(theme, 8, 0, 1, 2);
    page->addWidget(display, 0, 0);
    EndPage(page, 1);
    return w;
}

// Builds the import and export options. Each set of alternatives sits in a group box of its own,
// because Qt lets auto-exclusive radios exclude one another when they share a parent. Put under
// one parent, a click on an SVG resolution would clear the HPGL choice.
QWidget* SettingsDialog::BuildImportPage()
{
    QGridLayout* page = nullptr;
    QWidget* w = Page("tab4_ImportExport", page, "gridLayout_10");

    auto* general = Named<QGroupBox>(w, "groupBox_7");
    general->setTitle(tr("General Import Settings"));
    auto* g = new QGridLayout(general);
    g->setVerticalSpacing(3);
    g->addWidget(Check(general, "cbAutoGroupImportedFiles", tr("Group Imported Shapes"),
                       tr("Automatically group all shapes in a file when importing")),
                 0, 0);
    QCheckBox* select = Check(general, "cbAutoSelectImportedFiles", tr("Select Imported Shapes"),
                              tr("Automatically select all shapes in a file after importing"));
    select->setChecked(true);
    g->addWidget(select, 0, 1);
    g->addWidget(Check(general, "cbImportHiddenAIShapes", tr("Import Hidden Layers from AI Files"),
                       tr("Enable this to import hidden layers in Adobe Illustrator files")),
                 1, 0);
    g->addWidget(Check(general, "cbAutoCenterImportedFiles", tr("Center Imported Shapes in Edit Window"),
                       tr("Automatically center file after importing")),
                 1, 1);
    g->addWidget(Check(general, "cbMatchToolLayerColors", tr("Allow Importing to Tool Layers"),
                       tr("Allow file imports to map shapes to Tool Layers (T1 and T2)")),
                 2, 1);
    page->addWidget(general, 0, 0, 1, 3);

    auto* dxf = Named<QGroupBox>(w, "groupBox_3");
    dxf->setTitle(tr("DXF Import Settings"));
    auto* d = new QGridLayout(dxf);
    d->setHorizontalSpacing(4);
    d->setVerticalSpacing(2);
    QCheckBox* detect = Check(dxf, "cbDxfAutoDetectUnits", tr("Auto-Detect Units if Possible"));
    detect->setChecked(true);
    d->addWidget(detect, 0, 0, 1, 2);
    // The seven unit radios are placed by the look of the form; their stored numbers come from
    // their positions in kDxfRadios instead. Millimetres is 0 and inches, although second in its
    // column here, is 4.
    QRadioButton* dxfMm = Radio(dxf, "rb_dxf_mm", tr("Millimeters"));
    dxfMm->setChecked(true);
    d->addWidget(dxfMm, 1, 0);
    d->addWidget(Radio(dxf, "rb_dxf_mics", tr("Microns")), 1, 1);
    d->addWidget(Radio(dxf, "rb_dxf_cm", tr("Centimeters")), 2, 0);
    d->addWidget(Radio(dxf, "rb_dxf_in", tr("Inches")), 2, 1);
    d->addWidget(Radio(dxf, "rb_dxf_m", tr("Meters")), 3, 0);
    d->addWidget(Radio(dxf, "rb_dxf_ft", tr("Feet")), 3, 1);
    d->addWidget(Radio(dxf, "rb_dxf_km", tr("Kilometers")), 4, 0);
    d->addWidget(Check(dxf, "cbDxfIgnoreText", tr("Ignore Text Objects"),
                       tr("Skip TEXT and MTEXT objects when importing")),
                 5, 0, 1, 2);
    auto* close = new QHBoxLayout;
    close->addWidget(
        Label(dxf, "label_3", tr("Auto-Close Tolerance (mm)"), Qt::AlignLeft | Qt::AlignVCenter));
    close->addWidget(Real(dxf, "sbAutoClose", 0, 2, 0.01, 3, 0.01));
    d->addLayout(close, 6, 0, 1, 2);
    page->addWidget(dxf, 1, 0);

    auto* dxfOut = Named<QGroupBox>(w, "groupBox_9");
    dxfOut->setTitle(tr("DXF Export Settings"));
    auto* o = new QVBoxLayout(dxfOut);
    QRadioButton* arcs = Radio(dxfOut, "rb_dxf_ExportArcs", tr("Export Arcs"));
    arcs->setChecked(true);
    o->addWidget(arcs);
    o->addWidget(Radio(dxfOut, "rb_dxf_ExportLines", tr("Convert Arcs to Lines")));
    page->addWidget(dxfOut, 1, 1);

    auto* right = new QVBoxLayout;
    auto* svg = Named<QGroupBox>(w, "groupBox_10");
    svg->setTitle(tr("SVG Import Settings"));
    auto* sv = new QVBoxLayout(svg);
    QRadioButton* dpi96 = Radio(svg, "rb_svg_96dpi", tr("96 DPI - InkScape (default)"));
    dpi96->setChecked(true);
    sv->addWidget(dpi96);
    sv->addWidget(Radio(svg, "rb_svg_72dpi", tr("72 DPI - Illustrator")));
    sv->addWidget(Check(svg, "cbSvgAutoDpi", tr("Auto-detect if possible"),
                        tr("If an SVG can be detected as Illustrator or Inkscape, set the DPI accordingly")));
    right->addWidget(svg);
    auto* hpgl = Named<QGroupBox>(w, "groupBox_6");
    hpgl->setTitle(tr("HPGL / PLT Import precision"));
    auto* hp = new QVBoxLayout(hpgl);
    QRadioButton* h1000 = Radio(hpgl, "rb_hpgl_1000", tr("1\" / 1000"));
    h1000->setChecked(true);
    hp->addWidget(h1000);
    hp->addWidget(Radio(hpgl, "rb_hpgl_1016", tr("1\" / 1016")));
    right->addWidget(hpgl);
    page->addLayout(right, 1, 2);

    auto* output = Named<QGroupBox>(w, "grpOutput");
    output->setTitle(tr("Output Settings"));
    output->setMinimumHeight(50);
    auto* out = new QHBoxLayout(output);
    out->addWidget(Label(output, "lblOutCurveTol", tr("Curve Tolerance (mm)"), kRight));
    // A stored tolerance outside these limits is clamped when it is loaded, and OK stores what the
    // box holds. A stored 1.0, for example, appears as 0.5 and is kept as 0.5 after OK.
    out->addWidget(Real(output, "sbOutputCurveTol", 0.005, 0.5, 0.025, 3, 0.05));
    page->addWidget(output, 2, 0, 1, 2);

    // The outside page that Nest Selected hands the outlines to; it has no
    // default.
    auto* nesting = Named<QGroupBox>(w, "grpNesting");
    nesting->setTitle(tr("Nesting"));
    auto* n = new QGridLayout(nesting);
    n->setVerticalSpacing(3);
    n->addWidget(Label(nesting, "lblNestingPageUrl", tr("Nesting Page Address:"), kRight), 0, 0);
    auto* address = Named<QLineEdit>(nesting, "leNestingPageUrl");
    address->setPlaceholderText(QStringLiteral("https://"));
    address->setToolTip(tr("The web page that Nest Selected opens to nest the selected shapes"));
    n->addWidget(address, 0, 1);
    // Starts hidden and empty. on_leNestingPageUrl_textChanged fills and shows it while the
    // address is refused; a hidden label takes no room in the grid.
    QLabel* check = Label(nesting, "lblNestingPageUrlCheck", QString());
    check->setWordWrap(true);
    check->setStyleSheet(QStringLiteral("color: #C0392B;"));
    check->hide();
    n->addWidget(check, 1, 1);
    n->setColumnStretch(1, 1);
    page->addWidget(nesting, 3, 0, 1, 3);
    EndPage(page, 4);
    return w;
}

// Builds the capture, overlay and frame rate options. The two radio pairs have separate group
// boxes, so the choice of capture system and the choice of overlay image don't affect each other.
// The frame rates given here are starting values that LoadControls replaces.
QWidget* SettingsDialog::BuildCameraPage()
{
    QGridLayout* page = nullptr;
    QWidget* w = Page("tab5_Camera", page, "gridLayout_12");
    auto* row = new QHBoxLayout;
    auto* capture = Named<QGroupBox>(w, "gbCaptureSystem");
    capture->setTitle(tr("Camera Capture System"));
    auto* c = new QGridLayout(capture);
    c->setContentsMargins(2, 2, 2, 2);
    c->addWidget(Radio(capture, "rbUseDefaultCapture", tr("Fallback"),
                       tr("The older but potentially more compatible Qt capture system")),
                 1, 0);
    c->addWidget(Radio(capture, "rbUseCustomCapture", tr("Recommended"),
                       tr("The new performance-optimized custom capture systems for Windows and MacOS")),
                 2, 0);
    row->addWidget(capture);
    auto* colour = Named<QGroupBox>(w, "gbCaptureColor");
    colour->setTitle(tr("Default Overlay Image"));
    auto* cc = new QVBoxLayout(colour);
    cc->setContentsMargins(2, 2, 2, 2);
    cc->addWidget(
        Radio(colour, "rbCamGray", tr("Black and White"), tr("Faster to process, takes less memory")));
    cc->addWidget(Radio(colour, "rbCamColor", tr("Full Color"),
                        tr("Slightly slower to process, and takes more memory")));
    row->addWidget(colour);
    page->addLayout(row, 0, 0);
    // Made for every dialog so that lookups by name succeed, but LoadControls shows it only when
    // the stored option is on.
    page->addWidget(
        Check(w, "cbCameraRotate90",
              tr("Rotate captures 90 degrees (obsolete and broken. turn this option off, then recalibate "
                 "and realign your camera)"),
              tr("If your laser area is narrow and deep (larger Y than X) enabling this option\nwill "
                 "allow you to rotate the camera 90 degrees, and will use more of the resulting image")),
        1, 0);
    auto* preview = Named<QGroupBox>(w, "gbCameraSettings");
    preview->setTitle(tr("Preview Settings"));
    auto* pv = new QVBoxLayout(preview);
    auto* p = new QGridLayout;
    p->addWidget(Label(preview, "label_7", tr("Limit Preview Framerate:"), kRight), 0, 0);
    QDoubleSpinBox* previewFps = Real(preview, "sbCameraPreviewFps", 0, 60, 1, 1, 2);
    previewFps->setSuffix(tr("fps"));
    p->addWidget(previewFps, 0, 1);
    p->addWidget(Label(preview, "label_17", tr("Set the framerate of the preview window to limit CPU")), 0,
                 2);
    p->addWidget(Label(preview, "label_16", tr("Default Camera Mode:"), kRight), 1, 0);
    QDoubleSpinBox* modeFps = Real(preview, "sbCameraModeFps", 0, 240, 1, 1, 1);
    modeFps->setSuffix(tr("fps"));
    p->addWidget(modeFps, 1, 1);
    p->addWidget(Label(preview, "label_18", tr("Choose a preferred camera framerate to control exposure")), 1,
                 2);
    pv->addLayout(p);
    page->addWidget(preview, 2, 0);
    EndPage(page, 3);
    return w;
}

// Shows five millimetre values, in the order of kLengthBoxes, in the current design unit. The unit
// is read from the globals, so a switch has to be made before this call.
void SettingsDialog::ShowLengths(const float (&mm)[5])
{
    const Units& units = GetAppGlobals().designUnits;
    for (int i = 0; i < 5; ++i)
    {
        auto* box = Control<QDoubleSpinBox>(kLengthBoxes[i]);
        {
            // The value goes in as millimetres and is scaled by the call below.
            const QSignalBlocker quiet(box);
            // The box may still carry the limits of the unit shown before. Opening the range first
            // keeps a millimetre value from being clipped to an upper limit meant for inches.
            box->setRange(-1.0e9, 1.0e9);
            box->setValue(double(mm[i]));
        }
        UnitSpinBox::SetLengthValue(units, box, 0.0f, 100.0f, 1.0f, 2);
    }
}

// The reverse of ShowLengths: turns the five shown numbers into millimetres. It divides by the
// factor in force now, so it has to run while the boxes and the design unit still agree, which
// means before a unit switch.
void SettingsDialog::ReadLengths(float (&mm)[5]) const
{
    const float factor = LengthFactor();
    for (int i = 0; i < 5; ++i)
        mm[i] = float(Control<QDoubleSpinBox>(kLengthBoxes[i])->value()) / factor;
}

// Copies the preferences into the widgets. The handlers are already connected, so setters that
// change a value also run them. Where a label or button must be right even if the value didn't
// change, the handler is called directly as well. Without preferences nothing is loaded.
void SettingsDialog::LoadControls()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    // Selects which pair of size fields the sliders show. OK makes the same choice from the same
    // flag, so the values go back to the pair they came from.
    const bool highDpi = prefs->HighDpiScaling;

    Control<QCheckBox>("cbSimpleMode")->setChecked(prefs->SimpleMode);
    // Integer division drops part minutes: 90 seconds shows as 1, and OK then stores 60. Longer
    // intervals stop at the box's maximum, so 1500 seconds would be 25 but shows as 20.
    Control<QSpinBox>("sbAutoSaveMinutes")->setValue(prefs->AutoSaveSeconds / 60);
    Control<QCheckBox>("cbAutoReuseKerfwerks")->setChecked(GetStartupPrefs().ReuseSingleInstance);
    for (const FlagBinding& b : kDisplayFlags)
        Control<QCheckBox>(b.box)->setChecked(prefs->*b.field);
    for (const FlagBinding& b : kEditorFlags)
        Control<QCheckBox>(b.box)->setChecked(prefs->*b.field);

    // The bypass flag wins when both flags are set. OK then stores bypass as true and the external
    // flag as false, so the pair is unambiguous afterwards.
    if (prefs->BypassSystemDialogs)
        Control<QRadioButton>("rbBypassSystemDialogs")->setChecked(true);
    else if (prefs->UseExternalFileDialog)
        Control<QRadioButton>("rbExternalDialogs")->setChecked(true);
    else
        Control<QRadioButton>("rbInternalDialogs")->setChecked(true);

    Control<QKWFontComboBox>("fcFont")->setCurrentFontByName(prefs->DefaultFontName);
    Control<QLabel>("lblSHXPath")
        ->setText(prefs->SHXPath.isEmpty() ? tr("No SHX Font Path Configured") : prefs->SHXPath);
    Control<QToolButton>("pbClearSHXFonts")->setEnabled(!prefs->SHXPath.isEmpty());

    // Lengths: grid values read through to the device.
    const float lengths[5] = {prefs->GetGridSpacing(), prefs->GetGridSnap(), prefs->ControlMoveIncrement,
                              prefs->NormalMoveIncrement, prefs->ShiftMoveIncrement};
    ShowLengths(lengths);
    Control<QDoubleSpinBox>("sbClickSelTolerance")->setValue(double(prefs->GetClickSelTolerance()));
    Control<QDoubleSpinBox>("sbObjectSnap")->setValue(double(prefs->GetObjSnap()));
    Control<QCheckBox>("cbObjectSnap")->setChecked(prefs->GetObjSnapEnabled());
    Control<QCheckBox>("cbGridSnap")->setChecked(prefs->GetGridSnapEnabled());

    const int quality = CurveQualityPosition(prefs->DisplayTolerance);
    // Called directly because the slider is built at position 3: setting it to 3 again emits no
    // signal, and the label would keep its starting text "High" where this handler says "Perfect".
    on_hsCurveQuality_valueChanged(quality);
    Control<QSlider>("hsCurveQuality")->setValue(quality);
    Control<QSlider>("hsNodeSize")->setValue(prefs->NodeCursorSize);

    auto* icons = Control<QSlider>("hsIconSize");
    auto* fontSize = Control<QSlider>("hsFontSize");
    if (highDpi)
    {
        // The range comes before the value, since a slider clamps a value to the range it has at
        // that moment.
        icons->setRange(prefs->ToolButtonSizeMin, prefs->ToolButtonSizeMax);
        icons->setValue(prefs->ToolButtonSizeHDPI);
        fontSize->setRange(prefs->FontOffsetMin, prefs->FontOffsetMax);
        fontSize->setValue(int(prefs->DisplayFontOffsetHDPI));
    }
    else
    {
        icons->setValue(prefs->ToolButtonSize);
        fontSize->setValue(int(prefs->DisplayFontHeight));
    }
    // The labels follow the loaded values even where the slider did not move.
    on_hsIconSize_valueChanged(icons->value());
    on_hsFontSize_valueChanged(fontSize->value());

    auto* mm = Control<QRadioButton>("rbUnitMM");
    auto* in = Control<QRadioButton>("rbUnitIN");
    // Qt refuses to uncheck the checked button of an auto-exclusive group. Exclusion is therefore
    // lifted while both radios are cleared and put back before one of them is checked.
    mm->setAutoExclusive(false);
    in->setAutoExclusive(false);
    mm->setChecked(false);
    in->setChecked(false);
    mm->setAutoExclusive(true);
    in->setAutoExclusive(true);
    // Systems 0 and 1 both show as millimetres and the others as inches. The radios can't tell 0
    // from 1, which is why OK compares with the stored number before it writes a new one.
    const qint32 units = prefs->GetDefaultUnits();
    (units == 0 || units == 1 ? mm : in)->setChecked(true);

    // The item data is the grid shade itself, which OK reads back through currentData; the order
    // of the items is free apart from "Off", which the fallback below expects at index 0.
    auto* contrast = Control<QComboBox>("cbGridContrast");
    contrast->clear();
    contrast->addItem(tr("Off"), 255);
    contrast->addItem(tr("Low Contrast"), 224);
    contrast->addItem(tr("Medium Contrast"), 208);
    contrast->addItem(tr("High Contrast"), 192);
    const qint32 shade = prefs->GetGridShade();
    const int shadeIndex = contrast->findData(shade);
    // A shade without an entry falls back to "Off". With 208 findData gives 2, "Medium Contrast";
    // with 200 it gives -1, so index 0 is chosen and OK stores 255.
    contrast->setCurrentIndex(shade == 255 || shadeIndex < 0 ? 0 : shadeIndex);

    auto* height = Control<QNumEntry>("sbDefaultFontHeight");
    // The limits for both units are given up front, so UpdateUnits has to change only the unit and
    // the value later on.
    height->setRange(0.01f, 2000.0f, 2.5f, 2, QNumEntry::Millimetres);
    height->setRange(0.001f, 75.0f, 0.0625f, 4, QNumEntry::Inches);
    height->setUnits(GetAppGlobals().designUnits.IsInches() ? QNumEntry::Inches : QNumEntry::Millimetres);
    // The preference is in millimetres whatever the box shows, so the value is passed with its
    // unit and after setUnits.
    height->setValueInUnits(prefs->DefaultFontHeight, QNumEntry::Millimetres);

    // These two boxes show the environment setting that applies after a restart. The slider setup
    // above goes by the preferences' flag instead, so the two may differ while a restart is
    // pending.
    const EnvSettings env;
    Control<QCheckBox>("cbHighDpiScaling")->setChecked(env.IsHighDpiScalingEnabled());
    Control<QCheckBox>("cbHighDpiRounding")->setChecked(env.IsScaleRoundingEnabled());

    auto* rotate = Control<QCheckBox>("cbCameraRotate90");
    rotate->setChecked(prefs->CameraRotate90);
    // The row disappears unless the option is on. Someone who still has it on can turn it off;
    // after OK, the next dialog hides the box.
    rotate->setVisible(prefs->CameraRotate90);

    const int dxf = prefs->DXFUnits;
    if (dxf >= 0 && dxf <= 6)
        Control<QRadioButton>(kDxfRadios[dxf])->setChecked(true);
    else
    {
        // A value the radios do not know checks none of them.
        for (const char* name : kDxfRadios)
        {
            auto* radio = Control<QRadioButton>(name);
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
    Control<QDoubleSpinBox>("sbAutoClose")->setValue(double(prefs->DXFAutoClose));
    (prefs->DXFExportArcs ? Control<QRadioButton>("rb_dxf_ExportArcs")
                          : Control<QRadioButton>("rb_dxf_ExportLines"))
        ->setChecked(true);
    (prefs->Svg96dpi ? Control<QRadioButton>("rb_svg_96dpi") : Control<QRadioButton>("rb_svg_72dpi"))
        ->setChecked(true);
    (prefs->Hpgl_1000 ? Control<QRadioButton>("rb_hpgl_1000") : Control<QRadioButton>("rb_hpgl_1016"))
        ->setChecked(true);
    Control<QDoubleSpinBox>("sbOutputCurveTol")->setValue(double(prefs->OutputTolerance));
    Control<QLineEdit>("leNestingPageUrl")->setText(prefs->NestingPageUrl);
    // setText emits no signal when the text is unchanged, as with an empty stored address. The
    // direct call makes sure that the message and the OK button match the address in that case
    // too.
    on_leNestingPageUrl_textChanged(prefs->NestingPageUrl);
    (prefs->UseDefaultCameraCapture ? Control<QRadioButton>("rbUseDefaultCapture")
                                    : Control<QRadioButton>("rbUseCustomCapture"))
        ->setChecked(true);
    (prefs->ColorCameraView ? Control<QRadioButton>("rbCamColor") : Control<QRadioButton>("rbCamGray"))
        ->setChecked(true);
    Control<QDoubleSpinBox>("sbCameraPreviewFps")->setValue(double(prefs->CameraPreviewFps));
    Control<QDoubleSpinBox>("sbCameraModeFps")->setValue(double(prefs->CameraModeFps));

    auto* theme = Control<QComboBox>("cboTheme");
    theme->addItems(GetThemeList(*prefs));
    // The combo box isn't editable, so a name that is not in the list changes nothing and the
    // first entry stays selected.
    theme->setCurrentText(prefs->GetThemeDisplayName());

    tabWidget->setCurrentWidget(findChild<QWidget*>(QStringLiteral("tab1_EditorAndFonts")));
    // Done after all texts are loaded, since they influence the size hint. adjustSize then
    // replaces the size set in the constructor.
    setMinimumWidth(minimumSizeHint().width() + 30);
    adjustSize();
}

// Only updates the label; the tolerance itself is worked out from the slider position on OK.
// Positions outside 0 to 3 give an empty text instead of reading past the array.
void SettingsDialog::on_hsCurveQuality_valueChanged(int value)
{
    // The second argument of tr tells translators the context, so "Medium" can be translated
    // differently for curve quality and for node size.
    const QString names[] = {tr("Low", "curve quality"), tr("Medium", "curve quality"),
                             tr("High", "curve quality"), tr("Perfect", "curve quality")};
    Control<QLabel>("lblCurveQuality")->setText(value >= 0 && value <= 3 ? names[value] : QString());
}

// Gives a live preview: the new size goes straight into the preferences and a repaint is
// requested. The destructor puts the old size back unless OK has accepted the new one.
// LoadControls also gets here when the stored size is not 0.
void SettingsDialog::on_hsNodeSize_valueChanged(int value)
{
    const QString names[] = {tr("Normal", "node size display"), tr("Medium", "node size display"),
                             tr("Large", "node size display"), tr("Largest", "node size display")};
    Control<QLabel>("lblNodeSize")->setText(value >= 0 && value <= 3 ? names[value] : QString());
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->NodeCursorSize = value;
    LaserEvent::Send(LaserEvent_Repaint);
}

void SettingsDialog::on_hsIconSize_valueChanged(int value)
{
    const QString names[] = {tr("Smallest", "tool icon size"), tr("Smaller", "tool icon size"),
                             tr("Normal", "tool icon size"),   tr("Larger", "tool icon size"),
                             tr("Large", "tool icon size"),    tr("Very Large", "tool icon size"),
                             tr("Largest", "tool icon size")};
    auto* label = Control<QLabel>("lblIconSize");
    // With high DPI scaling the range comes from the preferences and may go beyond the seven
    // names, so the plain number is shown.
    if (HighDpi())
        label->setText(QString::number(value));
    else
        label->setText(value >= 0 && value <= 6 ? names[value] : QString());
    // Resizes the toolbar right away as a preview. Since LoadControls calls this handler too,
    // opening the dialog also passes the loaded size to the window. The preference itself is
    // written on OK.
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->SetToolbarIconSize(value);
}

void SettingsDialog::on_hsFontSize_valueChanged(int value)
{
    // Without high DPI scaling the lowest position, 7, reads "Default" and 8 reads "8". With it
    // the value is an offset, for which every number is shown as it is.
    Control<QLabel>("lblFontSize")->setText(!HighDpi() && value < 8 ? tr("Default") : QString::number(value));
}

// Qt sends this when the slider handle is let go, so a drag across many values applies the
// interface font once. While the handle moves, on_hsFontSize_valueChanged changes just the label.
void SettingsDialog::on_hsFontSize_sliderReleased()
{
    const int value = Control<QSlider>("hsFontSize")->value();
    on_hsFontSize_valueChanged(value);
    if (SettingsHooks* window = GetSettingsHooks())
        window->ApplyUIFontSize(float(value));
}

// Stores the increment in millimetres at once. OK doesn't write the three increments again, so
// these handlers and UpdateUnits are where they reach the preferences. With a factor of 1/25.4, an
// entry of 0.5 is stored as 12.7.
void SettingsDialog::on_sbControlIncrement_valueChanged(double value)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ControlMoveIncrement = float(value) / LengthFactor();
}

// Same path as for the Ctrl-Arrow increment: the shown number becomes millimetres here and isn't
// stored again on OK.
void SettingsDialog::on_sbNormalIncrement_valueChanged(double value)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->NormalMoveIncrement = float(value) / LengthFactor();
}

// Converts with the current factor like the other two increments. UpdateUnits has to fill the
// boxes quietly for this reason: a signal during the switch could store a half-converted number.
void SettingsDialog::on_sbShiftIncrement_valueChanged(double value)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShiftMoveIncrement = float(value) / LengthFactor();
}

// The clicked signal comes from the user and not from setChecked, so loading the form never passes
// through here.
void SettingsDialog::on_rbUnitMM_clicked()
{
    UpdateUnits(1);
}

// Number 3 is also what OK stores for inches when the stored system is a millimetre one.
void SettingsDialog::on_rbUnitIN_clicked()
{
    UpdateUnits(3);
}

// Switches the design unit while keeping the real lengths. The order read, switch, show is
// essential. Going from millimetres to inches, a box with 25.4 is read as 25.4 mm and then shown
// as 1. Read after the switch, the same number would be divided by 1/25.4 and become about 645 mm.
// The globals change here at once; the stored default unit waits for OK.
void SettingsDialog::UpdateUnits(int units)
{
    float mm[5];
    ReadLengths(mm);
    GetAppGlobals().designUnits.SetUnits(units);
    ShowLengths(mm);
    // The boxes were filled quietly: the increments are stored again here.
    if (AppPrefs* prefs = GetAppPrefs())
    {
        // Indexes 2 to 4 are the increments in kLengthBoxes. The grid values at 0 and 1 are left
        // for OK to store.
        prefs->ControlMoveIncrement = mm[2];
        prefs->NormalMoveIncrement = mm[3];
        prefs->ShiftMoveIncrement = mm[4];
    }
    auto* height = Control<QNumEntry>("sbDefaultFontHeight");
    height->setUnits(units > 1 ? QNumEntry::Inches : QNumEntry::Millimetres);
    // The height is taken from the millimetre preference and not converted from the number on
    // show, so switching back and forth adds no rounding error.
    if (const AppPrefs* prefs = GetAppPrefs())
        height->setValueInUnits(prefs->DefaultFontHeight, QNumEntry::Millimetres);
}

void SettingsDialog::on_pbSetSHXPath_clicked()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    auto* clear = Control<QToolButton>("pbClearSHXFonts");
    // Shift+Click stands for the clear button, but only while a folder is set. With an empty path
    // the click opens the chooser as usual, whether Shift is held or not.
    if ((QueryKeyboardModifiers() & Qt::ShiftModifier) && !prefs->SHXPath.isEmpty())
    {
        on_pbClearSHXFonts_clicked();
        clear->setEnabled(!prefs->SHXPath.isEmpty());
        return;
    }
    // Without a folder of its own the search starts where the last import took place.
    const QString start = prefs->SHXPath.isEmpty() ? prefs->LastImportPath : prefs->SHXPath;
    QStringList selected;
    // The conditional yields a temporary, and binding it to a const reference keeps it alive to
    // the end of the function.
    const FolderChooser& chooser = g_folderChooser ? g_folderChooser : FolderChooser(RealFolderChooser);
    // A cancelled dialog skips the whole block, so path, label and loaded fonts stay as they are.
    if (chooser(this, tr("Select SHX Font Directory"), start, prefs->BypassSystemDialogs, selected))
    {
        // The path changes only for a single selected folder. It is stored before ReloadSHXFonts
        // is called, so the reload can already see the new folder.
        if (selected.size() == 1)
        {
            prefs->SHXPath = selected.first();
            Control<QLabel>("lblSHXPath")->setText(prefs->SHXPath);
        }
        if (SettingsHooks* window = GetSettingsHooks())
            window->ReloadSHXFonts();
    }
    clear->setEnabled(!prefs->SHXPath.isEmpty());
}

// Clears the folder after a confirmation. Also reached through Shift+Click on the set button. With
// no path there is nothing to confirm, so it returns before asking.
void SettingsDialog::on_pbClearSHXFonts_clicked()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs || prefs->SHXPath.isEmpty())
        return;
    if (ShowWarningMessage(tr("Confirm Clear SHX Fonts"),
                           tr("Are you sure you want to clear the SHX font directory?"), true, false, this))
    {
        // The path is emptied before the reload for the same reason as when it is set: the reload
        // should find the new state.
        prefs->SHXPath.clear();
        Control<QLabel>("lblSHXPath")->setText(tr("No SHX Font Path Configured"));
        if (SettingsHooks* window = GetSettingsHooks())
            window->ReloadSHXFonts();
    }
    // Runs after a refusal too; the path is then still set and the button stays enabled.
    Control<QToolButton>("pbClearSHXFonts")->setEnabled(!prefs->SHXPath.isEmpty());
}

// Checks the address on each change and blocks OK while it is refused. An empty or blank field is
// accepted and means that no page is set. The button box has to exist by now, which holds because
// BuildForm creates it before any signal is connected.
void SettingsDialog::on_leNestingPageUrl_textChanged(const QString& text)
{
    const bool usable = text.trimmed().isEmpty() || Nesting::IsAllowedPageAddress(text);
    auto* check = Control<QLabel>("lblNestingPageUrlCheck");
    check->setText(usable ? QString() : tr("The nesting page address must be an http or https address."));
    check->setVisible(!usable);
    if (QPushButton* ok = Control<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok))
        ok->setEnabled(usable);
}

// Copies the form into the preferences. It runs on the button box's accepted signal, so cancelling
// never gets here. Move increments and the SHX folder are missing because their own handlers have
// already stored them.
void SettingsDialog::on_buttonBox_accepted()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const bool highDpi = prefs->HighDpiScaling;
    prefs->SimpleMode = Control<QCheckBox>("cbSimpleMode")->isChecked();
    // The inverse of CurveQualityPosition: positions 0, 1, 2 and 3 give 2.0, 1.5, 1.0 and 0.5, so
    // a higher quality means a smaller tolerance.
    prefs->DisplayTolerance = 2.0f - 0.5f * float(Control<QSlider>("hsCurveQuality")->value());
    prefs->NodeCursorSize = Control<QSlider>("hsNodeSize")->value();
    // Without this line the destructor would put the old node size back over the accepted one.
    m_nodeCursorSize = prefs->NodeCursorSize;
    const int icons = Control<QSlider>("hsIconSize")->value();
    const int font = Control<QSlider>("hsFontSize")->value();
    // Goes by the flag the sliders were loaded with and not by the check box. A change of the high
    // DPI option waits for a restart, and until then the sliders still hold values of the old
    // kind.
    if (highDpi)
    {
        prefs->ToolButtonSizeHDPI = icons;
        prefs->DisplayFontOffsetHDPI = float(font);
    }
    else
    {
        prefs->ToolButtonSize = icons;
        prefs->DisplayFontHeight = float(font);
    }
    for (const FlagBinding& b : kDisplayFlags)
        prefs->*b.field = Control<QCheckBox>(b.box)->isChecked();
    if (Control<QRadioButton>("rbBypassSystemDialogs")->isChecked())
    {
        // The two flags are written together so that they are never both true after OK.
        prefs->BypassSystemDialogs = true;
        prefs->UseExternalFileDialog = false;
    }
    else
    {
        prefs->BypassSystemDialogs = false;
        prefs->UseExternalFileDialog = Control<QRadioButton>("rbExternalDialogs")->isChecked();
    }

    // The high DPI options are kept by EnvSettings, apart from the application preferences, and
    // need a Save of their own.
    EnvSettings env;
    env.SetHighDpiScaling(Control<QCheckBox>("cbHighDpiScaling")->isChecked());
    env.SetScaleRounding(Control<QCheckBox>("cbHighDpiRounding")->isChecked());
    env.Save();

    // The first OK must not turn the per-second speeds of system 0 into
    // per-minute ones: only a change of length unit is stored.
    const bool wantInches = Control<QRadioButton>("rbUnitIN")->isChecked();
    const bool wantMm = Control<QRadioButton>("rbUnitMM")->isChecked();
    const qint32 stored = prefs->GetDefaultUnits();
    const bool storedInches = stored > 1;
    // Stored 0 with millimetres checked stays 0, and stored 2 with inches checked stays 2. Stored
    // 0 with inches checked becomes 3, and stored 3 with millimetres checked becomes 1.
    if ((wantInches && !storedInches) || (wantMm && storedInches))
        prefs->SetDefaultUnits(wantInches ? 3 : 1);

    prefs->SetObjSnapEnabled(Control<QCheckBox>("cbObjectSnap")->isChecked());
    prefs->SetGridSnapEnabled(Control<QCheckBox>("cbGridSnap")->isChecked());
    prefs->SetGridShade(Control<QComboBox>("cbGridContrast")->currentData().toInt());
    // The boxes show the unit that a click on a radio has already made current, so the present
    // factor is the right one for turning them into millimetres.
    const float factor = LengthFactor();
    prefs->SetGridSpacing(float(Control<QDoubleSpinBox>("sbGridSpacing")->value()) / factor);
    prefs->SetGridSnap(float(Control<QDoubleSpinBox>("sbGridSnap")->value()) / factor);
    prefs->SetClickSelTolerance(float(Control<QDoubleSpinBox>("sbClickSelTolerance")->value()));
    prefs->SetObjSnap(float(Control<QDoubleSpinBox>("sbObjectSnap")->value()));

    prefs->AutoSaveSeconds = Control<QSpinBox>("sbAutoSaveMinutes")->value() * 60;
    for (const FlagBinding& b : kEditorFlags)
        prefs->*b.field = Control<QCheckBox>(b.box)->isChecked();
    // When no radio is checked, the loop stores nothing. A stored number outside 0 to 6, which
    // LoadControls shows as no choice, therefore survives OK unless the user picks a unit.
    for (int i = 0; i < 7; ++i)
        if (Control<QRadioButton>(kDxfRadios[i])->isChecked())
            prefs->DXFUnits = i;
    prefs->DXFAutoClose = float(Control<QDoubleSpinBox>("sbAutoClose")->value());
    prefs->DXFExportArcs = Control<QRadioButton>("rb_dxf_ExportArcs")->isChecked();
    prefs->Svg96dpi = Control<QRadioButton>("rb_svg_96dpi")->isChecked();
    prefs->Hpgl_1000 = Control<QRadioButton>("rb_hpgl_1000")->isChecked();
    const QString fontName = Control<QKWFontComboBox>("fcFont")->currentKWFont().basename;
    // An empty name means the box has no usable font to report, so the stored default is kept.
    if (!fontName.isEmpty())
        prefs->DefaultFontName = fontName;
    // Read as millimetres whichever unit the box shows, which is how LoadControls and UpdateUnits
    // pass the preference back in.
    prefs->DefaultFontHeight =
        Control<QNumEntry>("sbDefaultFontHeight")->valueInUnits(QNumEntry::Millimetres);
    prefs->OutputTolerance = float(Control<QDoubleSpinBox>("sbOutputCurveTol")->value());
    const QString address = Control<QLineEdit>("leNestingPageUrl")->text().trimmed();
    // The address is checked again after trimming, and a refused one leaves the stored address
    // unchanged. An empty one is stored and removes the page.
    if (address.isEmpty() || Nesting::IsAllowedPageAddress(address))
        prefs->NestingPageUrl = address;
    prefs->UseDefaultCameraCapture = Control<QRadioButton>("rbUseDefaultCapture")->isChecked();
    prefs->ColorCameraView = Control<QRadioButton>("rbCamColor")->isChecked();

    const float previewFps = float(Control<QDoubleSpinBox>("sbCameraPreviewFps")->value());
    const float modeFps = float(Control<QDoubleSpinBox>("sbCameraModeFps")->value());
    // Compared before the two assignments below, which would make the values equal. The boxes keep
    // one decimal, so a stored 29.97 comes back as 30.0 and counts as a change even if nobody
    // touched the box.
    const bool cameraChanged = prefs->CameraPreviewFps != previewFps || prefs->CameraModeFps != modeFps;
    prefs->CameraPreviewFps = previewFps;
    prefs->CameraModeFps = modeFps;
    // Sent after both rates are stored, so a receiver that reads the preferences finds the new
    // values, and skipped when neither differs.
    if (cameraChanged)
        LaserEvent::Send(LaserEvent_CameraPrefsChanged);

    // This option belongs to the startup preferences, a separate object from AppPrefs, which is
    // why it isn't in the flag tables.
    GetStartupPrefs().ReuseSingleInstance = Control<QCheckBox>("cbAutoReuseKerfwerks")->isChecked();
    SetTheme(*prefs, Control<QComboBox>("cboTheme")->currentText());
}
