// The head-camera wizard's frames: the stream, one job at a time on the task
// queue, the lens correction, the tag-board measurement and the schematic.

#include "camera/wizards/HeadCameraAlignmentWizard.h"

#include "camera/calibration/ImageCorrection.h"
#include "camera/capture/CameraCap.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MatConvert.h"
#include "CoreGui/laser/Protocol.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace
{
// With no driver connected the machine counts as idle, so frames are still measured when there is
// nothing to drive.
bool MachineIdle()
{
    Protocol* driver = GetCurrentProtocol();
    return driver == nullptr || !driver->IsBusy();
}
} // namespace

// Copies what a frame needs from the widgets and the wizard's state into the job, because
// ProcessFrame and MeasureTags read nothing but the job. The step at this moment decides what the
// job will do, even if the user moves on before it is processed.
HeadCameraAlignmentWizard::JobPtr HeadCameraAlignmentWizard::MakeJob(const VisionFrame& frame,
                                                                     const Cancellable& token)
{
    auto job = std::make_shared<HeadCameraFrameProcessingJob>();
    job->frame = frame;
    job->token = token;
    job->markers = markersLayer;
    job->calibration = calibration;
    // Divided by the same factor as in BuildAlignmentJob, so the tag size assumed when measuring
    // equals the tag size that was drawn.
    job->tagSize = float(sbTagSize->value()) / GetAppGlobals().designUnits.lengthFactor;
    job->tagHalfSize = job->tagSize / 2.0f;
    job->machineIdle = MachineIdle();
    switch (step)
    {
    case 8:
        job->detectTags = true;
        break;
    case 9:
        job->detectTags = true;
        job->measureScale = true;
        job->targetPixelsPerMM = float(sbPixelsPerMM->value());
        // The job's perspective stays unset here: MeasureTags fills it from this very frame before
        // ProcessFrame warps. Until a step 8 frame has left a lastJob, the picture is shown
        // unwarped.
        job->applyPerspective = lastJob != nullptr;
        break;
    case 10:
        job->applyPerspective = lastJob != nullptr;
        // Copying a cv::Mat shares its data, so the clone gives this job a matrix of its own.
        if (lastJob)
            job->perspective = lastJob->perspective.clone();
        break;
    default:
        job->applyPerspective = hasPerspective;
        job->perspective = perspective.clone();
        break;
    }
    return job;
}

void HeadCameraAlignmentWizard::processCapturedFrame(VisionFrame frame, Cancellable can)
{
    // A frame that is not taken is dropped here, before any job is built for it.
    if (!QueueTakes(can))
        return;
    QueueFrame(this, MakeJob(frame, can));
}

// Turns the captured frame into the preview picture: grey, lens correction, tag measurement,
// optional warp, QImage. The measurement has to come before the warp, both because it may produce
// the matrix and because its corners are pixels of the corrected, unwarped picture.
void HeadCameraAlignmentWizard::ProcessFrame(HeadCameraFrameProcessingJob& job)
{
    const cv::Mat m = GreyFrame(job.frame);
    if (job.token.IsCancelled())
    {
        job.output = QImage();
        return;
    }
    // Without a calibration the grey picture passes through uncorrected, and the fields named
    // undistorted then describe that picture.
    cv::Mat c = m;
    if (!m.empty() && job.calibration)
        c = UndistortMat(*job.calibration, m);
    job.undistortedWidth = float(c.cols);
    job.undistortedHeight = float(c.rows);
    job.undistorted = c;
    if (job.machineIdle && job.detectTags && !c.empty())
        MeasureTags(job);
    cv::Mat picture = c;
    if (job.applyPerspective)
    {
        // No perspective yet (the scale step before any board tag): no
        // picture rather than a failed warp.
        if (job.perspective.empty() || c.empty())
        {
            job.warpFailed = true;
            picture = cv::Mat();
        }
        else
        {
            try
            {
                // The warped picture keeps the size of the corrected one, so its centre stays at
                // half the undistorted width and height, which is where MeasureTags aims the board
                // point under the camera.
                cv::warpPerspective(c, picture, job.perspective, c.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                    cv::Scalar(0));
            }
            catch (const cv::Exception& e)
            {
                qDebug().noquote() << QStringLiteral("warpPerspective exception") << QString::fromUtf8(e.what());
                job.warpFailed = true;
                picture = cv::Mat();
            }
        }
    }
    QImage out;
    // With no picture the output stays a null QImage, which updatePreviewBitmap tests for.
    if (!picture.empty())
        MatToQImage(picture, out, false);
    job.output = out;
}

