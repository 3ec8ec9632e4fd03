// Small drawings read by the import and rendered by rsvg-convert: the shapes
// must cover what the rendering inks, within one device pixel, for every
// rule of units, number grammar, paint, hidden elements, clip paths, use and
// degenerate shapes. Each fixture places something where a wrong rule would
// move the box.

#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SVGTranslator.h"
#include "support/RsvgInk.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// The start tag is left open and ends in a space, so each row can append its own size and viewBox
// attributes. The xlink prefix is bound here because the use rows refer to their targets with
// xlink:href.
const QByteArray Head =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";

// A 200 x 200 pixel canvas around `body`.
QByteArray Canvas(const QByteArray& body)
{
    // There is no viewBox, so coordinates in `body` can be read directly as pixels in the worked
    // numbers below.
    return Head + "width=\"200\" height=\"200\">" + body + "</svg>";
}

// The streamed order must match the columns each _data method declares: svg, then hairline.
// `hairline` goes on to the reference renderer, and a row passes false when the stroke's own width
// matters.
void AddRow(const char* name, const QByteArray& svg, bool hairline = true)
{
    QTest::newRow(name) << svg << hairline;
}
} // namespace

// Qt Test runs each private slot once per row of the slot with the same name plus _data. Compare
// sits above the slots section, so it is a plain helper that the tests share and is not run as a
// test itself.
class TestSvgRendering : public QObject
{
    Q_OBJECT

    void Compare()
    {
        // The names and types must match the addColumn calls of the running test, since the
        // current row is looked up by them.
        QFETCH(QByteArray, svg);
        QFETCH(bool, hairline);
        AppPrefsScope prefs;
        // rsvg-convert renders at 96 pixels per inch whatever the producer.
        prefs.prefs.Svg96dpi = true;
        // Both settings have to be in place before ImportSvg runs below. Physical sizes depend on
        // the density: 210mm is 210 / 25.4 * 96 = 793.7 pixels.
        prefs.prefs.SvgAutoDpi = false;
        // The directory and the fixture in it are removed when Compare returns, so rendering has
        // to finish within this function.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("fixture.svg"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(svg);
        // Closing flushes the buffered bytes, so the renderer finds the whole file on disk.
        out.close();
        const RsvgInk reference = RenderRsvgInk(file, 2.0, hairline);
        QVERIFY2(reference.rendered, qPrintable(reference.error));
        // A blank rendering has no box to compare. Rows that expect a shape to be absent therefore
        // also draw something visible elsewhere.
        QVERIFY2(reference.ink, "the fixture renders nothing");
        auto root = ImportSvg(svg);
        // The import gives null when nothing in the drawing can be imported, so this check must
        // come before GetBounds.
        QVERIFY2(root, "the import gave nothing");
        // The import's bounds are converted with the zoom the reference reports, so both boxes are
        // in the same device pixels.
        const QRectF ours = ImportBoxInPixels(root->GetBounds(), reference.zoom);
        // The worst of the edges decides, so a shape that is wrong on one side only still fails.
        // Only outer edges are compared: a mistake that stays inside the overall box goes
        // unnoticed, which is why fixtures place their test shape at the rim.
        QVERIFY2(
            LargestEdgeDifference(ours, reference.box) <= RsvgPixelTolerance,
            qPrintable(
                QStringLiteral("rsvg-convert %1, import %2").arg(BoxText(reference.box), BoxText(ours))));
    }

private slots:
    // Qt Test calls this slot by its name, once, before the first test function.
    void initTestCase() { EnsureLayerTables(); }

