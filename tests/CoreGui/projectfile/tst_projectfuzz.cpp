// Damaged project files: the suite's own saved files with flipped bytes, cut
// ends, duplicated elements and huge numbers must load (and save again)
// without a crash, a hang or a leak. The sanitizer build watches memory;
// every shape must be gone once its document is.

#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/BadInputFixtures.h"
#include "support/ProjectFixtures.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{
struct Span
{
    qsizetype begin;
    qsizetype end;
};

// Every element of a well-formed document, from its '<' to behind its end.
QList<Span> ElementSpans(const QByteArray& xml)
{
    QList<Span> spans;
    QList<qsizetype> open;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
    {
        const auto token = reader.readNext();
        const qsizetype after = qsizetype(reader.characterOffset());
        if (token == QXmlStreamReader::StartElement)
        {
            open.append(xml.lastIndexOf('<', after - 1));
        }
        else if (token == QXmlStreamReader::EndElement && !open.isEmpty())
        {
            spans.append({open.takeLast(), after});
        }
    }
    return spans;
}

const QString kUndecodedImage = QStringLiteral("The image of a bitmap could not be decoded");

const char* const kHugeNumbers[] = {"99999999999", "1e400",  "-2147483649", "2147483647", "-1",
                                    "nan",         "3.4e38", "-3.4e38",     "0",          "1e-400",
                                    "1000",        "65536",  "inf",         "4294967296", "-0"};

class Mutator
{
public:
    explicit Mutator(quint32 seed) : random(seed) {}

    QByteArray Mutate(const QByteArray& base, const QList<Span>& spans)
    {
        QByteArray out = base;
        const int steps = 1 + int(random.bounded(3));
        for (int s = 0; s < steps; ++s)
        {
            switch (random.bounded(4))
            {
            case 0: // flipped bytes
            {
                const int flips = 1 + int(random.bounded(8));
                for (int i = 0; i < flips && !out.isEmpty(); ++i)
                {
                    const qsizetype at = qsizetype(random.bounded(quint32(out.size())));
                    out[at] = char(quint8(out.at(at)) ^ quint8(1u << random.bounded(8)));
                }
                break;
            }
            case 1: // cut end
                out.truncate(qsizetype(random.bounded(quint32(out.size() + 1))));
                return out;
            case 2: // a duplicated element, right after itself or somewhere else
            {
                if (spans.isEmpty() || out.size() != base.size())
                    break;
                const Span& span = spans.at(qsizetype(random.bounded(quint32(spans.size()))));
                const QByteArray copy = out.mid(span.begin, span.end - span.begin);
                const qsizetype at = random.bounded(2)
                                         ? span.end
                                         : spans.at(qsizetype(random.bounded(quint32(spans.size())))).end;
                out.insert(at, copy);
                break;
            }
            default: // a number replaced by one outside every sane range
            {
                const QList<qsizetype> numbers = NumberStarts(out);
                if (numbers.isEmpty())
                    break;
                const qsizetype at = numbers.at(qsizetype(random.bounded(quint32(numbers.size()))));
                qsizetype end = at;
                while (end < out.size() && (std::isdigit(uchar(out.at(end))) || out.at(end) == '.' ||
                                            out.at(end) == '-' || out.at(end) == 'e'))
                    ++end;
                out.replace(at, end - at, kHugeNumbers[random.bounded(quint32(std::size(kHugeNumbers)))]);
                break;
            }
            }
        }
        return out;
    }

private:
    static QList<qsizetype> NumberStarts(const QByteArray& xml)
    {
        QList<qsizetype> starts;
        for (qsizetype i = 0; i < xml.size(); ++i)
        {
            const bool digit = std::isdigit(uchar(xml.at(i)));
            const bool previousDigit = i > 0 && (std::isdigit(uchar(xml.at(i - 1))) || xml.at(i - 1) == '.');
            if (digit && !previousDigit)
                starts.append(i);
        }
        return starts;
    }

    QRandomGenerator random;
};
} // namespace

class TestProjectFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Thousands of reads each log their time.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        QVERIFY(InitLayerTables());
        SetAppPrefs(&prefs);

        Project plain;
        AddEveryKind(plain);
        corpus << SaveToBytes(plain, 0);
        Project shared;
        shared.SetGeometrySharing(true);
        AddEveryKind(shared);
        corpus << SaveToBytes(shared, 1);
        corpus << ShapesToBytes(shared, shared.CollectAllShapes(false).mid(0, 6));
        // Older links and ids that resolve only after the read.
        corpus << ProjectText(
            "<Shape Type=\"Rect\" UsesShape=\"7\" ShapeID=\"1\" VArrayID=\"2\" W=\"4\" H=\"2\" Cr=\"0\">"
            "<XForm>1 0 0 1 0 0</XForm><Tabs>1,1 2,2 </Tabs></Shape>"
            "<Shape Type=\"Path\" UsedByShape=\"7\" VArrayID=\"2\" VertID=\"0\" PrimID=\"0\">"
            "<VertList>V0 0V1 0V1 1</VertList><PrimList>LineClosed</PrimList></Shape>"
            "<Shape Type=\"Path\" VertID=\"0\" PrimID=\"0\"/>"
            "<Shape Type=\"VirtualArray\" VArrayID=\"2\" numCols=\"3\" numRows=\"3\"/>",
            "AppVersion=\"0.9.00\" FormatVersion=\"1\" MirrorX=\"True\"");
        for (const QByteArray& file : corpus)
        {
            KW_VERIFY_XMLLINT(file);
            spans << ElementSpans(file);
        }
    }
    void cleanupTestCase()
    {
        SetAppPrefs(nullptr);
        FreeLayerTables();
    }

    void damagedFilesLoad();
    void knownFaultsAsSeeds();

private:
    AppPrefs prefs;
    QList<QByteArray> corpus;
    QList<QList<Span>> spans;
};

void TestProjectFuzz::damagedFilesLoad()
{
    Mutator mutator(20240518u);
    const int rounds = 2000;
    // What the rounds save goes through xmllint in one run at the end.
    QTemporaryDir savedDir;
    QStringList savedPaths;
    int refused = 0;
    int withWarnings = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const qsizetype pick = round % corpus.size();
        const QByteArray damaged = mutator.Mutate(corpus.at(pick), spans.at(pick));
        // Every other round under the other view mirroring, so that loading
        // turns the design.
        prefs.DeviceMirrorX = round % 2 == 1;
        {
            Project doc;
            doc.SetGeometrySharing(round % 3 != 0);
            SetCurrentProject(&doc);
            if (!LoadFromBytes(doc, damaged))
                ++refused;
            if (!doc.loadMessages.isEmpty())
                ++withWarnings;
            doc.PostLoadFixups();
            // What was read can be saved and read again, in either form.
            const QByteArray saved = SaveToBytes(doc, round % 2);
            QVERIFY2(!saved.isEmpty(), qPrintable(QStringLiteral("round %1").arg(round)));
            Project again;
            QVERIFY(LoadFromBytes(again, saved));
            // Image data that did not decode is kept, and told again.
            QStringList messages = again.loadMessages;
            messages.removeIf([](const QString& m) { return m.startsWith(kUndecodedImage); });
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            savedPaths << savedDir.filePath(QStringLiteral("round%1.xml").arg(round));
            QFile out(savedPaths.last());
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(saved) == saved.size());
            Project pasted;
            ShapesFromBytes(pasted, damaged);
            SetCurrentProject(nullptr);
        }
        if (Shape::LiveShapeCount() != 0)
            QFAIL(qPrintable(
                QStringLiteral("round %1 left %2 shapes").arg(round).arg(Shape::LiveShapeCount())));
    }
    const QString lintErrors = XmlLintFileErrors(savedPaths);
    QVERIFY2(lintErrors.isEmpty(), qPrintable(lintErrors));
    // The mutations reached the reader's error paths, not just its happy one.
    QVERIFY(refused > 0);
    QVERIFY(withWarnings > rounds / 4);
}

