// The shape maker on the canvas: the regions shown in place of the
// sources, hover and drag picking, a click keeping one region, a drag
// keeping the union, the undo step that replaces the sources on leaving
// (or the sources put back when nothing was kept), and "FilledView".

#include "CoreGui/settings/LayerTables.h"
#include "app/canvas/tools/edit/ShapeMakerTool.h"
#include "support/ClipperAreas.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

namespace
{
// The centres are about 25.2 apart with radii of 20, so the circles overlap in a lens and leave a
// crescent on each side. InLens is the midpoint of the centres, about 12.6 from both. Each
// crescent point is 16 from its own centre and about 41 from the other, so it lies in one circle
// only.
const Point2 CentreA(100, 100);
const Point2 CentreB(125, 103);
const Point2 InLens(112.5f, 101.5f);
const Point2 InCrescentA(84, 100);
const Point2 InCrescentB(141, 103);

struct MakerRig : ToolRig
{
    // FilledView is switched on beforehand so that the tests can see the tool turn it off and
    // restore it. The circles are selected here because the tool takes its sources from the
    // selection; it is started separately so that a test can add more shapes first.
    MakerRig()
    {
        prefs.FilledView = true;
        a = AddSelected(MakeCircle(CentreA, 20));
        b = AddSelected(MakeCircle(CentreB, 20));
    }
    ShapeMakerTool* Start() { return tool = Use<ShapeMakerTool>(Tool_ShapeMaker); }
    // Leaving ends the tool's work, so the pointer is dropped here. Kept() reads through it and
    // has to be called before this.
    void Leave()
    {
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Escape);
        tool = nullptr;
    }
    // The kept regions' outlines.
    QList<PathShape*> Kept() const
    {
        QList<PathShape*> out;
        for (const ShapeMakerRegion& region : tool->regions)
            if (region.kept)
                out.append(region.outline);
        return out;
    }
    // The sources stay usable while they are out of the document; the tests still measure their
    // areas then and expect these same objects back.
    PathShape* a = nullptr;
    PathShape* b = nullptr;
    ShapeMakerTool* tool = nullptr;
};
} // namespace

class TestShapeMakerTool : public QObject
{
    Q_OBJECT

private slots:
    // Run once before the tests, since the layer check below looks the current layer up through
    // GetCutSetting.
    void initTestCase() { QVERIFY(InitLayerTables()); }

    void regionsShownInPlaceOfTheSources()
    {
        MakerRig rig;
        rig.Start();
        QVERIFY(!rig.tool->AllowsCommands());
        QVERIFY(!rig.tool->AllowsUndo());
        QVERIFY(!rig.tool->AllowsRedo());
        QVERIFY(!rig.prefs.FilledView);
        QCOMPARE(rig.tool->regions.size(), qsizetype(3));
        QVERIFY(!rig.document.Contains(rig.a));
        QVERIFY(!rig.document.Contains(rig.b));
        // Three shapes in all, and each of the three regions is found among them below, so nothing
        // but the regions is left in the document.
        QCOMPARE(rig.document.TopLevel().size(), 3);
        for (const ShapeMakerRegion& region : rig.tool->regions)
        {
            QVERIFY(rig.document.Contains(region.outline));
            // On the current layer.
            QCOMPARE(region.outline->layer, GetCutSetting(GetCurrentLayerIndex(), false));
        }
        // Hovering picks what lies under the pointer, drawn red.
        rig.tool->MouseMove(InLens);
        // This check also guards the next line, which dereferences the first element of the set.
        QCOMPARE(rig.tool->Picked().size(), qsizetype(1));
        QVERIFY((*rig.tool->Picked().begin())->ContainsPoint(InLens));
        const QColor lens = rig.Pixel(rig.Frame(), rig.canvas->MapToScreen(InLens).ToQPointF());
        QVERIFY2(lens.red() > lens.green() + 40, qPrintable(lens.name()));
        rig.tool->MouseMove(Point2(300, 300));
        QVERIFY(rig.tool->Picked().isEmpty());
    }

    // Press and release at one point keep just the region under it. The lens has an area of about
    // 321, so the tolerance of a thousandth allows an error of about 0.3.
    void clickKeepsTheLens()
    {
        MakerRig rig;
        rig.Start();
        rig.tool->MouseMove(InLens);
        rig.tool->MousePress(InLens);
        rig.tool->MouseRelease(InLens);
        QCOMPARE(rig.Kept().size(), qsizetype(1));
        PathShape* kept = rig.Kept().first();
        QVERIFY(kept->ContainsPoint(InLens));
        QVERIFY(kept->IsClosed());
        QVERIFY(std::fabs(ClipperAreas::Area(kept) -
                          ClipperAreas::Area(ClipperLib::ctIntersection, rig.a, rig.b)) <
                0.001 * ClipperAreas::Area(kept));
        // Kept regions are drawn light blue.
        rig.tool->MouseMove(Point2(300, 300));
        // The pointer was moved away first because a hovered region is drawn red, which would hide
        // the colour of a kept one.
        const QColor shown = rig.Pixel(rig.Frame(), rig.canvas->MapToScreen(InLens).ToQPointF());
        QVERIFY2(shown.blue() > shown.red() && shown.blue() > 240, qPrintable(shown.name()));

        rig.Leave();
        QCOMPARE(rig.host.toolRequests, QList<int>{Tool_Selection});
        QVERIFY(rig.prefs.FilledView);
        // The two crescents were not kept, so they go when the tool ends and the lens alone
        // replaces the circles.
        QCOMPARE(rig.document.TopLevel(), QList<Shape*>{kept});
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Shape Maker")});
        QVERIFY(!CurrentSelection().contains(rig.a) && !CurrentSelection().contains(rig.b));
        QVERIFY(rig.host.layerRecounts > 0);

        // One undo puts the sources back.
        GetUndoStack()->Undo();
        QCOMPARE(rig.document.TopLevel(), (QList<Shape*>{rig.a, rig.b}));
        GetUndoStack()->Redo();
        QCOMPARE(rig.document.TopLevel(), QList<Shape*>{kept});
    }

