/*
 * Checks loading two cut libraries side by side, merging them under different conflict rules and
 * releasing them, along with the CutLibrary keys and file reading this rests on. Files are written
 * to a temporary folder, either as hand-made XML or by saving a real library, and then read
 * through Load. Merge works on the two loaded libraries, so Load has to come first; its result is
 * the merged library plus mergeMap, which gives an origin code for each merged entry. The tests
 * turn that map into sorted text lines to compare it.
 */
#include "CoreGui/planning/CutLibraryPair.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A library file with one entry per (material, thickness, description).
QByteArray LibraryXml(const QList<std::tuple<QString, QString, QString>>& entries,
                      const QString& displayName = {})
{
    // The strings go into the XML unescaped, so callers must not pass quotes, ampersands or angle
    // brackets. Each entry gets its own Material element even if the name repeats, and an empty
    // list still gives a valid file with just the root.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KerfwerksLibrary";
    if (!displayName.isEmpty())
        xml += " DisplayName=\"" + displayName.toUtf8() + "\"";
    xml += ">\n";
    for (const auto& [material, thickness, description] : entries)
        xml += "<Material name=\"" + material.toUtf8() + "\"><Entry Thickness=\"" + thickness.toUtf8() +
               "\" Desc=\"" + description.toUtf8() +
               "\"><CutSetting type=\"Cut\"><index Value=\"2\"/></CutSetting></Entry></Material>\n";
    xml += "</KerfwerksLibrary>\n";
    return xml;
}

// One entry for SaveLibrary. A thickness of -1 stands for no thickness, and such an entry is saved
// with the title "Engrave". Speed is the only cut setting that varies, so it decides whether two
// entries with the same key are equal or in conflict.
struct Spec
{
    QString material;
    float thickness;
    QString description;
    float speed;
    bool locked;
};

QString SaveLibrary(const QTemporaryDir& dir, const QString& name, const QList<Spec>& specs)
{
    CutLibrary lib;
    for (const Spec& s : specs)
    {
        CutSetting setting;
        setting.SubLayers().first().speed = s.speed;
        lib.AddEntry(s.material, s.thickness, s.description, s.thickness == -1.0f ? QStringLiteral("Engrave") : QString(),
                     setting, s.locked);
    }
    const QString path = dir.filePath(name);
    // An empty path tells the caller that saving failed.
    return lib.Save(path) ? path : QString();
}

// "key origin speed" for every merged entry, in key order.
QStringList MergedLines(const CutLibraryPair& pair)
{
    QStringList lines;
    for (auto it = pair.mergeMap.cbegin(); it != pair.mergeMap.cend(); ++it)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(it.key()->Key())
                     .arg(it.value())
                     .arg(double(it.key()->setting.SubLayersConst().first().speed));
    // The map is keyed by entry pointers, so its own order says nothing about the key text;
    // sorting makes the comparison repeatable. A line looks like "Oak/3.0000/cut 1 10".
    lines.sort();
    return lines;
}

} // namespace

class TestCutLibraryPair : public QObject
{
    Q_OBJECT

private slots:
    void loadsBothLibraries()
    {
        QTemporaryDir dir;
        const QString a = WriteTestFile(dir, "mine.ckw", LibraryXml({{"Birch", "3", "cut"}}));
        const QString b =
            WriteTestFile(dir, "vendor.ckw", LibraryXml({{"Acrylic", "5", "cut"}, {"Acrylic", "5", "mark"}}));
        CutLibraryPair pair;
        QVERIFY(pair.Load(a, b));
        QCOMPARE(pair.firstPath, a);
        QCOMPARE(pair.secondPath, b);
        QCOMPARE(pair.first->Keys(), QStringList{"Birch/3.0000/cut"});
        // The thickness is written with four decimals, so "5" in the file becomes 5.0000 in the
        // key.
        QCOMPARE(pair.second->Keys(), (QStringList{"Acrylic/5.0000/cut", "Acrylic/5.0000/mark"}));
        QVERIFY(!pair.merged);
    }

    // A failed Load is not rolled back. The first library and its path have already changed to the
    // Oak file when the second file turns out to be missing.
    void missingSecondFileKeepsTheFirst()
    {
        QTemporaryDir dir;
        const QString a = WriteTestFile(dir, "mine.ckw", LibraryXml({{"Birch", "3", "cut"}}));
        const QString b = WriteTestFile(dir, "vendor.ckw", LibraryXml({}));
        CutLibraryPair pair;
        QVERIFY(pair.Load(a, b));

        const QString again = WriteTestFile(dir, "other.ckw", LibraryXml({{"Oak", "6", "cut"}}));
        QVERIFY(!pair.Load(again, dir.filePath("missing.ckw")));
        QVERIFY(pair.first);
        QCOMPARE(pair.first->Keys(), QStringList{"Oak/6.0000/cut"});
        QCOMPARE(pair.firstPath, again);
        // Set only once a file loaded: still the earlier second file.
        QCOMPARE(pair.secondPath, b);
        QVERIFY(pair.second);
        QCOMPARE(pair.second->Keys(), QStringList());
    }

