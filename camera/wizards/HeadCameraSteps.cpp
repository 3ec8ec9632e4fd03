// The head-camera wizard's steps: what entering each does, the double-clicks
// in the picture, the manual and automated solutions and Finish.

#include "camera/wizards/HeadCameraAlignmentWizard.h"

#include "camera/calibration/ImageCorrection.h"
#include "camera/calibration/PartnerLensData.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace
{
// Must equal the pitch drawn by BuildManualTarget: the marker square below is laid out in these
// steps.
constexpr float kGridPitch = 3.125f;
constexpr float kDegrees = 57.29578f;
constexpr float kRadians = 0.017453292f;

// The bed, millimetres: the workspace's, else the device's, else the work
// area.
Point2 BedSize()
{
    const Workspace& ws = GetAppGlobals().workspace;
    if (ws.bedSize.x > 0.0f && ws.bedSize.y > 0.0f)
        return ws.bedSize;
    if (const DeviceRecord* device = GetCurrentDevice(); device && device->width > 0.0f && device->height > 0.0f)
        return Point2(device->width, device->height);
    return ws.workAreaSize;
}

// Turns a vector by an angle in degrees, clockwise where y points up: (1, 0) turned by 90 becomes
// (0, -1).
QPointF Turn(QPointF p, float thetaDegrees)
{
    const float theta = thetaDegrees * kRadians;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float x = float(p.x());
    const float y = float(p.y());
    return QPointF(x * c + y * s, -x * s + y * c);
}

bool Finite(double v)
{
    return std::isfinite(v);
}
} // namespace

// Moves the head by a distance in millimetres and returns false when the move is refused. Both the
// automatic move and the user's double-clicks come through here, so a bad scale is caught in one
// place.
bool HeadCameraAlignmentWizard::JogRelative(float dx, float dy)
{
    Protocol* driver = GetCurrentProtocol();
    if (driver == nullptr)
        return false;
    const Point2 bed = BedSize();
    const double diagonal = std::hypot(double(bed.x), double(bed.y));
    // No useful move is longer than the bed's diagonal, 500 mm on a 400 by 300 bed. NaN needs its
    // own test because comparing it with the diagonal would be false.
    if (!Finite(dx) || !Finite(dy) || std::hypot(double(dx), double(dy)) > diagonal)
    {
        qDebug() << "relative move refused:" << dx << dy;
        return false;
    }
    float px = 0.0f;
    float py = 0.0f;
    // The end point can only be checked when the driver reports a position; otherwise the length
    // test above decides alone.
    if (driver->GetPositionXY(px, py))
    {
        const float ex = px + dx;
        const float ey = py + dy;
        if (ex < 0.0f || ey < 0.0f || ex > bed.x || ey > bed.y)
        {
            qDebug() << "relative move refused, it ends off the bed:" << ex << ey;
            return false;
        }
    }
    return driver->JogXY(dx, dy, 0.0f, 0.0f, 0);
}

// Decides whether the result may be saved. Steps 7 and 10 use it to enable the button, and Finish
// asks again before it writes anything.
bool HeadCameraAlignmentWizard::SolutionIsSound() const
{
    if (!Finite(cameraOffset.x()) || !Finite(cameraOffset.y()) || !Finite(cameraScale.x()) ||
        !Finite(cameraScale.y()) || !(cameraScale.x() > 0.0) || !(cameraScale.y() > 0.0))
        return false;
    if (perspective.empty() || perspective.rows != 3 || perspective.cols != 3)
        return false;
    cv::Mat m;
    perspective.convertTo(m, CV_64F);
    if (!cv::checkRange(m))
        return false;
    // A determinant near zero means the matrix flattens the picture and cannot be inverted.
    const double det = cv::determinant(m);
    return Finite(det) && std::abs(det) > 1e-9;
}

