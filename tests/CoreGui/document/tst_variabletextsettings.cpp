/*
 * Follows variable text settings from CSV text to rows, then through the record counter, XML and
 * threads. SplitRecords cuts the text at breaks outside quotes, SplitFields cuts a record at
 * commas, and LoadCsv turns a file into rows and keeps the counter within them. A failed load
 * leaves the earlier rows in place, and a successful LoadCsv(true) also restarts the counter. The
 * tests that set the current project or the program's own settings put them back, since that state
 * is shared.
 */
#include "CoreGui/document/Project.h"
#include "CoreGui/document/VariableTextSettings.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <atomic>
#include <thread>

namespace
{
// WriteOnly truncates, so a second call on one path replaces the contents, and the file is closed
// on return, before a load reads it. qFatal is used because QVERIFY returns without a value and
// cannot stand in a function that returns a string.
QString WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Gives "a|b / c|d" for two rows of two. A row without fields and a row with one empty field look
// the same here, so check rows directly where that matters.
QString Rows(const VariableTextSettings& s)
{
    QStringList out;
    for (const QStringList& row : s.rows)
        out.append(row.join('|'));
    return out.join(" / ");
}
} // namespace

class TestVariableTextSettings : public QObject
{
    Q_OBJECT

private slots:
    void splitRecords_data();
    void splitRecords();
    void splitFields_data();
    void splitFields();
    void loadWithReset();
    void mismatchKeepsOldRows();
    void refreshWithoutReset();
    void fileBesideTheDocument();
    void missingFile();
    void byteOrderMark();
    void advance_data();
    void advance();
    void xmlRoundTrip();
    void xmlNamingAMissingFile();
    void aThreadReadsItsOwnCopy();
};

void TestVariableTextSettings::splitRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("lines") << "a,b\nc,d\n\n" << QStringList{"a,b", "c,d"};
    QTest::newRow("empty text") << "" << QStringList{};
    // A run of breaks ends one record, so the two leading breaks give one empty record, not two.
    QTest::newRow("leading break") << "\n\na" << QStringList{"", "a"};
    QTest::newRow("carriage returns") << "a\r\r\nb\r" << QStringList{"a", "b"};
    QTest::newRow("break inside quotes") << "\"x\ny\",z\nw" << QStringList{"\"x\ny\",z", "w"};
    // Each quote flips the quoted state; two flips end outside the quotes, so the break still
    // splits.
    QTest::newRow("doubled quote keeps the state") << "\"\"\na" << QStringList{"\"\"", "a"};
    QTest::newRow("open quote takes the rest") << "a,\"b\nc\nd" << QStringList{"a,\"b\nc\nd"};
}

void TestVariableTextSettings::splitRecords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QCOMPARE(VariableTextSettings::SplitRecords(text), records);
}

void TestVariableTextSettings::splitFields_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("three") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("empty middle") << "a,,c" << QStringList{"a", "", "c"};
    QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b", ""};
    QTest::newRow("no trailing comma") << "a,b" << QStringList{"a", "b"};
    QTest::newRow("quoted comma") << "\"x, y\",z" << QStringList{"x, y", "z"};
    QTest::newRow("quoted in the middle") << "x,\"y,z\",w" << QStringList{"x", "y,z", "w"};
    // Within quotes a pair stands for one quote. Of the three quotes before the comma, two give
    // the character and the third closes the field.
    QTest::newRow("doubled quote inside") << "\"say \"\"hi\"\"\",b" << QStringList{"say \"hi\"", "b"};
    // Outside quotes the pair also gives one quote, so this field is a quote character and not
    // empty.
    QTest::newRow("doubled quote outside is a quote") << "a,\"\"" << QStringList{"a", "\""};
    QTest::newRow("quoted part within a field") << "ab\"c,d\"e" << QStringList{"abc,de"};
    QTest::newRow("line break in quotes") << "\"one\ntwo\",3" << QStringList{"one\ntwo", "3"};
    QTest::newRow("open quote ends the field") << "a,\"b,c" << QStringList{"a", "b,c"};
    QTest::newRow("spaces kept") << " a , b " << QStringList{" a ", " b "};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only a comma") << "," << QStringList{"", ""};
}

