/*
 * Builds bar code shapes from a type number, content and size, and checks the outline each one
 * derives on GetPath(). Round-trip tests paint that outline into an image, save it in a temporary
 * directory and let an external reader decode it; others check options, evaluated content, error
 * texts and sizes directly. GetPath() also updates errorText and halfHeight, so tests read those
 * after calling it. The SVG reader and the variable text settings are shared by the whole process,
 * so a test that changes one puts it back before a check can end the test.
 */
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "formats/svg/SVGTranslator.h"
#include "support/ProjectFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/aruco/dictionary.hpp>

#include <cmath>
#include <memory>

namespace
{
// The outline filled black on white at `pxPerMm`, with a quiet zone of
// `margin` millimetres, rows from the top of the design down.
QImage RasteriseOutline(PathShape* outline, float pxPerMm, float margin)
{
    // The bounds are taken in the same space as the mapped vertices, so subtracting them places
    // the outline at the margin wherever the shape stands. A 30 mm symbol at 10 pixels per mm with
    // a 5 mm margin gives (30 + 10) * 10 = 400 pixels a side.
    const Rect2 box = outline->GetBounds();
    const XForm world = outline->transform;
    const int w = int(std::ceil((box.width + 2 * margin) * pxPerMm));
    const int h = int(std::ceil((box.height + 2 * margin) * pxPerMm));
    auto toImage = [&](const Point2& local)
    {
        const Point2 p = world.Map(local);
        // Design y grows upwards and image rows grow downwards, so y is measured from the top
        // edge. Without the flip the symbol would be mirrored.
        return QPointF((p.x - box.x + margin) * pxPerMm, (box.Top() + margin - p.y) * pxPerMm);
    };
    // QPainterPath fills by the odd-even rule unless told otherwise, so a contour nested in
    // another comes out as a white hole.
    QPainterPath path;
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < outline->PrimCount(); ++i)
    {
        const PathPrim& prim = outline->Prim(i);
        // Primitives that continue from the last vertex extend the current contour; a gap in the
        // indices starts a new one. The initial -1 matches no vertex, so the first primitive
        // starts a contour too.
        if (prim.start != previousEnd)
            path.moveTo(toImage(outline->Vertex(prim.start).Pos()));
        // Each primitive is drawn as a straight line between its end points, whatever its kind.
        path.lineTo(toImage(outline->Vertex(prim.end).Pos()));
        previousEnd = prim.end;
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A pen would widen the bars by its own stroke and narrow the gaps between them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    return image;
}

QString Tool(const QString& name)
{
    // The system interpreter carries the OpenCV bindings.
    if (name == u"python3" && QFile::exists("/usr/bin/python3"))
        return QStringLiteral("/usr/bin/python3");
    // Gives an empty string when the program is not on the search path.
    return QStandardPaths::findExecutable(name);
}

// Runs a reader and gives its standard output, trimmed.
QString Run(const QString& tool, const QStringList& args)
{
    const QString program = Tool(tool);
    // A missing reader does not skip the test: nothing is started, the output stays empty, and the
    // caller's comparison with the expected text fails.
    if (program.isEmpty())
        qWarning("%s is missing: run tools/install-deps.sh", qPrintable(tool));
    QProcess process;
    process.start(program, args);
    // Waits for up to 60 seconds. The exit code is not looked at; what the reader printed is the
    // whole result.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString SaveImage(const QTemporaryDir& dir, const QImage& image, const QString& name)
{
    // The file lives as long as `dir`, which removes its contents when destroyed, so the directory
    // must outlive the reader's run. The image format follows from the suffix of `name`.
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

std::unique_ptr<BarCodeShape> Code(qint32 type, const QByteArray& content, float width = 30.0f)
{
    auto code = std::make_unique<BarCodeShape>();
    // Setting the type overwrites the three options with that type's defaults, so a test that
    // wants other options sets them after this helper returns.
    code->SetBarCodeType(type);
    code->Content = content;
    // The height given here is provisional: GetPath() replaces it with the one the symbol needs.
    code->SetSize(Point2(width, width));
    return code;
}

bool IsCross(PathShape* outline, float halfWidth)
{
    // Two strokes that share no vertex make two primitives and four vertices, which tells the
    // error cross from any real symbol.
    if (outline->PrimCount() != 2 || outline->VertexCount() != 4)
        return false;
    // `halfWidth` is half the side, so a 12 mm code is checked with 6.
    const Rect2 box = outline->GetBounds();
    return std::fabs(box.width - 2 * halfWidth) < 1e-3f && std::fabs(box.height - 2 * halfWidth) < 1e-3f;
}

bool AllFinite(PathShape* outline)
{
    // Dividing by a zero size gives infinity or NaN, and either would spread into the vertices and
    // from there into the bounds.
    for (qsizetype i = 0; i < outline->VertexCount(); ++i)
    {
        const Point2 p = outline->Vertex(i).Pos();
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    const Rect2 box = outline->GetBounds();
    return std::isfinite(box.x) && std::isfinite(box.width) && std::isfinite(box.height);
}

// The cells an SVG marker path covers, read from its "M x y h w v h h-w Z"
// rectangles (10 units per cell).
QList<QList<bool>> CoveredCells(const QByteArray& svg, int n)
{
    // Indexed by row first, then column: cells[y][x].
    QList<QList<bool>> cells(n, QList<bool>(n, false));
    static const QRegularExpression rect(QStringLiteral("M(\\d+) (\\d+)h(\\d+)v(\\d+)h-(\\d+)Z"));
    auto it = rect.globalMatch(QString::fromUtf8(svg));
    while (it.hasNext())
    {
        const auto m = it.next();
        // Dividing by the 10 units of a cell turns lengths into counts: "M20 30h40v10h-40Z" covers
        // columns 2 to 5 of row 3.
        const int x = m.captured(1).toInt() / 10, y = m.captured(2).toInt() / 10;
        const int w = m.captured(3).toInt() / 10, h = m.captured(4).toInt() / 10;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (yy >= 0 && yy < n && xx >= 0 && xx < n)
                {
                    // An overlap is reported as a warning and does not fail the test by itself.
                    if (cells[yy][xx])
                        qWarning("cell %d,%d covered twice", xx, yy);
                    cells[yy][xx] = true;
                }
    }
    return cells;
}

// Prints the ids found, separated by blanks, or an empty line when there is none. It searches the
// AprilTag 36h11 dictionary alone, so it suits type 259 and no other marker type.
const char* DetectScript = R"(
import sys, cv2
image = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)
dictionary = cv2.aruco.getPredefinedDictionary(cv2.aruco.DICT_APRILTAG_36h11)
corners, ids, rejected = cv2.aruco.detectMarkers(image, dictionary, parameters=cv2.aruco.DetectorParameters_create())
print(' '.join(str(int(i)) for i in ids.flatten()) if ids is not None else '')
)";
} // namespace

// Test cases run in the order of declaration, after initTestCase().
class TestBarCodeShape : public QObject
{
    Q_OBJECT

private slots:
    // Without an importer GetPath() yields the error cross, as withoutReaderTheOutlineIsTheCross()
    // shows, so it has to be in place before the first test.
    void initTestCase() { SVGTranslator::InstallBarCodeImporter(); }

