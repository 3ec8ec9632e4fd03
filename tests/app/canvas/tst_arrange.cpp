// The arrange operations: which shape is the reference, which move, and
// which undo entries they leave; same size, moving together, breaking
// apart, and the crop-path test.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/ArrangeOperations.h"
#include "support/CanvasFixtures.h"
#include "support/DocumentFixture.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Squares by their lower-left corners and sides, locked where asked.
struct Layout
{
    // Lower-left corner and size in millimetre-like document units; the selection handed to the
    // operation keeps this order, which matters because the last entry is often the reference.
    QList<Rect2> boxes;
    // Parallel to boxes: entry i tells whether box i is locked, so both lists need the same
    // length.
    QList<bool> locked;
};

using Operation = std::function<void(const QList<Shape*>&)>;

// Compares corner and size separately, each within an absolute tolerance that does not grow with
// the coordinates. At large coordinates, where neighbouring floats lie further apart than the
// tolerance, this amounts to asking for equality.
bool RectNear(const Rect2& a, const Rect2& b)
{
    const float e = 1e-3f;
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.width - b.width) < e &&
           std::fabs(a.height - b.height) < e;
}

// The operations of a big selection, and what each should leave, worked out
// here from the rules of each operation on the boxes as they were.
enum class Op
{
    // The first six values index the names array in Expected through int(op), so their order has
    // to match that array: Lefts is 0 and HorizontalCentres is 5. The later values carry no such
    // tie.
    Lefts,
    Rights,
    Bottoms,
    Tops,
    VerticalCentres,
    HorizontalCentres,
    Centres,
    SpreadX,
    SpacedY,
    Width,
    HeightProportional,
    TogetherX,
    TogetherY,
};

// The low edge along an axis: 0 is x, anything else is y. Together with Extent it lets Expected
// state each rule once for both directions.
float Lo(const Rect2& b, int axis)
{
    return axis == 0 ? b.x : b.y;
}

float Extent(const Rect2& b, int axis)
{
    return axis == 0 ? b.width : b.height;
}

// Takes the box by value, so the caller's original stays as it was and only the returned copy is
// shifted.
Rect2 Moved(Rect2 b, float offset, int axis)
{
    (axis == 0 ? b.x : b.y) += offset;
    return b;
}

