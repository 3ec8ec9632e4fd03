#include "CoreGui/raster/Dither.h"

#include <QtTest>

class TestDither : public QObject
{
    Q_OBJECT

private slots:
    void tablesAtGammaOne()
    {
        DitherTables tables;
        QVERIFY(!tables.ready);
        InitDitherTables(tables, 1.0f);
        QVERIFY(tables.ready);
        const int levels[][2] = {{0, 0},      {1, 8},      {2, 16},     {3, 24},    {127, 1019},
                                 {128, 1027}, {129, 1035}, {254, 2039}, {255, 2047}};
        for (const auto& [v, expected] : levels)
            QCOMPARE(int(tables.gamma[v]), expected);

        // Offsets of the indices 0, 32, 8, 40, 2, 34, 10, 42 along the first
        // row and 0, 48, 12, 60, 3, 51, 15, 63 down the first column.
        auto offset = [](int m) { return int(std::trunc(double(float(m) * 2046.0f / 63.0f - 1023.0f))); };
        const int row[8] = {0, 32, 8, 40, 2, 34, 10, 42};
        const int column[8] = {0, 48, 12, 60, 3, 51, 15, 63};
        for (int i = 0; i < 8; ++i)
        {
            QCOMPARE(int(tables.bayer[i]), offset(row[i]));
            QCOMPARE(int(tables.bayer[i * 8]), offset(column[i]));
        }
        QCOMPARE(int(tables.bayer[0]), -1023);
        QCOMPARE(int(tables.bayer[1]), 16);
        QCOMPARE(int(tables.bayer[7 * 8]), 1023);
        // Every index once.
        QList<int> seen;
        for (qint16 v : tables.bayer)
            seen.append(v);
        std::sort(seen.begin(), seen.end());
        for (int m = 0; m < 64; ++m)
            QCOMPARE(seen[m], offset(m));
        QCOMPARE(int(tables.newsprint[0]), offset(24));
        QCOMPARE(int(tables.newsprint[9]), -1023); // row 1, column 1 holds index 0
        QCOMPARE(int(tables.newsprint[6 * 8 + 2]), 1023);
        QCOMPARE(offset(1), -990);
        QCOMPARE(offset(31), -16);
        QCOMPARE(offset(62), 990);
    }

    void dotCoverage()
    {
        const std::array<float, 1024>& table = DotCoverageTable();
        QCOMPARE(table[0], 0.0f);
        QCOMPARE(table[1023], 127.0f);
        // Radius 1 covers pi / 4 of the cell.
        const int atOne = int(std::round(1023.0 / std::sqrt(2.0)));
        QVERIFY(std::fabs(table[size_t(atOne)] - 99.0f) <= 1.0f);
        for (size_t i = 1; i < table.size(); ++i)
            QVERIFY(table[i] >= table[i - 1]);
    }

    void thresholdKernel()
    {
        DitherTables tables;
        QImage grey(10, 1, QImage::Format_Grayscale8);
        for (int x = 0; x < 10; ++x)
            grey.scanLine(0)[x] = uchar(x * 25); // 0, 25, ... 225
        const QImage bits = DitherThreshold(tables, grey, 50, 150);
        QCOMPARE(bits.format(), QImage::Format_MonoLSB);
        QCOMPARE(int(bits.constScanLine(0)[0]), 0b01111100); // 50..150: x = 2..6
        QCOMPARE(int(bits.constScanLine(0)[1]), 0);

        // 32-bit pixels: the blue byte, and alpha below 128 always counts.
        QImage colour(3, 1, QImage::Format_ARGB32);
        colour.setPixel(0, 0, qRgba(0, 0, 200, 255));
        colour.setPixel(1, 0, qRgba(0, 0, 10, 127));
        colour.setPixel(2, 0, qRgba(200, 200, 10, 255));
        QCOMPARE(int(DitherThreshold(tables, colour, 128, 255).constScanLine(0)[0]), 0b011);
        QVERIFY(DitherThreshold(tables, QImage(), 0, 255).isNull());
    }

    void sketchKernel()
    {
        // A dark line on a smooth ramp: only the line falls below the local
        // mean by more than the constant.
        DitherTables tables;
        QImage ramp(64, 64, QImage::Format_Grayscale8);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ramp.scanLine(y)[x] = uchar(x == 30 ? 40 : 100 + x);
        const QImage bits = DitherSketch(tables, ramp, 64);
        QCOMPARE(bits.size(), ramp.size());
        for (int y = 5; y < 59; ++y)
        {
            QCOMPARE(bits.pixelIndex(30, y), 0);
            QCOMPARE(bits.pixelIndex(10, y), 1);
            QCOMPARE(bits.pixelIndex(50, y), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestDither)
#include "tst_dither.moc"
