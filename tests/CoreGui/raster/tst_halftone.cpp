#include "CoreGui/raster/Dither.h"
#include "CoreGui/raster/Halftone.h"

#include "support/ImageFixtures.h"
#include "support/RasterFixtures.h"
#include "support/ThreadRefusal.h"

#include <QtTest>

class TestHalftone : public QObject
{
    Q_OBJECT

private slots:
    void checkerboardOfCells();
    void threadsEqualOneBand_data();
    void threadsEqualOneBand();
    void bandsWithoutThreads_data();
    void bandsWithoutThreads();
};

void TestHalftone::checkerboardOfCells()
{
    DitherTables t;
    InitDitherTables(t, 1.0f);
    const QImage bits = HalftoneImage(t, GreyImage(60, 40, 127), 10.0f, 0.0f);
    QCOMPARE(bits.size(), QSize(60, 40));
    QCOMPARE(bits.format(), QImage::Format_MonoLSB);
    for (int iv = 0; iv < 4; ++iv)
        for (int iu = 0; iu < 6; ++iu)
        {
            const bool odd = (iu + iv) % 2 == 1;
            int light = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    light += BitAt(bits, iu * 10 + x, iv * 10 + y);
            // Grey 127 lies above every threshold of an odd cell (coverage
            // below 127) and below every one of an even cell (254 - coverage).
            QCOMPARE(light, odd ? 100 : 0);
        }
    // A darker grey shrinks the light dots: lit at the centre of an odd cell,
    // dark at its corner, even cells dark.
    const QImage darker = HalftoneImage(t, GreyImage(20, 20, 64), 10.0f, 0.0f);
    QVERIFY(BitAt(darker, 15, 5));
    QVERIFY(!BitAt(darker, 11, 1));
    QVERIFY(!BitAt(darker, 5, 5));
    // Cells line up with the pixel grid: the pattern repeats every two cells.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            QCOMPARE(BitAt(bits, x, y), BitAt(bits, x + 20, y + 20));
}

void TestHalftone::threadsEqualOneBand_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("cell");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("argb");
    // Two rows split into bands of 0, 1 and 1 rows.
    QTest::newRow("two rows") << 33 << 2 << 4.0f << 22.5f << false;
    QTest::newRow("turned screen") << 101 << 77 << 7.3f << 22.5f << false;
    QTest::newRow("argb, negative angle") << 64 << 65 << 5.0f << -45.0f << true;
}

void TestHalftone::threadsEqualOneBand()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, cell);
    QFETCH(float, angle);
    QFETCH(bool, argb);
    DitherTables t;
    InitDitherTables(t, 1.0f);
    QImage source = GreyNoise(width, height, 5, 10000);
    if (argb)
        source = source.convertToFormat(QImage::Format_ARGB32);
    const QImage threaded = HalftoneImage(t, source, cell, angle);

    QImage single(width, height, QImage::Format_MonoLSB);
    single.fill(0);
    XForm c = XForm::Identity;
    c.Rotate(angle * 0.017453292f);
    c *= 1.0f / cell;
    HT_Worker worker(&source, &single, cell, angle, c, 0, 1);
    worker.run();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(BitAt(threaded, x, y), BitAt(single, x, y));
    QVERIFY(CountBits(threaded) > 0);
}

// Bands whose thread cannot start are made on the caller's thread: the
// whole screen, as one band gives it.
void TestHalftone::bandsWithoutThreads_data()
{
    AddRefusalRows({Refusal::First, Refusal::Second, Refusal::All, Refusal::Machine});
}

void TestHalftone::bandsWithoutThreads()
{
    QFETCH(Refusal, refusal);
    DitherTables t;
    InitDitherTables(t, 1.0f);
    const QImage source = GreyNoise(90, 61, 7, 10000);
    QImage threaded;
    {
        RefusedStarts refused(refusal);
        QVERIFY(refused.Holds());
        threaded = HalftoneImage(t, source, 6.0f, 15.0f);
    }
    QImage single(source.width(), source.height(), QImage::Format_MonoLSB);
    single.fill(0);
    XForm c = XForm::Identity;
    c.Rotate(15.0f * 0.017453292f);
    c *= 1.0f / 6.0f;
    HT_Worker worker(&source, &single, 6.0f, 15.0f, c, 0, 1);
    worker.run();
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            QCOMPARE(BitAt(threaded, x, y), BitAt(single, x, y));
    QVERIFY(CountBits(threaded) > 0);
}

QTEST_MAIN(TestHalftone)
#include "tst_halftone.moc"
