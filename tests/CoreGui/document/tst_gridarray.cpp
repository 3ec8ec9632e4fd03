/*
 * Checks how a GridArray turns its source shapes into a grid of cell transforms and then into
 * cloned copies. The tests follow that path: set counts, spacings and switches, hand over raw
 * source pointers, call ComputeCellTransforms or BuildCopies, then compare cells, bounds or the
 * number of live shapes. Spacing is read from a small box shape through the movement of its
 * centre, which keeps mirrors and rotations out of the numbers. Preferences are shared through one
 * global pointer that is set before each test and removed after it, and the live shape count must
 * then be back at zero.
 */
#include "CoreGui/document/GridArray.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "support/TestSupport.h"

#include <QXmlStreamAttributes>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A box in local coordinates whose bounds follow the world transform.
class BoxShape : public Shape
{
public:
    explicit BoxShape(const Rect2& box = Rect2(0, 0, 10, 4)) : local(box) {}
    ShapeType GetType() const override { return ShapeType_Rect; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback) const override
    {
        // The caller owns the returned copy. It starts from the local box alone, so CopyBaseFrom
        // has to bring over the state held by the Shape base.
        auto* copy = new BoxShape(local);
        copy->CopyBaseFrom(*this);
        // Null means nobody wants to be told. Otherwise the finished copy goes first and its
        // source second, which is the order of the recorded pairs in
        // copyOperationsHandsOnTheCallback.
        if (callback)
            callback->ShapeCloned(copy, this);
        return copy;
    }
    void UpdateBounds() override
    {
        // Derived afresh from the world transform, so a clone that is placed elsewhere reports its
        // own place. A box (0, 0, 10, 4) moved by (1, 1) gives (1, 1, 10, 4).
        bounds = MappedBox(GetWorldTransform(), local);
        controlBounds = bounds;
    }
    // Adds no box and leaves the flags as they are; in this class UpdateBounds is what supplies an
    // extent.
    void AccumulateBounds(const XForm&, Rect2&, bool&, bool, bool) override {}
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}

    Rect2 local;
};

// Where the cell puts the centre of a source box.
Point2 Offset(const XForm& cell, const Point2& centre)
{
    // A mirror or rotation about the centre leaves the centre fixed, so the difference is the pure
    // displacement of the cell. If the cell were mapped at a corner instead, a mirrored cell would
    // show a false shift by the width of the box.
    return cell.Map(centre) - centre;
}

bool Near(float a, float b)
{
    // The tolerance is absolute, so it suits values around 1. Large coordinates have to be scaled
    // down first, as hugeSavedSpacingsGiveFiniteCells does.
    return std::fabs(a - b) < 1e-4f;
}
} // namespace

