// Outline of a text line of n characters in a system font, welded: the
// glyph outlines, the zero-distance union and the curve fitting after it.

#include "BenchSupport.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"

#include <QGuiApplication>

#include <memory>

namespace
{
std::unique_ptr<TextShape> text;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_textoutline",
                   "TextShape outline, welded, n characters",
                   {16, 160, 1600},
                   [](long n)
                   {
                       const QString words = QStringLiteral("Kerfwerks laser ");
                       QString line;
                       while (line.size() < n)
                           line += words;
                       line.truncate(n);
                       text = std::make_unique<TextShape>();
                       text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
                       text->H = 10.0f;
                       text->SetText(line);
                   },
                   [](long)
                   {
                       if (!text->GetPath() || text->GetPath()->PrimCount() == 0)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