    // Regions crossed with the button down add up: crescent, lens, crescent. The release merges
    // the three into one, whose area is about 2193: two circles of about 1257 less the lens
    // counted twice.
    void dragKeepsTheUnion()
    {
        MakerRig rig;
        rig.Start();
        rig.tool->MouseMove(InCrescentA);
        rig.tool->MousePress(InCrescentA);
        rig.tool->MouseMove(InLens);
        rig.tool->MouseMove(InCrescentB);
        QCOMPARE(rig.tool->Picked().size(), qsizetype(3));
        rig.tool->MouseRelease(InCrescentB);
        QCOMPARE(rig.tool->regions.size(), qsizetype(1));
        // value(0) gives null when nothing was kept, so the test fails at the next line instead of
        // reading past an empty list.
        PathShape* kept = rig.Kept().value(0);
        QVERIFY(kept);
        const double expected = ClipperAreas::Area(ClipperLib::ctUnion, rig.a, rig.b);
        QVERIFY2(std::fabs(ClipperAreas::Area(kept) - expected) < 0.001 * expected,
                 qPrintable(QStringLiteral("%1 vs %2").arg(ClipperAreas::Area(kept)).arg(expected)));
        // One outline: a single closed contour.
        QVERIFY(!kept->HasContourBreaks());
        QVERIFY(kept->IsClosed());
        rig.Leave();
        QCOMPARE(rig.document.TopLevel(), QList<Shape*>{kept});
        GetUndoStack()->Undo();
        QCOMPARE(rig.document.TopLevel(), (QList<Shape*>{rig.a, rig.b}));
    }

    // A kept region can take part in a later drag. The lens is kept first and then merged with the
    // left crescent, so one kept region remains and the three regions become two, the other being
    // the right crescent. Here the press comes before the first move, unlike in the click test.
    void keptRegionMergedAgain()
    {
        MakerRig rig;
        rig.Start();
        rig.tool->MousePress(InLens);
        rig.tool->MouseMove(InLens);
        rig.tool->MouseRelease(InLens);
        rig.tool->MousePress(InCrescentA);
        rig.tool->MouseMove(InCrescentA);
        rig.tool->MouseMove(InLens);
        rig.tool->MouseRelease(InLens);
        QCOMPARE(rig.Kept().size(), qsizetype(1));
        // Crescent and lens together make circle A.
        const double expected = ClipperAreas::Area(rig.a);
        QVERIFY(std::fabs(ClipperAreas::Area(rig.Kept().first()) - expected) < 0.001 * expected);
        QCOMPARE(rig.tool->regions.size(), qsizetype(2));
    }

    void nothingKeptPutsTheSourcesBack()
    {
        MakerRig rig;
        PathShape* other = rig.document.Add(MakeSquare(300, 300, 10, rig.layer.get()));
        // The circles between two other shapes, to come back in place.
        rig.document.project->RemoveShape(other, true);
        rig.document.project->InsertShape(other, true, nullptr);
        // Taken before the tool starts, because starting takes the circles out; comparing with it
        // checks the order of the shapes as well as their presence.
        const QList<Shape*> before = rig.document.TopLevel();
        rig.Start();
        // Hovering picks the lens but does not keep it, so leaving has nothing to commit: no undo
        // step appears and the selection returns too.
        rig.tool->MouseMove(InLens);
        rig.Leave();
        QCOMPARE(rig.document.TopLevel(), before);
        QVERIFY(rig.UndoNames().isEmpty());
        QCOMPARE(CurrentSelection(), (QList<Shape*>{rig.a, rig.b}));
        QVERIFY(rig.prefs.FilledView);
    }

    void whatCannotBeCut()
    {
        // The plain rig is used because MakerRig would add its own overlapping circles. These two
        // have centres 100 apart and radii of 10, which leaves a gap of 80.
        ToolRig rig;
        PathShape* far = rig.AddSelected(MakeCircle(Point2(100, 100), 10));
        PathShape* apart = rig.AddSelected(MakeCircle(Point2(200, 100), 10));
        BitmapShape* bitmap = rig.AddSelected(MakeTestBitmap(Point2(150, 150), 10, rig.layer.get()));
        auto* tool = rig.Use<ShapeMakerTool>(Tool_ShapeMaker);
        // No crossings: no regions; the circles are out meanwhile, the
        // bitmap never was a source.
        QVERIFY(tool->regions.isEmpty());
        QCOMPARE(tool->Sources(), (QList<Shape*>{far, apart}));
        QCOMPARE(rig.document.TopLevel(), QList<Shape*>{bitmap});
        // A click where a source used to be finds no region, so nothing is kept and no undo step
        // follows.
        tool->MousePress(Point2(100, 100));
        tool->MouseRelease(Point2(100, 100));
        // Here the tool is ended by switching to another one and not by Escape; the sources have
        // to come back this way too, in their old places before the bitmap.
        rig.canvas->SetTool(Tool_Selection);
        QCOMPARE(rig.document.TopLevel(), (QList<Shape*>{far, apart, bitmap}));
        QVERIFY(rig.UndoNames().isEmpty());
    }
};

QTEST_MAIN(TestShapeMakerTool)
#include "tst_shapemakertool.moc"
