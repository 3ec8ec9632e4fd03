// Rebuilding a QR code's outline after its content changed: encoding, SVG
// text, reading it back and fitting it into the shape's box, for n bytes.

#include "BenchSupport.h"

#include "CoreGui/document/BarCodeShape.h"
#include "formats/svg/SVGTranslator.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<BarCodeShape> code;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SVGTranslator::InstallBarCodeImporter();
    BenchSpec spec{"bench_barcodeoutline",
                   "QR outline rebuild, n content bytes",
                   {10, 100, 1000, 2900},
                   [](long n)
                   {
                       code = std::make_unique<BarCodeShape>();
                       code->SetBarCodeType(58);
                       QByteArray content;
                       for (long i = 0; i < n; ++i)
                           content.append(char('A' + i % 26));
                       code->Content = content;
                       code->SetSize(Point2(50, 50));
                   },
                   [](long)
                   {
                       if (code->GetPath()->PrimCount() < 20 || !code->errorText.isEmpty())
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
