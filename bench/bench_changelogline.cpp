// The update dialog showing a change log whose one entry is a line of n
// backslashes (the download allows 8 MiB): handing the text to the dialog,
// its layout and one paint of the window.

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
    BenchSpec bench{"bench_changelogline",
                    "show a change log of one line of n backslashes",
                    {2000, 4000, 8000, 16000},
                    [&](long n)
                    {
                        text = "# Release 2.0.4\n\n" + QByteArray(n, '\\') + '\n';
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
                        std::fprintf(stderr, "%lld bytes, %d characters shown\n", qlonglong(text.size()),
                                     log->document()->characterCount());
                    }};
    const int rc = BenchMain(argc, argv, bench);
    dialog.reset();
    return rc;
}
