// The Illustrator EPS writer: header, layer and trailer text, bounding
// boxes, contours and their ends, what is left out, mirrored machines, and
// artwork written and read back.

#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/AiFixtures.h"
#include "support/PathFixtures.h"
#include "support/ProjectFixtures.h"

#include <QBuffer>
#include <QtTest>

namespace
{
// Shapes are built in memory in millimetres, written through AITranslator into a byte array, and
// judged by the resulting text or by reading it back. Expected numbers are in points, 72 for each
// 25.4 mm, which is why so many shapes measure 25.4. Body cuts out the drawing lines between the
// last line of Prolog and the first line of Trailer, so most tests can ignore the fixed text that
// wholeFile checks. The layer tables live for the whole run, while the project scope is started
// and finished around each test.
QByteArray Export(const QList<Shape*>& shapes, bool* ok = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    AITranslator writer;
    const bool result = writer.Export(shapes, &buffer);
    // Tests that pass no flag judge the export by its text alone.
    if (ok)
        *ok = result;
    return bytes;
}

// The drawing lines between the layer's name and its end.
QStringList Body(const QByteArray& file)
{
    const QStringList lines = QString::fromLatin1(file).split(u'\n');
    // indexOf on a string list matches whole lines, so the marker is not found inside a longer
    // one.
    const qsizetype from = lines.indexOf(QStringLiteral("0 J 0 j 1 w 10 M []0 d"));
    const qsizetype to = lines.indexOf(QStringLiteral("LB"));
    // For the square in wholeFile the markers are at 36 and 43, which leaves the 6 lines from 37
    // to 42. The "?" for a missing marker keeps a broken file from looking like one with an empty
    // drawing.
    return from >= 0 && to > from ? lines.mid(from + 1, to - from - 1) : QStringList{QStringLiteral("?")};
}

// These lines follow the five header lines, and their order counts because wholeFile compares them
// as one block. Changing the last line also means changing the marker in Body.
const QStringList Prolog = {
    "%%DocumentProcessColors: Cyan Magenta Yellow Black",
    "%%DocumentSuppliedResources: procset Adobe_level2_AI5 1.2 0",
    "%%+ procset Adobe_typography_AI5 1.0 1",
    "%%+ procset Adobe_ColorImage_AI6 1.1 0",
    "%%+ procset Adobe_Illustrator_AI5 1.2 0",
    "%%+ procset Adobe_cshow 2.0 8",
    "%AI3_ColorUsage: Color",
    "%AI3_DocumentPreview: None",
    "%AI5_NumLayers: 1",
    "%AI5_FileFormat 2.0",
    "%%EndComments",
    "%%BeginProlog",
    "%%IncludeResource: procset Adobe_level2_AI5 1.2 0",
    "%%IncludeResource: procset Adobe_typography_AI5 1.0 1",
    "%%IncludeResource: procset Adobe_ColorImage_AI6 1.1 0",
    "%%IncludeResource: procset Adobe_Illustrator_AI5 1.2 0",
    "%%IncludeResource: procset Adobe_cshow 2.0 8",
    "%%EndProlog",
    "%%BeginSetup",
    "Adobe_level2_AI5 /initialize get exec",
    "Adobe_cshow /initialize get exec",
    "Adobe_Illustrator_AI5_vars Adobe_Illustrator_AI5 Adobe_typography_AI5 /initialize get exec",
    "Adobe_ColorImage_AI6 /initialize get exec",
    "Adobe_Illustrator_AI5 /initialize get exec",
    "%%EndSetup",
    "%AI5_BeginLayer",
    "1 1 1 1 0 0 0 0 0 0 Lb",
    "(Layer 1) Ln",
    "1 XR",
    "0 A",
    "0 O",
    "0 J 0 j 1 w 10 M []0 d",
};

// The resources are terminated in the reverse of the order in which the setup lines initialize
// them.
const QStringList Trailer = {
    "LB",
    "%AI5_EndLayer--",
    "%%PageTrailer",
    "gsave annotatepage grestore showpage",
    "%%Trailer",
    "Adobe_Illustrator_AI5 /terminate get exec",
    "Adobe_ColorImage_AI6 /terminate get exec",
    "Adobe_typography_AI5 /terminate get exec",
    "Adobe_cshow /terminate get exec",
    "Adobe_level2_AI5 /terminate get exec",
    "%%EOF",
};

// A cut layer of its own with the given colour.
struct TestLayer
{
    explicit TestLayer(const QColor& colour)
    {
        auto* record = new LayerRecord;
        record->index = 4;
        record->color = colour;
        record->owned = true;
        setting.SetLayer(record);
    }
    // Tests hand shapes a pointer to this setting, so a TestLayer is declared before the shapes
    // that use it and is destroyed after them.
    CutSetting setting;
};
} // namespace

class TestAiExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    // A Finish that reports false fails the test even when its body passed.
    void cleanup() { QVERIFY(scope.Finish()); }

    void wholeFile()
    {
        // The Creator line is expected to carry this name, so it is set before the export.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks 2.1.0"));
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 25.4f));
        bool ok = false;
        const QByteArray file = Export({square.get()}, &ok);
        QVERIFY(ok);
        QVERIFY(file.endsWith('\n'));
        QStringList lines = QString::fromLatin1(file).split(u'\n');
        // The text ends with a newline, so the split leaves one empty string at the end; it is
        // removed so that the trailer lines up with the last entries.
        lines.removeLast();
        const QStringList header = {"%!PS-Adobe-3.0", "%%Creator: Kerfwerks 2.1.0",
                                    "%%Title: ", "%%BoundingBox: 0 0 72 72", "%%HiResBoundingBox: 0 0 72 72"};
        QCOMPARE(lines.mid(0, 5), header);
        QCOMPARE(lines.mid(5, Prolog.size()), Prolog);
        // A closed contour is drawn back to its first point and then ended with "s".
        QCOMPARE(lines.mid(5 + Prolog.size(), 6),
                 (QStringList{"0 0 m", "72 0 L", "72 72 L", "0 72 L", "0 0 L", "s"}));
        QCOMPARE(lines.mid(lines.size() - Trailer.size()), Trailer);
        // 5 + 32 + 6 + 11 gives 54 lines. The exact total catches an extra line in the gap the
        // slices above do not cover, between drawing and trailer.
        QCOMPARE(lines.size(), 5 + Prolog.size() + 6 + Trailer.size());
    }

    void boundingBox()
    {
        std::unique_ptr<PathShape> square(MakeSquare(10, 10, 10));
        const QByteArray file = Export({square.get()});
        // The square spans 10 to 20 mm, or 28.3465 to 56.6929 points, and the whole-number box 28
        // to 57 encloses that. The newlines in the pattern make it match a complete line.
        QVERIFY2(file.contains("\n%%BoundingBox: 28 28 57 57\n"), file.constData());
        QVERIFY2(file.contains("\n%%HiResBoundingBox: 28.3465 28.3465 56.6929 56.6929\n"), file.constData());
    }

    void contours_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("body");
        // An open contour ends in a capital "S", without a line back to its start.
        QTest::newRow("open polyline") << "polyline" << QStringList{"0 0 m", "72 0 L", "72 72 L", "S"};
        // Both contours belong to one shape, yet each gets its own move and its own "s". The
        // second starts at 50.8 mm, which is 144 points.
        QTest::newRow("two closed contours")
            << "two squares" << QStringList{"0 0 m",   "72 0 L",  "0 72 L",   "0 0 L",   "s",
                                            "144 0 m", "216 0 L", "144 72 L", "144 0 L", "s"};
        // The operands of "C" are the two control points and then the end point.
        QTest::newRow("curve") << "curve" << QStringList{"0 0 m", "0 72 72 72 72 0 C", "S"};
        // The bitmap must leave no trace, not even an empty contour, while its sibling is still
        // written.
        QTest::newRow("group of a bitmap and a path") << "group" << QStringList{"0 0 m", "72 0 L", "S"};
        // The child's quarter turn takes (25.4, 0) to (0, 25.4), and the group then moves it by
        // 25.4 in x, giving 72 72. Applying the two in the other order would give different
        // points.
        QTest::newRow("moved and turned") << "transformed" << QStringList{"72 0 m", "72 72 L", "S"};
        // Red becomes cyan 0, magenta 1, yellow 1 and black 0, written ahead of the contour.
        QTest::newRow("coloured layer") << "layer" << QStringList{"0 1 1 0 K", "0 0 m", "72 0 L", "S"};
    }
    void contours()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, body);
        TestLayer red(QColor(255, 0, 0));
        std::unique_ptr<Shape> shape;
        if (kind == u"polyline")
        {
            shape.reset(MakePolyline({Point2(0, 0), Point2(25.4f, 0), Point2(25.4f, 25.4f)}, false));
        }
        else if (kind == u"two squares")
        {
            auto* p = MakePolyline({Point2(0, 0), Point2(25.4f, 0), Point2(0, 25.4f)}, true);
            std::unique_ptr<PathShape> second(
                MakePolyline({Point2(50.8f, 0), Point2(76.2f, 0), Point2(50.8f, 25.4f)}, true));
            p->Append(*second);
            shape.reset(p);
        }
        else if (kind == u"curve")
        {
            auto* p = new PathShape;
            // The second argument is the handle leaving the vertex and the third the one arriving
            // at it. The curve therefore uses (0, 25.4) from this vertex and (25.4, 25.4) from the
            // next, the "0 72 72 72" of the expected line.
            p->verts.Append(PathVertex(Point2(0, 0), Point2(0, 25.4f), Point2(0, 0)));
            p->verts.Append(PathVertex(Point2(25.4f, 0), Point2(25.4f, 0), Point2(25.4f, 25.4f)));
            p->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
            shape.reset(p);
        }
        else if (kind == u"group")
        {
            auto* group = new GroupShape;
            QImage image(4, 4, QImage::Format_Grayscale8);
            image.fill(0);
            auto* bitmap = new BitmapShape;
            QVERIFY(bitmap->SetImage(image, false, false, false));
            group->AddChild(bitmap, false);
            group->AddChild(MakePolyline({Point2(0, 0), Point2(25.4f, 0)}, false), false);
            shape.reset(group);
        }
        else if (kind == u"transformed")
        {
            auto* group = new GroupShape;
            group->SetTransform(XForm(1, 0, 0, 1, 25.4f, 0));
            auto* line = MakePolyline({Point2(0, 0), Point2(25.4f, 0)}, false);
            line->SetTransform(XForm(0, 1, -1, 0, 0, 0));
            group->AddChild(line, false);
            shape.reset(group);
        }
        else
        {
            shape.reset(MakePolyline({Point2(0, 0), Point2(25.4f, 0)}, false, &red.setting));
        }
        QCOMPARE(Body(Export({shape.get()})), body);
    }

    void noColourKeepsThePrevious()
    {
        TestLayer red(QColor(255, 0, 0));
        std::unique_ptr<PathShape> first(MakePolyline({Point2(0, 0), Point2(10, 0)}, false, &red.setting));
        std::unique_ptr<PathShape> second(MakePolyline({Point2(0, 5), Point2(10, 5)}, false));
        const QStringList body = Body(Export({first.get(), second.get()}));
        QCOMPARE(body.filter(QStringLiteral(" K")).size(), 1);
        // One colour line plus a move, a line and an "S" for each of the two shapes makes 7, so
        // the shape without a setting adds no colour of its own.
        QCOMPARE(body.size(), 7);
    }

    void emptyListWritesNothing()
    {
        // Starts as true so that the false checked below has to come from the export.
        bool ok = true;
        const QByteArray file = Export({}, &ok);
        QVERIFY(!ok);
        QVERIFY(file.isEmpty());
    }

    void mirroredMachine()
    {
        // Mirroring negates x and leaves y alone: 28.3465 to 56.6929 becomes -56.6929 to -28.3465,
        // and the box swaps its ends to keep the smaller value first.
        scope.prefs.DeviceMirrorX = true;
        std::unique_ptr<PathShape> square(MakeSquare(10, 10, 10));
        const QByteArray file = Export({square.get()});
        QVERIFY2(file.contains("\n%%BoundingBox: -57 28 -28 57\n"), file.constData());
        for (const QString& line : Body(file))
        {
            // Only lines ending in "L" or "m" are tested, since those begin with an x value; the
            // closing "s" has no number.
            if (line.endsWith(QStringLiteral(" L")) || line.endsWith(QStringLiteral(" m")))
                QVERIFY2(line.split(u' ').first().toDouble() <= 0, qPrintable(line));
        }
    }

    void writtenAndReadBack()
    {
        // Art whose bounds start at (0, 0): a square, a circle, an open line
        // and a turned triangle in a moved group.
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 12.5f));
        std::unique_ptr<PathShape> circle(MakeCircle(Point2(40, 30), 7.25f));
        std::unique_ptr<PathShape> line(
            MakePolyline({Point2(3, 50), Point2(17.3f, 61.1f), Point2(30, 55)}, false));
        auto group = std::make_unique<GroupShape>();
        group->SetTransform(XForm(1, 0, 0, 1, 60, 5));
        // The plain pointer is kept because the comparison below needs the triangle itself, not
        // the group around it.
        auto* triangle = MakePolyline({Point2(0, 0), Point2(10, 0), Point2(5, 8)}, true);
        triangle->SetTransform(Rotation(30));
        group->AddChild(triangle, false);
        const QList<Shape*> shapes = {square.get(), circle.get(), line.get(), group.get()};
        const QByteArray file = Export(shapes);

        std::unique_ptr<Shape> back = ImportBytes(file);
        QVERIFY(back);
        const QList<PathShape*> read = PathsOf(back.get());
        // The paths are listed in the order they were exported, with the triangle in the place of
        // its group, so that index i means the same path on both sides.
        QList<PathShape*> written = {square.get(), circle.get(), line.get(), triangle};
        QCOMPARE(read.size(), written.size());
        for (qsizetype i = 0; i < written.size(); ++i)
        {
            // The text holds final positions, so the turn of 30 degrees and the group's move are
            // applied to the original vertices before comparing them with the ones read.
            const XForm world = written.at(i)->GetWorldTransform();
            // The line drawn back to the start of a closed contour must not return as an
            // additional vertex.
            QCOMPARE(read.at(i)->VertexCount(), written.at(i)->VertexCount());
            QCOMPARE(read.at(i)->PrimCount(), written.at(i)->PrimCount());
            for (qsizetype v = 0; v < written.at(i)->VertexCount(); ++v)
            {
                const Point2 expected = world.Map(written.at(i)->Vertex(v).Pos());
                const PathVertex& got = read.at(i)->Vertex(v);
                // The small tolerance allows for coordinates having been rounded to decimal text
                // and converted to points and back.
                QVERIFY2(std::abs(got.x - expected.x) < 0.001f && std::abs(got.y - expected.y) < 0.001f,
                         qPrintable(QStringLiteral("shape %1 vertex %2: %3,%4 for %5,%6")
                                        .arg(i)
                                        .arg(v)
                                        .arg(got.x)
                                        .arg(got.y)
                                        .arg(expected.x)
                                        .arg(expected.y)));
            }
        }
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestAiExport)
#include "tst_aiexport.moc"
