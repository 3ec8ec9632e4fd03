// The camera panel's photo of the bed behind the design: taking it,
// correcting and placing it, fading, adjusting and saving the adjustments.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/ImageCorrection.h"
#include "camera/calibration/PartnerLensData.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlForm.h"
#include "camera/panel/CameraControlWidget.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

namespace
{
constexpr int kAbsoluteCoordinates = 2;

// Clears the lowest bit, so 2321 becomes 2320 and later halving leaves no remainder. Negative odd
// values go down as well: -3 becomes -4.
int Even(int v)
{
    return v & ~1;
}

// A map scale that cannot scale anything reads as 1.
float UsableMapScale(float scale)
{
    // The density derived from this scale is later a divisor, so zero, negative, infinite and NaN
    // values must not get through.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

QString AlignFirstText()
{
    return QCoreApplication::translate("CameraControlWidget",
                                       "Use the 'Camera Alignment Wizard' to compute the projection first");
}
} // namespace

// Either change of the fade box also ticks the show box, because a hidden picture would not show
// the effect. The opacity is set after that, so the value written here is the one that stands.
void CameraControlWidget::on_cbFade_stateChanged(int arg1)
{
    ui->cbShowBackground->setChecked(true);
    CaptureHooks* window = GetCaptureHooks();
    if (!window)
        return;
    window->SetBackgroundCaptureOpacity(arg1 == Qt::Checked ? 0.5f : 1.0f);
    window->RepaintCanvas();
}

void CameraControlWidget::on_cbShowBackground_stateChanged(int checked)
{
    CaptureHooks* window = GetCaptureHooks();
    if (!window)
        return;
    // Hiding only sets the opacity to 0. The capture stays on the canvas, so ticking the box again
    // brings it back without a new photo, at the strength the fade box asks for.
    float opacity = 0.0f;
    if (checked != Qt::Unchecked)
        opacity = ui->cbFade->isChecked() ? 0.5f : 1.0f;
    window->SetBackgroundCaptureOpacity(opacity);
    window->RepaintCanvas();
}

// Starts a capture. A head camera takes the grid route; any other camera needs a computed
// projection first, unless the photo is wanted for tracing. This method only requests the picture:
// processCapturedImage receives it and clears capturePending.
void CameraControlWidget::on_pbUpdateOverlay_clicked()
{
    if (isHeadCamera)
    {
        CaptureOverlayGrid();
        return;
    }
    // A trace may go on without an alignment, since PlaceCapturedImage can then use the photo
    // unwarped.
    if (!calibration.hasInversePerspective && !traceRequested)
    {
        ShowStatusMessage(AlignFirstText());
        return;
    }
    ShowStatusMessage(QString());
    CameraCap* cap = GetCameraCap();
    // The flag is raised only for an accepted request; a refused one would otherwise leave the
    // panel waiting for a picture.
    if (cap && cap->TakePhoto(0))
        capturePending = true;
    if (JobRoadHooks* window = GetJobRoadHooks())
        window->SetStartFromMode(kAbsoluteCoordinates, false);
}

void CameraControlWidget::on_pbTrace_clicked()
{
    // Must be set before the call below, which reads it to let a camera without alignment through.
    // PlaceCapturedImage resets it when the trace starts.
    traceRequested = true;
    on_pbUpdateOverlay_clicked();
}

// Takes a finished photo. A request id equal to the last one is a repeat delivery and is not
// processed again, but the pending flag is cleared in both cases.
void CameraControlWidget::processCapturedImage(int requestId, QImage img)
{
    if (requestId != lastRequestId)
    {
        lastRequestId = requestId;
        const AppPrefs* prefs = GetAppPrefs();
        // Head camera pictures are kept in colour whatever the preference says.
        const bool colour = (prefs ? prefs->ColorCameraView : true) || isHeadCamera;
        const bool rotate = prefs && prefs->CameraRotate90;
        lastCapture = UndistortPhoto(calibration, img, colour, rotate);
        // The size has to match the turned picture: with rotation on, 2592 x 1944 is kept as 1944
        // x 2592. PlaceCapturedImage scales the projection by it.
        lastCaptureSize = rotate ? img.size().transposed() : img.size();
        if (!isHeadCamera)
            PlaceCapturedImage();
    }
    capturePending = false;
}

// Turns lastCapture into the canvas background: work out the pixel density, warp to the visible
// part of the bed, copy into a QImage, crop to the bed, then place it. The shape on the canvas is
// touched only near the end, so an early return leaves the earlier picture as it was.
void CameraControlWidget::PlaceCapturedImage()
{
    if (!GetCurrentDevice() || lastCapture.empty())
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool colourView = prefs ? prefs->ColorCameraView : true;
    const bool dark = prefs && prefs->DarkBackground;
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const int w = lastCapture.cols;
    const int h = lastCapture.rows;
    const Point2 bed = GetAppGlobals().workspace.workAreaSize;
    const double bedW = double(bed.x);
    const double bedH = double(bed.y);
    // Written as negated comparisons so that a NaN size is rejected too.
    if (!(bedW > 0.0) || !(bedH > 0.0))
    {
        qDebug() << "CAMERA_CONTROL: no work area to place the capture on";
        return;
    }

    // Pixels per metre, in proportion to the photo width: 2592 pixels at map scale 1 give 5800,
    // 1296 pixels give 2900. At 5800 a bed 400 mm wide needs 400 * 5800 / 1000 = 2320 pixels.
    const double density = double(w) / 2592.0 * 5800.0 * double(UsableMapScale(calibration.mapScale));
    const int wsW = Even(int(std::ceil(bedW * density / 1000.0)));
    const int wsH = Even(int(std::ceil(bedH * density / 1000.0)));

    cv::Mat picture;
    double dx = 0.0;
    double dy = 0.0;
    if (calibration.hasInversePerspective)
    {
        cv::Mat m;
        calibration.ScaledInversePerspective(m, lastCaptureSize);
        qDebug() << "workspace size:" << wsW << "," << wsH;
        // Centres the workspace rectangle on the photo: (2592 - 2320) / 2 = 136. The result is
        // negative when the workspace is larger than the photo.
        const int x0 = (w - wsW) / 2;
        const int y0 = (h - wsH) / 2;
        const QRectF visible = VisibleWorkspaceRect(m, QSize(w, h), QRectF(x0, y0, wsW, wsH));
        // Rounding outwards keeps pixels that are only partly visible at the edges; Even may then
        // drop one column or row.
        const int left = int(std::floor(visible.x()));
        const int top = int(std::floor(visible.y()));
        const int right = int(std::ceil(visible.x() + visible.width()));
        const int bottom = int(std::ceil(visible.y() + visible.height()));
        const int outW = Even(right - left);
        const int outH = Even(bottom - top);
        if (visible.width() <= 0.0 || visible.height() <= 0.0 || outW <= 0 || outH <= 0)
        {
            // Nothing of the workspace is seen: the alignment does not fit.
            ShowStatusMessage(AlignFirstText());
            return;
        }
        // The warp output starts at pixel 0,0, so the mapping is shifted to bring the visible
        // corner there.
        const cv::Mat m2 = TranslateHomography(m, float(-left), float(-top));
        // Distance in mm between the centre of the cut-out and the centre of the workspace. With
        // left 426, outW 1900, wsW 2320 and x0 136 it is 1376 - 1296 = 80 pixels, about 13.8 mm at
        // density 5800.
        dx = double((outW / 2 + left) - (wsW / 2 + x0)) * 1000.0 / density;
        dy = double((outH / 2 + top) - (wsH / 2 + y0)) * 1000.0 / density;
        if (mirrorX)
            dx = -dx;
        // Image rows count downwards, so the offset changes sign for a normal Y axis and keeps it
        // for a mirrored one.
        if (!mirrorY)
            dy = -dy;
        const double grey = dark ? 72.0 : 248.0;
        // OpenCV reports failures by throwing; caught here, the exception does not travel on into
        // Qt's event handling.
        try
        {
            cv::warpPerspective(lastCapture, picture, m2, cv::Size(outW, outH), cv::INTER_LINEAR,
                                cv::BORDER_CONSTANT, cv::Scalar(grey, grey, grey, 255.0));
        }
        catch (const cv::Exception& e)
        {
            qDebug().noquote() << QStringLiteral("CAMERA_CONTROL: warp failed ") +
                                      QString::fromUtf8(e.what());
            return;
        }
    }
    else
    {
        picture = lastCapture.clone();
    }

    // Anything but 8-bit four-channel data is copied as one byte per pixel, so lastCapture has to
    // be in one of these two layouts. The warp keeps the type of its source.
    const bool fourChannels = picture.type() == CV_8UC4;
    QImage image(picture.cols, picture.rows, fourChannels ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    if (image.isNull())
    {
        qDebug() << "CAMERA_CONTROL: no memory for the capture";
        return;
    }
    const size_t rowBytes = size_t(picture.cols) * (fourChannels ? 4 : 1);
    // Copied row by row because QImage pads each line to a multiple of four bytes: a grey row of
    // 1002 pixels takes 1004.
    for (int y = 0; y < picture.rows; ++y)
        std::memcpy(image.scanLine(y), picture.ptr<uchar>(y), rowBytes);
    const int dpm = int(density);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);

    const double widthMm = double(image.width()) / double(dpm) * 1000.0;
    const double heightMm = double(image.height()) / double(dpm) * 1000.0;
    // Pixels beyond the bed size, cut half from each side. At 5800 dots per metre a 410.1 mm bed
    // covers 2378 whole pixels, so a 2592 pixel image loses 214, 107 per side. A picture smaller
    // than the bed gives a negative difference, which becomes 0.
    const int cropX = std::max(0, Even(image.width() - int(std::trunc(bedW / widthMm * image.width()))));
    const int cropY = std::max(0, Even(image.height() - int(std::trunc(bedH / heightMm * image.height()))));
    if (cropX >= 1 || cropY >= 1)
    {
        image = image.copy(cropX / 2, cropY / 2, image.width() - cropX, image.height() - cropY);
        qDebug() << "cropped size:" << image.width() << "," << image.height();
    }

    // Holds the placement without the user's adjustments, which ApplyAdjustments combines with it
    // afresh each time.
    captureBase = XForm::FromTranslation(Point2(float(bedW / 2.0 + dx), float(bedH / 2.0 + dy)));

    CaptureHooks* window = GetCaptureHooks();
    if (!window)
    {
        qDebug() << "CAMERA_CONTROL: no canvas for the capture";
        return;
    }
    if (BitmapShape* shape = window->BackgroundCapture())
    {
        shape->SetTransform(captureBase);
        shape->SetStoreImageData(true, false);
        // The size follows the new picture, not the one it replaces.
        shape->HalfWidth = 0.0f;
        shape->HalfHeight = 0.0f;
        shape->SetImage(image, true, colourView, false);
        window->RepaintCanvas();
    }
    else
    {
        auto* fresh = new BitmapShape;
        fresh->SetTransform(captureBase);
        fresh->SetStoreImageData(true, false);
        fresh->SetImage(image, true, colourView, false);
        // If the canvas refuses the new shape, it still belongs to this method and has to be
        // deleted here.
        if (!window->SetBackgroundCapture(fresh))
        {
            delete fresh;
            return;
        }
    }

    // The transform set above is the bare base, so the values in the spin boxes have to be applied
    // again for every new picture.
    ApplyAdjustments();
    if (!ui->cbShowBackground->isChecked())
        ui->cbShowBackground->setChecked(true);
    if (traceRequested)
    {
        // Cleared before tracing, so one click on Trace gives one trace and later updates only
        // refresh the picture.
        traceRequested = false;
        if (BitmapShape* shape = window->BackgroundCapture())
            window->TraceBitmap(shape);
    }
}

// Rebuilds the whole transform from captureBase and the four boxes, so repeated edits do not pile
// up. The size boxes hold a percentage of change: 1.5 gives a factor of 1.015, and 0 leaves the
// size alone.
void CameraControlWidget::ApplyAdjustments()
{
    CaptureHooks* window = GetCaptureHooks();
    BitmapShape* shape = window ? window->BackgroundCapture() : nullptr;
    if (!shape)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    float sx = 1.0f + float(ui->sbWidth->value()) * 0.01f;
    float sy = 1.0f + float(ui->sbHeight->value()) * 0.01f;
    // Only head camera pictures are flipped here; for the others PlaceCapturedImage takes the
    // mirror settings into account in the offset.
    if (isHeadCamera && prefs && prefs->DeviceMirrorX)
        sx = -sx;
    if (isHeadCamera && prefs && prefs->DeviceMirrorY)
        sy = -sy;
    const XForm t(sx, 0.0f, 0.0f, sy, float(ui->sbXShift->value()), float(ui->sbYShift->value()));
    shape->SetTransform(t * captureBase);
    window->RepaintCanvas();
}

// This handler and the three after it ignore their argument, since ApplyAdjustments reads all four
// boxes itself.
void CameraControlWidget::on_sbWidth_valueChanged(double value)
{
    Q_UNUSED(value);
    ApplyAdjustments();
}

void CameraControlWidget::on_sbHeight_valueChanged(double value)
{
    Q_UNUSED(value);
    ApplyAdjustments();
}

void CameraControlWidget::on_sbXShift_valueChanged(double value)
{
    Q_UNUSED(value);
    ApplyAdjustments();
}

void CameraControlWidget::on_sbYShift_valueChanged(double value)
{
    Q_UNUSED(value);
    ApplyAdjustments();
}

void CameraControlWidget::on_pbSave_clicked()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    // The order width, height, X shift, Y shift is the stored format. The detour through float
    // stores the same precision that ApplyAdjustments works with.
    const QList<double> adjust{double(float(ui->sbWidth->value())), double(float(ui->sbHeight->value())),
                               double(float(ui->sbXShift->value())), double(float(ui->sbYShift->value()))};
    device->SetSettingFloatList(QLatin1StringView("backgroundAdjust"), adjust);
    // Sent after the list is stored, so that a listener reading the record finds the new values.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    if (IsCorvaneNet(driver->GetPartnerMachine()))
        PartnerLensData(driver, PartnerLensOp::Write);
}
