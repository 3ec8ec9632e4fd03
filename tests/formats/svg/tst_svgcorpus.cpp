// Files no one here wrote: the SVG test corpus of librsvg (Debian package
// librsvg2-tests), read by the import, and rsvg-convert's renderings of a
// few simple ones as the reference for where the shapes land.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"
#include "support/CorpusWorkers.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace
{
// Ends in a slash because the entries of SimpleFiles are appended to it as they stand. The corpus
// run doesn't use it: its paths come from dpkg.
const char* const FixturesDir = "/usr/libexec/installed-tests/RSVG/fixtures/";

// Every SVG file of the package, sorted.
QStringList CorpusFiles()
{
    // A dpkg that is absent, times out or doesn't know the package gives an empty list, not an
    // error; the caller's check on the number of files then reports it.
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("librsvg2-tests")});
    if (!dpkg.waitForFinished(30000) || dpkg.exitCode() != 0)
        return {};
    QStringList files;
    for (const QString& line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n'))
    {
        // dpkg -L lists folders and every other installed file as well; isFile() also drops
        // entries that are no longer on the disk.
        if (line.endsWith(QLatin1String(".svg")) && QFileInfo(line).isFile())
            files.append(line);
    }
    files.sort();
    return files;
}

// The corpus holds files built to explode (uses of uses, nine at each
// level); the sanitizer build makes shapes some ten times slower, so the
// children stop at a tenth of the program's limit.
constexpr qint64 CorpusShapeLimit = 200000;

// Zero shapes stands for a file that couldn't be opened, an import that returned nothing and a
// tree without leaves alike. The box is only set when the import returned a root.
struct ImportResult
{
    qint64 shapes = 0;
    Rect2 box;
};

ImportResult ImportFile(const QString& path, qint64 shapeLimit = 2000000)
{
    ImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    SVGTranslator reader;
    reader.quiet = true;
    reader.maxShapes = shapeLimit;
    // The tree is owned here and freed on return; only the count and the box leave the function,
    // so a long list of files doesn't pile up trees in one process.
    std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
    if (root)
    {
        result.shapes = Leaves(root.get()).size();
        result.box = root->GetBounds();
    }
    return result;
}

// Child mode: imports the listed files, reporting each one's shape count.
int ImportListed(const char* listFile)
{
    QStringList files;
    if (!ReadCorpusList(listFile, files))
        return 2;
    for (qsizetype i = 0; i < files.size(); ++i)
    {
        // The begin goes out before the import and the done after it, both with the file's index
        // in the list: a crash or a hang inside the import leaves a begin without its done, which
        // points at the file. A file that gives nothing is still done, with a count of 0.
        CorpusChildBegin(i);
        const ImportResult r = ImportFile(files.at(i), CorpusShapeLimit);
        CorpusChildDone(i, QByteArray::number(r.shapes));
    }
    return 0;
}

// Everything the import reaches for; set up once per process.
struct ImportEnvironment
{
    // SetAppPrefs gets the address of this member, so the environment has to live as long as
    // anything imports.
    AppPrefs prefs;
    ImportEnvironment()
    {
        // rsvg-convert renders at 96 pixels per inch whatever the producer.
        prefs.Svg96dpi = true;
        prefs.SvgAutoDpi = false;
        SetAppPrefs(&prefs);
        InitLayerTables();
        GetFontRegistry().RegisterSystemFonts();
    }
    // Undoes the constructor in reverse: the layer tables go while the preferences are still set,
    // and the pointer is cleared before the member it points to is destroyed.
    ~ImportEnvironment()
    {
        FreeLayerTables();
        SetAppPrefs(nullptr);
    }
};

// Simple drawings of the corpus, relative to its fixtures folder: paths,
// basic shapes and groups with transforms; fills or thin strokes; a viewBox
// at the origin and of the canvas's aspect; nothing outside the canvas; no
// percentages.
const char* const SimpleFiles[] = {
    "api/document.svg",
    "api/dpi.svg",
    "api/example.svg",
    "api/layers.svg",
    "cmdline/601-zero-stroke-width.svg",
    "cmdline/677-partial-pixel.svg",
    "cmdline/dimensions-in.svg",
    "dimensions/823-position-sub.svg",
    "primitive_geometries/rect.svg",
    "primitive_geometries/rect_isolate.svg",
    "reftests/bugs-reftests/880-stroke-wide-line-ref.svg",
    "reftests/bugs/181-inheritable-attrs-in-svg.svg",
    "reftests/bugs/372-small-arcs.svg",
    "reftests/bugs/563933.svg",
    "reftests/bugs/718-rect-negative-rx-ry.svg",
    "reftests/svg2-reftests/mask-and-opacity-ref.svg",
    "reftests/adwaita/accessories-calculator-symbolic.svg",
    "reftests/adwaita/audio-headphones-symbolic.svg",
    "reftests/adwaita/computer-symbolic.svg",
    "reftests/adwaita/document-print-symbolic.svg",
    "reftests/adwaita/emblem-default-symbolic.svg",
    "reftests/adwaita/emote-love-symbolic.svg",
    "reftests/adwaita/face-cool-symbolic.svg",
    "reftests/adwaita/face-embarrassed-symbolic.svg",
    "reftests/adwaita/face-laugh-symbolic.svg",
    "reftests/adwaita/face-sad-symbolic.svg",
    "reftests/adwaita/face-smile-big-symbolic.svg",
    "reftests/adwaita/face-surprise-symbolic.svg",
    "reftests/adwaita/face-wink-symbolic.svg",
    "reftests/adwaita/go-next-symbolic-rtl.svg",
    "reftests/adwaita/go-previous-symbolic.svg",
    "reftests/adwaita/media-removable-symbolic.svg",
    "reftests/adwaita/multimedia-player-apple-ipod-touch-symbolic.svg",
    "reftests/adwaita/pan-end-symbolic-rtl.svg",
    "reftests/adwaita/pan-start-symbolic.svg",
    "reftests/adwaita/preferences-desktop-locale-symbolic.svg",
    "reftests/adwaita/start-here-symbolic.svg",
    "reftests/adwaita/user-busy-symbolic.svg",
    "reftests/adwaita/user-invisible-symbolic.svg",
    "reftests/adwaita/user-trash-symbolic.svg",
};

} // namespace

