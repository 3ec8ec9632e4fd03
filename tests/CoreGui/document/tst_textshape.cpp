#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"
#include "support/ShxFixtures.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QtTest>

#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(Point2)

namespace
{
KWFont SystemFont(const char* family = "DejaVu Sans")
{
    return KWFont::FromFamily(QString::fromLatin1(family));
}

std::unique_ptr<TextShape> MakeText(const QString& text, const KWFont& font, float height = 10.0f,
                                    qint32 ah = TextShape::AlignLeft, qint32 av = TextShape::AlignBottom)
{
    auto t = std::make_unique<TextShape>();
    t->font = font;
    t->H = height;
    t->Ah = ah;
    t->Av = av;
    t->SetText(text);
    return t;
}

// Number of contours of an outline: chains of primitives joined by index.
int Contours(const PathShape& path)
{
    int n = 0;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        if (i == 0 || path.Prim(i).start != path.Prim(i - 1).end)
            ++n;
    return n;
}

// World per layout pixel of a text without a width limit.
double PixelScale(const TextShape& t)
{
    return double(t.H) / double(t.layoutSize);
}

// The tight width of `line` in world units, measured by the toolkit alone.
double TightWidth(const TextShape& t, const QString& line)
{
    QFont f = t.font.font;
    f.setPixelSize(int(t.layoutSize));
    return QFontMetricsF(f).tightBoundingRect(line).width() * PixelScale(t);
}

// Sets the view mirroring for as long as it lives.
class Mirroring
{
public:
    Mirroring(bool x, bool y)
    {
        prefs.DeviceMirrorX = x;
        prefs.DeviceMirrorY = y;
        SetAppPrefs(&prefs);
    }
    ~Mirroring() { SetAppPrefs(nullptr); }

private:
    AppPrefs prefs;
};

// The largest distance from a vertex of either outline to the nearest
// vertex of the other (world units, each through its own transform).
double VertexDistance(const PathShape& a, const PathShape& b)
{
    auto points = [](const PathShape& p)
    {
        QList<Point2> out;
        for (qsizetype i = 0; i < p.VertexCount(); ++i)
            out.append(p.transform.Map(p.Vertex(i).Pos()));
        return out;
    };
    const QList<Point2> pa = points(a);
    const QList<Point2> pb = points(b);
    auto oneWay = [](const QList<Point2>& from, const QList<Point2>& to)
    {
        double worst = 0.0;
        for (const Point2& p : from)
        {
            double best = 1e30;
            for (const Point2& q : to)
                best = std::min(best, double((p - q).Length()));
            worst = std::max(worst, best);
        }
        return worst;
    };
    if (pa.isEmpty() || pb.isEmpty())
        return 1e30;
    return std::max(oneWay(pa, pb), oneWay(pb, pa));
}

// The middle of each contour's vertices, in the order the outline holds them.
QList<Point2> ContourMiddles(const PathShape& path)
{
    QList<Point2> out;
    Point2 sum;
    int count = 0;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        if (i > 0 && path.Prim(i).start != path.Prim(i - 1).end)
        {
            out.append(sum / float(count));
            sum = Point2();
            count = 0;
        }
        sum = sum + path.Vertex(path.Prim(i).start).Pos();
        ++count;
    }
    if (count > 0)
        out.append(sum / float(count));
    return out;
}
} // namespace

class TestTextShape : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void textAndLines();
    void emptyTextBoundsAtTranslation();
    void alignmentPlacesTheOrigin_data();
    void alignmentPlacesTheOrigin();
    void longLinesArePlacedWhole_data();
    void longLinesArePlacedWhole();
    void longBentLineEndsAtItsOrigin();
    void maxWidthLimits_data();
    void maxWidthLimits();
    void bendRadiusAndHandle();
    void distortedBendFollowsTheCircles();
    void uprightBendSidesAndFlatBend();
    void bentCharactersFollowTheArc_data();
    void bentCharactersFollowTheArc();
    void distortedBendKeepsEveryGlyph();
    void weldOfBentLaps_data();
    void weldOfBentLaps();
    void weldUnitesOverlappingGlyphs();
    void weldTellsEachContourOnce();
    void shxTextLayout();
    void singleLineFontsKeepStrokesOpen();
    void transformsOnAndOffAPath();
    void textOnPathAlignmentAndEnd();
    void textOnPathMirrorTurnsCharacters();
    void emptyTextOnPathHasOneFrame();
    void straightPathSetsTheTextAsStraight_data();
    void straightPathSetsTheTextAsStraight();
    void arcKeepsTheStraightSpacing();
    void lineBreakOnAPathIsASpace();
    void linkResolutionJoinsTheText();
    void cloningTextWithItsPath();
    void destroyedPathReleasesTheText();
    void backupOutlineStandsIn();
    void properties();
    void propertyValueIsCommon();
    void evaluatedText();
    void refreshVariableText();
    void caretPositions();
    void hitCharIndex();
    void otherLineAndCharFrames();
};

void TestTextShape::init()
{
    InteractivePreview = false;
    EvaluateVariableText = false;
}

void TestTextShape::textAndLines()
{
    auto t = MakeText(QStringLiteral("a\tb"), SystemFont());
    QCOMPARE(t->Str, QStringLiteral("a b"));
    QCOMPARE(t->lineCount, 1);

    auto three = MakeText(QStringLiteral("a\n\nb"), SystemFont());
    QCOMPARE(three->lineCount, 3);
    three->GetPath();
    QCOMPARE(three->lineCount, 3);
    auto two = MakeText(QStringLiteral("a\nb"), SystemFont());
    // The empty line still takes a line height.
    TextFontMetrics m(three->font);
    const double lineH = m.LineSpacing() * PixelScale(*three);
    const double extra = three->GetBounds().height - two->GetBounds().height;
    QVERIFY2(std::fabs(extra - lineH) < 0.01, qPrintable(QString::number(extra)));

    auto empty = MakeText(QString(), SystemFont());
    QCOMPARE(empty->lineCount, 1);
    QCOMPARE(empty->GetPath()->PrimCount(), 0);
    QCOMPARE(empty->lineCount, 1);
}

void TestTextShape::emptyTextBoundsAtTranslation()
{
    auto t = MakeText(QString(), SystemFont());
    t->SetTransform(XForm(2, 0, 0, 2, 30, -4));
    QCOMPARE(t->GetBounds(), Rect2(30, -4, 0, 0));
    QCOMPARE(t->GetControlBounds(), Rect2(30, -4, 0, 0));
}

void TestTextShape::alignmentPlacesTheOrigin_data()
{
    QTest::addColumn<int>("ah");
    QTest::addColumn<int>("av");
    QTest::addColumn<Point2>("anchor"); // where the origin lies in the box, 0..1 per axis
    QTest::newRow("left bottom") << 0 << 2 << Point2(0, 0);
    QTest::newRow("right bottom") << 2 << 2 << Point2(1, 0);
    QTest::newRow("middle bottom") << 1 << 2 << Point2(0.5f, 0);
    QTest::newRow("left top") << 0 << 0 << Point2(0, 1);
}

