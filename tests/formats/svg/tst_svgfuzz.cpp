// Damaged SVG files: mutations of small drawings and of a file that once
// took the import minutes (ids of a tree of uses defined again) are
// imported under the sanitizers; each gives nothing or shapes, and the
// colour table lists no shape that is gone.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SVGTranslator.h"
#include "support/BadInputFixtures.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace
{
QByteArray Mutate(const QByteArray& seed, QRandomGenerator& rng)
{
    static const char* const pieces[] = {"<use xlink:href=\"#l2\"/>",
                                         "</g>",
                                         "<g id=\"l1\">",
                                         "1e38",
                                         "-1e38",
                                         "nan",
                                         "999999999",
                                         "\"",
                                         "<",
                                         "url(#l0)",
                                         "&#0;",
                                         "<defs>"};
    QByteArray bytes = seed;
    const int edits = 1 + int(rng.bounded(5));
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i)
    {
        const qsizetype at = qsizetype(rng.bounded(quint32(bytes.size())));
        switch (rng.bounded(5))
        {
        case 0:
            bytes[at] = char(rng.bounded(256));
            break;
        case 1:
            bytes.insert(at, pieces[rng.bounded(quint32(std::size(pieces)))]);
            break;
        case 2:
            bytes.remove(at, 1 + qsizetype(rng.bounded(16)));
            break;
        case 3:
            bytes.truncate(at);
            break;
        default:
            // A piece repeated: more uses, more levels.
            bytes.insert(at, bytes.mid(at, 1 + qsizetype(rng.bounded(80))));
            break;
        }
    }
    return bytes;
}

// Every shape the colour table lists is alive (the result's or a definition
// the translator still holds): a freed one makes the sanitizer report here.
int TouchListedShapes(const SVGTranslator& reader)
{
    int kinds = 0;
    for (const ColorGroup& group : reader.colorGroups.groups)
        for (const Shape* s : group.shapes)
            kinds += s->GetType() == ShapeType_Group ? 0 : 1;
    return kinds;
}
} // namespace

class TestSvgFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each broken file logs its parse error.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        EnsureLayerTables();
    }

    // Its time, against the number of rounds, is bench_svgredefine's.
    void knownFaultOpens()
    {
        AppPrefsScope prefs;
        // Two rounds of a five-level tree: the second withdraws every shape
        // of the first from the colour table.
        const QByteArray svg = RedefinedUseTreeSvg(5, 2);
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        QVERIFY(root);
        QCOMPARE(Leaves(root.get()).size(), 59049);
        QVERIFY(TouchListedShapes(reader) >= 59049);
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::newRow("redefined tree of uses") << RedefinedUseTreeSvg(3, 3);
        QTest::newRow("shapes, uses and an image") << MmSvg(
            "<defs><clipPath id=\"c\"><rect x=\"1\" y=\"1\" width=\"8\" height=\"8\"/></clipPath>"
            "<g id=\"s\" stroke=\"#0000ff\"><circle cx=\"5\" cy=\"5\" r=\"3\"/>"
            "<path d=\"M0 0 C 1 2 3 4 5 6 S 7 8 9 0 Q 1 1 2 2 T 4 4 A 2 3 30 1 0 8 8 Z\"/></g></defs>"
            "<use xlink:href=\"#s\" x=\"10\" y=\"5\" width=\"20\" height=\"20\"/>"
            "<rect x=\"2\" y=\"2\" width=\"6\" height=\"3\" rx=\"1\" fill=\"#ff0000\"/>"
            "<polyline points=\"0,0 10,10 20,0\" stroke=\"green\" fill=\"none\"/>"
            "<g transform=\"rotate(30) scale(2)\"><ellipse cx=\"3\" cy=\"3\" rx=\"2\" ry=\"1\"/></g>"
            "<image x=\"0\" y=\"0\" width=\"10\" height=\"10\" clip-path=\"url(#c)\" "
            "xlink:href=\"data:image/png;base64," +
            FixturePng().toBase64() + "\"/>");
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, seed);
        AppPrefsScope prefs;
        {
            SVGTranslator reader;
            reader.quiet = true;
            std::unique_ptr<Shape> whole(reader.Import(seed.constData(), seed.size()));
            QVERIFY2(whole, "the seed itself imports nothing");
        }
        QRandomGenerator rng(20250611u);
        int imported = 0;
        for (int round = 0; round < 400; ++round)
        {
            const QByteArray bytes = Mutate(seed, rng);
            SVGTranslator reader;
            reader.quiet = true;
            // Smaller limits keep runaway copies cheap under the sanitizers.
            reader.maxShapes = 20000;
            std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
            if (root)
            {
                ++imported;
                root->InvalidateGeometry();
                const Rect2 box = root->GetBounds();
                Q_UNUSED(box);
            }
            TouchListedShapes(reader);
        }
        // Most damage breaks the XML, which imports nothing; some leaves a
        // readable drawing, so the reader's own paths are reached too.
        QVERIFY2(imported > 10, qPrintable(QString::number(imported)));
    }
};

QTEST_MAIN(TestSvgFuzz)
#include "tst_svgfuzz.moc"