// Runs on entering a step: sets the text and buttons and starts that step's calculation. The
// result is false only when step 3 or 5 predicts a point outside the picture.
bool HeadCameraAlignmentWizard::UpdateStep()
{
    bool result = true;
    QString text;
    const int pw = previewImage.width();
    const int ph = previewImage.height();
    // Markers are y-up picture points: the centre is (w / 2, -(h / 2)).
    const QPointF m = bmPreview->markers.isEmpty() ? QPointF(pw / 2, -(ph / 2)) : bmPreview->markers.first();
    const Point2 bed = BedSize();
    // Guesses the next crossing by doubling the distance from the centre: centre (320, -240) and
    // crossing (345, -240) give (370, -240). The guess is stored in far before the bounds test,
    // but the marker moves only when it lies in the picture.
    auto predictFar = [&](const QPointF& near, QPointF& far) {
        far = QPointF(float(near.x() + (near.x() - targetCentre.x())), float(near.y() + (near.y() - targetCentre.y())));
        if (far.x() < 0.0 || -far.y() < 0.0 || far.x() >= pw || -far.y() >= ph)
            return false;
        bmPreview->markers = {far};
        bmPreview->update();
        return true;
    };
    switch (step)
    {
    case 0:
        cameraRotation = 0.0f;
        if (Core_MachineControl* control = GetMachineControl())
            control->SetLaserPosition(Point2(bed.x / 2.0f, bed.y / 2.0f));
        text = tr("Use the arrow buttons to jog until the target pattern is roughly in the middle of the preview.  "
                  "Click Next when ready.");
        break;
    case 1:
        text = tr("Double-click the center of the target pattern.  When the marker is accurately placed, click "
                  "Next.");
        // Takes the current marker or the picture's middle as a starting value, so Next works
        // without a double-click. A double-click during the step overwrites it.
        targetCentre = m;
        break;
    case 2:
        text = tr("Double-click the line crossing labeled '1', near the center of the pattern.");
        crossing1 = m;
        break;
    case 3:
        text = tr("Double-click to align the marker with the new grid location.");
        result = predictFar(crossing1, crossing1Far);
        break;
    case 4:
        text = tr("Double-click the line crossing labeled '2', near the center of the pattern.");
        crossing2 = m;
        break;
    case 5:
        text = tr("Double-click to align the marker with the new grid location.");
        result = predictFar(crossing2, crossing2Far);
        break;
    case 6:
        // Needs the centre and both far crossings from steps 1 to 5, and replaces the single
        // marker with four.
        ManualSolution();
        text = tr("Double-click near the four markers to align them to the center of the nearest grid corners.");
        pbNext->setText(tr("Next"));
        pbNext->setEnabled(true);
        break;
    case 7:
        // Has to run before SolutionIsSound below, which tests the matrix made here from the four
        // markers of step 6.
        ManualPerspective();
        text = tr("Alignment complete. Double-click a point in the view to jog there and verify the accuracy.");
        pbNext->setText(tr("Finish"));
        pbNext->setEnabled(SolutionIsSound());
        if (!pbNext->isEnabled())
            text = tr("Bad Alignment. Please go back and try again.");
        break;
    case 8:
        text = tr("Use the arrow buttons to jog until the target pattern is roughly in the middle of the preview.  "
                  "Click Next when ready.");
        swPreviewStack->setCurrentIndex(1);
        swTagProperties->setCurrentIndex(1);
        pbNext->setText(tr("Next"));
        pbNext->setEnabled(true);
        if (Core_MachineControl* control = GetMachineControl())
            control->SetLaserPosition(Point2(bed.x / 2.0f, bed.y / 2.0f));
        break;
    case 9:
        text = tr("Set the scale so the entire image is filled with 'good' pixels.  Click Next when ready.");
        pbNext->setText(tr("Next"));
        pbNext->setEnabled(true);
        swPreviewStack->setCurrentIndex(1);
        swTagProperties->setCurrentIndex(2);
        // Relies on the lastJob left by step 8 and on the head still standing where that frame was
        // taken, since the position is read now.
        AutomatedOffset();
        break;
    case 10:
        text = tr("Alignment complete. Double-click a point in the view to jog there and verify the accuracy.");
        swPreviewStack->setCurrentIndex(0);
        swTagProperties->setCurrentIndex(0);
        pbNext->setText(tr("Finish"));
        // Sets the button's state, which the next line reads to choose the text.
        AutomatedResult();
        if (!pbNext->isEnabled())
            text = tr("Bad Alignment. Please go back and try again.");
        break;
    default:
        break;
    }
    lblInstructions->setText(text);
    return result;
}

