// The ".ckw" material library file: reading, writing, the safe replace and
// what a damaged or half-written file must never cost.

#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/FileSizeLimit.h"
#include "support/Python.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The speed acts as a tag that tells one setting from another after a save and load. A default
// CutSetting must already hold a sub-layer, since first() is not valid on an empty list.
CutSetting Speed(float speed)
{
    CutSetting s;
    s.SubLayers().first().speed = speed;
    return s;
}

// A file that can't be opened reads as empty, so a comparison with expected content fails instead
// of stopping here.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The file is closed when f goes out of scope, so a Load after this call sees all the bytes. A
// failed check marks the test as failed but returns only from this helper, not from its caller.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// One line per entry: material|thickness|desc|title|locked, in file order,
// as python's own XML reader sees the file.
const char* const kListEntries = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.stdin.buffer).getroot()
assert root.tag == 'KerfwerksLibrary', root.tag
print('name=' + root.get('DisplayName', ''))
for m in root:
    for e in m:
        for c in e:
            if c.tag == 'CutSetting':
                print('|'.join([m.get('name',''), e.get('Thickness',''), e.get('Desc',''),
                                e.get('NoThickTitle',''), e.get('Locked','')]))
)";

// Builds the same line that the python script prints, so one expected list can serve both readers.
// Thickness has four decimals as in the file, and the title appears only at exactly -1, a value a
// float holds without rounding.
QString EntryLine(const CutLibraryEntry* e)
{
    return QStringList{e->material, QString::number(double(e->thickness), 'f', 4), e->description,
                       e->thickness == -1.0f ? e->noThicknessTitle : QString(),
                       e->locked ? QStringLiteral("1") : QString()}
        .join(QLatin1Char('|'));
}
} // namespace

