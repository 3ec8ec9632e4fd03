// Deleting a layer's shapes from the document as one undo step.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

class TestDeleteLayer : public QObject
{
    Q_OBJECT

private slots:
    // Runs after the test function, when its document is gone. A count other than 0 means that a
    // shape taken out by the step, or a group, was not freed.
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }
    void groupsGoWholeOrLoseTheirLayersShapes();
};

void TestDeleteLayer::groupsGoWholeOrLoseTheirLayersShapes()
{
    // Declared outside the inner block, so the layers outlive the document and its undo stack,
    // whose shapes point at them.
    CutSetting red;
    CutSetting blue;
    red.SetLayer(new LayerRecord{});
    red.layer->owned = true;
    red.layer->index = 4;
    blue.SetLayer(new LayerRecord{});
    blue.layer->owned = true;
    blue.layer->index = 6;
    {
        DocumentFixture doc;
        Shape* loose = doc.Add(MakeSquare(0, 0, 5, &red));
        Shape* keep = doc.Add(MakeSquare(10, 0, 5, &blue));
        // Both children are on the red layer, so the group goes as a whole. The mixed group below
        // stays and loses only its red child.
        auto* allRed = new GroupShape;
        allRed->AddChild(MakeSquare(20, 0, 5, &red), false);
        allRed->AddChild(MakeSquare(30, 0, 5, &red), false);
        doc.Add(allRed);
        auto* mixed = new GroupShape;
        Shape* mixedRed = MakeSquare(40, 0, 5, &red);
        Shape* mixedBlue = MakeSquare(50, 0, 5, &blue);
        mixed->AddChild(mixedRed, false);
        mixed->AddChild(mixedBlue, false);
        doc.Add(mixed);

        DeleteLayerShapes(*doc.project, red.layer);
        QCOMPARE(doc.TopLevel(), (QList<Shape*>{keep, mixed}));
        QCOMPARE(mixed->ChildCount(), 1);
        QCOMPARE(mixed->FirstChild(), mixedBlue);

        // One undo brings everything back in its place.
        doc.Stack()->Undo();
        QCOMPARE(doc.TopLevel(), (QList<Shape*>{loose, keep, allRed, mixed}));
        QCOMPARE(allRed->ChildCount(), 2);
        QCOMPARE(mixed->FirstChild(), mixedRed);
        // A single Undo has emptied the stack, so the deletion of the loose square, the group and
        // the child was one step.
        QVERIFY(!doc.Stack()->CanUndo());
        doc.Stack()->Redo();
        QCOMPARE(doc.TopLevel().size(), 2);
    }
}

// Starts without a GUI application, since the test needs no window.
QTEST_GUILESS_MAIN(TestDeleteLayer)
#include "tst_deletelayer.moc"
