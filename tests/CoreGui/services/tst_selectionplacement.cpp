// Selection placement on the work area, laser moves to the selection, the
// owner partition and the selection state record.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/SelectionPlacement.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"
#include "support/RecordingProtocol.h"

#include <QtTest>

#include <memory>

// Lets Point2 travel inside a QVariant, which the test tables with Point2 columns rely on. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Point2)

namespace
{
// The sizes are half extents around the centre: Rect(100, 80, 10, 5) is 20 x 10 and spans (90, 75)
// to (110, 85). The expected positions below are worked out from such bounds. The caller gets a
// new object and has to hand it on, as the tests do with doc->Add.
RectShape* Rect(float cx, float cy, float halfWidth, float halfHeight)
{
    auto* rect = new RectShape;
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = halfHeight;
    rect->SetTransform(XForm::FromTranslation(Point2(cx, cy)));
    return rect;
}

Point2 Centre(Shape* shape)
{
    return shape->GetBounds().Center();
}

// A two-point cubic from (0, 0) to (10, 0) with the given handles.
PathShape* Cubic(const Point2& outHandle, const Point2& inHandle)
{
    // A vertex takes its point, its outgoing and its incoming handle. The handles that the single
    // segment does not use are laid on their own vertices, so only the two arguments shape the
    // curve.
    auto* path = new PathShape;
    path->verts.Append(PathVertex(Point2(0, 0), outHandle, Point2(0, 0)));
    path->verts.Append(PathVertex(Point2(10, 0), Point2(10, 0), inHandle));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    return path;
}

// An open path of one straight segment. It serves as the straight line, as the open outline that
// is not fillable, and as the carrier for a text.
PathShape* Line()
{
    return MakePolyline({Point2(0, 0), Point2(10, 5)}, false);
}

void Lock(Shape* shape)
{
    shape->SetFlag(Shape::Locked);
}

// More shapes than a selection is walked by one thread.
constexpr int kBig = 70000;
// A selection walked in blocks of 7 when told to.
constexpr int kSpreadShapes = 300;
} // namespace

// Every test gets a new document, device, preferences, protocol and machine control, which init()
// also registers as the global ones. Placement is checked through shape centres, the undo stack
// and the recorded protocol calls; the selection state through the record that
// ComputeSelectionState fills.
class TestSelectionPlacement : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentFixture> doc;
    // Keeps each call as text, such as "JogXY 90 85 100 0 2", so a test can compare which commands
    // went out, with which numbers and in which order.
    std::unique_ptr<RecordingProtocol> driver;
    std::unique_ptr<Core_MachineControl> control;
    std::unique_ptr<DeviceRecord> device;
    std::unique_ptr<AppPrefs> prefs;
    // The keyboard state the code under test sees. A test sets it directly instead of pressing
    // keys, and init() releases it again.
    Qt::KeyboardModifiers held = Qt::NoModifier;

