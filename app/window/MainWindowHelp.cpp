// Help: the pages of the window parts under the pointer for the
// context-help key, the Labs marker of actions, and the saving of the
// background capture and of the processed bitmap.

#include "app/edit/EditCommands.h"
#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/shell/Splash.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/MessageBoxes.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/FileCommands.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QDockWidget>
#include <QToolBar>

#include <functional>

namespace
{
// A function-local static is built on first use, so SetCursorPositionQuery and CursorPosition
// share one object whatever the order of static initialisation.
std::function<QPoint()>& CursorQuery()
{
    static std::function<QPoint()> query;
    return query;
}

// An installed query must answer in global screen coordinates, since its result is compared with
// rectangles built through mapToGlobal.
QPoint CursorPosition()
{
    return CursorQuery() ? CursorQuery()() : QCursor::pos();
}

// The button of `action` in the tool bar: its own tool button, or a
// multi-action button showing it.
QWidget* ToolBarButton(QToolBar* bar, QAction* action)
{
    if (!bar || !action)
        return nullptr;
    // widgetForAction gives null when the action was not added to this bar itself; only then are
    // the multi-action buttons searched.
    if (QWidget* button = bar->widgetForAction(action))
        return button;
    for (MultiActionButton* button : bar->findChildren<MultiActionButton*>())
    {
        // A multi-action button counts only for the action it shows at the moment, so its other
        // actions don't claim the help page. Hidden buttons are passed over.
        if (button->CurrentAction() == action && button->isVisible())
            return button;
    }
    return nullptr;
}
} // namespace

// Passing an empty function brings back the real pointer, because CursorPosition tests whether the
// query is callable.
void MainWindow::SetCursorPositionQuery(std::function<QPoint()> query)
{
    CursorQuery() = std::move(query);
}

bool MainWindow::OpenDocsPage(const QString& key)
{
    Core_Docs& docs = GetCoreDocs();
    // The index is loaded on the first request rather than at startup. While IsLoaded stays false,
    // each further request tries again.
    if (!docs.IsLoaded())
        docs.LoadIndex();
    return docs.GetUrl(key);
}

// True means that the pointer is over the widget, not that a page was opened: the result of
// OpenDocsPage is dropped so that the search ends here either way. A null or hidden widget gives
// false, which lets callers pass optional docks unchecked.
bool MainWindow::HelpIfUnderMouse(QWidget* widget, const QString& pageKey)
{
    if (!widget || !widget->isVisible())
        return false;
    // The rectangle is in global coordinates. A widget whose corner maps to (100, 50) with a size
    // of 200 x 30 covers x 100 to 299 and y 50 to 79.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->frameSize());
    if (!area.contains(CursorPosition()))
        return false;
    OpenDocsPage(pageKey);
    return true;
}

