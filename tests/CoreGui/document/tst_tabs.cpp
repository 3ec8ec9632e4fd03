/*
 * Checks how shapes store their tabs and how a layer's settings place them along outlines. The
 * first tests edit the two lists of a lone PathShape, with their manual flags and the dirty bit.
 * The others put shapes into a Document, set up its layer and call CollectTabs, which refits stale
 * lists before it answers. Along turns the resulting points back into distances, so that expected
 * values can be worked out from the outline length. The current project is shared state, set and
 * reset by Document, so one Document should live at a time.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeTabs.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A closed polygon path through the points (local frame).
PathShape* Polygon(const QList<Point2>& points)
{
    auto* path = new PathShape();
    const qint32 n = qint32(points.size());
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p, Point2(1, 0), Point2(1, 0)));
    // The modulo closes the outline: with four points the lines run 0-1, 1-2, 2-3 and 3-0.
    for (qint32 i = 0; i < n; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % n));
    return path;
}

// Axis-aligned rectangle starting at its lower left corner, counter-clockwise.
PathShape* Rectangle(float x, float y, float w, float h)
{
    return Polygon({Point2(x, y), Point2(x + w, y), Point2(x + w, y + h), Point2(x, y + h)});
}

// Distance along the shape's outline (local frame, as tabs are stored) at
// which the point lies; -1 off the outline.
float Along(PathShape* path, const Point2& p)
{
    float acc = 0.0f;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const Point2 a = path->Vertex(path->Prim(i).start).Pos();
        const Point2 b = path->Vertex(path->Prim(i).end).Pos();
        const float len = (b - a).Length();
        float t = 0.0f;
        // Each edge owns its start but not its end, so a corner is counted once. On a 25 by 25
        // square the point (25, 0) has t = 1 on the first edge and is passed over, then t = 0 on
        // the second, which gives 25. The starting corner gives 0, not 100.
        if (DistanceToLine(p, a, b, &t) < 1e-3f && t >= -1e-4f && t < 1.0f - 1e-6f)
            return acc + t * len;
        acc += len;
    }
    return -1.0f;
}

QList<float> AlongAll(PathShape* path, const QList<Point2>& tabs)
{
    QList<float> out;
    for (const Point2& p : tabs)
        out.append(Along(path, p));
    return out;
}

// Compares position by position, so the order of the tabs matters as well as their number; a
// difference equal to the tolerance still passes.
bool Near(const QList<float>& a, const QList<float>& b, float tol = 1e-3f)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return false;
    return true;
}

// Joins the distances into one line, so that a failed comparison can print what was really placed.
QString Show(const QList<float>& values)
{
    QStringList out;
    for (float v : values)
        out.append(QString::number(double(v)));
    return out.join(' ');
}

// A document, current while it lives, with one line layer whose tabs are on.
struct Document
{
    Document()
    {
        // CollectTabs gets no project as an argument, so the fixture makes its own one current
        // before a test asks for tabs.
        SetCurrentProject(&project);
        layer.SubLayers().first().tabsEnabled = true;
        layer.manualTabs = false;
        layer.tabSize = 2.0f;
    }
    // The pointer is reset before the members are destroyed, so it is not left pointing at a dead
    // project.
    ~Document() { SetCurrentProject(nullptr); }

    // Appended to the document on the layer.
    PathShape* Add(PathShape* path)
    {
        // The layer is set before the shape joins the project, so the project does not hold it
        // without one. The pointer comes back so that a test can build, add and keep a shape in
        // one expression.
        path->layer = &layer;
        project.AppendShape(path, false);
        return path;
    }

    void Count(qint32 count)
    {
        // With spacing on, tabCount acts as a minimum; it is the exact number of tabs per outline
        // only with spacing off.
        layer.tabsUseSpacing = false;
        layer.tabCount = count;
    }

    // Declared before the project on purpose of order: members die in reverse, so the layer
    // outlives the project whose shapes point to it.
    CutSetting layer;
    Project project;
};
} // namespace

// Each slot builds its own shapes and layers, so no test relies on what another left behind. A
// slot with a _data partner runs once for each row of it.
class TestTabs : public QObject
{
    Q_OBJECT

private slots:
    void newShapeState();
    void appendAlwaysGoesToListA();
    void removeTakesExactCopiesOnly();
    void clearAndSetWorkOnActiveList();
    void editsDoNotMarkDirty();
    void setTabMode();
    void alternateListRoundTrip();
    void alternateListCopiedBack();

    void shapeWithoutLayer();
    void layerWithoutTabs();
    void layerWithoutLine();
    void manualLayerPrunes();
    void layerManualFlagIsCopied();

    void placement_data();
    void placement();
    void placementInLocalFrame();
    void placementReplacesEveryShapeOfLayer();
    void noTabsAllowed_data();
    void noTabsAllowed();
    void zeroLengthOutlineSkipped();
    void skipInner_data();
    void skipInner();
    void skipInnerTreeLogsItsBuild();
    void holesOfOnePath();
    void workingListUsesSavedSettings();
    void groupRefreshesChildren();
    void runawayStepStops();
};

void TestTabs::newShapeState()
{
    PathShape path;
    QVERIFY(path.tabsA.isEmpty());
    QVERIFY(path.tabsB.isEmpty());
    // The A and B flags mean "manual": a new shape counts as hand-edited in both lists, and as
    // dirty, before it has any tabs.
    QVERIFY(path.TestFlag(Shape::TabsAFlag));
    QVERIFY(path.TestFlag(Shape::TabsBFlag));
    QVERIFY(path.TestFlag(Shape::TabsDirty));
    QVERIFY(!path.TestFlag(Shape::TabModeB));
    // The addresses are compared because two empty lists would be equal by value; ActiveTabs must
    // hand out the list itself.
    QVERIFY(&path.ActiveTabs() == &path.tabsA);
}

void TestTabs::appendAlwaysGoesToListA()
{
    PathShape path;
    // Both manual flags start out set, so they are cleared first to show that appending with false
    // leaves them off.
    path.SetFlag(Shape::TabsAFlag | Shape::TabsBFlag, false);
    path.AppendTab(Point2(1, 2), false);
    QCOMPARE(path.tabsA, QList<Point2>{Point2(1, 2)});
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));

    path.SetFlag(Shape::TabModeB);
    path.AppendTab(Point2(3, 4), true);
    QCOMPARE(path.tabsA, (QList<Point2>{Point2(1, 2), Point2(3, 4)}));
    QVERIFY(path.tabsB.isEmpty());
    // The manual flag set is that of the active list, B.
    QVERIFY(path.TestFlag(Shape::TabsBFlag));
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));
}

void TestTabs::removeTakesExactCopiesOnly()
{
    PathShape path;
    const Point2 p(10.0f, 5.0f);
    // The next float above 10, the smallest difference the type can hold there: removal compares
    // exactly and has no tolerance.
    const Point2 almost(std::nextafter(10.0f, 11.0f), 5.0f);
    path.SetTabs({p, Point2(1, 1), p, almost, p}, false);
    path.RemoveTab(p, false);
    // All three copies of the point are gone, not just the first, and the rest keep their order.
    QCOMPARE(path.tabsA, (QList<Point2>{Point2(1, 1), almost}));
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));
    // No tab matches, so the list stays as it is, yet the manual flag passed in still takes
    // effect.
    path.RemoveTab(Point2(7, 7), true);
    QCOMPARE(path.tabsA.size(), 2);
    QVERIFY(path.TestFlag(Shape::TabsAFlag));

    // In mode B only list B is touched.
    path.tabsB = {p, p};
    path.SetFlag(Shape::TabModeB);
    path.RemoveTab(p, false);
    QVERIFY(path.tabsB.isEmpty());
    QCOMPARE(path.tabsA.size(), 2);
}

void TestTabs::clearAndSetWorkOnActiveList()
{
    PathShape path;
    path.SetTabs({Point2(1, 1)}, false);
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));
    path.ClearTabs();
    QVERIFY(path.tabsA.isEmpty());
    // Clearing leaves the list marked manual, although it was automatic just before.
    QVERIFY(path.TestFlag(Shape::TabsAFlag));

    path.SetFlag(Shape::TabModeB);
    path.SetTabs({Point2(2, 2), Point2(3, 3)}, false);
    QCOMPARE(path.tabsB.size(), 2);
    QVERIFY(path.tabsA.isEmpty());
    QVERIFY(!path.TestFlag(Shape::TabsBFlag));
    // Still set from the earlier ClearTabs: the automatic SetTabs in mode B changed the flag of
    // list B alone.
    QVERIFY(path.TestFlag(Shape::TabsAFlag));
    path.ClearTabs();
    QVERIFY(path.tabsB.isEmpty());
    QVERIFY(path.TestFlag(Shape::TabsBFlag));
}

void TestTabs::editsDoNotMarkDirty()
{
    CutSetting layer;
    PathShape path;
    path.layer = &layer;
    // A new shape starts dirty, so the bit has to be cleared before the edits can be shown not to
    // set it.
    path.ClearTabsDirty();
    path.AppendTab(Point2(1, 1), true);
    path.RemoveTab(Point2(1, 1), true);
    path.SetTabs({Point2(2, 2)}, true);
    path.ClearTabs();
    QVERIFY(!path.TestFlag(Shape::TabsDirty));
    QVERIFY(!layer.tabsDirty);
}

// The argument true means automatic and clears the manual flag of the active list, false sets it.
// Unlike the plain edits, a change of mode marks both the shape and its layer dirty, so that the
// next read refits.
void TestTabs::setTabMode()
{
    CutSetting layer;
    PathShape path;
    path.layer = &layer;
    path.tabsA = {Point2(1, 1)};
    path.ClearTabsDirty();
    path.SetTabMode(true);
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));
    QVERIFY(path.TestFlag(Shape::TabsDirty));
    QVERIFY(layer.tabsDirty);
    path.SetTabMode(false);
    QVERIFY(path.TestFlag(Shape::TabsAFlag));

    // List B switched to manual starts from list A; to automatic keeps its list.
    path.SetFlag(Shape::TabModeB);
    // A point that differs from the one in list A, so that keeping the list and copying A over it
    // give different results.
    path.tabsB = {Point2(9, 9)};
    path.SetTabMode(true);
    QVERIFY(!path.TestFlag(Shape::TabsBFlag));
    QCOMPARE(path.tabsB, QList<Point2>{Point2(9, 9)});
    path.SetTabMode(false);
    QVERIFY(path.TestFlag(Shape::TabsBFlag));
    QCOMPARE(path.tabsB, QList<Point2>{Point2(1, 1)});
    // Switching list B twice has left the flag of list A alone.
    QVERIFY(path.TestFlag(Shape::TabsAFlag));
}

// The first argument of SetAlternateTabs picks the list, B for true; the second says whether the
// list being left is copied, with its manual flag, over the one being entered. Other shape flags,
// such as Locked here, have to survive the switch.
void TestTabs::alternateListRoundTrip()
{
    PathShape path;
    path.SetFlag(Shape::Locked);
    path.SetTabs({Point2(1, 1), Point2(2, 2)}, false);
    path.SetAlternateTabs(true, true);
    QVERIFY(path.TestFlag(Shape::TabModeB));
    QCOMPARE(path.tabsB, path.tabsA);
    QVERIFY(!path.TestFlag(Shape::TabsBFlag));
    QVERIFY(path.TestFlag(Shape::Locked));

    path.AppendTab(Point2(5, 5), false); // list A, whatever the mode
    path.RemoveTab(Point2(1, 1), true);
    // Without the copy each list keeps its own edits: A has gained (5, 5) and still holds (1, 1),
    // while B has lost (1, 1).
    path.SetAlternateTabs(false, false);
    QVERIFY(!path.TestFlag(Shape::TabModeB));
    QCOMPARE(path.tabsA, (QList<Point2>{Point2(1, 1), Point2(2, 2), Point2(5, 5)}));
    QCOMPARE(path.tabsB, QList<Point2>{Point2(2, 2)});
    QVERIFY(path.TestFlag(Shape::TabsBFlag));
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));
    QVERIFY(path.TestFlag(Shape::TabsDirty));
}

void TestTabs::alternateListCopiedBack()
{
    PathShape path;
    path.SetTabs({Point2(1, 1)}, true);
    path.SetAlternateTabs(true, true);
    path.SetTabs({Point2(7, 7)}, false);
    path.SetAlternateTabs(false, true);
    QCOMPARE(path.tabsA, QList<Point2>{Point2(7, 7)});
    // The manual flag travels with the points: list A was manual and is now automatic, as list B
    // was.
    QVERIFY(!path.TestFlag(Shape::TabsAFlag));
}

void TestTabs::shapeWithoutLayer()
{
    std::unique_ptr<PathShape> path(Rectangle(0, 0, 25, 25));
    path->SetTabs({Point2(100, 100)}, false); // off the outline: nothing prunes it
    // With no layer there are no settings to fit to, so the stored list comes back unchanged and
    // the dirty bit is cleared.
    QCOMPARE(path->CollectTabs(false, false), QList<Point2>{Point2(100, 100)});
    QVERIFY(!path->TestFlag(Shape::TabsDirty));
    QCOMPARE(path->CollectTabs(true, true), QList<Point2>{Point2(100, 100)});
}

void TestTabs::layerWithoutTabs()
{
    Document doc;
    doc.layer.SubLayers().first().tabsEnabled = false;
    doc.layer.manualTabs = true;
    PathShape* path = doc.Add(Rectangle(0, 0, 25, 25));
    path->SetTabs({Point2(10, 0), Point2(100, 100)}, true);
    // Tabs switched off give an empty answer but cost nothing: the stored points and the dirty bit
    // stay, ready for a later read that does use them.
    QVERIFY(path->CollectTabs(false, false).isEmpty());
    QCOMPARE(path->tabsA.size(), 2);
    QVERIFY(path->TestFlag(Shape::TabsDirty));
    // Forced, the stored list is refitted: the point far off the outline goes.
    QCOMPARE(path->CollectTabs(true, true), QList<Point2>{Point2(10, 0)});
    QVERIFY(!path->TestFlag(Shape::TabsDirty));
    QVERIFY(!doc.layer.tabsDirty);
}

void TestTabs::layerWithoutLine()
{
    Document doc;
    // With just a fill sublayer there is no line to cut, and even the forced read gives nothing.
    // The stored list must survive that.
    doc.layer.SubLayers().first().type = CutType_Fill;
    doc.layer.manualTabs = true;
    PathShape* path = doc.Add(Rectangle(0, 0, 25, 25));
    path->SetTabs({Point2(10, 0)}, true);
    QVERIFY(path->CollectTabs(false, true).isEmpty());
    QVERIFY(path->CollectTabs(true, true).isEmpty());
    QCOMPARE(path->tabsA.size(), 1);
    // With a valid saved copy the layer test passes.
    doc.layer.SaveTabs(false);
    QCOMPARE(path->CollectTabs(true, true), QList<Point2>{Point2(10, 0)});
}

void TestTabs::manualLayerPrunes()
{
    Document doc;
    doc.layer.manualTabs = true;
    PathShape* a = doc.Add(Rectangle(0, 0, 25, 25));
    PathShape* b = doc.Add(Rectangle(50, 0, 25, 25));
    // The first point is 0.5 above the bottom edge; the second is 15 above the top edge, which
    // lies at y = 25.
    a->SetTabs({Point2(10, 0.5f), Point2(10, 40)}, true);
    b->SetTabs({Point2(60, 90)}, true);
    // Snapped onto the outline; the far point is dropped.
    QCOMPARE(a->CollectTabs(false, false), QList<Point2>{Point2(10, 0)});
    // The other shape of a manual layer keeps its list and dirty bit until read.
    QCOMPARE(b->tabsA.size(), 1);
    QVERIFY(b->TestFlag(Shape::TabsDirty));
    // Reading it now prunes it as well: (60, 90) lies 65 above the top edge, so nothing remains.
    QVERIFY(b->CollectTabs(false, false).isEmpty());
}

// A shape marked manual on an automatic layer is brought into line when it is read. Its own dirty
// bit is cleared beforehand, so that bit cannot be what starts the refit.
void TestTabs::layerManualFlagIsCopied()
{
    Document doc;
    doc.Count(2);
    PathShape* path = doc.Add(Rectangle(0, 0, 25, 25));
    path->SetTabs({Point2(3, 0)}, true);
    path->ClearTabsDirty();
    // The layer is automatic: the flag follows it and the tabs are refitted.
    const QList<Point2> tabs = path->CollectTabs(false, false);
    QVERIFY(!path->TestFlag(Shape::TabsAFlag));
    // Two tabs on a length of 100 are 50 apart and start half a step in, at 25.
    QVERIFY(Near(AlongAll(path, tabs), {25, 75}));
    QCOMPARE(path->tabsA, tabs);
    QVERIFY(!path->TestFlag(Shape::TabsDirty));
}

// The widths and heights give outlines of 100, 120 and 300. By count, the step is length / count
// and the first tab sits half a step in. By spacing, tabs start at 0 and stop before the end of
// the outline; the count is then a lower bound and countMax, if enabled, an upper one. When a
// bound is broken, placement goes over to count mode with that bound.
void TestTabs::placement_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<bool>("useSpacing");
    QTest::addColumn<float>("spacing");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("countMax");
    QTest::addColumn<bool>("limitMax");
    QTest::addColumn<QList<float>>("along");

    // Step 100 / 4 = 25, first tab at 12.5.
    QTest::newRow("count 4 on 100") << 25.0f << 25.0f << false << 50.0f << 4 << 0 << false
                                    << QList<float>{12.5f, 37.5f, 62.5f, 87.5f};
    QTest::newRow("count 1 on 100") << 25.0f << 25.0f << false << 50.0f << 1 << 0 << false
                                    << QList<float>{50};
    QTest::newRow("count 3 on 120") << 40.0f << 20.0f << false << 50.0f << 3 << 0 << false
                                    << QList<float>{20, 60, 100};
    QTest::newRow("spacing 50 on 120")
        << 40.0f << 20.0f << true << 50.0f << 0 << 0 << false << QList<float>{0, 50, 100};
    // A tab at 100 would fall on the one at 0, since the outline is closed, so there are two and
    // not three.
    QTest::newRow("spacing 50 on 100")
        << 25.0f << 25.0f << true << 50.0f << 1 << 0 << false << QList<float>{0, 50};
    // Spacing 50 gives three tabs, fewer than five, so the step becomes 120 / 5 = 24 and the first
    // tab sits at 12.
    QTest::newRow("spacing with minimum 5")
        << 40.0f << 20.0f << true << 50.0f << 5 << 0 << false << QList<float>{12, 36, 60, 84, 108};
    QTest::newRow("spacing above minimum")
        << 40.0f << 20.0f << true << 50.0f << 2 << 0 << false << QList<float>{0, 50, 100};
    // Three tabs meet a minimum of three, so the spacing is kept; a test for "at most" instead of
    // "fewer" would move them to 20, 60 and 100.
    QTest::newRow("spacing at minimum")
        << 40.0f << 20.0f << true << 50.0f << 3 << 0 << false << QList<float>{0, 50, 100};
    // Spacing 50 would give six tabs on 300; two are allowed, so the step is 150 and the first tab
    // sits at 75.
    QTest::newRow("spacing limited to 2")
        << 75.0f << 75.0f << true << 50.0f << 0 << 2 << true << QList<float>{75, 225};
    QTest::newRow("spacing within limit")
        << 40.0f << 20.0f << true << 50.0f << 0 << 5 << true << QList<float>{0, 50, 100};
    // Three tabs are still within a limit of three, so the spacing stands.
    QTest::newRow("spacing at limit")
        << 40.0f << 20.0f << true << 50.0f << 0 << 3 << true << QList<float>{0, 50, 100};
    // A limit of 0 counts as no limit and does not forbid tabs: all six stay.
    QTest::newRow("limit 0 falls back to spacing")
        << 75.0f << 75.0f << true << 50.0f << 0 << 0 << true << QList<float>{0, 50, 100, 150, 200, 250};
    // The bounds contradict each other and the minimum wins: four tabs, 120 / 4 = 30 apart, from
    // 15.
    QTest::newRow("minimum above limit")
        << 40.0f << 20.0f << true << 50.0f << 4 << 2 << true << QList<float>{15, 45, 75, 105};
}

void TestTabs::placement()
{
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(bool, useSpacing);
    QFETCH(float, spacing);
    QFETCH(int, count);
    QFETCH(int, countMax);
    QFETCH(bool, limitMax);
    QFETCH(QList<float>, along);

    Document doc;
    doc.layer.tabsUseSpacing = useSpacing;
    doc.layer.tabSpacing = spacing;
    doc.layer.tabCount = count;
    doc.layer.tabCountMax = countMax;
    doc.layer.limitMaxTabs = limitMax;
    PathShape* path = doc.Add(Rectangle(0, 0, width, height));
    const QList<float> got = AlongAll(path, path->CollectTabs(false, false));
    QVERIFY2(Near(got, along), qPrintable(Show(got)));
    // A placement leaves the shape automatic and clears both dirty marks, its own and that of the
    // layer.
    QVERIFY(!path->TestFlag(Shape::TabsAFlag));
    QVERIFY(!path->TestFlag(Shape::TabsDirty));
    QVERIFY(!doc.layer.tabsDirty);
}

void TestTabs::placementInLocalFrame()
{
    Document doc;
    doc.Count(4);
    PathShape* path = doc.Add(Rectangle(0, 0, 25, 25));
    XForm xf;
    xf.Rotate(1.5707964f);
    xf.Scale(2.0f, 2.0f);
    xf.Translate(Point2(100, 50));
    // The world length is 2 * 100 = 200, so the tabs lie at 25, 75, 125 and 175 there. Divided by
    // the scale of 2 they are the local distances expected below; rotation and translation do not
    // change lengths.
    path->SetTransform(xf);
    // Spread over the world outline (length 200), stored in the local frame.
    const QList<float> got = AlongAll(path, path->CollectTabs(false, false));
    QVERIFY2(Near(got, {12.5f, 37.5f, 62.5f, 87.5f}), qPrintable(Show(got)));

    // Inside a transformed group as well.
    auto* group = new GroupShape();
    PathShape* inner = Rectangle(0, 0, 10, 10);
    inner->layer = &doc.layer;
    group->AddChild(inner, true);
    group->SetTransform(XForm::FromTranslation(Point2(-40, 0)));
    doc.project.AppendShape(group, false);
    path->MarkTabsDirty();
    // The inner outline is 40 long and the group just moves it: step 10, first tab at 5.
    QVERIFY(Near(AlongAll(inner, inner->CollectTabs(false, false)), {5, 15, 25, 35}));
}

void TestTabs::placementReplacesEveryShapeOfLayer()
{
    Document doc;
    doc.Count(2);
    PathShape* a = doc.Add(Rectangle(0, 0, 25, 25));
    PathShape* b = doc.Add(Rectangle(50, 0, 25, 25));
    CutSetting otherLayer;
    otherLayer.SubLayers().first().tabsEnabled = true;
    PathShape* c = Rectangle(100, 0, 10, 10);
    c->layer = &otherLayer;
    doc.project.AppendShape(c, false);
    b->SetTabs({Point2(51, 0)}, true);
    c->SetTabs({Point2(101, 0)}, true);
    c->ClearTabsDirty();

    a->CollectTabs(false, false);
    // One placement serves the whole layer, hand-placed lists included.
    QVERIFY(Near(AlongAll(b, b->tabsA), {25, 75}));
    QVERIFY(!b->TestFlag(Shape::TabsAFlag));
    QVERIFY(!b->TestFlag(Shape::TabsDirty));
    // Another layer is not touched.
    QCOMPARE(c->tabsA, QList<Point2>{Point2(101, 0)});
    QVERIFY(c->TestFlag(Shape::TabsAFlag));
    // Nothing changed since: reading again refits nothing.
    b->tabsA = {Point2(60, 0)};
    QCOMPARE(b->CollectTabs(false, false), QList<Point2>{Point2(60, 0)});
}

void TestTabs::noTabsAllowed_data()
{
    QTest::addColumn<bool>("useSpacing");
    QTest::addColumn<float>("spacing");
    QTest::addColumn<int>("count");

    QTest::newRow("count 0") << false << 50.0f << 0;
    QTest::newRow("count -1") << false << 50.0f << -1;
    // The count of 3 does not rescue a spacing of 0 or less, although it would serve as a minimum
    // for a valid spacing.
    QTest::newRow("spacing 0") << true << 0.0f << 3;
    QTest::newRow("spacing negative") << true << -5.0f << 3;
}

void TestTabs::noTabsAllowed()
{
    QFETCH(bool, useSpacing);
    QFETCH(float, spacing);
    QFETCH(int, count);
    Document doc;
    doc.layer.tabsUseSpacing = useSpacing;
    doc.layer.tabSpacing = spacing;
    doc.layer.tabCount = count;
    PathShape* a = doc.Add(Rectangle(0, 0, 25, 25));
    PathShape* b = doc.Add(Rectangle(50, 0, 25, 25));
    a->SetTabs({Point2(1, 0)}, false);
    b->SetTabs({Point2(51, 0)}, false);
    // Settings that allow no tabs still empty the old lists, and for the whole layer, not just for
    // the shape that was read.
    QVERIFY(a->CollectTabs(false, false).isEmpty());
    QVERIFY(b->tabsA.isEmpty());
    // No flag changes: the other shape stays dirty and is tried again.
    QVERIFY(b->TestFlag(Shape::TabsDirty));
    QVERIFY(!b->TestFlag(Shape::TabsAFlag));
}

void TestTabs::zeroLengthOutlineSkipped()
{
    Document doc;
    doc.Count(2);
    PathShape* a = doc.Add(Rectangle(0, 0, 25, 25));
    // Three equal points make a closed path of length 0, along which no step can be taken. Its old
    // tab is removed all the same, and its neighbour on the layer still gets both tabs.
    PathShape* dot = doc.Add(Polygon({Point2(5, 5), Point2(5, 5), Point2(5, 5)}));
    dot->SetTabs({Point2(5, 5)}, false);
    QCOMPARE(a->CollectTabs(false, false).size(), 2);
    QVERIFY(dot->tabsA.isEmpty());
    QVERIFY(dot->TestFlag(Shape::TabsDirty));
}

void TestTabs::skipInner_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("useSaved");
    QTest::addColumn<int>("innerTabs");

    QTest::newRow("skipped") << true << false << 0;
    QTest::newRow("not skipped") << false << false << 1;
    QTest::newRow("saved copy skips") << true << true << 0;
}

void TestTabs::skipInner()
{
    QFETCH(bool, skip);
    QFETCH(bool, useSaved);
    QFETCH(int, innerTabs);
    Document doc;
    doc.Count(1);
    doc.layer.skipInnerTabs = skip;
    if (useSaved)
    {
        // The copy is saved while skipping is on and the live setting is switched off afterwards.
        // If the inner square then gets no tab, the saved copy must have decided; the other order
        // would save the wrong value.
        doc.layer.SaveTabs(false);
        doc.layer.skipInnerTabs = false;
    }
    PathShape* outer = doc.Add(Rectangle(0, 0, 50, 50));
    // This square spans 10 to 20 on both axes and so lies inside the outer one; the next starts at
    // x = 100, outside it, and must get its tab in every row.
    PathShape* inner = doc.Add(Rectangle(10, 10, 10, 10));
    PathShape* apart = doc.Add(Rectangle(100, 0, 10, 10));
    // The inner square starts with a tab, so a result of 0 means that the old list was emptied,
    // not just left unfilled.
    inner->SetTabs({Point2(10, 10)}, true);
    QCOMPARE(outer->CollectTabs(false, false).size(), 1);
    QCOMPARE(inner->tabsA.size(), innerTabs);
    QCOMPARE(apart->tabsA.size(), 1);
    // An inner outline counts as placed.
    QVERIFY(!inner->TestFlag(Shape::TabsAFlag));
    QVERIFY(!inner->TestFlag(Shape::TabsDirty));
}

void TestTabs::skipInnerTreeLogsItsBuild()
{
    // The containment tree of the placement keeps its timing line, like
    // every tree built with the usual options.
    Document doc;
    doc.Count(1);
    doc.layer.skipInnerTabs = true;
    PathShape* outer = doc.Add(Rectangle(0, 0, 50, 50));
    doc.Add(Rectangle(10, 10, 10, 10));
    // The capture has to be in place before CollectTabs, because the tree is built and logged
    // during that call.
    MessageCapture capture(true);
    QCOMPARE(outer->CollectTabs(false, false).size(), 1);
    const QStringList lines = capture.DebugTexts();
    // The time differs from run to run, so the pattern accepts any number; on failure all captured
    // lines are printed.
    QVERIFY2(!lines.filter(QRegularExpression(QStringLiteral("^PathTree build: \\d+$"))).isEmpty(),
             qPrintable(lines.join(QStringLiteral(" | "))));
    // The outer square spans the whole grid and overflows it.
    QVERIFY(lines.contains(QStringLiteral("1 floaters")));
}

void TestTabs::holesOfOnePath()
{
    // One path: an outer square and a square hole, two contours.
    Document doc;
    doc.Count(2);
    PathShape* part = doc.Add(Rectangle(0, 0, 50, 50));
    // The hole's points follow the four outer ones, so base is 4 and its lines run 4-5, 5-6, 6-7
    // and 7-4, a closed contour of its own.
    const qint32 base = qint32(part->VertexCount());
    for (const Point2& p : {Point2(10, 10), Point2(20, 10), Point2(20, 20), Point2(10, 20)})
        part->verts.Append(PathVertex(p));
    for (qint32 i = 0; i < 4; ++i)
        part->prims.Append(PathPrim(PrimType_Line, base + i, base + (i + 1) % 4));

    // The count applies to each contour: two on the outer square and two on the hole.
    QCOMPARE(part->CollectTabs(false, false).size(), 4);
    doc.layer.skipInnerTabs = true;
    // The setting was written straight into the layer, so the path is marked dirty by hand;
    // otherwise the four tabs already stored could be returned.
    part->MarkTabsDirty();
    const QList<Point2> tabs = part->CollectTabs(false, false);
    QCOMPARE(tabs.size(), 2);
    // Both tabs are on the outer square: length 200, step 100, first at 50. A hole counts as inner
    // even within its own path.
    QVERIFY(Near(AlongAll(part, tabs), {50, 150}));
}

void TestTabs::workingListUsesSavedSettings()
{
    Document doc;
    doc.Count(2);
    doc.layer.SaveTabs(false);
    doc.Count(4); // the editor changes the live set; the saved copy keeps 2
    PathShape* path = doc.Add(Rectangle(0, 0, 25, 25));
    path->SetTabs({Point2(1, 0)}, true);
    path->SetAlternateTabs(true, true);
    doc.layer.savedTabs.manualTabs = false;

    const QList<Point2> working = path->CollectTabs(false, false);
    // These are the positions for the saved count of 2; the live count of 4 would give 12.5, 37.5,
    // 62.5 and 87.5.
    QVERIFY(Near(AlongAll(path, working), {25, 75}));
    QCOMPARE(path->tabsB, working);
    QVERIFY(!path->TestFlag(Shape::TabsBFlag));
    // The document list is untouched and still what the writer gets.
    QCOMPARE(path->tabsA, QList<Point2>{Point2(1, 0)});
    QVERIFY(path->TestFlag(Shape::TabsAFlag));
    // With both arguments true the answer comes from list A, although mode B is still active.
    QCOMPARE(path->CollectTabs(true, true), QList<Point2>{Point2(1, 0)});
}

void TestTabs::groupRefreshesChildren()
{
    Document doc;
    doc.Count(1);
    auto* group = new GroupShape();
    auto* sub = new GroupShape();
    PathShape* a = Rectangle(0, 0, 25, 25);
    PathShape* b = Rectangle(50, 0, 25, 25);
    a->layer = &doc.layer;
    b->layer = &doc.layer;
    group->AddChild(a, true);
    sub->AddChild(b, true);
    group->AddChild(sub, true);
    doc.project.AppendShape(group, false);
    b->SetTabs({Point2(1, 2)}, false);

    // A group has no tabs of its own to return, but the call goes down through the nested group
    // and refits the paths on the way.
    QVERIFY(group->CollectTabs(false, false).isEmpty());
    QCOMPARE(a->tabsA.size(), 1);
    QCOMPARE(b->tabsA.size(), 1);
    QVERIFY(!a->TestFlag(Shape::TabsDirty));
    // The list of b held one point before as well, so its size alone proves little; the cleared
    // dirty bit shows that it was refitted.
    QVERIFY(!b->TestFlag(Shape::TabsDirty));
}

void TestTabs::runawayStepStops()
{
    Document doc;
    // On an outline of 100 this makes a step of 100 / 2000000000 = 0.00000005. Placement gives up
    // after 100000 tabs with a warning and keeps those it has, so the number of points stays
    // bounded.
    doc.Count(2000000000);
    PathShape* path = doc.Add(Rectangle(0, 0, 25, 25));
    // Has to come before the call that logs; Qt Test also fails the test if the announced warning
    // does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Tab placement: step .* stopped there"));
    QCOMPARE(path->CollectTabs(false, false).size(), qsizetype(100000));

    // Called directly, a step of 0 or a null path gives an empty list at once, and no further
    // warning is announced for either.
    QVERIFY(TabPlacer::PlaceAlongPath(path, 0.0f, 0.0f, XForm()).isEmpty());
    QVERIFY(TabPlacer::PlaceAlongPath(nullptr, 1.0f, 0.0f, XForm()).isEmpty());
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTabs)
#include "tst_tabs.moc"
