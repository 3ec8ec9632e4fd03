// The content-line interpreter and its paths: colours, path building and
// painting, groups, Illustrator layers, skipped sections, the operand stack
// and the tokens of a line.

#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

namespace
{
// A one-page PDF whose contents are the Flate data.
QByteArray OnePagePdfStream(const QByteArray& flate)
{
    // The stream is declared FlateDecode, so the data must be a plain zlib stream; callers cut the
    // four-byte length that qCompress puts in front.
    return MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
                    {4, PdfStream("/Filter /FlateDecode", flate)}});
}

// A reader drawing into a root group of its own, as a page import does.
struct Canvas
{
    AITranslator reader;
    AITranslator::ContentState state;
    // Root and current group start as the same object. Without them a group operator fails, as
    // groupWithoutRootFails shows.
    Canvas() { reader.rootGroup = reader.currentGroup = new GroupShape; }
    // Feeds the lines in order through one content state, so the matrix, an open text block or a
    // skipped layer carries over from line to line, and from one Run to the next.
    bool Run(const QStringList& lines, const PDFObject_Dictionary* owner = nullptr)
    {
        bool ok = true;
        // The call stands before ok in the condition, so the lines after a failed one are still
        // interpreted while the failure is remembered.
        for (const QString& line : lines)
            ok = reader.InterpretLine(line.toLatin1(), state, owner) && ok;
        return ok;
    }
    QString Tree() { return DescribeTree(reader.rootGroup, &reader); }
    // Describes the subpaths begun and not yet painted. MakeShape builds a shape for each, which
    // is owned here and freed at the end of its turn.
    QString Pending()
    {
        QStringList parts;
        for (qsizetype i = 0; i < reader.pendingPaths.size(); ++i)
        {
            const std::unique_ptr<PathShape> p(reader.pendingPaths.MakeShape(i));
            parts << DescribePath(p.get());
        }
        return parts.join(u' ');
    }
};
} // namespace

