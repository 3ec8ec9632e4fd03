/*
 * Encodes small job plans into Ruida command streams and checks them, mostly by running the bytes
 * back through a stream reader. A test builds a JobPlan from layers and paths, Encode hands its
 * builder to GenerateCuts, and the reader turns the result into moves, cuts and commands in
 * micrometres. The reader's number must match the driver's model, since the form of the stream
 * depends on it. Cut ends are compared with points worked out from the plan; powers, delays, Z
 * moves and previews are compared with literal values.
 */
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Ruida.h"

#include "support/DspPlanFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/RuidaStreamReader.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace
{
using Reader = RuidaStreamReader;

// With the default origin of 0 the expected points equal the plan's own. For another origin
// ExpectedCutEnds must be given the same one, because the stream is relative to it.
JobOptions Options(StartFromMode mode = StartFrom_AbsoluteCoords, Point2 origin = Point2())
{
    JobOptions o;
    o.startFrom = mode;
    o.originX = origin.x;
    o.originY = origin.y;
    return o;
}

// A refused job gives an empty array and not a partial stream. With forFile the bytes come out
// scrambled for a machine file; without it they are plain, which is the form the reader takes.
QByteArray Encode(Protocol_Ruida& ruida, JobPlan& plan, const JobOptions& options = Options(),
                  bool forFile = false)
{
    QByteArray out;
    if (!ruida.GenerateCuts(plan.builder, options, out, forFile))
        return QByteArray();
    return out;
}

QByteArray V35(qint32 v)
{
    return fake_ruida::Value35(v);
}

// The plan's cut points in micrometres relative to the origin, as the
// controller should reach them: each primitive's end, over the passes.
QList<Reader::Point> ExpectedCutEnds(const JobPlan& plan, const Point2& origin)
{
    QList<Reader::Point> ends;
    for (Shape* shape : plan.builder.output)
    {
        auto* path = static_cast<PathShape*>(shape);
        // Passes repeat the whole path, not its single primitives: a triangle with two passes
        // gives its three ends and then the same three again.
        for (int pass = 0; pass < path->layer->SubLayersConst().first().numPasses; ++pass)
            for (qsizetype k = 0; k < path->PrimCount(); ++k)
            {
                // Point and origin are rounded to micrometres apart and then subtracted: 60 mm
                // with an origin of 3.25 mm gives 60000 - 3250 = 56750. Rounding the difference
                // instead could be off by one.
                const Point2 p = path->Vertex(path->Prim(k).end).Pos();
                ends.append({std::llround(double(p.x) * 1000.0) - std::llround(double(origin.x) * 1000.0),
                             std::llround(double(p.y) * 1000.0) - std::llround(double(origin.y) * 1000.0)});
            }
    }
    return ends;
}

QList<Reader::Point> CutEnds(const Reader& reader)
{
    QList<Reader::Point> ends;
    for (const Reader::Segment& s : reader.cuts)
        ends.append(s.to);
    return ends;
}

QString Problems(const Reader& reader)
{
    return reader.problems.join(QStringLiteral("; "));
}

// Checks the trailer of a full-header stream against its own bytes: the
// travel total and the file checksum.
void CheckTrailer(const QByteArray& s, const Reader& reader, bool checksum, qint64 travelMm)
{
    // The arguments begin with the bytes 06 20, so the two five-byte totals sit at offsets 2 and
    // 7. Both hold the same number.
    const QList<Reader::Command> travel = reader.Find(QByteArray::fromHex("da010620"));
    // A failed QCOMPARE returns from this helper alone; the calling test records the failure and
    // goes on.
    QCOMPARE(travel.size(), 1);
    QCOMPARE(Reader::Value35(travel.first().args, 2), travelMm);
    QCOMPARE(Reader::Value35(travel.first().args, 7), travelMm);
    const QList<Reader::Command> sums = reader.Find(QByteArray::fromHex("e505"));
    QCOMPARE(sums.size(), checksum ? 1 : 0);
    if (checksum)
    {
        // The sum runs over the bytes before the checksum command, leaves the command itself out,
        // and adds 0xD7 for the end byte that closes the stream.
        quint32 sum = 0;
        for (qsizetype i = 0; i < sums.first().offset; ++i)
            sum += quint8(s[i]);
        QCOMPARE(quint32(Reader::Value35(sums.first().args, 0)), sum + 0xD7);
    }
}
} // namespace

