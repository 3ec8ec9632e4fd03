// A large file's plain vertex texts cut out and parsed on threads before the
// read: the document, its load warnings and what it saves are those of the
// ordinary read, from memory and from a file, for files the cuts apply to
// and for every kind of file they must leave alone (other line ends,
// encodings, document types, CDATA, references, bad characters, texts in
// comments or in skipped elements, files broken off, reader limits).

#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/VertexTextCuts.h"
#include "support/ProjectFixtures.h"
#include "support/ThreadRefusal.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace
{
// Every kind, and paths enough that the threads take part.
QByteArray BaseFile()
{
    Project doc;
    doc.SetGeometrySharing(true);
    AddEveryKind(doc);
    for (int i = 0; i < 400; ++i)
    {
        // Radii run from 1.0 to 148.63 in steps of 0.37, so no two of these circles have the same
        // outline. Even with geometry sharing on, the file therefore holds enough separate vertex
        // texts for the rows that pick one by number.
        PathShape* path = MakeCircle(Point2(0, 0), 1.0f + float(i) * 0.37f, GetCutSetting(i % 5));
        path->verts[2].smooth = i % 2 == 0;
        path->SetTransform(XForm(1, 0, 0, 1, float(i) * 3.5f, -float(i)));
        doc.AppendShape(path, true);
    }
    return SaveToBytes(doc, 1, QStringLiteral("Cuts"));
}

// The byte offsets of the vertex texts' lines.
QList<qsizetype> TextLines(const QByteArray& file)
{
    QList<qsizetype> lines;
    // Each offset is that of the tag's "<", after the line's indentation. Inserting at such an
    // offset puts new markup between the indentation and the element.
    for (qsizetype at = file.indexOf("<VertList>"); at >= 0; at = file.indexOf("<VertList>", at + 1))
        lines.append(at);
    return lines;
}

// The `n`-th vertex text: where its characters begin and how many.
std::pair<qsizetype, qsizetype> Text(const QByteArray& file, int n)
{
    // Ten is the length of "<VertList>". `n` counts from 0 and must be below the number of texts
    // in the file.
    const qsizetype start = TextLines(file).at(n) + 10;
    return {start, file.indexOf("</VertList>", start) - start};
}

// Works on its own copy, so the caller's bytes stay as they are. `change` sees only the characters
// between the tags and may alter their number; markup it adds is closed by the end tag already in
// the file.
QByteArray ChangeText(QByteArray file, int n, const std::function<void(QByteArray&)>& change)
{
    const auto [start, size] = Text(file, n);
    QByteArray text = file.mid(start, size);
    change(text);
    return file.replace(start, size, text);
}

// The same for the `n`-th transform text.
QByteArray ChangeTransform(QByteArray file, int n, const std::function<void(QByteArray&)>& change)
{
    // Starting at -1 makes the first search begin at byte 0. The file must hold more than `n`
    // transforms, as the loop does not check for running out.
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i)
        at = file.indexOf("<XForm>", at + 1);
    // Seven is the length of "<XForm>".
    const qsizetype start = at + 7;
    const qsizetype size = file.indexOf("</XForm>", start) - start;
    QByteArray text = file.mid(start, size);
    change(text);
    return file.replace(start, size, text);
}

// What one read leaves behind, for comparison between roads. If the temporary file cannot be
// written or reopened, it goes back with `ok` false and the rest empty.
struct Reading
{
    bool ok = false;
    QStringList document;
    QStringList messages;
    QByteArray saved;
};

// Plain is the reference read, from memory with cutting off. The other two turn cutting on and
// differ only in the device the bytes come from.
enum class Road
{
    Plain,
    CutFromMemory,
    CutFromFile,
};

