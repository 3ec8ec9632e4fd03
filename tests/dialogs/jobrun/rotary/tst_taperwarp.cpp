// Taper warp on a document: the correction and the scaled edge for each
// orientation and mirror, checked against a bilinear map computed with
// numpy from the dialog's inputs; equal diameters, the inch values of a
// first and a later dialog, Cancel and OK through the window's handling of
// the preview step, and a horizontal line.

#include "dialogs/jobrun/rotary/TaperWarpDialog.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/DocumentFixture.h"
#include "support/JobRunFakes.h"
#include "support/PathFixtures.h"
#include "support/Python.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Looks the widget up by object name and type together, so a renamed control or one of another
// class ends the run through qFatal. Callers can therefore use the result without a null check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The box of (x, y, w, h), the diameters, length, orientation and mirrors
// on the first line, then one point per line; prints each point's image.
const char* const kBilinear = R"(
import sys
import numpy as np
head = sys.stdin.readline().split()
x, y, w, h, T, B, L = (float(v) for v in head[:7])
orient, mx, my = (int(v) for v in head[7:])
pts = np.loadtxt(sys.stdin, ndmin=2)
e, c0 = (w, h) if orient in (1, 2) else (h, w)
k = (e / L) * (T / B - 1.0) + 1.0
n = k * c0
q = np.array([[x, y], [x, y + h], [x + w, y], [x + w, y + h]], dtype=float)
cx, cy = x + w / 2.0, y + h / 2.0
if orient == 0:
    lo, hi = (1, 3) if my else (0, 2)
    q[lo, 0], q[hi, 0] = cx - n / 2.0, cx + n / 2.0
else:
    right = (orient == 1) != bool(mx)
    lo, hi = (2, 3) if right else (0, 1)
    q[lo, 1], q[hi, 1] = cy - n / 2.0, cy + n / 2.0
u = (pts[:, 0] - x) / w if abs(w) >= 1e-6 else np.zeros(len(pts))
v = (pts[:, 1] - y) / h if abs(h) >= 1e-6 else np.zeros(len(pts))
a = q[0] + v[:, None] * (q[1] - q[0])
d = q[2] + v[:, None] * (q[3] - q[2])
out = a + u[:, None] * (d - a)
for p in out:
    print("%.6f %.6f" % (p[0], p[1]))
)";

// Sends one header line and then the points to the script, and reads back one image per point in
// the same order. Traced for the box (10, 20, 100, 150), diameters 100 and 90, length 150,
// orientation 0, no mirror: k = 1.1111, so the edge at y = 20 runs from 4.444 to 115.556 and the
// one at y = 170 stays 10 to 110. The point (30, 40) then lands on (27.111, 40).
QList<Point2> Expected(const Rect2& box, double T, double B, double L, int orient, bool mx, bool my,
                       const QList<Point2>& points, QString& error)
{
    // The order must match the script's split of this line: seven floats, then three integers. The
    // mirrors go through int() because the script parses them as 0 or 1. QString::arg reads %10 as
    // one two-digit marker, not as %1 followed by a zero.
    QByteArray input = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                           .arg(double(box.x))
                           .arg(double(box.y))
                           .arg(double(box.width))
                           .arg(double(box.height))
                           .arg(T)
                           .arg(B)
                           .arg(L)
                           .arg(orient)
                           .arg(int(mx))
                           .arg(int(my))
                           .toUtf8();
    // Six fixed decimals keep the rounding of the input near 5e-7, far below the 1e-4 the
    // comparison allows.
    for (const Point2& p : points)
        input += QByteArray::number(double(p.x), 'f', 6) + ' ' + QByteArray::number(double(p.y), 'f', 6) + '\n';
    QByteArray output;
    QList<Point2> result;
    // A failed run gives back an empty list, so the caller has to look at error before it compares
    // points.
    if (!RunPython(QString::fromLatin1(kBilinear), input, output, error))
        return result;
    for (const QByteArray& line : output.split('\n'))
    {
        // The script's last newline leaves an empty item at the end of the split. It yields a
        // single empty field and is skipped by the size test; simplified() also removes a carriage
        // return.
        const QList<QByteArray> xy = line.simplified().split(' ');
        if (xy.size() == 2)
            result.append(Point2(xy[0].toFloat(), xy[1].toFloat()));
    }
    return result;
}

