// Files no one here wrote: every SVG icon of two Debian icon themes
// (adwaita-icon-theme, elementary-xfce-icon-theme), read by the import in
// child processes (no crash, no hang) and compared with rsvg-convert's
// rendering of the same file: the box of the imported shapes must match the
// ink box within 1.5 device pixels plus 0.5 % of the box for at least 97 %
// of the files whose rendering has ink. rsvg-convert's results are kept in
// the build folder, keyed by the file's path, size and time.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"
#include "support/CorpusWorkers.h"
#include "support/RsvgInk.h"
#include "support/SvgFixtures.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QSaveFile>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
const char* const ThemePackages[] = {"adwaita-icon-theme", "elementary-xfce-icon-theme"};

// What the cached results were made with; a change renders them again.
const char* const ReferenceVersion = "ink-1";

// Every SVG file of the packages, links followed and counted once, sorted.
QStringList ThemeFiles(QString& error)
{
    QStringList arguments{QStringLiteral("-L")};
    for (const char* package : ThemePackages)
        arguments.append(QString::fromLatin1(package));
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), arguments);
    if (!dpkg.waitForFinished(30000) || dpkg.exitCode() != 0)
    {
        error = QStringLiteral("an icon theme is missing: run tools/install-deps.sh\n") +
                QString::fromUtf8(dpkg.readAllStandardError());
        return {};
    }
    QStringList files;
    for (const QString& line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n'))
    {
        if (!line.endsWith(QLatin1String(".svg")))
            continue;
        const QFileInfo info(line);
        if (info.isFile())
            files.append(info.canonicalFilePath());
    }
    files.sort();
    files.removeDuplicates();
    return files;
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

// Child mode: imports the listed files; each DONE line gives the number of
// shapes and their box in millimetres (x, y, width, height, y up).
int ImportListed(const char* listFile)
{
    QStringList files;
    if (!ReadCorpusList(listFile, files))
        return 2;
    for (qsizetype i = 0; i < files.size(); ++i)
    {
        CorpusChildBegin(i);
        QFile file(files.at(i));
        QByteArray result = "0";
        if (file.open(QIODevice::ReadOnly))
        {
            const QByteArray bytes = file.readAll();
            SVGTranslator reader;
            reader.quiet = true;
            std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
            if (root)
            {
                const Rect2 b = root->GetBounds();
                result = QByteArray::number(Leaves(root.get()).size()) + ' ' +
                         QByteArray::number(b.x, 'g', 9) + ' ' + QByteArray::number(b.y, 'g', 9) + ' ' +
                         QByteArray::number(b.width, 'g', 9) + ' ' + QByteArray::number(b.height, 'g', 9);
            }
        }
        CorpusChildDone(i, result);
    }
    return 0;
}

// rsvg-convert's result for one file, as kept in the cache.
struct Reference
{
    QString key;
    bool rendered = false;
    bool ink = false;
    double zoom = 1.0;
    QRectF box;
};

// rsvg-convert's own version line: another version renders anew.
const QString& RsvgVersion()
{
    static const QString version = []
    {
        QProcess rsvg;
        rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("--version")});
        rsvg.waitForFinished(30000);
        return QString::fromUtf8(rsvg.readAllStandardOutput()).trimmed();
    }();
    return version;
}

QString KeyOf(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1 %2|%3|%4|%5")
        .arg(QLatin1String(ReferenceVersion), RsvgVersion())
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

QString CachePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/svg-icon-themes-rsvg.tsv");
}

QHash<QString, Reference> LoadCache()
{
    QHash<QString, Reference> cache;
    QFile file(CachePath());
    if (!file.open(QIODevice::ReadOnly))
        return cache;
    for (const QByteArray& line : file.readAll().split('\n'))
    {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 8)
            continue;
        Reference r;
        r.key = QString::fromUtf8(f.at(0));
        r.rendered = f.at(1) == "1";
        r.ink = f.at(2) == "1";
        r.zoom = f.at(3).toDouble();
        r.box = QRectF(QPointF(f.at(4).toDouble(), f.at(5).toDouble()),
                       QPointF(f.at(6).toDouble(), f.at(7).toDouble()));
        cache.insert(r.key, r);
    }
    return cache;
}

void SaveCache(const QHash<QString, Reference>& cache)
{
    QSaveFile file(CachePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const Reference& r : cache)
    {
        file.write(r.key.toUtf8() + '\t' + (r.rendered ? "1" : "0") + '\t' + (r.ink ? "1" : "0") + '\t' +
                   QByteArray::number(r.zoom) + '\t' + QByteArray::number(r.box.left()) + '\t' +
                   QByteArray::number(r.box.top()) + '\t' + QByteArray::number(r.box.right()) + '\t' +
                   QByteArray::number(r.box.bottom()) + '\n');
    }
    file.commit();
}
} // namespace