void TestTextShape::alignmentPlacesTheOrigin()
{
    QFETCH(int, ah);
    QFETCH(int, av);
    QFETCH(Point2, anchor);
    // "HH" sits on the baseline and reaches cap height; Top puts the line
    // one line height below the origin, not the caps.
    auto t = MakeText(QStringLiteral("HH"), SystemFont(), 10.0f, ah, av);
    t->SetTransform(XForm::FromTranslation(Point2(50, 20)));
    const Rect2 b = t->GetBounds();
    const double width = TightWidth(*t, QStringLiteral("HH"));
    QVERIFY(std::fabs(b.width - width) < 0.01);
    QVERIFY2(std::fabs(b.x + anchor.x * b.width - 50.0f) < 0.01f, qPrintable(QString::number(b.x)));
    if (av == TextShape::AlignBottom)
        QVERIFY(std::fabs(b.y - 20.0f) < 0.01f);
    else
    {
        TextFontMetrics m(t->font);
        const double lineH = m.LineSpacing() * PixelScale(*t);
        QVERIFY(std::fabs(b.y - (20.0 - lineH)) < 0.01);
    }
}

// A line of 40,000 characters runs to some 80 million layout pixels, far
// past what the toolkit's own sums hold; it is placed by its whole width
// all the same. The expected width: "1," measured by the toolkit once and
// twice (the second time for the pitch with the kerning between units).
void TestTextShape::longLinesArePlacedWhole_data()
{
    QTest::addColumn<int>("ah");
    QTest::newRow("right") << int(TextShape::AlignRight);
    QTest::newRow("middle") << int(TextShape::AlignMiddle);
}

void TestTextShape::longLinesArePlacedWhole()
{
    QFETCH(int, ah);
    const QString unit = QStringLiteral("1,");
    const int repeats = 20000;
    auto t = MakeText(unit.repeated(repeats), SystemFont(), 10.0f, ah);
    float squeeze = 0.0f;
    const Point2 o = t->LineOrigin(t->Str, 0, -1, squeeze);
    QCOMPARE(squeeze, 1.0f);

    QCOMPARE(t->font.font.pixelSize(), int(t->layoutSize));
    const QFontMetricsF qt(t->font.font); // as the layout set it up
    const double pitch = qt.horizontalAdvance(unit + unit) - qt.horizontalAdvance(unit);
    const QRectF box = qt.tightBoundingRect(unit);
    const double width = (repeats - 1) * pitch + box.width();
    const double x = ah == TextShape::AlignRight ? -width : -width / 2.0;
    const double want = (-box.left() + x) * PixelScale(*t);
    QVERIFY2(std::fabs(o.x - want) < 0.1, qPrintable(QStringLiteral("%1, expected %2").arg(o.x).arg(want)));
}

// A left-aligned bent line runs round to the left of its origin and ends
// there, however long it is: the last "1," of 40,000 characters lies where
// the last of four does.
void TestTextShape::longBentLineEndsAtItsOrigin()
{
    auto bent = [](int repeats)
    {
        auto t = MakeText(QStringLiteral("1,").repeated(repeats), SystemFont(), 10.0f, TextShape::AlignLeft);
        t->Weld = false;
        t->Bend = true;
        t->BendPX = 30.0f;
        t->BendPY = -10.0f;
        const PathShape* outline = t->GetPath();
        return t->bendActive ? outline->verts.list : QList<PathVertex>();
    };
    const QList<PathVertex> shortLine = bent(2);
    const QList<PathVertex> longLine = bent(20000);
    QVERIFY(!shortLine.isEmpty());
    QCOMPARE(longLine.size(), shortLine.size() * 10000);
    const qsizetype unit = shortLine.size() / 2;
    for (qsizetype i = 1; i <= unit; ++i)
    {
        const Point2 got = longLine.at(longLine.size() - i).Pos();
        const Point2 want = shortLine.at(shortLine.size() - i).Pos();
        QVERIFY2(
            (got - want).Length() < 0.25f,
            qPrintable(
                QStringLiteral("(%1, %2), expected (%3, %4)").arg(got.x).arg(got.y).arg(want.x).arg(want.y)));
    }
}

void TestTextShape::maxWidthLimits_data()
{
    QTest::addColumn<bool>("squeeze");
    QTest::addColumn<float>("maxWidth");
    QTest::addColumn<double>("xScale");
    QTest::addColumn<double>("yScale");
    QTest::newRow("squeeze halves x") << true << 50.0f << 0.5 << 1.0;
    QTest::newRow("scale halves both") << false << 50.0f << 0.5 << 0.5;
    QTest::newRow("no limit") << true << 0.0f << 1.0 << 1.0;
    QTest::newRow("negative is no limit") << false << -5.0f << 1.0 << 1.0;
    QTest::newRow("limit above the width") << false << 120.0f << 1.0 << 1.0;
}

void TestTextShape::maxWidthLimits()
{
    QFETCH(bool, squeeze);
    QFETCH(float, maxWidth);
    QFETCH(double, xScale);
    QFETCH(double, yScale);
    // A height that makes the tight width of the line exactly 100.
    auto probe = MakeText(QStringLiteral("Wide line"), SystemFont());
    const double height = 10.0 * 100.0 / TightWidth(*probe, QStringLiteral("Wide line"));
    auto free = MakeText(QStringLiteral("Wide line\nx"), SystemFont(), float(height));
    auto limited = MakeText(QStringLiteral("Wide line\nx"), SystemFont(), float(height));
    limited->SqueezeText = squeeze;
    limited->MaxWidth = maxWidth;
    const Rect2 a = free->GetBounds();
    const Rect2 b = limited->GetBounds();
    QVERIFY2(std::fabs(b.width - a.width * xScale) < 0.05,
             qPrintable(QString("%1 %2").arg(a.width).arg(b.width)));
    QVERIFY2(std::fabs(b.height - a.height * yScale) < 0.05,
             qPrintable(QString("%1 %2").arg(a.height).arg(b.height)));
    QCOMPARE(limited->MaxWidthScale(), squeeze || maxWidth <= 0.0f || maxWidth > 100.0f ? 1.0f : 0.5f);
}