class TestGridArray : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every test function, and around every data row of it,
    // so a preference changed by one row cannot reach the next.
    void init()
    {
        m_prefs = std::make_unique<AppPrefs>();
        // The global gets a plain pointer; m_prefs stays the owner.
        SetAppPrefs(m_prefs.get());
    }
    void cleanup()
    {
        // The global pointer is cleared before the object is deleted, so that nothing can reach
        // the preferences through a dangling pointer in between.
        SetAppPrefs(nullptr);
        m_prefs.reset();
        // By now the locals of the test are gone, including the grid with the copies it still
        // held. A count above zero means a leaked clone, a negative one a double deletion.
        QCOMPARE(Shape::LiveShapeCount(), 0);
    }

    void defaultsLayOutNothing()
    {
        GridArray grid;
        QCOMPARE(grid.numCols, 1);
        QCOMPARE(grid.numRows, 1);
        QCOMPARE(grid.colSpace, 5.0f);
        QCOMPARE(grid.rowSpace, 5.0f);
        QVERIFY(grid.incVariableText);
        QCOMPARE(grid.incAmount, 1);

        BoxShape box;
        // The grid takes the address of a shape on the stack and does not delete it. A grid that
        // deleted its sources would break every test here.
        grid.sources = {&box};
        // A 1 x 1 grid consists of the source's own cell, so there is nothing to lay out and the
        // result is false. BuildCopies below reports the same.
        QVERIFY(!grid.ComputeCellTransforms());
        QVERIFY(grid.cellTransforms.isEmpty());
        QVERIFY(!grid.BuildCopies(false));
        QVERIFY(grid.copies.isEmpty());

        // No sources: nothing either, whatever the counts.
        GridArray empty;
        // Three columns would be enough for a layout; what is absent here is a shape to measure.
        empty.numCols = 3;
        QVERIFY(!empty.ComputeCellTransforms());
        QVERIFY(empty.cellTransforms.isEmpty());
    }

    void columnSpacing_data()
    {
        QTest::addColumn<bool>("fromCenter");
        QTest::addColumn<float>("second");
        QTest::addColumn<float>("third");
        // Edge to edge, a step is the box width plus the default gap: 10 + 5 = 15, so the third
        // column stands at 30.
        QTest::newRow("between edges") << false << 15.0f << 30.0f;
        // Centre to centre, the width drops out and the step is the gap itself, 5, so these 10
        // wide boxes overlap.
        QTest::newRow("centre to centre") << true << 5.0f << 10.0f;
    }
    void columnSpacing()
    {
        QFETCH(bool, fromCenter);
        QFETCH(float, second);
        QFETCH(float, third);
        BoxShape box(Rect2(0, 0, 10, 4));
        GridArray grid;
        grid.numCols = 3;
        grid.colSpaceFromCenter = fromCenter;
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        // The outer list holds rows and the inner one columns, so an entry is addressed as
        // [row][column].
        QCOMPARE(grid.cellTransforms.size(), 1);
        QCOMPARE(grid.cellTransforms[0].size(), 3);
        // The first cell is where the source already stands. It has to stay the identity, because
        // BuildCopies makes no clone for it.
        QVERIFY(grid.cellTransforms[0][0].IsIdentity());
        const Point2 centre(5, 2);
        QCOMPARE(Offset(grid.cellTransforms[0][1], centre), Point2(second, 0));
        QCOMPARE(Offset(grid.cellTransforms[0][2], centre), Point2(third, 0));
    }

    void rowSpacingAndShifts()
    {
        // 2 x 2 of a 4 x 10 box, rowSpace 2 between edges: row step 12.
        BoxShape box(Rect2(0, 0, 4, 10));
        GridArray grid;
        grid.numCols = 2;
        grid.numRows = 2;
        grid.colSpace = 1;
        grid.rowSpace = 2;
        grid.colShiftByHalf = true;
        // Set by hand here, while colShift is left to be derived from the switch above. Both kinds
        // of shift then show up in one layout.
        grid.rowShift = 0.5f;
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        // Half the row step, stored so that a save writes it.
        QCOMPARE(grid.colShift, 6.0f);
        const Point2 centre(2, 5);
        // Odd columns move up by colShift, odd rows right by rowShift.
        QCOMPARE(Offset(grid.cellTransforms[0][1], centre), Point2(5, 6));
        QCOMPARE(Offset(grid.cellTransforms[1][0], centre), Point2(0.5f, 12));
        // Both shifts add up in the odd row and odd column: 5 + 0.5 = 5.5 and 12 + 6 = 18.
        QCOMPARE(Offset(grid.cellTransforms[1][1], centre), Point2(5.5f, 18));

        // Switching this on replaces the 0.5 set by hand with the derived value at the next
        // layout.
        grid.rowShiftByHalf = true;
        QVERIFY(grid.ComputeCellTransforms());
        QCOMPARE(grid.rowShift, 2.5f); // half the column step 1 + 4
    }

    void alternateMirrors()
    {
        BoxShape box(Rect2(0, 0, 2, 2));
        GridArray grid;
        grid.numCols = 4;
        grid.numRows = 2;
        grid.colXMirror = true;
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        const Point2 centre(1, 1);
        for (int c = 0; c < 4; ++c)
        {
            const XForm& cell = grid.cellTransforms[0][c];
            // Indices count from 0, so columns 1 and 3 are the mirrored ones. An X mirror flips
            // the sign of m11 and leaves m22 alone.
            QCOMPARE(cell.m11, (c % 2) ? -1.0f : 1.0f);
            QCOMPARE(cell.m22, 1.0f);
            // Mirrored about the centre: the centre lands on its cell.
            QCOMPARE(Offset(cell, centre), Point2(c * 7.0f, 0));
        }

        grid.rowXMirror = true;
        grid.colYMirror = true;
        QVERIFY(grid.ComputeCellTransforms());
        QCOMPARE(grid.cellTransforms[1][0].m11, -1.0f); // odd row only
        // Row 1 and column 1 both mirror in X, and -1 times -1 gives 1. The mirrors multiply; they
        // do not override each other.
        QCOMPARE(grid.cellTransforms[1][1].m11, 1.0f);  // the two signs cancel
        QCOMPARE(grid.cellTransforms[1][1].m22, -1.0f); // odd column in Y
        QCOMPARE(grid.cellTransforms[1][0].m22, 1.0f);
    }

    void reverseDirections()
    {
        BoxShape box(Rect2(0, 0, 10, 4));
        GridArray grid;
        grid.numCols = 3;
        grid.numRows = 2;
        grid.colReverseDir = true;
        grid.rowReverseDir = true;
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        const Point2 centre(5, 2);
        // Column step 10 + 5 = 15, twice, towards negative X.
        QCOMPARE(Offset(grid.cellTransforms[0][2], centre), Point2(-30, 0));
        // Row step 4 + 5 = 9, towards negative Y.
        QCOMPARE(Offset(grid.cellTransforms[1][0], centre), Point2(0, -9));

        // The device's X mirror turns on: the reversal is reconciled and the
        // copies stay where they were in model coordinates.
        m_prefs->DeviceMirrorX = true;
        QVERIFY(grid.ComputeCellTransforms());
        // The reversal is stored relative to the device view. As the view flips, the flag flips
        // with it, and appliedMirrorX remembers the view it was reconciled with, so the next
        // layout does not flip it again.
        QVERIFY(!grid.colReverseDir);
        QVERIFY(grid.appliedMirrorX);
        // Each axis is reconciled on its own: the Y mirror did not change, so the row flag stays
        // set.
        QVERIFY(grid.rowReverseDir);
        QVERIFY(!grid.appliedMirrorY);
        QCOMPARE(Offset(grid.cellTransforms[0][2], centre), Point2(-30, 0));
        QCOMPARE(Offset(grid.cellTransforms[1][0], centre), Point2(0, -9));

        // Not reversed under a mirrored device: columns run towards negative
        // X; once reconciled, laying out again changes nothing.
        QVERIFY(grid.ComputeCellTransforms());
        QVERIFY(!grid.colReverseDir);
        QCOMPARE(Offset(grid.cellTransforms[0][1], centre), Point2(-15, 0));

        // Without preferences the view counts as not mirrored.
        SetAppPrefs(nullptr);
        // The remembered mirror is on and the view now counts as unmirrored, so the flag flips
        // back to true. The columns still run towards negative X.
        QVERIFY(grid.ComputeCellTransforms());
        QVERIFY(grid.colReverseDir);
        QVERIFY(!grid.appliedMirrorX);
        QCOMPARE(Offset(grid.cellTransforms[0][1], centre), Point2(-15, 0));
    }

    void randomRotationIsRepeatable()
    {
        BoxShape box(Rect2(0, 0, 4, 2));
        GridArray grid;
        grid.numCols = 4;
        grid.numRows = 3;
        grid.randomRotation = true;
        grid.randomSeed = 17;
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        // Kept as a copy, since the next layouts overwrite cellTransforms.
        const QList<QList<XForm>> first = grid.cellTransforms;

        const Point2 centre(2, 1);
        bool anyRotated = false;
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 4; ++c)
            {
                // For a plain rotation m11 is the cosine and m12 the sine up to sign, so their
                // squares add up to 1; a scale would change the sum.
                const XForm& cell = first[r][c];
                // A rotation about the centre: no scaling, centre on its cell.
                QVERIFY(Near(cell.m11 * cell.m11 + cell.m12 * cell.m12, 1.0f));
                const Point2 off = Offset(cell, centre);
                // Steps are 4 + 5 = 9 across and 2 + 5 = 7 up. They come from the unrotated box,
                // so the angle of a cell does not disturb its place.
                QVERIFY(Near(off.x, c * 9.0f));
                QVERIFY(Near(off.y, r * 7.0f));
                // The first cell is left out because it must not turn at all. The others may by
                // chance turn very little, so one clear rotation among them is enough.
                if (r + c > 0 && !Near(cell.m11, 1.0f))
                    anyRotated = true;
            }
        }
        QVERIFY(anyRotated);
        QVERIFY(first[0][0].IsIdentity());

        QVERIFY(grid.ComputeCellTransforms());
        // Exact equality: the same seed has to give the same angles again, not just similar ones.
        QCOMPARE(grid.cellTransforms, first);

        // Fewer columns: the remaining cells keep their rotations.
        grid.numCols = 2;
        QVERIFY(grid.ComputeCellTransforms());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                QCOMPARE(grid.cellTransforms[r][c], first[r][c]);

        grid.numCols = 4;
        grid.randomSeed = 18;
        QVERIFY(grid.ComputeCellTransforms());
        // A different seed has to reach the angles. One cell is compared as a sample.
        QVERIFY(grid.cellTransforms[0][1] != first[0][1]);
    }

    void buildCopiesPlacesClones()
    {
        BoxShape a(Rect2(0, 0, 10, 4));
        a.SetTransform(XForm(1, 0, 0, 1, 1, 1)); // world box (1, 1, 10, 4)
        GridArray grid;
        grid.numCols = 3;
        grid.sources = {&a};
        QVERIFY(grid.BuildCopies(false));
        // Three cells less the first, which the source itself fills, leaves two clones.
        QCOMPARE(grid.copies.size(), 2);
        // The source on the stack counts as well: 1 + 2.
        QCOMPARE(Shape::LiveShapeCount(), 3);
        for (int i = 0; i < 2; ++i)
        {
            Shape* copy = grid.copies[i];
            // Copy i belongs to cell i + 1, as the list starts after the source's cell. The cell
            // is combined with the source's own transform and does not replace it.
            QCOMPARE(copy->transform, a.transform * grid.cellTransforms[0][i + 1]);
            // The step is 10 + 5 = 15, so the boxes start at x = 16 and x = 31.
            QCOMPARE(copy->GetBounds(), Rect2(1 + 15.0f * float(i + 1), 1, 10, 4));
        }

        // A new build replaces the copies still held.
        QVERIFY(grid.BuildCopies(false));
        // Still 3 and not 5: the two earlier clones were deleted when the new ones were made.
        QCOMPARE(Shape::LiveShapeCount(), 3);

        // Taken copies belong to the caller.
        QList<Shape*> taken = grid.TakeCopies();
        QVERIFY(grid.copies.isEmpty());
        QCOMPARE(taken.size(), 2);
        // The grid has let go of these, so without this line they would stay alive and cleanup
        // would fail.
        qDeleteAll(taken);
        QCOMPARE(Shape::LiveShapeCount(), 1);

        // A failed layout leaves held copies alone.
        QVERIFY(grid.BuildCopies(false));
        // Back to 1 x 1, for which a layout returns false. A caller must therefore look at the
        // result before taking the copies as current.
        grid.numCols = 1;
        QVERIFY(!grid.BuildCopies(false));
        QCOMPARE(grid.copies.size(), 2);
        grid.ClearCopies();
        QCOMPARE(Shape::LiveShapeCount(), 1);
    }

    void selectedOnlyUsesAllSourcesForPlacement()
    {
        BoxShape a(Rect2(0, 0, 4, 4));
        BoxShape b(Rect2(6, 0, 4, 4)); // together 10 wide
        // Only b is to be cloned when BuildCopies is called with true; a still counts for the size
        // of a step.
        b.SetFlag(Shape::Selected);
        GridArray grid;
        grid.numCols = 2;
        grid.numRows = 2;
        grid.colSpace = 0;
        grid.rowSpace = 0;
        grid.sources = {&a, &b};
        QVERIFY(grid.BuildCopies(true));
        QCOMPARE(grid.copies.size(), 3);
        // Both sources together measure 10 x 4, so with no gaps the steps are 10 and 4. Copies of
        // b, which starts at x = 6, land at x = 16 in the next column and y = 4 in the next row,
        // listed row by row. Measuring b alone would give x = 10.
        const QList<Rect2> expected = {Rect2(16, 0, 4, 4), Rect2(6, 4, 4, 4), Rect2(16, 4, 4, 4)};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(grid.copies[i]->GetBounds(), expected[i]);

        QVERIFY(grid.BuildCopies(false));
        // Three new cells times two sources.
        QCOMPARE(grid.copies.size(), 6);
    }

    void copyOperationsHandsOnTheCallback()
    {
        BoxShape a;
        CloneRecorder callback;
        GridArray grid;
        grid.numCols = 3;
        grid.sources = {&a};
        grid.cloneCallback = &callback;
        QVERIFY(grid.BuildCopies(false));
        // A callback alone is not enough; copyOperations has to be on before it is handed to
        // Clone.
        QVERIFY(callback.pairs.isEmpty());

        grid.copyOperations = true;
        QVERIFY(grid.BuildCopies(false));
        QCOMPARE(callback.pairs.size(), 2);
        // The order of the calls matches the order of the copies, the clone first and its source
        // second.
        QCOMPARE(callback.pairs[0].first, grid.copies[0]);
        QCOMPARE(callback.pairs[1].second, &a);
    }

    void copiesBelongToOneRecord()
    {
        BoxShape a;
        GridArray grid;
        grid.numCols = 2;
        grid.numRows = 2;
        grid.copyOperations = true;
        grid.randomSeed = 9;
        grid.sources = {&a};
        QVERIFY(grid.BuildCopies(false));

        GridArray assigned;
        assigned = grid;
        QCOMPARE(assigned.numRows, 2);
        QVERIFY(assigned.copyOperations);
        QCOMPARE(assigned.sources, grid.sources);
        QCOMPARE(assigned.cellTransforms, grid.cellTransforms);
        // Settings, sources and cells are copied, the clones are not. Had both records held the
        // same pointers, both would delete them.
        QVERIFY(assigned.copies.isEmpty());

        const GridArray layout = grid.CopyLayout();
        QCOMPARE(layout.numCols, 2);
        QCOMPARE(layout.randomSeed, 9);
        // The layout keeps counts and seed, but drops what ties a record to certain shapes, and
        // copyOperations too.
        QVERIFY(!layout.copyOperations);
        QVERIFY(layout.sources.isEmpty());
        QVERIFY(layout.cellTransforms.isEmpty());
        QVERIFY(layout.copies.isEmpty());

        // Assigning over a record that holds copies deletes them once.
        assigned.BuildCopies(false);
        // The source, three clones held by grid and three held by assigned: 7 in all.
        QCOMPARE(Shape::LiveShapeCount(), 1 + 3 + 3);
        assigned = layout;
        // Only the clones of assigned are gone; those of grid are untouched.
        QCOMPARE(Shape::LiveShapeCount(), 1 + 3);
        // The destructor deletes what the record still holds (checked in cleanup).
    }

    void readAttributes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count") << "numCols"
                               << "12"
                               << "12";
        // This still fits into 32 bits, so it is read as a number and then limited to 1000. A
        // value beyond 32 bits fails to parse and gives 0 instead, as the incAmount row shows.
        QTest::newRow("huge count is clamped") << "numCols"
                                               << "2000000000"
                                               << "1000";
        QTest::newRow("huge rows are clamped") << "numRows"
                                               << "1001"
                                               << "1000";
        QTest::newRow("negative count") << "numRows"
                                        << "-5"
                                        << "0";
        // The default count is 1, so the 0 shows that unreadable text overwrites the value and
        // does not leave it alone.
        QTest::newRow("not a number") << "numCols"
                                      << "abc"
                                      << "0";
        QTest::newRow("beyond 32 bits") << "incAmount"
                                        << "99999999999"
                                        << "0";
        // Unlike the counts, the increment and the seed may be negative.
        QTest::newRow("negative amount") << "incAmount"
                                         << "-3"
                                         << "-3";
        QTest::newRow("seed") << "randomSeed"
                              << "-7"
                              << "-7";
        QTest::newRow("float") << "colSpace"
                               << "2.5"
                               << "2.5";
        QTest::newRow("bad float") << "rowShift"
                                   << "x1"
                                   << "0";
        QTest::newRow("nan float") << "colShift"
                                   << "nan"
                                   << "0";
        // Infinity counts as unreadable and becomes 0; it is not held to the limit as a huge
        // finite value is.
        QTest::newRow("infinite float") << "colSpace"
                                        << "-inf"
                                        << "0";
        // Finite, but beyond any work area: held to +-1e6 mm.
        QTest::newRow("huge spacing") << "colSpace"
                                      << "3.4e38"
                                      << "1e+06";
        QTest::newRow("huge negative shift") << "rowShift"
                                             << "-3.4e38"
                                             << "-1e+06";
        QTest::newRow("largest spacing") << "colSpace"
                                         << "1000000"
                                         << "1e+06";
        QTest::newRow("bool non-zero") << "colXMirror"
                                       << "7"
                                       << "1";
        QTest::newRow("bool zero") << "incVariableText"
                                   << "0"
                                   << "0";
        // Booleans are read as numbers, so the word itself counts as false.
        QTest::newRow("bool text") << "randomRotation"
                                   << "true"
                                   << "0";
    }
    void readAttributes()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        GridArray grid;
        // These start away from 0, so that a 0 afterwards must come from the reading.
        grid.colShift = 3.0f;
        grid.rowShift = 3.0f;
        grid.randomRotation = true;
        QXmlStreamAttributes attributes;
        attributes.append(key, text);
        grid.ReadAttributes(attributes);

        // Everything is compared as text, so rows of different types share one column. A key that
        // is not in this map gives an empty string and fails the row.
        const QMap<QString, QString> values = {
            {"numCols", QString::number(grid.numCols)},
            {"numRows", QString::number(grid.numRows)},
            {"incAmount", QString::number(grid.incAmount)},
            {"randomSeed", QString::number(grid.randomSeed)},
            {"colSpace", QString::number(grid.colSpace)},
            {"rowShift", QString::number(grid.rowShift)},
            {"colShift", QString::number(grid.colShift)},
            {"colXMirror", QString::number(int(grid.colXMirror))},
            {"incVariableText", QString::number(int(grid.incVariableText))},
            {"randomRotation", QString::number(int(grid.randomRotation))},
        };
        QCOMPARE(values.value(key), expected);
    }

    void hugeSavedSpacingsGiveFiniteCells()
    {
        BoxShape box(Rect2(0, 0, 10, 4));
        GridArray grid;
        QXmlStreamAttributes attributes;
        attributes.append("numCols", "1000");
        attributes.append("numRows", "2");
        // Without a limit, 999 steps of this size would overflow a float to infinity.
        for (const char* key : {"colSpace", "rowSpace", "colShift"})
            attributes.append(key, "3.4e38");
        attributes.append("rowShift", "-3.4e38");
        grid.ReadAttributes(attributes);
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        const Point2 far = Offset(grid.cellTransforms[1][999], Point2(5, 2));
        QVERIFY2(std::isfinite(far.x) && std::isfinite(far.y),
                 qPrintable(QStringLiteral("%1, %2").arg(far.x).arg(far.y)));
        // 999 column steps of 1e6 + 10 mm, less the odd row's shift of 1e6.
        QVERIFY(Near(far.x / 1e9f, (999.0f * 1000010.0f - 1e6f) / 1e9f));
    }

    void readAttributesLeavesAbsentKeys()
    {
        GridArray grid;
        grid.numCols = 4;
        grid.rowSpace = 8.0f;
        grid.colReverseDir = true;
        QXmlStreamAttributes attributes;
        attributes.append("numRows", "3");
        attributes.append("rowShiftByHalf", "1");
        grid.ReadAttributes(attributes);
        // A key that is not in the attributes leaves the field at its current value, whether that
        // was set before or is the default.
        QCOMPARE(grid.numCols, 4);
        QCOMPARE(grid.numRows, 3);
        QCOMPARE(grid.rowSpace, 8.0f);
        QVERIFY(grid.colReverseDir);
        QVERIFY(grid.rowShiftByHalf);
        QVERIFY(grid.incVariableText);
    }

    void hugeCountsAreClampedWhenLaidOut()
    {
        BoxShape box(Rect2(0, 0, 1, 1));
        GridArray grid;
        // Set directly and not through ReadAttributes, so the limit has to be applied by the
        // layout as well.
        grid.numCols = 50000;
        grid.numRows = 2;
        grid.sources = {&box};
        QVERIFY(grid.ComputeCellTransforms());
        // The limited count is written back to the field, so the record and its cells agree.
        QCOMPARE(grid.numCols, GridArray::MaxCount);
        QCOMPARE(grid.cellTransforms.size(), 2);
        QCOMPARE(grid.cellTransforms[1].size(), qsizetype(GridArray::MaxCount));

        // A zero count next to a real one lays out no cells.
        grid.numRows = 0;
        // Unlike a 1 x 1 grid, a zero count is a valid layout with nothing in it: the result is
        // true and the lists are empty. A caller cannot infer copies from success.
        QVERIFY(grid.ComputeCellTransforms());
        QVERIFY(grid.cellTransforms.isEmpty());
        QVERIFY(grid.BuildCopies(false));
        QVERIFY(grid.copies.isEmpty());
    }

    void hugeIncrementWraps()
    {
        // The advance per copy must not overflow (the sanitizer would stop).
        BoxShape box;
        GridArray grid;
        grid.numCols = 3;
        // The second copy would advance by 2 x 2000000000 = 4000000000, beyond the 32-bit limit of
        // 2147483647.
        grid.incAmount = 2000000000;
        grid.sources = {&box};
        QVERIFY(grid.BuildCopies(false));
        QCOMPARE(grid.copies.size(), 2);
    }

private:
    std::unique_ptr<AppPrefs> m_prefs;
};

// Runs the class with a QCoreApplication, so the tests need no display. The moc include has to
// follow, since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGridArray)
#include "tst_gridarray.moc"