// The boxes after `op`, and the one undo entry it leaves.
QList<Rect2> Expected(Op op, const QList<Rect2>& boxes, const QList<bool>& locked, QString& entry)
{
    const int n = int(boxes.size());
    // Every rule reads from boxes and writes to out. Reading a position back from out would let
    // one shape's move influence the next one's.
    QList<Rect2> out = boxes;
    // The align list: the unlocked shapes, and a single locked one last.
    QList<int> align;
    QList<int> lockedAt;
    // Splits the indices into unlocked and locked, each in selection order. The order is kept
    // because the last index of the align list becomes the reference.
    for (int i = 0; i < n; ++i)
        (locked[i] ? lockedAt : align).append(i);
    // A single locked shape becomes the reference wherever it stands in the selection. With two or
    // more, none of them is added, and the last unlocked shape is the reference: with 3 and 58 of
    // 60 locked, it is 59.
    if (lockedAt.size() == 1)
        align.append(lockedAt.first());
    // The arrange list with a locked first (when asked) and last shape kept.
    auto arrange = [&](bool keepFirst)
    {
        QList<int> list;
        // Locked shapes in the middle of the selection are left out altogether; only the first and
        // the last index can enter while locked. The caller passes false where the first shape
        // gets no such exception.
        if (keepFirst && locked[0])
            list.append(0);
        for (int i = 0; i < n; ++i)
            if (!locked[i])
                list.append(i);
        if (locked[n - 1])
            list.append(n - 1);
        return list;
    };
    // Counts recorded steps rather than shifted boxes, because the name of the undo entry depends
    // on how many steps the operation made.
    int steps = 0;
    auto move = [&](int i, float offset, int axis)
    {
        // Counted before the lock is looked at: a locked shape in the list still makes a step
        // although its box stays where it is.
        ++steps;
        if (!locked[i])
            out[i] = Moved(out[i], offset, axis);
    };
    // The align list must not be empty here. That holds for the lock patterns used, as they leave
    // most of the shapes unlocked.
    const Rect2 r = boxes[align.last()];
    switch (op)
    {
    case Op::Lefts:
    case Op::Rights:
    case Op::VerticalCentres:
    case Op::Bottoms:
    case Op::Tops:
    case Op::HorizontalCentres:
    {
        // Vertical centres share a vertical line, so they are matched along x, and horizontal
        // centres along y. The names read the other way round from the axis they move on.
        const int axis = op == Op::Lefts || op == Op::Rights || op == Op::VerticalCentres ? 0 : 1;
        // 0 matches the low edges, 2 the high edges and 1 the middles, the same numbers the tests
        // pass to AlignShapesHorizontal and AlignShapesVertical.
        const int mode = op == Op::Lefts || op == Op::Bottoms ? 0 : op == Op::Rights || op == Op::Tops ? 2 : 1;
        for (int i : align)
        {
            const Rect2& b = boxes[i];
            float offset = 0.0f;
            // Each offset is the reference's edge or middle minus the shape's own. For high edges,
            // a reference from 30 to 50 and a shape from 0 to 10 give 50 - 10 = 40.
            if (mode == 0)
                offset = Lo(r, axis) - Lo(b, axis);
            else if (mode == 2)
                offset = (Lo(r, axis) + Extent(r, axis)) - (Lo(b, axis) + Extent(b, axis));
            else
                offset = (Lo(r, axis) + Extent(r, axis) * 0.5f) - (Lo(b, axis) + Extent(b, axis) * 0.5f);
            // Along x a zero offset still counts as a step, so the reference counts too; along y
            // it is skipped. This is why aligning lefts that already agree leaves an entry while
            // aligning such bottoms leaves none.
            if (axis == 0 || offset != 0.0f)
                move(i, offset, axis);
        }
        const char* names[] = {"Align lefts",  "Align rights", "Align bottoms", "Align tops",
                               "Align vertical centers", "Align horizontal centers"};
        // A lone step goes by its own name instead of the operation's. Along y that happens when
        // just one shape is off the reference.
        entry = steps > 1 ? names[int(op)] : "Move selection";
        break;
    }
    case Op::Centres:
        for (int i : align)
        {
            // Works on both axes at once and counts every shape, the reference with its zero
            // distance included. The entry's name does not depend on the count here.
            const Point2 d = r.Center() - boxes[i].Center();
            ++steps;
            if (!locked[i])
                out[i] = Rect2(boxes[i].x + d.x, boxes[i].y + d.y, boxes[i].width, boxes[i].height);
        }
        entry = "Align centers";
        break;
    case Op::SpreadX:
    case Op::SpacedY:
    {
        const int axis = op == Op::SpreadX ? 0 : 1;
        const bool spaced = op == Op::SpacedY;
        QList<int> list = arrange(true);
        // Spreading orders by centres, equal spacing by low edges. The same key is used below for
        // the sort and for measuring the positions, so the two have to stay together.
        auto key = [&](int i)
        { return spaced ? Lo(boxes[i], axis) : Lo(boxes[i], axis) + Extent(boxes[i], axis) * 0.5f; };
        // Stable, so shapes with equal keys keep their selection order. The data contains shared
        // edges and centres on purpose, and an unstable sort could hand two such shapes each
        // other's slots.
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return key(a) < key(b); });
        const int m = int(list.size());
        if (!spaced)
        {
            // The outermost centres stay and divide the distance evenly. Centres 5, 25 and 95 give
            // a step of (95 - 5) / 2 = 45, so the middle one goes to 50.
            const float c0 = key(list.first());
            const float step = (key(list.last()) - c0) / float(m - 1);
            float t = c0;
            for (int k = 1; k < m - 1; ++k)
            {
                t += step;
                // Written straight to out without asking for the lock: a locked first or last
                // shape of the selection is moved as well if its position puts it between the
                // outermost two.
                out[list[k]] = Moved(boxes[list[k]], t - key(list[k]), axis);
            }
        }
        else
        {
            // The extent covers the whole selection, including locked shapes that the arrange list
            // left out, while the sizes summed below come from the list alone.
            Rect2 all = boxes.first();
            for (const Rect2& b : boxes)
                all.Unite(b);
            float sizes = 0.0f;
            for (int i : list)
                sizes += Extent(boxes[i], axis);
            // Negative when the sizes add up to more than the extent; the shapes then overlap by
            // equal amounts instead of standing apart.
            const float gap = (Extent(all, axis) - sizes) / float(m - 1);
            float p = Lo(boxes[list.first()], axis) + Extent(boxes[list.first()], axis);
            for (int k = 1; k < m - 1; ++k)
            {
                // p runs along the high edge of the shape placed last. Starting at 10 with a gap
                // of 60, the next shape begins at 70, and adding its size of 10 makes p 80 for the
                // one after.
                p += gap;
                out[list[k]] = Moved(boxes[list[k]], p - Lo(boxes[list[k]], axis), axis);
                p += Extent(boxes[list[k]], axis);
            }
        }
        entry = "Set selection positions";
        break;
    }
    case Op::Width:
    case Op::HeightProportional:
    {
        const int axis = op == Op::Width ? 0 : 1;
        const float w0 = Extent(r, axis);
        for (int i : align)
        {
            float w = Extent(boxes[i], axis);
            // A shape with no extent cannot be scaled to a size. Taking the reference's extent
            // makes the factor exactly 1, which avoids the division by zero and leaves the shape
            // alone.
            if (std::fabs(w) < 0.0001f)
                w = w0;
            const float f = w0 / w;
            // The proportional form applies the same factor across the axis as along it; otherwise
            // the other dimension keeps its size.
            const float other = op == Op::HeightProportional ? f : 1.0f;
            const float fx = axis == 0 ? f : other;
            const float fy = axis == 0 ? other : f;
            // The comparison is exact, so the reference, whose extent is divided by itself, makes
            // no step, and neither does a shape that already has the size.
            if (fx == 1.0f && fy == 1.0f)
                continue;
            ++steps;
            if (locked[i])
                continue;
            const Point2 c = boxes[i].Center();
            // Scaled about the shape's own centre. A box from 5 to 15 made 20 wide has its centre
            // at 10 and factor 2, so it runs from 0 to 20 afterwards.
            out[i] = Rect2(c.x - boxes[i].width * fx * 0.5f, c.y - boxes[i].height * fy * 0.5f,
                           boxes[i].width * fx, boxes[i].height * fy);
        }
        entry = steps > 1 ? (op == Op::Width ? "Make same width" : "Make same height") : "Scale Selection";
        break;
    }
    case Op::TogetherX:
    case Op::TogetherY:
    {
        const int axis = op == Op::TogetherX ? 0 : 1;
        // Here a locked first shape gets no exception and stays out, but a locked last shape is
        // still kept, since it is the reference.
        const QList<int> list = arrange(false);
        const Rect2 ref = boxes[list.last()];
        const float m0 = Lo(ref, axis);
        const float m1 = m0 + Extent(ref, axis);
        const float mid = (m0 + m1) * 0.5f;
        auto centre = [&](int i) { return (Lo(boxes[i], axis) + Lo(boxes[i], axis) + Extent(boxes[i], axis)) * 0.5f; };
        // Shapes on the low and the high side of the reference. Both lists are kept with the shape
        // nearest to the reference first, because packing goes outwards from it.
        QList<int> lower;
        QList<int> upper;
        for (int i : list)
        {
            const float c = centre(i);
            // A shape goes before the first whose centre lies beyond its own.
            QList<int>& side = c < mid ? lower : upper;
            // A centre exactly on the reference's middle belongs to neither side. This is also how
            // the reference itself drops out of both lists and stays put.
            if (!(c < mid) && !(c > mid))
                continue;
            qsizetype at = 0;
            // An insertion sort by centre, descending for the lower side and ascending for the
            // upper one. Equal centres are passed over, so such shapes keep their selection order.
            while (at < side.size() && !(c < mid ? centre(side[at]) < c : centre(side[at]) > c))
                ++at;
            side.insert(at, i);
        }
        float acc = 0.0f;
        for (int i : lower)
        {
            // The high edge goes to the reference's low edge, less what the shapes packed before
            // it take up. With a reference from 40 to 60, a box from 0 to 10 moves by 30, and a
            // second of that width would end at 30.
            move(i, (m0 - (Lo(boxes[i], axis) + Extent(boxes[i], axis))) - acc, axis);
            acc += Extent(boxes[i], axis);
        }
        acc = 0.0f;
        for (int i : upper)
        {
            // The mirror image: the low edge goes to the reference's high edge plus the sizes
            // already packed. With the reference ending at 60, a box at 100 moves by -40.
            move(i, (m1 - Lo(boxes[i], axis)) + acc, axis);
            acc += Extent(boxes[i], axis);
        }
        entry = steps > 1 ? (axis == 0 ? "Move together horizontally" : "Move together vertically")
                          : "Move selection";
        break;
    }
    }
    return out;
}
} // namespace

