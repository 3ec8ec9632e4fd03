/*
 * Checks the halftoning code that turns grey pictures into one-bit images, in which a set bit
 * means light. DitherTables has to be filled by InitDitherTables before the ordered and diffusion
 * kernels are used; the tests take a fresh set from Tables(). Some tests call a kernel directly,
 * others go through DitherImage, which picks one by mode number. Expected values are worked out
 * separately where possible: the Bayer matrix by recursion, the offsets by formula and the bit
 * order by way of a PBM file.
 */
#include "CoreGui/raster/Dither.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/ImageFixtures.h"
#include "support/RasterFixtures.h"

#include <QBuffer>
#include <QtTest>

#include <functional>

namespace
{
using Kernel = std::function<QImage(const DitherTables&, const QImage&, int)>;

DitherTables Tables()
{
    DitherTables t;
    InitDitherTables(t, 1.0f);
    return t;
}

// The 8 x 8 Bayer index matrix built by its recursive definition:
// B(2n) = [4B, 4B + 2; 4B + 3, 4B + 1], from B(1) = [0].
QList<QList<int>> Bayer8()
{
    QList<QList<int>> m{{0}};
    while (m.size() < 8)
    {
        // Each round doubles the side, from 1 to 2, 4 and 8. The first gives the rows 0, 2 and 3,
        // 1; the second starts its first row with 0, 8, 2, 10.
        const qsizetype n = m.size();
        QList<QList<int>> next(2 * n, QList<int>(2 * n));
        for (qsizetype y = 0; y < n; ++y)
            for (qsizetype x = 0; x < n; ++x)
            {
                const int v = 4 * m[y][x];
                next[y][x] = v;
                next[y][x + n] = v + 2;
                next[y + n][x] = v + 3;
                next[y + n][x + n] = v + 1;
            }
        m = next;
    }
    return m;
}

bool SameBits(const QImage& a, const QImage& b)
{
    // Sizes are compared first, because the loop reads b with the coordinates of a.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (BitAt(a, x, y) != BitAt(b, x, y))
                return false;
    return true;
}

QMap<QString, Kernel> DiffusionKernels()
{
    // Wrapping each kernel in a lambda gives them all one signature, so a data row needs to carry
    // nothing but a name.
    return {
        {"atkinson", [](const DitherTables& t, const QImage& s, int th) { return DitherAtkinson(t, s, th); }},
        {"floyd-steinberg",
         [](const DitherTables& t, const QImage& s, int th) { return DitherFloydSteinberg(t, s, th); }},
        {"stucki", [](const DitherTables& t, const QImage& s, int th) { return DitherStucki(t, s, th); }},
        {"jarvis", [](const DitherTables& t, const QImage& s, int th) { return DitherJarvis(t, s, th); }},
    };
}
} // namespace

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
        // Pairs of grey value and table entry. The range 0..255 is spread over 0..2047; the entry
        // 1027 for grey 128 is used again in orderedHalfTone.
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
            // The table is stored row after row, so i walks along the first row and i * 8 down the
            // first column.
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
        // Offsets grow with the index in steps of about 32.5, so after sorting, entry m must equal
        // offset(m). A missing or doubled index would shift the list.
        std::sort(seen.begin(), seen.end());
        for (int m = 0; m < 64; ++m)
            QCOMPARE(seen[m], offset(m));
        QCOMPARE(int(tables.newsprint[0]), offset(24));
        QCOMPARE(int(tables.newsprint[9]), -1023); // row 1, column 1 holds index 0
        QCOMPARE(int(tables.newsprint[6 * 8 + 2]), 1023);
        // These three fix the rounding towards zero. Index 1 gives -990.52 and becomes -990, where
        // rounding down would give -991.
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
        // Entry i stands for the radius i / 1023 x sqrt(2), so radius 1 falls on entry 723 and the
        // last entry reaches the corners of the cell. pi / 4 of 127 is 99.7.
        QVERIFY(std::fabs(table[size_t(atOne)] - 99.0f) <= 1.0f);
        // A larger dot may never cover less, though neighbouring entries may be equal.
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
        // MonoLSB keeps pixel x in bit x of its byte, so the binary literal reads from right to
        // left.
        QCOMPARE(int(bits.constScanLine(0)[0]), 0b01111100); // 50..150: x = 2..6
        QCOMPARE(int(bits.constScanLine(0)[1]), 0);

        // 32-bit pixels: the blue byte, and alpha below 128 always counts.
        QImage colour(3, 1, QImage::Format_ARGB32);
        colour.setPixel(0, 0, qRgba(0, 0, 200, 255));
        colour.setPixel(1, 0, qRgba(0, 0, 10, 127));
        colour.setPixel(2, 0, qRgba(200, 200, 10, 255));
        // Pixel 0 counts for its blue of 200, pixel 1 for its alpha of 127. Pixel 2 is opaque with
        // blue 10 and stays clear although its red and green are 200.
        QCOMPARE(int(DitherThreshold(tables, colour, 128, 255).constScanLine(0)[0]), 0b011);
        QVERIFY(DitherThreshold(tables, QImage(), 0, 255).isNull());
    }

    void sketchKernel()
    {
        // A dark line on a smooth ramp: only the line falls below the local
        // mean by more than the constant.
        DitherTables tables;
        // Brightness rises by 1 per column, while column 30 is 40 where its neighbours are about
        // 130.
        QImage ramp(64, 64, QImage::Format_Grayscale8);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ramp.scanLine(y)[x] = uchar(x == 30 ? 40 : 100 + x);
        const QImage bits = DitherSketch(tables, ramp, 64);
        QCOMPARE(bits.size(), ramp.size());
        // The five rows next to the upper and lower borders are left out of the check.
        for (int y = 5; y < 59; ++y)
        {
            QCOMPARE(bits.pixelIndex(30, y), 0);
            QCOMPARE(bits.pixelIndex(10, y), 1);
            QCOMPARE(bits.pixelIndex(50, y), 1);
        }
    }

    void noiseRow();
    void modeTable();
    void orderedHalfTone();
    // A _data function has to be a private slot as well, since Qt Test finds it by name through
    // the meta-object.
    void uniformUnderDiffusion_data();
    void uniformUnderDiffusion();
    void repeatable_data();
    void repeatable();
    void hacktone();
    void sketchFlatImage();
    void bitOrderThroughPbm();
};

