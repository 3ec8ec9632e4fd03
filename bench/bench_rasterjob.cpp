// The whole photo engraving: an n x n photo at 0.1 mm per pixel, dithered
// (Jarvis), planned and written as GRBL text.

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
    BenchSpec spec{"bench_rasterjob",
                   "n x n photo to GRBL text: plan and write",
                   {500, 1000, 2000},
                   [](long n) { job = std::make_unique<PhotoJob>(n); },
                   [](long)
                   {
                       job->Plan();
                       job->Write();
                   }};
    const int result = BenchMain(argc, argv, spec);
    job.reset();
    return result;
}