// Every test works inside its own QTemporaryDir, which deletes its contents when it goes out of
// scope, so no library file passes from one test to another.
class TestCutLibraryFile : public QObject
{
    Q_OBJECT

private slots:
    // Zero bytes are not XML, yet Load must accept them as a library with no entries and not mark
    // it damaged. With no DisplayName to read, the name comes from the file's base name, spaces
    // included.
    void emptyFileIsEmptyLibrary()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("Shop Stock.ckw"));
        WriteAll(p, QByteArray());
        CutLibrary lib;
        QVERIFY(lib.Load(p));
        QCOMPARE(lib.entriesById.size(), 0);
        QCOMPARE(lib.displayName, QStringLiteral("Shop Stock"));
        QVERIFY(!lib.damaged);
    }

    // Two cases where Load must return false: no file at all, and well-formed XML whose root is
    // not KerfwerksLibrary. A damaged library is different: there Load succeeds and sets a flag.
    void unreadableOrForeignFails()
    {
        QTemporaryDir dir;
        CutLibrary lib;
        QVERIFY(!lib.Load(dir.filePath(QStringLiteral("missing.ckw"))));
        const QString p = dir.filePath(QStringLiteral("other.ckw"));
        WriteAll(p, "<?xml version=\"1.0\"?><Project/>");
        QVERIFY(!lib.Load(p));
    }

    // Each row: a file body, then what the library reads from it.
    void readRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        const QByteArray head = "<?xml version=\"1.0\"?>\n";
        // The file is saved as lib.ckw, so "Vendor" can only come from the attribute. The rows
        // below have no DisplayName and expect "lib".
        QTest::newRow("display name wins") << head + "<KerfwerksLibrary DisplayName=\"Vendor\"/>" << "Vendor"
                                           << QStringList();
        // A missing thickness becomes 0, not -1, so the entry doesn't turn into one without
        // thickness.
        QTest::newRow("no thickness attribute")
            << head + "<KerfwerksLibrary><Material name=\"Oak\"><Entry Desc=\"cut\"><CutSetting type=\"Cut\"/>"
                      "</Entry></Material></KerfwerksLibrary>"
            << "lib" << QStringList{"Oak|0.0000|cut||"};
        // Many number parsers accept "nan" and "inf", so they need a row beside plain text. All
        // three must end as 0, which keeps non-finite values out of keys and titles.
        QTest::newRow("not a number, nan, inf")
            << head + "<KerfwerksLibrary><Material name=\"A\">"
                      "<Entry Thickness=\"x\" Desc=\"a\"><CutSetting type=\"Cut\"/></Entry>"
                      "<Entry Thickness=\"nan\" Desc=\"b\"><CutSetting type=\"Cut\"/></Entry>"
                      "<Entry Thickness=\"inf\" Desc=\"c\"><CutSetting type=\"Cut\"/></Entry>"
                      "</Material></KerfwerksLibrary>"
            << "lib" << QStringList{"A|0.0000|a||", "A|0.0000|b||", "A|0.0000|c||"};
        // The flag goes by numeric value, not by text: "01" locks the entry just as "1" does,
        // while "true" leaves it unlocked.
        QTest::newRow("locked only as 1")
            << head + "<KerfwerksLibrary><Material name=\"A\">"
                      "<Entry Thickness=\"3\" Locked=\"1\" Desc=\"a\"><CutSetting type=\"Cut\"/></Entry>"
                      "<Entry Thickness=\"3\" Locked=\"true\" Desc=\"b\"><CutSetting type=\"Cut\"/></Entry>"
                      "<Entry Thickness=\"3\" Locked=\"01\" Desc=\"c\"><CutSetting type=\"Cut\"/></Entry>"
                      "</Material></KerfwerksLibrary>"
            << "lib" << QStringList{"A|3.0000|a||1", "A|3.0000|b||", "A|3.0000|c||1"};
        // Each CutSetting makes an entry of its own with the material, thickness, description and
        // title around it, so these two share the key A/Engrave/d and both must stay. An Entry
        // without a CutSetting gives nothing, and unknown elements are passed over at root,
        // material and entry level.
        QTest::newRow("two settings, two entries; strangers skipped")
            << head + "<KerfwerksLibrary><Other><Material name=\"no\"/></Other><Material name=\"A\">"
                      "<Note/><Entry Thickness=\"-1\" Desc=\"d\" NoThickTitle=\"Engrave\"><X/>"
                      "<CutSetting type=\"Cut\"/><CutSetting type=\"Scan\"/></Entry>"
                      "<Entry Thickness=\"2\" Desc=\"none\"/></Material></KerfwerksLibrary>"
            << "lib" << QStringList{"A|-1.0000|d|Engrave|", "A|-1.0000|d|Engrave|"};
    }
    void readRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("lib.ckw"));
        WriteAll(p, body);
        CutLibrary lib;
        QVERIFY(lib.Load(p));
        QVERIFY(!lib.damaged);
        // Loading adds entries, but that must not count as an unsaved change.
        QVERIFY(!lib.modified);
        QCOMPARE(lib.displayName, name);
        QStringList got;
        // The comparison below relies on entriesById running in file order, with ids handed out as
        // entries are read.
        for (const CutLibraryEntry* e : std::as_const(lib.entriesById))
        {
            got << EntryLine(e);
            // The bodies say nothing about output, so it must be on for a loaded entry.
            QVERIFY(e->setting.doOutput);
            // The link path is not in these bodies either; it must be set from the key, the text a
            // layer uses to find the entry.
            QCOMPARE(e->setting.LinkPath, e->Key());
        }
        QCOMPARE(got, entries);
    }

    // Writes a library, checks the text with xmllint and python, and reads
    // it back.
    void writeAndRoundTrip()
    {
        QTemporaryDir dir;
        // Neither "deep" nor "er" exists yet, so Save has to create the missing folders.
        const QString p = dir.filePath(QStringLiteral("deep/er/lib.ckw"));
        CutLibrary lib;
        // The two materials are added interleaved so that the file has to regroup them. This entry
        // has a thickness, so its title must not be written, which the "dropped" check below
        // confirms.
        lib.AddEntry(QStringLiteral("acrylic"), 3.0f, QStringLiteral("cut"), QStringLiteral("dropped"), Speed(10),
                     false);
        lib.AddEntry(QStringLiteral("Birch"), -1.0f, QStringLiteral("mark"), QStringLiteral("Engrave"), Speed(200),
                     true);
        // The description holds characters that must be escaped inside an XML attribute; both
        // readers must give them back unchanged.
        lib.AddEntry(QStringLiteral("Birch"), 6.35f, QStringLiteral("a<&>\"b"), QString(), Speed(5), false);
        lib.AddEntry(QStringLiteral("acrylic"), 0.5f, QStringLiteral("score"), QString(), Speed(50), false);
        QVERIFY(lib.Save(p));
        QCOMPARE(lib.displayName, QStringLiteral("lib")); // empty name takes the base name
        // Names used beside the target during the safe replace; neither may remain after a
        // successful save.
        QVERIFY(!QFile::exists(p + ".new"));
        QVERIFY(!QFile::exists(p + ".old"));

        const QByteArray text = ReadAll(p);
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(text.endsWith("</KerfwerksLibrary>"));
        QVERIFY(text.contains("\n    <Material name=\"Birch\">\n        <Entry Thickness=\"-1.0000\" Locked=\"1\" "
                              "Desc=\"mark\" NoThickTitle=\"Engrave\">"));
        // Materials are ordered by character code, where capital B (66) comes before small a (97),
        // though acrylic was added first. Within a material the order of adding stays: acrylic 3.0
        // comes before 0.5.
        QVERIFY(text.indexOf("name=\"Birch\"") < text.indexOf("name=\"acrylic\""));
        QVERIFY(!text.contains("dropped"));

        QProcess lint;
        // xmllint must be installed: if it can't start, waitForFinished returns false and the test
        // fails instead of being skipped.
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), p});
        QVERIFY(lint.waitForFinished(30000));
        QCOMPARE(lint.exitCode(), 0);

        QByteArray out;
        QString error;
        // A reader that shares no code with CutLibrary catches mistakes that Save and Load would
        // both make and so hide from a round trip.
        QVERIFY2(RunPython(QString::fromLatin1(kListEntries), text, out, error), qPrintable(error));
        const QStringList expected{"name=lib", "Birch|-1.0000|mark|Engrave|1", "Birch|6.3500|a<&>\"b||",
                                   "acrylic|3.0000|cut||", "acrylic|0.5000|score||"};
        QCOMPARE(QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')), expected);

        CutLibrary back;
        QVERIFY(back.Load(p));
        QStringList got{QStringLiteral("name=") + back.displayName};
        for (const CutLibraryEntry* e : std::as_const(back.entriesById))
            got << EntryLine(e);
        QCOMPARE(got, expected);
        // The lines compared above leave out the setting itself, so its speed is checked here. The
        // title stands in the key where a thickness would be.
        QCOMPARE(back.FindEntry(QStringLiteral("Birch/Engrave/mark"))->setting.SubLayersConst().first().speed,
                 200.0f);

        // Saving over the file replaces it and leaves nothing beside it.
        back.AddEntry(QStringLiteral("Cork"), 2.0f, QStringLiteral("cut"), QString(), Speed(1), false);
        QVERIFY(back.Save(p));
        // The full folder listing would also reveal a side file with an unexpected name.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("deep/er"))).entryList(QDir::Files), QStringList{"lib.ckw"});
        QVERIFY(ReadAll(p).contains("name=\"Cork\""));
    }

    // With no materials the root closes itself and no newline follows it. The name set beforehand
    // must win over the base name "x".
    void emptyLibraryIsRootOnly()
    {
        QTemporaryDir dir;
        CutLibrary lib;
        lib.displayName = QStringLiteral("Mine");
        const QString p = dir.filePath(QStringLiteral("x.ckw"));
        QVERIFY(lib.Save(p));
        QCOMPARE(ReadAll(p), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<KerfwerksLibrary DisplayName=\"Mine\"/>"));
    }

    // A file cut in the middle of its third entry keeps the first two and is
    // marked damaged; automatic saves leave the file alone, the explicit
    // one keeps a copy first.
    void damagedFileIsKept()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("lib.ckw"));
        // Four entries of one material, d0 to d3, leave something lost on both sides of the cut:
        // the rest of d2 and all of d3.
        CutLibrary full;
        for (int i = 0; i < 4; ++i)
            full.AddEntry(QStringLiteral("M"), float(i + 1), QStringLiteral("d%1").arg(i), QString(), Speed(i),
                          false);
        QVERIFY(full.Save(p));
        QByteArray text = ReadAll(p);
        const int third = text.indexOf("Desc=\"d2\"");
        QVERIFY(third > 0);
        // Forty bytes from the start of Desc="d2" is past the attribute but before the entry ends,
        // so d0 and d1 are the only complete entries.
        text.truncate(third + 40);
        WriteAll(p, text);

        CutLibrary lib;
        // Load reports success even though parsing broke off, because the entries read so far are
        // usable; callers must look at damaged to learn of the loss.
        QVERIFY(lib.Load(p));
        QCOMPARE(lib.entriesById.size(), 2);
        QVERIFY(lib.damaged);
        QVERIFY(lib.readError.contains(QStringLiteral("on line")));

        lib.AddEntry(QStringLiteral("N"), 1.0f, QStringLiteral("x"), QString(), Speed(1), false);
        // Writing now would replace the only copy of the unread entries with the two that were
        // read plus the new one. The refusal must leave modified set, so the change still counts
        // as unsaved.
        QVERIFY(!lib.SaveToOwnFile());
        QVERIFY(lib.modified);
        QCOMPARE(ReadAll(p), text);

        // An explicit save may overwrite, but the broken bytes must first go unchanged to
        // lib.ckw.damaged. Success clears the flag, and only then can SaveToOwnFile work again.
        QVERIFY(lib.Save(p));
        QCOMPARE(ReadAll(p + ".damaged"), text);
        QVERIFY(!lib.damaged);
        QVERIFY(lib.SaveToOwnFile());
        QVERIFY(!lib.modified);
    }

    // A failed write must cost nothing: the earlier file stays byte for byte and no side file is
    // left behind.
    void writeFailureLeavesOldFile()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("lib.ckw"));
        CutLibrary lib;
        lib.AddEntry(QStringLiteral("M"), 1.0f, QStringLiteral("d"), QString(), Speed(1), false);
        QVERIFY(lib.Save(p));
        const QByteArray before = ReadAll(p);
        // Fifty more entries make the output far larger than the 100 bytes allowed below, so the
        // write can't complete.
        for (int i = 0; i < 50; ++i)
            lib.AddEntry(QStringLiteral("M"), float(i), QStringLiteral("e%1").arg(i), QString(), Speed(i), false);
        {
            // The block keeps the limit to this one save; the object is gone before the file is
            // read back.
            FileSizeLimit limit(100);
            QVERIFY(limit.Ok());
            QVERIFY(!lib.Save(p));
        }
        QCOMPARE(ReadAll(p), before);
        QVERIFY(!QFile::exists(p + ".new"));
        QVERIFY(!QFile::exists(p + ".old"));
    }

    void billionLaughsIsBounded()
    {
        QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lollollollollollollol\">\n";
        QByteArray prev = "lol";
        // Each level names the previous one ten times: lol1 is 10 copies of lol, lol2 is 100, and
        // lol9 is 10^9, from a document of only a few hundred bytes of declarations.
        for (int i = 1; i <= 9; ++i)
        {
            const QByteArray name = "lol" + QByteArray::number(i);
            doc += "<!ENTITY " + name + " \"";
            for (int k = 0; k < 10; ++k)
                doc += "&" + prev + ";";
            doc += "\">\n";
            prev = name;
        }
        // The costly reference sits in the second material, after a complete entry, so the test
        // can show that what was read before the stop is kept.
        doc += "]>\n<KerfwerksLibrary><Material name=\"A\"><Entry Thickness=\"1\" Desc=\"ok\">"
               "<CutSetting type=\"Cut\"/></Entry></Material><Material name=\"&" +
               prev + ";\"/></KerfwerksLibrary>";
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("lol.ckw"));
        WriteAll(p, doc);
        // Fully expanded the name would be a thousand million characters; the
        // reader's entity limit stops it and the entry before it stays.
        CutLibrary lib;
        QVERIFY(lib.Load(p));
        // Hitting the limit is treated like a cut-off file: Load succeeds, the library is marked
        // damaged and the reason is stored.
        QVERIFY(lib.damaged);
        QVERIFY(!lib.readError.isEmpty());
        QCOMPARE(lib.entriesById.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCutLibraryFile)
#include "tst_cutlibraryfile.moc"
