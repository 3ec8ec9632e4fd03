/*
 * Builds small DXF drawings as byte strings, imports them with DXFTranslator and checks the text
 * shapes that come out. The helpers at the top write one entity or style table. A test wraps that
 * in a section, imports it, picks out the single text with OnlyText and compares its string,
 * alignment, font and transform. The font, brace, height and paragraph code parsers are also
 * called directly as static functions. Preferences are changed through an AppPrefsScope that must
 * exist before the import that depends on them.
 */
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"
#include "formats/dxf/DXFTranslator.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

namespace
{
// DXF is a run of line pairs, a group code and then its value. The extra argument must therefore
// hold whole pairs and end in a newline, or every later code is read as a value. The entity sits
// at (10, 20) with height 2.5, the numbers many checks below rely on. Extra pairs come after the
// string.
QByteArray Text(const QByteArray& string, const QByteArray& extra = QByteArray(), const QByteArray& kind = "TEXT")
{
    return "0\n" + kind + "\n8\n0\n10\n10\n20\n20\n40\n2.5\n1\n" + string + "\n" + extra;
}

// Unlike in Text, the extra pairs go before the string in code 1.
QByteArray MText(const QByteArray& string, const QByteArray& extra = QByteArray())
{
    return "0\nMTEXT\n8\n0\n10\n10\n20\n20\n40\n2.5\n" + extra + "1\n" + string + "\n";
}

// Returns nullptr both for no text and for several, so a non-null result also proves that nothing
// else was imported as text. The shape belongs to the imported tree: keep the import result in a
// variable while using the pointer.
TextShape* OnlyText(Shape* root)
{
    const QList<TextShape*> texts = LeavesOf<TextShape>(root, ShapeType_Text);
    return texts.size() == 1 ? texts.first() : nullptr;
}

// A text picks this style by giving its name in code 7, and the font file stands in code 3. The
// style height of 0 means not fixed, and the width factor of 1 leaves the letters unstretched.
QByteArray StyleTable(const QByteArray& name, const QByteArray& font)
{
    return DxfSection("TABLES", "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\n" + name + "\n3\n" + font + "\n40\n0\n41\n1\n0\nENDTAB\n");
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, which runs once per row. QFETCH looks columns up by name, so a column and its
// fetch must agree in name and type.
class TestDxfText : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, because glyph bounds and font lookups below need real
    // fonts.
    void initTestCase() { EnsureSystemFonts(); }

    void capHeightMatchesTheTextHeight()
    {
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(Text("HELLO")));
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->Str, QStringLiteral("HELLO"));
        QCOMPARE(text->Ah, qint32(TextShape::AlignLeft));
        QCOMPARE(text->Av, qint32(TextShape::AlignBottom));
        QVERIFY(!text->Weld);
        // Capital letters without descenders stand as high as the cap height,
        // on the baseline at the insertion point.
        const Rect2 box = text->GetBounds();
        QVERIFY2(Near(box.height, 2.5f, 0.1f), qPrintable(QString::number(box.height)));
        QVERIFY2(Near(box.y, 20.0f, 0.1f), qPrintable(QString::number(box.y)));
        // The tolerance is wider here because a glyph normally starts a little to the right of its
        // origin.
        QVERIFY(Near(box.x, 10.0f, 0.3f));