// Works out scale, offset and rotation from the marked points, jogs to centre the target, and lays
// out the four markers for step 6.
void HeadCameraAlignmentWizard::ManualSolution()
{
    const int pw = previewImage.width();
    const int ph = previewImage.height();
    const Point2 bed = BedSize();
    const QPointF d1 = crossing1Far - targetCentre;
    const QPointF d2 = crossing2Far - targetCentre;
    // The far crossings are two grid steps, 6.25 mm, from the centre, so 100 px means 16 pixels
    // per millimetre.
    cameraScale = QPointF(float(std::hypot(d1.x(), d1.y())) / 6.25f, float(std::hypot(d2.x(), d2.y())) / 6.25f);
    // A zero scale (crossings marked on the centre) gives no offset and no
    // move; Finish refuses it.
    const bool scaled = cameraScale.x() > 0.0 && cameraScale.y() > 0.0;
    Protocol* driver = GetCurrentProtocol();
    float px = 0.0f;
    float py = 0.0f;
    if (scaled && driver != nullptr && driver->GetPositionXY(px, py))
    {
        // Adds the target's distance from the picture's middle to the head position. At 640 px
        // wide and 16 pixels per millimetre, a target at x = 400 adds 5 mm. The position must be
        // read before the jog below, while the head is still where the target was marked.
        px = px + float((targetCentre.x() - pw * 0.5) / cameraScale.x());
        py = py + float((-targetCentre.y() - ph * 0.5) / cameraScale.y());
        cameraOffset = QPointF(px - bed.x * 0.5f, py - bed.y * 0.5f);
    }
    // Crossing 1 lies to the right of the centre and crossing 2 below it, so each angle is
    // measured from its own direction and both describe the same rotation. With d1 = (100, 2) and
    // d2 = (2, -100) both are about 1.15 degrees. Averaging evens out small marking errors.
    const float angle1 = float(std::atan2(d1.y(), d1.x())) * kDegrees;
    const float angle2 = float(std::atan2(d2.x(), -d2.y())) * kDegrees;
    qDebug() << "angle1:" << angle1 << "angle2:" << angle2;
    cameraRotation = (angle1 + angle2) * 0.5f;
    qDebug() << "camRotation:" << cameraRotation;
    qDebug() << "camOffset:" << cameraOffset.x() << cameraOffset.y();
    qDebug() << "camScale:" << cameraScale.x() << cameraScale.y();

    const QPointF f(scaled ? (float(pw / 2) - float(targetCentre.x())) / float(cameraScale.x()) : 0.0f,
                    scaled ? (float(ph / 2) + float(targetCentre.y())) / float(cameraScale.y()) : 0.0f);
    const QPointF j = Turn(f, cameraRotation);
    if (scaled)
        JogRelative(float(j.x()), float(j.y()));

    // Looks for the largest rectangle of whole grid steps whose four turned corners all fit in the
    // picture, since widely spaced markers fix the perspective best. For 640 by 480 at 16 pixels
    // per millimetre a step is 50 px; without rotation, 6 by 4 steps fit, a half size of 18.75 by
    // 12.5 mm.
    const float s = float(cameraScale.x() + cameraScale.y()) / 2.0f;
    double best = 0.0;
    float hx = 0.0f;
    float hy = 0.0f;
    for (int iy = 7; iy >= 1; --iy)
        for (int ix = 7; ix >= 1; --ix)
        {
            const float cx = float(ix) * kGridPitch * s;
            const float cy = float(iy) * kGridPitch * s;
            bool fits = true;
            for (int k = 0; k < 4 && fits; ++k)
            {
                const QPointF c = Turn(QPointF(k == 1 || k == 2 ? cx : -cx, k >= 2 ? cy : -cy), cameraRotation) +
                                  QPointF(pw * 0.5, ph * 0.5);
                fits = c.x() >= 0.0 && c.x() < pw && c.y() >= 0.0 && c.y() < ph;
            }
            const double length = std::hypot(double(cx), double(cy));
            // With a scale of 0 no length beats best, so hx and hy stay 0 and the four markers
            // meet in the picture's middle.
            if (fits && length > best)
            {
                best = length;
                squareHalfSize = QPointF(ix * kGridPitch, iy * kGridPitch);
                hx = cx;
                hy = cy;
            }
        }
    bmPreview->markers.clear();
    // Corners run (-, -), (+, -), (+, +), (-, +) in picture rows, the same order as dst in
    // ManualPerspective, which pairs them by index. The y sign is flipped only when the marker is
    // stored.
    for (int k = 0; k < 4; ++k)
    {
        const float a = (k == 1 || k == 2) ? hx : -hx;
        const float b = (k >= 2) ? hy : -hy;
        const QPointF c = Turn(QPointF(a, b), cameraRotation) + QPointF(pw * 0.5, ph * 0.5);
        bmPreview->markers.append(QPointF(c.x(), -c.y()));
    }
    bmPreview->showMarkerPath = true;
    bmPreview->closeMarkerPath = true;
    bmPreview->update();
}

