// Outlines of n welded texts "Ag" about 2^31 mm high, each its own shape:
// the glyph outlines and the weld of each.

#include "BenchSupport.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"

#include <QGuiApplication>

#include <memory>
#include <vector>

namespace
{
// Kept at file level because the preparation fills it and the timed step reads it.
std::vector<std::unique_ptr<TextShape>> texts;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_weldgianttext",
                   "welded outlines of n texts 2^31 mm high",
                   {1, 3, 10},
                   [](long n)
                   {
                       for (long i = 0; i < n; ++i)
                       {
                           auto text = std::make_unique<TextShape>();
                           text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
                           // 2^31 is one more than the largest 32-bit signed integer. Each further
                           // text is one percent of that lower, so the heights differ: i = 9 gives
                           // a factor of 0.91, about 1.95e9 mm.
                           text->H = 2147483648.0f * (1.0f - 0.01f * float(i));
                           text->Weld = true;
                           text->SetText(QStringLiteral("Ag"));
                           texts.push_back(std::move(text));
                       }
                   },
                   [](long n)
                   {
                       QElapsedTimer timer;
                       timer.start();
                       // Asking for the path is the timed work. A missing path or one without
                       // primitives aborts, so a failed weld cannot pass as a fast one.
                       for (const auto& text : texts)
                           if (!text->GetPath() || text->GetPath()->PrimCount() == 0)
                               std::abort();
                       // The mean over the n texts, which makes the rows for 1, 3 and 10
                       // comparable.
                       std::fprintf(stderr, "  %.1f ms a text\n",
                                    double(timer.nsecsElapsed()) / 1e6 / double(n));
                   }};
    return BenchMain(argc, argv, spec);
}