// QFETCH and addColumn need these types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Op)

class TestArrange : public QObject
{
    Q_OBJECT

private slots:
    // Small layouts whose results can be checked by hand. Qt Test runs operations() once per row,
    // and an empty entries list means that the operation must not touch the undo history.
    void operations_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QList<Point2>>("corners"); // lower-left corners afterwards
        QTest::addColumn<QStringList>("entries");

        const Operation lefts = [](const QList<Shape*>& s) { AlignShapesHorizontal(s, 0, "lefts"); };
        const Operation rights = [](const QList<Shape*>& s) { AlignShapesHorizontal(s, 2, "rights"); };
        const Operation bottoms = [](const QList<Shape*>& s) { AlignShapesVertical(s, 0, "bottoms"); };
        const Operation tops = [](const QList<Shape*>& s) { AlignShapesVertical(s, 2, "tops"); };
        const Operation centres = [](const QList<Shape*>& s) { AlignShapeCenters(s); };
        const Operation spread = [](const QList<Shape*>& s)
        { DistributeShapes(0, s, "horizontal centers", 0); };
        // The first argument chooses between spreading centres (0) and equal gaps (1), the last
        // one the axis; this row set uses equal gaps along x.
        const Operation spaced = [](const QList<Shape*>& s)
        { DistributeShapes(1, s, "horizontal spaced", 0); };
        const Operation together = [](const QList<Shape*>& s) { MoveShapesTogether(s, 'h'); };

