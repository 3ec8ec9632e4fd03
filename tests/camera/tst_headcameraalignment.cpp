// The head-camera alignment wizard: its test patterns and their run, the
// tag-board measurement on pictures of the board drawn through the wizard's
// own bar codes, the manual and automated steps with Finish, and the
// dialog's navigation and machine actions.

#include "camera/wizards/HeadCameraAlignmentWizard.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/cutsettings/CutSettingEditGalvo.h"
#include "formats/svg/SVGTranslator.h"
#include "support/RecordingProtocol.h"
#include "support/camera/HeadBoardRender.h"
#include "support/camera/WizardRig.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <opencv2/aruco.hpp>
#include <opencv2/core.hpp>

namespace
{
// The scale at which the board is drawn. A picture of 640 x 480 pixels then shows 64 x 48 mm of
// the bed, enough for the whole board even when the camera is a few millimetres off.
constexpr double kPxPerMm = 10.0;
const QSize kPicture(640, 480);

// A driver whose abilities are plain fields, so a test can change them between two wizards. Calls
// recorded by the base class are read back through calls and Jogs.
class HeadDriver : public RecordingProtocol
{
public:
    // The name matters: Finish treats one driver name differently, and finishStoresTheAlignment
    // replaces this default to show it.
    HeadDriver() { name = QStringLiteral("GRBL"); }
    bool SupportsMaterialHeight() override { return materialHeight; }
    bool SupportsSupportHeight() override { return supportHeight; }
    bool IsGalvo() override { return galvo; }
    bool IsPaused() override { return paused; }
    // A refused pause leaves the machine running: with pauseWorks false, paused becomes false and
    // the caller is told so.
    bool Pause() override
    {
        paused = pauseWorks;
        return pauseWorks;
    }
    // The mirror image of Pause: a refused resume leaves the machine paused, so IsPaused keeps
    // agreeing with the returned result.
    bool Resume() override
    {
        paused = !pauseWorks;
        return pauseWorks;
    }
    bool Stop() override
    {
        calls.append(QStringLiteral("Stop"));
        return true;
    }
    bool materialHeight = false;
    bool supportHeight = false;
    bool galvo = false;
    bool paused = false;
    bool pauseWorks = true;
    // Relative moves only, in the recorder's words.
    QStringList Jogs() const
    {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(QStringLiteral("JogXY")))
                out.append(c);
        return out;
    }
};

// Wraps a picture as a worker would deliver it. The size is set next to the image and has to match
// it.
VisionFrame FrameOf(const QImage& picture)
{
    auto data = std::make_shared<VisionFrameData>();
    data->size = picture.size();
    data->image = picture;
    return VisionFrame(data);
}

// Puts one picture through the wizard and waits for the background job. The frame carries the
// wizard's current stream token, so it counts as part of the running stream and is not discarded
// as cancelled. It returns false if the queue is still working after 60 seconds.
bool Feed(HeadCameraAlignmentWizard& wizard, const QImage& picture)
{
    wizard.processCapturedFrame(FrameOf(picture), wizard.streamToken);
    // qWaitFor keeps the event loop running while it waits, so a job's result can be delivered to
    // the dialog in the meantime.
    return QTest::qWaitFor([&] { return wizard.taskQueue->IsIdle(); }, 60000);
}

// The engraved board seen with the picture centre over `look` (bed mm).
QImage BoardPicture(HeadCameraAlignmentWizard& wizard, QPointF look, QSize size = kPicture)
{
    // The title is switched off because the picture is drawn from bar codes alone. BuildTagBoard
    // then replaces the wizard's own shapes, with tags of 4 mm, so a later look at jobShapes sees
    // this board.
    wizard.cbEnableText->setChecked(false);
    wizard.BuildTagBoard(4.0f, 5.0f);
    return RenderBarCodes(wizard.jobShapes, size, look, kPxPerMm);
}

// The patterns are laid out about this point. The rig's bed is 600 x 400 mm, so it is (300, 200).
QPointF BedCentre(const WizardRig& rig)
{
    return QPointF(rig.device.width / 2.0, rig.device.height / 2.0);
}

// The automated camera page at step 8.
void ToTagSteps(HeadCameraAlignmentWizard& wizard)
{
    // Index 1 is the automated mode and must be chosen before Next, which reads it to pick the
    // steps. A failed QCOMPARE in here returns from the helper, not from the calling test.
    wizard.cbMode->setCurrentIndex(1);
    wizard.on_pbNext_clicked();
    QCOMPARE(wizard.currentPage, 1);
    QCOMPARE(wizard.step, 8);
}

// The manual camera page at step 0 with a picture of `size` shown.
void ToManualSteps(HeadCameraAlignmentWizard& wizard, QSize size)
{
    wizard.cbMode->setCurrentIndex(0);
    wizard.on_pbNext_clicked();
    QCOMPARE(wizard.step, 0);
    // A flat grey picture will do, because the manual steps take their points from the clicks.
    // What counts is its size, which decides whether a point lies inside the picture.
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(180);
    wizard.updatePreviewBitmap(picture);
}

// Double-clicks of the manual steps 1 to 5: the target centre, crossing 1
// (near) and the target square's far crossing, crossing 2 likewise.
void MarkManual(HeadCameraAlignmentWizard& wizard, QPointF centre, QPointF d1, QPointF d2)
{
    // The slot gets a local copy, so whatever it does to its argument cannot reach the points used
    // for the later clicks.
    auto click = [&](QPointF p) {
        QPointF pt = p;
        wizard.do_image_doubleClicked(pt);
    };
    // Each Next enters the step whose click follows; swapping the two would credit the click to
    // the step before. The near crossings lie halfway, so doubling the distance from the centre
    // predicts the far ones. y is negative downwards from the picture's top edge, so callers pass
    // points such as (640, -480).
    wizard.on_pbNext_clicked(); // 1
    click(centre);
    wizard.on_pbNext_clicked(); // 2
    click(centre + d1 / 2);
    wizard.on_pbNext_clicked(); // 3 predicts centre + d1
    click(centre + d1);
    wizard.on_pbNext_clicked(); // 4
    click(centre + d2 / 2);
    wizard.on_pbNext_clicked(); // 5
    click(centre + d2);
}

