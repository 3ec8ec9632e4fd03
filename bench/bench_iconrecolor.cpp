// One icon recoloured for the disabled look, as the icon-engine plug-in
// does for every pixmap it hands out: pixmap to image, the colour swap,
// image back to pixmap. Size n: an n x n icon of reference colours.

#include "BenchSupport.h"

#include "plugins/iconengine/GlyphTint.h"
#include "plugins/iconengine/IconRecolor.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <memory>

int main(int argc, char** argv)
{
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    std::unique_ptr<GlyphTint> engine;
    QPixmap icon;
    QPixmap result;
    BenchSpec spec{"bench_iconrecolor", "disabled-look recolouring of an n x n icon", {64, 256},
                   [&](long n)
                   {
                       engine = std::make_unique<GlyphTint>();
                       const int side = static_cast<int>(n);
                       QImage image(side, side, QImage::Format_ARGB32);
                       for (int y = 0; y < image.height(); ++y)
                       {
                           for (int x = 0; x < image.width(); ++x)
                           {
                               // Stripes of all eight reference colours, some
                               // other pixels and transparent ones between.
                               const int k = (x / 4 + y / 8) % 10;
                               image.setPixel(x, y, k < 8 ? GlyphTintColours::kReference[k]
                                                          : (k == 8 ? 0xFF808080u : 0x00000000u));
                           }
                       }
                       icon = QPixmap::fromImage(image);
                   },
                   [&](long) { result = recolorPixmap(*engine, icon, QIcon::Disabled); }};
    const int rc = BenchMain(argc, argv, spec);
    if (rc == 0 && result.size() != icon.size())
        return 1;
    return rc;
}