void TestVariableTextSettings::splitFields()
{
    QFETCH(QString, record);
    QFETCH(QStringList, fields);
    QCOMPARE(VariableTextSettings::SplitFields(record), fields);
    // The leftover entry proves that SplitCsvLine replaces the list it is given instead of
    // appending to it.
    QStringList line{"stale"};
    SplitCsvLine(record, line);
    QCOMPARE(line, fields);
}

void TestVariableTextSettings::loadWithReset()
{
    QTemporaryDir dir;
    VariableTextSettings s;
    // Values unlike the expected ones show what the load resets: Start, Current, End and Increment
    // change, AutoAdvance does not.
    s.Current = 5;
    s.Start = 2;
    s.End = 7;
    s.Increment = 3;
    s.AutoAdvance = true;
    s.fileName = WriteFile(dir.filePath("data.csv"), "a,b\r\nc,d\r\n\r\n");
    QCOMPARE(s.LoadCsv(true), CsvLoaded);
    QCOMPARE(Rows(s), QStringLiteral("a|b / c|d"));
    QCOMPARE(s.passedRecords, 2);
    QCOMPARE(s.Start, 0);
    QCOMPARE(s.Current, 0);
    QCOMPARE(s.End, 1);
    QCOMPARE(s.Increment, 1);
    QVERIFY(s.AutoAdvance);
    QCOMPARE(s.Cell(1, 0), QStringLiteral("c"));
    QCOMPARE(s.Cell(1, 2), QString());
    QCOMPARE(s.Cell(-1, 0), QString());

    // A quoted field spanning a line break stays one record; an empty first
    // record is a row without fields that the count check passes over.
    s.fileName = WriteFile(dir.filePath("quoted.csv"), "\n\"two\nlines\",x\ny,z");
    QCOMPARE(s.LoadCsv(true), CsvLoaded);
    QCOMPARE(s.rows.size(), 3);
    QVERIFY(s.rows[0].isEmpty());
    QCOMPARE(s.Cell(1, 0), QStringLiteral("two\nlines"));
    // There are three rows, but the one without fields is not counted as passed; End still comes
    // from the row count, 3 - 1 = 2.
    QCOMPARE(s.passedRecords, 2);
    QCOMPARE(s.End, 2);
}

void TestVariableTextSettings::mismatchKeepsOldRows()
{
    QTemporaryDir dir;
    VariableTextSettings s;
    s.fileName = WriteFile(dir.filePath("good.csv"), "1,2\n3,4\n");
    QCOMPARE(s.LoadCsv(true), CsvLoaded);
    s.Current = 1;
    // The first two records agree on three fields and the third has two, so the load fails with 2
    // records passed and none of the new rows taken over.
    s.fileName = WriteFile(dir.filePath("bad.csv"), "a,b,c\nd,e,f\ng,h\n");
    QCOMPARE(s.LoadCsv(true), CsvFieldMismatch);
    QCOMPARE(s.passedRecords, 2);
    QCOMPARE(Rows(s), QStringLiteral("1|2 / 3|4"));
    QCOMPARE(s.Current, 1);
    QCOMPARE(s.End, 1);
}

