// Saving a kwrk2 project of n paths with shared geometry as the window saves
// one: the document written into a save stream whose pieces the save worker
// puts into a temporary file beside the target, which replaces the target
// once complete. The row's time runs until the file is complete; the time
// the window is held (until the last piece is handed over) is told beside
// it, as is the peak memory over the document's own.

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "support/ProjectFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

namespace
{
std::unique_ptr<Project> doc;
long documentKiB = 0;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The tests' document of every shape kind, in both formats, for
    // comparing the bytes of two builds.
    const QString fixtureCopy = qEnvironmentVariable("KW_BENCH_FIXTURE_COPY");
    if (!fixtureCopy.isEmpty())
    {
        AppPrefs prefs;
        SetAppPrefs(&prefs);
        InitLayerTables();
        for (const qint32 format : {0, 1})
        {
            Project fixture;
            fixture.SetGeometrySharing(true);
            AddEveryKind(fixture);
            QFile out(fixtureCopy + (format == 0 ? QStringLiteral(".kwrk") : QStringLiteral(".kwrk2")));
            const QByteArray bytes = SaveToBytes(fixture, format, QStringLiteral("Bench"));
            if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return 1;
        }
        SetAppPrefs(nullptr);
        return 0;
    }
    BenchSpec spec{"bench_projectsave",
                   "ProjectFileIO::Save to a file, kwrk2, n shared paths",
                   {1000, 10000, 100000, 1000000},
                   [](long n)
                   {
                       doc = std::make_unique<Project>();
                       FillBenchDocument(*doc, n);
                       // As the window holds a document after an import or a
                       // load: its paths already share the pooled lists.
                       doc->ShareAllGeometry();
                       BenchResetPeak();
                       documentKiB = BenchRssKiB();
                   },
                   [](long)
                   {
                       QTemporaryDir dir;
                       const QString path = dir.filePath(QStringLiteral("Bench.kwrk2"));
                       QElapsedTimer timer;
                       timer.start();
                       SaveQueue queue;
                       bool ok = false;
                       std::unique_ptr<SaveStream> stream =
                           queue.Stream(path, {}, [&ok](const SaveResult& r) { ok = r.ok; });
                       if (!ProjectFileIO(*doc).Save(stream.get(), 1, QString()) || !stream->Finish())
                           std::abort();
                       const double heldMs = timer.nsecsElapsed() / 1e6;
                       queue.Wait();
                       const double ms = timer.nsecsElapsed() / 1e6;
                       if (!ok)
                           std::abort();
                       std::fprintf(stderr, "  window held %.1f ms; file complete (synced) at %.1f ms\n", heldMs,
                                    ms);
                       PrintThroughput("bench_projectsave", qsizetype(QFileInfo(path).size()), ms);
                       PrintPeakOver("bench_projectsave", documentKiB);
                       // For comparing the bytes of two builds.
                       const QString copy = qEnvironmentVariable("KW_BENCH_SAVE_COPY");
                       if (!copy.isEmpty() && (QFile::exists(copy) && !QFile::remove(copy)))
                           std::abort();
                       if (!copy.isEmpty() && !QFile::copy(path, copy))
                           std::abort();
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // Before static destruction, which takes the image-store registry.
    doc.reset();
    return rc;
}
