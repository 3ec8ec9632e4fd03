// The PDF object reader: values from byte strings, the object scan without
// cross-reference data, stream lengths, object streams, damaged bodies and
// files that nest or loop without end.

#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

namespace
{
// Turns a value into one line of text, recursing through arrays, dictionaries and stream
// dictionaries, so that a whole object tree can be compared with a single string. A short prefix
// gives the kind: [1 (a) /B] becomes [i:1 s:a n:B].
QString Describe(const PDFObject* o)
{
    // A missing value prints as none and a parsed PDF null as null. The two must stay distinct,
    // because ParseValue reports failure with a null pointer.
    if (!o)
        return QStringLiteral("none");
    switch (o->kind)
    {
    case PDFKind_Bool:
        return QStringLiteral("b:%1").arg(static_cast<const PDFObject_Bool*>(o)->value);
    case PDFKind_Int:
        return QStringLiteral("i:%1").arg(static_cast<const PDFObject_Int*>(o)->value);
    case PDFKind_Real:
        // A whole double prints without a decimal point, so the prefix alone tells real 1 (r:1)
        // from integer 1 (i:1).
        return QStringLiteral("r:%1").arg(double(static_cast<const PDFObject_Real*>(o)->value));
    case PDFKind_String:
        return QStringLiteral("s:") + QString::fromLatin1(static_cast<const PDFObject_String*>(o)->value);
    case PDFKind_Name:
        return QStringLiteral("n:") + QString::fromLatin1(static_cast<const PDFObject_Name*>(o)->value);
    case PDFKind_Array:
    {
        QStringList items;
        // Items can be null pointers: the parser keeps a place in the array for an element it
        // could not read. The recursion prints such an item as none.
        for (const PDFObject* item : static_cast<const PDFObject_Array*>(o)->items)
            items << Describe(item);
        return u'[' + items.join(u' ') + u']';
    }
    case PDFKind_Dictionary:
    {
        QStringList items;
        const auto& entries = static_cast<const PDFObject_Dictionary*>(o)->entries;
        // The expected texts rely on the entries coming in key order, not in file order. A
        // container without sorted keys would break the comparisons of dictionaries with more than
        // one key.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            items << QString::fromLatin1(it.key()) + u'=' + Describe(it.value());
        return u'{' + items.join(u' ') + u'}';
    }
    case PDFKind_Stream:
    {
        const auto* s = static_cast<const PDFObject_Stream*>(o);
        // The dictionary comes first, then the data after a colon, as in S{Length=i:3}:abc. The
        // Length shown is the entry as written and may differ from the size of the data.
        return QStringLiteral("S") + Describe(s->dict) + u':' + QString::fromLatin1(s->data);
    }
    case PDFKind_Null:
        return QStringLiteral("null");
    case PDFKind_Reference:
        // A reference is printed by its numbers and not followed. Objects that refer to each other
        // in a circle therefore still give a finite text.
        return QStringLiteral("R:%1/%2")
            .arg(static_cast<const PDFObject_Reference*>(o)->object)
            .arg(static_cast<const PDFObject_Reference*>(o)->generation);
    default:
        return QStringLiteral("?");
    }
}

// The table after the scan of a whole file, object by object.
QString Table(const AITranslator& reader)
{
    QStringList entries;
    // Entries come in ascending object number, whatever their order in the file; the expected
    // tables below count on it.
    for (auto it = reader.objects.cbegin(); it != reader.objects.cend(); ++it)
        entries << QString::number(it.key()) + u'=' + Describe(it.value());
    return entries.join(QStringLiteral("; "));
}

// Runs the object scan over a file held in memory and returns its table as text. An empty result
// means that no object was kept, which is how a failed scan shows up in the tests, since the
// result of LoadObjects is not looked at here.
QString Scan(const QByteArray& file)
{
    AITranslator reader;
    reader.SetInput(file.constData(), file.size());
    QByteArray header;
    // The version line is read off first, so that LoadObjects starts behind it at the first
    // object. The tests that drive a reader by hand keep to the same order: SetInput, ReadLine,
    // LoadObjects.
    reader.ReadLine(header);
    reader.LoadObjects();
    return Table(reader);
}
} // namespace

