/*
 * Tests how an array shape lays out copies of its source shapes, reports their bounds and keeps
 * track of which sources it owns. Each test starts with fresh preferences and an empty project,
 * which init() installs as the current ones and cleanup() removes. Small rectangles with known
 * corners serve as sources, so the expected bounds can be worked out by hand. The count of live
 * shapes at the end of a test exposes a shape that was not freed.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Gives a closed outline: four corners, joined by four lines, the last from corner 3 back to
// corner 0. The caller owns the shape unless it is appended to a document.
PathShape* MakeRect(float x, float y, float w, float h, CutSetting* layer = nullptr)
{
    auto* path = new PathShape;
    path->verts.list = {PathVertex(Point2(x, y)), PathVertex(Point2(x + w, y)),
                        PathVertex(Point2(x + w, y + h)), PathVertex(Point2(x, y + h))};
    path->prims.list = {PathPrim(PrimType_Line, 0, 1), PathPrim(PrimType_Line, 1, 2),
                        PathPrim(PrimType_Line, 2, 3), PathPrim(PrimType_Line, 3, 0)};
    path->layer = layer;
    return path;
}

// Borrows its geometry from a temporary rectangle, which is freed on return; the user keeps copies
// of the vertices and lines. The kind is a parameter because it decides whether a linked partner
// follows into an array.
LinkUser* MakeUser(float x, float y, float w, float h, ShapeType kind = ShapeType_Text)
{
    auto* user = new LinkUser(kind);
    std::unique_ptr<PathShape> outline(MakeRect(x, y, w, h));
    user->verts = outline->verts;
    user->prims = outline->prims;
    return user;
}

} // namespace

// Shapes appended to m_doc belong to the document; the others are held by the test itself and must
// be gone when it returns, before cleanup() counts.
class TestArrayShape : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_prefs = std::make_unique<AppPrefs>();
        SetAppPrefs(m_prefs.get());
        m_doc = std::make_unique<Project>();
        SetCurrentProject(m_doc.get());
    }
    void cleanup()
    {
        // The current project is unset before it is destroyed, and the preferences go last, so
        // they are still there while the document deletes its shapes.
        SetCurrentProject(nullptr);
        m_doc.reset();
        SetAppPrefs(nullptr);
        m_prefs.reset();
        // A test that leaks a shape fails here, even if its own checks passed.
        QCOMPARE(Shape::LiveShapeCount(), 0);
    }

    void boundsCoverSourceAndCopies()
    {
        std::unique_ptr<PathShape> source(MakeRect(0, 0, 10, 4));
        ArrayShape array;
        array.SetSources({source.get()});
        QCOMPARE(source->ownerArray, &array);
        QCOMPARE(array.GetBounds(), Rect2(0, 0, 10, 4)); // 1 x 1: just the source

        array.grid.numCols = 3;
        array.InvalidateGeometry();
        // Three columns of 10 with two gaps of 5 make 40.
        QCOMPARE(array.GetBounds(), Rect2(0, 0, 40, 4));
        QCOMPARE(array.GetControlBounds(), Rect2(0, 0, 40, 4));
        QCOMPARE(array.GetCopyTransforms().size(), 1);
        // One list per source, with three places in it. BuildCopies() below returns only two
        // shapes, as the source itself fills the first place.
        QCOMPARE(array.GetCopyTransforms()[0].size(), 3);

        // A change of the source reaches the array and lays it out again.
        source->Translate(Point2(0, 6));
        QVERIFY(array.needsRegeneration);
        QCOMPARE(array.GetBounds(), Rect2(0, 6, 40, 4));
        QVERIFY(!array.needsRegeneration);

        // Rotated copies: the bounds reach as far as the turned copies that
        // the array builds.
        array.grid.randomRotation = true;
        array.grid.randomSeed = 3;
        array.InvalidateGeometry();
        Rect2 expected = source->GetBounds();
        const QList<Shape*> built = array.BuildCopies();
        QCOMPARE(built.size(), 2);
        for (Shape* copy : built)
            expected.Unite(copy->GetBounds());
        // BuildCopies() hands its shapes to the caller, who must delete them.
        qDeleteAll(built);
        const Rect2 got = array.GetBounds();
        const QString text = QString("%1 %2 %3 %4").arg(got.x).arg(got.y).arg(got.width).arg(got.height);
        // Compared by edges with a small tolerance, since turned corners carry rounding errors.
        QVERIFY2(std::fabs(got.x - expected.x) < 1e-4f && std::fabs(got.y - expected.y) < 1e-4f &&
                     std::fabs(got.Right() - expected.Right()) < 1e-4f &&
                     std::fabs(got.Top() - expected.Top()) < 1e-4f,
                 qPrintable(text));
        // Unturned copies would be 4 high, so this proves that seed 3 really rotates something and
        // that the comparison above means something.
        QVERIFY(expected.height > 4.0f);
    }

    void accumulateBoundsCoversCopies()
    {
        CutSetting layer;
        std::unique_ptr<PathShape> a(MakeRect(0, 0, 2, 2, &layer));
        std::unique_ptr<PathShape> b(MakeRect(0, 10, 2, 2, &layer));
        ArrayShape array;
        array.SetSources({a.get(), b.get()});
        array.grid.numCols = 2;
        array.grid.colSpace = 1;
        array.InvalidateGeometry();

        Rect2 box;
        bool started = false;
        array.AccumulateBounds(XForm::Identity, box, started, false, false);
        QVERIFY(started);
        // Two columns of 2 with a gap of 1 are 5 wide; the rows reach from 0 to the top of b at
        // 12.
        QCOMPARE(box, Rect2(0, 0, 5, 12));

        // In selected-sources mode only the selected ones count, still laid
        // out from all of them.
        b->SetFlag(Shape::Selected);
        array.selectedSourcesOnly = true;
        started = false;
        array.AccumulateBounds(XForm::Identity, box, started, false, false);
        // Clearing the started flag is enough to begin a new box: nothing of the earlier 5 x 12 is
        // left in it.
        QCOMPARE(box, Rect2(0, 10, 5, 2));
        // Nothing selected: nothing added.
        b->SetFlag(Shape::Selected, false);
        started = false;
        array.AccumulateBounds(XForm::Identity, box, started, false, false);
        QVERIFY(!started);
    }

    void usedShapeTravelsAsHiddenSource()
    {
        PathShape* path = MakeRect(0, 0, 10, 2);
        LinkUser* user = MakeUser(0, 5, 4, 1);
        m_doc->AppendShape(path, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, path);

        auto* array = new ArrayShape;
        m_doc->AppendShape(array, false);
        array->AddSource(user, true, false);
        // Adding the user alone lists both shapes, the user first and its path behind it.
        QCOMPARE(array->sources, (QList<Shape*>{user, path}));
        QVERIFY(!user->hiddenSource);
        QVERIFY(path->hiddenSource);
        // A hidden add of a source changes nothing; a visible one shows it.
        array->AddSource(user, true, true);
        QVERIFY(!user->hiddenSource);
        QCOMPARE(array->sources.size(), 2);
        array->AttachSources();
        QCOMPARE(path->ownerArray, array);

        // Hidden sources are not laid out, but they count in the bounds.
        array->grid.numCols = 2;
        array->grid.colSpace = 0;
        array->InvalidateGeometry();
        array->Regenerate(false);
        QCOMPARE(array->grid.sources, QList<Shape*>{user});
        // The step comes from the user alone: 4 wide plus no gap. The copy of the path therefore
        // runs from 4 to 14, and the user's top edge at 6 gives the height.
        QCOMPARE(array->GetBounds(), Rect2(0, 0, 14, 6));

        // Each copy of the user brings a copy of its path, joined to it.
        QList<Shape*> copies = array->BuildCopies();
        // One copy of the user and one of its path, both moved by 4.
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies[1]->usedBy, copies[0]);
        QVERIFY(copies[0]->TestFlag(Shape::UsesLink));
        QCOMPARE(copies[0]->GetBounds(), Rect2(4, 5, 4, 1));
        QCOMPARE(copies[1]->GetBounds(), Rect2(4, 0, 10, 2));
        qDeleteAll(copies);

        // Cleared by hand, so that the check below shows that making the path visible sets it
        // again.
        array->needsRegeneration = false;
        array->AddSource(path, true, false);
        QVERIFY(!path->hiddenSource);
        QVERIFY(array->needsRegeneration);
        array->Regenerate(false);
        QCOMPARE(array->grid.sources, (QList<Shape*>{user, path}));
        m_doc->RemoveLinkPair(user);
    }

    // Only the user is added to the array. The expected number is 2 when its linked partner came
    // along and 1 when it stayed out.
    void onlyTextsAndBitmapsBringTheirPartner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("sources");
        QTest::newRow("text") << int(ShapeType_Text) << 2;
        QTest::newRow("bitmap") << int(ShapeType_Bitmap) << 2;
        QTest::newRow("path") << int(ShapeType_Path) << 1;
        QTest::newRow("rectangle") << int(ShapeType_Rect) << 1;
    }
    void onlyTextsAndBitmapsBringTheirPartner()
    {
        QFETCH(int, kind);
        QFETCH(int, sources);
        PathShape* partner = MakeRect(0, 0, 10, 2);
        LinkUser* user = MakeUser(0, 5, 4, 1, ShapeType(kind));
        m_doc->AppendShape(partner, false);
        m_doc->AppendShape(user, false);
        LinkShapes(*m_doc, user, partner);

        // Being on the stack, the array is destroyed before cleanup() deletes the document that
        // owns its sources.
        ArrayShape array;
        array.AddSource(user, true, false);
        QCOMPARE(array.sources.size(), sources);
        QCOMPARE(array.sources.contains(partner), sources == 2);
        m_doc->RemoveLinkPair(user);
    }

    void buildCopiesGivesIndependentSets()
    {
        std::unique_ptr<PathShape> source(MakeRect(0, 0, 2, 2));
        ArrayShape array;
        array.SetSources({source.get()});
        array.grid.numCols = 2;
        array.grid.numRows = 2;
        array.InvalidateGeometry();

        QList<Shape*> first = array.BuildCopies();
        QList<Shape*> second = array.BuildCopies();
        // Two columns by two rows are four places, less the one the source fills.
        QCOMPARE(first.size(), 3);
        QCOMPARE(second.size(), 3);
        for (Shape* s : first)
            QVERIFY(!second.contains(s));
        // The layout holds no copies afterwards, so the caller's deletion cannot clash with a
        // later one by the array.
        QVERIFY(array.grid.copies.isEmpty());
        // Neither set was kept: deleting the first leaves the second intact.
        const Rect2 expected = second[2]->GetBounds();
        qDeleteAll(first);
        QCOMPARE(second[2]->GetBounds(), expected);
        QCOMPARE(second[2]->ownerArray, nullptr);
        // The source and the array are shapes too, which makes 2, plus the three copies of the
        // second set.
        QCOMPARE(Shape::LiveShapeCount(), 2 + 3);
        qDeleteAll(second);

        // Selected-sources mode builds from the selected ones only.
        std::unique_ptr<PathShape> other(MakeRect(5, 0, 2, 2));
        array.AddSource(other.get(), true, false);
        array.AttachSources();
        other->SetFlag(Shape::Selected);
        array.selectedSourcesOnly = true;
        QList<Shape*> selected = array.BuildCopies();
        QCOMPARE(selected.size(), 3);
        qDeleteAll(selected);
        array.selectedSourcesOnly = false;
        QList<Shape*> all = array.BuildCopies();
        // Three copies for each of the two sources; with only one of them selected it was three.
        QCOMPARE(all.size(), 6);
        qDeleteAll(all);
    }

    void neverHit()
    {
        std::unique_ptr<PathShape> source(MakeRect(0, 0, 10, 10));
        ArrayShape array;
        array.SetSources({source.get()});
        // The point lies on the left edge of the source. Hitting the source first shows that the
        // miss on the array is not due to a badly chosen point.
        QVERIFY(source->HitTest(Point2(0, 5), 0.5f, nullptr, false));
        QVERIFY(!array.HitTest(Point2(0, 5), 0.5f, nullptr, false));
        QVERIFY(!array.IntersectsRect(Rect2(-1, -1, 20, 20), false));
        QVERIFY(array.IsHidden());
        SnapList snaps;
        array.CollectSnapPoints(Point2(0, 0), 100, snaps, 0);
        QVERIFY(snaps.isEmpty());
    }

    void destroyingTheArrayReleasesItsSources()
    {
        std::unique_ptr<PathShape> source(MakeRect(0, 0, 2, 2));
        std::unique_ptr<PathShape> stranger(MakeRect(0, 0, 2, 2));
        auto* other = new ArrayShape;
        // Set by hand, without listing the shape in the other array, to imitate a source that
        // belongs elsewhere.
        stranger->ownerArray = other;
        {
            auto* array = new ArrayShape;
            array->SetSources({source.get()});
            array->AddSource(stranger.get(), false, false); // listed, but owned by another array
            array->grid.numCols = 3;
            array->Regenerate(true);
            // Copies still held by the layout go with the array.
            QVERIFY(array->grid.BuildCopies(false));
            // Two sources with two copies each. These stay in the layout, so deleting the array
            // must free them, or the count in cleanup() is off.
            QCOMPARE(array->grid.copies.size(), 4);
            delete array;
        }
        QCOMPARE(source->ownerArray, nullptr);
        // The destroyed array may clear only the owner pointers that name it.
        QCOMPARE(stranger->ownerArray, other);
        // An edit of the source reaches no freed array (the sanitizer checks).
        source->Translate(Point2(1, 1));
        source->GetBounds();
        // The other array never listed this shape, so the test clears the pointer itself before
        // deleting that array.
        stranger->ownerArray = nullptr;
        delete other;
    }

    void closingSearchesOnlyTheArraysOfEachShape_data()
    {
        QTest::addColumn<int>("arrays");
        QTest::addColumn<int>("sourcesEach");
        QTest::newRow("1 array of 2") << 1 << 2;
        QTest::newRow("40 arrays of 2") << 40 << 2;
        QTest::newRow("600 arrays of 2") << 600 << 2;
        // The cases vary the number of arrays and of sources separately, so extra searching in
        // either direction would show.
        QTest::newRow("1 array of 3000") << 1 << 3000;
    }

    // A document deleted front to back: every source leaves the one array
    // that lists it, and no other array is looked at.
    void closingSearchesOnlyTheArraysOfEachShape()
    {
        QFETCH(int, arrays);
        QFETCH(int, sourcesEach);
        const int alive = Shape::LiveShapeCount();
        // A document of its own, so that the test can destroy it at a chosen moment and measure
        // just that.
        auto doc = std::make_unique<Project>();
        for (int a = 0; a < arrays; ++a)
        {
            QList<Shape*> sources;
            for (int i = 0; i < sourcesEach; ++i)
            {
                PathShape* source = MakeRect(float(a) * 10, float(i) * 3, 2, 2);
                doc->AppendShape(source, false);
                sources.append(source);
            }
            auto* array = new ArrayShape;
            array->grid.numCols = 3;
            array->SetSources(sources);
            // Appended after its sources, so front-to-back deletion reaches the sources while the
            // array still lists them.
            doc->AppendShape(array, false);
            // Three columns 5 mm apart beside each other.
            QCOMPARE(array->GetBounds().width, 16.0f);
        }
        // Read just before closing, so searches made during the setup do not count.
        const qint64 before = ArrayShape::SourceListSearchCount();
        doc.reset();
        // One search per source: 600 arrays of 2 give 1200. Looking through all 600 arrays for
        // every source would give 720000.
        QCOMPARE(ArrayShape::SourceListSearchCount() - before, qint64(arrays) * sourcesEach);
        QCOMPARE(Shape::LiveShapeCount(), alive);
    }

    void sourcesDyingFirstLeaveTheArray()
    {
        // The document deletes front to back: sources before their array.
        auto* source = MakeRect(0, 0, 2, 2);
        auto* hidden = MakeRect(5, 0, 2, 2);
        auto* array = new ArrayShape;
        m_doc->AppendShape(source, false);
        m_doc->AppendShape(hidden, false);
        m_doc->AppendShape(array, false);
        array->SetSources({source});
        array->AddSource(hidden, true, true);
        array->AttachSources();
        array->grid.numCols = 2;
        array->InvalidateGeometry();
        // The visible source sets the step of 2 + 5 = 7, so the copy of the hidden one, which lies
        // from 5 to 7, reaches from 12 to 14.
        QCOMPARE(array->GetBounds(), Rect2(0, 0, 14, 2));

        // A source deleted while the array lives drops out of its lists.
        m_doc->RemoveShape(hidden, false);
        delete hidden;
        QCOMPARE(array->sources, QList<Shape*>{source});
        QVERIFY(array->needsRegeneration);
        // Only the visible source is left: 2 + 5 + 2 = 9.
        QCOMPARE(array->GetBounds(), Rect2(0, 0, 9, 2));

        m_doc.reset(); // the sanitizer checks the array's destructor
        SetCurrentProject(nullptr);
    }

    void cloning()
    {
        std::unique_ptr<PathShape> source(MakeRect(0, 0, 2, 2));
        ArrayShape array;
        array.SetSources({source.get()});
        array.grid.numCols = 3;
        array.grid.copyOperations = true;
        // Laid out under a mirrored device, which is still mirrored.
        m_prefs->DeviceMirrorX = true;
        array.layoutMirrorX = true;
        array.cutOrder = 4;

        std::unique_ptr<ArrayShape> bare(array.CloneWithoutSources());
        QVERIFY(bare->sources.isEmpty());
        QCOMPARE(bare->grid.numCols, 3);
        // The copy without sources keeps the column count, the mirroring and the cut order, but
        // not this switch, which was on in the original.
        QVERIFY(!bare->grid.copyOperations);
        QVERIFY(bare->layoutMirrorX);
        QCOMPARE(bare->cutOrder, 4);
        QCOMPARE(bare->GetBounds(), Rect2(0, 0, 0, 0));

        std::unique_ptr<Shape> full(array.Clone());
        auto* copy = static_cast<ArrayShape*>(full.get());
        QCOMPARE(copy->sources, array.sources);
        QCOMPARE(source->ownerArray, &array); // still the first array's
        QVERIFY(!copy->needsRegeneration);
        // With the device mirrored the columns run to the left in steps of 7: the copies start at
        // -7 and -14, and the source ends at 2.
        QCOMPARE(copy->GetBounds(), Rect2(-14, 0, 16, 2));
        QVERIFY(copy->layoutMirrorX);
        QCOMPARE(copy->GetBounds(), array.GetBounds());
    }

    void regenerationFollowsDeviceMirroring()
    {
        std::unique_ptr<PathShape> source(MakeRect(0, 0, 2, 2));
        ArrayShape array;
        array.SetSources({source.get()});
        array.grid.numCols = 2;
        array.grid.colReverseDir = true;
        array.InvalidateGeometry();
        // The reversed column starts at 0 - 7, and the source still ends at 2, which makes 9.
        QCOMPARE(array.GetBounds(), Rect2(-7, 0, 9, 2));

        m_prefs->DeviceMirrorX = true;
        array.Regenerate(true);
        QVERIFY(array.layoutMirrorX);
        // Turning the mirroring on flips the stored direction as well. The two changes cancel out,
        // so the bounds checked next are the same as before.
        QVERIFY(!array.grid.colReverseDir);
        array.InvalidateGeometry();
        QCOMPARE(array.GetBounds(), Rect2(-7, 0, 9, 2));

        // Without a change or force nothing is laid out again.
        array.grid.numCols = 4;
        // Changing a grid field alone does not mark the array as changed, so the old two places
        // are still reported until the forced call.
        QCOMPARE(array.GetCopyTransforms()[0].size(), 2);
        array.Regenerate(true);
        QCOMPARE(array.GetCopyTransforms()[0].size(), 4);
    }

    void removeAndReplaceSources()
    {
        std::unique_ptr<PathShape> a(MakeRect(0, 0, 2, 2));
        std::unique_ptr<PathShape> b(MakeRect(4, 0, 2, 2));
        std::unique_ptr<PathShape> c(MakeRect(8, 0, 2, 2));
        ArrayShape array;
        array.SetSources({a.get(), b.get()});
        array.Regenerate(true);

        // The shape to be replaced is not a source, so the call fails and leaves the list as it
        // was.
        QVERIFY(!array.ReplaceSource(c.get(), a.get(), true));
        QCOMPARE(array.sources, (QList<Shape*>{a.get(), b.get()}));
        array.needsRegeneration = false;
        QVERIFY(array.ReplaceSource(b.get(), c.get(), true));
        // The new source takes the place of the old one in the list, and ownership moves with it.
        QCOMPARE(array.sources, (QList<Shape*>{a.get(), c.get()}));
        QCOMPARE(b->ownerArray, nullptr);
        QCOMPARE(c->ownerArray, &array);
        QVERIFY(array.needsRegeneration);

        array.needsRegeneration = false;
        QVERIFY(array.RemoveSource(b.get(), true)); // not a source: nothing changes
        QVERIFY(!array.needsRegeneration);
        a->ownerArray = nullptr;
        // In these calls the result is true while a source remains, and false once the last one
        // has gone.
        QVERIFY(array.RemoveSource(a.get(), true));
        QVERIFY(array.needsRegeneration);
        c->ownerArray = nullptr;
        QVERIFY(!array.RemoveSource(c.get(), false));
        QVERIFY(array.sources.isEmpty());
        // An array without sources reports an empty rectangle at the origin.
        QCOMPARE(array.GetBounds(), Rect2(0, 0, 0, 0));
    }

private:
    // These own the objects; SetAppPrefs() and SetCurrentProject() are given plain pointers to
    // them, which cleanup() takes back.
    std::unique_ptr<AppPrefs> m_prefs;
    std::unique_ptr<Project> m_doc;
};

// Runs without a GUI application object, so the tests here must not need windows or pixmaps.
QTEST_GUILESS_MAIN(TestArrayShape)
#include "tst_arrayshape.moc"