// Repeats only the measurement on an existing job. Its undistorted picture, sizes and markers must
// already be filled in.
void HeadCameraAlignmentWizard::processCapturedTags(HeadCameraFrameProcessingJob* job)
{
    if (job != nullptr)
        MeasureTags(*job);
}

// Fits the board plane to the picture and derives the offset, the scale and the straightening warp
// from that fit. The fit takes its corners from the markers layer, not from job.corners.
void HeadCameraAlignmentWizard::MeasureTags(HeadCameraFrameProcessingJob& job)
{
    job.ids.clear();
    job.corners.clear();
    AddTagDetections(job.undistorted, *job.markers, &job.ids, &job.corners);

    const float t = job.tagSize;
    // Pitch from one tag to the next: a tag plus a gap of half a tag, so 10 mm tags repeat every
    // 15 mm. BuildTagBoard draws with the same rule.
    const float p = job.tagSize + job.tagHalfSize;
    BoardMap board;
    MakeBoardObjectPoints(cv::Size(job.boardColumns, job.boardRows), p, job.firstTagId, board);
    std::vector<cv::Point2d> imagePoints;
    std::vector<cv::Point3d> boardPoints;
    const QMap<qint32, QList<QPointF>> averaged = job.markers->MarkerCorners();
    for (auto it = averaged.cbegin(); it != averaged.cend(); ++it)
    {
        const auto b = board.find(it.key());
        // Ids that are not on the board, or without exactly four corners, are skipped whole, which
        // keeps imagePoints and boardPoints paired one to one.
        if (it.value().size() != 4 || b == board.end())
            continue;
        for (const QPointF& q : it.value())
            imagePoints.emplace_back(q.x(), q.y());
        const double x = b->second.x;
        const double y = b->second.y;
        // Board y is negated, so the board lies between 0 and minus its height. With t = 10, a tag
        // at (15, 15) gives (25, -15), (15, -15), (15, -25), (25, -25). This order must match the
        // corner order of the markers layer, or the fit pairs the wrong corners.
        boardPoints.emplace_back(x + t, -y, 0.0);
        boardPoints.emplace_back(x, -y, 0.0);
        boardPoints.emplace_back(x, -y - t, 0.0);
        boardPoints.emplace_back(x + t, -y - t, 0.0);
    }
    if (boardPoints.empty())
    {
        // With no usable tag the offset is zero, which also keeps the auto-centre button disabled.
        job.offset = cv::Point2f(0.0f, 0.0f);
        return;
    }
    try
    {
        std::vector<cv::Point2d> flat;
        for (const cv::Point3d& q : boardPoints)
            flat.emplace_back(q.x, q.y);
        // Maps board millimetres to picture pixels. Method 0 is a least-squares fit over all the
        // points, so the threshold, iteration and confidence arguments have no influence. One tag
        // already gives the four pairs a homography needs.
        const cv::Mat h = cv::findHomography(flat, imagePoints, 0, 3.0, cv::noArray(), 2000, 0.995);
        if (h.empty())
            return;
        job.homography = h;
        job.inverseHomography = h.inv(cv::DECOMP_LU);
        // Sends the middle of the picture through the inverse to find the board point the camera
        // is looking at.
        std::vector<cv::Point2d> centre{{job.undistortedWidth / 2.0, job.undistortedHeight / 2.0}};
        std::vector<cv::Point2d> under;
        cv::perspectiveTransform(centre, under, job.inverseHomography);
        const cv::Point2d b = under.at(0);
        // The board's middle is the centre of the fourth column and third row of the 7 by 5
        // layout. With t = 10 and p = 15 that is (50, -35); a camera looking at (52, -38) gets the
        // offset (2, 3). The y term is subtracted the other way round, so it grows as board y
        // falls.
        job.offset = cv::Point2f(float(b.x - (3.0 * p + t / 2.0)), float(-(2.0 * p + t / 2.0) - b.y));
        const double half = t / 2.0;
        // A cross one tag wide around the viewed point, in the order left, right, then the two
        // vertical ends. The arm lengths below and the ideal points rely on this order.
        std::vector<cv::Point2d> crossBoard{{b.x - half, b.y}, {b.x + half, b.y}, {b.x, b.y - half}, {b.x, b.y + half}};
        std::vector<cv::Point2d> crossImage;
        cv::perspectiveTransform(crossBoard, crossImage, h);
        job.crossBoardPoints.clear();
        job.crossImagePoints.clear();
        for (size_t i = 0; i < 4; ++i)
        {
            job.crossBoardPoints.append(cv::Point2f(float(crossBoard[i].x), float(crossBoard[i].y)));
            job.crossImagePoints.append(cv::Point2f(float(crossImage[i].x), float(crossImage[i].y)));
        }
        // Mean arm length in pixels over its length in millimetres: arms of 98 and 102 px with t =
        // 10 give 200 / 20 = 10 pixels per millimetre.
        job.measuredPixelsPerMM =
            float((cv::norm(crossImage[1] - crossImage[0]) + cv::norm(crossImage[3] - crossImage[2])) / (2.0 * t));
        // Half an arm at the wanted scale: t = 10 and 8 pixels per millimetre give 40 px.
        const double hp = half * double(job.targetPixelsPerMM);
        const double cx = job.undistortedWidth / 2.0;
        const double cy = job.undistortedHeight / 2.0;
        const std::vector<cv::Point2d> ideal{{cx - hp, cy}, {cx + hp, cy}, {cx, cy - hp}, {cx, cy + hp}};
        // A target scale of zero would collapse the four ideal points into one, from which no warp
        // can be found.
        if (hp > 0.0)
        {
            // Sends the seen cross onto an upright one at the picture's centre and the wanted
            // scale. The four pairs fix this matrix completely.
            const cv::Mat warp = cv::findHomography(crossImage, ideal, 0);
            if (!warp.empty())
                job.perspective = warp;
        }
    }
    catch (const cv::Exception&)
    {
        qDebug() << "Exception calculating perspectiveTransform";
    }
}

