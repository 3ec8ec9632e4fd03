// The nudge keys of the live framing dialog: the steps by the modifier
// keys held, the work-area limit, the mirror preference, the snap of the
// scale, steps that cancel out, the one undo step at close, the document
// left alone without editing, the permissions, the keys the number boxes
// keep, and the mode key.

#include "dialogs/jobrun/framing/FrameAdvanced.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/kit/KeyModifiers.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
// The dialog with the nudge state reachable.
class Nudged : public FrameAdvanced
{
public:
    using FrameAdvanced::moveStep;
    using FrameAdvanced::offset;
    using FrameAdvanced::rotateStep;
    using FrameAdvanced::rotation;
    using FrameAdvanced::scale;
    using FrameAdvanced::scaleStep;
};

// The rows below give turns in degrees while the dialog holds radians: 15 degrees is compared as
// about 0.2618.
constexpr double Degree = std::numbers::pi / 180.0;

// The corners of a path in world coordinates.
QList<Point2> Corners(PathShape* path)
{
    // Vertices are mapped through the world transform, so a nudge is seen whether it changes the
    // vertices themselves or the transform above them.
    QList<Point2> out;
    const XForm world = path->GetWorldTransform();
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        out.append(world.Map(path->Vertex(i).Pos()));
    return out;
}

// Compares corner by corner in list order, so the same outline starting at another corner counts
// as different. The tolerance per axis absorbs the float rounding left by a turn or scale that was
// taken back.
bool Near(const QList<Point2>& a, const QList<Point2>& b, float tolerance = 1e-3f)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance)
            return false;
    return true;
}

// init() and cleanup() both destroy the stack, so the count covers the running test alone.
int UndoCount()
{
    return GetUndoStack()->UndoList().Count();
}
} // namespace

