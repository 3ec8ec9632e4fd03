/*
 * Answers the Help commands' questions about the window, above all which documentation page
 * belongs to the thing under the mouse pointer. The canvas is tried first, with the page of the
 * current tool; after it comes a table of tool buttons, docks and tool bars, searched from top to
 * bottom until one opens a page. The remaining methods report a window setting or pass a request
 * on.
 */
#include "app/window/HelpCommandsWindowAdapter.h"

#include "app/canvas/EditWindow.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/HelpCommands.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QDockWidget>
#include <QMap>
#include <QToolBar>

namespace
{
// The button of `action` in the tool bar: its own tool button, or a
// multi-action button showing it.
QWidget* ToolBarButton(QToolBar* bar, QAction* action)
{
    // Both arguments may be null; the answer is then null, as it is for an action without a button
    // in this bar.
    if (!bar || !action)
        return nullptr;
    // An action placed directly in the bar has a button of its own, which Qt looks up here.
    if (QWidget* button = bar->widgetForAction(action))
        return button;
    // Actions gathered in a multi-action button have no button of their own, so the bar's
    // multi-action buttons are searched for one that currently shows the action. With Rectangle on
    // the button, a search for Ellipse finds nothing.
    for (MultiActionButton* button : bar->findChildren<MultiActionButton*>())
    {
        if (button->CurrentAction() == action && button->isVisible())
            return button;
    }
    return nullptr;
}
} // namespace

QWidget* HelpCommandsWindowAdapter::Widget()
{
    return &w;
}

// The pages of the canvas's tools, the tool buttons and the panels.
bool HelpCommandsWindowAdapter::OpenHelpUnderPointer()
{
    // The canvas rectangle is moved to global coordinates, because the cursor position is compared
    // with it on the whole screen.
    if (w.ui->ewEdit->isVisible() && QRect(w.ui->ewEdit->mapToGlobal(QPoint(0, 0)), w.ui->ewEdit->frameSize())
                                         .contains(HelpCommands::CursorPosition()))
    {
        // Keys are the window's tool numbers. A tool that is not listed, such as 1, yields a null
        // page, and the search goes on with the table below.
        static const QMap<int, const char*> toolPages{
            {2, "LineTool"},    {3, "RectTool"},       {4, "EllipseTool"},
            {7, "PolygonTool"}, {9, "StarTool"},       {10, "DualStarTool"},
            {11, "TextTool"},   {12, "ClickMoveTool"}, {16, "EditNodes"}};
        if (const char* page = toolPages.value(w.currentTool))
        {
            // The pointer counts as handled whether or not the page could be opened, so the table
            // is not searched as well.
            HelpCommands::OpenDocumentationPage(QString::fromLatin1(page));
            return true;
        }
    }

    struct Row
    {
        QWidget* widget;
        const char* page;
    };
    // The table is rebuilt on each call, since a multi-action button can show another action by
    // then and a widget entry can be null. Order matters: the buttons of the arrangement bars
    // stand before the bars themselves. If a bar came first, its general page would open even with
    // the pointer on the Group button.
    const Row rows[] = {
        {ToolBarButton(w.ui->tbTools, w.ui->actionSelect), "SelectionTool"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionDraw_Lines), "LineTool"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionRectangle), "RectTool"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionEllipse), "EllipseTool"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionPolygon), "PolygonTool"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionEditNodes), "EditNodes"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionEditText), "TextTool"},
        {ToolBarButton(w.ui->tbTools, w.ui->actionMeasure), "MeasureTool"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionOffset), "ModifierOffset"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionWeld_Shapes), "ModifierWeld"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionBoolean_Tools), "ModifierBooleanUnion"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionUnion), "ModifierBooleanUnion"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionSubtract), "ModifierBooleanSubtract"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionIntersection), "ModifierBooleanIntersection"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionGrid_Array), "GridArray"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionCircularArray), "CircularArray"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionStart_Points), "StartPoints"},
        {ToolBarButton(w.ui->tbBoolTools, w.ui->actionRound_Corners), "RoundCorners"},
        {w.ui->dwCuts, "CutsAndLayers"},
        {w.ui->dwLaser, "LaserWindow"},
        {w.moveDock, "MoveWindow"},
        {w.consoleDock, "ConsoleWindow"},
        {w.shapePropertiesDock, "ShapeProperties"},
        {w.cutLibrary, "MaterialLibrary"},
        {w.cameraPanel, "Camera"},
        {w.laserFilesDock, "FileListWindow"},
        {w.variableTextDock, "VariableText"},
        {w.ui->tbCutPalette, "ColorPalette"},
        {ToolBarButton(w.ui->tbArrangement, w.ui->actionGroup), "GroupUngroup"},
        {ToolBarButton(w.ui->tbArrangeLong, w.ui->actionGroup), "GroupUngroup"},
        {ToolBarButton(w.ui->tbArrangement, w.ui->actionUngroup), "GroupUngroup"},
        {ToolBarButton(w.ui->tbArrangeLong, w.ui->actionUngroup), "GroupUngroup"},
        {w.ui->tbNumericEdits, "NumericEdits"},
        {w.ui->tbText, "TextTool"},
        {ToolBarButton(w.ui->tbMain, w.ui->actionPreview), "Preview"},
        {ToolBarButton(w.ui->tbMain, w.ui->actionDevice_Settings), "DeviceSettings"},
        {w.ui->tbArrangeLong, "ArrangementToolbar"},
        {w.ui->tbArrangement, "ArrangementToolbar"},
    };
    // The first row that opens a page ends the search; later rows are not tried.
    for (const Row& row : rows)
    {
        if (HelpCommands::OpenPageUnderPointer(row.widget, QString::fromLatin1(row.page)))
            return true;
    }
    // Tells the caller that nothing under the pointer has a page of its own.
    return false;
}

bool HelpCommandsWindowAdapter::HelpStartsOnUsage()
{
    return w.showHelpAtFirstShow;
}

bool HelpCommandsWindowAdapter::OpenDocsPage(const QString& key)
{
    return HelpCommands::OpenDocumentationPage(key);
}

// Uses the window's message queue with the status label code, and does not write to the label
// directly.
void HelpCommandsWindowAdapter::ShowStatus(const QString& text)
{
    w.QueueMessage(text, ProtocolMsgCallback::Code_StatusLabel);
}

int HelpCommandsWindowAdapter::StartFromMode()
{
    return w.jobRoad().GetStartFromMode();
}

bool HelpCommandsWindowAdapter::PrefsFromDefaults()
{
    return w.prefsFromDefaults;
}
