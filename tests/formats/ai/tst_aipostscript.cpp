// The Illustrator PostScript reader: header comments and placement,
// Embedded PostScript of other programs, skipped sections, prefixed raster
// lines, and bodies compressed with zlib or Zstandard, nested up to the
// limit.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/Python.h"

#include <QProcess>
#include <QtTest>

namespace
{
QByteArray Line(int inches)
{
    return "0 0 m\n" + QByteArray::number(72 * inches) + " 0 L\nS\n";
}

// Lists the lengths of the paths with two vertices, in tree order, and leaves out the others.
// Rounding to two places takes away the error of the float coordinates, so the lists can be
// compared exactly.
QList<double> Lengths(Shape* shape)
{
    QList<double> out;
    for (PathShape* p : PathsOf(shape))
    {
        if (p->VertexCount() != 2)
            continue;
        out << std::round(std::hypot(double(p->Vertex(1).x - p->Vertex(0).x),
                                     double(p->Vertex(1).y - p->Vertex(0).y)) *
                          100.0) /
                   100.0;
    }
    return out;
}

QString Rect(const Rect2& r)
{
    return QStringList({AiNum(r.x), AiNum(r.y), AiNum(r.width), AiNum(r.height)}).join(u' ');
}
} // namespace

// Each test builds a small document of lines of different lengths, imports it and compares the
// lengths that arrive, or the header values left in the reader.
class TestAiPostScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init()
    {
        scope.Start();
        // The mirrored placements are measured from the edge of the work area, so its size is part
        // of the expected numbers.
        GetAppGlobals().workspace.workAreaSize = Point2(300, 300);
    }
    void cleanup() { QVERIFY(scope.Finish()); }

    void header_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QString>("rect");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<float>("version");
        // 612 by 792 points are 215.9 by 279.4 mm.
        QTest::newRow("letter page") << QByteArray("%AI5_FileFormat 14.0\n%%BoundingBox: 0 0 612 792\n")
                                     << false << "0 0 215.9 279.4"
                                     << "0 0" << 14.0f;
        // The page now hangs from the far edge of the work area: 300 - 279.4 leaves y at 20.6, and
        // the origin moves to the top of the page.
        QTest::newRow("letter page, mirrored y")
            << QByteArray("%AI5_FileFormat 14.0\n%%BoundingBox: 0 0 612 792\n") << true
            << "0 20.6 215.9 279.4"
            << "0 279.4" << 14.0f;
        // 100 points are 35.28 mm. The origin is the negative of the box corner, which brings that
        // corner to zero.
        QTest::newRow("box away from the origin")
            << QByteArray("%AI5_FileFormat 3\n%%BoundingBox: 100 100 172 172\n") << false
            << "35.28 35.28 25.4 25.4"
            << "-35.28 -35.28" << 3.0f;
        // A box promised for the end of the file has no numbers to read, and the page rectangle
        // stays empty.
        QTest::newRow("box at the end is ignored")
            << QByteArray("%AI5_FileFormat 3\n%%BoundingBox: (atend)\n") << false << "0 0 0 0"
            << "0 0" << 3.0f;
        // Both comments set the same rectangle, so their order decides: 72 by 36 points, 25.4 by
        // 12.7 mm.
        QTest::newRow("the later box wins")
            << QByteArray("%AI5_FileFormat 3\n%%BoundingBox: 0 0 612 792\n%%HiResBoundingBox: 0 0 72 36\n")
            << false << "0 0 25.4 12.7"
            << "0 0" << 3.0f;
        // The art size is enough for the file to be read, but it sets no page rectangle, and the
        // version becomes 0.01 instead of staying at zero.
        QTest::newRow("art size alone") << QByteArray("%AI5_ArtSize: 612 792\n") << false << "0 0 0 0"
                                        << "0 0" << 0.01f;
    }
    void header()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, mirrorY);
        QFETCH(QString, rect);
        QFETCH(QString, origin);
        QFETCH(float, version);
        scope.prefs.DeviceMirrorY = mirrorY;
        AITranslator reader;
        const QByteArray file = "%!PS-Adobe-3.0\n" + header + "%%EndComments\n" + Line(1) + "%%EOF\n";
        std::unique_ptr<Shape> art = ImportWith(reader, file);
        QVERIFY(art);
        QCOMPARE(Rect(reader.pageRect), rect);
        QCOMPARE(AiNum(reader.pageOrigin.x) + u' ' + AiNum(reader.pageOrigin.y), origin);
        QCOMPARE(reader.formatVersion, version);
    }

    void placementFollowsTheBox()
    {
        // A drawing from (100, 100) in a box from there lands at the origin.
        const QByteArray file =
            "%!PS-Adobe-3.0\n%AI5_FileFormat 3\n%%BoundingBox: 100 100 172 172\n%%EndComments\n"
            "100 100 m\n172 100 L\n172 172 L\nS\n";
        std::unique_ptr<Shape> art = ImportBytes(file);
        QCOMPARE(DescribeTree(art.get()), QStringLiteral("G[P3/2o(0,0)(25.4,0)(25.4,25.4)]"));
        // Mirrored on y, the box's top edge comes to the work area's edge.
        scope.prefs.DeviceMirrorY = true;
        std::unique_ptr<Shape> mirrored = ImportBytes(file);
        // The top of the box, 172, becomes y 0, and the bottom, 100, comes to 25.4. The x values
        // do not change.
        QCOMPARE(DescribeTree(mirrored.get()), QStringLiteral("G[P3/2o(0,25.4)(25.4,25.4)(25.4,0)]"));
    }

    void largeCanvasScale()
    {
        std::unique_ptr<Shape> art =
            ImportBytes(AiDocument(Line(1), "%AI5_FileFormat 24\n%AI24_LargeCanvasScale: 2\n"));
        // One inch at a canvas scale of 2 is 50.8 mm.
        QCOMPARE(Lengths(art.get()), QList<double>{50.8});
    }

    void embeddedPostScriptRefused()
    {
        RecordedBoxes boxes;
        const QByteArray eps =
            "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: other\n%%BoundingBox: 0 0 72 72\n%%EndComments\n" + Line(1);
        QVERIFY(!ImportBytes(eps));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Unsupported file type"));
        QCOMPARE(
            boxes.boxes.first().text,
            QStringLiteral("This file is an Embedded PostScript file, and is not supported by Kerfwerks"));
        QCOMPARE(boxes.boxes.first().picture, AlertPicture_Critical);
        // With Illustrator's art size it is read, without a box.
        boxes.boxes.clear();
        // The two files differ in one line. With the art size in place of the creator comment, the
        // same drawing is accepted.
        QByteArray illustrator = eps;
        illustrator.replace("%%Creator: other\n", "%AI5_ArtSize: 72 72\n");
        std::unique_ptr<Shape> art = ImportBytes(illustrator);
        QCOMPARE(Lengths(art.get()), QList<double>{25.4});
        QVERIFY(boxes.boxes.isEmpty());
    }

    void skippedSections_data()
    {
        // The sections to be skipped hold lines of 5 or 6 inches, so one read by mistake would
        // show up as 127 or 152.4.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<double>>("lengths");
        QTest::newRow("prolog and setup") << "%%BeginProlog\n" + Line(5) + "%%EndProlog\n%%BeginSetup\n" +
                                                 Line(6) + "%%EndSetup\n" + Line(1)
                                          << QList<double>{25.4};
        // The first prolog is empty. The second is read like any other content, and its line of 2
        // inches arrives.
        QTest::newRow("only the first prolog is skipped")
            << "%%BeginProlog\n%%EndProlog\n%%BeginProlog\n" + Line(2) + "%%EndProlog\n"
            << QList<double>{50.8};
        QTest::newRow("symbol") << "%AI14_BeginSymbol\n(name)\n" + Line(5) + "%AI14_EndSymbol\n" + Line(1)
                                << QList<double>{25.4};
        QTest::newRow("placed art") << "%AI5_BeginPlace\n" + Line(5) + "%AI5_EndPlace\n" + Line(1)
                                    << QList<double>{25.4};
        QTest::newRow("pattern") << "%AI3_BeginPattern: (p)\n" + Line(5) + "%AI3_EndPattern\n" + Line(1)
                                 << QList<double>{25.4};
        // The text object runs from To to TO; the Tx inside does not end it.
        QTest::newRow("text object") << "0 To\n" + Line(5) + "(text) Tx\nTO\n" + Line(1)
                                     << QList<double>{25.4};
        QTest::newRow("reading ends at EOF") << Line(1) + "%%EOF\n" + Line(2) << QList<double>{25.4};
        // With the end marker present, the lines lose their prefix and are interpreted. In the
        // next row the marker is missing: the prefixed lines draw nothing, and reading goes on
        // with the plain line after them.
        QTest::newRow("prefixed lines with their end marker")
            << QByteArray("%AI5_BeginRaster\n%_0 0 m\n%_72 0 L\n%_S\n%AI5_EndRaster\n")
            << QList<double>{25.4};
        QTest::newRow("prefixed lines without an end marker")
            << QByteArray("%AI5_BeginRaster\n%_0 0 m\n%_72 0 L\n%_S\n") + Line(2) << QList<double>{50.8};
        // The U closes the root, so the u after it has no group to open in and fails. What was
        // drawn before is kept, and the line of 2 inches is never reached.
        QTest::newRow("a group that finds no group stops reading")
            << Line(1) + "U\nu\n" + Line(2) << QList<double>{25.4};
    }
    void skippedSections()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<double>, lengths);
        std::unique_ptr<Shape> art = ImportBytes(AiDocument(body));
        QCOMPARE(Lengths(art.get()), lengths);
    }

    void zlibBody()
    {
        // The inner document takes the place of the outer drawing: its 3 inches, 76.2 mm, arrive
        // and the outer line of 1 inch does not.
        const QByteArray inner = AiDocument(Line(3));
        QByteArray compressed;
        QString error;
        QVERIFY2(
            RunPython(QStringLiteral(
                          "import zlib,sys; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))"),
                      inner, compressed, error),
            qPrintable(error));
        // The compressed bytes follow the marker directly, without a line end between them.
        const QByteArray outer = AiDocument(Line(1) + "%AI12_CompressedData" + compressed);
        AITranslator reader;
        std::unique_ptr<Shape> art = ImportWith(reader, outer);
        QCOMPARE(Lengths(art.get()), QList<double>{76.2});
        // The outer reader's colour table no longer lists the dropped shapes.
        QVERIFY(reader.colorGroups.groups.isEmpty());
    }

    void zstdBody()
    {
        const QByteArray inner = AiDocument(Line(2));
        QProcess zstd;
        zstd.start(QStringLiteral("zstd"), {QStringLiteral("-q"), QStringLiteral("-c")});
        QVERIFY(zstd.waitForStarted(10000));
        zstd.write(inner);
        // The program reads its input up to the end, so it cannot finish before this channel is
        // closed.
        zstd.closeWriteChannel();
        QVERIFY(zstd.waitForFinished(30000) && zstd.exitCode() == 0);
        const QByteArray frame = zstd.readAllStandardOutput();
        // The frame runs to the end of the file.
        QByteArray file = AiDocument(Line(1) + "%AI24_ZStandard_Data" + frame);
        // Takes off the six bytes that the document has after its body, so that the frame is the
        // last thing in the file. The next check makes sure that the cut did not touch the frame
        // itself.
        file.chop(6);
        QVERIFY(file.endsWith(frame));
        std::unique_ptr<Shape> art = ImportBytes(file);
        QCOMPARE(Lengths(art.get()), QList<double>{50.8});
        // A damaged frame: reading goes on past the marker.
        QByteArray broken = frame;
        // One byte in the middle is changed and the last three are cut, so the frame is both wrong
        // and incomplete. The line drawn before the marker must then survive, as no inner document
        // replaces it.
        broken[broken.size() / 2] = char(broken.at(broken.size() / 2) ^ 0x5A);
        broken.truncate(broken.size() - 3);
        std::unique_ptr<Shape> kept =
            ImportBytes(AiDocument(Line(1) + "%AI24_ZStandard_Data" + broken + "\n" + Line(4)));
        QVERIFY(Lengths(kept.get()).contains(25.4));
    }

    void nestingStopsAtFour()
    {
        // Document k draws a line of k + 1 inches, then holds document k + 1
        // compressed; document 5 only draws.
        QByteArray nested;
        QString error;
        // The raw string passes each \n to Python as two characters, which it needs inside its
        // quoted bytes. The doubled percent signs stay double, because the header is not put
        // through Python's formatting.
        QVERIFY2(RunPython(QStringLiteral(R"(
import zlib, sys
def doc(k):
    body = b"0 0 m\n%d 0 L\nS\n" % (72 * (k + 1))
    if k < 5:
        body += b"%AI12_CompressedData" + zlib.compress(doc(k + 1))
    return b"%!PS-Adobe-3.0\n%AI5_FileFormat 3\n%%BoundingBox: 0 0 612 792\n%%EndComments\n" + body
sys.stdout.buffer.write(doc(0))
)"),
                           QByteArray(), nested, error),
                 qPrintable(error));
        std::unique_ptr<Shape> art = ImportBytes(nested);
        const QList<double> lengths = Lengths(art.get());
        // Document 4 draws 5 inches, 127 mm, and document 5 would draw 6, 152.4 mm. The 25.4 of
        // document 0 must be gone, since a nested document replaces the one around it.
        QVERIFY2(lengths.contains(127.0), "document 4, read by the fourth nested reader");
        QVERIFY2(!lengths.contains(152.4), "document 5 lies past the limit");
        QVERIFY(!lengths.contains(25.4));
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestAiPostScript)
#include "tst_aipostscript.moc"