// Finds the warp that takes the four adjusted markers to an upright rectangle around the picture's
// middle. With fewer than four markers the earlier perspective stays.
void HeadCameraAlignmentWizard::ManualPerspective()
{
    if (bmPreview->markers.size() < 4)
        return;
    std::vector<cv::Point2f> src;
    for (int k = 0; k < 4; ++k)
        src.emplace_back(float(bmPreview->markers[k].x()), float(-bmPreview->markers[k].y()));
    const float s = float(cameraScale.x() + cameraScale.y()) / 2.0f;
    const float cx = float(previewImage.width()) * 0.5f;
    const float cy = float(previewImage.height()) * 0.5f;
    const float hx = float(squareHalfSize.x());
    const float hy = float(squareHalfSize.y());
    // Built from the average scale and the half size chosen in ManualSolution. At 16 pixels per
    // millimetre, 18.75 by 12.5 mm in a 640 by 480 picture gives corners from (20, 40) to (620,
    // 440).
    const std::vector<cv::Point2f> dst{
        {cx - s * hx, cy - s * hy}, {cx + s * hx, cy - s * hy}, {cx + s * hx, cy + s * hy}, {cx - s * hx, cy + s * hy}};
    try
    {
        perspective = cv::getPerspectiveTransform(src, dst, cv::DECOMP_LU);
    }
    catch (const cv::Exception&)
    {
        // Emptied on failure so that an older matrix cannot pass for this one; SolutionIsSound
        // then refuses it.
        perspective = cv::Mat();
    }
    hasPerspective = !perspective.empty();
    bmPreview->markers.clear();
    bmPreview->showMarkerPath = false;
    for (const cv::Point2f& d : dst)
    {
        const Point2 e = AppPrefs::ApplyAxisMirror(Point2(d.x, d.y));
        bmPreview->markers.append(QPointF(e.x, -e.y));
    }
    bmPreview->update();
}

// Takes over the last measured job. The offset is the head's distance from the bed's middle less
// the measured board offset: on a bed 400 wide, a head at 203 and a measured 2 give 1.
void HeadCameraAlignmentWizard::AutomatedOffset()
{
    if (!lastJob)
        return;
    cameraScale = QPointF(lastJob->targetPixelsPerMM, lastJob->targetPixelsPerMM);
    cameraResolution = QPointF(lastJob->undistortedWidth, lastJob->undistortedHeight);
    perspective = lastJob->perspective.clone();
    hasPerspective = !perspective.empty();
    const Point2 bed = BedSize();
    // These stay 0 when no position can be read, and the offset then comes from the tags alone.
    float ox = 0.0f;
    float oy = 0.0f;
    Protocol* driver = GetCurrentProtocol();
    float px = 0.0f;
    float py = 0.0f;
    if (driver != nullptr && driver->GetPositionXY(px, py))
    {
        ox = px - bed.x * 0.5f;
        oy = py - bed.y * 0.5f;
    }
    const Point2 mirrored = AppPrefs::ApplyAxisMirror(Point2(lastJob->offset.x, lastJob->offset.y));
    cameraOffset = QPointF(ox - mirrored.x, oy - mirrored.y);
}

