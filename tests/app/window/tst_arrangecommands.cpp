// The window's arrange commands with the device's mirrored axes: which edge
// "left" and "top" mean, the sense of the quarter turns, flips with locked
// shapes, mirroring across a line and grouping; the undo entries each
// leaves.

#include "CoreGui/foundation/AppGlobals.h"

#include "app/edit/EditCommands.h"

#include "support/EditCommandFixtures.h"

#include <QtTest>

#include <cmath>

namespace
{
// Lower-left corners of squares, as (x, y, size, locked).
struct SquareSpec
{
    // The rows below fill these fields by position, so {30, 5, 20} is a square of size 20 at (30,
    // 5) that stays unlocked. Reordering the fields would change the meaning of every row that
    // uses them.
    float x = 0.0f;
    float y = 0.0f;
    float size = 10.0f;
    bool locked = false;
};

// Maps the start vertex of the first primitive through the shape's world transform, so the result
// holds whether a command changed the vertices or the transform. The path must have at least one
// primitive.
Point2 FirstVertex(PathShape* path)
{
    return path->GetWorldTransform().Map(path->Vertex(path->Prim(0).start).Pos());
}

// Compares each axis on its own with a strict limit, which absorbs the float rounding left by
// turns and reflections.
bool Near(const Point2& a, const Point2& b, float e = 1e-3f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e;
}

QString PointText(const Point2& p)
{
    return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y);
}
} // namespace

// QTest carries column values in a QVariant, so the type has to be known to the meta-type system
// before QList<SquareSpec> can be a column. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(SquareSpec)