// Shows a finished job's results in the widgets. A cancelled job returns before it touches a
// widget or a member.
void HeadCameraAlignmentWizard::OnFrameProcessed(const JobPtr& job, TaskElapsed elapsed)
{
    if (!job || job->token.IsCancelled())
    {
        qDebug() << "processCapturedFrame cancelled, !dialog_exists";
        return;
    }
    cameraResolution = QPointF(job->undistortedWidth, job->undistortedHeight);
    updatePreviewBitmap(job->output);
    if (job->measureScale)
    {
        // In the scale step the preview is the warped picture once there is a perspective, while
        // the markers and the cross are in unwarped pixels and would not line up with it.
        markersLayer->visible = false;
        crossLayer.visible = false;
    }
    else
    {
        markersLayer->visible = true;
        crossLayer.visible = true;
        // A frame taken while the machine moved measured nothing; its zero
        // scale would overwrite the box.
        if (job->detectTags && job->machineIdle)
            sbPixelsPerMM->setValue(double(job->measuredPixelsPerMM));
    }
    if (job->machineIdle && job->detectTags)
    {
        lbStatus->setText(QStringLiteral("found %1 tags in %2ms").arg(job->ids.size()).arg(elapsed));
        lbPosX->setText(QStringLiteral("%1").arg(double(job->offset.x), 0, 'g', 2));
        lbPosY->setText(QStringLiteral("%1").arg(double(job->offset.y), 0, 'g', 2));
        crossLayer.points = job->crossImagePoints;
        updateWorkspaceSchematic(job.get());
        // Only a frame that looked for tags while the machine stood still becomes lastJob, so the
        // later steps never build on a job that skipped the measurement. It is stored even when no
        // tag was found; its perspective may then be empty, which the readers check.
        lastJob = job;
        // Below a hundredth of a millimetre there is nothing to centre.
        pbAutoCenter->setEnabled(std::abs(job->offset.x) >= 0.01f || std::abs(job->offset.y) >= 0.01f);
    }
    else
    {
        // Corners gathered earlier no longer fit the view once the machine has moved, so they must
        // not enter the next fit.
        markersLayer->ClearSamples();
        crossLayer.visible = false;
        pbAutoCenter->setEnabled(false);
    }
    bmPreview->update();
}