// Takes the final warp from the last measured job and the scale from the box. Both are set before
// SolutionIsSound, which reads them along with the offset from AutomatedOffset.
void HeadCameraAlignmentWizard::AutomatedResult()
{
    bool ok = false;
    if (lastJob)
    {
        perspective = lastJob->perspective.clone();
        ok = !perspective.empty();
    }
    hasPerspective = ok;
    cameraScale = QPointF(sbPixelsPerMM->value(), sbPixelsPerMM->value());
    pbNext->setEnabled(ok && SolutionIsSound());
}

// Handles a double-click at a y-up picture point. What it does depends on the step: mark a point,
// move one of four markers, or jog. The point is passed by reference and may be changed for the
// caller.
void HeadCameraAlignmentWizard::do_image_doubleClicked(QPointF& pt)
{
    const int pw = previewImage.width();
    const int ph = previewImage.height();
    switch (step)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    {
        // Ordered by step, so step 1 writes the centre and step 5 the second far crossing. A new
        // marking step has to keep this order.
        QPointF* targets[] = {&targetCentre, &crossing1, &crossing1Far, &crossing2, &crossing2Far};
        *targets[step - 1] = QPointF(float(pt.x()), float(pt.y()));
        bmPreview->markers = {pt};
        break;
    }
    case 6:
    {
        // A marker reacts within a 32nd of the picture's width, 20 px at 640. The first one in
        // reach moves, and a double-click away from all of them does nothing.
        const double threshold = double(pw / 32);
        for (QPointF& marker : bmPreview->markers)
        {
            if (std::hypot(marker.x() - pt.x(), marker.y() - pt.y()) < threshold)
            {
                marker = pt;
                bmPreview->update();
                break;
            }
        }
        return;
    }
    case 7:
    case 10:
    {
        Protocol* driver = GetCurrentProtocol();
        float px = 0.0f;
        float py = 0.0f;
        if (driver != nullptr && driver->GetPositionXY(px, py))
        {
            const float s = float(cameraScale.x() + cameraScale.y()) / 2.0f;
            // Distance from the picture's middle in millimetres, positive to the right and
            // upwards. At 640 by 480 and 16 pixels per millimetre, a point at (400, -200) gives
            // (5, 2.5). A zero scale gives values that are not finite, which JogRelative refuses.
            const Point2 raw((float(pt.x()) - float(pw / 2)) / s, (float(ph / 2) - float(-pt.y())) / s);
            const Point2 j = AppPrefs::ApplyAxisMirror(raw);
            qDebug() << "jog relative:" << j;
            JogRelative(j.x, j.y);
            // The jog is meant to bring the chosen spot to the middle, so the marker goes there.
            pt = QPointF(pw / 2, -(ph / 2));
        }
        bmPreview->markers = {pt};
        break;
    }
    default:
        bmPreview->markers = {pt};
        break;
    }
    bmPreview->update();
}

