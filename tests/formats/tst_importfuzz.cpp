// Damaged files for the G-code, plotter, controller-file, SignCut,
// Illustrator and PDF importers: thousands of mutations of small good files
// are imported under the sanitizers; each gives nothing or a well-formed
// result.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/AITranslator.h"
#include "formats/GCodeTranslator.h"
#include "formats/HPGLTranslator.h"
#include "formats/RDTranslator.h"
#include "formats/SCProTranslator.h"
#include "support/AiSeeds.h"
#include "support/BadInputFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/ProjectFixtures.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// Makes one to six random edits on a copy. The result depends on the seed and on the generator's
// state, so adding or reordering a draw here changes all later rounds.
QByteArray Mutate(const QByteArray& seed, QRandomGenerator& rng)
{
    QByteArray bytes = seed;
    const int edits = 1 + int(rng.bounded(6));
    // The check for empty matters because a cut can remove everything: with no bytes left there is
    // no valid index to edit.
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i)
    {
        const qsizetype at = qsizetype(rng.bounded(quint32(bytes.size())));
        switch (rng.bounded(5))
        {
        case 0:
            bytes[at] = char(rng.bounded(256));
            break;
        case 1:
            bytes.insert(at, char(rng.bounded(256)));
            break;
        case 2:
            // Takes out 1 to 8 bytes; near the end QByteArray removes just what is there.
            bytes.remove(at, 1 + qsizetype(rng.bounded(8)));
            break;
        case 3:
            // Cutting at 0 empties the data, which ends the loop above.
            bytes.truncate(at);
            break;
        default:
            // A piece repeated: long runs of numbers and elements.
            bytes.insert(at, bytes.mid(at, 1 + qsizetype(rng.bounded(40))));
            break;
        }
    }
    return bytes;
}

// Every path of the result has primitives that name its vertices.
bool WellFormed(const Shape* shape)
{
    if (!shape)
        return true;
    if (const auto* group = dynamic_cast<const GroupShape*>(shape))
    {
        // A group is sound when all below it is, so an empty group passes, as a null result does.
        for (Shape* child : group->Children())
            if (!WellFormed(child))
                return false;
        return true;
    }
    if (const auto* path = dynamic_cast<const PathShape*>(shape))
    {
        for (const PathPrim& p : path->prims.list)
            if (p.start < 0 || p.end < 0 || p.start >= path->VertexCount() || p.end >= path->VertexCount())
                return false;
        // A path that draws nothing counts as malformed, even with all its indices in range.
        return path->PrimCount() > 0;
    }
    return true;
}

// Builds the commands in the clear and scrambles the whole buffer last, so the mutations strike
// scrambled bytes, as damage to a real file would.
QByteArray RuidaSeed()
{
    using fake_ruida::Value35;
    QByteArray plain;
    // The casts make append take single bytes, zeros included; a plain C string would end at the
    // first zero.
    plain.append(char(0xD8)).append(char(0x00));
    plain.append(char(0xCA)).append(char(0x06)).append(char(0x01)).append(Value35(0x0000FF));
    plain.append(char(0xCA)).append(char(0x02)).append(char(0x01));
    plain.append(char(0x88)).append(Value35(1000)).append(Value35(2000));
    plain.append(char(0xA8)).append(Value35(9000)).append(Value35(2000));
    plain.append(char(0xA9)).append(char(0x7F)).append(char(0x00)).append(char(0x01)).append(char(0x00));
    plain.append(char(0xAA)).append(char(0x00)).append(char(0x40));
    plain.append(char(0x8B)).append(char(0x01)).append(char(0x00));
    plain.append(char(0xAB)).append(char(0x7E)).append(char(0x00));
    return fake_ruida::ScrambleAll(plain, 0x88);
}
} // namespace

class TestImportFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    // The format number picks the importer in the test and also shifts the random seed, so
    // renumbering a row changes the damage it gets.
    void damagedFiles_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("seed");
        QTest::newRow("G-code") << 0
                                << QByteArray("; Marlin\n; Bounds: X0 Y0 to X40 Y40\nG21\nG90\nM3 S800\n"
                                              "G0 X5 Y5\nG1 X40 Y5 S0:200:200:1000\nG91\nG1 X-5 Y30\nM106\n"
                                              "G2 X1 Y1 I1 J0\nG1 X1e3 Y-2.5e-1\nM5\nG1 X0 Y0\n");
        QTest::newRow("G-code with words beyond 32 bits") << 0 << HugeWordsGCode();
        // Uses the same importer and the same random stream as the row before; only the text being
        // damaged differs.
        QTest::newRow("HPGL") << 1
                              << QByteArray(
                                     "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;SP3;PA100,100;PD;"
                                     "PA200 200 300 100;AA200,100,270;PU;PD50,50;PU50,50;SP24;PUPA10,10;");
        QTest::newRow("controller file") << 2 << RuidaSeed();
        QTest::newRow("SignCut") << 3
                                 << QByteArray("<?xml version=\"1.0\"?><SignCut Version=\"2\"><Image>"
                                               "<Scale x=\"2\" y=\"0.5\"/><Paths><Path><Nodes>"
                                               "<Node status=\"0\" point=\"0;0\" bez1=\"0;0\" bez2=\"0;0\"/>"
                                               "<Node status=\"0\" point=\"10;0\" bez1=\"3;4\" bez2=\"8;2\"/>"
                                               "<Node status=\"16384\" point=\"10;10\"/>"
                                               "<Node status=\"0\" point=\"0;0\" bez1=\"1;1\" bez2=\"0;0\"/>"
                                               "</Nodes></Path></Paths></Image></SignCut>");
        // PDF and Illustrator files share one translator but have a seed each, so that both ways
        // into it are damaged.
        QTest::newRow("PDF") << 4 << PdfSeedRich();
        QTest::newRow("Illustrator") << 5 << AiSeed();
    }
    void damagedFiles()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, seed);
        // Files that lose their header are refused with a box.
        RecordedBoxes boxes;
        // A new translator for every import: whatever state a damaged file leaves behind cannot
        // reach the next round, so a failure belongs to its own bytes.
        auto make = [format]() -> std::unique_ptr<Translator>
        {
            switch (format)
            {
            case 0:
                return std::make_unique<GCodeTranslator>();
            case 1:
                return std::make_unique<HPGLTranslator>();
            case 2:
                return std::make_unique<RDTranslator>();
            case 4:
            case 5:
                return std::make_unique<AITranslator>();
            // Format 3, SignCut, arrives here.
            default:
                return std::make_unique<SCProTranslator>();
            }
        };
        {
            // The undamaged seed has to import first. If it did not, the rounds would mostly test
            // the refusal of a file that was bad already. The block frees this result before the
            // rounds begin.
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<Translator> t = make();
            std::unique_ptr<Shape> whole(t->Import(seed.constData(), seed.size()));
            QVERIFY2(whole, "the seed itself imports nothing");
            QVERIFY(WellFormed(whole.get()));
            // Generous for the sanitizer build.
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        }
        // A fixed seed gives the same damage on every run. The rounds share one generator, so
        // replaying round 1200 means drawing all the rounds before it too.
        QRandomGenerator rng(quint32(20261226 + format));
        int imported = 0;
        for (int round = 0; round < 3000; ++round)
        {
            const QByteArray bytes = Mutate(seed, rng);
            std::unique_ptr<Translator> t = make();
            std::unique_ptr<Shape> result(t->Import(bytes.constData(), bytes.size()));
            // Null is accepted here and by WellFormed; the count guards against an importer that
            // simply refuses everything.
            if (result)
                ++imported;
            QVERIFY2(WellFormed(result.get()), qPrintable(QStringLiteral("round %1").arg(round)));
        }
        // Most damage leaves something to import.
        QVERIFY(imported > 100);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestImportFuzz)
#include "tst_importfuzz.moc"