class TestArrangeCommands : public QObject
{
    Q_OBJECT

private slots:
    // The selection is the squares in order; the last one (or a single
    // locked one) is the reference.
    void align_data()
    {
        QTest::addColumn<QList<SquareSpec>>("squares");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QList<Point2>>("corners"); // lower-left corners afterwards
        QTest::addColumn<QStringList>("entries");

        // The first square covers x 0 to 10 and y 0 to 10, the second x 30 to 50 and y 5 to 25.
        // The second is the reference, so its corner stays at (30, 5) in every row that uses this
        // pair.
        const QList<SquareSpec> apart{{0, 0, 10}, {30, 5, 20}};
        QTest::newRow("left") << apart << false << false << "on_actionAlign_Left_triggered"
                              << QList<Point2>{Point2(30, 0), Point2(30, 5)} << QStringList{"Align lefts"};
        // The reference's right edge is at 50, so the square of size 10 ends up at x = 50 - 10 =
        // 40.
        QTest::newRow("left with MirrorX matches the right edges")
            << apart << true << false << "on_actionAlign_Left_triggered"
            << QList<Point2>{Point2(40, 0), Point2(30, 5)} << QStringList{"Align lefts"};
        QTest::newRow("right with MirrorX matches the left edges")
            << apart << true << false << "on_actionAlign_Right_triggered"
            << QList<Point2>{Point2(30, 0), Point2(30, 5)} << QStringList{"Align rights"};
        // The reference's top is 5 + 20 = 25, which puts the small square at y = 25 - 10 = 15. Top
        // and bottom are recorded as a plain move, while left and right have entries of their own.
        QTest::newRow("top matches the larger y")
            << apart << false << false << "on_actionAlign_Top_triggered"
            << QList<Point2>{Point2(0, 15), Point2(30, 5)} << QStringList{"Move selection"};
        QTest::newRow("top with MirrorY matches the smaller y")
            << apart << false << true << "on_actionAlign_Top_triggered"
            << QList<Point2>{Point2(0, 5), Point2(30, 5)} << QStringList{"Move selection"};
        // MirrorX swaps only the horizontal edges: the bottoms still meet at the smaller y, 5.
        QTest::newRow("bottom with MirrorX alone is the plain bottom")
            << apart << true << false << "on_actionAlign_Bottom_triggered"
            << QList<Point2>{Point2(0, 5), Point2(30, 5)} << QStringList{"Move selection"};
        // Both tops are at 10 (0 + 10 and -10 + 20), so there is no distance to move and the undo
        // stack stays empty.
        QTest::newRow("tops already equal record nothing")
            << QList<SquareSpec>{{0, 0, 10}, {30, -10, 20}} << false << false
            << "on_actionAlign_Top_triggered" << QList<Point2>{Point2(0, 0), Point2(30, -10)}
            << QStringList();
        // Unlike the top command, the left command leaves an entry even when no shape changes
        // place.
        QTest::newRow("lefts already equal record an entry")
            << QList<SquareSpec>{{0, 0, 10}, {0, 30, 10}} << false << false << "on_actionAlign_Left_triggered"
            << QList<Point2>{Point2(0, 0), Point2(0, 30)} << QStringList{"Align lefts"};
        // The lock outweighs the selection order: the second square, though selected last, moves
        // to x = 0 and keeps its y of 5.
        QTest::newRow("one locked shape is the reference, first or last")
            << QList<SquareSpec>{{0, 0, 10, true}, {30, 5, 20}} << false << false
            << "on_actionAlign_Left_triggered" << QList<Point2>{Point2(0, 0), Point2(0, 5)}
            << QStringList{"Align lefts"};
        QTest::newRow("one locked shape selected last is the reference too")
            << QList<SquareSpec>{{0, 0, 10}, {30, 5, 20, true}} << false << false
            << "on_actionAlign_Left_triggered" << QList<Point2>{Point2(30, 0), Point2(30, 5)}
            << QStringList{"Align lefts"};
        // The reference's centre is (40, 15), so the small square's corner goes to (40 - 5, 15 -
        // 5) = (35, 10).
        QTest::newRow("centres") << apart << false << false << "on_actionAlign_Centers_triggered"
                                 << QList<Point2>{Point2(35, 10), Point2(30, 5)}
                                 << QStringList{"Align centers"};
        QTest::newRow("vertical centres align x")
            << apart << false << false << "on_actionAlign_Vertical_Centers_triggered"
            << QList<Point2>{Point2(35, 0), Point2(30, 5)} << QStringList{"Align vertical centers"};
        // The bounds of both squares run from x = 0 to 40, so the flip axis is x = 20 and the free
        // square lands at 30, right on top of the locked one. Without the locked square in the
        // bounds it would flip in place.
        QTest::newRow("flip horizontal with a locked shape flips the others about all")
            << QList<SquareSpec>{{0, 0, 10}, {30, 0, 10, true}} << false << false
            << "on_actionFlip_Horizontal_triggered" << QList<Point2>{Point2(30, 0), Point2(30, 0)}
            << QStringList{"Scale Selection"};
        // The axis is y = 20, the middle of 0 to 40, so the two squares change places even though
        // MirrorY is set.
        QTest::newRow("flip vertical is not mirrored by the device")
            << QList<SquareSpec>{{0, 0, 10}, {0, 30, 10}} << false << true
            << "on_actionFlip_Vertical_triggered" << QList<Point2>{Point2(0, 30), Point2(0, 0)}
            << QStringList{"Scale Selection"};
        QTest::newRow("group with one locked shape does nothing")
            << QList<SquareSpec>{{0, 0, 10}, {30, 0, 10, true}} << false << false
            << "on_actionGroup_triggered" << QList<Point2>{Point2(0, 0), Point2(30, 0)} << QStringList();
        QTest::newRow("group of two")
            << apart << false << false << "on_actionGroup_triggered"
            << QList<Point2>{Point2(0, 0), Point2(30, 5)} << QStringList{"Group shapes"};
        QTest::newRow("push to back")
            << apart << false << false << "on_actionPush_to_back_triggered"
            << QList<Point2>{Point2(0, 0), Point2(30, 5)} << QStringList{"Move selection back"};
    }

    void align()
    {
        QFETCH(QList<SquareSpec>, squares);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QString, slot);
        QFETCH(QList<Point2>, corners);
        QFETCH(QStringList, entries);

