/*
 * Writes shapes to memory with DXFTranslator and checks the text three ways: as raw bytes, as
 * (code, value) pairs, and by what ezdxf reports when it runs under Python. The helpers form a
 * chain: Export gives the bytes, Pairs splits them, Entity cuts out one entity, and Joined or
 * Count turns the result into something to compare. The work area is set before every test
 * function because mirrored output depends on it, and tests change preferences before they export.
 * The last test closes the loop by importing an exported file and measuring how far the outlines
 * have moved.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/dxf/DXFTranslator.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A cut layer of its own with the given index and colour.
struct TestLayer
{
    // The record comes from new and is marked owned before it is handed to the setting; TestLayer
    // itself never deletes it. Shapes keep a pointer to the setting member, so a TestLayer has to
    // be declared before the shapes that use it and outlive them.
    TestLayer(int index, const QColor& colour)
    {
        auto* record = new LayerRecord;
        record->index = index;
        record->color = colour;
        record->owned = true;
        setting.SetLayer(record);
    }
    CutSetting setting;
};

// The bytes are returned even when the export fails, so a caller can check both that ok is false
// and that nothing was written. A null ok means the caller does not look at the result.
QByteArray Export(const QList<Shape*>& shapes, bool* ok = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DXFTranslator writer;
    const bool result = writer.Export(shapes, &buffer);
    if (ok)
        *ok = result;
    return buffer.data();
}

// (code, value) pairs of a written file, the code lines checked for their
// two leading blanks.
QList<QPair<int, QString>> Pairs(const QByteArray& file)
{
    QList<QPair<int, QString>> out;
    // A final line end leaves one empty element after the split, and the loop bound i + 1 < size
    // drops it: "  0\nEOF\n" splits into three parts and gives the single pair (0, EOF). Values
    // are not trimmed, so a stray carriage return would stay in them and break the comparisons.
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
    {
        if (!lines.at(i).startsWith("  ") || lines.at(i).at(2) == ' ')
            qFatal("bad code line %s", lines.at(i).constData());
        out.append({lines.at(i).trimmed().toInt(), QString::fromLatin1(lines.at(i + 1))});
    }
    return out;
}

// Gives text like "0=CIRCLE 5=90 8=Layer_3", so that one contains() or endsWith() checks the order
// and adjacency of several groups as well as their values.
QString Joined(const QList<QPair<int, QString>>& pairs)
{
    QStringList parts;
    for (const auto& p : pairs)
        parts << QString::number(p.first) + u'=' + p.second;
    return parts.join(u' ');
}

// Equal radii make the ellipse shape a circle. The layer is only borrowed, and null is allowed: it
// gives a shape that belongs to no layer.
std::unique_ptr<EllipseShape> Circle(float r, const Point2& at, CutSetting* layer)
{
    auto c = std::make_unique<EllipseShape>();
    c->Rx = r;
    c->Ry = r;
    c->Translate(at);
    c->layer = layer;
    return c;
}

// Half sizes of 20 and 10 give a 40 by 20 outline. With a corner radius of 5, straight runs of 30
// and 10 remain, so the outline has four lines and four quarter arcs.
std::unique_ptr<RectShape> RoundedRect(CutSetting* layer)
{
    auto r = std::make_unique<RectShape>();
    r->HalfWidth = 20;
    r->HalfHeight = 10;
    r->CornerRadius = 5;
    r->layer = layer;
    return r;
}

// Returns the nth entity of that name, counted from 0, from its code 0 pair up to the next code 0,
// or an empty list when there are fewer. Since a VERTEX starts with a code 0 of its own, the
// result for a POLYLINE holds just its own groups and none of its vertices.
QList<QPair<int, QString>> Entity(const QList<QPair<int, QString>>& pairs, const QString& name, int nth = 0)
{
    QList<QPair<int, QString>> out;
    int seen = -1;
    for (qsizetype i = 0; i < pairs.size(); ++i)
    {
        // The order of the conditions matters: seen goes up only after the name has matched, so
        // other entities in between do not count.
        if (pairs.at(i).first == 0 && pairs.at(i).second == name && ++seen == nth)
        {
            out.append(pairs.at(i));
            for (qsizetype k = i + 1; k < pairs.size() && pairs.at(k).first != 0; ++k)
                out.append(pairs.at(k));
            break;
        }
    }
    return out;
}

// Groups of a code with the value (any value for a null text).
int Count(const QList<QPair<int, QString>>& pairs, int code, const QString& value)
{
    int n = 0;
    for (const auto& p : pairs)
        n += p.first == code && (value.isNull() || p.second == value);
    return n;
}

// ezdxf's audit of a file: its error and fix lines, empty when clean.
QStringList Audit(const QByteArray& file)
{
    QByteArray out;
    QString error;
    const QString script = QStringLiteral("import sys, io, ezdxf\n"
                                          "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
                                          "a = doc.audit()\n"
                                          "for e in a.errors: print('error', e.code, e.message)\n"
                                          "for f in a.fixes: print('fix', f.code, f.message)\n");
    // A failed Python run comes back as an entry of the list. Callers test for an empty list, so
    // an audit that could not run fails the test instead of passing as a file without complaints.
    if (!RunPython(script, file, out, error))
        return {QStringLiteral("audit failed: ") + error};
    QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

// What ezdxf reads back: "TYPE layer colour" per entity of the model space.
QStringList EzdxfEntities(const QByteArray& file)
{
    QByteArray out;
    QString error;
    // print puts a blank between its arguments and extra begins with one, so an ellipse line has
    // two blanks before its ratio and other lines end in a blank. Callers therefore use section()
    // or simplified() rather than comparing the raw line.
    const QString script = QStringLiteral("import sys, io, ezdxf\n"
                                          "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
                                          "for e in doc.modelspace():\n"
                                          "    extra = ' %g' % e.dxf.ratio if e.dxftype() == 'ELLIPSE' else ''\n"
                                          "    print(e.dxftype(), e.dxf.layer, e.dxf.color, extra)\n");
    // The failure text is one entry, just like a file with one entity. A caller expecting one
    // entity must look at its type too, as ellipses() does.
    if (!RunPython(script, file, out, error))
        return {QStringLiteral("read failed: ") + error};
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

class TestDxfExport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The width enters the mirrored coordinates: x = 10 becomes 600 - 10 = 590 in
        // unitsAndMirroring().
        GetAppGlobals().workspace.workAreaSize = Point2(600, 400);
    }

    void circleFile()
    {
        AppPrefsScope prefs;
        TestLayer red(3, QColor(255, 0, 0));
        auto circle = Circle(5, Point2(10, 20), &red.setting);
        bool ok = false;
        const QByteArray file = Export({circle.get()}, &ok);
        QVERIFY(ok);
        // Pins the start of the file byte by byte: the header section holds $ACADVER and nothing
        // else.
        QVERIFY(file.startsWith("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"));
        QVERIFY(file.contains("  10\n10\n"));
        const auto pairs = Pairs(file);
        const QString text = Joined(pairs);
        QVERIFY2(text.contains(QLatin1String("0=TABLE 2=LAYER 70=1 0=LAYER 2=Layer_3 70=0 62=1 6=CONTINUOUS "
                                             "0=ENDTAB 0=ENDSEC")),
                 qPrintable(text));
        // The entity gives its handle (5), layer (8) and colour number (62) before its geometry.
        // Matching the end of the text also proves that nothing follows the one circle but the end
        // marks.
        QVERIFY2(text.endsWith(QLatin1String("0=SECTION 2=ENTITIES 0=CIRCLE 5=90 8=Layer_3 62=1 10=10 20=20 30=0 40=5 "
                                             "0=ENDSEC 0=EOF")),
                 qPrintable(text));
        QVERIFY2(Audit(file).isEmpty(), qPrintable(Audit(file).join(u'\n')));
    }

    void unitsAndMirroring_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<QString>("groups");
        // 10 mm / 25.4 and 5 mm / 25.4. The expected digits are those of a float: the exact
        // quotient 0.393700787 would round to 0.39370079.
        QTest::newRow("inches") << 4 << false << "10=0.39370078 20=0.78740156 30=0 40=0.19685039";
        // Mirroring changes x alone: y stays 20 and the radius stays positive.
        QTest::newRow("mirror x in a 600 mm area") << 0 << true << "10=590 20=20 30=0 40=5";
        QTest::newRow("centimetres") << 1 << false << "10=1 20=2 30=0 40=0.5";
    }
    void unitsAndMirroring()
    {
        QFETCH(int, units);
        QFETCH(bool, mirrorX);
        QFETCH(QString, groups);
        AppPrefsScope prefs;
        prefs.prefs.DXFUnits = units;
        prefs.prefs.DeviceMirrorX = mirrorX;
        TestLayer red(3, QColor(255, 0, 0));
        auto circle = Circle(5, Point2(10, 20), &red.setting);
        const QString text = Joined(Pairs(Export({circle.get()})));
        QVERIFY2(text.contains(groups), qPrintable(text));
    }

    void ellipses_data()
    {
        QTest::addColumn<float>("sx");
        QTest::addColumn<float>("sy");
        QTest::addColumn<float>("degrees");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("groups");
        // Radius 5 scaled by 2 and 1 gives half axes of 10 and 5: the major axis runs to (10, 0),
        // the ratio is 5 / 10, and the parameters go from 0 to 2 pi for a full ellipse.
        QTest::newRow("wide") << 2.0f << 1.0f << 0.0f << "ELLIPSE" << "11=10 21=0 31=0 40=0.5 41=0 42=6.2831853";
        // Here the longer half axis points along y, so the major axis is written as (0, 10) and
        // the ratio stays 0.5 instead of becoming 2.
        QTest::newRow("tall") << 1.0f << 2.0f << 0.0f << "ELLIPSE" << "11=0 21=10 31=0 40=0.5 41=0 42=6.2831853";
        QTest::newRow("turned circle") << 1.0f << 1.0f << 90.0f << "CIRCLE" << "40=5";
    }
    void ellipses()
    {
        QFETCH(float, sx);
        QFETCH(float, sy);
        QFETCH(float, degrees);
        QFETCH(QString, entity);
        QFETCH(QString, groups);
        AppPrefsScope prefs;
        TestLayer layer(1, QColor(0, 0, 255));
        auto circle = Circle(5, Point2(0, 0), &layer.setting);
        XForm xf = circle->transform;
        xf.Scale(sx, sy);
        // The factor is pi / 180, turning degrees into radians: 90 becomes about 1.5708.
        xf.Rotate(degrees * 0.017453292f);
        circle->SetTransform(xf);
        const QByteArray file = Export({circle.get()});
        const auto pairs = Pairs(file);
        const auto e = Entity(pairs, entity);
        QVERIFY2(!e.isEmpty(), qPrintable(Joined(pairs)));
        QVERIFY2(Joined(e).contains(groups), qPrintable(Joined(e)));
        // An ELLIPSE has no place in the 1988 version the header names, yet
        // ezdxf's audit accepts it and reads it back.
        QVERIFY2(Audit(file).isEmpty(), qPrintable(Audit(file).join(u'\n')));
        const QStringList read = EzdxfEntities(file);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().section(u' ', 0, 0), entity);
        if (entity == QLatin1String("ELLIPSE"))
            QCOMPARE(read.first().simplified(), QStringLiteral("ELLIPSE Layer_1 5 0.5"));
    }

    void roundedRectangle()
    {
        AppPrefsScope prefs;
        TestLayer layer(2, QColor(0, 200, 0));
        auto rect = RoundedRect(&layer.setting);
        const QByteArray file = Export({rect.get()});
        const auto pairs = Pairs(file);
        QCOMPARE(Count(pairs, 0, QStringLiteral("POLYLINE")), 1);
        // Each vertex starts one of the eight pieces, four sides and four corners. The last piece
        // returns to the first vertex through the closed flag 70=1, not through a ninth vertex.
        QCOMPARE(Count(pairs, 0, QStringLiteral("VERTEX")), 8);
        QVERIFY(Joined(Entity(pairs, QStringLiteral("POLYLINE"))).contains(QLatin1String("70=1 66=1")));
        int bulges = 0;
        for (const auto& p : pairs)
        {
            if (p.first != 42)
                continue;
            // A bulge is the tangent of a quarter of the arc's sweep, so a 90 degree corner gives
            // tan(22.5 degrees) = tan(pi / 8), about 0.41421. The sign just tells the turning
            // direction, which is left open here.
            QVERIFY2(std::fabs(std::fabs(p.second.toDouble()) - std::tan(M_PI / 8)) < 1e-6, qPrintable(p.second));
            ++bulges;
        }
        QCOMPARE(bulges, 4);
        QVERIFY2(Audit(file).isEmpty(), qPrintable(Audit(file).join(u'\n')));

        // Flattened: many vertices, the first repeated at the end.
        prefs.prefs.DXFExportArcs = false;
        const auto flat = Pairs(Export({rect.get()}));
        QCOMPARE(Count(flat, 42, QString()), 0);
        const int vertices = Count(flat, 0, QStringLiteral("VERTEX"));
        // One straight chord per corner would give eight points and the repeated first one, nine
        // in all. More than twelve shows that the corners were really divided into chords.
        QVERIFY(vertices > 12);
        QVERIFY(Joined(Entity(flat, QStringLiteral("POLYLINE"))).contains(QLatin1String("70=1")));
        const auto first = Entity(flat, QStringLiteral("VERTEX"), 0);
        const auto last = Entity(flat, QStringLiteral("VERTEX"), vertices - 1);
        QCOMPARE(first.mid(3), last.mid(3)); // same layer, x and y; handles differ
    }

    void contoursGroupsAndBitmaps()
    {
        AppPrefsScope prefs;
        TestLayer layer(4, QColor(250, 0, 0));
        PathShape twoContours;
        twoContours.layer = &layer.setting;
        // The two lines run 5 mm apart and share no end point, so they are separate contours of
        // one shape, and each gets a POLYLINE of its own.
        twoContours.AppendLine(Point2(0, 0), Point2(10, 0));
        twoContours.AppendLine(Point2(0, 5), Point2(10, 5));
        const auto pairs = Pairs(Export({&twoContours}));
        QCOMPARE(Count(pairs, 0, QStringLiteral("POLYLINE")), 2);
        // (250, 0, 0) is nearest to colour number 1.
        QVERIFY(Joined(pairs).contains(QLatin1String("2=Layer_4 70=0 62=1")));

        GroupShape group;
        auto a = Circle(1, Point2(0, 0), &layer.setting);
        auto b = Circle(2, Point2(0, 0), &layer.setting);
        // release() takes the circle out of its unique_ptr; otherwise it would be deleted here
        // while the group still held it.
        group.AddChild(a.release(), true);
        group.AddChild(b.release(), true);
        const auto grouped = Pairs(Export({&group}));
        // The radius is the last group of a CIRCLE, so the last word tells the two circles apart
        // and shows that the children are written in their order.
        QCOMPARE(Joined(Entity(grouped, QStringLiteral("CIRCLE"), 0)).section(u' ', -1), QStringLiteral("40=1"));
        QCOMPARE(Joined(Entity(grouped, QStringLiteral("CIRCLE"), 1)).section(u' ', -1), QStringLiteral("40=2"));
        // Handles run on, SEQEND included.
        QCOMPARE(Entity(grouped, QStringLiteral("CIRCLE"), 1).at(1).second, QStringLiteral("91"));

        QImage image(4, 4, QImage::Format_Grayscale8);
        image.fill(0);
        auto bitmap = PlacedBitmap(image, XForm(), &layer.setting);
        const QByteArray onlyBitmap = Export({bitmap.get()});
        const auto bitmapPairs = Pairs(onlyBitmap);
        // The count takes the layer's table entry alone: the table's own name is a code 2 group.
        // So the layer is listed although its bitmap leaves the ENTITIES section empty.
        QCOMPARE(Count(bitmapPairs, 0, QStringLiteral("LAYER")), 1);
        QVERIFY(Joined(bitmapPairs).endsWith(QLatin1String("2=ENTITIES 0=ENDSEC 0=EOF")));

        // Starts as true so that the check below proves Export() set it to false. An empty list of
        // shapes writes no bytes at all, not even a header.
        bool ok = true;
        QVERIFY(Export({}, &ok).isEmpty());
        QVERIFY(!ok);
    }

    void shapeWithoutLayerGoesOnLayerZero()
    {
        AppPrefsScope prefs;
        auto circle = Circle(3, Point2(1, 1), nullptr);
        const QByteArray file = Export({circle.get()});
        const auto pairs = Pairs(file);
        // With no layer in use the whole table is left out, and the circle falls back to layer 0
        // with colour number 7.
        QCOMPARE(Count(pairs, 0, QStringLiteral("TABLE")), 0);
        QVERIFY(Joined(Entity(pairs, QStringLiteral("CIRCLE"))).contains(QLatin1String("8=0 62=7")));
        QVERIFY2(Audit(file).isEmpty(), qPrintable(Audit(file).join(u'\n')));
    }

    // Each pick is the entry with the closest colour: (52, 52, 52) is one step per channel from
    // entry 250, which is (51, 51, 51), and (254, 254, 254) is one step from the white entry 255.
    // Pure black is entry 7.
    void nearestAciColours()
    {
        QCOMPARE(DXFTranslator::NearestAciColor(QColor(250, 0, 0)), 1);
        QCOMPARE(DXFTranslator::NearestAciColor(QColor(0, 0, 0)), 7);
        QCOMPARE(DXFTranslator::NearestAciColor(QColor(52, 52, 52)), 250);
        QCOMPARE(DXFTranslator::NearestAciColor(QColor(254, 254, 254)), 255);
    }

    void exportThenImport()
    {
        AppPrefsScope prefs;
        // With joining off, each written entity comes back as a leaf of its own, which the pairing
        // by index below relies on.
        prefs.prefs.DXFAutoClose = 0.0f;
        TestLayer blue(1, QColor(0, 0, 255));
        TestLayer red(2, QColor(255, 0, 0));
        PathShape lines;
        lines.layer = &blue.setting;
        lines.AppendLine(Point2(0, 0), Point2(30, 0));
        lines.AppendLine(Point2(30, 0), Point2(30, 15));
        PathShape arc;
        arc.layer = &red.setting;
        // A quarter circle of radius 10 around (50, 0), from (60, 0) at angle 0 to (50, 10) at pi
        // / 2.
        arc.AppendArc(Point2(60, 0), Point2(50, 10), Point2(50, 0), 10, 0.0f, float(M_PI / 2), false);
        PathShape curve;
        curve.layer = &red.setting;
        curve.AppendCubic(Point2(0, 40), Point2(10, 70), Point2(30, 20), Point2(40, 50));
        auto circle = Circle(7, Point2(80, 80), &blue.setting);
        auto rect = RoundedRect(&red.setting);
        rect->Translate(Point2(100, 0));
        auto ellipse = Circle(5, Point2(0, 100), &red.setting);
        XForm stretched = ellipse->transform;
        stretched.Scale(2, 1);
        ellipse->SetTransform(stretched);
        const QList<Shape*> originals = {&lines, &arc, &curve, circle.get(), rect.get(), ellipse.get()};
        // One entry per shape, in the order of originals. The third belongs to the cubic and
        // allows 0.05 more than the straight lines get; the last belongs to the stretched ellipse.
        const QList<float> tolerance = {1e-4f, 1e-4f, 0.05f + 1e-4f, 1e-4f, 1e-4f, 1e-3f};
        const QByteArray file = Export(originals);
        QVERIFY2(Audit(file).isEmpty(), qPrintable(Audit(file).join(u'\n')));
        QCOMPARE(EzdxfEntities(file).size(), originals.size());

        DXFTranslator reader;
        auto root = ImportDxf(reader, file);
        QVERIFY(root);
        const QList<Shape*> leaves = Leaves(root.get());
        QCOMPARE(leaves.size(), originals.size());
        for (qsizetype i = 0; i < originals.size(); ++i)
        {
            Shape* back = leaves.at(i);
            // Each colour on its layer: the layer's colour number comes back.
            const QColor expected = DXFTranslator::AciColor(
                DXFTranslator::NearestAciColor(originals.at(i)->GetCutSettingRecord()->color));
            QCOMPARE(FiledRgb(reader, back), expected);
            // The outline is cloned before it gets the world transform, so the path belonging to
            // the shape keeps its own. Both outlines then lie in world coordinates and can be
            // compared.
            std::unique_ptr<PathShape> mine(static_cast<PathShape*>(originals.at(i)->GetPath()->Clone()));
            mine->SetTransform(originals.at(i)->GetWorldTransform());
            std::unique_ptr<PathShape> theirs(static_cast<PathShape*>(back->GetPath()->Clone()));
            theirs->SetTransform(back->GetWorldTransform());
            float worst = 0.0f;
            // 33 samples per piece, both ends included, are measured from mine to theirs, and the
            // loop below does the same in the other direction. One direction alone would miss a
            // stray piece that exists in just one of the outlines.
            for (qsizetype p = 0; p < mine->PrimCount(); ++p)
                for (int k = 0; k <= 32; ++k)
                    worst = std::max(worst, DistanceToOutline(theirs.get(), WorldPrimPoint(mine.get(), p, k / 32.0f)));
            for (qsizetype p = 0; p < theirs->PrimCount(); ++p)
                for (int k = 0; k <= 32; ++k)
                    worst = std::max(worst, DistanceToOutline(mine.get(), WorldPrimPoint(theirs.get(), p, k / 32.0f)));
            QVERIFY2(worst <= tolerance.at(i), qPrintable(QStringLiteral("shape %1: %2").arg(i).arg(worst)));
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated moc source has to be included
// after it; without that its meta-object would have no definition.
QTEST_MAIN(TestDxfExport)
#include "tst_dxfexport.moc"
