// Writing the planned n x n photo job as GRBL text (the text stage of a
// photo engraving); the plan is made beforehand.

#include "BenchSupport.h"
#include "PhotoJob.h"

#include <QGuiApplication>

namespace
{
std::unique_ptr<PhotoJob> job;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_rastertext",
                   "GRBL text of a planned n x n photo",
                   {500, 1000, 2000},
                   [](long n)
                   {
                       job = std::make_unique<PhotoJob>(n);
                       job->Plan();
                   },
                   [](long) { job->Write(); }};
    const int result = BenchMain(argc, argv, spec);
    job.reset();
    return result;
}
