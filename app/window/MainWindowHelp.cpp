// Help: the context-help key, the documentation and partner links of the
// Help and partner menus, the Undo and Redo texts' companion Labs marker,
// and the saving of the background capture.

#include "app/window/MainWindow.h"
#include "app/edit/EditCommands.h"

#include "app/device/DeviceTypeCatalog.h"
#include "app/shell/EULAViewer.h"
#include "app/canvas/EditWindow.h"
#include "app/shell/HelpDialog.h"
#include "app/window/MainWindowForm.h"
#include "app/shell/Splash.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/MessageBoxes.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/kit/DialogRunner.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/FileCommands.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QToolBar>
#include <QUrl>

#include <functional>

namespace
{
std::function<QPoint()>& CursorQuery()
{
    static std::function<QPoint()> query;
    return query;
}

QPoint CursorPosition()
{
    return CursorQuery() ? CursorQuery()() : QCursor::pos();
}

// The partner's site and its pages; kept with the partner's branding.
const char kVellorSite[] = "https://www.vellorlabs.com";
const char kCarvessaContact[] = "Carvessa Support\nTelephone: +1 555 0100\nE-mail: support@carvessa.example";
const char kPavolineContact[] = "Pavoline Support\nTelephone: +1 555 0199\nE-mail: help@pavoline.example";

// The button of `action` in the tool bar: its own tool button, or a
// multi-action button showing it.
QWidget* ToolBarButton(QToolBar* bar, QAction* action)
{
    if (!bar || !action)
        return nullptr;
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

void MainWindow::SetCursorPositionQuery(std::function<QPoint()> query)
{
    CursorQuery() = std::move(query);
}

bool MainWindow::OpenDocsPage(const QString& key)
{
    Core_Docs& docs = GetCoreDocs();
    if (!docs.IsLoaded())
        docs.LoadIndex();
    return docs.GetUrl(key);
}

bool MainWindow::HelpIfUnderMouse(QWidget* widget, const QString& pageKey)
{
    if (!widget || !widget->isVisible())
        return false;
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->frameSize());
    if (!area.contains(CursorPosition()))
        return false;
    OpenDocsPage(pageKey);
    return true;
}

void MainWindow::help_action_triggered()
{
    if (ui->ewEdit->isVisible() &&
        QRect(ui->ewEdit->mapToGlobal(QPoint(0, 0)), ui->ewEdit->frameSize()).contains(CursorPosition()))
    {
        static const QMap<int, const char*> toolPages{
            {2, "LineTool"},    {3, "RectTool"},       {4, "EllipseTool"},
            {7, "PolygonTool"}, {9, "StarTool"},       {10, "DualStarTool"},
            {11, "TextTool"},   {12, "ClickMoveTool"}, {16, "EditNodes"}};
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
    const QString path =
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/Installing the %1 macro for CorelDraw.pdf").arg(QStringLiteral("Kerfwerks"));
    // The macro and its guide come with the Windows installer only; a
    // desktop without the file would fail without a word.
    if (!QFileInfo::exists(path))
    {
        qDebug().noquote() << "CorelDraw macro setup help: not installed on this system:" << path;
        ShowInfoMessage(tr("CorelDraw macro setup help"),
                        tr("The CorelDraw macro and its guide are installed with the Windows edition only."),
                        false, false, this);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::on_actionContact_Carvessa_Support_triggered()
{
    if (!OpenDocsPage(QStringLiteral("Vendor_Carva")))
        ShowInfoMessage(tr("Contact Carvessa Support"), QString::fromLatin1(kCarvessaContact), false, false,
                        this);
}

void MainWindow::on_actionContact_Pavoline_Support_triggered()
{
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
    if (image.isNull() && capture->GetSourceImage())
        image = *capture->GetSourceImage();
    if (image.isNull())
        return;
    QString fileName;
    SaveBitmapFile(this, image, fileName);
}

// --- the processed bitmap, the Help menu's windows, the shape dump ---

void MainWindow::on_actionSave_Processed_Bitmap_triggered()
{
    const QList<Shape*> shapes = selection.Shapes();
    // The action is enabled only with one image selected.
    if (shapes.isEmpty() || !shapes.first() || shapes.first()->GetType() != ShapeType_Bitmap)
        return;
    RasterScanner scanner;
    QImage image;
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

void MainWindow::on_actionAbout_Kerfwerks_triggered()
{
    HelpDialog dialog(this);
    dialog.SetPage(HelpDialog::AboutPage);
    RunDialog(dialog);
}

void MainWindow::on_actionEnd_User_License_Agreement_triggered()
{
    EULAViewer viewer(this);
    RunDialog(viewer);
}

void MainWindow::on_actionHelp_and_Notes_triggered()
{
    HelpDialog dialog(this);
    dialog.SetPage(HelpDialog::UsagePage);
    RunDialog(dialog);
}

QString MainWindow::InspectionFilePath()
{
    // Beside the debug log, where the support data is looked for.
    return DocumentsFolder() + QStringLiteral("/KerfwerksDeviceTypes.json");
}

void MainWindow::on_actionInspect_Project_Shapes_triggered()
{
    const QString path = InspectionFilePath();
    const bool written = ExportDeviceTypeCatalog(path);
    QList<Shape*> shapes;
    if (Project* project = GetCurrentProject())
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            shapes.append(shape);
    }
    qDebug() << "Break here to inspect pathshapes";
    qDebug().noquote() << QStringLiteral("Inspect Project Shapes: %1 top-level shapes").arg(shapes.size());
    QueueMessage(written
                     ? tr("Device types written to %1").arg(QDir::toNativeSeparators(path))
                     : tr("The device types could not be written to %1").arg(QDir::toNativeSeparators(path)),
                 ProtocolMsgCallback::Code_StatusLabel);
}
