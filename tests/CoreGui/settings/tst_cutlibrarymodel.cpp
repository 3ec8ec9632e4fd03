// The material library in memory: keys, adding and removing entries, the
// material counts, assignment and the one current library that layer links
// resolve against.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutLibraryLink.h"
#include "CoreGui/settings/CutSetting.h"

#include <QtTest>

namespace
{
// Output is switched off on purpose: an entry made from this setting must turn it on, which a
// setting already on could not prove. The speed identifies the setting after it is copied.
CutSetting Speed(float speed)
{
    CutSetting s;
    s.SubLayers().first().speed = speed;
    s.doOutput = false;
    return s;
}
} // namespace

// These tests hold the two indexes, the material counts and the modified flag to one another after
// each kind of change, all without touching a file.
class TestCutLibraryModel : public QObject
{
    Q_OBJECT

private slots:
    // titleInInches switches the process-wide units, and the titles expected by keys are in
    // millimetres, so system 0 is restored after each test, passed or failed.
    void cleanup() { GetAppGlobals().units.SetUnits(0); }

    void keys_data()
    {
        QTest::addColumn<QString>("material");
        QTest::addColumn<float>("thickness");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("noThickness");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("titleMiddle");
        QTest::newRow("thickness") << "Birch Ply" << 3.0f << "Cut" << QString() << "Birch Ply/3.0000/Cut"
                                   << "3.0000mm";
        // Without a title the key falls back to the number, -1.0000, while the display says "no
        // thickness"; key and title are built by different rules.
        QTest::newRow("no thickness, untitled") << "X" << -1.0f << "Y" << QString() << "X/-1.0000/Y"
                                                << "no thickness";
        QTest::newRow("no thickness, titled") << "X" << -1.0f << "Y"
                                              << "Engrave"
                                              << "X/Engrave/Y"
                                              << "Engrave";
        // The title matters only when there is no thickness, so it must not enter the key here, or
        // links to this entry would miss it.
        QTest::newRow("title ignored with a thickness") << "X" << 0.5f << "Y"
                                                        << "Engrave"
                                                        << "X/0.5000/Y"
                                                        << "0.5000mm";
    }
    void keys()
    {
        QFETCH(QString, material);
        QFETCH(float, thickness);
        QFETCH(QString, description);
        QFETCH(QString, noThickness);
        QFETCH(QString, key);
        QFETCH(QString, titleMiddle);
        CutLibrary library;
        CutLibraryEntry* entry =
            library.AddEntry(material, thickness, description, noThickness, Speed(7.0f), false);
        QCOMPARE(entry->Key(), key);
        QCOMPARE(entry->DisplayTitle(),
                 QStringLiteral("%1 > %2 > %3").arg(material, titleMiddle, description));
        // The entry's own setting: linked by its key, output on, a record of
        // its own.
        QCOMPARE(entry->setting.LinkPath, key);
        QVERIFY(entry->setting.doOutput);
        QVERIFY(entry->setting.layer && entry->setting.layer->owned);
        QCOMPARE(entry->setting.SubLayersConst().first().speed, 7.0f);
        // Pointers are compared, so both indexes must lead to the very entry that AddEntry
        // returned, not to an equal copy.
        QCOMPARE(library.FindEntry(key), entry);
        QCOMPARE(library.FindEntryById(entry->id), entry);
        QVERIFY(library.modified);
    }

    // 3 mm is 0.1181 in on screen, but the key keeps 3.0000; otherwise changing the units would
    // break links already stored in layers.
    void titleInInches()
    {
        GetAppGlobals().units.SetUnits(2);
        CutLibrary library;
        CutLibraryEntry* entry = library.AddEntry("Birch Ply", 3.0f, "Cut", QString(), CutSetting(), false);
        QCOMPARE(entry->DisplayTitle(), QStringLiteral("Birch Ply > 0.1181in > Cut"));
        QCOMPARE(entry->Key(), QStringLiteral("Birch Ply/3.0000/Cut"));
    }

    // Misses must be harmless: a lookup gives null, and a failed removal returns false without
    // marking the library modified. Numbering starts at 1, so id 1 is a plausible id that simply
    // isn't there.
    void emptyLibrary()
    {
        CutLibrary library;
        QVERIFY(!library.FindEntry("a/1.0000/b"));
        QVERIFY(!library.FindEntryById(1));
        QVERIFY(!library.RemoveEntry(1));
        QVERIFY(!library.modified);
        QCOMPARE(library.nextId, 1);
    }

    // Equal keys keep both entries; the key finds the newer, and removing
    // the older leaves the newer findable.
    void equalKeys()
    {
        CutLibrary library;
        CutLibraryEntry* older = library.AddEntry("Oak", 2.0f, "Cut", QString(), Speed(1.0f), false);
        CutLibraryEntry* newer = library.AddEntry("Oak", 2.0f, "Cut", QString(), Speed(2.0f), false);
        QCOMPARE(library.entriesById.size(), 2);
        QVERIFY(older->id != newer->id);
        QCOMPARE(library.FindEntry("Oak/2.0000/Cut"), newer);
        QCOMPARE(library.materialCounts.value("Oak"), 2);
        // A rebuild must pick the same winner as adding did, or a link could switch to the older
        // setting with no change to the library.
        library.RebuildKeyIndex();
        QCOMPARE(library.FindEntry("Oak/2.0000/Cut"), newer);
        // The key now belongs to the newer entry, so removing the older may not drop it from the
        // key index just because the text matches. The count still falls from 2 to 1.
        QVERIFY(library.RemoveEntry(older->id));
        QCOMPARE(library.FindEntry("Oak/2.0000/Cut"), newer);
        QCOMPARE(library.materialCounts.value("Oak"), 1);
    }