void TestTextShape::bendRadiusAndHandle()
{
    auto t = MakeText(QStringLiteral("IIIIII"), SystemFont());
    t->GetPath();
    // Without the bend the handle sits at 0.45 of the width.
    QVERIFY(std::fabs(t->BendPX - 0.45f * t->GetBounds().width) < 1e-3f);
    QCOMPARE(t->BendPY, 0.0f);
    QVERIFY(t->bendHandleShown);

    t->Bend = true;
    t->BendPX = 30.0f;
    t->BendPY = 10.0f;
    t->BendDistort = true;
    t->InvalidateContent();
    t->GetPath();
    QVERIFY(t->bendActive);
    QCOMPARE(t->bendCentre, Point2(0, 50));
    QCOMPARE(t->BendPX, 30.0f); // a bent text keeps its handle
    // The baseline circle passes through the origin and the handle.
    Point2 p;
    BendPoint(Point2(0, 0), t->bendCentre, 50.0f, p);
    QVERIFY(Point2::IsNear(p, Point2(0, 0), 1e-4f));
    const float angle = BendPoint(Point2(float(50.0 * std::atan2(30.0, 40.0)), 0), t->bendCentre, 50.0f, p);
    QVERIFY2(Point2::IsNear(p, Point2(30, 10), 1e-3f), qPrintable(PointText(p)));
    QVERIFY(std::fabs(angle + float(std::atan2(30.0, 40.0))) < 1e-5f);

    // BendPY 0 leaves the text straight.
    t->BendPY = 0.0f;
    t->InvalidateContent();
    t->GetPath();
    QVERIFY(!t->bendActive);
}

void TestTextShape::distortedBendFollowsTheCircles()
{
    auto t = MakeText(QStringLiteral("IIIIII"), SystemFont());
    t->Weld = false;
    t->Bend = true;
    t->BendPX = 30.0f;
    t->BendPY = 10.0f;
    t->BendDistort = true;
    const PathShape* path = t->GetPath();
    QVERIFY(path->PrimCount() > 0);
    const Point2 c(0, 50);
    // Every straight stem edge became a curve; the feet of the I's sit on
    // the baseline circle of radius 50 and their tops on a smaller one, and
    // the curves between two points of one circle stay on it.
    float far = 0.0f;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        QVERIFY(path->Prim(i).IsBezier());
        Point2 pts[4];
        path->GetPrimBezier(i, pts);
        const float r0 = (pts[0] - c).Length();
        const float r3 = (pts[3] - c).Length();
        far = std::max({far, r0, r3});
        if (std::fabs(r0 - r3) < 1e-3f)
        {
            const float rm = (BezierPoint(pts[0], pts[1], pts[2], pts[3], 0.5f) - c).Length();
            QVERIFY2(std::fabs(rm - r0) < 2e-3f, qPrintable(QString("%1 %2").arg(rm).arg(r0)));
        }
    }
    QVERIFY2(std::fabs(far - 50.0f) < 1e-3f, qPrintable(QString::number(far)));
}

void TestTextShape::uprightBendSidesAndFlatBend()
{
    auto straight = MakeText(QStringLiteral("Hello"), SystemFont());
    QVERIFY(straight->GetBounds().x >= -0.5f);
    QVERIFY(straight->GetBounds().Right() > 10.0f);

    // Left-aligned upright characters run to the left of the origin.
    auto bent = MakeText(QStringLiteral("Hello"), SystemFont());
    bent->Bend = true;
    bent->BendPX = 30.0f;
    bent->BendPY = 10.0f;
    const Rect2 b = bent->GetBounds();
    QVERIFY(bent->bendActive);
    QVERIFY2(b.Right() <= 0.5f && b.x < -10.0f, qPrintable(QString("%1 %2").arg(b.x).arg(b.Right())));

    // RTL turns the order of upright characters, so they run the other way.
    bent->RTL = true;
    bent->InvalidateContent();
    QVERIFY(bent->GetPath()->GetBounds().x > -0.5f);
}

// Upright characters on the arc, each placed from the font's own measures:
// the advance of the first k + 1 characters of the line and the character's
// own, the angle along the baseline circle, and the glyph shifted by half
// its advance, turned with the angle and moved to its place on the circle
// above the baseline. A circle of radius 50 mm takes about 50 characters of
// 10 mm: the long line goes round three times, every character placed.
void TestTextShape::bentCharactersFollowTheArc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ah");
    QTest::addColumn<bool>("rtl");
    const QString around = QStringLiteral("AVATAR Kerfwerks, 1,2,3. To.").repeated(6);
    QTest::newRow("within a turn") << QStringLiteral("Kerf & werks") << int(TextShape::AlignLeft) << false;
    QTest::newRow("three turns") << around << int(TextShape::AlignLeft) << false;
    QTest::newRow("three turns, centred") << around << int(TextShape::AlignMiddle) << false;
    QTest::newRow("three turns, right to left") << around << int(TextShape::AlignRight) << true;
}

