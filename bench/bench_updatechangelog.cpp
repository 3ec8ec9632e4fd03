// The update dialog showing a downloaded change log of one release with n
// list items (1,200 items make about 40 KB; the download allows 8 MiB):
// handing the text to the dialog, its layout and one paint of the window.
// bench_updatechangelog_cr ends the lines with carriage returns alone.

#include "BenchSupport.h"

#include "app/shell/CheckForUpdatesDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBrowser>

namespace
{
QByteArray text;
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto dialog = std::make_unique<CheckForUpdatesDialog>();
#ifdef KW_BENCH_RETURNS
    const char* name = "bench_updatechangelog_cr";
    const char* what = "show a change log of one release of n items, lines ended by carriage returns";
#else
    const char* name = "bench_updatechangelog";
    const char* what = "show a change log of one release of n items";
#endif
    BenchSpec bench{name,
                    what,
                    {100, 1200, 1600, 10000, 200000},
                    [&](long n)
                    {
                        text = "# Release 2.0.4\n\n";
                        for (long i = 0; i < n; ++i)
                            text += "- Change " + QByteArray::number(qlonglong(i)) + " of this release\n";
#ifdef KW_BENCH_RETURNS
                        text.replace('\n', '\r');
#endif
                        dialog->show();
                        QCoreApplication::processEvents();
                    },
                    [&](long)
                    {
                        dialog->ShowChangeLog(text, QStringLiteral("https://notes.test/d/CHANGELOG"));
                        auto* log = dialog->findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"));
                        log->document()->documentLayout()->documentSize();
                        QCoreApplication::processEvents();
                        dialog->grab();
                        std::fprintf(stderr, "%lld bytes, %d blocks shown\n", qlonglong(text.size()),
                                     log->document()->blockCount());
                    }};
    const int rc = BenchMain(argc, argv, bench);
    dialog.reset();
    return rc;
}
