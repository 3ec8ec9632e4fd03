// Where the window and its panels go: the placement stored at close and
// restored at the first show, the default layout of the tool bars and
// panels, the height check that stacks the Laser panel, and the docking
// options of the dock tool bar.

#include "app/window/MainWindow.h"
#include "app/document/DocumentController.h"

#include "app/device/DeviceController.h"

#include "app/shell/HotKeyManager.h"
#include "app/shell/WindowPlacement.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"
#include "widgets/QNumEntry.h"

#include <QCheckBox>
#include <QDebug>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace
{
// Formats position then size for the placement log, in whichever pixel units the rectangle already
// has, so physical and virtual rectangles read alike.
QString RectText(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

// --- placement ---

void MainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // A show event arrives whenever the window is shown again, not just at startup;
    // firstShowPending lets the placement work through once.
    RestoreWindowPosition();
    HotKeyManager::UpdateMenuMnemonics(ui->menuBar);
}

// Runs in stages: the stored placement if usable, then the choice of compact panels, then a
// fitting pass for a window that was not placed, is too tall or hangs over the screen's edge.
// Device-dependent panel visibility and the start library come last, once the layout is settled.
void MainWindow::RestoreWindowPosition()
{
    if (DebugLogEnabled)
        qDebug() << "main showEvent";
    if (!firstShowPending)
        return;
    AppPrefs* prefs = GetAppPrefs();
    // Holding Shift while the window first opens skips the stored placement, so `placed` stays
    // false and the default size and centring below apply.
    const bool shift = QueryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    // Stored sizes of zero or less count as no placement; the dock state must be non-empty as well
    // before anything is restored.
    const bool sizeValid = prefs && prefs->WindowSizeX > 0.0f && prefs->WindowSizeY > 0.0f;
    if (prefs && !shift && !sizeValid && DebugLogEnabled)
        qDebug() << "WinSize" << prefs->WindowSizeX << prefs->WindowSizeY << "not valid.";
    bool placed = false;
    if (prefs && !shift && sizeValid && !prefs->WindowState.isEmpty())
    {
        const int index = ScreenIndexForHash(prefs->WindowScreenHash);
        const QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* startScreen = screen();
        // An index outside the current screen list, as when the stored screen is no longer
        // connected, falls back to the screen the window started on.
        QScreen* target = index >= 0 && index < screens.size() ? screens.at(index) : startScreen;
        if (target)
        {
            setScreen(target);
            restoreState(prefs->WindowState, 0);
            const double ratio = target->devicePixelRatio();
            PinDockWidthsForScale(this, double(prefs->WindowScale), ratio);
            SetToolbarIconSize(prefs->HighDpiScaling ? prefs->ToolButtonSizeHDPI : prefs->ToolButtonSize);
            ApplyUIFontSize(prefs->HighDpiScaling ? prefs->DisplayFontOffsetHDPI : prefs->DisplayFontHeight);

            const QRect area = target->availableGeometry();
            // The stored numbers are device pixels relative to the top left of the screen's usable
            // area, not desktop coordinates.
            const QRect stored(int(prefs->WindowPosX), int(prefs->WindowPosY), int(prefs->WindowSizeX),
                               int(prefs->WindowSizeY));
            // Undoes the conversion in StoreWindowPosition: divide by the pixel ratio, then add
            // the area's corner. With a ratio of 1.5, stored (150, 75, 1800 x 1200) becomes (100,
            // 50, 1200 x 800); on an area starting at (0, 40) the window goes to (100, 90). A
            // ratio of zero or less is treated as 1.
            const QRect logical =
                ScaledWindowRect(stored, ratio > 0.0 ? 1.0 / ratio : 1.0).translated(area.topLeft());
            // The screen may be smaller now than when the placement was stored, so the rectangle
            // is fitted to the area before it is applied.
            const QRect fitted = FitRectIntoArea(area, logical, false);
            setGeometry(fitted);
            placed = true;

            // When the window was stored at another scale, the docked panels get their earlier
            // maximum width back, taken from the OldMaxWidth property. A panel without that
            // property becomes unlimited, and floating panels are left alone.
            if (double(prefs->WindowScale) != devicePixelRatio())
            {
                for (QDockWidget* dock : findChildren<QDockWidget*>())
                {
                    if (dock->isFloating())
                        continue;
                    bool ok = false;
                    const int old = dock->property("OldMaxWidth").toInt(&ok);
                    dock->setMaximumWidth(ok ? old : QWIDGETSIZE_MAX);
                }
            }
            if (DebugLogEnabled)
            {
                qDebug().noquote() << "\n\tRestore Main Window Position";
                qDebug().noquote() << "\t\t- Application Start Screen:\t"
                                   << (startScreen ? startScreen->name() : QString()) << "\tDPI:\t"
                                   << (startScreen ? startScreen->devicePixelRatio() : 0.0);
                qDebug().noquote() << "\t\t- Stored Screen Hash:\t\t" << prefs->WindowScreenHash
                                   << (index >= 0 ? QStringLiteral("Found at Index %1").arg(index)
                                                  : QStringLiteral("Not Found"));
                qDebug().noquote() << "\t\t- Moved to Screen:\t\t" << target->name() << "\tDPI:\t" << ratio;
                qDebug().noquote() << "\t\t- Screen Geometry:\t\t" << RectText(target->geometry())
                                   << "\tAdjusted:\t" << RectText(area);
                qDebug().noquote() << "\t\t- Stored Window Geometry:\t" << RectText(stored) << "\tVirtual:\t"
                                   << RectText(logical);
                qDebug().noquote() << "\t\t- Window Minimum Size:\t" << minimumSize();
                qDebug().noquote() << "\t\t- Applied Window Geometry:\t" << RectText(fitted);
            }
            // Maximizing follows setGeometry so that leaving the maximized state returns to the
            // stored rectangle.
            if (prefs->WindowIsMaximized)
                showMaximized();
        }
    }
    // A narrow screen gets the compact panels: one column beside the canvas.
    const QScreen* shown = screen();
    // Asked of the screen the window is on now, which the restore above may have changed. With no
    // screen the wide layout is kept.
    const bool compact = shown && shown->availableGeometry().width() < CompactScreenWidth;
    SetCompactPanels(compact);
    // The minimum size the restored state left was measured before the
    // compact panels: measured again, or the check below finds the window
    // too tall for a column it has room for.
    layout()->activate();
    // Only a window without a restored placement gets the default column; a restored one keeps the
    // arrangement that came with its dock state.
    if (compact && !placed)
    {
        ResetDockLayout(false);
        ArrangeCompactColumn();
    }
    // Nothing stored (or Shift held): the form's size, centred, and never
    // larger than the screen's usable area; a stored placement the panels do
    // not fit, or that its panels' minimum made larger than the screen, is
    // fitted again. A screen too low for the panels one above the
    // other gets the Laser panel stacked behind the layer list first, so that
    // no panel's buttons fall below the screen's edge.
    const auto outside = [this](const QScreen* on)
    { return !isMaximized() && !on->availableGeometry().contains(frameGeometry()); };
    // A maximized window never counts as outside, and the frame is included in that test, so a
    // title bar above the usable area also triggers a new fit.
    if (QScreen* target = screen(); target && (!placed || DocksNeedStacking() || outside(target)))
    {
        // Asked again because the outer condition may have been met by a missing placement or an
        // overhanging window alone, with no need to stack.
        if (DocksNeedStacking())
        {
            doWindowSizeCheck();
            // The camera panel keeps its own row otherwise, above the stack.
            if (cameraPanel && !cameraPanel->isFloating() &&
                dockWidgetArea(cameraPanel) == dockWidgetArea(ui->dwCuts))
            {
                tabifyDockWidget(ui->dwCuts, cameraPanel);
                // A panel tabbed in comes to the front; the layer list stays there.
                ui->dwCuts->raise();
            }
        }
        // A maximized window keeps its geometry; setting one here would work against the maximized
        // state.
        if (!isMaximized())
        {
            const QRect area = target->availableGeometry();
            // The size is read after any stacking, since rearranging the panels can change it. A
            // placed window keeps its top left corner as the starting point; an unplaced one is
            // centred.
            QRect wanted(QPoint(0, 0), size());
            if (placed)
                wanted.moveTopLeft(geometry().topLeft());
            else
                wanted.moveCenter(area.center());
            setGeometry(FitRectIntoArea(area, wanted, false));
        }
    }
    // ResetDockLayout shows panels without asking what the device supports, so visibility is
    // applied after the last layout step.
    m_deviceController->ApplyDockVisibility();
    firstShowPending = false;
    m_documentController->LoadStartLibrary();
    if (DebugLogEnabled)
        qDebug() << "main showEvent completed";
}

// Writes position, size, scale, screen and maximized flag into the preferences in memory. It
// neither fills WindowState, which the restore also needs, nor saves the file.
void MainWindow::StoreWindowPosition()
{
    AppPrefs* prefs = GetAppPrefs();
    QScreen* current = screen();
    if (!prefs || !current)
        return;
    const QRect area = current->availableGeometry();
    const double ratio = current->devicePixelRatio();
    // Maximized, the normal geometry is stored, so the size to return to is not lost. Both
    // rectangles exclude the window frame, which matches the setGeometry call used when restoring.
    const QRect window = isMaximized() ? normalGeometry() : geometry();
    // Made relative to the usable area first and scaled second; RestoreWindowPosition reverses
    // these steps in the opposite order, so the two must change together. A window at (100, 90) on
    // an area starting at (0, 40) with ratio 1.5 is stored at (150, 75).
    const QRect stored = ScaledWindowRect(window.translated(-area.topLeft()), ratio);
    prefs->WindowPosX = float(stored.left());
    prefs->WindowPosY = float(stored.top());
    prefs->WindowSizeX = float(stored.width());
    prefs->WindowSizeY = float(stored.height());
    prefs->WindowIsMaximized = isMaximized();
    prefs->WindowScreenHash = ScreenHash(current);
    // Compared at the next restore with the window's scale then, to decide whether the panel
    // widths are released.
    prefs->WindowScale = float(devicePixelRatio());
    if (DebugLogEnabled)
    {
        qDebug().noquote() << "\n\tSaving Main Window Position";
        qDebug().noquote() << "\t\t- Application Screen:\t" << current->name() << "\tDPI:\t" << ratio;
        qDebug().noquote() << "\t\t- Current Screen Hash:\t\t" << prefs->WindowScreenHash;
        qDebug().noquote() << "\t\t- Screen Geometry:\t\tVirtual:\t" << RectText(area) << "\tPhysical:\t"
                           << RectText(LogicalToPhysicalRect(area, ratio));
        qDebug().noquote() << "\t\t- Window Geometry:\t\tVirtual:\t" << RectText(window) << "\tPhysical:\t"
                           << RectText(stored);
        qDebug().noquote() << "\t\t- Window Scale:\t\t\t" << devicePixelRatio() << "\n";
    }
}

// --- panels and tool bars ---

void MainWindow::SetCompactPanels(bool compact)
{
    // Nothing is touched when the mode stays the same, so the form's own sizes stand until the
    // first real change.
    if (compact == compactPanels)
        return;
    compactPanels = compact;
    // The form's machine buttons grow to 60 pixels; compact, they keep to
    // the height of a line of text.
    const int buttonHeight = compact ? 26 : 60;
    for (QPushButton* button : {ui->pbPause, ui->pbStop, ui->pbStart, ui->pbSendFile, ui->pbHomeAlternate,
                                ui->pbFrame, ui->pbOFrame, ui->pbSaveToUFile, ui->pbRunFile})
        button->setMaximumHeight(buttonHeight);
    // The form's minimums are those of the wide layout; compact, the two
    // panels take what their contents need.
    ui->dwLaser->setMinimumSize(compact ? QSize(0, 0) : QSize(397, 270));
    ui->dwCuts->setMinimumSize(compact ? QSize(0, 0) : QSize(393, 304));
    ui->dockWidgetContents->setMinimumSize(0, compact ? 0 : 280);
    // The layer list grows into the free height but, compact, may also
    // give it up down to what its rows and quick settings need.
    const QSizePolicy::Policy listHeight = compact ? QSizePolicy::Expanding : QSizePolicy::MinimumExpanding;
    ui->dwCuts->setSizePolicy(QSizePolicy::Preferred, listHeight);
    ui->dockWidgetContents->setSizePolicy(QSizePolicy::Preferred, listHeight);
    // The other panels of the column scroll rather than make it wider or
    // taller than the screen.
    const QList<QDockWidget*> others{moveDock,         consoleDock,         macroDock,  laserFilesDock,
                                     variableTextDock, shapePropertiesDock, cutLibrary, cameraPanel};
    // Any of these panels may not have been created yet; such entries are skipped.
    for (QDockWidget* dock : others)
    {
        if (!dock)
            continue;
        auto* scroll = qobject_cast<QScrollArea*>(dock->widget());
        // The property marks scroll areas added by this method. A panel that is itself a scroll
        // area lacks the mark, so it is not unwrapped and deleted by mistake.
        const bool wrapped = scroll && scroll->property("compactPanel").toBool();
        if (compact && !wrapped && dock->widget())
        {
            QWidget* panel = dock->widget();
            auto* area = new QScrollArea;
            area->setProperty("compactPanel", true);
            area->setFrameShape(QFrame::NoFrame);
            // Lets the panel follow the width of the column instead of staying at a fixed size
            // inside the scroll area.
            area->setWidgetResizable(true);
            // The dock receives the scroll area and the scroll area takes ownership of the panel.
            // From here on dock->widget() returns the wrapper, not the panel.
            dock->setWidget(area);
            area->setWidget(panel);
        }
        else if (!compact && wrapped)
        {
            // takeWidget gives up ownership of the panel; without it, deleting the scroll area
            // would destroy the panel too.
            QWidget* panel = scroll->takeWidget();
            dock->setWidget(panel);
            delete scroll;
        }
    }
}

// Adjusts the unstacked default layout, so ResetDockLayout(false) has to run first, as it does at
// both places that call this.
void MainWindow::ArrangeCompactColumn()
{
    // One column, the layer list over the Laser panel: the camera panel
    // joins the panels behind the layer list instead of taking a row.
    if (cameraPanel && !cameraPanel->isFloating())
        tabifyDockWidget(ui->dwCuts, cameraPanel);
    // A panel just tabbed in would cover the layer list, so the list is brought forward again, and
    // the Laser panel likewise within its own group.
    ui->dwCuts->raise();
    ui->dwLaser->raise();
    resizeDocks({ui->dwCuts, ui->dwLaser}, {CompactColumnWidth, CompactColumnWidth}, Qt::Horizontal);
}

// Tells whether the window at its minimum height, frame included, would leave too little room on
// the screen. Without a screen the answer is no.
bool MainWindow::DocksNeedStacking()
{
    QScreen* current = screen();
    if (!current)
        return false;
    // The frame's share is the outer height minus the inner one. An outer height of 830, an inner
    // one of 800 and a minimum of 900 give 30 + 900 = 930.
    const int needed = frameGeometry().height() - height() + minimumHeight();
    // The reserve grows with the pixel ratio. With 1040 usable and a ratio of 1.5 the limit is
    // 1040 - 75 = 965: a need of 930 passes, 980 asks for stacking.
    return double(needed) >
           double(current->availableGeometry().height()) - current->devicePixelRatio() * 50.0;
}

void MainWindow::doWindowSizeCheck()
{
    if (!DocksNeedStacking())
        return;
    // Panels in one tab group report the same number of neighbours, so equal counts are taken as
    // stacked already and the layout is left alone. Right after the unstacked default layout the
    // layer list has six neighbours and the Laser panel one, so the panels are rebuilt as one
    // stack.
    if (tabifiedDockWidgets(ui->dwCuts).size() != tabifiedDockWidgets(ui->dwLaser).size())
    {
        ResetDockLayout(true);
        tabifyDockWidget(ui->dwCuts, ui->dwLaser);
        ui->dwCuts->raise();
    }
}

// Takes the listed panels out of the window and docks them again on the right, as one tab group
// when `stack` is set, otherwise as two groups. Earlier floating, hiding and tab order are
// discarded, so the caller must apply device-dependent visibility afterwards. The listed panels
// must exist.
void MainWindow::ResetDockLayout(bool stack)
{
    const QList<QDockWidget*> panels{ui->dwCuts,       ui->dwLaser,         moveDock,
                                     consoleDock,      macroDock,           laserFilesDock,
                                     variableTextDock, shapePropertiesDock, cutLibrary};
    for (QDockWidget* panel : panels)
        removeDockWidget(panel);
    // removeDockWidget also hides a panel, so each is shown again explicitly. The variable text
    // panel stays hidden but still gets its tab below.
    for (QDockWidget* panel : panels)
        panel->setVisible(panel != variableTextDock);
    // The camera panel is only hidden, not taken out of the layout; placing it is left to the
    // callers.
    cameraPanel->hide();
    for (QDockWidget* panel : panels)
    {
        panel->setGeometry(10, 10, panel->minimumWidth(), panel->minimumHeight());
        panel->setFloating(false);
    }
    // The layer list is docked first because the following panels are tabbed onto it.
    addDockWidget(Qt::RightDockWidgetArea, ui->dwCuts);
    // The casts give the braced list a single element type; without one, the loop could not deduce
    // what it runs over.
    for (QDockWidget* panel :
         {static_cast<QDockWidget*>(moveDock), static_cast<QDockWidget*>(consoleDock),
          static_cast<QDockWidget*>(macroDock), static_cast<QDockWidget*>(laserFilesDock),
          static_cast<QDockWidget*>(variableTextDock), static_cast<QDockWidget*>(shapePropertiesDock)})
        tabifyDockWidget(ui->dwCuts, panel);
    ui->dwCuts->raise();
    if (stack)
    {
        tabifyDockWidget(ui->dwCuts, ui->dwLaser);
        tabifyDockWidget(ui->dwCuts, cutLibrary);
        // Each panel tabbed in comes to the front: the layer list goes back
        // there, its tab scrolled into view.
        ui->dwCuts->raise();
    }
    else
    {
        // Added to the same area without tabbing, the Laser panel gets its own place next to the
        // layer list's group, and the library shares that place as a tab.
        addDockWidget(Qt::RightDockWidgetArea, ui->dwLaser);
        tabifyDockWidget(ui->dwLaser, cutLibrary);
        ui->dwLaser->raise();
    }
}

// Rebuilds tool bars first, then panels, and finally hides what the current device does not
// support, since the rebuild shows panels regardless of it.
void MainWindow::on_actionReset_to_Default_Layout_triggered()
{
    const QList<QToolBar*> bars{ui->tbMain,        ui->tbTools,        ui->tbBoolTools, ui->tbArrangement,
                                ui->tbArrangeLong, ui->tbNumericEdits, ui->tbText,      ui->tbCutPalette,
                                ui->tbModes,       ui->tbDocking};
    // With all bars removed first, the order below depends only on the sequence of addToolBar
    // calls, not on how the bars were arranged before.
    for (QToolBar* bar : bars)
        removeToolBar(bar);
    removeDockWidget(artBrowser);
    addToolBar(Qt::TopToolBarArea, ui->tbMain);
    addToolBar(Qt::TopToolBarArea, ui->tbArrangement);
    addToolBar(Qt::TopToolBarArea, ui->tbArrangeLong);
    // Starts a second row at the top. The mode and docking bars, though added after the side and
    // bottom bars, also join this row.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, ui->tbNumericEdits);
    addToolBar(Qt::TopToolBarArea, ui->tbText);
    addToolBar(Qt::BottomToolBarArea, ui->tbCutPalette);
    addToolBar(Qt::LeftToolBarArea, ui->tbTools);
    addToolBar(Qt::LeftToolBarArea, ui->tbBoolTools);
    addToolBar(Qt::TopToolBarArea, ui->tbModes);
    addToolBar(Qt::TopToolBarArea, ui->tbDocking);

    artBrowser->hide();
    artBrowser->setGeometry(10, 10, artBrowser->minimumWidth(), artBrowser->minimumHeight());
    // Asked once and kept, because rebuilding the panels can change the answer; the reset and the
    // compact step must act on the same one.
    const bool stack = DocksNeedStacking();
    ResetDockLayout(stack);
    // The compact column needs two groups one above the other, so it does not apply when
    // everything shares one stack.
    if (compactPanels && !stack)
        ArrangeCompactColumn();
    // The art browser is given its place on the left but ends up hidden, so it opens docked there
    // when it is next shown.
    addDockWidget(Qt::LeftDockWidgetArea, artBrowser);
    artBrowser->setFloating(false);
    artBrowser->hide();

    // removeToolBar hid the bars, so they are shown again, except the long arrangement bar, which
    // keeps its place but stays hidden.
    for (QToolBar* bar : bars)
        bar->setVisible(bar != ui->tbArrangeLong);

    Protocol* driver = GetCurrentProtocol();
    // With no driver, this and the two tests below are all false, so the console, macro, file and
    // move panels are hidden.
    const bool console = driver && driver->HasConsole();
    // The content is disabled, not the dock itself. In compact mode this is the scroll area, and
    // disabling it disables the panel inside as well.
    if (QWidget* contents = consoleDock->widget())
        contents->setEnabled(console);
    consoleDock->setVisible(console);
    macroDock->setVisible(console);
    macroDock->setEnabled(console);
    if (console)
        macroDock->Refresh();
    const bool files = driver && driver->SupportsFileStorage();
    laserFilesDock->setVisible(files);
    laserFilesDock->setEnabled(files);
    // Having a driver is not enough here: a galvo device also hides the move panel.
    const bool move = driver && !driver->IsGalvo();
    moveDock->setVisible(move);
    moveDock->setEnabled(move);
}

// --- docking options ---

void MainWindow::BuildDockOptions()
{
    auto* switches = new QWidget(ui->tbDocking);
    switches->setObjectName(QStringLiteral("dockOptionSwitches"));
    auto* switchLayout = new QVBoxLayout(switches);
    switchLayout->setContentsMargins(2, 0, 2, 0);
    dockMoveAsGroupBox = new QCheckBox(switches);
    dockMoveAsGroupBox->setObjectName(QStringLiteral("dockMoveAsGroupBox"));
    dockMoveAsGroupBox->setChecked(true);
    dockLockInnerBox = new QCheckBox(switches);
    dockLockInnerBox->setObjectName(QStringLiteral("dockLockInnerBox"));
    dockLockInnerBox->setChecked(true);
    switchLayout->addWidget(dockMoveAsGroupBox);
    switchLayout->addWidget(dockLockInnerBox);
    // The clicked signal comes from the user's clicks and not from setChecked, so the initial
    // ticks above do not write to the preferences.
    connect(dockMoveAsGroupBox, &QCheckBox::clicked, this, &MainWindow::DockMoveAsGroup_Clicked);
    connect(dockLockInnerBox, &QCheckBox::clicked, this, &MainWindow::DockLockInner_Clicked);
    ui->tbDocking->addWidget(switches);

    auto* padding = new QWidget(ui->tbDocking);
    padding->setObjectName(QStringLiteral("dockOptionPadding"));
    auto* paddingLayout = new QVBoxLayout(padding);
    paddingLayout->setContentsMargins(2, 0, 2, 0);
    dockPaddingLabel = new QLabel(padding);
    dockPaddingLabel->setAlignment(Qt::AlignCenter);
    dockPaddingEntry = new QNumEntry(padding);
    dockPaddingEntry->setObjectName(QStringLiteral("dockPaddingEntry"));
    dockPaddingEntry->setAlignment(Qt::AlignCenter);
    // Each unit has its own range, step and number of decimals: whole millimetre steps up to 100,
    // or eighths of an inch up to 4, where 0.125 needs the three decimals.
    dockPaddingEntry->setRange(0.0f, 100.0f, 1.0f, 1, QNumEntry::Millimetres);
    dockPaddingEntry->setRange(0.0f, 4.0f, 0.125f, 3, QNumEntry::Inches);
    dockPaddingEntry->setUnits(GetAppGlobals().units.IsInches() ? QNumEntry::Inches : QNumEntry::Millimetres);
    dockPaddingEntry->setValue(0.0f);
    paddingLayout->addWidget(dockPaddingLabel, 0, Qt::AlignCenter);
    paddingLayout->addWidget(dockPaddingEntry, 0, Qt::AlignCenter);
    // Connected after the initial value is set, so that starting at 0 does not overwrite the
    // stored padding.
    connect(dockPaddingEntry, &QNumEntry::textChanged, this, &MainWindow::DockPadding_Clicked);
    ui->tbDocking->addWidget(padding);
    // The texts are set in one separate method, so a language change can apply them again without
    // rebuilding the widgets.
    RetranslateDockOptions();
}

void MainWindow::RetranslateDockOptions()
{
    // The boxes, label and entry are created together in BuildDockOptions, so testing one pointer
    // covers them all. Called earlier, this does nothing.
    if (!dockMoveAsGroupBox)
        return;
    dockMoveAsGroupBox->setText(tr("Move as group"));
    dockMoveAsGroupBox->setToolTip(tr("Move all objects as a single group"));
    dockLockInnerBox->setText(tr("Lock inner objects"));
    dockLockInnerBox->setToolTip(tr("Inner objects move with the object surrounding them"));
    dockPaddingLabel->setText(tr("Padding:"));
    dockPaddingLabel->setToolTip(tr("Space kept between objects when docked"));
}

void MainWindow::DockMoveAsGroup_Clicked(bool checked)
{
    // Changes the preferences in memory only; writing the file happens elsewhere, as in
    // SaveWindowPrefs.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->DockMoveAsGroup = checked;
}

void MainWindow::DockLockInner_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->DockLockInner = checked;
}

// Runs on every change of the entry's text. The text itself is ignored and the value is read from
// the entry, which handles the unit conversion.
void MainWindow::DockPadding_Clicked(const QString&)
{
    AppPrefs* prefs = GetAppPrefs();
    // Changes made while the window is updating its own controls are not user input and must not
    // reach the preferences.
    if (updatingControls || !prefs || !dockPaddingEntry)
        return;
    // The preference is kept in millimetres whatever unit is displayed: 0.125 in is stored as
    // 3.175.
    const float padding = dockPaddingEntry->valueInUnits(QNumEntry::Millimetres);
    // Differences below 0.001 mm count as rounding: with 3.1752 stored, reading 3.175 leaves the
    // preference as it is.
    if (std::abs(padding - prefs->DockPadding) >= 0.001f)
        prefs->DockPadding = padding;
}