// The corner points of a rectangle path in its vertex order.
QList<Point2> Corners(const Shape* shape)
{
    // The cast is unchecked: a shape passed here has to be a PathShape.
    QList<Point2> points = WorldContour(static_cast<const PathShape*>(shape));
    // A closed contour can repeat its first point at the end. Dropping it makes the indices 0 to 3
    // the four corners, while an open line keeps both its ends. The size test stops a lone point
    // from being compared with itself and removed.
    if (points.size() > 1 && points.first() == points.last())
        points.removeLast();
    return points;
}
} // namespace

// Runs the real dialog on a document: Open() shows it for some shapes, Values() fills in the form,
// the test reads the preview straight from the design, and Close() settles the preview step as the
// window would. The dialog must still exist when Close() is called, since the step is taken from
// it.
class TestTaperWarp : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    // Created after run and released before it, both in cleanup() and by the order of the members.
    std::unique_ptr<DocumentFixture> doc;

    std::unique_ptr<TaperWarpDialog> Open(const QList<Shape*>& shapes)
    {
        auto d = std::make_unique<TaperWarpDialog>();
        // The shapes are handed over before the dialog is shown, so it has its sources by the time
        // it appears.
        d->SetShapes(shapes);
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            qFatal("not shown");
        return d;
    }
    // What the window does with the step when the dialog closes.
    void Close(TaperWarpDialog& d, bool ok)
    {
        // Taking the step makes this function responsible for it: it is either passed to the undo
        // stack or deleted below. A null step means there is no preview to settle.
        UndoGroup* step = d.TakePreviewStep();
        if (!step)
            return;
        if (ok)
        {
            // The warped copies are already in the design as the preview, so accepting them comes
            // down to recording the step.
            GetUndoStack()->Push(step);
            return;
        }
        // Undo has to come before the delete, because the step holds what is needed to bring the
        // sources back.
        step->Undo();
        delete step;
    }
    // Each setter emits a change signal when its value differs from the current one, so the dialog
    // can pass through mixed states such as a new top diameter with the old bottom one. Tests look
    // at the design and the label after the last setter.
    static void Values(TaperWarpDialog& d, double top, double bottom, double length, int orientation)
    {
        Child<QComboBox>(&d, "cbOrientation")->setCurrentIndex(orientation);
        Child<QDoubleSpinBox>(&d, "sbTopDiam")->setValue(top);
        Child<QDoubleSpinBox>(&d, "sbBotDiam")->setValue(bottom);
        Child<QDoubleSpinBox>(&d, "sbLength")->setValue(length);
    }

