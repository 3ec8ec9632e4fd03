// G-code import: units, laser state, power lists per move, what stops a
// line, and this program's own GRBL jobs read back.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/GCodeTranslator.h"
#include "formats/TranslatorRegistry.h"
#include "support/BadInputFixtures.h"
#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<Shape> Import(const QByteArray& text)
{
    // Each import gets a new translator, so no units, position or laser state carry over between
    // rows. The result belongs to the caller and is null when the text cuts nothing.
    GCodeTranslator t;
    return std::unique_ptr<Shape>(t.Import(text.constData(), text.size()));
}

// Each line primitive as "x0,y0-x1,y1", rounded to 0.001 mm.
QStringList Segments(const Shape* shape)
{
    QStringList out;
    const auto* path = dynamic_cast<const PathShape*>(shape);
    // A null shape fails the cast as well and gives an empty list.
    if (!path)
        return out;
    auto point = [](const PathVertex& v)
    { return QString::number(double(v.x), 'f', 3) + QLatin1Char(',') + QString::number(double(v.y), 'f', 3); };
    for (const PathPrim& p : path->prims.list)
        out << point(path->Vertex(p.start)) + QLatin1Char('-') + point(path->Vertex(p.end));
    return out;
}
} // namespace

class TestGCodeTranslator : public QObject
{
    Q_OBJECT

private slots:
    // Imported shapes refer to a layer from these tables, so they must exist before the first
    // import.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void moves_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("segments");
        QTest::newRow("millimetres") << QByteArray("G21\nM3 S1000\nG1 X10 Y0\n")
                                     << QStringList{"0.000,0.000-10.000,0.000"};
        // Until G21 is read a number counts as inches: 10 * 25.4 = 254 mm.
        QTest::newRow("inches until G21") << QByteArray("M3 S1000\nG1 X10 Y0\n")
                                          << QStringList{"0.000,0.000-254.000,0.000"};
        QTest::newRow("laser off") << QByteArray("G21\nM3 S1000\nM5\nG1 X10 Y10\n") << QStringList{};
        QTest::newRow("power 0") << QByteArray("G21\nM3 S0\nG1 X10 Y10\n") << QStringList{};
        // The rapid move draws nothing but sets where the cut starts.
        QTest::newRow("rapid, then a cut") << QByteArray("G21\nG0 X5 Y5\nM3 S500\nG1 X15 Y5\n")
                                           << QStringList{"5.000,5.000-15.000,5.000"};
        // The list divides the move evenly, here four parts of 10 mm. Zero parts are left out and
        // the two equal neighbours join into one segment.
        QTest::newRow("power list: gaps at both ends")
            << QByteArray("G21\nM3\nG1 X40 S0:100:100:0\n") << QStringList{"10.000,0.000-30.000,0.000"};
        // Three parts of 10 mm with a zero in the middle leave two separate cuts.
        QTest::newRow("power list: two runs")
            << QByteArray("G21\nM4\nG1 X30 S5:0:7\n")
            << QStringList{"0.000,0.000-10.000,0.000", "20.000,0.000-30.000,0.000"};
        // Words no command number reaches are ignored like unknown ones.
        QTest::newRow("G and M words beyond 32 bits")
            << HugeWordsGCode()
            << QStringList{"0.000,0.000-10.000,0.000", "10.000,0.000-20.000,0.000",
                           "20.000,0.000-30.000,0.000", "30.000,0.000-40.000,0.000"};
        // A position beyond ten kilometres is no drawing's: that line is
        // ignored, and the next move starts where the head still is.
        QTest::newRow("moves beyond the work range")
            << QByteArray("G21\nM3 S100\nG1 X1e30\nG1 X5 Y1e300\nG1 Y-10000001\nG1 X10\n")
            << QStringList{"0.000,0.000-10.000,0.000"};
        QTest::newRow("lower case is ignored") << QByteArray("G21\nM3 S100\ng1 x10\n") << QStringList{};
        // The arc is skipped and the head stays at the origin, where the next line starts.
        QTest::newRow("an arc moves nothing")
            << QByteArray("G21\nM3 S100\nG2 X10 Y10 I5 J0\nG1 X20 Y0\n") << QStringList{"0.000,0.000-20.000,0.000"};
        QTest::newRow("relative moves") << QByteArray("G21 G91\nM3 S100\nG1 X5\nG1 Y5\n")
                                        << QStringList{"0.000,0.000-5.000,0.000", "5.000,0.000-5.000,5.000"};
        // A bracket ends the line just as a semicolon does, so the Y10 after the note is not read.
        QTest::newRow("a comment ends the line")
            << QByteArray("G21\nM3 S100 ; G1 X99\nG1 X10 (a note) Y10\n") << QStringList{"0.000,0.000-10.000,0.000"};
        // A lone carriage return ends a line too: otherwise the M3 and G1 commands would share
        // one.
        QTest::newRow("CR line ends, leading blanks") << QByteArray("  G21\r\n\r\n\tM3 S100\rG1 X3 Y4\r")
                                                      << QStringList{"0.000,0.000-3.000,4.000"};
        QTest::newRow("two disjoint cuts")
            << QByteArray("G21\nM3 S100\nG1 X10\nG0 X20\nG1 X30\n")
            << QStringList{"0.000,0.000-10.000,0.000", "20.000,0.000-30.000,0.000"};
    }
    void moves()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, segments);
        std::unique_ptr<Shape> shape = Import(text);
        // A job without cuts must give no shape at all, not a path with nothing in it.
        if (segments.isEmpty())
        {
            QVERIFY(!shape);
            return;
        }
        QVERIFY(shape);
        QCOMPARE(shape->GetType(), ShapeType_Path);
        QCOMPARE(shape->layer, GetCutSetting(0));
        QCOMPARE(Segments(shape.get()), segments);
    }

    void disjointCutsAreTwoContours()
    {
        std::unique_ptr<Shape> shape = Import("G21\nM3 S100\nG1 X10\nG0 X20\nG1 X30\n");
        QVERIFY(shape);
        auto* path = static_cast<PathShape*>(shape.get());
        // The rapid move separates the cuts, so each has two vertices of its own and they share
        // none.
        QCOMPARE(path->VertexCount(), 4);
        QVERIFY(path->HasContourBreaks());
    }

    void fanCommandsNeedAFirmwareName_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("cuts");
        QTest::newRow("no header") << QByteArray() << false;
        QTest::newRow("Marlin") << QByteArray("; for Marlin\n; Bounds: X0 Y0\n") << true;
        QTest::newRow("LinuxCNC") << QByteArray(";LinuxCNC\n") << true;
        // The name counts only if it comes before the bounds comment.
        QTest::newRow("named after the bounds") << QByteArray("; Bounds: X0 Y0\n; Marlin\n") << false;
    }
    void fanCommandsNeedAFirmwareName()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, cuts);
        // With a firmware name, M106 switches the laser on and M107 switches it off, so the first
        // move cuts and the second does not. Without one neither command has an effect, and no
        // shape results.
        std::unique_ptr<Shape> shape = Import(header + "G21\nS100\nM106\nG1 X10\nM107\nG1 X20\n");
        QCOMPARE(bool(shape), cuts);
        if (cuts)
            QCOMPARE(Segments(shape.get()), QStringList{"0.000,0.000-10.000,0.000"});
    }

    void registryFindsIt()
    {
        // The name alone selects the translator; no such file has to exist.
        std::unique_ptr<Translator> t(TranslatorRegistry::Create(QStringLiteral("job.gcode"), true));
        QVERIFY(dynamic_cast<GCodeTranslator*>(t.get()));
    }

    // A job of this program, written for GRBL, gives back the planned squares.
    void ownGrblJobReadsBack()
    {
        Project project;
        UseDefaultOptimisation(project.uiPrefs);
        // The project is a local variable, so it is withdrawn as current right after planning,
        // before a failing check could leave the function and destroy it.
        SetCurrentProject(&project);
        std::unique_ptr<CutSetting> cut = MakeLayer(0);
        // The arguments are corner and side: this square spans 0 to 60 and the inner one 10 to 30
        // by 15 to 35.
        std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 60, cut.get()));
        std::unique_ptr<PathShape> inner(MakeSquare(10, 15, 20, cut.get()));
        Protocol_GRBL driver;
        RecordingProgress progress;
        ScriptedPrompter prompter;
        CutBuilder builder;
        builder.progress = &progress;
        builder.prompter = &prompter;
        builder.SetOption(CutBuilder::Optimize | CutBuilder::InnerToOuter, true);
        builder.Build({outer.get(), inner.get()}, Point2(), &driver, XForm::Identity);
        SetCurrentProject(nullptr);
        QVERIFY(!builder.output.isEmpty());
        JobOptions options;
        // Absolute coordinates keep the job's numbers equal to the design's, which the corner list
        // below relies on.
        options.startFrom = StartFrom_AbsoluteCoords;
        QByteArray job;
        QVERIFY(driver.GenerateCuts(builder, options, job, false));

        std::unique_ptr<Shape> shape = Import(job);
        QVERIFY(shape);
        auto* path = static_cast<PathShape*>(shape.get());
        // Two squares of four sides: each side must come back once and in one piece.
        QCOMPARE(path->PrimCount(), 8);
        // Every corner of both squares, each reached by exactly two cuts.
        QMap<QString, int> ends;
        // Counts how often each point ends a segment. Eight cuts have 16 ends, two for each of the
        // eight corners, whatever the order or direction of cutting.
        for (const QString& s : Segments(path))
            for (const QString& p : s.split(QLatin1Char('-')))
                ++ends[p];
        const QStringList corners{"0.000,0.000",   "60.000,0.000",  "60.000,60.000", "0.000,60.000",
                                  "10.000,15.000", "30.000,15.000", "30.000,35.000", "10.000,35.000"};
        // Equal numbers of points, together with the loop below, rule out any end point that is
        // not a corner.
        QCOMPARE(ends.keys().size(), corners.size());
        for (const QString& c : corners)
            QCOMPARE(ends.value(c), 2);
    }
};

QTEST_MAIN(TestGCodeTranslator)
#include "tst_gcodetranslator.moc"
