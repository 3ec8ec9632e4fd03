// Drawings saved the way Inkscape 1.2 saves them (tests/data/inkscape):
// layers, clones, texts set in style properties and a family that two
// foundries make, lines of several runs, sizes in percent, links and texts
// on a path. Each imports with the shapes and contours the file holds,
// within half a pixel of rsvg-convert's drawing of it, each shape within
// 0.1 mm of rsvg-convert's drawing of its element (a text on a path within
// 0.3 mm of Inkscape's own measure, since librsvg draws no textPath), and
// keeps its place through a save and an open.
//
// The fonts are the test's own: DejaVu Sans (regular, bold, oblique) and
// "Kerfwerks Foundry Sans" in two foundries, blocks made with python3
// fontTools.
// The import sees them registered with the application; rsvg-convert sees
// the same files through a fontconfig configuration of its own, in which
// sans-serif is DejaVu Sans.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/OutputPath.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SVGTranslator.h"
#include "support/DxfFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/RsvgInk.h"
#include "support/SvgFixtures.h"
#include "support/TestData.h"
#include "support/TestSupport.h"
#include "support/TextTestFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString FoundryFamily = QStringLiteral("Kerfwerks Foundry Sans");

QString FixturePath(const QString& name)
{
    return TestDataPath(QStringLiteral("/inkscape/")) + name;
}

QByteArray ReadFixture(const QString& name)
{
    QFile file(FixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One leaf as the file describes it: its kind (paths open or closed), text
// and style for texts, and the colour it is filed under.
QString Describe(const Translator& reader, Shape* s)
{
    QString kind;
    switch (s->GetType())
    {
    case ShapeType_Rect:
        kind = QStringLiteral("rect");
        break;
    case ShapeType_Ellipse:
        kind = QStringLiteral("ellipse");
        break;
    case ShapeType_Bitmap:
        kind = QStringLiteral("image");
        break;
    case ShapeType_Path:
        kind = s->IsClosed() ? QStringLiteral("path closed") : QStringLiteral("path open");
        break;
    case ShapeType_Text:
    {
        const auto* t = static_cast<const TextShape*>(s);
        kind = QStringLiteral("text '%1' %2").arg(t->Str, t->font.basename);
        if (t->Bold)
            kind += QStringLiteral(" bold");
        if (t->Italic)
            kind += QStringLiteral(" italic");
        break;
    }
    default:
        kind = QStringLiteral("kind %1").arg(qint32(s->GetType()));
    }
    return kind + u' ' + FiledColour(reader, s);
}

// Every run of characters inside the texts of a file in a span of its own,
// "kw-run-0" on in document order, so that rsvg-convert can draw one run
// alone: a span without attributes changes nothing of the layout.
QByteArray WrapTextRuns(const QByteArray& svg)
{
    static const QRegularExpression textStart(QStringLiteral("<text[\\s>]"));
    static const QRegularExpression run(QStringLiteral(">([^<>]*[^<>\\s][^<>]*)<"));
    const QString in = QString::fromUtf8(svg);
    QString out;
    qsizetype at = 0;
    int runs = 0;
    for (QRegularExpressionMatch m = textStart.match(in); m.hasMatch(); m = textStart.match(in, at))
    {
        const qsizetype start = m.capturedStart();
        const qsizetype end = in.indexOf(QStringLiteral("</text>"), start);
        if (end < 0)
            break;
        out += in.mid(at, start - at);
        const QString inside = in.mid(start, end - start);
        qsizetype pos = 0;
        for (QRegularExpressionMatchIterator it = run.globalMatch(inside); it.hasNext();)
        {
            const QRegularExpressionMatch r = it.next();
            out += inside.mid(pos, r.capturedStart(1) - pos);
            out += QStringLiteral("<tspan id=\"kw-run-%1\">%2</tspan>").arg(runs++).arg(r.captured(1));
            pos = r.capturedEnd(1);
        }
        out += inside.mid(pos);
        at = end;
    }
    out += in.mid(at);
    return out.toUtf8();
}

// rsvg-convert's style sheet that shows the element of one id alone (the
// others keep their place in the layout).
QByteArray ShowAlone(const QString& id)
{
    return "* { visibility: hidden !important; }\n#" + id.toUtf8() + " { visibility: visible !important; }\n";
}

// Largest edge distance in millimetres between a box of the import and an
// ink box of rsvg-convert at `zoom`.
double MillimetresApart(const Rect2& ours, const RsvgInk& reference)
{
    const QRectF mine = ImportBoxInPixels(ours, reference.zoom);
    return LargestEdgeDifference(mine, reference.box) / reference.zoom * 25.4 / 96.0;
}

// Inkscape's --query-all of a file whose texts Inkscape turned into
// outlines first: the box of each text is then that of its glyphs as
// Inkscape lays them out (on the texts themselves it measures the glyphs'
// em boxes turned along the path, wider than their ink). Millimetres, y down
// from the page's top; Inkscape runs with a home of its own and the given
// font configuration.
// Runs Inkscape with a home of its own; its standard output in `out`.
bool RunInkscape(const QStringList& arguments, const QProcessEnvironment& environment, QByteArray* out,
                 QString& error)
{
    QTemporaryDir home;
    QProcessEnvironment env = environment;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QLatin1String(name), home.path());
    QProcess inkscape;
    inkscape.setProcessEnvironment(env);
    inkscape.start(QStringLiteral("inkscape"), arguments);
    if (!inkscape.waitForStarted(30000))
    {
        error = QStringLiteral("inkscape is missing: run tools/install-deps.sh");
        return false;
    }
    if (!inkscape.waitForFinished(300000) || inkscape.exitStatus() != QProcess::NormalExit ||
        inkscape.exitCode() != 0)
    {
        error = QStringLiteral("inkscape failed: ") + QString::fromUtf8(inkscape.readAllStandardError());
        return false;
    }
    if (out)
        *out = inkscape.readAllStandardOutput();
    return true;
}

// Inkscape's drawing of a file with every text turned into the outlines of
// its glyphs, as a plain SVG file at `outlines`.
bool InkscapeTextOutlines(const QString& file, const QString& outlines, const QProcessEnvironment& environment,
                          QString& error)
{
    return RunInkscape({file, QStringLiteral("--export-text-to-path"), QStringLiteral("--export-plain-svg"),
                        QStringLiteral("--export-filename=") + outlines},
                       environment, nullptr, error);
}

// Inkscape's boxes of the elements of a file, texts as their glyphs' ink,
// in millimetres at 96 pixels per inch (y down).
QHash<QString, QRectF> InkscapeBoxes(const QString& file, const QProcessEnvironment& environment,
                                     QString& error)
{
    QHash<QString, QRectF> boxes;
    QTemporaryDir dir;
    const QString outlines = dir.filePath(QStringLiteral("outlines.svg"));
    QByteArray listed;
    if (!InkscapeTextOutlines(file, outlines, environment, error) ||
        !RunInkscape({QStringLiteral("--query-all"), outlines}, environment, &listed, error))
        return boxes;
    const double mm = 25.4 / 96.0;
    for (const QByteArray& line : listed.split('\n'))
    {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() != 5)
            continue;
        boxes.insert(QString::fromUtf8(f.at(0)), QRectF(f.at(1).toDouble() * mm, f.at(2).toDouble() * mm,
                                                        f.at(3).toDouble() * mm, f.at(4).toDouble() * mm));
    }
    if (boxes.isEmpty())
        error = QStringLiteral("inkscape measured nothing");
    return boxes;
}

