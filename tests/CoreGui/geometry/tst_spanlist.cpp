/*
 * Checks interval arithmetic on lists of spans: cutting covered stretches out of a run, and adding
 * spans so that overlapping or touching ones merge into one. Each test reads its rows from a data
 * table, runs the code and compares the result as text, so a failure prints the spans themselves.
 * Subtraction is tried both as a free function and as a method, which have to agree.
 */
#include "CoreGui/geometry/SpanList.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<Span>)

namespace
{
QString Format(const QList<Span>& spans)
{
    // Pieces are joined in list order, so the comparison also fails when the right spans come out
    // in the wrong order.
    QStringList parts;
    for (const Span& s : spans)
        parts.append(QStringLiteral("[%1, %2]").arg(s.start).arg(s.end));
    return parts.join(' ');
}
} // namespace

class TestSpanList : public QObject
{
    Q_OBJECT

private slots:
    void subtract_data();
    void subtract();
    void addMerges_data();
    void addMerges();
};

void TestSpanList::subtract_data()
{
    QTest::addColumn<QList<Span>>("covered");
    QTest::addColumn<Span>("run");
    QTest::addColumn<QList<Span>>("expected");
    QTest::newRow("hole in the middle") << QList<Span>{{2, 5}} << Span{0, 10} << QList<Span>{{0, 2}, {5, 10}};
    // The covers overlap from 3 to 5 and have to act as one from 2 to 8, leaving no piece between
    // them.
    QTest::newRow("overlapping covers")
        << QList<Span>{{2, 5}, {3, 8}} << Span{0, 10} << QList<Span>{{0, 2}, {8, 10}};
    QTest::newRow("wholly covered") << QList<Span>{{0, 10}} << Span{2, 5} << QList<Span>{};
    // Sharing only the point 5 removes nothing, so the run comes back whole.
    QTest::newRow("touching end") << QList<Span>{{2, 5}} << Span{5, 8} << QList<Span>{{5, 8}};
    QTest::newRow("before all") << QList<Span>{{2, 5}} << Span{0, 1} << QList<Span>{{0, 1}};
    QTest::newRow("after all") << QList<Span>{{2, 5}} << Span{6, 9} << QList<Span>{{6, 9}};
    // A run of no length is still returned when nothing covers it.
    QTest::newRow("empty list") << QList<Span>{} << Span{1, 1} << QList<Span>{{1, 1}};
    QTest::newRow("two holes") << QList<Span>{{1, 2}, {4, 5}} << Span{0, 6}
                               << QList<Span>{{0, 1}, {2, 4}, {5, 6}};
    // The last cover ends at 9, past the run's end at 6, so no piece may follow it.
    QTest::newRow("cover reaching past the end")
        << QList<Span>{{1, 2}, {4, 9}} << Span{0, 6} << QList<Span>{{0, 1}, {2, 4}};
}

void TestSpanList::subtract()
{
    QFETCH(QList<Span>, covered);
    QFETCH(Span, run);
    QFETCH(QList<Span>, expected);
    QList<Span> out;
    SubtractIntervals(covered, run, out);
    QCOMPARE(Format(out), Format(expected));
    SpanList list;
    // The spans are set directly, not through Add, so the overlapping covers reach Subtract
    // unmerged.
    list.spans = covered;
    QCOMPARE(Format(list.Subtract(run)), Format(expected));
}

void TestSpanList::addMerges_data()
{
    QTest::addColumn<QList<Span>>("added");
    QTest::addColumn<QList<Span>>("expected");
    QTest::newRow("apart, in order") << QList<Span>{{0, 1}, {2, 3}} << QList<Span>{{0, 1}, {2, 3}};
    QTest::newRow("in front") << QList<Span>{{5, 6}, {0, 1}} << QList<Span>{{0, 1}, {5, 6}};
    QTest::newRow("between") << QList<Span>{{0, 1}, {5, 6}, {2, 3}} << QList<Span>{{0, 1}, {2, 3}, {5, 6}};
    QTest::newRow("touching merges") << QList<Span>{{0, 1}, {1, 2}} << QList<Span>{{0, 2}};
    // The new span starts inside the first and ends inside the third, so the result takes the
    // outer ends 0 and 5 and swallows the middle one.
    QTest::newRow("bridging three") << QList<Span>{{0, 1}, {2, 3}, {4, 5}, {0.5f, 4.5f}}
                                    << QList<Span>{{0, 5}};
    QTest::newRow("inside one") << QList<Span>{{0, 10}, {2, 3}} << QList<Span>{{0, 10}};
    QTest::newRow("starting inside, reaching out")
        << QList<Span>{{0, 2}, {5, 6}, {1, 5.5f}} << QList<Span>{{0, 6}};
}

void TestSpanList::addMerges()
{
    QFETCH(QList<Span>, added);
    QFETCH(QList<Span>, expected);
    SpanList list;
    for (const Span& s : added)
        list.Add(s.start, s.end);
    QCOMPARE(Format(list.spans), Format(expected));
}

QTEST_GUILESS_MAIN(TestSpanList)
#include "tst_spanlist.moc"