class TestSvgIconThemes : public QObject
{
    Q_OBJECT

private slots:
    void iconsMatchRsvg()
    {
        QString error;
        const QStringList files = ThemeFiles(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(files.size() > 1000, "the icon themes are missing: run tools/install-deps.sh");

        // rsvg-convert on a few threads of this process, for the files the
        // cache does not know yet, while the children import.
        QVERIFY2(!RsvgVersion().isEmpty(), "rsvg-convert is missing: run tools/install-deps.sh");
        QHash<QString, Reference> cache = LoadCache();
        QHash<QString, Reference> references;
        // Each file with its key, made here before the threads start: the
        // key's file time asks the C library's time zone (tzset), whose
        // state only the library's own lock orders.
        QList<std::pair<QString, QString>> missing;
        for (const QString& f : files)
        {
            const QString key = KeyOf(f);
            const auto known = cache.constFind(key);
            if (known != cache.constEnd())
                references.insert(f, *known);
            else
                missing.append({f, key});
        }
        QMutex lock;
        QStringList renderErrors;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (const auto& [file, fileKey] : std::as_const(missing))
        {
            pool.start(
                [f = file, key = fileKey, &lock, &references, &renderErrors]
                {
                    const RsvgInk ink = RenderRsvgInk(f);
                    Reference r;
                    r.key = key;
                    r.rendered = ink.rendered;
                    r.ink = ink.ink;
                    r.zoom = ink.zoom;
                    r.box = ink.box;
                    QMutexLocker locked(&lock);
                    references.insert(f, r);
                    if (!ink.rendered && ink.error.contains(QLatin1String("missing")))
                        renderErrors.append(ink.error);
                });
        }

        CorpusRun run;
        run.files = files;
        run.mode = QStringLiteral("--import-boxes");
        const bool ran = RunCorpus(run, error);
        pool.waitForDone();
        QVERIFY2(ran, qPrintable(error));
        QVERIFY2(renderErrors.isEmpty(), qPrintable(renderErrors.join(u'\n')));
        for (const auto& [f, key] : std::as_const(missing))
            cache.insert(key, references.value(f));
        SaveCache(cache);

        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(u'\n')));
        QCOMPARE(run.done, qint64(files.size()));

        qint64 inked = 0;
        qint64 agree = 0;
        qint64 unrendered = 0;
        QStringList disagreements;
        for (qsizetype i = 0; i < files.size(); ++i)
        {
            const Reference r = references.value(files.at(i));
            if (!r.rendered)
                ++unrendered;
            if (!r.ink)
                continue;
            ++inked;
            const QList<QByteArray> f = run.results.value(i).split(' ');
            QString ours = QStringLiteral("nothing");
            if (f.size() == 5 && f.at(0).toLongLong() > 0)
            {
                const Rect2 b(f.at(1).toFloat(), f.at(2).toFloat(), f.at(3).toFloat(), f.at(4).toFloat());
                const QRectF box = ImportBoxInPixels(b, r.zoom);
                const double tolerance = 1.5 + 0.005 * std::max(r.box.width(), r.box.height());
                if (LargestEdgeDifference(box, r.box) <= tolerance)
                {
                    ++agree;
                    continue;
                }
                ours = BoxText(box);
            }
            disagreements.append(QStringLiteral("%1: rsvg-convert %2 (zoom %3), import %4")
                                     .arg(files.at(i), BoxText(r.box))
                                     .arg(r.zoom)
                                     .arg(ours));
        }
        const double share = inked > 0 ? double(agree) / double(inked) : 0.0;
        qInfo("%lld files, %lld with ink, %lld not rendered; %lld agree (%.1f %%)",
              static_cast<long long>(files.size()), static_cast<long long>(inked),
              static_cast<long long>(unrendered), static_cast<long long>(agree), 100.0 * share);
        for (const QString& line : std::as_const(disagreements))
            qInfo("%s", qPrintable(line));
        QVERIFY(inked > files.size() / 2);
        QVERIFY2(share >= 0.97, qPrintable(QStringLiteral("%1 of %2 agree").arg(agree).arg(inked)));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ImportEnvironment environment;
    if (argc == 3 && std::strcmp(argv[1], "--import-boxes") == 0)
        return ImportListed(argv[2]);
    TestSvgIconThemes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_svgiconthemes.moc"
