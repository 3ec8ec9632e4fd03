/*
 * Imports small DXF drawings and checks where the contents of inserted blocks land, and what
 * happens to inserts that cannot be placed. The drawings are put together as text by three helpers
 * or written by ezdxf through Python. Leaf shapes of the imported tree are compared in world
 * coordinates with positions worked out by hand or by a Python reference. Tests about cut inserts
 * pass in their own reader, because its log and warnings, read after the import, tell what was
 * left out. Several checks pick leaves by index and so rely on shapes coming in the order of their
 * inserts.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "formats/dxf/DXFTranslator.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

namespace
{
// Writes one block definition, with its base point in groups 10 and 20. The entities must be empty
// or end with a line break, because the group that closes the block follows directly.
QByteArray Block(const QByteArray& name, const QByteArray& entities, double bx = 0, double by = 0)
{
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + QByteArray::number(bx) + "\n20\n" +
           QByteArray::number(by) + "\n" + entities + "0\nENDBLK\n";
}

// Writes one insert of a named block. The extra text takes further pairs of group code and value,
// each on its own line: 41 and 42 for the scales, 50 for the turn in degrees, 62 for the colour.
QByteArray Insert(const QByteArray& name, double x, double y, const QByteArray& extra = QByteArray())
{
    return "0\nINSERT\n2\n" + name + "\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) + "\n" +
           extra;
}

// Blocks come before the entities that use them, as they do in a DXF file.
QByteArray Drawing(const QByteArray& blocks, const QByteArray& entities)
{
    return DxfSection("BLOCKS", blocks) + DxfEntities(entities);
}
} // namespace

class TestDxfBlocks : public QObject
{
    Q_OBJECT

private slots:
    // A point is taken relative to the block's base, scaled, turned and then moved to the
    // insertion point. Doing this in another order would shift the result whenever the base is not
    // the origin.
    void placementScalesAndTurnsAboutTheBase()
    {
        AppPrefsScope prefs;
        const QByteArray blocks = Block("B", "0\nCIRCLE\n10\n10\n20\n10\n40\n3\n0\nLINE\n10\n10\n20\n10\n11\n15\n21\n10\n",
                                        10, 10);
        auto root = ImportDxf(Drawing(blocks, Insert("B", 100, 50, "41\n2\n42\n2\n50\n90\n")));
        const QList<EllipseShape*> circles = LeavesOf<EllipseShape>(root.get(), ShapeType_Ellipse);
        QCOMPARE(circles.size(), 1);
        // The circle's centre is the base point, so it lands exactly on the insertion point
        // whatever the scale and turn. Radius 3 doubled gives a width of 12.
        const Rect2 box = circles.first()->GetBounds();
        QVERIFY(Near(box.Center().x, 100, 1e-3f) && Near(box.Center().y, 50, 1e-3f));
        QVERIFY(Near(box.width, 12, 1e-3f));
        // The line along +x turns to +y and doubles.
        PathShape* line = LeavesOf<PathShape>(root.get(), ShapeType_Path).value(0);
        // value(0) gives a null pointer for an empty list, so a missing line fails here and is not
        // dereferenced below.
        QVERIFY(line);
        // The end (15, 10) is (5, 0) from the base, (10, 0) after scaling and (0, 10) after the
        // quarter turn, which puts it at (100, 60).
        QVERIFY(Near(WorldVertex(line, 1).x, 100, 1e-3f) && Near(WorldVertex(line, 1).y, 60, 1e-3f));
    }

    void negativeScaleMirrors()
    {
        AppPrefsScope prefs;
        const QByteArray blocks = Block("M", DxfLine(10, 10, 15, 12), 10, 10);
        // The first insert mirrors x. The second carries column and row counts of 3 and 2 with
        // spacings of 50.
        auto root = ImportDxf(Drawing(blocks, Insert("M", 0, 0, "41\n-1\n") + Insert("M", 0, 20, "70\n3\n71\n2\n44\n50\n45\n50\n")));
        const QList<PathShape*> lines = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        // The array insert places one copy.
        QCOMPARE(lines.size(), 2);
        // The end (15, 12) is (5, 2) from the base. Mirrored it becomes (-5, 2); the second insert
        // leaves it alone and adds 20 to y, giving (5, 22).
        QCOMPARE(WorldVertex(lines.at(0), 1), Point2(-5, 2));
        QCOMPARE(WorldVertex(lines.at(1), 1), Point2(5, 22));
    }

    // Block A inserts B, which is defined after it, so the insert can only be resolved once both
    // blocks have been read.
    void forwardReferenceResolves()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray blocks = Block("A", DxfLine(0, 0, 1, 0) + Insert("B", 10, 0)) + Block("B", DxfLine(0, 0, 0, 1));
        DXFTranslator reader;
        auto root = ImportDxf(reader, Drawing(blocks, Insert("A", 100, 100)));
        const QList<PathShape*> lines = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(lines.size(), 2);
        // B's line ends at (0, 1). The insert in A moves it by (10, 0) and the outer insert by
        // (100, 100), giving (110, 101).
        QCOMPARE(WorldVertex(lines.at(1), 1), Point2(110, 101));
        QVERIFY(!reader.log.contains(QStringLiteral("Not all block insert references could be fixed - possible circular?")));
    }

    // A and B insert each other, and B also inserts Z, which does not exist. The import must end,
    // name the inserts it could not resolve and still place what does not depend on them.
    void cyclesAreReportedAndCut()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray blocks = Block("A", DxfLine(0, 0, 1, 0) + Insert("B", 0, 0)) +
                                  Block("B", DxfLine(0, 5, 1, 5) + Insert("A", 0, 0) + Insert("Z", 0, 0));
        DXFTranslator reader;
        auto root = ImportDxf(reader, Drawing(blocks, Insert("A", 0, 0)));
        QVERIFY(reader.log.contains(QStringLiteral("Not all block insert references could be fixed - possible circular?")));
        // The log is a list of lines, and count compares whole lines: one entry for each
        // unresolved insert, named after the block it asks for.
        QCOMPARE(reader.log.count(QStringLiteral("=> A")), 1);
        QCOMPARE(reader.log.count(QStringLiteral("=> B")), 1);
        QCOMPARE(reader.log.count(QStringLiteral("=> Z")), 1);
        const QList<PathShape*> lines = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        // Only A's own line is left. The insert of B inside A was not resolved, so B's line at y =
        // 5 is absent.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(WorldVertex(lines.first(), 0), Point2(0, 0));
    }

    void insertColourDoesNotRecolourTheBlock()
    {
        AppPrefsScope prefs;
        DXFTranslator reader;
        // The line has colour 5, blue, of its own, and the insert has colour 1, red. The entity's
        // own colour must win.
        const QByteArray blocks = Block("C", DxfLine(0, 0, 1, 0, "62\n5\n"));
        auto root = ImportDxf(reader, Drawing(blocks, Insert("C", 0, 0, "62\n1\n")));
        const QList<PathShape*> lines = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(FiledRgb(reader, lines.first()), QColor(0, 0, 255));
    }

    void emptyAndUnknownBlocksPlaceNothing()
    {
        AppPrefsScope prefs;
        prefs.prefs.DxfIgnoreText = true;
        const QByteArray blocks = Block("T", "0\nTEXT\n10\n0\n20\n0\n40\n2\n1\nHi\n") + Block("", DxfLine(0, 0, 5, 0));
        // Block T holds only a text, which the preference drops, and Nope is not defined. With
        // nothing to place, the import returns no tree at all, not an empty one.
        QVERIFY(!ImportDxf(Drawing(blocks, Insert("T", 0, 0) + Insert("Nope", 0, 0))));
        // A dimension's block is kept but never placed.
        const QByteArray dim = Block("*D1", DxfLine(0, 0, 5, 0));
        // The dimension names block *D1, whose line lies at y = 0. The one leaf expected is the
        // separate line at y = 9.
        auto root = ImportDxf(Drawing(dim, "0\nDIMENSION\n2\n*D1\n10\n0\n20\n0\n" + DxfLine(0, 9, 1, 9)));
        QCOMPARE(Leaves(root.get()).size(), 1);
    }

    void deepNestingIsCut()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        // 300 blocks, each inserting the next; the innermost holds a line.
        QByteArray blocks;
        for (int i = 0; i < 299; ++i)
            blocks += Block("N" + QByteArray::number(i), DxfLine(0, i, 1, i) + Insert("N" + QByteArray::number(i + 1), 0, 0));
        blocks += Block("N299", DxfLine(0, 299, 1, 299));
        DXFTranslator reader;
        auto root = ImportDxf(reader, Drawing(blocks, Insert("N0", 0, 0)));
        QVERIFY(root);
        const qsizetype lines = LeavesOf<PathShape>(root.get(), ShapeType_Path).size();
        // The innermost 256 levels nest; the outer blocks keep their own lines.
        QCOMPARE(lines, 300 - DXFTranslator::MaxBlockDepth);
        // The entry carries more text than this phrase, so the log is joined and searched as one
        // string. A plain contains on the list would match whole entries only.
        QVERIFY(reader.log.join(u'|').contains(QLatin1String("nested too deeply")));
        // One insert was cut, and the import says so.
        QCOMPARE(reader.warnings,
                 QStringList{QStringLiteral("1 block inserts nested more than 256 blocks deep were not placed")});
    }

    // Blocks nested in a chain, each with its own base point, scale and
    // turn, each inserting the one before twice: every line lands where the
    // reference puts it. ezdxf's own decomposition of the inserts where each
    // level is a similarity (it approximates a nested insert that a
    // non-uniform scale would shear); the placement rule itself, ((q - base)
    // scaled, turned) + insertion applied level by level in doubles, where
    // non-uniform scales and turns shear the inner blocks.
    void nestedChainLandsWhereTheReferencePutsIt_data()
    {
        QTest::addColumn<QString>("scales"); // Python: the (x, y) scale of level i
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("lines");
        // A level has one line of its own and two copies of the level below: 1, 3, 7, 15, 31, 63
        // and 127 for seven levels. The extra one is the separate insert of C0.
        QTest::newRow("similarities, ezdxf") << "(1.5, 1.5) if i % 2 else (-0.8, 0.8)" << "ezdxf" << 127 + 1;
        QTest::newRow("sheared, the rule") << "(1.5, 1.2) if i % 2 else (-0.8, 1.3)" << "rule" << 127 + 1;
    }
    void nestedChainLandsWhereTheReferencePutsIt()
    {
        QFETCH(QString, scales);
        QFETCH(QString, reference);
        QFETCH(int, lines);
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        // The scales are pasted in as a Python expression in i, evaluated anew for each level. arg
        // replaces only %1, so Python's own 'C%d' % i stays as it is.
        const QByteArray dxf = EzdxfDrawing(QStringLiteral(
            "prev = None\n"
            "for i in range(7):\n"
            "    b = doc.blocks.new(name='C%d' % i, base_point=(i, 2 * i))\n"
            "    b.add_line((i, 0), (i + 3, 1 + i))\n"
            "    if prev:\n"
            "        sx, sy = %1\n"
            "        b.add_blockref(prev, (5 + i, -2), dxfattribs={'xscale': sx, 'yscale': sy, 'rotation': 30 * i})\n"
            "        b.add_blockref(prev, (-3, 4 + i))\n"
            "    prev = 'C%d' % i\n"
            "msp.add_blockref(prev, (100, 50), dxfattribs={'rotation': 15})\n"
            "msp.add_blockref('C0', (-40, 10), dxfattribs={'xscale': -1, 'yscale': 2, 'rotation': 40})\n").arg(scales));
        // Prints one line per LINE entity, as start x, start y, end x, end y. In rule, inner
        // places a point in the block that holds the insert and then hands it to place, which
        // carries it outward to the model space. The default arguments fix the values of the
        // current insert in inner.
        const QString script = QStringLiteral(
            "import sys, io, math, ezdxf\n"
            "from ezdxf.disassemble import recursive_decompose\n"
            "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
            "def rule(entities, place):\n"
            "    for e in entities:\n"
            "        if e.dxftype() == 'LINE':\n"
            "            yield place(e.dxf.start) + place(e.dxf.end)\n"
            "        elif e.dxftype() == 'INSERT':\n"
            "            block = doc.blocks[e.dxf.name]\n"
            "            base, at = block.block.dxf.base_point, e.dxf.insert\n"
            "            sx, sy, r = e.dxf.xscale, e.dxf.yscale, math.radians(e.dxf.rotation)\n"
            "            def inner(p, place=place, base=base, at=at, sx=sx, sy=sy, r=r):\n"
            "                x, y = (p[0] - base[0]) * sx, (p[1] - base[1]) * sy\n"
            "                return place((x * math.cos(r) - y * math.sin(r) + at[0],\n"
            "                              x * math.sin(r) + y * math.cos(r) + at[1]))\n"
            "            yield from rule(block, inner)\n"
            "if '%1' == 'ezdxf':\n"
            "    for e in recursive_decompose(doc.modelspace()):\n"
            "        if e.dxftype() == 'LINE':\n"
            "            s, t = e.dxf.start, e.dxf.end\n"
            "            print(s.x, s.y, t.x, t.y)\n"
            "else:\n"
            "    for q in rule(doc.modelspace(), lambda p: (p[0], p[1])):\n"
            "        print(*q)\n")
                                   .arg(reference);
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(script, dxf, out, error), qPrintable(error));
        QList<std::pair<Point2, Point2>> expected;
        for (const QByteArray& line : out.split('\n'))
        {
            const QList<QByteArray> f = line.split(' ');
            // Skips whatever is not four numbers, such as the empty piece after the last line
            // break.
            if (f.size() == 4)
                expected.append({Point2(f.at(0).toFloat(), f.at(1).toFloat()),
                                 Point2(f.at(2).toFloat(), f.at(3).toFloat())});
        }
        // 2^7 - 1 copies of the chain's lines, and C0 once on its own.
        QCOMPARE(expected.size(), lines);
        DXFTranslator reader;
        auto root = ImportDxf(reader, dxf);
        QVERIFY(root);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), expected.size());
        // The two sides may list the lines in a different order, so each path looks for a partner.
        // Marking partners as taken makes the match one to one: two paths at the same place cannot
        // both claim a single expected line.
        QList<bool> taken(expected.size(), false);
        for (const PathShape* path : paths)
        {
            QCOMPARE(path->VertexCount(), 2);
            const Point2 a = WorldVertex(path, 0), b = WorldVertex(path, 1);
            qsizetype match = -1;
            // Start is compared with start and end with end, so a line with its ends swapped does
            // not match.
            for (qsizetype i = 0; i < expected.size() && match < 0; ++i)
                if (!taken.at(i) && (a - expected.at(i).first).Length() < 1e-3f &&
                    (b - expected.at(i).second).Length() < 1e-3f)
                    match = i;
            QVERIFY2(match >= 0, qPrintable(PointText(a) + " " + PointText(b)));
            taken[match] = true;
        }
        // Seven levels are far from the depth limit, so no insert may have been dropped.
        QVERIFY(reader.warnings.isEmpty());
    }

    // Placed copies hold the geometry of the block's own shapes, as the
    // document's shared lists do, however deep they were placed.
    void placedCopiesShareTheBlocksGeometry()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray polyline =
            "0\nLWPOLYLINE\n90\n4\n70\n0\n10\n0\n20\n0\n10\n8\n20\n0\n10\n8\n20\n3\n10\n1\n20\n5\n";
        // T inserts S twice, the second time turned by 90 degrees. One direct S and two T make 1 +
        // 2 * 2 = 5 paths.
        const QByteArray blocks = Block("S", polyline) + Block("T", Insert("S", 20, 0) + Insert("S", 40, 0, "50\n90\n"));
        auto root = ImportDxf(Drawing(blocks, Insert("S", 0, 0) + Insert("T", 0, 30) + Insert("T", 0, 60)));
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 5);
        for (const PathShape* path : paths)
        {
            QCOMPARE(path->VertexCount(), 4);
            // Equal addresses prove that the lists share one buffer. constData is needed because
            // access through data() can detach a shared list and give it a buffer of its own.
            QCOMPARE(path->verts.list.constData(), paths.first()->verts.list.constData());
            QCOMPARE(path->prims.list.constData(), paths.first()->prims.list.constData());
        }
        // Each where its inserts put it.
        QVERIFY((WorldVertex(paths.at(1), 2) - Point2(28, 33)).Length() < 1e-4f);
        QVERIFY((WorldVertex(paths.at(2), 2) - Point2(37, 38)).Length() < 1e-4f);
        QVERIFY((WorldVertex(paths.at(4), 2) - Point2(37, 68)).Length() < 1e-4f);
    }

    // The nesting is only 41 blocks deep, so the depth limit does not help here. The number of
    // copies is what grows, and maxShapes has to stop it.
    void doublingBlocksStopAtTheShapeLimit()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        // Each level inserts the one below twice: 2^40 lines if nothing stopped it.
        QByteArray blocks = Block("L0", DxfLine(0, 0, 1, 0));
        for (int i = 1; i <= 40; ++i)
        {
            const QByteArray below = "L" + QByteArray::number(i - 1);
            blocks += Block("L" + QByteArray::number(i), Insert(below, 0, 0) + Insert(below, 0, 1));
        }
        DXFTranslator reader;
        reader.maxShapes = 5000;
        auto root = ImportDxf(reader, Drawing(blocks, Insert("L40", 0, 0)));
        // The copies of the blocks used the budget up; what was placed stays within it.
        QVERIFY(!root || Leaves(root.get()).size() <= 5000);
        QVERIFY(reader.colorGroups.Filed().size() <= 5000);
        QVERIFY(reader.log.join(u'|').contains(QLatin1String("shape limit")));
    }

    void ezdxfBlocksAndInserts()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        const QByteArray dxf = EzdxfDrawing(QStringLiteral(
            "b = doc.blocks.new(name='PART', base_point=(5, 5))\n"
            "b.add_circle((5, 5), 2)\n"
            "b.add_lwpolyline([(0, 0), (10, 0), (10, 10)], close=True)\n"
            "msp.add_blockref('PART', (100, 100), dxfattribs={'rotation': 180})\n"
            "msp.add_blockref('PART', (0, 0), dxfattribs={'xscale': 3, 'yscale': 3})\n"));
        auto root = ImportDxf(dxf);
        const QList<EllipseShape*> circles = LeavesOf<EllipseShape>(root.get(), ShapeType_Ellipse);
        QCOMPARE(circles.size(), 2);
        // The circle sits on the base point, so the half turn leaves its centre at the insertion
        // point. The second copy triples radius 2, which gives a width of 12.
        QVERIFY(Near(circles.at(0)->GetBounds().Center().x, 100, 1e-3f));
        QVERIFY(Near(circles.at(1)->GetBounds().width, 12, 1e-3f));
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 2);
        // Corner (10, 0) of the first copy: (5, -5) from the base, turned half round.
        QVERIFY(Near(WorldVertex(paths.at(0), 1).x, 95, 1e-3f) && Near(WorldVertex(paths.at(0), 1).y, 105, 1e-3f));
    }
};

QTEST_MAIN(TestDxfBlocks)
#include "tst_dxfblocks.moc"
