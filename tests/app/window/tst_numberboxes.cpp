// The selection number boxes: a typed size, position, scale or turn becomes
// one undo step about the chosen anchor; values that change nothing (the
// current width, 100 %, a factor of 0) record nothing. A 40 x 20 mm
// rectangle centred on (50, 60) spans x 30..70 and y 50..70.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "widgets/QNumEdit.h"
#include "widgets/QNumEntry.h"
#include "widgets/QXYControl.h"

#include "support/MainWindowFixture.h"

#include <QAction>
#include <QtTest>

// The table of typedValues() has a Rect2 column, and Qt Test stores and fetches column values
// through the meta-type system, which has to know the type.
Q_DECLARE_METATYPE(Rect2)

namespace
{
// Takes half extents because the shape's own origin is its centre: (50, 60, 20, 10) becomes a box
// from (30, 50), 40 wide and 20 high. The callers use the returned pointer without deleting it.
RectShape* AddRect(float cx, float cy, float halfWidth, float halfHeight)
{
    auto* rect = new RectShape();
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = halfHeight;
    rect->SetTransform(XForm::FromTranslation(Point2(cx, cy)));
    GetCurrentProject()->AppendShape(rect, false);
    return rect;
}

// Scaling and turning leave rounding errors in float, so equality means closer than 0.001. A NaN
// compares false and therefore fails the check.
bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}

QString Describe(const Rect2& r)
{
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

bool SameBox(const Rect2& a, const Rect2& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.width, b.width) && Near(a.height, b.height);
}
} // namespace

