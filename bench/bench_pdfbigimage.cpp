// Importing a PDF page of one stroked rectangle and one n x n grey image,
// Flate-compressed (8,000 x 8,000 make a file of about 63 KB, 16,000 x
// 16,000 one of about 250 KB). An image past the pixel count the image
// reader allows is left out with a warning; the rectangle stays. What came
// in and the warnings go to standard error. The image reader's allocation
// limit is the program's own, as at its start.

#include "AiBenchSupport.h"
#include "BenchSupport.h"

#include "app/shell/RunApplication.h"
#include "CoreGui/document/ShapeList.h"

#include <QGuiApplication>
#include <QImageReader>

#include <zlib.h>

#include <cstdlib>

namespace
{
QByteArray file;
AppPrefs prefs;

// Zlib data of `total` bytes of one value, made from one compressed chunk
// repeated: each chunk is flushed in full, so it does not refer to the one
// before it and compresses to the same bytes.
QByteArray ConstantZlib(qint64 total, char value)
{
    constexpr qint64 chunk = 1 << 20;
    const QByteArray plain(chunk, value);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    QByteArray packed(chunk, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(chunk);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    if (deflate(&z, Z_FULL_FLUSH) != Z_OK || z.avail_in != 0)
        std::abort();
    packed.truncate(packed.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    // The last, shorter chunk the same way.
    const qint64 rest = total % chunk;
    QByteArray tail;
    if (rest > 0)
    {
        z_stream t{};
        deflateInit2(&t, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        tail.resize(chunk);
        t.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
        t.avail_in = uInt(rest);
        t.next_out = reinterpret_cast<Bytef*>(tail.data());
        t.avail_out = uInt(tail.size());
        deflate(&t, Z_FULL_FLUSH);
        tail.truncate(tail.size() - qsizetype(t.avail_out));
        deflateEnd(&t);
    }
    QByteArray out("\x78\xda", 2);
    uLong adler = adler32(0L, Z_NULL, 0);
    const uLong chunkAdler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(plain.constData()),
                                     uInt(chunk));
    for (qint64 i = 0; i < total / chunk; ++i)
    {
        out += packed;
        adler = adler32_combine(adler, chunkAdler, z_off_t(chunk));
    }
    if (rest > 0)
    {
        out += tail;
        adler = adler32_combine(
            adler,
            adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(plain.constData()), uInt(rest)),
            z_off_t(rest));
    }
    out += QByteArray("\x03\x00", 2); // the final, empty block
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((adler >> shift) & 0xff);
    return out;
}

QByteArray Page(long side)
{
    const QByteArray content = "0 0 1 RG 10 10 200 100 re S\nq 400 0 0 400 50 150 cm /Im1 Do Q\n";
    const QByteArray image = ConstantZlib(qint64(side) * side, char(128));
    const QByteArray n = QByteArray::number(qlonglong(side));
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
           " /Resources << /XObject << /Im1 5 0 R >> >> >>\nendobj\n"
           "4 0 obj\n<< /Length " +
           QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream\nendobj\n"
           "5 0 obj\n<< /Type /XObject /Subtype /Image /Width " +
           n + " /Height " + n + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
           QByteArray::number(image.size()) + " >>\nstream\n" + image +
           "\nendstream\nendobj\ntrailer\n<< /Size 6 /Root 1 0 R >>\n%%EOF\n";
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SetImageAllocationLimit();
    InitLayerTables();
    SetAppPrefs(&prefs);
    BenchSpec bench{"bench_pdfbigimage",
                    "import a PDF page of a rectangle and one n x n grey Flate image",
                    {1000, 2000, 4000, 8000, 16000, 32000, 64000},
                    [](long n) { file = Page(n); },
                    [](long)
                    {
                        AITranslator reader;
                        std::unique_ptr<Shape> result(reader.Import(file.constData(), file.size()));
                        QList<Shape*> leaves;
                        if (result)
                            AppendShapesUngrouped(leaves, {result.get()});
                        qsizetype bitmaps = 0;
                        for (const Shape* s : std::as_const(leaves))
                            bitmaps += s->GetType() == ShapeType_Bitmap ? 1 : 0;
                        std::fprintf(stderr, "%lld byte file (allocation limit %d MB): %lld shapes, %lld images; %s\n",
                                     qlonglong(file.size()), QImageReader::allocationLimit(),
                                     qlonglong(leaves.size()), qlonglong(bitmaps),
                                     qPrintable(reader.warnings.join(QStringLiteral(" | "))));
                        // The rectangle comes in whatever happens to the image.
                        if (leaves.size() - bitmaps != 1)
                            std::abort();
                    }};
    const int rc = BenchMain(argc, argv, bench);
    SetAppPrefs(nullptr);
    FreeLayerTables();
    return rc;
}