        EditRig rig;
        rig.UseDevice(mirrorX, mirrorY);
        QCOMPARE(GetAppPrefs()->DeviceMirrorX, mirrorX);
        QList<Shape*> shapes;
        for (const SquareSpec& s : squares)
            shapes.append(rig.Square(s.x, s.y, s.size, s.locked));
        rig.Select(shapes);
        // Drops anything the set-up recorded, so that the comparison below sees only what the
        // command adds.
        GetUndoStack()->Clear();
        // The slot is looked up by its bare name at run time, so a misspelt or renamed slot fails
        // here and not at compile time. Caller and receiver share a thread, so the call is direct
        // and the command has finished when it returns.
        QVERIFY(QMetaObject::invokeMethod(&rig.window->editCommands(), slot.toLatin1().constData()));
        QCOMPARE(EditRig::Entries(), entries);
        for (int i = 0; i < shapes.size(); ++i)
        {
            const Rect2 box = shapes.at(i)->GetBounds();
            QVERIFY2(Near(Point2(box.x, box.y), corners.at(i)),
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(PointText(Point2(box.x, box.y)))));
        }
        rig.Select({});
    }

    // The rotate step turns clockwise (y up) for a positive angle: a point
    // p about c by a goes to c + (dx cos a + dy sin a, dy cos a - dx sin a).
    void quarterTurnsAndTheMirrors_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<bool>("clockwise");
        // One mirrored axis reverses the sense of a turn and two cancel out, so the sign flips
        // exactly when one of the two flags is set.
        QTest::addColumn<double>("angle"); // what reaches the rotate step
        QTest::newRow("clockwise") << false << false << true << M_PI / 2;
        QTest::newRow("clockwise, MirrorX") << true << false << true << -M_PI / 2;
        QTest::newRow("clockwise, MirrorY") << false << true << true << -M_PI / 2;
        QTest::newRow("clockwise, both") << true << true << true << M_PI / 2;
        QTest::newRow("counter-clockwise") << false << false << false << -M_PI / 2;
        QTest::newRow("counter-clockwise, MirrorX") << true << false << false << M_PI / 2;
    }

    void quarterTurnsAndTheMirrors()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(bool, clockwise);
        QFETCH(double, angle);

        EditRig rig;
        rig.UseDevice(mirrorX, mirrorY);
        PathShape* line = rig.Line(Point2(0, 0), Point2(10, 0));
        // The locked square covers x 20 to 30 and y -5 to 5. It widens the joint bounds to x 0 to
        // 30 and so shifts the pivot, although it does not turn itself.
        PathShape* locked = rig.Square(20, -5, 10, true);
        rig.Select({line, locked});
        if (clockwise)
            rig.window->editCommands().on_actionRotate_90_Clockwise_triggered();
        else
            rig.window->editCommands().on_actionRotate_90_Counter_Clockwise_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Rotate Selection"});
        // About the centre of both shapes' bounds: (15, 0).
        const Point2 c(15, 0);
        const double dx = 0.0 - c.x;
        const double dy = 0.0 - c.y;
        // With dx = -15 and dy = 0, an angle of +90 degrees sends the line's start to (15, 15) and
        // -90 degrees to (15, -15), so a turn the wrong way cannot pass.
        const Point2 want(float(c.x + dx * std::cos(angle) + dy * std::sin(angle)),
                          float(c.y + dy * std::cos(angle) - dx * std::sin(angle)));
        QVERIFY2(Near(FirstVertex(line), want), qPrintable(PointText(FirstVertex(line))));
        // The locked square stayed.
        const Rect2 box = locked->GetBounds();
        QVERIFY(Near(Point2(box.x, box.y), Point2(20, -5)));
        rig.Select({});
    }

    // A Bezier from (0, 0) to (100, 0) with both handles `h` above its chord
    // bulges 0.75 h at its middle.
    void mirrorAcrossLine_data()
    {
        QTest::addColumn<double>("bulge"); // at the middle, mm
        QTest::addColumn<bool>("lineLocked");
        QTest::addColumn<bool>("mirrors");
        QTest::newRow("straight line") << 0.0 << false << true;
        QTest::newRow("locked straight line") << 0.0 << true << true;
        // This row and the next enclose the limit: a curve that bulges 0.2 still counts as a
        // straight mirror line, one that bulges 0.3 does not.
        QTest::newRow("bulging 0.2 mm") << 0.2 << false << true;
        QTest::newRow("bulging 0.3 mm") << 0.3 << false << false;
    }

    void mirrorAcrossLine()
    {
        QFETCH(double, bulge);
        QFETCH(bool, lineLocked);
        QFETCH(bool, mirrors);

        EditRig rig;
        PathShape* square = rig.Square(10, 5, 10);
        auto* path = new PathShape();
        // Inverts the 0.75 h relation: a bulge of 0.3 needs handles 0.4 above the chord.
        const float h = float(bulge / 0.75);
        // The second point is the handle leaving the vertex and the third the one arriving. The
        // unused handle at each end lies on its vertex.
        path->verts.Append(PathVertex(Point2(0, 0), Point2(33, h), Point2(0, 0)));
        path->verts.Append(PathVertex(Point2(100, 0), Point2(100, 0), Point2(67, h)));
        path->prims.Append(PathPrim(bulge > 0 ? PrimType_Bezier : PrimType_Line, 0, 1));
        rig.Add(path, lineLocked);
        // The curve's own middle, by de Casteljau in double.
        if (bulge > 0)
        {
            // At t = 0.5 the cubic weights are 1/8, 3/8, 3/8 and 1/8. Both end points have y = 0,
            // so only the handles contribute.
            const double mid = 0.125 * 0 + 0.375 * h + 0.375 * h + 0.125 * 0;
            QVERIFY(std::fabs(mid - bulge) < 1e-4);
        }
        rig.Select({square, path});
        rig.window->editCommands().on_actionMirror_Across_Line_triggered();
        // The mirror step adds mirrored copies beside the shapes.
        const QList<Shape*> top = rig.TopLevel();
        QVERIFY(Near(Point2(square->GetBounds().x, square->GetBounds().y), Point2(10, 5)));
        if (mirrors)
        {
            QCOMPARE(EditRig::Entries(), QStringList{"Mirror Selection"});
            // The square, the line and one copy: the line is not copied, and the copy comes last
            // in the list.
            QCOMPARE(top.size(), 3);
            // The mirror line is y = 0, so the square's span of 5 to 15 becomes -15 to -5 and x
            // stays the same.
            const Rect2 box = top.last()->GetBounds();
            QVERIFY2(Near(Point2(box.x, box.y), Point2(10, -15)),
                     qPrintable(PointText(Point2(box.x, box.y))));
            GetUndoStack()->Undo();
            QCOMPARE(rig.TopLevel().size(), 2);
        }
        else
        {
            // A refused command leaves neither a copy nor an undo entry.
            QCOMPARE(EditRig::EntryCount(), 0);
            QCOMPARE(top.size(), 2);
        }
        rig.Select({});
    }

    void mirrorAcrossASlantedLine()
    {
        EditRig rig;
        // Reflecting across y = x swaps the coordinates: x 0 to 2 and y 10 to 12 become x 10 to 12
        // and y 0 to 2, so the lower-left corner stays the lower-left one.
        PathShape* square = rig.Square(0, 10, 2);
        PathShape* line = rig.Line(Point2(0, 0), Point2(10, 10));
        rig.Select({square, line});
        rig.window->editCommands().on_actionMirror_Across_Line_triggered();
        // Across y = x the corner (0, 10) goes to (10, 0).
        QCOMPARE(rig.TopLevel().size(), 3);
        const Rect2 box = rig.TopLevel().last()->GetBounds();
        QVERIFY2(Near(Point2(box.x, box.y), Point2(10, 0)), qPrintable(PointText(Point2(box.x, box.y))));
        rig.Select({});
    }

    void ungroupTakesOnlyUnlockedGroups()
    {
        EditRig rig;
        GroupShape* free = rig.Group({rig.Square(0, 0, 10), rig.Square(20, 0, 10)});
        GroupShape* locked = rig.Group({rig.Square(0, 30, 10), rig.Square(20, 30, 10)});
        locked->SetFlag(Shape::Locked, true);
        rig.Select({free, locked});
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionUngroup_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Ungroup shapes"});
        // The two squares released from the free group plus the locked group, which stays whole.
        QCOMPARE(rig.TopLevel().size(), 3);
        QVERIFY(rig.TopLevel().contains(locked));
        rig.Select({});
    }

    void moveToLaserPositionWithoutDriver()
    {
        EditRig rig;
        // The expected target is the middle of this area, (400 / 2, 300 / 2).
        GetAppGlobals().workspace.activeSize = Point2(400, 300);
        PathShape* square = rig.Square(10, 10, 20);
        rig.Select({square});
        // The anchor chooses which point of the selection is put on the target. With the top left
        // corner the square moves by (190, 120); another anchor would give another offset.
        rig.window->anchorWidget->SetOrigin(ALIGN_H_Left, ALIGN_V_Top);
        rig.window->editCommands().on_actionMove_to_Laser_Position_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Move selection"});
        // The upper-left corner (10, 30) lands on the centre (200, 150).
        const Rect2 box = square->GetBounds();
        QVERIFY2(Near(Point2(box.x, box.Top()), Point2(200, 150)),
                 qPrintable(PointText(Point2(box.x, box.Top()))));
        rig.Select({});
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
QTEST_MAIN(TestArrangeCommands)
#include "tst_arrangecommands.moc"