        // The first brace group's font code makes the text bold.
        auto title = ImportDxf(DxfEntities(Text("{\\fTimes New Roman|b1;Title}")));
        TextShape* bold = OnlyText(title.get());
        QVERIFY(bold);
        QCOMPARE(bold->Str, QStringLiteral("Title"));
        QVERIFY(bold->Bold);
        QVERIFY(!bold->Italic);
    }

    // In ah, 0 is left, 1 centre and 2 right. In av, 0 is top, 1 middle and 2 bottom. The origin
    // is the point the text hangs on: the second point (11, 21) where the row gives one, otherwise
    // (10, 20).
    void alignmentAndPlacement_data()
    {
        QTest::addColumn<QByteArray>("entity");
        QTest::addColumn<int>("ah");
        QTest::addColumn<int>("av");
        QTest::addColumn<Point2>("origin");
        QTest::newRow("center at the alignment point") << Text("X", "72\n1\n11\n50\n21\n60\n") << 1 << 2 << Point2(50, 60);
        // Code 72 = 4 gives the same result as 1 for a TEXT: centred horizontally, with the
        // vertical alignment left at bottom.
        QTest::newRow("middle") << Text("X", "72\n4\n11\n50\n21\n60\n") << 1 << 2 << Point2(50, 60);
        QTest::newRow("justified without alignment point") << Text("X", "72\n2\n") << 2 << 2 << Point2(10, 20);
        QTest::newRow("top") << Text("X", "73\n3\n11\n50\n21\n60\n") << 0 << 0 << Point2(50, 60);
        // An ATTRIB carries its vertical alignment in code 74, where a TEXT uses 73.
        QTest::newRow("attrib middle") << Text("X", "74\n2\n11\n50\n21\n60\n", "ATTRIB") << 0 << 1 << Point2(50, 60);
        QTest::newRow("attrib 72 = 4 stays left") << Text("X", "72\n4\n", "ATTRIB") << 0 << 2 << Point2(10, 20);
        // With a repeated code 72 the first value, 2, wins over the later 1.
        QTest::newRow("attrib first 72 counts") << Text("X", "72\n2\n72\n1\n", "ATTRIB") << 2 << 2 << Point2(10, 20);
    }
    void alignmentAndPlacement()
    {
        QFETCH(QByteArray, entity);
        QFETCH(int, ah);
        QFETCH(int, av);
        QFETCH(Point2, origin);
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(entity));
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->Ah, ah);
        QCOMPARE(text->Av, av);
        const Point2 at(text->transform.dx, text->transform.dy);
        // Only bottom-aligned text has its transform exactly on the point. For the others x still
        // matches, but y must differ.
        if (av == 2)
            QCOMPARE(at, origin);
        else
            QVERIFY(Near(at.x, origin.x) && !Near(at.y, origin.y)); // shifted vertically
        if (av == 0)
            QVERIFY(at.y > origin.y); // a top-aligned text moves up
    }

    void rotationWidthAndMirror()
    {
        AppPrefsScope prefs;
        auto turned = ImportDxf(DxfEntities(Text("R", "50\n90\n41\n0.8\n")));
        TextShape* text = OnlyText(turned.get());
        QVERIFY(text);
        // The text's x axis points up, compressed to 0.8.
        const Point2 x = text->transform.MapVector(Point2(1, 0));
        // The unit vector (1, 0) shrinks to (0.8, 0) by the width factor in code 41, and the 90
        // degrees in code 50 turn it to (0, 0.8).
        QVERIFY(Near(x.x, 0.0f, 1e-5f) && Near(x.y, 0.8f, 1e-5f));
        prefs.prefs.DXFUnits = 4;
        auto inches = ImportDxf(DxfEntities(Text("W", "41\n0.8\n")));
        // The width factor is a ratio, so a different unit setting must not change it.
        QVERIFY(Near(OnlyText(inches.get())->transform.m11, 0.8f, 1e-6f));
    }

    void fontCodes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("all pieces") << "\\fArial|b1|i0|c0|p34;Hello" << "Hello" << "Arial" << true << false;
        QTest::newRow("upper-case code, italic") << "\\FCourier|i1;x" << "x" << "Courier" << false << true;
        // The second code is cut from the text, but its font B and its b1 are ignored.
        QTest::newRow("second code changes nothing") << "\\fA;x\\fB|b1;y" << "xy" << "A" << false << false;
        // Without a semicolon nothing is cut and the font name stays empty, yet both flags still
        // come back false.
        QTest::newRow("unterminated code stays") << "\\fArial x" << "\\fArial x" << "" << false << false;
        QTest::newRow("braces removed") << "{\\fTimes New Roman|b1;Title}" << "Title" << "Times New Roman" << true
                                        << false;
    }
    void fontCodes()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QString s = input;
        QString name;
        // Starting from true shows that the parser writes false itself and does not just leave the
        // flags alone.
        bool b = true, i = true;
        DXFTranslator::ParseDxfFontCodes(s, name, b, i);
        QCOMPARE(s, text);
        QCOMPARE(name, font);
        QCOMPARE(b, bold);
        QCOMPARE(i, italic);
    }

    void braceGroups_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("bold");
        QTest::newRow("whole text a group") << "{\\fTimes New Roman|b1;Title}" << "Title" << "Times New Roman" << true;
        QTest::newRow("group inside") << "A{\\fArial;B}C" << "ABC" << "Arial" << false;
        QTest::newRow("only the first group's font") << "{\\fA;x}{\\fB|b1;y}" << "xy" << "A" << false;
        // A backslash before the brace makes it a literal character, and this function leaves the
        // pair as it is.
        QTest::newRow("escaped brace is no group") << "a\\{b" << "a\\{b" << "" << false;
        QTest::newRow("no group: whole text") << "\\fArial|b1;plain" << "plain" << "Arial" << true;
    }
    void braceGroups()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(bool, bold);
        QString s = input;
        QString name;
        bool b = false, i = false;
        DXFTranslator::StripBraceGroups(s, name, b, i);
        QCOMPARE(s, text);
        QCOMPARE(name, font);
        QCOMPARE(b, bold);
    }

    void colourAndHeightCodes()
    {
        AppPrefsScope prefs;
        prefs.prefs.DXFAutoClose = 0.0f;
        // The reader is a named object because FiledRgb needs it after the import to look up the
        // shapes' colours.
        DXFTranslator reader;
        // The colour code colours this text and the next entity without a colour.
        auto root = ImportDxf(reader, DxfEntities(Text("\\c255;Red") + DxfLine(0, 0, 1, 0)));
        QVERIFY(root);
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        // In a TEXT the colour code takes effect but is not removed from the string.
        QCOMPARE(text->Str, QStringLiteral("\\c255;Red"));
        // The value 255 is 0x0000FF with red in the lowest byte, which gives (255, 0, 0).
        QCOMPARE(FiledRgb(reader, text), QColor(255, 0, 0));
        QCOMPARE(FiledRgb(reader, LeavesOf<PathShape>(root.get(), ShapeType_Path).value(0)), QColor(255, 0, 0));
        float h = 0.0f;
        QVERIFY(DXFTranslator::ReadDxfHeightCode(QStringLiteral("\\H5;Big"), h));
        QCOMPARE(h, 5.0f);
        // A trailing x marks a factor relative to the current height, so it is not accepted as an
        // absolute height.
        QVERIFY(!DXFTranslator::ReadDxfHeightCode(QStringLiteral("\\H2.5x;rel"), h));
    }

    void styleFonts()
    {
        AppPrefsScope prefs;
        const FontRegistry& registry = GetFontRegistry();
        QVERIFY(registry.ContainsSystem(QStringLiteral("DejaVu Sans")));
        // The text asks for Mine and the table defines MINE, so style names match regardless of
        // case. The font file name matches the installed family without its extension, again
        // ignoring case.
        auto root = ImportDxf(DxfEntities(Text("S", "7\nMine\n"), StyleTable("MINE", "DEJAVU SANS.TTF")));
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->font.basename.toLower(), QStringLiteral("dejavu sans"));
        // An unknown font file falls back to the default font, or the interface's.
        auto unknown = ImportDxf(DxfEntities(Text("S", "7\nMine\n"), StyleTable("MINE", "nosuch.shx")));
        QVERIFY(OnlyText(unknown.get()));
        QVERIFY(!OnlyText(unknown.get())->font.IsShx());
    }

    void ignoredTextAndEmptyText()
    {
        AppPrefsScope prefs;
        prefs.prefs.DxfIgnoreText = true;
        // The preference drops TEXT and MTEXT but not ATTRIB, so exactly one text is left.
        auto root = ImportDxf(DxfEntities(Text("skipped") + MText("skipped") + Text("kept", {}, "ATTRIB")));
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->Str, QStringLiteral("kept"));
        prefs.prefs.DxfIgnoreText = false;
        // Once the braces and font code are gone no characters remain. With nothing else in the
        // drawing, the import returns a null result.
        QVERIFY(!ImportDxf(DxfEntities(Text("{\\fArial;}"))));
        // A TEXT without a height in code 40 yields no shape either.
        QVERIFY(!ImportDxf(DxfEntities("0\nTEXT\n10\n0\n20\n0\n1\nno height\n")));
        // Special sequences stay as written.
        auto special = ImportDxf(DxfEntities(Text("45%%d")));
        QCOMPARE(OnlyText(special.get())->Str, QStringLiteral("45%%d"));
    }

    void mtextLinesAndPlacement()
    {
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(MText("Line1\\PLine2", "41\n40\n71\n1\n72\n1\n")));
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->Str, QStringLiteral("Line1\nLine2"));
        QCOMPARE(text->Ah, 0);
        // The attachment is top left, yet the shape stays bottom-aligned: the placement comes from
        // moving it, not from Av.
        QCOMPARE(text->Av, qint32(TextShape::AlignBottom));
        // Without an extension dictionary the top-left corner of the bounds
        // lands on the insertion point.
        const Rect2 box = text->GetBounds();
        QVERIFY2(Near(box.x, 10.0f, 1e-3f) && Near(box.Top(), 20.0f, 1e-3f),
                 qPrintable(PointText(Point2(box.x, box.Top()))));

        // Writers often leave out 41, 71 and 72: the text still comes in.
        auto bare = ImportDxf(DxfEntities(MText("Bare")));
        QVERIFY(OnlyText(bare.get()));
        QCOMPARE(OnlyText(bare.get())->Str, QStringLiteral("Bare"));
    }

    void mtextAlignment_data()
    {
        QTest::addColumn<QByteArray>("string");
        QTest::addColumn<int>("attachment");
        QTest::addColumn<int>("ah");
        // The paragraph code outranks the attachment point, which would give left here.
        QTest::newRow("centred paragraph") << QByteArray("\\pxqc;Centred") << 1 << 1;
        QTest::newRow("right paragraph") << QByteArray("\\pxqr;Right") << 1 << 2;
        // Attachment points are numbered in rows of three, so the column of 5 is (5 - 1) % 3 = 1,
        // centre, and that of 9 is 8 % 3 = 2, right.
        QTest::newRow("middle centre") << QByteArray("Mid") << 5 << 1;
        QTest::newRow("bottom right") << QByteArray("BR") << 9 << 2;
    }
    void mtextAlignment()
    {
        QFETCH(QByteArray, string);
        QFETCH(int, attachment);
        QFETCH(int, ah);
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(MText(string, "41\n40\n71\n" + QByteArray::number(attachment) + "\n")));
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->Ah, ah);
        QVERIFY(!text->Str.contains(u'\\'));
        QString message;
        // A result of -1 means the string names no alignment. The attachment point then decides,
        // which is why Mid is still centred.
        QCOMPARE(DXFTranslator::MTextParagraphAlignment(QString::fromLatin1(string), &message),
                 string.startsWith("\\pxqc") ? 1 : (string.startsWith("\\pxqr") ? 2 : -1));
        QVERIFY(message.startsWith(string.startsWith("\\pxqc")   ? QLatin1String("xrec centered found:")
                                   : string.startsWith("\\pxqr") ? QLatin1String("xrec right found:")
                                                                  : QLatin1String("No position found")));
    }

    void mtextCleaning_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("toggles") << "\\LUnderlined\\l text" << "Underlined text";
        QTest::newRow("double backslash") << "50\\\\%" << "50\\%";
        QTest::newRow("escaped braces") << "a\\{b\\}" << "a{b\\}";
        QTest::newRow("width code") << "\\W0.8;Narrow" << "Narrow";
        QTest::newRow("height code") << "\\H5;Big" << "Big";
        // This differs from an unterminated font code in ParseDxfFontCodes, which stays in the
        // text.
        QTest::newRow("unterminated code eats the rest") << "ok\\Abad" << "ok";
        QTest::newRow("empty groups") << "x{}y{ }z" << "xy z"; // the blank group keeps its blank
    }
    void mtextCleaning()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        AppPrefsScope prefs;
        auto root = ImportDxf(DxfEntities(MText(input.toUtf8())));
        TextShape* shape = OnlyText(root.get());
        QVERIFY(shape);
        QCOMPARE(shape->Str, text);
    }

    void mtextWidthAndHeightCodes()
    {
        AppPrefsScope prefs;
        auto narrow = ImportDxf(DxfEntities(MText("\\W0.8;Narrow")));
        QVERIFY(Near(OnlyText(narrow.get())->transform.m11, 0.8f, 1e-5f));
        auto plain = ImportDxf(DxfEntities(MText("Big")));
        auto big = ImportDxf(DxfEntities(MText("\\H5;Big")));
        // The default height is 2.5 and the code asks for 5, hence the factor 2. Comparing with a
        // plain import keeps the check independent of how H is scaled.
        QVERIFY(Near(OnlyText(big.get())->H, OnlyText(plain.get())->H * 2.0f, 1e-3f));
    }

    void mtextExtensionRecordText()
    {
        AppPrefsScope prefs;
        // The string is reached by handles: dictionary 1F has an entry pointing to record 2A,
        // whose code 1 holds the real text. This section follows the entities, so the text is only
        // known after the MTEXT has been read.
        const QByteArray objects = DxfSection("OBJECTS", "0\nDICTIONARY\n5\n1F\n3\nACAD_MTEXT_2008_RT\n360\n2A\n"
                                                         "0\nXRECORD\n5\n2A\n1\nReal text\n");
        const QByteArray mtext = "0\nMTEXT\n8\n0\n102\n{ACAD_XDICTIONARY\n360\n1F\n102\n}\n10\n10\n20\n20\n40\n2.5\n"
                                 "41\n30\n71\n1\n72\n1\n1\nPlaceholder\n";
        DXFTranslator reader;
        auto root = ImportDxf(reader, DxfEntities(mtext) + objects);
        TextShape* text = OnlyText(root.get());
        QVERIFY(text);
        QCOMPARE(text->Str, QStringLiteral("Real text"));
        QVERIFY(reader.log.contains(QStringLiteral("MTEXT using xrecord raw string instead of code 1 string")));
        // A reactors block names no dictionary.
        auto reactors = ImportDxf(DxfEntities("0\nMTEXT\n102\n{ACAD_REACTORS\n330\n1F\n102\n}\n10\n0\n20\n0\n40\n2\n"
                                              "1\nOwn\n") +
                                  objects);
        // The handle 1F is the same as before, but it stands in a reactors block under code 330,
        // so the entity keeps its own string.
        QCOMPARE(OnlyText(reactors.get())->Str, QStringLiteral("Own"));
    }

    void ezdxfTexts()
    {
        AppPrefsScope prefs;
        // The backslashes pass through two languages: four in C++ become two in the Python script,
        // which become the single one of the paragraph break \P.
        const QByteArray dxf = EzdxfDrawing(QStringLiteral(
            "msp.add_text('Plain', dxfattribs={'height': 3, 'rotation': 30}).set_placement((5, 5))\n"
            "msp.add_mtext('First\\\\PSecond\\\\PThird', dxfattribs={'char_height': 2, 'width': 50, "
            "'insert': (0, 40), 'attachment_point': 1})\n"));
        auto root = ImportDxf(dxf);
        const QList<TextShape*> texts = LeavesOf<TextShape>(root.get(), ShapeType_Text);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0)->Str, QStringLiteral("Plain"));
        QCOMPARE(texts.at(1)->Str, QStringLiteral("First\nSecond\nThird"));
        const Point2 x = texts.at(0)->transform.MapVector(Point2(1, 0));
        // The angle of the mapped x axis, converted from radians to degrees, gives the rotation
        // whatever the vector's length.
        QVERIFY(Near(std::atan2(x.y, x.x) * 57.29578f, 30.0f, 1e-3f));
    }
};

// The Q_OBJECT class is declared in this source file, so its meta-object code has to be included
// below, after the class.
QTEST_MAIN(TestDxfText)
#include "tst_dxftext.moc"