void TestDither::noiseRow()
{
    // The classic generator seeded with 1 draws 41, 18467, 6334, 26500.
    qint16 row[4];
    // Each noise value is the low nine bits of a draw less 255, so it lies in -255..256. The four
    // draws give -214, -220, -65 and 133.
    SeedErrorRow(row, 4);
    QCOMPARE(QList<int>({row[0], row[1], row[2], row[3]}),
             QList<int>({(41 & 511) - 255, (18467 & 511) - 255, (6334 & 511) - 255, (26500 & 511) - 255}));
    qint16 again[4];
    // A second call must start the generator again instead of carrying on, or two runs over one
    // picture would differ.
    SeedErrorRow(again, 4);
    QCOMPARE(QList<int>({again[0], again[1], again[2], again[3]}),
             QList<int>({row[0], row[1], row[2], row[3]}));
}

void TestDither::modeTable()
{
    const DitherTables t = Tables();
    // 41 pixels are five full bytes and one bit, so the partly used last byte of a row is covered
    // too.
    const QImage noise = GreyNoise(41, 17, 3, 10000);
    QVERIFY(SameBits(DitherImage(t, noise, 0, 128), DitherImage(t, noise, 10, 128)));
    QCOMPARE(DitherImage(t, noise, 0, 128).format(), QImage::Format_MonoLSB);
    // Modes 9 and 11 hand the picture back unchanged, whereas the numbers tried below give a null
    // image.
    QCOMPARE(DitherImage(t, noise, 9, 128), noise);
    QCOMPARE(DitherImage(t, noise, 11, 128), noise);
    QVERIFY(DitherImage(t, noise, 7, 128).isNull());
    QVERIFY(DitherImage(t, noise, 13, 128).isNull());
    QVERIFY(DitherImage(t, noise, -1, 128).isNull());
    QVERIFY(DitherImage(t, QImage(), 3, 128).isNull());
    // Threshold: at or above it is light.
    const QImage split = GreyRows({{127, 128, 0, 255}});
    const QImage bits = DitherImage(t, split, 0, 128);
    QCOMPARE(QList<bool>({BitAt(bits, 0, 0), BitAt(bits, 1, 0), BitAt(bits, 2, 0), BitAt(bits, 3, 0)}),
             QList<bool>({false, true, false, true}));
}

