#include "CoreGui/document/EnclosingBoxIndex.h"

#include <QtTest>

#include <random>
#include <vector>

// The index answers which boxes hold a point, in ascending number from a
// given one on. Each row is compared with a look through every box: small
// sets of cells, and sets of so many cells, packed or far apart, that the
// index takes them in parts.
class TestEnclosingBoxIndex : public QObject
{
    Q_OBJECT

private slots:
    void holdingBoxesInAscendingOrder_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<float>("extent");
        QTest::addColumn<float>("largest");
        // Boxes of 1 to `largest` in a square of `extent`.
        QTest::newRow("few cells") << 2000 << 100.0f << 8.0f;
        QTest::newRow("many packed cells") << 24000 << 520.0f << 1.0f;
        QTest::newRow("many cells far apart") << 70000 << 1.0e6f << 1.0f;
        QTest::newRow("many cells, sizes mixed") << 40000 << 1.0e5f << 400.0f;
    }

    void holdingBoxesInAscendingOrder()
    {
        QFETCH(int, boxes);
        QFETCH(float, extent);
        QFETCH(float, largest);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<Rect2> rects;
        std::vector<char> entered;
        for (int i = 0; i < boxes; ++i)
        {
            const float w = 1.0f + (largest - 1.0f) * unit(rng) * unit(rng);
            const float h = 1.0f + (largest - 1.0f) * unit(rng) * unit(rng);
            rects.push_back(Rect2(unit(rng) * extent, unit(rng) * extent, w, h));
            entered.push_back(i % 11 != 0 ? 1 : 0);
        }
        EnclosingBoxIndex index;
        index.Build(rects, entered);

        // Points on box corners and centres (so that they are held), and
        // anywhere.
        int held = 0;
        for (int q = 0; q < 400; ++q)
        {
            const Rect2& near = rects[size_t(q * 7919 % boxes)];
            Point2 p;
            switch (q % 3)
            {
            case 0:
                p = Point2(near.x, near.y);
                break;
            case 1:
                p = Point2(near.x + near.width / 2, near.y + near.height / 2);
                break;
            default:
                p = Point2(unit(rng) * extent, unit(rng) * extent);
            }
            const qint32 from = q % 4 == 0 ? 0 : qint32(unit(rng) * float(boxes));
            QList<qint32> expected;
            for (qint32 i = from; i < boxes; ++i)
                if (entered[size_t(i)] && rects[size_t(i)].Contains(p))
                    expected.append(i);
            QList<qint32> visited;
            QVERIFY(!index.VisitHolding(p, from,
                                        [&](qint32 i)
                                        {
                                            visited.append(i);
                                            return false;
                                        }));
            QCOMPARE(visited, expected);
            held += expected.isEmpty() ? 0 : 1;
            // The visit stops where it is told to.
            if (expected.size() > 1)
            {
                QList<qint32> first;
                QVERIFY(index.VisitHolding(p, from,
                                           [&](qint32 i)
                                           {
                                               first.append(i);
                                               return true;
                                           }));
                QCOMPARE(first, QList<qint32>{expected.first()});
            }
        }
        QVERIFY2(held > 100, qPrintable(QString::number(held)));
    }
};

QTEST_GUILESS_MAIN(TestEnclosingBoxIndex)
#include "tst_enclosingboxindex.moc"
