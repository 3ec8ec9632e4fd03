// Which page of a PDF is read and where it lands: the catalog, nested page
// trees, the page prompt and the Control walk, the page box on a mirrored
// machine, Illustrator's private data, and how the first bytes decide.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/TranslatorRegistry.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

namespace
{
// A line of `inches` inches along x: page i of a test file draws i inches.
QByteArray Line(int inches)
{
    // PDF user space has 72 units to the inch, so Line(2) gives "0 0 m 144 0 l S", which should
    // import as 50.8 mm.
    return "0 0 m " + QByteArray::number(72 * inches) + " 0 l S";
}

// The length in millimetres of the one path imported, or -1.
double LineLength(Shape* shape)
{
    // Anything but one path with two vertices gives -1, which no real length can equal. The
    // cancelled prompt row expects exactly that value.
    const QList<PathShape*> paths = PathsOf(shape);
    if (paths.size() != 1 || paths.first()->VertexCount() != 2)
        return -1;
    const PathVertex& a = paths.first()->Vertex(0);
    const PathVertex& b = paths.first()->Vertex(1);
    // Rounding to hundredths of a millimetre removes unit conversion noise, so results can be
    // compared with literals such as 25.4 or 76.2.
    return std::round(std::hypot(b.x - a.x, b.y - a.y) * 100.0) / 100.0;
}

// A filled square of one inch whose last L returns to the start. Imported, it is a closed path of
// four vertices, not five, so it can't be mistaken for the two-vertex lines used as page content.
QByteArray AiSquareBody()
{
    return "0 0 m\n72 0 L\n72 72 L\n0 72 L\n0 0 L\nf\n";
}
} // namespace

class TestPdfPages : public QObject
{
    Q_OBJECT

private slots:
    // The tables are built once for the whole run. If this check fails, Qt Test runs none of the
    // test functions.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init()
    {
        scope.Start();
        // The mirrored rows of artBoxPlacement depend on this width: 300 - 25.4 puts their box at
        // 274.6.
        GetAppGlobals().workspace.workAreaSize = Point2(300, 300);
        // This static outlives each reader. Without the reset, a Control walk would go on from the
        // page an earlier test imported.
        AITranslator::lastImportedPage = 0;
    }
    void cleanup() { QVERIFY(scope.Finish()); }

    // The root dictionary has /Pages but no /Type /Catalog, and must still lead to the page.
    void catalogWithoutType()
    {
        const QByteArray file = MakePdf({
            {1, "<< /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Contents 4 0 R >>"},
            {4, PdfStream(QByteArray(), Line(1))},
        });
        std::unique_ptr<Shape> page = ImportBytes(file);
        QCOMPARE(LineLength(page.get()), 25.4);
    }

    // Object 1 is left out, so the page tree is complete but no catalog names it. The import must
    // come back null, not find the tree by its /Type.
    void withoutCatalogNothing()
    {
        const QByteArray file = MakePdf({
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Contents 4 0 R >>"},
            {4, PdfStream(QByteArray(), Line(1))},
        });
        QVERIFY(!ImportBytes(file));
    }