// Most tests feed a Canvas with content lines and compare the tree it describes; the budget,
// colour profile and line end tests send a whole file through ImportWith instead. Both leave the
// reader open to inspection afterwards.
class TestAiInterpreter : public QObject
{
    Q_OBJECT

private slots:
    // The layer tables are built once before the first test and freed after the last, while init
    // and cleanup run around every data row.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void colours_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("stroke");
        // 0.5 * 255 is 127.5, which rounds up to 128, or 80 in hexadecimal.
        QTest::newRow("grey, halves away from zero") << QStringList{"0.5 g"} << "#808080"
                                                     << "#000000";
        // 0.2 * 255 is 51, or 33 in hexadecimal. The capital operator sets the stroke and leaves
        // the fill black.
        QTest::newRow("grey stroke") << QStringList{"0.2 G"} << "#000000"
                                     << "#333333";
        QTest::newRow("rgb fill") << QStringList{"1 0 0 rg"} << "#ff0000"
                                  << "#000000";
        QTest::newRow("rgb stroke") << QStringList{"0 0 1 RG"} << "#000000"
                                    << "#0000ff";
        QTest::newRow("cmyk black") << QStringList{"1 1 1 0 g", "0 0 0 1 k"} << "#000000"
                                    << "#000000";
        QTest::newRow("cmyk white stroke") << QStringList{"0 0 0 0 K"} << "#000000"
                                           << "#ffffff";
        // Full cyan takes away all red and leaves green and blue whole.
        QTest::newRow("cmyk cyan") << QStringList{"1 0 0 0 k"} << "#00ffff"
                                   << "#000000";
        QTest::newRow("three cmyk operands change nothing") << QStringList{"1 0 0 k"} << "#000000"
                                                            << "#000000";
        // 2 is held at 1 and gives ff, -1 is held at 0 and gives 00, and 0.5 gives 80.
        QTest::newRow("components outside 0..1 held at the ends") << QStringList{"2 -1 0.5 rg"} << "#ff0080"
                                                                  << "#000000";
        QTest::newRow("Illustrator rgb") << QStringList{"0 1 0 Xa", "1 1 0 XA"} << "#00ff00"
                                         << "#ffff00";
        QTest::newRow("Illustrator cmyk") << QStringList{"0 1 1 0 Xk"} << "#ff0000"
                                          << "#000000";
        // The grey set first lets the expected black show that Xx did change the fill. The operand
        // next to the operator tells the kind of colour: 0 here for CMYK, 1 in the next row for
        // RGB.
        QTest::newRow("custom cmyk colour") << QStringList{"0.5 g", "0 0 0 1 (Black) 0 Xx"} << "#000000"
                                            << "#000000";
        QTest::newRow("custom rgb colour") << QStringList{"0 0 1 (Blue) 1 1 XX"} << "#000000"
                                           << "#0000ff";
        // Starts from white, so black is a result here: a type that is neither 0 nor 1 does not
        // leave the old colour standing.
        QTest::newRow("custom colour of another type") << QStringList{"1 g", "0 0 0 (X) 7 Xx"} << "#000000"
                                                       << "#000000";
        QTest::newRow("grey space") << QStringList{"/DeviceGray cs 1 sc"} << "#ffffff"
                                    << "#000000";
        // No colour space is chosen first. A single operand is taken as grey: 0.4 * 255 is 102, or
        // 66 in hexadecimal.
        QTest::newRow("rgb space, one operand is grey") << QStringList{"0.4 sc"} << "#666666"
                                                        << "#000000";
        QTest::newRow("cmyk space") << QStringList{"/DeviceCMYK CS 0 1 0 0 SC"} << "#000000"
                                    << "#ff00ff";
        // White comes first so that the black can be told from an untouched fill.
        QTest::newRow("cmyk space with too few operands")
            << QStringList{"1 g", "/DeviceCMYK cs 0.5 sc"} << "#000000"
            << "#000000";
    }
    // Looks at the colours alone; what Run returns is left unchecked.
    void colours()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, fill);
        QFETCH(QString, stroke);
        Canvas c;
        c.Run(lines);
        QCOMPARE(c.reader.fillColor.name(), fill);
        QCOMPARE(c.reader.strokeColor.name(), stroke);
        // name() writes just red, green and blue, so the alpha needs a check of its own.
        QCOMPARE(c.reader.fillColor.alpha(), 255);
    }

    void drawing_data()
    {
        QTest::addColumn<QStringList>("lines");
        // A tree reads as G[...] for a group and P4/3o for a path of four vertices and three
        // segments, o for open and c for closed. The vertices follow in millimetres, 72 points
        // being 25.4, and then the colour.
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("pending");
        // A k with three operands leaves them on the stack. The m then finds those three and its
        // own two, five in all, and starts no path.
        QTest::newRow("five operands do not move") << QStringList{"1 0 0 k", "10 10 m"} << "G[]"
                                                   << "";
        // The outer G is the canvas root, the inner one the group that *u opened.
        QTest::newRow("Illustrator group and open path")
            << QStringList{"*u", "0 0 0 1 K", "0 0 m", "72 0 L", "72 72 L", "S", "*U"}
            << "G[G[P3/2o(0,0)(25.4,0)(25.4,25.4)#000000]]"
            << "";
        QTest::newRow("empty group removed") << QStringList{"u", "U"} << "G[]"
                                             << "";
        // The last line returns to the first point, so it joins vertex 0 and adds no fifth vertex:
        // four vertices, four segments. 10 points are 3.53 mm.
        QTest::newRow("square closes on its first vertex")
            << QStringList{"10 10 m 20 10 l 20 20 l 10 20 l 10 10 l S"}
            << "G[P4/4c(3.53,3.53)(7.06,3.53)(7.06,7.06)(3.53,7.06)#000000]"
            << "";
        // Three lines are drawn and f adds the fourth, back to the start. The next row paints the
        // same points with S and keeps three.
        QTest::newRow("open square filled gets its closing line")
            << QStringList{"10 10 m 20 10 l 20 20 l 10 20 l f"}
            << "G[P4/4c(3.53,3.53)(7.06,3.53)(7.06,7.06)(3.53,7.06)#000000]"
            << "";
        QTest::newRow("open square stroked stays open")
            << QStringList{"10 10 m 20 10 l 20 20 l 10 20 l S"}
            << "G[P4/3o(3.53,3.53)(7.06,3.53)(7.06,7.06)(3.53,7.06)#000000]"
            << "";
        // 100 by 50 points are 35.28 by 17.64 mm, and re alone makes a closed path.
        QTest::newRow("rectangle") << QStringList{"0 0 100 50 re f"}
                                   << "G[P4/4c(0,0)(35.28,0)(35.28,17.64)(0,17.64)#000000]"
                                   << "";
        // White would not show as a line on the work, and the expected result is the red of the
        // stroke; the next row keeps its green fill.
        QTest::newRow("white fill takes the stroke colour")
            << QStringList{"1 1 1 rg 1 0 0 RG 0 0 m 10 0 l 10 10 l b"}
            << "G[P3/3c(0,0)(3.53,0)(3.53,3.53)#ff0000]"
            << "";
        QTest::newRow("other fill stays") << QStringList{"0 1 0 rg 1 0 0 RG 0 0 m 10 0 l 10 10 l b"}
                                          << "G[P3/3c(0,0)(3.53,0)(3.53,3.53)#00ff00]"
                                          << "";
        // The n drops the path without painting, so neither the tree nor the pending list holds
        // it.
        QTest::newRow("clip discarded") << QStringList{"0 0 m 10 0 l W n"} << "G[]"
                                        << "";
        // Closing a subpath of two vertices adds a second segment back along the first, hence
        // P2/2c.
        QTest::newRow("two closed subpaths") << QStringList{"0 0 m 10 0 l h 20 0 m 30 0 l h f"}
                                             << "G[P2/2c(0,0)(3.53,0)#000000 P2/2c(7.06,0)(10.58,0)#000000]"
                                             << "";
        // Painting with f adds a closing line to the last subpath. The one before it keeps its two
        // segments and stays open, although both are painted by the same operator.
        QTest::newRow("only the last subpath closes")
            << QStringList{"0 0 m 10 0 l 10 10 l 40 0 m 50 0 l 50 10 l f"}
            << "G[P3/2o(0,0)(3.53,0)(3.53,3.53)#000000 P3/3c(14.11,0)(17.64,0)(17.64,3.53)#000000]"
            << "";
        // A line of no length adds no segment, and a path left without segments makes no shape.
        QTest::newRow("degenerate line dropped") << QStringList{"0 0 m 0 0 l S"} << "G[]"
                                                 << "";
        QTest::newRow("curve on the spot ignored") << QStringList{"5 5 m 5 5 5 5 5 5 c S"} << "G[]"
                                                   << "";
        QTest::newRow("flat curve is a line")
            << QStringList{"5 5 m 5 5 5 5 10 10 c S"} << "G[P2/1o(1.76,1.76)(3.53,3.53)#000000]"
            << "";
        // The shift by 10 and 20 points moves the first line to (3.53,7.06). Q brings the old
        // matrix back, so the second line starts at the origin again.
        QTest::newRow("matrix, all on one line")
            << QStringList{"q 1 0 0 1 10 20 cm 0 0 m 10 0 l S Q 0 0 m 10 0 l S"}
            << "G[P2/1o(3.53,7.06)(7.06,7.06)#000000 P2/1o(0,0)(3.53,0)#000000]"
            << "";
        // The d must take both the array and the number after it, so that the m on the next line
        // finds an empty stack and starts nothing.
        QTest::newRow("dash array empties the stack") << QStringList{"[3 2] 0 d", "m"} << "G[]"
                                                      << "";
        // Reading has to resume right behind EX on the same line: the m there starts a path of one
        // vertex and no segment, which stays pending.
        QTest::newRow("compatibility section on one line") << QStringList{"BX /Foo bar EX 0 0 m"} << "G[]"
                                                           << "P1/0o(0,0)";
        QTest::newRow("text block on one line")
            << QStringList{"BT /F1 12 Tf (Hi) Tj ET 0 0 m 10 0 l S"} << "G[P2/1o(0,0)(3.53,0)#000000]"
            << "";
        // The path operators between BT and ET are passed over, even on lines of their own. What
        // follows ET on its line is drawn: 5 points, 1.76 mm.
        QTest::newRow("text block over lines")
            << QStringList{"BT", "0 0 m", "10 0 l", "ET 0 0 m 5 0 l S"} << "G[P2/1o(0,0)(1.76,0)#000000]"
            << "";
        // EMC falls between building and painting, and the pending path must outlive it for S to
        // draw.
        QTest::newRow("marked content does not paint")
            << QStringList{"0 0 m 10 0 l", "EMC", "S"} << "G[P2/1o(0,0)(3.53,0)#000000]"
            << "";
        // v takes the current point as its first control point and y takes its end point as the
        // second, so each has four operands. The curves end at 20 and 40 points, which are 7.06
        // and 14.11 mm.
        QTest::newRow("v and y curves")
            << QStringList{"0 0 m 10 10 20 0 v 30 10 40 0 y S"} << "G[P3/2o(0,0)(7.06,0)(14.11,0)#000000]"
            << "";
    }
    void drawing()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, tree);
        QFETCH(QString, pending);
        Canvas c;
        // Every line must succeed, including those of the rows that draw nothing.
        QVERIFY(c.Run(lines));
        QCOMPARE(c.Tree(), tree);
        QCOMPARE(c.Pending(), pending);
    }

    // The first control point, (0,72), becomes the outgoing handle of the start and the second,
    // (72,72), the incoming handle of the end. Handles are positions and not offsets: the end lies
    // at x 25.4, and so does its handle.
    void curveHandles()
    {
        Canvas c;
        c.Run({"0 0 m 0 72 72 72 72 0 c S"});
        const QList<PathShape*> paths = PathsOf(c.reader.rootGroup);
        QCOMPARE(paths.size(), 1);
        const PathShape* p = paths.first();
        QCOMPARE(p->PrimCount(), 1);
        QVERIFY(p->Prim(0).IsBezier());
        QCOMPARE(AiNum(p->Vertex(0).outY), QStringLiteral("25.4"));
        QCOMPARE(AiNum(p->Vertex(1).inX), QStringLiteral("25.4"));
        QCOMPARE(AiNum(p->Vertex(1).inY), QStringLiteral("25.4"));
    }

    void layers_data()
    {
        QTest::addColumn<QByteArray>("layer");
        QTest::addColumn<bool>("importHidden");
        QTest::addColumn<int>("paths");
        // The first operand of Lb tells whether the layer is visible and the third whether it may
        // be imported. The preference overrides the first; the last row shows that it does not
        // override the third.
        QTest::newRow("visible, imported") << QByteArray("1 1 1 1 0 0 0 0 0 0 Lb") << false << 1;
        QTest::newRow("hidden") << QByteArray("0 1 1 1 0 0 0 0 0 0 Lb") << false << 0;
        QTest::newRow("hidden, hidden layers wanted") << QByteArray("0 1 1 1 0 0 0 0 0 0 Lb") << true << 1;
        QTest::newRow("not for import") << QByteArray("1 1 0 1 0 0 0 0 0 0 Lb") << true << 0;
    }
    void layers()
    {
        QFETCH(QByteArray, layer);
        QFETCH(bool, importHidden);
        QFETCH(int, paths);
        // The preference has to be in place before the layer's opening line is interpreted.
        scope.prefs.ImportHiddenAILayers = importHidden;
        Canvas c;
        // One path is drawn inside the layer and one after LB. The second shows that skipping a
        // layer ends with it, so a skipped layer gives one path and an imported one gives two.
        c.Run({QString::fromLatin1(layer), "(Layer 1) Ln", "0 0 m", "10 0 L", "S", "LB", "0 0 m", "0 10 L",
               "S"});
        // The path after the layer's end is always kept.
        QCOMPARE(PathsOf(c.reader.rootGroup).size(), paths + 1);
    }

    void groupWithoutRootFails()
    {
        AITranslator reader;
        AITranslator::ContentState state;
        // The failure ends the line at *u. The m behind it is not carried out, and so no path is
        // pending.
        QVERIFY(!reader.InterpretLine("*u 0 0 m", state, nullptr));
        QVERIFY(reader.pendingPaths.isEmpty());
        // Closing the root itself when it is empty also fails.
        Canvas c;
        // Closing the last group finds no parent to return to. The line fails, but the root must
        // stay in place.
        QVERIFY(!c.reader.InterpretLine("U", c.state, nullptr));
        QVERIFY(c.reader.rootGroup);
    }

    void groupsNestBounded()
    {
        // Groups past the bound are not created, yet each of their closing operators must still be
        // matched to its opening one. Otherwise the surplus U operators would close groups too
        // early and the second path would not land in the root.
        Canvas c;
        QStringList lines;
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("u");
        lines << QStringLiteral("0 0 m 10 0 l S");
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("U");
        lines << QStringLiteral("0 0 m 0 10 l S");
        QVERIFY(c.Run(lines));
        int depth = 0;
        Shape* s = c.reader.rootGroup;
        // Follows first children down to the path. The second path joined the root after the
        // nested groups, so it does not lie on this way. The root counts as a level, hence the
        // bound plus one.
        while (s && s->GetType() == ShapeType_Group)
        {
            s = static_cast<GroupShape*>(s)->FirstChild();
            ++depth;
        }
        QCOMPARE(depth, AITranslator::MaxGroupDepth + 1);
        QCOMPARE(PathsOf(c.reader.rootGroup).size(), 2);
        // After as many U as u the reader stands at the root again, although it made far fewer
        // groups than it was asked for.
        QCOMPARE(c.reader.currentGroup, c.reader.rootGroup);
    }

    void operandStackIsBounded()
    {
        Canvas c;
        QByteArray numbers;
        for (int i = 0; i < 10000; ++i)
            numbers += QByteArray::number(i) + ' ';
        QVERIFY(c.reader.InterpretLine(numbers, c.state, nullptr));
        QCOMPARE(c.reader.operands.size(), AITranslator::MaxOperands);
        // The oldest operands give way to new ones: of 0 to 9999 the last 4096 remain, beginning
        // with 5904.
        QCOMPARE(c.reader.operands.first(), QByteArray("5904"));
        QCOMPARE(c.reader.operands.last(), QByteArray("9999"));
        // An m with far too many operands moves nowhere, but it still empties the stack, so they
        // cannot spoil the operators after it.
        QVERIFY(c.reader.InterpretLine("m", c.state, nullptr));
        QVERIFY(c.reader.operands.isEmpty());
        QVERIFY(c.reader.pendingPaths.isEmpty());
        // The stack also survives line ends: two lines, one moveto.
        QVERIFY(c.Run({"1", "2 m"}));
        // 1 and 2 points are 0.35 and 0.71 mm.
        QCOMPARE(c.Pending(), QStringLiteral("P1/0o(0.35,0.71)"));
    }

    // A drawing past the paths or segments one import may build: the
    // import stops at the bound with one box and yields nothing; the red
    // fill at the end of the drawing is never read.
    // The memory an import's paths hold is counted against its budget, at
    // a few dozen bytes a point for a subpath begun and not painted, more
    // for a painted path, which is a shape; past the budget the import
    // stops with its message and brings nothing. Subpaths of 2 and of 8
    // points, pending or painted, under a budget of 1 MB.
    void pathMemoryIsBounded()
    {
        // The budget is 1048576 bytes, which the message gives as 1 MB.
        const qint64 budget = qint64(1) << 20;
        // Imports one drawing under a fresh reader and budget and returns how many paths were
        // begun before the stop. Anything wrong is put into problem, because a check macro cannot
        // return from a function that gives back a value.
        auto stopsAfter = [budget](int points, bool painted, QString& problem)
        {
            QByteArray subpath = "0 0 m";
            for (int i = 1; i < points; ++i)
                subpath += ' ' + QByteArray::number(i) + " 0 l";
            subpath += painted ? " S\n" : "\n";
            // A recorder for each call, so that the count of one box belongs to this import alone.
            RecordedBoxes boxes;
            AITranslator reader;
            reader.buildBudget = std::make_shared<BuildBudget>(BuildBudget::DefaultPaths,
                                                               BuildBudget::DefaultSegments, budget);
            // 200000 subpaths of two points are 400000 points, past the budget even at three bytes
            // a point. The first four bytes from qCompress are its own length field and no part of
            // the zlib stream.
            const QByteArray flate = qCompress(subpath.repeated(200000)).mid(4);
            std::unique_ptr<Shape> result = ImportWith(reader, OnePagePdfStream(flate));
            // A stopped import must also empty the reader: no root group and no pending path may
            // remain in it.
            if (result || reader.rootGroup || !reader.pendingPaths.isEmpty())
                problem = QStringLiteral("something was kept");
            else if (boxes.boxes.size() != 1 ||
                     boxes.boxes.first().text !=
                         QStringLiteral("This file draws more than one import can hold in memory (1 MB of paths). "
                                        "Nothing was imported."))
                problem = QStringLiteral("%1 boxes").arg(boxes.boxes.size());
            return reader.buildBudget->pathsBuilt;
        };
        QString problem;
        // Two points at 48 bytes each make 96 bytes a subpath, so at least 1048576 / 96, or 10922
        // subpaths, have to fit before the stop.
        const qint64 two = stopsAfter(2, false, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const qint64 eight = stopsAfter(8, false, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const qint64 painted = stopsAfter(2, true, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // At most 48 bytes a point.
        QVERIFY2(two >= budget / (2 * 48), qPrintable(QString::number(two)));
        // Four times the points, about a quarter of the subpaths.
        QVERIFY2(double(two) / double(eight) >= 3.0 && double(two) / double(eight) <= 5.0,
                 qPrintable(QStringLiteral("%1 and %2").arg(two).arg(eight)));
        // A painted path of two points must cost more than four times what a pending one does, so
        // fewer than a quarter as many fit.
        QVERIFY2(painted * 4 < two, qPrintable(QStringLiteral("%1 painted").arg(painted)));
    }

    // Subpaths discarded give their memory back: a file of many, each
    // within the budget, imports the one painted after them.
    void discardedSubpathsGiveTheirMemoryBack()
    {
        RecordedBoxes boxes;
        AITranslator reader;
        // 64 KB in all. The 20000 discarded subpaths hold 60000 points between them, which would
        // not fit if n kept their memory counted.
        reader.buildBudget =
            std::make_shared<BuildBudget>(BuildBudget::DefaultPaths, BuildBudget::DefaultSegments, qint64(64) << 10);
        const QByteArray content = QByteArray("0 0 m 1 1 l 2 2 l n\n").repeated(20000) + "0 0 m 10 0 l 10 10 l S\n";
        std::unique_ptr<Shape> result = ImportWith(reader, OnePagePdfStream(qCompress(content).mid(4)));
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(result);
        // Only the painted path at the end arrives, and no box has been raised on the way.
        QCOMPARE(PathsOf(result.get()).size(), 1);
    }

    void buildingIsBounded_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("illustrator");
        QTest::addColumn<qint64>("paths");
        QTest::addColumn<qint64>("segments");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<qint64>("pathsBuilt");
        QTest::addColumn<qint64>("segmentsBuilt");
        const auto times = [](const QByteArray& line, int n) { return line.repeated(n); };
        // One subpath of 300 lines, used by the row that reaches the segment bound with a single
        // path.
        QByteArray longPath = "0 0 m\n";
        for (int i = 1; i <= 300; ++i)
            longPath += QByteArray::number(i) + " 0 l\n";
        // Nothing here is painted, so the bound must count a path when it is begun. Each has one
        // line, and the stop comes with 100 paths and 100 segments built.
        QTest::newRow("never painted") << times("0 0 m 1 1 l\n", 500) << false << qint64(100) << qint64(1000)
                                       << false << qint64(100) << qint64(100);
        QTest::newRow("painted") << times("0 0 m 1 1 l S\n", 500) << false << qint64(100) << qint64(1000) << false
                                 << qint64(100) << qint64(100);
        // Reaching a bound exactly is allowed; it is the path or segment after it that stops the
        // import.
        QTest::newRow("at the bound") << times("0 0 m 1 1 l S\n", 100) << false << qint64(100) << qint64(100)
                                      << true << qint64(100) << qint64(100);
        QTest::newRow("one long path") << longPath + "S\n" << false << qint64(100) << qint64(200) << false
                                       << qint64(1) << qint64(200);
        // A rectangle costs four segments and is counted whole or not at all: 62 make 248, and the
        // 63rd would need 252 of the 250.
        QTest::newRow("rectangles of four") << times("0 0 10 10 re f\n", 100) << false << qint64(100) << qint64(250)
                                            << false << qint64(62) << qint64(248);
        // Each triangle has two drawn lines and the closing one that f adds. 33 triangles make 99
        // segments; the 34th is begun, its first line is the hundredth, and the next one is
        // refused.
        QTest::newRow("closing lines count") << times("0 0 m 10 0 l 10 10 l f\n", 50) << false << qint64(100)
                                             << qint64(100) << false << qint64(34) << qint64(100);
        // A curve counts as one segment however it bends, so 20 of the 50 fit.
        QTest::newRow("curves") << "0 0 m\n" + times("1 2 3 4 5 6 c\n", 50) + "S\n" << false << qint64(10)
                                << qint64(20) << false << qint64(1) << qint64(20);
        // The same bounds hold for drawings that come through the Illustrator reader.
        QTest::newRow("Illustrator body") << times("0 0 m\n72 0 L\nS\n", 200) << true << qint64(100)
                                          << qint64(1000) << false << qint64(100) << qint64(100);
    }
    void buildingIsBounded()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, illustrator);
        QFETCH(qint64, paths);
        QFETCH(qint64, segments);
        QFETCH(bool, imported);
        QFETCH(qint64, pathsBuilt);
        QFETCH(qint64, segmentsBuilt);
        RecordedBoxes boxes;
        AITranslator reader;
        // The budget is shared with the test, so its counters can be read after the import has
        // stopped.
        reader.buildBudget = std::make_shared<BuildBudget>(paths, segments);
        std::unique_ptr<Shape> result;
        if (illustrator)
        {
            // A red fill is appended to either kind of content. It paints nothing and serves as a
            // mark of whether reading got to the end.
            result = ImportWith(reader, AiDocument(content + "1 0 0 Xa\n"));
        }
        else
        {
            // The content travels Flate-compressed, as PDF writers send it
            // (qCompress: a four-byte length, then a zlib stream).
            const QByteArray flate = qCompress(content + "1 0 0 rg\n").mid(4);
            result = ImportWith(
                reader, MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
                                 {4, PdfStream("/Filter /FlateDecode", flate)}}));
        }
        // The counters stand at what was built. The path or segment that was refused is not among
        // them.
        QCOMPARE(reader.buildBudget->pathsBuilt, pathsBuilt);
        QCOMPARE(reader.buildBudget->segmentsBuilt, segmentsBuilt);
        QCOMPARE(bool(result), imported);
        // Red means that the whole content was read, black that reading stopped before the last
        // line.
        QCOMPARE(reader.fillColor.name(), QString::fromLatin1(imported ? "#ff0000" : "#000000"));
        if (imported)
        {
            QCOMPARE(PathsOf(result.get()).size(), int(pathsBuilt));
            QVERIFY(boxes.boxes.isEmpty());
            return;
        }
        // One box for the whole import, however much of the drawing was still to come.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Import stopped"));
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("This file draws more than one import can hold (%1 paths or %2 segments). "
                                "Nothing was imported.")
                     .arg(paths)
                     .arg(segments));
        QVERIFY(reader.pendingPaths.isEmpty());
        QVERIFY(!reader.rootGroup);
    }

    void mirroredAxes()
    {
        // Mirroring x turns 72 points into -25.4 mm and leaves the 36 points of y at 12.7.
        scope.prefs.DeviceMirrorX = true;
        Canvas c;
        c.Run({"0 0 m 72 36 l S"});
        QCOMPARE(c.Tree(), QStringLiteral("G[P2/1o(0,0)(-25.4,12.7)#000000]"));
    }

    void iccColourSpace()
    {
        // /CS0 names an ICC profile whose colour-space signature reads "CMYK".
        QByteArray profile(128, '\0');
        // Bytes 16 to 19 of an ICC header hold the colour space of the data. Four bytes replace
        // four, so the header keeps its length of 128.
        profile.replace(16, 4, "CMYK");
        // Both paths choose their colour through the named space: four operands, first full black
        // and then no ink at all.
        const QByteArray file = OnePagePdf(
            "/CS0 cs 0 0 0 1 sc 0 0 m 10 0 l S\n/CS0 cs 0 0 0 0 sc 0 10 m 10 10 l f",
            "/Resources << /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >>", {{5, PdfStream("/N 4", profile)}});
        AITranslator reader;
        std::unique_ptr<Shape> page = ImportWith(reader, file);
        QVERIFY(page);
        QCOMPARE(reader.colorModel, 2);
        QCOMPARE(reader.colorSpaceName, QByteArray("CMYK"));
        // The last sc had no ink, which is white; the stream's four components must have been read
        // as CMYK to give it.
        QCOMPARE(reader.fillColor.name(), QStringLiteral("#ffffff"));
        // Two colours give two groups of the colour table.
        QCOMPARE(reader.colorGroups.groups.size(), 2);
        QCOMPARE(QColor(reader.colorGroups.groups.at(0).red, reader.colorGroups.groups.at(0).green,
                        reader.colorGroups.groups.at(0).blue)
                     .name(),
                 QStringLiteral("#000000"));
    }

    void splitLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("moveto") << QByteArray("0 0 m") << QStringList{"0", "0", "m"};
        QTest::newRow("font") << QByteArray("/F1 12 Tf") << QStringList{"/F1", "12", "Tf"};
        QTest::newRow("name glued to its operator") << QByteArray("/GS0 gs") << QStringList{"/GS0", "gs"};
        // A slash ends the name before it, with no blank needed between the two.
        QTest::newRow("names glued") << QByteArray("/A/B") << QStringList{"/A", "/B"};
        // The escaped parenthesis does not end the string. The token loses the backslash but keeps
        // its outer parentheses.
        QTest::newRow("escaped parenthesis") << QByteArray("(a\\)b) Tj") << QStringList{"(a)b)", "Tj"};
        QTest::newRow("string with blanks") << QByteArray("(a b) Tj") << QStringList{"(a b)", "Tj"};
        // A dictionary stays one token, blank and brackets included, so that BDC finds two
        // operands.
        QTest::newRow("dictionary") << QByteArray("/Span <</MCID 0>> BDC")
                                    << QStringList{"/Span", "<</MCID 0>>", "BDC"};
        QTest::newRow("hexadecimal string") << QByteArray("<414243> Tj") << QStringList{"<414243>", "Tj"};
        QTest::newRow("tabs") << QByteArray("1\t2\tl") << QStringList{"1", "2", "l"};
    }
    void splitLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, tokens);
        QList<QByteArray> out;
        AITranslator::SplitContentLine(line, out);
        QStringList got;
        for (const QByteArray& t : out)
            got << QString::fromLatin1(t);
        QCOMPARE(got, tokens);
    }

    void lineEnds()
    {
        // CR LF, CR and LF content give the same drawing.
        QStringList trees;
        for (const char* end : {"\n", "\r\n", "\r"})
        {
            QByteArray content = "0 0 m\n72 0 l\n72 72 l\nS\n";
            // For the first ending this changes nothing. With CR LF the pair must not disturb the
            // operators, and with CR alone the lines must still come apart.
            content.replace("\n", end);
            AITranslator reader;
            std::unique_ptr<Shape> page = ImportWith(reader, OnePagePdf(content));
            // Described without a reader, a tree carries no colours, unlike those of Canvas.
            trees << DescribeTree(page.get());
        }
        QCOMPARE(trees.at(0), QStringLiteral("G[P3/2o(0,0)(25.4,0)(25.4,25.4)]"));
        QCOMPARE(trees.at(1), trees.at(0));
        QCOMPARE(trees.at(2), trees.at(0));
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestAiInterpreter)
#include "tst_aiinterpreter.moc"