// Files that once could not be saved, or crashed, hung or exhausted the
// program on open: each opens within a generous bound, is shown, saves and
// reads back; a few damaged copies of each load as the others do.
void TestProjectFuzz::knownFaultsAsSeeds()
{
    struct Seed
    {
        const char* name;
        QByteArray bytes;
        int rounds;
    };
    QList<Seed> seeds;
    for (qint32 form : {0, 1})
    {
        Project doc;
        AddControlCharacterShapes(doc);
        seeds.append({"control characters", SaveToBytes(doc, form), 40});
        GetCutSetting(2)->name.clear();
    }
    seeds.append({"enhance radius 2147483647", BitmapRadiusProject(QStringLiteral("2147483647")), 40});
    seeds.append({"enhance radius 1000000", BitmapRadiusProject(QStringLiteral("1000000")), 40});
    seeds.append({"OldCentering",
                  TextProject(QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"0\""),
                              QStringLiteral("OldCentering=\"1\"")),
                  40});
    seeds.append({"no AppVersion", TextProject(QStringLiteral("FormatVersion=\"1\""), QString()), 40});
    seeds.append({"undecodable image, kwrk", UndecodableBitmapProject(0), 40});
    seeds.append({"undecodable image, kwrk2", UndecodableBitmapProject(1), 40});
    // The large ones once each, and smaller copies of them damaged.
    seeds.append({"3300 paths under one vertex id", ChainedVertIdProject(3300), 1});
    seeds.append({"30 paths under one vertex id", ChainedVertIdProject(30), 40});
    seeds.append({"bent text of 8000 characters", BentTextProject(8000), 1});
    seeds.append({"bent text of 300 characters", BentTextProject(300), 20});

    Mutator mutator(20250101u);
    for (const Seed& seed : std::as_const(seeds))
    {
        KW_VERIFY_XMLLINT(seed.bytes);
        const QList<Span> seedSpans = ElementSpans(seed.bytes);
        for (int round = 0; round <= seed.rounds; ++round)
        {
            // Round 0 is the seed itself.
            const QByteArray bytes = round == 0 ? seed.bytes : mutator.Mutate(seed.bytes, seedSpans);
            const QString where = QStringLiteral("%1, round %2").arg(QLatin1String(seed.name)).arg(round);
            {
                QElapsedTimer timer;
                timer.start();
                Project doc;
                SetCurrentProject(&doc);
                LoadFromBytes(doc, bytes);
                doc.PostLoadFixups();
                // Opening shows every shape.
                for (Shape* shape : doc.CollectAllShapes(false))
                {
                    shape->GetBounds();
                    if (auto* bitmap = dynamic_cast<BitmapShape*>(shape))
                        bitmap->RebuildPreviews();
                }
                // Generous for the sanitizer build: an open takes well under
                // a second without it.
                QVERIFY2(round > 0 || timer.elapsed() < 10000,
                         qPrintable(where + QStringLiteral(": %1 ms").arg(timer.elapsed())));
                if (round == 0)
                    qInfo("%s: opened in %lld ms", seed.name, static_cast<long long>(timer.elapsed()));
                // The seed itself in the compact form (a long text's outline
                // fills megabytes in the other), its copies in either.
                const QByteArray saved = SaveToBytes(doc, (round + 1) % 2);
                QVERIFY2(!saved.isEmpty(), qPrintable(where));
                if (round == 0)
                    KW_VERIFY_XMLLINT(saved);
                Project again;
                QVERIFY2(LoadFromBytes(again, saved), qPrintable(where));
                QStringList messages = again.loadMessages;
                messages.removeIf(
                    [](const QString& m) {
                        return m.startsWith(kUndecodedImage) ||
                               m.startsWith(QLatin1String("Could not find font"));
                    });
                QVERIFY2(messages.isEmpty(), qPrintable(where + QLatin1Char('\n') + messages.join('\n')));
                SetCurrentProject(nullptr);
            }
            if (Shape::LiveShapeCount() != 0)
                QFAIL(qPrintable(where + QStringLiteral(" left %1 shapes").arg(Shape::LiveShapeCount())));
        }
    }
}

QTEST_MAIN(TestProjectFuzz)
#include "tst_projectfuzz.moc"
