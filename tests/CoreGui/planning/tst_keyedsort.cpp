/*
 * Sorts lists of item pointers with StableSortByKey and expects the same sequence that
 * std::stable_sort gives. The generated cases vary how widely the keys are spread compared with
 * the number of items; a fixed list covers input that is already in order.
 */
#include "CoreGui/planning/KeyedSort.h"

#include <QtTest>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct Item
{
    qint32 key = 0;
    int serial = 0;
};
} // namespace

class TestKeyedSort : public QObject
{
    Q_OBJECT

private slots:
    // The order is the standard library's stable sort by key, whichever way
    // the keys are spread.
    void matchesStableSort_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        // With 2000 items on ten keys, nearly every comparison of the result depends on equal keys
        // keeping their order.
        QTest::newRow("few keys, many equal") << 2000 << qint64(0) << qint64(9);
        QTest::newRow("keys about as many as items") << 2000 << qint64(-1000) << qint64(1000);
        // The distance from lowest to highest key is 4,294,967,295, more than a qint32 can hold.
        QTest::newRow("keys spread over the whole range")
            << 2000 << qint64(std::numeric_limits<qint32>::min())
            << qint64(std::numeric_limits<qint32>::max());
        QTest::newRow("one key") << 500 << qint64(7) << qint64(7);
        QTest::newRow("one item") << 1 << qint64(3) << qint64(90);
    }

    void matchesStableSort()
    {
        QFETCH(int, count);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        // The fixed seed repeats the same keys on every run.
        std::mt19937 rng(5);
        std::uniform_int_distribution<qint64> pick(low, high);
        // Sized once up front, because the list keeps pointers into this vector and growing it
        // would invalidate them.
        std::vector<Item> items(static_cast<size_t>(count));
        QList<Item*> list;
        for (int i = 0; i < count; ++i)
        {
            items[size_t(i)] = {qint32(pick(rng)), i};
            list.append(&items[size_t(i)]);
        }
        QList<Item*> expected = list;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Item* a, const Item* b) { return a->key < b->key; });
        StableSortByKey(list, [](const Item* item) { return item->key; });
        // Compares pointers, not keys, so two items with equal keys that changed places fail the
        // test.
        QCOMPARE(list, expected);
    }

    void sortedListStaysAsItIs()
    {
        // Includes a negative key and a pair of equal ones.
        std::vector<Item> items{{-5, 0}, {-5, 1}, {0, 2}, {12, 3}};
        QList<Item*> list;
        for (Item& item : items)
            list.append(&item);
        const QList<Item*> before = list;
        StableSortByKey(list, [](const Item* item) { return item->key; });
        QCOMPARE(list, before);
    }
};

QTEST_MAIN(TestKeyedSort)
#include "tst_keyedsort.moc"
