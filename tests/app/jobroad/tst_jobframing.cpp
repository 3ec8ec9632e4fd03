// Framing from the window: the rectangle frame's path and speed, when it
// fires, the rubber-band frame's flattening by driver kind, the refusals,
// and the live framing dialog of galvo drivers whose Start goes through the
// Start checks.

#include "support/JobRoadFakes.h"

#include "CoreGui/document/EllipseShape.h"
#include "dialogs/jobrun/framing/FrameAdvanced.h"
#include "dialogs/kit/KeyModifiers.h"

#include <QCheckBox>
#include <QtTest>

namespace
{
// The two equal radii make the ellipse a circle, and the translation puts its centre at (x, y).
// The pointer comes back so that a test can select the shape.
EllipseShape* AddCircle(float x, float y, float radius)
{
    auto* circle = new EllipseShape();
    circle->Rx = radius;
    circle->Ry = radius;
    XForm at;
    at.SetTranslation(Point2(x, y));
    circle->SetTransform(at);
    circle->layer = GetCutSetting(0, false);
    circle->InvalidateContent();
    GetCurrentProject()->AppendShape(circle, true);
    return circle;
}
} // namespace

// A slot whose name ends in _data supplies the rows for the slot it is named after, and Qt Test
// runs that slot once per row. Rows build their own JobWindow and ScriptedBoxes, so drivers and
// recorded boxes are not shared between them.
class TestJobFraming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterJobDriverType(); }
    // Qt Test calls this after each row, also when a check has returned early, so the Shift that
    // framePower installs cannot leak into the next row.
    void cleanup() { SetHeldKeyModifierSource({}); }

    // From the corner (x, y + h), at the jog speed (50 when the panel
    // leaves it to the driver).
    void rectangleFrame_data()
    {
        QTest::addColumn<float>("jogSpeed");
        QTest::addColumn<float>("speed");
        QTest::newRow("jog speed") << 40.0f << 40.0f;
        QTest::newRow("driver default") << 0.0f << 50.0f;
    }
    void rectangleFrame()
    {
        QFETCH(float, jogSpeed);
        QFETCH(float, speed);
        JobWindow w;
        ScriptedBoxes boxes;
        w->jobRoad().SetStartFromMode(2, false);
        // With discarding off, the out-of-area filter has no say in which points are framed.
        GetAppPrefs()->DiscardOutOfBoundsShapes = false;
        GetAppGlobals().toolModel.GetSettings().SetJogSpeed(jogSpeed, nullptr);
        // The rectangle covers x 10 to 40 and y 20 to 60. The expected path therefore begins at
        // (10, 60), runs along y = 60, drops to y = 20 and ends at (10, 20), without repeating the
        // first point.
        w.AddRect(10, 20, 30, 40);
        w->jobRoad().on_pbFrame_clicked();
        // Boxes are checked before the frames, so a refusal fails here rather than as a bare wrong
        // count. The size check that follows must pass before first() may be called.
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(w.driver->frames.size(), 1);
        const FrameCall& frame = w.driver->frames.first();
        QCOMPARE(frame.points,
                 (QList<Point2>{Point2(10, 60), Point2(40, 60), Point2(40, 20), Point2(10, 20)}));
        QCOMPARE(frame.speed, speed);
        QCOMPARE(frame.power, 0.0f);
        QVERIFY(!frame.restore);
        QCOMPARE(frame.options.startFrom, 2);
        QCOMPARE(frame.options.originX, 0.0f);
        QCOMPARE(frame.options.originY, 0.0f);
        QCOMPARE(frame.options.zStart, 0.0f);
        // The global flag must be off again once the frame has gone out, or later code would see
        // output evaluation still on.
        QVERIFY(!EvaluateVariableText);
    }

    void framePower_data()
    {
        QTest::addColumn<bool>("fireEnable");
        QTest::addColumn<bool>("frameEnable");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<float>("power");
        // Power comes through only when LaserFire_Enable is on and either LaserFrame_Enable or
        // Shift asks for the beam. The last row has both requests but no permission, and expects
        // 0.
        QTest::newRow("beam off") << true << false << false << 0.0f;
        QTest::newRow("Shift held") << true << false << true << 12.5f;
        QTest::newRow("frame with laser") << true << true << false << 12.5f;
        QTest::newRow("no test fire, Shift") << false << true << true << 0.0f;
    }
    void framePower()
    {
        QFETCH(bool, fireEnable);
        QFETCH(bool, frameEnable);
        QFETCH(bool, shift);
        QFETCH(float, power);
        JobWindow w;
        ScriptedBoxes boxes;
        w.device->SetSettingBool(QLatin1StringView("LaserFire_Enable"), fireEnable);
        w.device->SetSettingBool(QLatin1StringView("LaserFrame_Enable"), frameEnable);
        w.device->SetSettingFloat(QLatin1StringView("LaserFire_Power"), 12.5f);
        // The device settings reach the window through this call, so it comes after the three
        // writes and before the click.
        w->jobRoad().ApplyFireSettings(w.device);
        QCOMPARE(w->frameWithLaser, frameEnable);
        if (shift)
            SetHeldKeyModifierSource([] { return Qt::ShiftModifier; });
        w.AddRect(10, 20, 30, 40);
        w->jobRoad().on_pbFrame_clicked();
        QCOMPARE(w.driver->frames.size(), 1);
        QCOMPARE(w.driver->frames.first().power, power);
    }

    // The rubber band of a selected circle: a controller without text
    // commands flattens four times coarser, so its hull has fewer corners.
    void rubberBandTolerance()
    {
        // Index 0 holds the count of the driver without text commands, index 1 that of the driver
        // with them. The counts outlive the two windows so that they can be compared after the
        // loop.
        int corners[2] = {0, 0};
        for (int textDriver = 0; textDriver < 2; ++textDriver)
        {
            JobWindow w;
            ScriptedBoxes boxes;
            GetAppPrefs()->OutputTolerance = 0.05f;
            w.driver->textCommands = textDriver == 1;
            EllipseShape* circle = AddCircle(100, 100, 20);
            w->SetSelection({circle});
            // The selection is made first; with the box ticked, it is what the frame is built
            // from.
            w->ui->cbCutSelected->setChecked(true);
            w->jobRoad().on_pbOFrame_clicked();
            QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join('\n')));
            QCOMPARE(w.driver->frames.size(), 1);
            corners[textDriver] = int(w.driver->frames.first().points.size());
            // The corners must stay close to the circle of radius 20 about (100, 100). The 0.5 mm
            // margin leaves room for the coarser 0.2 mm flattening, so both passes share one
            // check.
            for (const Point2& p : w.driver->frames.first().points)
                QVERIFY(std::abs(std::hypot(p.x - 100.0f, p.y - 100.0f) - 20.0f) < 0.5f);
        }
        // A chord of sagitta t on radius r spans 2 acos(1 - t / r): 0.05 mm
        // gives about 45 corners, 0.2 mm about 22.
        QVERIFY2(corners[1] >= 35, qPrintable(QString::number(corners[1])));
        // With about 22 and 45 corners the test reads 22 <= 30. The bound of two thirds leaves
        // slack for a hull that loses or gains a few corners, yet still fails if both drivers
        // flatten alike.
        QVERIFY2(corners[0] <= corners[1] * 2 / 3,
                 qPrintable(QStringLiteral("%1 %2").arg(corners[0]).arg(corners[1])));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("box");
        // An empty expected text means that no box may appear: framing an empty document is
        // refused silently.
        QTest::newRow("empty document") << QStringLiteral("empty") << QString();
        QTest::newRow("layers off") << QStringLiteral("off")
                                    << QStringLiteral(
                                           "warning | No Layers set to Output | You have no layers in your "
                                           "project set to output.");
        QTest::newRow("outside, discard on")
            << QStringLiteral("outside")
            << QStringLiteral(
                   "warning | No Layers set to Output within bounds | None of the shapes in the enabled "
                   "layers\nare within the working area of the machine.");
        QTest::newRow("outside, selection")
            << QStringLiteral("outsideSelected")
            << QStringLiteral(
                   "warning | Nothing Selected within bounds | You have 'Cut Selected Graphics' enabled, "
                   "but nothing in your\nselection is within the working area of the machine.");
        QTest::newRow("not ready") << QStringLiteral("absent")
                                   << QStringLiteral(
                                          "critical | No device found | The laser does not appear to be "
                                          "connected to your computer");
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, box);
        JobWindow w;
        ScriptedBoxes boxes;
        w->jobRoad().SetStartFromMode(2, false);
        GetAppPrefs()->DiscardOutOfBoundsShapes = true;
        if (setup == QLatin1String("off"))
        {
            RectShape* rect = w.AddRect(10, 10, 20, 10);
            // The flag sits on the layer and not on the shape. It is set back before the
            // comparisons below, because a failing QCOMPARE returns at once and would leave the
            // layer off.
            rect->layer->doOutput = false;
            w->jobRoad().on_pbFrame_clicked();
            rect->layer->doOutput = true;
        }
        else if (setup.startsWith(QLatin1String("outside")))
        {
            RectShape* rect = w.AddRect(900, 900, 20, 10);
            if (setup == QLatin1String("outsideSelected"))
            {
                // The same far rectangle gives a different text once it is selected and the box is
                // ticked, which is what tells the two outside rows apart.
                w->SetSelection({rect});
                w->ui->cbCutSelected->setChecked(true);
            }
            w->jobRoad().on_pbFrame_clicked();
        }
        else if (setup == QLatin1String("absent"))
        {
            w.AddRect(10, 10, 20, 10);
            w.driver->ready = false;
            w->jobRoad().on_pbFrame_clicked();
        }
        else
        {
            w->jobRoad().on_pbFrame_clicked();
        }
        // The whole list is compared, so a second box after the expected one fails as well.
        // Whatever the reason for the refusal, the driver must not have received a frame.
        QCOMPARE(boxes.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QVERIFY(w.driver->frames.isEmpty());
    }

    // Galvo: the live framing dialog, the board's inputs left to it while
    // it runs; its start request goes through the Start checks.
    void galvoFrameDialog_data()
    {
        QTest::addColumn<bool>("door");
        QTest::newRow("starts") << false;
        QTest::newRow("door open") << true;
    }
    void galvoFrameDialog()
    {
        QFETCH(bool, door);
        JobWindow w;
        ScriptedBoxes boxes;
        w.driver->galvo = true;
        w.device->SetSettingBool(QLatin1StringView("RequireFrameBeforeStart"), false);
        w.AddRect(10, 10, 20, 10);
        bool ignoring = false;
        // The script stands in for the user. It notes the trigger flag while the dialog is up,
        // then accepts with a start request; any other dialog is rejected.
        w.dialogScript = [&](QDialog* dialog)
        {
            auto* frame = qobject_cast<FrameAdvanced*>(dialog);
            if (!frame)
                return int(QDialog::Rejected);
            ignoring = w->ignoreExternalTriggers;
            frame->startRequested = true;
            return int(QDialog::Accepted);
        };
        w.driver->doorOpen = door;
        w->jobRoad().on_pbFrame_clicked();
        QCOMPARE(w.dialogsSeen, QStringList{QStringLiteral("FrameAdvanced")});
        QVERIFY(ignoring);
        QVERIFY(!w->ignoreExternalTriggers);
        // The click returns before a job is made, so the start request is served later from the
        // event loop. A start made from inside the click would fail here.
        QCOMPARE(w.driver->generateCount, 0);
        // The macro keeps the event loop running until the sum is 1. With the door closed that is
        // one generated job, with it open one box, so a single wait serves both rows.
        QTRY_COMPARE(w.driver->generateCount + int(boxes.boxes.size()), 1);
        if (door)
            QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Cannot start with door open")});
        else
            QCOMPARE(w.driver->sent.size(), 1);
        QVERIFY(w.driver->frames.isEmpty());
    }

    void galvoNothingSelected_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("checkedAfter");
        // The answer is the box's result and not a button position: 0 unticks Cut Selected, 1
        // leaves it ticked.
        QTest::newRow("Escape") << 1 << true;
        QTest::newRow("Turn off Cut Selected") << 0 << false;
    }
    void galvoNothingSelected()
    {
        QFETCH(int, answer);
        QFETCH(bool, checkedAfter);
        JobWindow w;
        ScriptedBoxes boxes;
        w.driver->galvo = true;
        w.AddRect(10, 10, 20, 10);
        w->ui->cbCutSelected->setChecked(true);
        boxes.answers.insert(QStringLiteral("Nothing Selected"), answer);
        w->jobRoad().on_pbOFrame_clicked();
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Nothing Selected")});
        QCOMPARE(boxes.defaults.first(), QStringLiteral("OK"));
        QCOMPARE(w->ui->cbCutSelected->isChecked(), checkedAfter);
        // Neither answer goes on to the framing dialog. Turning the option off only changes the
        // check box, and the user has to press the button again.
        QVERIFY(w.dialogsSeen.isEmpty());
    }
};

// This macro supplies main(). The moc output is included below it because the Q_OBJECT class is
// declared in a source file and has no header for moc to process.
QTEST_MAIN(TestJobFraming)
#include "tst_jobframing.moc"