// The segments of the outlines of `shapes`, flattened (millimetres, y up).
QList<QLineF> FlatSegments(const QList<Shape*>& shapes)
{
    QList<QLineF> out;
    for (Shape* s : shapes)
    {
        std::unique_ptr<PathShape> flat(MakeOutputPath(s, 0.005f, nullptr));
        if (!flat)
            continue;
        for (qsizetype i = 0; i < flat->PrimCount(); ++i)
        {
            const Point2 a = flat->Vertex(flat->Prim(i).start).Pos();
            const Point2 b = flat->Vertex(flat->Prim(i).end).Pos();
            out.append(QLineF(a.x, a.y, b.x, b.y));
        }
    }
    return out;
}

double PointToSegment(const QPointF& p, const QLineF& s)
{
    const QPointF d = s.p2() - s.p1();
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = length2 > 0.0 ? ((p - s.p1()).x() * d.x() + (p - s.p1()).y() * d.y()) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = s.p1() + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// The largest distance from a point of either outline to the other.
double OutlineDistance(const QList<QLineF>& a, const QList<QLineF>& b)
{
    auto oneWay = [](const QList<QLineF>& from, const QList<QLineF>& to)
    {
        double worst = 0.0;
        for (const QLineF& s : from)
        {
            for (const QPointF& p : {s.p1(), s.center()})
            {
                double best = 1e30;
                for (const QLineF& t : to)
                    best = std::min(best, PointToSegment(p, t));
                worst = std::max(worst, best);
            }
        }
        return worst;
    };
    if (a.isEmpty() || b.isEmpty())
        return 1e30;
    return std::max(oneWay(a, b), oneWay(b, a));
}

// The reader of a fixture: the clone bomb gets a copy bound small enough
// for a test (one copy per byte).
void BoundFor(const QString& file, SVGTranslator& reader)
{
    if (file == QLatin1String("clone-bomb.svg"))
    {
        reader.copyShapesPerByte = 1;
        reader.minCopyShapes = 1000;
    }
}

QString RectText(const Rect2& b)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(double(b.x), 0, 'f', 4)
        .arg(double(b.y), 0, 'f', 4)
        .arg(double(b.Right()), 0, 'f', 4)
        .arg(double(b.Top()), 0, 'f', 4);
}
} // namespace

