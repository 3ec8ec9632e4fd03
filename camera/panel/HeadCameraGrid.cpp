// The head camera's overlay: the head moves over a grid of overlapping
// tiles in a serpentine path, one photo per tile, each corrected and
// blended into one composite that grows on the canvas. Runs on the GUI
// thread, keeping the window alive by processing events while it waits.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/ImageCorrection.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace
{
// Absolute moves in machine coordinates.
constexpr qint32 kMachineCoordinates = 1;
// The first move may start anywhere on the bed and so gets more time than the step between
// neighbouring tiles.
constexpr int kFirstTileWaitMs = 15000;
constexpr int kTileWaitMs = 5000;
constexpr int kPollMs = 30;
// Applies to each axis by itself: with a target of 100, a head at 100.2 has arrived and one at
// 100.3 has not.
constexpr float kArrivedMm = 0.25f;

struct CaptureGridTile
{
    float x = 0.0f;
    float y = 0.0f;
    // The place in the order of visits, not on the bed: in odd rows, column 0 is the far end.
    int column = 0;
    int row = 0;
};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CameraControlWidget", text);
}

// The head goes on to the next tile the way the jog panel sends it.
void SendHeadTo(const Point2& target)
{
    if (Core_MachineControl* control = GetMachineControl())
    {
        control->SetLaserPosition(target);
        return;
    }
    // Without a shared control object a temporary one sends the move.
    Core_MachineControl stand;
    stand.SetLaserPosition(target);
}
} // namespace

void CameraControlWidget::MoveHeadToTile(const Point2& target)
{
    // Reset on each call, so flags read for an earlier device cannot linger; without a driver, Z
    // support or a device the move stays in XY.
    enableZ = false;
    relativeZOnly = false;
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    if (driver && driver->SupportsZ() && device)
    {
        device->GetSettingBool(QLatin1StringView("EnableZ"), enableZ);
        device->GetSettingBool(QLatin1StringView("RelativeZOnly"), relativeZOnly);
    }
    if (!driver)
        return;
    const ToolSettings& tools = GetAppGlobals().toolModel.GetSettings();
    // enableZ can be true only if the block above found a device, which is why device is used
    // below without a check.
    if (enableZ && !relativeZOnly)
    {
        // The height adds up from the stored start, the material and the support, the last two
        // only if the driver supports them: 5 + 3 + 2 gives 10.
        float z = 0.0f;
        device->GetSettingFloat(QLatin1StringView("cameraHeadZStart"), z);
        if (driver->SupportsMaterialHeight())
            if (const Project* project = GetCurrentProject())
                z += project->materialHeight;
        if (driver->SupportsSupportHeight())
            if (AppPrefs* prefs = GetAppPrefs())
                z += prefs->GetSupportHeight();
        driver->JogXYZ(target.x, target.y, z, tools.GetJogSpeed(), tools.GetJogZSpeed(), 0.0f,
                       kMachineCoordinates);
        return;
    }
    driver->JogXY(target.x, target.y, tools.GetJogSpeed(), 0.0f, kMachineCoordinates);
}

void CameraControlWidget::ShowGridImage(const QImage& image, const Point2& centre, bool intermediate)
{
    CaptureHooks* window = GetCaptureHooks();
    if (!window)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool colour = prefs ? prefs->ColorCameraView : true;
    if (BitmapShape* shape = window->BackgroundCapture())
    {
        // The shape is reused for each new picture: transform and half sizes are cleared before
        // the image goes in, and the position is set afterwards.
        shape->SetTransform(XForm());
        shape->HalfWidth = 0.0f;
        shape->HalfHeight = 0.0f;
        shape->SetImage(image, true, colour, intermediate);
        captureBase = XForm::FromTranslation(centre);
        shape->SetTransform(captureBase);
        window->RepaintCanvas();
    }
    else
    {
        auto* fresh = new BitmapShape;
        fresh->SetStoreImageData(true, true);
        fresh->SetImage(image, true, colour, intermediate);
        captureBase = XForm::FromTranslation(centre);
        fresh->SetTransform(captureBase);
        // On success the window keeps the shape; on refusal it still belongs to this method and is
        // deleted here.
        if (!window->SetBackgroundCapture(fresh))
        {
            delete fresh;
            return;
        }
    }
    ApplyAdjustments();
}