    void lockedAndLast()
    {
        CutLibrary library;
        CutLibraryEntry* locked = library.AddEntry("Acrylic", 3.0f, "Cut", QString(), CutSetting(), true);
        CutLibraryEntry* plain = library.AddEntry("Felt", 1.0f, "Cut", QString(), CutSetting(), false);
        // Adding set the flag; it is cleared so that the check after the refused removal means
        // something.
        library.modified = false;
        // A locked entry refuses removal, and the refusal must leave the key index, the count and
        // the modified flag as they were.
        QVERIFY(!library.RemoveEntry(locked->id));
        QCOMPARE(library.FindEntry("Acrylic/3.0000/Cut"), locked);
        QCOMPARE(library.materialCounts.value("Acrylic"), 1);
        QVERIFY(!library.modified);
        // The id is copied first, so plain is not read once its entry has left the library.
        const quint32 id = plain->id;
        QVERIFY(library.RemoveEntry(id));
        // When the last entry of a material goes, its count is removed, not left at zero, so the
        // map's keys list only materials in use.
        QVERIFY(!library.materialCounts.contains("Felt"));
        QVERIFY(!library.FindEntry("Felt/1.0000/Cut"));
        QVERIFY(!library.FindEntryById(id));
        QVERIFY(library.modified);
    }

    void assignmentAndClear()
    {
        CutLibrary source;
        source.AddEntry("A", 1.0f, "one", QString(), Speed(1.0f), false);
        CutLibraryEntry* gone = source.AddEntry("B", 2.0f, "two", QString(), Speed(2.0f), false);
        source.AddEntry("C", 3.0f, "three", QString(), Speed(3.0f), true);
        // The gap in the ids shows whether assignment keeps or renumbers them.
        source.RemoveEntry(gone->id); // ids 1 and 3 remain
        source.path = "/tmp/lib.ckw";
        source.displayName = "Shop";
        source.modified = false;

        CutLibrary target;
        // This entry must vanish on assignment, which replaces the content and doesn't merge.
        // Adding it also sets modified, so the false expected below has to come from the source.
        target.AddEntry("Z", 9.0f, "old", QString(), CutSetting(), false);
        target = source;
        // Copies are numbered afresh in order: source ids 1 and 3 become 1 and 2, and nextId
        // becomes 3. An id kept from the source is therefore not valid in the target; the key is
        // what carries over.
        QCOMPARE(target.entriesById.keys(), (QList<quint32>{1, 2}));
        QCOMPARE(target.FindEntryById(1)->material, QStringLiteral("A"));
        QCOMPARE(target.FindEntryById(2)->material, QStringLiteral("C"));
        QVERIFY(target.FindEntryById(2)->locked);
        QCOMPARE(target.FindEntryById(2)->setting.SubLayersConst().first().speed, 3.0f);
        QVERIFY(!target.FindEntry("Z/9.0000/old"));
        QVERIFY(!target.materialCounts.contains("Z"));
        QCOMPARE(target.nextId, 3);
        QCOMPARE(target.modified, false);
        QCOMPARE(target.path, source.path);
        QCOMPARE(target.displayName, source.displayName);
        // Copies, not shared entries.
        QVERIFY(target.FindEntryById(1) != source.FindEntryById(1));

        // Clear empties the entries, both lookups and the numbering but keeps the path and name,
        // so the library still knows its file.
        target.Clear();
        QVERIFY(target.entriesById.isEmpty() && target.entriesByKey.isEmpty() &&
                target.materialCounts.isEmpty());
        QCOMPARE(target.nextId, 1);
        QCOMPARE(target.path, QStringLiteral("/tmp/lib.ckw"));
        QCOMPARE(target.displayName, QStringLiteral("Shop"));
    }

    // A layer's link resolves against the current library, which is one
    // object assigned into.
    void currentLibraryResolvesLinks()
    {
        CutLibrary& current = CutLibrary::Current();
        QCOMPARE(&CutLibrary::Current(), &current);
        // Asking for the current library is what installs the lookup used by layer links; no
        // separate setup call is needed.
        QVERIFY(GetCutLibraryLookup() != nullptr);
        CutLibrary loaded;
        CutSetting fill = Speed(55.0f);
        loaded.AddEntry("Birch Ply", 3.0f, "Cut", QString(), fill, false);
        // The content is copied into the one current object, so references to it stay valid and
        // the local library can go out of scope.
        current = loaded;
        CutSetting layer;
        layer.LinkPath = "Birch Ply/3.0000/Cut";
        // The layer sets only a link path, so the speed of 55 read below can only come from the
        // library entry.
        QVERIFY(layer.ResolveLink());
        QCOMPARE(layer.Effective()->SubLayersConst().first().speed, 55.0f);
        QCOMPARE(&CutLibrary::Current(), &current);

        // Release takes the lookup away and empties the library, but the object itself stays, as
        // the reference is still read below.
        CutLibrary::ReleaseCurrent();
        QVERIFY(GetCutLibraryLookup() == nullptr);
        QVERIFY(current.entriesById.isEmpty());
        // The link was resolved a moment ago, but with no lookup installed the same call must now
        // fail.
        QVERIFY(!layer.ResolveLink());
        // The next use installs it again.
        CutLibrary::Current();
        QVERIFY(GetCutLibraryLookup() != nullptr);
        // Released once more so that the lookup installed just above doesn't outlast the test.
        CutLibrary::ReleaseCurrent();
    }
};

QTEST_GUILESS_MAIN(TestCutLibraryModel)
#include "tst_cutlibrarymodel.moc"
