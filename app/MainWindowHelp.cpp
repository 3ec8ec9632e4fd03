// Help: the context-help key, the documentation and partner links of the
// Help and partner menus, the Undo and Redo texts' companion Labs marker,
// and the saving of the background capture.

#include "app/MainWindow.h"

#include "app/EditWindow.h"
#include "app/HelpDialog.h"
#include "app/MainWindowForm.h"
#include "app/Splash.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/MessageBoxes.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/ConsoleWidget.h"
#include "dialogs/CutLibraryWidget.h"
#include "dialogs/DialogRunner.h"
#include "dialogs/LaserFilesWidget.h"
#include "dialogs/MoveLaserDock.h"
#include "dialogs/ShapePropertiesWidget.h"
#include "dialogs/VariableTextWidget.h"
#include "widgets/FileCommands.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDockWidget>
#include <QToolBar>
#include <QUrl>

#include <functional>

namespace
{
// The function-local static is built on first use, so a query can be set at whatever point of the
// start-up, and the whole file shares the one object.
std::function<QPoint()>& CursorQuery()
{
    static std::function<QPoint()> query;
    return query;
}

// A query that has been set answers in place of the real mouse; an empty one leaves the question
// to QCursor.
QPoint CursorPosition()
{
    return CursorQuery() ? CursorQuery()() : QCursor::pos();
}

// The partner's site and its pages; kept with the partner's branding.
const char kVellorSite[] = "https://www.vellorlabs.com";
// Shown by the support command when OpenDocsPage returns false; the line breaks separate the lines
// of the message.
const char kCarvessaContact[] = "Carvessa Support\nTelephone: +1 555 0100\nE-mail: support@carvessa.example";
const char kPavolineContact[] = "Pavoline Support\nTelephone: +1 555 0199\nE-mail: help@pavoline.example";

// The button of `action` in the tool bar: its own tool button, or a
// multi-action button showing it.
QWidget* ToolBarButton(QToolBar* bar, QAction* action)
{
    if (!bar || !action)
        return nullptr;
    // An action placed in the bar directly has a widget of its own. Otherwise the multi-action
    // buttons are searched, and one counts only while it is visible and currently shows this
    // action. An action that is folded away behind another one yields null.
    if (QWidget* button = bar->widgetForAction(action))
        return button;
    for (MultiActionButton* button : bar->findChildren<MultiActionButton*>())
    {
        if (button->CurrentAction() == action && button->isVisible())
            return button;
    }
    return nullptr;
}
} // namespace

// Passing an empty function brings back the real cursor position.
void MainWindow::SetCursorPositionQuery(std::function<QPoint()> query)
{
    CursorQuery() = std::move(query);
}

// The index is loaded on first need, and tried again on later calls for as long as it is not
// loaded. The result tells callers whether they need a fallback, as the two support commands do
// with their contact texts.
bool MainWindow::OpenDocsPage(const QString& key)
{
    Core_Docs& docs = GetCoreDocs();
    if (!docs.IsLoaded())
        docs.LoadIndex();
    return docs.GetUrl(key);
}

// A null or hidden widget simply does not match, so callers may pass docks and buttons that do not
// exist at the moment.
bool MainWindow::HelpIfUnderMouse(QWidget* widget, const QString& pageKey)
{
    if (!widget || !widget->isVisible())
        return false;
    // The rectangle and the cursor are both in global coordinates, so the test also works for a
    // dock floating outside the main window.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->frameSize());
    if (!area.contains(CursorPosition()))
        return false;
    // The result of opening is ignored: true says that the widget was under the cursor, which ends
    // the caller's search even if the page could not be opened.
    OpenDocsPage(pageKey);
    return true;
}

