// Files no one here wrote: the SVG test corpus of librsvg (Debian package
// librsvg2-tests), read by the import, and rsvg-convert's renderings of a
// few simple ones as the reference for where the shapes land.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const char* const FixturesDir = "/usr/libexec/installed-tests/RSVG/fixtures/";

// Every SVG file of the package, sorted.
QStringList CorpusFiles()
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("librsvg2-tests")});
    if (!dpkg.waitForFinished(30000) || dpkg.exitCode() != 0)
        return {};
    QStringList files;
    for (const QString& line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n'))
    {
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
    std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
    if (root)
    {
        result.shapes = Leaves(root.get()).size();
        result.box = root->GetBounds();
    }
    return result;
}

// Child mode: imports the files listed in `listFile`, one line each, and
// reports each one before and after, so that the parent sees which file a
// crash or hang belongs to.
int ImportListed(const char* listFile)
{
    QFile list(QString::fromLocal8Bit(listFile));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    const QStringList files = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < files.size(); ++i)
    {
        std::printf("BEGIN %lld\n", static_cast<long long>(i));
        std::fflush(stdout);
        const ImportResult r = ImportFile(files.at(i), CorpusShapeLimit);
        std::printf("DONE %lld %lld\n", static_cast<long long>(i), static_cast<long long>(r.shapes));
        std::fflush(stdout);
    }
    return 0;
}

// Everything the import reaches for; set up once per process.
struct ImportEnvironment
{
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
    ~ImportEnvironment()
    {
        FreeLayerTables();
        SetAppPrefs(nullptr);
    }
};

// Processor seconds (user and system) a running process has used so far;
// 0 when they cannot be read.
double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks: state is
    // the first, utime and stime the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / ticks;
}

struct Worker
{
    std::unique_ptr<QProcess> process;
    QStringList files;
    QByteArray pending;
    qint64 current = -1;
    QElapsedTimer since;
    double cpuAtBegin = 0.0;
    bool killed = false;
    qint64 done = 0;
    qint64 withShapes = 0;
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

class TestSvgCorpus : public QObject
{
    Q_OBJECT

private slots:
    void corpusImportsWithoutFault()
    {
        const QStringList files = CorpusFiles();
        QVERIFY2(files.size() > 800, "librsvg2-tests is missing: run tools/install-deps.sh");

        // The files are dealt round-robin to a few child processes of this
        // program; each reports every file it begins and ends.
        const int workers = std::clamp(QThread::idealThreadCount(), 2, 8);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::vector<Worker> pool(static_cast<size_t>(workers));
        for (qsizetype i = 0; i < files.size(); ++i)
            pool[size_t(i % workers)].files.append(files.at(i));

        QEventLoop loop;
        int running = 0;
        QStringList failures;
        for (int w = 0; w < workers; ++w)
        {
            Worker& worker = pool[size_t(w)];
            const QString list = dir.filePath(QStringLiteral("list%1.txt").arg(w));
            QFile out(list);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(worker.files.join(u'\n').toUtf8());
            out.close();
            worker.process = std::make_unique<QProcess>();
            QProcess* p = worker.process.get();
            connect(p, &QProcess::readyReadStandardOutput, &loop,
                    [&worker, p]
                    {
                        worker.pending += p->readAllStandardOutput();
                        qsizetype nl;
                        while ((nl = worker.pending.indexOf('\n')) >= 0)
                        {
                            const QList<QByteArray> words = worker.pending.left(nl).split(' ');
                            worker.pending.remove(0, nl + 1);
                            if (words.size() >= 2 && words.at(0) == "BEGIN")
                            {
                                worker.current = words.at(1).toLongLong();
                                worker.since.start();
                                worker.cpuAtBegin = ProcessCpuSeconds(p->processId());
                            }
                            else if (words.size() >= 3 && words.at(0) == "DONE")
                            {
                                worker.current = -1;
                                ++worker.done;
                                if (words.at(2).toLongLong() > 0)
                                    ++worker.withShapes;
                            }
                        }
                    });
            connect(p, &QProcess::finished, &loop,
                    [&running, &loop]
                    {
                        if (--running == 0)
                            loop.quit();
                    });
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-files"), list});
            QVERIFY(p->waitForStarted(30000));
            worker.since.start();
            ++running;
        }

        // No file may take more than 10 seconds of processor time. Counting
        // processor time rather than the clock keeps a loaded machine (CTest
        // runs the tests side by side) from passing for a hang; a child that
        // waits on something without computing is caught after 2 minutes.
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, &loop,
                [&pool, &failures]
                {
                    for (Worker& worker : pool)
                    {
                        QProcess* p = worker.process.get();
                        if (worker.killed || p->state() != QProcess::Running)
                            continue;
                        // Takes in what the child reported meanwhile, so a
                        // parent that was slow to read blames no file for
                        // the ones after it.
                        p->waitForReadyRead(0);
                        if (p->state() != QProcess::Running || worker.current < 0)
                            continue;
                        const double cpu = ProcessCpuSeconds(p->processId()) - worker.cpuAtBegin;
                        if (cpu < 10.0 && worker.since.elapsed() < 120000)
                            continue;
                        failures.append(QStringLiteral("hangs (%1 s of processor time): %2")
                                            .arg(cpu, 0, 'f', 1)
                                            .arg(worker.files.at(worker.current)));
                        worker.killed = true;
                        p->kill();
                    }
                });
        watchdog.start(250);
        loop.exec();

        qint64 done = 0;
        qint64 withShapes = 0;
        for (Worker& worker : pool)
        {
            QProcess* p = worker.process.get();
            done += worker.done;
            withShapes += worker.withShapes;
            const QString stderrText = QString::fromUtf8(p->readAllStandardError());
            if (worker.killed)
                continue; // listed as a hang
            if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 ||
                stderrText.contains(QLatin1String("Sanitizer")))
            {
                const QString file = worker.current >= 0 ? worker.files.at(worker.current) : QStringLiteral("?");
                failures.append(QStringLiteral("fails at %1 (exit %2):\n%3")
                                    .arg(file)
                                    .arg(p->exitCode())
                                    .arg(stderrText.right(4000)));
            }
        }
        qInfo("%lld of %lld corpus files gave shapes", static_cast<long long>(withShapes),
              static_cast<long long>(files.size()));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(done, qint64(files.size()));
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
        QVERIFY2(std::fabs(ink.left() - ours.left()) <= 1.0 && std::fabs(ink.top() - ours.top()) <= 1.0 &&
                     std::fabs(ink.right() - ours.right()) <= 1.0 &&
                     std::fabs(ink.bottom() - ours.bottom()) <= 1.0,
                 qPrintable(text));
    }
};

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