// Checks first and changes nothing until the plan is accepted, then lists the tiles, visits them
// one by one and finishes in one common ending. Breaking out of the tile loop leads to that
// ending, which keeps the picture built so far; the plain returns inside the loop are for a panel
// that no longer exists.
void CameraControlWidget::CaptureOverlayGrid()
{
    // Without a driver nothing can move or report the head: the capture
    // there is stays.
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        qDebug() << "CAMERA_CONTROL: no driver for the grid capture";
        return;
    }
    // Without the alignment every tile would be empty.
    if (!calibration.hasInversePerspective)
    {
        ShowStatusMessage(Tr("Use the 'Camera Alignment Wizard' to compute the projection first"));
        return;
    }

    const Point2 bed = GetAppGlobals().workspace.workAreaSize;
    QRectF area(0.0, 0.0, double(bed.x), double(bed.y));
    // A selection narrows the capture to its bounds; with none, the whole bed is covered.
    const QList<Shape*> selection = CurrentSelection();
    if (!selection.isEmpty())
    {
        const Rect2 bounds = GetShapeListBounds(selection);
        area = QRectF(double(bounds.x), double(bounds.y), double(bounds.width), double(bounds.height));
    }

    OverlayComposite plan;
    plan.cameraOffset = Point2(cameraOffsetX, cameraOffsetY);
    plan.cameraResolution = Point2(cameraResolutionX, cameraResolutionY);
    plan.cameraScale = Point2(cameraScale, cameraScale);
    plan.featherFraction = 0.125f;
    plan.overlap = 0.75f;
    // Setup works on a local plan, so a refusal leaves the previous overlay and the canvas's
    // background as they were.
    if (!plan.Setup(area, 16.0f))
    {
        qDebug() << "CAMERA_CONTROL: grid capture refused:" << plan.TileCount() << "tiles";
        ShowStatusMessage(
            Tr("This area needs more than 10000 camera pictures. Capture a smaller area or check "
               "the head camera's scale."));
        return;
    }
    ShowStatusMessage(QString());
    CaptureHooks* window = GetCaptureHooks();
    if (window)
        window->ClearBackgroundCapture();
    overlay = plan;
    qDebug() << "capture grid:" << overlay.columns << "x" << overlay.rows << "tiles of" << overlay.tileSize
             << "step" << overlay.tileStep << "area" << overlay.area << "head area" << overlay.headArea
             << "composite" << overlay.composite.size() << overlay.pixelsPerMm << "px/mm";

    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const int columns = int(overlay.columns);
    const int rows = int(overlay.rows);
    const QRectF head = overlay.headArea;
    QList<CaptureGridTile> tiles;
    for (int r = 0; r < rows; ++r)
    {
        // Rows start at the high end of Y and go down, or the other way when mirrored. With a head
        // area from 100 to 300 and a step of 50, the rows lie at 300, 250, ... or at 100, 150, ...
        const double y = mirrorY ? head.y() + r * double(overlay.tileStep.y)
                                 : head.y() + head.height() - r * double(overlay.tileStep.y);
        QString line = QStringLiteral("[%1]:  ").arg(r);
        for (int c = 0; c < columns; ++c)
        {
            // Odd rows run backwards, so the head need not cross the bed between rows: with 4
            // columns, row 1 visits 3, 2, 1, 0.
            const int k = r % 2 == 0 ? c : columns - 1 - c;
            const double x = mirrorX ? head.x() + head.width() - k * double(overlay.tileStep.x)
                                     : head.x() + k * double(overlay.tileStep.x);
            CaptureGridTile tile;
            // Keeps the target on the bed. The compositing below gets the same clamped position,
            // so a tile is placed where the head was sent.
            tile.x = float(std::clamp(x, 0.0, double(bed.x)));
            tile.y = float(std::clamp(y, 0.0, double(bed.y)));
            tile.column = c;
            tile.row = r;
            tiles.append(tile);
            line += QStringLiteral("  [%1,%2](%3,%4)").arg(c).arg(r).arg(double(tile.x)).arg(double(tile.y));
        }
        qDebug().noquote() << line;
    }
    // Ends before the dialog and the preview condition are set up, so there is nothing to undo.
    if (tiles.isEmpty())
        return;

    // Local copies, because processing events may destroy the panel, and gridWaits with it, while
    // one of these functions is still running.
    const auto clock = gridWaits.clockMs;
    const auto sleep = gridWaits.sleep;
    const auto events = gridWaits.processEvents;
    // Events may close the window and this panel with it: after each round
    // the capture looks at its token before it touches anything of its own.
    const Cancellable alive = lifetimeToken;
    // False means that the panel is gone: the caller must return at once and touch no member.
    const auto pump = [&]
    {
        events();
        return !alive.IsCancelled();
    };
    // Four steps per tile: start, head arrived, photo requested, tile blended. Three tiles make
    // 12.
    progressMaximum = 4 * int(tiles.size());
    progress =
        new QProgressDialog(Tr("Capturing overlay..."), Tr("Cancel"), 0, progressMaximum, MainWindowWidget());
    progress->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumWidth(300);
    progress->setMinimumDuration(200);
    // Otherwise the dialog would reset and hide itself on reaching the maximum; the ending below
    // closes it instead.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setValue(0);
    // Setting the value of a modal dialog processes events, so the dialog may be deleted between
    // two uses; the guarded pointer then becomes null.
    const QPointer<QProgressDialog> dialog = progress;
    // A dialog that no longer exists counts as cancelled.
    const auto stopped = [&] { return !dialog || dialog->wasCanceled(); };

    SetPreviewCondition(GridCaptureRunning, true);
    // Only this first move can set the height; the later ones go through SendHeadTo with X and Y
    // alone.
    MoveHeadToTile(Point2(tiles[0].x, tiles[0].y));
    const Point2 centre(float(overlay.area.x() + overlay.area.width() * 0.5),
                        float(overlay.area.y() + overlay.area.height() * 0.5));

    for (int i = 0; i < int(tiles.size()); ++i)
    {
        const CaptureGridTile& tile = tiles[i];
        if (stopped())
            break;
        dialog->setValue(4 * i);
        // Wait for the head at the tile.
        bool arrived = false;
        const qint64 waitStart = clock();
        const int limit = i == 0 ? kFirstTileWaitMs : kTileWaitMs;
        while (clock() - waitStart < limit)
        {
            // Fetched again in each round, since the events in between may change the driver or
            // close the connection.
            Protocol* now = GetCurrentProtocol();
            if (!now || !now->IsConnected())
                break;
            float x = 0.0f;
            float y = 0.0f;
            // Being near is not enough: the machine must also be idle, or the photo could be taken
            // while the head is still moving.
            if (!now->IsBusy() && now->GetPositionXY(x, y) && std::fabs(x - tile.x) <= kArrivedMm &&
                std::fabs(y - tile.y) <= kArrivedMm)
            {
                arrived = true;
                break;
            }
            sleep(kPollMs);
            if (!pump())
                return;
        }
        // Also runs when the head was already in place and the loop never pumped.
        if (!pump())
            return;
        if (dialog)
            dialog->setValue(4 * i + 1);
        // Setting the dialog's value may have run events, so the panel has to be checked once
        // more.
        if (!pump())
            return;
        CameraCap* cap = GetCameraCap();
        // A timeout, a lost connection or a missing camera ends the whole capture, not just this
        // tile.
        if (!arrived || !cap || !cap->HasCamera() || stopped())
            break;

        // Set before the request, so that a photo arriving very quickly cannot clear the flag
        // before it is set.
        capturePending = true;
        if (!pump())
            return;
        const qint64 asked = clock();
        if (cap->TakePhoto(2))
        {
            if (dialog)
                dialog->setValue(4 * i + 2);
            bool ended = false;
            // Has no time limit of its own: it ends when the flag is cleared, the camera goes away
            // or the user cancels.
            while (capturePending)
            {
                if (!cap->HasCamera() || stopped())
                {
                    capturePending = false;
                    ended = true;
                    break;
                }
                sleep(kPollMs);
                if (!pump())
                    return;
            }
            if (ended)
                break;
            // The last tile has no successor to move to.
            if (i + 1 < int(tiles.size()))
            {
                // Moving and processing overlap.
                SendHeadTo(Point2(tiles[i + 1].x, tiles[i + 1].y));
                qDebug() << "Pos:" << tile.x << tile.y << "- took:" << (clock() - asked);
            }
            cv::Mat topDown;
            if (calibration.hasInversePerspective && !lastCapture.empty())
            {
                cv::Mat m;
                // Fits the projection to the size of this photo, which may differ from the size
                // used for calibration.
                calibration.ScaledInversePerspective(m, lastCaptureSize);
                try
                {
                    cv::warpPerspective(lastCapture, topDown, m, lastCapture.size(), cv::INTER_LINEAR,
                                        cv::BORDER_CONSTANT);
                }
                catch (const cv::Exception& e)
                {
                    qDebug() << "CAMERA_CONTROL: tile warp failed" << e.what();
                    // A failed warp leaves an empty picture for this tile, and the capture goes
                    // on.
                    topDown.release();
                }
            }
            // Cleared first, so the previous tile's picture cannot be blended a second time if the
            // conversion yields nothing.
            lastTileImage = QImage();
            MatToQImage(topDown, lastTileImage, true);
            // The two flags tell whether a row lies before this one and whether the row ran
            // forwards, as even rows do.
            CompositeTile(overlay, lastTileImage, Point2(tile.x, tile.y), tile.row > 0, tile.row % 2 == 0);
        }
        else
        {
            capturePending = false;
        }
        if (dialog)
            dialog->setValue(4 * i + 3);
        // Shows the composite as it grows; the true marks the picture as not final.
        ShowGridImage(overlay.composite, centre, true);
    }

    // Read once, before the dialog is closed, and used again for the trace decision.
    const bool cancelled = stopped();
    if (dialog)
    {
        if (!cancelled)
            dialog->setValue(progressMaximum);
        // Deleted later and not at once, because events of the dialog may still be queued.
        dialog->deleteLater();
    }
    progress = nullptr;
    // Undoes the condition set before the loop, so the preview again depends on the other
    // conditions.
    SetPreviewCondition(GridCaptureRunning, false);
    // Shown again after an early end too, this time as the final picture.
    ShowGridImage(overlay.composite, centre, false);
    // Fetched anew, because the window hooks may have changed while events were processed.
    CaptureHooks* now = GetCaptureHooks();
    if (traceRequested && !cancelled && now)
    {
        if (BitmapShape* shape = now->BackgroundCapture())
            now->TraceBitmap(shape);
    }
    // The request holds for one capture and is used up here even if the trace was skipped.
    traceRequested = false;
}
