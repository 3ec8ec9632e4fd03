// Outline of a bent text of n upright characters in a system font, not
// welded: each character is measured and placed on the arc.

#include "BenchSupport.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"

#include <QGuiApplication>

#include <memory>

namespace
{
// Filled by the first callback below and asked for its outline by the second.
std::unique_ptr<TextShape> text;
}

int main(int argc, char** argv)
{
    // Qt needs its GUI application object before fonts can be used.
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_bentlayout",
                   "TextShape bent outline, n characters",
                   {2000, 4000, 8000},
                   [](long n)
                   {
                       QString line;
                       // Cycles through a to z, so index 26 gives 'a' again and no blank without
                       // an outline gets in.
                       for (long i = 0; i < n; ++i)
                           line += QChar(char16_t(u'a' + i % 26));
                       // A new shape at each setup, so no outline from an earlier n is reused.
                       text = std::make_unique<TextShape>();
                       text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
                       text->H = 5.0f;
                       text->Weld = false;
                       text->Bend = true;
                       text->BendPX = 0.0f;
                       text->BendPY = 2000.0f;
                       text->SetText(line);
                   },
                   [](long n)
                   {
                       // For n = 2000, a missing path or one of 1999 primitives aborts instead of
                       // passing as a fast run.
                       if (!text->GetPath() || text->GetPath()->PrimCount() < n)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