// Readers are made by number while the driver is often set by name: 5 goes with
// RuidaModel_RDC644XG, 7 with RuidaModel_644XG_LY_1G and 17 with RuidaModel_KT332N. Tests that
// read a stream without setting a model use 5.
class TestRuidaJob : public QObject
{
    Q_OBJECT

private slots:
    void emptyPlanStream();
    void emptyPlanTrailerByModel_data();
    void emptyPlanTrailerByModel();
    void readerReachesThePlansVertices_data();
    void readerReachesThePlansVertices();
    void displacementForms_data();
    void displacementForms();
    void powerEncoding();
    void sectionsAreSharedUntilTheSettingOrAngleChanges();
    void jobDelaysSplitIntoDwells();
    void zReturnsToStart();
    void kt332nForms();
    void overcutWalksRoundThePath();
    void nonPathShapesAreSkipped();
    void machineFileRoundTrip();
    void plannedJobThroughTheCutBuilder();
    void previewBlocks();
};

// A job without shapes still has a preamble and a trailer, so both ends of the stream can be
// compared byte for byte, with the travel totals at zero.
void TestRuidaJob::emptyPlanStream()
{
    Protocol_Ruida ruida;
    ruida.model = RuidaModel_RDC644XG;
    JobPlan plan;
    const QByteArray s = Encode(ruida, plan, Options(StartFrom_CurrentPosition));
    const QByteArray start = QByteArray::fromHex("d812f0f10200d800e706") + QByteArray(10, '\0') +
                             QByteArray::fromHex("e73800e703");
    QVERIFY2(s.startsWith(start), s.left(40).toHex().constData());
    QByteArray tail =
        QByteArray::fromHex("ebe700da010620") + QByteArray(10, '\0') + QByteArray::fromHex("e505");
    quint32 sum = 0;
    // Six more bytes follow the fixed tail: five of checksum and the closing D7.
    const qsizetype at = s.size() - tail.size() - 6;
    // Stops two bytes before the end of the fixed tail, so that E5 05 stays out of the sum.
    for (qsizetype i = 0; i < at + tail.size() - 2; ++i)
        sum += quint8(s[i]);
    tail += V35(qint32(sum + 0xD7)) + QByteArray::fromHex("d7");
    QCOMPARE(s.mid(at).toHex(), tail.toHex());
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QVERIFY(reader.cuts.isEmpty() && reader.moves.isEmpty());
}

// Models 0 to 2 end without EB, travel totals and checksum. From 3 on the EB and the totals are
// there, and so is the checksum, except on models 4 and 11.
void TestRuidaJob::emptyPlanTrailerByModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("travel");
    QTest::addColumn<bool>("checksum");
    for (int model = 0; model < 20; ++model)
    {
        const bool full = model >= 3;
        const bool sum = model == 3 || (model >= 5 && model != 11);
        QTest::addRow("model %d", model) << model << full << sum;
    }
}

void TestRuidaJob::emptyPlanTrailerByModel()
{
    QFETCH(int, model);
    QFETCH(bool, travel);
    QFETCH(bool, checksum);
    Protocol_Ruida ruida;
    ruida.model = model;
    JobPlan plan;
    const QByteArray s = Encode(ruida, plan);
    Reader reader(model);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QCOMPARE(reader.Find(QByteArray::fromHex("da010620")).size(), travel ? 1 : 0);
    QCOMPARE(reader.Find(QByteArray::fromHex("e505")).size(), checksum ? 1 : 0);
    QCOMPARE(reader.Find(QByteArray::fromHex("eb")).size(), travel ? 1 : 0);
    QVERIFY(s.endsWith('\xD7'));
    QCOMPARE(s.left(2), QByteArray::fromHex("d810"));
}

void TestRuidaJob::readerReachesThePlansVertices_data()
{
    QTest::addColumn<int>("model");
    for (int model : {0, 1, 2, 3, 4, 5, 7, 11, 14, 17, 19})
        QTest::addRow("model %d", model) << model;
}