        // The single locked shape is the reference although it comes first: the other's left edge
        // goes from 50 to 0 while its y of 20 stays.
        QTest::newRow("first of two locked: only the second moves")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(50, 20, 10, 10)}, {true, false}} << lefts
            << QList<Point2>{Point2(0, 0), Point2(0, 20)} << QStringList{"Align lefts"};
        // Neither locked shape serves as reference, so the unlocked one at 40 does, and the first
        // square moves from 0 to 40.
        QTest::newRow("four, two locked: the later unlocked one is the reference")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(20, 0, 10, 10), Rect2(40, 0, 10, 10), Rect2(60, 0, 10, 10)},
                      {false, true, false, true}}
            << lefts << QList<Point2>{Point2(40, 0), Point2(20, 0), Point2(40, 0), Point2(60, 0)}
            << QStringList{"Align lefts"};
        // With both locked shapes out, one shape is left and there is nothing to align it to.
        QTest::newRow("three, two locked: nothing")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(20, 0, 10, 10), Rect2(40, 0, 10, 10)}, {true, false, true}}
            << lefts << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(40, 0)} << QStringList();
        QTest::newRow("lefts of aligned shapes still leave an entry")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(0, 30, 10, 10)}, {false, false}} << lefts
            << QList<Point2>{Point2(0, 0), Point2(0, 30)} << QStringList{"Align lefts"};
        QTest::newRow("bottoms of aligned shapes leave none")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 0, 10, 10)}, {false, false}} << bottoms
            << QList<Point2>{Point2(0, 0), Point2(30, 0)} << QStringList();
        // The reference ends at 30 + 20 = 50 and the first square at 10, so it moves by 40; its y
        // is untouched.
        QTest::newRow("rights") << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 5, 20, 10)}, {false, false}}
                                << rights << QList<Point2>{Point2(40, 0), Point2(30, 5)}
                                << QStringList{"Align rights"};
        // The reference's top is at 25 and the square's at 10, a move of 15. The reference needs
        // no step along y, so the one step left is recorded under its own name.
        QTest::newRow("tops: one moved shape is an entry of its own")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 5, 20, 20)}, {false, false}} << tops
            << QList<Point2>{Point2(0, 15), Point2(30, 5)} << QStringList{"Move selection"};
        // The reference's centre is (40, 20) and the square's (5, 5); moving by (35, 15) puts the
        // corner at exactly that point.
        QTest::newRow("centres") << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 10, 20, 20)}, {false, false}}
                                 << centres << QList<Point2>{Point2(35, 15), Point2(30, 10)}
                                 << QStringList{"Align centers"};
        // Both shapes are outermost, so there is none in between to place.
        QTest::newRow("distributing two does nothing")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(80, 0, 10, 10)}, {false, false}} << spread
            << QList<Point2>{Point2(0, 0), Point2(80, 0)} << QStringList();
        // The shape that moves is the last selected but the middle one by position, which shows
        // that the order comes from the centres: 5, 25 and 95 put it at centre 50, corner 45.
        QTest::newRow("distributing three moves only the middle one")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(90, 0, 10, 10), Rect2(20, 0, 10, 10)},
                      {false, false, false}} // One step in the group: recorded as that step.
            << spread << QList<Point2>{Point2(0, 0), Point2(90, 0), Point2(45, 0)}
            << QStringList{"Set selection positions"};
        QTest::newRow("equal spacing counts a locked shape's extent")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(-40, 0, 10, 10), Rect2(60, 0, 10, 10),
                       Rect2(100, 0, 10, 10)},
                      {false, true, false, false}}
            // The locked square takes no part but widens the extent to -40
            // .. 110: gap (150 - 30) / 2 = 60 after the first square.
            << spaced << QList<Point2>{Point2(0, 0), Point2(-40, 0), Point2(70, 0), Point2(100, 0)}
            << QStringList{"Set selection positions"};
        // The reference spans 40 to 60. The left square ends at 40 afterwards, the right one
        // begins at 60.
        QTest::newRow("moving together packs both sides of the reference")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(100, 0, 10, 10), Rect2(40, 0, 20, 10)},
                      {false, false, false}}
            << together << QList<Point2>{Point2(30, 0), Point2(60, 0), Point2(40, 0)}
            << QStringList{"Move together horizontally"};
        // All three centres coincide, so the sides cannot come from comparing them with the
        // reference. The result is one square to the left, one in place and one to the right, in
        // selection order.
        QTest::newRow("moving together around a shared centre goes by position")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(0, 0, 10, 10), Rect2(0, 0, 10, 10)}, {false, false, false}}
            << together << QList<Point2>{Point2(-10, 0), Point2(0, 0), Point2(10, 0)}
            << QStringList{"Move together horizontally"};
    }
    void operations()
    {
        QFETCH(Layout, layout);
        QFETCH(Operation, operation);
        QFETCH(QList<Point2>, corners);
        QFETCH(QStringList, entries);
        DocumentFixture document;
        QList<Shape*> shapes;
        for (int i = 0; i < layout.boxes.size(); ++i)
        {
            const Rect2& b = layout.boxes[i];
            // A closed outline through the four corners, so that the shape's bounds are the box
            // given in the row.
            Shape* shape = document.Add(MakePolyline(
                {Point2(b.x, b.y), Point2(b.Right(), b.y), Point2(b.Right(), b.Top()), Point2(b.x, b.Top())},
                true));
            shape->SetFlag(Shape::Locked, layout.locked[i]);
            shapes.append(shape);
        }
        operation(shapes);
        QList<Point2> got;
        for (Shape* shape : shapes)
            got.append(Point2(shape->GetBounds().x, shape->GetBounds().y));
        QCOMPARE(got, corners);
        // The whole list is compared, which also requires that adding the shapes and locking them
        // leaves no entry.
        QCOMPARE(document.Stack()->GetUndoNames(), entries);
        // A single Undo has to restore every box, however many shapes moved. Rows without an entry
        // have nothing to undo.
        if (!entries.isEmpty())
        {
            document.Stack()->Undo();
            for (int i = 0; i < shapes.size(); ++i)
                QCOMPARE(shapes[i]->GetBounds(), layout.boxes[i]);
        }
    }

    // Sixty shapes of many sizes, some locked: every operation leaves each
    // box where its rules put it, as one undo entry that Undo takes back.
    void manyShapes_data()
    {
        QTest::addColumn<Op>("op");
        // "none", "one", "ends", "two"; "linked": a shape marked as used by
        // another, whose moves the operations then make one after the other.
        QTest::addColumn<QString>("locks");
        const QList<std::pair<const char*, Op>> ops{
            {"lefts", Op::Lefts},
            {"rights", Op::Rights},
            {"bottoms", Op::Bottoms},
            {"tops", Op::Tops},
            {"vertical centres", Op::VerticalCentres},
            {"horizontal centres", Op::HorizontalCentres},
            {"centres", Op::Centres},
            {"spread along x", Op::SpreadX},
            {"spaced along y", Op::SpacedY},
            {"same width", Op::Width},
            {"same height, proportional", Op::HeightProportional},
            {"together along x", Op::TogetherX},
            {"together along y", Op::TogetherY},
        };
        // Thirteen operations by five lock patterns, 65 rows, each with a name made of both so
        // that a failure tells which pair it was.
        for (const auto& [name, op] : ops)
            for (const char* locks : {"none", "one", "ends", "two", "linked"})
                QTest::newRow(QByteArray(name).append(", locked: ").append(locks).constData())
                    << op << QString::fromLatin1(locks);
    }
    void manyShapes()
    {
        QFETCH(Op, op);
        QFETCH(QString, locks);
        const int n = 60;
        // A fixed seed gives the same boxes for every row and every run, so a failure can be
        // repeated.
        QRandomGenerator random(7);
        QList<Rect2> boxes;
        QList<bool> locked(n, false);
        for (int i = 0; i < n; ++i)
        {
            // A few share a centre with another and are wider, a few an edge.
            if (i % 13 == 6)
            {
                // Grown by 2 on the left and right and by 4 below and above, the box keeps the
                // centre of the one two places earlier. That produces equal sort keys.
                const Rect2& b = boxes[i - 2];
                boxes.append(Rect2(b.x - 2.0f, b.y - 4.0f, b.width + 4.0f, b.height + 8.0f));
                continue;
            }
            // Halves: sums of a few of them are exact, so shared centres are.
            const float x = i % 7 == 3 ? boxes[i - 1].x : float(random.bounded(800)) * 0.5f;
            // Positions run from 0 to 399.5 in steps of a half, and sizes from 1 to 30.5, so that
            // many of the sixty shapes overlap.
            const float y = float(random.bounded(800)) * 0.5f;
            // Every eleventh shape, from index 5 on, has no width unless the branch above took it.
            // Such shapes reach the zero-extent rule of the same-width operation.
            const float w = i % 11 == 5 ? 0.0f : 1.0f + float(random.bounded(60)) * 0.5f;
            boxes.append(Rect2(x, y, w, 1.0f + float(random.bounded(60)) * 0.5f));
        }
        // "none" and "linked" fall through and lock nothing. The reference differs by pattern: 30
        // for "one", 58 for the align list with "ends", and 59 for "two".
        if (locks == "one")
            locked[n / 2] = true;
        else if (locks == "ends")
            locked[0] = locked[n - 1] = true;
        else if (locks == "two")
            locked[3] = locked[n - 2] = true;
        const bool proportional = op == Op::HeightProportional;
        Qt::KeyboardModifiers held = proportional ? Qt::ShiftModifier : Qt::NoModifier;
        // The query refers to the local variable held, so it must be taken out again before this
        // function returns.
        SetKeyboardModifierQuery([&] { return held; });
        DocumentFixture document;
        QList<Shape*> shapes;
        for (int i = 0; i < n; ++i)
        {
            const Rect2& b = boxes[i];
            Shape* shape = document.Add(MakePolyline(
                {Point2(b.x, b.y), Point2(b.Right(), b.y), Point2(b.Right(), b.Top()), Point2(b.x, b.Top())},
                true));
            shape->SetFlag(Shape::Locked, locked[i]);
            shape->SetFlag(Shape::UsedByLink, locks == "linked" && i == 5);
            // What the path's own outline gives, to the last bit.
            boxes[i] = shape->GetBounds();
            shapes.append(shape);
        }
        QString entry;
        // Worked out before the operation runs, from the boxes the shapes report themselves, so
        // rounding in building the outline does not count as a difference.
        const QList<Rect2> expected = Expected(op, boxes, locked, entry);
        switch (op)
        {
        case Op::Lefts:
            AlignShapesHorizontal(shapes, 0, "lefts");
            break;
        case Op::Rights:
            AlignShapesHorizontal(shapes, 2, "rights");
            break;
        case Op::VerticalCentres:
            AlignShapesHorizontal(shapes, 1, "vertical centers");
            break;
        case Op::Bottoms:
            AlignShapesVertical(shapes, 0, "bottoms");
            break;
        case Op::Tops:
            AlignShapesVertical(shapes, 2, "tops");
            break;
        case Op::HorizontalCentres:
            AlignShapesVertical(shapes, 1, "horizontal centers");
            break;
        case Op::Centres:
            AlignShapeCenters(shapes);
            break;
        case Op::SpreadX:
            DistributeShapes(0, shapes, "horizontal centers", 0);
            break;
        case Op::SpacedY:
            // Equal gaps along y; the last argument, 1, is the axis.
            DistributeShapes(1, shapes, "vertical spaced", 1);
            break;
        case Op::Width:
            MakeSameWidth(shapes);
            break;
        case Op::HeightProportional:
            // Whether this scales proportionally is decided by the Shift key reported through the
            // modifier query, not by an argument.
            MakeSameHeight(shapes);
            break;
        case Op::TogetherX:
            MoveShapesTogether(shapes, 'h');
            break;
        case Op::TogetherY:
            MoveShapesTogether(shapes, 'v');
            break;
        }
        // Done ahead of the first check, because a failing QCOMPARE or QFAIL returns at once and
        // would leave the query pointing at a dead local.
        SetKeyboardModifierQuery({});
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{entry});
        for (int i = 0; i < n; ++i)
        {
            // A tolerance is needed since the expected values come from sums in a different order
            // than the shapes' own arithmetic.
            if (!RectNear(shapes[i]->GetBounds(), expected[i]))
                QFAIL(qPrintable(QString("shape %1 at %2 %3 %4 %5, not %6 %7 %8 %9")
                                     .arg(i)
                                     .arg(shapes[i]->GetBounds().x)
                                     .arg(shapes[i]->GetBounds().y)
                                     .arg(shapes[i]->GetBounds().width)
                                     .arg(shapes[i]->GetBounds().height)
                                     .arg(expected[i].x)
                                     .arg(expected[i].y)
                                     .arg(expected[i].width)
                                     .arg(expected[i].height)));
        }
        // Two rounds, so that Redo is shown to lead back to a state from which Undo works again.
        for (int round = 0; round < 2; ++round)
        {
            document.Stack()->Undo();
            for (int i = 0; i < n; ++i)
                QVERIFY(RectNear(shapes[i]->GetBounds(), boxes[i]));
            document.Stack()->Redo();
            for (int i = 0; i < n; ++i)
                QVERIFY(RectNear(shapes[i]->GetBounds(), expected[i]));
        }
    }

    void sameSize_data()
    {
        QTest::addColumn<bool>("width");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QList<Rect2>>("after");
        // A vertical line (no width), a 10 x 10 square, the 20 x 40 reference.
        QTest::newRow("width") << true << false
                               << QList<Rect2>{Rect2(0, 0, 0, 30), Rect2(0, 20, 20, 10),
                                               Rect2(40, 0, 20, 40)};
        // The factor of 2 applies to the height as well: the square grows about y = 25 from 10 to
        // 20 high and so begins at 15.
        QTest::newRow("width, proportional")
            << true << true << QList<Rect2>{Rect2(0, 0, 0, 30), Rect2(0, 15, 20, 20), Rect2(40, 0, 20, 40)};
        // The line does have a height: 30 becomes 40 about y = 15, from -5 to 35. The square grows
        // about y = 25 from 10 to 40, so it begins at 5.
        QTest::newRow("height") << false << false
                                << QList<Rect2>{Rect2(0, -5, 0, 40), Rect2(5, 5, 10, 40),
                                                Rect2(40, 0, 20, 40)};
    }
    void sameSize()
    {
        QFETCH(bool, width);
        QFETCH(bool, shift);
        QFETCH(QList<Rect2>, after);
        DocumentFixture document;
        Qt::KeyboardModifiers held = shift ? Qt::ShiftModifier : Qt::NoModifier;
        SetKeyboardModifierQuery([&] { return held; });
        Shape* line = document.Add(MakePolyline({Point2(0, 0), Point2(0, 30)}, false));
        Shape* square = document.Add(MakeSquare(5, 20, 10));
        Shape* reference =
            document.Add(MakePolyline({Point2(40, 0), Point2(60, 0), Point2(60, 40), Point2(40, 40)}, true));
        // The reference goes last, as nothing here is locked.
        const QList<Shape*> selection{line, square, reference};
        if (width)
            MakeSameWidth(selection);
        else
            MakeSameHeight(selection);
        SetKeyboardModifierQuery({});
        QVERIFY(RectNear(line->GetBounds(), after[0]));
        QVERIFY(RectNear(square->GetBounds(), after[1]));
        QVERIFY(RectNear(reference->GetBounds(), after[2]));
        // Whichever number of shapes changed, there is one entry to undo.
        QCOMPARE(document.Stack()->GetUndoNames().size(), 1);
    }

    // A selection too big to resize in one hold: the boxes are worked out
    // between the window's events and the window hears of them once; an
    // undo meanwhile takes over, the history's end stops the rest.
    void bigSameWidth_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("settles") << "settle";
        QTest::newRow("undone at once") << "undo";
        QTest::newRow("history dropped at once") << "drop";
    }
    void bigSameWidth()
    {
        QFETCH(QString, then);
        // Past what one hold works out.
        const int n = 70000;
        DocumentFixture document;
        QList<Shape*> shapes;
        shapes.reserve(n);
        for (int i = 0; i < n; ++i)
        {
            // 10 mm squares 30 mm apart; the reference, last, 20 mm wide.
            const float x = float(i) * 30.0f;
            const float w = i == n - 1 ? 20.0f : 10.0f;
            shapes.append(document.Add(MakePolyline(
                {Point2(x, 0), Point2(x + w, 0), Point2(x + w, 10), Point2(x, 10)}, true)));
            // Asks for the box before the resize, so that what is pending afterwards comes from
            // the resize and not from creating the shapes.
            shapes.last()->GetBounds();
        }
        Qt::KeyboardModifiers held = Qt::NoModifier;
        SetKeyboardModifierQuery([&] { return held; });
        // Drops the events of the setup, since the number of edit events is counted below.
        document.events.Clear();
        MakeSameWidth(shapes);
        SetKeyboardModifierQuery({});
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{"Make same width"});
        // No events have run since the call returned: the entry is already in the history while
        // boxes are still outstanding and the window has not been told.
        QVERIFY(ShapeBoundsCatchUp::AnyPending());
        QVERIFY(!document.events.types.contains(LaserEvent_SelectionEdited));
        if (then == "settle")
        {
            // Runs the event loop until the catch-up is done, with up to two minutes allowed for
            // slow machines.
            QTRY_VERIFY_WITH_TIMEOUT(!ShapeBoundsCatchUp::AnyPending(), 120000);
            QCOMPARE(document.events.types.count(LaserEvent_SelectionEdited), 1);
            // Each square twice as wide about its own centre.
            for (int i = 0; i < n - 1; ++i)
            {
                // Tested before GetBounds is called, so that it shows what the catch-up left
                // behind and not an effect of the query.
                QVERIFY(!shapes[i]->TestDirty(Shape::BoundsStale));
                // A square from 30i to 30i + 10 has its centre at 30i + 5; at twice the width it
                // starts at 30i - 5.
                if (!RectNear(shapes[i]->GetBounds(), Rect2(float(i) * 30.0f - 5.0f, 0, 20, 10)))
                    QFAIL(qPrintable(QString("square %1 at x %2 width %3")
                                         .arg(i)
                                         .arg(shapes[i]->GetBounds().x)
                                         .arg(shapes[i]->GetBounds().width)));
            }
            // The undo and redo settle the same way.
            for (int round = 0; round < 2; ++round)
            {
                // Cleared in each round so that the count of one below belongs to this Undo alone
                // and not to an earlier step.
                document.events.Clear();
                document.Stack()->Undo();
                QVERIFY(ShapeBoundsCatchUp::AnyPending());
                QTRY_VERIFY_WITH_TIMEOUT(!ShapeBoundsCatchUp::AnyPending(), 120000);
                QCOMPARE(document.events.types.count(LaserEvent_SelectionEdited), 1);
                // A sample is enough here. The highest index reached is 69790, so the 20 mm
                // reference at 69999 is never compared with a 10 mm box.
                for (int i = 0; i < n; i += 997)
                    QVERIFY(RectNear(shapes[i]->GetBounds(), Rect2(float(i) * 30.0f, 0, 10, 10)));
                document.Stack()->Redo();
                QTRY_VERIFY_WITH_TIMEOUT(!ShapeBoundsCatchUp::AnyPending(), 120000);
                for (int i = 0; i < n - 1; i += 997)
                    QVERIFY(RectNear(shapes[i]->GetBounds(), Rect2(float(i) * 30.0f - 5.0f, 0, 20, 10)));
            }
        }
        else if (then == "undo")
        {
            // The undo's own catch-up replaces the one left unfinished.
            document.Stack()->Undo();
            QVERIFY(ShapeBoundsCatchUp::AnyPending());
            // Boxes asked for while the catch-up is still pending must already be the right ones.
            for (int i = 0; i < n; i += 997)
                QVERIFY(RectNear(shapes[i]->GetBounds(), Rect2(float(i) * 30.0f, 0, 10, 10)));
        }
        else
        {
            // Ending the history has to cancel the catch-up at once, without the event loop
            // running in between.
            DestroyUndoStack();
            QVERIFY(!ShapeBoundsCatchUp::AnyPending());
        }
        // Nothing is left to run on the shapes.
        QTRY_VERIFY_WITH_TIMEOUT(!ShapeBoundsCatchUp::AnyPending(), 120000);
        // The unfinished catch-up never tells; the undo's does.
        if (then != "settle")
            QCOMPARE(document.events.types.count(LaserEvent_SelectionEdited), then == "drop" ? 0 : 1);
    }

    void breakApart()
    {
        // Declared before the fixture and so destroyed after it, since shapes refer to the layer
        // by plain pointer.
        auto layer = MakeLayer(Qt::blue, 3);
        DocumentFixture document;
        Shape* source = document.Add(MakeSquare(0, 0, 10, layer.get()));
        // A value set by hand, so that finding it on the pieces shows that it was carried over
        // from the source.
        source->cutOrder = 7;
        // One segment cannot be broken further: this shape must stay in the document, yet it drops
        // out of the selection, which holds just the four pieces.
        Shape* single = document.Add(MakePolyline({Point2(50, 0), Point2(60, 0)}, false, layer.get()));
        SetCurrentSelection({source, single});
        BreakApartShapes({source, single});
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{"Break apart"});
        QVERIFY(!document.Contains(source));
        QVERIFY(document.Contains(single));
        const QList<Shape*> pieces = CurrentSelection();
        QCOMPARE(pieces.size(), 4);
        const QList<Point2> corners{Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)};
        for (int i = 0; i < 4; ++i)
        {
            auto* piece = static_cast<PathShape*>(pieces[i]);
            QVERIFY(document.Contains(piece));
            QCOMPARE(piece->PrimCount(), 1);
            QCOMPARE(piece->VertexCount(), 2);
            QCOMPARE(piece->layer, layer.get());
            QCOMPARE(piece->cutOrder, 7);
            QVERIFY(piece->IsSelected());
            // Piece i runs from corner i to the next one. The modulo makes the last piece the
            // closing side, from (0, 10) back to (0, 0).
            QCOMPARE(WorldContour(piece), (QList<Point2>{corners[i], corners[(i + 1) % 4]}));
        }
        document.Stack()->Undo();
        QVERIFY(document.Contains(source));
        const QList<Shape*> restored = CurrentSelection();
        // Undo restores the selection along with the document, the shape that was never broken
        // included.
        QCOMPARE(restored.size(), 2);
        QVERIFY(restored.contains(source) && restored.contains(single));
        for (Shape* piece : pieces)
            QVERIFY(!document.Contains(piece));
        SetCurrentSelection({});
    }

    // Many sources in several blocks of the shared threads, a few of them
    // locked or of one segment: the pieces, their boxes, their order in the
    // document and the selection come from the sources' own points.
    void breakApartMany_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("mode");
        QTest::newRow("one block") << 40 << "at once";
        // Three full blocks and a remainder of seven, so both the joins between blocks and an
        // incomplete last block are covered.
        QTest::newRow("several blocks") << int(3 * BreakApartSourcesPerPart + 7) << "at once";
        QTest::newRow("several blocks between events") << int(3 * BreakApartSourcesPerPart + 7) << "held";
        QTest::newRow("design changed between events") << int(3 * BreakApartSourcesPerPart + 7) << "changed";
    }
    void breakApartMany()
    {
        QFETCH(int, count);
        QFETCH(QString, mode);
        auto layer = MakeLayer(Qt::blue, 3);
        DocumentFixture document;
        // Kinds by index: a locked square, an open line of one segment, a
        // circle of four curves, open and closed polylines of 2 to 5 points.
        QList<Shape*> sources;
        // Holds one list of end points per breaking source, in selection order; pieceBoxes runs
        // parallel to it.
        QList<QList<QPair<Point2, Point2>>> segments; // of each source that breaks
        QList<QList<Rect2>> pieceBoxes;
        QList<Shape*> staying;
        for (int i = 0; i < count; ++i)
        {
            // A grid with 100 shapes to a row, 30 apart, so that each piece can be told by its
            // position.
            const float x = float(i % 100) * 30.0f;
            const float y = float(i / 100) * 30.0f;
            Shape* shape = nullptr;
            QList<QPair<Point2, Point2>> parts;
            QList<Rect2> boxes;
            auto box = [](const Point2& a, const Point2& b)
            {
                return Rect2(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
            };
            // The order of these tests matters, as an index can fit several: 18 is locked because
            // 13 is tried first. Locked shapes and single lines leave parts empty, which later
            // sorts them among those that stay.
            if (i % 13 == 5)
            {
                shape = MakeSquare(x, y, 10, layer.get());
                shape->SetFlag(Shape::Locked);
            }
            else if (i % 11 == 3)
                shape = MakePolyline({Point2(x, y), Point2(x + 7, y + 2)}, false, layer.get());
            else if (i % 7 == 1)
            {
                const Point2 c(x + 10, y + 10);
                const float r = 8.0f;
                shape = MakeCircle(c, r, layer.get());
                // Starting at the right-hand point and going counter-clockwise, the order in which
                // the pieces are expected.
                const Point2 quarter[] = {c + Point2(r, 0), c + Point2(0, r), c + Point2(-r, 0), c + Point2(0, -r)};
                for (int k = 0; k < 4; ++k)
                {
                    parts.append({quarter[k], quarter[(k + 1) % 4]});
                    // A quarter circle's ends are its extremes.
                    boxes.append(box(quarter[k], quarter[(k + 1) % 4]));
                }
            }
            else
            {
                // An open outline of two points cannot occur: two points need i % 4 == 0, and even
                // indices are closed. So each of these shapes has at least two segments; index 0
                // is a line there and back.
                const int points = 2 + i % 4;
                const bool closed = i % 2 == 0;
                QList<Point2> line;
                for (int k = 0; k < points; ++k)
                    line.append(Point2(x + float(k) * 5.0f, y + float((k * 3 + i) % 7)));
                shape = MakePolyline(line, closed, layer.get());
                for (int k = 1; k < points; ++k)
                    parts.append({line[k - 1], line[k]});
                if (closed)
                    parts.append({line.last(), line.first()});
            }
            for (const auto& [a, b] : parts)
                if (boxes.size() < parts.size())
                    boxes.append(box(a, b));
            document.Add(shape);
            sources.append(shape);
            if (parts.size() < 2)
                staying.append(shape);
            else
            {
                segments.append(parts);
                pieceBoxes.append(boxes);
            }
        }
        SetCurrentSelection(sources);
        // Remembered and put back right after the operation, before any check can return, so that
        // the lowered threshold does not reach other tests.
        const qsizetype heldFrom = BreakApartHeldFrom();
        if (mode != "at once")
            SetBreakApartHeldFrom(1);
        // Events run between the slices, and one of them may move a shape.
        int ticks = 0;
        // With an interval of 0 it fires whenever the event loop runs, so its count shows whether
        // events were handled during the operation.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // Only the first tick moves a shape, and only in the "changed" mode. That shape is
            // index 3, an unlocked single line that would stay anyway, so even a change to a shape
            // that is not broken calls the operation off.
            if (++ticks == 1 && mode == "changed")
                staying.first()->Translate(Point2(1, 0));
        });
        staying.first()->GetBounds();
        ticker.start(0);
        BreakApartShapes(sources);
        ticker.stop();
        SetBreakApartHeldFrom(heldFrom);
        // Below the threshold the work must finish without handling events; above it, events must
        // get through.
        if (mode == "at once")
            QCOMPARE(ticks, 0);
        else
            QVERIFY(ticks > 0);
        if (mode == "changed")
        {
            // Nothing done: no entry, the sources and the selection as they were.
            QVERIFY(document.Stack()->GetUndoNames().isEmpty());
            QCOMPARE(document.TopLevel(), sources);
            QCOMPARE(CurrentSelection(), sources);
            SetCurrentSelection({});
            return;
        }
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{"Break apart"});
        const QList<Shape*> pieces = CurrentSelection();
        // The shapes that stay, in their order, then the pieces in selection order.
        QCOMPARE(document.TopLevel(), staying + pieces);
        // Runs on across all sources, because the pieces form one flat list while segments is
        // grouped by source.
        qsizetype at = 0;
        for (qsizetype s = 0; s < segments.size(); ++s)
        {
            for (qsizetype k = 0; k < segments[s].size(); ++k, ++at)
            {
                // Checked first, since the next line indexes pieces; the matching check for too
                // many follows after the loops.
                QVERIFY2(at < pieces.size(), "too few pieces");
                auto* piece = static_cast<PathShape*>(pieces[at]);
                QCOMPARE(piece->PrimCount(), 1);
                QCOMPARE(piece->layer, layer.get());
                QVERIFY(piece->IsSelected());
                const QList<Point2> contour = WorldContour(piece);
                QCOMPARE(contour.size(), 2);
                // End points are compared in order, so a piece running backwards fails too. Where
                // x passes 2048, neighbouring floats are about 0.00024 apart, more than the
                // tolerance, and the points have to agree exactly.
                QVERIFY2((contour[0] - segments[s][k].first).Length() < 1e-4f &&
                             (contour[1] - segments[s][k].second).Length() < 1e-4f,
                         qPrintable(QString("piece %1").arg(at)));
                QVERIFY2(RectNear(piece->GetBounds(), pieceBoxes[s][k]), qPrintable(QString("box %1").arg(at)));
            }
        }
        QCOMPARE(at, pieces.size());
        // The selection knows the pieces' box as uniting them in order gives it.
        Rect2 known;
        // The box has to be available already, without the selection walking its shapes for it.
        QVERIFY(document.selection.List().BoundsIfKnown(known));
        Rect2 walked = pieces.first()->GetBounds();
        for (Shape* piece : pieces)
            walked.Unite(piece->GetBounds());
        // Compared with == and not RectNear: a union can round, so a box built up in another order
        // might differ in the last bit.
        QVERIFY2(known == walked, qPrintable(ExactBoxText(known) + " against " + ExactBoxText(walked)));
        // Undo brings the sources back in their places, selected after the
        // shapes that stayed selected; Redo the same pieces.
        document.Stack()->Undo();
        QCOMPARE(document.TopLevel(), sources);
        QList<Shape*> reselected = staying;
        for (Shape* source : sources)
            if (!staying.contains(source))
                reselected.append(source);
        QCOMPARE(CurrentSelection(), reselected);
        // The lists hold pointers, so this requires the very same piece objects to return and not
        // new ones made alike.
        document.Stack()->Redo();
        QCOMPARE(document.TopLevel(), staying + pieces);
        QCOMPARE(CurrentSelection(), pieces);
        SetCurrentSelection({});
    }

    void cropPath_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("result");
        QTest::newRow("closed path on a line layer") << "closed line" << true;
        QTest::newRow("closed path without a layer") << "closed none" << true;
        QTest::newRow("open path") << "open line" << false;
        QTest::newRow("closed path on a fill layer") << "closed fill" << false;
        // The paths may sit at different depths as long as all are closed and share one line
        // layer; the two rows after it break one of these conditions each.
        QTest::newRow("group of closed paths on one line layer") << "group one layer" << true;
        QTest::newRow("group of closed paths on two layers") << "group two layers" << false;
        QTest::newRow("group of open paths") << "group open" << false;
        QTest::newRow("another bitmap") << "bitmap" << false;
        QTest::newRow("a bitmap that has a crop path") << "cropped" << false;
    }
    void cropPath()
    {
        QFETCH(QString, partner);
        QFETCH(bool, result);
        auto line = MakeLayer(Qt::red, 1, CutType_Line);
        auto line2 = MakeLayer(Qt::green, 2, CutType_Line);
        auto fill = MakeLayer(Qt::blue, 3, CutType_Fill);
        auto bitmap = std::make_unique<BitmapShape>();
        std::unique_ptr<Shape> other;
        if (partner == "closed line" || partner == "cropped")
            other.reset(MakeSquare(0, 0, 10, line.get()));
        else if (partner == "closed none")
            other.reset(MakeSquare(0, 0, 10));
        else if (partner == "open line")
            other.reset(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, false, line.get()));
        else if (partner == "closed fill")
            other.reset(MakeSquare(0, 0, 10, fill.get()));
        else if (partner == "bitmap")
            other = std::make_unique<BitmapShape>();
        else
        {
            // One path directly in the group and one in a nested group, so the test passes only if
            // the answer takes the inner level into account.
            auto group = std::make_unique<GroupShape>();
            auto inner = std::make_unique<GroupShape>();
            const bool open = partner == "group open";
            group->AddChild(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, !open, line.get()),
                            false);
            // The second path differs in its layer in the "group two layers" case alone; in the
            // others both use the same one.
            inner->AddChild(MakePolyline({Point2(20, 0), Point2(30, 0), Point2(30, 10)}, !open,
                                         partner == "group two layers" ? line2.get() : line.get()),
                            false);
            group->AddChild(inner.release(), false);
            other = std::move(group);
        }
        // The partner is a closed square that would do by itself, so the refusal comes from this
        // flag on the bitmap.
        if (partner == "cropped")
            bitmap->SetFlag(Shape::UsesLink);
        // Asked in both orders, because the selection order must not decide which of the two
        // counts as the bitmap.
        QCOMPARE(CanApplyCropPath({bitmap.get(), other.get()}), result);
        QCOMPARE(CanApplyCropPath({other.get(), bitmap.get()}), result);
        QVERIFY(!CanApplyCropPath({bitmap.get()}));
    }
};

// Supplies main with an application object, which the timer and the waits on the event loop need.
// The include after it is required because the class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestArrange)
#include "tst_arrange.moc"
