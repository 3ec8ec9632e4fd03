/*
 * Feeds short SVG texts to the reader and checks the resulting paths: their scale, their vertices
 * and primitives, text turned into outlines, and input that yields nothing. Read returns the root
 * and FirstPath goes down from it to the first drawn path, so most tests look at that one path.
 * Results are in millimetres with y pointing up, which is why expected y values are negative.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "formats/SVGTranslator.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
std::unique_ptr<Shape> Read(const QByteArray& svg)
{
    SVGTranslator reader;
    reader.quiet = true;
    return std::unique_ptr<Shape>(reader.Import(svg.constData(), svg.size()));
}

// Goes down through first children until one is not a group; an empty group on the way gives null.
// That last child is cast without a check, so use it only where a path is expected. The root keeps
// ownership.
PathShape* FirstPath(Shape* root)
{
    if (!root || root->GetType() != ShapeType_Group)
        return nullptr;
    Shape* child = static_cast<GroupShape*>(root)->FirstChild();
    while (child && child->GetType() == ShapeType_Group)
        child = static_cast<GroupShape*>(child)->FirstChild();
    return static_cast<PathShape*>(child);
}
} // namespace

class TestSVGTranslator : public QObject
{
    Q_OBJECT

private slots:
    void documentUnits_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QPointF>("mapped"); // where user point (200, 100) lands
        // 200 viewBox units on 100 mm make 0.5 mm each, so 200,100 lands at 100,-50. Without units
        // 96 of them make an inch: 200 * 25.4 / 96 is 52.9167. A viewBox of zero width gives no
        // scale, so the last row falls back to the same 96 despite its width in mm.
        QTest::newRow("mm with viewBox")
            << QByteArray("width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\"") << QPointF(100, -50);
        QTest::newRow("unitless") << QByteArray("width=\"100\" height=\"50\"")
                                  << QPointF(52.916667, -26.458333);
        QTest::newRow("empty viewBox") << QByteArray("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 0 10\"")
                                       << QPointF(52.916667, -26.458333);
    }
    void documentUnits()
    {
        QFETCH(QByteArray, root);
        QFETCH(QPointF, mapped);
        auto shape = Read("<svg " + root + "><path d=\"M200 100 L0 0\"/></svg>");
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        const Point2 p = path->Vertex(0).Pos();
        QVERIFY2(std::fabs(p.x - mapped.x()) < 1e-3 && std::fabs(p.y - mapped.y()) < 1e-3,
                 qPrintable(PointText(p)));
    }

    void pathData_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("prims");
        QTest::addColumn<bool>("closed");
        // Z adds the fourth side here. In the next row the path has already returned to its start,
        // so that point is merged with the first and Z adds no side of zero length.
        QTest::newRow("square closed by Z") << "M0 0h10v10h-10Z" << 4 << 4 << true;
        QTest::newRow("explicit return") << "M0 0 L10 0 L10 10 L0 0 Z" << 3 << 3 << true;
        // A sign or a second decimal point starts a new number: 10, -5.5, .5 and 3. Pairs after
        // the first m are relative lines, so there are three vertices and two primitives.
        QTest::newRow("relative and packed") << "m0,0 10-5.5.5 3" << 3 << 2 << false;
        QTest::newRow("cubic") << "M0 0 C 0 5 5 10 10 10" << 2 << 1 << false;
        // What was read before the unknown command or bad number is kept: the one line from 0,0 to
        // 10,0.
        QTest::newRow("stops at unknown command") << "M0 0 L10 0 A1 1 0 0 0 5 5" << 2 << 1 << false;
        QTest::newRow("stops at bad number") << "M0 0 L10 0 L-" << 2 << 1 << false;
        QTest::newRow("numbers after close") << "M0 0h5v5Z 7 7" << 3 << 3 << true;
    }
    void pathData()
    {
        QFETCH(QString, d);
        QFETCH(int, vertices);
        QFETCH(int, prims);
        QFETCH(bool, closed);
        auto shape = Read("<svg width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\"><path d=\"" +
                          d.toUtf8() + "\"/></svg>");
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        QCOMPARE(int(path->VertexCount()), vertices);
        QCOMPARE(int(path->PrimCount()), prims);
        QCOMPARE(path->IsClosed(), closed);
    }

    void textBecomesClosedOutlines()
    {
        auto shape =
            Read("<svg width=\"50mm\" height=\"20mm\" viewBox=\"0 0 50 20\"><text x=\"25\" y=\"15\" "
                 "text-anchor=\"middle\" font-family=\"monospace\" font-size=\"10\">HI</text></svg>");
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        // The outlines depend on the monospace font of the machine, so only a lower bound on the
        // primitives and loose limits on the box are checked.
        QVERIFY(path->PrimCount() > 4);
        QVERIFY(path->IsClosed());
        const Rect2 box = path->GetBounds();
        // Centred on x 25; the glyphs sit on the baseline y 15 (-15 y up).
        QVERIFY(std::fabs(box.Center().x - 25.0f) < 1.0f);
        QVERIFY(box.y > -15.5f && box.Top() < -5.0f);
    }

    void failuresGiveNull()
    {
        // Captures the messages, so that the text reported for the mismatched tag of the first
        // document can be checked.
        MessageCapture capture(false);
        QVERIFY(!Read("<svg><path d=\"M0 0 L1 1\"></svg>"));
        QVERIFY(capture.DebugTexts().join(u' ').contains("An error occurred while reading"));
        // Well formed but without shapes: this gives null as well, not an empty group.
        QVERIFY(!Read("<svg width=\"10\" height=\"10\"></svg>"));
        QVERIFY(!Read("<html/>"));
        QVERIFY(!Read(QByteArray()));
    }

    void deepNestingIsSkipped()
    {
        // 300 levels are more than the reader follows. The path at the bottom is lost, but the end
        // tags must still be matched up so that the path after them is read as a child of the
        // root.
        QByteArray svg = "<svg width=\"10\" height=\"10\">";
        for (int i = 0; i < 300; ++i)
            svg += "<g>";
        svg += "<path d=\"M0 0 L1 1\"/>";
        for (int i = 0; i < 300; ++i)
            svg += "</g>";
        svg += "<path d=\"M0 0 L2 2\"/></svg>";
        auto shape = Read(svg);
        PathShape* path = FirstPath(shape.get());
        QVERIFY(path);
        // One child means that the skipped groups leave no empty shell behind.
        QCOMPARE(static_cast<GroupShape*>(shape.get())->ChildCount(), 1);
    }
};

QTEST_MAIN(TestSVGTranslator)
#include "tst_svgtranslator.moc"