void TestRuidaJob::readerReachesThePlansVertices()
{
    QFETCH(int, model);
    Protocol_Ruida ruida;
    ruida.model = model;
    JobPlan plan;
    CutSetting* cut = plan.Layer(0);
    // Two passes double this layer's cuts, so the expected list has 4 + 2 * 3 + 2 = 12 ends.
    CutSetting* mark = plan.Layer(1, CutType_Line, [](CutSubLayer& s) { s.numPasses = 2; });
    // A square, a triangle with short edges, an open line far away and a
    // negative corner.
    plan.Path({{10, 10}, {60, 10}, {60, 40}, {10, 40}}, true, cut);
    plan.Path({{70, 20}, {72.5f, 21.25f}, {71, 23.003f}}, true, mark);
    plan.Path({{-5.5f, -2.25f}, {250, 180.125f}, {250.004f, 180.125f}}, false, cut);
    // The negative y checks the sign of the shift: the first point (10, 10) must come out as
    // (6750, 11500).
    const Point2 origin(3.25f, -1.5f);
    const QByteArray s = Encode(ruida, plan, Options(StartFrom_CurrentPosition, origin));
    Reader reader(model);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QCOMPARE(CutEnds(reader), ExpectedCutEnds(plan, origin));
    // Every cut starts where the head was sent.
    const QList<Reader::Point> expected = ExpectedCutEnds(plan, origin);
    QCOMPARE(reader.cuts.first().from, (Reader::Point{10000 - 3250, 10000 + 1500}));
    if (model >= 3)
    {
        // The total counts cuts but no moves, and sums dx and dy apart instead of the length along
        // the cut.
        qint64 x = 0;
        qint64 y = 0;
        for (const Reader::Segment& c : reader.cuts)
        {
            x += std::llabs(c.to.x - c.from.x);
            y += std::llabs(c.to.y - c.from.y);
        }
        // Each axis is cut down to whole millimetres before the two are added: 1900 and 1900
        // micrometres give 1 + 1 = 2, while dividing their sum would give 3.
        CheckTrailer(s, reader, model == 3 || (model >= 5 && model != 11), x / 1000 + y / 1000);
        // The layer table gives each layer its speed.
        const QList<Reader::Command> speeds = reader.Find(QByteArray::fromHex("c904"));
        QCOMPARE(speeds.size(), 2);
        QCOMPARE(Reader::Value35(speeds[0].args, 1), qint64(100000));
    }
    else if (model <= 2)
    {
        QVERIFY(reader.Find(QByteArray::fromHex("da010620")).isEmpty());
    }
}

// The limit is 8000 micrometres: a step of 7999 is still sent as relative, 8000 and -8000 as
// absolute points. A8 and 88 are the absolute cut and move. Among the relative ones A9 and 89
// carry both axes, AA and 8A x alone, AB and 8B y alone.
void TestRuidaJob::displacementForms_data()
{
    QTest::addColumn<float>("dx");
    QTest::addColumn<float>("dy");
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QByteArray>("move");
    // The second path starts (dx, dy) from where the first ended, then
    // cuts (dx, dy) further.
    QTest::newRow("8000 in x") << 8.0f << 0.0f << QByteArray::fromHex("a8") << QByteArray::fromHex("88");
    QTest::newRow("7999 in x") << 7.999f << 0.0f << QByteArray::fromHex("aa") << QByteArray::fromHex("8a");
    QTest::newRow("-8000 in y") << 0.0f << -8.0f << QByteArray::fromHex("a8") << QByteArray::fromHex("88");
    QTest::newRow("7999 in y") << 0.0f << 7.999f << QByteArray::fromHex("ab") << QByteArray::fromHex("8b");
    QTest::newRow("both short") << -3.0f << 2.5f << QByteArray::fromHex("a9") << QByteArray::fromHex("89");
}

void TestRuidaJob::displacementForms()
{
    QFETCH(float, dx);
    QFETCH(float, dy);
    QFETCH(QByteArray, cut);
    QFETCH(QByteArray, move);
    Protocol_Ruida ruida;
    JobPlan plan;
    CutSetting* layer = plan.Layer(0);
    // One path of two lines that do not meet: the move between them is
    // (dx, dy), and so is the second cut.
    const Point2 a(100, 100);
    const Point2 b = a + Point2(1, 1);
    const Point2 c = b + Point2(dx, dy);
    PathShape* path = plan.Path({a, b, c, c + Point2(dx, dy)}, false, layer);
    // Replaces the primitives so that points 1 and 2 are not joined. That gap forces a move in the
    // middle of one path.
    path->prims.Assign({PathPrim(PrimType_Line, 0, 1), PathPrim(PrimType_Line, 2, 3)});
    const QByteArray s = Encode(ruida, plan);
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QCOMPARE(reader.moves.size(), 2);
    QCOMPARE(reader.cuts.size(), 2);
    QList<QByteArray> travel;
    for (const Reader::Command& command : std::as_const(reader.commands))
    {
        const quint8 op = quint8(command.code[0]);
        if ((op >= 0x88 && op <= 0x8B) || (op >= 0xA8 && op <= 0xAB))
            travel.append(command.code);
    }
    // A path is entered with an absolute move; the short cut (1, 1) is
    // relative.
    QCOMPARE(travel, (QList<QByteArray>{QByteArray::fromHex("88"), QByteArray::fromHex("a9"), move, cut}));
    QCOMPARE(CutEnds(reader), ExpectedCutEnds(plan, Point2()));
}

