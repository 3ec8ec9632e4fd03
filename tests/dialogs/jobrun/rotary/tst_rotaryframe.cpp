// Rotary framing by slices over the fake galvo marker: stepping through
// the segments with wrap, the axis moved only to a new count and the
// outline handed over each time, refused moves and the bounded waits, the
// board's stop input, the centre line with its steps and limits, and the
// runner's Frame and Show buttons (segments without content dropped, the
// output centre taken back also after Escape).

#include "dialogs/jobrun/rotary/RotaryRunner_Frame.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/kit/KeyModifiers.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// The type has to match as well as the object name, and nested children are searched too. qFatal
// ends the program, so callers use the result without a null check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The steps are the axis count the segment asks for. Outlines made with different x compare
// unequal, which tells the tests which segment was handed over.
RotaryFrameSegment Segment(qint32 steps, float x)
{
    RotaryFrameSegment s;
    s.steps = steps;
    s.outline = {Point2(x, 0), Point2(x + 1, 0), Point2(x + 1, 1)};
    return s;
}

// Runs `act` on the frame dialog once it is shown modally.
struct FrameWatcher
{
    // A click that opens a modal dialog does not return until the dialog closes, so the test
    // cannot act on it in line. This timer ticks inside the dialog's event loop instead; act has
    // to close the dialog or the click never comes back.
    QTimer timer;
    bool done = false;
    std::function<void(RotaryRunner_Frame*)> act;

    FrameWatcher()
    {
        QObject::connect(&timer, &QTimer::timeout,
                         [this]
                         {
                             auto* frame =
                                 qobject_cast<RotaryRunner_Frame*>(QApplication::activeModalWidget());
                             if (!frame || done)
                                 return;
                             // Set before the call, since act may handle events and a further tick
                             // must not start it a second time.
                             done = true;
                             act(frame);
                         });
        timer.start(10);
    }
};
} // namespace

class TestRotaryFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<FakeGalvoProtocol> driver;
    std::unique_ptr<RecordingBoxes> boxes;
    std::unique_ptr<CutSetting> layer;
    // Kept by value, so the address given to the driver stays good when init assigns a fresh
    // record.
    DeviceRecord device;
    // Synthesised clicks press no real keys, so the step size is driven through this value, which
    // the source installed in init reads.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    Point2 savedBed;

    // Hands back a dialog that has already dealt with its first segment, because the first show
    // moves the axis and starts the trace. The fields are therefore set before show, and
    // segmentCount must agree with the list. Failure goes through qFatal, as the plain return in
    // QVERIFY does not fit a function with a result.
    std::unique_ptr<RotaryRunner_Frame> Slices(const QList<RotaryFrameSegment>& segments)
    {
        auto frame = std::make_unique<RotaryRunner_Frame>();
        frame->protocol = driver.get();
        frame->settings.minSpeed = 400;
        frame->settings.maxSpeed = 2500;
        frame->settings.accelTimeMs = 80;
        frame->segments = segments;
        frame->segmentCount = int(segments.size());
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            qFatal("frame not shown");
        return frame;
    }

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        boxes = std::make_unique<RecordingBoxes>();
        device = DeviceRecord();
        device.width = 110.0f;
        device.height = 110.0f;
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &device;
        layer = MakeLayer(0);
        savedBed = GetAppGlobals().workspace.bedSize;
        // The bed size is a global of the program: the old value is kept first and put back in
        // cleanup. The centre line tests rely on 400 as the upper limit.
        GetAppGlobals().workspace.bedSize = Point2(400, 300);
        held = Qt::NoModifier;
        SetHeldKeyModifierSource([this] { return held; });
    }
    void cleanup()
    {
        SetHeldKeyModifierSource({});
        GetAppGlobals().workspace.bedSize = savedBed;
        layer.reset();
        driver.reset();
        boxes.reset();
        clock.reset();
        run.reset();
    }

    // Starting at index 0 of three, Previous gives 2 and Next gives 0 again; the keys then walk 1,
    // 2 and, after two steps back, 0. The counts 100, 200 and 300 differ, so a step is visible as
    // a move to a known count.
    void stepsThroughTheSegmentsWithWrap()
    {
        auto frame = Slices({Segment(100, 1), Segment(200, 2), Segment(300, 3)});
        // The first show went to the first segment.
        QCOMPARE(frame->CurrentIndex(), 0);
        QCOMPARE(driver->MovedTo(), QList<qint32>{100});
        QCOMPARE(driver->axisMoves[0].axis, 0);
        QCOMPARE(driver->axisMoves[0].minSpeed, 400.0f);
        QCOMPARE(driver->axisMoves[0].maxSpeed, 2500.0f);
        QCOMPARE(driver->axisMoves[0].accelTime, 80.0f);
        QCOMPARE(driver->outlines.last(), frame->segments[0].outline);
        QCOMPARE(driver->origins.last(), Point2(0, 0));
        QVERIFY(frame->IsTracing());
        QCOMPARE(Child<QLabel>(frame.get(), "lblStatus")->text(), QStringLiteral("Framing segment 1 of 3"));
        // Previous from the first is the last.
        QTest::mouseClick(Child<QPushButton>(frame.get(), "pbPrevSlice"), Qt::LeftButton);
        QCOMPARE(frame->CurrentIndex(), 2);
        QCOMPARE(driver->MovedTo().last(), 300);
        QCOMPARE(driver->outlines.last(), frame->segments[2].outline);
        QTest::mouseClick(Child<QPushButton>(frame.get(), "pbNextSlice"), Qt::LeftButton);
        QCOMPARE(frame->CurrentIndex(), 0);
        // Keys: Up, Right and Page Up forward, Left, Down and Page Down back,
        // also with the focus on a button.
        Child<QPushButton>(frame.get(), "pbNextSlice")->setFocus();
        // QPushButton uses the arrow keys itself to pass the focus on, so sending the key to the
        // focused button shows that the dialog gets it first.
        QTest::keyClick(Child<QPushButton>(frame.get(), "pbNextSlice"), Qt::Key_Right);
        QCOMPARE(frame->CurrentIndex(), 1);
        QTest::keyClick(frame.get(), Qt::Key_PageUp);
        QCOMPARE(frame->CurrentIndex(), 2);
        QTest::keyClick(frame.get(), Qt::Key_Down);
        QTest::keyClick(frame.get(), Qt::Key_Left);
        QCOMPARE(frame->CurrentIndex(), 0);
    }

    // The dialog remembers the count it last moved to: both segments ask for 100, so Next sends
    // the second outline without a second move.
    void aSegmentAtTheSameCountIsNotMoved()
    {
        auto frame = Slices({Segment(100, 1), Segment(100, 2)});
        QCOMPARE(driver->MovedTo(), QList<qint32>{100});
        QTest::mouseClick(Child<QPushButton>(frame.get(), "pbNextSlice"), Qt::LeftButton);
        QCOMPARE(driver->MovedTo(), QList<qint32>{100});
        QCOMPARE(driver->outlines.last(), frame->segments[1].outline);
    }

    // With one segment Next wraps from 0 to 0, yet it counts as a step and the trace is started
    // afresh.
    void oneSegmentStaysAndIsTracedAgain()
    {
        auto frame = Slices({Segment(50, 1)});
        const int handed = int(driver->outlines.size());
        QTest::mouseClick(Child<QPushButton>(frame.get(), "pbNextSlice"), Qt::LeftButton);
        QCOMPARE(frame->CurrentIndex(), 0);
        // The loop was stopped for the step: its outline goes over again.
        QCOMPARE(int(driver->outlines.size()), handed + 1);
        QVERIFY(frame->IsTracing());
    }

    void refusedMoveStillTraces()
    {
        // Answers are used up in order and later moves are accepted, so this refuses just the move
        // of the first show and has to be set before Slices. MovedTo lists the moves that were
        // taken, so it is empty while the outline is still sent.
        driver->moveAnswers = {false};
        auto frame = Slices({Segment(100, 1), Segment(200, 2)});
        QVERIFY(driver->MovedTo().isEmpty());
        QCOMPARE(driver->outlines.last(), frame->segments[0].outline);
        // Not booked: the next press at the same segment tries again.
        QTest::mouseClick(Child<QPushButton>(frame.get(), "pbNextSlice"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(frame.get(), "pbPrevSlice"), Qt::LeftButton);
        QCOMPARE(driver->MovedTo(), (QList<qint32>{200, 100}));
    }

    void waitsGiveUpAfterFiveSeconds()
    {
        driver->busy = {{0, std::numeric_limits<qint64>::max()}};
        // Time is counted on the fake clock: 50 * 100 + 30 + 50 * 100 = 10030. The upper bound of
        // 10200 leaves room for one poll more, not for two.
        const qint64 before = clock->now;
        auto frame = Slices({Segment(100, 1)});
        // 50 polls of 100 ms before the move, the move is refused by a busy
        // board? Not this one: it takes it, then 30 ms and another 50 polls.
        const qint64 spent = clock->now - before;
        QVERIFY2(spent >= 10030 && spent < 10200, qPrintable(QString::number(spent)));
        QCOMPARE(driver->MovedTo(), QList<qint32>{100});
    }

    // The tick wait proves that the trace loop is running before the press is scripted for the
    // current clock time. The stop input ends the dialog as a rejection, and once the dialog is
    // destroyed the last driver call is the one that stops the trace.
    void boardStopCloses()
    {
        auto frame = Slices({Segment(100, 1)});
        const int ticks = driver->loopTicks;
        QTRY_VERIFY(driver->loopTicks > ticks);
        driver->stopPresses = {clock->now};
        QTRY_VERIFY(!frame->isVisible());
        QCOMPARE(frame->result(), int(QDialog::Rejected));
        frame.reset();
        QCOMPARE(driver->calls.last(), QStringLiteral("StopGalvoFrameLoop"));
    }

    // Shift with Ctrl has a step of its own: 10, not the 0.5 * 5 = 2.5 that combining the two
    // would give.
    void centreLineSteps_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<float>("step");
        QTest::newRow("none") << int(Qt::NoModifier) << 1.0f;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << 0.5f;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << 5.0f;
        QTest::newRow("Shift+Ctrl") << int(Qt::ShiftModifier | Qt::ControlModifier) << 10.0f;
    }
    void centreLineSteps()
    {
        QFETCH(int, modifiers);
        QFETCH(float, step);
        // Built by hand because Slices leaves the centre fields alone. They are set before show,
        // since right after it the label has to read base plus offset, 300 + 0.
        RotaryRunner_Frame frame;
        frame.protocol = driver.get();
        RotaryFrameSegment line;
        line.outline = {Point2(300, 10), Point2(300, 390), Point2(300, 10)};
        frame.segments = {line};
        frame.segmentCount = 1;
        frame.centreMode = true;
        frame.centreBase = 300.0f;
        frame.centreAxis = 0;
        frame.UseCentreButtons();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(Child<QLabel>(&frame, "lblStatus")->text(), QStringLiteral("Center offset = 300.00"));
        QCOMPARE(Child<QPushButton>(&frame, "pbNextSlice")->text(), QStringLiteral(">>"));
        held = Qt::KeyboardModifiers(modifiers);
        QTest::mouseClick(Child<QPushButton>(&frame, "pbNextSlice"), Qt::LeftButton);
        QCOMPARE(frame.centreOffset, step);
        QCOMPARE(Child<QLabel>(&frame, "lblStatus")->text(),
                 QStringLiteral("Center offset = %1").arg(double(300.0f + step), 0, 'f', 2));
        // The offset reaches the board as the origin, in x because centreAxis is 0; the outline
        // keeps its points.
        QCOMPARE(driver->origins.last(), Point2(step, 0));
        // No axis moves in centre mode.
        QVERIFY(driver->axisMoves.isEmpty());
    }

    // Base plus offset is held between 0 and 400. A step of 10 from 395 would give 405 and is cut
    // to 400, leaving an offset of 5, sent in y for axis 1. From 4 the same step back would give
    // -6 and stops at 0, an offset of -4.
    void centreLineStaysOnTheBed()
    {
        RotaryRunner_Frame frame;
        frame.protocol = driver.get();
        frame.segments = {RotaryFrameSegment()};
        frame.segmentCount = 1;
        frame.centreMode = true;
        frame.centreBase = 395.0f;
        frame.centreAxis = 1;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        held = Qt::ShiftModifier | Qt::ControlModifier;
        QTest::mouseClick(Child<QPushButton>(&frame, "pbNextSlice"), Qt::LeftButton);
        QCOMPARE(frame.centreBase + frame.centreOffset, 400.0f);
        QCOMPARE(driver->origins.last(), Point2(0, 5));
        frame.centreBase = 4.0f;
        frame.centreOffset = 0.0f;
        QTest::mouseClick(Child<QPushButton>(&frame, "pbPrevSlice"), Qt::LeftButton);
        QCOMPARE(frame.centreBase + frame.centreOffset, 0.0f);
    }

    // The dialog's offset comes back to the spin box even when Escape closes the dialog: 300 plus
    // one step of 10 is 310. The outline is still expected at x = 300, as the shift travels as the
    // origin.
    void showCenterTakesTheMovedValueAlsoAfterEscape()
    {
        device.SetSettingFloat(QLatin1StringView("rotaryOutputCenter"), 300.0f);
        CutBuilder plan;
        RotaryRunner_Galvo runner;
        runner.protocol = driver.get();
        runner.device = &device;
        runner.plan = &plan;
        runner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&runner));
        auto* centre = Child<QDoubleSpinBox>(&runner, "sbOutputCenter");
        QCOMPARE(centre->value(), 300.0);
        QString status;
        FrameWatcher watcher;
        watcher.act = [&](RotaryRunner_Frame* frame)
        {
            held = Qt::ShiftModifier | Qt::ControlModifier;
            QTest::mouseClick(Child<QPushButton>(frame, "pbNextSlice"), Qt::LeftButton);
            status = Child<QLabel>(frame, "lblStatus")->text();
            QTest::keyClick(frame, Qt::Key_Escape);
        };
        QTest::mouseClick(Child<QPushButton>(&runner, "pbShowCenter"), Qt::LeftButton);
        QVERIFY(watcher.done);
        QCOMPARE(status, QStringLiteral("Center offset = 310.00"));
        QCOMPARE(centre->value(), 310.0);
        // The line runs across the field at the centre, along the bed.
        QCOMPARE(driver->outlines.last(),
                 (QList<Point2>{Point2(300, 10), Point2(300, 390), Point2(300, 10)}));
    }

    // Bands of 15.708 mm from 0 meet at 47.12 and 62.83, so the square at 60 .. 65 lies in the
    // fourth and the fifth band; with the first square's band that makes three.
    void frameDropsSegmentsWithoutContent_data()
    {
        QTest::addColumn<bool>("withShapes");
        QTest::addColumn<int>("segments");
        // Squares at 0 .. 5 and 60 .. 65 in 15.708 mm bands: five bands,
        // the second and third empty.
        QTest::newRow("two squares") << true << 3;
        QTest::newRow("nothing to frame") << false << 1;
    }
    void frameDropsSegmentsWithoutContent()
    {
        QFETCH(bool, withShapes);
        QFETCH(int, segments);
        std::unique_ptr<PathShape> a(MakeSquare(0, 40, 5, layer.get()));
        std::unique_ptr<PathShape> b(MakeSquare(60, 40, 5, layer.get()));
        CutBuilder plan;
        if (withShapes)
        {
            for (PathShape* design : {a.get(), b.get()})
            {
                // The plan marks a clone, and sourceOf leads from it to the design shape.
                Shape* entry = design->Clone();
                plan.output.append(entry);
                plan.sourceOf.insert(entry, design);
            }
        }
        else
        {
            // No sourceOf entry goes with this shape. The frame still gets one segment, but its
            // outline is empty.
            plan.output.append(MakeSquare(0, 0, 1, layer.get()));
        }
        RotaryRunner_Galvo runner;
        runner.protocol = driver.get();
        runner.device = &device;
        runner.plan = &plan;
        runner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&runner));
        int seen = -1;
        QList<QList<Point2>> outlines;
        FrameWatcher watcher;
        watcher.act = [&](RotaryRunner_Frame* frame)
        {
            seen = frame->segmentCount;
            for (const RotaryFrameSegment& s : std::as_const(frame->segments))
                outlines.append(s.outline);
            frame->reject();
        };
        QTest::mouseClick(Child<QPushButton>(&runner, "pbFrame"), Qt::LeftButton);
        QVERIFY(watcher.done);
        QCOMPARE(seen, segments);
        for (const QList<Point2>& o : std::as_const(outlines))
            QCOMPARE(o.isEmpty(), !withShapes);
    }
};

QTEST_MAIN(TestRotaryFrame)
#include "tst_rotaryframe.moc"
