/*
 * Pins down how SVGTranslator turns paint declarations into a colour, from a single colour text up
 * to a whole import. ParseColor, ParseStyleColor and FindStyleValue are called directly and answer
 * through out-parameters, while the paint and style sheet tests wrap a fragment in an SVG
 * document, import it and read the colour of the first leaf. The import rows describe a ranking:
 * nearest element first, then its style, its classes and its attributes, and within one of these
 * sources stroke before fill. Each test takes its rows from the slot of the same name ending in
 * _data.
 */
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// The colour of the first leaf of `body`, or "skipped" when nothing came in.
QString ColourOfFirstShape(const QByteArray& body)
{
    // The reader has to live on after Import, since FiledColour looks the shape's colour up with
    // it. The leaves are plain pointers into the tree that root owns, so both stay in scope until
    // the colour has become a string.
    SVGTranslator reader;
    reader.quiet = true;
    const QByteArray svg = MmSvg(body);
    std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
    const QList<Shape*> leaves = Leaves(root.get());
    // An element without any paint leaves no leaf; the word takes the place of a colour so that
    // one column can expect either outcome. The test for it also keeps first() off an empty list.
    return leaves.isEmpty() ? QStringLiteral("skipped") : FiledColour(reader, leaves.first());
}
} // namespace

