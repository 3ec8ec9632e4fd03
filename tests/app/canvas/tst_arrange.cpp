// The arrange operations: which shape is the reference, which move, and
// which undo entries they leave; same size, moving together, breaking
// apart, and the crop-path test.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/ArrangeOperations.h"
#include "support/CanvasFixtures.h"
#include "support/DocumentFixture.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Squares by their lower-left corners and sides, locked where asked.
struct Layout
{
    QList<Rect2> boxes;
    QList<bool> locked;
};

using Operation = std::function<void(const QList<Shape*>&)>;

bool RectNear(const Rect2& a, const Rect2& b)
{
    const float e = 1e-3f;
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.width - b.width) < e &&
           std::fabs(a.height - b.height) < e;
}
} // namespace

Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Operation)

class TestArrange : public QObject
{
    Q_OBJECT

private slots:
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
        const Operation spaced = [](const QList<Shape*>& s)
        { DistributeShapes(1, s, "horizontal spaced", 0); };
        const Operation together = [](const QList<Shape*>& s) { MoveShapesTogether(s, 'h'); };

        QTest::newRow("first of two locked: only the second moves")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(50, 20, 10, 10)}, {true, false}} << lefts
            << QList<Point2>{Point2(0, 0), Point2(0, 20)} << QStringList{"Align lefts"};
        QTest::newRow("four, two locked: the later unlocked one is the reference")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(20, 0, 10, 10), Rect2(40, 0, 10, 10), Rect2(60, 0, 10, 10)},
                      {false, true, false, true}}
            << lefts << QList<Point2>{Point2(40, 0), Point2(20, 0), Point2(40, 0), Point2(60, 0)}
            << QStringList{"Align lefts"};
        QTest::newRow("three, two locked: nothing")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(20, 0, 10, 10), Rect2(40, 0, 10, 10)}, {true, false, true}}
            << lefts << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(40, 0)} << QStringList();
        QTest::newRow("lefts of aligned shapes still leave an entry")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(0, 30, 10, 10)}, {false, false}} << lefts
            << QList<Point2>{Point2(0, 0), Point2(0, 30)} << QStringList{"Align lefts"};
        QTest::newRow("bottoms of aligned shapes leave none")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 0, 10, 10)}, {false, false}} << bottoms
            << QList<Point2>{Point2(0, 0), Point2(30, 0)} << QStringList();
        QTest::newRow("rights") << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 5, 20, 10)}, {false, false}}
                                << rights << QList<Point2>{Point2(40, 0), Point2(30, 5)}
                                << QStringList{"Align rights"};
        QTest::newRow("tops: one moved shape is an entry of its own")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 5, 20, 20)}, {false, false}} << tops
            << QList<Point2>{Point2(0, 15), Point2(30, 5)} << QStringList{"Move selection"};
        QTest::newRow("centres") << Layout{{Rect2(0, 0, 10, 10), Rect2(30, 10, 20, 20)}, {false, false}}
                                 << centres << QList<Point2>{Point2(35, 15), Point2(30, 10)}
                                 << QStringList{"Align centers"};
        QTest::newRow("distributing two does nothing")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(80, 0, 10, 10)}, {false, false}} << spread
            << QList<Point2>{Point2(0, 0), Point2(80, 0)} << QStringList();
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
        QTest::newRow("moving together packs both sides of the reference")
            << Layout{{Rect2(0, 0, 10, 10), Rect2(100, 0, 10, 10), Rect2(40, 0, 20, 10)},
                      {false, false, false}}
            << together << QList<Point2>{Point2(30, 0), Point2(60, 0), Point2(40, 0)}
            << QStringList{"Move together horizontally"};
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
        QCOMPARE(document.Stack()->GetUndoNames(), entries);
        if (!entries.isEmpty())
        {
            document.Stack()->Undo();
            for (int i = 0; i < shapes.size(); ++i)
                QCOMPARE(shapes[i]->GetBounds(), layout.boxes[i]);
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
        QTest::newRow("width, proportional")
            << true << true << QList<Rect2>{Rect2(0, 0, 0, 30), Rect2(0, 15, 20, 20), Rect2(40, 0, 20, 40)};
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
        const QList<Shape*> selection{line, square, reference};
        if (width)
            MakeSameWidth(selection);
        else
            MakeSameHeight(selection);
        SetKeyboardModifierQuery({});
        QVERIFY(RectNear(line->GetBounds(), after[0]));
        QVERIFY(RectNear(square->GetBounds(), after[1]));
        QVERIFY(RectNear(reference->GetBounds(), after[2]));
        QCOMPARE(document.Stack()->GetUndoNames().size(), 1);
    }

    void breakApart()
    {
        auto layer = MakeLayer(Qt::blue, 3);
        DocumentFixture document;
        Shape* source = document.Add(MakeSquare(0, 0, 10, layer.get()));
        source->cutOrder = 7;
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
            QCOMPARE(WorldContour(piece), (QList<Point2>{corners[i], corners[(i + 1) % 4]}));
        }
        document.Stack()->Undo();
        QVERIFY(document.Contains(source));
        const QList<Shape*> restored = CurrentSelection();
        QCOMPARE(restored.size(), 2);
        QVERIFY(restored.contains(source) && restored.contains(single));
        for (Shape* piece : pieces)
            QVERIFY(!document.Contains(piece));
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
            auto group = std::make_unique<GroupShape>();
            auto inner = std::make_unique<GroupShape>();
            const bool open = partner == "group open";
            group->AddChild(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, !open, line.get()),
                            false);
            inner->AddChild(MakePolyline({Point2(20, 0), Point2(30, 0), Point2(30, 10)}, !open,
                                         partner == "group two layers" ? line2.get() : line.get()),
                            false);
            group->AddChild(inner.release(), false);
            other = std::move(group);
        }
        if (partner == "cropped")
            bitmap->SetFlag(Shape::UsesLink);
        QCOMPARE(CanApplyCropPath({bitmap.get(), other.get()}), result);
        QCOMPARE(CanApplyCropPath({other.get(), bitmap.get()}), result);
        QVERIFY(!CanApplyCropPath({bitmap.get()}));
    }
};

QTEST_MAIN(TestArrange)
#include "tst_arrange.moc"