// Power is a 14-bit number in two bytes of seven bits: 100 % is 127 * 128 + 127 = 16383. 0 % is
// sent as 16, which keeps it apart from the 00 00 of the default flag.
void TestRuidaJob::powerEncoding()
{
    Protocol_Ruida ruida;
    JobPlan plan;
    CutSetting* off = plan.Layer(0, CutType_Line,
                                 [](CutSubLayer& s)
                                 {
                                     s.minPower = 0.0f;
                                     s.maxPower = 100.0f;
                                 });
    CutSetting* controller = plan.Layer(1, CutType_Line,
                                        [](CutSubLayer& s)
                                        {
                                            // The flag covers power 1 alone. Power 2 of the same
                                            // layer must still be sent, which is why 33 % is
                                            // looked for in C6 41.
                                            s.defaultPower1 = true;
                                            s.minPower2 = 33.0f;
                                            s.maxPower2 = 50.0f;
                                        });
    plan.Path({{0, 0}, {10, 0}}, false, off);
    plan.Path({{0, 5}, {10, 5}}, false, controller);
    const QByteArray s = Encode(ruida, plan);
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    auto args = [&](const char* hex)
    {
        QList<QByteArray> found;
        for (const Reader::Command& c : reader.Find(QByteArray::fromHex(hex)))
            found.append(c.args);
        return found;
    };
    // Layer table: 0 % is 16, 100 % is 16383; the default flag writes 00 00.
    QCOMPARE(args("c631"), (QList<QByteArray>{QByteArray::fromHex("000010"), QByteArray::fromHex("010000")}));
    QCOMPARE(args("c632"), (QList<QByteArray>{QByteArray::fromHex("007f7f"), QByteArray::fromHex("010000")}));
    // 33 % is 5406: 42 x 128 + 30.
    QCOMPARE(args("c641").last(), QByteArray::fromHex("012a1e"));
    // Sections: the same forms without the layer byte.
    QCOMPARE(args("c601"), (QList<QByteArray>{QByteArray::fromHex("0010"), QByteArray::fromHex("0000")}));
    QCOMPARE(args("c602"), (QList<QByteArray>{QByteArray::fromHex("7f7f"), QByteArray::fromHex("0000")}));
}

// Paths a and b have the same setting and angle and share one section. Path c has the same setting
// but its own scan angle of 90, so it opens a second section, and three shapes give two CA 02
// commands. E7 00 is counted once per shape and once in the trailer.
void TestRuidaJob::sectionsAreSharedUntilTheSettingOrAngleChanges()
{
    Protocol_Ruida ruida;
    JobPlan plan;
    CutSetting* fill = plan.Layer(3, CutType_Fill, [](CutSubLayer& s) { s.angle = 0.0f; });
    PathShape* a = plan.Path({{0, 0}, {10, 0}}, false, fill);
    PathShape* b = plan.Path({{0, 1}, {10, 1}}, false, fill);
    // The cross-hatch direction of the same layer.
    PathShape* c = plan.Path({{0, 2}, {0, 12}}, false, fill);
    a->scanAngle = b->scanAngle = 0.0f;
    c->scanAngle = 90.0f;
    for (PathShape* p : {a, b, c})
        p->outputFlags |= PathShape::ScanPath;
    const QByteArray s = Encode(ruida, plan);
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QList<QByteArray> layers;
    for (const Reader::Command& cmd : reader.Find(QByteArray::fromHex("ca02")))
        layers.append(cmd.args);
    QCOMPARE(layers, (QList<QByteArray>{QByteArray::fromHex("03"), QByteArray::fromHex("00")}));
    // The second section is a sub-layer section; its scan mode byte is the
    // 90-degree bidirectional one.
    const QList<Reader::Command> modes = reader.Find(QByteArray::fromHex("ca01"));
    QList<QByteArray> modeBytes;
    for (const Reader::Command& cmd : modes)
        modeBytes.append(cmd.args);
    QCOMPARE(modeBytes.count(QByteArray::fromHex("05")), 1);
    QVERIFY(modeBytes.contains(QByteArray::fromHex("01")));
    QVERIFY(modeBytes.contains(QByteArray::fromHex("03")));
    // Fill shapes end their blocks.
    QCOMPARE(reader.Find(QByteArray::fromHex("e700")).size(), 3 + 1);
    // The table's scan mode of a 0-degree bidirectional fill is 2.
    QCOMPARE(reader.Find(QByteArray::fromHex("ca41")).first().args, QByteArray::fromHex("0302"));
}