    // The index is zero-based and counts leaves across the subtrees: index 2 passes both leaves of
    // object 5 and lands on object 22. An object of -1 means that no page is found.
    void nestedPageTree_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("object");
        QTest::newRow("first leaf") << 0 << 20;
        QTest::newRow("third leaf") << 2 << 22;
        QTest::newRow("last leaf") << 3 << 23;
        QTest::newRow("past the pages") << 4 << -1;
    }
    void nestedPageTree()
    {
        QFETCH(int, index);
        QFETCH(int, object);
        const QByteArray file = MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 4 >>"},
            {5, "<< /Type /Pages /Kids [20 0 R 21 0 R] /Count 2 >>"},
            {6, "<< /Type /Pages /Kids [22 0 R 23 0 R] /Count 2 >>"},
            {20, "<< /Type /Page >>"},
            {21, "<< /Type /Page >>"},
            {22, "<< /Type /Page >>"},
            {23, "<< /Type /Page >>"},
        });
        // The reader is driven by hand here, in the order that FindPage needs: input set, header
        // line consumed, objects loaded. Only then can ResolveObject(2) give the root of the tree.
        AITranslator reader;
        reader.SetInput(file.constData(), file.size());
        QByteArray header;
        reader.ReadLine(header);
        reader.LoadObjects();
        // Starts as null, so the row past the pages also fails if FindPage stores some page before
        // giving up.
        PDFObject_Dictionary* page = nullptr;
        reader.FindPage(reader.ResolveObject(2), index, page);
        // This compares addresses, not contents, so it needs ResolveObject to return the same
        // object that FindPage reached. The leaves are otherwise identical dictionaries, and their
        // contents couldn't tell them apart.
        QCOMPARE(page,
                 object < 0 ? nullptr : static_cast<PDFObject_Dictionary*>(reader.ResolveObject(object)));
    }

    void indexPastThePagesTakesTheFirstKid()
    {
        const QByteArray file = PagesPdf({Line(1), Line(2), Line(3)});
        AITranslator reader;
        reader.SetInput(file.constData(), file.size());
        QByteArray header;
        reader.ReadLine(header);
        reader.LoadObjects();
        // Calling ImportPage directly bypasses the page prompt. Index 7 of three pages gives page
        // 1 here, whereas an answer of 9 in the prompt is brought back to the last page.
        std::unique_ptr<Shape> page(reader.ImportPage(7, false));
        QCOMPARE(LineLength(page.get()), 25.4);
    }

    void controlWalksThePages()
    {
        const QByteArray file = PagesPdf({Line(1), Line(2), Line(3)});
        // While Control is held, each import takes the page after the last one imported, and the
        // prompt stays closed even though a window is there to show it.
        HeldModifiers control(Qt::ControlModifier);
        PromptWindow window;
        QList<double> lengths;
        for (int i = 0; i < 4; ++i)
        {
            std::unique_ptr<Shape> page = ImportBytes(file);
            lengths.append(LineLength(page.get()));
        }
        // Starting from 0, the four imports take pages 1, 2, 3 and 3: the walk stops at the last
        // page and doesn't wrap.
        QCOMPARE(lengths, (QList<double>{25.4, 50.8, 76.2, 76.2}));
        QCOMPARE(window.asked, 0);
    }

    // Accepted answers outside 1 to 3 are clamped: 9 takes page 3 and -4 takes page 1. Cancelling
    // imports no line, hence the length of -1.
    void pagePrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<double>("length");
        QTest::newRow("second page") << 2 << true << 50.8;
        QTest::newRow("past the last page") << 9 << true << 76.2;
        QTest::newRow("below the first page") << -4 << true << 25.4;
        QTest::newRow("cancelled") << 2 << false << -1.0;
    }
    void pagePrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, accept);
        QFETCH(double, length);
        HeldModifiers none(Qt::NoModifier);
        PromptWindow window;
        window.answer = answer;
        window.accept = accept;
        std::unique_ptr<Shape> page = ImportBytes(PagesPdf({Line(1), Line(2), Line(3)}));
        QCOMPARE(LineLength(page.get()), length);
        QCOMPARE(window.asked, 1);
        QCOMPARE(window.title, QStringLiteral("Enter page number"));
        QCOMPARE(window.label, QStringLiteral("Page Number (1 to 3)"));
        QCOMPARE(window.range, qMakePair(1, 3));
        QCOMPARE(window.startValue, 1);
        if (accept)
        {
            // The Control walk goes on from the page taken.
            HeldModifiers control(Qt::ControlModifier);
            std::unique_ptr<Shape> next = ImportBytes(PagesPdf({Line(1), Line(2), Line(3)}));
            // After page 1 the next length is 50.8. After page 3 the sum would be 101.6, so min()
            // holds it at 76.2, the last page again.
            QCOMPARE(LineLength(next.get()), std::min(76.2, length + 25.4));
        }
    }

    // Two pages would normally raise the prompt. With no window to show it, the import goes ahead
    // with page 1 and doesn't fail.
    void withoutWindowTheFirstPage()
    {
        HeldModifiers none(Qt::NoModifier);
        std::unique_ptr<Shape> page = ImportBytes(PagesPdf({Line(1), Line(2)}));
        QCOMPARE(LineLength(page.get()), 25.4);
    }

    void onePageAsksNothing()
    {
        HeldModifiers none(Qt::NoModifier);
        PromptWindow window;
        QVERIFY(ImportBytes(OnePagePdf(Line(1))));
        QCOMPARE(window.asked, 0);
    }

    void pageCountMustBeDirect()
    {
        QByteArray file = PagesPdf({Line(1)});
        // The unchanged file has to import first, so that the two refusals below can only come
        // from the altered count.
        QVERIFY(ImportBytes(file));
        QByteArray referenced = file;
        // An indirect /Count is refused, not resolved. A count of zero is refused as well, even
        // though /Kids still lists a page.
        referenced.replace("/Count 1", "/Count 9 0 R");
        QVERIFY(!ImportBytes(referenced));
        QByteArray zero = file;
        zero.replace("/Count 1", "/Count 0");
        QVERIFY(!ImportBytes(zero));
    }

    // 72 units are 25.4 mm and 100 units are 35.28 mm. The rect column is the page box as x, y,
    // width and height in machine space; the path column is the drawing relative to that box.
    void artBoxPlacement_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("rect");
        QTest::addColumn<QString>("path");
        QTest::newRow("mirrored x, box at the origin")
            << true << QByteArray("[0 0 72 72]") << QByteArray("0 0 m 72 0 l S") << "274.6 0 25.4 25.4"
            << "G[P2/1o(25.4,0)(0,0)]";
        QTest::newRow("plain, box at the origin")
            << false << QByteArray("[0 0 72 72]") << QByteArray("0 0 m 72 0 l S") << "0 0 25.4 25.4"
            << "G[P2/1o(0,0)(25.4,0)]";
        // The box's own corner comes to the origin, on either kind of machine.
        QTest::newRow("plain, box away from the origin")
            << false << QByteArray("[100 100 172 172]") << QByteArray("100 100 m 172 100 l S")
            << "35.28 35.28 25.4 25.4"
            << "G[P2/1o(0,0)(25.4,0)]";
        // The mirrored x is 300 - 35.28 - 25.4 = 239.32. The line is flipped inside the box, so it
        // starts at 25.4 and ends at 0.
        QTest::newRow("mirrored, box away from the origin")
            << true << QByteArray("[100 100 172 172]") << QByteArray("100 100 m 172 100 l S")
            << "239.32 35.28 25.4 25.4"
            << "G[P2/1o(25.4,0)(0,0)]";
        // With no usable box the rect stays all zero and nothing is subtracted: the line keeps its
        // own position, from 100 units (35.28) to 172 units (60.68).
        QTest::newRow("box of three numbers counts as absent")
            << false << QByteArray("[100 100 172]") << QByteArray("100 100 m 172 100 l S") << "0 0 0 0"
            << "G[P2/1o(35.28,35.28)(60.68,35.28)]";
    }
    void artBoxPlacement()
    {
        QFETCH(bool, mirrorX);
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, content);
        QFETCH(QString, rect);
        QFETCH(QString, path);
        // Must be set before the import, because the box and the path are both placed during it.
        scope.prefs.DeviceMirrorX = mirrorX;
        AITranslator reader;
        std::unique_ptr<Shape> page = ImportWith(reader, OnePagePdf(content, "/ArtBox " + box));
        const Rect2& r = reader.pageRect;
        QCOMPARE(QStringList({AiNum(r.x), AiNum(r.y), AiNum(r.width), AiNum(r.height)}).join(u' '), rect);
        QCOMPARE(DescribeTree(page.get()), path);
    }

    void illustratorPrivateData()
    {
        // Two pages, so that without the private data the prompt would run.
        const QByteArray ai = AiDocument(AiSquareBody());
        // The cut falls at an arbitrary byte, perhaps inside a token, so the two streams only
        // parse if they are joined in key order, AIPrivateData1 and then AIPrivateData2.
        const QByteArray half1 = ai.left(ai.size() / 2);
        const QByteArray half2 = ai.mid(ai.size() / 2);
        const QByteArray file = MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>"},
            {3, "<< /Type /Page /Contents 4 0 R /PieceInfo << /Illustrator << /Private 5 0 R >> >> >>"},
            {4, PdfStream(QByteArray(), Line(1))},
            {5, "<< /AIPrivateData1 6 0 R /AIPrivateData2 8 0 R /RoundtripStreamType 1 >>"},
            {6, PdfStream(QByteArray(), half1)},
            {8, PdfStream(QByteArray(), half2)},
            {7, "<< /Type /Page /Contents 4 0 R >>"},
        });
        HeldModifiers none(Qt::NoModifier);
        PromptWindow window;
        std::unique_ptr<Shape> art = ImportBytes(file);
        // The page content is a two-vertex line, so a closed square of four vertices proves that
        // the private data was used instead.
        QCOMPARE(DescribeTree(art.get()), QStringLiteral("G[P4/4c(0,0)(25.4,0)(25.4,25.4)(0,25.4)]"));
        QCOMPARE(window.asked, 0);
    }

    void compressedPrivateDataIsNotRead()
    {
        // The private stream begins with the compressed marker, so the importer falls back to the
        // page's own content, the line of two inches.
        const QByteArray file = OnePagePdf(Line(2), "/PieceInfo << /Illustrator << /Private 5 0 R >> >>",
                                           {{5, "<< /AIPrivateData1 6 0 R >>"},
                                            {6, PdfStream(QByteArray(), "AI12_CompressedData\x78\x9c")}});
        std::unique_ptr<Shape> page = ImportBytes(file);
        QCOMPARE(LineLength(page.get()), 50.8);
    }

    void contentsArrayIsJoined()
    {
        // The operator of the first stream's last line is in the second.
        const QByteArray file = MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Contents [4 0 R 5 0 R] >>"},
            {4, "<< /Length 13 >>\nstream\n0 0 m 72 0 l \nendstream"},
            {5, PdfStream(QByteArray(), "S")},
        });
        std::unique_ptr<Shape> page = ImportBytes(file);
        QCOMPARE(LineLength(page.get()), 25.4);
    }

    // The box column holds the expected alert as title|text. An empty one means that no alert may
    // appear, even where the import fails.
    void firstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("imports");
        QTest::addColumn<QString>("box");
        const QByteArray pdf = OnePagePdf(Line(1));
        QTest::newRow("PDF") << pdf << true << "";
        QTest::newRow("one space before a PDF")
            << " " + pdf << false
            << "Unsupported file type|This file does not appear to be an Adobe Illustrator file";
        QTest::newRow("byte-order mark before a PDF")
            << "\xEF\xBB\xBF" + pdf << false
            << "Unsupported file type|This file does not appear to be an Adobe Illustrator file";
        // Only eight bytes long. It starts with a space like the row above that raises an alert,
        // but is refused silently.
        QTest::newRow("short file with a space") << QByteArray(" %PDF-1.") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
        QTest::newRow("other text format") << QByteArray("%SVG-like header\nbody\n") << false << "";
        QTest::newRow("Illustrator") << AiDocument(AiSquareBody()) << true << "";
        // The PostScript header is recognised, but nothing marks the file as Illustrator's, so it
        // gets a message of its own.
        QTest::newRow("Embedded PostScript of another program")
            << QByteArray(
                   "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n0 0 m\n9 0 L\nS\n")
            << false
            << "Unsupported file type|This file is an Embedded PostScript file, and is not supported by "
               "Kerfwerks";
        // The explicit length keeps this at exactly four bytes, which the offset arithmetic below
        // relies on.
        QByteArray preview("\xC5\xD0\xD3\xC6", 4);
        const QByteArray body = AiDocument(AiSquareBody(), "%AI5_FileFormat 3.0\n");
        // Offset 30, past a binary header remainder.
        QByteArray header = preview;
        // The offset is stored low byte first. The header is 4 + 1 + 3 + 22 = 30 bytes long, so
        // offset 30 is exactly where the body begins.
        header += char(30);
        header += QByteArray(3, '\0');
        header += QByteArray(22, '\x01');
        QTest::newRow("preview header") << header + body << true << "";
        QByteArray pastEnd = preview;
        // Low byte first, this is an offset of 1000000, far beyond the data. The body follows
        // directly after these eight bytes and must still be found.
        pastEnd += QByteArray("\x40\x42\x0F\x00", 4);
        QTest::newRow("preview offset past the end") << pastEnd + body << true << "";
    }
    void firstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, imports);
        QFETCH(QString, box);
        // Has to exist before the import, so that it is in place to record any alert raised.
        RecordedBoxes boxes;
        std::unique_ptr<Shape> result = ImportBytes(bytes);
        QCOMPARE(result != nullptr, imports);
        QStringList shown;
        for (const RecordedBoxes::Box& b : boxes.boxes)
        {
            shown << b.title + u'|' + b.text;
            QCOMPARE(b.picture, AlertPicture_Critical);
        }
        // Joining every recorded box means that an unexpected second alert fails the row too.
        QCOMPARE(shown.join(u';'), box);
    }

    // The Illustrator and EPS flags don't exclude each other: an Illustrator file with EPSF in its
    // header sets both and still imports.
    void candidateFlags()
    {
        AITranslator reader;
        std::unique_ptr<Shape> result = ImportWith(
            reader, AiDocument(AiSquareBody()).replace("%!PS-Adobe-3.0", "%!PS-Adobe-3.0 EPSF-3.0"));
        QVERIFY(result);
        QVERIFY(reader.isIllustrator);
        QVERIFY(reader.isEpsCandidate);
        QVERIFY(!reader.isPdf);
    }

    void registryRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("ai") << "drawing.ai";
        // The upper-case extension checks that the lookup ignores case.
        QTest::newRow("pdf") << "drawing.PDF";
        QTest::newRow("sc") << "drawing.sc";
    }
    void registryRows()
    {
        QFETCH(QString, file);
        std::unique_ptr<Translator> t(TranslatorRegistry::Create(file, true));
        // The cast also gives null for a null translator, so a failed lookup stops here, before t
        // is dereferenced.
        QVERIFY(dynamic_cast<AITranslator*>(t.get()));
        QCOMPARE(t->GetName(), QStringLiteral("Illustrator"));
        // The bytes decide, not the name: a PDF under any of them.
        const QByteArray pdf = OnePagePdf(Line(1));
        std::unique_ptr<Shape> page(t->Import(pdf.constData(), pdf.size()));
        QCOMPARE(LineLength(page.get()), 25.4);
    }

private:
    // One scope serves all tests, started in init() and finished in cleanup(). Tests change
    // preferences through it, as artBoxPlacement does with DeviceMirrorX.
    ProjectTestScope scope;
};

// The class is declared in a .cpp file, so the moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(TestPdfPages)
#include "tst_pdfpages.moc"
