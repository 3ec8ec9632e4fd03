// A PDF whose Flate content is one line of n times "0 0 m 1 1 l ": n paths
// begun and never painted (1,600,000 make the 18 MiB of a 38 KB file,
// 2,600,000 the 30 MiB of a 61 KB one). Past the paths one import may build,
// the import stops and yields nothing; the paths built and the outcome go to
// standard error. The peak memory stays far below the 512 MB the paths of
// one import may hold.

#include "AiBenchSupport.h"
#include "BenchSupport.h"

#include "CoreGui/foundation/MessageBoxes.h"

#include <QGuiApplication>

namespace
{
QByteArray file;
AppPrefs prefs;

// Counts the boxes and answers each at once.
class QuietBoxes : public MessageBoxSink
{
public:
    bool Message(const QString&, const QString&, AlertPicture, bool, bool, QWidget*) override
    {
        ++boxes;
        return true;
    }
    bool Action(const QString&, const QString&, const QString&, AlertPicture, bool, QWidget*) override
    {
        ++boxes;
        return true;
    }
    int Choice(const QString&, const QString&, const QString&, const QString&, const QString&, int, AlertPicture,
               QWidget*) override
    {
        ++boxes;
        return 0;
    }
    int boxes = 0;
};
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    InitLayerTables();
    SetAppPrefs(&prefs);
    QuietBoxes boxes;
    SetMessageBoxSink(&boxes);
    BenchSpec bench{"bench_pdfpathflood",
                    "import a PDF of n unpainted paths on one line",
                    {100000, 1600000, 2600000},
                    [](long n)
                    {
                        const QByteArray compressed = qCompress(QByteArray("0 0 m 1 1 l ").repeated(n), 9).mid(4);
                        file = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                               "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                               "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\n"
                               "endobj\n4 0 obj\n<< /Filter /FlateDecode /Length " +
                               QByteArray::number(compressed.size()) + " >>\nstream\n" + compressed +
                               "\nendstream\nendobj\ntrailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n";
                    },
                    [&boxes](long)
                    {
                        AITranslator reader;
                        std::unique_ptr<Shape> result(reader.Import(file.constData(), file.size()));
                        std::fprintf(stderr, "%lld byte file: %lld paths built, %s, %d box(es)\n",
                                     qlonglong(file.size()), qlonglong(reader.buildBudget->pathsBuilt),
                                     result ? "a result" : "no result", boxes.boxes);
                    }};
    const int rc = BenchMain(argc, argv, bench);
    SetMessageBoxSink(nullptr);
    SetAppPrefs(nullptr);
    FreeLayerTables();
    return rc;
}
