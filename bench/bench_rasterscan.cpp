// Planning an n x n photo at 0.1 mm per pixel on a Jarvis image layer:
// CutBuilder::Build with its target image (render and dither) and image
// scan (the scan stage of a photo engraving).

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
    BenchSpec spec{"bench_rasterscan",
                   "plan an n x n photo: render, dither, scan",
                   {500, 1000, 2000},
                   [](long n) { job = std::make_unique<PhotoJob>(n); },
                   [](long) { job->Plan(); }};
    const int result = BenchMain(argc, argv, spec);
    job.reset();
    return result;
}