// A dwell holds at most ten seconds here, so 25 s goes out as 10 + 10 + 5 in microseconds, and the
// end delay of 0.5 s as one dwell.
void TestRuidaJob::jobDelaysSplitIntoDwells()
{
    Protocol_Ruida ruida;
    DeviceRecord device;
    device.SetSettingFloat(QLatin1StringView("JobStartDelay"), 25.0f);
    device.SetSettingFloat(QLatin1StringView("JobEndDelay"), 0.5f);
    ruida.SetDevice(&device);
    JobPlan plan;
    plan.Path({{0, 0}, {5, 0}}, false, plan.Layer(0));
    const QByteArray s = Encode(ruida, plan);
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QList<qint64> dwells;
    for (const Reader::Command& c : reader.Find(QByteArray::fromHex("c611")))
        dwells.append(Reader::Value35(c.args, 0));
    QCOMPARE(dwells, (QList<qint64>{10000000, 10000000, 5000000, 500000}));
    // The start delay follows the first move, before any cut.
    const qsizetype firstDwell = reader.Find(QByteArray::fromHex("c611")).first().offset;
    QVERIFY(reader.Find(QByteArray::fromHex("88")).first().offset < firstDwell);
    // AA is the cut itself: 5 mm in x alone, short enough for a relative step.
    QVERIFY(reader.Find(QByteArray::fromHex("aa")).first().offset > firstDwell);
}

// With zStart at 5 mm and a layer offset of 2 mm the cutting height is 5 - 2 = 3 mm in the three
// cases below.
void TestRuidaJob::zReturnsToStart()
{
    // Keeps the code with the number, because 80 03 carries a relative step and 80 0B an absolute
    // height; the number alone would not tell them apart.
    auto zMoves = [](const QByteArray& s)
    {
        Reader reader(5);
        reader.Read(s);
        QList<QPair<QByteArray, qint64>> moves;
        for (const Reader::Command& c : reader.Find(QByteArray::fromHex("80")))
            moves.append({c.code, Reader::Value35(c.args, 0)});
        return moves;
    };
    auto plan3 = [](JobPlan& plan)
    {
        CutSetting* low = plan.Layer(0, CutType_Line, [](CutSubLayer& s) { s.zOffset = 2.0f; });
        plan.Path({{0, 0}, {10, 0}}, false, low);
        plan.Path({{0, 5}, {10, 5}}, false, low);
    };
    JobOptions options = Options();
    options.zStart = 5.0f;
    {
        // Relative Z: down 2 mm before each shape, back after each one.
        Protocol_Ruida ruida;
        DeviceRecord device;
        device.SetSettingBool(QLatin1StringView("EnableZ"), true);
        ruida.SetDevice(&device);
        JobPlan plan;
        plan3(plan);
        const auto moves = zMoves(Encode(ruida, plan, options));
        const QByteArray rel = QByteArray::fromHex("8003");
        // Added up, the steps stand at 3000, 5000, 3000 and 5000: the head is at 3 mm while
        // cutting and back at zStart between the shapes and at the end.
        QCOMPARE(moves,
                 (QList<QPair<QByteArray, qint64>>{{rel, 3000}, {rel, 2000}, {rel, -2000}, {rel, 2000}}));
    }
    {
        // With Z optimised the head stays down between the shapes.
        Protocol_Ruida ruida;
        DeviceRecord device;
        device.SetSettingBool(QLatin1StringView("EnableZ"), true);
        device.SetSettingBool(QLatin1StringView("OptimizeZ"), true);
        ruida.SetDevice(&device);
        JobPlan plan;
        plan3(plan);
        const auto moves = zMoves(Encode(ruida, plan, options));
        const QByteArray rel = QByteArray::fromHex("8003");
        QCOMPARE(moves, (QList<QPair<QByteArray, qint64>>{{rel, 3000}, {rel, 2000}}));
    }
    {
        // The partner machine counts absolute Z down from 17 mm and parks at
        // 17 mm after the last shape.
        Protocol_Ruida ruida;
        DeviceRecord device;
        device.SetSettingBool(QLatin1StringView("EnableZ"), true);
        device.SetSettingBool(QLatin1StringView("RelativeZOnly"), false);
        device.SetSettingBool(QLatin1StringView("UstrelArcton"), true);
        ruida.SetDevice(&device);
        JobPlan plan;
        plan3(plan);
        const auto moves = zMoves(Encode(ruida, plan, options));
        // In micrometres, 17 - (5 - 2) = 14 mm for the first shape and 17 - 17 = 0 when parked.
        // Moves between these two are not checked.
        QCOMPARE(moves.first(), (QPair<QByteArray, qint64>{QByteArray::fromHex("800b"), 14000}));
        QCOMPARE(moves.last(), (QPair<QByteArray, qint64>{QByteArray::fromHex("800b"), 0}));
    }
}

