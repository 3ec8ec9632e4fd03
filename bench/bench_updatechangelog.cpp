// The update dialog showing a downloaded change log of one release with n
// list items (1,200 items make about 40 KB; the download allows 8 MiB):
// handing the text to the dialog, its layout and one paint of the window.
// bench_updatechangelog_cr ends the lines with carriage returns alone;
// bench_changelogline gives the release one line of n backslashes instead;
// bench_changelognuls one line that names an image with n NUL bytes in its
// text, "![im" + NULs + "g](file:///etc/passwd)".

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
#if defined(KW_BENCH_RETURNS)
    const char* name = "bench_updatechangelog_cr";
    const char* what = "show a change log of one release of n items, lines ended by carriage returns";
    const QList<long> sizes{100, 1200, 1600, 10000, 200000};
#elif defined(KW_BENCH_NULS)
    const char* name = "bench_changelognuls";
    const char* what = "show a change log of one image line with n NUL bytes";
    const QList<long> sizes{100, 200, 400, 800, 1600, 3200};
#elif defined(KW_BENCH_ONE_LINE)
    const char* name = "bench_changelogline";
    const char* what = "show a change log of one line of n backslashes";
    const QList<long> sizes{2000, 4000, 8000, 16000};
#else
    const char* name = "bench_updatechangelog";
    const char* what = "show a change log of one release of n items";
    const QList<long> sizes{100, 1200, 1600, 10000, 200000};
#endif
    BenchSpec bench{name, what, sizes,
                    [&](long n)
                    {
                        text = "# Release 2.0.4\n\n";
#if defined(KW_BENCH_ONE_LINE)
                        text += QByteArray(n, '\\') + '\n';
#elif defined(KW_BENCH_NULS)
                        text += "![im" + QByteArray(n, '\0') + "g](file:///etc/passwd)\n";
#else
                        for (long i = 0; i < n; ++i)
                            text += "- Change " + QByteArray::number(qlonglong(i)) + " of this release\n";
#endif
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
                        std::fprintf(stderr, "%lld bytes, %d blocks and %d characters shown\n",
                                     qlonglong(text.size()), log->document()->blockCount(),
                                     log->document()->characterCount());
                    }};
    const int rc = BenchMain(argc, argv, bench);
    dialog.reset();
    return rc;
}