// Markers with four averaged corners: what is drawn and measured.
int MarkedTags(VisionMarkers& markers)
{
    int n = 0;
    // The map is held in a local variable so that the loop runs over a container that outlives the
    // expression.
    const QMap<qint32, QList<QPointF>> corners = markers.MarkerCorners();
    for (const QList<QPointF>& c : corners)
        n += c.size() == 4;
    return n;
}

double Distance(cv::Point2f a, cv::Point2d b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}
} // namespace

// Tests that need a machine install a driver as the current protocol. They keep the wizard in an
// inner block, so it is destroyed while that driver is still in place, and then clear the global
// pointer before the driver itself goes out of scope.
class TestHeadCameraAlignment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SVGTranslator::InstallBarCodeImporter();
        InitLayerTables();
    }

    // --- patterns ---

    void manualTargetShapes()
    {
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        wizard.BuildManualTarget();
        QCOMPARE(wizard.jobShapes.size(), 19);
        int texts = 0;
        int circles = 0;
        int paths = 0;
        for (Shape* s : wizard.jobShapes)
        {
            texts += s->GetType() == ShapeType_Text;
            circles += s->GetType() == ShapeType_Ellipse;
            paths += s->GetType() == ShapeType_Path;
        }
        QCOMPARE(texts, 3);
        QCOMPARE(circles, 8);
        QCOMPARE(paths, 8);
        // The line layer comes first and the fill layer second, and the priorities 0 and 1 follow
        // the same order.
        QCOMPARE(wizard.jobLayers, (QList<CutSetting*>{wizard.lineSetting, wizard.fillSetting}));
        QCOMPARE(wizard.lineSetting->priority, 0);
        QCOMPARE(wizard.fillSetting->priority, 1);
        // The grid spans 50 mm about the bed centre; the largest circle 25 mm.
        const Rect2 b = wizard.jobBounds;
        // The bed centre is (300, 200), so a pattern 50 mm wide starts at 275 and its lower bound
        // in y is 175.
        QVERIFY(std::abs(b.x - (300.0f - 25.0f)) < 0.01f);
        QVERIFY(std::abs(b.width - 50.0f) < 0.01f);
        QVERIFY(std::abs(b.y - (200.0f - 25.0f)) < 0.01f);
    }

    // Without text the board has 34 tags and one path, 35 shapes; the title makes it 36. Mirroring
    // the machine in x swaps the sides of the first tag but leaves its y alone.
    void tagBoard_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("text");
        QTest::addColumn<int>("shapes");
        QTest::addColumn<float>("firstTagX");
        QTest::newRow("plain, text off") << false << false << 35 << -18.0f;
        QTest::newRow("plain, text on") << false << true << 36 << -18.0f;
        QTest::newRow("x mirror") << true << false << 35 << 18.0f;
    }
    void tagBoard()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, text);
        QFETCH(int, shapes);
        QFETCH(float, firstTagX);
        WizardRig rig;
        GetAppPrefs()->DeviceMirrorX = mirrorX;
        HeadCameraAlignmentWizard wizard;
        wizard.cbEnableText->setChecked(text);
        wizard.BuildTagBoard(4.0f, 5.0f);
        QCOMPARE(wizard.jobShapes.size(), shapes);
        QMap<int, QPointF> tags;
        for (Shape* s : wizard.jobShapes)
        {
            if (s->GetType() != ShapeType_BarCode)
                continue;
            auto* tag = static_cast<BarCodeShape*>(s);
            QCOMPARE(tag->BarCodeType, 259);
            QCOMPARE(tag->VariableTextEval, 0);
            QCOMPARE(tag->layer, wizard.fillSetting);
            const Point2 c = tag->GetBounds().Center();
            // Centres are kept relative to the bed centre, so the checks below read as positions
            // on the board.
            tags.insert(tag->Content.toInt(), QPointF(c.x - 300.0f, c.y - 200.0f));
        }
        // The ids 327 to 361 make 35 places, a grid of 7 by 5 with 6 mm between centres. The
        // middle one, 344, is left out, so the board's centre stays free and 34 tags remain.
        QCOMPARE(tags.size(), 34);
        QVERIFY(!tags.contains(344));
        QCOMPARE(tags.firstKey(), 327);
        QCOMPARE(tags.lastKey(), 361);
        QVERIFY(std::abs(tags.value(327).x() - firstTagX) < 0.001);
        QVERIFY(std::abs(tags.value(327).y() + 12.0) < 0.001);
        // The first and last tag lie opposite each other about the centre, so the last one must
        // have the negated coordinates. That shows the whole grid was mirrored and not just its
        // first tag.
        QVERIFY(std::abs(tags.value(361).x() + firstTagX) < 0.001);
        QVERIFY(std::abs(tags.value(361).y() - 12.0) < 0.001);
        for (const QPointF& c : tags)
            QVERIFY(std::hypot(c.x(), c.y()) > 1.0);
        QCOMPARE(wizard.jobShapes.first()->GetType(), ShapeType_Path);
        if (text)
        {
            auto* title = static_cast<TextShape*>(wizard.jobShapes.last());
            QCOMPARE(title->GetType(), ShapeType_Text);
            QCOMPARE(title->H, 5.0f);
            QCOMPARE(title->transform.dx - 300.0f, 0.0f);
            // The first row's centres are at -12 and a tag is 4 mm high, so -14 is the outer edge
            // of that row, where the title is anchored.
            QCOMPARE(title->transform.dy - 200.0f, -14.0f);
        }
    }

    // A run needs its own optimizer and display settings. This test sets the preferences to the
    // opposite, lets the recording window note what holds during each call, and then checks that
    // the user's values are back.
    void runsKeepPreferences()
    {
        WizardRig rig;
        AppPrefs* prefs = GetAppPrefs();
        prefs->Optimize_OptimizeCuts = false;
        prefs->Optimize_AllowReverse = false;
        prefs->Optimize_ReduceTravel = false;
        prefs->ShowLaserPosition = true;
        prefs->SimpleMode = true;
        rig.window.cutSelected = true;
        HeadCameraAlignmentWizard wizard;
        // The first four buttons are recorded as actions 1 to 4, so the order of these clicks must
        // match the loop below. Frame takes a different road and is checked separately.
        wizard.on_pbStart_clicked();
        wizard.on_pbSend_clicked();
        wizard.on_pbSave_clicked();
        wizard.on_pbPreview_clicked();
        wizard.on_pbFrame_clicked();
        QCOMPARE(rig.window.calls.size(), 5);
        for (int i = 0; i < 4; ++i)
        {
            const JobRoadCall& call = rig.window.calls[i];
            QCOMPARE(call.what, QStringLiteral("job"));
            QCOMPARE(call.action, i + 1);
            // 34 tags, the path and the title: the text is on by default.
            QCOMPARE(call.shapes.size(), 36);
            QCOMPARE(call.bounds.x, wizard.jobBounds.x);
            QCOMPARE(call.bounds.width, wizard.jobBounds.width);
            QVERIFY(call.prefs.value(QStringLiteral("Optimize_OptimizeCuts")).toBool());
            QVERIFY(call.prefs.value(QStringLiteral("Optimize_AllowReverse")).toBool());
            QVERIFY(call.prefs.value(QStringLiteral("Optimize_ReduceTravel")).toBool());
            QVERIFY(!call.prefs.value(QStringLiteral("ShowLaserPosition")).toBool());
            QVERIFY(!call.prefs.value(QStringLiteral("SimpleMode")).toBool());
            // The user had restricted cutting to the selection. The pattern is not part of that
            // selection, so the restriction has to be off while the job runs.
            QVERIFY(!call.cutSelected);
        }
        const JobRoadCall& frame = rig.window.calls[4];
        QCOMPARE(frame.what, QStringLiteral("frame with"));
        QCOMPARE(frame.bounds.height, wizard.jobBounds.height);
        // The frame must follow the pattern's bounds, not those of whatever is in the document.
        QCOMPARE(frame.frameRect.height, wizard.jobBounds.height);
        QVERIFY(!prefs->Optimize_OptimizeCuts);
        QVERIFY(!prefs->Optimize_AllowReverse);
        QVERIFY(!prefs->Optimize_ReduceTravel);
        QVERIFY(prefs->ShowLaserPosition);
        QVERIFY(prefs->SimpleMode);
        // This flag lives in the window rather than in the preferences, and must be restored as
        // well.
        QVERIFY(rig.window.cutSelected);
        // The pattern never enters the document.
        QVERIFY(rig.window.project->FirstShape() == nullptr);
    }

    // --- measurement ---

    void measuresTheBoard_data()
    {
        // camera is where the picture's centre lies relative to the board's centre, in bed
        // millimetres with y up. The measured offset must come back with the same signs; turning
        // it into a head move is a later step.
        QTest::addColumn<QPointF>("camera");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("centred") << QPointF(0, 0) << QPointF(0, 0);
        QTest::newRow("1 mm right") << QPointF(1, 0) << QPointF(1, 0);
        QTest::newRow("2 mm up, 3 left") << QPointF(-3, 2) << QPointF(-3, 2);
    }
    void measuresTheBoard()
    {
        QFETCH(QPointF, camera);
        QFETCH(QPointF, offset);
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        ToTagSteps(wizard);
        const QImage picture = BoardPicture(wizard, BedCentre(rig) + camera);
        QVERIFY(Feed(wizard, picture));
        QVERIFY(wizard.lastJob);
        const auto& job = *wizard.lastJob;
        QCOMPARE(job.ids.size(), 34);
        // The tolerance of 0.05 mm is half a pixel at this scale.
        QVERIFY2(std::abs(job.offset.x - offset.x()) < 0.05 && std::abs(job.offset.y - offset.y()) < 0.05,
                 qPrintable(QStringLiteral("%1 %2").arg(job.offset.x).arg(job.offset.y)));
        // A camera already over the centre has nothing to correct, so the button stays off; an
        // offset of 1 mm is enough to enable it.
        QCOMPARE(wizard.pbAutoCenter->isEnabled(), !offset.isNull());
        QVERIFY(std::abs(job.measuredPixelsPerMM - 10.0f) < 0.1f);
        // At step 8 the measured scale is written into the box. A value a test wants to ask for
        // must therefore be set after the last frame of this step.
        QVERIFY(std::abs(wizard.sbPixelsPerMM->value() - 10.0) < 0.1);
        QVERIFY(wizard.lbStatus->text().startsWith(QStringLiteral("found 34 tags in ")));
        QCOMPARE(wizard.cameraResolution, QPointF(640, 480));
        QCOMPARE(wizard.crossLayer.points.size(), 4);
    }

    // The scale step: with 10 pixels per millimetre asked, the picture is
    // warped so that half a tag each side of the centre is 20 pixels.
    void scaleStepPerspective()
    {
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        // Finish writes its results to this device, so it has to be set before the last step.
        wizard.device = &rig.device;
        ToTagSteps(wizard);
        // The camera is placed off centre in both axes, so the warp has to shift the picture as
        // well as scale it.
        const QImage board = BoardPicture(wizard, BedCentre(rig) + QPointF(0.7, -0.4));
        QVERIFY(Feed(wizard, board));
        // Set after the frame above, whose measurement would overwrite it. The later steps use
        // this value as the target scale.
        wizard.sbPixelsPerMM->setValue(10.0);
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.step, 9);
        QCOMPARE(wizard.swTagProperties->currentIndex(), 2);
        // A frame without tags (and, with one frame of samples, no tags of
        // earlier frames either): no picture.
        wizard.cbSamples->setCurrentIndex(9);
        // An all-white picture still passes through the whole job, but no tags can be found in it.
        QImage blank(kPicture, QImage::Format_Grayscale8);
        blank.fill(255);
        QVERIFY(Feed(wizard, blank));
        QVERIFY(wizard.previewImage.isNull());
        QVERIFY(!wizard.crossLayer.visible);
        QVERIFY(Feed(wizard, board));
        QVERIFY(!wizard.previewImage.isNull());
        const auto& job = *wizard.lastJob;
        QCOMPARE(job.targetPixelsPerMM, 10.0f);
        QVERIFY(!job.perspective.empty());
        // The points are converted to double so that the check itself does not add float rounding
        // to the 0.01 pixel tolerance.
        std::vector<cv::Point2d> cross;
        for (const cv::Point2f& p : job.crossImagePoints)
            cross.emplace_back(p.x, p.y);
        std::vector<cv::Point2d> warped;
        cv::perspectiveTransform(cross, warped, job.perspective);
        const cv::Point2f centre(320, 240);
        // Left, right, top and bottom in picture pixels, in the same order as crossImagePoints.
        // Half a 4 mm tag at 10 pixels per millimetre is 20 pixels from the centre at (320, 240).
        const cv::Point2f ideal[4] = {{300, 240}, {340, 240}, {320, 220}, {320, 260}};
        for (int i = 0; i < 4; ++i)
        {
            QVERIFY2(Distance(ideal[i], warped[size_t(i)]) < 0.01, qPrintable(QString::number(warped[size_t(i)].x)));
            QVERIFY(std::abs(Distance(centre, warped[size_t(i)]) - 20.0) < 0.01);
        }
        // Step 10 takes the perspective; Finish is possible.
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.step, 10);
        // The perspective found by the last good frame is taken over on entering this step, so a
        // frame with tags must have been processed before Next.
        QVERIFY(wizard.hasPerspective);
        QVERIFY(wizard.pbNext->isEnabled());
        QCOMPARE(wizard.cameraScale, QPointF(10, 10));
        wizard.on_pbNext_clicked(); // Finish
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        float scale = 0.0f;
        QVERIFY(rig.device.GetSettingFloat(QLatin1StringView("cameraScale"), scale));
        QCOMPARE(scale, 10.0f);
        // No driver: the offset is the board's, mirrored to a head move.
        float x = 0.0f;
        // The camera looks 0.7 mm right of the board's centre, and the stored offset is -0.7: the
        // sign is turned between measuring and storing.
        QVERIFY(rig.device.GetSettingFloat(QLatin1StringView("cameraOffsetX"), x));
        QVERIFY2(std::abs(x + 0.7f) < 0.05f, qPrintable(QString::number(x)));
    }

    // A tag of the right family but with an id outside the board is counted in the status text,
    // yet must not pull the measured offset.
    void foreignTagsOnlyCount()
    {
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        ToTagSteps(wizard);
        // The larger picture shows 80 x 60 mm, which leaves a corner free where the extra tag does
        // not touch the board.
        QImage picture = BoardPicture(wizard, BedCentre(rig), QSize(800, 600));
        // Tag 5 of the same family in a corner, away from the board.
        cv::Mat tag;
        cv::aruco::drawMarker(cv::aruco::getPredefinedDictionary(cv::aruco::DICT_APRILTAG_36h11), 5, 60, tag, 1);
        QPainter painter(&picture);
        // A white margin of 10 pixels around the 60 pixel tag: the square runs from 8 to 88 and
        // the tag from 18 to 78. The detector needs a light border to find the tag's black edge.
        painter.fillRect(QRect(8, 8, 80, 80), Qt::white);
        // This QImage does not copy the pixels, so tag must stay alive while it is drawn. The row
        // length is passed because a cv::Mat row need not have the padding QImage would assume.
        painter.drawImage(QPoint(18, 18), QImage(tag.data, tag.cols, tag.rows, int(tag.step), QImage::Format_Grayscale8));
        // The painter must be finished before the picture is handed on, since QImage should not be
        // read elsewhere while it is being painted.
        painter.end();
        QVERIFY(Feed(wizard, picture));
        QVERIFY(wizard.lastJob->ids.contains(5));
        QVERIFY(wizard.lbStatus->text().startsWith(QStringLiteral("found 35 tags in ")));
        QVERIFY(std::abs(wizard.lastJob->offset.x) < 0.05 && std::abs(wizard.lastJob->offset.y) < 0.05);
    }

    void busyMachineIsNotMeasured()
    {
        WizardRig rig;
        HeadDriver driver;
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            ToTagSteps(wizard);
            const QImage board = BoardPicture(wizard, BedCentre(rig) + QPointF(1, 0));
            QVERIFY(Feed(wizard, board));
            QVERIFY(wizard.pbAutoCenter->isEnabled());
            // Holds on to the finished job, so the comparison after the busy frame is between two
            // live pointers and shows that no new job took its place.
            const auto measured = wizard.lastJob;
            // While the machine works the head may be moving, so a frame is shown but not
            // measured. The marks, the cross and the centring button go away, while the last scale
            // in the box stays.
            driver.busy = true;
            QVERIFY(Feed(wizard, board));
            QVERIFY(!wizard.previewImage.isNull());
            QCOMPARE(wizard.lastJob, measured);
            QCOMPARE(MarkedTags(*wizard.markersLayer), 0);
            QVERIFY(!wizard.pbAutoCenter->isEnabled());
            QVERIFY(!wizard.crossLayer.visible);
            QVERIFY(std::abs(wizard.sbPixelsPerMM->value() - 10.0) < 0.1);
        }
        SetCurrentProtocol(nullptr);
    }

    void schematicOfTheBoard()
    {
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        ToTagSteps(wizard);
        wizard.gvWorkspace->resize(300, 420);
        QVERIFY(Feed(wizard, BoardPicture(wizard, BedCentre(rig))));
        // The scene draws 5 units per millimetre, so the 40 x 28 mm board is 200 x 140 units. The
        // scene rectangle leaves the same size free again on each side: -200 to 400 across and
        // -140 to 280 down.
        QCOMPARE(wizard.schematicScene.sceneRect(), QRectF(-200, -140, 600, 420));
        bool outline = false;
        for (QGraphicsItem* item : wizard.schematicScene.items())
            if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item))
                outline = rect->rect() == QRectF(0, 0, 200, 140);
        QVERIFY(outline);
        // The view's picture rectangle: 640 x 480 px at 10 px/mm is 64 x 48
        // mm of board, centred on the board's centre (20, 14) mm, at s = 5.
        QRectF red;
        // The picture's rectangle is recognised by its red pen, because the scene holds other
        // polygons that may be drawn in different colours.
        for (QGraphicsItem* item : wizard.schematicScene.items())
            if (auto* poly = dynamic_cast<QGraphicsPolygonItem*>(item); poly && poly->pen().color().red() == 255)
                red = poly->polygon().boundingRect();
        // 64 mm * 5 = 320 and 48 mm * 5 = 240. Two units of tolerance are 0.4 mm on the board.
        QVERIFY2(std::abs(red.width() - 320.0) < 2.0 && std::abs(red.height() - 240.0) < 2.0,
                 qPrintable(QStringLiteral("%1 x %2").arg(red.width()).arg(red.height())));
        QVERIFY(std::abs(red.center().x() - 100.0) < 2.0);
    }

    void borderOutline()
    {
        CameraReproject plain;
        // An uncalibrated record leaves the points where they are, so the plain outline can be
        // checked. It runs along pixel centres from 0.5 to size - 0.5.
        const QList<cv::Point2f> points = HeadCameraAlignmentWizard::UndistortedBorderOutline(101, 51, plain, 4);
        // Four points per side, each side starting at its corner and leaving out its end, which
        // begins the next side. The corners are thus at 0, 4, 8 and 12, and the last point is 50.5
        // - 3 * 12.5 = 13 on the left edge.
        QCOMPARE(points.size(), 16);
        QCOMPARE(points[0], cv::Point2f(0.5f, 0.5f));
        QCOMPARE(points[4], cv::Point2f(100.5f, 0.5f));
        QCOMPARE(points[8], cv::Point2f(100.5f, 50.5f));
        QCOMPARE(points[12], cv::Point2f(0.5f, 50.5f));
        QCOMPARE(points[15], cv::Point2f(0.5f, 13.0f));
    }

    // --- steps ---

    void manualSolution_data()
    {
        // d1 and d2 lead from the target's centre to its two far crossings, in picture pixels. The
        // rotation is the direction of d1: along +x it is 0, straight down it is -90 degrees.
        QTest::addColumn<QPointF>("d1");
        QTest::addColumn<QPointF>("d2");
        QTest::addColumn<float>("rotation");
        QTest::newRow("level") << QPointF(125, 0) << QPointF(0, -125) << 0.0f;
        QTest::newRow("quarter turn") << QPointF(0, -125) << QPointF(-125, 0) << -90.0f;
    }
    void manualSolution()
    {
        QFETCH(QPointF, d1);
        QFETCH(QPointF, d2);
        QFETCH(float, rotation);
        WizardRig rig;
        HeadDriver driver;
        driver.reportedPosition = AxisPosition(300.0f, 200.0f);
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            ToManualSteps(wizard, QSize(1280, 960));
            const QPointF centre(640, -480);
            MarkManual(wizard, centre, d1, d2);
            QCOMPARE(wizard.crossing1Far - wizard.targetCentre, d1);
            QCOMPARE(wizard.crossing2Far - wizard.targetCentre, d2);
            // Forgets the moves of the earlier steps, so Jogs shows what entering step 6 does.
            driver.calls.clear();
            wizard.on_pbNext_clicked(); // 6
            QCOMPARE(wizard.step, 6);
            // A crossing 125 pixels from the centre gives 20 pixels per millimetre, so the
            // target's crossing stands for 6.25 mm.
            QCOMPARE(wizard.cameraScale, QPointF(20, 20));
            QVERIFY(std::abs(wizard.cameraRotation - rotation) < 0.001f);
            QCOMPARE(wizard.cameraOffset, QPointF(0, 0));
            // Entering step 6 moves the head to bring the target under the picture's centre. The
            // target was marked exactly there, so the move is sent with zero distance.
            QCOMPARE(driver.Jogs(), QStringList{QStringLiteral("JogXY 0 0 0 0 0")});
            // The square's half size in millimetres. Times 20 it is 437.5 pixels, which still fits
            // the 480 pixels between the centre and the picture's edge.
            QCOMPARE(wizard.squareHalfSize, QPointF(21.875, 21.875));
            QCOMPARE(wizard.bmPreview->markers.size(), 4);
            QVERIFY(wizard.bmPreview->showMarkerPath);
            if (rotation == 0.0f)
            {
                // Corners 0 and 2 lie diagonally opposite: (202.5, -42.5) and (1077.5, -917.5).
                QCOMPARE(wizard.bmPreview->markers[0], QPointF(640 - 437.5, -(480 - 437.5)));
                QCOMPARE(wizard.bmPreview->markers[2], QPointF(640 + 437.5, -(480 + 437.5)));
            }
        }
        SetCurrentProtocol(nullptr);
    }

    // In step 6 a double-click moves the corner it lands near. 40 pixels away is already too far
    // and changes nothing; at 39 pixels the corner jumps to the clicked point.
    void stepSixMovesNearMarkersOnly()
    {
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        ToManualSteps(wizard, QSize(1280, 960));
        MarkManual(wizard, QPointF(640, -480), QPointF(125, 0), QPointF(0, -125));
        wizard.on_pbNext_clicked();
        const QPointF first = wizard.bmPreview->markers[0];
        QPointF far = first + QPointF(40, 0);
        wizard.do_image_doubleClicked(far);
        QCOMPARE(wizard.bmPreview->markers[0], first);
        QPointF near = first + QPointF(0, 39);
        wizard.do_image_doubleClicked(near);
        QCOMPARE(wizard.bmPreview->markers[0], first + QPointF(0, 39));
    }

    void finishStoresTheAlignment_data()
    {
        // The two rows vary mirroring and driver name together. The second expects a mirrored
        // matrix and an extra write to the partner's lens device.
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<QString>("driverName");
        QTest::newRow("plain") << false << QStringLiteral("GRBL");
        QTest::newRow("x mirror, partner") << true << QStringLiteral("Corvane Pro");
    }
    void finishStoresTheAlignment()
    {
        QFETCH(bool, mirrorX);
        QFETCH(QString, driverName);
        WizardRig rig;
        GetAppPrefs()->DeviceMirrorX = mirrorX;
        HeadDriver driver;
        driver.name = driverName;
        // The head's height is saved when the driver has a Z axis, the device enables it and is
        // not limited to relative Z moves. These lines fulfil all of that; otherwise the box
        // checked below would be disabled.
        driver.z = true;
        driver.supportHeight = true;
        driver.materialHeight = true;
        driver.reportedPosition = AxisPosition(300.0f, 200.0f);
        rig.device.settings.insert(QStringLiteral("EnableZ"), true);
        rig.device.settings.insert(QStringLiteral("RelativeZOnly"), false);
        rig.device.settings.insert(QStringLiteral("SupportHeight"), 5.0);
        rig.window.project->materialHeight = 3.0f;
        GetAppGlobals().toolModel.GetState().SetSpaceOffset(AxisPosition(0.0f, 0.0f, 12.0f), 1, nullptr);
        SetCurrentProtocol(&driver);
        int result = 0;
        cv::Mat perspective;
        cv::Mat stored;
        {
            HeadCameraAlignmentWizard wizard;
            wizard.device = &rig.device;
            QVERIFY(wizard.cbSaveZPosition->isEnabled() && wizard.cbSaveZPosition->isChecked());
            ToManualSteps(wizard, QSize(1280, 960));
            // The points are slightly uneven on purpose, so the perspective is not a plain scaling
            // and an error in mirroring would show.
            MarkManual(wizard, QPointF(650, -470), QPointF(125, 2), QPointF(-1, -124));
            wizard.on_pbNext_clicked(); // 6
            // About 6.7 pixels from the corner, well inside the reach of a double-click, so corner
            // 1 really moves and feeds into the perspective.
            QPointF moved = wizard.bmPreview->markers[1] + QPointF(6, -3);
            wizard.do_image_doubleClicked(moved);
            wizard.on_pbNext_clicked(); // 7
            QCOMPARE(wizard.pbNext->text(), QStringLiteral("Finish"));
            QVERIFY(wizard.pbNext->isEnabled());
            // A cv::Mat copy shares its data. The clone keeps the matrix as it was before Finish,
            // which may mirror it.
            perspective = wizard.perspective.clone();
            // Leaves just the events raised by Finish for the comparison below.
            rig.events.Clear();
            wizard.on_pbNext_clicked(); // Finish
            result = wizard.result();
            // Read and cloned here because the wizard is destroyed at the end of this block.
            stored = wizard.calibration->inversePerspective.clone();
        }
        SetCurrentProtocol(nullptr);
        QCOMPARE(result, int(QDialog::Accepted));
        float value = 0.0f;
        QVERIFY(rig.device.GetSettingFloat(QLatin1StringView("cameraHeadZStart"), value));
        // The height of the tool without support and material: 12 - 5 - 3 = 4.
        QCOMPARE(value, 4.0f);
        bool head = false;
        QVERIFY(rig.device.GetSettingBool(QLatin1StringView("isHeadCamera"), head) && head);
        QVERIFY(rig.device.GetSettingFloat(QLatin1StringView("cameraScale"), value));
        QVERIFY(std::abs(value - 20.0f) < 0.2f);
        QVERIFY(rig.device.settings.contains(QStringLiteral("inversePerspective")));
        cv::Mat expected = perspective.clone();
        // Mirroring maps x to 1280 - x, the picture's width being 1280. In homogeneous coordinates
        // x is row 0 divided by row 2, so the new row 0 is 1280 * row 2 - row 0.
        if (mirrorX)
            expected.row(0) = -perspective.row(0) + 1280.0 * perspective.row(2);
        // The tolerance grows with the size of the matrix, because its entries can differ greatly
        // in magnitude.
        QVERIFY(cv::norm(stored - expected) < 1e-9 * (1.0 + cv::norm(expected)));
        QCOMPARE(rig.events.types, (QList<int>{1003, 1034}));
        // The lens write belongs to one driver name; any other must leave the recorder empty.
        QCOMPARE(rig.lens.calls, driverName == QLatin1String("Corvane Pro")
                                     ? QStringList{QStringLiteral("Corvane Pro write")}
                                     : QStringList{});
    }

    // A square that did not fit, or a zero scale, is refused at step 7.
    void badAlignmentIsRefused_data()
    {
        QTest::addColumn<QPointF>("d1");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("zero scale") << QPointF(0, 0) << QSize(1280, 960);
        QTest::newRow("square too big") << QPointF(2000, 0) << QSize(1280, 960);
    }
    void badAlignmentIsRefused()
    {
        QFETCH(QPointF, d1);
        QFETCH(QSize, picture);
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        wizard.device = &rig.device;
        ToManualSteps(wizard, picture);
        // Picture coordinates again: y is negative below the top edge, so the centre of 1280 x 960
        // is (640, -480).
        const QPointF centre(picture.width() / 2, -(picture.height() / 2));
        // The marked points are set directly and the step is moved to 5, since clicks could not
        // place a crossing outside the picture. The next Next computes the alignment, the one
        // after it judges the result.
        wizard.targetCentre = centre;
        wizard.crossing1Far = centre + d1;
        wizard.crossing2Far = centre + QPointF(0, -125);
        wizard.step = 5;
        wizard.on_pbNext_clicked();
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.step, 7);
        QCOMPARE(wizard.lblInstructions->text(), QStringLiteral("Bad Alignment. Please go back and try again."));
        QVERIFY(!wizard.pbNext->isEnabled());
        // Calls Finish past the disabled button: it has to refuse by itself, leaving the dialog
        // open and the device without a scale or matrix.
        wizard.Finish();
        QCOMPARE(wizard.result(), 0);
        QVERIFY(!rig.device.settings.contains(QStringLiteral("cameraScale")));
        QVERIFY(!rig.device.settings.contains(QStringLiteral("inversePerspective")));
    }

    void relativeMovesAreBounded()
    {
        WizardRig rig;
        HeadDriver driver;
        driver.reportedPosition = AxisPosition(300.0f, 200.0f);
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            // A job made by hand stands in for a measured frame, so offsets can be tried that no
            // picture would give.
            wizard.lastJob = std::make_shared<HeadCameraAlignmentWizard::HeadCameraFrameProcessingJob>();
            // Further than the bed's diagonal, which is about 721 mm for 600 x 400, so it cannot
            // be a real offset.
            wizard.lastJob->offset = cv::Point2f(10000.0f, 0.0f);
            wizard.on_pbAutoCenter_clicked();
            // Comparisons with NaN are false, so a simple test for too large a value would let it
            // through to the machine.
            wizard.lastJob->offset = cv::Point2f(std::numeric_limits<float>::quiet_NaN(), 0.0f);
            wizard.on_pbAutoCenter_clicked();
            wizard.lastJob->offset = cv::Point2f(350.0f, 0.0f); // inside the diagonal, off the bed
            wizard.on_pbAutoCenter_clicked();
            QCOMPARE(driver.Jogs(), QStringList());
            wizard.lastJob->offset = cv::Point2f(-2.5f, 1.0f);
            wizard.on_pbAutoCenter_clicked();
            // The head moves against the measured offset, so (-2.5, 1) becomes a jog of (2.5, -1).
            // The list also proves that the three refused offsets sent nothing.
            QCOMPARE(driver.Jogs(), QStringList{QStringLiteral("JogXY 2.5 -1 0 0 0")});
        }
        SetCurrentProtocol(nullptr);
    }

    void stepSevenCentreJogsNothing()
    {
        WizardRig rig;
        HeadDriver driver;
        driver.reportedPosition = AxisPosition(300.0f, 200.0f);
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            ToManualSteps(wizard, QSize(1280, 960));
            MarkManual(wizard, QPointF(640, -480), QPointF(125, 0), QPointF(0, -125));
            wizard.on_pbNext_clicked();
            wizard.on_pbNext_clicked();
            QCOMPARE(wizard.step, 7);
            // Entering steps 6 and 7 may jog too; clearing leaves the moves made by the two
            // clicks.
            driver.calls.clear();
            QPointF centre(640, -480);
            // A click on the picture's centre asks for no movement, so it must give exact zeros
            // and not a small remainder of the perspective.
            wizard.do_image_doubleClicked(centre);
            QPointF right(700, -480); // 60 px at 20 px/mm: 3 mm
            wizard.do_image_doubleClicked(right);
            QCOMPARE(driver.Jogs(), (QStringList{QStringLiteral("JogXY 0 0 0 0 0"), QStringLiteral("JogXY 3 0 0 0 0")}));
            // The clicks move the head and not the marker, which stays at the picture's centre.
            QCOMPARE(wizard.bmPreview->markers, (QList<QPointF>{QPointF(640, -480)}));
        }
        SetCurrentProtocol(nullptr);
    }

    // --- the dialog ---

    void navigation()
    {
        WizardRig rig;
        HeadCameraAlignmentWizard wizard;
        QVERIFY(!wizard.pbBack->isEnabled());
        ToTagSteps(wizard);
        QCOMPARE(wizard.swPreviewStack->currentIndex(), 1);
        // The copy shares its state with the wizard's token. Keeping it shows that Back cancels
        // the stream that was running, even if the wizard replaces its own token afterwards.
        const Cancellable token = wizard.streamToken;
        QVERIFY(!token.IsCancelled());
        wizard.on_pbBack_clicked();
        QCOMPARE(wizard.currentPage, 0);
        QCOMPARE(wizard.swPages->currentIndex(), 0);
        QVERIFY(token.IsCancelled());
        QVERIFY(!wizard.pbBack->isEnabled());
        QVERIFY(!wizard.stream);
        // Manual steps: a predicted crossing off the picture is passed over.
        ToManualSteps(wizard, QSize(640, 480));
        wizard.on_pbNext_clicked(); // 1
        QPointF c(320, -240);
        wizard.do_image_doubleClicked(c);
        wizard.on_pbNext_clicked(); // 2
        // 280 pixels right of the centre, so the far crossing is predicted at 320 + 2 * 280 = 880,
        // outside a picture 640 wide. Step 3 could not be clicked there.
        QPointF near(600, -240);
        wizard.do_image_doubleClicked(near);
        wizard.on_pbNext_clicked(); // 3 would be x 880: skipped
        QCOMPARE(wizard.step, 4);
        wizard.on_pbBack_clicked(); // 3 skipped again
        // Going back skips the same step, or the user would be stuck on a point that is not
        // visible.
        QCOMPARE(wizard.step, 2);
    }

    void jogKeepsTheJogDistance()
    {
        WizardRig rig;
        HeadDriver driver;
        SetCurrentProtocol(&driver);
        Core_MachineControl control;
        SetMachineControl(&control);
        // The global jog distance differs from the wizard's own 10 mm, so a wizard that leaves its
        // distance behind is noticed below.
        GetAppGlobals().toolModel.GetSettings().SetJogDistance(2.0f, nullptr);
        {
            HeadCameraAlignmentWizard wizard;
            QCOMPARE(wizard.sbDistance->value(), 10.0);
            driver.calls.clear();
            wizard.on_pbYFront_clicked();
        }
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        // The jog itself used 10 mm, yet the user's distance must be 2 again afterwards.
        QCOMPARE(GetAppGlobals().toolModel.GetSettings().GetJogDistance(), 2.0f);
        QVERIFY2(driver.calls.join(' ').contains(QStringLiteral("-10")), qPrintable(driver.calls.join(' ')));
    }

    // Builds a new wizard for each case, because the controls are set up from the driver and
    // device when the dialog is created.
    void heightControls()
    {
        WizardRig rig;
        HeadDriver driver;
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            QVERIFY(!wizard.grpHeightControl->isHidden());
            // Without a Z axis the group is still shown, but there is no position to save.
            QVERIFY(!wizard.cbSaveZPosition->isEnabled());
        }
        driver.z = true;
        driver.supportHeight = true;
        rig.device.settings.insert(QStringLiteral("EnableZ"), true);
        {
            HeadCameraAlignmentWizard wizard;
            QVERIFY(!wizard.grpHeightControl->isHidden());
            QVERIFY(wizard.cbSaveZPosition->isEnabled() && wizard.cbSaveZPosition->isChecked());
            QVERIFY(!wizard.sbSupportHeight->isHidden());
            // The driver supports a support height but not a material height, so one box shows and
            // the other does not.
            QVERIFY(wizard.sbMaterialHeight->isHidden());
            wizard.sbSupportHeight->setValue(6.5);
            // The box writes to the preferences at once, without waiting for Finish, and the main
            // window refreshes its own height box once.
            QCOMPARE(GetAppPrefs()->GetSupportHeight(), 6.5f);
            QCOMPARE(rig.window.heightBoxUpdates, 1);
        }
        // With relative Z moves alone there is no absolute height to store, so the whole group
        // disappears and the box is unchecked.
        rig.device.settings.insert(QStringLiteral("RelativeZOnly"), true);
        {
            HeadCameraAlignmentWizard wizard;
            QVERIFY(wizard.grpHeightControl->isHidden());
            QVERIFY(!wizard.cbSaveZPosition->isChecked());
        }
        SetCurrentProtocol(nullptr);
    }

    void cancelledGalvoSettingsChangeNothing()
    {
        WizardRig rig;
        HeadDriver driver;
        driver.galvo = true;
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            // A copy of the settings from before the dialog, for the comparison after it.
            const CutSetting before(*wizard.lineSetting);
            QString shown;
            // The button opens a modal dialog and does not return until it closes. The timer must
            // therefore be set beforehand; it fires inside the dialog's own event loop.
            QTimer::singleShot(0, [&shown] {
                QWidget* modal = QApplication::activeModalWidget();
                QVERIFY(modal);
                shown = QString::fromLatin1(modal->metaObject()->className());
                auto* dialog = qobject_cast<QDialog*>(modal);
                // Changes the dialog's working copy just before cancelling. If the dialog edited
                // the wizard's setting directly, the 77 would show up below.
                if (CutSettingEditApi* api = dynamic_cast<CutSettingEditApi*>(dialog))
                    api->EditingCopy().SubLayers()[0].maxPower = 77.0f;
                dialog->reject();
            });
            wizard.on_pbEditLineMat_clicked();
            // A galvo driver must get the galvo version of the editor; the class name is the
            // evidence.
            QCOMPARE(shown, QStringLiteral("CutSettingEditGalvo"));
            QVERIFY(wizard.lineSetting->DiffParams(before).isEmpty());
            QCOMPARE(wizard.sbLinePower->value(), 10.0);
        }
        SetCurrentProtocol(nullptr);
    }

    // The button's text follows what the machine really did. A refused pause keeps "Pause" and a
    // refused resume keeps "Resume", so the next click tries the same thing again.
    void pauseFollowsTheMachine()
    {
        WizardRig rig;
        HeadDriver driver;
        SetCurrentProtocol(&driver);
        {
            HeadCameraAlignmentWizard wizard;
            driver.pauseWorks = false;
            wizard.on_pbPause_clicked();
            QCOMPARE(wizard.pbPause->text(), QStringLiteral("Pause"));
            driver.pauseWorks = true;
            wizard.on_pbPause_clicked();
            QCOMPARE(wizard.pbPause->text(), QStringLiteral("Resume"));
            driver.pauseWorks = false;
            wizard.on_pbPause_clicked();
            QCOMPARE(wizard.pbPause->text(), QStringLiteral("Resume"));
            driver.pauseWorks = true;
            wizard.on_pbPause_clicked();
            QCOMPARE(wizard.pbPause->text(), QStringLiteral("Pause"));
            wizard.on_pbStop_clicked();
            QVERIFY(driver.calls.contains(QStringLiteral("Stop")));
        }
        SetCurrentProtocol(nullptr);
    }

    // The dialog gone while a frame is in work: the destructor waits for
    // the job, whose completion then touches nothing.
    void closingWhileAJobRuns()
    {
        WizardRig rig;
        // On the heap, so the test can destroy the dialog at a chosen moment, while the job is
        // still running.
        auto wizard = std::make_unique<HeadCameraAlignmentWizard>();
        ToTagSteps(*wizard);
        const QImage board = BoardPicture(*wizard, BedCentre(rig));
        wizard->processCapturedFrame(FrameOf(board), wizard->streamToken);
        // Without this the job might already be done and the test would pass without trying the
        // case it is about.
        QVERIFY(!wizard->taskQueue->IsIdle());
        // Announced before the dialog goes. QtTest fails the test if the message never comes, so
        // this also proves that the completion took the cancelled path.
        QTest::ignoreMessage(QtDebugMsg, "processCapturedFrame cancelled, !dialog_exists");
        wizard.reset();
        // Delivers whatever the job queued for the dialog that no longer exists; a completion that
        // still used it would crash here.
        QCoreApplication::processEvents();
    }
};

// The wizard is a dialog with graphics views, so a QApplication is needed.
QTEST_MAIN(TestHeadCameraAlignment)
#include "tst_headcameraalignment.moc"
