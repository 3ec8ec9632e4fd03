// Loading a kwrk2 project of n paths with shared geometry, as the program
// saved it, from memory: every shape is read back, without a warning. The
// peak memory over the document's own is told beside the row.

#include "BenchSupport.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "ProjectBenchDoc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace
{
QByteArray file;
long fileKiB = 0;
std::unique_ptr<Project> doc;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_projectload",
                   "ProjectFileIO::Load, kwrk2, n shared-geometry paths",
                   {1000, 10000, 100000, 1000000},
                   [](long n)
                   {
                       // The source document is gone before the load starts.
                       {
                           Project source;
                           FillBenchDocument(source, n);
                           file = SaveBenchDocument(source);
                       }
                       BenchResetPeak();
                       fileKiB = BenchRssKiB();
                   },
                   [](long n)
                   {
                       QElapsedTimer timer;
                       timer.start();
                       doc = std::make_unique<Project>();
                       doc->SetGeometrySharing(true);
                       QBuffer buffer(&file);
                       buffer.open(QIODevice::ReadOnly);
                       if (!ProjectFileIO(*doc).Load(&buffer) || doc->CountShapes() != n ||
                           !doc->loadMessages.isEmpty())
                           std::abort();
                       const double ms = timer.nsecsElapsed() / 1e6;
                       PrintThroughput("bench_projectload", file.size(), ms);
                       const long withDocument = BenchRssKiB();
                       std::fprintf(stderr, "bench_projectload: file %.0f MB, document read %.0f MB, peak %.0f MB\n",
                                    fileKiB / 1024.0, (withDocument - fileKiB) / 1024.0,
                                    BenchPeakSinceResetKiB() / 1024.0);
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // Not timed: the document goes after the row.
    doc.reset();
    return rc;
}
