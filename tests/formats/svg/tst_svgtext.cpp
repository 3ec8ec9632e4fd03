/*
 * Checks how SVGTranslator turns text elements into TextShape objects: size, family, weight,
 * slant, colour, position, alignment and the guide of a text on a path. Most tests import a
 * fragment with Read or ReadWith, collect the text leaves with Texts and compare their fields,
 * pens or bounds with values worked out here from Qt's font metrics. The file's y runs down and
 * the shapes' y runs up, so y changes sign between the two. Tests that compare widths first make
 * DejaVu Sans the default font, because that is the font Advance measures.
 */
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// Hands back the tree without a translator, which is enough for tests that look at the shapes
// alone. Those that also need warnings or colour groups go through ReadWith.
std::unique_ptr<Shape> Read(const QByteArray& body)
{
    return ImportSvg(MmSvg(body, "fill=\"black\""));
}

// The list holds plain pointers into the tree below root, so a test keeps the unique_ptr in a
// local variable for as long as it uses them.
QList<TextShape*> Texts(Shape* root)
{
    return LeavesOf<TextShape>(root, ShapeType_Text);
}

// The pen position a text shape was placed at, in user units (y down).
Point2 Pen(const TextShape* text)
{
    // The transform counts y upwards: a text at y 20 in the file has a dy of -20, and turning the
    // sign back lets tests compare with the numbers they wrote in the SVG.
    return Point2(text->transform.dx, -text->transform.dy);
}

// The advance of `text` in DejaVu Sans at height h, Qt's own measure at a
// size that holds its fractions.
float Advance(const QString& text, float h, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(4096);
    font.setBold(bold);
    const QFontMetricsF m(font);
    return float(m.horizontalAdvance(text) / 4096.0 * h);
}

// Where a shape's text begins on its line: its pen, less the share of its
// advance that its alignment puts before the pen.
float RunStart(const TextShape* text)
{
    const float share = text->Ah == TextShape::AlignMiddle  ? 0.5f
                        : text->Ah == TextShape::AlignRight ? 1.0f
                                                            : 0.0f;
    return Pen(text).x - share * Advance(text->Str, text->H, text->Bold);
}

// The caller owns the reader and can ask it for warnings and colours once the tree is back. The
// byte array stays in a local variable because Import gets a bare pointer and a length.
std::unique_ptr<Shape> ReadWith(SVGTranslator& reader, const QByteArray& body)
{
    const QByteArray svg = MmSvg(body, "fill=\"black\"");
    return std::unique_ptr<Shape>(reader.Import(svg.constData(), svg.size()));
}
} // namespace

