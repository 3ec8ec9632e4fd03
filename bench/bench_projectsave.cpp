// Saving a kwrk2 project of n paths with shared geometry into memory.

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace
{
std::unique_ptr<Project> doc;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_projectsave",
                   "Project::Save, kwrk2, n shared-geometry paths",
                   {1000, 10000, 30000},
                   [](long n)
                   {
                       doc = std::make_unique<Project>();
                       FillBenchDocument(*doc, n);
                   },
                   [](long)
                   {
                       QElapsedTimer timer;
                       timer.start();
                       const QByteArray bytes = SaveBenchDocument(*doc);
                       PrintThroughput("bench_projectsave", bytes.size(), timer.nsecsElapsed() / 1e6);
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // Before static destruction, which takes the image-store registry.
    doc.reset();
    return rc;
}
