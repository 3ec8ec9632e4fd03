// A project of an older version (0.9.00, laid out at 100 pixels) holding
// one text of n times "%1", 5 mm high and centred: at n = 200,000 the kept
// file old-version-long-text.kwrk byte for byte. The work saves it in both
// forms and opens each saved file again; the lines give each step's time,
// the files' sizes and whether they read back without a word.

#include "BenchSupport.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/ProjectFixtures.h"

#include <QGuiApplication>

#include <memory>

namespace
{
// Kept after loading because its size is the divisor of the growth factor printed for each save.
QByteArray file;
std::unique_ptr<Project> doc;

// Each pair is two characters, so 200,000 pairs give a Str attribute of 400,000.
QByteArray OldLongText(long pairs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KerfwerksProject AppVersion=\"0.9.00\" "
           "FormatVersion=\"1\">\n<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"" +
           QByteArray("%1").repeated(pairs) +
           "\" H=\"5\" LS=\"0\" Ah=\"1\" Av=\"0\"><XForm>1 0 0 1 0 0</XForm></Shape>\n</KerfwerksProject>\n";
}

// Gives the vertex count by which two openings of the text are compared, or -1 when the first
// shape is absent or is not a text.
qsizetype OutlineVertices(Project& project)
{
    Shape* shape = ShapeAt(project, 0);
    if (!shape || shape->GetType() != ShapeType_Text)
        return -1;
    return static_cast<TextShape*>(shape)->GetPath()->VertexCount();
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    // The preferences are a local of main and the global keeps their address, so it is cleared
    // again before main returns.
    SetAppPrefs(&prefs);
    InitLayerTables();
    GetFontRegistry().RegisterSystemFonts();
    BenchSpec spec{"bench_oldtextsave",
                   "old-version text of n times %1: both saves and both opens",
                   {2000, 20000, 200000},
                   [](long n)
                   {
                       file = OldLongText(n);
                       doc = std::make_unique<Project>();
                       SetCurrentProject(doc.get());
                       QElapsedTimer timer;
                       timer.start();
                       if (!LoadFromBytes(*doc, file) || TopLevelCount(*doc) != 1)
                           std::abort();
                       // Asked for before the clock is read below, so any layout done on demand by
                       // GetPath falls within the printed time.
                       const qsizetype vertices = OutlineVertices(*doc);
                       std::fprintf(stderr, "  %lld bytes opened and laid out in %lld ms: %lld outline vertices\n",
                                    qlonglong(file.size()), qlonglong(timer.elapsed()), qlonglong(vertices));
                   },
                   [](long)
                   {
                       // The count from the open document is the reference for both saved forms.
                       const qsizetype vertices = OutlineVertices(*doc);
                       for (qint32 form = 0; form < 2; ++form)
                       {
                           QElapsedTimer timer;
                           timer.start();
                           const QByteArray saved = SaveToBytes(*doc, form);
                           const qint64 saveMs = timer.elapsed();
                           // The save time is taken before this restart. The second time is read
                           // only while printing, so it covers creating the project, loading it
                           // and fetching its outline.
                           timer.restart();
                           Project again;
                           SetCurrentProject(&again);
                           const bool read = LoadFromBytes(again, saved);
                           // A failed read skips the outline and is reported as not the same.
                           const bool same = read && OutlineVertices(again) == vertices;
                           // The factor compares with the old file: 1.0 means the saved file is as
                           // large as the one first opened. Load messages are printed only when
                           // the outline matches.
                           std::fprintf(stderr, "  %s: saved %lld bytes (x%.1f) in %lld ms, opened in %lld ms: %s\n",
                                        form == 0 ? "kwrk" : "kwrk2", qlonglong(saved.size()),
                                        double(saved.size()) / double(file.size()), qlonglong(saveMs),
                                        qlonglong(timer.elapsed()),
                                        !same                            ? "NOT the same outline"
                                        : again.loadMessages.isEmpty() ? "same outline, no message"
                                                                         : qPrintable(again.loadMessages.join(u' ')));
                           // Puts the kept document back before the reopened copy is destroyed at
                           // the end of this pass, and so that the next form is saved with its own
                           // document current.
                           SetCurrentProject(doc.get());
                       }
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // The document goes while the application and the preferences last.
    SetCurrentProject(nullptr);
    // At file scope the document would otherwise be destroyed after main has returned, when its
    // locals app and prefs are gone.
    doc.reset();
    SetAppPrefs(nullptr);
    return rc;
}