void HeadCameraAlignmentWizard::updatePreviewBitmap(QImage img)
{
    // Stored even when null: UpdateStep and Finish take the picture size from here, and Finish has
    // a fallback for a null one.
    previewImage = img;
    if (img.isNull())
    {
        bmPreview->update();
        return;
    }
    ShowPreviewPicture(img);
}

// Walks the picture's border with n points a side and sends them through the lens correction. The
// sides run top, right, bottom, left, and each stops one step before the next corner, so no corner
// occurs twice: n = 32 gives 128 points.
QList<cv::Point2f> HeadCameraAlignmentWizard::UndistortedBorderOutline(int width, int height,
                                                                       CameraReproject& calibration, int n)
{
    QList<cv::Point2f> points;
    if (n < 1)
        return points;
    const float w = float(width);
    const float h = float(height);
    const float fn = float(n);
    // The 0.5 puts the points on pixel centres. For w = 641 and n = 32 they are 20 px apart: 0.5,
    // 20.5, 40.5 and so on.
    for (int i = 0; i < n; ++i)
        points.append({float(i) / fn * (w - 1) + 0.5f, 0.5f});
    for (int i = 0; i < n; ++i)
        points.append({w - 1 + 0.5f, float(i) / fn * (h - 1) + 0.5f});
    for (int i = n; i >= 1; --i)
        points.append({float(i) / fn * (w - 1) + 0.5f, h - 1 + 0.5f});
    for (int i = n; i >= 1; --i)
        points.append({0.5f, float(i) / fn * (h - 1) + 0.5f});
    if (!calibration.isCalibrated)
        return points;
    try
    {
        cv::Mat k;
        calibration.ScaledCameraMatrix(k, QSize(width, height));
        const std::vector<cv::Point2f> in(points.begin(), points.end());
        std::vector<cv::Point2f> out;
        const cv::Mat r = cv::Mat::eye(3, 3, CV_64F);
        if (calibration.cameraIsFisheye)
        {
            cv::Mat pm;
            cv::fisheye::estimateNewCameraMatrixForUndistortRectify(k, calibration.distortionMatrix,
                                                                    cv::Size(width, height), r, pm, 1.0);
            // Passing pm makes the results pixels; without a new camera matrix they would be
            // normalised coordinates.
            cv::fisheye::undistortPoints(in, out, k, calibration.distortionMatrix, r, pm,
                                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 64, 0.01));
        }
        else
        {
            cv::undistortPoints(in, out, k, calibration.distortionMatrix, r, k);
        }
        // Replaced only once everything has succeeded, so after an exception the caller gets the
        // uncorrected border.
        points = QList<cv::Point2f>(out.begin(), out.end());
    }
    catch (const cv::Exception& e)
    {
        qDebug().noquote() << QStringLiteral("UndistortedBorderOutline exception") << QString::fromUtf8(e.what());
    }
    return points;
}

