// One refill of the library choice box over 20 remembered libraries of n
// entries each: every file is read in full to learn its display name.

#include "BenchSupport.h"
#include "LibraryBench.h"

#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace
{
// Holds the library files for as long as the panel may read them; the directory is removed with
// the object.
std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<AppPrefs> prefs;
std::unique_ptr<CutLibraryWidget> panel;
} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plug-in while QApplication is constructed, so this has to come first.
    // With it the bench needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSpec spec{"bench_librarychoices",
                   "UpdateLibraryChoices, 20 libraries of n entries",
                   {25, 250, 2500},
                   [](long n)
                   {
                       dir = std::make_unique<QTemporaryDir>();
                       prefs = std::make_unique<AppPrefs>();
                       // The panel is built below, after the preferences are set and their list of
                       // 20 paths is complete.
                       SetAppPrefs(prefs.get());
                       for (int k = 0; k < 20; ++k)
                       {
                           CutLibrary library;
                           library.displayName = QStringLiteral("Library %1").arg(k);
                           FillLibrary(library, n);
                           const QString path = dir->filePath(QStringLiteral("lib%1.ckw").arg(k));
                           // A file that was not written would leave less to read and make the
                           // refill look faster, so the run stops.
                           if (!library.Save(path))
                               std::abort();
                           prefs->MaterialLibraries.append(path);
                       }
                       panel = std::make_unique<CutLibraryWidget>();
                   },
                   [](long)
                   {
                       panel->UpdateLibraryChoices();
                       // The 20 libraries and one further entry. A refill that added to the old
                       // entries instead of replacing them would exceed 21 and abort.
                       if (panel->cmbLibraryChoice->count() != 21)
                           std::abort();
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // Destroyed while the application and the preferences still exist, as a widget must not
    // outlive QApplication.
    panel.reset();
    SetAppPrefs(nullptr);
    return rc;
}