    void qrReadsBack()
    {
        auto code = Code(58, "HELLO");
        PathShape* outline = code->GetPath();
        QVERIFY(code->errorText.isEmpty());
        // The error cross has two primitives, so this count rules it out before the slower reader
        // runs.
        QVERIFY(outline->PrimCount() > 40);
        QCOMPARE(code->halfHeight, code->halfWidth); // square symbol
        QTemporaryDir dir;
        // The 5 mm margin becomes 50 white pixels around the symbol, the quiet zone a reader needs
        // to find it.
        const QString file = SaveImage(dir, RasteriseOutline(outline, 10.0f, 5.0f), "qr.png");
        QCOMPARE(Run("zbarimg", {"--quiet", file}), QStringLiteral("QR-Code:HELLO"));
    }

    void loadedRecordDecodes()
    {
        // An older record: the QR type by its old name, its level by the old
        // attribute.
        ProjectTestScope scope;
        // The project sits in an inner block so that it is destroyed before Finish() is called.
        scope.Start();
        {
            Project doc;
            QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"QrCode\" W=\"30\" H=\"30\" "
                                                   "Content=\"kerf &amp; werks 42\" ErrorCorrection=\"3\">"
                                                   "<XForm>1 0 0 1 50 50</XForm></Shape>")));
            auto* code = dynamic_cast<BarCodeShape*>(doc.FirstShape());
            QVERIFY(code);
            // The old attribute's level 3 arrives as option value 4.
            QCOMPARE(code->Option_1, 4);
            PathShape* outline = code->GetPath();
            QVERIFY(code->errorText.isEmpty());
            QTemporaryDir dir;
            const QString file = SaveImage(dir, RasteriseOutline(outline, 10.0f, 5.0f), "loaded.png");
            // The XML entity in the record is decoded on loading, so the symbol carries a plain
            // ampersand.
            QCOMPARE(Run("zbarimg", {"--quiet", file}), QStringLiteral("QR-Code:kerf & werks 42"));
        }
        QVERIFY(scope.Finish());
    }

    void eanReadsBackWithCheckDigit()
    {
        // Twelve digits go in and the thirteenth is computed. Weighting them 1 and 3 in turn gives
        // 17 + 3 * 22 = 83, and 7 brings that to the next multiple of ten.
        auto code = Code(13, "590123412345", 40.0f);
        PathShape* outline = code->GetPath();
        QVERIFY2(code->errorText.isEmpty(), qPrintable(code->errorText));
        QTemporaryDir dir;
        const QString file = SaveImage(dir, RasteriseOutline(outline, 10.0f, 6.0f), "ean.png");
        QCOMPARE(Run("zbarimg", {"--quiet", file}), QStringLiteral("EAN-13:5901234123457"));
    }

    void dataMatrixReadsBack()
    {
        auto code = std::make_unique<BarCodeShape>();
        // Set before the type on purpose: choosing the type must replace this 5 with the default
        // 0.
        code->Option_1 = 5;
        code->SetBarCodeType(71);
        QCOMPARE(code->Option_1, 0);
        QCOMPARE(code->Option_2, 0);
        QCOMPARE(code->Option_3, 100);
        code->Content = "Kerfwerks 42";
        code->SetSize(Point2(20, 20));
        PathShape* outline = code->GetPath();
        QVERIFY(code->errorText.isEmpty());
        QCOMPARE(code->halfHeight, code->halfWidth); // forced square
        QTemporaryDir dir;
        const QString file = SaveImage(dir, RasteriseOutline(outline, 10.0f, 4.0f), "dm.png");
        // Unlike zbarimg, dmtxread prints the content with no symbology name in front.
        QCOMPARE(Run("dmtxread", {file}), QStringLiteral("Kerfwerks 42"));
    }

    void typeSetsOptionDefaults_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("options");
        QTest::newRow("QR") << 58 << QList<int>{1, 0, 0};
        QTest::newRow("EAN") << 13 << QList<int>{0, 7, 0};
        QTest::newRow("UPC A") << 34 << QList<int>{0, 9, 0};
        QTest::newRow("PDF417") << 55 << QList<int>{0, 0, 0};
        QTest::newRow("Code 128") << 20 << QList<int>{0, 0, 0};
    }
    void typeSetsOptionDefaults()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, options);
        BarCodeShape code;
        // 33 is no default in the rows above, so an option the type failed to set would show up.
        code.Option_1 = code.Option_2 = code.Option_3 = 33;
        code.SetBarCodeType(type);
        QCOMPARE((QList<int>{code.Option_1, code.Option_2, code.Option_3}), options);
        // Changing the type must mark the outline stale, or the next GetPath() could return the
        // old symbol.
        QVERIFY(code.TestDirty(Shape::OutlineStale));
        // A type outside the table keeps the options as they are.
        code.SetBarCodeType(4000);
        QCOMPARE((QList<int>{code.Option_1, code.Option_2, code.Option_3}), options);
    }

    void typeTable()
    {
        const auto& table = BarCodeTypes();
        // 24 symbologies and the five markers this platform's OpenCV has.
        QCOMPARE(table.size(), 29);
        QCOMPARE(BarCodeTypeOrder().size(), 29);
        QCOMPARE(BarCodeTypeOrder().first(), 2);
        QCOMPARE(BarCodeTypeOrder().last(), 262);
        QCOMPARE(table.value(259).name, QStringLiteral("AprilTag 36h11"));
        QCOMPARE(table.value(259).markerDictionary, 20);
        QCOMPARE(table.value(262).markerDictionary, 15);
        // The first value listed, 7, is also the default that typeSetsOptionDefaults() expects for
        // this type.
        QCOMPARE(table.value(13).options[1].values, (QList<qint32>{7, 8, 9, 10, 11, 12}));
        QCOMPARE(table.value(55).options[0].names, QStringList{"Auto"});
        QCOMPARE(table.value(71).options[2].kind, qint32(BarCodeOption::Kind_Switch));
        QVERIFY(table.value(58).gs1Capable);
        QVERIFY(!table.value(37).textOption);
        QVERIFY(!table.contains(260));
        // Looking up a type that is not in the table yields a neutral row, with no marker
        // dictionary and its first option disabled, where contains() says false.
        QCOMPARE(FindBarCodeType(260).markerDictionary, -1);
        QVERIFY(!FindBarCodeType(260).options[0].enabled);
        // Both ends belong to the range, and the optional extra value goes in front. A range whose
        // start lies past its end is empty.
        QCOMPARE(MakeIntRange(3, 5, true, 0), (QList<qint32>{0, 3, 4, 5}));
        QVERIFY(MakeIntRange(5, 3).isEmpty());
    }

    void markerReadsBack()
    {
        auto code = Code(259, "5", 40.0f);
        const QByteArray svg = code->BuildSymbolSvg("5");
        QVERIFY(code->errorText.isEmpty());
        // Six data cells plus a border cell on each side make 8 cells, at 10 units each.
        QVERIFY(svg.contains("width=\"80\" height=\"80\""));

        // The SVG itself, rendered by an SVG renderer.
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The marker fills 240 of the 400 pixels, 30 to a cell, and leaves 80 white pixels on
            // every side so that its black border stands out.
            renderer.render(&painter, QRectF(80, 80, 240, 240));
        }
        QTemporaryDir dir;
        const QString script = dir.filePath("detect.py");
        QFile out(script);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(DetectScript);
        // Closing flushes the script to disk before Python opens it.
        out.close();
        QCOMPARE(Run("python3", {script, SaveImage(dir, image, "svg.png")}), QStringLiteral("5"));

        // And the outline the shape cuts.
        PathShape* outline = code->GetPath();
        // This checks the path from SVG to outline as well. The detector accepts a marker in any
        // quarter turn but not a mirrored one, so a flipped axis would fail here.
        const QString fromOutline = SaveImage(dir, RasteriseOutline(outline, 10.0f, 8.0f), "outline.png");
        QCOMPARE(Run("python3", {script, fromOutline}), QStringLiteral("5"));
    }

    void markerRectanglesCoverTheTurnedCells()
    {
        // Runs that repeat over rows merge, and together the rectangles
        // cover exactly the black cells, turned by half a turn.
        BarCodeShape code;
        const BarCodeSettings row = FindBarCodeType(259);
        const QByteArray svg = code.BuildMarkerSvg(row, "17", 1);
        cv::Mat marker;
        // Drawn 8 pixels wide with a border of one cell, the marker has exactly one pixel per
        // cell, so pixels and cells can be compared index by index.
        cv::aruco::getPredefinedDictionary(cv::aruco::DICT_APRILTAG_36h11)->drawMarker(17, 8, marker, 1);
        const QList<QList<bool>> cells = CoveredCells(svg, 8);
        int black = 0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
            {
                const bool isBlack = marker.at<uchar>(i, j) == 0;
                black += isBlack ? 1 : 0;
                // A half turn swaps both axes: the cell at row 0, column 0 is found at row 7,
                // column 7.
                QCOMPARE(cells[7 - i][7 - j], isBlack);
            }
        // Each rectangle closes with one Z. One rectangle per black cell would make the two counts
        // equal, so fewer rectangles means that runs were merged.
        const qsizetype rects = svg.count("Z");
        QVERIFY(rects > 0 && rects < black);
    }

    void markerErrors_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a number") << 259 << QByteArray("x") << "Invalid Number";
        QTest::newRow("empty") << 259 << QByteArray() << "Invalid Number";
        QTest::newRow("past the dictionary") << 256 << QByteArray("999") << "Invalid Tag ID";
        // -1 parses as a number, so it fails on the range of ids and not as an invalid number.
        QTest::newRow("negative") << 262 << QByteArray("-1") << "Invalid Tag ID";
    }
    void markerErrors()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        auto code = Code(type, content, 12.0f);
        PathShape* outline = code->GetPath();
        QCOMPARE(code->errorText, error);
        // The error cross still takes the size of the shape, 12 mm across, so a failed code
        // remains visible in place.
        QVERIFY(IsCross(outline, 6.0f));
    }

    void encodingErrorGivesCross()
    {
        // Twenty digits are more than an EAN-13 symbol can hold, so the encoder refuses them.
        auto code = Code(13, "59012341234567890123", 20.0f);
        PathShape* outline = code->GetPath();
        QVERIFY(!code->errorText.isEmpty());
        // The library's number is not part of the text.
        QVERIFY2(!code->errorText.contains(QRegularExpression("^(Error|Warning)? ?[0-9]+:")),
                 qPrintable(code->errorText));
        QVERIFY(IsCross(outline, 10.0f));
        // The cross is square, so the height is set on failure too.
        QCOMPARE(code->halfHeight, 10.0f);
        // The error stays until someone clears it.
        code->Content = "590123412345";
        // Content is a plain field; the shape learns of a change through this call. The digits are
        // valid now, and the old error must still survive the rebuild.
        code->InvalidateContent();
        code->GetPath();
        QVERIFY(!code->errorText.isEmpty());
    }

    void zeroWidthStaysFinite_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("QR") << 58 << QByteArray("HELLO");
        QTest::newRow("failing EAN") << 13 << QByteArray("no digits");
        QTest::newRow("failing marker") << 259 << QByteArray("x");
    }
    void zeroWidthStaysFinite()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, content);
        // Width 0 is tried with a good symbol and with both kinds of failure, since the cross is
        // scaled to the shape as well.
        auto code = Code(type, content, 0.0f);
        PathShape* outline = code->GetPath();
        QVERIFY(AllFinite(outline));
        QVERIFY(std::isfinite(code->halfHeight));
        QVERIFY(std::isfinite(code->GetBounds().width));
    }

    void sizeFollowsSymbol()
    {
        auto code = Code(58, "HELLO");
        code->SetSize(Point2(40, 10));
        // Before the outline is built the size is simply the one given: 40 by 10 mm gives halves
        // of 20 and 5.
        QCOMPARE(code->halfWidth, 20.0f);
        QCOMPARE(code->halfHeight, 5.0f);
        const Rect2 box = code->GetPath()->GetBounds();
        // Building the outline keeps the width and derives the height from the square symbol, so 5
        // becomes 20.
        QCOMPARE(code->halfHeight, 20.0f);
        QVERIFY(std::fabs(box.width - 40.0f) < 1e-3f && std::fabs(box.height - 40.0f) < 1e-3f);
        QCOMPARE(code->bounds, box);

        // The outline follows the shape when it moves.
        code->SetTransform(XForm::FromTranslation(Point2(100, 0)));
        // The symbol is 40 mm wide and has moved by 100 mm, so an outline left at the old place
        // would not be near this point.
        QVERIFY(code->HitTest(Point2(100, 0), 20.0f, nullptr, false));
    }

    void emptyContentEncodesSpace()
    {
        auto code = Code(58, "");
        // Empty content is an error for a marker, which needs a number, but not here: the count
        // rules out the two strokes of the cross.
        QVERIFY(code->GetPath()->PrimCount() > 20);
        QVERIFY(code->errorText.isEmpty());
        QCOMPARE(code->halfHeight, code->halfWidth);
    }

    void humanReadableTextJoinsOutline()
    {
        auto withText = Code(20, "KERF-123", 40.0f);
        auto withoutText = Code(20, "KERF-123", 40.0f);
        withoutText->ShowText = false;
        const QByteArray svg = withText->BuildSymbolSvg("KERF-123");
        QVERIFY(svg.contains("<text "));
        QVERIFY(svg.contains("font-family=\"Arial, sans-serif\""));
        QVERIFY(!withoutText->BuildSymbolSvg("KERF-123").contains("<text "));
        // The heights compared below are known once each outline has been built.
        withText->GetPath();
        withoutText->GetPath();
        QVERIFY(withText->GetPath()->PrimCount() > withoutText->GetPath()->PrimCount());
        // Same width: the text adds height below the bars.
        QVERIFY(withText->halfHeight > withoutText->halfHeight);
    }

    void variableContent_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Record 10 plus the offset 2.
        QTest::newRow("serial") << 3 << QByteArray("'SN-'0dddd") << "SN-0012";
        // Record 10 plus offset 2 selects row 12, the last of the 13 rows, and %0 and %1 pick its
        // first and second column.
        QTest::newRow("csv") << 2 << QByteArray("%1/%0") << "B12/A12";
        // With the rows cut down to 5, row 12 does not exist and its placeholder becomes empty
        // text.
        QTest::newRow("csv past the end") << 2 << QByteArray("x%0") << "x";
        QTest::newRow("date") << 1 << QByteArray("yyyy") << QDate::currentDate().toString("yyyy");
        QTest::newRow("normal") << 0 << QByteArray("0ddd") << "0ddd";
    }
    void variableContent()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        VariableTextSettings& vt = GetVariableTextSettings();
        // The settings are global, so a full copy is kept for the tests that follow.
        const VariableTextSettings saved = vt;
        vt.Current = 10;
        vt.rows.clear();
        for (int r = 0; r < 13; ++r)
            vt.rows.append(QStringList{QString("A%1").arg(r), QString("B%1").arg(r)});
        if (QByteArray(QTest::currentDataTag()) == "csv past the end")
            vt.rows.resize(5);
        BarCodeShape code;
        code.Content = content;
        code.VariableOffset = 2;
        code.SetVariableTextEval(mode);
        // Bar codes evaluate whether or not the job output switch is on.
        const QByteArray evaluated = code.GetEvaluatedContent();
        // Restored ahead of the comparison, because a failing QCOMPARE returns from the function
        // at once.
        vt = saved;
        QCOMPARE(QString::fromUtf8(evaluated), expected);
    }

    void serialNumberReadsBack()
    {
        VariableTextSettings& vt = GetVariableTextSettings();
        const qint32 saved = vt.Current;
        // 41 plus the offset 1 gives 42, and the four d's with the leading zero pad it to 0042.
        vt.Current = 41;
        auto code = Code(58, "'SN-'0dddd");
        code->VariableOffset = 1;
        code->SetVariableTextEval(3);
        PathShape* outline = code->GetPath();
        // The number is already in the outline, so the counter can go back before the first check
        // that could fail.
        vt.Current = saved;
        QTemporaryDir dir;
        const QString file = SaveImage(dir, RasteriseOutline(outline, 10.0f, 5.0f), "serial.png");
        QCOMPARE(Run("zbarimg", {"--quiet", file}), QStringLiteral("QR-Code:SN-0042"));
    }

    void controlCharacters_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("expected");
        // The literal is split because B is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        QTest::newRow("group separator") << QByteArray("A<GS>B") << 0
                                         << QByteArray("A\x1d"
                                                       "B");
        QTest::newRow("GS1 keeps text") << QByteArray("A<GS>B") << 2 << QByteArray("A<GS>B");
        QTest::newRow("unknown name") << QByteArray("<XY>1") << 0 << QByteArray("<XY>1");
        // The second bracket does not start a new name, so the valid name behind it is left alone
        // as well.
        QTest::newRow("shared buffer") << QByteArray("<<GS>") << 0 << QByteArray("<<GS>");
        QTest::newRow("long run") << QByteArray("<ABCDEFG>") << 0 << QByteArray("<ABCDEFG>");
        QTest::newRow("open end") << QByteArray("x<CR") << 0 << QByteArray("x<CR");
        QTest::newRow("two names") << QByteArray("<CR><LF>") << 0 << QByteArray("\r\n");
        // The length is spelled out because the constructor would otherwise stop at the zero byte.
        QTest::newRow("null") << QByteArray("a<NUL>b") << 0 << QByteArray("a\0b", 3);
    }
    void controlCharacters()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QByteArray, expected);
        BarCodeShape code;
        code.Content = content;
        code.InputMode = mode;
        code.ProcessControlChars = true;
        QCOMPARE(code.GetEvaluatedContent(), expected);
        code.ProcessControlChars = false;
        QCOMPARE(code.GetEvaluatedContent(), content);
        QCOMPARE(code.controlNames.size(), 32);
    }

    void cloneIsIndependent()
    {
        auto code = Code(58, "ONE");
        code->Option_1 = 3;
        code->VariableOffset = 4;
        code->ShowText = false;
        // Building the outline first means that the original holds one when cloned, which a
        // shallow copy would share.
        code->GetPath();
        std::unique_ptr<Shape> copy(code->Clone());
        auto* clone = static_cast<BarCodeShape*>(copy.get());
        QCOMPARE(clone->Content, QByteArray("ONE"));
        QCOMPARE(clone->Option_1, 3);
        QCOMPARE(clone->VariableOffset, 4);
        QVERIFY(!clone->ShowText);
        QVERIFY(clone->GetPath() != code->GetPath());
        const qsizetype prims = clone->GetPath()->PrimCount();
        code->Content = "A MUCH LONGER CONTENT THAT NEEDS A LARGER SYMBOL";
        code->InvalidateContent();
        // The longer text needs a larger symbol, so the original changes its count while the clone
        // keeps its own.
        QVERIFY(code->GetPath()->PrimCount() != prims);
        QCOMPARE(clone->GetPath()->PrimCount(), prims);
    }

    void copiesAdvanceTheirOffset()
    {
        auto* inner = new BarCodeShape;
        inner->VariableOffset = 2;
        inner->SetVariableTextEval(3);
        GroupShape group;
        group.AddChild(inner, true);
        BarCodeShape loose;
        ShapeCloner cloner;
        cloner.CloneShapes({&group, &loose}, 5);
        auto* groupCopy = static_cast<GroupShape*>(cloner.clones[0]);
        // The step of 5 is added to each copy's own offset, 2 + 5 = 7 inside the group and 0 + 5 =
        // 5 for the loose code, and the originals keep theirs.
        QCOMPARE(static_cast<BarCodeShape*>(groupCopy->FirstChild())->VariableOffset, 7);
        QCOMPARE(static_cast<BarCodeShape*>(cloner.clones[1])->VariableOffset, 5);
        QCOMPARE(inner->VariableOffset, 2);
        QCOMPARE(groupCopy->FirstChild()->VariableTextMode(), 3);
        // The cloner leaves the copies to its caller.
        qDeleteAll(cloner.clones);
    }

    void withoutReaderTheOutlineIsTheCross()
    {
        const BarCodeSvgImporter reader = GetBarCodeSvgImporter();
        SetBarCodeSvgImporter(nullptr);
        MessageCapture capture(true);
        auto code = Code(58, "HELLO", 10.0f);
        // The result is kept in a variable because a failing QVERIFY here would leave before the
        // reader is restored, and later tests would see crosses.
        const bool cross = IsCross(code->GetPath(), 5.0f);
        SetBarCodeSvgImporter(reader);
        QVERIFY(cross);
        QVERIFY(capture.DebugTexts().contains("Error loading generated barcode SVG"));
    }

    void noSnapPointsAndNoTabs()
    {
        auto code = Code(58, "HELLO", 10.0f);
        SnapList snaps;
        code->CollectSnapPoints(Point2(0, 0), 100.0f, snaps, 0);
        QVERIFY(snaps.isEmpty());
        QVERIFY(!code->CanHaveTabs());
        QVERIFY(code->IsFillable());
        PropertyInfo info;
        // The return value tells whether the shape offers a property under that number.
        QVERIFY(!code->GetPropertyInfo(3, info));
        QVERIFY(code->GetPropertyInfo(1, info));
    }
};

QTEST_MAIN(TestBarCodeShape)
#include "tst_barcodeshape.moc"