void TestTextShape::bentCharactersFollowTheArc()
{
    QFETCH(QString, text);
    QFETCH(int, ah);
    QFETCH(bool, rtl);
    auto t = MakeText(text, SystemFont(), 10.0f, ah);
    t->Weld = false;
    t->RTL = rtl;
    t->Bend = true;
    t->BendPX = 30.0f;
    t->BendPY = -10.0f; // r = -50: the centre lies below the baseline
    const PathShape* outline = t->GetPath();
    QVERIFY(t->bendActive);

    const QFontMetricsF m(t->font.font);
    const double s = PixelScale(*t);
    const QRectF tight = m.tightBoundingRect(text);
    const double w = tight.width() * s;
    const double xoff = -tight.left() * s;
    const double x = ah == TextShape::AlignLeft ? -w : ah == TextShape::AlignMiddle ? -w / 2.0 : 0.0;
    const double dir = rtl ? -1.0 : 1.0;
    const double cy = -50.0;
    const double r0 = 50.0; // the baseline passes through the origin
    const double rho = r0;  // bottom alignment: no lift
    const double start = dir * (x + xoff);

    QList<QPointF> expected;
    double firstTheta = 0.0;
    double lastTheta = 0.0;
    for (qsizetype k = 0; k < text.size(); ++k)
    {
        const QChar c = text.at(k);
        const double adv = m.horizontalAdvance(text, int(k + 1)) * s;
        const double cw = m.horizontalAdvance(c) * s;
        const double theta = (dir * adv - dir * cw / 2.0 + start) / r0;
        if (k == 0)
            firstTheta = theta;
        lastTheta = theta;
        const QPointF anchor(std::sin(theta) * rho, cy + std::cos(theta) * rho);
        // With the centre below, the upright axis turns clockwise.
        auto place = [&](const QPointF& glyph)
        {
            const double gx = glyph.x() * s - cw / 2.0;
            const double gy = -glyph.y() * s;
            return anchor + QPointF(gx * std::cos(theta) + gy * std::sin(theta),
                                    -gx * std::sin(theta) + gy * std::cos(theta));
        };
        // The glyph's points on its outline, contour by contour; a closing
        // point on the contour's first is the first.
        QPainterPath glyph;
        glyph.addText(0.0, 0.0, t->font.font, QString(c));
        QList<QPointF> contour;
        auto flush = [&]()
        {
            if (contour.size() > 1 && contour.last() == contour.first())
                contour.removeLast();
            for (const QPointF& p : std::as_const(contour))
                expected.append(place(p));
            contour.clear();
        };
        for (int e = 0; e < glyph.elementCount(); ++e)
        {
            const QPainterPath::Element el = glyph.elementAt(e);
            if (el.isMoveTo())
                flush();
            if (el.isMoveTo() || el.isLineTo())
                contour.append(QPointF(el.x, el.y));
            else if (el.isCurveTo())
            {
                contour.append(QPointF(glyph.elementAt(e + 2).x, glyph.elementAt(e + 2).y));
                e += 2;
            }
        }
        flush();
    }
    // The long line's characters go round more than twice.
    if (text.size() > 20)
        QVERIFY2(std::fabs(lastTheta - firstTheta) > 4.0 * M_PI,
                 qPrintable(QString::number(lastTheta - firstTheta)));

    QCOMPARE(outline->verts.Count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
    {
        const Point2 got = outline->verts.list.at(i).Pos();
        const QPointF want = expected.at(i);
        QVERIFY2(std::fabs(got.x - want.x()) < 2e-3 && std::fabs(got.y - want.y()) < 2e-3,
                 qPrintable(QStringLiteral("point %1: (%2, %3), expected (%4, %5)")
                                .arg(i)
                                .arg(got.x)
                                .arg(got.y)
                                .arg(want.x())
                                .arg(want.y())));
    }
}

// A distorted bend maps the line's whole outline onto the circle, however
// many times it goes round: every contour of the line's glyphs is there.
void TestTextShape::distortedBendKeepsEveryGlyph()
{
    const QString text = QStringLiteral("1,").repeated(300);
    auto t = MakeText(text, SystemFont(), 12.0f);
    t->Weld = false;
    t->BendDistort = true;
    t->Bend = true;
    t->BendPX = 41.2346f;
    t->BendPY = -7.65432f; // a circle of about 115 mm radius: 126 characters a turn
    const PathShape* outline = t->GetPath();
    QVERIFY(t->bendActive);
    QPainterPath glyphs;
    glyphs.addText(0.0, 0.0, t->font.font, text);
    int contours = 0;
    for (int e = 0; e + 1 < glyphs.elementCount(); ++e)
        if (glyphs.elementAt(e).isMoveTo() && !glyphs.elementAt(e + 1).isMoveTo())
            ++contours;
    QVERIFY(contours >= 600);
    QCOMPARE(Contours(*outline), contours);
}

// A bent line that goes round its circle laps over its own start. Up to two
// turns the weld unites the glyphs where the laps overlap; a longer line
// stays as laid out, every glyph a contour of its own. About 126 characters
// "1," at 12 mm go once round the circle of 115 mm.
void TestTextShape::weldOfBentLaps_data()
{
    QTest::addColumn<int>("characters");
    QTest::addColumn<bool>("distort");
    QTest::addColumn<bool>("welded");
    QTest::newRow("one and a half turns") << 190 << false << true;
    QTest::newRow("one and a half turns, distorted") << 190 << true << true;
    QTest::newRow("three turns") << 380 << false << false;
    QTest::newRow("three turns, distorted") << 380 << true << false;
}

void TestTextShape::weldOfBentLaps()
{
    QFETCH(int, characters);
    QFETCH(bool, distort);
    QFETCH(bool, welded);
    auto contours = [&](bool weld)
    {
        auto t = MakeText(QStringLiteral("1,").repeated(characters / 2), SystemFont(), 12.0f);
        t->Weld = weld;
        t->BendDistort = distort;
        t->Bend = true;
        t->BendPX = 41.2346f;
        t->BendPY = -7.65432f;
        const int n = Contours(*t->GetPath());
        return t->bendActive ? n : -1;
    };
    const int laidOut = contours(false);
    const int weld = contours(true);
    QVERIFY(laidOut >= characters);
    if (welded)
        QVERIFY2(weld > 0 && weld < laidOut, qPrintable(QStringLiteral("%1 of %2").arg(weld).arg(laidOut)));
    else
        QCOMPARE(weld, laidOut);
}

void TestTextShape::weldUnitesOverlappingGlyphs()
{
    auto loose = MakeText(QStringLiteral("ll"), SystemFont());
    loose->LS = -25.0f;
    loose->Weld = false;
    auto welded = MakeText(QStringLiteral("ll"), SystemFont());
    welded->LS = -25.0f;
    QCOMPARE(Contours(*loose->GetPath()), 2);
    QCOMPARE(Contours(*welded->GetPath()), 1);
    QVERIFY(std::fabs(welded->GetBounds().width - loose->GetBounds().width) < 0.02f);
    QCOMPARE(welded->GetPath()->layer, welded->layer);

    // Not while the user drags or edits.
    InteractivePreview = true;
    welded->InvalidateContent();
    QCOMPARE(Contours(*welded->GetPath()), 2);
    InteractivePreview = false;

    // SHX strokes are never welded.
    auto shx = MakeText(QStringLiteral("ABA"), ShxTestFont());
    auto shxLoose = MakeText(QStringLiteral("ABA"), ShxTestFont());
    shxLoose->Weld = false;
    QVERIFY(shx->Weld);
    QCOMPARE(shx->GetPath()->PrimCount(), shxLoose->GetPath()->PrimCount());
    QCOMPARE(Contours(*shx->GetPath()), Contours(*shxLoose->GetPath()));
    QVERIFY(!shx->IsFillable());
    QVERIFY(welded->IsFillable());
}

// Welding a long line touches each of its contours a fixed number of times:
// twice the text, twice the invalidations, not four times.
void TestTextShape::weldTellsEachContourOnce()
{
    auto count = [](int characters)
    {
        QString line;
        for (int i = 0; i < characters; ++i)
            line += QLatin1Char(i % 4 == 3 ? ' ' : char('a' + i % 7));
        auto text = MakeText(line, SystemFont(), 5.0f);
        const qint64 before = Shape::GeometryInvalidationCount();
        const PathShape* outline = text->GetPath();
        const qint64 made = Shape::GeometryInvalidationCount() - before;
        // The weld ran and kept apart what stands apart.
        return Contours(*outline) > characters / 2 ? made : qint64(-1);
    };
    const qint64 once = count(300);
    const qint64 twice = count(600);
    QVERIFY2(once > 0 && twice > 0, "the weld left the letters joined");
    QVERIFY2(double(twice) <= 2.2 * double(once), qPrintable(QStringLiteral("%1 then %2").arg(once).arg(twice)));
}

void TestTextShape::shxTextLayout()
{
    // The fixture's capital X is 10 units tall: at height 20 every font
    // unit is two millimetres, and "A" starts on the origin.
    auto t = MakeText(QStringLiteral("AB"), ShxTestFont(), 20.0f);
    const PathShape* path = t->GetPath();
    QVERIFY(path->PrimCount() > 0);
    const Rect2 b = t->GetBounds();
    QVERIFY(std::fabs(b.x) < 1e-3f && std::fabs(b.y) < 1e-3f);
    QVERIFY2(std::fabs(b.height - 20.0f) < 1e-3f, qPrintable(QString::number(b.height)));
    // B's bowl reaches x = 15 units.
    QVERIFY2(std::fabs(b.Right() - 30.0f) < 1e-3f, qPrintable(QString::number(b.Right())));
    QCOMPARE(path->Vertex(path->Prim(0).end).Pos(), Point2(8, 20)); // A's apex

    t->Italic = true;
    t->InvalidateContent();
    const PathShape* slanted = t->GetPath();
    // Slanted by 0.3 of the height to the right.
    QVERIFY(Point2::IsNear(slanted->Vertex(slanted->Prim(0).end).Pos(), Point2(8 + 6, 20), 1e-3f));
}

void TestTextShape::singleLineFontsKeepStrokesOpen()
{
    // A single-line outline font draws each stroke there and back; the
    // closing line the font engine adds is dropped.
    auto t = MakeText(QStringLiteral("l"), SystemFont());
    auto single = MakeText(QStringLiteral("l"), SystemFont());
    single->font.flags |= KWFont::SingleLine;
    const qsizetype closed = t->GetPath()->PrimCount();
    QCOMPARE(single->GetPath()->PrimCount(), closed - 1);
    qint32 prim = -1;
    QVERIFY(single->GetPath()->IsOpenEnd(single->GetPath()->Prim(0).start, prim));
}

void TestTextShape::transformsOnAndOffAPath()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(100, 0)}, false));
    auto t = MakeText(QStringLiteral("AB"), SystemFont());
    t->pathShape = line.get();
    t->SetTransform(XForm(0, 1, -1, 0, 12, 34));
    QCOMPARE(t->transform, XForm(0, 1, -1, 0, 0, 0));
    t->SetTransform(XForm::Identity);
    const Rect2 before = t->GetBounds();
    t->Translate(Point2(5, 5));
    QCOMPARE(t->transform, XForm::Identity);
    QCOMPARE(t->GetBounds(), before);
    t->pathShape = nullptr;

    auto free = MakeText(QStringLiteral("AB"), SystemFont());
    const Rect2 b0 = free->GetBounds();
    free->Translate(Point2(5, -2));
    QCOMPARE(free->transform.dx, 5.0f);
    const Rect2 b1 = free->GetBounds();
    QVERIFY(std::fabs(b1.x - b0.x - 5.0f) < 1e-4f && std::fabs(b1.y - b0.y + 2.0f) < 1e-4f);
}

