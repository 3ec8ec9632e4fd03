#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/KWFont.h"
#include "CoreGui/document/TextShape.h"
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
std::unique_ptr<Shape> Read(const QByteArray& body)
{
    return ImportSvg(MmSvg(body, "fill=\"black\""));
}

QList<TextShape*> Texts(Shape* root)
{
    return LeavesOf<TextShape>(root, ShapeType_Text);
}

// The pen position a text shape was placed at, in user units (y down).
Point2 Pen(const TextShape* text)
{
    return Point2(text->transform.dx, -text->transform.dy);
}

// The advance of `text` in DejaVu Sans at height h, measured the way the
// reader measures (whole pixels at 100 px).
float Advance(const QString& text, float h)
{
    KWFont font = GetFontRegistry().FindSystem(QStringLiteral("DejaVu Sans"));
    font.SetPixelSize(100);
    const KWFontMetrics m(font);
    return float(m.HorizontalAdvance(text)) * h / 100.0f;
}
} // namespace

class TestSvgText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { EnsureSystemFonts(); }

    void heights_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<float>("height");
        QTest::newRow("no font-size") << QByteArray() << 10.0f;
        QTest::newRow("12pt") << QByteArray("font-size=\"12pt\"") << 4.2333333f;
        QTest::newRow("12px") << QByteArray("font-size=\"12px\"") << 12.0f;
        QTest::newRow("unitless") << QByteArray("font-size=\"7\"") << 7.0f;
        QTest::newRow("1cm") << QByteArray("font-size=\"1cm\"") << 10.0f;
        QTest::newRow("style beats the attribute") << QByteArray("font-size=\"7\" style=\"font-size:20px\"") << 20.0f;
        QTest::newRow("keyword keeps the default") << QByteArray("font-size=\"medium\"") << 10.0f;
    }
    void heights()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(float, height);
        AppPrefsScope prefs;
        auto root = Read("<text x=\"5\" y=\"10\" " + attributes + ">Hi</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        QVERIFY2(Near(texts.first()->H, height, 1e-4f), qPrintable(QString::number(texts.first()->H)));
        QCOMPARE(texts.first()->Str, QStringLiteral("Hi"));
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
        QTest::newRow("first not installed: default even with a later one")
            << QByteArray("font-family=\"No Such Font, DejaVu Serif\"") << "DejaVu Sans";
        QTest::newRow("no family: default") << QByteArray() << "DejaVu Sans";
    }
    void families()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, basename);
        AppPrefsScope prefs;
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
        // from the line break between the spans.
        auto packed = Read("<text x=\"10\" y=\"20\" font-size=\"10\"><tspan>AB</tspan><tspan>CD</tspan></text>");
        auto apart = Read("<text x=\"10\" y=\"20\" font-size=\"10\"><tspan>AB</tspan>\n<tspan>CD</tspan></text>");
        const QList<TextShape*> p = Texts(packed.get());
        const QList<TextShape*> a = Texts(apart.get());
        QCOMPARE(p.size(), 2);
        QCOMPARE(a.size(), 3); // the line break is an empty text of its own
        QCOMPARE(a.at(1)->Str, QString());
        QVERIFY(Near(Pen(p.at(1)).x, 10.0f + Advance("AB", 10.0f)));
        QVERIFY(Near(Pen(a.at(2)).x, 10.0f + Advance("AB", 10.0f) + Advance(" ", 10.0f)));
        QVERIFY(Near(Pen(a.at(1)).x, Pen(p.at(1)).x));
    }

    void spanPositions()
    {
        AppPrefsScope prefs;
        auto root = Read("<text x=\"10\" y=\"20\"><tspan x=\"30\" y=\"40\">A</tspan><tspan dy=\"15\">B</tspan>"
                         "</text>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 2);
        QVERIFY(Near(Pen(texts.at(0)).x, 30.0f) && Near(Pen(texts.at(0)).y, 40.0f));
        QVERIFY(Near(Pen(texts.at(1)).y, 40.0f)); // dy has no effect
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
        QTest::newRow("a plain span in a bold text")
            << QByteArray(
                   "<text style=\"font-weight:bold;font-style:italic\">A<tspan style=\"font-weight:normal\">B"
                   "</tspan><tspan font-style=\"normal\">C</tspan></text>")
            << "bi i b";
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
        auto middle = Read("<text text-anchor=\"middle\">A<tspan>B</tspan><tspan>C</tspan></text>");
        const QList<TextShape*> texts = Texts(middle.get());
        QCOMPARE(texts.size(), 3);
        for (TextShape* t : texts)
            QCOMPARE(t->Ah, qint32(TextShape::AlignMiddle));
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
        const double advance = m.horizontalAdvance(QStringLiteral("Laser")) / 409.6;
        const double bearing = m.tightBoundingRect(QStringLiteral("Laser")).left() / 409.6;
        QVERIFY(bearing > 0.5); // the L of DejaVu Sans stands off its pen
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
        QCOMPARE(texts.size(), 3);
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
        QVERIFY2(Near(box.y, -15.0f, 0.3f) && box.Top() > -9.0f && box.Top() < -7.0f,
                 qPrintable(QStringLiteral("%1 %2").arg(box.y).arg(box.Top())));
    }

    void textInsideDefsIsPlacedByItsUse()
    {
        AppPrefsScope prefs;
        auto root = Read("<defs><text id=\"t\">A</text></defs><use xlink:href=\"#t\" x=\"5\"/>");
        const QList<TextShape*> texts = Texts(root.get());
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first()->Str, QStringLiteral("A"));
        QVERIFY(Near(Pen(texts.first()).x, 5.0f));
    }
};

QTEST_MAIN(TestSvgText)
#include "tst_svgtext.moc"
