// Controller-file import: the unscrambling, the command walk with its layer
// colours, damaged files, and job files of this program's own driver.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/RDTranslator.h"
#include "formats/RuidaReader.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "support/DspPlanFixtures.h"
#include "support/FakeRuidaController.h"

#include <QtTest>

#include <initializer_list>
#include <memory>

namespace
{
using fake_ruida::Value35;

// Taking ints lets values above 0x7F stand in the braces without a narrowing error; each is then
// cut to one byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Two's complement in 14 bits, sent as two 7-bit bytes, high part first. For -500 the masked value
// is 15884, which is 124 * 128 + 12, so the bytes are 0x7C and 0x0C. The range is -8192 to 8191.
QByteArray Rel14(qint32 v)
{
    const quint32 u = quint32(v) & 0x3FFF;
    return Bytes({int((u >> 7) & 0x7F), int(u & 0x7F)});
}

// Absolute position in thousandths of a millimetre, x before y: 5000 reads back as 5.000 mm.
QByteArray MoveTo(qint32 x, qint32 y)
{
    return QByteArray(1, char(0x88)) + Value35(x) + Value35(y);
}

QByteArray CutTo(qint32 x, qint32 y)
{
    return QByteArray(1, char(0xA8)) + Value35(x) + Value35(y);
}

QByteArray LayerColour(quint8 layer, const QColor& c)
{
    // Red in the low byte.
    return Bytes({0xCA, 0x06, layer}) + Value35(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QByteArray CurrentLayer(quint8 layer)
{
    return Bytes({0xCA, 0x02, layer});
}

// A file of the commands, starting D8 like every job file, scrambled.
QByteArray File(const QByteArray& commands, quint8 key = 0x38)
{
    // The key goes into the scrambling only. Import is never told it, so the translator has to
    // work it out from the bytes.
    return fake_ruida::ScrambleAll(Bytes({0xD8, 0x00}) + commands, key);
}

// A new translator for each call, so layer colours from one file cannot carry over to the next.
std::unique_ptr<Shape> Import(const QByteArray& file)
{
    RDTranslator t;
    return std::unique_ptr<Shape>(t.Import(file.constData(), file.size()));
}

// A null root or one that is no group gives an empty list. The children are cast unchecked, so
// this suits only imports that yield nothing but paths.
QList<PathShape*> Paths(const std::unique_ptr<Shape>& root)
{
    QList<PathShape*> out;
    if (auto* group = dynamic_cast<GroupShape*>(root.get()))
        for (Shape* s : group->Children())
            out << static_cast<PathShape*>(s);
    return out;
}

// Line primitives as "x0,y0-x1,y1" in mm, 3 decimals.
QStringList Segments(const PathShape* path)
{
    // Primitives hold vertex indices, so each end is looked up in the path. Text with three
    // decimals rounds to the file's own step of 0.001 mm, hides float noise and makes a failed
    // comparison readable.
    QStringList out;
    auto point = [](const PathVertex& v)
    { return QString::number(double(v.x), 'f', 3) + QLatin1Char(',') + QString::number(double(v.y), 'f', 3); };
    for (const PathPrim& p : path->prims.list)
        out << point(path->Vertex(p.start)) + QLatin1Char('-') + point(path->Vertex(p.end));
    return out;
}
} // namespace

class TestRDTranslator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void unscrambleSteps_data()
    {
        QTest::addColumn<int>("scrambled");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("plain");
        // Key 0 and one added: the bit exchange alone.
        QTest::newRow("0x01 -> 0x80") << 0x02 << 0 << 0x80;
        // 0x81 - 1 is 0x80, whose top bit changes places with the lowest. In the next two rows the
        // end bits are equal, both set in 0x81 and both clear in 0x7E, so the exchange changes
        // nothing.
        QTest::newRow("0x80 -> 0x01") << 0x81 << 0 << 0x01;
        QTest::newRow("0x81 stays") << 0x82 << 0 << 0x81;
        QTest::newRow("0x7E stays") << 0x7F << 0 << 0x7E;
        // 0x00 - 1 = 0xFF, ^ 0x0F = 0xF0, exchanged: 0x71.
        QTest::newRow("wraps before the XOR") << 0x00 << 0x0F << 0x71;
    }
    void unscrambleSteps()
    {
        QFETCH(int, scrambled);
        QFETCH(int, key);
        QFETCH(int, plain);
        // Compared as int, so a failure prints numbers and not characters.
        QCOMPARE(int(RuidaScrambler::Unscramble(quint8(scrambled), quint8(key))), plain);
    }

    void readerPastTheEnd()
    {
        RuidaReader reader;
        // A 5-byte number cut after two bytes: the rest reads as 0.
        reader.SetData(Bytes({0x00, 0x01}));
        // Five groups of seven bits, highest first: the first byte is shifted by 28, the second by
        // 21. The 0x01 therefore counts 1 << 21, and the three absent groups add nothing.
        QCOMPARE(reader.ReadNumber35(), qint32(1) << 21);
        QVERIFY(reader.AtEnd());
        QCOMPARE(reader.ReadByte(), quint8(0));
        QCOMPARE(reader.ReadSigned14(), 0);
    }

    void cutsAndMoves_data()
    {
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QList<QStringList>>("paths");
        QTest::newRow("a cut before any move starts at the origin")
            << CutTo(5000, 0) << QList<QStringList>{{"0.000,0.000-5.000,0.000"}};
        // The first move is followed by no cut and must leave no trace; the path begins where the
        // second one ended.
        QTest::newRow("two moves leave no empty path")
            << MoveTo(1000, 1000) + MoveTo(2000, 2000) + CutTo(3000, 2000)
            << QList<QStringList>{{"2.000,2.000-3.000,2.000"}};
        // 0xA9 carries both axes, 0xAA only x and 0xAB only y. From 10,10 the steps are -2.5 and
        // -0.5 to 7.5,9.5, then -1 in x to 6.5, then +4 in y to 13.5.
        QTest::newRow("negative relative values")
            << MoveTo(10000, 10000) + QByteArray(1, char(0xA9)) + Rel14(-2500) + Rel14(-500) +
                   QByteArray(1, char(0xAA)) + Rel14(-1000) + QByteArray(1, char(0xAB)) + Rel14(4000)
            << QList<QStringList>{{"10.000,10.000-7.500,9.500", "7.500,9.500-6.500,9.500", "6.500,9.500-6.500,13.500"}};
        // The relative move 0x89 counts from the end of the last cut: 1,0 plus 1,1 gives 2,1,
        // where a second path opens.
        QTest::newRow("relative moves start paths")
            << MoveTo(0, 0) + CutTo(1000, 0) + QByteArray(1, char(0x89)) + Rel14(1000) + Rel14(1000) + CutTo(3000, 1000)
            << QList<QStringList>{{"0.000,0.000-1.000,0.000"}, {"2.000,1.000-3.000,1.000"}};
        // If too few or too many bytes were passed over, the 0xA8 of the cut would be missed or
        // its coordinates read out of step.
        QTest::newRow("unknown commands and their bytes are passed over")
            << MoveTo(0, 0) + Bytes({0xC6, 0x01, 0x12, 0x34}) + CutTo(2000, 0)
            << QList<QStringList>{{"0.000,0.000-2.000,0.000"}};
    }
    void cutsAndMoves()
    {
        QFETCH(QByteArray, commands);
        QFETCH(QList<QStringList>, paths);
        std::unique_ptr<Shape> root = Import(File(commands));
        QVERIFY(root);
        QList<QStringList> got;
        for (PathShape* p : Paths(root))
            got << Segments(p);
        // The nested lists fix both the number of paths and the segments in each, so a path split
        // in two fails even when its lines are right.
        QCOMPARE(got, paths);
    }

    void nothingToCutIsNull_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        // Positions and layer changes alone draw nothing, so the result is null and not an empty
        // group.
        QTest::newRow("only moves and layers")
            << File(LayerColour(0, Qt::red) + CurrentLayer(0) + MoveTo(1000, 0) + MoveTo(0, 5000));
        QTest::newRow("one stray byte") << QByteArray(1, char(0x5A));
    }
    void nothingToCutIsNull()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!Import(file));
    }

    void layerColours()
    {
        // A colour is matched to its place in the palette, and that place picks the cut setting.
        // The file's layers 2 and 3 differ from the palette places 5 and 7, so using the layer
        // number directly would fail.
        const QColor fifth = DefaultLayerPalette().at(5);
        const QColor seventh = DefaultLayerPalette().at(7);
        // The first path moves on layer 2 but cuts on layer 3, the second does both on layer 3,
        // and the third uses layer 9, which was given no colour.
        const QByteArray commands = LayerColour(2, fifth) + LayerColour(3, seventh) +
                                    CurrentLayer(2) + MoveTo(0, 0) + CurrentLayer(3) + CutTo(1000, 0) +
                                    MoveTo(0, 1000) + CutTo(1000, 1000) + CurrentLayer(9) + MoveTo(0, 2000) +
                                    CutTo(1000, 2000);
        // Kept here instead of going through Import, because its colour table is examined at the
        // end.
        RDTranslator t;
        const QByteArray file = File(commands, 0x11);
        std::unique_ptr<Shape> root(t.Import(file.constData(), file.size()));
        const QList<PathShape*> paths = Paths(root);
        QCOMPARE(paths.size(), 3);
        // The layer is chosen when the move starts the path.
        QCOMPARE(paths.at(0)->layer, GetCutSetting(5));
        QCOMPARE(paths.at(1)->layer, GetCutSetting(7));
        QCOMPARE(paths.at(2)->layer, GetCutSetting(0)); // no colour for layer 9
        // The file has red in the low byte, QRgb has it in the high one, so this also checks that
        // the order is turned round. The mask drops the alpha byte.
        QCOMPARE(t.layerColours.value(2), fifth.rgb() & 0xFFFFFF);
    }

    void truncatedFileReadsWhatItHas()
    {
        QByteArray file = File(MoveTo(0, 0) + CutTo(4000, 0) + CutTo(4000, 3000));
        // Cut inside the last number: its last byte reads as 0.
        file.chop(1);
        std::unique_ptr<Shape> root = Import(file);
        QVERIFY(root);
        // 3000 is 23 * 128 + 56. Losing the low seven bits leaves 2944, so the last line ends at
        // 2.944 mm; the x before it is complete.
        QCOMPARE(Segments(Paths(root).first()),
                 (QStringList{"0.000,0.000-4.000,0.000",
                              QStringLiteral("4.000,0.000-4.000,%1").arg(double(3000 & ~0x7F) / 1000.0, 0, 'f', 3)}));
    }

    // A job file saved by the driver reads back as the plan's outlines.
    void ownDriverFileReadsBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("key 0x11") << 0x11;
        QTest::newRow("key 0x88") << 0x88;
    }
    void ownDriverFileReadsBack()
    {
        QFETCH(int, key);
        Protocol_Ruida ruida;
        ruida.SetKey(quint8(key));
        JobPlan plan;
        CutSetting* layer = plan.Layer(0);
        plan.Path({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true, layer);
        plan.Path({{10, 10}, {20, 10}, {15, 20}}, true, layer);
        JobOptions options;
        // With absolute coordinates the positions in the file can be compared directly with those
        // of the plan.
        options.startFrom = StartFrom_AbsoluteCoords;
        QByteArray file;
        QVERIFY(ruida.GenerateCuts(plan.builder, options, file, true));
        // A plain file would start with 0xD8, so this makes sure that the import below really has
        // something to unscramble.
        QVERIFY(file.at(0) != char(0xD8));

        std::unique_ptr<Shape> root = Import(file);
        QVERIFY(root);
        QStringList got;
        for (PathShape* p : Paths(root))
            got << Segments(p);
        QStringList expected;
        // The expected lines come from the builder's output and not from the points above, so the
        // order and starting points that the plan settled on are the ones compared. Both lists are
        // flat: segments are compared in sequence, without path boundaries.
        for (Shape* s : plan.builder.output)
            expected << Segments(static_cast<PathShape*>(s));
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestRDTranslator)
#include "tst_rdtranslator.moc"
