// The slicing of a galvo rotary run on small plans worked by hand: the turn
// wrap, one slice's position with and without reverse, bands per group
// without empty ones, whole shapes cut into pieces and merged, and
// neighbours at one position joined; then a few hundred random plans and
// set-ups compared with an independent Python model of the slicing rules,
// and the frame's slice hulls checked by python3-shapely.

#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/Python.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Only widens access: the using lines make the runner's working members public, so a test can set
// its inputs, call a single step and read the slices. No behaviour is overridden.
class Slicer : public RotaryRunner_Galvo
{
public:
    using RotaryRunner_Galvo::BuildFrameSegments;
    using RotaryRunner_Galvo::circumference;
    using RotaryRunner_Galvo::extentLength;
    using RotaryRunner_Galvo::extentStart;
    using RotaryRunner_Galvo::frameSegments;
    using RotaryRunner_Galvo::settings;
    using RotaryRunner_Galvo::slices;
    using RotaryRunner_Galvo::startSteps;
    using RotaryRunner_Galvo::wrapSteps;

    // Positions follow from these two figures: 5000 steps on a 50 mm chuck make 157.08 mm a turn,
    // or about 0.0314 mm a step.
    void Chuck(float steps, float diameter)
    {
        settings.stepsPerUnit = steps;
        settings.diameter = diameter;
        settings.isChuck = true;
    }
    // Load indexes of each slice's shapes.
    QList<QList<qint32>> Contents() const
    {
        QList<QList<qint32>> all;
        for (const RotaryRunnerSegment& s : slices)
        {
            // Keeps the order of slices and of the shapes within them, so a comparison also checks
            // the order of the run. One id may turn up in several slices, since a shape wider than
            // a band belongs to each band it meets.
            QList<qint32> ids;
            for (const Shape* shape : s.shapes)
                ids.append(shape->loadIndex);
            all.append(ids);
        }
        return all;
    }
};

// A rectangle on the plan with an id and an order key.
PathShape* Entry(CutBuilder& plan, float x, float y, float w, float h, qint32 id, qint32 key,
                 CutSetting* layer)
{
    PathShape* p =
        MakePolyline({Point2(x, y), Point2(x + w, y), Point2(x + w, y + h), Point2(x, y + h)}, true, layer);
    // Serves as the shape's name in the expectations. Pieces cut from a shape carry the same
    // number, so they can be traced back to it.
    p->loadIndex = id;
    // Neighbours in the plan with the same key form one group, and each group is sliced on its own
    // unless the whole plan runs as one.
    p->sortKey = key;
    plan.output.append(p);
    return p;
}

// The slicing rules written for the model: bands over the whole extent per
// group (a band kept when some entry's bounds meet [low, high) with the
// band's ends as single floats), or whole shapes with long ones cut into
// pieces (last first), contained slices joined, sorted by centre unless one
// group; then neighbours closer than 0.0001 mm joined.
const char kModel[] = R"PY(
import math, struct, sys
def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]
PI = f32(3.1415927)
def round_half_up(x):
    return math.floor(x + 0.5)