private slots:
    // Qt Test calls this before each test function and each data row, so a row starts with fresh
    // preferences and an empty document.
    void init()
    {
        run = std::make_unique<RunPrefs>();
        doc = std::make_unique<DocumentFixture>();
        // These statics outlive a dialog. Without the reset, a test would start from the values
        // and orientation that the one before it left behind.
        TaperWarpDialog::lastTop = 100.0f;
        TaperWarpDialog::lastBottom = 90.0f;
        TaperWarpDialog::lastLength = 150.0f;
        TaperWarpDialog::lastOrientation = 0;
        // With this false the next dialog counts as the first one. inchValues() depends on that:
        // it expects 4 in at the start, not 100 mm converted to 3.937 in.
        TaperWarpDialog::remembered = false;
    }
    void cleanup()
    {
        // Reverse order of init(): the document goes while the preferences still exist.
        doc.reset();
        run.reset();
    }

    void warpMatchesBilinearMap_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QString>("label");
        // The design spans the object: k = 100 / 90 along Y; 100 x 150 mm
        // box across the object's axis for Left and Right: e = 100.
        QTest::newRow("top") << 0 << false << false << QStringLiteral("Correction: 111.111");
        // A mirror leaves the percentage alone and changes which edge is scaled, so the mirrored
        // rows repeat the label of the plain ones.
        QTest::newRow("top, Y mirrored") << 0 << false << true << QStringLiteral("Correction: 111.111");
        // k = (100 / 150) * (100 / 90 - 1) + 1 = 1.07407, shown as 107.407. The design covers two
        // thirds of the length here, so it gets two thirds of the full correction of 11.111
        // percent.
        QTest::newRow("left") << 1 << false << false << QStringLiteral("Correction: 107.407");
        QTest::newRow("right") << 2 << false << false << QStringLiteral("Correction: 107.407");
        QTest::newRow("left, X mirrored") << 1 << true << false << QStringLiteral("Correction: 107.407");
        QTest::newRow("right, X mirrored") << 2 << true << false << QStringLiteral("Correction: 107.407");
    }
    void warpMatchesBilinearMap()
    {
        QFETCH(int, orientation);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QString, label);
        // Set before the dialog opens, so its first preview already works with the mirrors of this
        // row.
        run->prefs.DeviceMirrorX = mirrorX;
        run->prefs.DeviceMirrorY = mirrorY;
        // The vertex order matters further down: 0 and 1 lie on y = 20, 2 and 3 on y = 170.
        Shape* rect = doc->Add(MakePolyline({Point2(10, 20), Point2(110, 20), Point2(110, 170), Point2(10, 170)}, true));
        // Lies inside the rectangle, so the common box stays (10, 20, 100, 150). Its ends match
        // only if the dialog warps by the box of all the shapes and not by each shape's own.
        Shape* inner = doc->Add(MakePolyline({Point2(30, 40), Point2(70, 120)}, false));
        auto d = Open({rect, inner});
        Values(*d, 100.0, 90.0, 150.0, orientation);
        QCOMPARE(Child<QLabel>(d.get(), "lblCorrection")->text(), label);
        // The copies replaced the sources in the design, selected.
        QVERIFY(!doc->Contains(rect));
        // The loop below pairs copies with sources by index, so the copies must keep the order
        // rect, inner.
        const QList<Shape*> top = doc->TopLevel();
        QCOMPARE(top.size(), 2);
        QString error;
        const Rect2 box(10, 20, 100, 150);
        for (int i = 0; i < 2; ++i)
        {
            // The sources have left the design but still exist, and their points serve as the
            // unwarped input.
            const QList<Point2> source = Corners(i == 0 ? rect : inner);
            const QList<Point2> expected =
                Expected(box, 100.0, 90.0, 150.0, orientation, mirrorX, mirrorY, source, error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const QList<Point2> warped = Corners(top[i]);
            QCOMPARE(warped.size(), expected.size());
            for (qsizetype k = 0; k < warped.size(); ++k)
            {
                const float dx = warped[k].x - expected[k].x;
                const float dy = warped[k].y - expected[k].y;
                // Coordinates near 170 are about 1.5e-5 apart as floats, so 1e-4 leaves room for a
                // few roundings but not for a wrong edge or factor.
                QVERIFY2(std::hypot(dx, dy) < 1e-4f,
                         qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                        .arg(double(warped[k].x))
                                        .arg(double(warped[k].y))
                                        .arg(double(expected[k].x))
                                        .arg(double(expected[k].y))));
            }
        }
        // Which edge grew: the one opposite the object's top on the canvas.
        const QList<Point2> c = Corners(top[0]);
        // All four lengths are taken in the direction that makes them positive for the vertex
        // order above.
        const float bottomEdge = c[1].x - c[0].x; // y = 20
        const float topEdge = c[2].x - c[3].x;    // y = 170
        const float leftEdge = c[3].y - c[0].y;   // x = 10
        const float rightEdge = c[2].y - c[1].y;  // x = 110
        if (orientation == 0)
        {
            // Without the mirror the edge at y = 20 grows from 100 to 111.111 and the one at y =
            // 170 stays 100; the Y mirror swaps the two.
            const float grown = mirrorY ? topEdge : bottomEdge;
            const float kept = mirrorY ? bottomEdge : topEdge;
            QVERIFY(qAbs(kept - 100.0f) < 1e-3f);
            QVERIFY(qAbs(grown / kept - 100.0f / 90.0f) < 1e-5f);
        }
        else
        {
            // Left grows the right edge and Right the left one; the X mirror flips either, so
            // Right with the mirror grows the right edge again.
            const bool rightGrows = (orientation == 1) != mirrorX;
            const float grown = rightGrows ? rightEdge : leftEdge;
            const float kept = rightGrows ? leftEdge : rightEdge;
            QVERIFY(qAbs(kept - 150.0f) < 1e-3f);
            // The expected length is 161.11 against a bound of 160.5. This checks the side; the
            // exact factor is covered by the point comparison above.
            QVERIFY(grown > kept * 1.07f);
        }
        Close(*d, false);
    }

    // With T = B the term T / B - 1 is zero, so k is 1 whatever the length. The source is still
    // replaced by a copy, which is why the pointers must differ while the points agree.
    void equalDiametersCopyInPlace()
    {
        Shape* square = doc->Add(MakeSquare(5, 5, 40));
        auto d = Open({square});
        Values(*d, 80.0, 80.0, 150.0, 0);
        QCOMPARE(Child<QLabel>(d.get(), "lblCorrection")->text(), QStringLiteral("Correction: 100"));
        const QList<Shape*> top = doc->TopLevel();
        QCOMPARE(top.size(), 1);
        QVERIFY(top[0] != square);
        const QList<Point2> before = Corners(square);
        const QList<Point2> after = Corners(top[0]);
        QCOMPARE(after.size(), before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            QVERIFY(std::hypot(after[k].x - before[k].x, after[k].y - before[k].y) < 1e-4f);
        Close(*d, false);
    }

    // Changes the form twice before cancelling, so a preview left over from the first set of
    // values would show up in the design.
    void cancelLeavesDesignAndHistory()
    {
        Shape* square = doc->Add(MakeSquare(0, 0, 50));
        const QList<Shape*> before = doc->TopLevel();
        {
            // The inner scope destroys the dialog before the checks, so they also cover what its
            // destructor does.
            auto d = Open({square});
            Values(*d, 120.0, 60.0, 100.0, 1);
            Values(*d, 70.0, 90.0, 200.0, 2);
            Close(*d, false);
        }
        // Compares pointers: the original object has to be back, not an equal copy.
        QCOMPARE(doc->TopLevel(), before);
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(square->GetBounds().width, 50.0f);
    }

    void okLeavesOneStep()
    {
        Shape* square = doc->Add(MakeSquare(0, 0, 50));
        {
            auto d = Open({square});
            Values(*d, 120.0, 60.0, 100.0, 0);
            Close(*d, true);
        }
        // The form changes before OK must not leave entries of their own; the history holds the
        // one step pushed by Close().
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{QStringLiteral("Warp shapes")});
        QVERIFY(!doc->Contains(square));
        GetUndoStack()->Undo();
        QCOMPARE(doc->TopLevel(), QList<Shape*>{square});
    }

    void inchValues()
    {
        // The design unit is global and outlasts this test, so it is saved here and put back at
        // the end.
        const auto design = GetAppGlobals().designUnits.system;
        GetAppGlobals().designUnits.SetUnits(2);
        Shape* square = doc->Add(MakeSquare(0, 0, 50));
        {
            auto d = Open({square});
            // A first dialog in inches offers round inch values instead of converted millimetres:
            // 100 mm would read 3.937.
            QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbTopDiam")->value(), 4.0);
            QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbBotDiam")->value(), 3.75);
            QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbLength")->value(), 6.0);
            QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbLength")->decimals(), 4);
            QCOMPARE(Child<QLabel>(d.get(), "lblTopUnit")->text(), QStringLiteral("in"));
            // 4 in and 3.75 in are kept in millimetres.
            QVERIFY(qAbs(TaperWarpDialog::lastTop - 101.6f) < 1e-3f);
            // This dialog is cancelled, yet the next one must offer 5 in: the entered values are
            // remembered whether or not the warp is kept.
            Child<QDoubleSpinBox>(d.get(), "sbTopDiam")->setValue(5.0);
            Close(*d, false);
        }
        {
            auto d = Open({square});
            // The values went through millimetres as floats (5 in is 127 mm, 3.75 in is 95.25 mm),
            // so they are compared with a tolerance and not exactly.
            QVERIFY(qAbs(Child<QDoubleSpinBox>(d.get(), "sbTopDiam")->value() - 5.0) < 1e-4);
            QVERIFY(qAbs(Child<QDoubleSpinBox>(d.get(), "sbBotDiam")->value() - 3.75) < 1e-4);
            QVERIFY(qAbs(Child<QDoubleSpinBox>(d.get(), "sbLength")->value() - 6.0) < 1e-4);
            Close(*d, false);
        }
        GetAppGlobals().designUnits.SetUnits(design);
    }

    // The box has zero height, so a plain division by it for the relative position would give 0 /
    // 0. The diameters differ by a factor of two, yet k = (0 / 100) * (100 / 50 - 1) + 1 = 1.
    void horizontalLineStaysFinite()
    {
        Shape* line = doc->Add(MakePolyline({Point2(0, 10), Point2(80, 10)}, false));
        auto d = Open({line});
        Values(*d, 100.0, 50.0, 100.0, 0);
        const QList<Shape*> top = doc->TopLevel();
        QCOMPARE(top.size(), 1);
        for (const Point2& p : Corners(top[0]))
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y));
        // A line has no height: its own edge is the canvas-bottom edge and
        // is scaled by k = 1 with e = 0.
        QCOMPARE(Child<QLabel>(d.get(), "lblCorrection")->text(), QStringLiteral("Correction: 100"));
        Close(*d, false);
    }
};

QTEST_MAIN(TestTaperWarp)
#include "tst_taperwarp.moc"
