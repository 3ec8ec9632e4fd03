// SVG export of every kind: rectangles, ellipses and images as their own
// elements, compound paths of filled regions, write errors; the files are
// rendered by rsvg-convert and read back by the import.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"
#include "support/PathFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/SvgFixtures.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// One start tag with its attributes; nesting and text content are not kept.
struct Element
{
    QString name;
    QXmlStreamAttributes attrs;
    // A missing attribute and an empty one both give an empty string, so tests for absence ask
    // attrs.hasAttribute instead.
    QString Attr(const char* key) const { return attrs.value(QLatin1String(key)).toString(); }
};

// The elements below the root, in document order.
QList<Element> Elements(const QByteArray& svg, Element* root = nullptr)
{
    // The reader also stops at a parse error, in which case the elements seen up to there are
    // returned. The list alone therefore does not prove the file is well formed.
    QList<Element> out;
    QXmlStreamReader reader(svg);
    bool first = true;
    while (!reader.atEnd())
    {
        // Start tags at every depth are collected, so an element wrapped around the shapes would
        // change the counts and indexes the tests use.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        Element e{reader.name().toString(), reader.attributes()};
        // The first start tag is the root. It goes to the caller if asked for and is left out of
        // the list either way.
        if (first && root)
            *root = e;
        else if (!first)
            out << e;
        first = false;
    }
    return out;
}

// Pass a translator to export with flags set on it; otherwise a fresh one with default settings is
// used. A failed export gives an empty array, even if some bytes had been written.
QByteArray Export(const QList<Shape*>& shapes, SVGTranslator* translator = nullptr)
{
    SVGTranslator local;
    SVGTranslator& t = translator ? *translator : local;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!t.Export(shapes, &buffer))
        return QByteArray();
    return bytes;
}

// Takes the centre and the full size, while the shape stores half sizes around its own origin and
// is placed by its transform. Rect(5, 10, 10, 20, layer) thus covers x 0 to 10 and y 0 to 20. The
// layer may be null.
std::unique_ptr<RectShape> Rect(float cx, float cy, float w, float h, CutSetting* layer, float radius = 0)
{
    auto r = std::make_unique<RectShape>();
    r->HalfWidth = w / 2;
    r->HalfHeight = h / 2;
    r->CornerRadius = radius;
    r->layer = layer;
    r->SetTransform(XForm(1, 0, 0, 1, cx, cy));
    return r;
}

// The #rrggbb text expected in a style, taken from the layer so that the tests do not depend on
// particular table colours.
QString Colour(const CutSetting* layer)
{
    return layer->layer->color.name(QColor::HexRgb);
}

// Turns an entry of the shared layer table into a fill layer. The change stays in the table, which
// is why init() builds the tables again before each test.
CutSetting* FillLayer(int index, qint32 priority)
{
    CutSetting* layer = GetCutSetting(index);
    layer->SubLayers()[0].type = CutType_Fill;
    layer->priority = priority;
    return layer;
}

// Accepts a given number of bytes, then refuses every write.
class ShortDevice : public QIODevice
{
public:
    explicit ShortDevice(qint64 room) : left(room) { open(QIODevice::WriteOnly); }

protected:
    // Write-only device: a read always reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        if (left <= 0)
            return -1;
        // A write that does not fit is accepted in part: with 40 bytes left, a write of 100
        // returns 40 and the next one returns -1. The exporter has to cope with both answers.
        const qint64 n = std::min(len, left);
        left -= n;
        return n;
    }

private:
    // Bytes still accepted; it never drops below zero because writeData takes at most this many.
    qint64 left;
};

// rsvg-convert's rendering at 96 pixels per inch; the ink box in mm.
bool RenderedInk(const QByteArray& svg, QRectF& inkMm, QString& why)
{
    // Holds both the input and the picture, and removes them when the function returns.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("e.svg"));
    const QString out = dir.filePath(QStringLiteral("e.png"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
        return (why = QStringLiteral("cannot write")), false;
    // Closing flushes the buffered text, so the other process finds the complete file.
    file.close();
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("-o"), out, in});
    // Covers a program that cannot start, one that runs past 30 seconds and one that reports an
    // error; its error output goes into the reason.
    if (!rsvg.waitForFinished(30000) || rsvg.exitCode() != 0)
        return (why = QStringLiteral("rsvg-convert failed: ") + QString::fromLocal8Bit(rsvg.readAllStandardError())),
               false;
    QRectF px;
    if (!InkBox(QImage(out), px))
        return (why = QStringLiteral("no ink")), false;
    // An inch is 25.4 mm, so one pixel is about 0.265 mm, which limits how exactly the ink box can
    // be compared.
    const double mmPerPx = 25.4 / 96.0;
    inkMm = QRectF(px.left() * mmPerPx, px.top() * mmPerPx, px.width() * mmPerPx, px.height() * mmPerPx);
    return true;
}
} // namespace

class TestSvgExportKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init()
    {
        // Runs before each test and each data row. Fresh tables undo the fill types and priorities
        // set by FillLayer in an earlier test.
        FreeLayerTables();
        QVERIFY(InitLayerTables());
        scope.Start();
    }
    // Qt Test calls this after a failed check too, so each Start() is paired with a Finish().
    void cleanup() { QVERIFY(scope.Finish()); }

    void rectangleFrame_data()
    {
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QString>("viewBox");
        QTest::addColumn<QString>("transform");
        // The centre (5, 10) goes to (5, -10) under the flip, and the view box covers y from -20
        // to 0.
        QTest::newRow("y flipped") << false << "0.000000 -20.000000 10.000000 20.000000" << "matrix(1,0,0,-1,5,-10)";
        // Without a flip only the move to the centre is left, and it is written in the shorter
        // translate form.
        QTest::newRow("MirrorY on") << true << "0.000000 0.000000 10.000000 20.000000" << "translate(5,10)";
    }
    void rectangleFrame()
    {
        QFETCH(bool, mirrorY);
        scope.prefs.DeviceMirrorY = mirrorY;
        CutSetting* line = GetCutSetting(1);
        auto rect = Rect(5, 10, 10, 20, line);
        Element root;
        const QByteArray svg = Export({rect.get()});
        KW_VERIFY_XMLLINT(svg);
        QVERIFY(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"));
        const QList<Element> elements = Elements(svg, &root);
        QCOMPARE(root.name, QStringLiteral("svg"));
        // Searched in the raw text because QXmlStreamReader reports namespace declarations apart
        // from the attributes, so root.attrs does not contain them.
        QVERIFY(svg.contains("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width="));
        QCOMPARE(root.Attr("width"), QStringLiteral("10.000mm"));
        QCOMPARE(root.Attr("height"), QStringLiteral("20.000mm"));
        QTEST(root.Attr("viewBox"), "viewBox");
        QCOMPARE(elements.size(), 1);
        const Element& r = elements.first();
        QCOMPARE(r.name, QStringLiteral("rect"));
        // The corner is relative to the shape's centre: -10 / 2 and -20 / 2. The place on the page
        // comes from the transform alone.
        QCOMPARE(r.Attr("x"), QStringLiteral("-5"));
        QCOMPARE(r.Attr("y"), QStringLiteral("-10"));
        QCOMPARE(r.Attr("width"), QStringLiteral("10"));
        QCOMPARE(r.Attr("height"), QStringLiteral("20"));
        // A corner radius of zero leaves the attribute out instead of writing rx="0".
        QVERIFY(!r.attrs.hasAttribute(QStringLiteral("rx")));
        QTEST(r.Attr("transform"), "transform");
        QCOMPARE(r.Attr("style"), "stroke:" + Colour(line) + ";stroke-width:0.050000mm;fill:none");
    }

    void strokeWidthFollowsScale()
    {
        auto rect = Rect(0, 0, 4, 4, GetCutSetting(2));
        // Replaces the transform set by Rect. The smaller scale is the one along y here, so the
        // width is 0.05 / 2 = 0.025; dividing by the x scale would give 0.0125.
        rect->SetTransform(XForm(4, 0, 0, 2, 0, 0));
        const QList<Element> elements = Elements(Export({rect.get()}));
        QVERIFY(elements.first().Attr("style").contains(QStringLiteral("stroke-width:0.025000mm;")));
    }

    void filledRingIsOneCompoundPath()
    {
        CutSetting* fill = FillLayer(3, 1);
        std::unique_ptr<PathShape> outer(MakeCircle(Point2(20, 20), 10, fill));
        std::unique_ptr<PathShape> inner(MakeCircle(Point2(20, 20), 4, fill));
        auto line = Rect(50, 20, 6, 6, GetCutSetting(1));
        // The line shape stands between the two circles on purpose: the circles must still be
        // joined, although they are not neighbours in the list.
        const QByteArray svg = Export({outer.get(), line.get(), inner.get()});
        const QList<Element> elements = Elements(svg);
        QCOMPARE(elements.size(), 2);
        QCOMPARE(elements.at(0).name, QStringLiteral("rect")); // direct shapes first
        const Element& ring = elements.at(1);
        QCOMPARE(ring.name, QStringLiteral("path"));
        // Each outline begins with its own M, so two of them mean that both circles are in this
        // one path.
        QCOMPARE(ring.Attr("d").count(QLatin1Char('M')), 2);
        // With evenodd a point inside the inner circle lies within two outlines and stays
        // unfilled, whatever way round the circles run.
        QCOMPARE(ring.Attr("style"), "stroke:none;fill:" + Colour(fill) + ";fill-rule:evenodd");
        // The outlines were baked: only the flip remains.
        QCOMPARE(ring.Attr("transform"), QStringLiteral("matrix(1,0,0,-1,0,0)"));

        // The hole is empty in the rendering.
        QRectF ink;
        QString why;
        QVERIFY2(RenderedInk(svg, ink, why), qPrintable(why));
    }

    void separateFillsByPriority()
    {
        // Listed first but with the higher priority number, so a writer that kept the order of the
        // list would fail the checks below.
        CutSetting* late = FillLayer(4, 7);
        CutSetting* early = FillLayer(5, 2);
        std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10, late));
        std::unique_ptr<PathShape> b(MakeSquare(20, 0, 10, early));
        const QList<Element> elements = Elements(Export({a.get(), b.get()}));
        QCOMPARE(elements.size(), 2);
        // Two fill layers give two elements, and the lower priority number is written first: 2
        // before 7.
        QVERIFY(elements.at(0).Attr("style").contains(Colour(early)));
        QVERIFY(elements.at(1).Attr("style").contains(Colour(late)));
    }

    void nestingExportFlags()
    {
        CutSetting* fill = FillLayer(3, 1);
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10, fill));
        auto rect = Rect(30, 5, 4, 4, GetCutSetting(1));
        auto* group = new GroupShape;
        auto* e = new EllipseShape;
        e->Rx = 3;
        // Differs from Rx by about a millionth and must still be written as a circle, so the radii
        // are compared with a tolerance.
        e->Ry = 3.000001f;
        e->layer = GetCutSetting(1);
        group->AddChild(e, false);
        // Holds the group, and with it the ellipse added above, until the test ends.
        std::unique_ptr<GroupShape> holder(group);
        SVGTranslator t;
        t.writeIds = true;
        // Without merging, the filled square stays first, as it is in the list. With merging,
        // fills come after the directly written shapes, as filledRingIsOneCompoundPath shows.
        t.noFillMerge = true;
        const QList<Element> elements = Elements(Export({square.get(), rect.get(), group}, &t));
        QCOMPARE(elements.size(), 3);
        QCOMPARE(elements.at(0).name, QStringLiteral("path"));
        QCOMPARE(elements.at(1).name, QStringLiteral("rect"));
        QCOMPARE(elements.at(2).name, QStringLiteral("circle"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(elements.at(i).Attr("id"), QString::number(i + 1));
    }

    void kinds()
    {
        CutSetting* line = GetCutSetting(1);
        auto rounded = Rect(0, 0, 10, 6, line, 1.5f);
        // A negative radius is a corner that rx cannot express, so this rectangle has to come out
        // as a path.
        auto inverted = Rect(20, 0, 10, 6, line, -1.0f);
        auto ellipse = std::make_unique<EllipseShape>();
        ellipse->Rx = 5;
        ellipse->Ry = 3;
        ellipse->layer = line;
        auto model = std::make_unique<ModelShape>();
        model->Vertices = {Point3(0, 0, 0), Point3(5, 0, 0), Point3(0, 5, 0)};
        model->layer = line;
        auto empty = std::make_unique<GroupShape>();
        auto bare = Rect(40, 0, 2, 2, nullptr);
        const QList<Element> elements =
            Elements(Export({rounded.get(), inverted.get(), ellipse.get(), model.get(), empty.get(), bare.get()}));
        // Six shapes go in and four elements come out: the model and the empty group write
        // nothing. The indexes below therefore skip them, and index 3 is the rectangle without a
        // layer.
        QCOMPARE(elements.size(), 4);
        QCOMPARE(elements.at(0).name, QStringLiteral("rect"));
        QCOMPARE(elements.at(0).Attr("rx"), QStringLiteral("1.5"));
        // SVG takes a missing ry from rx, so one attribute is enough for round corners.
        QVERIFY(!elements.at(0).attrs.hasAttribute(QStringLiteral("ry")));
        QCOMPARE(elements.at(1).name, QStringLiteral("path"));
        QCOMPARE(elements.at(2).name, QStringLiteral("ellipse"));
        QCOMPARE(elements.at(2).Attr("rx"), QStringLiteral("5"));
        QCOMPARE(elements.at(2).Attr("ry"), QStringLiteral("3"));
        // The centre is written as the local origin; a transform does any placing.
        QCOMPARE(elements.at(2).Attr("cx"), QStringLiteral("0"));
        // No layer: no style.
        QCOMPARE(elements.at(3).name, QStringLiteral("rect"));
        QVERIFY(!elements.at(3).attrs.hasAttribute(QStringLiteral("style")));
    }

    // The number in each row selects the case in pathData() that builds the shape, so rows and
    // cases must be changed together.
    void pathData_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("d");
        QTest::newRow("closed square") << 0 << "M0,0L10,0L10,10L0,10L0,0z";
        // The second line starts at vertex 2 and not where the first one ended, so the writer has
        // to begin a new contour with M. Neither contour returns to its start, so no z follows.
        QTest::newRow("two contours") << 1 << "M0,0L10,0M20,0L20,5";
        QTest::newRow("a zero-length line adds nothing") << 2 << "M0,0L10,0L10,5";
        // C lists the start vertex's outgoing handle, the end vertex's incoming handle and then
        // the end point.
        QTest::newRow("a curve") << 3 << "M0,0C1,2,3,4,5,0";
    }
    void pathData()
    {
        QFETCH(int, shape);
        PathShape path;
        path.layer = GetCutSetting(1);
        // A handle equal to Point2() counts as not given. The vertex becomes a plain point only
        // when both are left out.
        auto v = [&path](float x, float y, Point2 out = Point2(), Point2 in = Point2())
        {
            const bool handles = out != Point2() || in != Point2();
            path.verts.Append(handles ? PathVertex(Point2(x, y), out, in) : PathVertex(Point2(x, y)));
        };
        // Joins two vertices by their index in the order v() added them, so the v() calls come
        // first in each case.
        auto line = [&path](qint32 a, qint32 b, qint32 type = PrimType_Line)
        { path.prims.Append(PathPrim(type, a, b)); };
        switch (shape)
        {
        case 0:
            v(0, 0), v(10, 0), v(10, 10), v(0, 10);
            line(0, 1), line(1, 2), line(2, 3), line(3, 0);
            break;
        case 1:
            v(0, 0), v(10, 0), v(20, 0), v(20, 5);
            line(0, 1), line(2, 3);
            break;
        case 2:
            v(0, 0), v(10, 0), v(10, 5);
            // The middle line runs from vertex 1 to itself. It must neither add an L nor break the
            // contour in two.
            line(0, 1), line(1, 1), line(1, 2);
            break;
        default:
            // Handles are absolute positions: the end vertex's outgoing one lies on the vertex
            // itself, at (5, 0). It does not show up in the data, as no curve leaves that vertex.
            v(0, 0, Point2(1, 2)), v(5, 0, Point2(5, 0), Point2(3, 4));
            line(0, 1, PrimType_Bezier);
            break;
        }
        const QList<Element> elements = Elements(Export({&path}));
        QCOMPARE(elements.size(), 1);
        QTEST(elements.first().Attr("d"), "d");
    }

    void bitmapImage()
    {
        GetAppGlobals().workspace.activeSize = Point2(0, 0);
        BitmapShape bitmap;
        QImage picture(20, 10, QImage::Format_Grayscale8);
        picture.fill(90);
        // 1000 dots per metre is one pixel per millimetre, so the 20 pixel wide picture is 20 mm
        // wide, the width checked below.
        picture.setDotsPerMeterX(1000);
        picture.setDotsPerMeterY(1000);
        QVERIFY(bitmap.SetImage(picture, false, false, false));
        bitmap.layer = GetCutSetting(1, true);
        const QList<Element> elements = Elements(Export({&bitmap}));
        QCOMPARE(elements.size(), 1);
        const Element& image = elements.first();
        QCOMPARE(image.name, QStringLiteral("image"));
        // The bitmap has a layer, yet an image element gets no stroke or fill style from it.
        QVERIFY(!image.attrs.hasAttribute(QStringLiteral("style")));
        QCOMPARE(image.Attr("width"), QStringLiteral("20"));
        // Looked up by namespace and local name, so the check does not depend on the prefix used
        // in the file.
        const QString href = image.attrs.value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString();
        QVERIFY(href.startsWith(QStringLiteral("data:image/png;base64,")));
        const QImage decoded =
            QImage::fromData(QByteArray::fromBase64(href.mid(22).toLatin1()), "PNG");
        QCOMPARE(decoded.size(), QSize(20, 10));
        // PNG loses nothing, so the grey must come back exactly and not merely close to 90.
        QCOMPARE(qGray(decoded.pixel(3, 3)), 90);
    }

    void writeErrorsAreReported()
    {
        auto rect = Rect(5, 5, 10, 10, GetCutSetting(1));
        SVGTranslator t;
        // The XML declaration alone has 54 characters, so 40 bytes run out before the file is
        // complete. Export has to report that instead of returning success.
        ShortDevice device(40);
        QVERIFY(!t.Export({rect.get()}, &device));
    }

    // rsvg-convert draws the file where the design is, and the import reads
    // the same outlines back.
    void renderedAndReadBack()
    {
        CutSetting* line = GetCutSetting(1);
        auto rect = Rect(15, 10, 30, 20, line);
        std::unique_ptr<PathShape> triangle(MakePolyline({Point2(40, 0), Point2(60, 0), Point2(50, 25)}, true, line));
        auto ellipse = std::make_unique<EllipseShape>();
        ellipse->Rx = 6;
        ellipse->Ry = 4;
        ellipse->layer = line;
        // A quarter turn: x' = 70 - y and y' = x + 12. The radii 6 and 4 change places, so the
        // ellipse covers about x 66 to 74 and y 6 to 18.
        ellipse->SetTransform(XForm(0, 1, -1, 0, 70, 12));
        const QList<Shape*> shapes{rect.get(), triangle.get(), ellipse.get()};
        const QByteArray svg = Export(shapes);

        // The box around all three shapes is about 74 by 25 mm: the ellipse sets its right edge
        // and the triangle its height.
        Rect2 design = shapes.first()->GetBounds();
        for (Shape* s : shapes)
            design.Unite(s->GetBounds());
        QRectF ink;
        QString why;
        QVERIFY2(RenderedInk(svg, ink, why), qPrintable(why));
        // The stroke is 0.05 mm; a pixel is 0.265 mm.
        const double tol = 0.3;
        // Only the sizes are compared here, since the picture has its own origin and its y runs
        // the other way.
        QVERIFY2(std::fabs(ink.width() - design.width) < tol && std::fabs(ink.height() - design.height) < tol,
                 qPrintable(QStringLiteral("ink %1 x %2, design %3 x %4")
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(design.width)
                                .arg(design.height)));
        // The top of the design is the top of the picture.
        QVERIFY(ink.top() < tol && ink.left() < tol);

        std::unique_ptr<Shape> back = ImportSvg(svg);
        QVERIFY(back);
        // The shapes are matched by index below, so the leaves must come back in the order they
        // were exported.
        const QList<Shape*> leaves = Leaves(back.get());
        QCOMPARE(leaves.size(), 3);
        // The import puts the drawing where it likes; the outlines keep
        // their sizes and places relative to one another.
        Rect2 read = leaves.first()->GetBounds();
        for (Shape* s : leaves)
            read.Unite(s->GetBounds());
        for (int i = 0; i < 3; ++i)
        {
            const Rect2 a = shapes.at(i)->GetBounds();
            const Rect2 b = leaves.at(i)->GetBounds();
            // Each corner is measured from the corner of its own drawing, which cancels any shift
            // by the import. A lost flip would still show: the ellipse starts 6 mm above the lower
            // edge, but would start at 25 - 18 = 7 mm.
            const float ax = a.x - design.x, ay = a.y - design.y, bx = b.x - read.x, by = b.y - read.y;
            QVERIFY2(Near(ax, bx, 1e-3f) && Near(ay, by, 1e-3f) && Near(a.width, b.width, 1e-3f) &&
                         Near(a.height, b.height, 1e-3f),
                     qPrintable(QStringLiteral("shape %1: %2 %3 %4 %5 came back %6 %7 %8 %9")
                                    .arg(i)
                                    .arg(ax)
                                    .arg(ay)
                                    .arg(a.width)
                                    .arg(a.height)
                                    .arg(bx)
                                    .arg(by)
                                    .arg(b.width)
                                    .arg(b.height)));
        }
        // The file closes the triangle with a line back to the start and a z. The import must not
        // turn the z into a fourth side of no length.
        QCOMPARE(static_cast<PathShape*>(leaves.at(1)->GetPath())->PrimCount(), 3);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestSvgExportKinds)
#include "tst_svgexportkinds.moc"
