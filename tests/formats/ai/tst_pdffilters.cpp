// Stream filters: base-85 and hexadecimal text, LZW from independent
// encoders, inflate (whole, cut short, chained), unknown filters, and the
// decode limit one import shares, tested with the limit lowered.

#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/Python.h"

#include <QProcess>
#include <QtTest>

namespace
{
// Python's own encoders; stdout carries the bytes.
QByteArray Python(const QString& script, const QByteArray& input = QByteArray())
{
    QByteArray out;
    QString error;
    if (!RunPython(script, input, out, error))
        qFatal("%s", qPrintable(error));
    return out;
}

// An LZW encoder whose code width grows once the next code to assign
// reaches 512, 1024, 2048, plus `late` (0 as PDF has it; the decoder, one
// entry behind, steps when its table reaches 511); the text comes on stdin
// after a first line with the number.
const char* LzwEncoder = R"(
import sys
raw = sys.stdin.buffer.read()
late = int(raw.split(b"\n", 1)[0]); data = raw.split(b"\n", 1)[1]
table = {bytes([i]): i for i in range(256)}
nxt = 258; width = 9; out = bytearray(); buf = 0; n = 0
def put(code):
    global buf, n
    buf = (buf << width) | code; n += width
    while n >= 8:
        n -= 8; out.append((buf >> n) & 0xFF)
    buf &= (1 << n) - 1
put(256)
w = b""
for c in data:
    wc = w + bytes([c])
    if wc in table:
        w = wc; continue
    put(table[w])
    if nxt < 4096:
        table[wc] = nxt; nxt += 1
        if nxt >= (1 << width) + late and width < 12:
            width += 1
    w = bytes([c])
if w: put(table[w])
put(257)
if n: out.append((buf << (8 - n)) & 0xFF)
sys.stdout.buffer.write(bytes(out))
)";

QByteArray RepeatedText(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text +=
            "line " + QByteArray::number(i) + " of the repeated text " + QByteArray::number(i * i % 97) + ' ';
    return text;
}

// A stream object read from its PDF text.
std::unique_ptr<PDFObject_Stream> ReadStream(AITranslator& reader, const QByteArray& text)
{
    reader.SetInput(text.constData(), text.size());
    PDFObject* value = reader.ParseValue();
    if (value && value->kind != PDFKind_Stream)
    {
        delete value;
        return nullptr;
    }
    return std::unique_ptr<PDFObject_Stream>(static_cast<PDFObject_Stream*>(value));
}

constexpr qint64 TestLimit = qint64(64) << 20;
constexpr qint64 PeakAllowance = qint64(200) << 20;
} // namespace

class TestPdfFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void ascii85_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray hello = Python(
            QStringLiteral("import base64,sys; sys.stdout.buffer.write(base64.a85encode(b'Hello World'))"));
        // Two groups of five and a last group of four characters.
        QCOMPARE(hello.size(), 14);
        QTest::newRow("Hello World") << hello + "~>" << QByteArray("Hello World");
        QTest::newRow("with line breaks")
            << hello.left(5) + "\n  " + hello.mid(5) + "~>" << QByteArray("Hello World");
        QTest::newRow("z") << QByteArray("z~>") << QByteArray(4, '\0');
        const QByteArray binary = Python(
            QStringLiteral("import base64,sys; sys.stdout.buffer.write(base64.a85encode(bytes(range(256)) + "
                           "b'\\0\\0\\0\\0'))"));
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        all.append(4, '\0');
        QTest::newRow("every byte") << binary + "~>" << all;
    }
    void ascii85()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QVERIFY(Ascii85Decode(encoded, nullptr));
        QCOMPARE(encoded, expected);
    }

    void asciiHex_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Hello") << QByteArray("48656c6c6f>") << QByteArray("Hello");
        QTest::newRow("odd digit") << QByteArray("4>") << QByteArray("\x40");
        QTest::newRow("blanks between pairs") << QByteArray("48 65\n6C>") << QByteArray("Hel");
        QTest::newRow("no end marker") << QByteArray("4142") << QByteArray("AB");
    }
    void asciiHex()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QVERIFY(AsciiHexDecode(encoded, nullptr));
        QCOMPARE(encoded, expected);
    }

    void lzwFromPython()
    {
        const QByteArray text = RepeatedText(1500);
        const QByteArray encoded = Python(QString::fromLatin1(LzwEncoder), "0\n" + text);
        LzwDecoder decoder;
        QByteArray out;
        QVERIFY(decoder.Decode(encoded.constData(), encoded.size(), out));
        QCOMPARE(out, text);
        // The table filled: every width step was taken.
        QCOMPARE(decoder.widestCode, 12);

        // A text whose table stays below 511 entries never leaves 9 bits.
        const QByteArray shortText = RepeatedText(8);
        const QByteArray shortEncoded = Python(QString::fromLatin1(LzwEncoder), "0\n" + shortText);
        LzwDecoder small;
        QVERIFY(small.Decode(shortEncoded.constData(), shortEncoded.size(), out));
        QCOMPARE(out, shortText);
        QCOMPARE(small.widestCode, 9);

        // Steps placed one code later (as other LZW dialects do) break the
        // stream: the width change is where PDF puts it.
        const QByteArray late = Python(QString::fromLatin1(LzwEncoder), "1\n" + text);
        LzwDecoder other;
        other.Decode(late.constData(), late.size(), out);
        QVERIFY(out != text);
    }

    void lzwFromImageMagick()
    {
        // TIFF's LZW is PDF's: ImageMagick's strip of a grey picture whose
        // rows are the text.
        const QByteArray text = RepeatedText(120).left(64 * 48);
        const QByteArray strip = Python(QStringLiteral(R"(
import struct, subprocess, sys, tempfile, os
data = sys.stdin.buffer.read()
d = tempfile.mkdtemp()
open(d + "/in.gray", "wb").write(data)
subprocess.run(["convert", "-size", "64x48", "-depth", "8", "gray:" + d + "/in.gray", "-compress", "LZW",
                "-define", "tiff:rows-per-strip=48", "-define", "tiff:predictor=1", d + "/out.tif"], check=True)
t = open(d + "/out.tif", "rb").read()
ifd = struct.unpack("<I", t[4:8])[0]
count = struct.unpack("<H", t[ifd:ifd + 2])[0]
tags = {}
for i in range(count):
    tag, typ, n, val = struct.unpack("<HHII", t[ifd + 2 + 12 * i: ifd + 14 + 12 * i])
    if typ == 3: val &= 0xFFFF
    tags[tag] = val
assert tags.get(317, 1) == 1, "predictor"
sys.stdout.buffer.write(t[tags[273]:tags[273] + tags[279]])
)"),
                                        text);
        LzwDecoder decoder;
        QByteArray out;
        QVERIFY(decoder.Decode(strip.constData(), strip.size(), out));
        QCOMPARE(out, text);
    }

    void lzwDamaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QByteArray() << false;
        // 9-bit codes: clear, 'A', 'B', then 400 (far past the table).
        QTest::newRow("code past the table") << QByteArray("\x80\x10\x48\x50\x64\x00", 6) << false;
        // Clear, 'A' and no end code: the data so far, with success.
        QTest::newRow("no end code") << QByteArray("\x80\x10\x40", 3) << true;
    }
    void lzwDamaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        LzwDecoder decoder;
        QByteArray out;
        QCOMPARE(decoder.Decode(bytes.constData(), bytes.size(), out), ok);
    }

    void inflateCutShort()
    {
        const QByteArray text = RepeatedText(300);
        const QByteArray whole =
            Python(QStringLiteral(
                       "import zlib,sys; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))"),
                   text);
        QByteArray out;
        QVERIFY(InflateData(whole.constData(), whole.size(), out, nullptr));
        QCOMPARE(out, text);
        const QByteArray cut = whole.left(whole.size() / 2);
        QVERIFY(InflateData(cut.constData(), cut.size(), out, nullptr));
        QVERIFY(out.size() > 100);
        QVERIFY(out.size() < text.size());
        QVERIFY(text.startsWith(out));
        // Not zlib data at all fails and leaves nothing.
        QVERIFY(!InflateData("plain text", 10, out, nullptr));
        QVERIFY(out.isEmpty());
    }

    void filterChain()
    {
        const QByteArray text = RepeatedText(50);
        const QByteArray encoded = Python(
            QStringLiteral("import base64,zlib,sys; sys.stdout.buffer.write(base64.a85encode(zlib.compress("
                           "sys.stdin.buffer.read())))"),
            text);
        AITranslator reader;
        auto stream = ReadStream(reader, PdfStream("/Filter [/ASCII85Decode /FlateDecode]", encoded + "~>"));
        QVERIFY(stream);
        QVERIFY(stream->decoded);
        QCOMPARE(stream->data, text);

        // The other order fails: inflating base-85 text.
        auto wrong = ReadStream(reader, PdfStream("/Filter [/FlateDecode /ASCII85Decode]", encoded + "~>"));
        QVERIFY(wrong);
        QVERIFY(!wrong->decoded);
    }

    void unknownFilter()
    {
        RecordedBoxes boxes;
        const QByteArray raw("\x01\x02\x03 jbig2 bytes", 15);
        auto reader = std::make_unique<AITranslator>();
        reader->budget = std::make_shared<DecodeBudget>();
        auto stream = ReadStream(*reader, PdfStream("/Filter /JBIG2Decode", raw));
        QVERIFY(stream);
        QVERIFY(!stream->decoded);
        QCOMPARE(stream->data, raw);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("PDF Error"));
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("Unknown stream filter: JBIG2Decode"));
        QCOMPARE(boxes.boxes.first().picture, AlertPicture_Critical);
        // The same name again in this import is not shown a second time.
        auto again = ReadStream(*reader, PdfStream("/Filter /JBIG2Decode", raw));
        QVERIFY(again && !again->decoded);
        QCOMPARE(boxes.boxes.size(), 1);
    }

    void deflateBombStopsAtTheLimit()
    {
        // 1 GiB of zeros, streamed through zlib by Python.
        const QByteArray bomb = Python(QStringLiteral(R"(
import zlib, sys
c = zlib.compressobj(9)
chunk = bytes(1 << 20)
parts = [c.compress(chunk) for _ in range(1024)]
parts.append(c.flush())
sys.stdout.buffer.write(b"".join(parts))
)"));
        QVERIFY(bomb.size() < (8 << 20));
        const qint64 before = StatusKiB("VmRSS:");
        ResetPeakMemory();
        DecodeBudget budget(TestLimit);
        QByteArray out;
        QVERIFY(!InflateData(bomb.constData(), bomb.size(), out, &budget));
        QVERIFY(out.isEmpty());
        QCOMPARE(budget.remaining, TestLimit);
        const qint64 peak = StatusKiB("VmHWM:");
        QVERIFY2((peak - before) * 1024 < PeakAllowance, qPrintable(QString::number(peak - before)));

        // Through a whole import: the page's content is the bomb.
        ResetPeakMemory();
        const QByteArray pdf = MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Contents 4 0 R >>"},
            {4, PdfStream("/Filter /FlateDecode", bomb)},
        });
        AITranslator reader;
        reader.budget = std::make_shared<DecodeBudget>(TestLimit);
        QVERIFY(!ImportWith(reader, pdf));
        const qint64 importPeak = StatusKiB("VmHWM:");
        QVERIFY2((importPeak - before) * 1024 < PeakAllowance,
                 qPrintable(QString::number(importPeak - before)));
    }

    void zstdFrameStopsAtTheLimit()
    {
        QProcess zstd;
        zstd.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("head -c 1073741824 /dev/zero | zstd -q -1 -c")});
        QVERIFY2(zstd.waitForFinished(120000) && zstd.exitCode() == 0, "the zstd tool failed");
        const QByteArray frame = zstd.readAllStandardOutput();
        QVERIFY(frame.size() > 0 && frame.size() < (8 << 20));
        const qint64 before = StatusKiB("VmRSS:");
        ResetPeakMemory();
        DecodeBudget budget(TestLimit);
        QByteArray out;
        QVERIFY(!ZstdDecompress(frame, out, &budget));
        QVERIFY(out.isEmpty());
        QCOMPARE(budget.remaining, TestLimit);

        // As an Illustrator body: the nested import never starts, reading
        // goes on over the compressed bytes.
        const QByteArray ai = AiDocument("0 0 m\n72 0 L\nS\n%AI24_ZStandard_Data" + frame);
        AITranslator reader;
        reader.budget = std::make_shared<DecodeBudget>(TestLimit);
        std::unique_ptr<Shape> result = ImportWith(reader, ai);
        QVERIFY(result);
        QCOMPARE(PathsOf(result.get()).size(), 1);
        const qint64 peak = StatusKiB("VmHWM:");
        QVERIFY2((peak - before) * 1024 < PeakAllowance, qPrintable(QString::number(peak - before)));

        // Under the limit the same kind of frame decodes whole.
        QProcess small;
        small.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf 'abc%.0s' $(seq 1000) | zstd -q -c")});
        QVERIFY(small.waitForFinished(30000) && small.exitCode() == 0);
        DecodeBudget room(TestLimit);
        QVERIFY(ZstdDecompress(small.readAllStandardOutput(), out, &room));
        QCOMPARE(out, QByteArray("abc").repeated(1000));
        QCOMPARE(room.remaining, TestLimit - 3000);
    }

    void budgetIsShared()
    {
        // Two streams of 40 bytes each under a limit of 60: the second fails.
        const QByteArray data = QByteArray(40, 'x');
        const QByteArray hex = data.toHex() + '>';
        AITranslator reader;
        reader.budget = std::make_shared<DecodeBudget>(60);
        auto first = ReadStream(reader, PdfStream("/Filter /ASCIIHexDecode", hex));
        QVERIFY(first && first->decoded);
        QCOMPARE(first->data, data);
        auto second = ReadStream(reader, PdfStream("/Filter /ASCIIHexDecode", hex));
        QVERIFY(second && !second->decoded);
        QCOMPARE(reader.budget->remaining, 20);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestPdfFilters)
#include "tst_pdffilters.moc"
