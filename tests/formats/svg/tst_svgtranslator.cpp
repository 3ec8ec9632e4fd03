/*
 * Builds small SVG documents as strings, imports them and checks the shapes that come back: where
 * points land in millimetres, how many vertices a path gets, which elements yield shapes and what
 * happens at the importer's limits. The coordinate tests mostly go through a helper that imports a
 * document and returns the first vertex of its first path, while the structure tests look at the
 * leaves of the shape tree. The tests of the clipping and shape caps drive a translator object
 * directly, because its limits have to be set before the import. SVG's y axis points down and the
 * imported one up, so expected y values are normally negated. Preferences change the result, so
 * they are put in place before the read.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <sys/resource.h>

#include <memory>

namespace
{
// The caller owns the returned tree. A null result is a normal outcome: it stands for input that
// can't be read as well as for a drawing that paints nothing.
std::unique_ptr<Shape> Read(const QByteArray& svg)
{
    return ImportSvg(svg);
}

// Gives null when the tree has no path. The pointer returned still belongs to the tree, so the
// root must outlive it.
PathShape* FirstPath(Shape* root)
{
    const QList<PathShape*> paths = LeavesOf<PathShape>(root, ShapeType_Path);
    return paths.isEmpty() ? nullptr : paths.first();
}

// Where the user point (px, py) of a path "M px py l 1 0" inside `body`'s
// place lands.
Point2 Landing(const QByteArray& svg)
{
    auto shape = Read(svg);
    PathShape* path = FirstPath(shape.get());
    // The point is returned by value because the tree dies with this function. When no path came
    // in, the huge coordinates make the caller's comparison fail with a printed point instead of
    // dereferencing null.
    return path ? path->Vertex(0).Pos() : Point2(1e9f, 1e9f);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. Each QFETCH must match an addColumn in name and type, so a
// renamed column has to be changed in both places.
class TestSVGTranslator : public QObject
{
    Q_OBJECT

private slots:
    void documentUnits_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QPointF>("user"); // a user point ...
        QTest::addColumn<QPointF>("mapped"); // ... and where it lands
        // One pixel at 96 to the inch, about 0.2646 mm.
        const double px = 25.4 / 96.0;
        // 100 mm over 200 units is 0.5 mm per unit, so (200, 100) lands at (100, -50).
        QTest::newRow("mm with viewBox") << QByteArray("width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\"")
                                         << QPointF(200, 100) << QPointF(100, -50);
        // Without a viewBox a user unit is a pixel whatever unit the size
        // is given in.
        QTest::newRow("mm without viewBox: pixels")
            << QByteArray("width=\"100mm\" height=\"50mm\"") << QPointF(20, 10) << QPointF(20 * px, -10 * px);
        // The user point lies outside the 100 by 50 page on purpose of the mapping alone: it is
        // still scaled by the pixel size, not held to the page.
        QTest::newRow("unitless") << QByteArray("width=\"100\" height=\"50\"") << QPointF(200, 100)
                                  << QPointF(200 * px, -100 * px);
        QTest::newRow("nothing given: pixels")
            << QByteArray() << QPointF(20, 10) << QPointF(20 * px, -10 * px);
        // 200 mm over 100 units is 2 mm per unit. The origin comes off before scaling: (60 - 10) *
        // 2 = 100 and (30 - 10) * 2 = 40, negated.
        QTest::newRow("viewBox origin scaled with the rest")
            << QByteArray("width=\"200mm\" height=\"200mm\" viewBox=\"10 10 100 100\"") << QPointF(60, 30)
            << QPointF(100, -40);
        QTest::newRow("three-number viewBox ignored")
            << QByteArray("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 200\"") << QPointF(20, 10)
            << QPointF(20 * px, -10 * px);
        // A zero width leaves no scale to divide by, so the box counts as absent and the pixel
        // size applies, as with the malformed box above.
        QTest::newRow("viewBox without width ignored")
            << QByteArray("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 0 10\"") << QPointF(20, 10)
            << QPointF(20 * px, -10 * px);
        QTest::newRow("viewBox with negative height ignored")
            << QByteArray("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 -5\"") << QPointF(20, 10)
            << QPointF(20 * px, -10 * px);
        // With no size given, 50 units span 50 pixels, which makes the scale one pixel per unit.
        // The commas test the other separator a viewBox may use.
        QTest::newRow("viewBox alone: pixels") << QByteArray("viewBox=\"0,0,50,50\"") << QPointF(20, 10)
                                               << QPointF(20 * px, -10 * px);
        // 1 in by 5 in for 254 by 100: 0.1 mm per unit, the box centred
        // 58.5 mm down.
        QTest::newRow("inches: meet centres the box")
            << QByteArray("width=\"1in\" height=\"5in\" viewBox=\"0 0 254 100\"") << QPointF(100, 100)
            << QPointF(10, -68.5);
        // Each axis has its own scale: 100 / 10 = 10 mm across and 50 / 10 = 5 mm down. If the
        // aspect were kept, both would be 5 and the centred box would put x at 75 instead of 100.
        QTest::newRow("non-uniform without aspect")
            << QByteArray(
                   "width=\"100mm\" height=\"50mm\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\"")
            << QPointF(10, 10) << QPointF(100, -50);
        // A percentage has no parent size to refer to here, so the box's 40 units are taken as 40
        // pixels.
        QTest::newRow("percent width: the viewBox size")
            << QByteArray("width=\"50%\" height=\"50%\" viewBox=\"0 0 40 40\"") << QPointF(20, 10)
            << QPointF(20 * px, -10 * px);
        QTest::newRow("zero width keeps the viewBox scale")
            << QByteArray("width=\"0\" height=\"0\" viewBox=\"0 0 40 40\"") << QPointF(20, 10)
            << QPointF(20 * px, -10 * px);
        // The user origin is the tested point, so any shift taken from x or y would show up
        // directly as a non-zero result.
        QTest::newRow("root x and y are ignored")
            << QByteArray("x=\"5\" y=\"2px\"") << QPointF(0, 0) << QPointF(0, 0);
    }
    void documentUnits()
    {
        QFETCH(QByteArray, root);
        QFETCH(QPointF, user);
        QFETCH(QPointF, mapped);
        // Has to exist before the import and stay alive through it, since the pixel size and
        // mirroring come from the preferences.
        AppPrefsScope prefs;
        // Only the first vertex is measured; the one-unit line after the move gives the path a
        // segment.
        const QByteArray d = "M" + QByteArray::number(user.x()) + " " + QByteArray::number(user.y()) + " l1 0";
        const Point2 p = Landing("<svg " + root + "><path stroke=\"red\" d=\"" + d + "\"/></svg>");
        QVERIFY2(Near(p.x, float(mapped.x())) && Near(p.y, float(mapped.y())), qPrintable(PointText(p)));
    }

    void pixelSizeFromThePreferences()
    {
        AppPrefsScope prefs;
        // With both flags off a pixel is 1/72 inch, so 72 units give exactly 25.4 mm. At 96 to the
        // inch the same point would land at 19.05.
        prefs.prefs.Svg96dpi = false;
        prefs.prefs.SvgAutoDpi = false;
        const Point2 p = Landing("<svg width=\"100\" height=\"50\"><path stroke=\"red\" d=\"M72 0 l1 0\"/></svg>");
        QVERIFY2(Near(p.x, 25.4f), qPrintable(PointText(p)));
    }

    void producerDetection_data()
    {
        QTest::addColumn<QByteArray>("prologue");
        QTest::addColumn<QByteArray>("rootAttributes");
        QTest::addColumn<bool>("autoDpi");
        QTest::addColumn<double>("mmPerPixel");
        const double px96 = 25.4 / 96.0;
        const double px72 = 25.4 / 72.0;
        QTest::newRow("Illustrator comment")
            << QByteArray("<!-- Generator: Adobe Illustrator 24.0.0, SVG Export Plug-In -->") << QByteArray()
            << true << px72;
        // Two producers are named, and the second one decides: the pixel stays at 1/96 inch
        // although the first comment alone would make it 1/72.
        QTest::newRow("Inkscape comment after Illustrator")
            << QByteArray("<!-- Adobe Illustrator --><!-- Created with Inkscape (http://www.inkscape.org/) -->")
            << QByteArray() << true << px96;
        QTest::newRow("Silhouette comment naming Illustrator")
            << QByteArray("<!-- Silhouette Studio, like Adobe Illustrator -->") << QByteArray() << true << px96;
        // A namespace declared on the root outweighs a producer comment that stands before it.
        QTest::newRow("inkscape namespace beats the comment")
            << QByteArray("<!-- Adobe Illustrator -->")
            << QByteArray("xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"") << true << px96;
        QTest::newRow("detection off") << QByteArray("<!-- Adobe Illustrator -->") << QByteArray() << false
                                       << px96;
        // The attribute text closes the root tag early and opens a comment; the ">" that the test
        // adds after it completes the "-->". The comment therefore ends up as the root's first
        // child, where it must not affect the pixel size.
        QTest::newRow("comment inside the root is not the producer's")
            << QByteArray() << QByteArray("><!-- Adobe Illustrator --") << true << px96;
    }
    void producerDetection()
    {
        QFETCH(QByteArray, prologue);
        QFETCH(QByteArray, rootAttributes);
        QFETCH(bool, autoDpi);
        QFETCH(double, mmPerPixel);
        AppPrefsScope prefs;
        prefs.prefs.SvgAutoDpi = autoDpi;
        // The prologue follows the XML declaration because XML allows nothing before that
        // declaration.
        const QByteArray svg = "<?xml version=\"1.0\"?>" + prologue + "<svg width=\"100\" height=\"100\" " +
                               rootAttributes + "><path stroke=\"red\" d=\"M10 0 l1 0\"/></svg>";
        const Point2 p = Landing(svg);
        // Ten pixels are about 3.53 mm at 72 to the inch and 2.65 mm at 96, so the two outcomes
        // can't be confused.
        QVERIFY2(Near(p.x, float(10 * mmPerPixel)), qPrintable(PointText(p)));
    }

    void mirrorPreferences_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QPointF>("mapped");
        QTest::newRow("none") << false << false << QPointF(20, -10);
        QTest::newRow("x") << true << false << QPointF(-20, -10);
        // The mirror cancels the usual flip from y down to y up, so 10 stays 10.
        QTest::newRow("y: not flipped") << false << true << QPointF(20, 10);
    }
    void mirrorPreferences()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QPointF, mapped);
        AppPrefsScope prefs;
        prefs.prefs.DeviceMirrorX = mirrorX;
        prefs.prefs.DeviceMirrorY = mirrorY;
        const Point2 p = Landing(MmSvg("<path stroke=\"red\" d=\"M20 10 l1 0\"/>"));
        QVERIFY2(Near(p.x, float(mapped.x())) && Near(p.y, float(mapped.y())), qPrintable(PointText(p)));
    }

    void pathData_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("prims");
        QTest::addColumn<bool>("closed");
        // Z adds the fourth side, from (0, 10) back to the start, without adding a vertex.
        QTest::newRow("square closed by Z") << "M0 0h10v10h-10Z" << 4 << 4 << true;
        // The last line already returns to the start, so its end merges with the first vertex:
        // three vertices rather than four, and no zero-length closing side.
        QTest::newRow("explicit return") << "M0 0 L10 0 L10 10 L0 0 Z" << 3 << 3 << true;
        // A sign or a second decimal point starts a new number, so the text splits into 10, -5.5,
        // .5 and 3. Pairs after a move are relative lines, giving the vertices (0, 0), (10, -5.5)
        // and (10.5, -2.5).
        QTest::newRow("relative and packed") << "m0,0 10-5.5.5 3" << 3 << 2 << false;
        // The control points belong to the one curve primitive and are not counted as vertices.
        QTest::newRow("cubic") << "M0 0 C 0 5 5 10 10 10" << 2 << 1 << false;
        QTest::newRow("unknown command passed over") << "M0 0 L10 0 X 5 5" << 2 << 1 << false;
        // The line command without a usable number ends the parsing, but the segment read before
        // it is kept.
        QTest::newRow("stops at bad number") << "M0 0 L10 0 L-" << 2 << 1 << false;
        // Numbers after a close have no command to repeat, so the triangle stays as it was.
        QTest::newRow("numbers after close") << "M0 0h5v5Z 7 7" << 3 << 3 << true;
    }
    void pathData()
    {
        QFETCH(QString, d);
        QFETCH(int, vertices);
        QFETCH(int, prims);
        QFETCH(bool, closed);
        // The path names no paint, so it relies on SVG's default black fill to be imported, even
        // where it is open.
        auto shape = Read("<svg width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\"><path d=\"" +
                          d.toUtf8() + "\"/></svg>");
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        // QCOMPARE needs the same type on both sides, hence the casts to int.
        QCOMPARE(int(path->VertexCount()), vertices);
        QCOMPARE(int(path->PrimCount()), prims);
        QCOMPARE(path->IsClosed(), closed);
    }

    void elementWalk_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("kinds"); // leaves in order, by their first vertex or kind
        QTest::newRow("prefixed names") << QByteArray("<svg:path d=\"M1 0 l1 0\"/>") << QStringList{"path 1"};
        // Definitions draw nothing by themselves, in any defs; a use places
        // them from each.
        QTest::newRow("a use places from a second defs")
            << QByteArray("<defs><g id=\"a\"><path d=\"M1 0 l1 0\"/><path d=\"M2 0 l1 0\"/></g></defs>"
                          "<defs><g id=\"b\"><path d=\"M3 0 l1 0\"/><path d=\"M4 0 l1 0\"/></g></defs>"
                          "<use xlink:href=\"#a\"/><use xlink:href=\"#b\"/>")
            << QStringList{"path 1", "path 2", "path 3", "path 4"};
        // The used path comes last although it is defined first: leaves follow the order of
        // placement, not of definition.
        QTest::newRow("a use places from a defs inside a g")
            << QByteArray("<g><defs><path id=\"p\" d=\"M5 0 l1 0\"/></defs><path d=\"M1 0 l1 0\"/></g>"
                          "<use xlink:href=\"#p\"/>")
            << QStringList{"path 1", "path 5"};
        // A link is a group: its shapes come in under its transform.
        QTest::newRow("shapes inside an a are read as a group's")
            << QByteArray("<a href=\"x\" transform=\"translate(2,0)\"><path d=\"M5 0 l1 0\"/><path d=\"M6 0 l1 0\"/>"
                          "</a><path d=\"M1 0 l1 0\"/>")
            << QStringList{"path 7", "path 8", "path 1"};
        QTest::newRow("a switch imports all its children")
            << QByteArray("<switch><path d=\"M1 0 l1 0\"/><path d=\"M2 0 l1 0\"/></switch>")
            << QStringList{"path 1", "path 2"};
        QTest::newRow("a symbol is not placed by itself")
            << QByteArray("<symbol id=\"s\"><path d=\"M5 0 l1 0\"/></symbol><path d=\"M1 0 l1 0\"/>")
            << QStringList{"path 1"};
        // If the walk entered either element, path 5 or path 6 would appear ahead of path 1.
        QTest::newRow("unknown elements are skipped with their subtree")
            << QByteArray("<mask><path d=\"M5 0 l1 0\"/></mask><foo><path d=\"M6 0 l1 0\"/></foo>"
                          "<path d=\"M1 0 l1 0\"/>")
            << QStringList{"path 1"};
    }
    void elementWalk()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, kinds);
        AppPrefsScope prefs;
        auto shape = Read(MmSvg(body, "stroke=\"red\""));
        QStringList got;
        for (Shape* s : Leaves(shape.get()))
        {
            // The label carries the x of the first vertex after all transforms, so one list
            // comparison checks both order and placement: a path at 5 under translate(2,0) reads
            // "path 7". The type check makes the cast valid.
            if (s->GetType() == ShapeType_Path)
                got.append(QStringLiteral("path %1").arg(static_cast<PathShape*>(s)->Vertex(0).x));
            else
                got.append(s->GetTypeName());
        }
        QCOMPARE(got, kinds);
    }

    void nestedSvgLiesInTheParentsUserSpace()
    {
        AppPrefsScope prefs;
        // The parent's user unit is 1 mm; 10mm there are 37.8 user units
        // (one pixel each), so the nested unit is 3.78 mm, moved by the group.
        auto shape = Read(MmSvg("<g transform=\"translate(50 0)\"><svg width=\"10mm\" height=\"10mm\" "
                                "viewBox=\"0 0 10 10\"><path stroke=\"red\" d=\"M1 1 l1 0\"/></svg></g>"));
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        // 10 mm is about 37.8 pixels, shared among 10 viewBox units: 3.78 per unit. The vertex is
        // expected near (53.78, -3.78).
        const float unit = 10.0f / (25.4f / 96.0f) / 10.0f;
        QVERIFY2(Near(path->Vertex(0).x, 50.0f + unit) && Near(path->Vertex(0).y, -unit),
                 qPrintable(PointText(path->Vertex(0).Pos())));
    }

    void unpaintedDrawingIsNothing()
    {
        AppPrefsScope prefs;
        QVERIFY(!Read(MmSvg("<path fill=\"none\" stroke=\"none\" d=\"M0 0 L10 10\"/>")));
        // Groups with nothing in them are dropped as well, so the result is null and not an empty
        // group.
        QVERIFY(!Read(MmSvg("<g><g/></g>")));
    }

    void failuresGiveNull()
    {
        AppPrefsScope prefs;
        MessageCapture capture(false);
        // The path tag is never closed, so the end tag of the root doesn't match. The messages are
        // checked before the other failing reads can add their own.
        QVERIFY(!Read("<svg><path d=\"M0 0 L1 1\"></svg>"));
        QVERIFY(capture.DebugTexts().join(u' ').contains("An error occurred while reading"));
        QVERIFY(capture.DebugTexts().join(u' ').contains("on line 1"));
        // A well-formed file without shapes, a root that isn't svg and empty input all end in null
        // too.
        QVERIFY(!Read("<svg width=\"10\" height=\"10\"></svg>"));
        QVERIFY(!Read("<html/>"));
        QVERIFY(!Read(QByteArray()));
    }

    void deepNestingIsSkipped()
    {
        AppPrefsScope prefs;
        MessageCapture capture(true);
        QByteArray svg = "<svg width=\"10\" height=\"10\">";
        for (int i = 0; i < 300; ++i)
            svg += "<g>";
        svg += "<path d=\"M0 0 L1 1\"/>";
        for (int i = 0; i < 300; ++i)
            svg += "</g>";
        // This path follows the skipped subtree. It is read only if the skip consumed the matching
        // end tags and left the reader at the root's level.
        svg += "<path d=\"M0 0 L2 2\"/></svg>";
        auto shape = Read(svg);
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        // Exactly one child means that the groups above the limit left no empty shells behind.
        QCOMPARE(static_cast<GroupShape*>(shape.get())->ChildCount(), 1);
        QVERIFY(capture.DebugTexts().join(u'\n').contains("nested more than 256 levels"));
    }

    void nestingAtTheLimitIsRead()
    {
        AppPrefsScope prefs;
        QByteArray svg = "<svg width=\"10\" height=\"10\">";
        // Exactly 256 groups below the root still pass; together with the 300 of the test before,
        // this guards the limit against becoming too strict.
        for (int i = 0; i < 256; ++i)
            svg += "<g>";
        svg += "<path d=\"M0 0 L1 1\"/><path d=\"M0 0 L3 3\"/>";
        for (int i = 0; i < 256; ++i)
            svg += "</g>";
        svg += "</svg>";
        auto shape = Read(svg);
        QCOMPARE(Leaves(shape.get()).size(), 2);
    }

    void billionLaughsStaysBounded()
    {
        AppPrefsScope prefs;
        MessageCapture capture(false);
        QByteArray svg = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY lol \"lol\">\n";
        svg += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
        for (int i = 2; i <= 9; ++i)
        {
            // Each entity holds ten references to the one before, so the size grows tenfold per
            // level: lol1 is 10 copies, lol2 is 100 and lol9 is 10^9, about 3 GB of text.
            const QByteArray prev = "&lol" + QByteArray::number(i - 1) + ";";
            svg += "<!ENTITY lol" + QByteArray::number(i) + " \"" + prev.repeated(10) + "\">\n";
        }
        // The red path is drawable and comes before the entity, so a null result shows that the
        // whole file was refused, not that there was nothing to draw.
        svg += "]>\n<svg width=\"10mm\" height=\"10mm\"><path stroke=\"red\" d=\"M0 0 L1 1\"/>"
               "<text>&lol9;</text></svg>";
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        auto shape = Read(svg);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // A billion "lol"s would take gigabytes; the reader refuses the file.
        QVERIFY(!shape);
        QVERIFY(capture.DebugTexts().join(u' ').contains("An error occurred while reading"));
        // ru_maxrss is the peak of the process, so the difference is how far this read raised it.
        // Linux counts it in kibibytes, which makes the bound 200 MiB.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 200 * 1024,
                 qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
    }

    void clippingWorkIsCapped()
    {
        AppPrefsScope prefs;
        MessageCapture capture(true);
        // Each rectangle is clipped in its own place (a region of its own);
        // past the budget the rest come in whole.
        QByteArray svg = "<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\" fill=\"red\">"
                         "<clipPath id=\"c\"><rect width=\"1\" height=\"1\"/></clipPath>";
        // The rectangles are 2 wide and set 2 apart, so they touch but don't overlap. The clip
        // path moves with each one and cuts it to 1 by 1.
        for (int i = 0; i < 40; ++i)
            svg += "<rect transform=\"translate(" + QByteArray::number(2 * i) +
                   " 0)\" width=\"2\" height=\"2\" clip-path=\"url(#c)\"/>";
        svg += "</svg>";
        SVGTranslator reader;
        reader.quiet = true;
        // A budget small enough to run out partway through the 40 rectangles, so both outcomes
        // occur in one import.
        reader.maxClipWork = 200;
        // Import hands back a raw pointer that the caller must delete; the unique_ptr takes that
        // over.
        std::unique_ptr<Shape> shape(reader.Import(svg.constData(), svg.size()));
        const QList<Shape*> leaves = Leaves(shape.get());
        QCOMPARE(leaves.size(), 40);
        int clipped = 0, whole = 0;
        for (Shape* leaf : leaves)
        {
            // The size alone tells the cases apart: 1 by 1 was clipped, 2 by 2 was left whole. Any
            // other size is counted in neither, and the sum below then misses 40.
            const Rect2 b = leaf->GetBounds();
            if (Near(b.width, 1.0f, 0.01f) && Near(b.height, 1.0f, 0.01f))
                ++clipped;
            else if (Near(b.width, 2.0f, 0.01f) && Near(b.height, 2.0f, 0.01f))
                ++whole;
        }
        QVERIFY2(clipped > 0 && whole > 0 && clipped + whole == 40,
                 qPrintable(QStringLiteral("%1 clipped, %2 whole").arg(clipped).arg(whole)));
        // The message appears once for the import, not once for each rectangle left whole.
        QCOMPARE(capture.DebugTexts().filter("too much to clip").size(), 1);
        // The import tells how many it left whole.
        QCOMPARE(reader.warnings.size(), 1);
        // The expected count is the one measured above, so the test doesn't depend on how many
        // points a single clip costs.
        QCOMPARE(reader.warnings.first(),
                 QStringLiteral("%1 shapes were left unclipped: clipping them would pass the 200 outline "
                                "points one import may clip")
                     .arg(whole));
    }

    void shapeCountIsCapped()
    {
        AppPrefsScope prefs;
        MessageCapture capture(true);
        SVGTranslator reader;
        reader.quiet = true;
        // Half of the ten paths below fit.
        reader.maxShapes = 5;
        QByteArray svg = "<svg width=\"10mm\" height=\"10mm\" stroke=\"red\">";
        for (int i = 0; i < 10; ++i)
            svg += "<path d=\"M0 0 L" + QByteArray::number(i + 1) + " 1\"/>";
        svg += "</svg>";
        std::unique_ptr<Shape> shape(reader.Import(svg.constData(), svg.size()));
        QCOMPARE(Leaves(shape.get()).size(), 5);
        // Five paths are skipped but reported in a single message.
        QCOMPARE(capture.DebugTexts().filter("shapes; the rest were skipped").size(), 1);
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a source file;
// without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestSVGTranslator)
#include "tst_svgtranslator.moc"