// Chooses the page by what lies under the cursor, not by what has the focus. Over the edit window
// the current tool decides; after that the rows are tried in order, and the first hit wins. If
// nothing matches, the general help dialog opens.
void MainWindow::help_action_triggered()
{
    if (ui->ewEdit->isVisible() &&
        QRect(ui->ewEdit->mapToGlobal(QPoint(0, 0)), ui->ewEdit->frameSize()).contains(CursorPosition()))
    {
        static const QMap<int, const char*> toolPages{
            {2, "LineTool"},    {3, "RectTool"},       {4, "EllipseTool"},
            {7, "PolygonTool"}, {9, "StarTool"},       {10, "DualStarTool"},
            {11, "TextTool"},   {12, "ClickMoveTool"}, {16, "EditNodes"}};
        // A tool missing from the map gives a null pointer: tool 9 opens "StarTool", while tool 1
        // finds nothing and goes on to the rows below.
        if (const char* page = toolPages.value(currentTool))
        {
            OpenDocsPage(QString::fromLatin1(page));
            return;
        }
    }

    struct Row
    {
        QWidget* widget;
        const char* page;
    };
    // The table is built anew on each call, because a multi-action button may show another action
    // by now. Order matters: the Group and Ungroup buttons stand before the arrangement bars that
    // contain them. With a bar listed first, its own page would hide those of its buttons.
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
            return;
    }
    HelpDialog dialog(this);
    // showHelpAtFirstShow is set when ApplyPreferences could not load the preferences; the dialog
    // then starts on its usage page.
    if (showHelpAtFirstShow)
        dialog.SetPage(HelpDialog::UsagePage);
    RunDialog(dialog);
}

// --- documentation and partner links ---

void MainWindow::on_actionOnline_Documentation_triggered()
{
    OpenDocsPage(QStringLiteral("Home"));
}

void MainWindow::on_actionOnline_Video_Tutorials_triggered()
{
    OpenDocsPage(QStringLiteral("Tutorials"));
}

void MainWindow::on_actionPDF_Documentation_Link_triggered()
{
    OpenDocsPage(QStringLiteral("OfflineDocs"));
}

void MainWindow::on_actionSupport_Forum_triggered()
{
    OpenDocsPage(QStringLiteral("Forum"));
}

void MainWindow::on_actionILaser_Help_Center_triggered()
{
    OpenDocsPage(QStringLiteral("Vendor_ILaser"));
}

void MainWindow::on_actionCorelDraw_macro_setup_help_triggered()
{
    // The document is expected beside the executable. fromLocalFile turns the plain path, spaces
    // included, into a proper file URL, which parsing the text as a URL would not do reliably.
    QDesktopServices::openUrl(QUrl::fromLocalFile(
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/Installing the %1 macro for CorelDraw.pdf").arg(QStringLiteral("Kerfwerks"))));
}

void MainWindow::on_actionContact_Carvessa_Support_triggered()
{
    if (!OpenDocsPage(QStringLiteral("Vendor_Carva")))
        ShowInfoMessage(tr("Contact Carvessa Support"), QString::fromLatin1(kCarvessaContact), false, false,
                        this);
}

void MainWindow::on_actionContact_Pavoline_Support_triggered()
{
    // This variant takes a picture, so it uses the general message box where the other support
    // command uses the information box.
    if (!OpenDocsPage(QStringLiteral("Vendor_Pavo")))
        ShowMessageBox(tr("Pavoline Support"), QString::fromLatin1(kPavolineContact),
                       QPixmap(QStringLiteral(":/res/icons/Pavoline-Logo.png")), false, false, this);
}

void MainWindow::on_actionVisit_the_Vellor_Labs_Help_Center_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite)));
}

void MainWindow::on_actionVellor_Labs_Help_Center_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite)));
}

void MainWindow::on_actionVellor_Labs_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite)));
}

void MainWindow::on_actionMaintenance_Guides_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite) + QStringLiteral("/cpro-care")));
}

void MainWindow::MarkLabsAction(QAction* action)
{
    if (!action)
        return;
    // The second argument of tr is a note for translators and does not appear in the window.
    const QString suffix =
        tr(" (Labs)", "As in laboratory. Features that are still in progress are marked as Labs "
                      "features");
    action->setIcon(QIcon(QStringLiteral(":/res/icons/labs_128.png")));
    // The suffix is added to the present text, so a second call for the same action would add it
    // again. Each action should be marked once.
    action->setText(action->text() + suffix);
    action->setToolTip(action->toolTip() + suffix);
}

void MainWindow::on_actionSave_Background_Capture_triggered()
{
    BitmapShape* capture = BackgroundCapture();
    if (!capture)
        return;
    // The adjusted image is preferred, and the source image serves when there is none. If both are
    // missing, the command ends without opening the save step.
    QImage image = capture->GetAdjustedImage();
    if (image.isNull() && capture->GetSourceImage())
        image = *capture->GetSourceImage();
    if (image.isNull())
        return;
    QString fileName;
    SaveBitmapFile(this, image, fileName);
}
