// The material test grid as a function of its input record: cell places,
// values and layer settings, labels and their decimals, child order,
// mirroring, text and border switches, the sort key and the output size.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "camera/tools/MaterialTest.h"
#include "support/TextTestFonts.h"

#include <QtTest>

#include <cmath>

namespace
{
// Example() stores the addresses of these three settings in the input record, so a Settings object
// has to outlive each build made from that record.
struct Settings
{
    CutSetting material;
    CutSetting text;
    CutSetting border;
};

// Three speeds by two powers: the row step is (30 - 10) / 2 = 10 and the column step (40 - 20) / 1
// = 20. Most tests start here and change a few fields, so a new number here shifts the expected
// values in all of them.
MaterialTestInput Example(const Settings& s)
{
    MaterialTestInput in;
    in.rows = 3;
    in.columns = 2;
    in.cellWidth = 5.0f;
    in.cellHeight = 5.0f;
    in.paramY = 0;
    in.paramX = 1;
    in.yMin = 10.0f;
    in.yMax = 30.0f;
    in.xMin = 20.0f;
    in.xMax = 40.0f;
    in.units.SetUnits(0);
    in.material = &s.material;
    in.text = &s.text;
    in.border = &s.border;
    // Positions here do not follow the parameter numbers: power is parameter 1, yet its "%" stands
    // at position 3.
    in.suffixes = {QStringLiteral("mm/s"), QStringLiteral("mm"), QStringLiteral("KHz"), QStringLiteral("%"),
                   QStringLiteral("ns"), QString()};
    return in;
}

// Copies the pointers into an indexable list in child order, which the tests rely on when they
// pick a shape by position.
QList<Shape*> Children(const MaterialTestGrid& grid)
{
    QList<Shape*> list;
    for (Shape* s : grid.group->Children())
        list.append(s);
    return list;
}

// The border is a rectangle too. It is told apart by its layer index, which comes after the cells
// and the text copy (7 in a 3 x 2 grid), so count has to be the number of cells. The result keeps
// child order, not layer order.
QList<RectShape*> Cells(const MaterialTestGrid& grid, int count)
{
    QList<RectShape*> cells;
    for (Shape* s : Children(grid))
        if (s->GetType() == ShapeType_Rect && s->layer && s->layer->layer->index < count)
            cells.append(static_cast<RectShape*>(s));
    return cells;
}

// Gives null when no rectangle has that layer, so a caller that is not sure of the index has to
// check before using the result.
RectShape* CellOfLayer(const MaterialTestGrid& grid, int index)
{
    for (Shape* s : Children(grid))
        if (s->GetType() == ShapeType_Rect && s->layer && s->layer->layer->index == index)
            return static_cast<RectShape*>(s);
    return nullptr;
}

// Text shapes come before all cells among the children, so a position in this list is also the
// child position.
QStringList Texts(const MaterialTestGrid& grid)
{
    QStringList texts;
    for (Shape* s : Children(grid))
        if (s->GetType() == ShapeType_Text)
            texts.append(static_cast<TextShape*>(s)->Str);
    return texts;
}

const CutSubLayer& Sub(const CutSetting* s)
{
    return s->SubLayersConst().at(0);
}
} // namespace

