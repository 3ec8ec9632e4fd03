/*
 * Assembles small DXF texts from string pieces, imports them and compares the resulting shapes in
 * world coordinates, in millimetres. ImportDxf returns the root of a shape tree, or null when the
 * text gives no shape; OnlyPath, LeavesOf and Leaves then pick out the shapes to look at. Tests
 * that check colours, warnings or the log pass a DXFTranslator of their own, because that state
 * stays in the reader after the import. Preferences such as units and the auto-close distance have
 * to be set before the import.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/dxf/DXFTranslator.h"
#include "support/BadInputFixtures.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

#include <cmath>

namespace
{
// The text is taken by value, so the caller's LF text stays unchanged and can be converted again
// with another ending.
QByteArray WithEndings(QByteArray text, const QByteArray& ending)
{
    text.replace("\n", ending);
    return text;
}

// Null for several paths as well as for none, so checking the pointer also checks the count. The
// path belongs to the tree and must not be used after root is gone.
PathShape* OnlyPath(Shape* root)
{
    const QList<PathShape*> paths = LeavesOf<PathShape>(root, ShapeType_Path);
    return paths.size() == 1 ? paths.first() : nullptr;
}

QByteArray Header(const QByteArray& variables)
{
    return DxfSection("HEADER", variables);
}

// The records are joined to the end mark without a separator, so each of them has to end with a
// line end.
QByteArray LayerTable(const QByteArray& records)
{
    return DxfSection("TABLES", "0\nTABLE\n2\nLAYER\n" + records + "0\nENDTAB\n");
}

// A negative colour marks the layer as switched off; -1 is a hidden layer with colour number 1.
QByteArray LayerEntry(const QByteArray& name, int colour)
{
    return "0\nLAYER\n2\n" + name + "\n70\n0\n62\n" + QByteArray::number(colour) + "\n";
}

// Distance of a world point from the nearest of the path's sampled points.
float DistanceToPath(const PathShape* path, const Point2& p)
{
    return DistanceToOutline(path, p);
}
} // namespace

class TestDxfImport : public QObject
{
    Q_OBJECT

private slots:
    void lineEndingsGiveTheSameShapes_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
        // Both characters together must count as one line end. Taken as two, they would put an
        // empty line after every code and value and shift all the pairs.
        QTest::newRow("LF CR") << QByteArray("\n\r");
    }
    void lineEndingsGiveTheSameShapes()
    {
        QFETCH(QByteArray, ending);
        AppPrefsScope prefs;
        // Blanks and tabs before codes and values are ignored.
        const QByteArray text = DxfEntities(" 0\n\tLINE\n  8\n 0\n10\n1\n20\n2\n11\n  4\n21\n6\n");
        auto root = ImportDxf(WithEndings(text, ending));
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        QCOMPARE(path->VertexCount(), 2);
        QCOMPARE(path->PrimCount(), 1);
        QCOMPARE(WorldVertex(path, 0), Point2(1, 2));
        QCOMPARE(WorldVertex(path, 1), Point2(4, 6));
    }

    void lastLineWithoutEndIsNotUsed()
    {
        AppPrefsScope prefs;
        // The second LINE's last value has no line end: that entity is lost.
        QByteArray text = "0\nSECTION\n2\nENTITIES\n" + DxfLine(0, 0, 1, 0) + DxfLine(0, 5, 1, 5);
        // Cuts off nothing but the final line end, so the last value is still there in full. The
        // text has no ENDSEC or EOF either, yet the first LINE must come in.
        text.chop(1);
        auto root = ImportDxf(text);
        QCOMPARE(LeavesOf<PathShape>(root.get(), ShapeType_Path).size(), 1);
    }

    void sectionsAreReadInTheirFixedOrder()
    {
        AppPrefsScope prefs;
        // ENTITIES first in the file, HEADER after: the header still applies.
        const QByteArray text = DxfSection("ENTITIES", DxfLine(10, 20, 11, 20)) +
                                Header("9\n$INSUNITS\n70\n1\n9\n$EXTMIN\n10\n10\n20\n20\n9\n$EXTMAX\n10\n50\n20\n50\n") +
                                "0\nEOF\n";
        auto root = ImportDxf(text);
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        // The extents begin at (10, 20), and that corner moves to the origin. The line's end at
        // (11, 20) is then one unit from it, and $INSUNITS 1 makes that unit an inch, 25.4 mm.
        QCOMPARE(WorldVertex(path, 0), Point2(0, 0));
        QCOMPARE(WorldVertex(path, 1), Point2(25.4f, 0));

        // A header without entities, an empty text and a lone DIMENSION all give null rather than
        // an empty group.
        QVERIFY(!ImportDxf(Header("9\n$INSUNITS\n70\n1\n") + "0\nEOF\n"));
        QVERIFY(!ImportDxf(QByteArray()));
        QVERIFY(!ImportDxf(DxfEntities("0\nDIMENSION\n8\n0\n10\n1\n20\n1\n11\n2\n21\n2\n70\n0\n")));
    }

    // The two numberings differ: 1 means inches in $INSUNITS but centimetres in the preference,
    // and 5 means centimetres in $INSUNITS but feet in the preference.
    void units_data()
    {
        QTest::addColumn<int>("insunits");  // -1: no header
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<int>("preference");
        QTest::addColumn<double>("mmPerUnit");
        QTest::newRow("inches detected") << 1 << true << 0 << 25.4;
        QTest::newRow("feet detected") << 2 << true << 0 << 304.8;
        QTest::newRow("centimetres detected") << 5 << true << 0 << 10.0;
        QTest::newRow("micro-inches") << 8 << true << 0 << 2.54e-5;
        QTest::newRow("detection off: preference inches") << 1 << false << 4 << 25.4;
        QTest::newRow("detection off: preference mm") << 1 << false << 0 << 1.0;
        QTest::newRow("unitless keeps preference feet") << 0 << true << 5 << 304.8;
        // Miles are not among the units taken over from the file, so the preference decides, as it
        // does when the header says unitless or gives no unit.
        QTest::newRow("miles keep preference cm") << 3 << true << 1 << 10.0;
        QTest::newRow("microns preference") << -1 << true << 3 << 0.001;
    }
    void units()
    {
        QFETCH(int, insunits);
        QFETCH(bool, autoDetect);
        QFETCH(int, preference);
        QFETCH(double, mmPerUnit);
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoDetectUnits = autoDetect;
        prefs.prefs.DXFUnits = preference;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray header =
            insunits >= 0 ? Header("9\n$INSUNITS\n70\n" + QByteArray::number(insunits) + "\n") : QByteArray();
        // A long line so that even micro-inches give more than the 0.0001 mm minimum.
        auto root = ImportDxf(DxfEntities(DxfLine(0, 0, 100000, 0), header));
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        // The end lies 100000 units out, so the division gives the size of one unit: 2.54 mm /
        // 100000 = 2.54e-5 for micro-inches. The tolerance is relative because the expected sizes
        // run from 2.54e-5 to 304.8.
        QVERIFY(std::fabs(WorldVertex(path, 1).x / 100000.0 - mmPerUnit) <= mmPerUnit * 1e-5);
    }

    void extents_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<Point2>("start");
        // The drawing is shifted by its minimum corner: (10, 20) - (10, 20) = (0, 0).
        QTest::newRow("valid extents move to the origin")
            << QByteArray("9\n$EXTMIN\n10\n10\n20\n20\n9\n$EXTMAX\n10\n100\n20\n100\n") << Point2(0, 0);
        // The minimum lies above the maximum here, so the extents are ignored and the line stays
        // where it was drawn.
        QTest::newRow("empty drawing's inverted extents")
            << QByteArray("9\n$EXTMIN\n10\n1e20\n20\n1e20\n9\n$EXTMAX\n10\n-1e20\n20\n-1e20\n") << Point2(10, 20);
        QTest::newRow("extents wider than 1e8") << QByteArray("9\n$EXTMIN\n10\n10\n20\n20\n9\n$EXTMAX\n10\n2e8\n20\n30\n")
                                                << Point2(10, 20);
    }
    void extents()
    {
        QFETCH(QByteArray, header);
        QFETCH(Point2, start);
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(DxfLine(10, 20, 11, 20), Header(header)));
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        QCOMPARE(WorldVertex(path, 0), start);
        // Whatever the shift, the line keeps its length of 1 mm, so the extents move the drawing
        // but never scale it.
        QCOMPARE(WorldVertex(path, 1), start + Point2(1, 0));
    }

    void layerAndEntityColours()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray tables = LayerTable(LayerEntry("Hidden", -1) + LayerEntry("Green", 3) +
                                             LayerEntry("Bad", 300) + LayerEntry("Blue", 5));
        // The order of these lines matters: an entity that gives no layer or colour takes over
        // what the entity before it left behind. Each line has its own y, which tells later which
        // line became which path.
        const QByteArray entities =
            DxfLine(0, 0, 1, 0, "8\nHidden\n") +                // 0: hidden
            DxfLine(0, 1, 1, 1, "8\nGreen\n62\n256\n") +        // by layer: green
            DxfLine(0, 2, 1, 2, "8\nGreen\n62\n1\n") +          // red
            DxfLine(0, 3, 1, 3) +                               // nothing given: red again
            DxfLine(0, 4, 1, 4, "8\nNoSuchLayer\n") +           // unknown layer: red still
            DxfLine(0, 5, 1, 5, "8\nBlue\n62\n300\n") +         // past the palette: blue kept
            DxfLine(0, 6, 1, 6, "8\nBad\n") +                   // invalid layer colour: black
            DxfLine(0, 7, 1, 7, "62\n0\n") +                    // by block: black
            DxfLine(0, 8, 1, 8, "62\n-4\n") +                   // negative counts as 0: black
            DxfLine(0, 9, 1, 9, "8\nGreen\n60\n1\n");           // invisible
        DXFTranslator reader;
        auto root = ImportDxf(reader, DxfEntities(entities, tables));
        QVERIFY(root);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 8);
        const QList<QColor> expected = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0),
                                        QColor(0, 0, 255), QColor(0, 0, 0),   QColor(0, 0, 0),   QColor(0, 0, 0)};
        for (qsizetype i = 0; i < paths.size(); ++i)
        {
            QCOMPARE(WorldVertex(paths.at(i), 0).y, float(i + 1));
            QCOMPARE(FiledRgb(reader, paths.at(i)), expected.at(i));
        }
        QVERIFY(reader.log.contains(QStringLiteral("layer color > 255")));
        QVERIFY(!reader.layers.value(QStringLiteral("Hidden")).on);
        // The sign of the colour just switches the layer off; the number is kept as its positive
        // value.
        QCOMPARE(reader.layers.value(QStringLiteral("Hidden")).colorIndex, 1);
    }

    void trueColourWinsOverTheIndex()
    {
        AppPrefsScope prefs;
        DXFTranslator reader;
        // Group 420 holds red, green and blue as one decimal number: 0x123456 is written as
        // 1193046 and split back into 0x12, 0x34 and 0x56. Colour number 1 in group 62 would have
        // given red.
        auto root = ImportDxf(reader, DxfEntities(DxfLine(0, 0, 1, 0, "8\nT\n"),
                                                  LayerTable("0\nLAYER\n2\nT\n62\n1\n420\n" +
                                                             QByteArray::number(0x123456) + "\n")));
        QCOMPARE(FiledRgb(reader, OnlyPath(root.get())), QColor(0x12, 0x34, 0x56));
    }

    void palette()
    {
        // The listed entries.
        QCOMPARE(DXFTranslator::AciColor(1), QColor(255, 0, 0));
        QCOMPARE(DXFTranslator::AciColor(7), QColor(0, 0, 0));
        QCOMPARE(DXFTranslator::AciColor(8), QColor(65, 65, 65));
        QCOMPARE(DXFTranslator::AciColor(11), QColor(255, 170, 170));
        QCOMPARE(DXFTranslator::AciColor(13), QColor(189, 126, 126));
        QCOMPARE(DXFTranslator::AciColor(17), QColor(104, 69, 69));
        QCOMPARE(DXFTranslator::AciColor(19), QColor(79, 53, 53));
        QCOMPARE(DXFTranslator::AciColor(250), QColor(51, 51, 51));
        QCOMPARE(DXFTranslator::AciColor(255), QColor(255, 255, 255));
        // Entry 13 as an example: 13 - 10 = 3 gives hue step k = 0 and j = 3, so the value is 189
        // and the saturation a third. That makes (189, 126, 126), the colour listed above.
        QByteArray out;
        QString error;
        // Hues 0, 15, ... 345 degrees in five values, full and a third
        // saturated, computed by Python's own HSV conversion.
        QVERIFY2(RunPython(QStringLiteral("import colorsys\n"
                                          "for i in range(10, 250):\n"
                                          "    k, j = divmod(i - 10, 10)\n"
                                          "    v = [255, 189, 129, 104, 79][j // 2] / 255\n"
                                          "    s = 1 / 3 if j % 2 else 1\n"
                                          "    print(i, *[round(c * 255) for c in colorsys.hsv_to_rgb(k / 24, s, v)])\n"),
                           QByteArray(), out, error),
                 qPrintable(error));
        int compared = 0;
        for (const QByteArray& line : out.split('\n'))
        {
            const QList<QByteArray> f = line.split(' ');
            // The first ten and the greys are the values listed above.
            if (f.size() != 4 || f.at(0).toInt() < 10 || f.at(0).toInt() > 249)
                continue;
            // A difference of one per channel is allowed because the two sides may round
            // differently.
            const QColor mine = DXFTranslator::AciColor(f.at(0).toInt());
            QVERIFY2(std::abs(mine.red() - f.at(1).toInt()) <= 1 && std::abs(mine.green() - f.at(2).toInt()) <= 1 &&
                         std::abs(mine.blue() - f.at(3).toInt()) <= 1,
                     qPrintable(QString::fromLatin1(line)));
            ++compared;
        }
        // Entries 10 to 249 make 240. Without this count, Python output in an unexpected form
        // would be skipped line by line and the test would pass without comparing anything.
        QCOMPARE(compared, 240);
    }

    void dashedLines_data()
    {
        QTest::addColumn<QByteArray>("lineExtra");
        QTest::addColumn<QList<float>>("dashes"); // start, end pairs along x
        // The pattern draws 0.5, skips 0.25 and repeats every 0.75, so a line of length 2 gets
        // dashes at 0 to 0.5, 0.75 to 1.25 and 1.5 to 2.
        const QList<float> dashed = {0, 0.5f, 0.75f, 1.25f, 1.5f, 2.0f};
        QTest::newRow("dashed") << QByteArray("6\nDASHED\n") << dashed;
        QTest::newRow("lower-case name") << QByteArray("6\ndashed\n") << dashed;
        QTest::newRow("unknown type: solid") << QByteArray("6\nNOPE\n") << QList<float>{0, 2};
        // A pattern of zero-length dashes and gaps would draw nothing at all, so the line is kept
        // solid.
        QTest::newRow("all dots: solid") << QByteArray("6\nDOTS\n") << QList<float>{0, 2};
        QTest::newRow("scale 0: solid") << QByteArray("6\nDASHED\n48\n0\n") << QList<float>{0, 2};
        QTest::newRow("negative scale: solid") << QByteArray("6\nDASHED\n48\n-1\n") << QList<float>{0, 2};
        // The pattern shrinks to 0.75e-6, which would take about 2.7 million dashes over a length
        // of 2.
        QTest::newRow("over 100000 dashes: solid") << QByteArray("6\nDASHED\n48\n1e-6\n") << QList<float>{0, 2};
        // The scale stretches dashes to 1 and gaps to 0.5. The second dash starts at 1.5 and is
        // cut off at the end of the line at 2.
        QTest::newRow("scale 2") << QByteArray("6\nDASHED\n48\n2\n") << QList<float>{0, 1, 1.5f, 2};
    }
    void dashedLines()
    {
        QFETCH(QByteArray, lineExtra);
        QFETCH(QList<float>, dashes);
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        // In group 49 a positive length is drawn, a negative one is a gap and zero is a dot. Group
        // 73 gives the number of these lengths and group 40 their total, 0.5 + 0.25 = 0.75.
        const QByteArray tables = DxfSection(
            "TABLES", "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n73\n2\n40\n0.75\n49\n0.5\n49\n-0.25\n"
                      "0\nLTYPE\n2\nDOTS\n73\n2\n40\n0.5\n49\n0\n49\n-0.5\n0\nENDTAB\n");
        auto root = ImportDxf(DxfEntities(DxfLine(0, 0, 2, 0, lineExtra), tables));
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        QCOMPARE(path->PrimCount(), dashes.size() / 2);
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            // The ends are looked up through the piece's own vertex indices, as the dashes do not
            // touch and vertex order alone would not tell where one ends.
            const PathPrim& p = path->Prim(i);
            QVERIFY(Near(path->Vertex(p.start).x, dashes.at(2 * i), 1e-5f));
            QVERIFY(Near(path->Vertex(p.end).x, dashes.at(2 * i + 1), 1e-5f));
        }
    }

    void bulgeArcs_data()
    {
        QTest::addColumn<QString>("entity"); // LWPOLYLINE or POLYLINE
        QTest::addColumn<double>("bulge");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<Point2>("end");
        QTest::addColumn<Point2>("through");
        for (const QString& e : {QStringLiteral("LWPOLYLINE"), QStringLiteral("POLYLINE")})
        {
            // A bulge of 1 is tan(180 / 4 degrees), a half circle. Positive bulges turn
            // counterclockwise, so the way from (0, 0) to (10, 0) passes below the chord, through
            // (5, -5). The sagitta is bulge times half the chord: 1 * 5 = 5.
            QTest::addRow("%s bulge 1", qPrintable(e)) << e << 1.0 << false << Point2(10, 0) << Point2(5, -5);
            QTest::addRow("%s bulge -1", qPrintable(e)) << e << -1.0 << false << Point2(10, 0) << Point2(5, 5);
            // Mirroring negates x and leaves y alone, so the arc still hangs below the chord.
            QTest::addRow("%s mirrored", qPrintable(e)) << e << 1.0 << true << Point2(-10, 0) << Point2(-5, -5);
            // A quarter bulge: sagitta 1.25 below the chord.
            QTest::addRow("%s bulge 0.25", qPrintable(e)) << e << 0.25 << false << Point2(10, 0) << Point2(5, -1.25f);
        }
    }
    void bulgeArcs()
    {
        QFETCH(QString, entity);
        QFETCH(double, bulge);
        QFETCH(bool, mirrored);
        QFETCH(Point2, end);
        QFETCH(Point2, through);
        AppPrefsScope prefs;
        // The extrusion direction (0, 0, -1) makes the entity's own x axis run the other way,
        // which mirrors its coordinates.
        const QByteArray extrusion = mirrored ? "210\n0\n220\n0\n230\n-1\n" : "";
        const QByteArray b = QByteArray::number(bulge);
        QByteArray text;
        // The same curve in both notations: LWPOLYLINE keeps the bulge among its own groups after
        // the point it belongs to, POLYLINE has a VERTEX entity per point and ends with SEQEND.
        if (entity == QLatin1String("LWPOLYLINE"))
            text = "0\nLWPOLYLINE\n90\n2\n70\n0\n" + extrusion + "10\n0\n20\n0\n42\n" + b + "\n10\n10\n20\n0\n";
        else
            text = "0\nPOLYLINE\n66\n1\n70\n0\n" + extrusion + "0\nVERTEX\n10\n0\n20\n0\n42\n" + b +
                   "\n0\nVERTEX\n10\n10\n20\n0\n0\nSEQEND\n";
        auto root = ImportDxf(DxfEntities(text));
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        QCOMPARE(WorldVertex(path, 0), Point2(0, 0));
        QVERIFY(Near(WorldVertex(path, path->VertexCount() - 1).x, end.x, 1e-5f));
        QVERIFY(Near(WorldVertex(path, path->VertexCount() - 1).y, end.y, 1e-5f));
        QVERIFY2(DistanceToPath(path, through) < 1e-4f, qPrintable(PointText(through)));
        // The arc stays on its circle: no point farther from the chord than the sagitta.
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
            QVERIFY(std::fabs(WorldPrimPoint(path, i, 0.5f).y) <= std::fabs(through.y) + 1e-4f);
    }

    void closedPolylines()
    {
        AppPrefsScope prefs;
        // Flag 1 with the last vertex repeating the first: four vertices, four lines.
        auto square = ImportDxf(DxfEntities("0\nLWPOLYLINE\n90\n5\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n"
                                            "10\n0\n20\n10\n10\n0\n20\n0\n"));
        PathShape* path = OnlyPath(square.get());
        QVERIFY(path);
        QCOMPARE(path->VertexCount(), 4);
        QCOMPARE(path->PrimCount(), 4);
        // The last line ends at index 0 itself, not at a second vertex in the same place. The path
        // is closed by sharing the vertex.
        QCOMPARE(path->Prim(3).end, 0);
        QVERIFY(path->IsClosed());
        // A closing bulge of 1 on a two-vertex polyline: a full circle of two halves.
        auto circle = ImportDxf(
            DxfEntities("0\nLWPOLYLINE\n90\n2\n70\n1\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n42\n1\n"));
        path = OnlyPath(circle.get());
        QVERIFY(path);
        QVERIFY(path->IsClosed());
        // The first half runs from (0, 0) to (10, 0) below the chord, the second back above it.
        // Checking both sides rules out two halves lying on top of each other.
        QVERIFY(DistanceToPath(path, Point2(5, 5)) < 1e-4f);
        QVERIFY(DistanceToPath(path, Point2(5, -5)) < 1e-4f);
        // Two equal points with a bulge span nothing: a single point stays, dropped.
        QVERIFY(!ImportDxf(DxfEntities("0\nLWPOLYLINE\n90\n2\n70\n0\n10\n3\n20\n3\n42\n1\n10\n3\n20\n3\n")));
    }

    void arcsAndCircles_data()
    {
        QTest::addColumn<QByteArray>("entity");
        QTest::addColumn<int>("pieces"); // 0: an ellipse shape, -1: nothing
        QTest::addColumn<Point2>("through");
        // The end angle is smaller than the start, so the arc runs on through 0 with a sweep of 20
        // degrees and passes (10, 0), instead of going 340 degrees the other way.
        QTest::newRow("arc 350 to 10") << QByteArray("0\nARC\n10\n0\n20\n0\n40\n10\n50\n350\n51\n10\n") << 1
                                       << Point2(10, 0);
        // A full turn given as an ARC stays a path, in four pieces, and does not become an ellipse
        // shape as a CIRCLE does.
        QTest::newRow("arc 0 to 360") << QByteArray("0\nARC\n10\n0\n20\n0\n40\n10\n50\n0\n51\n360\n") << 4
                                      << Point2(-10, 0);
        QTest::newRow("arc 0 to 90 mirrored")
            << QByteArray("0\nARC\n10\n0\n20\n0\n40\n10\n50\n0\n51\n90\n230\n-1\n") << 1
            << Point2(-10.0f * float(M_SQRT1_2), 10.0f * float(M_SQRT1_2));
        // Equal angles mean no arc at all, in contrast to the full turn from 0 to 360.
        QTest::newRow("arc of zero sweep") << QByteArray("0\nARC\n10\n0\n20\n0\n40\n10\n50\n30\n51\n30\n") << -1
                                           << Point2();
        QTest::newRow("arc without end angle") << QByteArray("0\nARC\n10\n0\n20\n0\n40\n10\n50\n30\n") << -1 << Point2();
        QTest::newRow("circle") << QByteArray("0\nCIRCLE\n10\n5\n20\n0\n40\n2\n") << 0 << Point2(7, 0);
        // The centre moves from x = 5 to x = -5. The point checked is the one nearest the origin,
        // -5 + 2 = -3.
        QTest::newRow("circle mirrored") << QByteArray("0\nCIRCLE\n10\n5\n20\n0\n40\n2\n230\n-1\n") << 0
                                         << Point2(-3, 0);
        QTest::newRow("circle radius 0") << QByteArray("0\nCIRCLE\n10\n5\n20\n0\n40\n0\n") << -1 << Point2();
        // The end parameter is cut off just short of 2 pi and must still count as a full ellipse.
        // The major axis points along y, so the outline passes (0, 10).
        QTest::newRow("full ellipse") << QByteArray("0\nELLIPSE\n10\n0\n20\n0\n11\n0\n21\n10\n40\n0.5\n41\n0\n42\n"
                                                    "6.283185307\n")
                                      << 0 << Point2(0, 10);
        // The minor half axis is 10 * 0.5 = 5, so the upper half passes (0, 5).
        QTest::newRow("half ellipse") << QByteArray("0\nELLIPSE\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n41\n0\n42\n"
                                                    "3.14159265\n")
                                      << 2 << Point2(0, 5);
    }
    void arcsAndCircles()
    {
        QFETCH(QByteArray, entity);
        QFETCH(int, pieces);
        QFETCH(Point2, through);
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(entity));
        if (pieces < 0)
        {
            QVERIFY(!root);
            return;
        }
        const QList<Shape*> leaves = Leaves(root.get());
        QCOMPARE(leaves.size(), 1);
        if (pieces == 0)
        {
            QCOMPARE(leaves.first()->GetType(), ShapeType_Ellipse);
            PathShape* outline = leaves.first()->GetPath();
            QVERIFY(outline);
            // GetPath() gives the outline in the shape's own coordinates. It gets the world
            // transform here so that it can be compared with a world point.
            outline->SetTransform(leaves.first()->GetWorldTransform());
            QVERIFY2(DistanceToPath(outline, through) < 1e-3f, qPrintable(PointText(through)));
            return;
        }
        auto* path = static_cast<PathShape*>(leaves.first());
        QCOMPARE(path->GetType(), ShapeType_Path);
        QCOMPARE(path->PrimCount(), pieces);
        QVERIFY(DistanceToPath(path, through) < 1e-3f);
    }

    void polyfaceMeshCube()
    {
        AppPrefsScope prefs;
        const QByteArray dxf = EzdxfDrawing(QStringLiteral(
            "mesh = msp.add_polyface()\n"
            "p = [(0,0,0),(10,0,0),(10,10,0),(0,10,0),(0,0,10),(10,0,10),(10,10,10),(0,10,10)]\n"
            "faces = [(0,1,2,3),(4,5,6,7),(0,1,5,4),(1,2,6,5),(2,3,7,6),(3,0,4,7)]\n"
            "mesh.append_faces([[p[i] for i in f] for f in faces])\n"
            "mesh.optimize()\n"));
        auto root = ImportDxf(dxf);
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        // Every face draws its four edges; the z-less corners fall on 4 places.
        QCOMPARE(path->PrimCount(), 24);
        // Without z the top corners fall on the bottom ones, for instance corner 4 on corner 0.
        // The upright edges shrink to a point but still count among the 24, and edges shared by
        // two faces are drawn once for each.
        QCOMPARE(path->VertexCount(), 4);
    }

    void polyfaceIndexPastTheVerticesIsDropped()
    {
        AppPrefsScope prefs;
        // Flag 64 makes the POLYLINE a polyface mesh. A VERTEX with 192 (128 + 64) is a position
        // and one with 128 alone is a face, whose groups 71 to 73 number the positions from 1. A
        // negative number hides the edge that starts there.
        const QByteArray text = "0\nPOLYLINE\n66\n1\n70\n64\n"
                                "0\nVERTEX\n10\n0\n20\n0\n70\n192\n0\nVERTEX\n10\n5\n20\n0\n70\n192\n"
                                "0\nVERTEX\n10\n5\n20\n5\n70\n192\n"
                                "0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n1\n72\n2\n73\n99\n"
                                "0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n1\n72\n-2\n73\n3\n0\nSEQEND\n";
        auto root = ImportDxf(DxfEntities(text));
        PathShape* path = OnlyPath(root.get());
        QVERIFY(path);
        // First face: 1-2 only (2-99 and 99-1 dropped); second: 2-3 dropped as
        // invisible, 3-1 drawn... and 1-2 drawn (index 1 positive).
        QCOMPARE(path->PrimCount(), 3);
    }

    void polylineWithoutSeqendTakesTheNextEntityAsVertexData()
    {
        AppPrefsScope prefs;
        // Vertex data is read up to SEQEND whatever the entities in between are called. Just the
        // LINE's start at (10, 10) is taken, not its end, and the LINE after SEQEND is read
        // normally again, which gives the second path.
        const QByteArray text = "0\nPOLYLINE\n66\n1\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n10\n20\n0\n" +
                                DxfLine(10, 10, 0, 10) + "0\nSEQEND\n" + DxfLine(50, 50, 60, 50);
        auto root = ImportDxf(DxfEntities(text));
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 2);
        // The LINE's start became a third vertex of the polyline.
        QCOMPARE(paths.first()->VertexCount(), 3);
    }

    void autoCloseJoinsOnlyWithinALayer()
    {
        AppPrefsScope prefs;
        EnsureLayerTables();
        const QByteArray tables = LayerTable(LayerEntry("A", 1) + LayerEntry("B", 5));
        // The ends lie 0.005 mm apart, close enough to join on one layer. The same two lines on
        // layers A and B stay apart below.
        auto same = ImportDxf(DxfEntities(DxfLine(0, 0, 10, 0, "8\nA\n") + DxfLine(10.005, 0, 10, 10, "8\nA\n"), tables));
        QCOMPARE(LeavesOf<PathShape>(same.get(), ShapeType_Path).size(), 1);
        auto different =
            ImportDxf(DxfEntities(DxfLine(0, 0, 10, 0, "8\nA\n") + DxfLine(10.005, 0, 10, 10, "8\nB\n"), tables));
        QCOMPARE(LeavesOf<PathShape>(different.get(), ShapeType_Path).size(), 2);
        prefs.prefs.DXFAutoClose = 0.0f;
        // These ends meet exactly at (10, 0), so a distance of 0 turns joining off altogether
        // rather than asking for an exact match.
        auto off = ImportDxf(DxfEntities(DxfLine(0, 0, 10, 0, "8\nA\n") + DxfLine(10, 0, 10, 10, "8\nA\n"), tables));
        QCOMPARE(LeavesOf<PathShape>(off.get(), ShapeType_Path).size(), 2);
    }

    // A drawing of 400,000 loose lines: 100,000 squares of 1 mm, 2 mm apart,
    // each drawn as four lines in four colours, the lines shuffled and each
    // in either direction. The auto-close makes each square one closed path
    // of four lines on the layer of its colour, and nothing else.
    void autoCloseJoinsADrawingOf400000Lines()
    {
        AppPrefsScope prefs;
        EnsureLayerTables();
        constexpr int squares = 100000;
        constexpr int perRow = 320;
        struct Line
        {
            int square;
            int side;
            bool reversed;
        };
        std::vector<Line> lines;
        lines.reserve(4 * squares);
        // The fixed seed gives the same order and directions in every run, so a failure can be
        // repeated.
        QRandomGenerator random(400000);
        for (int q = 0; q < squares; ++q)
            for (int k = 0; k < 4; ++k)
                lines.push_back(Line{q, k, random.bounded(2) == 1});
        // A Fisher-Yates shuffle: each step swaps the last open place with a random one up to and
        // including itself. The four sides of a square end up far apart in the file, so the join
        // cannot rely on their order.
        for (size_t i = lines.size(); i > 1; --i)
            std::swap(lines[i - 1], lines[size_t(random.bounded(quint32(i)))]);
        // Corners run counterclockwise from k = 0 at the lower left, so side k goes from corner k
        // to corner (k + 1) % 4. Square 321, for example, is column 1 of row 1 and starts at (2,
        // 2).
        auto corner = [](int q, int k)
        {
            const int x = 2 * (q % perRow) + (k == 1 || k == 2 ? 1 : 0);
            const int y = 2 * (q / perRow) + (k >= 2 ? 1 : 0);
            return QPoint(x, y);
        };
        QByteArray entities;
        entities.reserve(qsizetype(lines.size()) * 40);
        for (const Line& l : lines)
        {
            QPoint a = corner(l.square, l.side);
            QPoint b = corner(l.square, (l.side + 1) % 4);
            if (l.reversed)
                std::swap(a, b);
            // The colour depends on the square alone, so its four sides share one colour and can
            // be joined, while the next square in the row has another.
            entities +=
                DxfLine(a.x(), a.y(), b.x(), b.y(), "62\n" + QByteArray::number(1 + l.square % 4) + '\n');
        }
        const QByteArray dxf = DxfEntities(entities, Header("9\n$INSUNITS\n70\n4\n"));
        entities.clear();

        auto root = ImportDxf(dxf);
        QVERIFY(root);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), squares);
        // Each colour on a layer of its own.
        const LayerRecord* layers[4] = {};
        QSet<int> seen;
        for (PathShape* path : paths)
        {
            QCOMPARE(path->PrimCount(), qsizetype(4));
            QVERIFY(path->IsClosed());
            const Rect2 box = path->GetBounds();
            // Coordinates reach 638, where neighbouring floats are about 6e-5 apart, so a
            // tolerance of 1e-4 leaves room for little more than one such step.
            QVERIFY(std::fabs(box.width - 1.0f) < 1e-4f && std::fabs(box.height - 1.0f) < 1e-4f);
            const int column = qRound(box.x / 2.0f);
            const int row = qRound(box.y / 2.0f);
            QVERIFY(std::fabs(box.x - 2.0f * float(column)) < 1e-4f &&
                    std::fabs(box.y - 2.0f * float(row)) < 1e-4f);
            // Reverses corner(): the position of the box gives back the number of its square. The
            // set then shows that no square comes twice, and with the right count none is left
            // out.
            const int q = row * perRow + column;
            QVERIFY(q >= 0 && q < squares && !seen.contains(q));
            seen.insert(q);
            const LayerRecord* layer = path->GetCutSettingRecord();
            QVERIFY(layer);
            // The first path of a colour sets the layer that all later paths of that colour must
            // share. The set of four at the end proves that the colours do not share one.
            if (!layers[q % 4])
                layers[q % 4] = layer;
            QCOMPARE(layer, layers[q % 4]);
        }
        QCOMPARE(seen.size(), squares);
        QCOMPARE(QSet<const LayerRecord*>({layers[0], layers[1], layers[2], layers[3]}).size(), 4);
    }

    // A spline control point far beyond any work area: the spline is refused
    // with a warning instead of being sampled and fitted without end.
    void farSplinesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("dxf");
        QTest::newRow("x = 1e30, rational") << FarSplineDxf();
        // 10,000,000 mm are 10 km, so this coordinate is one millimetre past the limit.
        QByteArray justBeyond = FarSplineDxf();
        justBeyond.replace("10\n1e30\n", "10\n10000001\n");
        QTest::newRow("x just beyond 10 km") << justBeyond;
        // Both coordinates are replaced, so x is harmless and y alone is too far. The searched
        // text has to match the fixture exactly: replace() changes nothing when it finds no match,
        // and the row would merely repeat the first one.
        QByteArray farY = FarSplineDxf();
        farY.replace("10\n1e30\n20\n5\n", "10\n5\n20\n-1e300\n");
        QTest::newRow("y = -1e300") << farY;
    }
    void farSplinesAreRefused()
    {
        QFETCH(QByteArray, dxf);
        AppPrefsScope prefs;
        QElapsedTimer timer;
        timer.start();
        DXFTranslator reader;
        QVERIFY(!ImportDxf(reader, dxf));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(reader.warnings.size(), 1);
        QVERIFY(reader.log.join(u'|').contains(QLatin1String("SPLINE beyond the work range")));

        // Between two good splines the far one, given twice, is left out and
        // told once.
        const QByteArray far =
            dxf.mid(dxf.indexOf("0\nSPLINE"), dxf.indexOf("0\nENDSEC") - dxf.indexOf("0\nSPLINE"));
        // A rational quadratic curve from x to x + 10 with three control points, 3 + 2 + 1 = 6
        // knots and the weights 1, 0.5 and 1.
        auto good = [](int x)
        {
            return "0\nSPLINE\n71\n2\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n10\n" +
                   QByteArray::number(x) + "\n20\n0\n10\n" + QByteArray::number(x + 5) + "\n20\n5\n10\n" +
                   QByteArray::number(x + 10) + "\n20\n0\n41\n1\n41\n0.5\n41\n1\n";
        };
        const QByteArray three = DxfEntities(good(0) + far + far + good(100));
        // A fresh reader, because the first one already holds the warning of its own import. Two
        // refused splines must still add up to a single warning.
        DXFTranslator second;
        auto root = ImportDxf(second, three);
        QVERIFY(root);
        QCOMPARE(LeavesOf<PathShape>(root.get(), ShapeType_Path).size(), 2);
        QCOMPARE(second.warnings.size(), 1);
    }

    // An entity holding a value that no float holds, directly or through
    // the scale of an insert, is left out, told with the line it begins on,
    // once in the warnings; the good lines around it come in. The line
    // endings of the file do not change the line named.
    void farEntitiesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("far");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("entity");
        // 1e39 is an ordinary double but lies above the largest float, about 3.4028235e38. The
        // next row goes just past that limit.
        QTest::newRow("LINE from 1e39") << QByteArray("0\nLINE\n10\n1e39\n20\n0\n11\n0\n21\n5\n") << QByteArray()
                                        << "LINE";
        QTest::newRow("LINE to 3.4028236e38")
            << QByteArray("0\nLINE\n10\n0\n20\n0\n11\n3.4028236e38\n21\n5\n") << QByteArray() << "LINE";
        QTest::newRow("CIRCLE") << QByteArray("0\nCIRCLE\n10\n0\n20\n0\n40\n1e39\n") << QByteArray() << "CIRCLE";
        QTest::newRow("ARC") << QByteArray("0\nARC\n10\n-1e39\n20\n0\n40\n5\n50\n0\n51\n90\n") << QByteArray()
                             << "ARC";
        QTest::newRow("ELLIPSE")
            << QByteArray("0\nELLIPSE\n10\n0\n20\n0\n11\n5\n21\n0\n40\n1e39\n41\n0\n42\n1\n") << QByteArray()
            << "ELLIPSE";
        QTest::newRow("LWPOLYLINE") << QByteArray("0\nLWPOLYLINE\n90\n2\n70\n0\n10\n0\n20\n0\n10\n0\n20\n3.5e38\n")
                                    << QByteArray() << "LWPOLYLINE";
        // The number sits in the second VERTEX, yet the message has to name the POLYLINE and the
        // place where it begins.
        QTest::newRow("POLYLINE")
            << QByteArray("0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1e39\n20\n0\n0\nSEQEND\n")
            << QByteArray() << "POLYLINE";
        QTest::newRow("TEXT") << QByteArray("0\nTEXT\n10\n0\n20\n1e39\n40\n5\n1\nfar\n") << QByteArray() << "TEXT";
        QTest::newRow("MTEXT") << QByteArray("0\nMTEXT\n10\n0\n20\n0\n40\n1e39\n1\nfar\n") << QByteArray()
                               << "MTEXT";
        // The far end at 1e30 still fits a float, so the block alone gives no cause for refusal.
        // Placed before the entities, it also moves the line that the message must name.
        const QByteArray block =
            DxfSection("BLOCKS", "0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + DxfLine(0, 0, 1e30, 0) + "0\nENDBLK\n");
        QTest::newRow("INSERT scaled by 1e39")
            << QByteArray("0\nINSERT\n2\nB\n10\n0\n20\n0\n41\n1e39\n42\n1\n") << block << "INSERT";
        // Neither number is too large by itself; their product, 1e30 * 1e10 = 1e40, is. The check
        // therefore has to look at the transformed points.
        QTest::newRow("INSERT scaling a far block past floats")
            << QByteArray("0\nINSERT\n2\nB\n10\n0\n20\n0\n41\n1e10\n42\n1\n") << block << "INSERT";
    }
    void farEntitiesAreRefused()
    {
        QFETCH(QByteArray, far);
        QFETCH(QByteArray, before);
        QFETCH(QString, entity);
        AppPrefsScope prefs;
        const QByteArray lf = DxfEntities(DxfLine(0, 0, 10, 0) + far + DxfLine(20, 0, 30, 0), before);
        // Counts the line ends before the entity and adds one, as the message counts lines from 1.
        // It is taken from the LF text and must hold for the others too, so CR LF has to count as
        // a single line end.
        const qsizetype line = lf.left(lf.indexOf(far)).count('\n') + 1;
        for (const QByteArray& ending : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")})
        {
            // Each ending gets its own reader, otherwise the warnings would add up over the three
            // imports.
            DXFTranslator reader;
            auto root = ImportDxf(reader, WithEndings(lf, ending));
            QVERIFY(root);
            // The two good lines meet nowhere: two paths, nothing else.
            const QList<Shape*> leaves = LeavesOf<Shape>(root.get(), ShapeType_Path) +
                                         LeavesOf<Shape>(root.get(), ShapeType_Text) +
                                         LeavesOf<Shape>(root.get(), ShapeType_Ellipse);
            QCOMPARE(leaves.size(), 2);
            QCOMPARE(reader.warnings.size(), 1);
            QVERIFY2(reader.warnings.first().contains(QStringLiteral("line %1").arg(line)),
                     qPrintable(reader.warnings.first()));
            const QString told = QStringLiteral("%1 with a number no float holds skipped, line %2").arg(entity).arg(line);
            QCOMPARE(reader.log.filter(told).size(), 1);
        }
    }

    // The join deletes the lines it merges; none of them may stay in the
    // colour table, which later walks of the import go through.
    void autoCloseLeavesNoFreedShapesFiled()
    {
        AppPrefsScope prefs;
        EnsureLayerTables();
        DXFTranslator reader;
        auto root = ImportDxf(reader, TouchingLinesDxf());
        QVERIFY(root);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.first()->PrimCount(), 2);
        // Holds the addresses of every shape in the tree. The filed pointers are only compared
        // with these and never followed, because one that is not in the set may point to a deleted
        // shape.
        QSet<const Shape*> alive;
        std::function<void(const Shape*)> collect = [&](const Shape* s)
        {
            alive.insert(s);
            if (s->GetType() == ShapeType_Group)
                for (Shape* child : static_cast<const GroupShape*>(s)->Children())
                    collect(child);
        };
        // The tree must be collected before the two loops below, which cover both places where the
        // reader files shapes: the lists of the colour groups and the index behind Filed().
        collect(root.get());
        for (const ColorGroup& group : reader.colorGroups.groups)
            for (const Shape* s : group.shapes)
                QVERIFY2(alive.contains(s), "a filed shape is not in the imported tree");
        for (const Shape* s : reader.colorGroups.Filed())
            QVERIFY2(alive.contains(s), "an indexed shape is not in the imported tree");
    }

    void ezdxfDrawingOfEveryGeometricEntity()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray dxf = EzdxfDrawing(QStringLiteral(
            "msp.add_line((0, 0), (10, 0))\n"
            "msp.add_circle((20, 0), 3)\n"
            "msp.add_arc((30, 0), 4, 0, 90)\n"
            "msp.add_ellipse((40, 0), major_axis=(5, 0), ratio=0.5)\n"
            "msp.add_lwpolyline([(50, 0, 0, 0, 1), (60, 0)], format='xyseb')\n"
            "msp.add_polyline2d([(70, 0), (80, 0), (80, 10)], close=True)\n"
            "msp.add_text('ignored', dxfattribs={'height': 2}).set_placement((0, 50))\n"));
        // Set before the import, so the text is skipped: seven entities give six leaves. The
        // circle and the full ellipse both become ellipse shapes, the other four become paths.
        prefs.prefs.DxfIgnoreText = true;
        auto root = ImportDxf(dxf);
        QVERIFY(root);
        QCOMPARE(Leaves(root.get()).size(), 6);
        QCOMPARE(LeavesOf<EllipseShape>(root.get(), ShapeType_Ellipse).size(), 2);
    }
};

QTEST_MAIN(TestDxfImport)
#include "tst_dxfimport.moc"