// Redraws the view from above: the board, the camera picture laid onto it, and the outlines of the
// picture, its valid area and the raw frame's border.
void HeadCameraAlignmentWizard::updateWorkspaceSchematic(HeadCameraFrameProcessingJob* job)
{
    if (job == nullptr)
        return;
    const float t = job->tagSize;
    const float p = job->tagSize + job->tagHalfSize;
    // Board size without the gap after the last tag. With t = 10 and 7 by 5 tags: 7 * 15 - 5 = 100
    // and 5 * 15 - 5 = 70.
    const int W = int(float(job->boardColumns) * p - t / 2.0f);
    const int H = int(float(job->boardRows) * p - t / 2.0f);
    if (W <= 0 || H <= 0)
        return;
    // Three board heights fill the view, so a view 420 px high and H = 70 give 2 px per
    // millimetre.
    const double s = double(gvWorkspace->height()) / (3.0 * H);
    const QSize frameSize = job->frame.data ? job->frame.Image().size() : QSize(0, 0);
    const int uw = int(job->undistortedWidth);
    const int uh = int(job->undistortedHeight);
    schematicScene.clear();
    const QColor text = QApplication::palette().color(QPalette::Current, QPalette::Text);
    schematicScene.addRect(QRectF(0, 0, W * s, H * s), QPen(text), QBrush());
    const QRectF sceneRect(-W * s, -H * s, 3 * W * s, 3 * H * s);
    if (job->inverseHomography.empty() || uw <= 0 || uh <= 0)
    {
        schematicScene.setSceneRect(sceneRect);
        return;
    }
    // Draws picture points as an outline on the board. Adding H moves board y from -H..0 to 0..H:
    // with H = 70 and s = 2, the point (50, -35) lands at (100, 70).
    auto toBoard = [&](const QList<cv::Point2f>& picture, const QColor& colour) {
        std::vector<cv::Point2d> in;
        for (const cv::Point2f& q : picture)
            in.emplace_back(q.x, q.y);
        std::vector<cv::Point2d> out;
        try
        {
            cv::perspectiveTransform(in, out, job->inverseHomography);
        }
        catch (const cv::Exception&)
        {
            return;
        }
        QPolygonF polygon;
        for (const cv::Point2d& q : out)
            if (std::isfinite(q.x) && std::isfinite(q.y))
                polygon.append(QPointF(q.x * s, q.y * s + H * s));
        schematicScene.addPolygon(polygon, QPen(colour));
    };
    QColor red(255, 0, 0, 128);
    toBoard({{0, 0}, {float(uw), 0}, {float(uw), float(uh)}, {0, float(uh)}}, red);
    try
    {
        // The same shift by H, here inside the matrix, so the top view starts at row 0. It has one
        // pixel per millimetre and is enlarged by s afterwards.
        const cv::Mat shifted = TranslateHomography(job->inverseHomography, 0.0f, float(H));
        cv::Mat top;
        cv::warpPerspective(job->undistorted, top, shifted, cv::Size(W, H), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(0));
        QImage picture;
        MatToQImage(top, picture, false);
        QGraphicsPixmapItem* item = schematicScene.addPixmap(QPixmap::fromImage(picture));
        item->setScale(s);
    }
    catch (const cv::Exception&)
    {
    }
    std::shared_ptr<CameraReproject> lens = job->calibration;
    if (lens && lens->isCalibrated)
    {
        QRect valid(0, 0, uw, uh);
        try
        {
            cv::Mat k;
            lens->ScaledCameraMatrix(k, frameSize.isEmpty() ? QSize(uw, uh) : frameSize);
            if (lens->cameraIsFisheye)
            {
                cv::Mat pm;
                cv::fisheye::estimateNewCameraMatrixForUndistortRectify(k, lens->distortionMatrix, cv::Size(uw, uh),
                                                                        cv::Mat::eye(3, 3, CV_64F), pm, 1.0);
                // The shift of the principal point between the two matrices is taken as the margin
                // on both sides. A dx of 40 in a picture 1280 wide leaves 40 to 1240.
                const int dx = int(std::lround(pm.at<double>(0, 2) - k.at<double>(0, 2)));
                const int dy = int(std::lround(pm.at<double>(1, 2) - k.at<double>(1, 2)));
                valid = QRect(dx, dy, uw - 2 * dx, uh - 2 * dy);
            }
            else
            {
                cv::Rect roi;
                // Only the rectangle of valid pixels is wanted here; the returned matrix is
                // ignored.
                cv::getOptimalNewCameraMatrix(k, lens->distortionMatrix, cv::Size(uw, uh), 0.0, cv::Size(), &roi,
                                              false);
                valid = QRect(roi.x, roi.y, roi.width, roi.height);
            }
        }
        catch (const cv::Exception&)
        {
        }
        if (valid.width() < 1 || valid.height() < 1)
            valid = QRect(0, 0, uw, uh);
        // Uses left plus width because QRect::right() is one less than that.
        toBoard({{float(valid.left()), float(valid.top())},
                 {float(valid.left() + valid.width()), float(valid.top())},
                 {float(valid.left() + valid.width()), float(valid.top() + valid.height())},
                 {float(valid.left()), float(valid.top() + valid.height())}},
                QColor(0, 0, 255, 128));
        // Lens correction bends the border, so it is drawn from many points; the four corners
        // alone would give straight edges.
        if (!frameSize.isEmpty())
            toBoard(UndistortedBorderOutline(frameSize.width(), frameSize.height(), *lens, 32), QColor(0, 255, 0));
    }
    schematicScene.setSceneRect(sceneRect);
    gvWorkspace->setSceneRect(sceneRect);
}
