#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/settings/AppPrefs.h"
#include "support/ShxFixtures.h"

#include <QFontDatabase>
#include <QtTest>

#include <cmath>
#include <limits>

namespace
{
KWFont Named(const QString& name, quint32 flags = 0)
{
    KWFont f;
    f.basename = name;
    f.flags = flags;
    return f;
}

QStringList Names(const QList<KWFont>& fonts)
{
    QStringList out;
    for (const KWFont& f : fonts)
        out.append(QStringLiteral("%1/%2").arg(f.basename).arg(f.flags));
    return out;
}
} // namespace

class TestKWFont : public QObject
{
    Q_OBJECT

private slots:
    void boldAndItalic();
    void shxPixelSizeAndMetrics();
    void shxWidths();
    void roundMetric_data();
    void roundMetric();
    void hugeShxAdvanceIsHeld();
    void shxRoundedMetrics_data();
    void shxRoundedMetrics();
    void systemMetricsFollowTheToolkit();
    void longTextsMeasureWhole_data();
    void longTextsMeasureWhole();
    void piecedMeasuresAreTheToolkits_data();
    void piecedMeasuresAreTheToolkits();
    void singleLineFamilies_data();
    void singleLineFamilies();
    void registryLookups();
    void registryClearAndHide();
    void systemFontsRegistered();
};

void TestKWFont::boldAndItalic()
{
    KWFont system = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    system.SetBold(true);
    QCOMPARE(system.font.weight(), QFont::Weight(700));
    system.SetBold(false);
    QCOMPARE(system.font.weight(), QFont::Weight(400));
    system.SetItalic(true);
    QVERIFY(system.font.italic());
    QVERIFY(system.shx.italic);

    KWFont shx = ShxTestFont();
    const QFont before = shx.font;
    shx.SetBold(true);
    QCOMPARE(shx.font, before);
    shx.SetItalic(true);
    QVERIFY(shx.shx.italic);
    QVERIFY(!shx.font.italic());
    shx.SetLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    QCOMPARE(shx.shx.letterSpacing, 2.5f);
    QCOMPARE(shx.font.letterSpacing(), before.letterSpacing());
}

void TestKWFont::shxPixelSizeAndMetrics()
{
    KWFont f = ShxTestFont();
    QCOMPARE(f.shx.above, 10.0f);
    f.SetPixelSize(0);
    f.SetPixelSize(-3);
    QCOMPARE(f.shx.size, 100);
    QCOMPARE(f.shx.scale, 1.0f);
    f.SetPixelSize(50);
    QCOMPARE(f.shx.scale, 5.0f);

    const KWFontMetrics m(f);
    QCOMPARE(m.Ascent(), 50);
    QCOMPARE(m.CapHeight(), 50);
    QCOMPARE(m.Descent(), 0);
    QCOMPARE(m.Height(), 50);
    QCOMPARE(m.StrikeOutPos(), 25);
    const TextFontMetrics mf(f);
    QCOMPARE(mf.LineSpacing(), double(1.1f * 5.0f * 10.0f));
    QCOMPARE(mf.CapHeightF(), 50.0);
    QCOMPARE(mf.StrikeOutPosF(), 25.0);

    // The companion keeps the font as it was built.
    f.SetPixelSize(100);
    QCOMPARE(m.Ascent(), 50);

    KWFont flat = f;
    flat.shx.above = 0.0f;
    flat.shx.scale = 1.0f;
    QCOMPARE(KWFontMetrics(flat).StrikeOutPos(), 1);
    QCOMPARE(TextFontMetrics(flat).StrikeOutPosF(), 1.0);
}