    void missingFirstFileStopsThere()
    {
        QTemporaryDir dir;
        const QString b = WriteTestFile(dir, "vendor.ckw", LibraryXml({{"Acrylic", "5", "cut"}}));
        CutLibraryPair pair;
        QVERIFY(!pair.Load(dir.filePath("missing.ckw"), b));
        // The first library object exists, though empty, even when its file could not be read. The
        // second is still null because Load stops before reaching it.
        QVERIFY(pair.first);
        QCOMPARE(pair.first->Keys(), QStringList());
        QVERIFY(pair.firstPath.isEmpty());
        QVERIFY(!pair.second);
        QVERIFY(pair.secondPath.isEmpty());
    }

    void releaseFreesLibrariesAndKeepsPaths()
    {
        CutLibraryPair empty;
        // Releasing a pair that was never loaded must do nothing.
        empty.Release();
        QVERIFY(!empty.first && !empty.second && !empty.merged);
        QVERIFY(empty.mergeMap.isEmpty() && empty.firstPath.isEmpty());

        QTemporaryDir dir;
        const QString a = WriteTestFile(dir, "a.ckw", LibraryXml({{"Birch", "3", "cut"}}));
        CutLibraryPair pair;
        // The same file may be given for both sides.
        QVERIFY(pair.Load(a, a));
        pair.merged = std::make_unique<CutLibrary>();
        CutSetting setting;
        CutLibraryEntry* entry = pair.merged->AddEntry("Birch", 3.0f, "cut", QString(), setting, false);
        // The map's key points to an entry owned by the merged library, so the map has to be
        // emptied whenever that library is freed. Both are filled by hand here, without running
        // Merge.
        pair.mergeMap.insert(entry, quint8(1));
        pair.Release();
        QVERIFY(!pair.first && !pair.second && !pair.merged);
        QVERIFY(pair.mergeMap.isEmpty());
        QCOMPARE(pair.firstPath, a);
        QCOMPARE(pair.secondPath, a);
    }

    void keysAreSortedWhateverTheOrderAdded()
    {
        CutLibrary library;
        QCOMPARE(library.Keys(), QStringList());
        CutSetting setting;
        library.AddEntry("Plywood", 6.0f, "engrave", QString(), setting, false);
        // The title replaces the thickness in the key only when the thickness is -1: this entry
        // gives Acrylic/Any/mark, while the next one, without a title, shows -1.0000. That key
        // sorts before 6.0000 because the minus sign has a lower code than the digits.
        library.AddEntry("Acrylic", -1.0f, "mark", "Any", setting, false);
        library.AddEntry("Plywood", -1.0f, "cut", QString(), setting, false);
        // Code-unit order; no thickness with a title shows the title.
        QCOMPARE(library.Keys(),
                 (QStringList{"Acrylic/Any/mark", "Plywood/-1.0000/cut", "Plywood/6.0000/engrave"}));
    }

    void readsTheLibraryFile()
    {
        QTemporaryDir dir;
        CutLibrary empty;
        // An empty file counts as a library with no entries, and the display name falls back to
        // the file name without its extension.
        QVERIFY(empty.Load(WriteTestFile(dir, "Blank Library.ckw", QByteArray())));
        QCOMPARE(empty.displayName, QString("Blank Library"));
        QCOMPARE(empty.Keys(), QStringList());

        CutLibrary named;
        QVERIFY(named.Load(WriteTestFile(dir, "file.ckw", LibraryXml({{"Birch", "3", "cut"}}, "Shop"))));
        QCOMPARE(named.displayName, QString("Shop"));
        // Reading entries from a file must not mark the library as changed.
        QVERIFY(!named.modified);
        const CutLibraryEntry* entry = named.FindEntry("Birch/3.0000/cut");
        QVERIFY(entry);
        QCOMPARE(entry->setting.LinkPath, QString("Birch/3.0000/cut"));
        QVERIFY(entry->setting.doOutput);
        QVERIFY(entry->setting.layer && entry->setting.layer->owned);

        CutLibrary other;
        // Well-formed XML with a different root element is refused, unlike the empty file above.
        QVERIFY(!other.Load(WriteTestFile(dir, "other.ckw", "<?xml version=\"1.0\"?><Library/>")));

        // A truncated file keeps what came before the damage.
        QByteArray cut = LibraryXml({{"Birch", "3", "cut"}, {"Oak", "4", "cut"}});
        // Cuts just after the tag name of the second Material element, leaving an unfinished tag
        // behind a complete Birch entry.
        cut.truncate(cut.indexOf("<Material name=\"Oak\"") + 10);
        CutLibrary damaged;
        QVERIFY(damaged.Load(WriteTestFile(dir, "damaged.ckw", cut)));
        QCOMPARE(damaged.Keys(), QStringList{"Birch/3.0000/cut"});
    }

