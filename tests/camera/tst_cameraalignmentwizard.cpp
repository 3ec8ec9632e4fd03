/*
 * Drives the camera alignment wizard page by page without a real machine: choosing the target
 * scale, framing and running the target job, capturing a picture, placing four marks and storing
 * the result. Each case builds an AlignmentRig first, then a driver if it needs one, then the
 * wizard, which is given plain pointers to the rig's device and to the driver; the wizard is
 * therefore destroyed before what it points to. The rig's window spy records each job call with
 * the settings in force at that moment, and its box recorder collects messages and answers them.
 * Many cases jump straight to a page or call a slot directly, so page numbers and slot names are
 * part of what they rely on.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/wizards/CameraAlignmentWizard.h"
#include "camera/wizards/JobRunScope.h"
#include "support/RecordingProtocol.h"
#include "support/camera/WizardRig.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

namespace
{
// A driver with rotary mode and a head position of its own.
class AlignDriver : public RecordingProtocol
{
public:
    bool rotaryOn = false;
    // When false, SetRotaryEnabled still records the call but changes nothing and reports failure.
    bool rotaryOffWorks = true;
    bool connected = true;
    QList<QPointF> readings; // the positions reported in turn; the last repeats
    int positionQueries = 0;

    bool IsRotaryEnabled(bool& enabled) override
    {
        enabled = rotaryOn;
        return true;
    }
    bool SetRotaryEnabled(bool enabled) override
    {
        calls.append(QStringLiteral("rotary %1").arg(enabled));
        if (rotaryOffWorks)
            rotaryOn = enabled;
        return rotaryOffWorks;
    }
    bool IsConnected() override { return connected; }
    bool GetPositionXY(float& x, float& y) override
    {
        // The index is held to the last entry, so a list of three gives its third position from
        // the third query on. An empty list makes the query fail and reports 0, 0.
        const QPointF p = readings.isEmpty() ? QPointF() : readings.value(std::min(positionQueries, int(readings.size()) - 1));
        ++positionQueries;
        x = float(p.x());
        y = float(p.y());
        return !readings.isEmpty();
    }
};

// Marks in the view's coordinates (y up) at picture pixels.
QPointF Mark(double x, double y)
{
    return QPointF(x, -y);
}

// Sets up the surroundings a case needs. The rig member is built before the constructor body runs,
// so InitLayerTables already finds it in place.
struct AlignmentRig
{
    AlignmentRig()
    {
        // The target scale and its flag are static and outlive a wizard. Without this reset a case
        // would inherit the scale chosen by the one before it, and the results would depend on the
        // order of the cases.
        CameraAlignmentWizard::targetScale = 1.0f;
        CameraAlignmentWizard::targetScaleSet = false;
        InitLayerTables();
    }
    WizardRig rig;
};

// Puts the wizard on page 5 as if a picture had just been captured, skipping the pages before it.
// The picture has to be there first, since its width decides how near a click must be to count as
// hitting a mark. SetupPage is called after the index change to prepare the new page.
void GoToMarking(CameraAlignmentWizard& wizard, QSize picture = QSize(1280, 960))
{
    wizard.capturedImage = QImage(picture, QImage::Format_Grayscale8);
    wizard.capturedImage.fill(200);
    wizard.stackedWidget->setCurrentIndex(5);
    wizard.SetupPage();
}

// Calls the slot directly, so the connection from the preview's signal plays no part;
// pageFiveTwiceOneMark goes through the signal instead.
void Click(CameraAlignmentWizard& wizard, QPointF p)
{
    wizard.on_image_doubleClicked(p);
}
} // namespace

class TestCameraAlignmentWizard : public QObject
{
    Q_OBJECT

private slots:
    void scaleFromTheBed()
    {
        AlignmentRig a;
        // With a stored lens the wizard opens on page 2; withoutLensDataOnlyCancel shows page 0
        // when there is none.
        a.rig.StoreLens(QSize(1280, 960));
        {
            CameraAlignmentWizard wizard;
            wizard.device = &a.rig.device;
            wizard.show();
            QCOMPARE(wizard.stackedWidget->currentIndex(), 2);
            // The first wizard proposes a scale that fits the bed. The rig's bed is 600 x 400, and
            // 182 agrees with the rule seen in fitWorkspace: 400 / 2.2 = 181.8, rounded.
            QCOMPARE(wizard.sbScale->value(), 182);
            wizard.sbScale->setValue(150);
        }
        // A second wizard must keep the user's 150 and not go back to the proposed 182, although
        // the first one is already destroyed.
        CameraAlignmentWizard again;
        again.device = &a.rig.device;
        again.show();
        QCOMPARE(again.sbScale->value(), 150);
        QCOMPARE(CameraAlignmentWizard::targetScale, 1.5f);
    }

    void withoutLensDataOnlyCancel()
    {
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        wizard.show();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 0);
        QVERIFY(wizard.pbNext->isHidden() && wizard.pbBack->isHidden());
        QVERIFY(!wizard.pbCancel->isHidden());
    }

    // The partner device's built-in lens survives the stored-calibration
    // read and corrects its captures.
    void partnerBuiltInLens()
    {
        AlignmentRig a;
        AlignDriver driver;
        // No lens is stored here, so the driver's name is all that separates this case from
        // withoutLensDataOnlyCancel. It is enough to open on page 2 with a calibrated camera
        // matrix.
        driver.name = QStringLiteral("Corvane 2 / Core");
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        wizard.driver = &driver;
        wizard.show();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 2);
        QVERIFY(wizard.calibration.isCalibrated);
        QCOMPARE(wizard.calibration.cameraMatrix.at<double>(0, 0), 1483.8502589088248);
    }

    // The results match the shorter side divided by 2.2: 1000 / 2.2 = 454.5 is rounded to 455,
    // while 1200 / 2.2 = 545 is held at the upper limit of 500.
    void fitWorkspace_data()
    {
        QTest::addColumn<float>("bedW");
        QTest::addColumn<float>("bedH");
        QTest::addColumn<int>("percent");
        QTest::newRow("1000 x 1200") << 1000.0f << 1200.0f << 455;
        QTest::newRow("1200 x 1300 clamped") << 1200.0f << 1300.0f << 500;
    }
    void fitWorkspace()
    {
        QFETCH(float, bedW);
        QFETCH(float, bedH);
        QFETCH(int, percent);
        AlignmentRig a;
        a.rig.device.width = bedW;
        a.rig.device.height = bedH;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        // Starts from a value that neither row expects, so the button has to do the work.
        wizard.sbScale->setValue(100);
        wizard.on_pbScaleFill_clicked();
        QCOMPARE(wizard.sbScale->value(), percent);
        QCOMPARE(CameraAlignmentWizard::targetScale, float(percent) / 100.0f);
        wizard.on_pbScale100_clicked();
        QCOMPARE(wizard.sbScale->value(), 100);
    }

    void nearClickMovesAMark()
    {
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        GoToMarking(wizard); // r = 1280 / 32 = 40
        // The corners run clockwise from the upper left. They are 400 apart, far more than the
        // reach of 40, so each click adds a mark and none moves an earlier one.
        const QList<QPointF> square{Mark(400, 300), Mark(800, 300), Mark(800, 700), Mark(400, 700)};
        for (const QPointF& p : square)
            Click(wizard, p);
        QCOMPARE(wizard.bmPreview->markers.size(), 4);
        QVERIFY(wizard.pbNext->isEnabled());
        Click(wizard, Mark(830, 300)); // 30 from mark 2
        QCOMPARE(wizard.bmPreview->markers[1], Mark(830, 300));
        QCOMPARE(wizard.bmPreview->markers.size(), 4);
        // The nearest marks are about 283 away, well beyond 40. With four marks already placed,
        // such a click neither adds a fifth nor starts over.
        Click(wizard, Mark(600, 500)); // far from all: nothing changes
        QCOMPARE(wizard.bmPreview->markers.size(), 4);
        QCOMPARE(wizard.bmPreview->markers[0], Mark(400, 300));
        QVERIFY(a.rig.boxes.boxes.isEmpty());
    }

    // The numbers index the clockwise corners. Starting at another corner or going round the other
    // way is accepted; 1 2 4 3 is refused because its path runs across the square and not around
    // it.
    void markOrder_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("passes");
        QTest::newRow("1 2 4 3") << QList<int>{0, 1, 3, 2} << false;
        QTest::newRow("2 3 4 1") << QList<int>{1, 2, 3, 0} << true;
        QTest::newRow("4 3 2 1") << QList<int>{3, 2, 1, 0} << true;
        QTest::newRow("1 2 3 4") << QList<int>{0, 1, 2, 3} << true;
    }
    void markOrder()
    {
        QFETCH(QList<int>, order);
        QFETCH(bool, passes);
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        GoToMarking(wizard);
        const QList<QPointF> corners{Mark(400, 300), Mark(800, 300), Mark(800, 700), Mark(400, 700)};
        for (int i : order)
            Click(wizard, corners[i]);
        // A refused order clears all four marks, so the user starts again from the first.
        QCOMPARE(wizard.bmPreview->markers.size(), passes ? 4 : 0);
        QCOMPARE(wizard.pbNext->isEnabled(), passes);
        if (passes)
        {
            QVERIFY(a.rig.boxes.boxes.isEmpty());
        }
        else
        {
            QCOMPARE(a.rig.boxes.boxes.size(), 1);
            QVERIFY(a.rig.boxes.boxes[0].startsWith(QStringLiteral("warning | Marker order incorrect? | ")));
            // The wizard is never shown here, so isVisible would be false for every widget.
            // isHidden tells whether the label itself was hidden.
            QVERIFY(!wizard.lblNextMarker->isHidden());
            // The label holds rich text; the angle brackets make the match hit the number between
            // two tags and not a digit elsewhere in the markup.
            QVERIFY(wizard.lblNextMarker->text().contains(QStringLiteral(">1<")));
        }
    }

    void undoLast()
    {
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        GoToMarking(wizard);
        for (const QPointF& p : {Mark(400, 300), Mark(800, 300), Mark(800, 700), Mark(400, 700)})
            Click(wizard, p);
        QVERIFY(wizard.lblNextMarker->isHidden());
        // Going from four marks to three has to take back everything the fourth one brought: Next
        // is locked and the prompt returns, asking for mark 4.
        wizard.on_pbUndoLast_clicked();
        QCOMPARE(wizard.bmPreview->markers.size(), 3);
        QVERIFY(!wizard.pbNext->isEnabled());
        QVERIFY(!wizard.lblNextMarker->isHidden());
        QVERIFY(wizard.lblNextMarker->text().contains(QStringLiteral(">4<")));
        // Three more steps empty the list, after which there is nothing left to undo and the
        // button is disabled.
        for (int i = 0; i < 3; ++i)
            wizard.on_pbUndoLast_clicked();
        QVERIFY(!wizard.pbUndoLast->isEnabled());
    }

    void pageFiveTwiceOneMark()
    {
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        GoToMarking(wizard);
        // Back from the marking page leads to page 3 and skips page 4.
        wizard.on_pbBack_clicked();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 3);
        wizard.stackedWidget->setCurrentIndex(5);
        wizard.SetupPage();
        QPointF p = Mark(100, 100);
        // Sent as a signal to go through the connection made for the preview, after page 5 has
        // been set up twice.
        emit wizard.bmPreview->imageDoubleClicked(p);
        QCOMPARE(wizard.bmPreview->markers.size(), 1);
    }

    // Marks on one line pass the order check but give no usable alignment:
    // nothing may be stored, and the user marks again.
    void collinearMarksStayOnPageFive()
    {
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        GoToMarking(wizard);
        // The marks are 200 apart, beyond the reach of 40, so they count as four separate marks
        // and Next becomes the step that refuses them.
        for (const QPointF& p : {Mark(100, 300), Mark(300, 300), Mark(500, 300), Mark(700, 300)})
            Click(wizard, p);
        QCOMPARE(wizard.bmPreview->markers.size(), 4);
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 5);
        QVERIFY(wizard.bmPreview->markers.isEmpty());
        QCOMPARE(a.rig.boxes.boxes.size(), 1);
        QVERIFY(!a.rig.device.settings.contains(QStringLiteral("inversePerspective")));
    }

    void finishStoresTheAlignment()
    {
        AlignmentRig a;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        // Same marks, picture size and bed as in the first row of the alignment arithmetic test,
        // and the rig sets the target scale to 1, hence the same map scale of 0.67712.
        GoToMarking(wizard, QSize(2592, 1944));
        for (const QPointF& p : {Mark(1000, 800), Mark(1400, 800), Mark(1400, 1200), Mark(1000, 1200)})
            Click(wizard, p);
        wizard.on_pbNext_clicked();
        // The first Next only leads to the last page, where the button turns into Finish; the
        // second one accepts the dialog.
        QCOMPARE(wizard.stackedWidget->currentIndex(), 6);
        QCOMPARE(wizard.pbNext->text(), QStringLiteral("Finish"));
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        float mapScale = 0.0f;
        QVERIFY(a.rig.device.GetSettingFloat(QLatin1StringView("mapScale"), mapScale));
        QVERIFY(std::abs(mapScale - 0.67712f) < 5e-5f);
        QVERIFY(a.rig.device.settings.contains(QStringLiteral("inversePerspective")));
        QVERIFY(a.rig.events.types.contains(1034));
    }

    void startRestoresEverything()
    {
        AlignmentRig a;
        AppPrefs& prefs = a.rig.prefs.prefs;
        // Each of these is the opposite of what the run is expected to force, so both the change
        // and the return to the old value can be seen.
        prefs.Optimize_OptimizeCuts = false;
        prefs.Optimize_CutPriority = true;
        prefs.ShowLaserPosition = true;
        prefs.SimpleMode = true;
        JobRoadSpy& spy = a.rig.window;
        spy.cutSelected = true;
        spy.startFrom = 1;
        spy.supportHeight = 7.0f;
        AlignDriver driver;
        driver.rotaryOn = true;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        wizard.driver = &driver;
        // Frame first loads the target; its own options are then set apart
        // from what the run forces.
        wizard.on_pbFrame_clicked();
        QVERIFY(wizard.targetLoaded);
        // Frame has recorded a call of its own and moved the start mode. Both are reset so that
        // the first recorded call is the one made by Start.
        spy.calls.clear();
        spy.startFrom = 1;
        // These belong to the document, and loading the target replaces the document. They can
        // only be set after Frame, or they would be lost with the old one.
        GetCurrentProject()->uiPrefs.Optimize_ReduceTravel = false;
        GetCurrentProject()->uiPrefs.Optimize_ByLayer = 3;
        GetCurrentProject()->materialHeight = 4.0f;
        wizard.on_pbStart_clicked();

        // The rotary question, answered No: the run goes on with it on.
        QCOMPARE(a.rig.boxes.boxes.size(), 1);
        QVERIFY(a.rig.boxes.boxes[0].contains(QStringLiteral("Rotary mode enabled")));
        QVERIFY(driver.rotaryOn);
        QCOMPARE(spy.calls.size(), 1);
        // The spy copies the settings when the call arrives. By the time the slot returns they
        // have been put back, so the forced values can be seen only in this copy.
        const JobRoadCall& run = spy.calls[0];
        QCOMPARE(run.what, QStringLiteral("start"));
        QCOMPARE(run.prefs.value("Optimize_OptimizeCuts"), QVariant(true));
        QCOMPARE(run.prefs.value("Optimize_CutPriority"), QVariant(false));
        QCOMPARE(run.prefs.value("ShowLaserPosition"), QVariant(false));
        QCOMPARE(run.prefs.value("SimpleMode"), QVariant(false));
        QCOMPARE(run.options.Optimize_ByLayer, -1);
        QCOMPARE(run.options.Optimize_ByGroup, -1);
        QCOMPARE(run.options.Optimize_ByPriority, 0);
        QVERIFY(run.options.Optimize_InnerToOuter);
        QVERIFY(run.options.Optimize_ReduceTravel);
        QVERIFY(!run.options.Optimize_ReduceDirChanges);
        QVERIFY(run.options.Optimize_AllowReverse);
        QVERIFY(run.options.Optimize_OptimalEntryPoint);
        // Mode 2 is absolute coordinates, which the target needs to land at a fixed place on the
        // bed.
        QCOMPARE(run.startFrom, 2);
        QVERIFY(!run.cutSelected);
        QCOMPARE(run.supportHeight, 0.0f);

        // Afterwards every value is back, on the document the run used.
        QVERIFY(!prefs.Optimize_OptimizeCuts);
        QVERIFY(prefs.Optimize_CutPriority);
        QVERIFY(prefs.ShowLaserPosition);
        QVERIFY(prefs.SimpleMode);
        Project* project = GetCurrentProject();
        QVERIFY(project != nullptr);
        QVERIFY(!project->uiPrefs.Optimize_ReduceTravel);
        QCOMPARE(project->uiPrefs.Optimize_ByLayer, 3);
        QCOMPARE(project->materialHeight, 4.0f);
        // Loading the target puts the job at absolute coordinates before
        // the run's values are kept, so that is what comes back.
        QCOMPARE(spy.startFrom, 2);
        QVERIFY(spy.cutSelected);
        QCOMPARE(spy.supportHeight, 7.0f);
    }

    // The scope on its own: every setter's old value comes back, newest
    // first, and a document replaced meanwhile is left alone.
    void runScopeRestores()
    {
        AlignmentRig a;
        JobRoadSpy& spy = a.rig.window;
        spy.startFrom = 1;
        spy.cutSelected = true;
        spy.supportHeight = 3.0f;
        a.rig.prefs.prefs.SimpleMode = true;
        a.rig.prefs.prefs.Optimize_OptimizeCuts = true;
        Project* project = GetCurrentProject();
        project->uiPrefs.Optimize_ByGroup = 5;
        project->materialHeight = 2.0f;
        {
            // The scope keeps each old value when a setter runs and puts them back in its
            // destructor, at the closing brace.
            JobRunScope scope;
            scope.SetPref(&AppPrefs::SimpleMode, false);
            // The second call finds false as the old value. Undoing newest first writes that false
            // and then the original true; the opposite order would leave SimpleMode at false.
            scope.SetPref(&AppPrefs::SimpleMode, false); // twice: the first old value wins
            scope.SetOption(&UIPrefsRecord::Optimize_ByGroup, qint32(-1));
            scope.SetMaterialHeight(9.0f);
            scope.SetStartFromMode(2);
            scope.SetCutSelected(false);
            scope.SetSupportHeight(0.0f);
            // This setter changes the application preference Optimize_OptimizeCuts, not an option
            // of the document.
            scope.SetCutOptimization(false);
            QVERIFY(!a.rig.prefs.prefs.SimpleMode);
            QVERIFY(!a.rig.prefs.prefs.Optimize_OptimizeCuts);
            QCOMPARE(project->uiPrefs.Optimize_ByGroup, -1);
            QCOMPARE(project->materialHeight, 9.0f);
            QCOMPARE(spy.startFrom, 2);
            QVERIFY(!spy.cutSelected);
            QCOMPARE(spy.supportHeight, 0.0f);
        }
        QVERIFY(a.rig.prefs.prefs.SimpleMode);
        QVERIFY(a.rig.prefs.prefs.Optimize_OptimizeCuts);
        QCOMPARE(project->uiPrefs.Optimize_ByGroup, 5);
        QCOMPARE(project->materialHeight, 2.0f);
        QCOMPARE(spy.startFrom, 1);
        QVERIFY(spy.cutSelected);
        QCOMPARE(spy.supportHeight, 3.0f);

        {
            JobRunScope scope;
            scope.SetOption(&UIPrefsRecord::Optimize_ByGroup, qint32(-1));
            // The scope still holds the old value 5 for a document that no longer exists. Writing
            // it to the current one would turn the 7 into 5. The project pointer from above must
            // not be used from here on.
            spy.NewProject(); // the old document is gone
            GetCurrentProject()->uiPrefs.Optimize_ByGroup = 7;
        }
        QCOMPARE(GetCurrentProject()->uiPrefs.Optimize_ByGroup, 7);
    }

    void rotaryThatStaysOnStopsTheRun()
    {
        AlignmentRig a;
        AlignDriver driver;
        driver.rotaryOn = true;
        driver.rotaryOffWorks = false;
        // Yes to the question.
        struct YesBoxes : BoxRecorder
        {
            bool Message(const QString& t, const QString& x, AlertPicture p, bool q, bool d, QWidget* w) override
            {
                BoxRecorder::Message(t, x, p, q, d, w);
                // True stands for Yes. The recorder in the rig answers No, with which
                // startRestoresEverything carries on with rotary mode left on.
                return true;
            }
        } yes;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        wizard.driver = &driver;
        wizard.on_pbStart_clicked();
        // First the question, then the error once switching off has failed. After a Yes the run
        // must not start with rotary mode still on, so no job call is recorded.
        QCOMPARE(yes.boxes.size(), 2);
        QVERIFY(yes.boxes[1].startsWith(QStringLiteral("critical | Rotary mode enabled | Disabling")));
        QVERIFY(a.rig.window.calls.isEmpty());
    }

    void frameRunsWithTheTargetAndRestores()
    {
        AlignmentRig a;
        JobRoadSpy& spy = a.rig.window;
        spy.cutSelected = true;
        spy.startFrom = 0;
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        // Set directly on the static, since the wizard is not shown and proposes no scale of its
        // own.
        CameraAlignmentWizard::targetScale = 1.5f;
        wizard.sbFillPower->setValue(33.0);
        wizard.sbLineSpeed->setValue(40.0);
        wizard.on_pbFrame_clicked();
        QVERIFY(wizard.targetLoaded);
        QCOMPARE(spy.calls.size(), 1);
        QCOMPARE(spy.calls[0].what, QStringLiteral("frame"));
        // Cut Selected is off during the call and on again afterwards. Left on, it would limit the
        // job to whatever is selected.
        QVERIFY(!spy.calls[0].cutSelected);
        QCOMPARE(spy.calls[0].startFrom, 2);
        QVERIFY(spy.cutSelected);
        QCOMPARE(spy.startFrom, 2); // the target set absolute coordinates itself
        // The group sits on the bed centre at the target scale.
        Shape* group = GetCurrentProject()->FirstShape();
        QVERIFY(group != nullptr);
        // Half of the 600 x 400 bed; m11 carries the scale of 1.5.
        QCOMPARE(group->transform.dx, 300.0f);
        QCOMPARE(group->transform.dy, 200.0f);
        QCOMPARE(group->transform.m11, 1.5f);
        // Layer 0 takes the fill values from the page and layer 1 the line values.
        QCOMPARE(GetCutSetting(0)->SubLayersConst()[0].maxPower, 33.0f);
        QCOMPARE(GetCutSetting(1)->SubLayersConst()[0].speed, 40.0f);
    }

    void closingWithTheTargetGivesANewDocument()
    {
        AlignmentRig a;
        JobRoadSpy& spy = a.rig.window;
        {
            CameraAlignmentWizard wizard;
            wizard.device = &a.rig.device;
            wizard.on_pbFrame_clicked();
            QVERIFY(wizard.targetLoaded);
            // Marked as changed, so an ordinary close would have reason to ask about saving.
            GetCurrentProject()->modified = true;
            // Drops the closes recorded while Frame loaded the target; what is left comes from the
            // wizard's destructor at the brace below.
            spy.closes.clear();
        }
        // Exactly one close, without a save prompt: the target is the wizard's own document and is
        // discarded even though it was modified.
        QCOMPARE(spy.closes, QList<bool>{false});
        QCOMPARE(spy.savePrompts, 0);
        QVERIFY(GetCurrentProject() != nullptr);
        QVERIFY(GetCurrentProject()->IsEmpty());
    }

    void cancelledSavePromptLoadsNothing()
    {
        AlignmentRig a;
        JobRoadSpy& spy = a.rig.window;
        spy.project->modified = true;
        // Stands for the user cancelling. The open document must then stay as it is, and Frame
        // must not go on to run it in place of the target.
        spy.answerSavePrompt = false;
        Project* before = GetCurrentProject();
        CameraAlignmentWizard wizard;
        wizard.device = &a.rig.device;
        wizard.on_pbFrame_clicked();
        QVERIFY(!wizard.targetLoaded);
        QCOMPARE(GetCurrentProject(), before);
        QVERIFY(spy.calls.isEmpty());
    }

    // The expected count is one first sleep plus one for each position reading that does not end
    // the wait. "arrives" reaches 500, 100 on its third reading, so two waits follow the first
    // sleep. "static" waits once after the first reading and once after each of the five unchanged
    // ones.
    void partnerCapture_data()
    {
        QTest::addColumn<QList<QPointF>>("readings");
        QTest::addColumn<int>("sleeps");
        QTest::newRow("parked at once") << QList<QPointF>{QPointF(500, 100)} << 1;
        // A first reading, then five unchanged ones.
        QTest::newRow("static") << QList<QPointF>{QPointF(10, 10)} << 1 + 6;
        QTest::newRow("arrives") << QList<QPointF>{QPointF(0, 0), QPointF(200, 50), QPointF(500, 100)} << 1 + 2;
    }
    void partnerCapture()
    {
        QFETCH(QList<QPointF>, readings);
        QFETCH(int, sleeps);
        AlignmentRig a;
        AlignDriver driver;
        driver.name = QStringLiteral("Corvane 2 / Core");
        driver.readings = readings;
        CameraAlignmentWizard wizard;
        wizard.driver = &driver;
        qint64 now = 0;
        QList<int> slept;
        // Sleeping only moves the pretend clock forward, so the case takes no real time and the
        // wizard's time limit still works.
        wizard.sleep = [&](int ms) {
            slept.append(ms);
            now += ms;
        };
        wizard.clock = [&]() { return now; };
        wizard.AutoCorvaneCapture();
        QCOMPARE(slept.size(), sleeps);
        QCOMPARE(slept.first(), 250);
        QVERIFY(wizard.autoCaptureArmed);
        // G21 selects millimetres and G0 moves the head. The target of 500, 100 is the same point
        // at which the readings count as parked.
        QCOMPARE(driver.calls.value(0), QStringLiteral("Send G21\nG0 X500 Y100 Z50 F3000"));
        // Without a ready camera the capture waits for the readiness report.
        QVERIFY(wizard.captureRequested);
    }

    void partnerWaitEndsOnTheClock()
    {
        AlignmentRig a;
        AlignDriver driver;
        driver.name = QStringLiteral("Corvane 2 / Core");
        // Moving all the time, never parked: only the clock ends it.
        for (int i = 0; i < 100; ++i)
            driver.readings.append(QPointF(i, i));
        CameraAlignmentWizard wizard;
        wizard.driver = &driver;
        qint64 now = 0;
        int count = 0;
        wizard.sleep = [&](int ms) {
            ++count;
            // Each sleep takes ten times what was asked for. Adding up the requested 500 ms steps
            // would need 30 waits to reach 15 s; reading the clock ends it after three.
            now += ms * 10; // a slow machine
        };
        wizard.clock = [&]() { return now; };
        wizard.AutoCorvaneCapture();
        // 250 ms, then three waits of 5 s each until 15 s have passed.
        QCOMPARE(count, 4);
    }

    void capturesAndFramelessStreams()
    {
        AlignmentRig a;
        VisionDevice* camera = a.rig.Camera(QSize(640, 480));
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        a.rig.Worker(camera)->SetPicture(picture);
        a.rig.Worker(camera)->SetFrameInterval(20);
        CameraAlignmentWizard wizard;
        wizard.stackedWidget->setCurrentIndex(3);
        wizard.SetupPage();
        wizard.on_pbCapture_clicked();
        // The picture comes from the camera worker through the event loop, so the case waits for
        // it, for up to ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return !wizard.capturedImage.isNull(); }, 10000));
        QVERIFY(!wizard.captureInProgress);
        // Uncalibrated: the picture as received, in colour.
        QCOMPARE(wizard.capturedImage.pixelColor(5, 5), QColor(10, 200, 30));
        // The resolution is scaled by the picture's width against 2592: 640 / 2592 * 5800 =
        // 1432.1, cut to 1432.
        QCOMPARE(wizard.capturedImage.dotsPerMeterX(), int(640 / 2592.0 * 5800.0));
        QVERIFY(wizard.pbNext->isEnabled());

        // A camera without a capture mode streams nothing: Capture stays
        // usable.
        a.rig.source->AddCamera(QStringLiteral("modeless"), QStringLiteral("Modeless"), {});
        a.rig.source->Publish();
        a.rig.cap->SelectCamera(a.rig.source->devices.last());
        SettleEvents();
        wizard.on_pbCapture_clicked();
        // If the flag stayed set with no frame ever arriving, Capture would remain blocked.
        QVERIFY(!wizard.captureInProgress);

        // No camera at all: the same.
        a.rig.cap->ReleaseSources();
        SettleEvents();
        wizard.on_pbCapture_clicked();
        QVERIFY(!wizard.captureInProgress);
    }
};

// The wizard is made of widgets, so this needs the main function that creates a full application
// object, unlike the alignment arithmetic test.
QTEST_MAIN(TestCameraAlignmentWizard)
#include "tst_cameraalignmentwizard.moc"
