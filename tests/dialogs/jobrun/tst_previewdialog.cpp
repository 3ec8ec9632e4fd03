// The preview dialog on the offscreen platform, at a device pixel ratio of 2
// (QT_SCALE_FACTOR): slider and playback on a clock the test moves, speed
// labels, automatic invert, the estimate line, the "from here" menu and its
// request, keys, Save Image and the window geometry kept in device pixels.

#include "dialogs/jobrun/PreviewDialog.h"
#include "dialogs/jobrun/SimulationWidget.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/services/Core_MachineControl.h"

#include "support/BoxRecorder.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/RecordingProtocol.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{
template <typename T> T* Child(QWidget* w, const char* name)
{
    // Looks the child up by object name and stops the whole run when it is missing, so callers may
    // use the result without a null check.
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// A plan of one line of `length` mm from (10, 0) at 100 mm/s, after a
// group entry that is not simulated; the plan owns its layer copies.
struct LinePlan
{
    CutBuilder plan;
    // At the default length the cut alone takes 100 mm / 100 mm/s = 1 s, which is 200 steps of 5
    // ms; the tests scale the length to get longer jobs.
    explicit LinePlan(float length = 100.0f)
    {
        auto layer = MakeLayer(0);
        layer->SubLayers().first().speed = 100.0f;
        // Takes index 0 of the output, so the line sits at index 1. A resume index counted over
        // simulated entries only would come out as 0 and be caught.
        plan.output.append(new GroupShape);
        plan.output.append(MakePowerPolyline({Point2(10, 0), Point2(10 + length, 0)}, 1.0f, layer.get()));
        // The polyline above needs the layer pointer, so ownership passes to the plan only after
        // that call; releasing earlier would leave layer.get() null.
        plan.layersUsed.append(layer.release());
    }
};

// Makes the two capabilities that decide the "from here" menu switchable, while the rest stays
// with the recording driver.
struct DriverWithStorage : RecordingProtocol
{
    bool storage = false;
    bool machineFile = false;
    bool SupportsFileStorage() override { return storage; }
    bool SupportsMachineFile() override { return machineFile; }
};
} // namespace

class TestPreviewDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    // The playback test moves this clock by hand, so its result does not depend on how fast the
    // machine runs.
    std::unique_ptr<FakeRunClock> clock;