void TestDither::orderedHalfTone()
{
    const DitherTables t = Tables();
    // 24 x 16 pixels hold three by two whole tiles of the 8 x 8 matrix, so the test also shows
    // that the pattern repeats.
    const QImage grey = GreyImage(24, 16, 128);
    const QImage bits = DitherImage(t, grey, 1, 128);
    const QList<QList<int>> bayer = Bayer8();
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx)
        {
            int set = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    // Grey 128 has the table value 1027. Index 32 adds 16 and gives 1043, which is
                    // light; index 31 takes 16 away and gives 1011, which is dark.
                    const bool bit = BitAt(bits, tx * 8 + x, ty * 8 + y);
                    set += bit;
                    // 1027 + offset >= 1024 exactly for the indices 32 .. 63.
                    QCOMPARE(bit, bayer[y][x] >= 32);
                }
            QCOMPARE(set, 32);
        }
}

void TestDither::uniformUnderDiffusion_data()
{
    QTest::addColumn<QString>("kernel");
    for (const QString& name : DiffusionKernels().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestDither::uniformUnderDiffusion()
{
    QFETCH(QString, kernel);
    // The name comes from the same map, so the lookup finds a kernel. An unknown name would give
    // an empty function that throws when called.
    const Kernel k = DiffusionKernels().value(kernel);
    const DitherTables t = Tables();
    // At the two extremes, neither the starting noise nor the spread error may flip a single
    // pixel.
    const QImage white = k(t, GreyImage(37, 23, 255), 128);
    const QImage black = k(t, GreyImage(37, 23, 0), 128);
    QCOMPARE(white.size(), QSize(37, 23));
    QCOMPARE(CountBits(white), 37 * 23);
    QCOMPARE(CountBits(black), 0);
    // A 32-bit source reads its blue byte as grey.
    QImage argb(37, 23, QImage::Format_ARGB32);
    // Pure blue tells the two readings apart: qGray would make it 39, below the threshold, while
    // the blue byte is 255.
    argb.fill(qRgba(0, 0, 255, 255));
    QCOMPARE(CountBits(k(t, argb, 128)), 37 * 23);
    // A mid grey gives about half the pixels.
    const int half = CountBits(k(t, GreyImage(64, 64, 128), 128));
    QVERIFY2(half > 64 * 64 * 4 / 10 && half < 64 * 64 * 6 / 10, qPrintable(QString::number(half)));
}

void TestDither::repeatable_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("floyd-steinberg") << int(DitherMode_Dithered);
    QTest::newRow("stucki") << int(DitherMode_Stucki);
    QTest::newRow("jarvis") << int(DitherMode_Jarvis);
    QTest::newRow("hacktone") << int(DitherMode_Hacktone);
}

void TestDither::repeatable()
{
    QFETCH(int, mode);
    const QImage noise = GreyNoise(53, 29, 11, 10000).convertToFormat(QImage::Format_ARGB32);
    // Both runs get newly built tables, so any difference would have to come from state kept
    // between calls, such as a noise generator that is not started again.
    const QImage first = DitherImage(Tables(), noise, mode, 128);
    const QImage second = DitherImage(Tables(), noise, mode, 128);
    QVERIFY(!first.isNull());
    QVERIFY(SameBits(first, second));
}

void TestDither::hacktone()
{
    const DitherTables t = Tables();
    QImage black(9, 5, QImage::Format_ARGB32);
    black.fill(qRgba(0, 0, 0, 255));
    const QImage dark = DitherImage(t, black, DitherMode_Hacktone, 128);
    // Each source pixel becomes a cell eight bits wide, so the width grows from 9 to 72 and the
    // height stays.
    QCOMPARE(dark.size(), QSize(72, 5));
    // 0 plus noise stays below 4 x 256: no bit anywhere.
    QCOMPARE(CountBits(dark), 0);
    // White: the first pixel is 2047 - 214 (its noise) = 1833, seven steps
    // of 256: bits 0 .. 6 of its cell. Row 1 starts one column later.
    QImage white(9, 5, QImage::Format_ARGB32);
    white.fill(qRgba(255, 255, 255, 255));
    const QImage light = DitherImage(t, white, DitherMode_Hacktone, 128);
    for (int x = 0; x < 7; ++x)
        QVERIFY(BitAt(light, x, 0));
    // The seven steps end at bit 6, so the last bit of the first cell is clear.
    QVERIFY(!BitAt(light, 7, 0));
    QVERIFY(!BitAt(light, 0, 1));
    // White need not set every bit, as the noise and the cell steps leave gaps, but more than 288
    // of the 360 must be set.
    QVERIFY(CountBits(light) > 72 * 5 * 8 / 10);
    // The last argument is the cell width. 1 and 17 give a null image, and a width of 2 turns 9
    // pixels into 18.
    QVERIFY(DitherHacktone(t, white, 1).isNull());
    QVERIFY(DitherHacktone(t, white, 17).isNull());
    QCOMPARE(DitherHacktone(t, white, 2).width(), 18);
}

void TestDither::sketchFlatImage()
{
    // A flat picture has no edges to draw.
    const QImage bits = DitherImage(Tables(), GreyImage(40, 30, 90), DitherMode_Sketch, 128);
    QCOMPARE(bits.size(), QSize(40, 30));
    // No pixel falls far enough below its surroundings to count as a line, so every bit stays
    // light.
    QCOMPARE(CountBits(bits), 40 * 30);
}

void TestDither::bitOrderThroughPbm()
{
    // Light exactly where x < 3 or y == 1, on an odd width.
    QList<QList<int>> rows;
    for (int y = 0; y < 4; ++y)
    {
        QList<int> row;
        for (int x = 0; x < 13; ++x)
            row.append(x < 3 || y == 1 ? 240 : 20);
        rows.append(row);
    }
    const QImage bits = DitherImage(Tables(), GreyRows(rows), DitherMode_Threshold, 128);
    QByteArray pbm;
    {
        // The inner block closes the buffer before pbm is read.
        QBuffer buffer(&pbm);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(bits.save(&buffer, "PBM"));
    }
    QImage back;
    QVERIFY(back.loadFromData(pbm, "PBM"));
    // Reading the file back tests the meaning of the bits: light must come out white whatever
    // order the one-bit image uses in memory.
    QCOMPARE(back.size(), QSize(13, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
        {
            const bool light = x < 3 || y == 1;
            QCOMPARE(back.pixelColor(x, y) == QColor(Qt::white), light);
        }
    // The raw P4 rows too: most significant bit first, 1 = black.
    QVERIFY(pbm.startsWith("P4"));
    // A row of 13 pixels takes two bytes, so the picture is the last eight bytes and the header's
    // length does not matter.
    const QByteArray raster = pbm.right(4 * 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
        {
            // Pixel 9 sits in byte 1 of its row, shifted down by 6. In row 0 the pixels from 3 on
            // are black, so its first byte is 00011111. The three padding bits at the end of a row
            // are not looked at.
            const bool black = (uchar(raster[y * 2 + x / 8]) >> (7 - x % 8)) & 1;
            QCOMPARE(black, !(x < 3 || y == 1));
        }
}

QTEST_MAIN(TestDither)
#include "tst_dither.moc"