out = []
for line in sys.stdin.read().strip().split("\n"):
    f = line.split()
    steps, diameter, split, overlap, maxshape = map(float, f[0:5])
    reverse, byshape, whole, axis = map(int, f[5:9])
    start_steps = int(f[9]); half = float(f[10]); n = int(f[11])
    entries = []
    for i in range(n):
        lo, hi, key, ident = f[12 + 4 * i: 16 + 4 * i]
        entries.append((float(lo), float(hi), int(key), int(ident)))
    circ = diameter * PI
    eff = max(circ / steps, split)
    T = math.trunc(steps)
    k = round_half_up(131072.0 / T)
    if k == 0:
        k = 1
    wrap = k * T
    def position(s):
        c = (s["start"] + s["end"]) / 2.0
        st = float(math.trunc(c / circ * steps))
        actual = st * circ / steps
        s["centre"] = c; s["actual"] = actual; s["corr"] = actual - c
        if reverse:
            st = -st
        st += start_steps
        st = math.fmod(st, wrap)
        s["steps"] = int(st)
    def meets(e, low, high):
        return not (e[1] < low or e[0] >= high)
    ext_lo = min(e[0] for e in entries); ext_hi = max(e[1] for e in entries)
    ext_start = ext_lo - 0.025
    ext_len = (ext_hi - ext_lo) + 0.05
    groups = []
    i = 0
    while i < n:
        j = n
        if not whole:
            j = i + 1
            while j < n and entries[j][2] == entries[i][2]:
                j += 1
        groups.append(entries[i:j]); i = j
    slices = []
    for g in groups:
        work = []
        if not byshape:
            count = math.ceil(ext_len / eff)
            s0 = ext_start - half
            for b in range(count):
                s = {"start": s0 + b * eff, "end": s0 + (b + 1) * eff + overlap}
                position(s)
                low = f32(s["start"] + half + s["corr"]); high = f32(s["end"] + half + s["corr"])
                ids = [e[3] for e in g if meets(e, low, high)]
                if ids:
                    s["ids"] = ids; work.append(s)
        else:
            for e in g:
                s = {"start": e[0] - half, "end": e[1] - half, "ids": [e[3]], "src": [e]}
                position(s); work.append(s)
            kk = len(work) - 1
            while kk >= 0:
                length = work[kk]["end"] - work[kk]["start"]
                if length > maxshape:
                    r = work.pop(kk)
                    m = math.ceil(length / eff); p = length / m
                    for jj in range(m):
                        s = {"start": r["start"] + jj * p - overlap / 2.0, "end": r["start"] + (jj + 1) * p + overlap / 2.0}
                        low = f32(s["start"] + half); high = f32(s["end"] + half)
                        s["ids"] = [e[3] for e in r["src"] if meets(e, low, high)]
                        position(s)
                        work.insert(kk, s)
                kk -= 1
            a = 0
            while a < len(work):
                b = a + 1
                while b < len(work):
                    A, B = work[a], work[b]
                    if (B["start"] >= A["start"] and B["end"] <= A["end"]) or (A["start"] >= B["start"] and A["end"] <= B["end"]):
                        A["ids"] = A["ids"] + B["ids"]; del work[b]
                    else:
                        b += 1
                a += 1
            if not whole:
                work.sort(key=lambda s: s["centre"])
        slices.extend(work)
    kk = len(slices) - 2
    while kk >= 0:
        A, B = slices[kk], slices[kk + 1]
        if abs((A["centre"] + A["corr"]) - (B["centre"] + B["corr"])) < 0.0001:
            A["ids"] = A["ids"] + B["ids"]; del slices[kk + 1]
        kk -= 1
    out.append("CASE %d" % len(slices))
    for s in slices:
        out.append("%.12g %.12g %.12g %d %.12g %s" % (s["start"], s["end"], s["centre"], s["steps"], s["corr"],
                   ",".join(str(x) for x in s["ids"])))
print("\n".join(out))
)PY";

// Checks each frame segment: the convex hull of the outlines' parts within
// the band, moved by the slice's shift, is the segment's outline.
const char kHullOracle[] = R"PY(
import sys
from shapely.geometry import LineString, MultiPoint, Polygon, box
from shapely.ops import unary_union
lines, errors = [], []
axis = 0
for row in sys.stdin.read().strip().split("\n"):
    f = row.split()
    if f[0] == "AXIS":
        axis = int(f[1])
    elif f[0] == "PATH":
        pts = [(float(f[i]), float(f[i + 1])) for i in range(1, len(f), 2)]
        lines.append(LineString(pts + [pts[0]]))
    elif f[0] == "SEG":
        low, high, shift = float(f[1]), float(f[2]), float(f[3])
        got = [(float(f[i]), float(f[i + 1])) for i in range(4, len(f), 2)]
        band = box(low, -1e4, high, 1e4) if axis == 0 else box(-1e4, low, 1e4, high)
        part = unary_union(lines).intersection(band)
        if part.is_empty:
            if got:
                errors.append("band %g..%g should be empty" % (low, high))
            continue
        hull = part.convex_hull
        from shapely import affinity
        hull = affinity.translate(hull, xoff=-shift if axis == 0 else 0, yoff=-shift if axis == 1 else 0)
        mine = Polygon(got) if len(got) >= 3 else MultiPoint(got).convex_hull
        if hull.hausdorff_distance(mine) > 1e-3:
            errors.append("band %g..%g hull differs by %g" % (low, high, hull.hausdorff_distance(mine)))