// One plan is encoded for two models. The KT332N leaves out F2 02, moves Z with 80 04 and makes no
// U move, although U is enabled and the layer has an offset for it.
void TestRuidaJob::kt332nForms()
{
    Protocol_Ruida ruida;
    ruida.model = RuidaModel_KT332N;
    DeviceRecord device;
    device.SetSettingBool(QLatin1StringView("EnableZ"), true);
    device.SetSettingBool(QLatin1StringView("EnableU"), true);
    ruida.SetDevice(&device);
    JobPlan plan;
    CutSetting* layer = plan.Layer(0, CutType_Line,
                                   [](CutSubLayer& s)
                                   {
                                       s.zOffset = 1.0f;
                                       s.uOffset = 3.0f;
                                   });
    plan.Path({{0, 0}, {10, 0}}, false, layer);
    const QByteArray s = Encode(ruida, plan);
    Reader reader(17);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QVERIFY(reader.Find(QByteArray::fromHex("f202")).isEmpty());
    // Z moves take the fourth axis register; U never moves.
    QList<QByteArray> axis;
    for (const Reader::Command& c : reader.Find(QByteArray::fromHex("80")))
        axis.append(c.code);
    QCOMPARE(axis, (QList<QByteArray>{QByteArray::fromHex("8004"), QByteArray::fromHex("8004")}));
    QCOMPARE(Reader::Value35(reader.Find(QByteArray::fromHex("8004")).first().args, 0), qint64(-1000));

    // The same driver and plan are encoded again, so the first encoding must not have used the
    // plan up.
    ruida.model = RuidaModel_RDC644XG;
    const QByteArray other = Encode(ruida, plan);
    Reader reader5(5);
    QVERIFY2(reader5.Read(other), qPrintable(Problems(reader5)));
    QCOMPARE(reader5.Find(QByteArray::fromHex("f202")).size(), 1);
    QCOMPARE(reader5.Find(QByteArray::fromHex("f202")).first().args, V35(0x554E4E41) + V35(0x4D454420));
}

void TestRuidaJob::overcutWalksRoundThePath()
{
    {
        // A 10 x 10 square with 45 mm of overcut: once more round, and half
        // an edge more, from primitive 0.
        Protocol_Ruida ruida;
        JobPlan plan;
        CutSetting* layer = plan.Layer(0, CutType_Line, [](CutSubLayer& s) { s.overcut = 45.0f; });
        plan.Path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, layer);
        Reader reader(5);
        QVERIFY2(reader.Read(Encode(ruida, plan)), qPrintable(Problems(reader)));
        QList<Reader::Point> ends = CutEnds(reader);
        // Four edges of the square, then five cuts of overcut: one more round uses 40 of the 45
        // mm, and the remaining 5 mm end at (5, 0).
        QCOMPARE(ends.size(), 4 + 5);
        QCOMPARE(ends.mid(4),
                 (QList<Reader::Point>{{10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}, {5000, 0}}));
        QCOMPARE(reader.moves.size(), 1);
    }
    {
        // A closed path of two lines overcuts from its first primitive; a
        // loop without length cannot run for ever.
        Protocol_Ruida ruida;
        JobPlan plan;
        CutSetting* layer = plan.Layer(0, CutType_Line, [](CutSubLayer& s) { s.overcut = 2.0f; });
        PathShape* loop = plan.Path({{5, 5}, {8, 5}}, false, layer);
        // Leads from point 1 back to point 0, so the path is closed by its primitives although
        // Path was told false. It is 6 mm round, and 2 mm of overcut from (5, 5) end at x = 7.
        loop->prims.Append(PathPrim(PrimType_Line, 1, 0));
        PathShape* dot = plan.Path({{20, 20}}, false, layer);
        // A line from a point to itself has length 0, so walking round it would not use up the 2
        // mm. Coming back from Encode is the check; the compared ends leave the dot out.
        dot->prims.Append(PathPrim(PrimType_Line, 0, 0));
        Reader reader(5);
        QVERIFY2(reader.Read(Encode(ruida, plan)), qPrintable(Problems(reader)));
        const QList<Reader::Point> ends = CutEnds(reader);
        QCOMPARE(ends.mid(0, 3), (QList<Reader::Point>{{8000, 5000}, {5000, 5000}, {7000, 5000}}));
    }
}