void TestKWFont::shxRoundedMetrics_data()
{
    QTest::addColumn<float>("above");
    QTest::addColumn<float>("below");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("descent");
    QTest::addColumn<int>("strikeOut");
    QTest::addColumn<double>("strikeOutF");
    // 1.5 + 0.5 is 2.0, rounded once; 0.5 rounds up; 0.75 + 0.5 truncates to 1.
    QTest::newRow("base 3, descent 1, scale 0.5") << 3.0f << 1.0f << 0.5f << 2 << 1 << 1 << 0.75;
    // Halves of negative values go away from zero.
    QTest::newRow("descent -1.5") << 4.0f << -3.0f << 0.5f << 1 << -2 << 1 << 1.0;
    QTest::newRow("strike-out half 0.3") << 0.6f << 0.0f << 1.0f << 1 << 0 << 0 << double(0.3f);
    QTest::newRow("strike-out half 0") << 0.0f << 2.0f << 1.0f << 2 << 2 << 1 << 1.0;
    QTest::newRow("strike-out half below 0") << -4.0f << 0.0f << 1.0f << -4 << 0 << 1 << 1.0;
}

void TestKWFont::shxRoundedMetrics()
{
    QFETCH(float, above);
    QFETCH(float, below);
    QFETCH(float, scale);
    KWFont f = ShxTestFont();
    f.shx.above = above;
    f.shx.below = below;
    f.shx.scale = scale;
    const KWFontMetrics m(f);
    QTEST(m.Height(), "height");
    QTEST(m.Descent(), "descent");
    QTEST(m.StrikeOutPos(), "strikeOut");
    QTEST(TextFontMetrics(f).StrikeOutPosF(), "strikeOutF");
}

void TestKWFont::shxWidths()
{
    KWFont f = ShxTestFont();
    f.SetPixelSize(10); // scale 1
    const TextFontMetrics plain(f);
    QCOMPARE(plain.HorizontalAdvanceF(QStringLiteral("ABX")), 26.0);
    QCOMPARE(plain.HorizontalAdvanceF(QStringLiteral("ABX"), 2), 18.0);
    QCOMPARE(plain.TightBoundingRect(QStringLiteral("AB")), 18.0);
    double left = 7.0;
    QCOMPARE(plain.TightBoundingRect(QStringLiteral("AB"), &left), 18.0);
    QCOMPARE(left, 0.0);

    f.SetLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    const TextFontMetrics spaced(f);
    QCOMPARE(spaced.HorizontalAdvanceF(QStringLiteral("ABX")), 26.0 + 6.0);
    QCOMPARE(spaced.HorizontalAdvanceF(QStringLiteral("AzB")), 18.0 + 4.0);
    QCOMPARE(spaced.HorizontalAdvanceF(QChar('A')), 10.0);

    f.SetPixelSize(25); // scale 2.5: widths round half away from zero
    const KWFontMetrics m(f);
    QCOMPARE(m.HorizontalAdvance(QStringLiteral("AB"), 0), m.HorizontalAdvance(QStringLiteral("AB")));
    QCOMPARE(m.HorizontalAdvance(QStringLiteral("A")), 27); // 25 + 2
    QCOMPARE(m.HorizontalAdvance(QChar('B')), 20);
}

void TestKWFont::roundMetric_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("half up") << 2.5 << 3;
    QTest::newRow("half away from zero") << -2.5 << -3;
    QTest::newRow("largest int") << 2147483647.0 << std::numeric_limits<int>::max();
    QTest::newRow("beyond int") << 3.0e9 << std::numeric_limits<int>::max();
    QTest::newRow("far below int") << -2.6e9 << std::numeric_limits<int>::min();
    QTest::newRow("smallest int") << -2147483648.0 << std::numeric_limits<int>::min();
    QTest::newRow("infinite") << double(INFINITY) << std::numeric_limits<int>::max();
    QTest::newRow("not a number") << double(NAN) << 0;
}

void TestKWFont::roundMetric()
{
    QFETCH(double, value);
    QTEST(RoundMetric(value), "rounded");
}