void TestTextShape::textOnPathAlignmentAndEnd()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(100, 0)}, false));
    // The SHX fixture measures exactly: A advances 10 units, B 8.
    auto t = MakeText(QStringLiteral("AB"), ShxTestFont(), 10.0f, TextShape::AlignRight);
    t->pathShape = line.get();
    t->GetPath();
    QCOMPARE(t->charFrames.size(), 2);
    // B ends on the path's end; its axis stands at the middle of its advance.
    const float s = 10.0f / 4096.0f;
    QVERIFY2(std::fabs(t->charFrames[1].bottom.x - (100.0f - std::round(8 * 409.6f) * s / 2)) < 1e-3f,
             qPrintable(PointText(t->charFrames[1].bottom)));
    QVERIFY(std::fabs(t->charFrames[1].top.y - t->charFrames[1].bottom.y - 10.0f) < 1e-4f);
    QVERIFY(t->GetBounds().Right() <= 100.0f + 1e-3f);
    QVERIFY(t->GetBounds().Right() > 96.9f); // B's bowl ends 3 units short of its advance

    t->Ah = TextShape::AlignMiddle;
    t->InvalidateContent();
    t->GetPath();
    const Rect2 mid = t->GetBounds();
    // Centred on the path: the advance of "AB" (18 units) around x = 50.
    QVERIFY2(std::fabs(t->charFrames[0].bottom.x - (50.0f - 9.0f + 5.0f)) < 0.01f,
             qPrintable(PointText(t->charFrames[0].bottom)));
    QVERIFY(mid.x > 40.0f && mid.Right() < 60.0f);

    // Characters past the end of a short path are left out: A ends at 10,
    // B starts inside and ends past 15, the second A never fits.
    std::unique_ptr<PathShape> shortLine(MakePolyline({Point2(0, 0), Point2(15, 0)}, false));
    auto cut = MakeText(QStringLiteral("ABAB"), ShxTestFont());
    cut->pathShape = shortLine.get();
    cut->GetPath();
    QCOMPARE(cut->charFrames.size(), 2);
    auto two = MakeText(QStringLiteral("AB"), ShxTestFont());
    two->pathShape = shortLine.get();
    QCOMPARE(cut->GetPath()->PrimCount(), two->GetPath()->PrimCount());
}

void TestTextShape::textOnPathMirrorTurnsCharacters()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(100, 0)}, false));
    auto axis = [&](bool mx, bool my)
    {
        Mirroring m(mx, my);
        auto t = MakeText(QStringLiteral("AB"), ShxTestFont());
        t->pathShape = line.get();
        t->GetPath();
        return t->charFrames[0].top - t->charFrames[0].bottom;
    };
    const Point2 plain = axis(false, false);
    QVERIFY(Point2::IsNear(plain, Point2(0, 10), 1e-4f));
    QVERIFY(Point2::IsNear(axis(true, false), -plain, 1e-4f));
    QVERIFY(Point2::IsNear(axis(false, true), -plain, 1e-4f));
    QVERIFY(Point2::IsNear(axis(true, true), plain, 1e-4f));
}

void TestTextShape::emptyTextOnPathHasOneFrame()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(10, 5), Point2(60, 5)}, false));
    auto t = MakeText(QString(), SystemFont());
    t->pathShape = line.get();
    t->GetPath();
    QCOMPARE(t->charFrames.size(), 1);
    const TextCharFrame f = t->GetCharFrame(0);
    QVERIFY(Point2::IsNear(f.bottom, Point2(10, 5), 1e-4f));
    QVERIFY(Point2::IsNear(f.top, Point2(10, 15), 1e-4f));
}

// Along a straight path each glyph lies where the same line set straight
// puts it: ligatures and kerned pairs move no letter after them.
void TestTextShape::straightPathSetsTheTextAsStraight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("spacing");
    QTest::newRow("ligatures and kerned pairs") << QStringLiteral("fi fl ff Off AV") << 0.0f;
    QTest::newRow("kerned capitals") << QStringLiteral("AVATAR WAVE Ty") << 0.0f;
    QTest::newRow("letter spacing") << QStringLiteral("fi fl ff Off AV") << 20.0f;
}

void TestTextShape::straightPathSetsTheTextAsStraight()
{
    QFETCH(QString, text);
    QFETCH(float, spacing);
    // The pen's place, not the ink's, at the origin, as on the path.
    auto straight = MakeText(text, SystemFont());
    straight->OldWidth = true;
    straight->Weld = false;
    straight->LS = spacing;
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(300, 0)}, false));
    auto onPath = MakeText(text, SystemFont());
    onPath->Weld = false;
    onPath->LS = spacing;
    onPath->pathShape = line.get();
    const PathShape* a = straight->GetPath();
    const PathShape* b = onPath->GetPath();
    QVERIFY(a && b);
    QCOMPARE(Contours(*b), Contours(*a));
    const double distance = VertexDistance(*a, *b);
    QVERIFY2(distance <= 0.05, qPrintable(QStringLiteral("%1 mm apart").arg(distance)));
    // One frame for each character, at the middle of its advance.
    QCOMPARE(onPath->charFrames.size(), text.size());
    for (qsizetype k = 1; k < text.size(); ++k)
        QVERIFY(onPath->charFrames[k].bottom.x >= onPath->charFrames[k - 1].bottom.x);
}

