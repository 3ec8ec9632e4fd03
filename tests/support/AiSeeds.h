/*
 * Builds four fixed inputs in memory: two PDFs, an Illustrator document with a second one
 * compressed inside it, and an EPS behind a binary header. The PDFs go through OnePagePdf and
 * MakePdf, which work out stream lengths and the cross-reference table from the bodies. The
 * functions share no state and can be called in any order.
 */
#pragma once

// Small good files of the Illustrator and PDF reader for the damaged-file
// tests: each reaches many of the reader's roads (compressed and object
// streams, nested pages, forms, images, colour spaces; groups, layers,
// rasters, text objects and compressed bodies).

#include "support/AiFixtures.h"

#include <QByteArray>

// zlib data (two-byte header) of the bytes: Qt's stream without its length.
inline QByteArray ZlibOf(const QByteArray& bytes)
{
    // A FlateDecode stream starts with the zlib header, so the four length bytes qCompress puts in
    // front must go.
    return qCompress(bytes).mid(4);
}

inline QByteArray PdfSeedPlain()
{
    // Q ends the shift by 10, 20, so the rectangle after it stands at its own coordinates; the
    // dash is set late and affects only the last line.
    return OnePagePdf("q 1 0 0 1 10 20 cm\n0 0 m 72 0 l 72 72 l h S\nQ\n1 0 0 rg 10 10 50 30 re f\n"
                      "0 0 1 RG 5 5 m 20 40 40 40 60 5 c S\n[3 2] 0 d 0.5 g 100 100 m 150 120 l S\n");
}

inline QByteArray PdfSeedRich()
{
    const QByteArray content = "/CS0 cs 0 0 0 1 sc\n0 0 m 100 0 l 100 100 l 0 100 l h f\n"
                               "q 2 0 0 2 0 0 cm /Fm0 Do Q\n/Im0 Do\nBI\n/W 2 /H 1 /BPC 8 /CS /RGB\n"
                               "ID \xFF\x00\x00\x00\x00\xFF\nEI\n0 1 0 RG 10 10 m 30 30 l S\n";
    // An ICC header names its colour space at byte 16; four components agree with "/N 4" below and
    // the four operands of "sc" above.
    QByteArray profile(64, '\0');
    profile.replace(16, 4, "CMYK");
    const QByteArray objectStreamData =
        QByteArray("20 0 21 26 ") + "<< /Type /Pages /Kids [3 0 R] /Count 1 >>" + " [/ICCBased 22 0 R]";
    // Streams 4 and 5 are halves of one content, the first compressed, and must be read as one.
    // Numbers 20 and 21 are not in this list, so MakePdf writes free entries for them; their
    // bodies stand in stream 9.
    return MakePdf({
        {1, "<< /Type /Catalog /Pages 20 0 R >>"},
        {3, "<< /Type /Page /Parent 20 0 R /ArtBox [0 0 200 200] /Contents [4 0 R 5 0 R] /Resources << "
            "/ColorSpace << /CS0 21 0 R >> /XObject << /Fm0 6 0 R /Im0 7 0 R >> >> >>"},
        {4, PdfStream("/Filter /FlateDecode", ZlibOf(content.left(content.size() / 2)))},
        {5, PdfStream(QByteArray(), content.mid(content.size() / 2))},
        {6, PdfStream("/Type /XObject /Subtype /Form", "0 0 20 10 re S\n")},
        {7, PdfStream(
                "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 8 0 R "
                "/Filter /ASCIIHexDecode",
                "00FF80 40>")},
        {8, PdfStream("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                      "\x10\x20\x30\x40")},
        {9, PdfStream("/Type /ObjStm /N 2 /First " + QByteArray::number(objectStreamData.indexOf('<')),
                      objectStreamData)},
        {22, PdfStream("/N 4", profile)},
    });
}

inline QByteArray AiSeed()
{
    // The inner document keeps the default 3.0 header while the outer one replaces it with 14.0.
    // Its zlib bytes follow the marker with no line break and may hold any byte value.
    const QByteArray inner = AiDocument("u\n0 0 m\n30 0 L\n30 30 L\nf\nU\n");
    return AiDocument(
        "%%BeginProlog\n/x 1 def\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n"
        "1 1 1 1 0 0 0 0 0 0 Lb\n(Layer 1) Ln\n*u\n0 0 0 1 K\n0 0 m\n72 0 L\n72 72 L\nS\n*U\n"
        "0 1 1 0 k\n10 10 m\n20 10 20 20 10 20 c\nb\n"
        "%AI5_BeginRaster\n[1 0 0 1 0 0] 0 0 2 2 2 2 8 1 0 0 0 XI\n%00FF\n%FF00\n%%EndData\n"
        "%AI5_EndRaster\n0 To\n(text) Tx\nTO\n%AI14_BeginSymbol\n(s)\n0 0 m\n%AI14_EndSymbol\nLB\n"
        "%AI12_CompressedData" +
            ZlibOf(inner),
        "%AI5_FileFormat 14.0\n%AI24_LargeCanvasScale: 1\n");
}

inline QByteArray EpsSeed()
{
    const QByteArray body = "%!PS-Adobe-3.0 EPSF-3.0\n%AI5_FileFormat 3\n%%BoundingBox: 10 10 100 100\n"
                            "%%EndComments\n10 10 m\n100 10 L\n100 100 L\n10 100 L\ns\n%%EOF\n";
    // The header is 4 + 4 + 2 + 20 = 30 bytes long, the start of the body that the next byte
    // gives, low byte first.
    QByteArray file("\xC5\xD0\xD3\xC6", 4);
    file += char(30);
    file += QByteArray(3, '\0');
    // The body's length, low byte first: 129 bytes give 129 and 0. Only two bytes are written, so
    // the body must stay below 65536.
    file += char(body.size() & 0xFF);
    file += char(body.size() >> 8);
    file += QByteArray(20, '\0');
    return file + body;
}
