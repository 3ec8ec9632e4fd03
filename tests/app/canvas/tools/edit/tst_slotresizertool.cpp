// The slot preview: sides that move in blue with arrows of half the size
// change, sides that stay in red; how the thickness order, the reversed
// flag and the modes turn the arrows; rectangles; entries it cannot draw;
// and a tool that Escape does not end.

#include "CoreGui/geometry/SlotResizer.h"
#include "app/canvas/tools/edit/SlotResizerTool.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

namespace
{
// A 60 x 40 mm plate with a notch 3 mm wide and 5 mm deep in its top edge;
// primitive 4 is the notch's bottom, 3 and 5 its sides.
PathShape* NotchedPlate()
{
    return MakePolyline({Point2(100, 100), Point2(160, 100), Point2(160, 140), Point2(133, 140),
                         Point2(133, 135), Point2(130, 135), Point2(130, 140), Point2(100, 140)},
                        true);
}

// 20 pixels per mm around the notch.
struct SlotRig : ToolRig
{
    SlotRig()
    {
        canvas->SetView(16.0f, Point2(131.5f, 137.5f));
        plate = AddSelected(NotchedPlate());
        tool = Use<SlotResizerTool>(Tool_SlotResizer);
        resizer.oldSize = 3.0f;
        resizer.newSize = 4.0f;
        resizer.mode = SlotResizer::SlotWidth;
    }
    QColor At(const QImage& frame, const Point2& world, QPointF offset = QPointF()) const
    {
        return Pixel(frame, canvas->MapToScreen(world).ToQPointF() + offset);
    }
    PathShape* plate = nullptr;
    SlotResizerTool* tool = nullptr;
    SlotResizer resizer;
};

bool IsBlue(const QColor& c)
{
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
}

bool IsRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

int BluePixels(const QImage& frame)
{
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            count += IsBlue(frame.pixelColor(x, y)) ? 1 : 0;
    return count;
}
} // namespace

class TestSlotResizerTool : public QObject
{
    Q_OBJECT

private slots:
    void slotWidthArrows_data()
    {
        QTest::addColumn<float>("oldSize");
        QTest::addColumn<float>("newSize");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<int>("arrows"); // 1 apart, -1 together, 0 none
        QTest::newRow("3 to 4: apart") << 3.0f << 4.0f << 0 << false << 1;
        QTest::newRow("4 to 3: together") << 4.0f << 3.0f << 0 << false << -1;
        QTest::newRow("reversed") << 3.0f << 4.0f << 0 << true << -1;
        QTest::newRow("tab height mode") << 3.0f << 4.0f << 2 << false << -1;
        QTest::newRow("reversed in tab height mode") << 3.0f << 4.0f << 2 << true << 1;
        QTest::newRow("no change: no arrows") << 3.0f << 3.0f << 0 << false << 0;
    }
    void slotWidthArrows()
    {
        QFETCH(float, oldSize);
        QFETCH(float, newSize);
        QFETCH(int, mode);
        QFETCH(bool, reversed);
        QFETCH(int, arrows);
        SlotRig rig;
        rig.resizer.oldSize = oldSize;
        rig.resizer.newSize = newSize;
        rig.resizer.mode = mode;
        SlotCandidate slot;
        slot.shape = rig.plate;
        slot.index = 4;
        slot.reversed = reversed ? 1 : 0;
        rig.resizer.candidates.append(slot);
        rig.tool->SetParameters(LinkSlotResizer(&rig.resizer));
        const QImage frame = rig.Frame();

        // Sides blue, bottom red.
        QVERIFY(IsBlue(rig.At(frame, Point2(133, 138.75f))));
        QVERIFY(IsBlue(rig.At(frame, Point2(130, 138.75f))));
        QVERIFY(IsRed(rig.At(frame, Point2(131.5f, 135))));
        // The arrows leave the middle of each side, |old - new| / 2 long
        // (10 pixels): 6 pixels out from the side lies on the shaft, 14
        // pixels beyond its tip.
        const Point2 right(133, 137.5f);
        const Point2 left(130, 137.5f);
        const bool apart = arrows > 0;
        const bool together = arrows < 0;
        QCOMPARE(IsBlue(rig.At(frame, right, QPointF(6, 0))), apart);
        QCOMPARE(IsBlue(rig.At(frame, left, QPointF(-6, 0))), apart);
        QCOMPARE(IsBlue(rig.At(frame, right, QPointF(-6, 0))), together);
        QCOMPARE(IsBlue(rig.At(frame, left, QPointF(6, 0))), together);
        QVERIFY(!IsBlue(rig.At(frame, right, QPointF(14, 0))));
        QVERIFY(!IsBlue(rig.At(frame, left, QPointF(-14, 0))));
    }

