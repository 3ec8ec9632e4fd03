// The image chain of a photo on the canvas: tone table, 5 x 5 unsharp mask
// and the three preview pixmaps of an n x n grey image.

#include "BenchSupport.h"

#include "CoreGui/document/BitmapShape.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <cstdlib>
#include <memory>

namespace
{
// The first lambda below fills this and the second dereferences it, so they must run in that
// order; each new setup frees the previous bitmap.
std::unique_ptr<BitmapShape> bitmap;
}

int main(int argc, char** argv)
{
    // Qt needs the application object before any QPixmap is made, and the previews are pixmaps.
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_bitmapchain",
                   "levels, unsharp mask, previews of n x n grey",
                   {256, 1024, 2048, 4096},
                   [](long side)
                   {
                       QImage image{int(side), int(side), QImage::Format_Grayscale8};
                       // The fixed seed gives the same noise, and so the same image, on every run.
                       QRandomGenerator random(1);
                       // The cast keeps the low eight bits, so bright sums wrap: x = 255, y = 0
                       // with noise 10 gives 265, stored as 9.
                       for (int y = 0; y < image.height(); ++y)
                           for (int x = 0; x < image.width(); ++x)
                               image.scanLine(y)[x] = uchar((x ^ y) + random.bounded(32));
                       // 11811 dots per metre times 0.0254 is about 300 dpi.
                       image.setDotsPerMeterX(11811);
                       image.setDotsPerMeterY(11811);
                       bitmap = std::make_unique<BitmapShape>();
                       bitmap->SetImage(image, false, false, false);
                       bitmap->Gamma = 1.4f;
                       bitmap->Contrast = 0.2f;
                       bitmap->EnhanceRadius = 3;
                       bitmap->EnhanceAmount = 1.5f;
                       bitmap->EnhanceDenoise = 4;
                   },
                   [](long n)
                   {
                       bitmap->RebuildPreviews();
                       // A wrong preview width or a null blurred image aborts, so an incomplete
                       // chain yields no timing.
                       if (bitmap->GetPreviewPixmap(1.0f).width() != n || bitmap->blurredImage.isNull())
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
