// The galvo correction simulator: the two 65 x 65 tables against an
// independent single-precision re-implementation in python3, entry by entry;
// the distances a ruler would read for neutral, scaled and bulged factors;
// the cap of the entries; a field of 0.

#include "camera/tools/GalvoCorrectionTest.h"
#include "support/Python.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QtTest>

#include <cmath>

namespace
{
// Reads six factors from stdin in the order bulge X, Y, skew X, Y, trapezoid X, Y and prints one
// line of entries per table. Python computes in doubles, so f() rounds each step to a 32-bit
// float; a last-bit difference could otherwise tip an entry over a rounding boundary. rnd() sends
// halves away from zero, where Python's round() goes to the even neighbour. The three offsets are
// rounded one by one before they are added. The Y table uses the same formula with rows and
// columns exchanged.
const char* kTableScript = R"PY(
import math, struct, sys
def f(x): return struct.unpack('f', struct.pack('f', x))[0]
def rnd(x): return int(math.copysign(math.floor(abs(x) + 0.5), x))
a = f(0.05235988); c = f(math.cos(a)); K = f(4096.0 / f(1.0 - c))
def table(skew, trap, bulge, ytable):
    t = [0] * (65 * 65)
    for i in range(-32, 33):
        s = f(i / 32.0)
        A = f(f(f(f(skew - 1.0) * 8.0) * 2047.0) * s)
        T = f(f(f(f(trap - 1.0) * 8.0) * 4095.0) * s)
        C = f(f(f(f(math.cos(f(abs(s) * a))) - c) * K) * f(f(bulge - 1.0) * 8.0))
        for j in range(-32, 33):
            u = f(j / 32.0)
            v = rnd(f(u * T)) + rnd(f(u * C)) + rnd(A)
            m = min(abs(v), 4095)
            e = (0x8000 | m) if v < 0 else m
            index = (j + 32) * 65 + (i + 32) if ytable else (i + 32) * 65 + (j + 32)
            t[index] = e
    return t
v = [f(float(x)) for x in sys.stdin.read().split()]
bx, by, sx, sy, tx, ty = v
print(' '.join(str(e) for e in table(sx, tx, bx, False)))
print(' '.join(str(e) for e in table(sy, ty, by, True)))
)PY";
} // namespace

// Each test builds its own dialog, so no factors carry over. A new dialog fills in its distances
// only once the event loop runs, but after a setValue() the tests read them straight away, so that
// update has to be synchronous.
class TestGalvoCorrectionTest : public QObject
{
    Q_OBJECT

private slots:
    void neutralDistances()
    {
        GalvoCorrectionTest dialog;
        QTRY_VERIFY(dialog.distances.valid); // the first update comes 10 ms later
        const auto& d = dialog.distances;
        for (float v : {d.htop, d.hmid, d.hbot, d.vlft, d.vmid, d.vrgt})
            QVERIFY2(std::abs(v - 80.0f) < 1e-3f, qPrintable(QString::number(double(v))));
        // The diagonals of the 80 x 80 square: 80 x 1.41421 = 113.137.
        QVERIFY(std::abs(d.diaDown - 113.137f) < 1e-3f);
        QVERIFY(std::abs(d.diaUp - 113.137f) < 1e-3f);
        for (int i = 0; i < GalvoCorrectionTest::kEntries; ++i)
        {
            // A negative zero in sign-magnitude form would be 0x8000, so comparing the raw entry
            // with 0 rules that out as well.
            QCOMPARE(dialog.xTable[i], quint16(0));
            QCOMPARE(dialog.yTable[i], quint16(0));
        }
        QVERIFY(!dialog.lblImage->pixmap().isNull());
    }

    void scaleShowsInTheDistances()
    {
        GalvoCorrectionTest dialog;
        // The scale is a percentage: 50 turns the 80 across into 40, while the vertical distances
        // must not react to an X factor.
        dialog.sbXScale->setValue(50.0);
        const auto& d = dialog.distances;
        for (float v : {d.htop, d.hmid, d.hbot})
            QVERIFY(std::abs(v - 40.0f) < 1e-3f);
        for (float v : {d.vlft, d.vmid, d.vrgt})
            QVERIFY(std::abs(v - 80.0f) < 1e-3f);
    }

    void bulgeBowsTheMiddleRow()
    {
        GalvoCorrectionTest dialog;
        dialog.sbXBulge->setValue(1.125);
        const auto& d = dialog.distances;
        // The bulge term depends only on the distance from the centre row, so top and bottom shift
        // alike and just the middle row departs from them.
        QCOMPARE(d.htop, d.hbot);
        QVERIFY(std::abs(d.hmid - d.htop) > 0.1f);
    }