private slots:
    void initTestCase()
    {
        // The lambda holds a pointer to this object, so the query must not outlive it.
        SetKeyboardModifierQuery([this] { return held; });
    }
    // An empty function takes away the query that refers to this object before the object is
    // destroyed.
    void cleanupTestCase() { SetKeyboardModifierQuery({}); }

    void init()
    {
        held = Qt::NoModifier;
        doc = std::make_unique<DocumentFixture>();
        // All expected work area positions rest on this size: the far corner is (300, 200) and the
        // centre (150, 100).
        GetAppGlobals().workspace.workAreaSize = Point2(300, 200);
        prefs = std::make_unique<AppPrefs>();
        // The globals get plain pointers while the unique_ptr members keep ownership, so cleanup()
        // has to clear the globals before it deletes the objects.
        SetAppPrefs(prefs.get());
        device = std::make_unique<DeviceRecord>();
        SetCurrentDevice(device.get());
        driver = std::make_unique<RecordingProtocol>();
        SetCurrentProtocol(driver.get());
        control = std::make_unique<Core_MachineControl>();
        SetMachineControl(control.get());
        // This speed comes back as the third number of the expected JogXY calls. A different value
        // here changes all of them.
        GetAppGlobals().toolModel.GetSettings().SetJogSpeed(100.0f, nullptr);
        GetAppGlobals().toolModel.GetSettings().SetFireEnabled(false, nullptr);
    }

    void cleanup()
    {
        // The global pointers go first and the objects after them, so nothing can reach a deleted
        // object through a global. The document is released last, after the objects that were set
        // up on top of it.
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        control.reset();
        driver.reset();
        device.reset();
        prefs.reset();
        doc.reset();
    }

    // --- placement ---

    void lowerLeftMovesOnlyTheUnlocked()
    {
        RectShape* locked = doc->Add(Rect(50, 50, 5, 5));
        RectShape* free = doc->Add(Rect(100, 80, 10, 5));
        Lock(locked);
        // Bounds (45, 45) to (110, 85): the corner goes to (0, 0).
        MoveToCorner({locked, free}, -1, -1, false);
        // The locked shape counts for the bounds but does not move. The corner (45, 45) goes to
        // (0, 0), a shift of -45 on both axes: 100 - 45 = 55 and 80 - 45 = 35.
        QCOMPARE(Centre(free), Point2(55, 35));
        QCOMPARE(Centre(locked), Point2(50, 50));
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{"Move selection"});
        QVERIFY(driver->calls.isEmpty());
        // A single undo brings the shape back, and nothing is left on the stack afterwards. The
        // move is therefore one step, and adding or locking the shapes pushed none.
        GetUndoStack()->Undo();
        QCOMPARE(Centre(free), Point2(100, 80));
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    void corners_data()
    {
        // On each axis -1 is the low side, 0 the middle and 1 the high side, with y growing
        // upwards. The expected centre stays half the shape's size inside: upper right is 300 - 10
        // = 290 and 200 - 5 = 195, lower right has y = 0 + 5.
        QTest::addColumn<int>("ax");
        QTest::addColumn<int>("ay");
        QTest::addColumn<Point2>("centre");
        // One rectangle of 20 x 10 at (100, 80) on a 300 x 200 work area.
        QTest::newRow("upper right") << 1 << 1 << Point2(290, 195);
        QTest::newRow("lower right") << 1 << -1 << Point2(290, 5);
        QTest::newRow("upper left") << -1 << 1 << Point2(10, 195);
        QTest::newRow("page centre") << 0 << 0 << Point2(150, 100);
    }

    void corners()
    {
        QFETCH(int, ax);
        QFETCH(int, ay);
        QFETCH(Point2, centre);
        RectShape* rect = doc->Add(Rect(100, 80, 10, 5));
        // The last argument is false for moving the shapes over the work area; with true the laser
        // goes to the selection, as laserToTheSelection shows.
        MoveToCorner({rect}, ax, ay, false);
        QCOMPARE(Centre(rect), centre);
    }

    void edgesMoveAlongOneAxis_data()
    {
        // A zero means something else than in MoveToCorner: the axis is left alone instead of
        // being centred. So "top" changes y to 195 and keeps x at 100.
        QTest::addColumn<int>("ax");
        QTest::addColumn<int>("ay");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<Point2>("centre");
        QTest::newRow("top: y only") << 0 << 1 << false << Point2(100, 195);
        QTest::newRow("bottom") << 0 << -1 << false << Point2(100, 5);
        QTest::newRow("left") << -1 << 0 << false << Point2(10, 80);
        QTest::newRow("right") << 1 << 0 << false << Point2(290, 80);
        // Mirrored in X, the left edge is the right one on the canvas.
        QTest::newRow("left, X mirrored") << -1 << 0 << true << Point2(290, 80);
    }

    void edgesMoveAlongOneAxis()
    {
        QFETCH(int, ax);
        QFETCH(int, ay);
        QFETCH(bool, mirrorX);
        QFETCH(Point2, centre);
        // The same call with -1 lands at x = 10 or x = 290 depending on this setting, so it must
        // be in place before the move.
        device->mirrorX = mirrorX;
        RectShape* rect = doc->Add(Rect(100, 80, 10, 5));
        MoveToEdge({rect}, ax, ay, false);
        QCOMPARE(Centre(rect), centre);
    }

    void nothingUnlockedNothingPushed()
    {
        RectShape* rect = doc->Add(Rect(100, 80, 10, 5));
        // With nothing left to move, no empty step may land on the undo stack, or the user would
        // undo something invisible.
        Lock(rect);
        MoveToCorner({rect}, 1, 1, false);
        MoveToEdge({rect}, 0, 1, false);
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(Centre(rect), Point2(100, 80));
        // An empty selection has no bounds to aim at, so even a laser move must send no command.
        MoveToCorner({}, 1, 1, true);
        QVERIFY(driver->calls.isEmpty());
    }

    void laserToTheSelection()
    {
        RectShape* a = doc->Add(Rect(100, 80, 10, 5));
        RectShape* b = doc->Add(Rect(150, 60, 10, 5));
        // Bounds (90, 55) to (160, 85).
        MoveToCorner({a, b}, -1, 1, true);
        MoveToCorner({a, b}, 0, 0, true);
        // The target is a point of the selection's own bounds, not of the work area. Left and top
        // give (90, 85); the middle is (90 + 160) / 2 = 125 and (55 + 85) / 2 = 70.
        QCOMPARE(driver->calls, (QStringList{"JogXY 90 85 100 0 2", "JogXY 125 70 100 0 2"}));
        // Only the head moves, so there is nothing to undo and the shapes keep their places.
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(Centre(a), Point2(100, 80));
    }

    void ctrlTurnsTopIntoALaserMove()
    {
        RectShape* rect = doc->Add(Rect(100, 80, 10, 5));
        // With Ctrl held, the calls that pass false for the laser flag still move the laser and
        // leave the shape alone.
        held = Qt::ControlModifier;
        // The head keeps its own x along the top edge.
        driver->reportedPosition = AxisPosition(12, 34);
        MoveToEdge({rect}, 0, 1, false);
        // The top of the rectangle is 80 + 5 = 85, and x = 12 comes from the reported position.
        // The position has to be asked before the jog, which the order of the calls shows.
        QCOMPARE(driver->calls, (QStringList{"GetPosition", "JogXY 12 85 100 0 2"}));
        QVERIFY(!GetUndoStack()->CanUndo());

        // Without a position the selection's centre x.
        driver->calls.clear();
        // The position request is still sent but fails, so the reported (12, 34) must not be used.
        // x becomes 100, the middle of the rectangle.
        driver->positionResult = false;
        MoveToEdge({rect}, 0, 1, false);
        QCOMPARE(driver->calls, (QStringList{"GetPosition", "JogXY 100 85 100 0 2"}));

        // A side edge keeps the head's y.
        driver->calls.clear();
        driver->positionResult = true;
        // Ctrl is still held while the flag is true. The two do not cancel each other: it stays a
        // laser move, to the right edge 100 + 10 = 110 at the head's y of 34.
        MoveToEdge({rect}, 1, 0, true);
        QCOMPARE(driver->calls, (QStringList{"GetPosition", "JogXY 110 34 100 0 2"}));
        QCOMPARE(Centre(rect), Point2(100, 80));
    }

    void laserMoveWithoutDriver()
    {
        RectShape* rect = doc->Add(Rect(100, 80, 10, 5));
        // Dropping the events gathered while the shape was added leaves only those of the move for
        // the comparison.
        doc->events.Clear();
        // Taken away after the setup, so that the request runs into a missing protocol. cleanup()
        // sets the same null pointer again, which does no harm.
        SetCurrentProtocol(nullptr);
        MoveToEdge({rect}, 0, 1, true);
        // SetLaserPosition still announces the move.
        QCOMPARE(doc->events.types, QList<int>{LaserEvent_LaserPositionSet});
    }

    // --- lists ---

    void unlockedKeepTheirOrder()
    {
        RectShape* a = doc->Add(Rect(0, 0, 1, 1));
        RectShape* b = doc->Add(Rect(0, 0, 1, 1));
        RectShape* c = doc->Add(Rect(0, 0, 1, 1));
        Lock(b);
        // The result follows the order of the argument, not the order in which the shapes were
        // added. Code that depends on the shape picked last can rely on that.
        QCOMPARE(CollectUnlockedShapes({c, b, a}), (QList<Shape*>{c, a}));
    }

    void partition()
    {
        ArrayShape first;
        ArrayShape second;
        RectShape* a = doc->Add(Rect(0, 0, 1, 1));
        RectShape* b = doc->Add(Rect(0, 0, 1, 1));
        RectShape* c = doc->Add(Rect(0, 0, 1, 1));
        // The shapes point to arrays that live on this function's stack, while the shapes
        // themselves stay in the document until cleanup(). The pointers are therefore cleared at
        // the end.
        a->ownerArray = &first;
        b->ownerArray = &first;
        // All three start as true, so a flag that the function forgets to write shows up in the
        // first check.
        bool has = true, mixed = true, all = true;
        ArrayShape* owner = nullptr;

        // When every shape belongs to the same array, the list holds all of them and the owner is
        // that array.
        QCOMPARE(PartitionShapesByOwner({a, b}, has, mixed, all, owner), (QList<Shape*>{a, b}));
        QVERIFY(has && !mixed && all);
        QCOMPARE(owner, &first);

        // In a mixed selection the list holds only the free shapes, here c, although a and b have
        // an owner. The meaning of the list thus depends on the flags.
        QCOMPARE(PartitionShapesByOwner({a, c, b}, has, mixed, all, owner), QList<Shape*>{c});
        QVERIFY(has && mixed && !all);

        // Free shapes alone give an empty list, not the shapes themselves, and all flags are
        // false. The owner argument may be left out.
        QVERIFY(PartitionShapesByOwner({c}, has, mixed, all).isEmpty());
        QVERIFY(!has && !mixed && !all);

        // Sources of two arrays: nothing, every flag false.
        b->ownerArray = &second;
        // Set to true again, because the call before left them false and the check would otherwise
        // prove nothing.
        has = mixed = all = true;
        QVERIFY(PartitionShapesByOwner({a, c, b}, has, mixed, all, owner).isEmpty());
        QVERIFY(!has && !mixed && !all);

        SelectionState state;
        // With two different owners the state record counts both arrays, although the partition
        // above reports nothing for such a selection.
        ComputeSelectionState({a, b}, state);
        QVERIFY(!state.oneArray);
        QCOMPARE(state.arrayCount, 2);
        b->ownerArray = &first;
        ComputeSelectionState({a, b}, state);
        QVERIFY(state.oneArray);
        QCOMPARE(state.arrayCount, 1);
        // The free shape comes last here and ends the membership, even though two members of one
        // array precede it.
        ComputeSelectionState({a, b, c}, state);
        QVERIFY(!state.oneArray);
        // Both arrays are about to be destroyed with this function, so no shape in the document
        // may still point to them.
        a->ownerArray = b->ownerArray = nullptr;
    }

    // The membership flag is walked in selection order: the shape picked
    // last decides whether free shapes picked before count.
    void arrayMembershipFollowsTheOrder_data()
    {
        // The names in this text are looked up by arrayMembershipFollowsTheOrder, so a row can
        // only use a1, a2, b1 and f, separated by single spaces.
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("oneArray");
        QTest::addColumn<int>("arrays");
        // a1, a2 of one array, b1 of another, f free.
        QTest::newRow("members of one array") << "a1 a2" << true << 1;
        QTest::newRow("one member") << "a1" << true << 1;
        QTest::newRow("free shape last") << "a1 a2 f" << false << 1;
        // Compare this row with "free shape last": the same three shapes in another order turn the
        // flag from false to true. The array count is 1 in both, since it does not depend on the
        // order.
        QTest::newRow("free shape first") << "f a1 a2" << true << 1;
        QTest::newRow("free shape between") << "a1 f a2" << true << 1;
        // One member after a free shape is not enough, while two are, and a single member on its
        // own counts. Simplifying the rule to "the last shape has an owner" would break this row.
        QTest::newRow("free shape, one member") << "f a1" << false << 1;
        QTest::newRow("two arrays") << "a1 b1" << false << 2;
        QTest::newRow("two arrays, first again") << "a1 b1 a2" << false << 2;
        QTest::newRow("free shapes only") << "f" << false << 0;
    }

    void arrayMembershipFollowsTheOrder()
    {
        QFETCH(QString, order);
        QFETCH(bool, oneArray);
        QFETCH(int, arrays);
        ArrayShape first;
        ArrayShape second;
        QMap<QString, Shape*> shapes;
        // The shapes are created in a fixed order, whatever the row says, so only the order of the
        // selection can make a difference.
        for (const char* name : {"a1", "a2", "b1", "f"})
            shapes.insert(QString::fromLatin1(name), doc->Add(Rect(0, 0, 1, 1)));
        shapes["a1"]->ownerArray = &first;
        shapes["a2"]->ownerArray = &first;
        shapes["b1"]->ownerArray = &second;
        QList<Shape*> selection;
        for (const QString& name : order.split(QLatin1Char(' ')))
            selection.append(shapes.value(name));
        SelectionState state;
        ComputeSelectionState(selection, state);
        QCOMPARE(state.oneArray, oneArray);
        QCOMPARE(state.arrayCount, arrays);
        // The arrays end with this function but the shapes do not, so their owner pointers are
        // cleared first.
        for (Shape* shape : shapes)
            shape->ownerArray = nullptr;
    }

    void bitmapMask()
    {
        auto* bitmap = doc->Add(new KindShape(ShapeType_Bitmap));
        auto* mask = doc->Add(Rect(0, 0, 1, 1));
        auto* other = doc->Add(Rect(0, 0, 1, 1));
        QVERIFY(!SelectionHasBitmapMask({bitmap}));
        QVERIFY(!SelectionHasBitmapMask({bitmap, mask}));
        // From here on the rectangle is the bitmap's mask. Selecting the two together before this
        // line was not enough: the link counts, not the pair of kinds.
        mask->usedBy = bitmap;
        QVERIFY(SelectionHasBitmapMask({mask}));
        QVERIFY(SelectionHasBitmapMask({bitmap, mask}));
        QVERIFY(SelectionHasBitmapMask({mask, bitmap}));
        // The bitmap has a mask, but that mask is not selected and the other rectangle is
        // unrelated, so the answer is no.
        QVERIFY(!SelectionHasBitmapMask({other, bitmap}));
        // With this flag the bitmap counts by itself, even next to an unrelated shape.
        bitmap->SetFlag(Shape::UsesLink);
        QVERIFY(SelectionHasBitmapMask({bitmap}));
        QVERIFY(SelectionHasBitmapMask({other, bitmap}));
        QVERIFY(!SelectionHasBitmapMask({mask, other}));
        // Three shapes are refused although both the mask and the flagged bitmap are among them;
        // the positive cases have one or two shapes.
        QVERIFY(!SelectionHasBitmapMask({bitmap, mask, other}));
        mask->usedBy = nullptr;
    }

    void closedOutlines()
    {
        auto* group = doc->Add(new GroupShape);
        // An empty group has no open outline and no closed one either. "All" is therefore true and
        // "any" false, so the two must not be used in place of each other.
        QVERIFY(AllOutlinesClosed(group));
        QVERIFY(!AnyOutlineClosed(group));
        auto* inner = new GroupShape;
        group->AddChild(inner, true);
        // The square sits two levels deep, which shows that nested groups are searched and not
        // just direct children.
        inner->AddChild(MakeSquare(0, 0, 5), true);
        QVERIFY(AnyOutlineClosed(group));
        QVERIFY(AllOutlinesClosed(group));
        group->AddChild(Line(), true);
        QVERIFY(AnyOutlineClosed(group));
        QVERIFY(!AllOutlinesClosed(group));
        // A bitmap has no outline that could be closed, so unlike an empty group it does not pass
        // as closed.
        QVERIFY(!AllOutlinesClosed(doc->Add(new KindShape(ShapeType_Bitmap))));
    }

    // --- state ---

    void emptySelection()
    {
        SelectionState state;
        // The fields start opposite to what an empty selection gives, so the record must be fully
        // reset and cannot keep values from an earlier selection.
        state.any = state.straightLine = true;
        state.oneArray = false;
        ComputeSelectionState({}, state);
        QVERIFY(!state.any && !state.several && !state.two && !state.moreThanTwo);
        QVERIFY(!state.straightLine && !state.nearlyStraightCurve);
        QVERIFY(!state.anyLocked && !state.anyUnlocked && !state.anyBitmap);
        // Flags that begin with "all" hold for an empty selection, since no shape speaks against
        // them, while allBitmapsNotEmpty and noGroupOrBitmap are false. Code that acts on an "all"
        // flag has to look at "any" as well.
        QVERIFY(state.oneArray && state.allImmovable && state.allBitmaps && state.allFillable);
        QVERIFY(!state.allBitmapsNotEmpty && !state.noGroupOrBitmap);
        QCOMPARE(state.movableCount, 0);
        QCOMPARE(state.arrayCount, 0);
    }

    void counts()
    {
        const QList<Shape*> shapes{doc->Add(Rect(0, 0, 1, 1)), doc->Add(Rect(0, 0, 1, 1)),
                                   doc->Add(Rect(0, 0, 1, 1))};
        SelectionState state;
        // The same three shapes are cut to one, two and three. "several" starts at two, "two"
        // means exactly two, and "moreThanTwo" takes over at three, so two and moreThanTwo are
        // never true together here.
        ComputeSelectionState(shapes.mid(0, 1), state);
        QVERIFY(state.any && !state.several && !state.two);
        ComputeSelectionState(shapes.mid(0, 2), state);
        QVERIFY(state.several && state.two && !state.moreThanTwo);
        ComputeSelectionState(shapes, state);
        QVERIFY(state.several && !state.two && state.moreThanTwo);
        // Unlike the calls above, this one fills the shared record, which GetSelectionState then
        // returns.
        UpdateSelectionState(shapes);
        QVERIFY(GetSelectionState().moreThanTwo);
    }

    // A selection of tens of thousands of shapes (select all, an import)
    // comes to what the same rules give a small one.
    void bigSelection_data()
    {
        // Zero means no lines at all. With 1000 every thousandth shape, starting with the first,
        // is an open line instead of a square.
        QTest::addColumn<int>("linesEvery");
        QTest::addColumn<bool>("lockFirst");
        QTest::addColumn<bool>("rectLast");
        QTest::addColumn<bool>("arrayLast");
        QTest::addColumn<int>("movable");
        QTest::addColumn<bool>("openPath");
        QTest::addColumn<bool>("twoOpenPaths");
        QTest::addColumn<bool>("allFillable");
        QTest::addColumn<bool>("anyLocked");
        QTest::addColumn<bool>("unlockedPrimitive");
        QTest::addColumn<bool>("oneArray");
        QTest::addColumn<int>("arrays");
        const int n = kBig;
        QTest::newRow("closed paths")
            << 0 << false << false << false << n << false << false << true << false << false << false << 0;
        // 70 lines, the first locked: 69 open paths count.
        QTest::newRow("open paths, the first locked") << 1000 << true << false << false << n - 1 << true
                                                      << true << false << true << false << false << 0;
        // The rectangle adds one movable shape and is the only one in this table that counts as a
        // primitive; squares made as paths do not.
        QTest::newRow("a rectangle last")
            << 0 << false << true << false << n + 1 << false << false << true << false << true << false << 0;
        // Free shapes first, then two members of one array.
        QTest::newRow("an array's members last")
            << 0 << false << false << true << n + 2 << false << false << true << false << false << true << 1;
    }

    void bigSelection()
    {
        QFETCH(int, linesEvery);
        QFETCH(bool, lockFirst);
        QFETCH(bool, rectLast);
        QFETCH(bool, arrayLast);
        ArrayShape array;
        QList<Shape*> selection;
        // Room for the most that a row adds after the loop, two array members.
        selection.reserve(kBig + 2);
        for (int i = 0; i < kBig; ++i)
        {
            const bool line = linesEvery > 0 && i % linesEvery == 0;
            // The squares are laid out 300 to a row: shape 299 is at (299, 0) and shape 300 at (0,
            // 1).
            selection.append(doc->Add(line ? Line() : MakeSquare(float(i % 300), float(i / 300), 1)));
        }
        // The first shape is a line whenever linesEvery is above zero, so the locked shape is one
        // of the open paths. It drops out of the movable count, giving 70000 - 1 = 69999, but
        // still makes allFillable false.
        if (lockFirst)
            Lock(selection.first());
        if (rectLast)
            selection.append(doc->Add(Rect(0, 0, 1, 1)));
        if (arrayLast)
            for (int i = 0; i < 2; ++i)
            {
                selection.append(doc->Add(MakeSquare(0, 0, 1)));
                selection.last()->ownerArray = &array;
            }
        SelectionState state;
        ComputeSelectionState(selection, state);
        // QTEST compares with the column of that name, so no QFETCH is needed. The cast makes the
        // type match the int column.
        QTEST(int(state.movableCount), "movable");
        QTEST(state.openPath, "openPath");
        QTEST(state.twoOpenPaths, "twoOpenPaths");
        QTEST(state.allFillable, "allFillable");
        QTEST(state.anyLocked, "anyLocked");
        QTEST(state.unlockedPrimitive, "unlockedPrimitive");
        QTEST(state.oneArray, "oneArray");
        QTEST(int(state.arrayCount), "arrays");
        // These hold in every row, since the selection has unlocked paths and at most a rectangle,
        // never a group or a bitmap.
        QVERIFY(state.anyUnlocked && state.anyNonBitmap && !state.anyBitmap && !state.allBitmaps);
        QVERIFY(state.noGroupOrBitmap && !state.unlockedGroup && !state.allImmovable);
        QVERIFY(state.several && state.moreThanTwo);
        // The array is local while the shapes live on in the document, so the pointers to it are
        // removed before it is destroyed.
        for (Shape* shape : std::as_const(selection))
            shape->ownerArray = nullptr;
    }

    // A selection walked in blocks side by side comes to what one walk
    // gives: the deciding shape in the first or the last block, locked
    // shapes, a group, a path whose closed state is not known yet.
    void spreadStateIsOneWalks_data()
    {
        // The text is a small instruction for spreadStateIsOneWalks. It names the kind of shape
        // (line, group or rect) and the place (first, last, otherwise the middle); a leading
        // "locked" or "unknown" sets the condition. An empty text leaves all squares as they are.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("movable");
        QTest::addColumn<bool>("openPath");
        QTest::addColumn<bool>("twoOpenPaths");
        QTest::addColumn<bool>("allFillable");
        QTest::addColumn<bool>("anyLocked");
        QTest::addColumn<bool>("unlockedGroup");
        QTest::addColumn<bool>("unlockedPrimitive");
        QTest::addColumn<bool>("noGroupOrBitmap");
        const int n = kSpreadShapes;
        // The base row: every other row changes one or two shapes, so a flag that differs from
        // this line is due to those shapes alone.
        QTest::newRow("closed squares") << "" << n << false << false << true << false << false << false << true;
        QTest::newRow("an open line in the last block")
            << "line last" << n << true << false << false << false << false << false << true;
        QTest::newRow("an open line in the first block")
            << "line first" << n << true << false << false << false << false << false << true;
        QTest::newRow("open lines in the first and the last block")
            << "line first, line last" << n << true << true << false << false << false << false << true;
        // A locked line is not counted open, but is not fillable.
        QTest::newRow("a locked open line first")
            << "locked line first" << n - 1 << false << false << false << true << false << false << true;
        QTest::newRow("a group of squares in the last block")
            << "group last" << n << false << false << true << false << true << false << false;
        QTest::newRow("a locked group in the first block")
            << "locked group first" << n - 1 << false << false << true << true << false << false << false;
        QTest::newRow("a rectangle in the last block")
            << "rect last" << n << false << false << true << false << false << true << true;
        QTest::newRow("an open line whose state is not known, in the middle")
            << "unknown line middle" << n << true << false << false << false << false << false << true;
    }

    void spreadStateIsOneWalks()
    {
        QFETCH(QString, change);
        const int n = kSpreadShapes;
        QList<Shape*> selection;
        for (int i = 0; i < n; ++i)
            selection.append(doc->Add(MakeSquare(float(i % 30), float(i / 30), 1)));
        // With 300 shapes in blocks of 7, index 2 lies in the first block (0 to 6) and index 298
        // in the last, short one (294 to 299). The middle is 300 / 2 + 3 = 153, in the block from
        // 147 to 153. A result lost when blocks are joined shows up in one of these places.
        const qsizetype at = change.contains(QLatin1String("first")) ? 2
                             : change.contains(QLatin1String("last")) ? n - 2
                                                                      : n / 2 + 3;
        // Puts a newly made shape in place of the square at that index. The square stays in the
        // document but is no longer selected, so the count remains 300. The text has to name one
        // of the three kinds, or there is no shape to lock or select.
        auto put = [&](qsizetype index, const QString& what)
        {
            Shape* shape = nullptr;
            if (what.contains(QLatin1String("line")))
                shape = doc->Add(Line());
            else if (what.contains(QLatin1String("group")))
            {
                auto* group = doc->Add(new GroupShape);
                group->AddChild(MakeSquare(0, 0, 1), true);
                group->AddChild(MakeSquare(3, 0, 1), true);
                shape = group;
            }
            else if (what.contains(QLatin1String("rect")))
                shape = doc->Add(Rect(0, 0, 1, 1));
            if (what.startsWith(QLatin1String("locked")))
                Lock(shape);
            selection[index] = shape;
        };
        // The only row with a comma has an open line at each end. Two open paths found in
        // different blocks must add up to twoOpenPaths, which neither block can see by itself.
        if (change.contains(QLatin1String(", ")))
        {
            put(2, QStringLiteral("line"));
            put(n - 2, QStringLiteral("line"));
        }
        else if (!change.isEmpty())
            put(at, change);
        // A window has asked the closed states before, but for the unknown one.
        for (Shape* shape : std::as_const(selection))
            if (!(change.startsWith(QLatin1String("unknown")) && shape == selection[at]))
                shape->IsClosed();

        // The spread walk goes first, while the closed state of the "unknown" line has not been
        // asked yet. In the other order the plain walk could settle it, and the blocks would never
        // meet an unknown state.
        for (const bool spread : {true, false})
        {
            // Blocks of 7: several blocks, more than there are threads.
            if (spread)
                SetSpreadSelection(1, 7);
            SelectionState state;
            ComputeSelectionState(selection, state);
            // The limits are global, so they are put back before the first comparison. A failing
            // QTEST leaves the function at once, and later tests would otherwise run with blocks
            // of 7.
            SetSpreadSelection(kSpreadSelectionFrom, kSelectionBlockShapes);
            QTEST(int(state.movableCount), "movable");
            QTEST(state.openPath, "openPath");
            QTEST(state.twoOpenPaths, "twoOpenPaths");
            QTEST(state.allFillable, "allFillable");
            QTEST(state.anyLocked, "anyLocked");
            QTEST(state.unlockedGroup, "unlockedGroup");
            QTEST(state.unlockedPrimitive, "unlockedPrimitive");
            QTEST(state.noGroupOrBitmap, "noGroupOrBitmap");
            // No shape here has an owner array, so oneArray must be false in both walks, unlike
            // for an empty selection.
            QVERIFY(state.anyUnlocked && !state.anyBitmap && state.anyNonBitmap && !state.oneArray);
        }
    }

    void straightLine()
    {
        PathShape* line = doc->Add(Line());
        RectShape* rect = doc->Add(Rect(0, 0, 1, 1));
        SelectionState state;
        // A single open path of one straight segment is the only case here that counts. Another
        // shape beside it or a third point in the path turns the flag off.
        ComputeSelectionState({line}, state);
        QVERIFY(state.straightLine && !state.nearlyStraightCurve);
        ComputeSelectionState({line, rect}, state);
        QVERIFY(!state.straightLine);
        PathShape* polyline = doc->Add(MakePolyline({Point2(0, 0), Point2(1, 0), Point2(2, 1)}, false));
        ComputeSelectionState({polyline}, state);
        QVERIFY(!state.straightLine);
    }

    void nearlyStraightCurve_data()
    {
        QTest::addColumn<Point2>("outHandle");
        // The handles are given in the path's own coordinates, before the scale is applied.
        QTest::addColumn<Point2>("inHandle");
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("nearly");
        // Both handles at height h bulge the curve by 3h/4 at t = 0.5.
        QTest::newRow("bulge 0.3 mm") << Point2(3, 0.4f) << Point2(7, 0.4f) << 1.0f << false;
        QTest::newRow("bulge 0.2 mm") << Point2(3, 0.8f / 3) << Point2(7, 0.8f / 3) << 1.0f << true;
        // Handles on the chord draw a straight line, yet the segment is still a curve by type. It
        // counts as nearly straight, never as straightLine.
        QTest::newRow("drawn straight") << Point2(3, 0) << Point2(7, 0) << 1.0f << true;
        // With the start handle on its point only the other one bulges the curve. Its height is
        // 3(1 - t)t² x 0.4, at most about 0.18 mm at t = 2/3, so it stays under the limit that 0.2
        // mm still passes.
        QTest::newRow("start handle on the start point") << Point2(0, 0) << Point2(7, 0.4f) << 1.0f << true;
        // The start handle points away from the chord; the curve hugs it.
        QTest::newRow("handle across the chord") << Point2(0.5f, 0.3f) << Point2(7, -0.1f) << 1.0f << true;
        // The same handles as in the 0.2 mm row, but doubled in size the bulge is 0.4 mm.
        // Measuring before the transform would wrongly accept it.
        QTest::newRow("world size counts") << Point2(3, 0.8f / 3) << Point2(7, 0.8f / 3) << 2.0f << false;
    }

    void nearlyStraightCurve()
    {
        QFETCH(Point2, outHandle);
        QFETCH(Point2, inHandle);
        QFETCH(float, scale);
        QFETCH(bool, nearly);
        PathShape* curve = doc->Add(Cubic(outHandle, inHandle));
        curve->SetTransform(XForm::FromScale(scale));
        SelectionState state;
        ComputeSelectionState({curve}, state);
        QCOMPARE(state.nearlyStraightCurve, nearly);
        QVERIFY(!state.straightLine);
        // As with straightLine, a second shape in the selection turns the flag off, even if that
        // shape is itself a line.
        ComputeSelectionState({curve, doc->Add(Line())}, state);
        QVERIFY(!state.nearlyStraightCurve);
    }

    void locksAndKinds()
    {
        RectShape* locked = doc->Add(Rect(0, 0, 1, 1));
        Lock(locked);
        auto* text = doc->Add(new LinkUser(ShapeType_Text));
        // The text is not locked but linked, and that alone keeps it from being moved. This is how
        // allImmovable and anyUnlocked can both be true with a movable count of 0.
        text->SetFlag(Shape::UsesLink);
        SelectionState state;
        ComputeSelectionState({locked, text}, state);
        QVERIFY(state.allImmovable && state.anyLocked && state.anyUnlocked);
        QCOMPARE(state.movableCount, 0);

        RectShape* free = doc->Add(Rect(0, 0, 1, 1));
        // One free shape is enough to end allImmovable, while the count covers just that shape and
        // not the locked or linked ones. A text does not count as a group or bitmap.
        ComputeSelectionState({locked, text, free}, state);
        QVERIFY(!state.allImmovable);
        QCOMPARE(state.movableCount, 1);
        QVERIFY(state.unlockedPrimitive);
        QVERIFY(state.noGroupOrBitmap);

        // A locked rectangle is no unlocked primitive; paths never are.
        ComputeSelectionState({locked, doc->Add(Line())}, state);
        QVERIFY(!state.unlockedPrimitive);

        auto* group = doc->Add(new GroupShape);
        // The group makes noGroupOrBitmap false whether or not it is locked, while unlockedGroup
        // depends on the lock, as the next call shows.
        ComputeSelectionState({free, group}, state);
        QVERIFY(state.unlockedGroup && !state.noGroupOrBitmap);
        Lock(group);
        ComputeSelectionState({group}, state);
        QVERIFY(!state.unlockedGroup);
    }

    void bitmaps()
    {
        auto* a = doc->Add(new KindShape(ShapeType_Bitmap));
        auto* b = doc->Add(new KindShape(ShapeType_Bitmap));
        SelectionState state;
        ComputeSelectionState({a, b}, state);
        QVERIFY(state.anyBitmap && state.allBitmaps && !state.anyNonBitmap);
        QVERIFY(state.allBitmapsNotEmpty && state.allBitmapsNotEmpty2 && state.allBitmapsNotEmpty3);
        QVERIFY(!state.noGroupOrBitmap);
        // One rectangle among the bitmaps clears the "all" flags but not anyBitmap, so code meant
        // for bitmaps only must not rely on anyBitmap.
        ComputeSelectionState({a, doc->Add(Rect(0, 0, 1, 1))}, state);
        QVERIFY(state.anyBitmap && !state.allBitmaps && state.anyNonBitmap);
        QVERIFY(!state.allBitmapsNotEmpty && !state.allBitmapsNotEmpty3);
    }

    void openPaths()
    {
        PathShape* a = doc->Add(Line());
        PathShape* b = doc->Add(Line());
        PathShape* square = doc->Add(MakeSquare(0, 0, 5));
        SelectionState state;
        ComputeSelectionState({a, b}, state);
        QVERIFY(state.twoOpenPaths && state.openPath);
        Lock(b);
        // The locked line no longer counts as an open path, so one of the two is left: openPath
        // stays true and twoOpenPaths does not.
        ComputeSelectionState({a, b, square}, state);
        QVERIFY(!state.twoOpenPaths && state.openPath);
        // With only the locked line and a closed square there is no open path to work on, yet
        // allFillable is still false. The lock hides the line from the open path count but does
        // not close its outline.
        ComputeSelectionState({b, square}, state);
        QVERIFY(!state.openPath);
        QVERIFY(!state.allFillable);
        ComputeSelectionState({square}, state);
        QVERIFY(state.allFillable);
    }

    void pairs()
    {
        RectShape* r1 = doc->Add(Rect(0, 0, 1, 1));
        RectShape* r2 = doc->Add(Rect(5, 0, 1, 1));
        auto* bitmap = doc->Add(new KindShape(ShapeType_Bitmap));
        auto* text = doc->Add(new LinkUser(ShapeType_Text));
        PathShape* carrier = doc->Add(Line());
        auto* group = doc->Add(new GroupShape);
        SelectionState state;

        // twoClosed looks at both shapes, twoLastOutlined and lastClosed at the one picked last.
        // singleClosed is for a selection of exactly one shape and so is false here.
        ComputeSelectionState({r1, r2}, state);
        QVERIFY(state.twoClosed && state.twoLastOutlined && state.lastClosed);
        QVERIFY(!state.singleClosed);
        ComputeSelectionState({r1, bitmap}, state);
        QVERIFY(!state.twoClosed && !state.twoLastOutlined && !state.lastClosed);
        // An empty group counts as closed.
        ComputeSelectionState({group, r1}, state);
        QVERIFY(state.twoClosed);
        // An open line has an outline but is not closed, which is what separates twoLastOutlined
        // from lastClosed. The bitmap above fails both.
        ComputeSelectionState({r1, carrier}, state);
        QVERIFY(!state.twoClosed && state.twoLastOutlined && !state.lastClosed);

        ComputeSelectionState({text, carrier}, state);
        QVERIFY(state.textAndCarrier);
        // The text and its carrier are recognised in either order, unlike the flags that go by the
        // last shape.
        ComputeSelectionState({carrier, text}, state);
        QVERIFY(state.textAndCarrier);
        ComputeSelectionState({text, group}, state);
        QVERIFY(!state.textAndCarrier);
        ComputeSelectionState({text, bitmap}, state);
        QVERIFY(!state.textAndCarrier);
        // A path that is already marked as used by a link can no longer be offered as a carrier,
        // although nothing else about it has changed.
        carrier->SetFlag(Shape::UsedByLink);
        ComputeSelectionState({text, carrier}, state);
        QVERIFY(!state.textAndCarrier);

        ComputeSelectionState({r1}, state);
        QVERIFY(state.singleClosed);
        // The empty group passed as closed in a pair, but on its own it is not a singleClosed
        // shape.
        ComputeSelectionState({group}, state);
        QVERIFY(!state.singleClosed);
        ComputeSelectionState({carrier}, state);
        QVERIFY(!state.singleClosed);
        // Only the last shape decides lastClosed: the open line in the third place does not
        // matter, nor does the number of shapes or r2 being listed twice.
        ComputeSelectionState({r1, r2, carrier, r2}, state);
        QVERIFY(state.lastClosed);
    }
};

// Unlike the profile tests, these run with a full GUI application, so Qt needs a platform plugin
// to start them.
QTEST_MAIN(TestSelectionPlacement)
#include "tst_selectionplacement.moc"
