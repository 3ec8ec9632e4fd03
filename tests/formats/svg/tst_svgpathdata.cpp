/*
 * Checks how SVG transform lists, path data and whole documents are turned into shapes. The first
 * tests call the static parsers of SVGTranslator directly; the later ones import small documents
 * and compare the PathShapes that come out, with vertices written as text in the SVG's own y-down
 * units. The tests about threads read the same bytes twice, with a thread count of 0 and of 3,
 * keep the two results in a pair of lists and require them to be equal. Expected values that do
 * not depend on that comparison are checked beside it, so that two equally wrong reads do not
 * pass.
 */
#include "CoreGui/document/PathShape.h"
#include "formats/svg/SVGTranslator.h"
#include "formats/svg/SvgDocument.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"
#include "support/ThreadRefusal.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Joins the tokens with "|" so that a row can state the exact splitting as one string. The tokens
// are QStringViews, which own no characters, so they are copied into QStrings while the text is
// still alive.
QString TokenText(const QString& text)
{
    QList<QStringView> tokens;
    SVGTranslator::TokenizePathData(text, tokens);
    QStringList parts;
    for (QStringView t : tokens)
        parts.append(t.toString());
    return parts.join(u'|');
}

// The paths of one path element in a 1 mm per unit document.
std::unique_ptr<Shape> ReadPath(const QByteArray& d)
{
    return ImportSvg(MmSvg("<path stroke=\"red\" d=\"" + d + "\"/>"));
}

// Vertices of a path in world millimetres with y turned back down, so that
// they read like the SVG's user coordinates.
QString UserVertices(PathShape* path)
{
    QStringList out;
    const XForm w = path->GetWorldTransform();
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const Point2 p = w.Map(path->Vertex(i).Pos());
        // Adding 0.0 turns a negative zero into plain zero: negating y = 0 gives -0.0, which could
        // print as "-0" and fail against "0". Four significant digits hide float rounding yet
        // still show 0.0005 and 0.01.
        out.append(QStringLiteral("%1,%2").arg(double(p.x), 0, 'g', 4).arg(double(-p.y) + 0.0, 0, 'g', 4));
    }
    return out.join(u' ');
}

// Largest distance from the circle (centre, r) over dense samples of every
// cubic of the path.
double LargestRadialError(PathShape* path, const Point2& centre, double r)
{
    double worst = 0.0;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        Point2 c[4];
        // A primitive that is no cubic gives an error far beyond every tolerance in the rows, so
        // an arc read as a straight line fails instead of being skipped.
        if (!path->GetPrimBezier(i, c))
            return 1e9;
        // 201 samples per cubic, both ends included, each evaluated with the Bernstein weights of
        // its four control points. An empty path would return 0 and look perfect, so the caller
        // checks the number of primitives first.
        for (int k = 0; k <= 200; ++k)
        {
            const double t = k / 200.0, u = 1.0 - t;
            const double x = u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x;
            const double y = u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y;
            worst = std::max(worst, std::fabs(std::hypot(x - centre.x, y - centre.y) - r));
        }
    }
    return worst;
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot whose name ends in _data supplies
// the rows for the slot named without that ending. QVERIFY and QCOMPARE return from the slot on
// failure, so whatever must be undone has to be undone before them or by a destructor.
class TestSvgPathData : public QObject
{
    Q_OBJECT

private slots:
    // Each row maps one point through a transform list. The points are chosen so that a wrong
    // order or a wrongly kept entry lands somewhere else.
    void transforms_data()
    {
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("mapped");
        QTest::newRow("empty") << "" << QPointF(3, 4) << QPointF(3, 4);
        QTest::newRow("translate one number") << "translate(10)" << QPointF(1, 2) << QPointF(11, 2);
        QTest::newRow("translate two") << "translate(10, -5)" << QPointF(1, 2) << QPointF(11, -3);
        QTest::newRow("scale one number") << "scale(2)" << QPointF(1, 3) << QPointF(2, 6);
        QTest::newRow("scale two") << "scale(2 -1)" << QPointF(1, 3) << QPointF(2, -3);
        // Relative to the centre the point is (10,0); a quarter turn with y down makes it (0,10),
        // and adding the centre back gives (10,20).
        QTest::newRow("rotate about a centre") << "rotate(90 10 10)" << QPointF(20, 10) << QPointF(10, 20);
        QTest::newRow("rotate about the origin") << "rotate(90)" << QPointF(1, 0) << QPointF(0, 1);
        // The rightmost entry acts on the point first: (1,1) is scaled to (2,2) and then moved to
        // (12,2). The other order would give (22,2).
        QTest::newRow("translate then scale: the scale first")
            << "translate(10,0) scale(2)" << QPointF(1, 1) << QPointF(12, 2);
        // The origin moves to (5,0), and the matrix then sends it to (0,5). Applied the other way
        // round, the origin would stay put under the matrix and end at (5,0).
        QTest::newRow("matrix then translate: the translation first")
            << "matrix(0 1 -1 0 0 0) translate(5 0)" << QPointF(0, 0) << QPointF(0, 5);
        // The six numbers fill the matrix by columns: x = 1*1 + 3*1 + 5 = 9 and y = 2*1 + 4*1 + 6
        // = 12.
        QTest::newRow("matrix") << "matrix(1,2,3,4,5,6)" << QPointF(1, 1) << QPointF(9, 12);
        QTest::newRow("skewX ends the reading") << "skewX(30)" << QPointF(1, 1) << QPointF(1, 1);
        QTest::newRow("kept up to an unknown entry") << "translate(1) skewY(3) scale(9)" << QPointF(0, 0)
                                                     << QPointF(1, 0);
        // The rotation about the origin still counts, but the reading stops there: with the
        // translation applied as well, (1,0) would become (101,0) and end at (0,101).
        QTest::newRow("rotate with two numbers stops at the second")
            << "rotate(90 5) translate(100)" << QPointF(1, 0) << QPointF(0, 1);
        // An incomplete matrix must not be applied in part; taking the first four numbers alone
        // would already give (2,2).
        QTest::newRow("matrix with five numbers changes nothing") << "matrix(2 0 0 2 1)" << QPointF(1, 1)
                                                                  << QPointF(1, 1);
        // An entry with empty brackets is passed over without ending the list, unlike an unknown
        // keyword, so the translation behind it still applies.
        QTest::newRow("keyword without numbers") << "scale() translate(3)" << QPointF(0, 0) << QPointF(3, 0);
    }
    void transforms()
    {
        QFETCH(QString, transform);
        QFETCH(QPointF, point);
        QFETCH(QPointF, mapped);
        const Point2 p = SVGTranslator::ParseTransform(transform).Map(Point2(point));
        // The tolerance absorbs float rounding, since the sine and cosine of a quarter turn need
        // not come out as exactly 1 and 0.
        QVERIFY2(Near(p.x, float(mapped.x()), 1e-4f) && Near(p.y, float(mapped.y()), 1e-4f),
                 qPrintable(PointText(p)));
    }

