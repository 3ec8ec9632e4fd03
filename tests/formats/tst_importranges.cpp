// Numbers in drawing files beyond what a float holds, given directly or
// reached through scales and transforms: whatever reader takes the file,
// no shape it makes holds an infinite or NaN coordinate, and the good shape
// beside the bad one still comes in.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/AITranslator.h"
#include "formats/GCodeTranslator.h"
#include "formats/HPGLTranslator.h"
#include "formats/KWRKTranslator.h"
#include "formats/SCProTranslator.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/svg/SVGTranslator.h"
#include "support/AiFixtures.h"
#include "support/DxfFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/SvgFixtures.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// All six numbers count: a single infinite or NaN entry spoils the points it is applied to.
bool Finite(const XForm& xf)
{
    return std::isfinite(xf.m11) && std::isfinite(xf.m12) && std::isfinite(xf.m21) && std::isfinite(xf.m22) &&
           std::isfinite(xf.dx) && std::isfinite(xf.dy);
}

// Width and height can fail where the corners do not: from -3e38 to 3e38 both ends fit a float,
// but the width of 6e38 does not.
bool Finite(const Rect2& box)
{
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height);
}

// The first shape below `shape` holding a value that is not finite, as
// text; empty when there is none. `paths` counts the paths met.
QString NonFinite(Shape* shape, int& paths)
{
    // Goes depth first and stops at the first bad value, so `paths` is a full count only when the
    // answer is empty.
    if (!shape)
        return QString();
    const QString name = shape->GetTypeName();
    // Checked before the type is looked at, so that a group's own transform is covered as well as
    // those of its children.
    if (!Finite(shape->transform))
        return name + QStringLiteral(" transform");
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (const QString bad = NonFinite(child, paths); !bad.isEmpty())
                return bad;
        // A group answers for its transform and its children; the bounds check below is for the
        // other shapes.
        return QString();
    }
    if (auto* path = dynamic_cast<PathShape*>(shape))
    {
        // Counted before the vertices are judged. Callers use the number to tell that the good
        // path really arrived.
        ++paths;
        // The handles matter as much as the points: a curve may start and end within range while a
        // handle lies past it.
        for (const PathVertex& v : path->verts.list)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.inX) || !std::isfinite(v.inY) ||
                !std::isfinite(v.outX) || !std::isfinite(v.outY))
                return QStringLiteral("path vertex (%1, %2)").arg(v.x).arg(v.y);
    }
    // Also reached by paths whose vertices all passed, since finite points can still be too far
    // apart for a finite box.
    if (!Finite(shape->GetBounds()))
        return name + QStringLiteral(" bounds");
    return QString();
}

// Translates a row's reader name into a new translator. "pdf" serves Illustrator files too, and a
// name not listed, such as the rows' "project", ends at KWRKTranslator, so a misspelt name would
// land there as well.
std::unique_ptr<Translator> Reader(const QString& kind)
{
    if (kind == QLatin1String("svg"))
    {
        auto svg = std::make_unique<SVGTranslator>();
        // Set while the pointer still has the SVG type; the caller gets a plain Translator.
        svg->quiet = true;
        return svg;
    }
    if (kind == QLatin1String("dxf"))
        return std::make_unique<DXFTranslator>();
    if (kind == QLatin1String("pdf"))
        return std::make_unique<AITranslator>();
    if (kind == QLatin1String("hpgl"))
        return std::make_unique<HPGLTranslator>();
    if (kind == QLatin1String("gcode"))
        return std::make_unique<GCodeTranslator>();
    if (kind == QLatin1String("signcut"))
        return std::make_unique<SCProTranslator>();
    return std::make_unique<KWRKTranslator>();
}