    void tablesMatchTheFormulas_data()
    {
        QTest::addColumn<QList<double>>("factors"); // bulge X, Y, skew X, Y, trapezoid X, Y
        // Worked entry: 0.005 x 8 x 4096 = 163.84 on the centre row at its far end, stored as 164.
        // Skew and trapezoid add nothing at 1.
        QTest::newRow("one at 1.005") << QList<double>{1.005, 1, 1, 1, 1, 1};
        QTest::newRow("mixed") << QList<double>{1.03, 0.96, 1.01, 0.995, 0.98, 1.045};
        // Makes the sums run into the cap: in one corner of the X table skew gives 2047 and
        // trapezoid 4095, and their sum of 6142 is stored as 4095.
        QTest::newRow("extremes") << QList<double>{1.125, 0.875, 1.125, 0.875, 1.125, 0.875};
    }
    void tablesMatchTheFormulas()
    {
        QFETCH(QList<double>, factors);
        GalvoCorrectionTest dialog;
        // Must keep the order of the factors column and of the script's unpacking; a swapped pair
        // would feed the script another box's value.
        QDoubleSpinBox* boxes[6] = {dialog.sbXBulge, dialog.sbYBulge, dialog.sbXSkew,
                                    dialog.sbYSkew,  dialog.sbXTrap,  dialog.sbYTrap};
        QByteArray input;
        for (int i = 0; i < 6; ++i)
        {
            boxes[i]->setValue(factors[i]);
            // Sends what the box really holds after its own rounding, narrowed to float; 17 digits
            // carry that value over exactly.
            input += QByteArray::number(double(float(boxes[i]->value())), 'g', 17) + ' ';
        }
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(kTableScript), input, out, error), qPrintable(error));
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const quint16* tables[2] = {dialog.xTable.get(), dialog.yTable.get()};
        int nonZero = 0;
        for (int t = 0; t < 2; ++t)
        {
            const QList<QByteArray> entries = lines[t].trimmed().split(' ');
            QCOMPARE(entries.size(), GalvoCorrectionTest::kEntries);
            for (int i = 0; i < GalvoCorrectionTest::kEntries; ++i)
            {
                QVERIFY2(tables[t][i] == entries[i].toUShort(),
                         qPrintable(QStringLiteral("table %1 entry %2: %3 vs %4")
                                        .arg(t)
                                        .arg(i)
                                        .arg(tables[t][i])
                                        .arg(QString::fromLatin1(entries[i]))));
                // Sign-magnitude within 4095: bits 12 to 14 are never set.
                QCOMPARE(tables[t][i] & 0x7000, 0);
                nonZero += tables[t][i] != 0;
            }
        }
        QVERIFY(nonZero > 0);
        // Back to all 1.000: both tables cleared.
        for (QDoubleSpinBox* box : boxes)
            box->setValue(1.0);
        // Here the tables held corrections a moment ago, so this proves that they are cleared, not
        // merely that they start at zero.
        for (int i = 0; i < GalvoCorrectionTest::kEntries; ++i)
            QVERIFY(dialog.xTable[i] == 0 && dialog.yTable[i] == 0);
    }

    void interpolatedCorrection()
    {
        // Between nodes the offset is bilinear: with skew X the x offset
        // grows with y, so a point half-way between two rows takes the mean.
        GalvoCorrectionTest dialog;
        // By the script's formula the entries four and five nodes from the centre are 205 and 256
        // (204.7 and 255.9 rounded), so half-way the mean is 230.5.
        dialog.sbXSkew->setValue(1.1);
        const Point2 lowRow = dialog.CorrectPoint(Point2(0.0f, 1024.0f * 4.0f));
        const Point2 highRow = dialog.CorrectPoint(Point2(0.0f, 1024.0f * 5.0f));
        const Point2 between = dialog.CorrectPoint(Point2(0.0f, 1024.0f * 4.5f));
        QCOMPARE(between.x, (lowRow.x + highRow.x) / 2.0f);
        QVERIFY(lowRow.x != 0.0f);
        // Beyond the field the lookups stay in the table.
        const Point2 far = dialog.CorrectPoint(Point2(1.0e9f, -1.0e9f));
        QVERIFY(std::isfinite(far.x) && std::isfinite(far.y));
    }

    void zeroField()
    {
        GalvoCorrectionTest dialog;
        dialog.sbXBulge->setValue(1.1);
        // A field of 0 leaves nothing to scale by, so the distances must be flagged invalid, and a
        // later usable field must make them valid again.
        dialog.sbField->setValue(0.0);
        QVERIFY(!dialog.distances.valid);
        dialog.sbSize->setValue(500.0);
        dialog.sbField->setValue(1.0); // a field far smaller than the square
        QVERIFY(dialog.distances.valid);
        QVERIFY(std::isfinite(dialog.distances.htop));
    }
};

QTEST_MAIN(TestGalvoCorrectionTest)
#include "tst_galvocorrectiontest.moc"