Reading Read(const QByteArray& bytes, Road road, double madePerByte, qint64 maxPathVertices)
{
    Reading r;
    Project doc;
    doc.SetGeometrySharing(true);
    // The largest qint64 is a threshold no file reaches, which keeps the plain road ordinary; 0
    // lets even the small files made here be cut.
    doc.cutVertexTextsFrom = road == Road::Plain ? std::numeric_limits<qint64>::max() : 0;
    doc.readMadePerByte = madePerByte;
    doc.maxPathVertices = maxPathVertices;
    if (road == Road::CutFromFile)
    {
        // The load has to happen inside this block: the directory and its file are removed when
        // `dir` goes out of scope. `file` is declared later, so it is closed before that.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("doc.kwrk2")));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return r;
        // Closing flushes the buffered bytes to disk and lets the same QFile be opened again for
        // reading.
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return r;
        r.ok = ProjectFileIO(doc).Load(&file);
    }
    else
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        r.ok = ProjectFileIO(doc).Load(&buffer);
    }
    // Taken even when the load failed, so that for a broken file the part read before the error is
    // compared too.
    r.document = DescribeDocument(doc);
    r.messages = doc.loadMessages;
    r.saved = SaveToBytes(doc, 1);
    return r;
}
} // namespace

class TestVertexTextCuts : public QObject
{
    Q_OBJECT

    ProjectTestScope scope;
    QByteArray base;

private slots:
    // The tables come first because BaseFile() takes its cut settings from them. QtTest runs this
    // before any data function, so the rows can build on `base`.
    void initTestCase()
    {
        InitLayerTables();
        base = BaseFile();
    }
    void init()
    {
        scope.Start();
        // Each read takes the file's layers into the tables.
        FreeLayerTables();
        InitLayerTables();
    }
    void cleanup() { QVERIFY(scope.Finish()); }

    // `cut` says whether VertexTextCuts::Make is expected to give cuts for the file at all. It can
    // be true for a file with one odd text in it. The last two columns are the reader limits, kept
    // wide except in the two closing rows.
    void readsAsTheOrdinaryRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<double>("madePerByte");
        QTest::addColumn<qint64>("maxPathVertices");
        const double many = 2.0;
        const qint64 perPath = 4000000;
        const QList<qsizetype> lines = TextLines(base);
        // Later rows pick texts by number, up to 150; a shorter base file would put them out of
        // range.
        QVERIFY(lines.size() > 200);