class TestPdfParser : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. Qt Test runs none of the test functions if this check
    // fails, so they can rely on the layer tables.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    // Qt Test calls init and cleanup around each test function, and around each row of a
    // data-driven one, so one row's scope is finished before the next row starts.
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void values_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three integers") << QByteArray("[1 2 3]") << "[i:1 i:2 i:3]";
        // The kind of a number depends on text beyond it: the point in 2.5 makes the 1 before it a
        // real as well. In the row above no point follows, and the three numbers stay integers.
        QTest::newRow("a point ahead makes the first a real") << QByteArray("[1 2.5]") << "[r:1 r:2.5]";
        // The parser has to look ahead to tell a plain integer from the start of a reference. Here
        // 1 must stay alone while 2 0 R becomes one item, so the array has two items, not four.
        QTest::newRow("reference after an integer") << QByteArray("[1 2 0 R]") << "[i:1 R:2/0]";
        QTest::newRow("reference") << QByteArray("3 0 R ") << "R:3/0";
        QTest::newRow("escaped parentheses") << QByteArray("(a\\(b\\)c)") << "s:a(b)c";
        QTest::newRow("balanced parentheses") << QByteArray("(a(b)c)") << "s:a(b)c";
        // Octal 101 is 65, the code of A.
        QTest::newRow("octal escape") << QByteArray("(\\101)") << "s:A";
        // In the C++ literal this is a backslash followed by a real line feed. Both bytes vanish
        // from the string.
        QTest::newRow("escaped line end dropped") << QByteArray("(a\\\nb)") << "s:ab";
        QTest::newRow("string without its end") << QByteArray("(abc") << "none";
        QTest::newRow("hexadecimal") << QByteArray("<48656C6C6F>") << "s:Hello";
        QTest::newRow("hexadecimal, lower case") << QByteArray("<48656c6c6f>") << "s:Hello";
        QTest::newRow("hexadecimal pair with a blank dropped") << QByteArray("<4 8>") << "s:";
        // 41 gives A, and the odd 4 adds no byte. It must not take the closing bracket with it
        // either, or the 7 behind the string would be lost.
        QTest::newRow("lone last digit keeps the bracket") << QByteArray("[<414> 7]") << "[s:A i:7]";
        // The later value replaces the earlier one, so the dictionary ends up with a single entry.
        QTest::newRow("repeated key") << QByteArray("<< /A 1 /A 2 >>") << "{A=i:2}";
        QTest::newRow("nested dictionary")
            << QByteArray("<</A [1 2] /B <</C /D>> >>") << "{A=[i:1 i:2] B={C=n:D}}";
        QTest::newRow("name keeps its escapes") << QByteArray("/Na#20me ") << "n:Na#20me";
        // The value lies beyond 32 bits and is clamped to the largest int, 2^31 - 1. The next row
        // does the same at the lower end, -2^31.
        QTest::newRow("integer saturates") << QByteArray("[99999999999]") << "[i:2147483647]";
        QTest::newRow("negative integer saturates") << QByteArray("[-99999999999]") << "[i:-2147483648]";
        QTest::newRow("letters in an integer") << QByteArray("[12a]") << "[i:12]";
        QTest::newRow("leading point") << QByteArray("[.5]") << "[r:0.5]";
        // A number with no byte behind it is not accepted. That is why other rows wrap their
        // numbers in brackets or leave a blank after the last token.
        QTest::newRow("number at the very end") << QByteArray("5") << "none";
        QTest::newRow("null") << QByteArray("null ") << "null";
        QTest::newRow("true") << QByteArray("true ") << "b:1";
        QTest::newRow("false") << QByteArray("false ") << "b:0";
        QTest::newRow("true cut short") << QByteArray("tru") << "none";
        // The brace yields no value but keeps its place as a null item, and reading goes on to the
        // 4. Code that walks an array must expect null items.
        QTest::newRow("stray brace in an array") << QByteArray("[ } 4]") << "[none i:4]";
        QTest::newRow("array without its end") << QByteArray("[1 2") << "none";
        QTest::newRow("stream") << QByteArray("<< /Length 3 >>\nstream\nabc\nendstream")
                                << "S{Length=i:3}:abc";
        // When a single value is parsed, a length that runs past the input makes the whole stream
        // fail. Compare the object scan below, where a wrong length is mended by looking for
        // endstream.
        QTest::newRow("stream length past the end") << QByteArray("<< /Length 99 >>\nstream\nabc") << "none";
        // 64 levels are the deepest nesting accepted: 63 outer brackets around [i:1]. One more, in
        // the next row, loses the whole value and not just the innermost part.
        QTest::newRow("64 brackets deep") << QByteArray(64, '[') + "1" + QByteArray(64, ']')
                                          << QString(63, u'[') + QStringLiteral("[i:1]") + QString(63, u']');
        QTest::newRow("65 brackets deep fail") << QByteArray(65, '[') + "1" + QByteArray(65, ']') << "none";
        // Far beyond the depth limit and without a closing bracket. The parser must give up with a
        // null result, not go one call deeper for each bracket until the stack runs out.
        QTest::newRow("10,000 brackets") << QByteArray(10000, '[') << "none";
        QTest::newRow("10,000 dictionaries") << QByteArray(10000, '<') << "none";
    }
    void values()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        AITranslator reader;
        reader.SetInput(bytes.constData(), bytes.size());
        // ParseValue hands over ownership of the tree, so the pointer goes straight into a
        // unique_ptr. Only the first value is read; what follows it in the bytes is not checked
        // here.
        std::unique_ptr<PDFObject> value(reader.ParseValue());
        QCOMPARE(Describe(value.get()), expected);
    }

    // Reading never stalls: every byte string ends within its own length.
    void everyValueEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Some of these letters can begin a keyword: f could be false and n could be null. A
        // reader that waits for the rest of the word without moving on would stall here.
        QTest::newRow("letters") << QByteArray("[a b c d e f g n]");
        QTest::newRow("closing brackets") << QByteArray("[)))>>>}}}]");
        QTest::newRow("dictionary of junk") << QByteArray("<< 1 2 3 ) ( >>");
        QTest::newRow("numbers to the end") << QByteArray("[1 2 3 4 5 6 7");
        QTest::newRow("reference to the end") << QByteArray("[1 0");
    }
    void everyValueEnds()
    {
        QFETCH(QByteArray, bytes);
        AITranslator reader;
        reader.SetInput(bytes.constData(), bytes.size());
        // A call that takes at least one byte needs at most size() calls to reach the end. The
        // limit stops the loop if a call takes nothing, and the comparison below then fails
        // instead of the test hanging. A failed parse returns null, which delete accepts.
        for (int i = 0; i < bytes.size() + 2 && reader.readPos < reader.inputSize; ++i)
            delete reader.ParseValue();
        QCOMPARE(reader.readPos, reader.inputSize);
    }

    void objectTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        // An object without a body still gets an entry, holding integer 0, so its number exists in
        // the table.
        QTest::newRow("empty body is a placeholder") << QByteArray("%PDF-1.4\n1 0 obj endobj\n") << "1=i:0";
        // Object 5 is defined twice and keeps the later value, as a file with appended changes
        // needs. Object 2 comes first in the expected text because the table is ordered by number.
        QTest::newRow("the later definition wins")
            << QByteArray("%PDF-1.4\n5 0 obj (old)\nendobj\n2 0 obj /N\nendobj\n5 0 obj (new)\nendobj\n")
            << "2=n:N; 5=s:new";
        // When the stream is read, object 7 with its length has not been reached yet, so the end
        // is found by looking for endstream. The line feed before that word is not data: the
        // result is abc, three bytes. The trailer behind object 7 gives its number the stopper
        // that a later row shows to be needed.
        QTest::newRow("forward length through endstream")
            << QByteArray("%PDF-1.4\n3 0 obj << /Length 7 0 R >>\nstream\nabc\nendstream\nendobj\n7 0 obj "
                          "3\nendobj\n"
                          "trailer << /Size 8 >>\n")
            << "3=S{Length=R:7/0}:abc; 7=i:3";
        QTest::newRow("carriage return before endstream excluded")
            << QByteArray("%PDF-1.4\n3 0 obj << /Length 7 0 R >>\nstream\nabc\rendstream\nendobj\n7 0 obj "
                          "3\nendobj\n"
                          "trailer << /Size 8 >>\n")
            << "3=S{Length=R:7/0}:abc; 7=i:3";
        // Length 1 would end the data after the a, where no endstream follows. The data is then
        // taken up to the real endstream, while the dictionary keeps the wrong 1 as it was
        // written.
        QTest::newRow("wrong length found again")
            << QByteArray("%PDF-1.4\n3 0 obj << /Length 1 >>\nstream\nabcdef\nendstream\nendobj\n")
            << "3=S{Length=i:1}:abcdef";
        // The second object starts on the same line as the first one's endobj. Skipping to the
        // next line after endobj would lose it.
        QTest::newRow("text after endobj is read again")
            << QByteArray("%PDF-1.4\n1 0 obj (a)\nendobj 2 0 obj (b)\nendobj\n") << "1=s:a; 2=s:b";
        // The 42 has only endobj behind it before the file ends, and the table comes out empty,
        // object 1 included. Files in these tests that end in a number object therefore carry a
        // trailer.
        QTest::newRow("a number must be followed by a stopper")
            << QByteArray("%PDF-1.4\n1 0 obj (a)\nendobj\n2 0 obj 42\nendobj\n") << "";
        // The xref section claims nine entries and holds nonsense. The scan finds objects by their
        // own headers, so neither this nor the wrong Size matters.
        QTest::newRow("no cross-reference data needed")
            << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >>\nendobj\nxref\n0 9\ngarbage\ntrailer\n<< "
                          "/Size 99 >>\n")
            << "1={Type=n:Catalog}";
        // The array in object 2 has no closing bracket. The scan does not keep the objects it had
        // already read: object 1 is intact and is dropped too.
        QTest::newRow("one broken body loses the table")
            << QByteArray("%PDF-1.4\n1 0 obj (fine)\nendobj\n2 0 obj [1 2\nendobj\n") << "";
        QTest::newRow("stream without endstream loses the table")
            << QByteArray("%PDF-1.4\n1 0 obj (fine)\nendobj\n2 0 obj << /Length 2 >>\nstream\nab\nxx\n")
            << "";
    }
    void objectTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QCOMPARE(Scan(file), expected);
    }

    void objectStream()
    {
        // Header "12 0 13 5" padded to First = 10; objects at 10 and 15.
        const QByteArray data = QByteArray("12 0 13 5 ") + "(abc)" + "[1 2]";
        // Guards the fixture itself. The offsets in the header count from First, so (abc) must
        // begin at byte 10; it is five bytes long, which puts the array of object 13 at offset 5.
        QCOMPARE(data.indexOf("(abc)"), 10);
        const QByteArray file = "%PDF-1.5\n" + QByteArray("4 0 obj\n") +
                                PdfStream("/Type /ObjStm /N 2 /First 10", data) + "\nendobj\n";
        const QString table = Scan(file);
        // Only the two ends of the table are compared. Between them stand the other dictionary
        // entries and the raw stream data. The stream stays in the table as object 4 beside the
        // objects taken out of it.
        QVERIFY2(table.startsWith(QStringLiteral("4=S{First=i:10")), qPrintable(table));
        QVERIFY2(table.endsWith(QStringLiteral("12=s:abc; 13=[i:1 i:2]")), qPrintable(table));
    }

    void objectStreamWithOddHeader()
    {
        // The header holds three numbers, so 13 has no offset. It is nine bytes long with its
        // blanks, matching First. Object 12 has a complete pair and is still not expected in the
        // table.
        const QByteArray data = QByteArray("12 0 13  ") + "(abc)";
        const QByteArray file =
            "%PDF-1.5\n4 0 obj\n" + PdfStream("/Type /ObjStm /First 9", data) + "\nendobj\n";
        QVERIFY(!Scan(file).contains(QStringLiteral("12=")));
    }

    void objectStreamOverlapsAreBounded()
    {
        // 50,000 objects all read from offset 0, where a 200,000-element
        // array lies: read once each, that is ten billion elements.
        QByteArray header;
        // The pairs run from 100 0 to 50099 0: different object numbers, one shared offset.
        for (int i = 0; i < 50000; ++i)
            header += QByteArray::number(100 + i) + " 0 ";
        QByteArray array = "[";
        for (int i = 0; i < 200000; ++i)
            array += "7 ";
        array += "]";
        const QByteArray data = header + array;
        const QByteArray file = "%PDF-1.5\n4 0 obj\n" +
                                PdfStream("/Type /ObjStm /First " + QByteArray::number(header.size()), data) +
                                "\nendobj\ntrailer << >>\n";
        // The reader is driven by hand so that its table can be examined directly and only
        // LoadObjects is timed.
        AITranslator reader;
        reader.SetInput(file.constData(), file.size());
        QByteArray line;
        reader.ReadLine(line);
        QElapsedTimer timer;
        timer.start();
        reader.LoadObjects();
        // A generous limit: it tells bounded work from ten billion elements and does not measure
        // speed.
        QVERIFY(timer.elapsed() < 20000);
        QVERIFY(reader.objects.contains(4));
        QVERIFY(reader.objects.contains(100));
        // Reading stops after a few copies but does not discard them: the stream and the first
        // packed object are present, and the whole table holds fewer than ten objects.
        QVERIFY(reader.objects.size() < 10);
    }

    void brokenObjectImportsNothing()
    {
        QByteArray file = OnePagePdf("0 0 m 72 0 l S");
        // The undamaged file must import first. Otherwise the failure below could come from the
        // fixture and not from the damage.
        QVERIFY(ImportBytes(file));
        // The slash becomes an opening parenthesis that is not closed, so the string runs on over
        // the rest of the object. The replacement has the same length, which leaves the positions
        // of all other bytes unchanged.
        file.replace("/Type /Pages", "/Type (Pages");
        RecordedBoxes boxes;
        QVERIFY(!ImportBytes(file));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // Node 2 lists itself, then node 5, which lists itself and node 2, and only then the real
    // page. The walk has to pass over kids it is already inside and still reach page 3.
    void pageTreeContainingItself()
    {
        const QByteArray file = MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [2 0 R 5 0 R 3 0 R] /Count 1 >>"},
            {5, "<< /Type /Pages /Kids [5 0 R 2 0 R] >>"},
            {3, "<< /Type /Page /Contents 4 0 R >>"},
            {4, PdfStream(QByteArray(), "0 0 m 72 0 l S")},
        });
        std::unique_ptr<Shape> page = ImportBytes(file);
        // One line from 0 to 72 points, which is one inch or 25.4 mm. A page visited twice through
        // the loop would show up as extra shapes.
        QCOMPARE(DescribeTree(page.get()), QStringLiteral("G[P2/1o(0,0)(25.4,0)]"));
    }

    // Nodes 5 and 6 contain each other, so the loop closes only after two steps; comparing a node
    // with its direct parent would not notice it.
    void firstKidThatLoops()
    {
        // The first-page walk of the embedded-data check meets the loop first.
        const QByteArray file = MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 1 >>"},
            {5, "<< /Type /Pages /Kids [6 0 R] >>"},
            {6, "<< /Type /Pages /Kids [5 0 R] >>"},
            {3, "<< /Type /Page /Contents 4 0 R >>"},
            {4, PdfStream(QByteArray(), "0 0 m 72 0 l S")},
        });
        // The reader is kept outside the import because the embedded-data check is asked of the
        // same reader afterwards.
        AITranslator reader;
        std::unique_ptr<Shape> page = ImportWith(reader, file);
        QVERIFY(!reader.HasEmbeddedAIData());
        QCOMPARE(DescribeTree(page.get()), QStringLiteral("G[P2/1o(0,0)(25.4,0)]"));
    }

    void deepPageTree()
    {
        // 40 levels of single kids: the page lies below the depth limit.
        QList<QPair<int, QByteArray>> objects = {{1, "<< /Type /Catalog /Pages 100 0 R >>"}};
        // Nodes 100 to 139 have one kid each, the next number up, and the page is object 140.
        for (int level = 0; level < 40; ++level)
            objects.append(
                {100 + level, "<< /Type /Pages /Kids [" + QByteArray::number(101 + level) + " 0 R] >>"});
        objects.append({140, "<< /Type /Page /Contents 4 0 R >>"});
        objects.append({4, PdfStream(QByteArray(), "0 0 m 72 0 l S")});
        AITranslator reader;
        reader.SetInput(nullptr, 0);
        const QByteArray file = MakePdf(objects);
        reader.SetInput(file.constData(), file.size());
        QByteArray header;
        reader.ReadLine(header);
        reader.LoadObjects();
        PDFObject_Dictionary* page = nullptr;
        // The return value is the number of pages passed over. Below the depth limit nothing is
        // counted and page stays null, so the result looks like that of an empty tree.
        QCOMPARE(reader.FindPage(reader.ResolveObject(100), 0, page), 0);
        QVERIFY(!page);
        // Ten levels are fine: the page is found, or counted when another
        // index is asked for.
        PDFObject_Dictionary* shallow = nullptr;
        reader.FindPage(reader.ResolveObject(130), 0, shallow);
        // Pointers are compared: FindPage returns the very object held in the table, not a copy.
        QCOMPARE(shallow, static_cast<PDFObject_Dictionary*>(reader.ResolveObject(140)));
        // The tree has one page, so index 5 does not exist and the result is the count, 1. The
        // variable still holds the page from the call before, which shows that FindPage sets it to
        // null when it finds nothing.
        QCOMPARE(reader.FindPage(reader.ResolveObject(130), 5, shallow), 1);
        QVERIFY(!shallow);
    }

    // A lookup follows a reference to its object and then checks the kind. A wrong kind, a
    // reference to an absent object and an absent key all give null, so a caller cannot tell them
    // apart.
    void getDictEntry()
    {
        const QByteArray file = "%PDF-1.4\n1 0 obj << /A 2 0 R /B 9 0 R /C (x) /D /x >>\nendobj\n2 0 obj "
                                "42\nendobj\ntrailer << >>\n";
        AITranslator reader;
        reader.SetInput(file.constData(), file.size());
        QByteArray header;
        reader.ReadLine(header);
        reader.LoadObjects();
        auto* dict = static_cast<PDFObject_Dictionary*>(reader.ResolveObject(1));
        QVERIFY(dict);
        auto* a = static_cast<PDFObject_Int*>(reader.GetDictEntry(dict, "A", PDFKind_Int));
        QVERIFY(a);
        QCOMPARE(a->value, 42);
        // The value behind A is an integer, and asking for a real does not convert it.
        QVERIFY(!reader.GetDictEntry(dict, "A", PDFKind_Real));
        QVERIFY(!reader.GetDictEntry(dict, "B", PDFKind_Int));
        QVERIFY(!reader.GetDictEntry(dict, "Z", PDFKind_Int));
        // C holds the string (x) and D the name /x. The text is the same, but only a name counts.
        QVERIFY(!DictHasName(dict, "C", "x"));
        QVERIFY(DictHasName(dict, "D", "x"));
    }

private:
    ProjectTestScope scope;
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below, after the class, or the test would not link.
QTEST_MAIN(TestPdfParser)
#include "tst_pdfparser.moc"