// Two views of the import: the whole corpus goes through child processes, where only getting
// through and a shape count matter, and the simple drawings are imported in this process and
// compared with a rendering side by side.
class TestSvgCorpus : public QObject
{
    Q_OBJECT

private slots:
    void corpusImportsWithoutFault()
    {
        const QStringList files = CorpusFiles();
        QVERIFY2(files.size() > 800, "librsvg2-tests is missing: run tools/install-deps.sh");

        CorpusRun run;
        run.files = files;
        // Has to match the argument main() compares with, or the child would run the tests instead
        // of importing.
        run.mode = QStringLiteral("--import-files");
        QString error;
        QVERIFY2(RunCorpus(run, error), qPrintable(error));
        qint64 withShapes = 0;
        for (const QByteArray& result : std::as_const(run.results))
        {
            // An empty result converts to 0, so a file without a report counts as one without
            // shapes.
            if (result.toLongLong() > 0)
                ++withShapes;
        }
        // Logged ahead of the checks, as a failing one leaves the function.
        qInfo("%lld of %lld corpus files gave shapes", static_cast<long long>(withShapes),
              static_cast<long long>(files.size()));
        // Failures come first since their text names what went wrong; the count after them catches
        // files that were neither reported as failed nor finished.
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(u'\n')));
        QCOMPARE(run.done, qint64(files.size()));
        // Most of the corpus draws something.
        QVERIFY(withShapes > files.size() / 2);
    }

    void inkBoundsMatchRsvg_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : SimpleFiles)
            QTest::newRow(f) << QString::fromLatin1(FixturesDir) + QLatin1String(f);
    }
    void inkBoundsMatchRsvg()
    {
        QFETCH(QString, file);
        QVERIFY2(QFileInfo::exists(file), "librsvg2-tests is missing: run tools/install-deps.sh");
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("out.png"));
        QProcess rsvg;
        rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("-o"),
                                                     png, file});
        // waitForFinished() is also false when the program couldn't be started, so a missing tool
        // ends up here too.
        QVERIFY2(rsvg.waitForFinished(30000) && rsvg.exitCode() == 0,
                 "rsvg-convert failed (librsvg2-bin missing? run tools/install-deps.sh)");
        QImage rendered;
        QVERIFY(rendered.load(png));
        QRectF ink;
        QVERIFY(InkBox(rendered, ink));

        const ImportResult imported = ImportFile(file);
        QVERIFY(imported.shapes > 0);
        const double px = 25.4 / 96.0;
        const Rect2& b = imported.box;
        // The import is in millimetres with y up, the image in pixels with y down, so the negated
        // Top() becomes the upper edge. A shape from 10 to 30 px down the canvas has Top() at
        // -2.646 and y at -7.9375 mm, which gives 10 and 30 again.
        const QRectF ours(QPointF(b.x / px, -b.Top() / px), QPointF(b.Right() / px, -b.y / px));
        const QString text = QStringLiteral("ink %1 %2 %3 %4, import %5 %6 %7 %8")
                                 .arg(ink.left())
                                 .arg(ink.top())
                                 .arg(ink.right())
                                 .arg(ink.bottom())
                                 .arg(ours.left(), 0, 'f', 2)
                                 .arg(ours.top(), 0, 'f', 2)
                                 .arg(ours.right(), 0, 'f', 2)
                                 .arg(ours.bottom(), 0, 'f', 2);
        // Ink fills whole pixels while the import's edges fall between them: a left edge at 10.4
        // px inks pixel 10, 0.4 away. Each side is compared by itself, so a shifted drawing of the
        // right size still fails.
        QVERIFY2(std::fabs(ink.left() - ours.left()) <= 1.0 && std::fabs(ink.top() - ours.top()) <= 1.0 &&
                     std::fabs(ink.right() - ours.right()) <= 1.0 &&
                     std::fabs(ink.bottom() - ours.bottom()) <= 1.0,
                 qPrintable(text));
    }
};

// Written out instead of QTEST_MAIN because the program doubles as its own corpus child. The
// environment is made after the application and destroyed before it, and serves both modes, so
// children import with the same preferences and fonts. Other arguments go on to QTest.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ImportEnvironment environment;
    if (argc == 3 && std::strcmp(argv[1], "--import-files") == 0)
        return ImportListed(argv[2]);
    TestSvgCorpus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_svgcorpus.moc"
