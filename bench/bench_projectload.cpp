// Loading a kwrk2 project of n paths with shared geometry from memory.

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace
{
QByteArray file;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_projectload",
                   "Project::Load, kwrk2, n shared-geometry paths",
                   {1000, 10000, 100000},
                   [](long n)
                   {
                       // The source document is gone before the load starts.
                       Project source;
                       FillBenchDocument(source, n);
                       file = SaveBenchDocument(source);
                   },
                   [](long n)
                   {
                       QElapsedTimer timer;
                       timer.start();
                       Project doc;
                       doc.SetGeometrySharing(true);
                       QBuffer buffer(&file);
                       buffer.open(QIODevice::ReadOnly);
                       if (!doc.Load(&buffer) || doc.CountShapes() != n || !doc.loadMessages.isEmpty())
                           std::abort();
                       PrintThroughput("bench_projectload", file.size(), timer.nsecsElapsed() / 1e6);
                   }};
    return BenchMain(argc, argv, spec);
}
