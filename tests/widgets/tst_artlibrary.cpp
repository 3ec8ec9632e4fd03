/*
 * Checks how library names sort and how the list of open libraries behaves, using libraries built
 * in memory at paths that need not exist. The list is static state shared by the tests, so cleanup
 * empties it after each one and a test can count from zero. Insert places a library by name and
 * takes it over only when it returns true; CloseAll deletes what the list holds. NaturalCompare is
 * tested on its own, each pair in both directions.
 */
#include "widgets/ArtLibrary.h"

#include <QtTest>

namespace
{
// The caller owns the result until Insert accepts it. The name comes from the path as in a real
// library, "/art/Shapes10.kwart" giving "Shapes10", and entry and addition share the name "Star".
ArtLibrary* Library(const QString& path)
{
    auto* library = new ArtLibrary;
    library->path = path;
    library->name = QFileInfo(path).completeBaseName();
    library->fileTime = QDateTime::fromSecsSinceEpoch(1700000000);
    ArtLibraryEntry entry;
    entry.name = QStringLiteral("Star");
    entry.width = 10.0f;
    library->entries.append(entry);
    library->additions.append({QStringLiteral("Star"), QByteArray("png"), QByteArray("data")});
    return library;
}

QStringList OpenNames()
{
    QStringList names;
    for (int i = 0; i < ArtLibraries::Count(); ++i)
        names.append(ArtLibraries::At(i)->name);
    return names;
}
} // namespace

class TestArtLibrary : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ArtLibraries::CloseAll(); }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("Item9 before Item10") << "Item9"
                                             << "Item10" << -1;
        // Both numbers are 7, so the value cannot decide; the tie still has to be broken, with the
        // leading zero first, or the two names would count as equal.
        QTest::newRow("Item07 before Item7") << "Item07"
                                             << "Item7" << -1;
        QTest::newRow("Star equals STAR") << "Star"
                                          << "STAR" << 0;
        QTest::newRow("Part2 before Part10") << "Part2"
                                             << "Part10" << -1;
        QTest::newRow("ab before abc") << "ab"
                                       << "abc" << -1;
        QTest::newRow("abc after ab") << "abc"
                                      << "ab" << 1;
        QTest::newRow("empty before text") << ""
                                           << "a" << -1;
        QTest::newRow("both empty") << ""
                                    << "" << 0;
        QTest::newRow("numbers before letters") << "7up"
                                                << "Up" << -1;
        // 99999999999 does not fit in 32 bits and is taken as 0, and 0 sorts before 1. Reading it
        // at full width would turn the sign round.
        QTest::newRow("beyond 32 bits counts as 0") << "x99999999999"
                                                    << "x1" << -1;
        QTest::newRow("then text decides") << "a10b"
                                           << "a10c" << -1;
        QTest::newRow("letter case ignored inside") << "logo Big"
                                                    << "LOGO big" << 0;
    }

    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        for (const bool localeAware : {false, true})
        {
            const int c = NaturalCompare(a, b, localeAware);
            // Only the sign is compared, as the size of the result is free: -5 gives 0 - 1 = -1.
            QCOMPARE((c > 0) - (c < 0), sign);
            // Swapping the arguments must flip the sign, otherwise a sort built on the comparison
            // has no defined order.
            const int back = NaturalCompare(b, a, localeAware);
            QCOMPARE((back > 0) - (back < 0), -sign);
        }
    }

    void insertFilesByNameAndRefusesAnOpenPath()
    {
        QCOMPARE(ArtLibraries::Count(), 0);
        QCOMPARE(ArtLibraries::At(0), nullptr);
        QVERIFY(ArtLibraries::Insert(Library("/art/Shapes10.kwart")));
        QVERIFY(ArtLibraries::Insert(Library("/art/Shapes9.kwart")));
        QVERIFY(ArtLibraries::Insert(Library("/other/arrows.kwart")));
        // Inserted as 10, 9, arrows, yet listed by name; the folder plays no part, and 9 precedes
        // 10 by value.
        QCOMPARE(OpenNames(), (QStringList{"arrows", "Shapes9", "Shapes10"}));
        QCOMPARE(ArtLibraries::IndexOfPath("/art/Shapes10.kwart"), 2);
        QCOMPARE(ArtLibraries::IndexOfPath("/art/shapes10.kwart"), -1); // exact paths

        ArtLibrary* again = Library("/art/Shapes9.kwart");
        QVERIFY(!ArtLibraries::Insert(again));
        delete again; // refused: still the caller's
        QCOMPARE(ArtLibraries::Count(), 3);
        QVERIFY(!ArtLibraries::Insert(nullptr));
        // With three libraries the valid indexes are 0 to 2, so 3 and -1 give null instead of
        // reading outside the list.
        QCOMPARE(ArtLibraries::At(3), nullptr);
        QCOMPARE(ArtLibraries::At(-1), nullptr);
    }

    void closeAllDeletesEveryLibrary()
    {
        QVERIFY(ArtLibraries::Insert(Library("/art/a.kwart")));
        QVERIFY(ArtLibraries::Insert(Library("/art/b.kwart")));
        ArtLibraries::CloseAll();
        QCOMPARE(ArtLibraries::Count(), 0);
        QCOMPARE(ArtLibraries::At(0), nullptr);
        QCOMPARE(ArtLibraries::IndexOfPath("/art/a.kwart"), -1);
        // The paths are free again; the leak check of the test build sees
        // any library left undeleted.
        QVERIFY(ArtLibraries::Insert(Library("/art/a.kwart")));
        QCOMPARE(ArtLibraries::Count(), 1);
        ArtLibraries::CloseAll();
        ArtLibraries::CloseAll(); // on an empty list
        QCOMPARE(ArtLibraries::Count(), 0);
    }
};

// No window or image is needed here, so the test runs on a plain core application.
QTEST_GUILESS_MAIN(TestArtLibrary)
#include "tst_artlibrary.moc"