// The builder's output can hold other shapes, but the encoder cuts paths alone. A shape that is no
// path gives one message and an empty path gives none, hence 2 for three entries.
void TestRuidaJob::nonPathShapesAreSkipped()
{
    Protocol_Ruida ruida;
    JobPlan plan;
    CutSetting* layer = plan.Layer(0);
    plan.builder.output.append(new RectShape);
    plan.builder.output.append(new RectShape);
    plan.builder.output.append(new PathShape); // empty: skipped silently
    MessageCapture capture(false);
    const QByteArray s = Encode(ruida, plan);
    QCOMPARE(capture.Texts().count(QStringLiteral("hit a non-path shape during output")), 2);
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    QVERIFY(reader.moves.isEmpty() && reader.cuts.isEmpty());
    Q_UNUSED(layer);
}

// The file must be readable from its own bytes alone. Scrambling adds no header and no padding, so
// both forms have the same size.
void TestRuidaJob::machineFileRoundTrip()
{
    Protocol_Ruida ruida;
    ruida.SetKey(0x11);
    JobPlan plan;
    plan.Path({{0, 0}, {10, 0}, {10, 10}}, true, plan.Layer(0));
    const QByteArray plain = Encode(ruida, plan);
    const QByteArray file = Encode(ruida, plan, Options(), true);
    QCOMPARE(file.size(), plain.size());
    QVERIFY(file != plain);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("job.") + ruida.GetMachineFileExtensions().first());
    {
        // The inner scope destroys the QFile, which flushes and closes it before the same path is
        // opened for reading.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(file), file.size());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray back = f.readAll();
    // The key comes from the file's first byte, which is D8 in plain form.
    RuidaScrambler scrambler;
    QCOMPARE(scrambler.FindKey(quint8(back[0]), 0xD8), quint8(0x11));
    QCOMPARE(fake_ruida::UnscrambleAll(back, scrambler.Key()), plain);
    QCOMPARE(ruida.GetMachineFileType(), QStringLiteral("RD file"));
}

// Uses the real CutBuilder, so the order of the squares, the start corner and the direction are
// the planner's choice. The checks accept any of these, as long as each square is cut whole and
// ends where it began.
void TestRuidaJob::plannedJobThroughTheCutBuilder()
{
    Project project;
    UseDefaultOptimisation(project.uiPrefs);
    SetCurrentProject(&project);
    auto layer = MakeLayer(0);
    std::unique_ptr<PathShape> outer(MakeSquare(10, 10, 40, layer.get()));
    std::unique_ptr<PathShape> inner(MakeSquare(20, 20, 10, layer.get()));
    Protocol_Ruida ruida;
    CutBuilder builder;
    builder.Build({outer.get(), inner.get()}, Point2(), &ruida, XForm::Identity);
    // Taken back before the first check: a failed QCOMPARE returns at once, and the current
    // project would then point to a destroyed local.
    SetCurrentProject(nullptr);
    QCOMPARE(builder.output.size(), 2);
    QByteArray s;
    QVERIFY(ruida.GenerateCuts(builder, Options(), s, false));
    Reader reader(5);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    // Every primitive of both squares is cut, one square after the other,
    // each closing where it began.
    QCOMPARE(reader.cuts.size(), 8);
    // The squares lie on the diagonal, so x serves for both coordinates: corners(20000, 10000)
    // spans 20000 to 30000. Sorting takes start corner and direction out of the comparison.
    auto corners = [](qint64 x, qint64 size)
    {
        QList<QPair<qint64, qint64>> c{{x, x}, {x + size, x}, {x + size, x + size}, {x, x + size}};
        std::sort(c.begin(), c.end());
        return c;
    };
    auto reached = [&](int from)
    {
        QList<QPair<qint64, qint64>> c;
        for (int i = from; i < from + 4; ++i)
            c.append({reader.cuts[i].to.x, reader.cuts[i].to.y});
        std::sort(c.begin(), c.end());
        return c;
    };
    // If the first four cuts are not the inner square, it is expected in the last four. Edges of
    // the two squares mixed together fail either way.
    const bool innerFirst = reached(0) == corners(20000, 10000);
    QCOMPARE(reached(innerFirst ? 0 : 4), corners(20000, 10000));
    QCOMPARE(reached(innerFirst ? 4 : 0), corners(10000, 40000));
    QCOMPARE(reader.cuts[3].to, reader.cuts[0].from);
    QCOMPARE(reader.cuts[7].to, reader.cuts[4].from);
}