print("OK" if not errors else "; ".join(errors[:5]))
)PY";
} // namespace

// The tests worked by hand call PlanSlices or a single step of it and compare with numbers from
// the 110 x 80 field. Slice positions count from the field's centre, so a plan coordinate appears
// less 55 along X and less 40 along Y. The two random tests write their input as text, one row per
// case or per outline and segment, and let a Python script judge it.
class TestRotarySlicing : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<FakeGalvoProtocol> driver;
    std::unique_ptr<CutSetting> layer;
    DeviceRecord device;
    // Shared by all tests of the class, so it is emptied after each one and before each random
    // case.
    CutBuilder plan;

    // Gives a fresh slicer with 5000 steps and a 50 mm chuck. All other settings keep their
    // starting values, among them the 5 mm bands with 0.1 mm overlap that the test of the bands
    // counts on.
    std::unique_ptr<Slicer> Make()
    {
        auto slicer = std::make_unique<Slicer>();
        slicer->protocol = driver.get();
        slicer->device = &device;
        slicer->plan = &plan;
        slicer->Chuck(5000.0f, 50.0f);
        return slicer;
    }

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        device = DeviceRecord();
        device.width = 110.0f;
        // Unlike the width, so that half the field is 40 along Y and 55 along X and a mix-up of
        // the axes shows in the numbers.
        device.height = 80.0f;
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &device;
        layer = MakeLayer(0);
    }
    void cleanup()
    {
        // The plan's shapes were made with a pointer to the layer, so they leave before the layer
        // does.
        plan.Clear();
        driver.reset();
        layer.reset();
        clock.reset();
        run.reset();
    }

    // The wrap is a whole number of turns, as near to 131072 steps as possible, so taking a
    // position's remainder by it never changes the angle.
    void wrapSteps_data()
    {
        QTest::addColumn<double>("steps");
        QTest::addColumn<int>("wrap");
        // round(131072 / 5000) = 26 turns; 131072 / 3200 = 40.96, 41 turns.
        QTest::newRow("5000") << 5000.0 << 130000;
        QTest::newRow("3200") << 3200.0 << 131200;
        // The fraction is dropped before the turns are counted: 41 * 3200, not 41 * 3200.9.
        QTest::newRow("3200.9 truncated") << 3200.9 << 131200;
        // 131072 / 300000 = 0.44 rounds to no turn at all; one turn is then taken as the least.
        // From 262144 down the quotient is at least 0.5 and rounds to one by itself.
        QTest::newRow("more than 262144") << 300000.0 << 300000;
        // Truncated, this is 0 steps a turn, which nothing can be divided by. The answer is 1, so
        // a remainder by the wrap stays defined.
        QTest::newRow("below one") << 0.5 << 1;
    }
    void wrapSteps()
    {
        QFETCH(double, steps);
        QFETCH(int, wrap);
        QCOMPARE(RotaryWrapSteps(steps), wrap);
    }

    void oneSlicePosition_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("steps");
        // 10 mm on a 50 mm chuck at 5000 steps: 10 / 157.0796 * 5000 =
        // 318.3, 318 steps turn 9.9903 mm.
        QTest::newRow("forward") << false << 0 << 318;
        // The sign is turned before the start position is added, so reversing mirrors the slice's
        // own steps and not the start: 1000 - 318 = 682 in the next row.
        QTest::newRow("reverse") << true << 0 << -318;
        QTest::newRow("reverse from 1000") << true << 1000 << 682;
        // 129900 + 318 = 130218, less one wrap of 130000.
        QTest::newRow("past a whole wrap") << false << 129900 << 218;
        // -129900 - 318 = -130218. The remainder keeps its sign, so the result is -218 and not the
        // equal angle 129782.
        QTest::newRow("reverse below minus a wrap") << true << -129900 << -218;
    }
    void oneSlicePosition()
    {
        QFETCH(bool, reverse);
        QFETCH(int, start);
        QFETCH(int, steps);
        auto slicer = Make();
        slicer->settings.reverseDirection = reverse;
        slicer->startSteps = start;
        // Both values are filled in by hand, because ComputeSegmentPosition is called here without
        // PlanSlices before it. Pi is taken in single precision, as in the Python model.
        slicer->circumference = 50.0 * double(3.1415927f);
        slicer->wrapSteps = RotaryWrapSteps(5000.0);
        RotaryRunnerSegment s;
        s.start = 9.5;
        s.end = 10.5;
        slicer->ComputeSegmentPosition(s);
        QCOMPARE(s.centre, 10.0);
        QCOMPARE(s.steps, steps);
        // The correction is the true centre less the wanted one, 9.9903 - 10 = -0.0097. It is the
        // same in every row, since neither the direction nor the start changes where on the
        // surface the steps land.
        QVERIFY2(std::fabs(s.correction + 0.0097) < 0.00005, qPrintable(QString::number(s.correction)));
        QVERIFY(std::fabs(s.actualCentre - 9.9903) < 0.00005);
    }

    void bandsRepeatPerGroupWithoutEmptyOnes()
    {
        // Group 0 only at the right end, group 1 across everything; 5 mm
        // bands over the extent 0 .. 14 (with its margins: three bands).
        Entry(plan, 11, 10, 3, 5, 1, 0, layer.get());
        Entry(plan, 0, 20, 14, 5, 2, 1, layer.get());
        auto slicer = Make();
        QVERIFY(slicer->PlanSlices());
        // The extent gets a margin of 0.025 mm at both ends, so it starts at -0.025 and measures
        // 14 + 0.05 mm; 14.05 / 5 rounds up to three bands.
        QCOMPARE(slicer->extentStart, -0.025);
        QVERIFY(std::fabs(slicer->extentLength - 14.05) < 1e-9);
        // The bands cover about 0 to 5, 5 to 10 and 10 to 15 mm. The first shape, 11 to 14, meets
        // only the last of them, and the bands it misses are dropped; the second shape meets all
        // three.
        QCOMPARE(slicer->Contents(), (QList<QList<qint32>>{{1}, {2}, {2}, {2}}));
        // Group 0 has only the last band; group 1's bands start again from
        // the extent's start and ascend.
        QVERIFY(std::fabs(slicer->slices[0].start - (-0.025 - 55.0 + 10.0)) < 1e-9);
        // The bands are laid over the extent of the whole plan and not of one group, then shifted
        // by half the field's width, 55 mm.
        QVERIFY(std::fabs(slicer->slices[1].start - (-0.025 - 55.0)) < 1e-9);
        QVERIFY(slicer->slices[1].centre < slicer->slices[2].centre);
        QVERIFY(slicer->slices[2].centre < slicer->slices[3].centre);
        // The overlap is added at the band's end only: 5 + 0.1 mm. The wider tolerance allows for
        // 0.1 not being exact in single precision.
        QVERIFY(std::fabs(slicer->slices[1].end - slicer->slices[1].start - 5.1) < 1e-6);
    }

    // The last piece is cut first, so pieces stand in descending order at first. A plan run as one
    // group keeps that order; otherwise each group is sorted by centre and the pieces ascend.
    void longShapesBecomePiecesInDescendingOrder_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("one group for the plan") << true;
        QTest::newRow("sorted by centre") << false;
    }
    void longShapesBecomePiecesInDescendingOrder()
    {
        QFETCH(bool, whole);
        Entry(plan, 10, 0, 30, 5, 7, 0, layer.get());
        auto slicer = Make();
        slicer->settings.splitByShape = true;
        slicer->settings.runWholeSlice = whole;
        // The shape is 30 mm long and so over the limit; a shape up to 20 mm would stay whole,
        // however small the split size.
        slicer->settings.maxShapeSize = 20.0f;
        slicer->settings.splitSize = 5.0f;
        // Without overlap the pieces meet edge to edge and their starts are round numbers. An
        // overlap would widen each piece by half of it at both ends.
        slicer->settings.splitOverlap = 0.0f;
        QVERIFY(slicer->PlanSlices());
        // 30 mm in pieces of 5: six, each holding a part of the shape.
        QCOMPARE(slicer->slices.size(), 6);
        for (qsizetype i = 0; i < 6; ++i)
        {
            // In one group slice 0 holds piece 5 and starts at 10 + 25 - 55 = -20; sorted, it
            // holds piece 0 and starts at -45.
            const qsizetype piece = whole ? 5 - i : i;
            QVERIFY(std::fabs(slicer->slices[i].start - (10.0 + 5.0 * double(piece) - 55.0)) < 1e-9);
            QCOMPARE(slicer->slices[i].shapes.size(), 1);
            // A piece is a new shape made by the cut, so its slice owns it, unlike a whole shape
            // that still belongs to the plan.
            QCOMPARE(slicer->slices[i].ownedShapes.size(), 1);
            QCOMPARE(slicer->slices[i].shapes[0]->loadIndex, 7);
            const Rect2& b = slicer->slices[i].shapes[0]->GetBounds();
            // Shows that the geometry was really cut to the piece and not just listed for it. The
            // tolerance covers single-precision coordinates.
            QVERIFY(b.x >= 10.0f + 5.0f * float(piece) - 1e-4f &&
                    b.Right() <= 15.0f + 5.0f * float(piece) + 1e-4f);
        }
    }

    void containedShapesJoinTheirHost()
    {
        Entry(plan, 0, 0, 10, 5, 1, 0, layer.get());
        Entry(plan, 30, 0, 4, 5, 2, 0, layer.get());
        Entry(plan, 2, 10, 3, 5, 3, 0, layer.get()); // within the first along X
        auto slicer = Make();
        slicer->settings.splitByShape = true;
        QVERIFY(slicer->PlanSlices());
        // Shape 3 spans 2 to 5 mm and lies within shape 1, 0 to 10 mm. The two join although shape
        // 2 stands between them in the plan, so every pair in a group is looked at, not just
        // neighbours.
        QCOMPARE(slicer->Contents(), (QList<QList<qint32>>{{1, 3}, {2}}));
        // The host keeps its own band.
        QCOMPARE(slicer->slices[0].start, -55.0);
        QCOMPARE(slicer->slices[0].end, -45.0);
        // Whole shapes are marked from the plan: none is owned.
        QVERIFY(slicer->slices[0].ownedShapes.isEmpty());
    }

    void slicesAtOneTruePositionJoin()
    {
        // Two groups with a shape at the same place: one slice per group,
        // the same position, joined after the groups.
        Entry(plan, 10, 0, 6, 5, 1, 0, layer.get());
        Entry(plan, 10, 10, 6, 5, 2, 1, layer.get());
        // A third 2 mm further: another step count, kept apart.
        Entry(plan, 12, 20, 6, 5, 3, 2, layer.get());
        auto slicer = Make();
        slicer->settings.splitByShape = true;
        // The first two shapes have their centre at 13 - 55 = -42 mm. Containment joins only
        // within a group, so it is the last pass over neighbouring slices, which joins positions
        // less than 0.0001 mm apart, that brings them together. The third is about 63 steps away.
        QVERIFY(slicer->PlanSlices());
        QCOMPARE(slicer->Contents(), (QList<QList<qint32>>{{1, 2}, {3}}));
    }

    // Without a shape there is no extent to lay bands over, so PlanSlices answers false and leaves
    // the list empty.
    void aPlanWithoutPathsHasNothingToSlice()
    {
        auto slicer = Make();
        QVERIFY(!slicer->PlanSlices());
        QVERIFY(slicer->slices.isEmpty());
    }

    // Builds 300 cases, slices each one here and writes the same input as one text row. A single
    // Python run then works out all rows, and the results are compared slice by slice. The fixed
    // seed repeats the same cases on every run, so the case number in a failure message can be
    // looked up again.
    void agreesWithTheModel()
    {
        QRandomGenerator rng(6502);
        QByteArray input;
        struct Case
        {
            QList<RotaryRunnerSegment> slices;
            QList<QList<qint32>> contents;
        };
        QList<Case> mine;
        // Includes a broken step count for the truncation in the wrap, and coarse ones: 200 steps
        // on 80 mm are 1.26 mm a step, wider than the smallest split sizes, and the band then
        // takes the width of one step.
        const float stepChoices[] = {200.0f, 800.0f, 1234.5f, 3200.0f, 5000.0f, 20000.0f};
        const float diameterChoices[] = {10.0f, 20.5f, 50.0f, 80.0f};
        for (int c = 0; c < 300; ++c)
        {
            plan.Clear();
            auto slicer = Make();
            GalvoRotarySettings& s = slicer->settings;
            s.stepsPerUnit = stepChoices[rng.bounded(6)];
            s.diameter = diameterChoices[rng.bounded(4)];
            // Quarters, eighths and halves are exact in binary, so both sides start from the same
            // numbers: split sizes of 0.25 to 20 mm, overlaps of 0 to 1 mm, shape limits of 1 to
            // 40 mm.
            s.splitSize = 0.25f * float(1 + rng.bounded(80));
            s.splitOverlap = 0.125f * float(rng.bounded(9));
            s.maxShapeSize = 0.5f * float(2 + rng.bounded(79));
            s.reverseDirection = rng.bounded(2) == 1;
            s.splitByShape = rng.bounded(2) == 1;
            s.runWholeSlice = rng.bounded(2) == 1;
            s.axis = int(rng.bounded(2));
            // From -200000 to 200000, past the largest wrap of these step counts, 140000 at 20000
            // steps, so the remainder is put to work with both signs.
            slicer->startSteps = qint32(rng.bounded(400001)) - 200000;
            const int n = 1 + int(rng.bounded(8));
            qint32 key = 0;
            // The model reads the fields by position, so their order is fixed: these nine, then
            // start steps, half the field and the shape count, then four values for each shape.
            // With 17 digits a double reads back unchanged.
            QString line = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                               .arg(double(s.stepsPerUnit), 0, 'g', 17)
                               .arg(double(s.diameter), 0, 'g', 17)
                               .arg(double(s.splitSize), 0, 'g', 17)
                               .arg(double(s.splitOverlap), 0, 'g', 17)
                               .arg(double(s.maxShapeSize), 0, 'g', 17)
                               .arg(int(s.reverseDirection))
                               .arg(int(s.splitByShape))
                               .arg(int(s.runWholeSlice))
                               .arg(s.axis);
            line += QStringLiteral(" %1 %2 %3").arg(slicer->startSteps).arg(s.axis == 0 ? 55.0 : 40.0).arg(n);
            for (int i = 0; i < n; ++i)
            {
                // The key grows for about one shape in three and never falls, which gives runs of
                // equal keys and so groups of various sizes.
                if (rng.bounded(3) == 0)
                    ++key;
                // Sixty-fourths of a millimetre are exact in single precision, so edges that
                // coincide do so on both sides.
                const float lo = float(rng.bounded(6400)) / 64.0f;
                const float len = float(1 + rng.bounded(3200)) / 64.0f;
                const float across = float(rng.bounded(3200)) / 64.0f;
                PathShape* e = s.axis == 0 ? Entry(plan, lo, across, len, 2.0f, i, key, layer.get())
                                           : Entry(plan, across, lo, 2.0f, len, i, key, layer.get());
                // The model gets the bounds the shape itself reports, and only those along the
                // rotary's axis; the position across plays no part in the slicing.
                const Rect2& b = e->GetBounds();
                const float blo = s.axis == 0 ? b.x : b.y;
                const float bhi = s.axis == 0 ? b.Right() : b.Top();
                line += QStringLiteral(" %1 %2 %3 %4")
                            .arg(double(blo), 0, 'g', 17)
                            .arg(double(bhi), 0, 'g', 17)
                            .arg(key)
                            .arg(i);
            }
            input += line.toLatin1() + '\n';
            QVERIFY(slicer->PlanSlices());
            // Only the numbers of the copies are read: their shapes go with
            // the slicer.
            mine.append({slicer->slices, slicer->Contents()});
        }
        QByteArray output;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(kModel), input, output, error), qPrintable(error));
        const QList<QByteArray> rows = output.trimmed().split('\n');
        qsizetype at = 0;
        int compared = 0;
        for (qsizetype c = 0; c < mine.size(); ++c)
        {
            QVERIFY(at < rows.size());
            const QList<QByteArray> head = rows[at++].split(' ');
            QCOMPARE(head[0], QByteArray("CASE"));
            // Besides the check itself, this keeps the reading in step: the header's count says
            // how many rows belong to the case, and a different count here would run into the next
            // case.
            QCOMPARE(head[1].toInt(), int(mine[c].slices.size()));
            for (qsizetype i = 0; i < mine[c].slices.size(); ++i)
            {
                const QList<QByteArray> f = rows[at++].split(' ');
                const RotaryRunnerSegment& s = mine[c].slices[i];
                const QString where = QStringLiteral("case %1 slice %2").arg(c).arg(i);
                // The lengths leave room for the model's 12 printed digits. The step count below
                // has to match exactly, because it is a whole number.
                QVERIFY2(std::fabs(f[0].toDouble() - s.start) < 1e-7, qPrintable(where));
                QVERIFY2(std::fabs(f[1].toDouble() - s.end) < 1e-7, qPrintable(where));
                QVERIFY2(std::fabs(f[2].toDouble() - s.centre) < 1e-7, qPrintable(where));
                QVERIFY2(f[3].toInt() == s.steps,
                         qPrintable(
                             where +
                             QStringLiteral(": steps %1 / %2").arg(QString::fromLatin1(f[3])).arg(s.steps)));
                QVERIFY2(std::fabs(f[4].toDouble() - s.correction) < 1e-7, qPrintable(where));
                QStringList ids;
                for (qint32 id : mine[c].contents[i])
                    ids.append(QString::number(id));
                // Compares the ids as one text, so the order of the shapes within a slice counts
                // too.
                QCOMPARE(QString::fromLatin1(f.value(5)), ids.join(QLatin1Char(',')));
                ++compared;
            }
        }
        // Guards against a comparison that passes because it hardly ran: 300 cases have to yield
        // more than 300 slices.
        QVERIFY(compared > 300);
    }

    void frameBandsAndHulls()
    {
        // Band count of the frame: a 50 mm cylinder needs 10 bands a turn.
        QCOMPARE(RotaryFrameBandCount(50.0), 10);
        // Three bands serve both of the smallest diameters. Further up, the count grows more
        // slowly than the diameter: four times 50 mm gives 19 bands, not 40.
        QCOMPARE(RotaryFrameBandCount(3.0), 3);
        QCOMPARE(RotaryFrameBandCount(4.0), 3);
        QCOMPARE(RotaryFrameBandCount(200.0), 19);

        QRandomGenerator rng(8086);
        // Runs once for each axis: outlines go in, frame segments come out, and the Python check
        // rebuilds every segment's hull from the outlines alone.
        for (int axis = 0; axis < 2; ++axis)
        {
            auto slicer = Make();
            slicer->settings.axis = axis;
            slicer->settings.splitSize = 2.0f;
            // Set off from the field's centre by 5 mm along X and by -5 mm along Y, so a hull that
            // is not moved to the output centre would be noticed.
            slicer->settings.outputCenter = axis == 0 ? 60.0f : 35.0f;
            slicer->startSteps = 77;
            // Set by hand, because no PlanSlices runs before BuildFrameSegments here.
            slicer->wrapSteps = RotaryWrapSteps(5000.0);
            QList<Shape*> outlines;
            QByteArray input = "AXIS " + QByteArray::number(axis) + '\n';
            for (int i = 0; i < 6; ++i)
            {
                const Point2 centre(float(rng.bounded(8000)) / 100.0f, float(rng.bounded(6000)) / 100.0f);
                PathShape* p = MakePolygon(centre, 1.0f + float(rng.bounded(600)) / 100.0f,
                                           3 + int(rng.bounded(9)), layer.get());
                outlines.append(p);
                input += "PATH";
                // Nine digits are enough for a single-precision number to read back unchanged.
                for (qsizetype v = 0; v < p->VertexCount(); ++v)
                    input += ' ' + QByteArray::number(double(p->Vertex(v).Pos().x), 'g', 9) + ' ' +
                             QByteArray::number(double(p->Vertex(v).Pos().y), 'g', 9);
                input += '\n';
            }
            slicer->BuildFrameSegments(outlines);
            // 50 mm: the band is 157.08 / 10 = 15.708 mm.
            QVERIFY(slicer->frameSegments.size() >= 2);
            const double half = axis == 0 ? 55.0 : 40.0;
            for (const RotaryFrameSegment& s : std::as_const(slicer->frameSegments))
            {
                // The width is 157.0796 / 10, although the split size is 2: the frame's bands
                // follow the cylinder and not the cutting bands.
                QVERIFY(std::fabs(s.end - s.start - 15.70796) < 1e-4);
                // The distance from the output centre to the slice's true centre, both counted
                // from the field's centre. With the output at 60 - 55 = 5, a slice truly at -20
                // has a shift of -25, and its hull has to appear 25 mm further along the axis.
                const double shift =
                    (s.centre + s.correction) - (double(slicer->settings.outputCenter) - half);
                // The band's limits go out in plan coordinates: half the field is added back, and
                // the correction moves the band to where the whole steps really put it.
                input += "SEG " + QByteArray::number(s.start + half + s.correction, 'g', 12) + ' ' +
                         QByteArray::number(s.end + half + s.correction, 'g', 12) + ' ' +
                         QByteArray::number(shift, 'g', 12);
                // The segment's corners follow the three numbers, however many there are. A band
                // that no outline reaches has to come with none.
                for (const Point2& p : s.outline)
                    input += ' ' + QByteArray::number(double(p.x), 'g', 9) + ' ' +
                             QByteArray::number(double(p.y), 'g', 9);
                input += '\n';
            }
            QByteArray output;
            QString error;
            QVERIFY2(RunPython(QString::fromLatin1(kHullOracle), input, output, error), qPrintable(error));
            // The script prints OK only if no hull is more than 0.001 mm off; otherwise it prints
            // up to five differences, which this comparison then shows.
            QCOMPARE(output.trimmed(), QByteArray("OK"));
            // The outlines were made here and never entered in the plan, so the test deletes them
            // itself.
            qDeleteAll(outlines);
        }
    }
};

QTEST_MAIN(TestRotarySlicing)
#include "tst_rotaryslicing.moc"