class TestInkscapeSvg : public QObject
{
    Q_OBJECT

    QTemporaryDir fontDir;
    QProcessEnvironment rsvgEnvironment;
    QString firstFoundry; // the foundry-qualified name Qt lists first

    // The preferences of these imports: rsvg-convert's 96 pixels per inch,
    // and DejaVu Sans where a family is not installed (sans-serif).
    static void SetPrefs(AppPrefsScope& prefs)
    {
        prefs.prefs.Svg96dpi = true;
        prefs.prefs.SvgAutoDpi = true;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
    }

private slots:
    void initTestCase()
    {
        EnsureLayerTables();
        QVERIFY(fontDir.isValid());
        const QString fonts = fontDir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        QStringList files;
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"})
        {
            const QString from = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name);
            const QString to = fonts + u'/' + QLatin1String(name);
            QVERIFY2(QFile::copy(from, to),
                     qPrintable(from + QStringLiteral(" is missing: run tools/install-deps.sh")));
            files.append(to);
        }
        for (const char* vendor : {"KWFA", "KWFB"})
        {
            QByteArray font;
            QString error;
            QVERIFY2(TextTestFonts::MakeBlockFont(FoundryFamily, QLatin1String(vendor), font, error),
                     qPrintable(error));
            const QString to = fonts + QStringLiteral("/foundry-%1.ttf").arg(QLatin1String(vendor));
            QFile out(to);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(font) == font.size());
            out.close();
            files.append(to);
        }
        for (const QString& file : std::as_const(files))
            QVERIFY2(QFontDatabase::addApplicationFont(file) >= 0, qPrintable(file));
        emit qGuiApp->fontDatabaseChanged();
        GetFontRegistry().RegisterSystemFonts();

        // Two foundries of one family: Qt names each with its foundry.
        QStringList listed;
        for (const QString& family : QFontDatabase::families())
            if (family.startsWith(FoundryFamily + QStringLiteral(" [")))
                listed.append(family);
        QVERIFY2(listed.size() == 2, qPrintable(QStringLiteral("Qt lists: ") + listed.join(u',')));
        firstFoundry = listed.first();

        const QString conf = fontDir.filePath(QStringLiteral("fonts.conf"));
        QFile config(conf);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>" +
            fonts.toUtf8() + "</dir>\n<cachedir>" + fontDir.filePath(QStringLiteral("cache")).toUtf8() +
            "</cachedir>\n<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
            "</prefer></alias>\n</fontconfig>\n");
        config.close();
        rsvgEnvironment = QProcessEnvironment::systemEnvironment();
        rsvgEnvironment.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    }

    void importsAsRsvgDraws_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("leaves");
        const QString dejavu = QStringLiteral("DejaVu Sans");
        QTest::newRow("clones of a lone rectangle and circle")
            << "clone-lone-shapes.svg"
            << QStringList{"rect #ff0000", "ellipse #0000ff", "rect #ff0000", "ellipse #0000ff"};
        QTest::newRow("clone of a group")
            << "clone-group.svg"
            << QStringList{"rect #00ff00", "path open #000000", "rect #00ff00", "path open #000000"};
        QTest::newRow("clones of clones")
            << "clone-of-clone.svg" << QStringList{"rect #ff0000", "ellipse #0000ff", "rect #ff0000",
                                                   "rect #ff0000", "ellipse #0000ff", "ellipse #0000ff"};
        QTest::newRow("clones before their elements")
            << "use-before-element.svg"
            << QStringList{"rect #ff0000", "path closed #000000", "ellipse #000000",
                           "rect #ff0000", "path closed #000000", "ellipse #000000"};
        QTest::newRow("clone of an embedded image")
            << "clone-image.svg" << QStringList{"image #000000", "image #000000"};
        QTest::newRow("href without xlink")
            << "use-href.svg" << QStringList{"path open #ff00ff", "path open #ff00ff"};
        QTest::newRow("sans-serif") << "text-sans-serif.svg"
                                    << QStringList{"text 'Laser' " + dejavu + " #000000"};
        QTest::newRow("DejaVu Sans") << "text-dejavu-sans.svg"
                                     << QStringList{"text 'Wave W...' " + dejavu + " #000000"};
        QTest::newRow("bold in style")
            << "text-bold.svg" << QStringList{"text 'Bold line' " + dejavu + " bold #000000"};
        QTest::newRow("italic in style")
            << "text-italic.svg" << QStringList{"text 'Italic line' " + dejavu + " italic #000000"};
        QTest::newRow("plain, bold and italic lines")
            << "text-lines.svg"
            << QStringList{"text 'Wave' " + dejavu + " #000000",
                           "text 'Bold and wide' " + dejavu + " bold #000000",
                           "text 'Italy jig' " + dejavu + " italic #000000"};
        QTest::newRow("a family of two foundries")
            << "text-foundry.svg" << QStringList{"text 'Kerf' {first foundry} #000000"};
    }
    void importsAsRsvgDraws()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, leaves);
        AppPrefsScope prefs;
        SetPrefs(prefs);
        const QByteArray svg = ReadFixture(file);
        QVERIFY2(!svg.isEmpty(), qPrintable(FixturePath(file)));
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        QVERIFY2(root, "the import gave nothing");
        QStringList got;
        for (Shape* s : Leaves(root.get()))
            got.append(Describe(reader, s));
        leaves.replaceInStrings(QStringLiteral("{first foundry}"), firstFoundry);
        QCOMPARE(got, leaves);
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));

        // Rendered at 4 device pixels per pixel: the ink covers up to one
        // device pixel more than the outlines, and the hairlines of a
        // millimetre document are some 3.8 times as wide (their width is in
        // user units), under half a pixel in all.
        const RsvgInk reference = RenderRsvgInk(FixturePath(file), 4.0, true, rsvgEnvironment);
        QVERIFY2(reference.rendered, qPrintable(reference.error));
        QVERIFY2(reference.ink, "the fixture renders nothing");
        const QRectF ours = ImportBoxInPixels(root->GetBounds(), reference.zoom);
        const double apart = LargestEdgeDifference(ours, reference.box) / reference.zoom;
        QVERIFY2(apart <= 0.5,
                 qPrintable(QStringLiteral("rsvg-convert %1, import %2 (device pixels at zoom %3)")
                                .arg(BoxText(reference.box), BoxText(ours))
                                .arg(reference.zoom)));
    }

    // Each shape lies where its element is drawn: within 0.1 mm of
    // rsvg-convert's drawing of that element alone (each run of a text in a
    // span of its own), a text on a path within 0.3 mm of Inkscape's measure
    // of its text. A reference per leaf: "run" for the text's next run,
    // "#id" for an element, "ink:id" for Inkscape's box of a text, "-" for
    // a guide that nothing draws.
    void shapesLieWhereDrawn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("leaves");
        QTest::addColumn<QStringList>("references");
        const QString d = QStringLiteral(" DejaVu Sans");
        QTest::newRow("a line with a bold run")
            << "text-bold-run.svg"
            << QStringList{"text 'Bold'" + d + " bold #000000", "text 'word'" + d + " #000000"}
            << QStringList{"run", "run"};
        QTest::newRow("a centred line with a bold word")
            << "text-centred-bold.svg"
            << QStringList{"text 'A'" + d + " #000000", "text 'bold'" + d + " bold #000000",
                           "text 'word'" + d + " #000000"}
            << QStringList{"run", "run", "run"};
        QTest::newRow("an end-anchored line with a bold word")
            << "text-end-bold.svg"
            << QStringList{"text 'Cut'" + d + " #000000", "text 'deep'" + d + " bold #000000",
                           "text 'here'" + d + " #000000"}
            << QStringList{"run", "run", "run"};
        QTest::newRow("a superscript and a subscript at 65 %")
            << "text-superscript.svg"
            << QStringList{"text 'E=mc'" + d + " #000000", "text '2'" + d + " #000000",
                           "text 'H'" + d + " #000000", "text '2'" + d + " #000000",
                           "text 'O'" + d + " #000000"}
            << QStringList{"run", "run", "run", "run", "run"};
        QTest::newRow("shapes inside links")
            << "link-rect.svg" << QStringList{"rect #ff0000", "rect #0000ff", "ellipse #0000ff"}
            << QStringList{"#rect999", "#rect1003", "#path1005"};
        QTest::newRow("texts on a curved path")
            << "text-on-path.svg"
            << QStringList{"path open #0000ff", "path open none",
                           "text 'Kerf along a curve'" + d + " #000000", "path open none",
                           "text 'centred below'" + d + " #000000"}
            << QStringList{"#path846", "-", "ink:text1019", "-", "ink:text1027"};
    }
    void shapesLieWhereDrawn()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, leaves);
        QFETCH(QStringList, references);
        AppPrefsScope prefs;
        SetPrefs(prefs);
        const QByteArray svg = ReadFixture(file);
        QVERIFY2(!svg.isEmpty(), qPrintable(FixturePath(file)));
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        QVERIFY2(root, "the import gave nothing");
        const QList<Shape*> shapes = Leaves(root.get());
        QStringList got;
        for (Shape* s : shapes)
            got.append(Describe(reader, s));
        QCOMPARE(got, leaves);
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wrapped = dir.filePath(QStringLiteral("runs.svg"));
        QFile out(wrapped);
        const QByteArray runs = WrapTextRuns(svg);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(runs) == runs.size());
        out.close();
        QHash<QString, QRectF> inkscape;
        QStringList apart;
        int run = 0;
        for (qsizetype i = 0; i < shapes.size(); ++i)
        {
            const QString& reference = references.at(i);
            const Rect2 box = shapes.at(i)->GetBounds();
            if (reference.startsWith(QLatin1String("ink:")))
            {
                if (inkscape.isEmpty())
                {
                    QString error;
                    inkscape = InkscapeBoxes(FixturePath(file), rsvgEnvironment, error);
                    QVERIFY2(!inkscape.isEmpty(), qPrintable(error));
                }
                const QString id = reference.mid(4);
                QVERIFY2(inkscape.contains(id), qPrintable(id));
                const QRectF b = inkscape.value(id);
                const double far =
                    std::max({std::fabs(box.x - b.left()), std::fabs(box.Right() - b.right()),
                              std::fabs(-box.Top() - b.top()), std::fabs(-box.y - b.bottom())});
                if (far > 0.3)
                    apart.append(QStringLiteral("%1: %2 mm from Inkscape's box (import %3)")
                                     .arg(got.at(i))
                                     .arg(far, 0, 'f', 3)
                                     .arg(RectText(box)));
                continue;
            }
            if (reference == QLatin1String("-"))
                continue;
            const QString id =
                reference == QLatin1String("run") ? QStringLiteral("kw-run-%1").arg(run++) : reference.mid(1);
            const RsvgInk drawn = RenderRsvgInk(wrapped, 8.0, true, rsvgEnvironment, ShowAlone(id));
            QVERIFY2(drawn.rendered, qPrintable(drawn.error));
            QVERIFY2(drawn.ink, qPrintable(id + QStringLiteral(" draws nothing")));
            const double far = MillimetresApart(box, drawn);
            if (far > 0.1)
                apart.append(QStringLiteral("%1 (%2): %3 mm from rsvg-convert's drawing (import %4)")
                                 .arg(got.at(i), id)
                                 .arg(far, 0, 'f', 3)
                                 .arg(RectText(box)));
        }
        QVERIFY2(apart.isEmpty(), qPrintable(apart.join(u'\n')));
    }

    // A textPath may name any basic shape (SVG 2): its text follows the
    // shape's outline from where SVG 2 starts the shape's path. librsvg
    // draws no textPath and Inkscape 1.2 follows paths alone, so the
    // reference is Inkscape's drawing of the same text on the path SVG 2
    // makes of the shape (written out below), its glyphs turned into
    // outlines: the import's glyphs lie within 0.3 mm of them.
    void textOnShapesFollowsTheirOutline_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("textPath");
        const QByteArray text = "<textPath xlink:href=\"#s\">Along the outline of it</textPath>";
        QTest::newRow("circle") << QByteArray("<circle id=\"s\" cx=\"60\" cy=\"60\" r=\"35\"/>")
                                << QByteArray("M95 60A35 35 0 0 1 60 95A35 35 0 0 1 25 60A35 35 0 0 1 60 25"
                                              "A35 35 0 0 1 95 60Z")
                                << text;
        QTest::newRow("ellipse, moved by its transform")
            << QByteArray("<ellipse id=\"s\" transform=\"translate(5 -3)\" cx=\"60\" cy=\"60\" rx=\"45\" "
                          "ry=\"25\"/>")
            << QByteArray("M110 57A45 25 0 0 1 65 82A45 25 0 0 1 20 57A45 25 0 0 1 65 32A45 25 0 0 1 110 57Z")
            << text;
        QTest::newRow("ellipse with one radius given")
            << QByteArray("<ellipse id=\"s\" cx=\"60\" cy=\"60\" ry=\"30\"/>")
            << QByteArray("M90 60A30 30 0 0 1 60 90A30 30 0 0 1 30 60A30 30 0 0 1 60 30A30 30 0 0 1 90 60Z")
            << text;
        QTest::newRow("rectangle")
            << QByteArray("<rect id=\"s\" x=\"20\" y=\"30\" width=\"80\" height=\"50\"/>")
            << QByteArray("M20 30H100V80H20Z") << text;
        QTest::newRow("rounded rectangle, text from an offset")
            << QByteArray("<rect id=\"s\" x=\"20\" y=\"30\" width=\"80\" height=\"50\" rx=\"12\" ry=\"8\"/>")
            << QByteArray("M32 30H88A12 8 0 0 1 100 38V72A12 8 0 0 1 88 80H32A12 8 0 0 1 20 72V38"
                          "A12 8 0 0 1 32 30Z")
            << QByteArray("<textPath xlink:href=\"#s\" startOffset=\"40\">Along the outline of it</textPath>");
        QTest::newRow("line, ligatures and kerned pairs")
            << QByteArray("<line id=\"s\" x1=\"10\" y1=\"90\" x2=\"110\" y2=\"40\"/>")
            << QByteArray("M10 90L110 40") << QByteArray("<textPath xlink:href=\"#s\">fi fl ff Off AV</textPath>");
        // Inkscape turns a glyph over a corner by the chord between its
        // ends, not by the direction at its middle as SVG does: the text
        // ends before the corner.
        QTest::newRow("polyline")
            << QByteArray("<polyline id=\"s\" points=\"10,100 80,30 110,60\"/>")
            << QByteArray("M10 100L80 30L110 60") << text;
        QTest::newRow("polygon, centred on the middle")
            << QByteArray("<polygon id=\"s\" points=\"20,100 60,20 100,100\"/>")
            << QByteArray("M20 100L60 20L100 100Z")
            << QByteArray("<textPath xlink:href=\"#s\" startOffset=\"50%\" text-anchor=\"middle\">"
                          "Along the outline of it</textPath>");
    }
    void textOnShapesFollowsTheirOutline()
    {
        QFETCH(QByteArray, shape);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, textPath);
        AppPrefsScope prefs;
        SetPrefs(prefs);
        auto document = [](const QByteArray& guide, const QByteArray& text)
        {
            return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"120mm\" height=\"120mm\" viewBox=\"0 0 120 120\"><defs>" +
                   guide + "</defs><text style=\"font-size:6px;font-family:'DejaVu Sans'\">" + text +
                   "</text></svg>";
        };
        const QByteArray ours = document(shape, textPath);
        const QByteArray reference = document("<path id=\"s\" d=\"" + path + "\"/>", textPath);

        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(ours.constData(), ours.size()));
        QVERIFY2(root, "the import gave nothing");
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));
        QList<Shape*> texts;
        for (Shape* s : Leaves(root.get()))
            if (s->GetType() == ShapeType_Text)
            {
                QVERIFY(static_cast<TextShape*>(s)->pathShape);
                texts.append(s);
            }
        QCOMPARE(texts.size(), 1);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString in = WriteTestFile(dir, QStringLiteral("reference.svg"), reference);
        const QString outlines = dir.filePath(QStringLiteral("outlines.svg"));
        QString error;
        QVERIFY2(InkscapeTextOutlines(in, outlines, rsvgEnvironment, error), qPrintable(error));
        QFile drawn(outlines);
        QVERIFY(drawn.open(QIODevice::ReadOnly));
        const QByteArray glyphs = drawn.readAll();
        SVGTranslator glyphReader;
        glyphReader.quiet = true;
        std::unique_ptr<Shape> inkscape(glyphReader.Import(glyphs.constData(), glyphs.size()));
        QVERIFY2(inkscape, "Inkscape drew no glyphs");

        const double apart = OutlineDistance(FlatSegments(texts), FlatSegments(Leaves(inkscape.get())));
        QVERIFY2(apart <= 0.3, qPrintable(QStringLiteral("%1 mm from Inkscape's glyphs").arg(apart)));
    }

    // Clones of clones, eight at each of seven levels (two million
    // rectangles), each in place: the copies stop at the bound of copies per
    // byte of the file, the import says how many clones it left out, and
    // every copy it made lies where rsvg-convert draws them.
    void cloneBombStopsAtTheCopyBound()
    {
        AppPrefsScope prefs;
        SetPrefs(prefs);
        const QString file = QStringLiteral("clone-bomb.svg");
        const QByteArray svg = ReadFixture(file);
        QVERIFY(!svg.isEmpty());
        SVGTranslator reader;
        reader.quiet = true;
        BoundFor(file, reader);
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        QVERIFY(root);
        const QList<Shape*> shapes = Leaves(root.get());
        const qint64 bound = std::max<qint64>(1000, svg.size());
        QVERIFY2(shapes.size() > 64 && shapes.size() <= 1 + bound,
                 qPrintable(QString::number(shapes.size())));
        QCOMPARE(reader.warnings.size(), 1);
        const QRegularExpression told(
            QStringLiteral(
                "^(\\d+) clones \\(use elements\\) were not placed: their copies would pass the %1 shapes")
                .arg(bound));
        const QRegularExpressionMatch m = told.match(reader.warnings.first());
        QVERIFY2(m.hasMatch() && m.captured(1).toInt() > 0, qPrintable(reader.warnings.first()));

        // rsvg-convert refuses the whole bomb; two levels of its clones
        // show where they all lie.
        QByteArray twoLevels = svg;
        const qsizetype cut = twoLevels.indexOf("<g\n       id=\"g203\">");
        const qsizetype layerEnd = twoLevels.lastIndexOf("  </g>\n</svg>");
        QVERIFY(cut > 0 && layerEnd > cut);
        twoLevels.remove(cut, layerEnd - cut);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile out(dir.filePath(QStringLiteral("two-levels.svg")));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(twoLevels) == twoLevels.size());
        out.close();
        const RsvgInk drawn = RenderRsvgInk(out.fileName(), 8.0, true, rsvgEnvironment);
        QVERIFY2(drawn.rendered && drawn.ink, qPrintable(drawn.error));
        QStringList apart;
        for (Shape* s : shapes)
        {
            QVERIFY(s->GetType() == ShapeType_Rect);
            const double far = MillimetresApart(s->GetBounds(), drawn);
            if (far > 0.1)
                apart.append(QStringLiteral("%1 mm apart: %2").arg(far).arg(RectText(s->GetBounds())));
        }
        QVERIFY2(apart.isEmpty(), qPrintable(apart.mid(0, 5).join(u'\n')));
    }

    // A family is found by its name whatever foundry Qt lists it with; the
    // names with a foundry still find their own.
    void familiesWithFoundries()
    {
        const FontRegistry& registry = GetFontRegistry();
        QVERIFY(registry.ContainsSystem(FoundryFamily));
        QCOMPARE(registry.FindSystem(FoundryFamily).basename, firstFoundry);
        QCOMPARE(registry.Find(FoundryFamily.toUpper()).basename, firstFoundry);
        const QString second = QFontDatabase::families().filter(FoundryFamily + QStringLiteral(" [")).last();
        QVERIFY(second != firstFoundry);
        QCOMPARE(registry.FindSystem(second).basename, second);
        // A name stored with a foundry this system does not list finds the
        // family; one stored with a foundry where the system lists none, too.
        QCOMPARE(registry.FindSystem(FoundryFamily + QStringLiteral(" [NONE]")).basename, firstFoundry);
        QCOMPARE(registry.FindSystem(QStringLiteral("DejaVu Sans [KWFA]")).basename,
                 QStringLiteral("DejaVu Sans"));
        QVERIFY(!registry.ContainsSystem(QStringLiteral("No Such Family [KWFA]")));
    }

    // The project reader finds a text's family by its name, with or without
    // the foundry it was stored with.
    void projectTextsFindTheirFamily_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("bare family") << FoundryFamily;
        QTest::newRow("family with the second foundry") << QStringLiteral("{second}");
        QTest::newRow("family with a foundry not listed") << FoundryFamily + QStringLiteral(" [URW ]");
    }
    void projectTextsFindTheirFamily()
    {
        QFETCH(QString, stored);
        const QString second = QFontDatabase::families().filter(FoundryFamily + QStringLiteral(" [")).last();
        stored.replace(QStringLiteral("{second}"), second);
        ProjectTestScope scope;
        scope.Start();
        {
            Project doc;
            SetCurrentProject(&doc);
            const QByteArray file = ProjectText(
                QStringLiteral(
                    "<Shape Type=\"Text\" CutIndex=\"0\" Font=\"%1,-1,100,5,50,0,0,0,0,0\" Str=\"Kerf\" "
                    "H=\"10\" LS=\"0\" LnS=\"0\" Ah=\"0\" Av=\"2\" Weld=\"1\"><XForm>1 0 0 1 0 0</XForm>"
                    "</Shape>")
                    .arg(stored));
            QVERIFY(LoadFromBytes(doc, file));
            auto* text = static_cast<TextShape*>(ShapeAt(doc, 0));
            QVERIFY(text && text->GetType() == ShapeType_Text);
            QVERIFY2(doc.loadMessages.isEmpty(), qPrintable(doc.loadMessages.join(u'\n')));
            const QString expected = stored == second ? second : firstFoundry;
            QCOMPARE(text->font.basename, expected);
        }
        QVERIFY(scope.Finish());
    }

    // A DXF text style names the family's font file.
    void dxfStylesFindTheFamily()
    {
        AppPrefsScope prefs;
        SetPrefs(prefs);
        const QByteArray text = "0\nTEXT\n8\n0\n10\n10\n20\n20\n40\n2.5\n1\nKerf\n7\nMine\n";
        const QByteArray style =
            DxfSection("TABLES", "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nMINE\n3\n" + FoundryFamily.toUtf8() +
                                     ".ttf\n40\n0\n41\n1\n0\nENDTAB\n");
        auto root = ImportDxf(DxfEntities(text, style));
        const QList<TextShape*> texts = LeavesOf<TextShape>(root.get(), ShapeType_Text);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first()->font.basename, firstFoundry);
    }

    // What an import of a fixture holds, saved and opened again, lies where
    // it lay: every shape within 0.01 mm, each text in its font (no stored
    // outline stands in), a text on a path on its guide.
    void fixturesKeepTheirPlaceThroughSaveAndOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint32>("format");
        for (const char* name :
             {"text-bold-run.svg", "text-centred-bold.svg", "text-end-bold.svg", "text-superscript.svg",
              "link-rect.svg", "text-on-path.svg", "clone-bomb.svg"})
            QTest::newRow(name) << QString::fromLatin1(name) << qint32(1);
        QTest::newRow("text-on-path.svg, kwrk") << "text-on-path.svg" << qint32(0);
    }
    void fixturesKeepTheirPlaceThroughSaveAndOpen()
    {
        QFETCH(QString, file);
        QFETCH(qint32, format);
        ProjectTestScope scope;
        scope.Start();
        scope.prefs.Svg96dpi = true;
        scope.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        {
            QList<Rect2> before;
            qsizetype onPath = 0;
            QByteArray saved;
            {
                Project doc;
                SetCurrentProject(&doc);
                const QByteArray svg = ReadFixture(file);
                SVGTranslator reader;
                reader.quiet = true;
                BoundFor(file, reader);
                std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
                QVERIFY(root);
                for (Shape* s : Leaves(root.get()))
                {
                    before.append(s->GetBounds());
                    if (s->GetType() == ShapeType_Text && static_cast<TextShape*>(s)->pathShape)
                        ++onPath;
                }
                doc.AppendShape(root.release(), true);
                saved = SaveToBytes(doc, format);
                QVERIFY(!saved.isEmpty());
                SetCurrentProject(nullptr);
            }
            Project back;
            SetCurrentProject(&back);
            QVERIFY(LoadFromBytes(back, saved));
            QVERIFY2(back.loadMessages.isEmpty(), qPrintable(back.loadMessages.join(u'\n')));
            QList<Shape*> leaves;
            for (Shape* s : MinListRange<Shape>(back.shapes))
                leaves += Leaves(s);
            QCOMPARE(leaves.size(), before.size());
            QStringList moved;
            qsizetype stillOnPath = 0;
            for (qsizetype i = 0; i < leaves.size(); ++i)
            {
                Shape* s = leaves.at(i);
                if (s->GetType() == ShapeType_Text)
                {
                    QVERIFY(!static_cast<TextShape*>(s)->HasBackupPath);
                    if (static_cast<TextShape*>(s)->pathShape)
                        ++stillOnPath;
                }
                const Rect2 a = s->GetBounds();
                const Rect2& b = before.at(i);
                const float apart =
                    std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.Right() - b.Right()),
                              std::fabs(a.Top() - b.Top())});
                if (!(apart <= 0.01f))
                    moved.append(
                        QStringLiteral("%1: saved %2, opened %3").arg(i).arg(RectText(b), RectText(a)));
            }
            QVERIFY2(moved.isEmpty(), qPrintable(moved.mid(0, 5).join(u'\n')));
            QCOMPARE(stillOnPath, onPath);
            SetCurrentProject(nullptr);
        }
        QVERIFY(scope.Finish());
    }
};

QTEST_MAIN(TestInkscapeSvg)
#include "tst_inkscapesvg.moc"
