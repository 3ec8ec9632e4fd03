/*
 * Checks how the text of a G-code template becomes a list of entries, and which error message
 * comes out when it cannot. Tokenize cuts a text into elements, ParseGCodeTemplate turns one
 * element into one entry, and Compile handles a whole text and returns a GCodeTemplate with its
 * entries or its error. The two tables pair a source with the wanted entries or the exact message.
 * The comment style is kept in the GCodeTemplateSet and changes how later texts are cut, so each
 * test makes its own set.
 */
#include "CoreGui/laser/gcode/GCodeTemplate.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include <QtTest>

namespace
{
// An entry as the tests write it: text, variable id (16 none), optional,
// command mode, line.
struct Expected
{
    // In a variable's entry "%1" marks the place for its value.
    QString text;
    qint32 id = GCodeVar_None;
    bool optional = false;
    qint32 mode = GCodeMode_None;
    // Counted from 0, so an entry on the second line of a template has 1. The error messages count
    // lines from 1.
    qint32 line = 0;
};

QString Describe(const GCodeTemplateEntry& e)
{
    return QStringLiteral("[%1 id %2 opt %3 mode %4 line %5]")
        .arg(e.text)
        .arg(e.variableId)
        .arg(e.optional)
        .arg(e.commandMode)
        .arg(e.line);
}

// Stops at the first difference and describes it in `why`, which stays untouched when the result
// is true.
bool Matches(const GCodeTemplate& t, const QList<Expected>& want, QString& why)
{
    if (!t.ok)
    {
        why = QStringLiteral("not compiled: ") + t.error;
        return false;
    }
    // The sizes must agree before the loop may index both lists. If they differ, the whole list is
    // shown, because one extra cut shifts the entries after it.
    if (t.entries.size() != want.size())
    {
        QStringList got;
        for (const GCodeTemplateEntry& e : t.entries)
            got.append(Describe(e));
        why = QStringLiteral("%1 entries: %2").arg(t.entries.size()).arg(got.join(' '));
        return false;
    }
    for (qsizetype i = 0; i < want.size(); ++i)
    {
        const GCodeTemplateEntry& e = t.entries[i];
        const Expected& w = want[i];
        // The wildcard flag, the variable name, the comment flag and the restore mode are not
        // compared here; separate tests below look at them.
        if (e.text != w.text || e.variableId != w.id || e.optional != w.optional || e.commandMode != w.mode ||
            e.line != w.line)
        {
            why = QStringLiteral("entry %1 is %2").arg(i).arg(Describe(e));
            return false;
        }
    }
    return true;
}
} // namespace

class TestGCodeTemplate : public QObject
{
    Q_OBJECT

private slots:
    void compiledEntries_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<Expected>>("entries");
        const qint32 none = GCodeVar_None;