void TestRuidaJob::previewBlocks()
{
    // A 144 x 144 picture, light but for three dark pixels: rows go bottom
    // up, 21 groups of 7 pixels per row (3 zero bits of padding), highest
    // bit first, 48 rows per block.
    QImage mono(144, 144, QImage::Format_MonoLSB);
    // Colour index 1 is light and 0 is dark. The output turns this round: a set bit is a dark
    // pixel.
    mono.fill(1);
    mono.setPixel(0, 143, 0);
    mono.setPixel(8, 143, 0);
    mono.setPixel(143, 0, 0);
    QByteArray out;
    Protocol_Ruida::WritePreviewBlocks(mono, 0xE711, 48, out);
    // Three blocks, each a two-byte code and 48 rows of 21 bytes, which are 1008.
    QCOMPARE(out.size(), 3 * (2 + 1008));
    for (int block = 0; block < 3; ++block)
        QCOMPARE(out.mid(block * 1010, 2), QByteArray::fromHex("e711"));
    // The bottom row, y = 143, comes first. Pixel 0 is the top bit of group 0, 0x40, and pixel 8
    // is the second from the top in group 1, 0x20. The padding lies at the end of a row.
    QCOMPARE(out.mid(2, 3), QByteArray::fromHex("402000")); // pixel 8 is bit 1 of group 1
    // Apart from the six code bytes and the three bytes with a dark pixel, everything must be
    // zero, padding included.
    QCOMPARE(out.count('\0'), 3 * 1010 - 3 * 2 - 3);
    // The top row comes last: pixel 143 is bit 3 of group 20.
    QCOMPARE(out.right(1), QByteArray::fromHex("08"));

    QImage large(300, 300, QImage::Format_MonoLSB);
    large.fill(1);
    QByteArray blocks;
    Protocol_Ruida::WritePreviewBlocks(large, 0xE712, 20, blocks);
    // 300 pixels need 43 groups of 7, so 20 rows take 860 bytes, and 300 rows make 15 blocks of
    // 862 with the code.
    QCOMPARE(blocks.size(), 15 * (2 + 860));
    QCOMPARE(blocks.mid(862, 2), QByteArray::fromHex("e712"));

    // The RDC644XG-LY-1Gb carries both pictures of the job in its preamble.
    Protocol_Ruida ruida;
    ruida.model = RuidaModel_644XG_LY_1G;
    JobPlan plan;
    plan.Path({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, true, plan.Layer(0));
    const QByteArray s = Encode(ruida, plan);
    Reader reader(7);
    QVERIFY2(reader.Read(s), qPrintable(Problems(reader)));
    const QList<Reader::Command> small = reader.Find(QByteArray::fromHex("e711"));
    const QList<Reader::Command> big = reader.Find(QByteArray::fromHex("e712"));
    QCOMPARE(small.size(), 3);
    QCOMPARE(big.size(), 15);
    // The square's outline darkens some pixels, not all.
    QByteArray pixels;
    for (const Reader::Command& c : small)
        pixels += c.args;
    QVERIFY(pixels.count('\0') < pixels.size());
    // In the loop below the arguments hold pixels without the code bytes, so a row starts at (row
    // % 48) * 21 in its block: row 100 is row 4 of the third block, at byte 84.
    QVERIFY(pixels.count('\0') > pixels.size() / 2);
    // The left edge runs up the picture: every row has a dark pixel near
    // its start.
    for (int row = 20; row < 124; ++row)
        QVERIFY(quint8(small[row / 48].args.at((row % 48) * 21)) != 0);
    QVERIFY(small.first().offset < reader.Find(QByteArray::fromHex("ea00")).first().offset);
}

QTEST_GUILESS_MAIN(TestRuidaJob)
#include "tst_ruidajob.moc"