// A stroke font whose glyph moves 73153125 units left with the pen up:
// at 40 pixels (40 pixels per unit, the glyph being 1 unit tall) that is an
// advance of -2926125000 pixels, beyond what an int holds.
void TestKWFont::hugeShxAdvanceIsHeld()
{
    KWFont f;
    f.flags = KWFont::Shx;
    f.basename = QStringLiteral("huge-advance");
    QVERIFY(f.shx.Parse(ShxFixture("huge-advance.shx")));
    QCOMPARE(f.shx.above, 1.0f);
    f.SetPixelSize(40);
    // The pen is kept in floats.
    const double advance = TextFontMetrics(f).HorizontalAdvanceF(QStringLiteral("X"));
    QVERIFY2(std::fabs(advance + 2926125000.0) < 1000.0, qPrintable(QString::number(advance, 'f', 0)));
    const KWFontMetrics m(f);
    QCOMPARE(m.HorizontalAdvance(QStringLiteral("X")), std::numeric_limits<int>::min());
    QCOMPARE(m.HorizontalAdvance(QChar('X')), std::numeric_limits<int>::min());
}

void TestKWFont::systemMetricsFollowTheToolkit()
{
    KWFont f = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    QCOMPARE(f.basename, QStringLiteral("DejaVu Sans"));
    QCOMPARE(f.family, f.basename);
    f.SetPixelSize(100);
    const TextFontMetrics m(f);
    const QFontMetricsF qt(f.font);
    QCOMPARE(m.LineSpacing(), qt.lineSpacing());
    QCOMPARE(m.HorizontalAdvanceF(QStringLiteral("Wave"), 2), qt.horizontalAdvance(QStringLiteral("Wa")));
    // The tight box of "j" reaches left of its origin.
    double left = 0.0;
    const double w = m.TightBoundingRect(QStringLiteral("j"), &left);
    QCOMPARE(w, qt.tightBoundingRect(QStringLiteral("j")).width());
    QVERIFY(left < 0.0);
    QCOMPARE(m.TightBoundingRect(QStringLiteral("jam"), 1), w);
}

namespace
{
// A system font at the layout size of texts, `spacing` pixels between
// letters.
KWFont LayoutFont(double spacing)
{
    KWFont f = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    f.SetPixelSize(4096);
    f.SetLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}
} // namespace

// A line of 40,000 characters at 4096 pixels runs to some 80 million pixels,
// beyond what the toolkit's sums hold. A unit repeated n times advances by
// n - 1 times its pitch in a line (its advance with the kerning against the
// next unit) plus its own advance, and its ink reaches from the first
// unit's left edge to the last unit's right edge: measured by the toolkit
// on one and two units.
void TestKWFont::longTextsMeasureWhole_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<double>("spacing");
    QTest::newRow("1, 20,000 times") << QStringLiteral("1,") << 20000 << 0.0;
    QTest::newRow("kerned words 5,000 times") << QStringLiteral("AVATAR To") << 5000 << 0.0;
    QTest::newRow("letter spaced") << QStringLiteral("Wave ") << 8000 << 512.0;
}

void TestKWFont::longTextsMeasureWhole()
{
    QFETCH(QString, unit);
    QFETCH(int, repeats);
    QFETCH(double, spacing);
    const KWFont f = LayoutFont(spacing);
    const QFontMetricsF qt(f.font);
    const double pitch = qt.horizontalAdvance(unit + unit) - qt.horizontalAdvance(unit);
    const QRectF box = qt.tightBoundingRect(unit);
    const QString text = unit.repeated(repeats);
    QVERIFY(double(repeats) * pitch > 33554432.0); // past 2^25 pixels

    const TextFontMetrics m(f);
    QCOMPARE(m.HorizontalAdvanceF(text), (repeats - 1) * pitch + qt.horizontalAdvance(unit));
    double left = 0.0;
    QCOMPARE(m.TightBoundingRect(text, &left), (repeats - 1) * pitch + box.width());
    QCOMPARE(left, box.left());
    QCOMPARE(m.TightBoundingRect(text, int(text.size()) - int(unit.size())),
             (repeats - 2) * pitch + box.width());
    // The first characters of a line advance by their kerning against the
    // next one too.
    const int half = repeats / 2;
    QCOMPARE(m.HorizontalAdvanceF(text, half * int(unit.size()) + 1),
             (half - 1) * pitch + qt.horizontalAdvance(unit + unit, int(unit.size()) + 1));
}

