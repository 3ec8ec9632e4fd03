// The current canvas tool and its buttons' marks, and the modeless tool
// dialogs; the tool and view commands are the edit commands', the units and
// the transform handle switches the canvas commands'.

#include "app/window/MainWindow.h"

#include "app/canvas/CanvasCommands.h"
#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommands.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QDebug>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace
{
// The tool-button check marks: each action with the tool it stands for.
struct ToolAction
{
    // A pointer to member, so the table can be constant and is applied to the window's own ui when
    // used.
    QAction* Ui_MainWindow::*action;
    int tool;
};

// A tool missing from this table, such as 14, leaves all of these actions unchecked.
const ToolAction kToolActions[] = {
    {&Ui_MainWindow::actionSelect, 1},
    {&Ui_MainWindow::actionDraw_Lines, 2},
    {&Ui_MainWindow::actionRectangle, 3},
    {&Ui_MainWindow::actionEllipse, 4},
    {&Ui_MainWindow::actionTriangle, 5},
    {&Ui_MainWindow::actionPentagon, 6},
    {&Ui_MainWindow::actionPolygon, 7},
    {&Ui_MainWindow::actionOctagon, 8},
    {&Ui_MainWindow::actionStar, 9},
    {&Ui_MainWindow::actionDualStar, 10},
    {&Ui_MainWindow::actionEditNodes, 16},
    {&Ui_MainWindow::actionScissors, 23},
    {&Ui_MainWindow::actionAddTabs, 24},
    {&Ui_MainWindow::actionStart_Points, 18},
    {&Ui_MainWindow::actionPosition_Laser, 12},
    {&Ui_MainWindow::actionPan_Drag_View, 15},
    {&Ui_MainWindow::actionMeasure, 25},
    {&Ui_MainWindow::actionRound_Corners, 13},
    {&Ui_MainWindow::actionEditText, 11},
};

// MainTick compares this limit, so the tool falls back at the first tick after 15 s.
constexpr int kPositionLaserLimitMs = 15000;
} // namespace

void MainWindow::SetTool(int number)
{
    // done() emits finished, which runs modeless_closed before the tool changes. ShowModeless
    // refuses a second dialog while one is set, so the old one has to end first, also when 25 is
    // chosen again.
    if (currentTool == 25 && modelessDialog)
        modelessDialog->done(QDialog::Rejected);

    currentTool = number;
    // Zero means no limit. The clock restarts on every call, so choosing 12 again gives the full
    // time again.
    toolTimeLimitMs = number == 12 ? kPositionLaserLimitMs : 0;
    toolClockStart = clock->MonotonicMs();
    ui->ewEdit->SetTool(number);
    UpdateToolActions();
    UpdateActionStates();
    // These two tools move the keyboard focus to the canvas, so key presses go there and not to
    // the entry used last.
    if (number == 16 || number == 2)
        ui->ewEdit->setFocus(Qt::OtherFocusReason);
    if (number == 25 && m_editCommands)
        m_editCommands->ShowMeasureDialog();
}

void MainWindow::UpdateToolActions()
{
    for (const ToolAction& entry : kToolActions)
        (ui->*(entry.action))->setChecked(entry.tool == currentTool);
    radiusLabel->setEnabled(currentTool == 13);
    radiusEntry->setEnabled(currentTool == 13);
    // Only switched on here; UpdateTextOptionsSelection sets the bar for the other tools.
    if (currentTool == 11)
        textOptions->setEnabled(true);
}

void MainWindow::FrameSelection()
{
    if (m_canvasCommands)
        m_canvasCommands->FrameSelection();
}

// --- the radius entry of the round-corners tool ---

void MainWindow::ShowStatusNumEntry(bool visible)
{
    radiusLabel->setVisible(visible);
    radiusEntry->setVisible(visible);
}

// --- modeless tool dialogs ---

bool MainWindow::ShowModeless(QDialog* dialog, const QList<QWidget*>& keepEnabled,
                              std::function<void(int result)> closed)
{
    // One modeless dialog at a time. On false nothing has been taken over: the dialog is not shown
    // and the closed function is never called.
    if (!dialog || modelessDialog)
        return false;
    modelessDialog = dialog;
    modelessClosedFunction = std::move(closed);
    // finished comes from accept, reject and done alike, so each of them enables the window again.
    connect(dialog, &QDialog::finished, this, &MainWindow::modeless_closed);
    for (QObject* child : children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        // Only direct children are visited, and a disabled parent disables what is inside it. A
        // widget in keepEnabled must therefore be a direct child of the window to stay usable.
        if (!widget || widget == dialog || widget->isWindow() || keepEnabled.contains(widget))
            continue;
        widget->setEnabled(false);
    }
    dialog->show();
    return true;
}

void MainWindow::modeless_closed(int result)
{
    if (!modelessDialog)
        return;
    if (DebugLogEnabled)
        qDebug() << "Modeless Closed " << result;
    // Enabling comes before the closed function, so that function has the last word on any
    // widget's state.
    for (QObject* child : children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow())
            widget->setEnabled(true);
    }
    // Emptied before the call, so it runs once even if this method is entered again from inside
    // it. The dialog is still set meanwhile, and ShowModeless returns false until the function is
    // done.
    if (auto closed = std::exchange(modelessClosedFunction, nullptr))
        closed(result);
    // Read only now: if the closed function calls SetTool while tool 25 is current, an inner run
    // has already cleared the member, and this is null.
    QDialog* dialog = modelessDialog;
    modelessDialog = nullptr;
    // The dialog is still emitting finished here, so it is deleted later from the event loop.
    if (dialog)
        dialog->deleteLater();
}