        QTest::newRow("as written") << base << true << many << perPath;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + base << true << many << perPath;
        // QByteArray::replace and insert change the object they are called on, so each such row
        // works on a copy and leaves `base` whole for the next.
        QTest::newRow("Windows line ends") << QByteArray(base).replace("\n", "\r\n") << false << many << perPath;
        const qsizetype rootAt = base.indexOf("<KerfwerksProject");
        QTest::newRow("document type")
            << QByteArray(base).insert(rootAt, "<!DOCTYPE KerfwerksProject [<!ENTITY s \"1\">]>\n") << false << many
            << perPath;
        QTest::newRow("CDATA section") << ChangeText(base, 3, [](QByteArray& t) { t = "<![CDATA[" + t + "]]>"; })
                                       << false << many << perPath;
        // In XML the reference stands for the space it replaces, so the text means the same while
        // its raw bytes differ.
        QTest::newRow("character reference")
            << ChangeText(base, 4, [](QByteArray& t) { t.replace(t.indexOf(' '), 1, "&#32;"); }) << true << many
            << perPath;
        // XML 1.0 allows no U+0001 in a document, not even in text.
        QTest::newRow("control character") << ChangeText(base, 40, [](QByteArray& t) { t.insert(7, '\x01'); })
                                           << true << many << perPath;
        QTest::newRow("bad UTF-8 in the notes")
            << QByteArray(base).replace("third\"", "th\xFF\xFEird\"") << false << many << perPath;
        QTest::newRow("another encoding declared")
            << QByteArray(base).replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"") << false << many
            << perPath;
        // The line feed after the seventh text becomes a space, so the markup of the following
        // line moves up onto the text's line.
        QTest::newRow("more on a text's line")
            << QByteArray(base).replace(base.indexOf('\n', lines.at(6)), 1, " ") << true << many << perPath;
        // The added text has no end tag of its own; the one already in the file closes it.
        QTest::newRow("two texts on a line")
            << ChangeText(base, 7, [](QByteArray& t) { t += "</VertList><VertList>V0 0 V1 1"; }) << true << many
            << perPath;
        QTest::newRow("prefixed name on a text's line")
            << ChangeText(base, 8, [](QByteArray& t) { t += "</VertList><k:VertList xmlns:k=\"urn:k\">V5 6</k:VertList><VertList>V2 2"; })
            << true << many << perPath;
        QTest::newRow("a text inside a comment")
            << QByteArray(base).insert(base.indexOf("<Shape"), "<!--\n        <VertList>V9 9 V8 8</VertList>\n-->\n")
            << true << many << perPath;
        QTest::newRow("a text the reader passes over")
            << QByteArray(base).insert(lines.at(10), "<Unknown>\n        <VertList>V3 3 V4 4</VertList>\n</Unknown>\n")
            << true << many << perPath;
        // XML turns the literal line break in the value into a space, while the referenced one
        // stays a line feed. The element still takes up two lines of the file.
        QTest::newRow("an attribute over two lines before the texts")
            << QByteArray(base).insert(base.indexOf("<Shape"), "<Junk a=\"one\ntwo &#10; three\"/>\n") << true
            << many << perPath;
        // Forty bytes are the ten of the tag and thirty characters of the text.
        QTest::newRow("broken off inside a text") << base.left(lines.at(150) + 40) << true << many << perPath;
        QTest::newRow("broken off after a text")
            << base.left(base.indexOf('\n', lines.at(150)) + 1) << true << many << perPath;
        QTest::newRow("a double minus") << ChangeText(base, 20, [](QByteArray& t) { t.replace(" -", " --"); })
                                        << true << many << perPath;
        // Places 15 and 16 are the last of the first sixteen bytes and the first of the next, and
        // 31 and 32 likewise, so a parser working in steps of that size is tried at its seams.
        // Adding 30 or 60 gives each row a text of its own: at 16, texts 46 and 76.
        for (const int at : {15, 16, 17, 31, 32})
        {
            QTest::addRow("other character at %d", at)
                << ChangeText(base, 30 + at, [at](QByteArray& t) { t[at] = '#'; }) << true << many << perPath;
            // The pair covers `at - 1` and `at`: for 16, the minuses stand at 15 and 16, one on
            // each side of the seam.
            QTest::addRow("double minus at %d", at)
                << ChangeText(base, 60 + at, [at](QByteArray& t) { t[at - 1] = '-'; t[at] = '-'; }) << true << many
                << perPath;
        }
        QTest::newRow("a transform of other characters")
            << ChangeTransform(base, 12, [](QByteArray& t) { t.replace(' ', ",,"); }) << true << many << perPath;
        QTest::newRow("a transform in words")
            << ChangeTransform(base, 13, [](QByteArray& t) { t = "one two 0 inf -nan 3e+2"; }) << true << many
            << perPath;
        QTest::newRow("an empty transform") << ChangeTransform(base, 14, [](QByteArray& t) { t.clear(); }) << true
                                            << many << perPath;
        // The element ends up with two transforms, the second holding the single number 1, and a
        // vertex text with no space between its two vertices.
        QTest::newRow("a transform and a vertex text on one line")
            << ChangeTransform(base, 15, [](QByteArray& t) { t += "</XForm><VertList>V1 1V2 2</VertList><XForm>1"; })
            << true << many << perPath;
        QTest::newRow("a transform with spaces around")
            << ChangeTransform(base, 16, [](QByteArray& t) { t = "  " + t + " "; }) << true << many << perPath;
        QTest::newRow("broken off inside a transform")
            << base.left(base.indexOf("<XForm>", lines.at(120)) + 12) << true << many << perPath;
        QTest::newRow("primitive texts spelled out")
            << QByteArray(base).replace("<PrimList>LineClosed</PrimList>", "<PrimList>L0 1L1 2B2 0</PrimList>")
            << true << many << perPath;
        QTest::newRow("a primitive text beside a transform")
            << ChangeTransform(base, 17, [](QByteArray& t) { t += "</XForm><PrimList>LineOpen</PrimList><XForm>0"; })
            << true << many << perPath;
        // Multiplied by the file's size again, this comes to a limit of about 900 for the whole
        // file, however large `base` is.
        QTest::newRow("limit of what the read makes") << base << true << 900.0 / double(base.size()) << perPath;
        QTest::newRow("vertex limit of a path") << base << true << many << qint64(3);
    }
    void readsAsTheOrdinaryRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, cut);
        QFETCH(double, madePerByte);
        QFETCH(qint64, maxPathVertices);
        {
            // Asks for the cuts directly first. Without this a row could pass with every road
            // taking the ordinary read, as the comparisons below cannot tell which was used.
            const std::unique_ptr<VertexTextCuts> cuts =
                VertexTextCuts::Make(file, qint64(madePerByte * double(file.size())));
            QCOMPARE(bool(cuts), cut);
            // Over half of the file must be gone from the filtered bytes, which shows that the
            // texts really were cut out.
            if (cuts)
                QVERIFY(cuts->Filtered().size() < file.size() / 2);
        }
        const Reading plain = Read(file, Road::Plain, madePerByte, maxPathVertices);
        // `plain.ok` is not required, since many rows are broken files. This only makes sure that
        // the comparison is not between two empty documents.
        QVERIFY(plain.document.size() > 10);
        for (const Road road : {Road::CutFromMemory, Road::CutFromFile})
        {
            const Reading other = Read(file, road, madePerByte, maxPathVertices);
            QCOMPARE(other.ok, plain.ok);
            QCOMPARE(other.messages, plain.messages);
            QCOMPARE(other.document, plain.document);
            QVERIFY(other.saved == plain.saved);
        }
    }

    // Threads that cannot start leave the reader to parse the texts itself.
    void readsWhenThreadsCannotStart_data() { AddRefusalRows(); }
    void readsWhenThreadsCannotStart()
    {
        QFETCH(Refusal, refusal);
        // Passed as the amount made per byte, so it is multiplied by the file's size and puts that
        // limit out of reach.
        const qint64 many = 16000000;
        const qint64 perPath = 4000000;
        const Reading plain = Read(base, Road::Plain, many, perPath);
        QVERIFY(plain.ok);
        Reading cut;
        {
            // Starts are refused only within this block, so the plain read above is untouched.
            // Holds() confirms the refusal is in force; otherwise the test would prove nothing
            // about it.
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            cut = Read(base, Road::CutFromMemory, many, perPath);
        }
        QVERIFY(cut.ok);
        QCOMPARE(cut.messages, plain.messages);
        QCOMPARE(cut.document, plain.document);
        QVERIFY(cut.saved == plain.saved);
    }

    // Well-formed UTF-8 as the Unicode standard's table of well-formed byte
    // sequences gives it; runs of ASCII around a bad byte at each place of
    // an eight-byte step.
    void utf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("ASCII") << QByteArray("plain text") << true;
        QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true;
        // Would decode to U+0000, which has to be written in one byte. The other overlong rows
        // likewise spell a character in more bytes than it needs.
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\x80") << false;
        QTest::newRow("C1 lead") << QByteArray("\xC1\xBF") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\x80") << false;
        QTest::newRow("smallest three bytes") << QByteArray("\xE0\xA0\x80") << true;
        // Would be U+D800, the first surrogate; the next row is U+D7FF, the last character before
        // them.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("below surrogates") << QByteArray("\xED\x9F\xBF") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x90\x80\x80") << true;
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << false;
        QTest::newRow("largest") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80") << false;
        QTest::newRow("cut short") << QByteArray("\xE2\x82") << false;
        QTest::newRow("bad continuation") << QByteArray("\xE2\x28\xA1") << false;
        for (int at = 5; at <= 17; ++at)
        {
            QByteArray run(24, 'a');
            run[at] = char(0xFF);
            QTest::addRow("bad byte at %d of a run", at) << run << false;
            // Overwrites the bad byte with a lead byte and inserts its continuation, making the
            // run 25 bytes long. At 7 and 15 the pair lies across the border between two
            // eight-byte steps.
            run[at] = char(0xC3);
            run.insert(at + 1, char(0xA9));
            QTest::addRow("good pair at %d of a run", at) << run << true;
        }
    }
    void utf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wellFormed);
        QCOMPARE(VertexTextCuts::IsUtf8(bytes.constData(), bytes.constData() + bytes.size()), wellFormed);
    }
};

QTEST_MAIN(TestVertexTextCuts)
#include "tst_vertextextcuts.moc"