// Along an arc the characters keep the order and the spacing they have on
// a straight line: the distances along the arc between them are those of
// the straight line.
void TestTextShape::arcKeepsTheStraightSpacing()
{
    const QString text = QStringLiteral("fi fl ff Off AV");
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(300, 0)}, false));
    // A quarter turn of radius 300 about (0, -300), from its left end over
    // the top to its right end.
    const float radius = 300.0f;
    QList<Point2> points;
    for (int k = 0; k <= 4000; ++k)
    {
        const double a = 3.0 * M_PI / 4.0 - M_PI / 2.0 * k / 4000.0;
        points.append(Point2(float(radius * std::cos(a)), float(-radius + radius * std::sin(a))));
    }
    std::unique_ptr<PathShape> arc(MakePolyline(points, false));
    auto flat = MakeText(text, SystemFont());
    flat->Weld = false;
    flat->pathShape = line.get();
    auto bent = MakeText(text, SystemFont());
    bent->Weld = false;
    bent->pathShape = arc.get();
    // The same line set straight, from the pen's place.
    auto straight = MakeText(text, SystemFont());
    straight->OldWidth = true;
    straight->Weld = false;
    const PathShape* a = straight->GetPath();
    const PathShape* b = bent->GetPath();
    QVERIFY(a && b && flat->GetPath());
    // Distance along the arc from its start.
    auto alongArc = [radius](const Point2& p)
    { return double(radius) * (3.0 * M_PI / 4.0 - std::atan2(double(p.y) + radius, double(p.x))); };
    QCOMPARE(bent->charFrames.size(), text.size());
    QCOMPARE(flat->charFrames.size(), text.size());
    for (qsizetype k = 1; k < text.size(); ++k)
    {
        const double onArc = alongArc(bent->charFrames[k].bottom) - alongArc(bent->charFrames[k - 1].bottom);
        const double straight = flat->charFrames[k].bottom.x - flat->charFrames[k - 1].bottom.x;
        QVERIFY(onArc > 0.0);
        QVERIFY2(std::fabs(onArc - straight) <= 0.05,
                 qPrintable(QStringLiteral("character %1: %2 mm along the arc, %3 mm straight")
                                .arg(k)
                                .arg(onArc)
                                .arg(straight)));
    }
    // The glyphs too: each contour's middle, turned upright with the arc,
    // lies as far along it as in the line set straight (glyphs of some 3 mm
    // turned on a radius of 300 mm keep their middles within 0.03 mm).
    const QList<Point2> straightMiddles = ContourMiddles(*a);
    const QList<Point2> arcMiddles = ContourMiddles(*b);
    QCOMPARE(arcMiddles.size(), straightMiddles.size());
    for (qsizetype k = 0; k < arcMiddles.size(); ++k)
    {
        const double onArc = alongArc(arcMiddles[k]);
        QVERIFY2(std::fabs(onArc - straightMiddles[k].x) <= 0.05,
                 qPrintable(QStringLiteral("contour %1: %2 mm along the arc, %3 mm straight")
                                .arg(k)
                                .arg(onArc)
                                .arg(straightMiddles[k].x)));
    }
}

// A path has one line: a line break in the text stands there as a space,
// and the characters after it follow on.
void TestTextShape::lineBreakOnAPathIsASpace()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(300, 0)}, false));
    auto broken = MakeText(QStringLiteral("ab\ncd"), SystemFont());
    broken->Weld = false;
    broken->pathShape = line.get();
    auto spaced = MakeText(QStringLiteral("ab cd"), SystemFont());
    spaced->Weld = false;
    spaced->pathShape = line.get();
    const PathShape* a = broken->GetPath();
    const PathShape* b = spaced->GetPath();
    QVERIFY(a && b);
    QCOMPARE(broken->charFrames.size(), 5);
    QCOMPARE(Contours(*a), Contours(*b));
    QVERIFY(VertexDistance(*a, *b) < 1e-4);
}

void TestTextShape::linkResolutionJoinsTheText()
{
    Project doc;
    auto* path = MakePolyline({Point2(0, 0), Point2(80, 0)}, false);
    TextShape* text = MakeText(QStringLiteral("AB"), ShxTestFont()).release();
    doc.AppendShape(path, false);
    doc.AppendShape(text, false);
    // As the reader leaves them: the path under its id, the text naming it.
    doc.shapesById.insert(7, path);
    doc.shapeRefs.insert(text, 7);
    doc.ResolveLinksById();
    QCOMPARE(text->pathShape, path);
    QVERIFY(text->TestFlag(Shape::UsesLink));
    QVERIFY(path->TestFlag(Shape::UsedByLink));
    QCOMPARE(path->usedBy, text);
    text->GetPath();
    QCOMPARE(text->charFrames.size(), 2);

    // Editing the path lays the text out again.
    path->verts[1].SetPos(Point2(0, 80));
    path->InvalidateGeometry();
    QVERIFY(text->TestDirty(Shape::OutlineStale));
    text->GetPath();
    QVERIFY(Point2::IsNear(text->charFrames[0].top - text->charFrames[0].bottom, Point2(-10, 0), 1e-3f));
}

void TestTextShape::cloningTextWithItsPath()
{
    Project doc;
    auto* path = MakePolyline({Point2(0, 0), Point2(80, 0)}, false);
    TextShape* text = MakeText(QStringLiteral("AB"), ShxTestFont()).release();
    doc.AppendShape(path, false);
    doc.AppendShape(text, false);
    text->pathShape = path;
    LinkShapes(doc, text, path);
    text->VariableOffset = 4;

    ShapeCloner cloner;
    cloner.document = &doc;
    cloner.CloneShapes({text}, 3);
    cloner.RelinkClones();
    // The path came along; the copied text follows the copied path.
    QCOMPARE(cloner.clones.size(), 2);
    auto* copy = dynamic_cast<TextShape*>(cloner.clones[0]);
    QVERIFY(copy);
    QVERIFY(cloner.clones[1] != path);
    QCOMPARE(copy->pathShape, cloner.clones[1]);
    QCOMPARE(cloner.clones[1]->usedBy, copy);
    QCOMPARE(copy->VariableOffset, 7);
    QCOMPARE(text->VariableOffset, 4);
    QCOMPARE(copy->Str, text->Str);
    copy->GetPath();
    QCOMPARE(copy->charFrames.size(), 2);
    // A text copied alone does not take the path.
    std::unique_ptr<Shape> lone(text->Clone());
    QCOMPARE(static_cast<TextShape*>(lone.get())->pathShape, nullptr);
    qDeleteAll(cloner.clones);
}