// The canvas is tried first, because there the page depends on the current tool; after it the rows
// are tried in order and the first hit wins.
bool MainWindow::OpenHelpUnderPointer()
{
    if (ui->ewEdit->isVisible() &&
        QRect(ui->ewEdit->mapToGlobal(QPoint(0, 0)), ui->ewEdit->frameSize()).contains(CursorPosition()))
    {
        static const QMap<int, const char*> toolPages{
            {2, "LineTool"},    {3, "RectTool"},       {4, "EllipseTool"},
            {7, "PolygonTool"}, {9, "StarTool"},       {10, "DualStarTool"},
            {11, "TextTool"},   {12, "ClickMoveTool"}, {16, "EditNodes"}};
        // value() gives a null pointer for a tool without an entry, and the search then goes on to
        // the rows. Tool 3 opens "RectTool", while tool 5 has no entry and falls through.
        if (const char* page = toolPages.value(currentTool))
        {
            OpenDocsPage(QString::fromLatin1(page));
            return true;
        }
    }

    struct Row
    {
        // May be null, for a button that was not found or a dock that does not exist;
        // HelpIfUnderMouse skips such a row.
        QWidget* widget;
        const char* page;
    };
    // The order matters: a bar's rectangle also contains its buttons, so the two arrangement bars
    // come after their Group and Ungroup buttons. Placed earlier, the bars would hide the more
    // exact pages. The table is rebuilt on each call because the action shown by a multi-action
    // button can change.
    const Row rows[] = {
        {ToolBarButton(ui->tbTools, ui->actionSelect), "SelectionTool"},
        {ToolBarButton(ui->tbTools, ui->actionDraw_Lines), "LineTool"},
        {ToolBarButton(ui->tbTools, ui->actionRectangle), "RectTool"},
        {ToolBarButton(ui->tbTools, ui->actionEllipse), "EllipseTool"},
        {ToolBarButton(ui->tbTools, ui->actionPolygon), "PolygonTool"},
        {ToolBarButton(ui->tbTools, ui->actionEditNodes), "EditNodes"},
        {ToolBarButton(ui->tbTools, ui->actionEditText), "TextTool"},
        {ToolBarButton(ui->tbTools, ui->actionMeasure), "MeasureTool"},
        {ToolBarButton(ui->tbBoolTools, ui->actionOffset), "ModifierOffset"},
        {ToolBarButton(ui->tbBoolTools, ui->actionWeld_Shapes), "ModifierWeld"},
        {ToolBarButton(ui->tbBoolTools, ui->actionBoolean_Tools), "ModifierBooleanUnion"},
        {ToolBarButton(ui->tbBoolTools, ui->actionUnion), "ModifierBooleanUnion"},
        {ToolBarButton(ui->tbBoolTools, ui->actionSubtract), "ModifierBooleanSubtract"},
        {ToolBarButton(ui->tbBoolTools, ui->actionIntersection), "ModifierBooleanIntersection"},
        {ToolBarButton(ui->tbBoolTools, ui->actionGrid_Array), "GridArray"},
        {ToolBarButton(ui->tbBoolTools, ui->actionCircularArray), "CircularArray"},
        {ToolBarButton(ui->tbBoolTools, ui->actionStart_Points), "StartPoints"},
        {ToolBarButton(ui->tbBoolTools, ui->actionRound_Corners), "RoundCorners"},
        {ui->dwCuts, "CutsAndLayers"},
        {ui->dwLaser, "LaserWindow"},
        {moveDock, "MoveWindow"},
        {consoleDock, "ConsoleWindow"},
        {shapePropertiesDock, "ShapeProperties"},
        {cutLibrary, "MaterialLibrary"},
        {cameraPanel, "Camera"},
        {laserFilesDock, "FileListWindow"},
        {variableTextDock, "VariableText"},
        {ui->tbCutPalette, "ColorPalette"},
        {ToolBarButton(ui->tbArrangement, ui->actionGroup), "GroupUngroup"},
        {ToolBarButton(ui->tbArrangeLong, ui->actionGroup), "GroupUngroup"},
        {ToolBarButton(ui->tbArrangement, ui->actionUngroup), "GroupUngroup"},
        {ToolBarButton(ui->tbArrangeLong, ui->actionUngroup), "GroupUngroup"},
        {ui->tbNumericEdits, "NumericEdits"},
        {ui->tbText, "TextTool"},
        {ToolBarButton(ui->tbMain, ui->actionPreview), "Preview"},
        {ToolBarButton(ui->tbMain, ui->actionDevice_Settings), "DeviceSettings"},
        {ui->tbArrangeLong, "ArrangementToolbar"},
        {ui->tbArrangement, "ArrangementToolbar"},
    };
    for (const Row& row : rows)
    {
        if (HelpIfUnderMouse(row.widget, QString::fromLatin1(row.page)))
            return true;
    }
    // Tells the caller that nothing with a page of its own lies under the pointer.
    return false;
}

// The suffix is appended to whatever text the action has, so this must run once per action; a
// second run would add it again.
void MainWindow::MarkLabsAction(QAction* action)
{
    if (!action)
        return;
    // The second argument of tr is a note for translators and does not appear in the interface.
    const QString suffix =
        tr(" (Labs)", "As in laboratory. Features that are still in progress are marked as Labs "
                      "features");
    action->setIcon(QIcon(QStringLiteral(":/res/icons/labs_128.png")));
    action->setText(action->text() + suffix);
    action->setToolTip(action->toolTip() + suffix);
}

void MainWindow::on_actionSave_Background_Capture_triggered()
{
    BitmapShape* capture = BackgroundCapture();
    if (!capture)
        return;
    QImage image = capture->GetAdjustedImage();
    // The adjusted image is preferred. The source image stands in only when adjusting gave
    // nothing, and if both are missing the command ends without a message.
    if (image.isNull() && capture->GetSourceImage())
        image = *capture->GetSourceImage();
    if (image.isNull())
        return;
    QString fileName;
    SaveBitmapFile(this, image, fileName);
}

// --- the processed bitmap ---

void MainWindow::on_actionSave_Processed_Bitmap_triggered()
{
    // The type test below repeats what the enabled state promises, because the static_cast to
    // BitmapShape further down is valid only for a bitmap.
    const QList<Shape*> shapes = selection.Shapes();
    // The action is enabled only with one image selected.
    if (shapes.isEmpty() || !shapes.first() || shapes.first()->GetType() != ShapeType_Bitmap)
        return;
    RasterScanner scanner;
    QImage image;
    // The result comes back through image, so a null image is the one sign of failure tested here.
    m_editCommands->RenderProcessedBitmap(scanner, static_cast<BitmapShape*>(shapes.first()), image);
    if (image.isNull())
    {
        qDebug() << "Save Processed Bitmap: the image gave no processed bitmap";
        QueueMessage(tr("The selected image gave no processed bitmap."),
                     ProtocolMsgCallback::Code_StatusLabel);
        return;
    }
    QString fileName;
    SaveBitmapFile(this, image, fileName);
}