private slots:
    // Each test function and each data row gets fresh preferences and a fresh clock, so options
    // stored by one dialog do not reach the next.
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        GetAppGlobals().units.SetUnits(0);
    }
    void cleanup()
    {
        // Runs after a failed test as well, so the process-wide settings are put back here and not
        // at the end of each test. The clock goes before the preferences, the reverse of init().
        SetKeyboardModifierQuery({});
        SetCurrentProtocol(nullptr);
        clock.reset();
        run.reset();
        GetAppGlobals().units.SetUnits(0);
    }

    void speedLabels_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<float>("speed");
        // Negative values divide and positive ones multiply, and the scale is not linear: -3 gives
        // 1/10, 2 gives 5 and 5 gives 40. Label and factor are checked together so that they
        // cannot drift apart.
        QTest::newRow("-3") << -3 << "/ 10" << 0.1f;
        QTest::newRow("-2") << -2 << "/ 5" << 0.2f;
        QTest::newRow("-1") << -1 << "/ 2" << 0.5f;
        QTest::newRow("0") << 0 << "x 1" << 1.0f;
        QTest::newRow("2") << 2 << "x 5" << 5.0f;
        QTest::newRow("5") << 5 << "x 40" << 40.0f;
    }
    void speedLabels()
    {
        QFETCH(int, value);
        QFETCH(QString, label);
        QFETCH(float, speed);
        PreviewDialog dialog;
        // The text before any slider movement, written differently from the "x 1" which the slider
        // puts there for the same speed.
        QCOMPARE(Child<QLabel>(&dialog, "lblPlaySpeed")->text(), QStringLiteral("1.0x"));
        auto* slider = Child<QSlider>(&dialog, "hsPlaySpeed");
        // QSlider emits valueChanged() only for a new value. Setting 0 on a slider already at 0
        // would leave the opening text in place, so the row for 0 goes through 1 first.
        slider->setValue(value == 0 ? 1 : 0); // make the value below a change
        slider->setValue(value);
        QCOMPARE(Child<QLabel>(&dialog, "lblPlaySpeed")->text(), label);
        QCOMPARE(dialog.PlaybackSpeed(), speed);
    }

    void opensAtTheWholeJob()
    {
        LinePlan job;
        PreviewDialog dialog;
        dialog.SetJob(&job.plan, Point2(0, 0));
        auto* slider = Child<QSlider>(&dialog, "hsProgress");
        // The 100 mm cut accounts for 200 steps; the 10 mm travel from the start point to the line
        // comes on top.
        QVERIFY(dialog.StepCount() > 200);
        QCOMPARE(slider->maximum(), dialog.StepCount());
        // The slider's range includes StepCount() itself, and that end position stands for the
        // finished job.
        QCOMPARE(slider->value(), dialog.StepCount());
        QCOMPARE(slider->pageStep(), dialog.StepCount() / 100);
        auto* here = Child<QPushButton>(&dialog, "pbRunFromHere");
        // At the end nothing is left to run, so the button is off; a single step back is enough to
        // turn it on.
        QVERIFY(!here->isEnabled());
        slider->setValue(dialog.StepCount() - 1);
        QVERIFY(here->isEnabled());
        // A slider position is a time in units of 1/200 s, so the label is the position divided by
        // 200, passed through the same formatter.
        QCOMPARE(Child<QLabel>(&dialog, "lblTime")->text(),
                 FormatPreviewTime((dialog.StepCount() - 1) / 200.0));
    }

    void sliderTimeReadsMinutes()
    {
        // 7000 mm at 100 mm/s: 70 s of job, more than 12000 steps of 5 ms.
        LinePlan job(7000.0f);
        PreviewDialog dialog;
        dialog.SetJob(&job.plan, Point2(0, 0));
        auto* slider = Child<QSlider>(&dialog, "hsProgress");
        // 70 s at 200 steps a second is at least 14000 steps, so position 12000 lies inside the
        // job: 12000 / 200 = 60 s, shown as "1:00".
        QVERIFY(slider->maximum() > 12000);
        slider->setValue(12000);
        QCOMPARE(Child<QLabel>(&dialog, "lblTime")->text(), QStringLiteral("1:00"));
        QVERIFY(Child<QPushButton>(&dialog, "pbRunFromHere")->isEnabled());
        slider->setValue(slider->maximum());
        QVERIFY(!Child<QPushButton>(&dialog, "pbRunFromHere")->isEnabled());
    }

    void playbackRunsOnTheClock()
    {
        // About 10 s of job: 1000 mm at 100 mm/s.
        LinePlan job(1000.0f);
        PreviewDialog dialog;
        // Starting on the line's first point leaves out the travel, so the total stays close to
        // the 10 s of cutting.
        dialog.SetJob(&job.plan, Point2(10, 0));
        const double total = dialog.View()->TotalTime();
        QVERIFY2(total > 10.0 && total < 10.2, qPrintable(QString::number(total)));
        auto* slider = Child<QSlider>(&dialog, "hsProgress");
        auto* play = Child<QPushButton>(&dialog, "pbPlay");
        Child<QSlider>(&dialog, "hsPlaySpeed")->setValue(4); // x 20
        play->click();
        // At the end playback starts from 0.
        QCOMPARE(slider->value(), 0);
        QVERIFY(dialog.IsPlaying());
        QCOMPARE(play->text(), QStringLiteral("Pause"));
        const qint64 started = clock->now;
        // The expected end in clock milliseconds: steps / 200 gives seconds of job, / 20 the
        // playback speed, x 1000. A job of 2020 steps would take 2020 / 200 / 20 * 1000 = 505 ms,
        // rounded up by ceil().
        const qint64 end = started + qint64(std::ceil(dialog.StepCount() / 200.0 / 20.0 * 1000.0));
        // The limit of 2000 ms, about four times the expected run, makes a playback that never
        // ends fail below instead of looping forever.
        while (dialog.IsPlaying() && clock->now < started + 2000)
        {
            clock->now += 10;
            // The tick is called directly after moving the clock, so each round covers exactly 10
            // ms and no event loop has to run.
            dialog.PlaybackTick();
            // Up to one tick before the computed end playback must still run; stopping early would
            // cut the job short.
            if (clock->now < end - 10)
                QVERIFY2(dialog.IsPlaying(), qPrintable(QString::number(clock->now - started)));
        }
        QVERIFY(!dialog.IsPlaying());
        // The end may fall between two ticks, so one extra tick of 10 ms is allowed. The check
        // after this one sets the lower bound: 10 s at x 20 cannot take less than 500 ms.
        QVERIFY2(clock->now - started <= end - started + 10, qPrintable(QString::number(clock->now - started)));
        QVERIFY(clock->now - started >= 500);
        QCOMPARE(slider->value(), dialog.StepCount());
        QVERIFY(!play->isChecked());
        QCOMPARE(play->text(), QStringLiteral("Play"));
        // Pausing stops the slider.
        play->click();
        // The click before this one starts playback again from the end, and this one pauses it.
        // Moving the clock a full second and ticking must then leave the slider where it is.
        play->click();
        const int at = slider->value();
        clock->now += 1000;
        dialog.PlaybackTick();
        QCOMPARE(slider->value(), at);
    }

    void automaticInvert_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("negatives");
        QTest::addColumn<bool>("inverted");
        // The rows bracket the switch: one negative image out of one or two layers inverts the
        // view, one out of three does not.
        QTest::newRow("one negative image layer alone") << 1 << 1 << true;
        QTest::newRow("a negative image among two layers") << 2 << 1 << true;
        QTest::newRow("a negative image among three layers") << 3 << 1 << false;
        QTest::newRow("no negative image") << 1 << 0 << false;
    }
    void automaticInvert()
    {
        QFETCH(int, layers);
        QFETCH(int, negatives);
        QFETCH(bool, inverted);
        CutBuilder plan;
        for (int i = 0; i < layers; ++i)
        {
            // The first `negatives` layers become negative images and the others plain line
            // layers, so the row's two numbers describe the whole plan.
            auto layer = MakeLayer(i, {i < negatives ? CutType_Image : CutType_Line});
            layer->negative = i < negatives;
            plan.layersUsed.append(layer.release());
        }
        // Added to each row's plan, so looking through the layers has to cope with null and must
        // not count it as a layer.
        plan.layersUsed.append(nullptr); // entries may be none
        PreviewDialog dialog;
        dialog.SetJob(&plan, Point2());
        QCOMPARE(Child<QCheckBox>(&dialog, "cbInvert")->isChecked(), inverted);
        // The check box and the view are compared separately, since ticking the box without
        // passing the choice on would leave the drawing wrong.
        QCOMPARE(dialog.View()->IsInverted(), inverted);
    }

    void estimateLine_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("rapid");
        QTest::newRow("mm/s") << 0 << "mm" << "100" << "10";
        QTest::newRow("mm/min") << 1 << "mm" << "100" << "10";
        // Distances are shown without decimals: 100 mm is 3.94 in and reads "4", 10 mm is 0.39 in
        // and reads "0". The four inch systems must give the same text.
        for (int system = 2; system <= 5; ++system)
            QTest::newRow(qPrintable(QStringLiteral("inch system %1").arg(system))) << system << "in" << "4"
                                                                                    << "0";
    }
    void estimateLine()
    {
        QFETCH(int, system);
        QFETCH(QString, unit);
        QFETCH(QString, cut);
        QFETCH(QString, rapid);
        GetAppGlobals().units.SetUnits(system);
        LinePlan job;
        PreviewDialog dialog;
        dialog.SetJob(&job.plan, Point2(0, 0));
        const SimulationWidget* v = dialog.View();
        QCOMPARE(v->CutDistance(), 100.0);
        // %2 stands twice and both places take the unit. The durations come from the view, so this
        // checks wording, order and distances, not the timing itself.
        const QString expected = QStringLiteral("Cut distance: %1 %2 (~%3)   Rapid moves: %4 %2 (~%5)   Total time "
                                                "estimated: %6")
                                     .arg(cut, unit, FormatPreviewTime(v->CutTime()), rapid,
                                          FormatPreviewTime(v->RapidTime()), FormatPreviewTime(v->TotalTime()));
        QCOMPARE(Child<QLabel>(&dialog, "lblCutStats")->text(), expected);
    }

    void fromHereMenu_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<bool>("storage");
        QTest::addColumn<bool>("machineFile");
        QTest::addColumn<QStringList>("actions");
        // The capability values are true here but no driver is registered, so they must have no
        // effect and only starting remains.
        QTest::newRow("no driver") << false << true << true << QStringList{"Start job on laser from here"};
        QTest::newRow("storage and files")
            << true << true << true
            << QStringList{"Start job on laser from here", "Send job to laser from here",
                           "Save job for running later, from here"};
        QTest::newRow("neither") << true << false << false << QStringList{"Start job on laser from here"};
    }
    void fromHereMenu()
    {
        QFETCH(bool, driver);
        QFETCH(bool, storage);
        QFETCH(bool, machineFile);
        QFETCH(QStringList, actions);
        DriverWithStorage d;
        d.storage = storage;
        d.machineFile = machineFile;
        if (driver)
            SetCurrentProtocol(&d);
        PreviewDialog dialog;
        QStringList texts;
        for (QAction* a : dialog.RunFromHereActions())
            texts.append(a->text());
        // Compares the whole list, so the order of the actions counts as well as their presence.
        QCOMPARE(texts, actions);
    }

    void fromHereRequestsTheSegmentUnderTheSlider()
    {
        LinePlan job;
        PreviewDialog dialog;
        dialog.SetJob(&job.plan, Point2(0, 0));
        // Half way along the cut: the output's second entry (the first is
        // not simulated), pass 0, its only primitive.
        Child<QSlider>(&dialog, "hsProgress")->setValue(dialog.StepCount() / 2);
        dialog.View()->repaint();
        dialog.findChild<QAction*>(QStringLiteral("actionSendFromHere"))->trigger();
        // An accepted dialog alone does not mean a run is wanted; the caller has to read
        // startFromHereRequested and the fields with it. Item 1 is the line, as the group holds
        // index 0.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.startFromHereRequested);
        QCOMPARE(dialog.requestedAction, JobAction::SendToMemory);
        QCOMPARE(dialog.resumeItem, 1);
        QCOMPARE(dialog.resumePass, 0);
        QCOMPARE(dialog.resumePrimitive, 0);
    }

    void fromHereWithoutASegmentStaysOpen()
    {
        CutBuilder empty;
        PreviewDialog dialog;
        dialog.SetJob(&empty, Point2());
        // With no segment there is no place to resume, so triggering the action must neither set
        // the request nor finish the dialog.
        dialog.findChild<QAction*>(QStringLiteral("actionStartFromHere"))->trigger();
        QVERIFY(!dialog.startFromHereRequested);
        QCOMPARE(dialog.result(), 0);
        QVERIFY(!dialog.isHidden() || dialog.result() == 0);
    }

    void keys()
    {
        LinePlan job;
        PreviewDialog dialog;
        dialog.SetJob(&job.plan, Point2());
        const float zoom = dialog.View()->Zoom();
        QTest::keyClick(&dialog, Qt::Key_Plus, Qt::NoModifier);
        QCOMPARE(dialog.View()->Zoom(), zoom * 1.25f);
        QTest::keyClick(&dialog, Qt::Key_Minus, Qt::NoModifier);
        QTest::keyClick(&dialog, Qt::Key_Minus, Qt::NoModifier);
        // 1.25 x 0.8 = 1, so the first minus undoes the plus and the second leaves the view at 0.8
        // of the opening zoom.
        QCOMPARE(dialog.View()->Zoom(), zoom * 1.25f * 0.8f * 0.8f);
        QTest::keyClick(&dialog, Qt::Key_Return, Qt::NoModifier); // ignored
        QCOMPARE(dialog.result(), 0);
        QTest::keyClick(&dialog, Qt::Key_Escape, Qt::NoModifier);
        // QDialog itself rejects on Escape; here the key has to end with Accepted, as the OK path
        // does, yet without asking for a run: the two checks after this one pin that down.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.startFromHereRequested);
        QCOMPARE(dialog.requestedAction, JobAction::Build);
    }

    void preferencesOnClose_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK stores the options") << true;
        QTest::newRow("the close button leaves them") << false;
    }
    void preferencesOnClose()
    {
        QFETCH(bool, accept);
        AppPrefs& prefs = run->prefs;
        PreviewDialog dialog;
        // This check box and the speed slider are changed but must not reach the preferences yet,
        // in contrast to the shading box clicked after them.
        Child<QCheckBox>(&dialog, "cbInvert")->click();
        Child<QSlider>(&dialog, "hsPlaySpeed")->setValue(3);
        Child<QCheckBox>(&dialog, "cbShadeByPower")->click();
        QVERIFY(prefs.PreviewShadeByPower); // stored when clicked
        dialog.show();
        // Waits until the window is really on screen, so that the move and resize below act on an
        // exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(100, 60);
        dialog.resize(600, 400);
        if (accept)
            Child<QPushButton>(&dialog, "pbOk")->click();
        else
            dialog.reject();
        // The box was clicked once from off, so the stored value equals `accept`: true after OK,
        // still false after reject(). The speed likewise becomes 3 or stays 0.
        QCOMPARE(prefs.PreviewInverted, accept);
        QCOMPARE(prefs.PreviewPlaySpeed, accept ? 3 : 0);
        // The geometry in device pixels, both ways.
        QCOMPARE(dialog.devicePixelRatioF(), 2.0);
        // Position and size are kept whichever way the dialog closes. Qt works in logical pixels,
        // so at a ratio of 2 the 600 x 400 window is stored as 1200 x 800.
        QCOMPARE(prefs.PreviewPosX, float(dialog.x() * 2));
        QCOMPARE(prefs.PreviewPosY, float(dialog.y() * 2));
        QCOMPARE(prefs.PreviewSizeX, 1200.0f);
        QCOMPARE(prefs.PreviewSizeY, 800.0f);
    }

    void geometryRestored_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("restored") << false;
        QTest::newRow("Shift held: not restored") << true;
    }
    void geometryRestored()
    {
        QFETCH(bool, shift);
        AppPrefs& prefs = run->prefs;
        prefs.PreviewPosX = 240.0f;
        prefs.PreviewPosY = 160.0f;
        // The odd sizes show what happens to half pixels: 1301 / 2 = 650.5 becomes 650 and 701 / 2
        // = 350.5 becomes 350. The position halves evenly to (120, 80).
        prefs.PreviewSizeX = 1301.0f;
        prefs.PreviewSizeY = 701.0f;
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        PreviewDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (shift)
        {
            // The dialog's own default size, used when the stored geometry is passed over.
            QCOMPARE(dialog.size(), QSize(744, 558));
        }
        else
        {
            QCOMPARE(dialog.size(), QSize(650, 350));
            QCOMPARE(dialog.pos(), QPoint(120, 80));
        }
    }

    void geometryOffEveryScreenIsNotRestored()
    {
        // No screen reaches this position, so the size has to be dropped along with it; 900 x 700
        // would otherwise open as 450 x 350.
        run->prefs.PreviewPosX = 1e6f;
        run->prefs.PreviewPosY = 1e6f;
        run->prefs.PreviewSizeX = 900.0f;
        run->prefs.PreviewSizeY = 700.0f;
        PreviewDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(744, 558));
    }

    void saveImage_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("alpha");
        QTest::newRow("plain: opaque") << false << 255;
        QTest::newRow("Shift: transparent") << true << 0;
    }
    void saveImage()
    {
        QFETCH(bool, shift);
        QFETCH(int, alpha);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preview.png"));
        LinePlan job;
        PreviewDialog dialog;
        dialog.resize(400, 300);
        dialog.SetJob(&job.plan, Point2());
        ScriptedFileDialog files;
        // Answers the file request with a prepared path, so no real dialog opens and blocks the
        // test; the request itself is kept for the checks below.
        files.Reply({path});
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        run->prefs.LastExportPath = dir.path();
        BoxRecorder boxes;
        Child<QPushButton>(&dialog, "pbSaveImage")->click();
        QCOMPARE(files.requests.size(), 1);
        QCOMPARE(files.requests[0].caption, QStringLiteral("Save Image"));
        QCOMPARE(files.requests[0].filters, QStringList{"Image files (*.png *.jpg)"});
        QCOMPARE(files.requests[0].folder, dir.path());
        QVERIFY(boxes.boxes.isEmpty());
        const QImage image(path);
        QVERIFY(!image.isNull());
        // A pixel close to the corner, away from the line, shows the background: alpha 255 for the
        // normal image and 0 with Shift.
        QCOMPARE(image.pixelColor(2, 2).alpha(), alpha);
        QCOMPARE(run->prefs.LastExportPath, dir.path());
    }

    void saveImageFailureIsReported()
    {
        QTemporaryDir dir;
        // The folders in between do not exist, so the path can be chosen but not written.
        const QString path = dir.filePath(QStringLiteral("missing/folder/preview.png"));
        LinePlan job;
        PreviewDialog dialog;
        dialog.SetJob(&job.plan, Point2());
        ScriptedFileDialog files;
        files.Reply({path});
        BoxRecorder boxes;
        Child<QPushButton>(&dialog, "pbSaveImage")->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].startsWith(QStringLiteral("critical | Save failed | ")), qPrintable(boxes.boxes[0]));
        QVERIFY(boxes.boxes[0].contains(path));
        // Cancelled: nothing, and the folder stays.
        run->prefs.LastExportPath = QStringLiteral("/kept");
        // The one scripted reply is used up, so this click counts as a cancelled request: no
        // second box, and the stored folder is not overwritten.
        Child<QPushButton>(&dialog, "pbSaveImage")->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(run->prefs.LastExportPath, QStringLiteral("/kept"));
    }

    void legendFollowsTheSwitches()
    {
        PreviewDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // isVisible() is true only inside a shown window, which is why the dialog is exposed
        // before the legend is examined.
        QVERIFY(Child<QLabel>(&dialog, "lblLegendCutText")->isVisible());
        QVERIFY(!Child<QLabel>(&dialog, "lblLegendBacklashLowText")->isVisible());
        QVERIFY(!Child<QCheckBox>(&dialog, "cbBacklash")->isVisible());
        Child<QCheckBox>(&dialog, "cbShowLegend")->click();
        QVERIFY(!Child<QLabel>(&dialog, "lblLegendCutText")->isVisible());
        QVERIFY(!Child<QLabel>(&dialog, "lblLegendMoveImg")->isVisible());
    }
};

int main(int argc, char** argv)
{
    // Qt reads the scale factor while the application object is built, so it must be in the
    // environment before that. QTEST_MAIN leaves no room for this, hence a main() written out.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPreviewDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewdialog.moc"