void TestVariableTextSettings::refreshWithoutReset()
{
    QTemporaryDir dir;
    VariableTextSettings s;
    s.fileName = WriteFile(dir.filePath("rows.csv"), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    QCOMPARE(s.LoadCsv(true), CsvLoaded);
    QCOMPARE(s.End, 9);
    s.Current = 7;
    // The file shrinks from ten rows to four: End becomes 3, and Current at 7 lies past it and
    // goes back to 0.
    WriteFile(s.fileName, "0\n1\n2\n3\n");
    QCOMPARE(s.LoadCsv(false), CsvLoaded);
    QCOMPARE(s.End, 3);
    QCOMPARE(s.Current, 0);

    // Values inside the rows stay as they are.
    s.Start = 1;
    s.Current = 2;
    s.Increment = 5;
    QCOMPARE(s.LoadCsv(false), CsvLoaded);
    QCOMPARE(s.Start, 1);
    QCOMPARE(s.Current, 2);
    QCOMPARE(s.End, 3);
    QCOMPARE(s.Increment, 5);

    VariableTextSettings none;
    none.Current = 4;
    QCOMPARE(none.LoadCsv(true), CsvLoaded); // no file named: nothing happens
    QCOMPARE(none.Current, 4);
}

// When the named path does not exist, LoadCsv looks for the same file name in the folder of the
// current project and stores the path it found. The project file is never written; its folder is
// what counts.
void TestVariableTextSettings::fileBesideTheDocument()
{
    QTemporaryDir dir;
    const QString beside = WriteFile(dir.filePath("names.csv"), "ann\nbob\n");
    Project doc;
    doc.filePath = dir.filePath("job.kwrk");
    SetCurrentProject(&doc);
    VariableTextSettings s;
    s.fileName = QStringLiteral("/no/such/folder/names.csv");
    const CsvLoadResult result = s.LoadCsv(true);
    SetCurrentProject(nullptr);
    QCOMPARE(result, CsvLoaded);
    QCOMPARE(s.fileName, beside);
    QCOMPARE(s.Cell(1, 0), QStringLiteral("bob"));
}

void TestVariableTextSettings::missingFile()
{
    QTemporaryDir dir;
    Project doc;
    doc.filePath = dir.filePath("job.kwrk");
    SetCurrentProject(&doc);
    VariableTextSettings s;
    s.rows = {QStringList{"old"}};
    s.fileName = QStringLiteral("/no/such/folder/names.csv");
    const CsvLoadResult result = s.LoadCsv(true);
    SetCurrentProject(nullptr);
    QCOMPARE(result, CsvNotFound);
    QCOMPARE(s.fileName, QStringLiteral("/no/such/folder/names.csv"));
    QCOMPARE(Rows(s), QStringLiteral("old"));
    // Without a document there is nowhere else to look.
    QCOMPARE(s.LoadCsv(true), CsvNotFound);
}

void TestVariableTextSettings::byteOrderMark()
{
    QTemporaryDir dir;
    // The encoder puts the byte order mark first, from which the loader must recognise UTF-16; the
    // second file has no mark and is read as UTF-8.
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = toUtf16(QStringLiteral("Grüße,€\n"));
    VariableTextSettings s;
    s.fileName = WriteFile(dir.filePath("utf16.csv"), bytes);
    QCOMPARE(s.LoadCsv(true), CsvLoaded);
    QCOMPARE(Rows(s), QStringLiteral("Grüße|€"));
    s.fileName = WriteFile(dir.filePath("utf8.csv"), QStringLiteral("Grüße,x").toUtf8());
    QCOMPARE(s.LoadCsv(true), CsvLoaded);
    QCOMPARE(s.Cell(0, 0), QStringLiteral("Grüße"));
}

void TestVariableTextSettings::advance_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("increment");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("next");
    // 3 + 2 = 5 is past End, so the counter restarts at Start itself; the overshoot is not carried
    // over.
    QTest::newRow("wraps to start") << 1 << 3 << 2 << 3 << 1;
    QTest::newRow("steps") << 0 << 9 << 2 << 3 << 5;
    QTest::newRow("reaches the end") << 0 << 9 << 1 << 8 << 9;
    // 2147483640 + 10 exceeds the largest 32-bit int, and signed overflow is undefined, so the
    // bound must be tested without forming that sum as an int.
    QTest::newRow("no overflow") << 0 << 2147483647 << 10 << 2147483640 << 0;
}

void TestVariableTextSettings::advance()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, increment);
    QFETCH(int, current);
    QFETCH(int, next);
    VariableTextSettings s;
    s.Start = start;
    s.End = end;
    s.Increment = increment;
    s.Current = current;
    s.Advance();
    QCOMPARE(s.Current, next);
}

