/*
 * Feeds small drawn images to Tracer and checks the paths it returns, the packed bitmap they come
 * from, and the number of curves against the potrace command line program. Settings are plain
 * fields, written before the call that should see them, and SetImage() comes before either Trace()
 * or ImageToPotrace(). Tests of shape call Trace() and read results; tests of packing stop at
 * ImageToPotrace() and look at words and BitmapBit(). Several tests reuse one tracer with a second
 * image or setting, to show that nothing is left over from the earlier run.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/raster/Tracer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// White, with a black square of `side` pixels at (x, y).
QImage SquareImage(int w, int h, int x, int y, int side)
{
    // One byte per pixel, so a column number indexes the scan line directly. The square is not
    // clipped: it has to lie inside the image, or the writes run past the pixel data.
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    for (int r = y; r < y + side; ++r)
        for (int c = x; c < x + side; ++c)
            image.scanLine(r)[c] = 0;
    return image;
}

// The image read back from its PNG encoding.
QImage ThroughPng(const QImage& image)
{
    // The result has the pixel format Qt's PNG reader picks, not the one the test drew in.
    // Failures use qFatal because QVERIFY returns without a value and so cannot stand in a
    // function that returns an image.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        qFatal("PNG encoding failed");
    QImage back;
    if (!back.loadFromData(bytes, "PNG"))
        qFatal("PNG decoding failed");
    return back;
}

Rect2 PathBounds(PathShape* path)
{
    return path->GetBounds();
}

bool Within(const Rect2& r, const Rect2& expected, float tolerance)
{
    return std::fabs(r.x - expected.x) <= tolerance && std::fabs(r.y - expected.y) <= tolerance &&
           std::fabs(r.Right() - expected.Right()) <= tolerance &&
           std::fabs(r.Top() - expected.Top()) <= tolerance;
}

// A binary PBM (P4) of the image: ink (grey <= threshold) is a set bit,
// rows padded to whole bytes, most significant bit first.
QByteArray Pbm(const QImage& grey, int threshold)
{
    // The grey image must have one byte per pixel, as x indexes its scan line directly. A row of 9
    // pixels takes (9 + 7) / 8 = 2 bytes.
    QByteArray bytes = QStringLiteral("P4\n%1 %2\n").arg(grey.width()).arg(grey.height()).toLatin1();
    const int rowBytes = (grey.width() + 7) / 8;
    for (int y = 0; y < grey.height(); ++y)
    {
        QByteArray row(rowBytes, '\0');
        // Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits past the width keep the zero the row was
        // filled with, so the padding reads as paper.
        for (int x = 0; x < grey.width(); ++x)
            if (grey.constScanLine(y)[x] <= threshold)
                row[x / 8] = char(uchar(row[x / 8]) | (0x80u >> (x % 8)));
        bytes += row;
    }
    return bytes;
}

// Curves in potrace's SVG output: every one starts with a move.
int SvgCurves(const QByteArray& svg)
{
    // The whitespace before d keeps attributes such as id="..." from matching. One path element
    // can hold several curves, absolute or relative, so the moves are counted and not the
    // elements: "M1 2 ... z m3 4 ... z" gives 2.
    int count = 0;
    QRegularExpression data(QStringLiteral("\\sd=\"([^\"]*)\""));
    for (auto it = data.globalMatch(QString::fromLatin1(svg)); it.hasNext();)
        count += int(it.next().captured(1).count(QRegularExpression(QStringLiteral("[Mm]"))));
    return count;
}
} // namespace

// Each slot builds its own Tracer, so the slots can run alone or in any order. A slot ending in
// _data supplies the rows for the slot of the same name, which runs once per row.
class TestTracer : public QObject
{
    Q_OBJECT

private slots:
    void squareTracesToOneClosedPath()
    {
        Tracer tracer;
        CutSetting layer;
        tracer.resultLayer = &layer;
        tracer.SetImage(SquareImage(100, 100, 25, 25, 50));
        QVERIFY(tracer.Trace());
        QCOMPARE(tracer.results.size(), 1);
        PathShape* path = tracer.results.first();
        // Compared by address: the path has to point at this very layer, not at an equal one.
        QCOMPARE(path->layer, &layer);
        QVERIFY(path->IsClosed());
        QVERIFY(!path->HasContourBreaks());
        QVERIFY2(Within(PathBounds(path), Rect2(25, 25, 50, 50), 1.0f),
                 qPrintable(PointText(Point2(PathBounds(path).x, PathBounds(path).width))));
        // Row 0 of the image is y = 0: a square near the top has small y.
        tracer.SetImage(SquareImage(100, 100, 10, 5, 20));
        // The second run replaces the first one's result. If it added to the list, the size would
        // be 2.
        QVERIFY(tracer.Trace());
        QCOMPARE(tracer.results.size(), 1);
        QVERIFY(Within(PathBounds(tracer.results.first()), Rect2(10, 5, 20, 20), 1.0f));
    }

    // Keeps two cases apart: an image without ink is a successful trace with no results, while an
    // image without pixels makes Trace() return false.
    void blankAndEmptyImages()
    {
        Tracer tracer;
        QImage white(40, 30, QImage::Format_Grayscale8);
        white.fill(255);
        tracer.SetImage(white);
        QVERIFY(tracer.Trace());
        QVERIFY(tracer.results.isEmpty());

        // Puts one path into results first, so the empty list after the failing call below shows
        // that the old path was removed.
        tracer.SetImage(SquareImage(40, 30, 5, 5, 10));
        QVERIFY(tracer.Trace());
        QCOMPARE(tracer.results.size(), 1);
        for (const QImage& nothing : {QImage(), QImage(0, 0, QImage::Format_Grayscale8)})
        {
            tracer.SetImage(nothing);
            QVERIFY(!tracer.Trace());
            QVERIFY(tracer.results.isEmpty());
        }
    }

    void transparentPngTracesTheOpaqueSquare_data()
    {
        QTest::addColumn<bool>("traceTransparency");
        QTest::newRow("brightness over white") << false;
        QTest::newRow("transparency") << true;
    }

    void transparentPngTracesTheOpaqueSquare()
    {
        QFETCH(bool, traceTransparency);
        QImage picture(80, 60, QImage::Format_ARGB32);
        // Alpha has to be taken into account here. Read by colour alone, the whole picture would
        // be black and the bounds would be 80 by 60 instead of 20 by 20.
        picture.fill(qRgba(0, 0, 0, 0)); // transparent black
        for (int y = 20; y < 40; ++y)
            for (int x = 30; x < 50; ++x)
                picture.setPixel(x, y, qRgba(0, 0, 0, 255));
        Tracer tracer;
        tracer.traceTransparency = traceTransparency;
        tracer.SetImage(ThroughPng(picture));
        QVERIFY(tracer.Trace());
        QCOMPARE(tracer.results.size(), 1);
        QVERIFY(Within(PathBounds(tracer.results.first()), Rect2(30, 20, 20, 20), 1.0f));

        // Nothing opaque: nothing to trace either way.
        QImage clear(80, 60, QImage::Format_ARGB32);
        clear.fill(qRgba(0, 0, 0, 0));
        // The tracer keeps its traceTransparency setting, so both modes are also checked on a
        // picture with no ink.
        tracer.SetImage(ThroughPng(clear));
        QVERIFY(tracer.Trace());
        QVERIFY(tracer.results.isEmpty());
    }

    void switchingTransparencyRebuildsTheWorkImage()
    {
        // Opaque white on transparent: only the transparency shows a square.
        QImage picture(60, 60, QImage::Format_ARGB32);
        // Laid over white, every pixel becomes 255 and there is no ink. The alpha channel alone
        // differs between the square and its surroundings.
        picture.fill(qRgba(255, 255, 255, 0));
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                picture.setPixel(x, y, qRgba(255, 255, 255, 255));
        Tracer tracer;
        tracer.SetImage(picture);
        QVERIFY(tracer.Trace());
        QVERIFY(tracer.results.isEmpty());
        QCOMPARE(tracer.workImage.format(), QImage::Format_Grayscale8);
        // There is no new SetImage() call, so Trace() itself has to notice the changed flag. Going
        // on with the work image of the first run would give no results again.
        tracer.traceTransparency = true;
        QVERIFY(tracer.Trace());
        QVERIFY(tracer.workImageTransparency);
        QCOMPARE(tracer.results.size(), 1);
        QVERIFY(Within(PathBounds(tracer.results.first()), Rect2(10, 10, 20, 20), 1.0f));
    }

    void packingLayout()
    {
        // One dark pixel in column 64 of a 65-pixel image.
        QImage image(65, 3, QImage::Format_Grayscale8);
        image.fill(255);
        image.scanLine(1)[64] = 0;
        image.scanLine(2)[0] = 0;
        Tracer tracer;
        tracer.SetImage(image);
        // Packing alone is enough here, and it keeps the checks apart from the question of which
        // single-pixel specks a trace would drop.
        tracer.ImageToPotrace();
        QCOMPARE(Tracer::WordBits, 64);
        // 65 columns do not fit one 64-bit word, so each row takes two, and three rows take six.
        QCOMPARE(tracer.wordsPerLine, 2);
        QCOMPARE(tracer.words.size(), size_t(6));
        // Most significant bit first: column 64 is the top bit of word 1.
        QCOMPARE(tracer.words[2 + 1], Tracer::Word(1) << 63);
        // Row 1 starts at word 1 * 2 = 2, which covers its columns 0 to 63. Row 2 starts at word
        // 4, where column 0 is the top bit.
        QCOMPARE(tracer.words[2], Tracer::Word(0));
        QCOMPARE(tracer.words[4], Tracer::Word(1) << 63);
        QVERIFY(tracer.BitmapBit(64, 1));
        QVERIFY(!tracer.BitmapBit(63, 1));
        // Column 65 lies beyond the image but still within the second word, so the unused bits of
        // a row must read as paper.
        QVERIFY(!tracer.BitmapBit(65, 1));
    }

    // Ink is the range from cutoff to threshold with both ends included. A cutoff of 0 excludes
    // nothing, so pure black stays ink, while grey 10 under a cutoff of 20 is paper although it is
    // darker than the threshold.
    void inkRange_data()
    {
        QTest::addColumn<int>("grey");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("cutoff");
        QTest::addColumn<bool>("ink");
        QTest::newRow("128 at 128") << 128 << 128 << 0 << true;
        QTest::newRow("129 at 128") << 129 << 128 << 0 << false;
        QTest::newRow("0 at 128") << 0 << 128 << 0 << true;
        QTest::newRow("10 below cutoff 20") << 10 << 128 << 20 << false;
        QTest::newRow("20 at cutoff 20") << 20 << 128 << 20 << true;
    }

    void inkRange()
    {
        QFETCH(int, grey);
        QImage image(9, 1, QImage::Format_Grayscale8);
        image.fill(uchar(grey));
        Tracer tracer;
        QFETCH(int, threshold);
        QFETCH(int, cutoff);
        tracer.threshold = threshold;
        tracer.cutoff = cutoff;
        tracer.SetImage(image);
        tracer.ImageToPotrace();
        // QTEST looks up the expected value in the "ink" column of the current row. All nine
        // pixels have the same grey, so all nine bits must agree.
        for (int x = 0; x < 9; ++x)
            QTEST(tracer.BitmapBit(x, 0), "ink");
    }

    void selectionLimitsThePacking_data()
    {
        QTest::addColumn<Rect2>("selection");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("lastColumn");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("lastRow");
        // The selection runs from 10.5 to 20 across and from 2 to 5 down. Pixel 10 is only half
        // covered and is left out, and the far edges are exclusive, which leaves columns 11 to 19
        // and rows 2 to 4.
        QTest::newRow("half pixels round away") << Rect2(10.5f, 2, 9.5f, 3) << 11 << 19 << 2 << 4;
        // Runs from -5 to 5 and from -1 to 2, cut off at zero: columns 0 to 4 and rows 0 to 1.
        QTest::newRow("negative start") << Rect2(-5, -1, 10, 3) << 0 << 4 << 0 << 1;
        QTest::newRow("past the edges") << Rect2(30, 6, 100, 100) << 30 << 39 << 6 << 9;
    }

    void selectionLimitsThePacking()
    {
        QFETCH(Rect2, selection);
        QImage black(40, 10, QImage::Format_Grayscale8);
        // With every pixel black, a clear bit can only come from the selection.
        black.fill(0);
        Tracer tracer;
        tracer.useBoundary = true;
        tracer.boundary = selection;
        tracer.SetImage(black);
        tracer.ImageToPotrace();
        // The bitmap keeps the size of the whole image. The selection blanks what lies outside it
        // and does not crop, so bit positions remain image coordinates.
        QCOMPARE(tracer.bitmapWidth, 40);
        QCOMPARE(tracer.bitmapHeight, 10);
        QFETCH(int, firstColumn);
        QFETCH(int, lastColumn);
        QFETCH(int, firstRow);
        QFETCH(int, lastRow);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const bool inside = x >= firstColumn && x <= lastColumn && y >= firstRow && y <= lastRow;
                QVERIFY2(tracer.BitmapBit(x, y) == inside, qPrintable(QString("%1, %2").arg(x).arg(y)));
            }
    }

    void sameSizeReusesTheWords()
    {
        Tracer tracer;
        tracer.SetImage(SquareImage(70, 20, 0, 0, 20));
        QVERIFY(tracer.Trace());
        // Kept across the second trace to show that an image of equal size is packed into the same
        // buffer.
        const Tracer::Word* first = tracer.words.data();
        QVERIFY(tracer.BitmapBit(5, 5));
        tracer.SetImage(SquareImage(70, 20, 45, 0, 20));
        QVERIFY(tracer.Trace());
        QCOMPARE(tracer.words.data(), first);
        // (5, 5) was ink in the first image, so the reused buffer must not keep old bits. The new
        // square covers columns 45 to 64 and so also crosses from the first word of a row into the
        // second.
        QVERIFY(!tracer.BitmapBit(5, 5));
        QVERIFY(tracer.BitmapBit(50, 5));
        QCOMPARE(tracer.results.size(), 1);
        QVERIFY(Within(PathBounds(tracer.results.first()), Rect2(45, 0, 20, 20), 1.0f));
    }

    void cornersBecomeLinesAndCurvesCloseOntoTheStart()
    {
        QImage disc(120, 120, QImage::Format_Grayscale8);
        disc.fill(255);
        // The strict comparison makes the disc 79 pixels wide, columns 21 to 99.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if ((x - 60) * (x - 60) + (y - 60) * (y - 60) < 40 * 40)
                    disc.scanLine(y)[x] = 0;
        Tracer tracer;
        tracer.SetImage(disc);

        // No corner smoothing: every segment is a corner, two lines each.
        tracer.cornerSmoothing = 0.0f;
        QVERIFY(tracer.Trace());
        QCOMPARE(tracer.results.size(), 1);
        PathShape* polygon = tracer.results.first();
        QVERIFY(polygon->PrimCount() >= 8);
        QCOMPARE(polygon->PrimCount() % 2, 0);
        // The path is closed, so there are as many vertices as segments. With 8 segments, segment
        // 7 ends on vertex (7 + 1) % 8 = 0.
        QCOMPARE(polygon->VertexCount(), polygon->PrimCount());
        for (qsizetype i = 0; i < polygon->PrimCount(); ++i)
        {
            QVERIFY(!polygon->Prim(i).IsBezier());
            QCOMPARE(polygon->Prim(i).end, qint32((i + 1) % polygon->PrimCount()));
        }

        // Smooth: curves, the last one ending on the first vertex with its
        // second control point as that vertex's in-handle.
        tracer.cornerSmoothing = 1.0f;
        QVERIFY(tracer.Trace());
        PathShape* round = tracer.results.first();
        const PathPrim& last = round->Prim(round->PrimCount() - 1);
        QVERIFY(last.IsBezier());
        QCOMPARE(last.end, 0);
        // A handle lying on its vertex would mean that the closing curve had lost its second
        // control point.
        QVERIFY(!(round->Vertex(0).InHandle() == round->Vertex(0).Pos()));
        // A few optimised curves stay within a few percent of the disc.
        QVERIFY(std::fabs(std::fabs(round->ComputeArea()) - float(M_PI * 40 * 40)) < 150.0f);
        QVERIFY(std::fabs(round->GetBounds().width - 80.0f) < 1.5f);
        // Copied out now, because the next Trace() replaces the results that round was taken from.
        const qsizetype optimised = round->PrimCount();

        // Tolerance 0 switches curve optimisation off: more, shorter curves.
        tracer.curveTolerance = 0.0f;
        QVERIFY(tracer.Trace());
        QVERIFY(tracer.results.first()->PrimCount() > optimised);
    }

    void sketchMarksDarkEdges()
    {
        Tracer tracer;
        tracer.sketchTrace = true;
        // A plain threshold would make the black inside, grey 0, ink as well. In this mode it
        // stays paper, so the bits follow the change in grey and not its level.
        tracer.threshold = 64;
        tracer.SetImage(SquareImage(100, 100, 25, 25, 50));
        tracer.ImageToPotrace();
        // Row 50 is halfway down the left edge, far from the corners. Column 25 is the first black
        // one and 24 the last white one.
        QVERIFY(tracer.BitmapBit(25, 50));  // the dark side of the edge
        QVERIFY(!tracer.BitmapBit(50, 50)); // flat dark inside
        QVERIFY(!tracer.BitmapBit(10, 10)); // flat light outside
        QVERIFY(!tracer.BitmapBit(24, 50)); // the light side
    }

    void curvesMatchThePotraceProgram_data()
    {
        QTest::addColumn<int>("turdSize");
        QTest::addColumn<float>("alpha");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("defaults") << 5 << 1.0f << 1.0f;
        QTest::newRow("keep specks") << 0 << 1.0f << 0.2f;
        QTest::newRow("sharp, no optimisation") << 2 << 0.5f << 0.0f;
        QTest::newRow("large specks dropped") << 30 << 1.3f << 1.0f;
    }

    void curvesMatchThePotraceProgram()
    {
        QFETCH(int, turdSize);
        QFETCH(float, alpha);
        QFETCH(float, tolerance);
        // A missing program fails the test rather than skipping it.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("potrace"));
        QVERIFY2(!program.isEmpty(), "the potrace program is installed by tools/install-deps.sh");

        QTemporaryDir dir;
        // The inner block closes the file, which flushes it, before potrace opens it by name.
        const QString pbmPath = dir.filePath(QStringLiteral("logo.pbm"));
        {
            QFile pbm(pbmPath);
            QVERIFY(pbm.open(QIODevice::WriteOnly));
            pbm.write(Pbm(ScannedLogo(300, 11), 128));
        }
        // The speck size and corner value are the ones the tracer gets below. The turn policy
        // given with -z settles ambiguous diagonal pixels, which can join or split curves and so
        // change the count.
        QStringList args{QStringLiteral("-b"),      QStringLiteral("svg"),     QStringLiteral("-t"),
                         QString::number(turdSize), QStringLiteral("-a"),      QString::number(alpha),
                         QStringLiteral("-z"),      QStringLiteral("minority")};
        // Tolerance 0 means no curve optimisation to the tracer, which corresponds to potrace's -n
        // switch.
        if (tolerance > 0.0f)
            args << QStringLiteral("-O") << QString::number(tolerance);
        else
            args << QStringLiteral("-n");
        args << QStringLiteral("-o") << QStringLiteral("-") << pbmPath;
        QProcess potrace;
        potrace.start(program, args);
        // Also false when the program could not be started, so there is no separate check for
        // that.
        QVERIFY(potrace.waitForFinished(60000));
        QCOMPARE(potrace.exitCode(), 0);
        const int expected = SvgCurves(potrace.readAllStandardOutput());
        // Keeps the comparison from passing on nothing: had the pattern matched no path data, the
        // count would be 0.
        QVERIFY2(expected > 10, qPrintable(QString::number(expected)));

        // Our side reads the same file with Qt's reader.
        QImage read;
        QVERIFY(read.load(pbmPath));
        Tracer tracer;
        tracer.turdSize = turdSize;
        tracer.cornerSmoothing = alpha;
        tracer.curveTolerance = tolerance;
        tracer.SetImage(read);
        QVERIFY(tracer.Trace());
        // Just the number of curves is compared, not their geometry, so the tracer has to return
        // one path per curve.
        QCOMPARE(int(tracer.results.size()), expected);
    }

    void resultsAreDeletedWithTheTracer()
    {
        // Later counts are taken relative to this one, so shapes alive elsewhere do not matter.
        const qint32 before = Shape::LiveShapeCount();
        {
            Tracer tracer;
            tracer.SetImage(SquareImage(30, 30, 5, 5, 10));
            QVERIFY(tracer.Trace());
            QCOMPARE(Shape::LiveShapeCount(), before + 1);
            // The second call finds an empty list and must leave the count alone.
            tracer.ClearResults();
            tracer.ClearResults();
            QCOMPARE(Shape::LiveShapeCount(), before);
            // Traces again so that the destructor has a path to delete when the block ends.
            QVERIFY(tracer.Trace());
        }
        QCOMPARE(Shape::LiveShapeCount(), before);
    }

private:
    // Created with the test object and destroyed with it, so it spans all the slots.
    AppPrefsScope m_prefs;
};

QTEST_MAIN(TestTracer)
#include "tst_tracer.moc"
