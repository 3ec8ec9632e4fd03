/*
 * Imports damaged DXF texts to see that the reader survives them and that any shape tree it
 * returns can still be measured. DxfMutator makes a few random edits to a base text, seeded from
 * the round number, so a failing round can be repeated exactly. The test first imports the
 * undamaged fixtures, then times two special drawings, and finally runs 2000 damaged copies of all
 * of them. A minimum number of non-null results keeps a reader that rejects everything from
 * passing.
 */
#include "formats/dxf/DXFTranslator.h"
#include "support/BadInputFixtures.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

namespace
{
// Line-level and byte-level damage: dropped, repeated and swapped lines,
// numbers replaced by extreme or broken values, truncation and flipped bytes.
class DxfMutator
{
public:
    // The same seed gives the same damage. Adding, removing or reordering a call to random
    // therefore changes all the damaged files that follow from it.
    explicit DxfMutator(quint32 seed) : random(seed) {}

    QByteArray Mutate(const QByteArray& base)
    {
        QList<QByteArray> lines = base.split('\n');
        // One to six edits, as bounded() excludes its upper limit. Removals can use up a short
        // text, so the loop also stops when no line is left to pick.
        const int edits = 1 + int(random.bounded(6));
        for (int e = 0; e < edits && !lines.isEmpty(); ++e)
        {
            const qsizetype i = qsizetype(random.bounded(quint32(lines.size())));
            switch (random.bounded(8))
            {
            // Edits do not know code lines from value lines. Dropping or repeating a single line
            // shifts the pairing, so that from there on values are read as codes.
            case 0: lines.removeAt(i); break;
            case 1: lines.insert(i, lines.at(i)); break;
            case 2: lines.swapItemsAt(i, qsizetype(random.bounded(quint32(lines.size())))); break;
            case 3: lines[i] = Numbers[random.bounded(quint32(std::size(Numbers)))]; break;
            case 4: lines[i] = Codes[random.bounded(quint32(std::size(Codes)))]; break;
            case 5: lines[i] = "0"; break;
            case 6:
                if (!lines[i].isEmpty())
                    lines[i][qsizetype(random.bounded(quint32(lines[i].size())))] = char(random.bounded(256));
                break;
            default:
                // Both insertions go to index i, so the "0" put in last ends up above the name and
                // the two read as the start of a new entity. Being two lines, they leave the
                // pairing after them as it was.
                lines.insert(i, Names[random.bounded(quint32(std::size(Names)))]);
                lines.insert(i, "0");
                break;
            }
        }
        QByteArray out = lines.join('\n');
        // One text in ten is cut at a random length from 0 to its full size. The + 1 makes the
        // full size possible and keeps the bound above zero for an empty text.
        if (random.bounded(10) == 0)
            out.truncate(qsizetype(random.bounded(quint32(out.size() + 1))));
        return out;
    }

private:
    // 1e308 fits a double but no float, 1e-320 is a denormal double, 99999999999 exceeds 32 bits,
    // and -2147483648 has no positive counterpart in an int.
    static constexpr const char* Numbers[] = {"-1",   "0",     "1e308", "-1e308", "nan", "inf",  "1e-320",
                                             "2147483647", "-2147483648", "99999999999", "256", "-0",  "0.5", "x"};
    static constexpr const char* Codes[] = {"10", "20", "40", "41", "42", "50", "51", "62", "70", "71", "72", "73",
                                           "74", "102", "360", "2", "8", "6", "48", "230"};
    static constexpr const char* Names[] = {"LINE",  "ARC",   "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE",
                                           "VERTEX", "SEQEND", "SPLINE", "INSERT",  "BLOCK",      "ENDBLK",
                                           "TEXT",   "MTEXT",  "ATTRIB", "ENDSEC",  "SECTION",    "DIMENSION"};
    QRandomGenerator random;
};
} // namespace

