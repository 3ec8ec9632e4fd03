// PDF and Illustrator images: samples to grey, rows and predictors, the
// limits on what image data may claim, CCITT data through the built TIFF
// (checked against ImageMagick's Group 4 coding), soft masks, XObjects and
// Illustrator rasters.

#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/Python.h"

#include <QBuffer>
#include <QImageReader>
#include <QScopeGuard>
#include <QtTest>

namespace
{
// Fields not passed here keep the defaults of ImageInfo, so tests that need a filter, a palette or
// CCITT settings fill them in afterwards. Predictor 0 means rows without a predictor's extra byte.
ImageInfo Info(int w, int h, int bits, const QByteArray& space, int predictor = 0)
{
    ImageInfo info;
    info.width = w;
    info.height = h;
    info.bitsPerComponent = bits;
    info.colorSpace = space;
    info.predictor = predictor;
    return info;
}

// Walks row by row from the top left. A null image has no rows and gives an empty list, which
// decode() uses as the sign of refusal. For a pixel with equal red, green and blue, qGray returns
// that same value, so greys made by the decoder come back unchanged.
QList<int> Greys(const QImage& image)
{
    QList<int> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out << qGray(image.pixel(x, y));
    return out;
}

// Writes the lowest byte first: 122 in 4 bytes becomes 7A 00 00 00. The value is 32 bits wide, so
// `bytes` may be at most 4; a larger count would shift by the full width or more, which C++ leaves
// undefined.
void PutLE(QByteArray& out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
} // namespace

// Tests feed the reader at three depths: static helpers such as PngPredict, DecodeImage with a
// hand-filled ImageInfo, and whole documents whose shape tree is compared as text. In those texts
// B is a bitmap with its size in pixels, P a path and G a group. A path drawn after the image
// shows that reading went on at the right byte.
class TestPdfImages : public QObject
{
    Q_OBJECT

private slots:
    // The layer tables live for the whole run, as the import tests look up cut settings in them.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    // Checked in cleanup rather than at the end of the run, so a failure is reported against the
    // test that has just finished.
    void cleanup() { QVERIFY(scope.Finish()); }

    // The expected values tell these formulas from Qt's: qGray would give 87 for pure red and 39
    // for pure blue. CMYK counts ink, so its scale is reversed: no ink is 255 and full black is 0.
    void greyFormulas()
    {
        const uchar red[3] = {255, 0, 0};
        const uchar blue[3] = {0, 0, 255};
        QCOMPARE(RgbToGray(red), 76);
        QCOMPARE(RgbToGray(blue), 28);
        const uchar white[4] = {0, 0, 0, 0};
        const uchar black[4] = {0, 0, 0, 255};
        QCOMPARE(CmykToGray(white), 255);
        QCOMPARE(CmykToGray(black), 0);
    }

    // Arguments are the row's filter tag, the raw byte, then the left, upper and upper-left
    // neighbours. In the first case the estimate is 10 + 20 - 10 = 20, which equals the upper
    // byte, so 20 is added to the raw 0.
    void paeth()
    {
        // The PNG standard's predictor: nearest of left, up, up-left, ties in that order.
        QCOMPARE(int(PngPredict(4, 0, 10, 20, 10)), 20);
        QCOMPARE(int(PngPredict(4, 0, 20, 10, 10)), 20);
        QCOMPARE(int(PngPredict(4, 0, 10, 10, 10)), 10);
        // The estimate may be negative: 100 + 50 - 200 = -50 lies 150 from left, 100 from up and
        // 250 from up-left. Up wins, and 50 + 1 = 51. Clamping or wrapping the estimate to a byte
        // first could pick another neighbour.
        QCOMPARE(int(PngPredict(4, 1, 100, 50, 200)), 51);
        // The average needs more than 8 bits for its sum: (255 + 255) / 2 = 255, and adding the
        // raw 1 wraps to 0. A sum cut to a byte would end at 128.
        QCOMPARE(int(PngPredict(3, 1, 255, 255, 0)), 0);
        // The result wraps modulo 256: 200 + 100 = 300 gives 44.
        QCOMPARE(int(PngPredict(1, 200, 100, 0, 0)), 44);
        // A tag outside the known filters leaves the raw byte as it is.
        QCOMPARE(int(PngPredict(9, 7, 1, 2, 3)), 7);
    }