// Checks the solution once more, then stores the settings and the lens perspective, announces the
// change and closes the wizard. A refused solution keeps it open with nothing written.
void HeadCameraAlignmentWizard::Finish()
{
    // A picture size is required because the mirroring below and the stored perspective both
    // depend on it.
    const bool pictureKnown = !previewImage.isNull() || (cameraResolution.x() >= 1.0 && cameraResolution.y() >= 1.0);
    if (!SolutionIsSound() || !pictureKnown)
    {
        lblInstructions->setText(tr("Bad Alignment. Please go back and try again."));
        pbNext->setEnabled(false);
        return;
    }
    const float scale = float(cameraScale.x() + cameraScale.y()) / 2.0f;
    if (device != nullptr)
    {
        device->SetSettingBool(QLatin1StringView("isHeadCamera"), true);
        device->SetSettingFloat(QLatin1StringView("cameraScale"), scale);
        device->SetSettingFloat(QLatin1StringView("cameraOffsetX"), float(cameraOffset.x()));
        device->SetSettingFloat(QLatin1StringView("cameraOffsetY"), float(cameraOffset.y()));
        device->SetSettingFloat(QLatin1StringView("cameraResolutionX"), float(cameraResolution.x()));
        device->SetSettingFloat(QLatin1StringView("cameraResolutionY"), float(cameraResolution.y()));
        device->SetSettingFloat(QLatin1StringView("mapScale"), 1.0f);
    }
    Protocol* driver = GetCurrentProtocol();
    if (cbSaveZPosition->isChecked())
    {
        float sh = 0.0f;
        float mh = 0.0f;
        // Each height counts only when the driver supports it and stays 0 otherwise.
        if (driver != nullptr && driver->SupportsSupportHeight())
            if (AppPrefs* prefs = GetAppPrefs())
                sh = prefs->GetSupportHeight();
        if (driver != nullptr && driver->SupportsMaterialHeight())
            if (const Project* project = GetCurrentProject())
                mh = project->materialHeight;
        const AxisPosition space = GetAppGlobals().toolModel.GetState().GetSpaceOffset(1);
        const float z = space.Z().valid ? space.Z().value : 0.0f;
        // Stores the head height with support and material taken off: 50 with a support of 10 and
        // material of 3 gives 37.
        if (DeviceRecord* current = GetCurrentDevice())
            current->SetSettingFloat(QLatin1StringView("cameraHeadZStart"), z - sh - mh);
    }
    cv::Mat stored;
    // The row changes below need doubles and work on a separate matrix, so the wizard's own
    // perspective stays unmirrored.
    perspective.convertTo(stored, CV_64F);
    stored = stored.clone();
    const AppPrefs* prefs = GetAppPrefs();
    // The last frame may have had no picture (the scale step without tags):
    // the corrected picture's size stands in, never a size of 0.
    const QSize size = previewImage.isNull() ? QSize(int(cameraResolution.x()), int(cameraResolution.y()))
                                             : previewImage.size();
    const int pw = size.width();
    const int ph = size.height();
    // Mirrors the warp's output by replacing x with pw - x. The third row is the divisor of the
    // homogeneous coordinates, so adding pw times that row adds pw after the division: at 640
    // wide, 100 becomes 540.
    if (prefs != nullptr && prefs->DeviceMirrorX)
        stored.row(0) = -stored.row(0) + double(pw) * stored.row(2);
    if (prefs != nullptr && prefs->DeviceMirrorY)
        stored.row(1) = -stored.row(1) + double(ph) * stored.row(2);
    // Comes after both mirror changes, so the calibration receives the finished matrix together
    // with the size it belongs to.
    calibration->SetInversePerspective(stored, size, device);
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    qDebug() << "Saved head camera alignment:";
    qDebug() << "  cameraScale:" << scale;
    qDebug() << "  cameraOffsetX:" << cameraOffset.x();
    qDebug() << "  cameraOffsetY:" << cameraOffset.y();
    qDebug() << "  cameraResolutionX:" << cameraResolution.x();
    qDebug() << "  cameraResolutionY:" << cameraResolution.y();
    qDebug() << "  perspectiveMatrix: [";
    // Each printed line holds one column of the matrix, so the log shows it transposed.
    for (int c = 0; c < 3; ++c)
        qDebug().noquote() << "   " << stored.at<double>(0, c) << "," << stored.at<double>(1, c) << ","
                           << stored.at<double>(2, c);
    qDebug() << "]";
    LaserEvent::Send(LaserEvent_CameraCalibrationChanged);
    if (driver != nullptr && driver->GetPartnerMachine() == PartnerMachine::CorvanePro)
        PartnerLensData(driver, PartnerLensOp::Write);
    accept();
}
