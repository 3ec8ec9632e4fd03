/*
 * Exercises Project through its public members: starting values, edits to the shape list, queries
 * by point, area and layer, link and array numbering, mirror fix-ups and geometry sharing. Small
 * rectangle shapes replace real geometry, so hits and bounds can be worked out by hand. Helpers
 * build them on the heap, and the document they are appended to frees them. Preferences, device
 * and current project are global pointers, which a scope object or the per-test cleanup resets.
 * Cleanup also compares the live shape count with the one taken at the start, so a leaked shape
 * fails a test that has no such check itself.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <memory>

namespace
{
// A rectangle in world coordinates that answers hit tests by its bounds.
class BoxShape : public Shape
{
public:
    // The type is a parameter because some document code treats shapes by type: a box can pass as
    // text without any text data. Ellipse, the default, marks a box that none of the text or bar
    // code rules apply to.
    explicit BoxShape(const Rect2& r, ShapeType t = ShapeType_Ellipse) : box(r), type(t) {}

    ShapeType GetType() const override { return type; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override
    {
        // The constructor sets just the rectangle and type; what the base class keeps comes over
        // through CopyBaseFrom. The callback runs last, so it sees a finished copy.
        auto* copy = new BoxShape(box, type);
        copy->CopyBaseFrom(*this);
        if (callback)
            callback->ShapeCloned(copy, this);
        return copy;
    }
    void UpdateBounds() override
    {
        // Two opposite corners are enough while the transform moves, scales or mirrors. Under a
        // rotation all four would be needed, so the tests here keep to axis-parallel transforms.
        const XForm w = GetWorldTransform();
        bounds = Rect2(w.Map(Point2(box.x, box.y)), w.Map(Point2(box.Right(), box.Top())));
        controlBounds = bounds;
    }
    void AccumulateBounds(const XForm&, Rect2& out, bool& started, bool, bool) override
    {
        // The first shape replaces the rectangle instead of joining it, otherwise whatever the
        // caller had in out, such as an empty rectangle at the origin, would count as content. The
        // transform argument goes unused because GetBounds already includes the world transform.
        if (started)
            out.Unite(GetBounds());
        else
            out = GetBounds();
        started = true;
    }
    bool HitTest(const Point2& pt, float tolerance, HitDetails*, bool) override
    {
        // The whole area counts as a hit, not just the outline, so overlapping boxes are all found
        // at a point they share.
        return GetBounds().Contains(pt, tolerance);
    }
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}
    bool IsHidden() const override { return hidden; }

    // Stays as constructed. Moving or mirroring the shape changes its transform, and the result
    // shows up in GetBounds, so tests compare bounds and not this field.
    Rect2 box;
    ShapeType type;
    // Set directly by a test to hide one shape, with no layer needed for it.
    bool hidden = false;
};

// A box standing for a text or bar code with a variable-text mode.
class VariableBox : public BoxShape
{
public:
    VariableBox(ShapeType t, qint32 m) : BoxShape(Rect2(0, 0, 10, 10), t), mode(m) {}
    qint32 VariableTextMode() const override { return mode; }
    qint32 mode;
};

// The caller gets a heap object and must hand it to a document or group, or delete it; one left
// over makes the count in cleanup fail.
BoxShape* Box(float x, float y, float w, float h)
{
    return new BoxShape(Rect2(x, y, w, h));
}

// Children keep the order of the list, and the group takes them over. Calls can be nested to build
// deeper trees, and an empty list gives a group without children, a case several tests look at.
GroupShape* Group(std::initializer_list<Shape*> children)
{
    auto* group = new GroupShape;
    for (Shape* child : children)
        group->AddChild(child, false);
    return group;
}

// Puts preferences (and optionally a device) in place for one test.
struct PrefsScope
{
    PrefsScope() { SetAppPrefs(&prefs); }
    // Runs before the prefs member is destroyed, so the global pointer is cleared while its target
    // still exists. It also runs when a failed check returns early from the test, which keeps one
    // failure from spreading to the next test.
    ~PrefsScope()
    {
        SetAppPrefs(nullptr);
        SetCurrentDevice(nullptr);
    }
    AppPrefs prefs;
};
} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, whose rows it feeds in one by one. The slots init and cleanup are special names, called
// around each test function and each data row.
class TestProject : public QObject
{
    Q_OBJECT

private slots:
    // A baseline is taken instead of expecting zero, so shapes alive for other reasons do not
    // disturb the comparison.
    void init() { liveAtStart = Shape::LiveShapeCount(); }
    void cleanup()
    {
        // The globals are reset before the count is compared, because a failing QCOMPARE returns
        // at once and would skip whatever came after it. By this time the test's local documents
        // and shapes are already destroyed.
        SetCurrentProject(nullptr);
        LinkRecordTable::Clear();
        QCOMPARE(Shape::LiveShapeCount(), liveAtStart);
    }

    void newDocumentDefaults();
    void usesVariableText_data();
    void usesVariableText();
    void uiPrefsFollowPreferencesAndDevice();
    void uiPrefsSettersWriteBack();

    void countShapesDescendsGroups();
    void isEmpty_data();
    void isEmpty();
    void insertAndAppend();
    void removeShapeLayerRefs_data();
    void removeShapeLayerRefs();
    void removeShapeNotInDocumentIsRefused_data();
    void removeShapeNotInDocumentIsRefused();

    void collectShapesAt();
    void collectShapesInRect();
    void collectAllShapesOrder();
    void collectShapesOnLayer();

    void addShapeLinkBothDirections();
    void removeLinkPair();
    void removeShapeLinksDescendsGroups();
    void linkRecordTable();

    void numberLinkedShapes();
    void numberArrayShapes();
    void resolveLinksByIdMissingIdKeepsFlag();
    void resolveArraySources();
    void fixMirroredPaths_data();
    void fixMirroredPaths();
    void postLoadFixupsMirrorsOnce();

    void geometrySharingRebuildsPools();
    void closingFreesEveryShape();
    void pathOutlivesItsDocument();

private:
    qint32 liveAtStart = 0;
};

void TestProject::newDocumentDefaults()
{
    // No PrefsScope here: the test needs the preference pointer to be null. Scopes in other tests
    // clear it when they end, so the result does not depend on the order of the tests.
    Project doc;
    QCOMPARE(doc.appVersion, AppVersion::VersionText());
    QVERIFY(doc.IsEmpty());
    QVERIFY(doc.vertexPool && doc.primPool);
    QVERIFY(!doc.shareGeometry);
    // Nearly all tests append shapes made with new and do not delete them, which works because the
    // document's list owns its shapes.
    QVERIFY(doc.shapes.owns);
    QVERIFY(!doc.autoFeed.Feeder_Enable);
    QVERIFY(!doc.autoFeed.Feeder_FeedFirst);
    QVERIFY(!doc.autoFeed.Feeder_FeedPause);
    QVERIFY(!doc.autoFeed.Feeder_FeedDelay);
    QCOMPARE(doc.autoFeed.Feeder_DistanceType, 0); // JOB_HEIGHT
    QCOMPARE(doc.autoFeed.Feeder_ManualDistance, 0.0f);
    QCOMPARE(doc.autoFeed.Feeder_DistanceAdjust, 0.0f);
    QCOMPARE(doc.autoFeed.Feeder_RepeatCount, 1);

    // Without preferences the job options are the preferences' defaults.
    const UIPrefsRecord& ui = doc.uiPrefs;
    QCOMPARE(ui.Optimize_ByLayer, 0);
    QCOMPARE(ui.Optimize_ByGroup, -1);
    QCOMPARE(ui.Optimize_ByPriority, 1);
    QCOMPARE(ui.Optimize_WhichDirection, 0);
    QVERIFY(ui.Optimize_InnerToOuter);
    QVERIFY(!ui.Optimize_ByDirection);
    QVERIFY(ui.Optimize_ReduceTravel);
    QVERIFY(!ui.Optimize_HideBacklash);
    QVERIFY(!ui.Optimize_ReduceDirChanges);
    QVERIFY(!ui.Optimize_ChooseCorners);
    QVERIFY(ui.Optimize_AllowReverse);
    QVERIFY(!ui.Optimize_RemoveOverlaps);
    QVERIFY(!ui.Optimize_OptimalEntryPoint);
    QCOMPARE(ui.Optimize_OverlapDist, 0.025f);
    QVERIFY(!ui.Optimize_CutSelected);
    QVERIFY(!ui.Optimize_UseSelectedOrigin);
    QCOMPARE(ui.GetStartFromMode(), 2);
    QCOMPARE(ui.GetAlignH(), 2);
    QCOMPARE(ui.GetAlignV(), 0);
}

void TestProject::usesVariableText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("layer"); // 0 none, 1 output on, 2 output off
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<bool>("expected");
    // Three things must hold together for a true answer: the type is text or bar code, the mode is
    // not 0, and the shape has a layer whose output is on. Each false row breaks just one of them.
    QTest::newRow("text, serial number, output") << int(ShapeType_Text) << 3 << 1 << false << true;
    QTest::newRow("text, normal") << int(ShapeType_Text) << 0 << 1 << false << false;
    QTest::newRow("text on a layer with output off") << int(ShapeType_Text) << 2 << 2 << false << false;
    QTest::newRow("text without a layer") << int(ShapeType_Text) << 1 << 0 << false << false;
    QTest::newRow("bar code in a group") << int(ShapeType_BarCode) << 1 << 1 << true << true;
    QTest::newRow("bar code in a group, output off") << int(ShapeType_BarCode) << 1 << 2 << true << false;
    QTest::newRow("neither text nor bar code") << int(ShapeType_Ellipse) << 4 << 1 << false << false;
}

void TestProject::usesVariableText()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(int, layer);
    QFETCH(bool, grouped);
    QFETCH(bool, expected);
    // Both settings are declared before the document. Locals are destroyed in reverse order, so
    // the shapes are gone before the settings they point to.
    CutSetting output;
    CutSetting silent;
    silent.doOutput = false;
    Project doc;
    QVERIFY(!doc.UsesVariableText());
    doc.AppendShape(Box(0, 0, 5, 5), false); // a plain shape first
    auto* shape = new VariableBox(ShapeType(type), mode);
    shape->layer = layer == 1 ? &output : layer == 2 ? &silent : nullptr;
    // The cast gives both branches of the conditional one type; GroupShape* and VariableBox* do
    // not convert to each other. In the grouped case the variable shape is the second child, so
    // the search has to go into the group and past its first child.
    doc.AppendShape(grouped ? static_cast<Shape*>(Group({Box(1, 1, 2, 2), shape})) : shape, false);
    QCOMPARE(doc.UsesVariableText(), expected);
}

void TestProject::uiPrefsFollowPreferencesAndDevice()
{
    // A document reads preferences and device while it is being constructed, so both have to be
    // set before the Project. That is why a second document is built further down, after the
    // device is installed.
    PrefsScope scope;
    scope.prefs.Optimize_ByLayer = 3;
    scope.prefs.Optimize_HideBacklash = true;
    scope.prefs.Optimize_CutSelected = true;
    scope.prefs.Optimize_OverlapDist = 0.5f;
    scope.prefs.CutOrigin = 1;
    scope.prefs.AlignH = 0;
    scope.prefs.AlignV = 2;

    {
        Project doc;
        QCOMPARE(doc.uiPrefs.Optimize_ByLayer, 3);
        QVERIFY(doc.uiPrefs.Optimize_HideBacklash);
        QVERIFY(doc.uiPrefs.Optimize_CutSelected);
        QCOMPARE(doc.uiPrefs.Optimize_OverlapDist, 0.5f);
        QCOMPARE(doc.uiPrefs.CutOrigin, 1);
        QCOMPARE(doc.uiPrefs.AlignV, 2);
    }

    // The device's own job origin beats the preference; a missing key does not.
    DeviceRecord device;
    // The two keys given here differ from the preferences, CutOrigin 0 against 1 and AlignH 1
    // against 0, so the checks can tell which source won. AlignV is left out of the device and has
    // to come from the preference, 2.
    device.SetSettingInt(QLatin1StringView("CutOrigin"), 0);
    device.SetSettingInt(QLatin1StringView("AlignH"), 1);
    SetCurrentDevice(&device);
    Project doc;
    QCOMPARE(doc.uiPrefs.CutOrigin, 0);
    QCOMPARE(doc.uiPrefs.AlignH, 1);
    QCOMPARE(doc.uiPrefs.AlignV, 2);
    // A value read from the device becomes the preference too, so a later
    // start without that device keeps it.
    QCOMPARE(scope.prefs.CutOrigin, 0);
    QCOMPARE(scope.prefs.AlignH, 1);
    QCOMPARE(scope.prefs.AlignV, 2);
}

void TestProject::uiPrefsSettersWriteBack()
{
    PrefsScope scope;
    DeviceRecord device;
    SetCurrentDevice(&device);
    Project doc;

    doc.uiPrefs.SetCutSelected(true);
    doc.uiPrefs.SetUseSelectionOrigin(true);
    QVERIFY(doc.uiPrefs.Optimize_CutSelected && scope.prefs.Optimize_CutSelected);
    QVERIFY(doc.uiPrefs.Optimize_UseSelectedOrigin && scope.prefs.Optimize_UseSelectedOrigin);

    // The alignment setters write to three places: the record, the preferences and the current
    // device. The two selection switches above are checked in the record and the preferences.
    doc.uiPrefs.SetAlignH(0);
    doc.uiPrefs.SetAlignV(1);
    QCOMPARE(doc.uiPrefs.GetAlignH(), 0);
    QCOMPARE(doc.uiPrefs.GetAlignV(), 1);
    QCOMPARE(scope.prefs.AlignH, 0);
    QCOMPARE(scope.prefs.AlignV, 1);
    // Starts at a value that no setter stored, so the 1 found afterwards must have come from the
    // device.
    int stored = -1;
    QVERIFY(device.GetSettingInt(QLatin1StringView("AlignV"), stored));
    QCOMPARE(stored, 1);

    // Without preferences or device only the record changes.
    SetAppPrefs(nullptr);
    // With both globals null the setters must still change the record and skip the writing back. A
    // bare UIPrefsRecord is enough for this, no document is involved.
    SetCurrentDevice(nullptr);
    UIPrefsRecord record;
    record.SetAlignH(2);
    record.SetCutSelected(true);
    QCOMPARE(record.AlignH, 2);
    QVERIFY(record.Optimize_CutSelected);
}

void TestProject::countShapesDescendsGroups()
{
    Project doc;
    QCOMPARE(doc.CountShapes(), 0);
    // One group of three, one of which is a group of two: 1 + 3 + 2.
    doc.AppendShape(Group({Box(0, 0, 1, 1), Box(0, 0, 1, 1), Group({Box(0, 0, 1, 1), Box(0, 0, 1, 1)})}),
                    false);
    QCOMPARE(doc.CountShapes(), 6);
    // A group counts as a shape itself, so even an empty one adds 1: 6 becomes 7.
    doc.AppendShape(Group({}), false);
    QCOMPARE(doc.CountShapes(), 7);
}

void TestProject::isEmpty_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("empty");
    QTest::newRow("fresh") << 0 << true;
    QTest::newRow("shape added") << 1 << false;
    QTest::newRow("modified") << 2 << false;
    QTest::newRow("file path") << 3 << false;
}

void TestProject::isEmpty()
{
    QFETCH(int, change);
    QFETCH(bool, empty);
    Project doc;
    switch (change)
    {
    case 1:
        doc.AppendShape(Box(0, 0, 1, 1), false);
        // Appending sets modified, which alone would make the document not empty. Clearing it
        // leaves the shape as the sole reason for the false answer.
        doc.modified = false;
        break;
    case 2:
        doc.modified = true;
        break;
    case 3:
        // A path by itself is enough: a document tied to a file is not empty even with no shapes
        // and no changes.
        doc.filePath = QStringLiteral("a.kwrk");
        break;
    default:
        break;
    }
    QCOMPARE(doc.IsEmpty(), empty);
}

void TestProject::insertAndAppend()
{
    Project doc;
    Shape* a = Box(0, 0, 1, 1);
    doc.AppendShape(a, false);
    QCOMPARE(doc.FirstShape(), a);
    QCOMPARE(doc.LastShape(), a);
    QVERIFY(doc.modified);

    Shape* b = Box(0, 0, 1, 1);
    // A null predecessor puts the shape at the head of the list. Naming one puts it directly
    // behind that shape, so after both inserts the order is b, c, a.
    doc.InsertShape(b, false, nullptr);
    QCOMPARE(doc.FirstShape(), b);
    QCOMPARE(doc.LastShape(), a);

    Shape* c = Box(0, 0, 1, 1);
    doc.InsertShape(c, false, b);
    QCOMPARE(static_cast<Shape*>(b->next), c);
    QCOMPARE(static_cast<Shape*>(c->next), a);
    QCOMPARE(doc.shapes.Count(), 3);
}

void TestProject::removeShapeLayerRefs_data()
{
    QTest::addColumn<bool>("release");
    QTest::newRow("keep refs") << false;
    QTest::newRow("release refs") << true;
}

void TestProject::removeShapeLayerRefs()
{
    QFETCH(bool, release);
    CutSetting layer;
    layer.priority = 4;
    Project doc;
    auto* shape = Box(0, 0, 1, 1);
    shape->layer = &layer;
    // The second argument true makes the document count the shape on its cut setting and on the
    // layer object behind it. The two counts are separate and have to rise and fall together. Most
    // tests pass false and leave the counts alone.
    doc.AppendShape(shape, true);
    QCOMPARE(layer.refCount, 1);
    QCOMPARE(layer.layer->refCount, 1);

    // Appending may already have set these marks. They are cleared so that the checks below show
    // what RemoveShape does by itself.
    doc.modified = false;
    layer.tabsDirty = false;
    doc.RemoveShape(shape, release);
    QVERIFY(doc.modified);
    QVERIFY(layer.tabsDirty);
    QVERIFY(!shape->next && !shape->prev);
    QCOMPARE(doc.FirstShape(), nullptr);
    // Without release the counts stay at 1 although the shape has left the list; this suits a
    // caller that keeps the shape to put it back later.
    QCOMPARE(layer.refCount, release ? 0 : 1);
    QCOMPARE(layer.layer->refCount, release ? 0 : 1);
    // The last shape of a layer leaving resets its priority.
    QCOMPARE(layer.priority, release ? -1 : 4);
    // RemoveShape unlinks without freeing, so the shape now belongs to the caller.
    delete shape;
}

void TestProject::removeShapeNotInDocumentIsRefused_data()
{
    QTest::addColumn<bool>("groupChild");
    QTest::newRow("stray shape") << false;
    QTest::newRow("second child of a document group") << true;
}

void TestProject::removeShapeNotInDocumentIsRefused()
{
    QFETCH(bool, groupChild);
    Project doc;
    Shape* kept = Box(0, 0, 1, 1);
    doc.AppendShape(kept, false);
    BoxShape stray(Rect2(0, 0, 1, 1));
    // The second child has a sibling before it in the group, so having neighbours does not prove
    // that a shape is in the document's own list. Unlinking it as if it were there would damage
    // the group's list, hence the checks on the group below.
    Shape* second = Box(0, 0, 1, 1);
    GroupShape* group = Group({Box(0, 0, 1, 1), second});
    doc.AppendShape(group, false);
    Shape* target = groupChild ? second : &stray;
    doc.modified = false;
    // Has to be registered before the call. It matches the exact text and fails the test if the
    // warning does not come, so changing the message in RemoveShape means changing it here too.
    QTest::ignoreMessage(QtWarningMsg, "Project::RemoveShape: shape is not in the document");
    doc.RemoveShape(target, false);
    QCOMPARE(doc.shapes.Count(), 2);
    QCOMPARE(doc.FirstShape(), kept);
    QCOMPARE(group->ChildCount(), 2);
    QCOMPARE(group->LastChild(), second);
    QVERIFY(!doc.modified);
}

void TestProject::collectShapesAt()
{
    Project doc;
    // The three boxes cover 0 to 10, 2 to 12 and 4 to 14 on both axes, so (5, 5) lies in all of
    // them. Later shapes lie on top, and the search runs from the end of the list to its start.
    auto* bottom = Box(0, 0, 10, 10);
    auto* middle = Box(2, 2, 10, 10);
    auto* top = Box(4, 4, 10, 10);
    auto* apart = Box(50, 50, 1, 1);
    doc.AppendShape(bottom, false);
    doc.AppendShape(middle, false);
    doc.AppendShape(top, false);
    doc.AppendShape(apart, false);

    ShapeList hits;
    QVERIFY(doc.CollectShapesAt(Point2(5, 5), 0.1f, hits, false, true));
    // With the last argument true the search stops at the first hit, which is the topmost shape.
    QCOMPARE(hits.Shapes(), QList<Shape*>{top});

    hits.Clear();
    QVERIFY(doc.CollectShapesAt(Point2(5, 5), 0.1f, hits, false, false));
    // The full result comes top down, the reverse of document order.
    QCOMPARE(hits.Shapes(), (QList<Shape*>{top, middle, bottom}));

    // Hidden shapes are passed over unless asked for.
    top->hidden = true;
    // Results are added to what the list already holds, so it is emptied between queries.
    hits.Clear();
    QVERIFY(doc.CollectShapesAt(Point2(5, 5), 0.1f, hits, false, true));
    QCOMPARE(hits.Shapes(), QList<Shape*>{middle});
    hits.Clear();
    QVERIFY(doc.CollectShapesAt(Point2(5, 5), 0.1f, hits, true, true));
    QCOMPARE(hits.Shapes(), QList<Shape*>{top});

    // Tolerance widens the hit; a miss answers false.
    hits.Clear();
    QVERIFY(!doc.CollectShapesAt(Point2(30, 30), 0.1f, hits, true, false));
    QVERIFY(hits.IsEmpty());
    // The box starts at x = 50 and the point is at 49.5. A tolerance of 1.0 widens the box to
    // start at 49, so the point counts as a hit.
    QVERIFY(doc.CollectShapesAt(Point2(49.5f, 50), 1.0f, hits, false, true));
    QCOMPARE(hits.Shapes(), QList<Shape*>{apart});
}

void TestProject::collectShapesInRect()
{
    Project doc;
    auto* inside = Box(1, 1, 2, 2);
    auto* onEdge = Box(0, 0, 10, 10); // exactly the rectangle
    // Reaches from 8 to 12 and so sticks out of the 0 to 10 rectangle. A shape must lie fully
    // inside to be collected; touching the border from within, as onEdge does, is allowed.
    auto* crossing = Box(8, 8, 4, 4);
    auto* hidden = Box(2, 2, 1, 1);
    hidden->hidden = true;
    doc.AppendShape(inside, false);
    doc.AppendShape(onEdge, false);
    doc.AppendShape(crossing, false);
    doc.AppendShape(hidden, false);

    ShapeList found;
    QVERIFY(doc.CollectShapesInRect(Rect2(0, 0, 10, 10), found, false));
    // An area query answers in document order, bottom first, unlike the point query.
    QCOMPARE(found.Shapes(), (QList<Shape*>{inside, onEdge}));

    found.Clear();
    QVERIFY(doc.CollectShapesInRect(Rect2(0, 0, 10, 10), found, true));
    QCOMPARE(found.Shapes(), (QList<Shape*>{inside, onEdge, hidden}));

    found.Clear();
    QVERIFY(!doc.CollectShapesInRect(Rect2(20, 20, 5, 5), found, true));

    // Into a plain list the same shapes come, and no selected mark is
    // touched: a selected shape stays selected after the query.
    found.Clear();
    inside->SetFlag(Shape::Selected);
    QList<Shape*> plain;
    QVERIFY(doc.CollectShapesInRect(Rect2(0, 0, 10, 10), plain, false));
    QCOMPARE(plain, (QList<Shape*>{inside, onEdge}));
    QVERIFY(!onEdge->IsSelected());
    QList<Shape*> atPoint;
    // At (10, 8) the point is on the right edge of onEdge and on the lower edge of crossing; the
    // second was appended later and so comes first. The box named inside ends at 3 and is missed.
    QVERIFY(doc.CollectShapesAt(Point2(10, 8), 0.1f, atPoint, false, false));
    QCOMPARE(atPoint, (QList<Shape*>{crossing, onEdge}));
    QVERIFY(inside->IsSelected());
    QVERIFY(!crossing->IsSelected());
}

void TestProject::collectAllShapesOrder()
{
    Project doc;
    Shape* a = Box(0, 0, 1, 1);
    Shape* b = Box(0, 0, 1, 1);
    Shape* c = Box(0, 0, 1, 1);
    Shape* d = Box(0, 0, 1, 1);
    GroupShape* inner = Group({c});
    GroupShape* outer = Group({b, inner});
    GroupShape* empty = Group({});
    doc.AppendShape(a, false);
    doc.AppendShape(outer, false);
    doc.AppendShape(empty, false);
    doc.AppendShape(d, false);

    // Depth first in document order, with a group ahead of its children. With false the groups are
    // left out but still entered, so b and c appear and the empty group leaves no trace.
    QCOMPARE(doc.CollectAllShapes(true), (QList<Shape*>{a, outer, b, inner, c, empty, d}));
    QCOMPARE(doc.CollectAllShapes(false), (QList<Shape*>{a, b, c, d}));
}

void TestProject::collectShapesOnLayer()
{
    CutSetting red;
    CutSetting blue;
    // Sets the pointer and takes no reference. The queries below go by this pointer, not by the
    // counts.
    auto onLayer = [](Shape* s, CutSetting* layer)
    {
        s->layer = layer;
        return s;
    };
    Project doc;
    Shape* loose = onLayer(Box(0, 0, 1, 1), &red);
    Shape* r1 = onLayer(Box(0, 0, 1, 1), &red);
    Shape* r2 = onLayer(Box(0, 0, 1, 1), &red);
    GroupShape* allRed = Group({r1, Group({r2})});
    Shape* r3 = onLayer(Box(0, 0, 1, 1), &red);
    Shape* b1 = onLayer(Box(0, 0, 1, 1), &blue);
    GroupShape* mixed = Group({r3, b1});
    doc.AppendShape(loose, false);
    doc.AppendShape(allRed, false);
    doc.AppendShape(mixed, false);
    doc.AppendShape(Group({}), false);

    // The query takes the layer object and not the cut setting. Shapes are found at any depth, and
    // the groups themselves are not listed.
    QCOMPARE(doc.CollectShapesOnLayer(red.layer), (QList<Shape*>{loose, r1, r2, r3}));
    QVERIFY(doc.CollectShapesOnLayer(nullptr).isEmpty());

    // A group entirely on the layer comes whole; a mixed one gives its match.
    QList<Shape*> nested;
    // Whether a group belongs is decided by its leaves, down through inner groups: allRed
    // qualifies through r1 and r2. The empty group has no leaf on another layer either, yet it
    // must not be returned.
    QCOMPARE(doc.CollectLayerShapesGrouped(red.layer, &nested), (QList<Shape*>{loose, allRed, r3}));
    // The second list receives the shapes that were taken out of a mixed group, so the caller can
    // tell r3 from loose, which stood at the top level.
    QCOMPARE(nested, QList<Shape*>{r3});
    QCOMPARE(doc.CollectCutSettingShapesGrouped(&blue), QList<Shape*>{b1});
    QVERIFY(doc.CollectLayerShapesGrouped(nullptr).isEmpty());

    // Marking the layer's shapes marks their tabs, and the layer's, for
    // placing again; the other layer is left alone.
    for (Shape* s : {loose, r1, r2, r3, b1})
        s->ClearTabsDirty();
    doc.MarkLayerShapes(red.layer);
    for (Shape* s : {loose, r1, r2, r3})
        QVERIFY(s->TestFlag(Shape::TabsDirty));
    QVERIFY(red.tabsDirty);
    QVERIFY(!b1->TestFlag(Shape::TabsDirty));
    QVERIFY(!blue.tabsDirty);
    // A null layer is accepted and has to return quietly; there is nothing to compare afterwards.
    doc.MarkLayerShapes(nullptr);
}

void TestProject::addShapeLinkBothDirections()
{
    BoxShape text(Rect2(), ShapeType_Text);
    // Braces are needed: BoxShape path(Rect2()) would declare a function, not an object. The shape
    // above has a second argument that is a value, so parentheses work there.
    BoxShape path{Rect2()};
    BoxShape other{Rect2()};
    Project doc;
    doc.AddShapeLink(&text, &path);
    QCOMPARE(doc.linkTable.value(&text), &path);
    QCOMPARE(doc.linkTable.value(&path), &text);
    // One pair takes two entries, one keyed by each partner, so that either side can be looked up
    // directly. The size must therefore stay even.
    QCOMPARE(doc.linkTable.size(), 2);

    // Relinking the text drops the old pair instead of leaving half of it.
    doc.AddShapeLink(&text, &other);
    // Of the old pair both entries have to go. If path still pointed to text while text pointed to
    // other, a lookup would give different partners depending on the side.
    QCOMPARE(doc.linkTable.value(&text), &other);
    QCOMPARE(doc.linkTable.value(&other), &text);
    QVERIFY(!doc.linkTable.contains(&path));
    QCOMPARE(doc.linkTable.size(), 2);

    // A null on either side of a link would be a useless key or partner, so the call is expected
    // to change nothing.
    doc.AddShapeLink(nullptr, &path);
    QCOMPARE(doc.linkTable.size(), 2);
}

void TestProject::removeLinkPair()
{
    BoxShape a{Rect2()};
    BoxShape b{Rect2()};
    BoxShape lone{Rect2()};
    Project doc;
    doc.AddShapeLink(&a, &b);
    doc.RemoveLinkPair(&lone);
    QCOMPARE(doc.linkTable.size(), 2);
    // Removal works from either partner: naming b, the second one of the pair, also drops the
    // entry of a. Shapes without an entry, lone before and a afterwards, change nothing.
    doc.RemoveLinkPair(&b);
    QVERIFY(doc.linkTable.isEmpty());
    doc.RemoveLinkPair(&a);
    QVERIFY(doc.linkTable.isEmpty());
}

void TestProject::removeShapeLinksDescendsGroups()
{
    Project doc;
    Shape* usedInGroup = Box(0, 0, 1, 1);
    Shape* notFlagged = Box(0, 0, 1, 1);
    // The flagged shape sits two groups deep and the other one directly in the outer group, so a
    // descent of a single level would miss the first.
    GroupShape* group = Group({Group({usedInGroup}), notFlagged});
    doc.AppendShape(group, false);
    BoxShape user1(Rect2(), ShapeType_Text);
    BoxShape user2(Rect2(), ShapeType_Text);
    usedInGroup->SetFlag(Shape::UsedByLink);
    // AddShapeLink fills the table and leaves the flags alone, so the flag is set by hand above.
    // RemoveShapeLinks goes by that flag, which explains why the second link survives.
    doc.AddShapeLink(&user1, usedInGroup);
    doc.AddShapeLink(&user2, notFlagged);

    doc.RemoveShapeLinks(group);
    QVERIFY(!doc.linkTable.contains(usedInGroup));
    QVERIFY(!doc.linkTable.contains(&user1));
    // Without the used-by flag the entries stay.
    QCOMPARE(doc.linkTable.value(notFlagged), &user2);
}

void TestProject::linkRecordTable()
{
    BoxShape a{Rect2()};
    BoxShape b{Rect2()};
    // The table is static and keeps plain pointers, here to locals. It must be emptied before they
    // go out of scope; cleanup does it again in case a check fails first.
    LinkRecordTable::Add(&a, 7);
    LinkRecordTable::Add(&b, 9);
    QVERIFY(LinkRecordTable::Find(7));
    QCOMPARE(LinkRecordTable::Find(9)->shape, &b);
    QCOMPARE(LinkRecordTable::Find(8), nullptr);
    LinkRecordTable::Clear();
    QVERIFY(LinkRecordTable::Records().isEmpty());
    QCOMPARE(LinkRecordTable::Find(7), nullptr);
}

void TestProject::numberLinkedShapes()
{
    Project doc;
    Shape* plain = Box(0, 0, 1, 1);
    Shape* path = Box(0, 0, 1, 1);
    Shape* text = Box(0, 0, 1, 1);
    GroupShape* group = Group({path, text});
    Shape* used = Box(0, 0, 1, 1);
    doc.AppendShape(plain, false);
    doc.AppendShape(group, false);
    doc.AppendShape(used, false);
    path->SetFlag(Shape::UsedByLink);
    text->SetFlag(Shape::UsesLink);
    used->SetFlag(Shape::UsedByLink);

    doc.shapeIds.insert(plain, 42); // left over from an earlier numbering
    doc.shapeRefs.insert(plain, 1);
    doc.NumberLinkedShapes();
    // Numbering starts afresh: the old entry 42 and the old reference are dropped. Numbers run
    // from 0 in document order, through groups, and go to shapes with either link flag. The group
    // has no flag, so it uses up no number although its children get 0 and 1.
    QCOMPARE(doc.shapeIds.size(), 3);
    QCOMPARE(doc.shapeIds.value(path), 0);
    QCOMPARE(doc.shapeIds.value(text), 1);
    QCOMPARE(doc.shapeIds.value(used), 2);
    QVERIFY(!doc.shapeIds.contains(group));
    QVERIFY(doc.shapeRefs.isEmpty());

    // A linked group is numbered before its children.
    group->SetFlag(Shape::UsedByLink);
    doc.NumberLinkedShapes();
    // With the group at 0, path and text move to 1 and 2, and used ends up at 3. Numbers therefore
    // hold just until the next numbering and must not be kept across one.
    QCOMPARE(doc.shapeIds.value(group), 0);
    QCOMPARE(doc.shapeIds.value(used), 3);

    doc.ClearShapeIds();
    QVERIFY(doc.shapeIds.isEmpty());
}

void TestProject::numberArrayShapes()
{
    Project doc;
    auto* first = new ArrayShape;
    auto* nested = new ArrayShape;
    doc.AppendShape(Box(0, 0, 1, 1), false);
    doc.AppendShape(first, false);
    doc.AppendShape(Group({Box(0, 0, 1, 1), nested}), false);
    doc.NumberArrayShapes();
    // Arrays have their own numbering, also from 0, and one inside a group is found as well.
    // Shapes that are not arrays use up no number.
    QCOMPARE(doc.arrayIds.size(), 2);
    QCOMPARE(doc.arrayIds.value(first), 0);
    QCOMPARE(doc.arrayIds.value(nested), 1);

    doc.arraySources.insert(0, {doc.FirstShape()});
    // Sources are keyed by array number, so they would point to the wrong arrays after a new
    // numbering. Both tables are cleared together for that reason.
    doc.ClearArrayIds();
    QVERIFY(doc.arrayIds.isEmpty());
    QVERIFY(doc.arraySources.isEmpty());
}

void TestProject::resolveLinksByIdMissingIdKeepsFlag()
{
    Project doc;
    auto* text = new BoxShape(Rect2(), ShapeType_Text);
    Shape* path = Box(0, 0, 1, 1);
    doc.AppendShape(text, false);
    doc.AppendShape(path, false);
    doc.shapesById.insert(3, path);
    doc.shapeRefs.insert(text, 99); // no shape carries ShapeID 99

    doc.ResolveLinksById();
    // The test has not set this flag, so resolving sets it even though 99 is not found. The wish
    // for a link stays visible, while the unrelated path stored under 3 must not be taken in its
    // place.
    QVERIFY(text->TestFlag(Shape::UsesLink));
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
    QCOMPARE(path->usedBy, nullptr);

    // Only texts and bitmaps are looked for in the link table.
    Shape* legacy = Box(0, 0, 1, 1);
    legacy->SetFlag(Shape::UsesLink);
    doc.AppendShape(legacy, false);
    doc.AddShapeLink(legacy, path);
    // The table does hold a partner for this box, and its flag is set, but its type is ellipse.
    // The path staying unmarked shows that the type is checked.
    doc.ResolveLegacyLinks(doc.shapes);
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
}

void TestProject::resolveArraySources()
{
    Project doc;
    auto* array = new ArrayShape;
    Shape* a = Box(0, 0, 1, 1);
    Shape* b = Box(5, 0, 1, 1);
    b->hiddenSource = true;
    auto* other = new ArrayShape;
    doc.AppendShape(a, false);
    doc.AppendShape(b, false);
    doc.AppendShape(array, false);
    doc.AppendShape(other, false);
    doc.arrayIds.insert(array, 4);
    doc.arrayIds.insert(other, 5);
    // Shape a is listed twice. A repeated source is dropped and the order of first appearance
    // kept, so {a, b, a} becomes {a, b}.
    doc.arraySources.insert(4, {a, b, a});

    // Cleared so that the check below proves that getting sources asks for the copies to be built
    // anew.
    array->needsRegeneration = false;
    doc.ResolveArraySources();
    QCOMPARE(array->sources, (QList<Shape*>{a, b}));
    QCOMPARE(a->ownerArray, array);
    QCOMPARE(b->ownerArray, array);
    // The stored mark is reset when the shape is attached to its array, so b does not stay hidden
    // by a value set earlier.
    QVERIFY(!b->hiddenSource);
    QVERIFY(array->needsRegeneration);
    // Number 5 has no entry among the sources; such an array is left empty and is no error.
    QVERIFY(other->sources.isEmpty());
}

void TestProject::fixMirroredPaths_data()
{
    QTest::addColumn<bool>("fileX");
    QTest::addColumn<bool>("fileY");
    QTest::addColumn<bool>("hasState");
    QTest::addColumn<float>("sx");
    QTest::addColumn<float>("sy");
    QTest::newRow("same") << false << false << true << 1.0f << 1.0f;
    QTest::newRow("x differs") << true << false << true << -1.0f << 1.0f;
    QTest::newRow("y differs") << false << true << true << 1.0f << -1.0f;
    QTest::newRow("both differ") << true << true << true << -1.0f << -1.0f;
    // Both flags are true here, yet nothing may turn, since hasMirrorState says that the file did
    // not give them.
    QTest::newRow("no mirror flags in file") << true << true << false << 1.0f << 1.0f;
}

void TestProject::fixMirroredPaths()
{
    QFETCH(bool, fileX);
    QFETCH(bool, fileY);
    QFETCH(bool, hasState);
    QFETCH(float, sx);
    QFETCH(float, sy);
    PrefsScope scope; // view not mirrored
    Project doc;
    doc.hasMirrorState = hasState;
    doc.mirrorX = fileX;
    doc.mirrorY = fileY;
    // Point, outgoing handle and incoming handle get six different numbers, so a mix-up of axis or
    // handle shows. With x differing, 1, 3 and 5 become -1, -3 and -5 while the y values stay.
    const PathVertex before(Point2(1, 2), Point2(3, 4), Point2(5, 6), true);
    auto path = std::make_unique<PathShape>();
    path->verts.Append(before);
    // The path is listed for fixing without being appended, so the document does not own it and
    // the unique_ptr frees it.
    doc.mirrorFixPaths.append(path.get());

    doc.FixMirroredPaths();
    const PathVertex& v = path->Vertex(0);
    // The vertices are mirrored about the origin, a plain change of sign, and not about the centre
    // of the content as in PostLoadFixups. Point and both handles must turn together or the curve
    // would change its form.
    QCOMPARE(v.x, 1 * sx);
    QCOMPARE(v.outX, 3 * sx);
    QCOMPARE(v.inX, 5 * sx);
    QCOMPARE(v.y, 2 * sy);
    QCOMPARE(v.outY, 4 * sy);
    QCOMPARE(v.inY, 6 * sy);
    QVERIFY(v.smooth);
}

void TestProject::postLoadFixupsMirrorsOnce()
{
    PrefsScope scope; // view not mirrored
    Project doc;
    auto* left = Box(0, 0, 2, 2);
    auto* right = Box(8, 0, 2, 4);
    auto* text = new BoxShape(Rect2(0, 0, 1, 1), ShapeType_Text);
    // A text that takes its position from a link must keep its own transform. The check for an
    // unchanged XForm below rests on this flag.
    text->SetFlag(Shape::UsesLink);
    doc.AppendShape(left, false);
    doc.AppendShape(right, false);
    doc.AppendShape(text, false);
    auto* array = new ArrayShape;
    array->SetSources({left});
    array->grid.rowShift = 2.0f;
    array->grid.colShift = 3.0f;
    doc.AppendShape(array, false);
    doc.hasMirrorState = true;
    doc.mirrorX = true;
    doc.modified = false;

    // Mirrored in x about the centre of the content (5, 2).
    doc.PostLoadFixups();
    // The content spans 0 to 10 in x, so a point x goes to 10 - x. The left box from 0 to 2 lands
    // on 8 to 10, the right one from 8 to 10 on 0 to 2, and y stays the same.
    QCOMPARE(left->GetBounds(), Rect2(8, 0, 2, 2));
    QCOMPARE(right->GetBounds(), Rect2(0, 0, 2, 4));
    QCOMPARE(text->transform, XForm());
    // The array of a mirrored source runs its columns the other way.
    QVERIFY(array->grid.colReverseDir);
    QVERIFY(!array->grid.rowReverseDir);
    // An x mirror changes the sign of rowShift and leaves colShift as it is, so the two must not
    // be swapped when this code is changed.
    QCOMPARE(array->grid.rowShift, -2.0f);
    QCOMPARE(array->grid.colShift, 3.0f);
    // The document takes over the state of the view. That makes the second call below find no
    // difference; otherwise it would mirror the box back to 0.
    QVERIFY(!doc.mirrorX);
    QVERIFY(doc.modified);

    doc.PostLoadFixups();
    QCOMPARE(left->GetBounds(), Rect2(8, 0, 2, 2));
    QVERIFY(array->grid.colReverseDir);
}

void TestProject::geometrySharingRebuildsPools()
{
    Project doc;
    SetCurrentProject(&doc);
    // Same vertices, different primitives.
    PathShape* open = MakePolyline({Point2(0, 0), Point2(1, 0), Point2(1, 1)}, false);
    PathShape* closed = MakePolyline({Point2(0, 0), Point2(1, 0), Point2(1, 1)}, false);
    // Joins the last point back to the first. The vertex lists remain equal and the primitive
    // lists now differ, which gives one pool entry for vertices and two for primitives.
    closed->prims.Append(PathPrim(PrimType_Line, 2, 0));
    doc.AppendShape(open, false);
    doc.AppendShape(Group({closed}), false);

    doc.ShareAllGeometry(); // sharing off: nothing
    QCOMPARE(doc.vertexPool->Count(), 0);

    doc.SetGeometrySharing(true);
    QCOMPARE(doc.vertexPool->Count(), 1);
    QCOMPARE(doc.primPool->Count(), 2);
    // Compares the addresses of the buffers, not the contents: equal lists must end up as one
    // block of memory. constData is used because the non-const data() would detach a shared QList
    // and give it a buffer of its own.
    QCOMPARE(open->verts.list.constData(), closed->verts.list.constData());

    doc.SetGeometrySharing(false);
    QCOMPARE(doc.vertexPool->Count(), 0);
    QCOMPARE(doc.primPool->Count(), 0);

    // Back on: the pools are built again from the paths as they are now.
    open->verts.Assign({PathVertex(Point2(7, 7)), PathVertex(Point2(8, 8))});
    open->prims.Assign({PathPrim(PrimType_Line, 0, 1)});
    doc.SetGeometrySharing(true);
    QCOMPARE(doc.vertexPool->Count(), 2);
    QCOMPARE(doc.primPool->Count(), 2);
    QVERIFY(doc.vertexPool->Contains(GeometryPool::Digest(open->verts.list)));

    // A path added later joins through the document's own pools.
    PathShape* late = MakePolyline({Point2(7, 7), Point2(8, 8)}, false);
    doc.AppendShape(late, false);
    // Appending alone is not enough here; the path is passed to the pools explicitly. Its vertices
    // equal those of open, so it must end up with the same buffer.
    doc.AddToGeometryPools(late);
    QCOMPARE(late->verts.list.constData(), open->verts.list.constData());
}

void TestProject::closingFreesEveryShape()
{
    auto doc = std::make_unique<Project>();
    SetCurrentProject(doc.get());
    doc->SetGeometrySharing(true);
    CutSetting layer;
    PathShape* path = MakePolyline({Point2(0, 0), Point2(1, 1)}, false);
    path->layer = &layer;
    doc->AppendShape(path, true);
    doc->AppendShape(Group({Box(0, 0, 1, 1), Group({MakePolyline({Point2(0, 0), Point2(2, 2)}, false)})}),
                     true);
    auto* array = new ArrayShape;
    doc->AppendShape(array, false);
    doc->arrayIds.insert(array, 0);
    // The path is now in the shape list, the array's sources and the link table. Just the shape
    // list may free it.
    doc->arraySources.insert(0, {path});
    doc->ResolveArraySources();
    doc->AddShapeLink(path, array);
    doc->ShareAllGeometry();
    // Six in all: the path, the outer group, its box, the inner group, the polyline in that and
    // the array.
    QCOMPARE(Shape::LiveShapeCount(), liveAtStart + 6);

    // Closed by hand so that the count can be checked here, and while the layer, declared after
    // the document, still exists.
    doc.reset();
    QCOMPARE(Shape::LiveShapeCount(), liveAtStart);
    // The closed current document no longer answers as current.
    QCOMPARE(GetCurrentProject(), nullptr);
}

void TestProject::pathOutlivesItsDocument()
{
    auto doc = std::make_unique<Project>();
    SetCurrentProject(doc.get());
    doc->SetGeometrySharing(true);
    PathShape* inDoc = MakePolyline({Point2(0, 0), Point2(3, 0), Point2(3, 3)}, false);
    // Same points as inDoc, so after sharing both paths use one pool entry. Taking one of them
    // away must not disturb the other.
    PathShape* removed = MakePolyline({Point2(0, 0), Point2(3, 0), Point2(3, 3)}, false);
    doc->AppendShape(inDoc, false);
    doc->AppendShape(removed, false);
    doc->ShareAllGeometry();
    // An undo step or the clipboard keeps a copy and a removed shape.
    std::unique_ptr<Shape> copy(inDoc->Clone());
    doc->RemoveShape(removed, false);
    // From here on the test owns the removed shape, as the document no longer lists it.
    std::unique_ptr<PathShape> kept(removed);

    doc.reset();
    // The copy and the removed path remain; inDoc was freed with the document.
    QCOMPARE(Shape::LiveShapeCount(), liveAtStart + 2);
    auto* copyPath = static_cast<PathShape*>(copy.get());
    // Once the document is gone a path must hold no reference to its pool, since Assign or the
    // destructor would otherwise turn to it. The three vertices stay with the copy all the same.
    QVERIFY(!copyPath->verts.HasPool());
    QCOMPARE(copyPath->VertexCount(), 3);
    // Editing and freeing them after the document is gone must be safe.
    kept->verts.Assign({PathVertex(Point2(1, 1))});
    copy.reset();
    kept.reset();
    QCOMPARE(Shape::LiveShapeCount(), liveAtStart);
}

// The guiless variant starts a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