// The undo stack and the preferences are reached through global getters, while every test builds a
// window and a shape of its own. Each test empties the selection before its window goes out of
// scope.
class TestNumberBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so the tests that compare
    // the undo count with a plain 0 or 1 start from an empty stack.
    void init() { GetUndoStack()->Clear(); }

    void typedValues_data()
    {
        // Anchor columns count 0, 1, 2 from left to right and from top to bottom. As y points up,
        // the top anchor is the larger y, 70 here, and the bottom anchor is 50.
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("isX");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<int>("anchorH");
        QTest::addColumn<int>("anchorV");
        QTest::addColumn<bool>("step");
        QTest::addColumn<Rect2>("after");
        const Rect2 same(30, 50, 40, 20);
        QTest::newRow("current width") << "size" << true << 40.0f << true << 1 << 1 << false << same;
        QTest::newRow("current height") << "size" << false << 20.0f << false << 1 << 1 << false << same;
        // Height 20 to 40 is a factor of 2, which the lock hands on to the width: 40 becomes 80.
        // The corner (30, 50) stays put.
        QTest::newRow("height, lock, bottom left")
            << "size" << false << 40.0f << true << 0 << 2 << true << Rect2(30, 50, 80, 40);
        // The same factor about (50, 60) spreads both ways: x starts at 50 - 40 = 10 and y at 60 -
        // 20 = 40.
        QTest::newRow("height, lock, centre")
            << "size" << false << 40.0f << true << 1 << 1 << true << Rect2(10, 40, 80, 40);
        // The right edge stays at 70, so a width of 20 moves the left edge to 50; without the lock
        // the height keeps its 20.
        QTest::newRow("width, no lock, right top")
            << "size" << true << 20.0f << false << 2 << 0 << true << Rect2(50, 50, 20, 20);
        QTest::newRow("width 0") << "size" << true << 0.0f << true << 1 << 1 << false << same;
        QTest::newRow("scale 100 X") << "scale" << true << 100.0f << true << 1 << 1 << false << same;
        QTest::newRow("scale 100 Y") << "scale" << false << 100.0f << false << 1 << 1 << false << same;
        QTest::newRow("scale 0") << "scale" << true << 0.0f << true << 1 << 1 << false << same;
        QTest::newRow("scale 50 X, no lock, left")
            << "scale" << true << 50.0f << false << 0 << 1 << true << Rect2(30, 50, 20, 20);
        // The top edge stays at 70 and the height doubles to 40, so y starts at 30. The locked
        // width doubles about x = 50 and starts at 10.
        QTest::newRow("scale 200 Y, lock, top")
            << "scale" << false << 200.0f << true << 1 << 0 << true << Rect2(10, 30, 80, 40);
        QTest::newRow("position X, left anchor")
            << "position" << true << 100.0f << true << 0 << 1 << true << Rect2(100, 50, 40, 20);
        // The typed value is where the anchor goes, not the box's origin: with the top at 10 and a
        // height of 20, y starts at -10.
        QTest::newRow("position Y, top anchor")
            << "position" << false << 10.0f << true << 1 << 0 << true << Rect2(30, -10, 40, 20);
        QTest::newRow("position where it is")
            << "position" << true << 50.0f << true << 1 << 1 << false << same;
    }

    void typedValues()
    {
        QFETCH(QString, box);
        QFETCH(bool, isX);
        QFETCH(float, value);
        QFETCH(bool, lock);
        QFETCH(int, anchorH);
        QFETCH(int, anchorV);
        QFETCH(bool, step);
        QFETCH(Rect2, after);
        SandboxedWindow w;
        RectShape* rect = AddRect(50.0f, 60.0f, 20.0f, 10.0f);
        w.window->SetSelection({rect});
        QVERIFY(SameBox(rect->GetBounds(), Rect2(30, 50, 40, 20)));
        w.window->ui->actionLock_Aspect->setChecked(lock);
        w.window->anchorWidget->SetOrigin(ALIGN_H(anchorH), ALIGN_V(anchorV));
        // Any name other than "size" and "scale" ends at the position box, so a new row has to
        // spell the box exactly.
        QXYControl* control = box == "size"    ? w.window->sizeBox
                              : box == "scale" ? w.window->scaleBox
                                               : w.window->positionBox;
        // Counted after the shape, the selection, the lock and the anchor are set up, so that the
        // difference belongs to the typed value alone.
        const QStringList before = GetUndoStack()->GetUndoNames();
        w.window->Changed(control, isX, value);
        const QStringList names = GetUndoStack()->GetUndoNames();
        QCOMPARE(names.size(), before.size() + (step ? 1 : 0));
        QVERIFY2(SameBox(rect->GetBounds(), after), qPrintable(Describe(rect->GetBounds())));
        // The anchor read is stored.
        QCOMPARE(GetAppPrefs()->AnchorH, anchorH);
        // This also runs for rows without a step: a value that changes nothing must still leave
        // the anchor in the preferences.
        QCOMPARE(GetAppPrefs()->AnchorV, anchorV);
        if (step)
        {
            // One undo takes all of it back.
            GetUndoStack()->Undo();
            QVERIFY2(SameBox(rect->GetBounds(), Rect2(30, 50, 40, 20)),
                     qPrintable(Describe(rect->GetBounds())));
        }
        w.window->SetSelection({});
    }

    void zeroWidthSelection()
    {
        SandboxedWindow w;
        // A half width of 0 gives a box 0 wide, for which 25 / 0 yields no usable scale factor.
        // The typed width has to be dropped without an undo step.
        RectShape* line = AddRect(50.0f, 60.0f, 0.0f, 10.0f);
        w.window->SetSelection({line});
        // With the lock on, the factor would reach the height as well, so both states are tried.
        for (bool lock : {false, true})
        {
            w.window->ui->actionLock_Aspect->setChecked(lock);
            w.window->Changed(w.window->sizeBox, true, 25.0f);
            QCOMPARE(GetUndoStack()->GetUndoNames().size(), 0);
        }
        w.window->SetSelection({});
    }

    // The refresh shows the selection: size, 100 %, the anchor point, 0°.
    void refreshShowsTheSelection()
    {
        SandboxedWindow w;
        RectShape* rect = AddRect(50.0f, 60.0f, 20.0f, 10.0f);
        // The right top anchor of this rectangle is (50 + 20, 60 + 10), hence 70 in both position
        // fields below.
        w.window->anchorWidget->SetOrigin(ALIGN_H_Right, ALIGN_V_Top);
        w.window->SetSelection({rect});
        w.window->UpdateSelectionControls();
        QCOMPARE(w.window->sizeBox->LastX(), 40.0f);
        QCOMPARE(w.window->sizeBox->LastY(), 20.0f);
        QCOMPARE(w.window->scaleBox->LastX(), 100.0f);
        QCOMPARE(w.window->positionBox->LastX(), 70.0f);
        QCOMPARE(w.window->positionBox->LastY(), 70.0f);
        QVERIFY(w.window->anchorWidget->isEnabled());
        QVERIFY(w.window->ui->actionLock_Aspect->isEnabled());
        w.window->SetSelection({});
        w.window->UpdateSelectionControls();
        QVERIFY(!w.window->anchorWidget->isEnabled());
        QVERIFY(!w.window->ui->actionOptimize_selected_shapes->isEnabled());
        // Disabled, the boxes show nothing of the selection that went: the
        // values they start with.
        QVERIFY(!w.window->sizeBox->isEnabled());
        QCOMPARE(w.window->sizeBox->LastX(), 0.0f);
        QCOMPARE(w.window->sizeBox->LastY(), 0.0f);
        QCOMPARE(w.window->positionBox->LastX(), 0.0f);
        QCOMPARE(w.window->positionBox->LastY(), 0.0f);
        QCOMPARE(w.window->scaleBox->LastX(), 100.0f);
        QCOMPARE(w.window->sizeBox->xEntry()->value(), 0.0f);
    }

    // 90 typed into the turn box turns by -90° when exactly one axis of the
    // device is mirrored. The rectangle's right edge centre (70, 60) turns
    // about the centre (50, 60): +90° (the document's sense, clockwise with
    // y up) takes it to (50, 40), -90° to (50, 80).
    void rotation_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("edgeY");
        // With y up, the edge point lies 20 from the centre, so a clockwise quarter turn puts it
        // at 60 - 20 = 40.
        QTest::newRow("no mirror") << false << false << 90.0f << 40.0f;
        QTest::newRow("X mirrored") << true << false << 90.0f << 80.0f;
        QTest::newRow("Y mirrored") << false << true << 90.0f << 80.0f;
        // Two mirrored axes together amount to a half turn, which keeps the sense of rotation, so
        // the result equals the row without a mirror.
        QTest::newRow("both mirrored") << true << true << 90.0f << 40.0f;
        QTest::newRow("zero") << true << false << 0.0f << 60.0f;
    }

    void rotation()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(float, value);
        QFETCH(float, edgeY);
        SandboxedWindow w;
        QVERIFY(w.UseSteeredDriver());
        GetCurrentDevice()->mirrorX = mirrorX;
        GetCurrentDevice()->mirrorY = mirrorY;
        RectShape* rect = AddRect(50.0f, 60.0f, 20.0f, 10.0f);
        w.window->SetSelection({rect});
        w.window->anchorWidget->SetOrigin(ALIGN_H_Center, ALIGN_V_Middle);
        w.window->Changed(w.window->rotateBox, value);
        // The bounds can't tell +90° from -90°, as both give a box 20 wide and 40 high. Following
        // one point, the right edge centre in the shape's own coordinates, shows the direction.
        const Point2 edge = rect->transform.Map(Point2(20.0f, 0.0f));
        QVERIFY2(Near(edge.x, value == 0.0f ? 70.0f : 50.0f) && Near(edge.y, edgeY),
                 qPrintable(QStringLiteral("%1, %2").arg(edge.x).arg(edge.y)));
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), value == 0.0f ? 0 : 1);
        // The box shows 0 again.
        w.window->UpdateSelectionControls();
        // The box takes a turn relative to the present state, so it must not keep the 90 after the
        // turn is done.
        QCOMPARE(w.window->rotateBox->value(), 0.0f);
        w.window->SetSelection({});
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestNumberBoxes)
#include "tst_numberboxes.moc"
