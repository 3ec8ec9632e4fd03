// Dithering an n x n grey photo with the Jarvis kernel (the dither stage of
// a photo engraving).

#include "BenchSupport.h"
#include "PhotoJob.h"

#include "CoreGui/raster/Dither.h"

#include <QGuiApplication>

namespace
{
QImage photo;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_rasterdither",
                   "Jarvis dither of an n x n grey photo",
                   {500, 1000, 2000},
                   [](long n) { photo = MakePhoto(n); },
                   [](long n)
                   {
                       DitherTables tables;
                       InitDitherTables(tables, 1.0f);
                       const QImage bits = DitherImage(tables, photo, DitherMode_Jarvis, 128);
                       if (bits.width() != n || bits.format() != QImage::Format_MonoLSB)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