// Two paths of three nodes: the first is good, the second holds the far point. `scale` is pasted
// in as raw attribute text, so a caller can also close the element with it and open another. The
// text has no line breaks, which the tests on line numbers rely on.
QByteArray SignCut(const QByteArray& scale, const QByteArray& farPoint)
{
    auto node = [](const QByteArray& point)
    { return "<Node status=\"0\" point=\"" + point + "\" bez1=\"0;0\" bez2=\"0;0\"/>"; };
    return "<?xml version=\"1.0\"?><SignCut Version=\"2\"><Image><Scale " + scale +
           "/><Paths><Path><Nodes>" + node("0;0") + node("10;0") + node("10;10") +
           "</Nodes></Path><Path><Nodes>" + node("0;0") + node(farPoint) + node("5;5") +
           "</Nodes></Path></Paths></Image></SignCut>";
}

// Puts a good three-point path ahead of the far shape, so that the project reader has something to
// keep.
QByteArray ProjectWith(const QString& farShape)
{
    return ProjectText(QStringLiteral("<Shape Type=\"Path\" CutIndex=\"0\"><XForm>1 0 0 1 0 0</XForm>"
                                      "<VertList>V0 0V10 0V10 10</VertList><PrimList>LineOpen</PrimList></Shape>\n") +
                           farShape,
                       QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""));
}
} // namespace

class TestImportRanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void noShapeHoldsAnInfiniteCoordinate_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("file");
        const QByteArray good = "<path d=\"M0 0 L10 0 L10 10\" stroke=\"red\"/>";
        // Every SVG row gets the good path first, then the far one.
        auto svg = [&good](const QByteArray& far) { return MmSvg(good + far); };
        // Just past the largest float, about 3.40282347e38: an ordinary number as a double,
        // infinite once rounded to a float.
        QTest::newRow("SVG path to 3.4028236e38") << "svg" << svg("<path d=\"M0 0 L3.4028236e38 0 L0 5\"/>");
        QTest::newRow("SVG path from 1e39") << "svg" << svg("<path d=\"M1e39 0 L0 0 L0 5\"/>");
        // Both factors fit a float, but 1e30 * 1e10 = 1e40 does not. Checking the numbers as they
        // are read would miss it.
        QTest::newRow("SVG scaled group")
            << "svg" << svg("<g transform=\"scale(1e30)\"><path d=\"M0 0 L1e10 0 L0 1e10\"/></g>");
        QTest::newRow("SVG matrix") << "svg" << svg("<path transform=\"matrix(3e38 0 0 3e38 0 0)\" d=\"M0 0 L10 0 L0 10\"/>");
        QTest::newRow("SVG line") << "svg" << svg("<line x1=\"0\" y1=\"0\" x2=\"1e39\" y2=\"5\" stroke=\"red\"/>");
        QTest::newRow("SVG polyline") << "svg" << svg("<polyline points=\"0,0 3.4028236e38,0 0,5\" stroke=\"red\"/>");
        // The width fits by itself; the scale takes it to 3e39.
        QTest::newRow("SVG rect") << "svg" << svg("<rect width=\"3e38\" height=\"10\" transform=\"scale(10)\"/>");
        // Centre and radius both fit, yet the right edge lies at 3e38 + 3e38 = 6e38.
        QTest::newRow("SVG circle") << "svg" << svg("<circle cx=\"3e38\" cy=\"0\" r=\"3e38\"/>");
        QTest::newRow("SVG text") << "svg" << svg("<text x=\"3.4028236e38\" y=\"5\">far</text>");

        // In DXF a line with a group code is followed by a line with its value: 10 and 20 give the
        // first point, 11 and 21 the second.
        const QByteArray line = DxfLine(0, 0, 10, 0);
        auto dxf = [&line](const QByteArray& far) { return DxfEntities(line + far); };
        QTest::newRow("DXF line at 1e39") << "dxf" << dxf("0\nLINE\n10\n1e39\n20\n0\n11\n0\n21\n5\n");
        QTest::newRow("DXF line at 3.4028236e38") << "dxf" << dxf("0\nLINE\n10\n3.4028236e38\n20\n0\n11\n0\n21\n5\n");
        QTest::newRow("DXF circle of radius 1e39") << "dxf" << dxf("0\nCIRCLE\n10\n0\n20\n0\n40\n1e39\n");
        // An angle, not a coordinate: as an infinite float its sine and cosine would be NaN, and
        // so would the arc's points.
        QTest::newRow("DXF arc of start 1e39") << "dxf" << dxf("0\nARC\n10\n0\n20\n0\n40\n5\n50\n1e39\n51\n90\n");
        QTest::newRow("DXF ellipse of ratio 1e39")
            << "dxf" << dxf("0\nELLIPSE\n10\n0\n20\n0\n11\n5\n21\n0\n40\n1e39\n41\n0\n42\n1\n");
        QTest::newRow("DXF ellipse of end 1e39")
            << "dxf" << dxf("0\nELLIPSE\n10\n0\n20\n0\n11\n5\n21\n0\n40\n0.5\n41\n0\n42\n1e39\n");
        QTest::newRow("DXF light polyline")
            << "dxf" << dxf("0\nLWPOLYLINE\n90\n2\n70\n0\n10\n0\n20\n0\n10\n0\n20\n3.5e38\n");
        QTest::newRow("DXF polyline")
            << "dxf" << dxf("0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n-1e39\n20\n0\n0\nSEQEND\n");
        QTest::newRow("DXF text") << "dxf" << dxf("0\nTEXT\n10\n1e39\n20\n0\n40\n5\n1\nfar\n");
        QTest::newRow("DXF text of height 1e39") << "dxf" << dxf("0\nTEXT\n10\n0\n20\n0\n40\n1e39\n1\nfar\n");
        QTest::newRow("DXF multi-line text") << "dxf" << dxf("0\nMTEXT\n10\n0\n20\n3.5e38\n40\n5\n1\nfar\n");
        // The block's line is 1e30 long and harmless alone. One insert below has a scale that is
        // itself out of range; the other has a fitting scale of 1e10, which takes the line to
        // 1e40.
        const QByteArray block = DxfSection("BLOCKS", "0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + DxfLine(0, 0, 1e30, 0) +
                                                          "0\nENDBLK\n");
        QTest::newRow("DXF insert scaled by 1e39")
            << "dxf" << DxfEntities(line + "0\nINSERT\n2\nB\n10\n0\n20\n0\n41\n1e39\n42\n1\n", block);
        QTest::newRow("DXF insert scaled by 1e10")
            << "dxf" << DxfEntities(line + "0\nINSERT\n2\nB\n10\n0\n20\n0\n41\n1e10\n42\n1\n", block);

        auto pdf = [](const QByteArray& far) { return OnePagePdf("1 0 0 RG 0 0 m 10 0 l 10 10 l S\n" + far); };
        QTest::newRow("PDF move to 1e39") << "pdf" << pdf("1e39 0 m 0 0 l 0 5 l S\n");
        QTest::newRow("PDF line to 3.4028236e38") << "pdf" << pdf("0 0 m 3.4028236e38 0 l 0 5 l S\n");
        // The matrix and the points are each in range, but their product is 1e40.
        QTest::newRow("PDF matrix") << "pdf" << pdf("1e30 0 0 1e30 0 0 cm 0 0 m 1e10 0 l 0 1e10 l S\n");
        // Here the far path comes first, so the good one must survive what was read before it.
        QTest::newRow("Illustrator curve")
            << "pdf" << AiDocument("0 0 m\n3e38 3e38 3e38 3e38 3e38 3e38 c\n0 5 l\nS\n0 0 m\n10 0 l\n10 10 l\nS\n");

        // The steps add up after PR: x runs through 3e38, 6e38 and 9e38 plotter units, though each
        // step fits a float. The good path is finished before that.
        QTest::newRow("HPGL relative steps add up")
            << "hpgl" << QByteArray("IN;SP1;PU0,0;PD400,0,400,400;PU0,0;PR;PD3e38,0,3e38,0,3e38,0;");
        // The offset of 1e38 fits, but its square, needed for a radius, is 1e76 and fits only a
        // double.
        QTest::newRow("G-code arc about a far centre")
            << "gcode" << QByteArray("G21\nG90\nM3 S800\nG1 X10 Y0\nG1 X10 Y10\nG2 X11 Y11 I1e38 J0\nM5\n");
        QTest::newRow("SignCut point") << "signcut" << SignCut("x=\"1\" y=\"1\"", "3.5e38;0");
        // The point is just inside the range, and the scale takes it to 3.4e43.
        QTest::newRow("SignCut scale") << "signcut" << SignCut("x=\"1e5\" y=\"1\"", "3.4e38;0");
        QTest::newRow("project vertex")
            << "project"
            << ProjectWith(QStringLiteral("<Shape Type=\"Path\" CutIndex=\"0\"><XForm>1 0 0 1 0 0</XForm>"
                                      "<VertList>V0 0V1e39 0V0 5</VertList><PrimList>LineOpen</PrimList></Shape>"));
        QTest::newRow("project transform")
            << "project"
            << ProjectWith(QStringLiteral("<Shape Type=\"Path\" CutIndex=\"0\"><XForm>1e39 0 0 1 0 0</XForm>"
                                      "<VertList>V0 0V5 0V0 5</VertList><PrimList>LineOpen</PrimList></Shape>"));
        // An ellipse has no vertices, so a bad radius can show up only through its bounds.
        QTest::newRow("project ellipse")
            << "project"
            << ProjectWith(QStringLiteral("<Shape Type=\"Ellipse\" CutIndex=\"0\" Rx=\"1e39\" Ry=\"3.5e38\">"
                                      "<XForm>1 0 0 1 0 0</XForm></Shape>"));
    }
    void noShapeHoldsAnInfiniteCoordinate()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, file);
        RecordedBoxes boxes;
        std::unique_ptr<Translator> translator = Reader(reader);
        std::unique_ptr<Shape> root(translator->Import(file.constData(), file.size()));
        // One bad shape must not cost the whole file: null here means that the good shape was lost
        // too.
        QVERIFY2(root, "the good shape did not come in");
        int paths = 0;
        const QString bad = NonFinite(root.get(), paths);
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        // Without this, a result holding no path at all would pass, having nothing infinite in it.
        QVERIFY(paths >= 1);
    }

    // Numbers each within a float's range whose sums are not: the shape
    // they make is left out with the reader's word, the good one beside it
    // comes in, and no shape holds a value that is no finite number.
    void sumsPastTheRangeAreLeftOut_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("warning");

        const QByteArray good = "<path d=\"M0 0 L10 0 L10 10\" stroke=\"red\"/>";
        // Compared word for word, so the plural after 1 is part of what is expected.
        const QString svgWord = QStringLiteral("1 shapes with numbers too large to hold were not imported");
        auto svg = [&](const char* tag, const QByteArray& d)
        {
            QTest::newRow(tag) << "svg" << MmSvg(good + "<path d=\"" + d + "\" stroke=\"blue\"/>") << svgWord;
        };
        // A small letter means relative: from x = 3e38 another 3e38 leads to 6e38.
        svg("SVG relative line", "M3e38 0l3e38 0");
        svg("SVG relative horizontal line", "M0 0L3e38 5h3e38");
        svg("SVG relative vertical line", "M0 0L5 -3e38v-3e38");
        // The second handle and the end are both taken from the start point, which puts them at x
        // = 6e38.
        svg("SVG relative curve", "M3e38 0c0 5 3e38 5 3e38 0");
        // S mirrors the last handle about the current point: the handle at x = 0 and the point at
        // 3e38 give 2 * 3e38 - 0 = 6e38, a number that stands nowhere in the file.
        svg("SVG smooth curve reflected past the range", "M0 0C0 5 0 5 3e38 5S0 10 0 20");
        svg("SVG relative quadratic", "M3e38 0q3e38 5 3e38 0");
        // T mirrors the control point in the same way: 2 * 3e38 + 3e38 = 9e38.
        svg("SVG smooth quadratic reflected past the range", "M0 0Q-3e38 0 3e38 5T0 20");
        svg("SVG arc to a far end", "M3e38 0a1e38 1e38 0 0 1 3e38 0");
        svg("SVG relative arc", "M3e38 3e38a3e38 3e38 0 0 1 3e38 3e38");

        // The line where the far entity begins, counted in the fixture.
        auto dxf = [](const char* tag, const QByteArray& far)
        {
            // Spells out what DxfEntities is expected to put before the far entity. The startsWith
            // check keeps this in step with the fixture; without it a change there would show up
            // as a puzzling line number.
            const QByteArray before = "0\nSECTION\n2\nENTITIES\n" + DxfLine(0, 0, 10, 0);
            const QByteArray file = DxfEntities(DxfLine(0, 0, 10, 0) + far);
            QVERIFY(file.startsWith(before));
            // The far entity starts on the line after those counted: with n line breaks before it,
            // on line n + 1, as lines count from 1.
            const qsizetype line = before.count('\n') + 1;
            QTest::newRow(tag)
                << "dxf" << file
                << QStringLiteral("Entities with numbers too large to hold were not imported (the first at line %1)")
                       .arg(line);
        };
        // At angle 0 the arc starts at 3e38 + 3e38 = 6e38.
        dxf("DXF arc about a far centre", "0\nARC\n10\n3e38\n20\n0\n40\n3e38\n50\n0\n51\n90\n");
        // The edges at -2e38 and 2e38 both fit a float; the width of 4e38 does not.
        dxf("DXF circle reaching past", "0\nCIRCLE\n10\n0\n20\n0\n40\n2e38\n");
        dxf("DXF circle about a far centre", "0\nCIRCLE\n10\n3e38\n20\n3e38\n40\n1e38\n");
        // Both ends are fine, but they lie 6e38 apart.
        dxf("DXF line across the range", "0\nLINE\n10\n-3e38\n20\n0\n11\n3e38\n21\n0\n");
        dxf("DXF ellipse reaching past",
            "0\nELLIPSE\n10\n3e38\n20\n0\n11\n3e38\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307\n");
        // Covers just one radian, yet it starts at the far tip, x = 6e38, so the part drawn is out
        // of range as well.
        dxf("DXF elliptic arc reaching past",
            "0\nELLIPSE\n10\n3e38\n20\n0\n11\n3e38\n21\n0\n40\n0.5\n41\n0\n42\n1\n");
        dxf("DXF light polyline across the range",
            "0\nLWPOLYLINE\n90\n2\n70\n0\n10\n-3e38\n20\n0\n10\n3e38\n20\n5\n");
        // A bulge is the arc's height over half its chord. With a chord of 1e18 and a bulge of
        // 1e21 the arc rises 5e17 * 1e21 = 5e38, although its two ends are quite ordinary.
        dxf("DXF light polyline bulging past",
            "0\nLWPOLYLINE\n90\n2\n70\n0\n10\n0\n20\n20\n42\n1e21\n10\n1e18\n20\n20\n");
        // The minus sign turns the arc to the other side, so the overflow happens at the other end
        // of the range.
        dxf("DXF polyline bulging past",
            "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n20\n42\n-1e21\n0\nVERTEX\n10\n1e18\n20\n20\n0\nSEQEND\n");
        dxf("DXF polyline across the range",
            "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n-3e38\n0\nVERTEX\n10\n0\n20\n3e38\n0\nSEQEND\n");
    }
    void sumsPastTheRangeAreLeftOut()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, file);
        QFETCH(QString, warning);
        RecordedBoxes boxes;
        std::unique_ptr<Translator> translator = Reader(reader);
        std::unique_ptr<Shape> root(translator->Import(file.constData(), file.size()));
        QVERIFY2(root, "the good shape did not come in");
        int paths = 0;
        const QString bad = NonFinite(root.get(), paths);
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        const QList<Shape*> leaves = Leaves(root.get());
        // Exactly one shape: the far one has to be dropped whole, not clamped to the range or kept
        // in part.
        QCOMPARE(leaves.size(), 1);
        // Width and not height, since the good shape in the DXF rows is a level line.
        QVERIFY(leaves.first()->GetBounds().width > 0.0f);
        // Comparing the whole list also fails on a second warning, or on one given twice.
        QCOMPARE(translator->warnings, QStringList{warning});
    }

    // Among the many paths of a big drawing, judged side by side, exactly
    // those past the range are left out; the others keep their order.
    void farPathsAmongManyAreLeftOut()
    {
        RecordedBoxes boxes;
        constexpr int kGood = 20000;
        QByteArray body;
        for (int i = 0; i < kGood; ++i)
        {
            // True for i = 3500, 10500 and 17500, hence the three shapes in the warning. The far
            // path is added besides the good one for that i, so the good ones still number kGood.
            if (i % 7000 == 3500)
                body += "<path d=\"M3e38 0l3e38 0\" stroke=\"blue\"/>";
            body += "<path d=\"M" + QByteArray::number(i) + " 0 L" + QByteArray::number(i) +
                    " 10\" stroke=\"red\"/>";
        }
        const QByteArray file = MmSvg(body);
        std::unique_ptr<Translator> translator = Reader(QStringLiteral("svg"));
        std::unique_ptr<Shape> root(translator->Import(file.constData(), file.size()));
        QVERIFY(root);
        const QList<Shape*> leaves = Leaves(root.get());
        // Neither a far path kept nor a good one lost can pass, unless both happen at once; the
        // spacing checked below would show that.
        QCOMPARE(leaves.size(), kGood);
        // Each good path is a line from (i, 0) to (i, 10) in the file's
        // millimetres: in order, one millimetre apart.
        for (int i = 1; i < kGood; ++i)
        {
            const Rect2& a = leaves.at(i - 1)->GetBounds();
            const Rect2& b = leaves.at(i)->GetBounds();
            QVERIFY2(std::fabs(b.x - a.x - 1.0f) < 1e-3f && std::fabs(b.height - 10.0f) < 1e-3f,
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(translator->warnings,
                 QStringList{QStringLiteral("3 shapes with numbers too large to hold were not imported")});
    }

    // A document scale no float holds sizes no path: nothing comes in, and
    // the reader tells where the scale stands.
    void signCutScaleNoFloatHolds_data()
    {
        QTest::addColumn<QByteArray>("scale");
        QTest::newRow("x past the range") << QByteArray("x=\"1e39\" y=\"1\"");
        QTest::newRow("y past the range") << QByteArray("x=\"1\" y=\"-1e39\"");
        // Past 1.8e308 even a double becomes infinite, so this covers a number lost while it is
        // being read. The y is left out.
        QTest::newRow("x beyond a double") << QByteArray("x=\"1e400\"");
    }
    void signCutScaleNoFloatHolds()
    {
        QFETCH(QByteArray, scale);
        // The points are all small, so the scale alone can be the reason for a refusal.
        const QByteArray file = SignCut(scale, "10;0");
        // The whole document is one line.
        QCOMPARE(file.count('\n'), 0);
        // Kept as a local because its warnings are read after the import.
        SCProTranslator translator;
        std::unique_ptr<Shape> root(translator.Import(file.constData(), file.size()));
        // Null shows that the paths were not brought in unscaled instead.
        QVERIFY(!root);
        QCOMPARE(translator.warnings,
                 QStringList{QStringLiteral("Entities with numbers too large to hold were not imported (the first at line 1)")});
    }

    // A later scale replaces an earlier one that no float holds.
    void signCutLaterScaleCounts()
    {
        // The argument closes the first Scale element and opens a second; SignCut adds the closing
        // of that one. The file thus holds two elements, 1e39 by 1e39 and then 2 by 3.
        const QByteArray file = SignCut("x=\"1e39\" y=\"1e39\"/><Scale x=\"2\" y=\"3\"", "10;0");
        SCProTranslator translator;
        std::unique_ptr<Shape> root(translator.Import(file.constData(), file.size()));
        QVERIFY(root);
        // The replaced scale must leave no warning behind, so it cannot be judged for good at the
        // moment it is read.
        QVERIFY(translator.warnings.isEmpty());
        const Rect2 box = root->GetBounds();
        // The first path spans 10 by 10, the second 10 by 5.
        QCOMPARE(box.width, 20.0f);
        // 10 * 2 = 20 wide and 10 * 3 = 30 high: the later scale replaces the first and is not
        // multiplied with it. The second path, 20 by 15, lies inside that box.
        QCOMPARE(box.height, 30.0f);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestImportRanges)
#include "tst_importranges.moc"