void TestVariableTextSettings::xmlRoundTrip()
{
    VariableTextSettings s;
    s.Start = 3;
    s.End = 40;
    s.Current = 12;
    s.Increment = -2;
    s.AutoAdvance = true;
    QString text;
    QXmlStreamWriter xml(&text);
    // WriteXml writes just the child elements, so the caller opens and closes the one around them.
    // With no file named, no Filename element appears.
    xml.writeStartElement(QStringLiteral("VariableText"));
    s.WriteXml(xml);
    xml.writeEndElement();
    QCOMPARE(text,
             QStringLiteral("<VariableText><Start Value=\"3\"/><End Value=\"40\"/><Current Value=\"12\"/>"
                            "<Increment Value=\"-2\"/><AutoAdvance Value=\"1\"/></VariableText>"));

    // Fields in any order, unknown ones skipped, a bad value keeps the field.
    QXmlStreamReader reader(QStringLiteral("<VariableText><AutoAdvance Value=\"2\"/><Other Value=\"9\"/>"
                                           "<Current Value=\"12\"/><End Value=\"x\"/><Start Value=\"3\"/>"
                                           "<Increment Value=\"-2\"/></VariableText>"));
    QVERIFY(reader.readNextStartElement());
    VariableTextSettings back;
    QVERIFY(back.ReadXml(reader));
    QCOMPARE(back.Start, 3);
    // "x" is no number, so End keeps its default of 999.
    QCOMPARE(back.End, 999);
    QCOMPARE(back.Current, 12);
    QCOMPARE(back.Increment, -2);
    QVERIFY(back.AutoAdvance);
    // ReadXml stops on its own closing element, so a caller can go on with what follows it.
    QVERIFY(reader.isEndElement() && reader.name() == u"VariableText");
}

void TestVariableTextSettings::xmlNamingAMissingFile()
{
    QTemporaryDir dir;
    const QString csv = WriteFile(dir.filePath("list.csv"), "p,q\nr,s\nt,u\n");
    VariableTextSettings s;
    s.fileName = csv;
    s.Current = 2;
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement(QStringLiteral("VariableText"));
    s.WriteXml(xml);
    xml.writeEndElement();
    QVERIFY(text.contains(QStringLiteral("<Filename Value=\"%1\"/>").arg(csv)));

    // Reading loads the file afresh: the counter starts over on its rows.
    QXmlStreamReader reader(text);
    QVERIFY(reader.readNextStartElement());
    VariableTextSettings back;
    QVERIFY(back.ReadXml(reader));
    QCOMPARE(back.fileName, csv);
    QCOMPARE(back.Current, 0);
    QCOMPARE(back.End, 2);

    // The XML still names the removed file. ReadXml then reports failure but keeps the name.
    QFile::remove(csv);
    QXmlStreamReader again(text);
    QVERIFY(again.readNextStartElement());
    VariableTextSettings missing;
    QVERIFY(!missing.ReadXml(again));
    QCOMPARE(missing.fileName, csv);
}

QTEST_GUILESS_MAIN(TestVariableTextSettings)
#include "tst_variabletextsettings.moc"

// A worker inside ScopedVariableTextCopy reads its copy, however the
// program's settings change meanwhile; the window thread reads its own, and
// the worker reads them again once the copy is gone.
void TestVariableTextSettings::aThreadReadsItsOwnCopy()
{
    VariableTextSettings& settings = GetVariableTextSettings();
    const VariableTextSettings saved = settings;
    settings.Current = 3;
    settings.rows = {{"a", "b"}, {"c", "d"}};
    // Taken between the two sets of assignments, the copy alone holds 3 and "d" from here on;
    // assigning new rows to settings does not reach it.
    VariableTextSettings copy = settings;
    settings.Current = 7;
    settings.rows = {{"x"}};
    std::atomic<bool> stop{false};
    // Plain bools suffice for the results: the worker alone writes them once started, and the
    // checks read them after join.
    bool sawOnlyTheCopy = true;
    bool sawTheProgramsAfter = false;
    std::thread worker(
        [&]
        {
            {
                const ScopedVariableTextCopy scope(&copy);
                for (int i = 0; i < 20000 && !stop; ++i)
                {
                    const VariableTextSettings& seen = GetVariableTextSettings();
                    if (seen.Current != 3 || seen.Cell(1, 1) != QStringLiteral("d"))
                        sawOnlyTheCopy = false;
                }
            }
            // The inner block has ended the scope by now. Addresses are compared and no field is
            // read, because the other thread may still be writing to settings.
            sawTheProgramsAfter = &GetVariableTextSettings() == &settings;
        });
    // The program's settings change while the worker reads.
    for (int i = 0; i < 2000; ++i)
    {
        settings.Current = i;
        settings.rows = {{QString::number(i)}};
    }
    stop = true;
    // The lambda holds references to locals, and a joinable std::thread ends the program when
    // destroyed, so join must come before any QVERIFY that could return.
    worker.join();
    QVERIFY(sawOnlyTheCopy);
    QVERIFY(sawTheProgramsAfter);
    QCOMPARE(GetVariableTextSettings().Current, 1999);
    settings = saved;
}
