/*
 * Times a single UpdateViews call on a dialog that already holds a synthetic photo. BenchMain runs
 * the first lambda untimed to build layer, bitmap and dialog, then times the second. The three
 * live at namespace scope so that they outlast the first lambda and reach the second.
 */
#pragma once

// The adjust image dialog's processed view rebuilt for a w x (3/4 w) photo
// at 0.1 mm pixels and a 0.1 mm line interval: the image chain, the layer's
// image mode and the view's pixmaps.

#include "BenchSupport.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "dialogs/image/AdjustImageDialog.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QApplication>
#include <QRandomGenerator>

#include <cstdlib>
#include <memory>

namespace adjustbench
{
inline std::unique_ptr<CutSetting> layer;
inline std::unique_ptr<BitmapShape> bitmap;
inline std::unique_ptr<AdjustImageDialog> dialog;

inline int Run(int argc, char** argv, const char* name, const char* what, DitherMode mode)
{
    // Must precede the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static DitherMode chosen;
    // Assigned apart from the declaration: a static's initializer would run only on the first
    // call.
    chosen = mode;
    BenchSpec spec{name,
                   what,
                   {1000, 2000, 4000},
                   [](long w)
                   {
                       const int h = int(w * 3 / 4);
                       QImage image{int(w), h, QImage::Format_Grayscale8};
                       // The fixed seed gives the same grain on every run.
                       QRandomGenerator random(1);
                       for (int y = 0; y < h; ++y)
                           for (int x = 0; x < image.width(); ++x)
                               image.scanLine(y)[x] = uchar(((x / 7) ^ (y / 5)) + random.bounded(48));
                       // 10000 dots per metre is 0.1 mm per pixel, or 254 dpi, matching the
                       // layer's interval and dpi below.
                       image.setDotsPerMeterX(10000);
                       image.setDotsPerMeterY(10000);
                       layer = std::make_unique<CutSetting>();
                       layer->ditherMode = chosen;
                       layer->SubLayers().first().type = CutType_Image;
                       layer->SubLayers().first().interval = 0.1f;
                       layer->dpi = 254.0f;
                       bitmap = std::make_unique<BitmapShape>();
                       bitmap->SetImage(image, false, false, false);
                       bitmap->layer = layer.get();
                       bitmap->Gamma = 1.2f;
                       bitmap->EnhanceRadius = 3;
                       bitmap->EnhanceAmount = 1.0f;
                       dialog = std::make_unique<AdjustImageDialog>();
                       dialog->SetBitmap(bitmap.get());
                   },
                   [](long w)
                   {
                       dialog->UpdateViews(false, true, false);
                       // A processed picture of another width ends the run before its row is
                       // printed.
                       if (dialog->bmMapProcessed->Pixmap().width() != int(w))
                           std::abort();
                   }};
    const int code = BenchMain(argc, argv, spec);
    // Users go before what they point to, and the dialog while the QApplication still exists.
    dialog.reset();
    bitmap.reset();
    layer.reset();
    return code;
}
} // namespace adjustbench