    // Without a viewBox a user unit is a pixel; a viewBox is fitted to the
    // viewport by preserveAspectRatio.
    void documentUnits_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        // With no viewBox this covers x 10 to 20 and y 20 to 30 in pixels, whatever size the page
        // has.
        const QByteArray square = "<rect x=\"10\" y=\"20\" width=\"10\" height=\"10\"/>";
        // Read as millimetres, the square's x of 10 would land at 37.8 pixels instead of 10.
        AddRow("mm size, no viewBox", Head + "width=\"210mm\" height=\"50mm\">" + square + "</svg>");
        AddRow("inch size, no viewBox", Head + "width=\"2in\" height=\"1in\">" + square + "</svg>");
        // The smaller factor wins: min(640 / 100, 480 / 100) = 4.8. The drawing is 480 wide and is
        // centred by (640 - 480) / 2 = 80, so the box runs from x 80 to 560.
        AddRow("viewBox meet, centred", Head + "width=\"640\" height=\"480\" viewBox=\"0 0 100 100\"><rect "
                                               "width=\"100\" height=\"100\"/></svg>");
        // Here the spare room is vertical. The scale is min(2, 6) = 2 and the shift is (300 - 100)
        // / 2 = 100, which puts the rectangle at x 10 to 30 and y 110 to 130.
        AddRow("viewBox meet on a tall viewport",
               Head + "width=\"100\" height=\"300\" viewBox=\"0 0 50 50\"><rect x=\"5\" y=\"5\" width=\"10\" "
                      "height=\"10\"/></svg>");
        // Each axis has its own factor, 4 across and 1 down, so the square becomes x 40 to 120 and
        // y 10 to 30.
        AddRow("viewBox none stretches",
               Head + "width=\"400\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\">"
                      "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/></svg>");
        AddRow(
            "viewBox xMaxYMax slice",
            Head +
                "width=\"300\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMaxYMax slice\">"
                "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/></svg>");
        // The scale is min(3, 1) = 1 and xMin leaves no shift, so x stays 10 to 30. Default
        // centring would move it right by 100.
        AddRow(
            "viewBox xMinYMid meet",
            Head +
                "width=\"300\" height=\"100\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMinYMid meet\">"
                "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/></svg>");
        // One unit is 200 / 100 = 2mm, and the origin is subtracted before scaling: x is (60 - 50)
        // * 2 = 20mm and y is (70 - 50) * 2 = 40mm. Subtracting an unscaled 50 would miss both.
        AddRow("viewBox origin scaled too", Head +
                                                "width=\"200mm\" height=\"200mm\" viewBox=\"50 50 100 100\">"
                                                "<rect x=\"60\" y=\"70\" width=\"10\" height=\"10\"/></svg>");
        AddRow("no size: the viewBox size",
               Head + "viewBox=\"0 0 300 150\"><rect x=\"250\" y=\"100\" width=\"20\" height=\"20\"/></svg>");
        // The scale is 100 / 50 = 2 and the height follows as 25 * 2 = 50, so the rectangle covers
        // 20 to 40 both ways.
        AddRow("width only: height from the viewBox",
               Head + "width=\"100\" viewBox=\"0 0 50 25\"><rect x=\"10\" y=\"10\" width=\"10\" "
                      "height=\"10\"/></svg>");
        // The percentages are not applied to the viewBox size. The scale stays 1 and the rectangle
        // covers 10 to 20 both ways.
        AddRow("percent size: the viewBox size",
               Head +
                   "width=\"50%\" height=\"50%\" viewBox=\"0 0 40 40\"><rect x=\"10\" y=\"10\" width=\"10\" "
                   "height=\"10\"/></svg>");
        // Honouring the attributes would move the square from 10, 20 to 40, 60.
        AddRow("x and y of the root do nothing",
               Head + "x=\"30\" y=\"40\" width=\"100\" height=\"100\">" + square + "</svg>");
        // The nested viewport starts at x 50 + 10 = 60. Its scale is min(4, 2) = 2 and centring
        // adds (40 - 20) / 2 = 10, so the inner square covers x 70 to 90 and y 5 to 25. The outer
        // rectangle pins the right and bottom edges at 155.
        AddRow("nested svg in a moved group",
               Canvas("<g transform=\"translate(50 0)\"><svg x=\"10\" y=\"5\" width=\"40\" height=\"20\" "
                      "viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\"/></svg></g>"
                      "<rect x=\"150\" y=\"150\" width=\"5\" height=\"5\"/>"));
        // The mm size sets only the viewport, 37.8 pixels wide, and does not scale the content.
        // The inner rectangle covers 15 to 45 and still fits before the viewport's edge at 47.8.
        AddRow(
            "nested svg without viewBox, sized in mm",
            Canvas("<svg x=\"10\" y=\"10\" width=\"10mm\" height=\"10mm\"><rect x=\"5\" y=\"5\" width=\"30\" "
                   "height=\"30\"/></svg>"));
    }
    void documentUnits() { Compare(); }

    // Signs and second points start new numbers; arc flags are single
    // characters.
    void numberGrammar_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        // The minus sign starts the second number, giving a shift of 60, -20 and a box of x 70 to
        // 80, y 20 to 30.
        AddRow("translate without separators",
               Canvas("<rect transform=\"translate(60-20)\" x=\"10\" y=\"40\" width=\"10\" height=\"10\"/>"));
        // The six numbers are 1.5, -.5, .5, 1, 40 and -10. So x becomes 1.5x + .5y + 40 and y
        // becomes -.5x + y - 10, which gives a box of x 90 to 145 and y 5 to 40.
        AddRow("matrix of packed numbers", Canvas("<rect transform=\"matrix(1.5-.5.5 1 40-10)\" x=\"20\" "
                                                  "y=\"40\" width=\"30\" height=\"20\"/>"));
        AddRow("scale with a second point", Canvas("<rect transform=\"scale(.5.5)\" x=\"100\" y=\"200\" "
                                                   "width=\"100\" height=\"100\"/>"));
        // Entries act from right to left: the rectangle is doubled to 40 x 20, turned by 45
        // degrees, then moved. The box is x 85.9 to 128.3 and y 0 to 42.4, and a different order
        // would change it.
        AddRow("entries without separators",
               Canvas("<rect transform=\"translate(100,0)rotate(45)scale(2)\" width=\"20\" height=\"10\"/>"));
        AddRow("exponents in a transform",
               Canvas("<rect transform=\"translate(5e1 2.5E+1)\" width=\"10\" height=\"10\"/>"));
        // The move goes to 10, -20.5 and the next pair, -.5 and .5, is an implied line. With the
        // translation the box is x 19.5 to 99.5 and y 19.5 to 140.5.
        AddRow("packed path numbers",
               Canvas("<path d=\"M10-20.5-.5.5h80v100z\" transform=\"translate(20 40)\"/>"));
        // "0160" holds the flags 0 and 1 and then the number 60. Read as one number it would leave
        // the arc short of arguments. The half circle spans x 40 to 100 and y 70 to 100.
        AddRow("arc flags without separators",
               Canvas("<path d=\"M40 100a30 30 0 0160 0\" fill=\"none\" stroke=\"black\"/>"));
        // "1030" splits into the flags 1 and 0 and the number 30. The large arc runs round the
        // centre 100, 90, so the box is x 70 to 130 and y 60 to 120.
        AddRow("large arc flag packed with the next number",
               Canvas("<path d=\"M100 60a30 30 0 1030 30\" fill=\"none\" stroke=\"black\"/>"));
        // The second arc repeats the command without its letter, and each end point is relative to
        // the previous one. The arcs bulge up, down and up, covering x 20 to 80 and y 140 to 160.
        AddRow("relative arcs in a row",
               Canvas("<path d=\"M20 150a10 10 0 0 1 20 0 10 10 0 0020 0a10,10,0,1,1,20,0\" fill=\"none\" "
                      "stroke=\"black\"/>"));
        // An exponent takes no decimal point, so "1e1.5" is 10 followed by .5. The path runs from
        // 10, .5 to 150, 150.
        AddRow("exponent then a point",
               Canvas("<path d=\"M1e1.5 1.5e2 150\" fill=\"none\" stroke=\"black\"/>"));
    }
    void numberGrammar() { Compare(); }

    // currentColor and paint servers count as paint; a reference to nothing
    // without a fallback does not.
    void paint_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        // The anchor keeps the page from being blank and covers 90 to 110. The shapes under test
        // lie outside it, so one that is wrongly dropped or wrongly kept moves an edge.
        const QByteArray anchor = "<rect x=\"90\" y=\"90\" width=\"20\" height=\"20\"/>";
        // With no fill, the inherited colour is all that makes this line visible.
        AddRow("currentColor from the color attribute",
               Canvas(anchor +
                      "<g color=\"#080\"><path d=\"M10 10 L190 30\" fill=\"none\" stroke=\"currentColor\"/>"
                      "</g>"));
        AddRow("currentColor from a style",
               Canvas(anchor + "<rect style=\"color:red;fill:currentColor\" x=\"150\" y=\"150\" width=\"30\" "
                               "height=\"40\"/>"));
        AddRow(
            "currentColor without color is black",
            Canvas(anchor + "<rect fill=\"currentColor\" x=\"10\" y=\"150\" width=\"30\" height=\"40\"/>"));
        AddRow("gradient fill",
               Canvas(anchor + "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                               "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>"
                               "<rect fill=\"url(#g)\" x=\"10\" y=\"10\" width=\"50\" height=\"30\"/>"));
        // A gradient with a single stop paints its plain colour. The line is diagonal because a
        // gradient in bounding box units paints nothing on a box without width or height.
        AddRow("gradient stroke in a style",
               Canvas(anchor + "<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                               "</radialGradient></defs>"
                               "<path style=\"fill:none;stroke:url(#g)\" d=\"M150 10 L190 60\"/>"));
        AddRow("missing paint server with a fallback",
               Canvas(anchor +
                      "<rect fill=\"url(#nothing) green\" x=\"10\" y=\"10\" width=\"50\" height=\"30\"/>"));
        // Unlike the row above, nothing is painted here, so the box must remain the anchor's 90 to
        // 110.
        AddRow(
            "missing paint server without a fallback",
            Canvas(anchor + "<rect fill=\"url(#nothing)\" x=\"10\" y=\"10\" width=\"50\" height=\"30\"/>"));
        // The element's own values win over the inherited ones, so importing this rectangle would
        // pull the left and top edges to 10.
        AddRow("own none is not undone by a painted group",
               Canvas(anchor + "<g stroke=\"red\" fill=\"blue\"><rect fill=\"none\" stroke=\"none\" x=\"10\" "
                               "y=\"10\" width=\"50\" height=\"30\"/></g>"));
        AddRow(
            "a group's stroke none leaves the black fill",
            Canvas(anchor + "<g stroke=\"none\"><rect x=\"10\" y=\"10\" width=\"50\" height=\"30\"/></g>"));
        // The default stroke is none, so a fill alone leaves the line invisible.
        AddRow("a line has no fill to show",
               Canvas(anchor + "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"50\" fill=\"red\"/>"));
        // Strokes keep their widths here: the hairline would draw it.
        AddRow("stroke-width 0 shows nothing",
               Canvas(anchor + "<path d=\"M10 10 L50 50\" fill=\"none\" stroke=\"red\" stroke-width=\"0\"/>"),
               false);
    }
    void paint() { Compare(); }

    // display none hides a subtree; visibility and opacity 0 an element.
    void hiddenElements_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        const QByteArray anchor = "<rect x=\"90\" y=\"90\" width=\"20\" height=\"20\"/>";
        // This area ends at 30, well clear of the anchor. If it is drawn, the left and top edges
        // move from 90 to 10.
        const QByteArray far = "x=\"10\" y=\"10\" width=\"20\" height=\"20\"";
        AddRow("display none attribute", Canvas(anchor + "<rect display=\"none\" " + far + "/>"));
        // A child's own display value cannot bring it back once the group is off. Showing it would
        // push the right and bottom edges from 110 to 159.
        AddRow("display none in a style on a group",
               Canvas(anchor + "<g style=\"fill:red;display:none\"><rect " + far +
                      "/><rect display=\"inline\" x=\"150\" y=\"150\" width=\"9\" height=\"9\"/></g>"));
        AddRow("display none from a class",
               Canvas("<style>.off{display:none}</style>" + anchor + "<rect class=\"off\" " + far + "/>"));
        // Visibility is inherited but can be overridden, so only the second rectangle shows and
        // the box runs from 90 to 170.
        AddRow("visibility hidden, a visible child shows",
               Canvas(anchor + "<g visibility=\"hidden\"><rect " + far +
                      "/><rect visibility=\"visible\" x=\"150\" y=\"150\" width=\"20\" height=\"20\"/></g>"));
        AddRow("visibility hidden in a style",
               Canvas(anchor + "<path style=\"visibility:hidden\" d=\"M10 10h20v20z\"/>"));
        AddRow("opacity 0", Canvas(anchor + "<rect opacity=\"0\" " + far + "/>"));
        AddRow("opacity 0 on a group", Canvas(anchor + "<g style=\"opacity:0\"><rect " + far + "/></g>"));
        AddRow("fill and stroke opacity 0",
               Canvas(anchor + "<rect fill-opacity=\"0\" stroke=\"red\" stroke-opacity=\"0\" " + far + "/>"));
        AddRow("fill opacity 0, no stroke", Canvas(anchor + "<rect style=\"fill-opacity:0\" " + far + "/>"));
        // fill-opacity is inherited, whereas opacity applies to the group as a whole. Both have to
        // hide the child.
        AddRow("fill opacity 0 inherited", Canvas(anchor + "<g fill-opacity=\"0\"><rect " + far + "/></g>"));
        // The stroke alone keeps the shape, so the box must reach out to the far rectangle.
        AddRow("fill opacity 0 but a stroke",
               Canvas(anchor + "<rect fill-opacity=\"0\" stroke=\"blue\" " + far + "/>"));
        AddRow("a clip path outside defs is not drawn",
               Canvas(anchor + "<clipPath id=\"c\"><rect " + far + "/></clipPath>"));
        AddRow("mask, marker and pattern content is not drawn",
               Canvas(anchor + "<mask id=\"m\"><rect " + far + "/></mask><marker id=\"k\"><rect " + far +
                      "/></marker><pattern id=\"p\"><rect " + far + "/></pattern>"));
        AddRow("defs content is not drawn", Canvas(anchor + "<defs><rect id=\"r\" " + far + "/></defs>"));
        AddRow("a symbol is not drawn by itself",
               Canvas(anchor + "<symbol id=\"s\"><rect " + far + "/></symbol>"));
    }
    void hiddenElements() { Compare(); }

    // clip-path cuts the outlines of shapes and groups.
    void clipPaths_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        // The circle covers 60 to 140 both ways.
        const QByteArray circle = "<clipPath id=\"c\"><circle cx=\"100\" cy=\"100\" r=\"40\"/></clipPath>";
        // The overlap is x 80 to 140 and y 60 to 120: the rectangle gives the left and bottom
        // edges, the circle the right and top ones.
        AddRow("filled rectangle in a circle",
               Canvas("<defs>" + circle +
                      "</defs><rect x=\"80\" y=\"20\" width=\"100\" height=\"100\" "
                      "clip-path=\"url(#c)\"/>"));
        // The line lies 10 above the centre, so it is cut at 100 plus or minus sqrt(40 * 40 - 10 *
        // 10) = 38.7, at x 61.3 and 138.7.
        AddRow(
            "open path cut at the edge",
            Canvas(circle + "<path d=\"M0 90 H200\" fill=\"none\" stroke=\"black\" clip-path=\"url(#c)\"/>"));
        AddRow("stroked circle cut by a half plane",
               Canvas("<clipPath id=\"h\"><rect x=\"0\" y=\"0\" width=\"200\" height=\"100\"/></clipPath>"
                      "<circle cx=\"100\" cy=\"100\" r=\"60\" fill=\"none\" stroke=\"black\" "
                      "clip-path=\"url(#h)\"/>"));
        // The clip applies to each child: the first is cut to 60 to 110 both ways, and the second
        // lies wholly outside the circle and must vanish.
        AddRow("group clipped",
               Canvas(circle + "<g clip-path=\"url(#c)\"><rect x=\"0\" y=\"0\" width=\"110\" height=\"110\"/>"
                               "<rect x=\"150\" y=\"150\" width=\"40\" height=\"40\"/></g>"));
        // The clip acts before the transform. In local units 5 to 45 is cut to 5 to 20, which then
        // maps to x 110 to 140 and y 60 to 90.
        AddRow(
            "clip in the element's transformed space",
            Canvas(
                "<clipPath id=\"r\"><rect x=\"0\" y=\"0\" width=\"20\" height=\"20\"/></clipPath>"
                "<rect transform=\"translate(100 50) scale(2)\" x=\"5\" y=\"5\" width=\"40\" height=\"40\" "
                "clip-path=\"url(#r)\"/>"));
        AddRow("clip path with its own transform",
               Canvas("<clipPath id=\"r\" transform=\"translate(60 60)\"><rect width=\"30\" height=\"30\"/>"
                      "</clipPath><rect width=\"200\" height=\"200\" clip-path=\"url(#r)\"/>"));
        // The ellipse's box is x 20 to 180 and y 60 to 140, so the clip covers x 100 to 180 and y
        // 60 to 80. At y 80 the curve is at x 169.3, which is the right edge.
        AddRow("object bounding box units",
               Canvas("<clipPath id=\"b\" clipPathUnits=\"objectBoundingBox\"><rect x=\"0.5\" y=\"0\" "
                      "width=\"0.5\" height=\"0.25\"/></clipPath>"
                      "<ellipse cx=\"100\" cy=\"100\" rx=\"80\" ry=\"40\" clip-path=\"url(#b)\"/>"));
        // The order of the two mappings shows: halving the unit square first ends the clip at 20 +
        // 80 = 100, halving afterwards ends it at 180 / 2 = 90.
        AddRow("object bounding box units and a transform",
               Canvas("<clipPath id=\"b\" clipPathUnits=\"objectBoundingBox\" transform=\"scale(0.5)\">"
                      "<rect width=\"1\" height=\"1\"/></clipPath>"
                      "<rect x=\"20\" y=\"20\" width=\"160\" height=\"160\" clip-path=\"url(#b)\"/>"));
        // The outline falls into two pieces, 20 to 40 both ways and x 150 to 160 by y 120 to 130.
        // Losing either one moves the box.
        AddRow("clip-path in a style, two regions",
               Canvas("<clipPath id=\"t\"><rect x=\"10\" y=\"10\" width=\"30\" height=\"30\"/>"
                      "<rect x=\"150\" y=\"120\" width=\"20\" height=\"30\"/></clipPath>"
                      "<rect style=\"clip-path:url(#t)\" x=\"20\" y=\"20\" width=\"140\" height=\"110\"/>"));
        AddRow("everything clipped away",
               Canvas("<rect x=\"90\" y=\"90\" width=\"20\" height=\"20\"/>"
                      "<clipPath id=\"z\"><rect x=\"150\" y=\"150\" width=\"10\" height=\"10\"/></clipPath>"
                      "<rect x=\"0\" y=\"0\" width=\"50\" height=\"50\" clip-path=\"url(#z)\"/>"));
    }
    void clipPaths() { Compare(); }

    // A use's width and height size only a symbol or an svg.
    void use_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        // The scale is min(6, 10) = 6 and centring adds (100 - 60) / 2 = 20 to y. The rectangle
        // covers x 30 to 90 and y 60 to 90.
        AddRow("symbol fitted to the use's box",
               Canvas("<symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"5\"/></symbol>"
                      "<use xlink:href=\"#s\" x=\"30\" y=\"40\" width=\"60\" height=\"100\"/>"));
        // The missing size counts as the full 100 x 80 viewport. The scale is 8 and centring adds
        // 10, so the box is x 20 to 100 and y 10 to 50.
        AddRow(
            "symbol without a size fills the viewport",
            Head +
                "width=\"100\" height=\"80\" viewBox=\"0 0 100 80\"><symbol id=\"s\" viewBox=\"0 0 10 10\">"
                "<rect width=\"10\" height=\"5\"/></symbol><use xlink:href=\"#s\" x=\"10\" y=\"10\"/></svg>");
        // The axes scale by 15 and 6 independently, so the box is x 10 to 160 and y 10 to 40.
        AddRow(
            "symbol with preserveAspectRatio none",
            Canvas("<symbol id=\"s\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\"><rect width=\"10\" "
                   "height=\"5\"/></symbol><use xlink:href=\"#s\" x=\"10\" y=\"10\" width=\"150\" "
                   "height=\"60\"/>"));
        AddRow("symbol without viewBox keeps its size",
               Canvas("<symbol id=\"s\"><rect width=\"20\" height=\"10\"/></symbol>"
                      "<use xlink:href=\"#s\" x=\"50\" y=\"50\" width=\"100\" height=\"100\"/>"));
        AddRow("size ignored for a rectangle",
               Canvas("<defs><rect id=\"r\" width=\"20\" height=\"10\"/></defs>"
                      "<use xlink:href=\"#r\" x=\"30\" y=\"30\" width=\"150\" height=\"150\"/>"));
        AddRow("size ignored for a group",
               Canvas("<defs><g id=\"g\"><rect width=\"20\" height=\"10\"/><rect x=\"30\" width=\"5\" "
                      "height=\"5\"/>"
                      "</g></defs><use xlink:href=\"#g\" x=\"30\" y=\"30\" width=\"150\" height=\"150\"/>"));
        // The nested svg is drawn twice, in place at x 5 to 25 and as a copy at x 55 to 75, y 60
        // to 80. The use's offset adds to the element's own x.
        AddRow(
            "nested svg placed by a use",
            Canvas(
                "<svg id=\"v\" x=\"5\" width=\"20\" height=\"20\" viewBox=\"0 0 10 10\"><rect width=\"10\" "
                "height=\"10\"/></svg><use xlink:href=\"#v\" x=\"50\" y=\"60\"/>"));
    }
    void use() { Compare(); }

    // Shapes without length or area import nothing.
    void degenerateShapes_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("hairline");
        const QByteArray anchor = "<rect x=\"90\" y=\"90\" width=\"20\" height=\"20\"/>";
        AddRow("zero-length line",
               Canvas(anchor + "<line x1=\"10\" y1=\"10\" x2=\"10\" y2=\"10\" stroke=\"black\"/>"));
        AddRow("rectangle of zero width",
               Canvas(anchor + "<rect x=\"10\" y=\"10\" width=\"0\" height=\"60\"/>"));
        // A negative size is invalid, so not even the stroke may show. Swapping the edges instead
        // would bring in a shape at x 10.
        AddRow("rectangle of negative height",
               Canvas(anchor + "<rect x=\"10\" y=\"10\" width=\"60\" height=\"-5\" stroke=\"black\"/>"));
    }
    void degenerateShapes() { Compare(); }
};

// Q_OBJECT is used in a source file here, so the generated moc code has to be included after the
// class.
QTEST_MAIN(TestSvgRendering)
#include "tst_svgrendering.moc"
