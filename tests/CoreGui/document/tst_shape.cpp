/*
 * Exercises the Shape base class through small test shapes, then GroupShape and ArrayShape on top
 * of it. The test shapes count their bounds updates and tab marks, so a cached answer can be told
 * from new work. Many tests clear the dirty bits, make one change and read which bits it set on
 * the shape, its children, its user or its array. A group owns its children, so a test deletes a
 * child itself only after taking it out. init and cleanup both require a live count of zero, so
 * each test must free what it creates.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A shape whose bounds are a fixed local box through the world transform,
// counting how often it is asked to recompute them.
class CountingShape : public Shape
{
public:
    // Not a path type, so code that picks out PathShape children by type has to fall back on this
    // shape's GetBounds.
    ShapeType GetType() const override { return ShapeType_Rect; }
    // No outline at all, which callers have to expect: CountPrimitives, for one, must answer 0 for
    // such a shape.
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override { return closed; }
    // Copies the base state and the local box. The update counter and the closed and fillable
    // switches start from their defaults in the copy. The callback is told last, when the copy is
    // complete, with the copy first and its source second.
    Shape* Clone(CloneCallback* callback) const override
    {
        auto* copy = new CountingShape;
        copy->CopyBaseFrom(*this);
        copy->local = local;
        if (callback)
            callback->ShapeCloned(copy, this);
        return copy;
    }
    // Called by the getters when a bounds bit is stale. It fills both boxes at once, which is why
    // a single call must serve GetBounds and GetControlBounds alike.
    void UpdateBounds() override
    {
        ++updates;
        bounds = MappedBox(GetWorldTransform(), local);
        controlBounds = bounds;
    }
    void AccumulateBounds(const XForm&, Rect2&, bool&, bool, bool) override {}
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}
    bool IsFillable() override { return fillable; }

    // Sides of different length, so a result with width and height swapped is noticed.
    Rect2 local{0, 0, 2, 1};
    int updates = 0;
    bool closed = true;
    bool fillable = true;
};

// Two lines: (0,0) -> (1,0) -> (1,1), open.
PathShape* MakeOpenPath()
{
    auto* p = new PathShape;
    // The prims refer to vertices by index, so a change to this list must keep the numbers used in
    // the next line valid.
    p->verts.list = {PathVertex(Point2(0, 0)), PathVertex(Point2(1, 0)), PathVertex(Point2(1, 1))};
    p->prims.list = {PathPrim(PrimType_Line, 0, 1), PathPrim(PrimType_Line, 1, 2)};
    return p;
}

PathShape* MakeTriangle()
{
    auto* p = MakeOpenPath();
    // The line from vertex 2 back to vertex 0 closes the outline and makes it three primitives.
    p->prims.list.append(PathPrim(PrimType_Line, 2, 0));
    return p;
}

// A shape that answers geometric questions through an outline it owns: the
// line (0,0)-(1,0) under the shape's own transform, as the parametric shapes
// keep theirs.
class OutlinedShape : public CountingShape
{
public:
    // Reuses the triangle's vertices but keeps one line, from vertex 0 to vertex 1; the third
    // vertex stays in the list without a prim that uses it.
    OutlinedShape() : outline(MakeTriangle()) { outline->prims.list = {PathPrim(PrimType_Line, 0, 1)}; }
    PathShape* GetPath() override { return outline.get(); }
    // Freed together with this shape. It is a Shape as well, so an OutlinedShape adds two to the
    // live count.
    std::unique_ptr<PathShape> outline;
};

// The stale bits a new shape starts with, so that the first question of any kind computes its
// answer instead of returning an unset cache. ClosedValue is a dirty bit too but holds an answer
// and is not part of this set.
constexpr quint8 AllStale = Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::OutlineStale |
                            Shape::BoundsStale | Shape::ControlBoundsStale | Shape::InverseStale;
} // namespace

// Counts how often its tabs are marked as changed.
class TabCountingShape : public CountingShape
{
public:
    // Counts first and then lets the base class do its work, so the flags on shape and layer are
    // set as for any other shape.
    void MarkTabsDirty() override
    {
        ++marks;
        CountingShape::MarkTabsDirty();
    }
    int marks = 0;
};

// Groups nested `depth` deep: each holds a leaf and the next group, the last
// only its leaf; groups and leaves on `layer`.
struct GroupChain
{
    // Builds the chain from the top down. For a depth of 3 this gives three groups and three
    // leaves, and every group but the last holds its leaf first and the next group second.
    GroupChain(int depth, CutSetting* layer)
    {
        GroupShape* group = &top;
        for (int level = 0; level < depth; ++level)
        {
            group->layer = layer;
            auto* leaf = new TabCountingShape;
            leaf->layer = layer;
            group->AddChild(leaf, false);
            leaves.append(leaf);
            // Skipped in the last round, so the innermost group holds its leaf and nothing else.
            if (level + 1 < depth)
            {
                auto* inner = new GroupShape;
                group->AddChild(inner, false);
                group = inner;
            }
        }
        bottom = group;
    }
    int Marks(int leaf) const { return leaves.at(leaf)->marks; }
    void ResetMarks()
    {
        for (TabCountingShape* leaf : std::as_const(leaves))
            leaf->marks = 0;
    }
    // Held by value: when the chain goes out of scope it frees the nested groups and leaves. The
    // pointers below are borrowed from it.
    GroupShape top;
    GroupShape* bottom = nullptr;
    QList<TabCountingShape*> leaves;
};

class TestShape : public QObject
{
    Q_OBJECT
private slots:
    // With no shape left over from an earlier test, the tests can compare the live count with
    // absolute numbers.
    void init() { QCOMPARE(Shape::LiveShapeCount(), 0); }
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void newShapeDefaults()
    {
        CountingShape s;
        QCOMPARE(Shape::LiveShapeCount(), 1);
        // Everything starts stale, so nothing is read from the caches before it has been computed
        // once.
        QCOMPARE(s.dirty, AllStale);
        QCOMPARE(s.flags, quint8(Shape::TabsAFlag | Shape::TabsDirty | Shape::TabsBFlag));
        QCOMPARE(s.loadIndex, -1);
        QCOMPARE(s.powerScale, 1.0f);
        QVERIFY(s.transform.IsIdentity());
        QVERIFY(!s.hiddenSource);
    }

    void boundsAreCached()
    {
        CountingShape s;
        // Assigning the field directly sets no stale bit. That is harmless here because a new
        // shape is stale anyway; on a shape with cached bounds it would leave the old box in
        // place.
        s.transform = XForm(1, 0, 0, 1, 5, 6);
        QCOMPARE(s.GetBounds(), Rect2(5, 6, 2, 1));
        QCOMPARE(s.updates, 1);
        QVERIFY(!s.TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale));
        s.GetBounds();
        s.GetControlBounds();
        // Neither the repeated question nor the one for the control bounds asked for another
        // update, as the first had filled both.
        QCOMPARE(s.updates, 1);

        // Either stale bit alone triggers one refresh that clears both.
        s.SetDirty(Shape::ControlBoundsStale);
        s.GetBounds();
        QCOMPARE(s.updates, 2);
        QVERIFY(!s.TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale));
    }

    void staleBitsOfChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        // A move leaves the outline bit alone, while a content change leaves the bounds and the
        // inverse alone. The property setters do a content change and mark the bounds in addition,
        // without the control bounds.
        const int geometry = Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::BoundsStale |
                             Shape::ControlBoundsStale | Shape::InverseStale;
        const int content = Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::OutlineStale;
        QTest::newRow("Translate") << "translate" << geometry;
        QTest::newRow("SetTransform") << "setTransform" << geometry;
        QTest::newRow("InvalidateGeometry") << "geometry" << geometry;
        QTest::newRow("InvalidateContent") << "content" << content;
        QTest::newRow("float property") << "floatProperty" << (content | Shape::BoundsStale);
        QTest::newRow("int property") << "intProperty" << (content | Shape::BoundsStale);
    }

    void staleBitsOfChanges()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        CutSetting layer;
        CountingShape s;
        s.layer = &layer;
        s.GetBounds();
        s.GetInverseTransform();
        // Claims that every cache is fresh, so whatever bits are found afterwards were set by the
        // one change under test.
        s.dirty = 0;
        // A new shape has its tabs marked as changed, so the mark has to be cleared here or the
        // check at the end would prove nothing.
        s.SetFlag(Shape::TabsDirty, false);
        layer.tabsDirty = false;

        if (change == "translate")
            s.Translate(Point2(3, 4));
        else if (change == "setTransform")
            s.SetTransform(XForm(2, 0, 0, 2, 0, 0));
        else if (change == "geometry")
            s.InvalidateGeometry();
        else if (change == "content")
            s.InvalidateContent();
        else if (change == "floatProperty")
            QVERIFY(s.SetFloatProperty(Shape::PropPowerScale, 20));
        else
            QVERIFY(s.SetIntProperty(Shape::PropCutOrder, 4));

        // The whole byte is compared, so a bit too many fails as well as a missing one.
        QCOMPARE(int(s.dirty), expected);
        QVERIFY(s.TestFlag(Shape::TabsDirty));
        QVERIFY(layer.tabsDirty);
    }

    void translateAndInverse()
    {
        CountingShape s;
        s.SetTransform(XForm(2, 0, 0, 4, 1, 1));
        s.Translate(Point2(3, -1));
        // The offset is added to the translation unscaled: 1 + 3 = 4 and 1 - 1 = 0. Passed through
        // the scale of 2 and 4 it would have given 7 and -3.
        QCOMPARE(s.transform, XForm(2, 0, 0, 4, 4, 0));
        const XForm inv = s.GetInverseTransform();
        QVERIFY(!s.TestDirty(Shape::InverseStale));
        // There and back: (1.5, -2) maps to (7, -8), and the inverse has to return it.
        const Point2 back = inv.Map(s.transform.Map(Point2(1.5f, -2)));
        QCOMPARE(back.x, 1.5f);
        QCOMPARE(back.y, -2.0f);
        // The cache holds until the transform changes.
        s.transform = XForm();
        // The direct assignment went round SetTransform, so the inverse bit is still clear and the
        // old inverse is returned. UpdateInverseTransform recomputes it without asking the bit.
        QCOMPARE(s.GetInverseTransform(), inv);
        s.UpdateInverseTransform();
        QCOMPARE(s.GetInverseTransform(), XForm());
    }

    void worldTransformOrder_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QPointF>("expected");
        // Point (1, 0): rotated a quarter turn by the shape, moved by (10, 0)
        // by its group, scaled by 2 by the outer group.
        QTest::newRow("top level") << 0 << QPointF(0, 1);
        QTest::newRow("in a group") << 1 << QPointF(10, 1);
        QTest::newRow("nested group") << 2 << QPointF(20, 2);
    }

    void worldTransformOrder()
    {
        QFETCH(int, depth);
        QFETCH(QPointF, expected);
        GroupShape outer;
        outer.transform = XForm(2, 0, 0, 2, 0, 0);
        auto* inner = new GroupShape;
        inner->transform = XForm(1, 0, 0, 1, 10, 0);
        auto* shape = new CountingShape;
        // A quarter turn that takes (1, 0) to (0, 1).
        shape->transform = XForm(0, 1, -1, 0, 0, 0);
        if (depth >= 1)
            inner->AddChild(shape, true);
        if (depth >= 2)
            outer.AddChild(inner, true);
        // The shape's own transform is applied first and the outermost group's last: (1, 0) goes
        // to (0, 1), then (10, 1), then (20, 2). In the reverse order the nested row would end at
        // (0, 12).
        const Point2 p = shape->GetWorldTransform().Map(Point2(1, 0));
        QCOMPARE(p.x, float(expected.x()));
        QCOMPARE(p.y, float(expected.y()));
        // A group frees its children, so the shape and the inner group are deleted here just in
        // the rows where they were left outside.
        if (depth < 1)
            delete shape;
        if (depth < 2)
            delete inner;
    }

    void baseProperties_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("asFloat");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("readBack");
        QTest::addColumn<float>("powerScale");
        QTest::addColumn<int>("cutOrder");
        QTest::addColumn<bool>("locked");
        // The property is a percentage while the field is a factor: 50 is stored as 0.5 and read
        // back as 50.
        QTest::newRow("power scale 50") << 1 << true << 50.0 << true << 50.0 << 0.5f << 0 << false;
        QTest::newRow("cut order -7") << 0 << false << -7.0 << true << -7.0 << 1.0f << -7 << false;
        // Any value other than 0 locks the shape, and the flag reads back as 1, so the 7 is lost.
        QTest::newRow("locked 7") << 2 << false << 7.0 << true << 1.0 << 1.0f << 0 << true;
        QTest::newRow("locked 0") << 2 << false << 0.0 << true << 0.0 << 1.0f << 0 << false;
        // A known id with a value of the wrong kind is accepted, yet the value is dropped: the cut
        // order stays 0. A caller cannot conclude from true that anything was stored.
        QTest::newRow("float into cut order") << 0 << true << 9.0 << true << 0.0 << 1.0f << 0 << false;
        QTest::newRow("int into power scale") << 1 << false << 9.0 << true << 100.0 << 1.0f << 0 << false;
        QTest::newRow("unknown id") << 3 << false << 9.0 << false << 0.0 << 1.0f << 0 << false;
        QTest::newRow("negative id") << -1 << true << 9.0 << false << 0.0 << 1.0f << 0 << false;
    }

    void baseProperties()
    {
        QFETCH(int, id);
        QFETCH(bool, asFloat);
        QFETCH(double, value);
        QFETCH(bool, accepted);
        QFETCH(double, readBack);
        QFETCH(float, powerScale);
        QFETCH(int, cutOrder);
        QFETCH(bool, locked);

        CountingShape s;
        s.dirty = 0;
        const bool ok = asFloat ? s.SetFloatProperty(id, float(value)) : s.SetIntProperty(id, qint32(value));
        QCOMPARE(ok, accepted);
        QCOMPARE(s.powerScale, powerScale);
        QCOMPARE(s.cutOrder, cutOrder);
        QCOMPARE(s.IsLocked(), locked);
        // An accepted call marks the shape as changed even when the kind did not match and no
        // value was stored; a refused one leaves it untouched.
        QCOMPARE(s.dirty != 0, accepted);
        if (!accepted)
            return;

        // Read back through the getter of the property's own kind.
        if (id == Shape::PropPowerScale)
        {
            float f = -123.0f;
            QVERIFY(s.GetFloatProperty(id, f));
            QCOMPARE(f, float(readBack));
            qint32 untouched = -123;
            // The getter of the other kind also returns true for a known id but does not write its
            // output, so the -123 put there beforehand survives. Callers have to pick the getter
            // by the property's kind.
            QVERIFY(s.GetIntProperty(id, untouched));
            QCOMPARE(untouched, -123);
        }
        else
        {
            qint32 i = -123;
            QVERIFY(s.GetIntProperty(id, i));
            QCOMPARE(i, qint32(readBack));
            float untouched = -123.0f;
            QVERIFY(s.GetFloatProperty(id, untouched));
            QCOMPARE(untouched, -123.0f);
        }
    }

    void propertyInfo_data()
    {
        QTest::addColumn<bool>("toolLayer");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("offered");
        QTest::newRow("cut order") << false << 0 << true;
        QTest::newRow("power scale") << false << 1 << true;
        QTest::newRow("locked") << false << 2 << true;
        QTest::newRow("unknown") << false << 3 << false;
        // For a shape on a tool layer the two cutting properties are withheld and Locked alone is
        // offered.
        QTest::newRow("tool: cut order") << true << 0 << false;
        QTest::newRow("tool: power scale") << true << 1 << false;
        QTest::newRow("tool: locked") << true << 2 << true;
    }

    void propertyInfo()
    {
        QFETCH(bool, toolLayer);
        QFETCH(int, id);
        QFETCH(bool, offered);
        CutSetting layer;
        if (toolLayer)
            layer.SubLayers()[0].type = CutType_Tool;
        QCOMPARE(layer.IsTool(), toolLayer);
        CountingShape s;
        s.layer = &layer;
        PropertyInfo info;
        QCOMPARE(s.GetPropertyInfo(id, info), offered);
        // The count covers the possible ids and stays 3 on a tool layer, where two of them are
        // refused. Code that loops over it must check the result of GetPropertyInfo for each id.
        QCOMPARE(s.PropertyCount(), 3);
        if (!offered)
            return;
        QCOMPARE(info.id, id);
        switch (id)
        {
        case 0:
            QCOMPARE(info.name, QStringLiteral("Cut Order Priority"));
            QCOMPARE(info.kind, PropertyKind_Int);
            QCOMPARE(info.intMinimum, -2000000001);
            QCOMPARE(info.intMaximum, 2000000000);
            QCOMPARE(info.intStep, 1);
            QVERIFY(info.description.startsWith("Sets the priority of this shape when used with 'Order by "
                                                "Priority'\nin the Cut Optimization settings."));
            break;
        case 1:
            QCOMPARE(info.name, QStringLiteral("Power Scale"));
            QCOMPARE(info.kind, PropertyKind_Float);
            QCOMPARE(info.floatMinimum, -1.0f);
            QCOMPARE(info.floatMaximum, 100.0f);
            QCOMPARE(info.floatStep, 1.0f);
            break;
        default:
            QCOMPARE(info.name, QStringLiteral("Locked"));
            QCOMPARE(info.kind, PropertyKind_Bool);
            QCOMPARE(info.intMinimum, 0);
            QCOMPARE(info.intMaximum, 1);
            QCOMPARE(info.description, QStringLiteral("Prevents movement or other changes to this shape."));
            break;
        }
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("path") << 0 << "Path";
        QTest::newRow("dual star") << 6 << "DualStar";
        QTest::newRow("bar code") << 8 << "BarCode";
        QTest::newRow("group") << 10 << "Group";
        QTest::newRow("array") << 11 << "VirtualArray";
        // 12 and -1 lie just outside the known ids, one at each end, so the lookup has to check
        // both limits before it uses the number.
        QTest::newRow("too large") << 12 << "";
        QTest::newRow("negative") << -1 << "";
    }

    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(Shape::TypeName(type), name);
    }

    void layerFlags()
    {
        CutSetting layer;
        CountingShape s;
        // A shape without a layer counts as neither hidden nor output, and asking must not follow
        // the null pointer.
        QVERIFY(!s.IsHidden());
        QVERIFY(!s.IsOutput());
        s.layer = &layer;
        layer.hide = true;
        layer.doOutput = true;
        // The two switches are independent: a hidden layer can still be output.
        QVERIFY(s.IsHidden());
        QVERIFY(s.IsOutput());
        QCOMPARE(s.GetCutSettingRecord(), layer.layer);

        s.MarkTabsDirty();
        QVERIFY(layer.tabsDirty);
        // Clears the mark on the layer along with the shape's own, mirroring what MarkTabsDirty
        // sets.
        s.ClearTabsDirty();
        QVERIFY(!s.TestFlag(Shape::TabsDirty));
        QVERIFY(!layer.tabsDirty);
    }

    // A path followed by a user (standing in for a text on it).
    void changeReachesUserOnce()
    {
        PathShape path;
        PathShape user;
        // The link consists of a pointer and a flag at each end; setting the pointer alone would
        // not make the path relay its changes.
        path.usedBy = &user;
        path.SetFlag(Shape::UsedByLink);
        user.SetFlag(Shape::UsesLink);
        user.dirty = 0;

        path.Translate(Point2(1, 0));
        // The path was moved, but for its user this is a new outline, so the user gets the outline
        // bit in addition to those of a move.
        QVERIFY(user.TestDirty(Shape::OutlineStale));
        QVERIFY(user.TestDirty(Shape::BoundsStale | Shape::InverseStale));

        // Still stale: the next change leaves it alone.
        user.SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale | Shape::InverseStale, false);
        // The outline bit is left set from the first change and acts as the sign that the user has
        // been told. The other bits were cleared so that a second relay would show.
        path.Translate(Point2(1, 0));
        QVERIFY(!user.TestDirty(Shape::BoundsStale | Shape::InverseStale));

        // Without the link flag nothing is relayed.
        user.dirty = 0;
        path.SetFlag(Shape::UsedByLink, false);
        // The usedBy pointer is still set at this point; the flag decides whether it is followed.
        path.Translate(Point2(1, 0));
        QCOMPARE(user.dirty, quint8(0));
    }

    void mutualLinksTerminate()
    {
        PathShape a;
        PathShape b;
        a.usedBy = &b;
        b.usedBy = &a;
        a.SetFlag(Shape::UsedByLink);
        b.SetFlag(Shape::UsedByLink);
        a.dirty = 0;
        b.dirty = 0;
        // The change goes from a to b and, through b's link, back to a. It stops there because b
        // already carries the outline bit; without that check the two would call each other
        // without end.
        a.InvalidateGeometry();
        QVERIFY(b.TestDirty(Shape::OutlineStale));
        // An own geometry change does not set this bit, so finding it on a shows that the relay
        // came back round through b.
        QVERIFY(a.TestDirty(Shape::OutlineStale));
    }

    void changeReachesOwnerArray()
    {
        ArrayShape array;
        // The source stays owned by the test: the array refers to it and does not free it, unlike
        // a group with its children.
        auto source = std::make_unique<CountingShape>();
        array.AddSource(source.get(), false, false);
        array.AttachSources();
        QCOMPARE(source->ownerArray, &array);
        // Brings the array up to date first, so that the flags cleared next start from a settled
        // state and can then be attributed to the source's move.
        array.GetBounds();
        array.needsRegeneration = false;
        array.dirty = 0;

        source->Translate(Point2(1, 1));
        // The source reports to the array through ownerArray, the pointer AttachSources set. The
        // array has to rebuild its copies as well as its box.
        QVERIFY(array.needsRegeneration);
        QVERIFY(array.TestDirty(Shape::BoundsStale));

        array.DetachSources();
        QVERIFY(!source->ownerArray);
    }

    void copyBaseFrom_data()
    {
        QTest::addColumn<int>("sourceFlags");
        QTest::addColumn<int>("sourceDirty");
        QTest::newRow("all bits set") << 0xFF << 0xFF;
        QTest::newRow("all bits clear") << 0x00 << 0x00;
        QTest::newRow("mixed") << int(Shape::Selected | Shape::Locked | Shape::TabModeB)
                               << int(Shape::ClosedValue | Shape::BoundsStale);
    }

    void copyBaseFrom()
    {
        QFETCH(int, sourceFlags);
        QFETCH(int, sourceDirty);
        CutSetting layer;
        GroupShape group;
        ArrayShape array;
        CountingShape user;

        CountingShape src;
        // Written to the fields directly, without the setters, so that combinations occur which
        // normal use might not produce.
        src.flags = quint8(sourceFlags);
        src.dirty = quint8(sourceDirty);
        src.hiddenSource = true;
        src.layer = &layer;
        src.loadIndex = 12;
        src.cutOrder = -3;
        src.powerScale = 0.25f;
        src.tabsA = {Point2(1, 2)};
        src.tabsB = {Point2(3, 4), Point2(5, 6)};
        src.bounds = Rect2(1, 2, 3, 4);
        src.controlBounds = Rect2(0, 0, 9, 9);
        src.transform = XForm(1, 0, 0, 1, 7, 8);
        src.inverse = XForm(1, 0, 0, 1, -7, -8);
        // Set by hand, so the group does not list this stack object among its children and will
        // not free it.
        src.parent = &group;
        src.sourceGroup = &group;
        src.usedBy = &user;
        src.ownerArray = &array;

        CountingShape copy;
        // Taken before the copy, because the expected result mixes the new shape's own bits with
        // the source's.
        const quint8 ownDirty = copy.dirty;
        const quint8 ownFlags = copy.flags;
        copy.CopyBaseFrom(src);

        // These bits travel because the boxes and the inverse they describe are copied too. The
        // closed and outline bits stay those of a new shape: from a source with all bits clear,
        // the copy takes over the bounds as fresh but still works out its outline itself.
        const quint8 copiedDirty = Shape::BoundsStale | Shape::ControlBoundsStale | Shape::InverseStale;
        const quint8 copiedFlags = Shape::Locked | Shape::TabsAFlag | Shape::TabsBFlag;
        QCOMPARE(copy.dirty, quint8((ownDirty & ~copiedDirty) | (sourceDirty & copiedDirty)));
        QCOMPARE(copy.flags, quint8((ownFlags & ~copiedFlags) | (sourceFlags & copiedFlags)));
        // Selection, tab mode and the hidden mark belong to the original and do not follow into
        // the copy, even in the row where every flag is set.
        QVERIFY(!copy.IsSelected());
        QVERIFY(!copy.TestFlag(Shape::TabModeB));
        QVERIFY(copy.TestFlag(Shape::TabsDirty));
        QVERIFY(!copy.hiddenSource);
        QCOMPARE(copy.layer, &layer);
        QCOMPARE(copy.loadIndex, 12);
        QCOMPARE(copy.cutOrder, -3);
        QCOMPARE(copy.powerScale, 0.25f);
        QCOMPARE(copy.bounds, src.bounds);
        QCOMPARE(copy.controlBounds, src.controlBounds);
        QCOMPARE(copy.transform, src.transform);
        QCOMPARE(copy.inverse, src.inverse);
        QCOMPARE(copy.sourceGroup, &group);
        // A copy is not a child of the source's group, not linked to its user and not a source of
        // its array. Copying these pointers would claim memberships the other side knows nothing
        // of.
        QVERIFY(!copy.parent);
        QVERIFY(!copy.usedBy);
        QVERIFY(!copy.ownerArray);
        QCOMPARE(copy.tabsA, src.tabsA);
        QCOMPARE(copy.tabsB, src.tabsB);
        // Tab lists are shared until one side changes.
        QVERIFY(copy.tabsB.isSharedWith(src.tabsB));
    }

    void layerRefs_data()
    {
        QTest::addColumn<bool>("debugLog");
        QTest::newRow("debug log on") << true;
        QTest::newRow("debug log off") << false;
    }

    void layerRefs()
    {
        QFETCH(bool, debugLog);
        CutSetting layer;
        // Both counts are set to known values, since a reference is counted twice, on the cut
        // setting and on its layer record.
        layer.refCount = 0;
        layer.layer->refCount = 0;
        layer.priority = 5;
        CountingShape s;
        s.layer = &layer;

        QStringList messages;
        {
            // The capture lives in a block of its own, so it has ended, and the messages are
            // copied out, before the test compares them.
            MessageCapture capture(debugLog);
            s.UpdateLayerRefs(+1);
            QCOMPARE(layer.refCount, 1);
            QCOMPARE(layer.layer->refCount, 1);
            QCOMPARE(layer.priority, 5);
            s.UpdateLayerRefs(-1);
            QCOMPARE(layer.refCount, 0);
            QCOMPARE(layer.layer->refCount, 0);
            // When the last reference goes, the priority is reset to -1. With references left, as
            // one step earlier, it is kept.
            QCOMPARE(layer.priority, -1);
            QVERIFY(capture.Messages().isEmpty());

            layer.priority = 4;
            s.UpdateLayerRefs(-1);
            // The count is not held at zero: it goes to -1 in both places and each logs its own
            // message.
            QCOMPARE(layer.refCount, -1);
            QCOMPARE(layer.layer->refCount, -1);
            // The reset happens on reaching exactly zero, not below it, so the 4 survives.
            QCOMPARE(layer.priority, 4);
            messages = capture.Texts();
        }
        if (debugLog)
            QCOMPARE(messages, QStringList({"Cut RefCount < 0", "Layer RefCount < 0"}));
        else
            QVERIFY(messages.isEmpty());
    }

    void layerRefsThroughGroups()
    {
        CutSetting layerA;
        CutSetting groupLayer;
        layerA.refCount = 0;
        groupLayer.refCount = 0;
        GroupShape outer;
        outer.layer = &groupLayer;
        auto* inner = new GroupShape;
        auto* a = new CountingShape;
        auto* b = new CountingShape;
        auto* noLayer = new CountingShape;
        a->layer = &layerA;
        b->layer = &layerA;
        inner->AddChild(b, false);
        inner->AddChild(noLayer, false);
        outer.AddChild(a, false);
        outer.AddChild(inner, false);
        outer.UpdateLayerRefs(+1);
        // Both leaves on layerA are reached, one of them through the inner group, and the leaf
        // without a layer is skipped.
        QCOMPARE(layerA.refCount, 2);
        // A group's own layer is not counted; a reference stands for a leaf shape on the layer.
        QCOMPARE(groupLayer.refCount, 0);
    }

    void hitTestsPlaceTheOutline()
    {
        CutSetting layer;
        OutlinedShape s;
        s.layer = &layer;
        s.outline->layer = &layer;
        s.transform = XForm::FromTranslation(Point2(10, 0));
        // Puts the outline where the shape is beforehand, so the hit test finds nothing to move.
        s.outline->transform = s.transform;
        // Computes the outline's bounds and thereby clears their stale bit, which would be set
        // again if the hit test assigned the transform once more.
        s.outline->GetBounds();
        s.outline->SetFlag(Shape::TabsDirty, false);
        layer.tabsDirty = false;

        // Already in place: asking changes nothing, not even the tab marks.
        QVERIFY(s.HitTest(Point2(10.5f, 0.1f), 0.2f, nullptr, true));
        QVERIFY(s.IntersectsRect(Rect2(10.4f, -0.1f, 0.2f, 0.2f), true));
        QVERIFY(!s.outline->TestDirty(Shape::BoundsStale));
        QVERIFY(!s.outline->TestFlag(Shape::TabsDirty));
        QVERIFY(!layer.tabsDirty);

        // In a group the outline follows the world transform.
        GroupShape group;
        group.transform = XForm::FromTranslation(Point2(0, 5));
        // Its outline still has the identity transform, so the hit test itself has to place it.
        auto* child = new OutlinedShape;
        child->transform = XForm::FromTranslation(Point2(10, 0));
        group.AddChild(child, false);
        // The world transform moves by (10, 5), which puts the line at y = 5. The later probe at y
        // = 0.1 is where the line would lie if the group were ignored, and it has to miss.
        QVERIFY(child->HitTest(Point2(10.5f, 5.1f), 0.2f, nullptr, true));
        QCOMPARE(child->outline->transform, child->GetWorldTransform());
        QVERIFY(!child->HitTest(Point2(10.5f, 0.1f), 0.2f, nullptr, true));
    }

    void countPrimitives()
    {
        GroupShape empty;
        QCOMPARE(empty.CountPrimitives(), 0);

        GroupShape group;
        auto* inner = new GroupShape;
        inner->AddChild(MakeTriangle(), false);
        group.AddChild(MakeOpenPath(), false);
        group.AddChild(inner, false);
        group.AddChild(new CountingShape, false);
        // Two lines of the open path, three of the triangle one level down and none for the shape
        // without an outline.
        QCOMPARE(group.CountPrimitives(), 5);

        CountingShape noOutline;
        QCOMPARE(noOutline.CountPrimitives(), 0);
    }

    // --- groups ---

    void groupMembership()
    {
        GroupShape group;
        auto* a = new CountingShape;
        auto* b = new CountingShape;
        auto* c = new CountingShape;
        group.AddChild(a, false);
        group.AddChild(c, false);
        // The second argument names the child to insert behind, which puts b between a and c. A
        // null pointer stands for the front of the list.
        group.InsertChild(b, a, false);
        auto* head = new CountingShape;
        group.InsertChild(head, nullptr, false);
        QCOMPARE(group.CollectLeafShapes(), QList<Shape*>({head, a, b, c}));
        QCOMPARE(b->parent, &group);

        group.dirty = 0;
        // The removal tells both sides: the child because its world transform has changed, the
        // group because its box may have shrunk.
        group.RemoveChild(b, true);
        QVERIFY(!b->parent);
        QVERIFY(b->TestDirty(Shape::BoundsStale));
        QVERIFY(group.TestDirty(Shape::BoundsStale));
        QCOMPARE(group.ChildCount(), 3);
        // A removed child is no longer the group's to free, so the test has to do it.
        delete b;

        // A removed child's world transform is its own.
        group.transform = XForm(1, 0, 0, 1, 50, 0);
        auto* moved = new CountingShape;
        moved->transform = XForm(1, 0, 0, 1, 1, 1);
        group.AddChild(moved, true);
        // The group's 50 plus the child's own 1.
        QCOMPARE(moved->GetWorldTransform().dx, 51.0f);
        group.RemoveChild(moved, true);
        QCOMPARE(moved->GetWorldTransform(), moved->transform);
        delete moved;
    }

    void groupQueries()
    {
        CutSetting layer1;
        CutSetting layer2;
        GroupShape group;
        auto* inner = new GroupShape;
        auto* p1 = MakeOpenPath();
        auto* p2 = MakeTriangle();
        auto* noLayer = new CountingShape;
        p1->layer = &layer1;
        p2->layer = &layer2;
        inner->AddChild(p2, false);
        group.AddChild(p1, false);
        group.AddChild(inner, false);
        group.AddChild(noLayer, false);

        QSet<CutSetting*> layers;
        GroupShape::CollectGroupLayers(&group, layers);
        // The leaf without a layer contributes a null pointer, so users of the set have to be
        // ready for one.
        QCOMPARE(layers, QSet<CutSetting*>({&layer1, &layer2, nullptr}));
        // The nested group counts as a shape next to the three leaves; the group asked does not
        // count itself.
        QCOMPARE(group.CountShapesRecursive(), 4);
        // Depth first in child order: the content of the inner group appears at the place of that
        // group.
        QCOMPARE(group.CollectLeafShapes(), QList<Shape*>({p1, p2, noLayer}));
        QVERIFY(group.ContainsDescendant(p2));
        QVERIFY(group.ContainsDescendant(inner));
        // The search starts with the children, so a group is not its own descendant.
        QVERIFY(!group.ContainsDescendant(&group));
        QVERIFY(!inner->ContainsDescendant(p1));
    }

    void groupStates_data()
    {
        QTest::addColumn<QList<bool>>("childClosed");
        QTest::addColumn<bool>("closed");
        // With no child to contradict, an empty group is closed and fillable, although it is also
        // hidden and not output, as checked at the end.
        QTest::newRow("empty") << QList<bool>{} << true;
        QTest::newRow("all closed") << QList<bool>{true, true} << true;
        QTest::newRow("one open") << QList<bool>{true, false} << false;
    }

    void groupStates()
    {
        QFETCH(QList<bool>, childClosed);
        QFETCH(bool, closed);
        GroupShape group;
        for (bool c : childClosed)
        {
            auto* child = new CountingShape;
            child->closed = c;
            child->fillable = c;
            group.AddChild(child, false);
        }
        QCOMPARE(group.IsClosed(), closed);
        QCOMPARE(group.IsFillable(), closed);
        // Asking has worked out the closed state and cleared its stale bit, so the children are
        // not asked again until something changes.
        QVERIFY(!group.TestDirty(Shape::ClosedStale));
        QVERIFY(!group.GetPath());
        if (childClosed.isEmpty())
        {
            // An empty group has nothing to show and nothing to cut.
            QVERIFY(group.IsHidden());
            QVERIFY(!group.IsOutput());
        }
    }

    void groupHiddenAndOutput()
    {
        CutSetting shown;
        CutSetting hidden;
        hidden.hide = true;
        hidden.doOutput = false;
        GroupShape group;
        auto* a = new CountingShape;
        a->layer = &hidden;
        group.AddChild(a, false);
        // A group is hidden while every child is hidden.
        QVERIFY(group.IsHidden());
        QVERIFY(!group.IsOutput());
        auto* b = new CountingShape;
        b->layer = &shown;
        group.AddChild(b, false);
        // One visible child is enough to show the group, and one child with output to have it
        // output, though the first child still has neither.
        QVERIFY(!group.IsHidden());
        QVERIFY(group.IsOutput());
    }

    void movingGroupInvalidatesChildren()
    {
        GroupShape outer;
        auto* inner = new GroupShape;
        auto* child = new CountingShape;
        inner->AddChild(child, false);
        outer.AddChild(inner, false);
        child->GetBounds();
        // The child counts as fresh, so the bits found below must have come down through two
        // levels of groups.
        child->dirty = 0;
        outer.Translate(Point2(5, 0));
        QVERIFY(child->TestDirty(Shape::BoundsStale));
        QVERIFY(child->TestDirty(Shape::OutlineStale));
        // The move on the outer group reaches the box through the world transform; the child's own
        // transform is unchanged.
        QCOMPARE(child->GetBounds(), Rect2(5, 0, 2, 1));
    }

    void groupBounds()
    {
        GroupShape empty;
        // A box that is plainly not empty, so the group has to reset it rather than keep what was
        // there.
        empty.bounds = Rect2(1, 1, 1, 1);
        QCOMPARE(empty.GetBounds(), Rect2(0, 0, 0, 0));

        GroupShape group;
        group.transform = XForm(1, 0, 0, 1, 10, 0);
        auto* a = new CountingShape;
        auto* b = new CountingShape;
        b->transform = XForm(1, 0, 0, 1, 4, 3);
        group.AddChild(a, true);
        group.AddChild(b, true);
        // The first child covers 10 to 12 by 0 to 1 and the second 14 to 16 by 3 to 4, which
        // together give a width of 6 and a height of 4.
        QCOMPARE(group.GetBounds(), Rect2(10, 0, 6, 4));
        QCOMPARE(group.GetControlBounds(), Rect2(10, 0, 6, 4));
        // The second question is answered from the group's own cached box, without going back to
        // the children.
        const int before = a->updates;
        group.GetBounds();
        QCOMPARE(a->updates, before);
    }

    // The group's transform goes into its children, which stay where they
    // were in the world; a text set on a path keeps its own transform, as an
    // ungroup leaves it.
    void carriedTransformKeepsChildrenInPlace()
    {
        GroupShape group;
        XForm placement;
        // Rotation, unequal scales and a mirrored axis together, so that multiplying the
        // transforms in the wrong order gives a visibly different result.
        placement.SetRotation(0.5f);
        placement.Scale(2.0f, -3.0f);
        placement.SetTranslation(Point2(40.0f, -7.0f));
        group.SetTransform(placement);
        auto* plain = new CountingShape;
        plain->SetTransform(XForm(1, 0, 0, 1, 3, 4));
        auto* inner = new GroupShape;
        inner->SetTransform(XForm(0, 1, -1, 0, 1, 1));
        auto* nested = new CountingShape;
        nested->SetTransform(XForm(1, 0, 0, 1, -2, 5));
        inner->AddChild(nested, true);
        auto* onPath = new TextShape;
        onPath->SetFlag(Shape::UsesLink);
        onPath->SetTransform(XForm(1, 0, 0, 1, 9, 9));
        group.AddChild(plain, true);
        group.AddChild(inner, true);
        group.AddChild(onPath, true);
        // Recorded before the call, as the group's transform is the identity afterwards and the
        // old positions could no longer be worked out.
        const XForm plainWorld = plain->GetWorldTransform();
        const XForm nestedWorld = nested->GetWorldTransform();
        const XForm onPathOwn = onPath->transform;

        group.CarryTransformToChildren();
        QVERIFY(group.transform.IsIdentity());
        QCOMPARE(plain->GetWorldTransform(), plainWorld);
        QCOMPARE(nested->GetWorldTransform(), nestedWorld);
        // The inner group takes over the outer transform as a whole. Its own child must stay as it
        // was, or the placement would be applied to it twice.
        QCOMPARE(nested->transform, XForm(1, 0, 0, 1, -2, 5));
        QCOMPARE(onPath->transform, onPathOwn);
        // The world position is the same, but the child's own transform has changed. The box has
        // to agree with the world transform, whether it was kept or recomputed.
        QCOMPARE(plain->GetBounds(), MappedBox(plainWorld, plain->local));
    }

    // Children taken out of a group in place: only from a group at the top
    // level whose transform is the identity, in order, with what they worked
    // out of their bounds kept.
    void childrenTakenInPlace_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("nestedInGroup");
        QTest::addColumn<int>("taken");
        // Just in this case do the children's world transforms stay the same when the group falls
        // away. In the two others the cached bounds would be wrong, so nothing is taken.
        QTest::newRow("at the top, in place") << false << false << 3;
        QTest::newRow("moved") << true << false << 0;
        QTest::newRow("inside another group") << false << true << 0;
    }
    void childrenTakenInPlace()
    {
        QFETCH(bool, moved);
        QFETCH(bool, nestedInGroup);
        QFETCH(int, taken);
        GroupShape outer;
        auto* group = new GroupShape;
        if (nestedInGroup)
            outer.AddChild(group, true);
        if (moved)
            group->SetTransform(XForm(1, 0, 0, 1, 5, 0));
        QList<CountingShape*> children;
        for (int i = 0; i < 3; ++i)
        {
            children.append(new CountingShape);
            children.last()->SetTransform(XForm(1, 0, 0, 1, float(i), 0));
            group->AddChild(children.last(), true);
        }
        // Fills the children's caches, so that the end of the test can see whether they were kept.
        for (CountingShape* child : std::as_const(children))
            child->GetBounds();
        const QList<Shape*> out = group->TakeChildrenInPlace();
        QCOMPARE(int(out.size()), taken);
        if (taken == 0)
        {
            // A refusal leaves the group whole, so the caller can go on using it or take another
            // way.
            QCOMPARE(group->ChildCount(), 3);
            // Inside outer the group is freed along with it; standing alone it is the test's to
            // delete.
            if (!nestedInGroup)
                delete group;
            return;
        }
        QCOMPARE(group->ChildCount(), 0);
        for (int i = 0; i < 3; ++i)
        {
            QCOMPARE(out.at(i), static_cast<Shape*>(children.at(i)));
            QCOMPARE(out.at(i)->parent, nullptr);
            // Read right before the question: an unchanged count afterwards means the box came
            // from the cache.
            const int updates = children.at(i)->updates;
            QCOMPARE(out.at(i)->GetBounds(), Rect2(float(i), 0, 2, 1));
            QCOMPARE(children.at(i)->updates, updates);
        }
        // The children now belong to the caller, and deleting the emptied group does not touch
        // them.
        qDeleteAll(out);
        delete group;
    }

    // Bounds worked out on several threads are the ones each path works out
    // for itself on this one.
    void childBoundsOnThreads()
    {
        CutSetting layer;
        auto fill = [&layer](GroupShape& group)
        {
            // A fixed seed restarts the sequence for each group, so both receive the same 20000
            // curves and can be compared child by child.
            QRandomGenerator random(7);
            // Values from 0 to 299.99 in steps of 0.01.
            auto coordinate = [&random] { return float(random.bounded(30000) / 100.0); };
            for (int i = 0; i < 20000; ++i)
            {
                auto* path = new PathShape;
                path->layer = &layer;
                path->verts.list = {PathVertex(Point2(coordinate(), coordinate())),
                                    PathVertex(Point2(coordinate(), coordinate()))};
                path->verts.list[0].SetOutHandle(Point2(coordinate(), coordinate()));
                path->verts.list[1].SetInHandle(Point2(coordinate(), coordinate()));
                path->prims.list = {PathPrim(PrimType_Bezier, 0, 1)};
                group.AddChild(path, false);
            }
            // One child that is not a path at the end, so the threaded update has to deal with
            // mixed types.
            group.AddChild(new CountingShape, false);
            // Set after the children are in, so it makes their bounds stale and all the boxes have
            // to go through a slanted transform.
            group.SetTransform(XForm(1.5f, 0.25f, -0.25f, 1.5f, 3, 4));
        };
        GroupShape threaded;
        GroupShape alone;
        fill(threaded);
        fill(alone);
        threaded.UpdateChildBounds(4);
        Shape* other = threaded.FirstChild();
        for (Shape* child : alone.Children())
        {
            // Checked before GetBounds is called on this child: with the bit still set, the getter
            // would compute the box here and the comparison would say nothing about the threads.
            QVERIFY(!other->TestDirty(Shape::BoundsStale));
            const Rect2 expected = child->GetBounds();
            const Rect2 seen = other->GetBounds();
            // Compared with == member by member, so not even a rounding difference is let through.
            QVERIFY(expected.x == seen.x && expected.y == seen.y && expected.width == seen.width &&
                    expected.height == seen.height);
            // Steps through the threaded group's siblings in time with the loop over the other
            // group.
            other = static_cast<Shape*>(other->next);
        }
    }

    // The box of a group's outlines measured in stretches on several threads
    // is the one growing it child after child gives, to the last bit: the
    // far rows round the box's width at every step, the growing ones give
    // late stretches points outside it, the others mix in shapes that are
    // not paths and points no float holds.
    void childOutlineBoxOnParts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("stretch");
        // All combinations, 4 * 4 * 3 * 3 = 144 rows. One part with the other sizes serves as the
        // case without real sharing, and a stretch of 1 makes the number of partial results to
        // join as large as possible.
        for (const char* kind : {"growing", "far", "mixed", "nonfinite"})
            for (const int seed : {11, 12, 13, 14})
                for (const int parts : {1, 3, 8})
                    for (const int stretch : {1, 7, 256})
                        QTest::addRow("%s %d, %d parts, stretch %d", kind, seed, parts, stretch)
                            << QString::fromLatin1(kind) << seed << parts << stretch;
    }
    void childOutlineBoxOnParts()
    {
        QFETCH(QString, kind);
        QFETCH(int, parts);
        QFETCH(int, stretch);
        QFETCH(int, seed);
        CutSetting layer;
        GroupShape group;
        // Braces are needed: with parentheses, the line would declare a function that takes a
        // quint32 named seed.
        QRandomGenerator random{quint32(seed)};
        // Near a million, neighbouring floats are 0.0625 apart, so sums of position and width are
        // rounded again and again and the order of the steps shows in the result.
        const float offset = kind == u"far" ? 1.0e6f : 0.0f;
        const int count = 3000;
        for (int i = 0; i < count; ++i)
        {
            // About the origin, so that the box's width is a sum that rounds.
            const float spread = kind == u"growing" ? 1.0f + float(i) * 0.5f : 300.0f;
            // Lies between -0.3 and 0.7 times the spread around the offset. In the growing rows
            // the spread climbs from 1 for the first child to 1500.5 for the last, so late
            // children keep reaching beyond the box so far.
            auto coordinate = [&]
            { return offset + (float(random.bounded(100000)) / 100000.0f - 0.3f) * spread; };
            // Children 5, 42, 79 and so on, which puts shapes without an outline at irregular
            // places within the stretches.
            if (kind == u"mixed" && i % 37 == 5)
            {
                auto* other = new CountingShape;
                other->local = Rect2(coordinate(), coordinate(), 3, 2);
                group.AddChild(other, false);
                continue;
            }
            auto* path = new PathShape;
            path->layer = &layer;
            path->verts.list = {PathVertex(Point2(coordinate(), coordinate())),
                                PathVertex(Point2(coordinate(), coordinate())),
                                PathVertex(Point2(coordinate(), coordinate()))};
            path->verts.list[0].SetOutHandle(Point2(coordinate(), coordinate()));
            path->verts.list[1].SetInHandle(Point2(coordinate(), coordinate()));
            // A single infinite coordinate in the middle child, at the end of its line, so that
            // some stretches see it and others do not until they are joined.
            if (kind == u"nonfinite" && i == count / 2)
                path->verts.list[2].SetPos(Point2(std::numeric_limits<float>::infinity(), 1.0f));
            path->prims.list = {PathPrim(PrimType_Bezier, 0, 1), PathPrim(PrimType_Line, 1, 2)};
            group.AddChild(path, false);
        }
        group.AddChild(new PathShape, false); // no outline: its bounds count
        group.SetTransform(XForm(1.25f, 0.125f, -0.125f, 1.25f, 3, 4));

        // The reference: one box grown child after child in list order. Paths with prims are added
        // point by point through their flattened outline, other children by their finished box.
        // The threaded result has to reproduce the rounding of exactly this sequence.
        Rect2 expected;
        bool started = false;
        for (Shape* child : group.Children())
        {
            auto* path = child->GetType() == ShapeType_Path ? static_cast<PathShape*>(child) : nullptr;
            if (path && path->prims.Count() > 0)
            {
                PathShape::IncludeFlattened(path, path->GetWorldTransform(), expected, started);
                continue;
            }
            if (started)
                expected.Unite(child->GetBounds());
            else
                expected = child->GetBounds();
            // IncludeFlattened looks after this flag itself, but the branch for finished boxes has
            // to set it, or the next child would start the box afresh.
            started = true;
        }
        Rect2 seen(-1, -1, -1, -1);
        QVERIFY(group.ChildOutlineBox(seen, size_t(parts), size_t(stretch)));
        // Compares the bits rather than the values: zeros of different sign count as different,
        // and NaNs with the same bits as equal, which the nonfinite rows may need.
        QVERIFY2(std::memcmp(&expected, &seen, sizeof(Rect2)) == 0,
                 qPrintable(QStringLiteral("expected %1, seen %2").arg(ExactBoxText(expected), ExactBoxText(seen))));
    }

    void childOutlineBoxOfNoChildren()
    {
        GroupShape group;
        Rect2 box(1, 2, 3, 4);
        // False says that there is no box, and the output is left as it was, so the caller must
        // not read it as a result.
        QVERIFY(!group.ChildOutlineBox(box, 4, 16));
        QCOMPARE(box, Rect2(1, 2, 3, 4));
    }

    // Several properties answered in one walk as one at a time answers each:
    // numbers alike to four decimals are the same, ints must be equal.
    void samePropertiesInOneWalk_data()
    {
        QTest::addColumn<QList<float>>("powerScales");
        QTest::addColumn<QList<int>>("cutOrders");
        QTest::addColumn<bool>("samePower");
        QTest::addColumn<bool>("sameOrder");
        QTest::newRow("all alike") << QList<float>{0.5f, 0.5f, 0.5f} << QList<int>{2, 2, 2} << true << true;
        QTest::newRow("apart in the sixth place")
            << QList<float>{0.1234561f, 0.1234562f, 0.1234561f} << QList<int>{1, 1, 2} << true << false;
        QTest::newRow("apart in the fourth place")
            << QList<float>{0.25f, 0.25f, 0.2501f} << QList<int>{-3, -3, -3} << false << true;
        QTest::newRow("one shape") << QList<float>{0.75f} << QList<int>{9} << true << true;
    }
    void samePropertiesInOneWalk()
    {
        QFETCH(QList<float>, powerScales);
        QFETCH(QList<int>, cutOrders);
        QFETCH(bool, samePower);
        QFETCH(bool, sameOrder);
        std::vector<std::unique_ptr<CountingShape>> owned;
        // The list starts with a null pointer, which both functions have to skip; it must not
        // count as a shape with other values.
        QList<Shape*> shapes{nullptr};
        for (qsizetype i = 0; i < powerScales.size(); ++i)
        {
            // The vector owns the shapes while the list merely points to them, so they are freed
            // at the end even when a check fails.
            owned.push_back(std::make_unique<CountingShape>());
            owned.back()->powerScale = powerScales.at(i);
            owned.back()->cutOrder = cutOrders.at(i);
            shapes.append(owned.back().get());
        }
        const QList<std::pair<qint32, PropertyKind>> asked{{Shape::PropPowerScale, PropertyKind_Float},
                                                           {Shape::PropCutOrder, PropertyKind_Int},
                                                           {Shape::PropLocked, PropertyKind_Bool}};
        const QList<bool> together = Shape::AllHaveSameProperties(shapes, asked);
        // The third answer is true in every row because no shape is locked.
        QCOMPARE(together, (QList<bool>{samePower, sameOrder, true}));
        for (qsizetype k = 0; k < asked.size(); ++k)
            QCOMPARE(Shape::AllHaveSameProperty(shapes, asked.at(k).first, asked.at(k).second), together.at(k));
    }

    void groupTabsFollowLayer()
    {
        CutSetting layer;
        CutSetting other;
        GroupShape group;
        auto* same = new CountingShape;
        auto* different = new CountingShape;
        same->layer = &layer;
        different->layer = &other;
        group.AddChild(same, false);
        group.AddChild(different, false);
        // Both marks are cleared, so a mark found later has come through the group.
        same->SetFlag(Shape::TabsDirty, false);
        different->SetFlag(Shape::TabsDirty, false);

        // Without a layer of its own the group passes nothing on.
        group.MarkTabsDirty();
        QVERIFY(!same->TestFlag(Shape::TabsDirty));

        group.layer = &layer;
        group.MarkTabsDirty();
        // The group passes the mark on to the child on its own layer and leaves out the one on
        // another layer.
        QVERIFY(same->TestFlag(Shape::TabsDirty));
        QVERIFY(!different->TestFlag(Shape::TabsDirty));
        group.ClearTabsDirty();
        QVERIFY(!same->TestFlag(Shape::TabsDirty));
    }

    void deepNestingCostsEachShapeOnce_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("1") << 1;
        QTest::newRow("40") << 40;
        QTest::newRow("400") << 400;
    }

    // Every walk of a deep nesting meets each shape once, and a geometry
    // invalidation of the top marks each leaf's tabs twice (its own geometry
    // and content invalidation), whatever the depth.
    void deepNestingCostsEachShapeOnce()
    {
        QFETCH(int, depth);
        CutSetting layer;
        GroupChain chain(depth, &layer);
        // One leaf per level and a nested group on all levels but the first, as the top does not
        // count itself: 1 for depth 1 and 799 for depth 400.
        QCOMPARE(chain.top.CountShapesRecursive(), 2 * depth - 1);
        // The leaves are collected under their own type; the copy as Shape pointers allows a
        // direct comparison with the walk's result.
        QList<Shape*> leaves(chain.leaves.cbegin(), chain.leaves.cend());
        QCOMPARE(chain.top.CollectLeafShapes(), leaves);
        QVERIFY(chain.top.ContainsDescendant(chain.leaves.last()));
        // The innermost group holds the last leaf alone, so the first leaf is inside it just when
        // there is a single level.
        QCOMPARE(chain.bottom->ContainsDescendant(chain.leaves.first()), depth == 1);
        QSet<CutSetting*> layers;
        GroupShape::CollectGroupLayers(&chain.top, layers);
        QCOMPARE(layers, QSet<CutSetting*>{&layer});

        // Resets the counters so that the following numbers belong to one call each.
        chain.ResetMarks();
        chain.top.MarkTabsDirty();
        for (int i = 0; i < depth; ++i)
            QCOMPARE(chain.Marks(i), 1);

        chain.ResetMarks();
        // A leaf that still has its stale bits might be passed over as already informed, so each
        // starts out clean.
        for (TabCountingShape* leaf : std::as_const(chain.leaves))
            leaf->dirty = 0;
        chain.top.InvalidateGeometry();
        for (int i = 0; i < depth; ++i)
        {
            // A walk that restarted at every nested group would make this number grow with the
            // depth of the leaf, and 400 levels would become very slow.
            QCOMPARE(chain.Marks(i), 2);
            QVERIFY(chain.leaves.at(i)->TestDirty(Shape::BoundsStale));
            QVERIFY(chain.leaves.at(i)->TestDirty(Shape::OutlineStale));
            QVERIFY(chain.leaves.at(i)->TestFlag(Shape::TabsDirty));
        }
        QVERIFY(layer.tabsDirty);
    }

    void groupClone()
    {
        GroupShape group;
        group.SetFlag(Shape::Locked);
        auto* inner = new GroupShape;
        auto* a = new CountingShape;
        auto* b = new CountingShape;
        inner->AddChild(b, false);
        group.AddChild(a, false);
        group.AddChild(inner, false);

        CloneRecorder callback;
        // Owned by the smart pointer: freeing the copied group frees the copies of its children
        // too.
        std::unique_ptr<Shape> copy(group.Clone(&callback));
        QCOMPARE(copy->GetType(), ShapeType_Group);
        auto* g = static_cast<GroupShape*>(copy.get());
        QVERIFY(g->IsLocked());
        QCOMPARE(g->ChildCount(), 2);
        // Copied children must point to the copied group, not to the original, or their world
        // transforms would follow the wrong parent.
        QCOMPARE(g->FirstChild()->parent, g);
        auto* innerCopy = static_cast<GroupShape*>(g->LastChild());
        QCOMPARE(innerCopy->FirstChild()->parent, innerCopy);
        QVERIFY(innerCopy->FirstChild() != b);
        // Children are reported before the groups that hold them.
        QCOMPARE(callback.pairs.size(), 4);
        QCOMPARE(callback.pairs[0].second, a);
        QCOMPARE(callback.pairs[1].second, b);
        QCOMPARE(callback.pairs[2].second, inner);
        QCOMPARE(callback.pairs[3].second, &group);
        QCOMPARE(callback.pairs[3].first, copy.get());
        // Four originals and four copies.
        QCOMPARE(Shape::LiveShapeCount(), 8);
    }

    void liveCounter()
    {
        {
            GroupShape group;
            group.AddChild(MakeTriangle(), false);
            group.AddChild(new GroupShape, false);
            std::unique_ptr<Shape> copy(group.Clone());
            // The outer group, the triangle and the inner group, each with its copy.
            QCOMPARE(Shape::LiveShapeCount(), 6);
        }
        // Checked outside the block, when the copy and the group with its children have been
        // destroyed.
        QCOMPARE(Shape::LiveShapeCount(), 0);
    }

    // Shapes made on many threads at once and freed on others are all
    // counted: more threads than the counter has slots, so that some share.
    void liveCounterAcrossThreads()
    {
        constexpr int kThreads = 40;
        constexpr int kEach = 500;
        // Sized before the threads start: each thread appends to its own inner vector and the
        // outer one no longer moves, so no lock is needed.
        std::vector<std::vector<Shape*>> made(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&made, t]
                {
                    for (int i = 0; i < kEach; ++i)
                        made[size_t(t)].push_back(new PathShape);
                });
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
        // 40 * 500 = 20000. The threads have been joined, so no shape is being made while the
        // count is read.
        QCOMPARE(Shape::LiveShapeCount(), kThreads * kEach);
        // Each thread frees what another made; every second list stays for
        // this thread.
        for (int t = 0; t < kThreads; t += 2)
            threads.emplace_back([&made, t] { qDeleteAll(made[size_t((t + 3) % kThreads)]); });
        for (std::thread& thread : threads)
            thread.join();
        // t is even, so t + 3 is odd: thread 0 frees list 3 and thread 38 list 1. That covers the
        // 20 odd lists once each and leaves 10000 shapes. The counting has to work although a
        // shape is freed on another thread than the one that made it.
        QCOMPARE(Shape::LiveShapeCount(), kThreads * kEach / 2);
        // t + 2 runs through the even lists, which are the ones left.
        for (int t = 0; t < kThreads; t += 2)
            qDeleteAll(made[size_t((t + 2) % kThreads)]);
        QCOMPARE(Shape::LiveShapeCount(), 0);
    }

    // --- virtual array, as far as it exists ---

    void arrayBasics()
    {
        CutSetting layer;
        ArrayShape array;
        QVERIFY(array.IsHidden());
        QVERIFY(!array.IsOutput());
        QVERIFY(!array.IsFillable());
        QVERIFY(!array.GetPath());
        // Even a tolerance of 100 finds nothing, as there is no source and no copy to hit.
        QVERIFY(!array.HitTest(Point2(0, 0), 100, nullptr, true));
        QCOMPARE(array.GetBounds(), Rect2(0, 0, 0, 0));

        // On the stack, which works because the array does not free its sources. They are declared
        // after the array and so are destroyed before it.
        CountingShape a;
        CountingShape b;
        a.layer = &layer;
        b.transform = XForm(1, 0, 0, 1, 10, 10);
        array.AddSource(&a, false, false);
        array.AddSource(&b, false, false);
        array.AttachSources();
        // The box of the empty array has already been asked for; this makes the next question
        // measure the sources.
        array.InvalidateGeometry();
        // One source on a layer with output is enough; b has no layer at all.
        QVERIFY(array.IsOutput());
        // The first source covers 0 to 2 by 0 to 1, the second 10 to 12 by 10 to 11, and the box
        // spans both.
        QCOMPARE(array.GetBounds(), Rect2(0, 0, 12, 11));

        CountingShape c;
        // The shape to be replaced comes first. c is not a source yet, so the call is refused.
        QVERIFY(!array.ReplaceSource(&c, &a, true));
        // The back pointer moves with the replacement: b is released and c now reports its changes
        // to the array.
        QVERIFY(array.ReplaceSource(&b, &c, true));
        QVERIFY(!b.ownerArray);
        QCOMPARE(c.ownerArray, &array);
        QVERIFY(array.RemoveSource(&a, true));
        // Only c is left after a has gone. Both calls answer false, the first although c was a
        // source until then, so false alone does not mean that the shape was unknown to the array.
        QVERIFY(!array.RemoveSource(&c, true));
        QVERIFY(!array.RemoveSource(&c, true));
        a.ownerArray = nullptr;
        c.ownerArray = nullptr;

        std::unique_ptr<Shape> copy(array.Clone());
        QCOMPARE(copy->GetType(), ShapeType_VirtualArray);
    }
};

QTEST_GUILESS_MAIN(TestShape)
#include "tst_shape.moc"