    // In the mapped points a skew looks the same as an empty transform, so the debug message is
    // what shows that an entry was not understood. The capture has to exist before the parse to
    // receive it.
    void unknownTransformIsLogged()
    {
        MessageCapture capture(true);
        SVGTranslator::ParseTransform(QStringLiteral("skewX(30)"));
        QVERIFY(capture.DebugTexts().join(u'\n').contains("Unknown transform type: skewX"));
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tokens");
        // A sign starts a new number, and so does a second dot: "-20.5.5" can only be -20.5
        // followed by .5.
        QTest::newRow("packed signs and dots") << "M10-20.5.5" << "M|10|-20.5|.5";
        // A sign directly after the exponent letter belongs to the number, as in 2E+3, while the
        // next sign starts a new one.
        QTest::newRow("exponents") << "L1e-5,2E+3-4" << "L|1e-5|2E+3|-4";
        QTest::newRow("letters end numbers") << "m1 2l3 4z" << "m|1|2|l|3|4|z";
        // The tokenizer knows nothing of arc flags and leaves "00" as one token. Taking it apart
        // is left to the reading of the arc command, which the flag rows of outlines_data cover.
        QTest::newRow("flags without separators") << "a1 1 0 00 10 10" << "a|1|1|0|00|10|10";
        QTest::newRow("unknown characters separate") << "M1;2#3" << "M|1|2|3";
        // The whole word goes, brackets included, and leaves no empty token behind, so the numbers
        // after it keep their places.
        QTest::newRow("nan(ind) dropped") << "M1 nan(ind),2 3" << "M|1|2|3";
        QTest::newRow("points list") << " 0,0 10,0\n10 10 " << "0|0|10|0|10|10";
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QString, tokens);
        QCOMPARE(TokenText(text), tokens);
    }

    // One path element with two subpaths gives two path shapes under one parent. The vertices of
    // the second show that it keeps its absolute position and that Z adds no repeated start point.
    void subpathsBecomeSiblings()
    {
        AppPrefsScope prefs;
        auto shape = ReadPath("M0 0 H30 V30 H0 Z M10 10 H20 V20 H10 Z");
        const QList<PathShape*> paths = LeavesOf<PathShape>(shape.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths.at(0)->parent, paths.at(1)->parent);
        QCOMPARE(UserVertices(paths.at(1)), QStringLiteral("10,10 20,10 20,20 10,20"));
    }

    // These rows serve both outlines and outlinesSplitAhead. A " / " in the vertices separates the
    // shapes of several subpaths, prims counts over all of them, and closed speaks of the last
    // one.
    void outlines_data()
    {
        QTest::addColumn<QByteArray>("d");
        QTest::addColumn<QString>("vertices"); // in user units, y down
        QTest::addColumn<int>("prims");
        QTest::addColumn<bool>("closed");
        QTest::newRow("square with Z: four closed lines") << QByteArray("M 0 0 L 10 0 L 10 10 L 0 10 Z")
                                                         << "0,0 10,0 10,10 0,10" << 4 << true;
        // The last point falls on the first and is not stored again: four vertices and four lines,
        // the fourth running back to vertex 0, just as with Z.
        QTest::newRow("ending on the start closes without Z")
            << QByteArray("M 0 0 L 10 0 L 10 10 L 0 10 L 0 0") << "0,0 10,0 10,10 0,10" << 4 << true;
        // The near point is merged into the start: three vertices remain, and the third line ends
        // on the first of them.
        QTest::newRow("ending 0.0005 from the start closes")
            << QByteArray("M 0 0 L 10 0 L 10 10 L 0.0005 0") << "0,0 10,0 10,10" << 3 << true;
        // Too far from the start to be merged, so the point stays as a fourth vertex and three
        // lines leave the path open. With the row above, this brackets the closing distance
        // between 0.0005 and 0.01.
        QTest::newRow("ending 0.01 from the start stays open")
            << QByteArray("M 0 0 L 10 0 L 10 10 L 0.01 0") << "0,0 10,0 10,10 0.01,0" << 3 << false;
        // The second pair after l repeats the command and is relative to the point just reached:
        // (5,5), (10,5), (10,10).
        QTest::newRow("relative lines") << QByteArray("m5 5 l5 0 0 5") << "5,5 10,5 10,10" << 2 << false;
        QTest::newRow("H and V relative") << QByteArray("M1 1 h4 v4 H0 V2") << "1,1 5,1 5,5 0,5 0,2" << 4
                                          << false;
        QTest::newRow("an H as the last token adds nothing") << QByteArray("M0 0 L5 0 H") << "0,0 5,0" << 1
                                                              << false;
        // A line of no length would add a vertex and a primitive without extent; the repeated
        // (5,0) leaves two lines.
        QTest::newRow("a repeated point is dropped") << QByteArray("M0 0 L5 0 L5 0 L5 5") << "0,0 5,0 5,5" << 2
                                                     << false;
        QTest::newRow("no move-to: nothing") << QByteArray("L5 0 L5 5") << "" << 0 << false;
        // Z moves the current point back to (0,0), and the line after it opens a second shape from
        // there. Three lines and one make four, and closed is false because the last shape is the
        // open one.
        QTest::newRow("drawing after Z starts at the subpath start")
            << QByteArray("M0 0 L10 0 L10 10 Z L0 10") << "0,0 10,0 10,10 / 0,0 0,10" << 4 << false;
        // After the bare M there is no current point, so the L behind it has nothing to start from
        // and draws nothing.
        QTest::newRow("move without a point ends the subpath")
            << QByteArray("M0 0 L5 0 M L9 9") << "0,0 5,0" << 1 << false;
        QTest::newRow("arc with radius 0 is a line") << QByteArray("M0 0 A0 5 0 0 1 10 0") << "0,0 10,0" << 1
                                                     << false;
        // Start and end are the same point, which fixes no circle, so the arc is dropped rather
        // than drawn as a full turn.
        QTest::newRow("arc to its own start adds nothing") << QByteArray("M0 0 L5 0 A5 5 0 0 1 5 0")
                                                           << "0,0 5,0" << 1 << false;
        // The flags are single characters: "0010" is 0, 0 and then 10.
        QTest::newRow("flags without separators")
            << QByteArray("M0 0 a5 5 0 0010 0") << "0,0 5,5 10,0" << 2 << false;
        // "01" is large-arc 0 and sweep 1. The half circle passes (5,-5), where sweep 0 in the row
        // above passes (5,5); the middle vertex is where its two quarter pieces meet.
        QTest::newRow("flags packed with spaces after")
            << QByteArray("M0 0 a5 5 0 01 10 0") << "0,0 5,-5 10,0" << 2 << false;
        // All four control points coincide. The cubic vanishes, but the current point stays at
        // (3,3) for the line that follows.
        QTest::newRow("cubic of one point adds nothing") << QByteArray("M3 3 C3 3 3 3 3 3 L4 3") << "3,3 4,3"
                                                         << 1 << false;
    }
    void outlines()
    {
        QFETCH(QByteArray, d);
        QFETCH(QString, vertices);
        QFETCH(int, prims);
        QFETCH(bool, closed);
        AppPrefsScope prefs;
        auto shape = ReadPath(d);
        const QList<PathShape*> paths = LeavesOf<PathShape>(shape.get(), ShapeType_Path);
        if (prims == 0)
        {
            QVERIFY(paths.isEmpty());
            return;
        }
        // Several subpaths are several shapes: "/" between them.
        QStringList texts;
        int primCount = 0;
        for (PathShape* path : paths)
        {
            texts.append(UserVertices(path));
            primCount += int(path->PrimCount());
            // A closing primitive ends on an existing vertex, so no index may reach VertexCount;
            // the texts compared below would not reveal a stray index.
            for (qsizetype i = 0; i < path->PrimCount(); ++i)
                QVERIFY(path->Prim(i).start < path->VertexCount() && path->Prim(i).end < path->VertexCount());
        }
        QCOMPARE(texts.join(QStringLiteral(" / ")), vertices);
        QCOMPARE(primCount, prims);
        QCOMPARE(paths.last()->IsClosed(), closed);
    }

    // The same data split on worker threads ahead of the walk (each copy by
    // whichever thread got there first) reads exactly as by the reader alone.
    void outlinesSplitAhead_data() { outlines_data(); }
    void outlinesSplitAhead()
    {
        QFETCH(QByteArray, d);
        QFETCH(QString, vertices);
        QFETCH(int, prims);
        AppPrefsScope prefs;
        constexpr int copies = 600;
        QByteArray body;
        for (int i = 0; i < copies; ++i)
            body += "<path stroke=\"red\" d=\"" + d + "\"/>";
        const QByteArray svg = MmSvg(body);
        QStringList read[2];
        // The read with 0 threads fills read[0] and serves as the reference; the one with 3 fills
        // read[1].
        for (const int threads : {0, 3})
        {
            SVGTranslator reader;
            reader.quiet = true;
            reader.pathDataThreads = threads;
            std::unique_ptr<Shape> shape(reader.Import(svg.constData(), svg.size()));
            if (prims == 0)
            {
                QVERIFY(!shape || LeavesOf<PathShape>(shape.get(), ShapeType_Path).isEmpty());
                continue;
            }
            QVERIFY(shape);
            for (PathShape* path : LeavesOf<PathShape>(shape.get(), ShapeType_Path))
            {
                QStringList prim;
                for (qsizetype i = 0; i < path->PrimCount(); ++i)
                    prim.append(QStringLiteral("%1:%2-%3")
                                    .arg(path->Prim(i).type)
                                    .arg(path->Prim(i).start)
                                    .arg(path->Prim(i).end));
                // Types and vertex indices are recorded beside the coordinates, so two paths with
                // the same points but joined differently do not compare equal.
                read[threads ? 1 : 0].append(UserVertices(path) + u'|' + prim.join(u' '));
            }
        }
        QCOMPARE(read[1], read[0]);
        if (prims == 0)
            return;
        // The copies are alike, so each must give the same number of paths: "M0 0 L10 0 L10 10 Z
        // L0 10" gives two, 1200 in all. A path lost from one copy breaks the division.
        QCOMPARE(read[0].size() % copies, 0);
        // Ties the comparison to the expected outline of the first subpath. The "|" at the end
        // keeps a longer list from passing: "0,0 5,0 5,5" also begins with "0,0 5,0".
        QVERIFY(read[0].first().startsWith(vertices.section(QStringLiteral(" / "), 0, 0) + u'|'));
    }

    // Paths below groups, viewports and definitions, drawn ahead of the walk
    // where their transform is plain from the groups: the same shapes, in
    // the same order, under the same colours and within the same shape
    // limit as drawn by the reader alone.
    void documentsReadAhead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("first"); // user vertices of the first path
        QTest::addColumn<qint64>("maxShapes");
        QTest::addColumn<int>("paths");       // all of them; -1 when not counted
        QTest::addColumn<bool>("inOneGroup"); // the copies together in one group
        // The path's own rotation comes first: (1,0) becomes (0,1), the scale makes it (0,2) and
        // the translation (5,7).
        QTest::newRow("group transforms after the path's own")
            << QByteArray(
                   "<g transform=\"translate(5 5) scale(2)\"><path stroke=\"red\" transform=\"rotate(90)\" "
                   "d=\"M1 0 L2 0\"/></g>")
            << "5,7 5,9" << qint64(2000000) << 600 << false;
        QTest::newRow("an unknown transform entry keeps what came before")
            << QByteArray(
                   "<g transform=\"translate(3) skewX(30)\"><path stroke=\"red\" d=\"M0 0 L1 0\"/></g>")
            << "3,0 4,0" << qint64(2000000) << 600 << false;
        // The viewport is 20 wide and shows 10 units, so it scales by 2 and then moves by 10:
        // (1,1) lands on (12,12) and (2,1) on (14,12).
        QTest::newRow("inside a nested viewport")
            << QByteArray("<svg x=\"10\" y=\"10\" width=\"20\" height=\"20\" viewBox=\"0 0 10 10\">"
                          "<path stroke=\"red\" d=\"M1 1 L2 1\"/></svg>")
            << "12,12 14,12" << qint64(2000000) << 600 << false;
        // "M5 5" and "M9 9" draw nothing and must give no shape. Two subpaths per copy are left,
        // so 600 copies make 1200 paths.
        QTest::newRow("subpaths, empty ones among them")
            << QByteArray("<path fill=\"#00f\" d=\"M0 0 L1 0 L1 1 Z M5 5 M6 6 L7 7 M9 9\"/>") << "0,0 1,0 1,1"
            << qint64(2000000) << 1200 << false;
        QTest::newRow("filled, unfilled and in several colours")
            << QByteArray(
                   "<path fill=\"none\" stroke=\"#0f0\" d=\"M0 0 L4 0\"/>"
                   "<path fill=\"#123456\" d=\"M0 0 L0 4 L4 4\"/><path fill=\"#abc\" d=\"M1 1 L2 2\"/>")
            << "0,0 4,0" << qint64(2000000) << 1800 << false;
        // The hidden path must not be counted, and its data, if split ahead, must not be handed to
        // the visible path after it.
        QTest::newRow("a hidden group")
            << QByteArray("<g style=\"display:none\"><path stroke=\"red\" d=\"M0 0 L9 9\"/></g>"
                          "<path stroke=\"red\" d=\"M1 1 L2 2\"/>")
            << "1,1 2,2" << qint64(2000000) << 600 << false;
        // The path is not drawn where it is defined, only where use places it, 5 to the right. The
        // id repeats in every copy, which does no harm here because the definitions are identical.
        QTest::newRow("a definition placed by use")
            << QByteArray("<defs><path id=\"p\" stroke=\"red\" d=\"M0 0 L3 0\"/></defs><use "
                          "xlink:href=\"#p\" x=\"5\"/>")
            << "5,0 8,0" << qint64(2000000) << 600 << false;
        QTest::newRow("paths in many groups")
            << QByteArray(
                   "<g><path stroke=\"red\" d=\"M0 0 L1 2\"/><path stroke=\"red\" d=\"M5 0 L6 2\"/></g>")
            << "0,0 1,2" << qint64(2000000) << 1200 << false;
        // What looks like a path inside a comment is no element. Were it counted when splitting
        // ahead, the data would slip out of step with the paths the walk meets.
        QTest::newRow("paths in comments")
            << QByteArray(
                   "<path stroke=\"red\" d=\"M0 0 L1 2\"/><!-- <path stroke=\"red\" d=\"M9 9 L8 8\"/>\n"
                   "<path stroke=\"red\" d=\"M7 7 L6 6\"/> -->")
            << "0,0 1,2" << qint64(2000000) << 600 << false;
        // The same trap in text: escaped markup and a CDATA section both hold something that reads
        // like a path, and neither may give a shape.
        QTest::newRow("paths in character data and CDATA")
            << QByteArray("<g>&lt;path d=\"M9 9 L8 8\"/&gt;<![CDATA[\n<path d=\"M7 7 L6 6\"/>]]>"
                          "<path stroke=\"red\" d=\"M0 0 L1 2\"/></g>")
            << "0,0 1,2" << qint64(2000000) << 600 << false;
        // Three subpaths per path do not divide 1000: 333 copies give 999 shapes, and the limit
        // falls after the first subpath of the next one. Both ways of reading must cut at that
        // same place.
        QTest::newRow("the shape limit reached inside a path")
            << QByteArray("<path stroke=\"red\" d=\"M0 0 L1 0 M2 0 L3 0 M4 0 L5 0\"/>") << "0,0 1,0"
            << qint64(1000) << 1000 << false;
        // The first path found is the polygon's, with its three points as vertices. The other
        // shapes are compared by their bounds, so the number of paths is left unchecked with -1.
        QTest::newRow("rectangles, circles and polygons first")
            << QByteArray(
                   "<rect stroke=\"red\" x=\"1\" y=\"1\" width=\"2\" height=\"3\"/>"
                   "<circle stroke=\"#00f\" cx=\"5\" cy=\"5\" r=\"1\"/>"
                   "<polygon stroke=\"red\" points=\"0,0 4,0 4,4\"/><path stroke=\"red\" d=\"M0 0 L1 2\"/>")
            << "0,0 4,0 4,4" << qint64(2000000) << -1 << false;
        // The scale on the path makes (1,1) into (2,2), and the shared group then moves it to
        // (4,5). Here the copies are siblings in one group instead of lying directly under the
        // root.
        QTest::newRow("one layer group around them all")
            << QByteArray("<path stroke=\"red\" transform=\"scale(2)\" d=\"M1 1 L2 1\"/>") << "4,5 6,5"
            << qint64(2000000) << 600 << true;
    }
    void documentsReadAhead()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, first);
        QFETCH(qint64, maxShapes);
        QFETCH(int, paths);
        QFETCH(bool, inOneGroup);
        AppPrefsScope prefs;
        constexpr int copies = 600;
        QByteArray all = inOneGroup ? "<g transform=\"translate(2 3)\">" : "";
        for (int i = 0; i < copies; ++i)
            all += body;
        if (inOneGroup)
            all += "</g>";
        const QByteArray svg = MmSvg(all);
        QStringList read[2];
        QString firstPath;
        int pathCount = 0;
        for (const int threads : {0, 3})
        {
            SVGTranslator reader;
            reader.quiet = true;
            reader.pathDataThreads = threads;
            reader.maxShapes = maxShapes;
            reader.minPieceBytes = 0; // parsed in pieces too, where they read
            std::unique_ptr<Shape> shape(reader.Import(svg.constData(), svg.size()));
            QVERIFY(shape);
            for (Shape* leaf : Leaves(shape.get()))
            {
                // The number of ancestors goes into each description, so a leaf with the right
                // outline but in a group too many or too few is noticed.
                int depth = 0;
                for (const Shape* up = leaf->parent; up; up = up->parent)
                    ++depth;
                if (leaf->GetType() != ShapeType_Path)
                {
                    const Rect2& box = leaf->GetBounds();
                    read[threads ? 1 : 0].append(QStringLiteral("%1 %2 type %3 at %4,%5 %6x%7")
                                                     .arg(depth)
                                                     .arg(FiledColour(reader, leaf))
                                                     .arg(leaf->GetType())
                                                     .arg(double(box.x))
                                                     .arg(double(box.y))
                                                     .arg(double(box.width))
                                                     .arg(double(box.height)));
                    continue;
                }
                auto* path = static_cast<PathShape*>(leaf);
                // pathCount is raised only in the read with 0 threads, since the left side of the
                // test fails for the other. Both firstPath and pathCount therefore describe the
                // reference read.
                if (threads == 0 && pathCount++ == 0)
                    firstPath = UserVertices(path);
                QStringList prim;
                for (qsizetype i = 0; i < path->PrimCount(); ++i)
                    prim.append(QStringLiteral("%1:%2-%3")
                                    .arg(path->Prim(i).type)
                                    .arg(path->Prim(i).start)
                                    .arg(path->Prim(i).end));
                read[threads ? 1 : 0].append(
                    QStringLiteral("%1 %2 %3|%4")
                        .arg(depth)
                        .arg(FiledColour(reader, path), UserVertices(path), prim.join(u' ')));
            }
        }
        // Comparing the lists in order checks the drawing order too. The checks after it hold the
        // reference against the row's own values.
        QCOMPARE(read[1], read[0]);
        QCOMPARE(firstPath, first);
        if (paths >= 0)
            QCOMPARE(pathCount, paths);
    }

    // Read in pieces, a file gives the tree it gives read whole: the same
    // elements, attributes and character data, however the pieces and the
    // blocks they are read in fall across characters of several bytes,
    // references and CDATA sections.
    void piecesReadAsTheWhole_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("text of characters of two, three and four bytes")
            << QByteArray("<path stroke=\"red\" d=\"M0 0 L1 2\"/><text x=\"1\" y=\"2\">Grüße, "
                          "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x99\x82<tspan dx=\"1\">ñ</tspan> é</text>");
        QTest::newRow("references and CDATA in text and style") << QByteArray(
            "<path stroke=\"red\" d=\"M0 0 L1 2\"/><text>a &amp; b &#x1F642; &lt;c&gt;"
            "<![CDATA[ <d> & e ]]></text><style>.k{fill:#f00}<![CDATA[.m{stroke:none}]]></style>");
        QTest::newRow("attribute values of characters of several bytes")
            << QByteArray("<g id=\"gr\xc3\xbcn\" class=\"\xe6\x9d\xb1\"><path stroke=\"red\" "
                          "d=\"M0 0 L1 2\"/><rect id=\"\xf0\x9f\x99\x82\" width=\"1\" height=\"2\"/></g>");
    }
    void piecesReadAsTheWhole()
    {
        QFETCH(QByteArray, body);
        // Long enough for many pieces, each read in many blocks.
        QByteArray all;
        for (int i = 0; i < 3000; ++i)
            all += body;
        const QByteArray svg = MmSvg(all);
        // Writes the tree as one line per node, parents before children, indented by depth. Text
        // nodes stand in quotes and elements do not, which the count of elements further down
        // relies on.
        auto describe = [](const SvgDocument& doc)
        {
            QStringList out;
            std::vector<std::pair<const SvgNode*, int>> stack{{doc.Root(), 0}};
            while (!stack.empty())
            {
                // The pair is copied out, not bound by reference, so it stays valid after pop_back
                // and through the pushes below.
                const auto [node, depth] = stack.back();
                stack.pop_back();
                QString line =
                    QString(depth, u' ') + (node->isElement ? node->name : u'"' + node->text + u'"');
                for (const SvgNode::Attribute& a : node->attributes)
                    line += u' ' + a.name + u'=' + a.value;
                out.append(line);
                // Children are pushed last to first, so that the first child is popped next and
                // the lines come out in document order.
                for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                    stack.push_back({*it, depth + 1});
            }
            return out;
        };
        QStringList read[2];
        for (const int threads : {0, 3})
        {
            SvgDocument doc;
            doc.pieceThreads = threads;
            doc.minPieceBytes = 0;
            QString error;
            qint64 line = 0;
            qint64 column = 0;
            QVERIFY2(doc.Parse(svg, error, line, column), qPrintable(error));
            QVERIFY(doc.Root());
            read[threads ? 1 : 0] = describe(doc);
            // The id occurs in one row only and must be found there however the text was cut, also
            // when a cut falls near its two-byte letter. In the other rows the lookup has to give
            // null.
            QCOMPARE(doc.FindId(QString::fromUtf8("gr\xc3\xbcn")) != nullptr, body.contains("gr\xc3\xbcn"));
        }
        // Each body holds three elements.
        const qsizetype elements = std::count_if(read[0].cbegin(), read[0].cend(),
                                                 [](const QString& line) { return !line.contains(u'"'); });
        // One root plus three elements in each of 3000 copies: 9001. Checking the reference read
        // first shows that nothing was lost in both reads alike.
        QCOMPARE(elements, qsizetype(1 + 3 * 3000));
        QCOMPARE(read[1], read[0]);
    }

    // Threads that cannot start leave the reading to this one: the pieces
    // read whole, the path data split as the walk meets it; the same shapes.
    void readsWhenThreadsCannotStart_data()
    {
        AddRefusalRows();
    }
    void readsWhenThreadsCannotStart()
    {
        QFETCH(Refusal, refusal);
        AppPrefsScope prefs;
        QByteArray body;
        // The start repeats after 97 paths, but the last point carries i itself, so no two paths
        // read alike and one out of place shows. Below 2000, four significant digits still print i
        // exactly.
        for (int i = 0; i < 2000; ++i)
            body += "<g><path stroke=\"red\" d=\"M" + QByteArray::number(i % 97) + " 0 L1 2 C3 4 5 6 " +
                    QByteArray::number(i) + " 1\"/></g>\n";
        const QByteArray svg = MmSvg(body);
        QStringList read[2];
        for (const int threads : {0, 3})
        {
            SVGTranslator reader;
            reader.quiet = true;
            reader.pathDataThreads = threads;
            reader.minPieceBytes = 0;
            std::unique_ptr<Shape> shape;
            {
                // The reference read runs with nothing refused. The braces end the refusal right
                // after the import, so it does not reach into the checks that follow.
                RefusedStarts refused(threads ? refusal : Refusal::None);
                // Without a refusal really in force the threads would start normally and the row
                // would pass without testing anything.
                QVERIFY(refused.Holds());
                shape.reset(reader.Import(svg.constData(), svg.size()));
            }
            QVERIFY(shape);
            for (Shape* leaf : Leaves(shape.get()))
            {
                QVERIFY(leaf->GetType() == ShapeType_Path);
                read[threads ? 1 : 0].append(UserVertices(static_cast<PathShape*>(leaf)));
            }
        }
        QCOMPARE(read[0].size(), 2000);
        QCOMPARE(read[1], read[0]);
    }

    // A text that does not parse fails the same way whether or not it is
    // parsed in pieces: nothing imported, the reader's message.
    void brokenDocumentsFailAlike_data()
    {
        QTest::addColumn<QByteArray>("broken"); // placed among many paths
        // The value is not ended by its own element and runs on into the paths behind it, so a
        // piece beginning further on sees sound markup although the document as a whole is broken.
        QTest::newRow("unclosed attribute") << QByteArray("<path d=\"M0 0 L1 1/>");
        QTest::newRow("mismatched end tag") << QByteArray("<g><path d=\"M0 0 L1 1\"/></svg>");
        QTest::newRow("stray end tag") << QByteArray("</g>");
        QTest::newRow("unknown entity") << QByteArray("<path d=\"M0 0 &bad; L1 1\"/>");
        // The comment swallows the 400 paths that follow and the closing tag. Taken alone, those
        // paths look well formed, so a read in pieces must still notice the open comment before
        // them.
        QTest::newRow("comment never closed") << QByteArray("<!-- <path d=\"M0 0 L1 1\"/>");
    }
    void brokenDocumentsFailAlike()
    {
        QFETCH(QByteArray, broken);
        AppPrefsScope prefs;
        QByteArray body;
        for (int i = 0; i < 400; ++i)
            body += "<path stroke=\"red\" d=\"M0 0 L1 2\"/>\n";
        body += broken;
        for (int i = 0; i < 400; ++i)
            body += "<path stroke=\"red\" d=\"M5 0 L6 2\"/>\n";
        const QByteArray svg = MmSvg(body);
        // The message handler is a plain function pointer, so the lambda cannot capture; a static
        // list can be used in it without capturing.
        static QStringList messages;
        QStringList said[2];
        for (const int threads : {0, 3})
        {
            messages.clear();
            const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext&, const QString& text) { messages.append(text); });
            SVGTranslator reader;
            reader.quiet = true;
            reader.pathDataThreads = threads;
            reader.minPieceBytes = 0;
            std::unique_ptr<Shape> shape(reader.Import(svg.constData(), svg.size()));
            // Restored before the first check, because a failing QVERIFY leaves the function at
            // once and would keep the test's handler installed.
            qInstallMessageHandler(previous);
            QVERIFY(!shape);
            said[threads ? 1 : 0] = messages;
        }
        // The messages are compared in full and in order, so a difference in wording or an
        // additional message from the read in pieces fails as well.
        QCOMPARE(said[1], said[0]);
        QVERIFY(!said[0].isEmpty());
        QVERIFY(said[0].last().contains(QLatin1String("An error occurred while reading")));
    }

    // A watched read in pieces reports as far as a read in one go does, and
    // one asked to stop gives nothing.
    void watchedReadsInPieces()
    {
        AppPrefsScope prefs;
        QByteArray body;
        for (int i = 0; i < 3000; ++i)
            body += "<path stroke=\"red\" d=\"M0 0 L1 2 L3 3\"/>\n";
        const QByteArray svg = MmSvg(body);
        int reached[2] = {0, 0};
        for (const int threads : {0, 3})
        {
            for (const bool stop : {false, true})
            {
                ReadProgress progress;
                // The request to stop is set before the import begins, so the outcome does not
                // depend on how fast the threads run.
                progress.stop = stop;
                SVGTranslator reader;
                reader.quiet = true;
                reader.pathDataThreads = threads;
                reader.minPieceBytes = 0;
                reader.progress = &progress;
                std::unique_ptr<Shape> shape(reader.Import(svg.constData(), svg.size()));
                // No shape exactly when a stop was asked for: this rejects a partial result after
                // a stop as well as an empty one without it.
                QCOMPARE(!shape, stop);
                if (!stop)
                    reached[threads ? 1 : 0] = progress.permille.load();
            }
        }
        QCOMPARE(reached[1], reached[0]);
        // Equal values alone would also hold if neither read reported anything, so the last report
        // must lie beyond 900 of 1000.
        QVERIFY(reached[0] > 900);
    }

    void curves_data()
    {
        QTest::addColumn<QByteArray>("d");
        QTest::addColumn<QString>("controls"); // every cubic's handles, user units
        QTest::newRow("cubic") << QByteArray("M0 0 C1 2 3 4 5 6") << "1,2 3,4";
        // The first handle of S mirrors the last one of the C before it: (5,5) about the joint
        // (5,0) gives (5,-5).
        QTest::newRow("smooth cubic reflects") << QByteArray("M0 0 C0 5 5 5 5 0 S10 -5 10 0")
                                               << "0,5 5,5 | 5,-5 10,-5";
        // With no cubic before it there is nothing to mirror, and the first handle is the current
        // point (5,0).
        QTest::newRow("smooth cubic after a line") << QByteArray("M0 0 L5 0 S10 5 10 0") << "line | 5,0 10,5";
        // Raised to a cubic, each handle lies two thirds of the way from its end to the control
        // point (3,3): (2,2) from (0,0) and (4,2) from (6,0).
        QTest::newRow("quadratic") << QByteArray("M0 0 Q3 3 6 0") << "2,2 4,2";
        // The first T takes the current point (3,0) as its control, giving (3,0) and (4,1). The
        // second mirrors that control about (6,3) to (9,6), which gives (8,5) and (9,5).
        QTest::newRow("repeated T after L reflects from the second on")
            << QByteArray("M0 0 L3 0 T6 3 9 3") << "line | 3,0 4,1 | 8,5 9,5";
        // The control (3,3) mirrored about (6,0) is (9,-3); two thirds towards it from (6,0) is
        // (8,-2), and from (12,0) it is (10,-2).
        QTest::newRow("T after Q reflects") << QByteArray("M0 0 Q3 3 6 0 T12 0") << "2,2 4,2 | 8,-2 10,-2";
        QTest::newRow("cubic with handles on its ends is a line") << QByteArray("M0 0 C0 0 5 5 5 5") << "line";
    }
    void curves()
    {
        QFETCH(QByteArray, d);
        QFETCH(QString, controls);
        AppPrefsScope prefs;
        auto shape = ReadPath(d);
        const QList<PathShape*> paths = LeavesOf<PathShape>(shape.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        PathShape* path = paths.first();
        QStringList got;
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            Point2 c[4];
            if (!path->GetPrimBezier(i, c))
            {
                got.append(QStringLiteral("line"));
                continue;
            }
            // Handles are taken as GetPrimBezier returns them, without the world transform that
            // UserVertices applies; only y is turned over, with the same guard against "-0".
            got.append(QStringLiteral("%1,%2 %3,%4")
                           .arg(double(c[1].x), 0, 'g', 4)
                           .arg(double(-c[1].y) + 0.0, 0, 'g', 4)
                           .arg(double(c[2].x), 0, 'g', 4)
                           .arg(double(-c[2].y) + 0.0, 0, 'g', 4));
        }
        QCOMPARE(got.join(QStringLiteral(" | ")), controls);
    }

    void arcsFollowTheirCircle_data()
    {
        QTest::addColumn<QByteArray>("d");
        QTest::addColumn<QPointF>("centre"); // user units
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("pieces");
        // A quarter-turn cubic strays up to 2.73e-4 of its radius from the circle.
        QTest::addColumn<double>("tolerance");
        // Half a turn takes two pieces. The tolerances sit just above the stray of a quarter: 5 *
        // 2.73e-4 is 0.0014 against 0.002, and 10 * 2.73e-4 is 0.0027 against 0.003.
        QTest::newRow("half circle of radius 5") << QByteArray("M0 0 A5 5 0 0 1 10 0") << QPointF(5, 0) << 5.0 << 2
                                                 << 0.002;
        QTest::newRow("small quarter, sweep 0") << QByteArray("M10 0 A10 10 0 0 0 0 10") << QPointF(10, 10)
                                                << 10.0 << 1 << 0.003;
        // Same ends and centre as the row above, but the other way round the circle: three
        // quarters of a turn, hence three pieces.
        QTest::newRow("large arc") << QByteArray("M10 0 A10 10 0 1 1 0 10") << QPointF(10, 10) << 10.0 << 3
                                   << 0.003;
        // Radius 1 cannot span a chord of 10. The radii grow by just enough, to 5, which puts the
        // centre in the middle of the chord.
        QTest::newRow("radii too small grow to reach") << QByteArray("M0 0 A1 1 0 0 1 10 0") << QPointF(5, 0)
                                                        << 5.0 << 2 << 0.002;
        QTest::newRow("relative end") << QByteArray("M20 20 a5 5 0 0 0 10 0") << QPointF(25, 20) << 5.0 << 2
                                      << 0.002;
    }
    void arcsFollowTheirCircle()
    {
        QFETCH(QByteArray, d);
        QFETCH(QPointF, centre);
        QFETCH(double, radius);
        QFETCH(int, pieces);
        QFETCH(double, tolerance);
        AppPrefsScope prefs;
        auto shape = ReadPath(d);
        const QList<PathShape*> paths = LeavesOf<PathShape>(shape.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        PathShape* path = paths.first();
        // The distance to the circle cannot tell a short arc from a long one, as both lie on it;
        // the number of quarter pieces does.
        QCOMPARE(int(path->PrimCount()), pieces);
        // y up in the document: the centre's y turns over.
        const double error = LargestRadialError(path, Point2(float(centre.x()), float(-centre.y())), radius);
        QVERIFY2(error < tolerance, qPrintable(QString::number(error)));
    }

    // Both half circles share one circle and one chord, so the radial test accepts either of them.
    // The side shows in the bounds: the outline reaches 5 from the chord, its middle lies near 2.5
    // or -2.5, and a threshold of 1 leaves ample room.
    void arcSweepPicksTheSide()
    {
        AppPrefsScope prefs;
        // Sweep 1 runs clockwise on screen (y down): from (0,0) over y < 0 to (10,0).
        auto up = ReadPath("M0 0 A5 5 0 0 1 10 0");
        auto down = ReadPath("M0 0 A5 5 0 0 0 10 0");
        // Above the chord on screen is y > 0 in the document.
        QVERIFY(up->GetBounds().Center().y > 1.0f);
        QVERIFY(down->GetBounds().Center().y < -1.0f);
    }
};

// The class with Q_OBJECT is declared in a source file, so the output of moc has to be included
// below it, where the full declaration is known; without it the meta-object would be undefined
// when linking.
QTEST_MAIN(TestSvgPathData)
#include "tst_svgpathdata.moc"