    // Each row gives the image's claims, its raw samples and the greys wanted; an empty list means
    // that DecodeImage must return a null image. The refused rows past the size limits carry
    // enough data for their claims, so the limit itself is what refuses them.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("predictor");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("greys");
        QTest::newRow("rgb") << QByteArray("DeviceRGB") << 2 << 1 << 8 << 0
                             << QByteArray("\xFF\0\0\0\0\xFF", 6) << QList<int>{76, 28};
        // Two RGB pixels need 6 bytes. With 5 the whole image is refused; the first, complete
        // pixel is not kept.
        QTest::newRow("rgb one byte short")
            << QByteArray("DeviceRGB") << 2 << 1 << 8 << 0 << QByteArray("\xFF\0\0\0\0", 5) << QList<int>{};
        QTest::newRow("cmyk") << QByteArray("DeviceCMYK") << 2 << 1 << 8 << 0
                              << QByteArray("\0\0\0\0\0\0\0\xFF", 8) << QList<int>{255, 0};
        // Without a predictor, 8-bit grey rows start at multiples of four bytes: a width of 3
        // takes 4, and the fourth byte never becomes a pixel.
        QTest::newRow("grey rows padded to four")
            << QByteArray("DeviceGray") << 3 << 2 << 8 << 0
            << QByteArray("\x01\x02\x03\x00\x04\x05\x06\x00", 8) << QList<int>{1, 2, 3, 4, 5, 6};
        // With a predictor from 10 up, a filter tag leads each row and there is no padding to
        // four: 1 + 2 bytes a row. The second row's tag 2 adds the row above, so 01 01 becomes 16
        // + 1 = 17 and 32 + 1 = 33.
        QTest::newRow("grey with up predictor")
            << QByteArray("DeviceGray") << 2 << 2 << 8 << 12 << QByteArray("\x00\x10\x20\x02\x01\x01", 6)
            << QList<int>{16, 32, 17, 33};
        // Here the extra byte is at the end of the row and has no meaning: rows are 05 06 (07) and
        // 08 09 (0A), with the bracketed bytes dropped. This differs from the leading tag of the
        // predictors from 10 up.
        QTest::newRow("grey row byte skipped below predictor 10")
            << QByteArray("DeviceGray") << 2 << 2 << 8 << 2 << QByteArray("\x05\x06\x07\x08\x09\x0A", 6)
            << QList<int>{5, 6, 8, 9};
        // The left neighbour is three bytes back, one whole pixel: 100,0,0 and then 1,0,0 gives
        // 101,0,0, and both are grey 30. Taking the byte just before would spread the 100 into
        // green and blue.
        QTest::newRow("rgb with sub predictor")
            << QByteArray("DeviceRGB") << 2 << 1 << 8 << 11 << QByteArray("\x01\x64\x00\x00\x01\x00\x00", 7)
            << QList<int>{30, 30};
        // Bits are read from the high end and each row starts on a new byte. A0 is 1010 0000, so
        // the row is 1 0 1; 5F is 0101 1111, so it is 0 1 0. The five low bits are ignored, even
        // when set. No colour space is needed at one bit.
        QTest::newRow("one bit, three wide") << QByteArray() << 3 << 2 << 1 << 0 << QByteArray("\xA0\x5F", 2)
                                             << QList<int>{255, 0, 255, 0, 255, 0};
        // The two bytes would be enough for one such sample; the depth is what is refused.
        QTest::newRow("sixteen bits")
            << QByteArray("DeviceGray") << 1 << 1 << 16 << 0 << QByteArray(2, 'x') << QList<int>{};
        QTest::newRow("unknown space")
            << QByteArray("Lab") << 1 << 1 << 8 << 0 << QByteArray(3, 'x') << QList<int>{};
        // One more than the largest side allowed, 65535, with all its bytes present.
        QTest::newRow("side above 65535")
            << QByteArray("DeviceGray") << 65536 << 1 << 8 << 0 << QByteArray(65536, 'x') << QList<int>{};
        // Both sides are allowed, but 20,000 x 20,000 is 400,000,000 pixels against 268,435,456.
        // At 2,500 bytes a row the data is complete, so only the pixel count is at fault.
        QTest::newRow("more than 2^28 pixels")
            << QByteArray() << 20000 << 20000 << 1 << 0 << QByteArray(50000000, '\0') << QList<int>{};
        // Sizes come straight from the document and may be negative, so they have to be checked
        // before row lengths are worked out from them.
        QTest::newRow("negative size")
            << QByteArray() << -8 << 2 << 1 << 0 << QByteArray(8, '\0') << QList<int>{};
    }
    void decode()
    {
        QFETCH(QByteArray, space);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(int, predictor);
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, greys);
        AITranslator reader;
        const QImage image = reader.DecodeImage(Info(width, height, bits, space, predictor), data);
        QCOMPARE(Greys(image), greys);
        QCOMPARE(image.isNull(), greys.isEmpty());
    }

    // A DCTDecode image is a complete JPEG, decoded as such and kept in colour, unlike raw
    // samples, which become grey.
    void jpegKeepsItsColours()
    {
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 40));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG", 95));
        ImageInfo info = Info(4, 2, 8, "DeviceRGB");
        info.filter = "DCTDecode";
        AITranslator reader;
        const QImage image = reader.DecodeImage(info, jpeg);
        QCOMPARE(image.size(), QSize(4, 2));
        QVERIFY(!image.allGray());
        // JPEG is lossy, so the bounds are wide around the red of 200 and the green of 30.
        QVERIFY(qRed(image.pixel(1, 1)) > 150 && qGreen(image.pixel(1, 1)) < 80);
        // Twenty bytes end within the JPEG's headers, before any picture data; the result is a
        // null image, not a blank one.
        QVERIFY(reader.DecodeImage(info, jpeg.left(20)).isNull());
    }

    // The samples hold zero bytes, so their length is given explicitly. The line drawn after EI
    // must show up in the tree: reading has to go past the binary data and its end marker to the
    // next operator.
    void inlineImage()
    {
        const QByteArray content = QByteArray("BI\n/W 2 /H 1 /BPC 8 /CS /RGB\nID ") +
                                   QByteArray("\xFF\x00\x00\x00\x00\xFF", 6) + "\nEI\n0 0 m 72 0 l S\n";
        std::unique_ptr<Shape> result = ImportBytes(OnePagePdf(content));
        QCOMPARE(DescribeTree(result.get(), nullptr, false), QStringLiteral("G[B2x1 P2/1o]"));
        // The casts are unchecked. They hold because QCOMPARE leaves the test when the tree above
        // does not start with a bitmap inside a group.
        auto* bitmap = static_cast<BitmapShape*>(static_cast<GroupShape*>(result.get())->FirstChild());
        QCOMPARE(Greys(*bitmap->GetSourceImage()), (QList<int>{76, 28}));
    }

    // The palette has two RGB entries, white and red. Index 5 would start at byte 15 of 6; it must
    // give black instead of reading beyond the palette, and the rest of the image is kept.
    void indexedPastThePalette()
    {
        const QByteArray file = "%PDF-1.4\n5 0 obj\n" +
                                PdfStream(QByteArray(), QByteArray("\xFF\xFF\xFF\xFF\0\0", 6)) +
                                "\nendobj\ntrailer << >>\n";
        AITranslator reader;
        reader.SetInput(file.constData(), file.size());
        QByteArray header;
        // The header line is read off first, then LoadObjects collects the numbered objects;
        // ResolveObject can find object 5 only after that. `file` must outlive the reading, since
        // the reader was given a pointer to its bytes.
        reader.ReadLine(header);
        reader.LoadObjects();
        ImageInfo info = Info(3, 1, 8, "Indexed");
        info.palette = static_cast<const PDFObject_Stream*>(reader.ResolveObject(5));
        info.paletteBase = "RGB";
        QVERIFY(info.palette);
        QCOMPARE(Greys(reader.DecodeImage(info, QByteArray("\x00\x01\x05", 3))), (QList<int>{255, 76, 0}));
    }

    // Object 3 refers to 9, and 9 to 8, both defined later in the file, so everything is loaded
    // before anything is resolved.
    void imageInfo()
    {
        const QByteArray file =
            "%PDF-1.4\n"
            "1 0 obj << /Width 2 /Height 2 /BitsPerComponent 8 >>\nendobj\n"
            "2 0 obj << /Width 2 /Height 2 /BitsPerComponent 1 >>\nendobj\n"
            "3 0 obj << /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace 9 0 R"
            " /Filter [/FlateDecode /DCTDecode] /DecodeParms [<< /Predictor 12 >>] >>\nendobj\n"
            "4 0 obj << /Width 9 0 R /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>\nendobj\n"
            "9 0 obj [/Indexed /DeviceCMYK 1 8 0 R]\nendobj\n"
            "8 0 obj << /Length 4 >>\nstream\nabcd\nendstream\nendobj\ntrailer << >>\n";
        AITranslator reader;
        reader.SetInput(file.constData(), file.size());
        QByteArray header;
        reader.ReadLine(header);
        reader.LoadObjects();
        // The cast is unchecked: the numbers passed must be those of dictionary objects.
        auto dict = [&](int n) { return static_cast<const PDFObject_Dictionary*>(reader.ResolveObject(n)); };
        ImageInfo info;
        QVERIFY2(!reader.ReadImageInfo(dict(1), QByteArray(4, 'x'), info), "8 bits need a colour space");
        // At one bit the colour space may be left out, unlike at 8 bits.
        QVERIFY(reader.ReadImageInfo(dict(2), QByteArray(1, 'x'), info));
        QVERIFY(reader.ReadImageInfo(dict(3), QByteArray(2, 'x'), info));
        // Of the two filters the image filter is the one reported; FlateDecode belongs to the
        // stream's own decoding. The predictor still comes from the parameters of the first
        // filter.
        QCOMPARE(info.filter, QByteArray("DCTDecode"));
        QCOMPARE(info.predictor, 12);
        QCOMPARE(info.colorSpace, QByteArray("Indexed"));
        // The base is stored without its "Device" prefix, the same short form that
        // indexedPastThePalette sets by hand.
        QCOMPARE(info.paletteBase, QByteArray("CMYK"));
        // Comparing pointers works because ResolveObject returns the same object for the same
        // number. The reader keeps it; ImageInfo only points to it.
        QCOMPARE(info.palette, static_cast<const PDFObject_Stream*>(reader.ResolveObject(8)));
        QVERIFY2(!reader.ReadImageInfo(dict(4), QByteArray(3, 'x'), info), "the width must be direct");
    }

    // The header is compared byte by byte. Its length is fixed: 8 bytes of file header, 2 for the
    // entry count, 9 x 12 for the entries and 4 for the end of the directory make 122, which is
    // also the strip offset written under tag 273.
    void ccittTiffHeader()
    {
        ImageInfo info = Info(40, 9, 1, QByteArray());
        info.ccittK = -1;
        const QByteArray data("\x11\x22\x33", 3);
        QByteArray expected("II", 2);
        PutLE(expected, 42, 2);
        PutLE(expected, 8, 4);
        PutLE(expected, 9, 2);
        // Each entry is tag, type and value, with the tags in ascending order as TIFF requires.
        // The 3 under tag 279 is the length of the data, and 278 repeats the height because there
        // is a single strip.
        const quint32 entries[9][3] = {{256, 4, 40},  {257, 4, 9}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0},
                                       {273, 4, 122}, {277, 3, 1}, {278, 4, 9}, {279, 4, 3}};
        for (const auto& e : entries)
        {
            PutLE(expected, e[0], 2);
            PutLE(expected, e[1], 2);
            PutLE(expected, 1, 4);
            // Type 3 values are two bytes wide, but the field has four. With the low byte first,
            // writing all four puts a short value in the right place and zeros after it.
            PutLE(expected, e[2], 4);
        }
        PutLE(expected, 0, 4);
        QCOMPARE(expected.size(), 122);
        expected += data;
        // Compared as hexadecimal text so that a failure shows readable bytes.
        QCOMPARE(AITranslator::BuildCcittTiff(info, data).toHex(' '), expected.toHex(' '));
        // K of 0 or more is Group 3; BlackIs1 turns the photometric value.
        info.ccittK = 0;
        info.blackIs1 = true;
        const QByteArray g3 = AITranslator::BuildCcittTiff(info, data);
        // Skips the 10 bytes before the entries, then whole entries of 12, then 8 to reach the
        // value: byte 54 is the compression in entry 3, and byte 66 the photometric value in entry
        // 4.
        QCOMPARE(quint8(g3.at(10 + 3 * 12 + 8)), quint8(3));
        QCOMPARE(quint8(g3.at(10 + 4 * 12 + 8)), quint8(1));
    }

    // An independent encoder checks the built header end to end: if K, the size or the black and
    // white sense were passed on wrongly, the pixels would differ from the pattern.
    void ccittFromImageMagick()
    {
        // A 16 x 8 pattern coded as Group 4 by ImageMagick; its strip and
        // photometric value come back, the pattern as rows of 0 and 1.
        const QByteArray out = [&]
        {
            QByteArray o;
            QString error;
            const bool ok = RunPython(QStringLiteral(R"(
import struct, subprocess, sys, tempfile
w, h = 16, 8
rows = [[1 if ((x // 2 + y) % 3 == 0 or x == y) else 0 for x in range(w)] for y in range(h)]
pbm = b"P4\n%d %d\n" % (w, h) + b"".join(bytes([int("".join(map(str, r[i:i+8])), 2) for i in range(0, w, 8)]) for r in rows)
d = tempfile.mkdtemp()
open(d + "/in.pbm", "wb").write(pbm)
subprocess.run(["convert", d + "/in.pbm", "-compress", "Group4", "-define", "tiff:rows-per-strip=8", d + "/out.tif"], check=True)
t = open(d + "/out.tif", "rb").read()
ifd = struct.unpack("<I", t[4:8])[0]
n = struct.unpack("<H", t[ifd:ifd+2])[0]
tags = {}
for i in range(n):
    tag, typ, cnt, val = struct.unpack("<HHII", t[ifd+2+12*i:ifd+14+12*i])
    if typ == 3: val &= 0xFFFF
    tags[tag] = val
assert tags[259] == 4 and tags.get(266, 1) == 1
sys.stdout.buffer.write(b"%d\n" % tags[262] + "".join("".join(map(str, r)) for r in rows).encode() + b"\n" + t[tags[273]:tags[273]+tags[279]])
)"),
                                      QByteArray(), o, error);
            // QVERIFY cannot be used here: on failure it returns without a value, and this lambda
            // returns a QByteArray.
            if (!ok)
                qFatal("%s", qPrintable(error));
            return o;
        }();
        // Only the first two newlines separate fields. The strip that follows is binary and may
        // hold newline bytes of its own, so the output must not be split at all of them.
        const qsizetype first = out.indexOf('\n');
        const qsizetype second = out.indexOf('\n', first + 1);
        const int photometric = out.left(first).toInt();
        const QByteArray pattern = out.mid(first + 1, second - first - 1);
        const QByteArray strip = out.mid(second + 1);
        QCOMPARE(pattern.size(), 16 * 8);
        ImageInfo info = Info(16, 8, 1, QByteArray());
        info.filter = "CCITTFaxDecode";
        info.ccittK = -1;
        // The strip's bits have the meaning its own TIFF gave them. BuildCcittTiff writes
        // photometric 1 for blackIs1, so this carries the value over unchanged.
        info.blackIs1 = photometric == 1;
        AITranslator reader;
        const QImage image = reader.DecodeImage(info, strip);
        QVERIFY2(!image.isNull(), "Qt's TIFF reader did not load the built file");
        QCOMPARE(image.size(), QSize(16, 8));
        QByteArray seen;
        // In the PBM source 1 is black, so dark pixels are written as 1. The first row should read
        // 1100001100001100.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                seen += qGray(image.pixel(x, y)) < 128 ? '1' : '0';
        QCOMPARE(seen, pattern);
    }

    // Im1 has a mask of its own size, Im2 a mask of 1 x 1 for an image of 2 x 1. Only the first
    // mask may reach the alpha channel.
    void softMaskAndPlacement()
    {
        const QByteArray page = OnePagePdf(
            "q 2 0 0 1 0 0 cm /Im1 Do Q", "/Resources << /XObject << /Im1 5 0 R /Im2 7 0 R >> >>",
            {{5,
              PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace "
                        "/DeviceGray /SMask 6 0 R",
                        QByteArray("\x0A\xC8", 2))},
             {6,
              PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace "
                        "/DeviceGray",
                        QByteArray("\x00\xFF", 2))},
             {7,
              PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace "
                        "/DeviceGray /SMask 8 0 R",
                        QByteArray("\x0A\xC8", 2))},
             {8,
              PdfStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace "
                        "/DeviceGray",
                        QByteArray("\x00", 1))}});
        std::unique_ptr<Shape> result = ImportBytes(page);
        QCOMPARE(DescribeTree(result.get()), QStringLiteral("G[B2x1]"));
        auto* bitmap = static_cast<BitmapShape*>(static_cast<GroupShape*>(result.get())->FirstChild());
        const QImage* image = bitmap->GetSourceImage();
        QVERIFY(image->hasAlphaChannel());
        // The mask's samples become alpha directly: 00 hides the left pixel and FF leaves the
        // right one opaque, with its grey C8 = 200 untouched.
        QCOMPARE(qAlpha(image->pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image->pixel(1, 0)), 255);
        QCOMPARE(qGray(image->pixel(1, 0)), 200);
        QCOMPARE(bitmap->layer, GetCutSetting(0, true));
        // The unit square through the matrix: 2 by 1 points at the origin.
        const Rect2& b = bitmap->GetBounds();
        // Bounds are in millimetres: 2 points are 2 / 72 x 25.4 = 0.71, and 1 point is 0.35.
        QCOMPARE(QStringList({AiNum(b.x), AiNum(b.y), AiNum(b.width), AiNum(b.height)}).join(u' '),
                 QStringLiteral("0 0 0.71 0.35"));

        // A mask of another size is ignored.
        QByteArray other = page;
        // Both names have the same length, so every byte offset in the file stays valid. The
        // resource entry for Im1 is not followed by " Do" and is left alone.
        other.replace("/Im1 Do", "/Im2 Do");
        std::unique_ptr<Shape> unmasked = ImportBytes(other);
        auto* plain = static_cast<BitmapShape*>(static_cast<GroupShape*>(unmasked.get())->FirstChild());
        QVERIFY(!plain->GetSourceImage()->hasAlphaChannel());
    }

    // Five bytes where six are needed: the image is left out, but the import goes on and the line
    // after it is still drawn.
    void shortImageGivesNoShape()
    {
        const QByteArray page = OnePagePdf(
            "/Im1 Do 0 0 m 72 0 l S", "/Resources << /XObject << /Im1 5 0 R >> >>",
            {{5, PdfStream("/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
                           QByteArray(5, 'x'))}});
        std::unique_ptr<Shape> result = ImportBytes(page);
        QCOMPARE(DescribeTree(result.get(), nullptr, false), QStringLiteral("G[P2/1o]"));
    }

    // Each data line starts with a percent sign and holds hexadecimal samples, here one line for
    // each row. The resolution set on the image, 1000 dots a metre, makes one pixel one
    // millimetre.
    void illustratorRaster()
    {
        const QByteArray ai =
            AiDocument("%AI5_BeginRaster\n[1 0 0 1 0 0] 0 0 2 2 2 2 8 1 0 0 0 XI\n%00FF\n%FF00\n"
                       "%%EndData\n%AI5_EndRaster\n0 0 m\n10 0 L\nS\n");
        std::unique_ptr<Shape> result = ImportBytes(ai);
        QCOMPARE(DescribeTree(result.get(), nullptr, false), QStringLiteral("G[B2x2 P2/1o]"));
        auto* bitmap = static_cast<BitmapShape*>(static_cast<GroupShape*>(result.get())->FirstChild());
        const QImage* image = bitmap->GetSourceImage();
        QCOMPARE(Greys(*image), (QList<int>{0, 255, 255, 0}));
        QCOMPARE(image->dotsPerMeterX(), 1000);
        QCOMPARE(image->dotsPerMeterY(), 1000);
        QCOMPARE(bitmap->layer, GetCutSetting(0, true));
    }

    // Each row gives an XI line and its data; `drawn` says whether a bitmap appears. A raster
    // without enough bytes is dropped whole.
    void illustratorRasterSizes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("drawn");
        // 2 x 1 RGB with one alpha channel: six colour bytes, two alpha bytes.
        QTest::newRow("rgb with alpha, enough") << QByteArray("1 0 0 1 0 0 0 0 2 1 2 1 8 3 1 0 0 XI")
                                                << QByteArray("%FF00000000FF\n%00FF\n") << true;
        QTest::newRow("rgb with alpha, plane short") << QByteArray("1 0 0 1 0 0 0 0 2 1 2 1 8 3 1 0 0 XI")
                                                     << QByteArray("%FF00000000FF\n%00\n") << false;
        // Four bits declared, samples read as bytes: four bytes are needed.
        QTest::newRow("four-bit grey read as bytes")
            << QByteArray("1 0 0 1 0 0 0 0 2 2 2 2 4 1 0 0 0 XI") << QByteArray("%00FF\n") << false;
        // Each row takes a byte of its own, so three pixels by two rows need two bytes, not one.
        QTest::newRow("one bit, three wide")
            << QByteArray("1 0 0 1 0 0 0 0 3 2 3 2 1 1 0 0 0 XI") << QByteArray("%A0\n%40\n") << true;
        QTest::newRow("huge raster") << QByteArray("1 0 0 1 0 0 0 0 9 9 100000 100000 8 7 0 0 0 XI")
                                     << QByteArray("%00\n") << false;
    }
    void illustratorRasterSizes()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, data);
        QFETCH(bool, drawn);
        std::unique_ptr<Shape> result =
            ImportBytes(AiDocument(line + '\n' + data + "%%EndData\n0 0 m\n10 0 L\nS\n"));
        // Only the start of the tree is compared, because bitmap sizes differ between rows; a
        // refused raster leaves the path first.
        QCOMPARE(DescribeTree(result.get(), nullptr, false).startsWith(QStringLiteral("G[B")), drawn);
        if (drawn && line.contains(" 8 3 1 0 0 XI"))
        {
            const QImage* image =
                static_cast<BitmapShape*>(static_cast<GroupShape*>(result.get())->FirstChild())
                    ->GetSourceImage();
            // The alpha bytes follow all the colour bytes as a separate plane: 00 belongs to the
            // red pixel and FF to the blue one, whose grey is 28.
            QCOMPARE(qAlpha(image->pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image->pixel(1, 0)), 255);
            QCOMPARE(qGray(image->pixel(1, 0)), 28);
        }
    }

    // The last number before XI is 1 here, and the samples are plain bytes. No line break
    // separates them from the end marker, so the 2 x 1 size has to tell where they stop; then the
    // marker's line is passed over.
    void rawRasterMovesPastTheMarker()
    {
        const QByteArray ai =
            AiDocument("1 0 0 1 0 0 0 0 2 1 2 1 8 1 0 0 1 XI\n\x10\x20%%EndData\n0 0 m\n10 0 L\nS\n");
        std::unique_ptr<Shape> result = ImportBytes(ai);
        QCOMPARE(DescribeTree(result.get(), nullptr, false), QStringLiteral("G[B2x1 P2/1o]"));
        auto* bitmap = static_cast<BitmapShape*>(static_cast<GroupShape*>(result.get())->FirstChild());
        QCOMPARE(Greys(*bitmap->GetSourceImage()), (QList<int>{16, 32}));
    }

    void imagesShareTheLimit()
    {
        // One 100 x 100 grey picture fits a limit of 12,000 bytes; the other
        // 999 uses of it are not decoded at all.
        QByteArray content;
        // Every draw names the same object. The first leaves 2,000 of the 12,000 bytes, too few
        // for another 10,000.
        for (int i = 0; i < 1000; ++i)
            content += "/Im0 Do\n";
        const QByteArray page = OnePagePdf(
            content, "/Resources << /XObject << /Im0 5 0 R >> >>",
            {{5,
              PdfStream("/Subtype /Image /Width 100 /Height 100 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        QByteArray(10000, '\x40'))}});
        AITranslator reader;
        reader.budget = std::make_shared<DecodeBudget>(12000);
        std::unique_ptr<Shape> result = ImportWith(reader, page);
        // Running out of budget on images does not fail the import; the first bitmap remains as
        // the only child.
        QVERIFY(result);
        QCOMPARE(static_cast<GroupShape*>(result.get())->ChildCount(), 1);
    }

    // The pixels an image may have are those the image reader allows a
    // picture of the other roads (an SVG's embedded PNG): under a limit of
    // 1 MB, 512 x 512 pixels pass and 512 x 513 do not, on both roads. The
    // page's rectangle stays; the warnings name the image and its size.
    void imagesPastThePixelLimitAreRefused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("kept");
        QTest::newRow("at the limit") << 512 << 512 << true;
        QTest::newRow("one row more") << 512 << 513 << false;
        // One pixel over the limit, and also longer than the largest side.
        QTest::newRow("long and thin") << 262145 << 1 << false;
        QTest::newRow("small") << 40 << 30 << true;
    }
    void imagesPastThePixelLimitAreRefused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, kept);
        const int previous = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1);
        // The limit belongs to the whole process, and a failed check returns early, so a guard
        // puts it back for the tests that follow.
        auto restore = qScopeGuard([previous] { QImageReader::setAllocationLimit(previous); });
        // 1 MB is 1,048,576 bytes; at four bytes a pixel that is 262,144 pixels, or 512 x 512.
        QCOMPARE(AITranslator::ImagePixelLimit(), 262144);

        // The other road: a PNG of that size through the image reader.
        {
            QImage picture(width, height, QImage::Format_Grayscale8);
            // 0 switches the limit off while the PNG is made; it is set to 1 again before the load
            // that is being tested.
            QImageReader::setAllocationLimit(0);
            QVERIFY(!picture.isNull());
            picture.fill(100);
            QByteArray png;
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
            QImageReader::setAllocationLimit(1);
            BitmapShape other;
            QCOMPARE(other.LoadFromData(png, true), kept);
        }

        const QByteArray page = OnePagePdf(
            "0 0 72 36 re S\nq 100 0 0 100 0 0 cm /Im1 Do Q", "/Resources << /XObject << /Im1 5 0 R >> >>",
            {{5, PdfStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height " +
                               QByteArray::number(height) + " /BitsPerComponent 8 /ColorSpace /DeviceGray",
                           QByteArray(qsizetype(width) * height, '\x40'))}});
        AITranslator reader;
        std::unique_ptr<Shape> result = ImportWith(reader, page);
        const QString tree = DescribeTree(result.get(), nullptr, false);
        QCOMPARE(tree, kept ? QStringLiteral("G[P4/4c B%1x%2]").arg(width).arg(height) : QStringLiteral("G[P4/4c]"));
        // The whole list is compared, so an accepted image must not cause any warning either.
        QCOMPARE(reader.warnings,
                 kept ? QStringList()
                      : QStringList{QStringLiteral("Image Im1 of %1 x %2 pixels was not imported: an image may have "
                                                   "at most 262144 pixels and sides of at most 65535")
                                        .arg(width)
                                        .arg(height)});
    }

    // A refused image's data is never inflated, and an image drawn again
    // and again is named once; an inline image and an Illustrator raster
    // past the limit are named as such.
    void refusedImagesAreNotDecoded()
    {
        // 40,000 x 40,000 claimed: 1.6 billion pixels, past any limit.
        const QByteArray flate = qCompress(QByteArray(1 << 20, '\0'), 9).mid(4);
        // Fifty draws of the same refused image must give a single warning; the inline image comes
        // after them and so is second in the list.
        QByteArray content = "0 0 72 36 re S\n";
        for (int i = 0; i < 50; ++i)
            content += "/Im1 Do\n";
        content += "BI\n/W 600 /H 600 /BPC 8\nID " + QByteArray(360000, 'x') + "\nEI\n";
        const QByteArray page = OnePagePdf(
            content, "/Resources << /XObject << /Im1 5 0 R >> >>",
            {{5, PdfStream("/Type /XObject /Subtype /Image /Width 40000 /Height 40000 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceGray /Filter /FlateDecode",
                           flate)}});
        const int previous = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1);
        auto restore = qScopeGuard([previous] { QImageReader::setAllocationLimit(previous); });
        AITranslator reader;
        // The compressed data holds 1 MiB, which would fit into these 4 MiB. If the image were
        // inflated after all, it would succeed and show up as budget spent.
        reader.budget = std::make_shared<DecodeBudget>(4 << 20);
        const qint64 before = reader.budget->remaining;
        std::unique_ptr<Shape> result = ImportWith(reader, page);
        QCOMPARE(DescribeTree(result.get(), nullptr, false), QStringLiteral("G[P4/4c]"));
        // The content stream is not compressed: nothing was inflated at all.
        QCOMPARE(reader.budget->remaining, before);
        const QString limits = QStringLiteral(" was not imported: an image may have at most 262144 pixels and sides "
                                              "of at most 65535");
        QCOMPARE(reader.warnings, (QStringList{QStringLiteral("Image Im1 of 40000 x 40000 pixels") + limits,
                                               QStringLiteral("An inline image of 600 x 600 pixels") + limits}));

        // The refused raster's 360,000 bytes still have to be passed over, or the line after the
        // end marker would not be found.
        AITranslator illustrator;
        std::unique_ptr<Shape> art = ImportWith(
            illustrator, AiDocument("1 0 0 1 0 0 0 0 9 9 600 600 8 1 0 0 1 XI\n" + QByteArray(360000, 'x') +
                                    "%%EndData\n0 0 m\n10 0 L\nS\n"));
        QCOMPARE(DescribeTree(art.get(), nullptr, false), QStringLiteral("G[P2/1o]"));
        QCOMPARE(illustrator.warnings, QStringList{QStringLiteral("An Illustrator image of 600 x 600 pixels") + limits});
    }

    // An Illustrator body compressed inside the file is read by a nested
    // reader: what it leaves out reaches the outer reader's warnings.
    void nestedReadersTellTheirWarnings()
    {
        // 70,000 x 2 is only 140,000 pixels; the side above 65535 is what refuses it. Just two
        // bytes of data follow, so the refusal cannot depend on reading the samples.
        const QByteArray inner = AiDocument("1 0 0 1 0 0 0 0 9 9 70000 2 8 1 0 0 1 XI\nxx%%EndData\n0 0 m\n10 0 L\nS\n");
        // qCompress puts a four-byte length before the zlib stream; the reader expects the bare
        // stream directly after the marker.
        const QByteArray outer = AiDocument("%AI12_CompressedData" + qCompress(inner, 9).mid(4));
        AITranslator reader;
        std::unique_ptr<Shape> art = ImportWith(reader, outer);
        QCOMPARE(DescribeTree(art.get(), nullptr, false), QStringLiteral("G[P2/1o]"));
        QCOMPARE(reader.warnings.size(), 1);
        QVERIFY2(reader.warnings.first().startsWith(QStringLiteral("An Illustrator image of 70000 x 2 pixels")),
                 qPrintable(reader.warnings.first()));
    }

    // Each form becomes a group. The second group holds only the group drawn through /R, since /Me
    // adds nothing. The two U operators at its end have no group of their own to close and must
    // not close those around the form.
    void forms()
    {
        // A form drawing a rectangle; a second that draws itself and the
        // first: the self-reference is skipped.
        const QByteArray page = OnePagePdf(
            "/Fm0 Do\n/Fm1 Do", "/Resources << /XObject << /Fm0 5 0 R /Fm1 6 0 R >> >>",
            {{5, PdfStream("/Type /XObject /Subtype /Form", "0 0 72 36 re f")},
             {6, PdfStream("/Type /XObject /Subtype /Form /Resources << /XObject << /Me 6 0 R /R 5 0 R >> >>",
                           "/Me Do\n/R Do\nU\nU")}});
        std::unique_ptr<Shape> result = ImportBytes(page);
        QCOMPARE(DescribeTree(result.get(), nullptr, false), QStringLiteral("G[G[P4/4c] G[G[P4/4c]]]"));
    }

    void formsDrawingEachOther()
    {
        // Each form draws the next twice: 2^40 draws without the limits.
        QList<QPair<int, QByteArray>> forms;
        // One resource dictionary with all forty forms serves the page and every form, so each can
        // find the next by name.
        QByteArray resources = "/Resources << /XObject << ";
        for (int i = 0; i < 40; ++i)
            resources += "/F" + QByteArray::number(i) + ' ' + QByteArray::number(10 + i) + " 0 R ";
        resources += ">> >>";
        for (int i = 0; i < 40; ++i)
        {
            // The last form names F40, which has no entry, so the chain ends there.
            const QByteArray next = "/F" + QByteArray::number(i + 1);
            forms.append({10 + i, PdfStream("/Subtype /Form " + resources,
                                            next + " Do\n" + next + " Do\n0 0 m 10 0 l S")});
        }
        const QByteArray page = OnePagePdf("/F0 Do", resources, forms);
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<Shape> result = ImportBytes(page);
        QVERIFY(result);
        // The bounds are loose on purpose of scale: 2^40 draws would come nowhere near them, while
        // a slow machine still passes.
        QVERIFY2(timer.elapsed() < 30000, "form work is bounded");
        QVERIFY(PathsOf(result.get()).size() < 300000);
    }

private:
    // Qt Test runs all tests on one object, so this scope is shared and started afresh by init()
    // each time.
    ProjectTestScope scope;
};

QTEST_MAIN(TestPdfImages)
#include "tst_pdfimages.moc"
