// Tracing a scanned logo: work image, threshold, bit packing, potrace and
// the conversion of its curves into paths, for an n x n grey image.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/raster/Tracer.h"
#include "support/ImageFixtures.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace
{
QImage logo;
std::unique_ptr<Tracer> tracer;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_tracer",
                   "trace an n x n scanned logo",
                   {500, 1000, 2000, 4000},
                   [](long n)
                   {
                       logo = ScannedLogo(int(n), 7);
                       tracer = std::make_unique<Tracer>();
                   },
                   [](long)
                   {
                       tracer->SetImage(logo);
                       if (!tracer->Trace() || tracer->results.size() < 10)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
