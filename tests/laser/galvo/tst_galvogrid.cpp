/*
 * Checks how GalvoGridCorrection turns a 3 x 3 grid of measured points into scale, trapezoid and
 * bulge factors, where 1 means no correction. Init must come first, as it fills both the ideal and
 * the measured points; a case then overwrites measured points to fake a distortion, and calls
 * Solve before it reads the factors. Init and the solve number the rows in opposite Y directions,
 * which is why SetPattern lays the points out again even for an undistorted pattern.
 */
#include "laser/galvo/GalvoGridCorrection.h"

#include <QtTest>

namespace
{
// Field 175 mm, pattern 160 mm: h = 80.
constexpr float kField = 175.0f;
constexpr float kFraction = 0.9142857f;

// Measured points in the solve's orientation: i along x from the negative
// side, j = 0 the row on the positive-y side; `scaleX` stretches x.
void SetPattern(GalvoGridCorrection& g, float h, float scaleX = 1.0f)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g.SetPoint(i, j, Point2(float(i - 1) * h * scaleX, float(1 - j) * h));
}
} // namespace

class TestGalvoGrid : public QObject
{
    Q_OBJECT

private slots:
    void initPlacesThePattern()
    {
        GalvoGridCorrection g;
        g.Init(kField, kFraction);
        const float h = kField * kFraction / 2.0f;
        // Points are stored at index 3 * i + j, and Init puts j = 0 on the negative Y side, the
        // reverse of SetPattern.
        QCOMPARE(g.ideal[0], Point2(-h, -h));
        QCOMPARE(g.ideal[5], Point2(0, h));  // (1, 2)
        QCOMPARE(g.ideal[6], Point2(h, -h)); // (2, 0)
        QCOMPARE(g.measured, g.ideal);
        QCOMPARE(g.scaleX, 1.0f); // results untouched
    }

    void perfectPatternGivesNeutralFactors()
    {
        GalvoGridCorrection g;
        g.Init(kField, kFraction);
        SetPattern(g, kField * kFraction / 2.0f);
        g.Solve();
        for (float v : {g.scaleX, g.scaleY, g.trapezoidX, g.trapezoidY, g.bulgeX, g.bulgeY})
            QCOMPARE(v, 1.0f);
    }

    // The outer points lie at 80.8 instead of 80 mm, so scaleX becomes 80 / 80.8 = 0.9901 and the
    // other five factors must not react.
    void widerPatternScalesXDown()
    {
        GalvoGridCorrection g;
        g.Init(kField, kFraction);
        SetPattern(g, kField * kFraction / 2.0f, 1.01f);
        g.Solve();
        QVERIFY2(qAbs(g.scaleX - 1.0f / 1.01f) < 1e-4f, qPrintable(QString::number(g.scaleX)));
        QVERIFY(qAbs(g.scaleX - 0.990f) < 1e-3f);
        QCOMPARE(g.scaleY, 1.0f);
        QCOMPARE(g.trapezoidX, 1.0f);
        QCOMPARE(g.trapezoidY, 1.0f);
        QCOMPARE(g.bulgeX, 1.0f);
        QCOMPARE(g.bulgeY, 1.0f);
    }

    void rowWidthDifferenceMovesTrapezoidX_data()
    {
        QTest::addColumn<float>("widerRow");
        QTest::addColumn<bool>("below");
        QTest::newRow("wider at j = 2") << 2.0f << true;
        QTest::newRow("wider at j = 0") << 0.0f << false;
    }
    void rowWidthDifferenceMovesTrapezoidX()
    {
        QFETCH(float, widerRow);
        QFETCH(bool, below);
        GalvoGridCorrection g;
        g.Init(kField, kFraction);
        const float h = kField * kFraction / 2.0f;
        SetPattern(g, h);
        // That row 1 mm wider: its ends 0.5 mm further out.
        const int j = int(widerRow);
        // Each y is read back from the measured points, index j for i = 0 and 6 + j for i = 2, so
        // that only the row's width changes.
        g.SetPoint(0, j, Point2(-h - 0.5f, g.measured[size_t(j)].y));
        g.SetPoint(2, j, Point2(h + 0.5f, g.measured[size_t(6 + j)].y));
        g.Solve();
        QCOMPARE(g.trapezoidX < 1.0f, below);
        QVERIFY(g.trapezoidX != 1.0f);
        // b - a = +-1 over H = 160: 1 - 0.25 / 160 * S / 4095 / 8.
        const float S = kFraction * 65536.0f;
        // S is about 59919, so the step is 0.0015625 * 14.632 * 0.125 = 0.00286: 0.99714 when the
        // row at j = 2 is wider, 1.00286 when the one at j = 0 is.
        const float expected = 1.0f - (below ? 1.0f : -1.0f) * 0.25f / (2.0f * h) * S / 4095.0f * 0.125f;
        QVERIFY(qAbs(g.trapezoidX - expected) < 1e-5f);
    }

    void initOrientationFlipsScaleY()
    {
        // Points left where Init put them have j = 0 on the negative side.
        GalvoGridCorrection g;
        g.Init(kField, kFraction);
        g.Solve();
        QVERIFY(qAbs(g.scaleY + 1.0f) < 1e-5f);
        QVERIFY(qAbs(g.scaleX - 1.0f) < 1e-5f);
    }

    // All points share x = 3, so the width is zero; scaleY must stay neutral too, although y still
    // spans 2 mm.
    void patternWithoutSizeGivesNeutralFactors()
    {
        GalvoGridCorrection g;
        g.Init(kField, kFraction);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                g.SetPoint(i, j, Point2(3, float(j)));
        // Set off neutral so that the check proves Solve writes the factor rather than leaving the
        // old one.
        g.scaleX = 0.5f;
        g.Solve();
        for (float v : {g.scaleX, g.scaleY, g.trapezoidX, g.trapezoidY, g.bulgeX, g.bulgeY})
            QCOMPARE(v, 1.0f);
    }
};

QTEST_GUILESS_MAIN(TestGalvoGrid)
#include "tst_galvogrid.moc"
