// PDF files no one here wrote by hand: a Python script writes a drawing of
// lines, curves and rectangles, qpdf rewrites it in four forms (QDF, object
// streams, compressed streams, linearized), every form imports to the same
// shapes, and the shapes' bounds agree with the ink pdftoppm renders.

#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/Python.h"
#include "support/TestSupport.h"
#include "support/WindowTesting.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Writes a one-page PDF to standard output. The raw string leaves \n to Python. Each object's
// offset is noted just before the object is appended, and the length is taken from the finished
// content, so the cross-reference table is exact; qpdf reports a damaged table through its exit
// code, which the test requires to be 0. Anyone who changes the drawing must also change the path
// count in the test.
const char* DrawingScript = R"(
import sys
ops = ["0.5 w", "0 0 1 RG"]
for i in range(12):
    x = 60 + 30 * i
    ops += ["%d 100 m" % x, "%d %d l" % (x + 20, 160 + 7 * i), "S"]
for i in range(5):
    ops += ["%d 300 %d 40 re" % (80 + 70 * i, 25 + 5 * i), "S"]
ops += ["1 0 0 rg", "100 420 200 80 re", "f"]
for i in range(6):
    x = 120 + 40 * i
    ops += ["%d 440 m" % x, "%d 480 %d 480 %d 440 c" % (x + 5, x + 25, x + 30), "S"]
ops += ["q", "1 0 0 1 300 550 cm", "0 0 m", "150 0 l", "150 90 l", "h", "S", "Q"]
content = ("\n".join(ops) + "\n").encode()
objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream"]
out = bytearray(b"%PDF-1.4\n")
offsets = []
for n, body in enumerate(objs, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for o in offsets:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
sys.stdout.buffer.write(bytes(out))
)";

// A file that cannot be opened gives an empty array, the same as an empty file. The check for
// %PDF- after the call catches both.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestPdfRealFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    // Works in two stages. The four rewritten files must give the same tree as one another, which
    // tests the reading of different file structures. The bounds of the first tree are then held
    // against a rendering of the source, which tests position and scale independently of this
    // importer.
    void qpdfFormsAndInk()
    {
        QByteArray original;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(DrawingScript), QByteArray(), original, error),
                 qPrintable(error));
        // The directory and the files in it are removed when the test function ends, also when a
        // check returns early.
        QTemporaryDir dir;
        const QString source = WriteTestFile(dir, QStringLiteral("drawing.pdf"), original);

        // The first option of each form names the output file and appears in the failure message,
        // so it has to be the one that tells the forms apart.
        const QList<QStringList> forms = {
            {QStringLiteral("--qdf")},
            {QStringLiteral("--object-streams=generate")},
            {QStringLiteral("--compress-streams=y")},
            {QStringLiteral("--linearize")},
        };
        QStringList trees;
        QList<Rect2> bounds;
        for (const QStringList& options : forms)
        {
            // Drops the two dashes and whatever follows the equals sign: --object-streams=generate
            // gives object-streams.pdf.
            const QString target =
                dir.filePath(options.first().mid(2).section(u'=', 0, 0) + QStringLiteral(".pdf"));
            QByteArray output;
            // Starting at -1 keeps a tool that did not set a code from passing as a success.
            int code = -1;
            QVERIFY2(RunTool(QStringLiteral("qpdf"), options + QStringList{source, target}, output, 60000,
                             &code) &&
                         code == 0,
                     output.constData());
            const QByteArray file = ReadAll(target);
            QVERIFY(file.startsWith("%PDF-"));
            // Makes sure that qpdf really produced the feature. Without this and the next check, a
            // file written in the plain form would pass without testing object streams or
            // compression.
            if (options.first() == u"--object-streams=generate")
                QVERIFY(file.contains("/ObjStm"));
            if (options.first() == u"--compress-streams=y")
                QVERIFY(file.contains("/FlateDecode"));
            std::unique_ptr<Shape> page = ImportBytes(file);
            QVERIFY2(page, qPrintable(options.first()));
            trees << DescribeTree(page.get());
            bounds << page->GetBounds();
        }
        // The trees are compared as text against the first form only, which is enough to make all
        // four equal.
        for (qsizetype i = 1; i < trees.size(); ++i)
            QCOMPARE(trees.at(i), trees.first());
        // The counts follow the script: 12 lines, 5 rectangles, the filled rectangle, 6 curves and
        // the triangle, 25 paths. The imported tree is a temporary that dies with this statement,
        // so only the count is taken from it.
        QCOMPARE(PathsOf(ImportBytes(original).get()).size(), 12 + 5 + 1 + 6 + 1);

        // The ink pdftoppm draws at 72 dots per inch: one pixel per point,
        // rows from the top of the 792-point page.
        QByteArray output;
        int code = -1;
        // The source drawing is rendered, not a qpdf output. With -singlefile the name gets no
        // page number, and -gray makes it a PGM, hence ink.pgm below.
        QVERIFY2(RunTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                          QStringLiteral("-singlefile"), source, dir.filePath(QStringLiteral("ink"))},
                         output, 60000, &code) &&
                     code == 0,
                 output.constData());
        const QImage ink(dir.filePath(QStringLiteral("ink.pgm")));
        // An image that failed to load has a different size, so this also catches a missing file.
        QCOMPARE(ink.size(), QSize(612, 792));
        // The limits start inside out, so the first dark pixel sets all four. A blank page leaves
        // right and bottom at -1 and fails the comparison below.
        int left = ink.width(), right = -1, top = ink.height(), bottom = -1;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x)
                if (qGray(ink.pixel(x, y)) < 250)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // Shape bounds are in millimetres with y pointing up, and 25.4 mm are 72 points. Since the
        // image has one pixel per point, multiplying by this gives pixel columns directly.
        constexpr double pointsPerMm = 72.0 / 25.4;
        const Rect2& b = bounds.first();
        const double x0 = b.x * pointsPerMm, x1 = b.Right() * pointsPerMm;
        // Turns upward page coordinates into rows counted from the top. The triangle's tip at y =
        // 640 belongs at row 152, and the feet of the lines at y = 100 at row 692.
        const double y0 = 792.0 - b.Top() * pointsPerMm, y1 = 792.0 - b.y * pointsPerMm;
        const QString report = QStringLiteral("ink %1..%2 x %3..%4, shapes %5..%6 x %7..%8")
                                   .arg(left)
                                   .arg(right + 1)
                                   .arg(top)
                                   .arg(bottom + 1)
                                   .arg(x0)
                                   .arg(x1)
                                   .arg(y0)
                                   .arg(y1);
        // Within one pixel, up to the float rounding of millimetres.
        constexpr double pixel = 1.001;
        // Pixel n covers the space from n to n + 1, so the far edge of the ink is right + 1. By
        // its coordinates the drawing spans x 60 to 450; the half-point pen reaches slightly
        // beyond that, which the tolerance has to absorb.
        QVERIFY2(std::abs(left - x0) <= pixel && std::abs(right + 1 - x1) <= pixel, qPrintable(report));
        QVERIFY2(std::abs(top - y0) <= pixel && std::abs(bottom + 1 - y1) <= pixel, qPrintable(report));
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestPdfRealFiles)
#include "tst_pdfrealfiles.moc"
