/*
 * Checks how shapes of a document are copied: the numbers the copies get, which linked shapes come
 * along uncalled for, and how links between copies are rebuilt. The tests build shapes in a fresh
 * current project and run CloneShapes; where links matter, RelinkClones then sets flags and usedBy
 * on the copies, and LinkShapePairs enters them in the document's link table. The copies belong to
 * the test, which must delete them before cleanup demands that no shape is left alive.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeCloner.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// The x tells lines apart after copying: MakeLine(5) has its first vertex at (5, 0). The caller
// owns the result until a document or group takes it.
PathShape* MakeLine(float x)
{
    auto* path = new PathShape;
    path->verts.list = {PathVertex(Point2(x, 0)), PathVertex(Point2(x + 1, 0))};
    path->prims.list = {PathPrim(PrimType_Line, 0, 1)};
    return path;
}

// Same geometry as MakeLine for whatever kind is asked, so tests that vary the kind differ in
// nothing else.
LinkUser* MakeUser(float x, ShapeType kind = ShapeType_Text)
{
    auto* user = new LinkUser(kind);
    user->verts.list = {PathVertex(Point2(x, 0)), PathVertex(Point2(x + 1, 0))};
    user->prims.list = {PathPrim(PrimType_Line, 0, 1)};
    return user;
}

} // namespace

// Qt Test runs init before and cleanup after each test, and for a data-driven test around each
// row, so no row sees another's project.
class TestShapeCloner : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_doc = std::make_unique<Project>();
        SetCurrentProject(m_doc.get());
    }
    // The current project is unset before it is destroyed, so the global never points to a freed
    // one. The count comes last because shapes in the document die with it; a test that forgets to
    // delete its copies fails here.
    void cleanup()
    {
        SetCurrentProject(nullptr);
        m_doc.reset();
        QCOMPARE(Shape::LiveShapeCount(), 0);
    }

    void numbersChildrenBeforeTheirGroup()
    {
        PathShape* loose = MakeLine(0);
        auto* group = new GroupShape;
        PathShape* a = MakeLine(1);
        PathShape* b = MakeLine(2);
        group->AddChild(a, true);
        group->AddChild(b, true);
        m_doc->AppendShape(loose, false);
        m_doc->AppendShape(group, false);

        ShapeCloner cloner;
        // Numbers are given depth first, with a group after its children: loose 0, a 1, b 2, group
        // 3. The same number indexes flatClones, which has four entries, while clones holds just
        // the two top-level copies.
        cloner.CloneShapes({loose, group}, 0);
        QCOMPARE(cloner.indexOf.value(loose), 0);
        QCOMPARE(cloner.indexOf.value(a), 1);
        QCOMPARE(cloner.indexOf.value(b), 2);
        QCOMPARE(cloner.indexOf.value(group), 3);
        QCOMPARE(cloner.clones.size(), 2);
        QCOMPARE(cloner.flatClones.size(), 4);
        auto* groupCopy = static_cast<GroupShape*>(cloner.clones[1]);
        QCOMPARE(cloner.flatClones[0], cloner.clones[0]);
        QCOMPARE(cloner.flatClones[1], groupCopy->FirstChild());
        QCOMPARE(cloner.flatClones[2], groupCopy->LastChild());
        QCOMPARE(cloner.flatClones[3], groupCopy);
        QVERIFY(cloner.linkUsers.isEmpty());
        // Deleting the top-level copies is enough: the group copy frees its children, and
        // flatClones merely points at the same shapes.
        qDeleteAll(cloner.clones);
    }

    void copiesTheUsedShapeAlong()
    {
        LinkUser* user = MakeUser(0);
        PathShape* used = MakeLine(5);
        m_doc->AppendShape(used, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        cloner.document = m_doc.get();
        // Only the user is listed; the shape it uses is copied too and placed after the listed
        // ones, at clones[1].
        cloner.CloneShapes({user}, 0);
        QCOMPARE(cloner.clones.size(), 2);
        Shape* userCopy = cloner.clones[0];
        Shape* usedCopy = cloner.clones[1];
        QCOMPARE(static_cast<PathShape*>(usedCopy)->Vertex(0).Pos(), Point2(5, 0));
        QCOMPARE(cloner.linkUsers, QList<Shape*>{userCopy});
        QCOMPARE(cloner.linkTargets, QList<Shape*>{usedCopy});
        // Clones start unlinked until the relink step.
        QVERIFY(!usedCopy->TestFlag(Shape::UsedByLink));
        QCOMPARE(usedCopy->usedBy, nullptr);

        // Cleared by hand so that the check below proves RelinkClones marks the outline stale,
        // rather than finding a mark left from copying.
        userCopy->SetDirty(Shape::OutlineStale, false);
        cloner.RelinkClones();
        QVERIFY(userCopy->TestFlag(Shape::UsesLink));
        QVERIFY(usedCopy->TestFlag(Shape::UsedByLink));
        QCOMPARE(usedCopy->usedBy, userCopy);
        QVERIFY(userCopy->TestDirty(Shape::OutlineStale));
        // The originals keep their own link.
        QCOMPARE(used->usedBy, user);

        // The pair is entered in both directions, user copy to used copy and back, beside the
        // entry of the originals.
        cloner.LinkShapePairs();
        QCOMPARE(m_doc->linkTable.value(userCopy), usedCopy);
        QCOMPARE(m_doc->linkTable.value(usedCopy), userCopy);
        QCOMPARE(m_doc->linkTable.value(user), used);

        // The table refers to the copies by pointer, so their pair is taken out before they are
        // deleted.
        m_doc->RemoveLinkPair(userCopy);
        qDeleteAll(cloner.clones);
    }

    void linksStayBetweenTheCopies()
    {
        LinkUser* user = MakeUser(0);
        PathShape* used = MakeLine(5);
        m_doc->AppendShape(used, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        // Copies follow the order of the list, so here the used shape's copy comes first, the
        // reverse of the test above.
        cloner.CloneShapes({used, user}, 0);
        QCOMPARE(cloner.clones.size(), 2); // nothing added: the used shape is listed
        cloner.RelinkClones();
        Shape* usedCopy = cloner.clones[0];
        Shape* userCopy = cloner.clones[1];
        QCOMPARE(usedCopy->usedBy, userCopy);
        QVERIFY(usedCopy != used && userCopy != user);
        QCOMPARE(used->usedBy, user);
        // Without a document nothing enters a link table.
        cloner.LinkShapePairs();
        QVERIFY(!m_doc->linkTable.contains(userCopy));
        qDeleteAll(cloner.clones);
    }

    void onlyTextsAndBitmapsUseLinks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("linked");
        QTest::newRow("text") << int(ShapeType_Text) << true;
        QTest::newRow("bitmap") << int(ShapeType_Bitmap) << true;
        QTest::newRow("path") << int(ShapeType_Path) << false;
        QTest::newRow("ellipse") << int(ShapeType_Ellipse) << false;
    }
    // LinkShapes is called for all four kinds, but the link counts only for text and bitmap. The
    // first pass lists the user alone and shows whether the used shape is added; the second lists
    // both, so there are two copies to relink whatever the kind.
    void onlyTextsAndBitmapsUseLinks()
    {
        QFETCH(int, kind);
        QFETCH(bool, linked);
        LinkUser* user = MakeUser(0, ShapeType(kind));
        PathShape* used = MakeLine(5);
        m_doc->AppendShape(used, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        cloner.document = m_doc.get();
        // Only a text's path or a bitmap's mask is copied along.
        cloner.CloneShapes({user}, 0);
        QCOMPARE(cloner.clones.size(), linked ? 2 : 1);
        qDeleteAll(cloner.clones);

        cloner.CloneShapes({used, user}, 0);
        QCOMPARE(cloner.clones.size(), 2);
        Shape* usedCopy = cloner.clones[0];
        Shape* userCopy = cloner.clones[1];
        cloner.RelinkClones();
        QCOMPARE(userCopy->TestFlag(Shape::UsesLink), linked);
        QCOMPARE(usedCopy->TestFlag(Shape::UsedByLink), linked);
        QCOMPARE(usedCopy->usedBy, linked ? userCopy : nullptr);
        cloner.LinkShapePairs();
        QCOMPARE(m_doc->linkTable.contains(userCopy), linked);
        QCOMPARE(m_doc->linkTable.contains(usedCopy), linked);

        m_doc->RemoveLinkPair(userCopy);
        qDeleteAll(cloner.clones);
    }

    void usedShapeInsideAListedGroupIsNotAdded()
    {
        LinkUser* user = MakeUser(0);
        auto* group = new GroupShape;
        PathShape* used = MakeLine(5);
        group->AddChild(MakeLine(9), true);
        group->AddChild(used, true);
        m_doc->AppendShape(group, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        // The numbers are user 0, the line at 9 1, used 2, group 3. The used copy's number 2 is
        // beyond the two entries of clones, so the link has to be found through the flat
        // numbering.
        cloner.CloneShapes({user, group}, 0);
        QCOMPARE(cloner.clones.size(), 2);
        cloner.RelinkClones();
        auto* groupCopy = static_cast<GroupShape*>(cloner.clones[1]);
        Shape* usedCopy = groupCopy->LastChild();
        QCOMPARE(usedCopy->usedBy, cloner.clones[0]);
        // The used copy stays a child of the group copy; linking does not lift it to the top
        // level.
        QCOMPARE(usedCopy->parent, groupCopy);
        qDeleteAll(cloner.clones);
    }

    void usersInsideAGroupAreFollowed()
    {
        auto* group = new GroupShape;
        LinkUser* user = MakeUser(0);
        group->AddChild(user, true);
        PathShape* used = MakeLine(5);
        m_doc->AppendShape(used, false);
        m_doc->AppendShape(group, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        // The user is found inside the listed group, and the copy of its used shape is added at
        // the top level as clones[1].
        cloner.CloneShapes({group}, 0);
        QCOMPARE(cloner.clones.size(), 2);
        cloner.RelinkClones();
        auto* groupCopy = static_cast<GroupShape*>(cloner.clones[0]);
        QCOMPARE(cloner.clones[1]->usedBy, groupCopy->FirstChild());
        qDeleteAll(cloner.clones);
    }

    void repeatedShapesKeepThePairing()
    {
        // A shape listed twice is copied twice; the numbers of the shapes
        // after it must still match their copies.
        PathShape* other = MakeLine(0);
        LinkUser* user = MakeUser(1);
        PathShape* used = MakeLine(5);
        m_doc->AppendShape(other, false);
        m_doc->AppendShape(used, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        // Copies of other take 0 and 1, the user 2 and the added used shape 3. Were other counted
        // once, the user's number would be 1 and the pair would name the second copy of other.
        cloner.CloneShapes({other, other, user}, 0);
        QCOMPARE(cloner.clones.size(), 4);
        QCOMPARE(cloner.linkUsers, QList<Shape*>{cloner.clones[2]});
        QCOMPARE(cloner.linkTargets, QList<Shape*>{cloner.clones[3]});
        qDeleteAll(cloner.clones);
    }

    void eachCallStartsFresh()
    {
        LinkUser* user = MakeUser(0);
        PathShape* used = MakeLine(5);
        m_doc->AppendShape(used, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, used);

        ShapeCloner cloner;
        cloner.CloneShapes({user}, 0);
        cloner.RelinkClones();
        const QList<Shape*> firstSet = cloner.clones;
        // The cloner still lists these freed copies when the next call starts, so that call must
        // drop them without touching them.
        qDeleteAll(firstSet);

        // The second call must not hold pairs of the deleted first copies
        // (the sanitizer would catch the relink touching them).
        cloner.CloneShapes({user}, 0);
        QCOMPARE(cloner.linkUsers.size(), 1);
        cloner.RelinkClones();
        QCOMPARE(cloner.clones[1]->usedBy, cloner.clones[0]);
        qDeleteAll(cloner.clones);
    }

    void callbackSeesEveryCopy()
    {
        auto* group = new GroupShape;
        PathShape* child = MakeLine(0);
        group->AddChild(child, true);
        m_doc->AppendShape(group, false);

        CloneRecorder callback;
        ShapeCloner cloner;
        cloner.callback = &callback;
        // The null entry is skipped and takes no number: child is still 0 and group 1, and the
        // callback gets two pairs, one for the child inside the group.
        cloner.CloneShapes({nullptr, group}, 0);
        QCOMPARE(cloner.clones.size(), 1);
        QCOMPARE(callback.pairs.size(), 2);
        QCOMPARE(callback.SourceOf(cloner.clones[0]), group);
        QCOMPARE(callback.SourceOf(cloner.flatClones[0]), child);
        qDeleteAll(cloner.clones);
    }

    void pathCopiesJoinTheDocumentPools()
    {
        // Not in the document yet, so only the cloner can share it.
        std::unique_ptr<PathShape> path(MakeLine(0));
        ShapeCloner cloner;
        cloner.CloneShapes({path.get()}, 0);
        QVERIFY(!path->verts.HasPool());
        QVERIFY(!static_cast<PathShape*>(cloner.clones[0])->verts.HasPool());
        qDeleteAll(cloner.clones);

        m_doc->SetGeometrySharing(true);
        // The cloner's document is left unset, so sharing follows the current project. Copying
        // puts the source's own lists into the pools as well as the copy's, hence the checks on
        // path.
        cloner.CloneShapes({path.get()}, 0);
        auto* copy = static_cast<PathShape*>(cloner.clones[0]);
        QVERIFY(path->verts.HasPool());
        QVERIFY(path->prims.HasPool());
        QVERIFY(copy->verts.HasPool());
        QVERIFY(copy->prims.HasPool());
        // Both shapes are freed first, so neither holds pooled lists when sharing is switched off.
        delete copy;
        path.reset();
        m_doc->SetGeometrySharing(false);
    }

    void withoutLinksNothingIsAdded()
    {
        // The flag alone, with no used shape to be found, adds nothing.
        PathShape* lone = MakeLine(0);
        lone->SetFlag(Shape::UsesLink);
        m_doc->AppendShape(lone, false);
        ShapeCloner cloner;
        cloner.CloneShapes({lone}, 0);
        QCOMPARE(cloner.clones.size(), 1);
        QVERIFY(cloner.linkUsers.isEmpty());
        qDeleteAll(cloner.clones);
    }

private:
    // Owns the shapes appended to it, so tests delete copies but not originals.
    std::unique_ptr<Project> m_doc;
};

QTEST_GUILESS_MAIN(TestShapeCloner)
#include "tst_shapecloner.moc"