// Each test gets a new square, layer, driver and undo stack from init(). Most tests open the
// dialog, press keys and read its protected state; those about undo let the dialog go out of scope
// first, because the step is filed when it closes.
class TestFrameNudges : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    // The square is made with a raw pointer to this layer, so the layer has to outlive it.
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<PathShape> square; // 20 x 20 at (100, 100)
    std::unique_ptr<FakeGalvoProtocol> driver;
    // Read at the moment a key is handled, so a test can change it after the dialog is open.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    Point2 savedWorkArea;

    // Without an argument the job is the fixture's square. The dialog keeps raw pointers to the
    // driver and the shape, so it must be closed before either goes. Framing is not started here;
    // tests that look at the driver's origins call StartFraming() themselves.
    std::unique_ptr<Nudged> Open(PathShape* shape = nullptr)
    {
        auto dialog = std::make_unique<Nudged>();
        dialog->driver = driver.get();
        dialog->SetJob({shape ? shape : square.get()});
        dialog->SetOptions(true, true, true, true, true);
        return dialog;
    }
    // Sends the key to the given widget itself, so a test can aim at a child of the dialog. The
    // event carries no modifiers; those are set through held.
    void Press(QWidget* target, int key) { QTest::keyClick(target, Qt::Key(key)); }

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        driver = std::make_unique<FakeGalvoProtocol>();
        layer = MakeLayer(0);
        square.reset(MakeSquare(100, 100, 20, layer.get()));
        savedWorkArea = GetAppGlobals().workspace.workAreaSize;
        // A fixed area gives the limit tests known edges: a 20 mm wide shape can have its left
        // side between 0 and 580.
        GetAppGlobals().workspace.workAreaSize = Point2(600, 400);
        held = Qt::NoModifier;
        // The source captures this fixture, which is why cleanup() puts an empty one back.
        SetHeldKeyModifierSource([this] { return held; });
        DestroyUndoStack();
    }
    void cleanup()
    {
        SetHeldKeyModifierSource({});
        DestroyUndoStack();
        GetAppGlobals().workspace.workAreaSize = savedWorkArea;
        // The square goes before the layer it points to.
        square.reset();
        layer.reset();
        driver.reset();
        clock.reset();
        run.reset();
    }

    void stepsFollowTheModifiers_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<float>("move");
        QTest::addColumn<float>("scaleStep");
        QTest::addColumn<double>("degrees");
        // The three move preferences at their defaults: 5, 1 and 20 mm.
        QTest::newRow("none") << int(Qt::NoModifier) << 5.0f << 0.05f << 15.0;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << 1.0f << 0.025f << 5.0;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << 20.0f << 0.1f << 45.0;
        // Both keys together give the finest step of all three kinds, not something between the
        // Ctrl and the Shift step.
        QTest::newRow("Shift+Ctrl") << int(Qt::ShiftModifier | Qt::ControlModifier) << 0.1f << 0.01f << 1.0;
    }
    void stepsFollowTheModifiers()
    {
        QFETCH(int, modifiers);
        QFETCH(float, move);
        QFETCH(float, scaleStep);
        QFETCH(double, degrees);
        auto dialog = Open();
        // Set after Open() on purpose: the step has to be chosen at the key press, not when the
        // dialog is made.
        held = Qt::KeyboardModifiers(modifiers);
        // The modifiers come from the keyboard's state, not from the event.
        Press(dialog.get(), Qt::Key_Right);
        QCOMPARE(dialog->offset.x, move);
        QCOMPARE(dialog->offset.y, 0.0f);
        Press(dialog.get(), Qt::Key_Up);
        // Up adds to y, so without mirroring y grows upwards; the x offset from the first press
        // stays.
        QCOMPARE(dialog->offset.y, move);
        Press(dialog.get(), Qt::Key_PageUp);
        QVERIFY(std::fabs(dialog->scale - (1.0f + scaleStep)) < 1e-6f);
        Press(dialog.get(), Qt::Key_Period);
        QVERIFY(std::fabs(double(dialog->rotation) - degrees * Degree) < 1e-6);
        // On common layouts the comma and period keys give < and > while Shift is held, so both
        // characters of a key have to turn the same way. Less takes back what Period did, and
        // Comma what Greater did.
        Press(dialog.get(), Qt::Key_Less);
        // QCOMPARE on floats is relative, so against zero it passes for an exact zero alone; a
        // small rest from adding and subtracting the step would fail here.
        QCOMPARE(dialog->rotation, 0.0f);
        Press(dialog.get(), Qt::Key_Greater);
        Press(dialog.get(), Qt::Key_Comma);
        QCOMPARE(dialog->rotation, 0.0f);
        // The document carries the move: the square's centre went by the
        // step, its side by the scale.
        const Rect2& b = square->GetBounds();
        // Scaling keeps the centre in place, so the centre shows the move and the width shows the
        // scale. Without modifiers the centre goes from 110 to 115 and the width from 20 to 21.
        QVERIFY(std::fabs(b.x + b.width / 2.0f - (110.0f + move)) < 1e-3f);
        QVERIFY(std::fabs(b.width - 20.0f * (1.0f + scaleStep)) < 1e-3f);
    }

    void pageDownBelowATenthSnapsBack()
    {
        auto dialog = Open();
        // Puts the scale right at a tenth without pressing keys; the 20 mm square is now 2 mm
        // wide.
        dialog->ApplyTransform(Point2(0, 0), 0.1f, 0.0f);
        QVERIFY(std::fabs(square->GetBounds().width - 2.0f) < 1e-3f);
        Press(dialog.get(), Qt::Key_PageDown);
        // One more step of 0.05 would give 0.05, which is below a tenth, so the scale returns to 1
        // instead of shrinking towards zero.
        QCOMPARE(dialog->scale, 1.0f);
        QVERIFY(std::fabs(square->GetBounds().width - 20.0f) < 1e-3f);
        // At scale 1 there is nothing to undo, so the pending scale step is dropped too.
        QVERIFY(!dialog->scaleStep);
    }

    void movesStayInsideTheWorkArea_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("key");
        QTest::addColumn<float>("expected");
        // 3 - 5 would be -2, outside the area. The whole step is refused, not shortened to the 3
        // mm that are left, hence 0.
        QTest::newRow("left edge, left") << 3.0f << int(Qt::Key_Left) << 0.0f;
        QTest::newRow("left edge, right") << 3.0f << int(Qt::Key_Right) << 5.0f;
        // The right side would reach 578 + 20 + 5 = 603, past 600, so the step is refused.
        QTest::newRow("right edge, right") << 578.0f << int(Qt::Key_Right) << 0.0f;
        // The right side lands on 575 + 20 + 5 = 600. Touching the edge is still inside, so the
        // limit has to be inclusive.
        QTest::newRow("to the right edge") << 575.0f << int(Qt::Key_Right) << 5.0f;
        QTest::newRow("right edge, left") << 578.0f << int(Qt::Key_Left) << -5.0f;
    }
    void movesStayInsideTheWorkArea()
    {
        QFETCH(float, x);
        QFETCH(int, key);
        QFETCH(float, expected);
        std::unique_ptr<PathShape> shape(MakeSquare(x, 100, 20, layer.get()));
        auto dialog = Open(shape.get());
        Press(dialog.get(), key);
        QCOMPARE(dialog->offset.x, expected);
        QCOMPARE(shape->GetBounds().x, x + expected);
        // Closing the dialog files its move step for the shape, so the dialog goes while the shape
        // still lives.
        dialog.reset();
        shape.reset();
    }

    void mirroredXRunsLeftTheOtherWay()
    {
        run->prefs.DeviceMirrorX = true;
        auto dialog = Open();
        Press(dialog.get(), Qt::Key_Left);
        QCOMPARE(dialog->offset.x, 5.0f);
        // Set while the dialog is open, and the next key already follows it: the preference is
        // read at each press, not kept from the start. Mirrored, Up lowers y.
        run->prefs.DeviceMirrorY = true;
        Press(dialog.get(), Qt::Key_Up);
        QCOMPARE(dialog->offset.y, -5.0f);
    }

    void rotationThereAndBackLeavesNoStep()
    {
        const QList<Point2> before = Corners(square.get());
        {
            // The inner block ends the dialog's life before the undo count is read below.
            auto dialog = Open();
            Press(dialog.get(), Qt::Key_Period);
            QVERIFY(dialog->rotateStep);
            QVERIFY(!Near(Corners(square.get()), before));
            Press(dialog.get(), Qt::Key_Comma);
            // The opposite turn brings the rotation back to zero, and the pending step goes with
            // it, so closing has nothing to file.
            QVERIFY(!dialog->rotateStep);
            QVERIFY(!dialog->scaleStep);
            QVERIFY(!dialog->moveStep);
            QVERIFY(Near(Corners(square.get()), before));
        }
        QCOMPARE(UndoCount(), 0);
    }

    void movesCloseAsOneStepThatOneUndoReturns()
    {
        const QList<Point2> before = Corners(square.get());
        {
            auto dialog = Open();
            Press(dialog.get(), Qt::Key_Right);
            Press(dialog.get(), Qt::Key_Right);
            Press(dialog.get(), Qt::Key_Up);
            // While the dialog is open the moves are kept in its own pending step; the undo stack
            // sees nothing yet.
            QCOMPARE(UndoCount(), 0);
        }
        QCOMPARE(UndoCount(), 1);
        // Two steps right and one up: 100 + 5 + 5 = 110 and 100 + 5 = 105.
        QCOMPARE(square->GetBounds().x, 110.0f);
        QCOMPARE(square->GetBounds().y, 105.0f);
        GetUndoStack()->Undo();
        QVERIFY(Near(Corners(square.get()), before));
    }

    void allThreeStepsUndoAsOne()
    {
        const QList<Point2> before = Corners(square.get());
        {
            auto dialog = Open();
            Press(dialog.get(), Qt::Key_Period);
            Press(dialog.get(), Qt::Key_PageUp);
            Press(dialog.get(), Qt::Key_Left);
        }
        // Turn, scale and move are three pending steps in the dialog, yet closing files them as
        // one entry, so one Undo() has to restore all three.
        QCOMPARE(UndoCount(), 1);
        GetUndoStack()->Undo();
        QVERIFY(Near(Corners(square.get()), before));
    }

    void withoutEditingTheDocumentStays()
    {
        const QList<Point2> before = Corners(square.get());
        {
            auto dialog = std::make_unique<Nudged>();
            dialog->driver = driver.get();
            dialog->SetJob({square.get()});
            // The fourth flag is the permission to edit the document. Open() sets it, so this
            // dialog is built by hand.
            dialog->SetOptions(true, true, true, false, true);
            dialog->StartFraming();
            Press(dialog.get(), Qt::Key_Right);
            Press(dialog.get(), Qt::Key_PageUp);
            Press(dialog.get(), Qt::Key_Period);
            QCOMPARE(dialog->offset.x, 5.0f);
            // The nudge state moves on as usual; what is missing are the steps that would change
            // the shapes.
            QVERIFY(!dialog->moveStep && !dialog->scaleStep && !dialog->rotateStep);
            // The traced outline still follows the move.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            // Framing does its work from the event loop, so the passes above are needed before the
            // driver has received an origin.
            QVERIFY(!driver->origins.isEmpty());
            QCOMPARE(driver->origins.last(), Point2(5, 0));
        }
        QVERIFY(Near(Corners(square.get()), before));
        QCOMPARE(UndoCount(), 0);
    }

    void scaleAndRotationCanBeRefused()
    {
        // A calibration tool's options: move only.
        auto dialog = std::make_unique<Nudged>();
        dialog->driver = driver.get();
        dialog->SetJob({square.get()});
        // The second and third flags allow scaling and turning, the first allows moving.
        dialog->SetOptions(true, false, false, true, true);
        dialog->StartFraming();
        Press(dialog.get(), Qt::Key_PageUp);
        Press(dialog.get(), Qt::Key_Comma);
        QCOMPARE(dialog->scale, 1.0f);
        QCOMPARE(dialog->rotation, 0.0f);
        // The refused keys must leave the shape alone as well as the dialog's numbers.
        QCOMPARE(square->GetBounds().width, 20.0f);
        Press(dialog.get(), Qt::Key_Down);
        QCOMPARE(dialog->offset.y, -5.0f);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(driver->origins.last(), Point2(0, -5));
        // Without move permission nothing moves at all.
        dialog->SetOptions(false, true, true, true, true);
        Press(dialog.get(), Qt::Key_Down);
        Press(dialog.get(), Qt::Key_PageUp);
        // The offset is still the -5 from the earlier press. The scale stays at 1 although its own
        // flag is now set: without the move permission the scale key does nothing either.
        QCOMPARE(dialog->offset.y, -5.0f);
        QCOMPARE(dialog->scale, 1.0f);
    }

    void arrowsOnButtonsNudgeButBoxesKeepThem()
    {
        auto dialog = Open();
        dialog->show();
        // Focus is taken in a window that is really shown, so the test waits for it before calling
        // setFocus().
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* frame = dialog->findChild<QPushButton*>(QStringLiteral("pbFrame"));
        auto* repeat = dialog->findChild<QCheckBox*>(QStringLiteral("cbRepeat"));
        frame->setFocus();
        Press(frame, Qt::Key_Right);
        QCOMPARE(dialog->offset.x, 5.0f);
        // A button by itself uses arrow keys to pass the focus to a neighbour. The dialog has to
        // take the key first, so the focus stays where it was.
        QCOMPARE(QApplication::focusWidget(), frame);
        Press(repeat, Qt::Key_Left);
        QCOMPARE(dialog->offset.x, 0.0f);
        // The repeat count steps with the arrows and leaves the job.
        repeat->setChecked(true);
        auto* count = dialog->findChild<QSpinBox*>(QStringLiteral("sbRepeatCount"));
        count->setValue(3);
        count->setFocus();
        Press(count, Qt::Key_Up);
        Press(count, Qt::Key_Up);
        Press(count, Qt::Key_Down);
        // 3 goes to 4, 5 and back to 4, so the box handled all three keys. The offsets below show
        // that none of them also nudged the job.
        QCOMPARE(count->value(), 4);
        QCOMPARE(dialog->offset.x, 0.0f);
        QCOMPARE(dialog->offset.y, 0.0f);
    }

    void f1StepsThroughTheModes()
    {
        auto dialog = Open();
        dialog->SetMode(1);
        QList<int> seen;
        for (int i = 0; i < 4; ++i)
        {
            Press(dialog.get(), Qt::Key_F1);
            seen.append(dialog->Mode());
        }
        // The keys go round 1, 2, 3 and back to 1, so the fourth press from mode 1 ends at 2.
        QCOMPARE(seen, (QList<int>{2, 3, 1, 2}));
        // Mode 0 is not part of that round: F1 leads from it to 1, while the step after 3 goes to
        // 1 and not to 0.
        dialog->SetMode(0);
        Press(dialog.get(), Qt::Key_F1);
        QCOMPARE(dialog->Mode(), 1);
    }

    void withoutTransformShapesMovesOnlyTheOutline()
    {
        // The square is in the job and in the excluded set, so it is framed but leaves no shape to
        // transform.
        auto excluded = std::make_shared<QSet<Shape*>>(QSet<Shape*>{square.get()});
        const QList<Point2> before = Corners(square.get());
        {
            auto dialog = std::make_unique<Nudged>();
            dialog->driver = driver.get();
            dialog->SetJob({square.get()}, excluded);
            dialog->SetOptions(true, true, true, true, true);
            QVERIFY(dialog->TransformShapes().isEmpty());
            Press(dialog.get(), Qt::Key_Right);
            QCOMPARE(dialog->offset.x, 5.0f);
            // Editing is allowed here, but with no shape to edit no step may be made; otherwise
            // closing would file an empty undo entry.
            QVERIFY(!dialog->moveStep);
        }
        QVERIFY(Near(Corners(square.get()), before));
        QCOMPARE(UndoCount(), 0);
    }
};

// The class is declared in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestFrameNudges)
#include "tst_framenudges.moc"
