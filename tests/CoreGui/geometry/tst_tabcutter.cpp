/*
 * Checks tab cutting and perforation on small outlines whose results can be worked out by hand.
 * Positions are written as distances along the outline: PointAt turns a distance into a tab point,
 * the function under test produces new paths, and AlongFrom turns their vertices back into
 * distances, which Describe prints as short text to compare. The tests climb from the gap lengths,
 * through the separate pieces and the joined path, to the layer-driven change of a path in place.
 * Split pieces and joined paths belong to the caller, so Pieces or a unique_ptr frees them.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/TabCutter.h"
#include "CoreGui/settings/CutSetting.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
constexpr float Power = 0.7f; // the power factor output paths carry in their handles

// An output path through the points: lines only, power in the handles.
std::unique_ptr<PathShape> OutputPath(const QList<Point2>& points, bool closed)
{
    auto path = std::make_unique<PathShape>();
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p, Point2(Power, 0), Point2(Power, 0)));
    const qint32 n = qint32(points.size());
    for (qint32 i = 1; i < n; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
    // The closing line returns to vertex 0 rather than to a copy of it, so four points give four
    // vertices and four lines.
    if (closed)
        path->prims.Append(PathPrim(PrimType_Line, n - 1, 0));
    return path;
}

// Closed square of perimeter 100 starting at the origin, counter-clockwise.
std::unique_ptr<PathShape> Square()
{
    // Distances 0-25 run along the bottom, 25-50 up the right side, 50-75 back along the top and
    // 75-100 down the left. A tab at 30 therefore sits at (25, 5).
    return OutputPath({Point2(0, 0), Point2(25, 0), Point2(25, 25), Point2(0, 25)}, true);
}

std::unique_ptr<PathShape> Line(float length)
{
    return OutputPath({Point2(0, 0), Point2(length, 0)}, false);
}

// The point at a distance along the reference path.
Point2 PointAt(const PathShape& path, float along)
{
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const Point2 a = path.Vertex(path.Prim(i).start).Pos();
        const Point2 b = path.Vertex(path.Prim(i).end).Pos();
        const float len = (b - a).Length();
        // The last line takes whatever distance is left, so rounding at the far end of the path
        // cannot drop through to the default point below.
        if (along <= len || i == path.PrimCount() - 1)
            return Point2::Lerp(a, b, along / len);
        along -= len;
    }
    return Point2();
}

// The smallest distance along the reference path, not below `from`, at
// which it passes through p; -1 when it does not.
float AlongFrom(const PathShape& path, const Point2& p, float from)
{
    // On a closed outline the start point lies at two distances. For the square, the origin is
    // found at 0 when searching from 0, but at 100 when searching from 75, and that is how the end
    // of the last side is told from the start of the first.
    float acc = 0.0f;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const Point2 a = path.Vertex(path.Prim(i).start).Pos();
        const Point2 b = path.Vertex(path.Prim(i).end).Pos();
        const float len = (b - a).Length();
        float t = 0.0f;
        // The tolerance on t lets a corner match on either of its two sides. Both give the same
        // distance: (25, 0) is t = 1 on the bottom and t = 0 on the right side, 25 either way.
        if (DistanceToLine(p, a, b, &t) < 1e-3f && t >= -1e-4f && t <= 1.0f + 1e-4f)
        {
            const float along = acc + t * len;
            if (along >= from - 1e-3f)
                return along;
        }
        acc += len;
    }
    return -1.0f;
}

QString Num(float v)
{
    // Two decimals hide float noise, so 29.249998 prints as 29.25 and whole distances print
    // without a fraction.
    return QString::number(std::round(double(v) * 100.0) / 100.0);
}

// "c" cut, "p" pulse (with the stretch it covers along the reference path),
// "g" gap. A line that runs backwards along the reference path shows "!".
QString Describe(const PathShape& reference, const QList<PathShape*>& pieces)
{
    QStringList out;
    for (const PathShape* piece : pieces)
    {
        if (piece->PrimCount() == 0)
        {
            // A piece without lines has no position to print. An unflagged one gets its own text,
            // so an empty cut cannot pass for a gap in the comparison.
            out.append(piece->pieceFlag ? QStringLiteral("g") : QStringLiteral("c(empty)"));
            continue;
        }
        QString text = piece->pieceFlag ? QStringLiteral("p") : QStringLiteral("c");
        const float start = AlongFrom(reference, piece->Vertex(piece->Prim(0).start).Pos(), 0.0f);
        float at = start;
        for (qsizetype i = 0; i < piece->PrimCount(); ++i)
        {
            const float a = AlongFrom(reference, piece->Vertex(piece->Prim(i).start).Pos(), at);
            // Searching from the line's own start makes a line that ends at the square's origin
            // resolve to 100, not 0. An end that lies behind the start is not found and gives -1.
            const float b = AlongFrom(reference, piece->Vertex(piece->Prim(i).end).Pos(), a + 1e-4f);
            // The mark also appears when a vertex is off the reference path, or when a line does
            // not begin where the one before it ended.
            if (a < 0.0f || b < 0.0f || std::fabs(a - at) > 1e-3f)
            {
                text += QStringLiteral("!");
                break;
            }
            at = b;
        }
        out.append(text + Num(start) + QStringLiteral("-") + Num(at));
    }
    return out.join(' ');
}

// Tabs are stored as points, so the distances are converted first. The list order is kept, which
// lets a row hand tabs over out of order.
void SetTabsAlong(PathShape& path, const QList<float>& along)
{
    QList<Point2> tabs;
    for (float d : along)
        tabs.append(PointAt(path, d));
    path.SetTabs(tabs, true);
}

float TotalLength(const PathShape& path)
{
    return float(path.ComputeLength());
}

// Marked stretches of a perforated straight line along x, as "a-b".
QString Intervals(const PathShape& path)
{
    // Reads x alone, so it suits paths made by Line, where x equals the distance along the path.
    QStringList out;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        out.append(Num(path.Vertex(path.Prim(i).start).x) + QStringLiteral("-") +
                   Num(path.Vertex(path.Prim(i).end).x));
    return out.join(' ');
}

// Frees the pieces however the test function leaves.
struct Pieces
{
    // Takes ownership of the paths in the list. QCOMPARE and QVERIFY return from the test function
    // when they fail, so a plain delete at its end would be skipped.
    explicit Pieces(QList<PathShape*> list) : items(std::move(list)) {}
    ~Pieces() { qDeleteAll(items); }
    // A copy would delete the same paths a second time.
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    QList<PathShape*> items;
};
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot with
// the same name then runs once per row, fetching the columns by name.
class TestTabCutter : public QObject
{
    Q_OBJECT

private slots:
    void tabGaps_data();
    void tabGaps();
    void split_data();
    void split();
    void splitOpenPath_data();
    void splitOpenPath();
    void negativeGapDoesNotCutBackwards();
    void emittedVerticesCarryPower();
    void cutAtTabsJoinsPieces();
    void cutAtTabsWithoutTabOnPath();
    void cutAtTabsAndPerforate();
    void perforate_data();
    void perforate();
    void perforateAcrossCorner();
    void perforateBadLengthsKeepsPath();
    void isAtLeastLength();
    void perforationLengths_data();
    void perforationLengths();
    void outputPath_data();
    void outputPath();
};

// The expected values follow from a tab size of 2, half of it on each side of the tab point. Tabs
// at 10 and 60 leave 10 - 1 = 9, then 60 - 10 - 2 = 48, then 100 - 61 = 39. In each row the gaps
// plus 2 per tab add up to the perimeter of 100.
void TestTabCutter::tabGaps_data()
{
    QTest::addColumn<QList<float>>("tabs");
    QTest::addColumn<QList<float>>("gaps");

    QTest::newRow("one tab") << QList<float>{30} << QList<float>{29, 69};
    QTest::newRow("two tabs") << QList<float>{10, 60} << QList<float>{9, 48, 39};
    QTest::newRow("listed out of order") << QList<float>{60, 10} << QList<float>{9, 48, 39};
    QTest::newRow("two on one side") << QList<float>{5, 20} << QList<float>{4, 13, 79};
    // A negative gap tells how far a tab hangs over: centred at 0.5, it begins 0.5 before the
    // start of the path.
    QTest::newRow("near start") << QList<float>{0.5f} << QList<float>{-0.5f, 98.5f};
    QTest::newRow("near end") << QList<float>{99.5f} << QList<float>{98.5f, -0.5f};
    // Two tabs on one point overlap completely, so the stretch between them is 0 - 2 = -2.
    QTest::newRow("same point") << QList<float>{30, 30} << QList<float>{29, -2, 69};
    QTest::newRow("none") << QList<float>{} << QList<float>{100};
}

void TestTabCutter::tabGaps()
{
    QFETCH(QList<float>, tabs);
    QFETCH(QList<float>, gaps);
    auto path = Square();
    SetTabsAlong(*path, tabs);
    const QList<float> got = ComputeTabGaps(*path, 2.0f);
    QCOMPARE(got.size(), gaps.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(std::fabs(got[i] - gaps[i]) < 1e-3f,
                 qPrintable(QStringLiteral("gap %1: %2, expected %3").arg(i).arg(got[i]).arg(gaps[i])));

    // A tab farther than one tab size from every primitive is not found.
    path->SetTabs({Point2(12.5f, 12.5f)}, true);
    // The centre is 12.5 away from each side of the square, so the answer is the same as for a
    // path without tabs: one gap over the whole perimeter.
    QCOMPARE(ComputeTabGaps(*path, 2.0f), QList<float>{100.0f});
}

void TestTabCutter::split_data()
{
    QTest::addColumn<QList<float>>("tabs");
    QTest::addColumn<float>("tabCutPower");
    QTest::addColumn<float>("pulseWidth");
    QTest::addColumn<QString>("expected");

    // Pulsing needs both a power and a pulse width. With either at zero the tab is one plain gap.
    QTest::newRow("pulse width without power") << QList<float>{30} << 0.0f << 0.5f << "c0-29 g c31-100";
    QTest::newRow("power without pulse width") << QList<float>{30} << 50.0f << 0.0f << "c0-29 g c31-100";
    // The tab from 29 to 31 holds four periods of 0.5. Each is off first and then on, so at 50 %
    // the first pulse covers 29.25-29.5 and the last one ends exactly at 31.
    QTest::newRow("pulsed 50 %") << QList<float>{30} << 50.0f << 0.5f
                                 << "c0-29 g p29.25-29.5 g p29.75-30 g p30.25-30.5 g p30.75-31 c31-100";
    QTest::newRow("pulsed fraction 0.5")
        << QList<float>{30} << 0.5f << 0.5f
        << "c0-29 g p29.25-29.5 g p29.75-30 g p30.25-30.5 g p30.75-31 c31-100";
    // The on part is 0.3 * 0.5 = 0.15 and the off part 0.35, which puts the first pulse at
    // 29.35-29.5. The next row gives the same power as a fraction and must match.
    QTest::newRow("pulsed 30 %") << QList<float>{30} << 30.0f << 0.5f
                                 << "c0-29 g p29.35-29.5 g p29.85-30 g p30.35-30.5 g p30.85-31 c31-100";
    QTest::newRow("pulsed fraction 0.3")
        << QList<float>{30} << 0.3f << 0.5f
        << "c0-29 g p29.35-29.5 g p29.85-30 g p30.35-30.5 g p30.85-31 c31-100";
    // At full power there is no off part and so no gap piece, but the periods still come out as
    // separate pulses.
    QTest::newRow("full power") << QList<float>{30} << 100.0f << 0.5f
                                << "c0-29 p29-29.5 p29.5-30 p30-30.5 p30.5-31 c31-100";
    QTest::newRow("over full power") << QList<float>{30} << 250.0f << 0.5f
                                     << "c0-29 p29-29.5 p29.5-30 p30-30.5 p30.5-31 c31-100";
    // A width of 3 does not fit a tab of 2 and becomes 1.5: off for 0.75, on from 29.75 to 30.5,
    // and off for the 0.5 that remains.
    QTest::newRow("pulse wider than tab is halved")
        << QList<float>{30} << 50.0f << 3.0f << "c0-29 g p29.75-30.5 g c31-100";
    // The tab reaches from -0.5 to 1.5. On a closed path the part before the start is taken off
    // the end, so the last cut stops at 99.5.
    QTest::newRow("tab across the start") << QList<float>{0.5f} << 0.0f << 0.5f << "g c1.5-99.5";
    // The mirrored case: the tab reaches 100.5, so the first cut begins at 0.5, and the gap is
    // listed ahead of it.
    QTest::newRow("tab across the end") << QList<float>{99.5f} << 0.0f << 0.5f << "g c0.5-98.5";
    // The pulses begin at the start of the path and fill 0-1.5 with three periods. The stretch
    // from 99.5 to 100 is left uncut, without pulses.
    QTest::newRow("pulsed tab across the start")
        << QList<float>{0.5f} << 50.0f << 0.5f << "g p0.25-0.5 g p0.75-1 g p1.25-1.5 c1.5-99.5";
    QTest::newRow("two tabs at one point") << QList<float>{30, 30} << 0.0f << 0.5f << "c0-29 g c31-100";
    // The second tab covers 29.5-31.5 but adds just 31-31.5 to the first, so the cut resumes at
    // 31.5 after two gap pieces.
    QTest::newRow("overlapping tabs") << QList<float>{30, 30.5f} << 0.0f << 0.5f << "c0-29 g g c31.5-100";
    QTest::newRow("tabs across a corner")
        << QList<float>{24, 60} << 0.0f << 0.5f << "c0-23 g c25-59 g c61-100";
    // The second tab adds a stretch shorter than one off run: it stays off
    // for just that stretch instead of pulsing backwards.
    QTest::newRow("pulsed stretch shorter than one off run")
        << QList<float>{30, 30.1f} << 50.0f << 0.5f
        << "c0-29 g p29.25-29.5 g p29.75-30 g p30.25-30.5 g p30.75-31 g c31.1-100";
    QTest::newRow("no tabs") << QList<float>{} << 0.0f << 0.5f << "";
}

void TestTabCutter::split()
{
    QFETCH(QList<float>, tabs);
    QFETCH(float, tabCutPower);
    QFETCH(float, pulseWidth);
    QFETCH(QString, expected);

    auto path = Square();
    SetTabsAlong(*path, tabs);
    Pieces pieces(SplitAtTabs(*path, 2.0f, tabCutPower, pulseWidth));
    QCOMPARE(Describe(*path, pieces.items), expected);
    // Describe compares raw vertices of the pieces with raw vertices of the outline, which is
    // meaningful as long as the pieces carry no transform.
    for (const PathShape* piece : pieces.items)
        QCOMPARE(piece->transform, XForm());
}

void TestTabCutter::splitOpenPath_data()
{
    QTest::addColumn<QList<float>>("tabs");
    QTest::addColumn<QString>("expected");

    // The part of a tab before the start is lost; the last stretch keeps its
    // length, since an open path does not wrap around.
    QTest::newRow("tab near start") << QList<float>{0.5f} << "g c1.5-100";
    // Unlike on the closed square, the overhang beyond 100 takes nothing from the beginning: the
    // first cut still starts at 0.
    QTest::newRow("tab near end") << QList<float>{99.5f} << "c0-98.5 g";
    QTest::newRow("middle") << QList<float>{50} << "c0-49 g c51-100";
}

void TestTabCutter::splitOpenPath()
{
    QFETCH(QList<float>, tabs);
    QFETCH(QString, expected);
    auto path = Line(100);
    SetTabsAlong(*path, tabs);
    Pieces pieces(SplitAtTabs(*path, 2.0f, 0.0f, 0.5f));
    QCOMPARE(Describe(*path, pieces.items), expected);
}

void TestTabCutter::negativeGapDoesNotCutBackwards()
{
    // Two tabs snapped just beyond the corner at (25, 0), one on each side's
    // extension: the stretch between them comes out as -3.8 mm.
    auto path = Square();
    // Measured along the bottom side the first tab is at 25.9. The second lies 0.9 before the
    // start of the right side, at 25 - 0.9 = 24.1. The gap between them is 24.1 - 25.9 - 2 = -3.8.
    path->SetTabs({Point2(25.9f, 0), Point2(25, -0.9f)}, true);
    const QList<float> gaps = ComputeTabGaps(*path, 2.0f);
    QCOMPARE(gaps.size(), 3);
    QVERIFY(std::fabs(gaps[1] + 3.8f) < 1e-3f);

    Pieces pieces(SplitAtTabs(*path, 2.0f, 0.0f, 0.5f));
    // The first tab covers 24.9 to 26.9 along the outline; nothing inside it
    // may be cut again.
    QCOMPARE(Describe(*path, pieces.items), QStringLiteral("c0-24.9 g c26.9-100"));
}

void TestTabCutter::emittedVerticesCarryPower()
{
    auto path = Square();
    SetTabsAlong(*path, {30});
    // A pulsed tab is used so that both the ordinary cuts and the pulses have their vertices
    // checked.
    Pieces pieces(SplitAtTabs(*path, 2.0f, 50.0f, 0.5f));
    QVERIFY(!pieces.items.isEmpty());
    qsizetype vertices = 0;
    for (const PathShape* piece : pieces.items)
    {
        for (qsizetype i = 0; i < piece->VertexCount(); ++i)
        {
            const PathVertex& v = piece->Vertex(i);
            QCOMPARE(v.OutHandle(), Point2(Power, 0));
            QCOMPARE(v.InHandle(), Point2(Power, 0));
            QVERIFY(!v.smooth);
            ++vertices;
        }
        for (qsizetype i = 0; i < piece->PrimCount(); ++i)
            QCOMPARE(piece->Prim(i).type, qint32(PrimType_Line));
    }
    // Keeps the loops above from passing without having looked at a single vertex.
    QVERIFY(vertices > 0);
    // A stroke over a corner shares the corner vertex: 0-29 is two lines on
    // three vertices.
    QCOMPARE(pieces.items.first()->PrimCount(), 2);
    QCOMPARE(pieces.items.first()->VertexCount(), 3);
}

void TestTabCutter::cutAtTabsJoinsPieces()
{
    auto path = Square();
    SetTabsAlong(*path, {30});
    // Four flags go in and three must come out: the joined path drops OffsetFillPath and keeps the
    // rest, along with the scan angle, index and cut order.
    path->outputFlags =
        PathShape::ScanPath | PathShape::OffsetFillPath | PathShape::OddDepth | PathShape::Hole;
    path->scanAngle = 45.0f;
    path->auxIndex = 7;
    path->cutOrder = 3;

    std::unique_ptr<PathShape> cut(CutAtTabs(*path, 2.0f, 0.0f, 0.5f));
    QCOMPARE(cut->outputFlags, quint8(PathShape::ScanPath | PathShape::OddDepth | PathShape::Hole));
    QCOMPARE(cut->scanAngle, 45.0f);
    QCOMPARE(cut->auxIndex, 7);
    QCOMPARE(cut->cutOrder, 3);
    // The flag that marks gaps and pulses among the split pieces must not remain on the joined
    // path.
    QVERIFY(!cut->pieceFlag);
    // Two open strokes: 0-29 over two sides, 31-100 over three.
    QCOMPARE(cut->PrimCount(), 5);
    QVERIFY(!cut->IsClosed());
    QVERIFY(cut->HasContourBreaks());
    // 29 before the tab and 69 after it.
    QVERIFY(std::fabs(TotalLength(*cut) - 98.0f) < 1e-3f);
    QCOMPARE(cut->GetBounds(), Rect2(0, 0, 25, 25));

    // Pulsed: the pulses are cut too.
    std::unique_ptr<PathShape> pulsed(CutAtTabs(*path, 2.0f, 50.0f, 0.5f));
    // Four pulses of 0.25 add four lines and a length of 1 to the 98 of the plain cut. The off
    // parts between them add nothing.
    QCOMPARE(pulsed->PrimCount(), 5 + 4);
    QVERIFY(std::fabs(TotalLength(*pulsed) - 99.0f) < 1e-3f);
}

void TestTabCutter::cutAtTabsWithoutTabOnPath()
{
    auto path = Square();
    path->SetTabs({Point2(12.5f, 12.5f)}, true);
    Pieces pieces(SplitAtTabs(*path, 2.0f, 0.0f, 0.5f));
    // With no tab on the outline there are no pieces, so the joined path is empty too. It is not a
    // copy of the uncut square and cannot serve as one.
    QVERIFY(pieces.items.isEmpty());
    std::unique_ptr<PathShape> cut(CutAtTabs(*path, 2.0f, 0.0f, 0.5f));
    QCOMPARE(cut->PrimCount(), 0);
    QCOMPARE(cut->VertexCount(), 0);
}

void TestTabCutter::cutAtTabsAndPerforate()
{
    auto path = Square();
    SetTabsAlong(*path, {30});
    // Marks and skips of 1 are laid out afresh on each cut stretch. None of these marks crosses a
    // corner (24-25 ends on one, 75-76 starts on one), so each mark is exactly one line and lines
    // can be counted as marks.
    std::unique_ptr<PathShape> cut(CutAtTabsAndPerforate(*path, 2.0f, 50.0f, 0.5f, 1.0f, 1.0f));
    // 0-29 marks 15 times, 31-100 35 times; the four pulses stay whole.
    QCOMPARE(cut->PrimCount(), 15 + 4 + 35);
    QVERIFY(std::fabs(TotalLength(*cut) - (15.0f + 1.0f + 35.0f)) < 1e-3f);

    std::unique_ptr<PathShape> unpulsed(CutAtTabsAndPerforate(*path, 2.0f, 0.0f, 0.5f, 1.0f, 1.0f));
    QCOMPARE(unpulsed->PrimCount(), 15 + 35);
}

void TestTabCutter::perforate_data()
{
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("mark");
    QTest::addColumn<float>("skip");
    QTest::addColumn<QString>("marks");

    // A line shorter than mark plus skip gets a single mark, and two skips decide where it goes.
    // Here 1.5 is below 2 * 1, so the mark starts at 0.
    QTest::newRow("shorter than mark+skip and 2 skips") << 1.5f << 1.0f << 1.0f << "0-1";
    QTest::newRow("exactly mark+skip") << 1.5f << 1.0f << 0.5f << "0-1";
    // 0.6 is below 0.5 + 0.25 but above 2 * 0.25, so the line opens with a skip. The mark would
    // reach 0.75 and is cut off at the end of the line.
    QTest::newRow("short line starts with a skip") << 0.6f << 0.5f << 0.25f << "0.25-0.6";
    QTest::newRow("repeating") << 3.0f << 1.0f << 0.5f << "0-1 1.5-2.5";
    QTest::newRow("ends inside a mark") << 3.4f << 1.0f << 1.0f << "0-1 2-3";
    QTest::newRow("shorter than mark, longer than 2 skips") << 0.4f << 1.0f << 0.1f << "0.1-0.4";
    QTest::newRow("shorter than mark and 2 skips") << 0.15f << 1.0f << 0.1f << "0-0.15";
    // Marks start every 0.08. The fifth covers 0.32-0.37, and the sixth would start at 0.4, where
    // the line ends.
    QTest::newRow("dots") << 0.4f << 0.05f << 0.03f << "0-0.05 0.08-0.13 0.16-0.21 0.24-0.29 0.32-0.37";
}

void TestTabCutter::perforate()
{
    QFETCH(float, length);
    QFETCH(float, mark);
    QFETCH(float, skip);
    QFETCH(QString, marks);
    auto path = Line(length);
    path->GetBounds(); // the result must not keep the source's bounds
    std::unique_ptr<PathShape> r(Perforate(*path, mark, skip));
    QCOMPARE(Intervals(*r), marks);
    QCOMPARE(r->transform, XForm());
    // Its own extent: from the start of the first mark to the end of the last.
    const QStringList stretches = marks.split(' ');
    const Rect2 box = r->GetBounds();
    // Both sides are built as rounded text. In the repeating row the line is 3 long but the box
    // must read 0-2.5, since the closing skip is not part of the result.
    QCOMPARE(Num(box.x) + '-' + Num(box.x + box.width),
             stretches.first().section('-', 0, 0) + '-' + stretches.last().section('-', 1));
}

void TestTabCutter::perforateAcrossCorner()
{
    // An L: the first mark runs round the corner and shares its vertex.
    auto path = OutputPath({Point2(0, 0), Point2(1, 0), Point2(1, 1)}, false);
    // The offset has to end up in the vertices themselves, as the checks below compare raw
    // positions.
    path->SetTransform(XForm::FromTranslation(Point2(10, 10)));
    std::unique_ptr<PathShape> r(Perforate(*path, 1.5f, 0.2f));
    // The path is 2 long. The first mark covers 0-1.5 as two lines on three vertices, the skip
    // runs to 1.7, and the second mark is cut short at 2 as one line on two vertices.
    QCOMPARE(r->PrimCount(), 3);
    QCOMPARE(r->VertexCount(), 5);
    QCOMPARE(r->Prim(0).end, r->Prim(1).start);
    // World coordinates, in a path with the identity.
    QCOMPARE(r->Vertex(0).Pos(), Point2(10, 10));
    QCOMPARE(r->Vertex(r->Prim(1).end).Pos(), Point2(11, 10.5f));
    QCOMPARE(r->Vertex(r->Prim(2).start).Pos(), Point2(11, 10.7f));
    QCOMPARE(r->Vertex(r->Prim(2).end).Pos(), Point2(11, 11));
    QCOMPARE(r->transform, XForm());
}

void TestTabCutter::perforateBadLengthsKeepsPath()
{
    auto path = Square();
    // A zero mark, a negative skip and a NaN give no usable pattern, and two lengths of 1e-9 would
    // ask for some fifty billion marks on this outline. In each case the square must come back
    // whole.
    for (const auto& [mark, skip] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, -1.0f},
                                     std::pair{float(qQNaN()), 1.0f}, std::pair{1e-9f, 1e-9f}})
    {
        std::unique_ptr<PathShape> r(Perforate(*path, mark, skip));
        QCOMPARE(r->PrimCount(), 4);
        QVERIFY(std::fabs(TotalLength(*r) - 100.0f) < 1e-3f);
    }
}

void TestTabCutter::isAtLeastLength()
{
    PathShape empty;
    // An empty path fails even a minimum of 0, which the square further down meets.
    QVERIFY(!IsAtLeastLength(empty, 0.0f));
    auto path = Square();
    QVERIFY(IsAtLeastLength(*path, 100.0f));
    QVERIFY(!IsAtLeastLength(*path, 100.5f));
    QVERIFY(IsAtLeastLength(*path, 0.0f));
    // The length is measured after the transform: doubling the scale turns 100 into 200. The limit
    // itself counts as reached.
    path->SetTransform(XForm::FromScale(2.0f));
    QVERIFY(IsAtLeastLength(*path, 200.0f));
    QVERIFY(!IsAtLeastLength(*path, 200.5f));
}

void TestTabCutter::perforationLengths_data()
{
    QTest::addColumn<bool>("perforate");
    QTest::addColumn<float>("perfLen");
    QTest::addColumn<float>("perfSkip");
    QTest::addColumn<bool>("dotMode");
    QTest::addColumn<float>("dotSpacing");
    QTest::addColumn<bool>("result");
    QTest::addColumn<float>("mark");
    QTest::addColumn<float>("skip");

    QTest::newRow("perforation") << true << 0.4f << 0.2f << false << 0.1f << true << 0.4f << 0.2f;
    QTest::newRow("perforation before dots") << true << 0.4f << 0.2f << true << 0.1f << true << 0.4f << 0.2f;
    // A skip of 0 makes the perforation unusable, so dot mode takes over although perforation is
    // switched on.
    QTest::newRow("perforation without skip falls to dots")
        << true << 0.4f << 0.0f << true << 0.08f << true << 0.05f << 0.03f;
    // A dot is 0.05 long and the rest of the spacing is skipped: 0.08 - 0.05 = 0.03.
    QTest::newRow("dots 0.08") << false << 0.4f << 0.2f << true << 0.08f << true << 0.05f << 0.03f;
    // A dot of 0.05 does not fit into 0.04, so the spacing is split in half. At exactly 0.05 the
    // same happens, because a full dot would leave no skip.
    QTest::newRow("dots 0.04") << false << 0.4f << 0.2f << true << 0.04f << true << 0.02f << 0.02f;
    QTest::newRow("dots 0.05") << false << 0.4f << 0.2f << true << 0.05f << true << 0.025f << 0.025f;
    QTest::newRow("dots without spacing") << false << 0.4f << 0.2f << true << 0.0f << false << 0.0f << 0.0f;
    QTest::newRow("neither") << false << 0.4f << 0.2f << false << 0.1f << false << 0.0f << 0.0f;
}

void TestTabCutter::perforationLengths()
{
    QFETCH(bool, perforate);
    QFETCH(float, perfLen);
    QFETCH(float, perfSkip);
    QFETCH(bool, dotMode);
    QFETCH(float, dotSpacing);
    QFETCH(bool, result);
    QFETCH(float, mark);
    QFETCH(float, skip);

    CutSubLayer sub;
    sub.perforate = perforate;
    sub.perfLen = perfLen;
    sub.perfSkip = perfSkip;
    sub.dotMode = dotMode;
    sub.dotSpacing = dotSpacing;
    float gotMark = 0.0f;
    float gotSkip = 0.0f;
    QCOMPARE(PerforationLengths(sub, gotMark, gotSkip), result);
    // The lengths are compared only when there are some. qFuzzyCompare is relative and is of no
    // use against the zeros in the false rows.
    if (result)
    {
        QVERIFY(qFuzzyCompare(gotMark, mark));
        QVERIFY(qFuzzyCompare(gotSkip, skip));
    }
}

void TestTabCutter::outputPath_data()
{
    QTest::addColumn<int>("cutType");
    QTest::addColumn<bool>("scanPath");
    QTest::addColumn<QList<float>>("tabs");
    QTest::addColumn<bool>("perforate");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("prims");
    QTest::addColumn<float>("length");

    QTest::newRow("tabs") << int(CutType_Line) << false << QList<float>{30} << false << true << 5 << 98.0f;
    // The cut stretches of 29 and 69 get 15 and 35 marks of length 1. Without the tab, the next
    // row, the whole perimeter of 100 gives 50 marks as well.
    QTest::newRow("tabs and perforation")
        << int(CutType_Line) << false << QList<float>{30} << true << true << 50 << 50.0f;
    QTest::newRow("perforation only")
        << int(CutType_Line) << false << QList<float>{} << true << true << 50 << 50.0f;
    QTest::newRow("nothing to do") << int(CutType_Line) << false << QList<float>{} << false << false << 4
                                   << 100.0f;
    // In this row and the two after it tabs and perforation are both switched on, yet the path
    // must come back untouched, because of the layer type or the scan flag.
    QTest::newRow("fill layer") << int(CutType_Fill) << false << QList<float>{30} << true << false << 4
                                << 100.0f;
    QTest::newRow("image layer") << int(CutType_Image) << false << QList<float>{30} << true << false << 4
                                 << 100.0f;
    QTest::newRow("scan path") << int(CutType_Line) << true << QList<float>{30} << true << false << 4
                               << 100.0f;
}

void TestTabCutter::outputPath()
{
    QFETCH(int, cutType);
    QFETCH(bool, scanPath);
    QFETCH(QList<float>, tabs);
    QFETCH(bool, perforate);
    QFETCH(bool, changed);
    QFETCH(int, prims);
    QFETCH(float, length);

    CutSetting layer;
    // A reference into the layer's own list, so the settings below reach the layer that the path
    // points to.
    CutSubLayer& sub = layer.SubLayers().first();
    sub.type = CutType(cutType);
    sub.tabsEnabled = true;
    sub.perforate = perforate;
    sub.perfLen = 1.0f;
    sub.perfSkip = 1.0f;
    layer.tabSize = 2.0f;
    layer.manualTabs = true;

    auto path = Square();
    // The path holds a plain pointer. The layer is declared first and so outlives the path.
    path->layer = &layer;
    SetTabsAlong(*path, tabs);
    path->ClearTabsDirty();
    if (scanPath)
        path->outputFlags = PathShape::ScanPath;

    // The path is changed in place, and the return value tells whether it was. Its geometry may be
    // replaced, but its layer pointer must survive, as the last check demands.
    QCOMPARE(CutOutputPathAtTabs(path.get(), 0.05f), changed);
    QCOMPARE(path->PrimCount(), qsizetype(prims));
    QVERIFY(std::fabs(TotalLength(*path) - length) < 1e-3f);
    QVERIFY(path->layer == &layer);
}

// Runs the tests with a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestTabCutter)
#include "tst_tabcutter.moc"
