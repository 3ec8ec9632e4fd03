/*
 * Checks the reading of SHX fonts, the measuring and drawing of text, and the decoder for glyph
 * programs. Whole fonts come from fixtures through Parse and are drawn with ShxTextPath, whose
 * primitives are turned into Stroke records and compared with strokes built by hand. The decoder
 * tests bypass Parse: OneGlyph puts a short program into a font, and DecodeGlyph draws it into a
 * path through ShxPathOutline. Damaged files have to be refused with the font unchanged, and
 * malformed programs have to end with finite, bounded state.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShxTextPath.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/ShxFont.h"
#include "support/ShxFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// One primitive as drawn: a line or curve, its ends and its middle point.
struct Stroke
{
    bool curve;
    Point2 from;
    Point2 to;
    // Tells apart curves with equal ends: an arc that bulges to the wrong side or by the wrong
    // amount has a different middle.
    Point2 mid;
};

QList<Stroke> Strokes(const PathShape& path)
{
    QList<Stroke> out;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& p = path.Prim(i);
        const PathVertex& a = path.Vertex(p.start);
        const PathVertex& b = path.Vertex(p.end);
        // A curve takes the out handle of its start vertex and the in handle of its end vertex;
        // its middle is the point at parameter 0.5.
        const Point2 mid = p.IsBezier() ? BezierPoint(a.Pos(), a.OutHandle(), b.InHandle(), b.Pos(), 0.5f)
                                        : Point2::Lerp(a.Pos(), b.Pos(), 0.5f);
        out.append({p.IsBezier(), a.Pos(), b.Pos(), mid});
    }
    return out;
}

Stroke Line(float x0, float y0, float x1, float y1)
{
    return {false, Point2(x0, y0), Point2(x1, y1), Point2((x0 + x1) / 2, (y0 + y1) / 2)};
}

// A quarter (or shorter) piece of the circle about c from angle a0 to a1
// in degrees.
Stroke Arc(const Point2& c, float r, double a0, double a1)
{
    auto at = [&](double deg)
    {
        const double a = deg * M_PI / 180.0;
        return Point2(c.x + float(r * std::cos(a)), c.y + float(r * std::sin(a)));
    };
    return {true, at(a0), at(a1), at((a0 + a1) / 2)};
}

QString Describe(const QList<Stroke>& strokes)
{
    QStringList out;
    for (const Stroke& s : strokes)
        out.append(QStringLiteral("%1 %2-%3 via %4")
                       .arg(s.curve ? "C" : "L", PointText(s.from), PointText(s.to), PointText(s.mid)));
    return out.join('\n');
}

// Order and direction both matter: the same line drawn backwards does not match. The middle points
// get twice the tolerance of the ends.
bool SameStrokes(const QList<Stroke>& a, const QList<Stroke>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
    {
        if (a[i].curve != b[i].curve || !Point2::IsNear(a[i].from, b[i].from, 1e-3f) ||
            !Point2::IsNear(a[i].to, b[i].to, 1e-3f) || !Point2::IsNear(a[i].mid, b[i].mid, 2e-3f))
            return false;
    }
    return true;
}

// A font holding one glyph "X" with the given program, for decoder tests.
ShxFont OneGlyph(const QByteArray& program)
{
    // No file is parsed, so the checks Parse makes on a whole font do not apply, and the program
    // reaches the decoder as it stands. Glyph 0 is the one to decode, and code 'X' leads to it,
    // which lets a program call itself.
    ShxFont font;
    ShxGlyph g;
    g.code = 'X';
    g.program = program;
    g.length = qint32(program.size());
    font.glyphs.append(g);
    font.codeIndex.insert('X', 0);
    return font;
}

// Keeps the low eight bits of each value, so that codes above 127 such as 0x82 can be written as
// plain numbers.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v & 0xFF)));
    return out;
}
} // namespace

class TestShxFont : public QObject
{
    Q_OBJECT

private slots:
    void shapeFileRendersStrokes();
    void metricsFromCapitalX();
    void italicSlantsRight();
    void widthsAndLetterSpacing();
    void bigAndUnicodeFonts();
    void refusedFiles_data();
    void refusedFiles();
    void truncatedGlyphLogsCorruption();
    void heavySubshapesRefused();
    void decoderCommands_data();
    void decoderCommands();
    void hostilePrograms_data();
    void hostilePrograms();
};

void TestShxFont::shapeFileRendersStrokes()
{
    ShxFont font;
    QString error;
    QVERIFY2(font.Parse(ShxFixture("three.shx"), &error), qPrintable(error));
    QCOMPARE(font.name, QStringLiteral("Kerf Test Font"));
    QCOMPARE(font.glyphs.size(), 4); // the information record and A, B, X
    QVERIFY(font.HasGlyph('A') && font.HasGlyph('B') && font.HasGlyph('X'));
    QCOMPARE(font.glyphs[font.codeIndex.value('B')].name, QStringLiteral("B"));

    std::unique_ptr<PathShape> path(ShxTextPath(font, QStringLiteral("ABA")));
    // Pen-up moves leave gaps; B's bowl is a clockwise half circle from an
    // octant arc, its foot a clockwise bulge; the second A starts at 18.
    const Point2 bowl(12, 7);
    const Point2 foot(10, 2);
    const QList<Stroke> expected{Line(0, 0, 4, 10),    Line(4, 10, 8, 0),    Line(2, 5, 6, 5),
                                 Line(10, 0, 10, 10),  Line(10, 10, 12, 10), Arc(bowl, 3, 90, 0),
                                 Arc(bowl, 3, 0, -90), Line(12, 4, 10, 4),   Arc(foot, 2, 90, 0),
                                 Arc(foot, 2, 0, -90), Line(18, 0, 22, 10),  Line(22, 10, 26, 0),
                                 Line(20, 5, 24, 5)};
    // Strokes are compared in drawing order, so the crossbar of A has to come after its two legs.
    const QList<Stroke> got = Strokes(*path);
    QVERIFY2(SameStrokes(got, expected), qPrintable(Describe(got)));
    // 10 + 8 + 10, from the advances of the glyphs and not from the extent of the drawing, which
    // ends at x = 26.
    QCOMPARE(font.TextWidth(QStringLiteral("ABA")), 28.0f);
}

void TestShxFont::metricsFromCapitalX()
{
    ShxFont font;
    QVERIFY(font.Parse(ShxFixture("three.shx")));
    QCOMPARE(font.above, 10.0f);
    QCOMPARE(font.below, 0.0f); // no j: "Xj" is as tall as "X"
    QCOMPARE(font.xWidth, 6.0f);
    QCOMPARE(font.scale, 1.0f); // parsing leaves the scale alone

    // Sizes of zero or less are ignored, and size and scale stay as they were.
    font.SetSize(0);
    font.SetSize(-4);
    QCOMPARE(font.size, 100);
    QCOMPARE(font.scale, 1.0f);
    font.SetSize(50);
    QCOMPARE(font.size, 50);
    // The scale is the wanted size over the height of X: 50 / 10 = 5. The X drawn below is then 50
    // high.
    QCOMPARE(font.scale, 5.0f);
    std::unique_ptr<PathShape> x(ShxTextPath(font, QStringLiteral("X")));
    QCOMPARE(x->GetBounds().height, 50.0f);

    ShxFont flat; // no X: no height to scale by
    flat.SetSize(50);
    QCOMPARE(flat.scale, 1.0f);
}

void TestShxFont::italicSlantsRight()
{
    ShxFont font;
    QVERIFY(font.Parse(ShxFixture("three.shx")));
    font.SetSize(20); // scale 2
    font.SetItalic(true);
    std::unique_ptr<PathShape> path(ShxTextPath(font, QStringLiteral("A")));
    // The apex (4, 10) moves right by 0.3 of its height, then scales.
    QCOMPARE(path->Vertex(path->Prim(0).end).Pos(), Point2((4.0f + 3.0f) * 2.0f, 20.0f));
    QCOMPARE(path->Vertex(path->Prim(0).start).Pos(), Point2(0, 0));
    // Slant and scale are already in the vertices; a transform left on the path would apply them a
    // second time.
    QVERIFY(path->transform.IsIdentity()); // baked
}

void TestShxFont::widthsAndLetterSpacing()
{
    ShxFont font;
    QVERIFY(font.Parse(ShxFixture("three.shx")));
    const float plain = font.TextWidth(QStringLiteral("ABX"));
    QCOMPARE(plain, 10.0f + 8.0f + 8.0f);
    // A character without a glyph is left out and takes up no width.
    QCOMPARE(font.TextWidth(QStringLiteral("AqB")), font.TextWidth(QStringLiteral("AB")));
    // The second argument limits the measuring to the first two characters, 10 + 8.
    QCOMPARE(font.TextWidth(QStringLiteral("ABX"), 2), 18.0f);
    QCOMPARE(font.CharWidth(QChar('B')), 8.0f);
    QCOMPARE(font.CharWidth(QChar('q')), 0.0f);

    font.SetLetterSpacing(2.0f);
    // The spacing follows each glyph, the last one included: three glyphs at 2 make 6.
    QCOMPARE(font.TextWidth(QStringLiteral("ABX")), plain + 6.0f);
    // The missing character adds neither advance nor spacing.
    QCOMPARE(font.TextWidth(QStringLiteral("AqB")), 18.0f + 4.0f);
    // The width of a single character leaves the spacing out.
    QCOMPARE(font.CharWidth(QChar('B')), 8.0f);
    // In output units: at scale 5 the spacing is still 2 per glyph.
    font.SetSize(50);
    // 18 * 5 = 90 for the glyphs plus 2 * 2 = 4. Spacing that was scaled too would make 110.
    QCOMPARE(font.TextWidth(QStringLiteral("AB")), 18.0f * 5.0f + 4.0f);
    // Measuring leaves the decoder where it was.
    QCOMPARE(font.pen, Point2(0, 0));
}

void TestShxFont::bigAndUnicodeFonts()
{
    ShxFont big;
    QString error;
    QVERIFY2(big.Parse(ShxFixture("bigfont.shx"), &error), qPrintable(error));
    QCOMPARE(big.name, QStringLiteral("Kerf Big"));
    QVERIFY(big.HasGlyph('X'));
    QCOMPARE(big.above, 10.0f);

    ShxFont uni;
    QVERIFY2(uni.Parse(ShxFixture("unifont.shx"), &error), qPrintable(error));
    QCOMPARE(uni.name, QStringLiteral("Kerf Uni"));
    // This code does not fit in one byte, so finding it shows that codes are read at full width.
    QVERIFY(uni.HasGlyph(0x1E9E));
    QCOMPARE(uni.glyphs[uni.codeIndex.value(0x1E9E)].name, QStringLiteral("SS"));
    QCOMPARE(uni.above, 10.0f);
    std::unique_ptr<PathShape> path(ShxTextPath(uni, QString(QChar(0x1E9E))));
    QCOMPARE(path->PrimCount(), 1);
}

void TestShxFont::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    // Ends before the last digit of the version, so the header cannot be recognised.
    QTest::newRow("20 bytes") << QByteArray("AutoCAD-86 shapes 1.");
    QTest::newRow("20-byte header start") << QByteArray(20, 'A');
    QTest::newRow("unknown header") << QByteArray("AutoCAD-86 fonts 9.0\r\n\x1a zzzzzzzzzzzzzzzz");
    QTest::newRow("shape header under 30 bytes") << ShxFixture("truncated-header.shx");
    QTest::newRow("glyph body past the end") << ShxFixture("truncated-glyph.shx");
    QTest::newRow("big font offset past the end") << ShxFixture("offset-past-end.shx");
    // Cutting a good fixture short keeps its header valid and moves the failure into the data
    // behind it.
    QTest::newRow("big font cut in its index") << ShxFixture("bigfont.shx").left(40);
    QTest::newRow("unicode font of 70000 glyphs") << ShxFixture("unifont-70000.shx");
    QTest::newRow("unicode font cut short") << ShxFixture("unifont.shx").left(60);
    // Caught while parsing, so a font with an endless glyph is refused before any text is drawn
    // with it.
    QTest::newRow("glyph calling itself") << ShxFixture("looping.shx");
}

void TestShxFont::refusedFiles()
{
    QFETCH(QByteArray, data);
    ShxFont font;
    // A good font is loaded first; otherwise there would be nothing to show that a failed Parse
    // leaves the old contents in place.
    QVERIFY(font.Parse(ShxFixture("three.shx")));
    MessageCapture quiet(false);
    QString error;
    QVERIFY(!font.Parse(data, &error));
    QVERIFY(!error.isEmpty());
    // A refused file leaves the font as it was.
    QCOMPARE(font.name, QStringLiteral("Kerf Test Font"));
    QVERIFY(font.HasGlyph('B'));
}

void TestShxFont::truncatedGlyphLogsCorruption()
{
    // Has to exist before Parse runs in order to catch its message. The comparison covers the
    // whole list, so a second debug line would fail as well.
    MessageCapture log;
    ShxFont font;
    QVERIFY(!font.Parse(ShxFixture("truncated-glyph.shx")));
    QCOMPARE(log.DebugTexts(), QStringList{"--Error: Font file corrupt (incomplete data at character 2)"});
}

void TestShxFont::heavySubshapesRefused()
{
    // One long but proper glyph, called once by each of `callers` small
    // ones: every glyph stays under its own limit, the whole font may not.
    auto font = [](quint16 callers)
    {
        QList<QPair<quint16, QByteArray>> entries;
        // The lengths are given explicitly because the zero byte after the name belongs to the
        // data, and a plain literal would stop at it.
        entries.append({0, QByteArray("Heavy\0", 6) + Bytes({10, 0, 0, 0})});
        // Each 0x10 moves one unit to the right, so this glyph takes 65000 steps and is 65000
        // wide. With its name it still fits the 16-bit size field.
        entries.append({'Z', QByteArray("Z\0", 2) + QByteArray(65000, char(0x10))});
        for (quint16 code = 1000; code < 1000 + callers; ++code)
            entries.append({code, Bytes({0, 7, 'Z'})});
        QByteArray data("AutoCAD-86 shapes 1.0\r\n\x1a", 24);
        // Numbers are stored low byte first.
        auto u16 = [&](quint16 v) { data.append(char(v & 0xFF)).append(char(v >> 8)); };
        u16('Z');
        u16(quint16(999 + callers));
        u16(quint16(entries.size()));
        // The table of codes and sizes comes first and the bodies follow in the same order, so
        // both loops have to run over the same list.
        for (const auto& e : std::as_const(entries))
        {
            u16(e.first);
            u16(quint16(e.second.size()));
        }
        for (const auto& e : std::as_const(entries))
            data.append(e.second);
        return data;
    };
    ShxFont heavy;
    QString error;
    // 600 callers mean 600 * 65000 = 39 million steps, which must be refused; the 100 callers
    // below need 6.5 million and must pass. The limit for a whole font lies somewhere between.
    QVERIFY(!heavy.Parse(font(600), &error));
    QVERIFY(error.contains(QStringLiteral("does not end")));
    ShxFont light;
    QVERIFY2(light.Parse(font(100), &error), qPrintable(error));
    // Code 1050 is one of the callers, and its width is that of the glyph it calls.
    QCOMPARE(light.TextWidth(QString(QChar(1050))), 65000.0f);
}

void TestShxFont::decoderCommands_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<Point2>("pen");
    QTest::addColumn<QString>("ends"); // end points of the primitives drawn
    // The leading 1 puts the pen down. In a vector byte the high half is the length and the low
    // half the direction, so 0x34 is length 3 in direction 4, straight up.
    QTest::newRow("vector 0x34 goes 3 up") << Bytes({1, 0x34}) << Point2(0, 3) << "(0, 3)";
    // A diagonal moves by the full length on both axes, so length 2 ends at (-2, -2) and not on a
    // circle of radius 2.
    QTest::newRow("vector 0x2A goes down-left") << Bytes({1, 0x2A}) << Point2(-2, -2) << "(-2, -2)";
    QTest::newRow("pen up draws nothing") << Bytes({2, 0x34}) << Point2(0, 3) << "";
    // Octant arcs of radius 2 from angle 0: centre (-2, 0).
    QTest::newRow("quarter counter-clockwise") << Bytes({1, 10, 2, 0x02}) << Point2(-2, 2) << "(-2, 2)";
    // The top bit of the last byte turns the arc clockwise; the low digit is still the span of two
    // octants.
    QTest::newRow("quarter clockwise") << Bytes({1, 10, 2, 0x82}) << Point2(-2, -2) << "(-2, -2)";
    // A span of 0 stands for all eight octants. The arc is drawn as four quarters and ends where
    // it began.
    QTest::newRow("full circle in two halves")
        << Bytes({1, 10, 2, 0x00}) << Point2(0, 0) << "(-2, 2) (-4, 0) (-2, -2) (0, 0)";
    QTest::newRow("bulge 127 half circle")
        << Bytes({1, 12, 10, 0, 127}) << Point2(10, 0) << "(5, -5) (10, 0)";
    QTest::newRow("bulge 0 straight") << Bytes({1, 12, 10, 0, 0}) << Point2(10, 0) << "(10, 0)";
    // Each entry is a move and its bulge. The pair 0, 0 closes the list without a bulge byte, so
    // 0x34 is read as a vector again.
    QTest::newRow("bulge list ends on 0,0")
        << Bytes({1, 13, 4, 0, 0, 0, 4, 0, 0, 0, 0x34}) << Point2(4, 7) << "(4, 0) (4, 4) (4, 7)";
    // Command 14 skips the command after it together with its operands. If 5 and 0 were not
    // consumed they would be run as commands themselves.
    QTest::newRow("vertical-only move consumed") << Bytes({1, 14, 8, 5, 0, 0x34}) << Point2(0, 3) << "(0, 3)";
    QTest::newRow("vertical-only list consumed")
        << Bytes({1, 14, 9, 1, 1, 2, 2, 0, 0, 0x14}) << Point2(0, 1) << "(0, 1)";
    // Halved, the 4 up becomes 2. Scaling by 4 then makes the factor 0.5 * 4 = 2, so the length of
    // 1 goes 2 to the right.
    QTest::newRow("scale down and up")
        << Bytes({1, 3, 2, 0x44, 4, 4, 0x10}) << Point2(2, 2) << "(0, 2) (2, 2)";
    // The pop returns the pen from (3, 0) to (0, 0), where it was pushed, without drawing a line
    // back.
    QTest::newRow("push and pop") << Bytes({1, 5, 0x30, 6, 0x34}) << Point2(0, 3) << "(3, 0) (0, 3)";
    QTest::newRow("pop of an empty stack") << Bytes({1, 6, 0x10}) << Point2(1, 0) << "(1, 0)";
    QTest::newRow("fractional arc quarter") << Bytes({1, 11, 0, 0, 0, 2, 0x02}) << Point2(-2, 2) << "(-2, 2)";
}

void TestShxFont::decoderCommands()
{
    QFETCH(QByteArray, program);
    QFETCH(Point2, pen);
    QFETCH(QString, ends);
    ShxFont font = OneGlyph(program);
    PathShape path;
    ShxPathOutline outline(&path);
    font.DecodeGlyph(0, &outline);
    QVERIFY2(Point2::IsNear(font.pen, pen, 1e-4f), qPrintable(PointText(font.pen)));
    QStringList got;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        Point2 p = path.Vertex(path.Prim(i).end).Pos();
        // Rounds away tiny errors, and adding 0 turns a negative zero into a plain one, so that
        // the text never reads -0.
        p = Point2(std::round(p.x * 1000) / 1000 + 0.0f, std::round(p.y * 1000) / 1000 + 0.0f);
        got.append(PointText(p));
    }
    QCOMPARE(got.join(' '), ends);
}

void TestShxFont::hostilePrograms_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::newRow("operands missing") << Bytes({1, 8, 5});
    QTest::newRow("arc operands missing") << Bytes({1, 11, 0, 0});
    QTest::newRow("unterminated list") << Bytes({1, 9, 1, 1, 2, 2});
    QTest::newRow("divide by zero") << Bytes({1, 3, 0, 0x10});
    // Six factors of 255 multiply to about 2.7e14 before the vector of length 15 is drawn.
    QTest::newRow("scale overflow") << Bytes({4, 255, 4, 255, 4, 255, 4, 255, 4, 255, 4, 255, 1, 0xF0});
    QTest::newRow("calls itself") << Bytes({1, 7, 'X', 0x10});
    // 4000 pushes and no pop: the stack must stop growing at MaxStack.
    QTest::newRow("deep pushes") << QByteArray(4000, char(5));
    // The glyph of huge-advance.shx: a pen-up move of 73 million units.
    QTest::newRow("huge advance") << Bytes(
        {1, 8, 0, 1, 2, 4, 255, 4, 255, 4, 15, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8});
}

void TestShxFont::hostilePrograms()
{
    QFETCH(QByteArray, program);
    ShxFont font = OneGlyph(program);
    PathShape path;
    ShxPathOutline outline(&path);
    font.DecodeGlyph(0, &outline);
    // What these programs draw is left open. Required are an end to the decoding, a finite pen
    // position, a stack within its limit, few primitives and finite vertices.
    QVERIFY(std::isfinite(font.pen.x) && std::isfinite(font.pen.y));
    QVERIFY(font.positionStack.size() <= ShxFont::MaxStack);
    QVERIFY(path.PrimCount() < 100);
    for (const PathVertex& v : path.verts.list)
        QVERIFY(std::isfinite(v.x) && std::isfinite(v.y));
}

QTEST_GUILESS_MAIN(TestShxFont)
#include "tst_shxfont.moc"