// A text long enough to be measured in pieces but within half the
// toolkit's range measures as the toolkit measures it whole, so that what
// such texts lay out stays as it was: kerning, ligatures, marks and pairs
// included, and the toolkit's own joints every few thousand characters
// (where it leaves out the kerning) too.
void TestKWFont::piecedMeasuresAreTheToolkits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("spacing");
    const QString words = QString::fromUtf8("Kerf & werks: AVATAR To office \u00e9t\u00e9 1,2,3. ");
    const QString marked = QString::fromUtf8("Kerf & werks: AVATAR To office e\u0301te\u0301 1,2,3. ");
    QTest::newRow("words") << words.repeated(150) << 0.0;
    QTest::newRow("words with marks, spaced") << marked.repeated(150) << -200.0;
    QTest::newRow("no spaces") << QStringLiteral("AVATAR,To.fi").repeated(500) << 0.0;
    QTest::newRow("marks everywhere") << QString::fromUtf8("e\u0301\u0323").repeated(3000) << 0.0;
}

void TestKWFont::piecedMeasuresAreTheToolkits()
{
    QFETCH(QString, text);
    QFETCH(double, spacing);
    const KWFont f = LayoutFont(spacing);
    const QFontMetricsF qt(f.font);
    const QRectF box = qt.tightBoundingRect(text);
    QVERIFY(box.right() < 16777216.0); // within half the toolkit's range
    const TextFontMetrics m(f);
    QCOMPARE(m.HorizontalAdvanceF(text), qt.horizontalAdvance(text));
    double left = 0.0;
    QCOMPARE(m.TightBoundingRect(text, &left), box.width());
    QCOMPARE(left, box.left());
    const int cut = int(text.size()) * 2 / 3;
    QCOMPARE(m.HorizontalAdvanceF(text, cut), qt.horizontalAdvance(text, cut));
}

void TestKWFont::singleLineFamilies_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("singleLine");
    QTest::newRow("prefix") << "SLF-OPF Engrave" << true;
    QTest::newRow("lower case") << "slf-opf Engrave" << false;
    QTest::newRow("other") << "DejaVu Sans" << false;
}

void TestKWFont::singleLineFamilies()
{
    QFETCH(QString, family);
    QFETCH(bool, singleLine);
    // The flag follows the family name, whether or not it is installed.
    const KWFont f = KWFont::FromFamily(family);
    QCOMPARE(f.family, family);
    QCOMPARE(f.IsSingleLine(), singleLine);
}

void TestKWFont::registryLookups()
{
    FontRegistry r;
    r.Insert(Named(QStringLiteral("Romans")));
    r.Insert(Named(QStringLiteral("romans"), KWFont::Shx));
    r.Insert(Named(QStringLiteral("Gothic"), KWFont::Shx));
    QCOMPARE(r.Find(QStringLiteral("ROMANS")).flags, 0u);
    QCOMPARE(r.FindShx(QStringLiteral("ROMANS")).basename, QStringLiteral("romans"));
    QCOMPARE(r.FindSystem(QStringLiteral("romans")).basename, QStringLiteral("Romans"));
    QCOMPARE(r.Find(QStringLiteral("gothic")).flags, quint32(KWFont::Shx));
    QVERIFY(r.Find(QStringLiteral("Nope")).basename.isNull());
    QVERIFY(r.Contains(QStringLiteral("GOTHIC")) && !r.ContainsSystem(QStringLiteral("gothic")));
    QVERIFY(r.ContainsShx(QStringLiteral("Romans")) && r.ContainsSystem(QStringLiteral("Romans")));
    QVERIFY(!r.Contains(QStringLiteral("Nope")));

    // A second font under a key replaces the map's entry; the list keeps both.
    KWFont again = Named(QStringLiteral("GOTHIC"), KWFont::Shx);
    again.family = QStringLiteral("later");
    r.Insert(again);
    QCOMPARE(r.FindShx(QStringLiteral("gothic")).family, QStringLiteral("later"));
    QCOMPARE(r.Fonts().size(), 4);
    r.Sort();
    QCOMPARE(Names(r.Fonts()).mid(0, 2), (QStringList{"Gothic/2", "GOTHIC/2"}));
}