void TestTextShape::destroyedPathReleasesTheText()
{
    auto* path = MakePolyline({Point2(0, 0), Point2(80, 0)}, false);
    auto text = MakeText(QStringLiteral("AB"), ShxTestFont());
    text->pathShape = path;
    path->SetFlag(Shape::UsedByLink);
    path->usedBy = text.get();
    delete path;
    QCOMPARE(text->pathShape, nullptr);
    text->InvalidateContent();
    QVERIFY(text->GetPath()->PrimCount() > 0); // laid out straight again

    // And the other way round.
    std::unique_ptr<PathShape> kept(MakePolyline({Point2(0, 0), Point2(80, 0)}, false));
    auto* user = new TextShape;
    user->pathShape = kept.get();
    kept->SetFlag(Shape::UsedByLink);
    kept->usedBy = user;
    delete user;
    QCOMPARE(kept->usedBy, nullptr);
    QVERIFY(!kept->TestFlag(Shape::UsedByLink));
}

void TestTextShape::backupOutlineStandsIn()
{
    auto t = MakeText(QStringLiteral("Hello"), SystemFont());
    t->HasBackupPath = true;
    t->BackupPath.reset(MakeSquare(0, 0, 7));
    t->InvalidateContent();
    QCOMPARE(t->GetPath()->PrimCount(), 4);
    QCOMPARE(t->GetBounds(), Rect2(0, 0, 7, 7));
    // A new font does not change the outline while the backup stands in.
    t->font = SystemFont("DejaVu Serif");
    t->InvalidateContent();
    QCOMPARE(t->GetPath()->PrimCount(), 4);
    t->Translate(Point2(3, 0));
    QCOMPARE(t->BackupPath->transform.dx, 3.0f);
    QCOMPARE(t->GetBounds(), Rect2(3, 0, 7, 7));
    std::unique_ptr<Shape> copy(t->Clone());
    QVERIFY(static_cast<TextShape*>(copy.get())->BackupPath);
    QCOMPARE(copy->GetBounds(), Rect2(3, 0, 7, 7));
    t->HasBackupPath = false;
    t->InvalidateContent();
    QVERIFY(t->GetPath()->PrimCount() > 4);
}

void TestTextShape::properties()
{
    auto t = MakeText(QStringLiteral("Hello"), SystemFont());
    QCOMPARE(t->PropertyCount(), 6);
    PropertyInfo info;
    QVERIFY(t->GetPropertyInfo(TextShape::PropMaxWidth, info));
    QCOMPARE(info.name, QStringLiteral("Max Width"));
    QCOMPARE(info.kind, PropertyKind_Length);
    QVERIFY(t->GetPropertyInfo(TextShape::PropSqueeze, info));
    QCOMPARE(info.name, QStringLiteral("Squeeze"));
    QCOMPARE(info.kind, PropertyKind_Bool);
    QVERIFY(t->GetPropertyInfo(TextShape::PropIgnoreEmptyVars, info));
    QCOMPARE(info.name, QStringLiteral("Ignore Empty Vars"));
    QVERIFY(!t->GetPropertyInfo(6, info));

    t->GetPath();
    QVERIFY(t->SetFloatProperty(TextShape::PropMaxWidth, 12.5f));
    QCOMPARE(t->MaxWidth, 12.5f);
    QVERIFY(t->TestDirty(Shape::OutlineStale));
    t->GetPath();
    QVERIFY(t->SetIntProperty(TextShape::PropSqueeze, 0));
    QVERIFY(!t->SqueezeText);
    QVERIFY(t->TestDirty(Shape::OutlineStale | Shape::BoundsStale));
    QVERIFY(t->SetIntProperty(TextShape::PropIgnoreEmptyVars, 5));
    qint32 v = 0;
    QVERIFY(t->GetIntProperty(TextShape::PropIgnoreEmptyVars, v));
    QCOMPARE(v, 1);
    float f = 0.0f;
    QVERIFY(t->GetFloatProperty(TextShape::PropMaxWidth, f));
    QCOMPARE(f, 12.5f);
    QVERIFY(!t->GetIntProperty(TextShape::PropMaxWidth, v));
    QVERIFY(!t->SetFloatProperty(TextShape::PropSqueeze, 1.0f));
    QVERIFY(!t->SetIntProperty(9, 1));
    QVERIFY(t->SetIntProperty(Shape::PropCutOrder, 4));
    QCOMPARE(t->cutOrder, 4);
}

void TestTextShape::propertyValueIsCommon()
{
    auto a = MakeText(QStringLiteral("a"), SystemFont());
    auto b = MakeText(QStringLiteral("b"), SystemFont());
    a->MaxWidth = b->MaxWidth = 20.0f;
    ShapeList list;
    QVERIFY(
        PropertyValueIsCommon(TextShape::PropMaxWidth, PropertyValue{PropertyKind_Length, 0, 3.0f}, list));
    list.Add(a.get());
    list.Add(b.get());
    const PropertyValue width{PropertyKind_Length, 0, 20.0f};
    QVERIFY(PropertyValueIsCommon(TextShape::PropMaxWidth, width, list));
    b->MaxWidth = 21.0f;
    QVERIFY(!PropertyValueIsCommon(TextShape::PropMaxWidth, width, list));
    // The kind must match the property's own.
    QVERIFY(!PropertyValueIsCommon(TextShape::PropSqueeze, PropertyValue{PropertyKind_Int, 1, 0}, list));
    QVERIFY(PropertyValueIsCommon(TextShape::PropSqueeze, PropertyValue{PropertyKind_Bool, 1, 0}, list));
    QVERIFY(PropertyValueIsCommon(Shape::PropPowerScale, PropertyValue{PropertyKind_Float, 0, 100.0f}, list));
    QVERIFY(!PropertyValueIsCommon(Shape::PropPowerScale, PropertyValue{PropertyKind_Float, 0, NAN}, list));
    list.Clear();

    // Groups: themselves and their contents for the base ids only.
    GroupShape group;
    auto* inner = MakeText(QStringLiteral("c"), SystemFont()).release();
    group.AddChild(inner, false);
    ShapeList grouped;
    grouped.Add(&group);
    QVERIFY(PropertyValueIsCommon(Shape::PropLocked, PropertyValue{PropertyKind_Bool, 0, 0}, grouped));
    inner->SetFlag(Shape::Locked);
    QVERIFY(!PropertyValueIsCommon(Shape::PropLocked, PropertyValue{PropertyKind_Bool, 0, 0}, grouped));
    QVERIFY(!PropertyValueIsCommon(TextShape::PropSqueeze, PropertyValue{PropertyKind_Bool, 1, 0}, grouped));
    grouped.Clear();
}