        // A bracketed letter and the variable after it make one optional entry: "[S]{power}" gives
        // "S%1" with id 8. The id belongs to the variable, not to its place: speed is 7 although
        // it comes last.
        QTest::newRow("GRBL cut move") << QString("G1 [X]{x}[Y]{y}[Z]{z}[A]{rot}[S]{power}[F]{speed}")
                                       << QList<Expected>{{"G1 ", none, false, GCodeMode_Cut},
                                                          {"X%1", 0, true},
                                                          {"Y%1", 1, true},
                                                          {"Z%1", 2, true},
                                                          {"A%1", 3, true},
                                                          {"S%1", 8, true},
                                                          {"F%1", 7, true}};
        QTest::newRow("base pierce") << QString("M3\nG1 F100 S{power}\nG4 P{dwell}\nG1 S0\nG0\nM5")
                                     << QList<Expected>{{"M3"},
                                                        {"\n"},
                                                        {"G1 ", none, false, GCodeMode_Cut, 1},
                                                        {"F100 ", none, false, GCodeMode_None, 1},
                                                        {"S%1", 8, false, GCodeMode_None, 1},
                                                        {"\n", none, false, GCodeMode_None, 1},
                                                        {"G4 ", none, false, GCodeMode_None, 2},
                                                        {"P%1", 9, false, GCodeMode_None, 2},
                                                        {"\n", none, false, GCodeMode_None, 2},
                                                        {"G1 ", none, false, GCodeMode_Cut, 3},
                                                        {"S0", none, false, GCodeMode_None, 3},
                                                        {"\n", none, false, GCodeMode_None, 3},
                                                        {"G0", none, false, GCodeMode_Rapid, 4},
                                                        {"\n", none, false, GCodeMode_None, 4},
                                                        {"M5", none, false, GCodeMode_None, 5}};
        QTest::newRow("tool change") << QString("T{tool}") << QList<Expected>{{"T%1", 10}};
        // Letters start new elements, so the word falls apart and only the last piece, "e ", takes
        // the variable. Put together in order, the entries still read "fire" and the value.
        QTest::newRow("Smoothie fire")
            << QString("fire {power}") << QList<Expected>{{"f"}, {"i"}, {"r"}, {"e %1", 8}};
        // The source is the four characters backslash, x, 1 and 8; the entry holds the single
        // character they stand for.
        QTest::newRow("GRBL abort") << QString("\\x18") << QList<Expected>{{QString(QChar(0x18))}};
        // The space after a command stays in its entry, and the letter keeps its case although the
        // mode is recognised.
        QTest::newRow("G90 lower case with space")
            << QString("g90 ") << QList<Expected>{{"g90 ", none, false, GCodeMode_Absolute}};
        QTest::newRow("only the first is a mode")
            << QString("G1 F100") << QList<Expected>{{"G1 ", none, false, GCodeMode_Cut}, {"F100"}};
        QTest::newRow("comment, space, G0")
            << QString("(park) G0")
            << QList<Expected>{{"(park)"}, {" "}, {"G0", none, false, GCodeMode_Rapid}};
        QTest::newRow("line comment at the end")
            << QString("M106 S0 ;tool off") << QList<Expected>{{"M106 "}, {"S0 "}, {";tool off"}};
        QTest::newRow("stars stay one element") << QString("*a b*") << QList<Expected>{{"*a b*"}};
        // The line feed opens an element that the brace does not end, so "{x}" stays plain text
        // without a variable id.
        QTest::newRow("variable after a line break is text")
            << QString("M3\n{x}") << QList<Expected>{{"M3"}, {"\n{x}"}};
        QTest::newRow("letters keep variables apart")
            << QString("X{x} Y{y}") << QList<Expected>{{"X%1", 0}, {" "}, {"Y%1", 1}};
        // The star does not change the id, which is still that of x.
        QTest::newRow("wildcard") << QString("[X]{*x}") << QList<Expected>{{"X%1", 0, true}};
        // An empty source compiles without error to no entries.
        QTest::newRow("empty") << QString() << QList<Expected>{};
    }

    void compiledEntries()
    {
        QFETCH(QString, source);
        QFETCH(QList<Expected>, entries);
        GCodeTemplateSet set;
        const GCodeTemplate t = set.Compile(source);
        QString why;
        QVERIFY2(Matches(t, entries, why), qPrintable(why));
        QCOMPARE(t.source, source);
    }

    void wildcardFlagIsKept()
    {
        GCodeTemplateSet set;
        const GCodeTemplate t = set.Compile("[X]{*x} [Y]{y}");
        QVERIFY(t.ok);
        QVERIFY(t.entries.at(0).wildcard);
        QCOMPARE(t.entries.at(0).variableName, QString("x"));
        // The space between the two variables is an entry of its own, so the Y entry is taken with
        // last() and not with at(1).
        QVERIFY(!t.entries.last().wildcard);
    }

    void compileErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        QTest::newRow("short hex at the end") << "\\x1"
                                              << "Malformed hex code entry @ Line 1, Column 1";
        // Columns count from 1. A bad hex code is reported at its backslash, here the fourth
        // character.
        QTest::newRow("hex that is no number") << "M3 \\xzz"
                                               << "Invalid hex value @ Line 1, Column 4";
        QTest::newRow("two letters in brackets") << "G1 [XY]{x}"
                                                 << "Commands may only be 1 character @ Line 1, Column 6";
        QTest::newRow("digit in brackets") << "G1 [9]{x}"
                                           << "Invalid command character @ Line 1, Column 5";
        QTest::newRow("upper case variable") << "G1 X{xY}"
                                             << "Invalid variable character @ Line 1, Column 7";
        QTest::newRow("star after the name") << "G1 X{x*}"
                                             << "Invalid variable character @ Line 1, Column 7";
        QTest::newRow("brace in an open word") << "G1 [X{x}"
                                               << "Failed to close optional command @ Line 1, Column 6";
        // No letter stands between the two variables to start a new element, so their names are
        // read as one.
        QTest::newRow("variables run together")
            << "{x}{y}"
            << "Unknown variable provided: {xy}\nPlease see the documentation for valid variables.";
        // The unknown name is reported rather than the missing brace, and the message shows the
        // name with both braces.
        QTest::newRow("unknown before unclosed")
            << "G1 X{foo"
            << "Unknown variable provided: {foo}\nPlease see the documentation for valid variables.";
        QTest::newRow("unknown name")
            << "G1 X{bogus}"
            << "Unknown variable provided: {bogus}\nPlease see the documentation for valid variables.";
        // The column counts from the start of the whole text, not of the line: 4 characters for
        // "G90" and its line feed, 8 for the second line and 6 up to the "Y" make 18.
        QTest::newRow("third line") << "G90\nG1 X{x}\nG1 [XY]"
                                    << "Commands may only be 1 character @ Line 3, Column 18";
        // Letters start elements, so a marker's word never stays with its bar.
        QTest::newRow("a lone bar") << "|REL|"
                                    << "Invalid mode specified @ Line 1, Column 1";
    }

    void compileErrors()
    {
        QFETCH(QString, source);
        QFETCH(QString, error);
        GCodeTemplateSet set;
        const GCodeTemplate t = set.Compile(source);
        QVERIFY(!t.ok);
        QCOMPARE(t.error, error);
    }

    // Within one element, the unknown-name test comes before the test for a
    // word left open.
    void unknownNameBeforeOpenWord()
    {
        GCodeTemplateSet set;
        qint32 line = 0;
        QString error;
        // This element has both faults, and the message must be about the name. The next call has
        // the open bracket alone, which brings out the other message.
        ParseGCodeTemplate(set, "X{bad}[Y", 0, line, error);
        QCOMPARE(
            error,
            QString("Unknown variable provided: {bad}\nPlease see the documentation for valid variables."));
        ParseGCodeTemplate(set, "[Y", 0, line, error);
        QCOMPARE(error, QString("Failed to escape command: Y\nMust be end with a ]"));
        // Here the name is known but its brace is left open, so an error must still come.
        ParseGCodeTemplate(set, "X{x", 0, line, error);
        QVERIFY(error.contains("{x"));
    }

    void hexCodesAboveAscii()
    {
        GCodeTemplateSet set;
        const GCodeTemplate t = set.Compile("\\x85");
        QVERIFY(t.ok);
        QCOMPARE(t.entries.size(), 1);
        // The code becomes the character U+0085, not a raw byte, so its UTF-8 form has two bytes.
        QCOMPARE(t.entries.first().text.toUtf8(), QByteArray("\xc2\x85"));
    }

    // The bars reach the parser only whole when it is given the element
    // itself; the compile then adds the restore the markers need.
    void modeMarkers()
    {
        GCodeTemplateSet set;
        qint32 line = 0;
        QString error;
        const GCodeTemplateEntry rel = ParseGCodeTemplate(set, "|REL| ", 0, line, error);
        QVERIFY(error.isEmpty());
        QVERIFY(rel.isRestore);
        QCOMPARE(rel.restoreMode, qint32(GCodeMarker_Rel));
        // The marker leaves a placeholder in the text, and the blank after it is kept.
        QCOMPARE(rel.text, QString("%1 "));
        const GCodeTemplateEntry restore = ParseGCodeTemplate(set, "|RESTORE|", 0, line, error);
        QCOMPARE(restore.restoreMode, qint32(GCodeMarker_Restore));
        // Marker words count only in capitals. The third argument is the element's offset in the
        // template, so 4 gives column 5.
        ParseGCodeTemplate(set, "|rel|", 4, line, error);
        QCOMPARE(error, QString("Invalid mode specified @ Line 1, Column 5"));
    }

    void commentPairFromTheStyle()
    {
        GCodeTemplateSet set;
        set.SetCommentStyle('!', '@', false);
        QVERIFY(set.hasCommentPair);
        // The style's start character is placed before the four other openers.
        QCOMPARE(set.openers, (QList<QChar>{'!', '(', '*', '[', '{'}));
        // Inside the comment "[X]" is not read as a command. The "@" ends the comment, so the G0
        // right behind it gets an entry with its mode.
        const GCodeTemplate t = set.Compile("!park [X]@G0");
        QVERIFY(t.ok);
        QCOMPARE(t.entries.size(), 2);
        QVERIFY(t.entries.at(0).isComment);
        QCOMPARE(t.entries.at(0).text, QString("!park [X]@"));
        QCOMPARE(t.entries.at(1).commandMode, qint32(GCodeMode_Rapid));

        // A start character without an end is a line comment.
        set.SetCommentStyle('#', QChar(), false);
        // The comment runs up to the line feed, so the G1 on the next line is a command again.
        const GCodeTemplate line = set.Compile("G0 #rest\nG1");
        QVERIFY(line.ok);
        QCOMPARE(line.entries.at(1).text, QString("#rest"));
        QVERIFY(line.entries.at(1).isComment);
        QCOMPARE(line.entries.last().commandMode, qint32(GCodeMode_Cut));
    }

    void tokenizeKeepsEveryCharacter()
    {
        GCodeTemplateSet set;
        const QString text("G1 [X]{x} ;note\r\n  (c) *s s*\\x41 M5");
        const QStringList elements = set.Tokenize(text);
        // Joining the elements must give back the text exactly, so cutting neither drops nor
        // decodes a character.
        QCOMPARE(elements.join(QString()), text);
        // A line break takes the blanks that follow it into the same element.
        QVERIFY(elements.contains("\r\n  "));
        QVERIFY(elements.contains("\\x41"));
    }
};

// The tests need no window system, so this main creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestGCodeTemplate)
#include "tst_gcodetemplate.moc"
