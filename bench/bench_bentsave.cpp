// Saving a project whose one bent text runs to hundreds of thousands of
// characters (a 433 KB file of "1," over and over, round its circle some
// 3,000 times, every character laid out) with the system fonts
// registered, as the program has them; n is the share of the text kept, in
// per cent.

#include "BenchSupport.h"
#include "support/TestData.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/ProjectFixtures.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <memory>

namespace
{
std::unique_ptr<Project> doc;
AppPrefs prefs;

QByteArray Shortened(const QByteArray& file, long percent)
{
    const QByteArray marker = "Str=\"1,1,";
    const qsizetype start = file.indexOf(marker) + 5;
    const qsizetype end = file.indexOf('"', start);
    if (start < 5 || end < 0)
        std::abort();
    const qsizetype keep = (end - start) * percent / 100;
    return file.left(start + keep) + file.mid(end);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SetAppPrefs(&prefs);
    InitLayerTables();
    GetFontRegistry().RegisterSystemFonts();
    BenchSpec spec{"bench_bentsave",
                   "ProjectFileIO::Save, one bent text, n % of 400,000 characters",
                   {25, 50, 100},
                   [](long n)
                   {
                       QFile in(TestDataPath(QStringLiteral("/bench/long-bent-text.kwrk2")));
                       if (!in.open(QIODevice::ReadOnly))
                           std::abort();
                       doc = std::make_unique<Project>();
                       SetCurrentProject(doc.get());
                       if (!LoadFromBytes(*doc, Shortened(in.readAll(), n)))
                           std::abort();
                   },
                   [](long)
                   {
                       const QByteArray bytes = SaveToBytes(*doc, 1);
                       if (bytes.isEmpty())
                           std::abort();
                       std::fprintf(stderr, "  %lld bytes written\n", qlonglong(bytes.size()));
                       // For comparing what two builds save.
                       if (const QString to = qEnvironmentVariable("KW_BENCH_SAVE_TO"); !to.isEmpty())
                       {
                           QFile out(to);
                           if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                               std::abort();
                       }
                   }};
    const int rc = BenchMain(argc, argv, spec);
    doc.reset();
    SetCurrentProject(nullptr);
    SetAppPrefs(nullptr);
    return rc;
}