class TestSvgText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, ahead of all the tests, so the font setup is done before any
    // text is measured or imported.
    void initTestCase() { EnsureSystemFonts(); }

    void heights_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<float>("height");
        QTest::newRow("no font-size") << QByteArray() << 10.0f;
        // A point is a real length, 1/72 inch: 12 / 72 * 25.4 gives 4.2333 mm. A px in the next
        // row is one user unit, here 1 mm, so 12px gives 12 and not a 96th of an inch each.
        QTest::newRow("12pt") << QByteArray("font-size=\"12pt\"") << 4.2333333f;
        QTest::newRow("12px") << QByteArray("font-size=\"12px\"") << 12.0f;
        QTest::newRow("unitless") << QByteArray("font-size=\"7\"") << 7.0f;
        QTest::newRow("1cm") << QByteArray("font-size=\"1cm\"") << 10.0f;
        QTest::newRow("style beats the attribute") << QByteArray("font-size=\"7\" style=\"font-size:20px\"") << 20.0f;
        // A size that cannot be read as a number does not fail the text; it keeps the 10 of the
        // row without a font size.
        QTest::newRow("keyword keeps the default") << QByteArray("font-size=\"medium\"") << 10.0f;
    }
    void heights()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(float, height);
        AppPrefsScope prefs;
        auto root = Read("<text x=\"5\" y=\"10\" " + attributes + ">Hi</text>");
        const QList<TextShape*> texts = Texts(root.get());
        // QCOMPARE leaves the test on a mismatch, so first() is not reached with an empty list.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(Near(texts.first()->H, height, 1e-4f), qPrintable(QString::number(texts.first()->H)));
        QCOMPARE(texts.first()->Str, QStringLiteral("Hi"));
        // The size must not move the text: whatever the height, the pen stays at the x and y of
        // the element.
        QVERIFY(Near(Pen(texts.first()).x, 5.0f) && Near(Pen(texts.first()).y, 10.0f));
    }

    // Rules of one class given again and again merge, property by property,
    // the later one winning.
    void classRules_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<float>("height");
        QTest::addColumn<bool>("bold");
        QTest::newRow("one rule") << QByteArray(".t{font-size:12px}") << 12.0f << false;
        QTest::newRow("a later size wins") << QByteArray(".t{font-size:12px}.t{font-size:20px}") << 20.0f << false;
        QTest::newRow("rules merge")
            << QByteArray(".t{font-size:12px}.t{font-weight:bold}") << 12.0f << true;
        // The test wraps the sheet in a style element, so closing and reopening the tag inside the
        // row makes two sheets of it. The second replaces the size with 9, and the weight of the
        // first stays.
        QTest::newRow("in two sheets") << QByteArray(".t{font-weight:bold;font-size:7px}</style><style>.t{font-size:9px}")
                                       << 9.0f << true;
    }
    void classRules()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(float, height);
        QFETCH(bool, bold);
        AppPrefsScope prefs;
        auto root = Read("<style>" + sheet + "</style><text class=\"t\" x=\"5\" y=\"10\">Hi</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        QVERIFY2(Near(texts.first()->H, height, 1e-4f), qPrintable(QString::number(texts.first()->H)));
        QCOMPARE(texts.first()->Bold, bold);
    }

    void families_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("basename"); // empty: the default font
        QTest::newRow("quoted installed family") << QByteArray("style=\"font-family:'DejaVu Serif'\"")
                                                 << "DejaVu Serif";
        QTest::newRow("first of a list") << QByteArray("font-family=\"DejaVu Sans Mono, serif\"")
                                         << "DejaVu Sans Mono";
        // Only the first family of the list is tried. DejaVu Serif would be available as the
        // second, but the result is the default font, which the test sets to DejaVu Sans.
        QTest::newRow("first not installed: default even with a later one")
            << QByteArray("font-family=\"No Such Font, DejaVu Serif\"") << "DejaVu Sans";
        QTest::newRow("no family: default") << QByteArray() << "DejaVu Sans";
    }
    void families()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, basename);
        AppPrefsScope prefs;
        // Fixes the font that the fallback rows expect by name, so that they do not depend on the
        // preference's usual value.
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        auto root = Read("<text " + attributes + ">Hi</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first()->font.basename, basename);
    }

    void spansAdvanceThePen()
    {
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        // Back to back: no gap. Apart on two lines: one space between them,
        // from the line break between the spans, which draws nothing.
        auto packed =
            Read("<text x=\"10\" y=\"20\" font-size=\"10\"><tspan>AB</tspan><tspan>CD</tspan></text>");
        auto apart =
            Read("<text x=\"10\" y=\"20\" font-size=\"10\"><tspan>AB</tspan>\n<tspan>CD</tspan></text>");
        const QList<TextShape*> p = Texts(packed.get());
        const QList<TextShape*> a = Texts(apart.get());
        // Two shapes in both cases: the line break between the spans moves the pen but does not
        // become a text of its own.
        QCOMPARE(p.size(), 2);
        QCOMPARE(a.size(), 2);
        // Neither span has an x, so the second starts where the first ends: at 10 plus the advance
        // of AB, and in the other text one space further.
        QVERIFY(Near(Pen(p.at(1)).x, 10.0f + Advance("AB", 10.0f)));
        QVERIFY(Near(Pen(a.at(1)).x, 10.0f + Advance("AB", 10.0f) + Advance(" ", 10.0f)));
    }

    // The runs of a line follow one another; the file's white space counts
    // once where xml:space does not keep it, and an anchor takes the whole
    // line's advance from the place where the line, or a chunk of it with
    // its own x, begins.
    void runsOfALine_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<float>>("starts");
        // One space at size 10 in the regular weight. The expected starts are sums of such
        // advances, and the expected texts hold no spaces, since white space moves the next run
        // and is not kept in its string.
        const float sp = Advance(" ", 10.0f);
        QTest::newRow("a bold run then a word")
            << QByteArray("<text x=\"10\" y=\"20\" font-size=\"10\"><tspan><tspan "
                          "font-weight=\"bold\">Bold</tspan> word"
                          "</tspan></text>")
            << QStringList{"Bold", "word"} << QList<float>{10.0f, 10.0f + Advance("Bold", 10.0f, true) + sp};
        // The blanks before A vanish. The blank, tab and blank after A and the one opening the
        // span count as a single space although they lie in two elements, and so does the line
        // break with its blanks before C.
        QTest::newRow("spaces collapse, also across spans")
            << QByteArray("<text x=\"10\" y=\"20\" font-size=\"10\">  A \t <tspan> B</tspan>\n  C  </text>")
            << QStringList{"A", "B", "C"}
            << QList<float>{10.0f, 10.0f + Advance("A", 10.0f) + sp,
                            10.0f + Advance("A", 10.0f) + sp + Advance("B", 10.0f) + sp};
        // Both leading spaces count here, so A begins two spaces after x 10, and B two spaces
        // after the end of A. The strings still come without them.
        QTest::newRow("preserved spaces stay")
            << QByteArray("<text xml:space=\"preserve\" x=\"10\" y=\"20\" font-size=\"10\">  A<tspan>  "
                          "B</tspan></text>")
            << QStringList{"A", "B"}
            << QList<float>{10.0f + 2.0f * sp, 10.0f + 2.0f * sp + Advance("A", 10.0f) + 2.0f * sp};
        // The text inherits preserve from the group, so A is pushed two spaces in. The span
        // switches back to default, and its two spaces shrink to one.
        QTest::newRow("preserved from the group, collapsed again in a span")
            << QByteArray("<g xml:space=\"preserve\"><text x=\"10\" y=\"20\" font-size=\"10\">  A<tspan "
                          "xml:space=\"default\">  B</tspan></text></g>")
            << QStringList{"A", "B"}
            << QList<float>{10.0f + 2.0f * sp, 10.0f + 2.0f * sp + Advance("A", 10.0f) + sp};
        // An x or y may list a position for each character, split by blanks or commas. The run is
        // placed whole at the first number, so AB stands at 10 and its B does not jump to 20.
        QTest::newRow("lists of positions: the first places the run")
            << QByteArray("<text x=\"10 20, 30\" y=\"20 25\" font-size=\"10\">AB<tspan x=\" 40,50\">CD</tspan></text>")
            << QStringList{"AB", "CD"} << QList<float>{10.0f, 40.0f};
        // The anchor works on the sum of both runs, not on each run alone: AB begins half this sum
        // left of x 50, and CD follows directly after AB. The second run is measured in bold
        // because it is drawn so.
        const float line = Advance("AB", 10.0f) + Advance("CD", 10.0f, true);
        QTest::newRow("a centred line of two runs")
            << QByteArray("<text x=\"50\" y=\"20\" font-size=\"10\" text-anchor=\"middle\">AB<tspan "
                          "font-weight=\"bold\">CD</tspan></text>")
            << QStringList{"AB", "CD"}
            << QList<float>{50.0f - line / 2.0f, 50.0f - line / 2.0f + Advance("AB", 10.0f)};
        // Everything is counted back from x 90: C ends there, B lies a space and C's advance
        // before it, and A comes first at the full width of the line. The spaces next to the bold
        // span count although no string holds them.
        QTest::newRow("an end-anchored line of three runs")
            << QByteArray("<text x=\"90\" y=\"20\" font-size=\"10\" style=\"text-anchor:end\">A <tspan "
                          "font-weight=\"bold\">B</tspan> C</text>")
            << QStringList{"A", "B", "C"}
            << QList<float>{90.0f - (Advance("A", 10) + 2 * sp + Advance("B", 10, true) + Advance("C", 10)),
                            90.0f - (Advance("B", 10, true) + sp + Advance("C", 10)),
                            90.0f - Advance("C", 10)};
        // The span's x closes the chunk before it, so AB is centred on 50 by its own width and CD
        // on 20 by its own. Were the two summed, each would be off by half of the other.
        QTest::newRow("a span with its own x is a chunk of its own")
            << QByteArray(
                   "<text x=\"50\" y=\"20\" font-size=\"10\" text-anchor=\"middle\">AB<tspan x=\"20\">CD"
                   "</tspan></text>")
            << QStringList{"AB", "CD"}
            << QList<float>{50.0f - Advance("AB", 10.0f) / 2.0f, 20.0f - Advance("CD", 10.0f) / 2.0f};
        // Without an x the new chunk takes the place where the line before ended, 50 plus half of
        // AB, as its anchor point, and centres CD on that. It overlaps the end of AB in x but
        // stands at another y.
        QTest::newRow("a chunk begun by y alone starts where the line before ends")
            << QByteArray(
                   "<text x=\"50\" y=\"20\" font-size=\"10\" text-anchor=\"middle\">AB<tspan y=\"30\">CD"
                   "</tspan></text>")
            << QStringList{"AB", "CD"}
            << QList<float>{50.0f - Advance("AB", 10.0f) / 2.0f,
                            50.0f + Advance("AB", 10.0f) / 2.0f - Advance("CD", 10.0f) / 2.0f};
    }
    void runsOfALine()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, texts);
        QFETCH(QList<float>, starts);
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        auto root = Read(body);
        QStringList got;
        QStringList where;
        QStringList expected;
        const QList<TextShape*> shapes = Texts(root.get());
        // Deviations are collected and not reported at once, so that a failure shows all misplaced
        // runs of the line together.
        for (qsizetype i = 0; i < shapes.size(); ++i)
        {
            got.append(shapes.at(i)->Str);
            // Indexing stops at the expected starts, since the import may give more shapes than
            // the row lists; a wrong count then fails in the comparison of the texts. RunStart
            // takes the alignment out, so the same numbers hold for start, middle and end.
            if (i < starts.size() && std::fabs(RunStart(shapes.at(i)) - starts.at(i)) > 0.005f)
                where.append(QStringLiteral("%1 begins at %2, not %3")
                                 .arg(shapes.at(i)->Str)
                                 .arg(RunStart(shapes.at(i)))
                                 .arg(starts.at(i)));
        }
        QCOMPARE(got, texts);
        QVERIFY2(where.isEmpty(), qPrintable(where.join(u'\n')));
    }

    // A span's baseline moves by its baseline-shift: super and sub by 0.4
    // and 0.2 of its size, as rsvg-convert draws them, lengths and shares of
    // the size as given; a nested span's shift adds to its parent's.
    void baselineShifts_data()
    {
        QTest::addColumn<QByteArray>("shift");
        QTest::addColumn<float>("y");
        // At size 10 super lifts the baseline by 4, from 20 to 16, and sub in the next row lowers
        // it by 2, to 22. A positive shift goes up, which makes y smaller in the file.
        QTest::newRow("super") << QByteArray("baseline-shift:super") << 16.0f;
        QTest::newRow("sub") << QByteArray("baseline-shift:sub") << 22.0f;
        QTest::newRow("a length") << QByteArray("baseline-shift:2.5") << 17.5f;
        // A negative share goes down: 30 % of size 10 is 3, so y becomes 23.
        QTest::newRow("a share of the size") << QByteArray("baseline-shift:-30%") << 23.0f;
        QTest::newRow("em") << QByteArray("baseline-shift:0.5em") << 15.0f;
        QTest::newRow("baseline") << QByteArray("baseline-shift:baseline") << 20.0f;
    }
    void baselineShifts()
    {
        QFETCH(QByteArray, shift);
        QFETCH(float, y);
        AppPrefsScope prefs;
        // B and the nested C carry the same declaration, so a single expected y covers both: once
        // for B and twice for C.
        auto root = Read("<text x=\"10\" y=\"20\" font-size=\"10\">A<tspan style=\"" + shift +
                         "\">B<tspan style=\"" + shift + "\">C</tspan></tspan></text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 3);
        QVERIFY(Near(Pen(texts.at(0)).y, 20.0f));
        QVERIFY2(Near(Pen(texts.at(1)).y, y), qPrintable(QString::number(Pen(texts.at(1)).y)));
        // Two shifts from 20 give 20 + 2 * (y - 20), which is 2y - 20: for super 12, for sub 24.
        QVERIFY2(Near(Pen(texts.at(2)).y, 2.0f * y - 20.0f), qPrintable(QString::number(Pen(texts.at(2)).y)));
    }

    // A font size in percent or em is a share of the size the element
    // inherits.
    void relativeSizes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<float>>("heights");
        QTest::newRow("percent of the group's")
            << QByteArray("<g style=\"font-size:20px\"><text style=\"font-size:50%\">A</text></g>")
            << QList<float>{10.0f};
        QTest::newRow("em of the group's attribute")
            << QByteArray("<g font-size=\"8\"><text font-size=\"1.5em\">A</text></g>") << QList<float>{12.0f};
        // With no size declared above the text, the share is taken of the default 10, so 65 %
        // gives 6.5.
        QTest::newRow("percent of the default")
            << QByteArray("<text font-size=\"65%\">A</text>") << QList<float>{6.5f};
        // The span takes 65 % of 20, which is 13. C after it is back at 20, so the smaller size
        // has to end with its span.
        QTest::newRow("a span at 65 % of its text")
            << QByteArray("<text font-size=\"20\">A<tspan style=\"font-size:65%\">B</tspan>C</text>")
            << QList<float>{20.0f, 13.0f, 20.0f};
        QTest::newRow("nested spans take shares of shares")
            << QByteArray(
                   "<text font-size=\"20\"><tspan style=\"font-size:50%\">A<tspan style=\"font-size:50%\">B</tspan>"
                   "</tspan></text>")
            << QList<float>{10.0f, 5.0f};
        // The spans inherit the finished size, 5, and not the declaration 50 %. Applying the share
        // again at each level would give 2.5 and 1.25.
        QTest::newRow("the text's share is taken once")
            << QByteArray("<text style=\"font-size:50%\"><tspan>A<tspan>B</tspan></tspan></text>")
            << QList<float>{5.0f, 5.0f};
    }
    void relativeSizes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<float>, heights);
        AppPrefsScope prefs;
        auto root = Read(body);
        QList<float> got;
        for (TextShape* t : Texts(root.get()))
            got.append(t->H);
        // Compared first, because the loop below indexes both lists by the same counter.
        QCOMPARE(got.size(), heights.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(Near(got.at(i), heights.at(i), 1e-4f),
                     qPrintable(QStringLiteral("%1: %2, not %3").arg(i).arg(got.at(i)).arg(heights.at(i))));
    }

    // A textPath lays its text out on a guide of the path it names, cut so
    // that the text's own alignment puts it where the file does: from the
    // offset, centred on it or ending there. The path here is straight: the
    // ink lies one side bearing from where the text begins.
    void textOnAPath_data()
    {
        QTest::addColumn<QByteArray>("textPath");
        QTest::addColumn<float>("start"); // where the text begins on the line y 50
        QTest::addColumn<qint32>("alignment");
        // The width of the text at the size of 5 that the test gives it; the centred and
        // end-anchored rows subtract half or all of it.
        const float w = Advance("AB", 5.0f);
        // The path runs from x 10 to x 90, so an offset of 20 puts the start at 30. A quarter of
        // the length of 80, in the next row, is the same 20.
        QTest::newRow("from the offset")
            << QByteArray("<textPath xlink:href=\"#p\" startOffset=\"20\">AB</textPath>") << 30.0f
            << qint32(TextShape::AlignLeft);
        QTest::newRow("from a share of the length")
            << QByteArray("<textPath xlink:href=\"#p\" startOffset=\"25%\">AB</textPath>") << 30.0f
            << qint32(TextShape::AlignLeft);
        QTest::newRow("centred on the middle")
            << QByteArray(
                   "<textPath xlink:href=\"#p\" startOffset=\"50%\" text-anchor=\"middle\">AB</textPath>")
            << 50.0f - w / 2.0f << qint32(TextShape::AlignMiddle);
        // The anchor comes from a style here and from an attribute in the row above; both have to
        // end in the same alignment. Offset 15 lies at x 25, and half the width comes off that.
        QTest::newRow("centred before the middle")
            << QByteArray("<textPath xlink:href=\"#p\" startOffset=\"15\" "
                          "style=\"text-anchor:middle\">AB</textPath>")
            << 25.0f - w / 2.0f << qint32(TextShape::AlignMiddle);
        // Offset 60 is x 70 on the path, and the text ends there, so it begins a full width
        // earlier.
        QTest::newRow("ending at the offset")
            << QByteArray("<textPath xlink:href=\"#p\" startOffset=\"60\" text-anchor=\"end\">AB</textPath>")
            << 70.0f - w << qint32(TextShape::AlignRight);
    }
    void textOnAPath()
    {
        QFETCH(QByteArray, textPath);
        QFETCH(float, start);
        QFETCH(qint32, alignment);
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        SVGTranslator reader;
        reader.quiet = true;
        auto root =
            ReadWith(reader, "<path id=\"p\" d=\"M10 50 L90 50\" stroke=\"blue\" fill=\"none\"/><text "
                             "font-size=\"5\">" +
                                 textPath + "</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        TextShape* text = texts.first();
        QCOMPARE(text->Ah, alignment);
        QVERIFY(text->pathShape);
        // The guide is drawn nowhere: no colour of the file puts it on a
        // cut layer.
        QCOMPARE(FiledColour(reader, text->pathShape), QStringLiteral("none"));
        // The blue path of the file and the guide are separate shapes: the text does not take the
        // drawn path for its guide, and the guide is found as a second path leaf.
        QCOMPARE(LeavesOf<PathShape>(root.get(), ShapeType_Path).size(), 2);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(4096);
        // The rectangle is measured from the pen with y down, so its top is negative for ink above
        // the baseline. A and B have no descenders, so the lower edge of the bounds can be
        // compared with the baseline itself.
        const QRectF ink = QFontMetricsF(font).tightBoundingRect(QStringLiteral("AB"));
        const double s = 5.0 / 4096.0;
        const Rect2 box = text->GetBounds();
        // The baseline on the line (y up), the ink where the text begins.
        QVERIFY2(std::fabs(box.x - (start + ink.left() * s)) < 0.02 &&
                     std::fabs(box.Right() - (start + ink.right() * s)) < 0.02 &&
                     std::fabs(box.y + 50.0) < 0.02 && std::fabs(box.Top() - (-50.0 - ink.top() * s)) < 0.02,
                 qPrintable(QStringLiteral("%1 %2 %3 %4, begins at %5")
                                .arg(box.x)
                                .arg(box.y)
                                .arg(box.Right())
                                .arg(box.Top())
                                .arg(start)));
        // A path that was found and used must not leave a message behind; the test on missing
        // paths below expects one.
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));
    }

    // Runs of a textPath follow one another along the path.
    void runsOnAPath()
    {
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        // The path starts at x 10 and the offset is 10, so the first run begins at 20. The bold
        // span makes a second run, which has to go on along the path from there.
        auto root =
            Read("<path id=\"p\" d=\"M10 50 L90 50\"/><text font-size=\"5\"><textPath xlink:href=\"#p\" "
                 "startOffset=\"10\">A <tspan font-weight=\"bold\">B</tspan></textPath></text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 2);
        // Each run gets a guide of its own, since a guide's first point is what places the run on
        // the path.
        QVERIFY(texts.at(0)->pathShape && texts.at(1)->pathShape &&
                texts.at(0)->pathShape != texts.at(1)->pathShape);
        // A guide begins where its run begins, so the first vertex gives the position. The cast
        // relies on the guide being a PathShape. Its y runs up, hence the -50 below for y 50.
        auto guideStart = [](TextShape* t)
        { return static_cast<PathShape*>(t->pathShape.get())->Vertex(0).Pos(); };
        // The space between the runs counts at the regular weight, as it stands before the bold
        // span.
        const float second = 20.0f + Advance("A", 5.0f) + Advance(" ", 5.0f);
        QVERIFY2(Near(guideStart(texts.at(0)).x, 20.0f, 0.005f) &&
                     Near(guideStart(texts.at(0)).y, -50.0f, 0.005f),
                 qPrintable(PointText(guideStart(texts.at(0)))));
        QVERIFY2(Near(guideStart(texts.at(1)).x, second, 0.005f),
                 qPrintable(PointText(guideStart(texts.at(1)))));
        QVERIFY(texts.at(1)->Bold);
    }

    // A copy of a text on a path follows the copy of its guide, where the
    // use puts both.
    void textOnAPathThroughAUse()
    {
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        SVGTranslator reader;
        reader.quiet = true;
        // The path and the text are both in defs and draw nothing themselves; what the tree holds
        // comes from the two use elements. One moves its copy down by 10, the other to the right
        // by 5.
        auto root = ReadWith(reader, "<defs><path id=\"p\" d=\"M10 50 L90 50\"/><text id=\"t\" font-size=\"5\">"
                                     "<textPath xlink:href=\"#p\" startOffset=\"20\">AB</textPath></text></defs>"
                                     "<use xlink:href=\"#t\" y=\"10\"/><use xlink:href=\"#t\" x=\"5\"/>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 2);
        const QList<PathShape*> guides = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        // One guide for each copy. With a shared guide the two texts could not stand in different
        // places.
        QCOMPARE(guides.size(), 2);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(4096);
        const double left = QFontMetricsF(font).tightBoundingRect(QStringLiteral("AB")).left() * 5.0 / 4096.0;
        // The path begins at x 10 and the offset adds 20, giving 30; the second use adds 5 more.
        // The baseline is y 50 in the file, or -50 in the shapes, and the first use takes it to
        // -60.
        const float wantX[2] = {30.0f, 35.0f};
        const float wantBaseline[2] = {-60.0f, -50.0f};
        for (int i = 0; i < 2; ++i)
        {
            QCOMPARE(texts.at(i)->pathShape.get(), guides.at(i));
            // The link runs both ways, and a copy needs both ends renewed: the text has to name
            // its own guide, and that guide the copied text and not the original.
            QCOMPARE(guides.at(i)->usedBy, texts.at(i));
            QCOMPARE(FiledColour(reader, guides.at(i)), QStringLiteral("none"));
            const Rect2 box = texts.at(i)->GetBounds();
            QVERIFY2(Near(box.x, wantX[i] + float(left), 0.02f) && Near(box.y, wantBaseline[i], 0.02f),
                     qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(box.x).arg(box.y)));
        }
    }

    // A textPath that names no shape leaves its text at the text's own
    // place, and the import says why.
    void textPathNamingNoPath_data()
    {
        // Three causes are told apart: the name leads nowhere, it leads to something that is no
        // shape, or it leads to a shape that has no outline to follow.
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QString>("cause");
        const QString missing = QStringLiteral("the path they name is not in the file");
        const QString noShape = QStringLiteral("the element they name is not a shape");
        const QString noOutline = QStringLiteral("the shape they name has no outline");
        QTest::newRow("no element") << QByteArray("#nothing") << missing;
        // An element with the id p is in this file, but the reference names another file, so it
        // counts as missing and is not looked up here.
        QTest::newRow("another file") << QByteArray("other.svg#p") << missing;
        // The group holds a rectangle and a circle, yet neither is picked as a guide: the named
        // element has to be a shape itself.
        QTest::newRow("a group") << QByteArray("#g") << noShape;
        QTest::newRow("a gradient") << QByteArray("#gradient") << noShape;
        // The text names itself through its own id. It is refused as no shape, like any other
        // text.
        QTest::newRow("a text") << QByteArray("#t") << noShape;
        QTest::newRow("a circle without a radius") << QByteArray("#c") << noOutline;
        QTest::newRow("a path without data") << QByteArray("#p") << noOutline;
    }
    void textPathNamingNoPath()
    {
        QFETCH(QByteArray, reference);
        QFETCH(QString, cause);
        AppPrefsScope prefs;
        SVGTranslator reader;
        // Quiet does not stop the reader from collecting warnings, which the end of this test
        // relies on.
        reader.quiet = true;
        // The circle has a centre but no radius, and the path has empty data. Both are shapes by
        // kind, which sets them apart from the group, the gradient and the text.
        auto root = ReadWith(reader, "<defs><g id=\"g\"><rect width=\"5\" height=\"5\"/><circle r=\"3\"/></g>"
                                     "<linearGradient id=\"gradient\"/><circle id=\"c\" cx=\"4\"/>"
                                     "<path id=\"p\" d=\"\"/></defs><text id=\"t\" x=\"5\" y=\"10\"><textPath "
                                     "xlink:href=\"" +
                                         reference + "\">Hi</textPath></text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        // Without a guide the text must still arrive, as an ordinary one at its own x and y, and
        // must not be dropped.
        QVERIFY(!texts.first()->pathShape);
        QVERIFY(Near(Pen(texts.first()).x, 5.0f) && Near(Pen(texts.first()).y, 10.0f));
        // One message for the whole import, opening with the number of texts it concerns.
        QCOMPARE(reader.warnings.size(), 1);
        QCOMPARE(reader.warnings.first(),
                 QStringLiteral("1 texts on a path were placed at the text's own position: ") + cause);
    }

    // Every basic shape guides a text from where SVG 2 starts its path, in
    // the direction it runs: the first character's frame stands on that
    // point, its baseline along that direction (user units, y down; the
    // curves are wide enough there for the first half letter to run
    // straight within 0.03).
    void textPathOnBasicShapes_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("direction");
        QTest::addColumn<double>("length");
        // Ramanujan's approximation of an ellipse's perimeter from its half axes. For equal axes
        // it is exact: with a = b = r the root is 4r, and pi * (6r - 4r) leaves 2 * pi * r.
        auto ellipse = [](double a, double b)
        { return M_PI * (3.0 * (a + b) - std::sqrt((3.0 * a + b) * (a + 3.0 * b))); };
        // The start is the rightmost point, 50 + 40 = 90 at the height of the centre, and the
        // outline sets off down the page, since y grows downwards here.
        QTest::newRow("circle") << QByteArray("<circle id=\"s\" cx=\"50\" cy=\"45\" r=\"40\"/>")
                                << QPointF(90, 45) << QPointF(0, 1) << 2.0 * M_PI * 40.0;
        QTest::newRow("ellipse") << QByteArray("<ellipse id=\"s\" cx=\"50\" cy=\"40\" rx=\"10\" ry=\"30\"/>")
                                 << QPointF(60, 40) << QPointF(0, 1) << ellipse(10.0, 30.0);
        QTest::newRow("rectangle") << QByteArray("<rect id=\"s\" x=\"10\" y=\"20\" width=\"60\" height=\"30\"/>")
                                   << QPointF(10, 20) << QPointF(1, 0) << 180.0;
        // The path starts after the first corner, at x 10 + 5. The four corners take 5 off both
        // ends of each side, 40 in all, and give back the quarters of one full circle of radius 5.
        QTest::newRow("rounded rectangle")
            << QByteArray("<rect id=\"s\" x=\"10\" y=\"20\" width=\"60\" height=\"30\" rx=\"5\"/>")
            << QPointF(15, 20) << QPointF(1, 0) << 180.0 - 40.0 + 2.0 * M_PI * 5.0;
        // Radii are held to half the sides, so 40 becomes 30 across and 15 down. No straight piece
        // remains: the outline is an ellipse that starts at the middle of the top side, x 10 + 30.
        QTest::newRow("rounded rectangle, radii past the sides")
            << QByteArray("<rect id=\"s\" x=\"10\" y=\"20\" width=\"60\" height=\"30\" rx=\"40\" ry=\"40\"/>")
            << QPointF(40, 20) << QPointF(1, 0) << ellipse(30.0, 15.0);
        QTest::newRow("line") << QByteArray("<line id=\"s\" x1=\"90\" y1=\"10\" x2=\"30\" y2=\"70\"/>")
                              << QPointF(90, 10) << QPointF(-1, 1) << std::hypot(60.0, 60.0);
        // An open line of 70 + 70. The polygon below has the same points and is closed, so its
        // guide is longer by the diagonal back to the start.
        QTest::newRow("polyline") << QByteArray("<polyline id=\"s\" points=\"20 80 20 10 90 10\"/>")
                                  << QPointF(20, 80) << QPointF(0, -1) << 140.0;
        QTest::newRow("polygon") << QByteArray("<polygon id=\"s\" points=\"20,80 20,10 90,10\"/>")
                                 << QPointF(20, 80) << QPointF(0, -1) << 140.0 + std::hypot(70.0, 70.0);
    }
    void textPathOnBasicShapes()
    {
        QFETCH(QByteArray, shape);
        QFETCH(QPointF, start);
        QFETCH(QPointF, direction);
        QFETCH(double, length);
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        SVGTranslator reader;
        reader.quiet = true;
        auto root = ReadWith(reader, "<defs>" + shape +
                                         "</defs><text font-size=\"4\"><textPath xlink:href=\"#s\">Hi</textPath>"
                                         "</text>");
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        TextShape* text = texts.first();
        QVERIFY(text->pathShape);
        auto* guide = static_cast<PathShape*>(text->pathShape.get());
        // The guide's length is the shape's perimeter (the ellipse's and the
        // clamped corners' by Ramanujan's formula, within 0.1 mm).
        QVERIFY2(std::fabs(guide->ComputeLength() - length) < 0.1,
                 qPrintable(QStringLiteral("%1, not %2").arg(guide->ComputeLength()).arg(length)));
        // The call is made for the character frames read next; the path it returns is not used.
        text->GetPath();
        QVERIFY(!text->charFrames.isEmpty());
        // The first frame stands half the H's advance along the start.
        const double half = Advance("H", 4.0f) / 2.0;
        // The rows give directions of any length, such as -1, 1 for the slanting line. Divided by
        // its length of about 1.414 the direction becomes a unit vector, so that half an advance
        // along it is a true distance.
        const double norm = std::hypot(direction.x(), direction.y());
        const QPointF along = direction / norm;
        const TextCharFrame& frame = text->charFrames.first();
        const QPointF want = start + along * half;
        // Frames are in shape coordinates with y up, while start and direction are in the file's,
        // so y changes sign before the comparison.
        const QPointF got(frame.bottom.x, -frame.bottom.y);
        QVERIFY2(std::hypot(got.x() - want.x(), got.y() - want.y()) < 0.1,
                 qPrintable(QStringLiteral("%1,%2, not %3,%4").arg(got.x()).arg(got.y()).arg(want.x()).arg(want.y())));
        // Upright on it: the frame's axis stands to the left of the way
        // the outline runs (y down: up is the direction turned back).
        const QPointF up(frame.top.x - frame.bottom.x, -(frame.top.y - frame.bottom.y));
        // A quarter turn of the direction: along 1, 0 gives 0, -1, which is up the page. As this
        // is a unit vector, the check below asks for a cosine above 0.99, or less than about 8
        // degrees of tilt. A frame without height fails it too.
        const QPointF left(along.y(), -along.x());
        QVERIFY2(up.x() * left.x() + up.y() * left.y() > 0.99 * std::hypot(up.x(), up.y()),
                 qPrintable(QStringLiteral("up %1,%2").arg(up.x()).arg(up.y())));
    }

    void spanPositions()
    {
        AppPrefsScope prefs;
        // The first span replaces both coordinates of the text. The second gives none of its own
        // and goes on from the first span, not from the text's 10, 20.
        auto root = Read("<text x=\"10\" y=\"20\"><tspan x=\"30\" y=\"40\">A</tspan><tspan dy=\"15\">B</tspan>"
                         "</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 2);
        QVERIFY(Near(Pen(texts.at(0)).x, 30.0f) && Near(Pen(texts.at(0)).y, 40.0f));
        QVERIFY(Near(Pen(texts.at(1)).y, 40.0f)); // dy has no effect
        // A lower bound is enough to show that the pen moved on past A; this test sets no font, so
        // the exact advance is left open.
        QVERIFY(Pen(texts.at(1)).x > 30.0f);
    }

    // Weight and slant come from attributes, class rules and style
    // properties alike, the nearest declaration winning.
    void weightAndStyle_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("flags"); // each text shape: b bold, i italic, - neither
        QTest::newRow("attribute bold") << QByteArray("<text font-weight=\"bold\">A</text>") << "b";
        QTest::newRow("attribute 700") << QByteArray("<text font-weight=\"700\">A</text>") << "b";
        // The border lies between the two: 600 counts as bold and 500 as plain. The flags of
        // several texts are joined by a blank, so b and a dash stand for the first and the second.
        QTest::newRow("600 is bold, 500 is not")
            << QByteArray("<text font-weight=\"600\">A</text><text font-weight=\"500\">B</text>") << "b -";
        QTest::newRow("900 and bolder")
            << QByteArray(
                   "<text style=\"font-weight:900\">A</text><text style=\"font-weight:bolder\">B</text>")
            << "b b";
        QTest::newRow("normal and lighter")
            << QByteArray("<text font-weight=\"normal\">A</text><text font-weight=\"lighter\">B</text>")
            << "- -";
        QTest::newRow("style property")
            << QByteArray("<text style=\"font-size:5px;font-weight:bold\">A</text>") << "b";
        QTest::newRow("class rule")
            << QByteArray("<style>.h{font-weight:bold;font-style:italic}</style><text class=\"h\">A</text>")
            << "bi";
        QTest::newRow("inherited from a group")
            << QByteArray("<g style=\"font-weight:bold\"><text>A</text></g>") << "b";
        QTest::newRow("inherited attribute")
            << QByteArray("<g font-style=\"italic\"><text>A</text></g>") << "i";
        QTest::newRow("italic and oblique")
            << QByteArray(
                   "<text font-style=\"italic\">A</text><text style=\"font-style:oblique 10deg\">B</text>")
            << "i i";
        QTest::newRow("a bold span in a plain line")
            << QByteArray("<text>A<tspan style=\"font-weight:bold\">B</tspan>C</text>") << "- b -";
        // Weight and slant are inherited separately: the first span switches off bold and stays
        // italic, the second switches off italic and stays bold.
        QTest::newRow("a plain span in a bold text")
            << QByteArray(
                   "<text style=\"font-weight:bold;font-style:italic\">A<tspan style=\"font-weight:normal\">B"
                   "</tspan><tspan font-style=\"normal\">C</tspan></text>")
            << "bi i b";
        // The nearer element wins even with the weaker kind of declaration. Within one element a
        // style would beat the attribute, as the font size tests show.
        QTest::newRow("the span's attribute beats the text's style")
            << QByteArray("<text style=\"font-weight:bold\"><tspan font-weight=\"400\">A</tspan></text>")
            << "-";
    }
    void weightAndStyle()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, flags);
        AppPrefsScope prefs;
        auto root = Read(body);
        QStringList got;
        for (TextShape* t : Texts(root.get()))
        {
            // A shape without characters has no weight or slant to show, so it adds nothing to the
            // joined flags.
            if (t->Str.isEmpty())
                continue;
            QString f;
            if (t->Bold)
                f += u'b';
            if (t->Italic)
                f += u'i';
            got.append(f.isEmpty() ? QStringLiteral("-") : f);
        }
        QCOMPARE(got.join(u' '), flags);
    }

    void anchorAndBaseline()
    {
        AppPrefsScope prefs;
        // The anchor is declared on the text alone, and the spans have to take it over: a run
        // left-aligned among centred ones would break the line.
        auto middle = Read("<text text-anchor=\"middle\">A<tspan>B</tspan><tspan>C</tspan></text>");
        const QList<TextShape*> texts = Texts(middle.get());
        QCOMPARE(texts.size(), 3);
        for (TextShape* t : texts)
            QCOMPARE(t->Ah, qint32(TextShape::AlignMiddle));
        // Hanging puts the letters below the given y, so the shape is aligned by its top. Without
        // the property it is aligned by its bottom, at the baseline.
        auto hanging = Read("<text dominant-baseline=\"hanging\">A</text>");
        QCOMPARE(Texts(hanging.get()).first()->Av, qint32(TextShape::AlignTop));
        auto plain = Read("<text>A</text>");
        QCOMPARE(Texts(plain.get()).first()->Av, qint32(TextShape::AlignBottom));
    }

    // The pen lies at the file's x: the ink starts one side bearing to its
    // right, and an anchor takes the advance's middle or end.
    void inkKeepsItsSideBearing_data()
    {
        QTest::addColumn<QByteArray>("anchor");
        QTest::addColumn<double>("advanceShare"); // of the advance left of x
        QTest::newRow("start") << QByteArray("start") << 0.0;
        QTest::newRow("middle") << QByteArray("middle") << 0.5;
        QTest::newRow("end") << QByteArray("end") << 1.0;
    }
    void inkKeepsItsSideBearing()
    {
        QFETCH(QByteArray, anchor);
        QFETCH(double, advanceShare);
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        auto root =
            Read("<text x=\"20\" y=\"30\" font-size=\"10\" text-anchor=\"" + anchor + "\">Laser</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        // Qt's own measure of the line, at a size that holds its fractions.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(4096);
        const QFontMetricsF m(font);
        // Dividing by 409.6 is 4096 over the font size of 10, which scales the measure to the size
        // in the file.
        const double advance = m.horizontalAdvance(QStringLiteral("Laser")) / 409.6;
        const double bearing = m.tightBoundingRect(QStringLiteral("Laser")).left() / 409.6;
        // Guards the test itself: if the ink began at the pen, a reader that placed the ink at x
        // and one that placed the pen there would give the same box within the tolerance of 0.02.
        QVERIFY(bearing > 0.5); // the L of DejaVu Sans stands off its pen
        // From x 20 the anchor's share of the advance goes to the left, then the bearing leads
        // back to the ink. For middle that is 20 less half the advance plus the bearing.
        const double left = 20.0 - advanceShare * advance + bearing;
        const Rect2 box = texts.first()->GetBounds();
        QVERIFY2(std::fabs(box.x - left) < 0.02, qPrintable(QStringLiteral("%1 %2").arg(box.x).arg(left)));
    }

    void colourOfSpans()
    {
        AppPrefsScope prefs;
        SVGTranslator reader;
        reader.quiet = true;
        const QByteArray svg =
            MmSvg("<text fill=\"#0000ff\">A<tspan fill=\"#ff0000\">B</tspan><tspan fill=\"none\">C</tspan></text>");
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        const QList<TextShape*> texts = Texts(root.get());
        // The span with fill none still arrives as a text, unlike a path without any paint, which
        // the import skips.
        QCOMPARE(texts.size(), 3);
        // The reader files each shape under a colour group and keeps the groups itself, so the
        // lookup goes through the reader and not through the shape.
        auto colour = [&](Shape* s)
        {
            const ColorGroup& g = reader.colorGroups.groups.at(reader.colorGroups.GroupOf(s));
            return QColor(g.red, g.green, g.blue).name();
        };
        QCOMPARE(colour(texts.at(0)), QStringLiteral("#0000ff"));
        QCOMPARE(colour(texts.at(1)), QStringLiteral("#ff0000"));
        // A span whose paint is none keeps the colour it inherited.
        QCOMPARE(colour(texts.at(2)), QStringLiteral("#0000ff"));
    }

    void glyphsStandUprightOnTheirBaseline()
    {
        AppPrefsScope prefs;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        auto root = Read("<text x=\"25\" y=\"15\" text-anchor=\"middle\" font-size=\"10\">HI</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        const Rect2 box = texts.first()->GetBounds();
        // Centred on x 25; capitals stand on the baseline y 15 (-15 y up) and
        // reach about 7 mm above it.
        QVERIFY2(std::fabs(box.Center().x - 25.0f) < 0.5f, qPrintable(PointText(box.Center())));
        // Fails for letters turned upside down: hanging from the baseline they would reach from
        // about -22 to -15, and the lower edge of the box would miss -15 by far.
        QVERIFY2(Near(box.y, -15.0f, 0.3f) && box.Top() > -9.0f && box.Top() < -7.0f,
                 qPrintable(QStringLiteral("%1 %2").arg(box.y).arg(box.Top())));
    }

    void textInsideDefsIsPlacedByItsUse()
    {
        AppPrefsScope prefs;
        // The text has no x, so the 5 is the offset of the use alone. A count of one shows that
        // the definition is not drawn a second time at its own place.
        auto root = Read("<defs><text id=\"t\">A</text></defs><use xlink:href=\"#t\" x=\"5\"/>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first()->Str, QStringLiteral("A"));
        QVERIFY(Near(Pen(texts.first()).x, 5.0f));
    }
};

// Fonts and their metrics need a running GUI application, which QTEST_MAIN creates before it runs
// the tests.
QTEST_MAIN(TestSvgText)
#include "tst_svgtext.moc"