    // Yours: Oak cut and mark, Birch, Pine engrave. Theirs: the same Oak
    // cut, a different Oak mark, Acrylic and Cork.
    void merge_data()
    {
        // Only the Oak mark differs between modes, so it is the only column of expected lines. In
        // the origin codes, 1 and 2 name the first and second library. An entry that wins a
        // conflict has 4 added (5 or 6), and one that is renamed has 8 added (9 or 10), while the
        // entry it makes way for keeps a plain 1 or 2.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("bothLocked");
        QTest::addColumn<QStringList>("oakMark");
        const QString mine = QStringLiteral("Oak/3.0000/mark 1 20");
        QTest::newRow("keep new") << int(CutLibraryPair::KeepNew) << false << QStringList{"Oak/3.0000/mark 6 99"};
        QTest::newRow("rename new") << int(CutLibraryPair::RenameNew) << false
                                    << QStringList{mine, "Oak_New/3.0000/mark 10 99"};
        QTest::newRow("keep original") << int(CutLibraryPair::KeepOriginal) << false
                                       << QStringList{"Oak/3.0000/mark 5 20"};
        QTest::newRow("rename original") << int(CutLibraryPair::RenameOriginal) << false
                                         << QStringList{"Oak/3.0000/mark 2 99", "Oak_Orig/3.0000/mark 9 20"};
        // With both entries locked the second library's mark is kept, although the mode asks for
        // the original.
        QTest::newRow("both locked keep original")
            << int(CutLibraryPair::KeepOriginal) << true << QStringList{"Oak/3.0000/mark 6 99"};
    }
    void merge()
    {
        QFETCH(int, mode);
        QFETCH(bool, bothLocked);
        QFETCH(QStringList, oakMark);
        QTemporaryDir dir;
        // The Oak cut has speed 10 on both sides, so it merges into one entry with origin 1. The
        // Oak mark has 20 against 99, which makes it the one conflict.
        const QString a = SaveLibrary(dir, "mine.ckw",
                                      {{"Oak", 3.0f, "cut", 10, false},
                                       {"Oak", 3.0f, "mark", 20, bothLocked},
                                       {"Birch", 6.0f, "cut", 10, false},
                                       {"Pine", -1.0f, "fill", 5, false}});
        const QString b = SaveLibrary(dir, "vendor.ckw",
                                      {{"Oak", 3.0f, "cut", 10, false},
                                       {"Oak", 3.0f, "mark", 99, bothLocked},
                                       {"Acrylic", 3.0f, "cut", 30, false},
                                       {"Cork", 2.0f, "cut", 40, false}});
        CutLibraryPair pair;
        QVERIFY(pair.Load(a, b));
        pair.Merge(mode);
        // These five lines hold in every mode. Pine shows "Engrave" in place of a thickness
        // because SaveLibrary gave it that title.
        QStringList expected{"Acrylic/3.0000/cut 2 30", "Birch/6.0000/cut 1 10", "Cork/2.0000/cut 2 40",
                             "Oak/3.0000/cut 1 10", "Pine/Engrave/fill 1 5"};
        expected += oakMark;
        expected.sort();
        QCOMPARE(MergedLines(pair), expected);
        // The merged library must hold exactly the mapped entries: six when one Oak mark is kept,
        // seven when both are.
        QCOMPARE(pair.merged->entriesById.size(), expected.size());
    }

    void mergeDisjointAndTakenSuffix()
    {
        QTemporaryDir dir;
        // Oak_New is already taken here, so the renamed entry has to move on to Oak_New2, and the
        // existing Oak_New keeps its place with origin 1.
        const QString a = SaveLibrary(dir, "mine.ckw",
                                      {{"Oak", 3.0f, "mark", 20, false}, {"Oak_New", 3.0f, "mark", 1, false}});
        const QString b = SaveLibrary(dir, "vendor.ckw", {{"Oak", 3.0f, "mark", 99, false}});
        CutLibraryPair pair;
        QVERIFY(pair.Load(a, b));
        pair.Merge(CutLibraryPair::RenameNew);
        QCOMPARE(MergedLines(pair), (QStringList{"Oak/3.0000/mark 1 20", "Oak_New/3.0000/mark 1 1",
                                                 "Oak_New2/3.0000/mark 10 99"}));

        const QString c = SaveLibrary(dir, "other.ckw", {{"Cork", 2.0f, "cut", 40, false}});
        // Loads again into a pair that has already been merged. The lines below show nothing left
        // over from the earlier merge, and with no shared keys the mode has no effect: the origins
        // are plain 1 and 2.
        QVERIFY(pair.Load(a, c));
        pair.Merge(CutLibraryPair::KeepNew);
        QCOMPARE(MergedLines(pair), (QStringList{"Cork/2.0000/cut 2 40", "Oak/3.0000/mark 1 20",
                                                 "Oak_New/3.0000/mark 1 1"}));
    }
};

QTEST_GUILESS_MAIN(TestCutLibraryPair)
#include "tst_cutlibrarypair.moc"