// Each test builds its own settings and grids, so none depends on another's result. What they
// share is the font registry and default locale set up in initTestCase, which Qt Test runs first.
class TestMaterialTestGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(TextTestFonts::Register(error), qPrintable(error));
        // The generator asks for "Arial", which Debian does not ship.
        KWFont arial = GetFontRegistry().FindSystem(QStringLiteral("DejaVu Sans"));
        // An empty basename means that the font was not found. Stopping here keeps an unusable
        // record from being registered as Arial below.
        QVERIFY(!arial.basename.isEmpty());
        arial.basename = QStringLiteral("arial");
        arial.family = QStringLiteral("Arial");
        GetFontRegistry().Insert(arial);
        // The expected labels are written with a decimal point, so the default locale must not
        // come from the machine that runs the test.
        QLocale::setDefault(QLocale::c());
    }

    void partExample()
    {
        Settings s;
        MaterialTestGrid grid;
        BuildMaterialTestGrid(Example(s), grid);
        QVERIFY(grid.group);

        // Cells: row-major layer indices, before the group's centring.
        const QList<QPointF> places = {{0, 0}, {6.5, 0}, {0, 6.5}, {6.5, 6.5}, {0, 13}, {6.5, 13}};
        const float speeds[3] = {10, 20, 30};
        const float powers[2] = {20, 40};
        // Layer index n stands for row n / 2 and column n % 2. For n = 3 that is row 1, column 1:
        // place (6.5, 6.5), speed 20 and power 40.
        for (int n = 0; n < 6; ++n)
        {
            RectShape* cell = CellOfLayer(grid, n);
            QVERIFY(cell);
            QCOMPARE(cell->transform.dx, float(places[n].x()));
            QCOMPARE(cell->transform.dy, float(places[n].y()));
            // A cell's transform is its centre, so the first cell spans -2.5 to 2.5, and a pitch
            // of 6.5 leaves 1.5 mm between neighbours.
            QCOMPARE(cell->HalfWidth, 2.5f);
            QCOMPARE(cell->HalfHeight, 2.5f);
            // Priority follows the layer index, although the children themselves are sorted by
            // another key.
            QCOMPARE(cell->layer->priority, n);
            QCOMPARE(cell->layer->layer->kind, qint32(LayerRecord::Kind_Color));
            QCOMPARE(Sub(cell->layer).speed, speeds[n / 2]);
            QCOMPARE(Sub(cell->layer).maxPower, powers[n % 2]);
            QCOMPARE(Sub(cell->layer).minPower2, powers[n % 2]);
        }
        // Six cell settings, then one copy each for text and border.
        QCOMPARE(grid.settings.size(), 8);
        QCOMPARE(grid.settings.at(6)->layer->index, 6); // the text copy
        QCOMPARE(grid.settings.at(7)->layer->index, 7); // the border copy
        QCOMPARE(grid.settings.at(7)->priority, 7);

        // Child order: summary, Y title, X title, row labels last to first,
        // column labels last to first, cells by rising power / speed (the tie
        // 20/10 = 40/20 in row-major order), the border.
        const QList<Shape*> children = Children(grid);
        // Texts take children 0 to 7, cells 8 to 13 and the border 14; the fixed positions used
        // below rest on this count.
        QCOMPARE(children.size(), 3 + 3 + 2 + 6 + 1);
        const QStringList texts = Texts(grid);
        QCOMPARE(texts.mid(1, 2), (QStringList{"Speed (mm/s)", "Power (%)"}));
        // Both axes span 20, yet speed shows no decimal and power shows one, so the number of
        // decimals depends on the parameter as well as on the range.
        QCOMPARE(texts.mid(3, 3), (QStringList{"30", "20", "10"}));
        QCOMPARE(texts.mid(6, 2), (QStringList{"40.0", "20.0"}));
        // Unvaried on a gantry without fill: Passes only.
        QCOMPARE(texts.at(0), QStringLiteral("Passes: 1"));
        QList<int> cellOrder;
        for (int i = 8; i < 14; ++i)
            cellOrder.append(children.at(i)->layer->layer->index);
        // The keys, power over speed: cell 4 is 20/30 = 0.67, cell 2 is 1, cell 5 is 1.33, cells 0
        // and 3 are both 2, and cell 1 is 4.
        QCOMPARE(cellOrder, (QList<int>{4, 2, 5, 0, 3, 1}));
        QVERIFY(children.last()->GetType() == ShapeType_Rect);
        QCOMPARE(children.last()->layer, grid.settings.at(7));
        for (int i = 0; i < 8; ++i)
        {
            auto* t = static_cast<TextShape*>(children.at(i));
            QCOMPARE(t->layer, grid.settings.at(6));
            QVERIFY(!t->Weld);
        }
        // Labels: column labels 0.75 W high, right and centre aligned, under
        // the cells; row labels left of them.
        auto* column0 = static_cast<TextShape*>(children.at(7));
        QCOMPARE(column0->H, 3.75f);
        QCOMPARE(column0->Ah, 2);
        QCOMPARE(column0->Av, 1);
        // The lowest cell edge is at -2.5, which puts the label's anchor 1.25 mm below it.
        QCOMPARE(column0->transform.dy, -3.75f);
        auto* row0 = static_cast<TextShape*>(children.at(5));
        QCOMPARE(row0->transform.dx, -3.75f);
        QCOMPARE(row0->transform.m11, 0.75f);

        // Centred on (50, 50), the border 3 mm outside the content.
        const Rect2& b = grid.group->GetBounds();
        // The cells checked above still sit at their own places from (0, 0), so the shift to (50,
        // 50) is not in their transforms. The tolerance absorbs float rounding.
        QVERIFY(std::abs(b.x + b.width / 2 - 50.0f) < 1e-3f);
        QVERIFY(std::abs(b.y + b.height / 2 - 50.0f) < 1e-3f);
        // Label widths depend on the font, so the expected text is made from outputBounds; what is
        // tested is the wording and the single decimal.
        QCOMPARE(grid.outputSizeText,
                 QStringLiteral("Output Size: %1 x %2 mm")
                     .arg(double(grid.outputBounds.width), 0, 'f', 1)
                     .arg(double(grid.outputBounds.height), 0, 'f', 1));
    }

    void labelDecimals_data()
    {
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("units");
        QTest::addColumn<float>("minimum");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<QStringList>("labels");
        // With three rows the middle label is the midpoint. A speed range of 5 gives 102.5 and
        // needs a decimal, while a range of 10 gives 105 and goes without.
        QTest::newRow("speed range 5") << 0 << 0 << 100.0f << 105.0f << QStringList{"100.0", "102.5", "105.0"};
        QTest::newRow("speed range 10") << 0 << 0 << 100.0f << 110.0f << QStringList{"100", "105", "110"};
        QTest::newRow("interval in inches") << 2 << 2 << 0.002f << 0.006f
                                            << QStringList{"0.00200", "0.00400", "0.00600"};
        QTest::newRow("passes") << 3 << 0 << 1.0f << 10.0f << QStringList{"1.0", "5.5", "10.0"};
    }
    void labelDecimals()
    {
        QFETCH(int, param);
        QFETCH(int, units);
        QFETCH(float, minimum);
        QFETCH(float, maximum);
        QFETCH(QStringList, labels);
        Settings s;
        MaterialTestInput in = Example(s);
        in.units.SetUnits(units);
        in.paramY = param;
        in.yMin = minimum;
        in.yMax = maximum;
        MaterialTestGrid grid;
        BuildMaterialTestGrid(in, grid);
        const QStringList texts = Texts(grid);
        // Row labels stand last to first after the three titles.
        QStringList rows = texts.mid(3, 3);
        // Turned round so that row 0 comes first, matching the rising order of the expected
        // labels.
        std::reverse(rows.begin(), rows.end());
        QCOMPARE(rows, labels);
        if (param == 3)
        {
            // Settings 2 and 4 are column 0 of rows 1 and 2. The pass count is whole, so the cell
            // gets 5 while its label still reads 5.5.
            QCOMPARE(Sub(grid.settings.at(2)).numPasses, 5); // 5.5 truncated
            QCOMPARE(Sub(grid.settings.at(4)).numPasses, 10);
        }
    }

    void summaryShowsIntervalWithThreeDecimals()
    {
        Settings s;
        // The fill type is what brings the interval into the summary; the plain example shows only
        // the passes.
        s.material.SubLayers()[0].type = CutType_Fill;
        s.material.SubLayers()[0].interval = 0.1f;
        MaterialTestInput in = Example(s);
        in.units.SetUnits(2);
        in.suffixes[0] = QStringLiteral("in/s");
        in.suffixes[1] = QStringLiteral("in");
        MaterialTestGrid grid;
        BuildMaterialTestGrid(in, grid);
        // The setting holds millimetres: 0.1 / 25.4 = 0.00394, shown as 0.004 with the suffix from
        // position 1.
        QCOMPARE(Texts(grid).at(0), QStringLiteral("Interval: 0.004 in\nPasses: 1"));
    }

    void testValues_data()
    {
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("units");
        QTest::addColumn<float>("value");
        QTest::newRow("frequency 12.5 kHz") << 4 << 0 << 12.5f;
        QTest::newRow("q-pulse 7.9 ns") << 5 << 0 << 7.9f;
        QTest::newRow("600 mm/min") << 0 << 1 << 600.0f;
        QTest::newRow("interval 0.004 in") << 2 << 2 << 0.004f;
    }
    void testValues()
    {
        QFETCH(int, param);
        QFETCH(int, units);
        QFETCH(float, value);
        Units u;
        u.SetUnits(units);
        CutSetting s;
        // A default setting already has one sub-layer, so this adds a second that must stay
        // untouched.
        s.SubLayers().append(CutSubLayer());
        // Taken by value before the call; a reference would follow any change and compare the
        // sub-layer with itself.
        const CutSubLayer second = s.SubLayersConst().at(1);
        MaterialTest::ApplyTestValue(&s, param, value, u);
        const CutSubLayer& sub = Sub(&s);
        // Stored units differ from entered ones: 12.5 kHz becomes 12500, 600 mm/min becomes 600 /
        // 60 = 10 mm/s, and 0.004 in becomes 0.004 x 25.4 = 0.1016 mm. The pulse width loses its
        // fraction, 7.9 to 7.
        switch (param)
        {
        case 4: QCOMPARE(sub.frequency, 12500); break;
        case 5: QCOMPARE(sub.QPulseWidth, 7.0f); break;
        case 0: QCOMPARE(sub.speed, 10.0f); break;
        default: QCOMPARE(sub.interval, 0.1016f); break;
        }
        // Only the first sub-layer takes test values.
        QCOMPARE(s.SubLayersConst().at(1).speed, second.speed);
        QCOMPARE(s.SubLayersConst().at(1).frequency, second.frequency);
    }

    // One row leaves no interval to divide the range by, since rows - 1 is 0, so the value has to
    // be yMin itself.
    void oneRowTakesTheMinimum()
    {
        Settings s;
        MaterialTestInput in = Example(s);
        in.rows = 1;
        MaterialTestGrid grid;
        BuildMaterialTestGrid(in, grid);
        for (RectShape* cell : Cells(grid, 2))
            QCOMPARE(Sub(cell->layer).speed, 10.0f);
        // The loop above would also pass on an empty list, so the count has to be checked too.
        QCOMPARE(Cells(grid, 2).size(), 2);
    }

    void mirroredY()
    {
        Settings s;
        MaterialTestInput in = Example(s);
        MaterialTestGrid plain;
        BuildMaterialTestGrid(in, plain);
        in.mirrorY = -1.0f;
        MaterialTestGrid mirrored;
        BuildMaterialTestGrid(in, mirrored);
        // Rows grow toward -Y; the column labels move above the cells.
        QCOMPARE(CellOfLayer(mirrored, 4)->transform.dy, -13.0f);
        QCOMPARE(CellOfLayer(mirrored, 1)->transform.dx, 6.5f);
        // The cast is unchecked, so only child positions 0 to 7, which hold texts, may be passed.
        auto text = [](const MaterialTestGrid& g, int i) { return static_cast<TextShape*>(Children(g).at(i)); };
        QCOMPARE(text(mirrored, 7)->transform.dy, 3.75f);
        // X title (child 2) and summary (child 0) change sides.
        // (plain cells span y -2.5 to 15.5, mirrored ones -15.5 to 2.5).
        QVERIFY(text(plain, 2)->transform.dy < -2.5f);
        QVERIFY(text(mirrored, 2)->transform.dy > 2.5f);
        QVERIFY(text(plain, 0)->transform.dy > 15.5f);
        QVERIFY(text(mirrored, 0)->transform.dy < -15.5f);
    }

    void borderAndText()
    {
        Settings s;
        MaterialTestInput in = Example(s);
        // The input record points at s, so switching output here reaches the next build without
        // making a new record.
        s.border.doOutput = false;
        MaterialTestGrid without;
        BuildMaterialTestGrid(in, without);
        s.border.doOutput = true;
        MaterialTestGrid with;
        BuildMaterialTestGrid(in, with);
        // A margin of 3 mm on both sides adds 6 to each dimension.
        QCOMPARE(with.outputBounds.width, without.outputBounds.width + 6.0f);
        QCOMPARE(with.outputBounds.height, without.outputBounds.height + 6.0f);
        QCOMPARE(Children(with).size(), Children(without).size() + 1);
        QCOMPARE(without.settings.size(), 8); // the border copy still made

        s.text.doOutput = false;
        in.title = QStringLiteral("ignored");
        MaterialTestGrid bare;
        BuildMaterialTestGrid(in, bare);
        // Six cells and the border remain; titles and labels are left out altogether.
        QCOMPARE(Children(bare).size(), 7);
        QVERIFY(Texts(bare).isEmpty());
        // The text copy keeps its slot even when nothing uses it, so the border's layer index does
        // not move.
        QCOMPARE(bare.settings.at(6)->layer->index, 6);
        QVERIFY(!bare.settings.at(6)->doOutput);

        s.text.doOutput = true;
        in.title = QStringLiteral("  Birch 3 mm  ");
        MaterialTestGrid titled;
        BuildMaterialTestGrid(in, titled);
        // The title is trimmed and takes the first position, where the untitled grids have their
        // summary.
        QCOMPARE(Texts(titled).first(), QStringLiteral("Birch 3 mm"));
    }

    void sortKeys()
    {
        // Equal keys keep row-major order; 0 power over a 0 interval is
        // 0 x infinity and goes last, the rest in order.
        Settings s;
        // Zero power makes the key 0 for the cells with interval 0.1, so only the zero interval of
        // column 0 sets cells apart.
        s.material.SubLayers()[0].maxPower = 0.0f;
        s.material.SubLayers()[0].minPower = 0.0f;
        MaterialTestInput in = Example(s);
        in.paramX = 2;
        in.xMin = 0.0f;
        in.xMax = 0.1f;
        MaterialTestGrid grid;
        BuildMaterialTestGrid(in, grid);
        // NaN compares false with every number, itself included, and would give the sort no valid
        // order. The key therefore has to come out as infinity, as the next check on cell 0
        // demands.
        QVERIFY(std::isnan(0.0f * std::numeric_limits<float>::infinity()));
        QCOMPARE(MaterialTestSortKey(*grid.settings.at(0)), std::numeric_limits<float>::infinity());
        QList<int> order;
        for (RectShape* cell : Cells(grid, 6))
            order.append(cell->layer->layer->index);
        // Odd indices are column 1 with key 0, even ones column 0 with key infinity; within each
        // group the row order stays.
        QCOMPARE(order, (QList<int>{1, 3, 5, 0, 2, 4}));
    }
};

QTEST_MAIN(TestMaterialTestGrid)
#include "tst_materialtestgrid.moc"