// Qt Test finds the slots by name and runs a test once for each row of its _data slot. Renaming
// one of a pair without the other leaves QFETCH without data.
class TestSvgStyle : public QObject
{
    Q_OBJECT

private slots:
    void parseColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("colour");
        QTest::newRow("three digits") << "#abc" << true << "#aabbcc";
        QTest::newRow("six digits") << " #1a2B3c " << true << "#1a2b3c";
        QTest::newRow("eight digits keep the low 24 bits") << "#12345678" << true << "#345678";
        // The leading # settles that the text counts as read: digits that are not hexadecimal give
        // black and true, not false.
        QTest::newRow("bad hexadecimal is black") << "#xyz1" << true << "#000000";
        // Half of 255 is 127.5 and comes out as 127, or 7f: the share is cut, not rounded up.
        QTest::newRow("rgb percent") << "rgb(100%, 0%, 50%)" << true << "#ff007f";
        QTest::newRow("rgb numbers clamped") << "rgb(300,-5, 16)" << true << "#ff0010";
        QTest::newRow("rgb decimals read as 0") << "rgb(1.5,2,3)" << true << "#000203";
        QTest::newRow("rgb needs three parts") << "rgb(1,2)" << false << "";
        // The function name has to be in lower case, whereas the colour names below are also read
        // in capitals and mixed case.
        QTest::newRow("RGB is no colour") << "RGB(1,2,3)" << false << "";
        QTest::newRow("rgba is no colour") << "rgba(1,2,3,0.5)" << false << "";
        QTest::newRow("name") << "red" << true << "#ff0000";
        QTest::newRow("name in capitals") << "RED" << true << "#ff0000";
        QTest::newRow("mixed case") << "Red" << true << "#ff0000";
        QTest::newRow("grey spelling") << "darkslategrey" << true << "#2f4f4f";
        QTest::newRow("gray spelling") << "lightgray" << true << "#d3d3d3";
        QTest::newRow("transparent") << "transparent" << false << "";
        // No colour comes from the word itself; the paint rows further down show the import
        // resolving it from the color property.
        QTest::newRow("currentColor") << "currentColor" << false << "";
        QTest::newRow("empty") << "  " << false << "";
    }
    void parseColor()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QString, colour);
        // No row expects this start value, so a result left untouched shows up, and the alpha of
        // 200 differs from the 255 of an opaque colour.
        QColor c(1, 2, 3, 200);
        QCOMPARE(SVGTranslator::ParseColor(text, c), read);
        if (read)
        {
            QCOMPARE(c.name(), colour);
            QCOMPARE(c.alpha(), 200); // only red, green and blue are set
        }
        else
        {
            QCOMPARE(c, QColor(1, 2, 3, 200));
        }
    }

    void parseStyleColor_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("none");
        QTest::newRow("fill alone") << "fill:#f00" << true << "#ff0000" << false;
        QTest::newRow("stroke after fill wins") << "fill:#f00;stroke:#00f" << true << "#0000ff" << false;
        QTest::newRow("stroke before fill wins") << "stroke:#00f;fill:#f00" << true << "#0000ff" << false;
        // An empty stroke ends the scan with nothing found. The fill after it is not reached, and
        // the start colour 1, 2, 3 shows as #010203.
        QTest::newRow("stroke without value stops") << "stroke:;fill:#f00" << false << "#010203" << false;
        QTest::newRow("space before the colon ignored") << "stroke :#00f;fill:#f00" << true << "#ff0000"
                                                        << false;
        QTest::newRow("space after the colon read") << "stroke: #00f" << true << "#0000ff" << false;
        // The blank makes this value differ from the none of the next row: it is not passed over,
        // and the scan ends before the fill.
        QTest::newRow("spaced none stops the scan") << "stroke: none;fill:#f00" << false << "#010203" << false;
        QTest::newRow("stroke none passed over") << "stroke:none;fill:#0f0" << true << "#00ff00" << false;
        QTest::newRow("fill none") << "fill:none;stroke-width:2" << false << "#010203" << true;
        // The three results move separately: the first fill writes #ff0000, then the second clears
        // the found result and sets none, leaving the colour as it was. The colour therefore means
        // something only together with the return value.
        QTest::newRow("last fill counts") << "fill:#f00;fill:none" << false << "#ff0000" << true;
        QTest::newRow("later fill replaces") << "fill:none;fill:#0f0" << true << "#00ff00" << false;
        QTest::newRow("other declarations") << "stroke-width:1;opacity:0.5" << false << "#010203" << false;
        QTest::newRow("stroke currentColor is black here")
            << "stroke:currentColor" << true << "#000000" << false;
        QTest::newRow("fill reference is black") << "fill:url(#a)" << true << "#000000" << false;
        QTest::newRow("fill reference with a fallback") << "fill:url(#a) red" << true << "#ff0000" << false;
    }
    void parseStyleColor()
    {
        QFETCH(QString, style);
        QFETCH(bool, found);
        QFETCH(QString, colour);
        QFETCH(bool, none);
        QColor c(1, 2, 3);
        bool isNone = false;
        QCOMPARE(SVGTranslator::ParseStyleColor(style, c, isNone), found);
        QCOMPARE(c.name(), colour);
        QCOMPARE(isNone, none);
    }

    void paint_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("colour");
        const QByteArray d = "d=\"M0 0 L10 10\"";
        QTest::newRow("fill and stroke none: skipped")
            << QByteArray("<path fill=\"none\" stroke=\"none\" " + d + "/>") << "skipped";
        QTest::newRow("own none stays under a red-stroked group")
            << QByteArray("<g stroke=\"red\"><path fill=\"none\" stroke=\"none\" " + d + "/></g>")
            << "skipped";
        // None on a group does not travel down as the path's own none would: the path declares
        // nothing itself, so it is drawn in the default black and not skipped.
        QTest::newRow("a group's none leaves the default black fill")
            << QByteArray("<g stroke=\"none\"><path " + d + "/></g>") << "#000000";
        QTest::newRow("stroke none with fill red") << QByteArray("<path stroke=\"none\" fill=\"red\" " + d + "/>")
                                                   << "#ff0000";
        // Whether this definition stands in the file decides what url(#g) means: without it a fill
        // counts as none and the path is skipped, with it the fill is black unless a fallback
        // colour follows the reference.
        const QByteArray gradient =
            "<defs><linearGradient id=\"g\"><stop stop-color=\"red\"/></linearGradient></defs>";
        QTest::newRow("fill naming no gradient counts as none")
            << QByteArray("<path fill=\"url(#g)\" " + d + "/>") << "skipped";
        QTest::newRow("gradient fill is black")
            << QByteArray(gradient + "<g fill=\"#00f\"><path fill=\"url(#g)\" " + d + "/></g>") << "#000000";
        QTest::newRow("gradient fill takes its fallback")
            << QByteArray(gradient + "<path fill=\"url(#g) #f0f\" " + d + "/>") << "#ff00ff";
        QTest::newRow("gradient stroke in a style")
            << QByteArray(gradient + "<path style=\"stroke:url(#g)\" fill=\"red\" " + d + "/>") << "#000000";
        QTest::newRow("missing gradient with a fallback")
            << QByteArray("<path stroke=\"url(#nothing) #0f0\" " + d + "/>") << "#00ff00";
        QTest::newRow("currentColor of the color attribute")
            << QByteArray("<g color=\"#0a0\"><path fill=\"none\" stroke=\"currentColor\" " + d + "/></g>")
            << "#00aa00";
        QTest::newRow("currentColor of a color in the style")
            << QByteArray("<path style=\"color:#123456;fill:currentColor\" " + d + "/>") << "#123456";
        QTest::newRow("currentColor of a color in a class")
            << QByteArray("<style>.c{color:#654321}</style><g class=\"c\"><path stroke=\"currentColor\" " +
                          d + "/></g>")
            << "#654321";
        QTest::newRow("currentColor without a color is black")
            << QByteArray("<g stroke=\"red\"><path stroke=\"currentColor\" " + d + "/></g>") << "#000000";
        QTest::newRow("stroke before fill") << QByteArray("<path fill=\"red\" stroke=\"#0f0\" " + d + "/>")
                                            << "#00ff00";
        // The source ranks above the property: a fill in the style beats a stroke in an attribute,
        // although stroke wins where both stand in the same place.
        QTest::newRow("style before attributes")
            << QByteArray("<path stroke=\"red\" style=\"fill:#00f\" " + d + "/>") << "#0000ff";
        QTest::newRow("undefined is black") << QByteArray("<path stroke=\"undefined\" " + d + "/>") << "#000000";
        QTest::newRow("no colour anywhere is black") << QByteArray("<g><path " + d + "/><path " + d + "/></g>")
                                                     << "#000000";
        QTest::newRow("nearest ancestor wins")
            << QByteArray("<g stroke=\"red\"><g fill=\"#00f\"><path " + d + "/></g></g>") << "#0000ff";
        QTest::newRow("class before attributes")
            << QByteArray("<style>.a{stroke:#0f0}</style><path class=\"a\" stroke=\"red\" " + d + "/>")
            << "#00ff00";
        QTest::newRow("own style before class")
            << QByteArray("<style>.a{stroke:#0f0}</style><path class=\"a\" style=\"fill:#00f\" " + d + "/>")
            << "#0000ff";
        QTest::newRow("a rule is known only after its sheet")
            << QByteArray("<path class=\"a\" " + d + "/><style>.a{stroke:#0f0}</style>") << "#000000";
    }
    void paint()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, colour);
        // Made before the import and kept to the end of the test, so that the import runs within
        // its scope.
        AppPrefsScope prefs;
        QCOMPARE(ColourOfFirstShape(body), colour);
    }

    void styleSheets_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("colour");
        // Qt Test stores a bare literal in a row as a QString, so each sheet is wrapped in
        // QByteArray to match the type of its column.
        QTest::newRow("class rule") << QByteArray(".a{stroke:#f00}") << "a" << "#ff0000";
        // The path rule ends the reading of the sheet, so .b is unknown and the path stays black.
        // The next row uses the same sheet to show that .a, read before it, still holds.
        QTest::newRow("element rule ends the sheet")
            << QByteArray(".a{stroke:#f00} path{stroke:#0f0} .b{stroke:#00f}") << "b" << "#000000";
        QTest::newRow("first class before an element rule")
            << QByteArray(".a{stroke:#f00} path{stroke:#0f0} .b{stroke:#00f}") << "a" << "#ff0000";
        QTest::newRow("two rules of one class merge")
            << QByteArray(".a{fill:#f00}\n.a{stroke:#00f}") << "a" << "#0000ff";
        QTest::newRow("a later rule's stroke wins")
            << QByteArray(".a{stroke:#f00}\n.a{stroke:#00f}") << "a" << "#0000ff";
        QTest::newRow("a later rule's fill wins") << QByteArray(".a{fill:#f00}\n.a{fill:#00f}") << "a" << "#0000ff";
        QTest::newRow("a later rule takes the stroke away")
            << QByteArray(".a{stroke:#f00}\n.a{stroke:none;fill:#0f0}") << "a" << "#00ff00";
        QTest::newRow("a stroke kept through later rules")
            << QByteArray(".a{stroke:#f00;fill:#0f0}\n.a{fill:#00f}\n.a{fill:#0f0}") << "a" << "#ff0000";
        QTest::newRow("later in one rule wins") << QByteArray(".a{stroke:#f00;stroke:#00f}") << "a" << "#0000ff";
        QTest::newRow("selector list") << QByteArray(".a, .b {stroke:#0f0}") << "b" << "#00ff00";
        // The declarations are joined in the order of the attribute, .b and then .a, so the last
        // fill is #f00. In the order of the sheet it would be #0f0.
        QTest::newRow("classes joined in attribute order")
            << QByteArray(".a{fill:#f00}.b{fill:#0f0}") << "b a" << "#ff0000";
        QTest::newRow("unknown class contributes nothing") << QByteArray(".a{stroke:#f00}") << "zz a"
                                                           << "#ff0000";
        QTest::newRow("font face rule skipped over")
            << QByteArray("@font-face{font-family:x} .a{stroke:#f00}") << "a" << "#ff0000";
        QTest::newRow("compound selector never matched")
            << QByteArray(".a path{stroke:#f00}") << "a" << "#000000";
        // The sheet holds one backslash, 31 and a blank: the CSS escape for the character 1, whose
        // closing blank belongs to the escape. The class name is therefore 1x.
        QTest::newRow("escaped digit") << QByteArray(".\\31 x{stroke:#f00}") << "1x" << "#ff0000";
        QTest::newRow("empty rule keeps the next") << QByteArray(".a{} .b{stroke:#f00}") << "b" << "#ff0000";
        QTest::newRow("CDATA") << QByteArray("<![CDATA[ .a{stroke:#f00} ]]>") << "a" << "#ff0000";
    }
    void styleSheets()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, classes);
        QFETCH(QString, colour);
        AppPrefsScope prefs;
        const QByteArray body = "<style>" + sheet + "</style><path class=\"" + classes.toUtf8() +
                                "\" d=\"M0 0 L10 10\"/>";
        QCOMPARE(ColourOfFirstShape(body), colour);
    }

    void findStyleValue_data()
    {
        QTest::addColumn<QString>("declarations");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "font-size:12px;fill:red" << "font-size" << true << "12px";
        QTest::newRow("not trimmed") << "font-size: 12px ;x:y" << "font-size" << true << " 12px ";
        QTest::newRow("quotes removed") << "font-family:'DejaVu Sans'" << "font-family" << true << "DejaVu Sans";
        QTest::newRow("missing") << "fill:red" << "font-size" << false << "";
        // An empty value still counts as found, so the return value is what tells it from a
        // missing property.
        QTest::newRow("at the end") << "font-size:" << "font-size" << true << "";
    }
    void findStyleValue()
    {
        QFETCH(QString, declarations);
        QFETCH(QString, property);
        QFETCH(bool, found);
        QFETCH(QString, value);
        // Starts as a null string, which compares equal to the empty text expected when the
        // property is missing.
        QString out;
        QCOMPARE(SVGTranslator::FindStyleValue(declarations, property, out), found);
        QCOMPARE(out, value);
    }
};

// The class with Q_OBJECT is declared in this source file, so the output of moc is included after
// it; without that the meta object would be missing at link time.
QTEST_MAIN(TestSvgStyle)
#include "tst_svgstyle.moc"