void TestKWFont::registryClearAndHide()
{
    FontRegistry r;
    r.Insert(Named(QStringLiteral("Zeta")));
    r.Insert(Named(QStringLiteral("alpha")));
    r.Insert(Named(QStringLiteral("romans"), KWFont::Shx));
    r.Insert(Named(QStringLiteral("Beta"), KWFont::Shx));

    r.HideFont(QStringLiteral("ROMANS"), true);
    QCOMPARE(r.FindShx(QStringLiteral("romans")).flags, quint32(KWFont::Shx | KWFont::Hidden));
    QCOMPARE(Names(r.Fonts()), (QStringList{"Zeta/0", "alpha/0", "romans/130", "Beta/2"}));
    r.HideFont(QStringLiteral("romans"), false); // no system font of that name
    r.HideFont(QStringLiteral("nope"), true);
    QCOMPARE(Names(r.Fonts()), (QStringList{"Zeta/0", "alpha/0", "romans/130", "Beta/2"}));
    r.UnhideFont(QStringLiteral("Romans"), true);
    QCOMPARE(r.FindShx(QStringLiteral("romans")).flags, quint32(KWFont::Shx));

    // Clearing one kind refills the list with the other kind in key order.
    r.ClearShx();
    QCOMPARE(Names(r.Fonts()), (QStringList{"alpha/0", "Zeta/0"}));
    QVERIFY(!r.ContainsShx(QStringLiteral("beta")));
    r.Insert(Named(QStringLiteral("Beta"), KWFont::Shx));
    r.ClearSystem();
    QCOMPARE(Names(r.Fonts()), QStringList{"Beta/2"});
}

void TestKWFont::systemFontsRegistered()
{
    FontRegistry r;
    r.Insert(Named(QStringLiteral("romans"), KWFont::Shx));
    r.Insert(Named(QStringLiteral("Stale system font")));
    r.RegisterSystemFonts();
    QVERIFY(!r.ContainsSystem(QStringLiteral("Stale system font")));
    QVERIFY(r.ContainsShx(QStringLiteral("romans")));
    QVERIFY2(r.ContainsSystem(QStringLiteral("dejavu sans")), qPrintable(Names(r.Fonts()).join(", ")));
    for (const KWFont& f : r.Fonts())
    {
        if (f.IsShx())
            continue;
        QVERIFY(!QFontDatabase::isPrivateFamily(f.family));
        QVERIFY(QFontDatabase::isSmoothlyScalable(f.family, QString()));
    }
    // Sorted by name ignoring case.
    for (qsizetype i = 1; i < r.Fonts().size(); ++i)
        QVERIFY(QString::compare(r.Fonts()[i - 1].basename, r.Fonts()[i].basename, Qt::CaseInsensitive) <= 0);

    // Hidden fonts of the preferences come marked.
    AppPrefs prefs;
    prefs.AddHiddenFont(Named(QStringLiteral("DejaVu Sans")));
    SetAppPrefs(&prefs);
    r.RegisterSystemFonts();
    SetAppPrefs(nullptr);
    QVERIFY(r.FindSystem(QStringLiteral("DejaVu Sans")).flags & KWFont::Hidden);
    QVERIFY(!(r.FindSystem(QStringLiteral("DejaVu Serif")).flags & KWFont::Hidden));
}

QTEST_MAIN(TestKWFont)
#include "tst_kwfont.moc"