class TestDxfFuzz : public QObject
{
    Q_OBJECT

private slots:
    void mutatedDrawingsImportCleanly()
    {
        AppPrefsScope prefs;
        EnsureSystemFonts();
        QList<QByteArray> fixtures;
        // Block B is mirrored and turned by its insert and itself inserts block C, which is
        // defined after it, so damage can also reach nested blocks.
        fixtures << EzdxfDrawing(QStringLiteral(
            "doc.layers.add('RED', color=1)\n"
            "doc.linetypes.add('DASH', pattern=[0.75, 0.5, -0.25])\n"
            "msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'RED', 'linetype': 'DASH'})\n"
            "msp.add_circle((20, 0), 3)\n"
            "msp.add_arc((30, 0), 4, 350, 10)\n"
            "msp.add_ellipse((40, 0), major_axis=(5, 1), ratio=0.5, start_param=0.3, end_param=2)\n"
            "msp.add_lwpolyline([(50, 0, 0, 0, 1), (60, 0, 0, 0, -0.5), (60, 10)], format='xyseb', close=True)\n"
            "msp.add_polyline2d([(70, 0), (80, 0), (80, 10)], close=True)\n"
            "msp.add_rational_spline([(0,0),(10,20),(30,25),(40,0)], [1, 0.5, 2, 1], degree=3)\n"
            "msp.add_open_spline([(0,0),(10,20),(30,25),(40,0),(50,5)], degree=3)\n"
            "b = doc.blocks.new(name='B', base_point=(1, 1))\n"
            "b.add_circle((1, 1), 2)\n"
            "b.add_blockref('C', (3, 3))\n"
            "c = doc.blocks.new(name='C')\n"
            "c.add_line((0, 0), (1, 1))\n"
            "msp.add_blockref('B', (100, 100), dxfattribs={'rotation': 30, 'xscale': -2})\n"
            "msp.add_text('Hello', dxfattribs={'height': 2.5}).set_placement((0, 50))\n"
            "msp.add_mtext('{\\\\fArial|b1;A}\\\\PB \\\\pxqc;C', dxfattribs={'char_height': 2, 'width': 30})\n"
            "mesh = msp.add_polyface()\n"
            "mesh.append_face([(0,0,0),(1,0,0),(1,1,0),(0,1,0)])\n"));
        fixtures << EzdxfDrawing(QStringLiteral("msp.add_polyline2d([(0, 0, 0.5), (5, 5, 0), (10, 0, 0)], format='xyb')\nmsp.add_circle((3, 3), 1)\n"),
                                QStringLiteral("R12"));
        // Handwritten to cover a chain of handles: the MTEXT names dictionary 1F, whose entry
        // leads to record 2A, which holds "Real text". The cubic spline has four control points
        // and thus 4 + 3 + 1 = 8 knots.
        fixtures << DxfSection("HEADER", "9\n$INSUNITS\n70\n1\n9\n$EXTMIN\n10\n-5\n20\n-5\n9\n$EXTMAX\n10\n50\n20\n50\n") +
                        DxfSection("OBJECTS", "0\nDICTIONARY\n5\n1F\n3\nACAD_MTEXT_2008_RT\n360\n2A\n"
                                              "0\nXRECORD\n5\n2A\n1\nReal text\n") +
                        DxfEntities("0\nMTEXT\n102\n{ACAD_XDICTIONARY\n360\n1F\n102\n}\n10\n0\n20\n0\n40\n2\n1\nx\n"
                                    "0\nSPLINE\n71\n3\n40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
                                    "10\n0\n20\n0\n10\n1\n20\n3\n10\n4\n20\n3\n10\n5\n20\n0\n"
                                    "0\nPOLYLINE\n70\n64\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n71\n1\n72\n2\n73\n3\n"
                                    "0\nSEQEND\n");
        for (const QByteArray& fixture : std::as_const(fixtures))
        {
            DXFTranslator reader;
            QVERIFY(std::unique_ptr<Shape>(reader.Import(fixture.constData(), fixture.size())));
        }
        // Drawings that once hung the import or left freed shapes filed: the
        // far spline gives nothing, the two lines one joined path.
        const QList<QByteArray> faults{FarSplineDxf(), TouchingLinesDxf()};
        for (const QByteArray& fault : faults)
        {
            QElapsedTimer timer;
            timer.start();
            DXFTranslator reader;
            std::unique_ptr<Shape> root(reader.Import(fault.constData(), fault.size()));
            // The comparison is false for the first drawing and true for the second: the far
            // spline must give null, the touching lines a tree.
            QCOMPARE(bool(root), fault != faults.first());
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        }
        // Added only now because the far spline gives null and would have failed the check on
        // undamaged fixtures above.
        fixtures << faults;
        int imported = 0;
        const int rounds = 2000;
        for (int round = 0; round < rounds; ++round)
        {
            // The multiplication wraps around in 32 bits and spreads consecutive rounds over
            // distant seeds.
            DxfMutator mutator(quint32(round) * 2654435761u + 7u);
            // Five fixtures share the 2000 rounds evenly, 400 damaged copies each.
            const QByteArray& base = fixtures.at(round % fixtures.size());
            const QByteArray damaged = mutator.Mutate(base);
            DXFTranslator reader;
            // Smaller limits keep runaway copies cheap under the sanitizers.
            reader.maxShapes = 20000;
            std::unique_ptr<Shape> root(reader.Import(damaged.constData(), damaged.size()));
            // Null is an accepted outcome for a damaged file; a crash or a hang is not.
            if (root)
            {
                ++imported;
                // The result is usable: its bounds can be taken.
                root->InvalidateGeometry();
                const Rect2 box = root->GetBounds();
                Q_UNUSED(box);
            }
        }
        // A broken code line ends its section, so many damaged files give
        // nothing; a good share still gives something.
        QVERIFY2(imported > rounds / 5, qPrintable(QString::number(imported)));
    }
};

QTEST_MAIN(TestDxfFuzz)
#include "tst_dxffuzz.moc"
