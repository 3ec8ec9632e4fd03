// Damaged Illustrator, EPS and PDF files: a few thousand mutations of the
// suite's seeds (flipped bytes, cut ends, repeated brackets, huge numbers)
// each import under the sanitizers within ten seconds, to nothing or to a
// well-formed tree, leaving no shape behind.

#include "CoreGui/settings/LayerTables.h"
#include "support/AiSeeds.h"
#include "support/ProjectFixtures.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

namespace
{
// Returns a copy of the seed with one to five edits, each built on the bytes the one before it
// left. The generator comes in by reference so that its state runs on from round to round; a copy
// would hand every round the same edits.
QByteArray Mutate(const QByteArray& seed, QRandomGenerator& rng)
{
    static const QList<QByteArray> pieces = {
        QByteArray(200, '['),
        QByteArray(200, '<'),
        QByteArray(100, '('),
        "99999999999999999999",
        "-2147483649",
        "1e38",
        "3.4e39",
        " 0 R ",
        "endstream",
        "endobj\n",
        "<<",
        ">>",
        "\n9 0 obj\n",
        "u\n",
        "U\n",
        "%AI12_CompressedData",
        "\n*u\n",
        " Do\n",
        "q\n",
        QByteArray(3000, '9'),
    };
    QByteArray bytes = seed;
    const int edits = 1 + int(rng.bounded(5));
    // An empty array ends the edits, because the cases below need at least one byte at position
    // at. Cutting at 0 is enough to get there.
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i)
    {
        const qsizetype at = qsizetype(rng.bounded(quint32(bytes.size())));
        switch (rng.bounded(6))
        {
        case 0:
            bytes[at] = char(rng.bounded(256));
            break;
        case 1:
            bytes[at] = char(bytes.at(at) ^ (1 << rng.bounded(8)));
            break;
        case 2:
            bytes.truncate(at);
            break;
        case 3:
            bytes.insert(at, pieces.at(rng.bounded(quint32(pieces.size()))));
            break;
        case 4:
            bytes.remove(at, 1 + qsizetype(rng.bounded(16)));
            break;
        // Repeats 1 to 64 bytes in front of themselves; near the end mid returns just what is
        // left.
        default:
            bytes.insert(at, bytes.mid(at, 1 + qsizetype(rng.bounded(64))));
            break;
        }
    }
    return bytes;
}

// Walks the tree downwards. Null passes, since an import may yield nothing, and shape types other
// than group and path pass without a look inside.
bool WellFormed(Shape* shape)
{
    if (!shape)
        return true;
    if (shape->GetType() == ShapeType_Group)
    {
        // A child must point back at the group that lists it.
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (child->parent != shape || !WellFormed(child))
                return false;
        return true;
    }
    if (shape->GetType() == ShapeType_Path)
    {
        auto* path = static_cast<PathShape*>(shape);
        // Each segment names its two ends by vertex index, so an index past the list would read
        // outside it. With no vertices even index 0 fails.
        for (const PathPrim& p : path->prims.list)
            if (p.start < 0 || p.end < 0 || p.start >= path->VertexCount() || p.end >= path->VertexCount())
                return false;
        return path->PrimCount() > 0;
    }
    return true;
}
} // namespace

class TestAiFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::newRow("plain PDF") << PdfSeedPlain();
        QTest::newRow("PDF with compressed and object streams") << PdfSeedRich();
        QTest::newRow("Illustrator") << AiSeed();
        QTest::newRow("EPS with a preview header") << EpsSeed();
    }
    void damaged()
    {
        QFETCH(QByteArray, seed);
        RecordedBoxes boxes;
        {
            // The inner block frees the intact tree before the rounds begin.
            std::unique_ptr<Shape> whole = ImportBytes(seed);
            QVERIFY2(whole, "the seed itself imports nothing");
            QVERIFY(WellFormed(whole.get()));
        }
        // The number is fixed for each seed, so a failing round number can be run again with the
        // same bytes.
        QRandomGenerator rng(quint32(20261227u + quint32(seed.size())));
        int imported = 0;
        qint64 slowest = 0;
        // KW_AI_FUZZ_ROUNDS runs a longer search by hand.
        const int rounds = qEnvironmentVariableIsSet("KW_AI_FUZZ_ROUNDS")
                               ? qEnvironmentVariableIntValue("KW_AI_FUZZ_ROUNDS")
                               : 1500;
        for (int round = 0; round < rounds; ++round)
        {
            const QByteArray bytes = Mutate(seed, rng);
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<Shape> result = ImportBytes(bytes);
            slowest = std::max(slowest, timer.elapsed());
            QVERIFY2(timer.elapsed() < 10000,
                     qPrintable(QStringLiteral("round %1 took too long").arg(round)));
            QVERIFY2(WellFormed(result.get()), qPrintable(QStringLiteral("round %1").arg(round)));
            if (result)
                ++imported;
        }
        qInfo("%d of %d imported, slowest %lld ms, %lld boxes", imported, rounds, slowest,
              qint64(boxes.boxes.size()));
        // More than 50 damaged files must still draw something, or the rounds would exercise
        // little beyond refusals. A round count set by hand has to be above 50 too.
        QVERIFY(imported > 50);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestAiFuzz)
#include "tst_aifuzz.moc"