    // The engine's own search feeds the preview.
    void previewOfTheSlotsFound()
    {
        SlotRig rig;
        rig.resizer.SetTolerance(0.1f);
        rig.resizer.SetShapes({rig.plate});
        rig.resizer.FindSlots();
        QCOMPARE(rig.resizer.candidates.size(), 1);
        QCOMPARE(rig.resizer.candidates.first().index, 4);
        rig.tool->SetParameters(LinkSlotResizer(&rig.resizer));
        const QImage frame = rig.Frame();
        QVERIFY(IsBlue(rig.At(frame, Point2(133, 138.75f))));
        QVERIFY(IsBlue(rig.At(frame, Point2(130, 138.75f))));
        QVERIFY(IsRed(rig.At(frame, Point2(131.5f, 135))));
        // 3 to 4: the sides go apart.
        QVERIFY(IsBlue(rig.At(frame, Point2(133, 137.5f), QPointF(6, 0))));
        QVERIFY(IsBlue(rig.At(frame, Point2(130, 137.5f), QPointF(-6, 0))));
    }

    void slotDepth()
    {
        SlotRig rig;
        rig.resizer.mode = 1;
        rig.resizer.oldSize = 5.0f;
        rig.resizer.newSize = 6.0f;
        SlotCandidate slot;
        slot.shape = rig.plate;
        slot.index = 4;
        slot.kind = 1;
        rig.resizer.candidates.append(slot);
        rig.tool->SetParameters(LinkSlotResizer(&rig.resizer));
        const QImage frame = rig.Frame();
        QVERIFY(IsBlue(rig.At(frame, Point2(131.5f, 135))));
        QVERIFY(IsRed(rig.At(frame, Point2(133, 138.75f))));
        QVERIFY(IsRed(rig.At(frame, Point2(130, 138.75f))));
        // One arrow of the whole change (20 pixels) down from the bottom.
        QVERIFY(IsBlue(rig.At(frame, Point2(131.5f, 135), QPointF(0, 15))));
        QVERIFY(!IsBlue(rig.At(frame, Point2(131.5f, 135), QPointF(0, 26))));
        QVERIFY(!IsBlue(rig.At(frame, Point2(131.5f, 135), QPointF(0, -8))));
    }

    void wholeRectangle()
    {
        SlotRig rig;
        // A 3 x 8 mm hole: its two long sides move apart.
        PathShape* hole = rig.AddSelected(MakeSquare(0, 0, 1));
        hole->Clear();
        for (const Point2& p : {Point2(125, 134), Point2(128, 134), Point2(128, 142), Point2(125, 142)})
            hole->verts.Append(PathVertex(p));
        for (qint32 i = 0; i < 4; ++i)
            hole->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % 4));
        hole->InvalidateGeometry();
        SlotCandidate whole;
        whole.shape = hole;
        whole.index = 0; // sides 1-2 and 3-0 move
        whole.wholeShape = 1;
        rig.resizer.candidates.append(whole);
        rig.tool->SetParameters(LinkSlotResizer(&rig.resizer));
        const QImage frame = rig.Frame();
        QVERIFY(IsBlue(rig.At(frame, Point2(128, 138))));
        QVERIFY(IsBlue(rig.At(frame, Point2(125, 138))));
        QVERIFY(IsRed(rig.At(frame, Point2(126.5f, 134))));
        QVERIFY(IsRed(rig.At(frame, Point2(126.5f, 142))));
        // A counter-clockwise hole growing from 3 to 4 mm: the sides move
        // apart.
        QVERIFY(IsBlue(rig.At(frame, Point2(128, 138), QPointF(6, 0))));
        QVERIFY(IsBlue(rig.At(frame, Point2(125, 138), QPointF(-6, 0))));
        QVERIFY(!IsBlue(rig.At(frame, Point2(128, 138), QPointF(-6, 0))));
    }

    void nothingWithoutParameters()
    {
        SlotRig rig;
        const QImage with = rig.Frame();
        rig.canvas->SetTool(Tool_None);
        const QImage without = rig.Frame();
        QCOMPARE(with, without);
    }

    void entriesThatCannotBeDrawn()
    {
        SlotRig rig;
        PathShape* triangle =
            rig.AddSelected(MakePolyline({Point2(125, 130), Point2(128, 130), Point2(126, 133)}, true));
        SlotCandidate slot;
        slot.shape = triangle;
        slot.index = 1;
        rig.resizer.candidates.append(slot);
        SlotCandidate asRectangle = slot;
        asRectangle.wholeShape = 1;
        rig.resizer.candidates.append(asRectangle);
        rig.tool->SetParameters(LinkSlotResizer(&rig.resizer));
        // Three vertices make neither a notch nor a rectangle: nothing moves.
        QCOMPARE(BluePixels(rig.Frame()), 0);
    }

    void escapeDoesNotEndTheTool()
    {
        SlotRig rig;
        QVERIFY(!rig.tool->AllowsCommands());
        QVERIFY(!rig.tool->AllowsUndo());
        rig.canvas->setFocus();
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QCOMPARE(rig.canvas->Tool(), rig.tool);
        QVERIFY(rig.host.toolRequests.isEmpty());
        QCOMPARE(rig.tool->GetName(), "SlotResizer");
    }
};

QTEST_MAIN(TestSlotResizerTool)
#include "tst_slotresizertool.moc"