void TestTextShape::evaluatedText()
{
    VariableTextSettings& vt = GetVariableTextSettings();
    vt.rows = {QStringList{"r0"}, QStringList{}, QStringList{"r2"}};
    vt.Current = 10;
    auto t = MakeText(QStringLiteral("dd"), SystemFont());
    t->Eval = VariableText::SerialNumber;
    t->VariableOffset = 2;
    t->ForceCase = true;
    QCOMPARE(t->EvaluatedText(), QStringLiteral("DD")); // the template while not evaluating
    EvaluateVariableText = true;
    QCOMPARE(t->EvaluatedText(), QStringLiteral("12"));
    t->Str = QStringLiteral("%0");
    t->Eval = VariableText::MergeCsv;
    t->VariableOffset = -8;
    QCOMPARE(t->EvaluatedText(), QStringLiteral("R2"));
    t->Eval = 9; // unknown modes show the template
    QCOMPARE(t->EvaluatedText(), QStringLiteral("%0"));
    EvaluateVariableText = false;
    vt = VariableTextSettings();
}

void TestTextShape::refreshVariableText()
{
    Project doc;
    auto* variable = MakeText(QStringLiteral("ddd"), SystemFont()).release();
    variable->Eval = VariableText::SerialNumber;
    auto* plain = MakeText(QStringLiteral("ddd"), SystemFont()).release();
    auto* group = new GroupShape;
    group->AddChild(variable, false);
    auto* code = new BarCodeShape;
    code->Content = "dd";
    code->SetSize(Point2(20, 20));
    code->SetVariableTextEval(VariableText::SerialNumber);
    doc.AppendShape(group, false);
    doc.AppendShape(plain, false);
    doc.AppendShape(code, false);
    const qsizetype templatePrims = variable->GetPath()->PrimCount();
    plain->GetPath();
    plain->InvalidateContent(); // left stale: a plain text is not touched
    code->InvalidateContent();

    GetVariableTextSettings().Current = 1;
    EvaluateVariableText = true;
    doc.RefreshVariableText();
    EvaluateVariableText = false;
    QVERIFY(!variable->TestDirty(Shape::OutlineStale));
    QVERIFY(!code->TestDirty(Shape::OutlineStale)); // bar codes with variable content too
    QVERIFY(plain->TestDirty(Shape::OutlineStale));
    // "1" has far fewer curves than "ddd".
    QVERIFY(variable->GetPath()->PrimCount() < templatePrims);
    doc.RefreshVariableText();
    QCOMPARE(variable->GetPath()->PrimCount(), templatePrims);
    GetVariableTextSettings() = VariableTextSettings();
}

void TestTextShape::caretPositions()
{
    auto t = MakeText(QStringLiteral("ab\ncde"), SystemFont());
    t->GetPath();
    const Point2 end = t->CaretPosition(6, false);
    QCOMPARE(t->CaretPosition(99, false), end);
    // The end of the last line is the advance of "cde" from its origin.
    float squeeze = 1.0f;
    const Point2 o = t->LineOrigin(QStringLiteral("cde"), 1, -1, squeeze);
    QFont f = t->font.font;
    const double adv = QFontMetricsF(f).horizontalAdvance(QStringLiteral("cde")) * PixelScale(*t);
    QVERIFY(std::fabs(end.x - (o.x + adv)) < 1e-3);
    QVERIFY(t->CaretPosition(0, false).y > end.y); // the first line lies above
    QCOMPARE(t->CaretPosition(3, false).x, o.x);
    // In world coordinates through the local transform.
    t->SetTransform(XForm::FromTranslation(Point2(10, 0)));
    QVERIFY(Point2::IsNear(t->CaretPosition(6, true), end + Point2(10, 0), 1e-4f));

    // Scaled to a width limit, the caret follows the shrunken glyphs.
    auto limited = MakeText(QStringLiteral("Wide"), SystemFont());
    const float full = limited->CaretPosition(4, false).x;
    limited->SqueezeText = false;
    limited->MaxWidth = float(TightWidth(*limited, QStringLiteral("Wide")) / 2.0);
    limited->InvalidateContent();
    QVERIFY(std::fabs(limited->CaretPosition(4, false).x - full * 0.5f) < 0.02f);

    // SHX fonts: the caret before the first character is on the origin.
    auto shx = MakeText(QStringLiteral("AB"), ShxTestFont());
    QCOMPARE(shx->CaretPosition(0, false).x, 0.0f);
    QVERIFY(std::fabs(shx->CaretPosition(1, false).x - 10.0f) < 1e-4f);
    QVERIFY(std::fabs(shx->CharAdvance(QStringLiteral("AB"), 1) -
                      float(std::round(8 * 409.6)) * 10.0f / 4096.0f) < 1e-4f);
    QCOMPARE(shx->CharAdvance(QStringLiteral("AB"), 2), 0.0f);
}

void TestTextShape::hitCharIndex()
{
    auto t = MakeText(QStringLiteral("abcd\nxy"), SystemFont("DejaVu Sans Mono"));
    t->GetPath();
    const Point2 left = t->CaretPosition(0, true) + Point2(-0.1f, 0);
    const Point2 right = t->CaretPosition(4, true) + Point2(0.1f, 0);
    QCOMPARE(t->HitCharIndex(left), 0);
    QCOMPARE(t->HitCharIndex(right), 4);
    QCOMPARE(t->HitCharIndex(t->CaretPosition(7, true)), 7);
    QCOMPARE(t->HitCharIndex(t->CaretPosition(6, true) + Point2(0.05f, 0)), 6);
    t->RTL = true;
    // The left end of a line is its last character, not past it.
    QCOMPARE(t->HitCharIndex(left), 3);
    QCOMPARE(t->HitCharIndex(right), 0);

    // On a path the nearest character frame decides.
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(100, 0)}, false));
    auto on = MakeText(QStringLiteral("AB"), ShxTestFont());
    on->pathShape = line.get();
    on->GetPath();
    QCOMPARE(on->HitCharIndex(Point2(14, -5)), 1);
    QCOMPARE(on->HitCharIndex(Point2(14, 5)), 2);
    on->RTL = true;
    on->InvalidateContent();
    on->GetPath();
    QCOMPARE(on->HitCharIndex(Point2(1, 5)), 1);
}

void TestTextShape::otherLineAndCharFrames()
{
    auto t = MakeText(QStringLiteral("abcd\nxyz"), SystemFont("DejaVu Sans Mono"));
    t->GetPath();
    QCOMPARE(t->CharIndexOnOtherLine(2, 1), 7);
    QCOMPARE(t->CharIndexOnOtherLine(7, -1), 2);
    QCOMPARE(t->CharIndexOnOtherLine(4, 1), 8); // past the shorter line's end
    // Not on a path: no frames.
    const TextCharFrame none = t->GetCharFrame(1);
    QCOMPARE(none.bottom, Point2());
    QCOMPARE(none.top, Point2());

    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(100, 0)}, false));
    auto on = MakeText(QStringLiteral("AB"), ShxTestFont());
    on->pathShape = line.get();
    on->GetPath();
    QCOMPARE(on->GetCharFrame(-3).bottom, on->charFrames[0].bottom);
    QCOMPARE(on->GetCharFrame(9).bottom, on->charFrames[1].bottom);
}

QTEST_MAIN(TestTextShape)
#include "tst_textshape.moc"
