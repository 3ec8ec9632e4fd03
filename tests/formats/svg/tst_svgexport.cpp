/*
 * Exports small path shapes and groups through SVGTranslator and compares the resulting SVG
 * attributes as exact strings; it also checks number formatting and the parsing of transform
 * lists. An export runs through Exported, which collects the bytes in memory, and then through
 * Paths, which parses them and hands back the path elements in document order. The expected texts
 * rest on the y flip: points stay in design coordinates and a matrix with -1 turns them over,
 * unless the device mirrors y. One preferences scope serves the whole test object, so a test that
 * changes a preference has to put it back.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/svg/SVGTranslator.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDomDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// A refused export gives an empty array, which the callers notice as a missing header or a wrong
// number of paths.
QByteArray Exported(SVGTranslator& writer, const QList<Shape*>& shapes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writer.Export(shapes, &buffer))
        return {};
    return buffer.data();
}

// The parse result is not checked here: empty bytes give an empty list, so callers compare the
// size before they index into it.
QList<QDomElement> Paths(const QByteArray& svg)
{
    QDomDocument doc;
    doc.setContent(svg);
    QList<QDomElement> out;
    const QDomNodeList list = doc.elementsByTagName(QStringLiteral("path"));
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toElement());
    return out;
}
} // namespace

class TestSvgExport : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void frameAndPathOfARectangle_data();
    void frameAndPathOfARectangle();
    void stylesFollowTheLayer();
    void idsNumberTheWrittenShapes();
    void emptyListWritesNothing();
    void transformEntries_data();
    void transformEntries();

private:
    // Qt Test runs all slots on one object, so this scope spans every test and row and does not
    // reset anything between them.
    AppPrefsScope m_prefs;
};

void TestSvgExport::numbers_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("1.5") << 1.5f << QByteArray("1.5");
    QTest::newRow("2") << 2.0f << QByteArray("2");
    QTest::newRow("-0.25") << -0.25f << QByteArray("-0.25");
    // A value too small for the written decimals must come out as a plain 0, with neither an
    // exponent nor a row of zeros.
    QTest::newRow("0.0000004") << 0.0000004f << QByteArray("0");
    QTest::newRow("10") << 10.0f << QByteArray("10");
    QTest::newRow("100.125") << 100.125f << QByteArray("100.125");
}

void TestSvgExport::numbers()
{
    QFETCH(float, value);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatSvgNumber(value), text);
}

void TestSvgExport::frameAndPathOfARectangle_data()
{
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<QString>("viewBox");
    QTest::addColumn<QString>("transform");
    // The rectangle covers y 0 to 20. Negating y moves it to -20 to 0, so the view box has to
    // start at -20 for the picture to be inside it.
    QTest::newRow("y flipped") << false << "0.000000 -20.000000 10.000000 20.000000"
                               << "matrix(1,0,0,-1,0,0)";
    // With the device mirroring y nothing is flipped, and the view box starts at 0. The empty text
    // stands for a missing attribute, since QDomElement::attribute returns an empty string then.
    QTest::newRow("device mirrors y") << true << "0.000000 0.000000 10.000000 20.000000"
                                      << "";
}

void TestSvgExport::frameAndPathOfARectangle()
{
    QFETCH(bool, mirrorY);
    QFETCH(QString, viewBox);
    QFETCH(QString, transform);
    m_prefs.prefs.DeviceMirrorY = mirrorY;
    std::unique_ptr<PathShape> rect(MakePolyline({{0, 0}, {10, 0}, {10, 20}, {0, 20}}, true));
    SVGTranslator writer;
    const QByteArray svg = Exported(writer, {rect.get()});
    // Put back before the first check: a failing QVERIFY or QCOMPARE leaves the function at once,
    // and the changed preference would reach the next tests.
    m_prefs.prefs.DeviceMirrorY = false;

    QVERIFY(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"));
    QDomDocument doc;
    // The second argument turns on namespace processing; without it namespaceURI() below would be
    // empty.
    QVERIFY(doc.setContent(svg, true));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("svg"));
    QCOMPARE(root.namespaceURI(), QStringLiteral("http://www.w3.org/2000/svg"));
    QCOMPARE(root.attribute("width"), QStringLiteral("10.000mm"));
    QCOMPARE(root.attribute("height"), QStringLiteral("20.000mm"));
    QCOMPARE(root.attribute("viewBox"), viewBox);
    const QList<QDomElement> paths = Paths(svg);
    QCOMPARE(paths.size(), 1);
    // The points are the unflipped design coordinates. The closing side is written as a line back
    // to the start and then followed by z.
    QCOMPARE(paths[0].attribute("d"), QStringLiteral("M0,0L10,0L10,20L0,20L0,0z"));
    QCOMPARE(paths[0].attribute("transform"), transform);
    QVERIFY(!paths[0].hasAttribute("id"));
    QVERIFY(!paths[0].hasAttribute("style")); // no layer
}

void TestSvgExport::stylesFollowTheLayer()
{
    CutSetting line;
    line.layer->color = QColor(255, 0, 0);
    CutSetting fill;
    fill.SubLayers().first().type = CutType_Fill;
    fill.layer->color = QColor(0, 0x80, 0xff);
    std::unique_ptr<PathShape> thin(MakeSquare(0, 0, 10, &line));
    std::unique_ptr<PathShape> scaled(MakeSquare(0, 0, 10, &line));
    // Scales x by 2 and y by 4, so the two axes disagree about how much a stroke would grow.
    scaled->SetTransform(XForm(2, 0, 0, 4, 1, 1));
    std::unique_ptr<PathShape> filled(MakeSquare(0, 0, 10, &fill));
    SVGTranslator writer;
    const QList<QDomElement> paths = Paths(Exported(writer, {thin.get(), scaled.get(), filled.get()}));
    QCOMPARE(paths.size(), 3);
    QCOMPARE(paths[0].attribute("style"), QStringLiteral("stroke:#ff0000;stroke-width:0.050000mm;fill:none"));
    // The width is divided by the smaller of the two scales: 0.05 / 2 = 0.025. The renderer
    // applies the matrix to the stroke as well, so an undivided width would be drawn too thick.
    QCOMPARE(paths[1].attribute("style"), QStringLiteral("stroke:#ff0000;stroke-width:0.025000mm;fill:none"));
    // The flip comes after the shape's own transform: y' = -(4y + 1), hence -4 and -1, while the x
    // part stays 2 and 1.
    QCOMPARE(paths[1].attribute("transform"), QStringLiteral("matrix(2,0,0,-4,1,-1)"));
    QCOMPARE(paths[2].attribute("style"), QStringLiteral("stroke:none;fill:#0080ff;fill-rule:evenodd"));
}

// Ids count written elements from 1. The group takes no number of its own, so the lone square is 1
// and the two children are 2 and 3.
void TestSvgExport::idsNumberTheWrittenShapes()
{
    CutSetting fill;
    fill.SubLayers().first().type = CutType_Fill;
    std::unique_ptr<PathShape> first(MakeSquare(0, 0, 10));
    auto group = std::make_unique<GroupShape>();
    group->AddChild(MakeSquare(20, 0, 5, &fill), true);
    group->AddChild(MakeCircle(Point2(40, 0), 3), true);
    SVGTranslator writer;
    writer.writeIds = true;
    // Keeps the filled square as a separate path in its place in the list, so ids follow the order
    // of the shapes.
    writer.noFillMerge = true;
    const QByteArray svg = Exported(writer, {first.get(), group.get()});
    const QList<QDomElement> paths = Paths(svg);
    QCOMPARE(paths.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(paths[i].attribute("id"), QString::number(i + 1));
    // The number is also stored in the shape, so it can be matched with its element after the
    // export.
    QCOMPARE(first->shapeId, 1);
    QCOMPARE(group->LastChild()->shapeId, 3);
    // Curves keep their control points.
    QVERIFY(paths[2].attribute("d").contains(u'C'));

    // xmllint reads the file as well-formed XML.
    QTemporaryDir dir;
    const QString file = WriteTestFile(dir, "ids.svg", svg);
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    // waitForFinished is false when the program cannot be started as well as after 30 seconds, so
    // the message names the likelier cause.
    QVERIFY2(xmllint.waitForFinished(30000), "xmllint is missing: run tools/install-deps.sh");
    QCOMPARE(xmllint.exitCode(), 0);
    QVERIFY(xmllint.readAllStandardError().isEmpty());
}

void TestSvgExport::emptyListWritesNothing()
{
    SVGTranslator writer;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // An empty list is reported as a failure, and not even the XML declaration may reach the
    // device.
    QVERIFY(!writer.Export({}, &buffer));
    QVERIFY(buffer.data().isEmpty());
}

void TestSvgExport::transformEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Point2>("point"); // where (20, 10) goes
    QTest::newRow("empty") << "" << Point2(20, 10);
    QTest::newRow("translate one number") << "translate(5)" << Point2(25, 10);
    QTest::newRow("translate") << "translate(0, 10)" << Point2(20, 20);
    QTest::newRow("scale one number") << "scale(2)" << Point2(40, 20);
    // Relative to the centre (10, 10) the point is (10, 0); a quarter turn makes it (0, 10), and
    // adding the centre back gives (10, 20).
    QTest::newRow("rotate about a centre") << "rotate(90 10 10)" << Point2(10, 20);
    QTest::newRow("matrix") << "matrix(1 0 0 -1 3 4)" << Point2(23, -6);
    // The entry nearest the point acts first: scaling gives (40, 30), then the move gives (41,
    // 30). The other order would give (42, 30).
    QTest::newRow("last entry first") << "translate(1,0) scale(2,3)" << Point2(41, 30);
    // What was read before the unknown entry is kept and what follows is dropped: the move gives
    // (21, 10), and scale(2) has no effect.
    QTest::newRow("unknown entry ends the reading") << "translate(1,0) skewX(30) scale(2)" << Point2(21, 10);
    // Only the angle counts here, so the point turns about the origin to (-10, 20). The leftover 5
    // is taken as an entry name and ends the reading, so translate(100) is not applied.
    QTest::newRow("rotate with two numbers") << "rotate(90 5) translate(100)" << Point2(-10, 20);
}

void TestSvgExport::transformEntries()
{
    QFETCH(QString, text);
    QFETCH(Point2, point);
    // Has to exist before the parse, because the messages checked below are logged during it.
    MessageCapture capture(true);
    const Point2 got = SVGTranslator::ParseTransform(text).Map(Point2(20, 10));
    const QString logged = capture.DebugTexts().join(u'\n');
    if (text.contains("skewX"))
        QVERIFY2(logged.contains("Unknown transform type: skewX"), qPrintable(logged));
    else if (text.startsWith("rotate(90 5)"))
        QVERIFY2(logged.contains("Unknown transform type: 5"), qPrintable(logged));
    else
        QVERIFY2(logged.isEmpty(), qPrintable(logged));
    // Compared by distance, as the sine and cosine of 90 degrees are not exact in floating point.
    QVERIFY2((got - point).Length() < 1e-4f, qPrintable(QString("%1 %2").arg(got.x).arg(got.y)));
}

QTEST_MAIN(TestSvgExport)
#include "tst_svgexport.moc"
