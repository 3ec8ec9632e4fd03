// HPGL import: pens to layers, plotter units, dots, arcs, closing and the
// device's mirroring; the plot files Debian ships read without harm.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/HPGLTranslator.h"
#include "support/ProjectFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Every call builds its own translator, so pen, position and layer cannot carry over from one plot
// to the next. The returned raw pointer goes straight into a unique_ptr, and null means that
// nothing was drawn.
std::unique_ptr<Shape> Import(const QByteArray& text)
{
    HPGLTranslator t;
    return std::unique_ptr<Shape>(t.Import(text.constData(), text.size()));
}

// Borrows from the caller's unique_ptr and must not outlive it. A null shape or a root of another
// type gives null, because dynamic_cast passes null through.
GroupShape* Root(const std::unique_ptr<Shape>& shape)
{
    return dynamic_cast<GroupShape*>(shape.get());
}

// Straight distance between the two vertices a primitive names by index. For a curve this would be
// the chord, not the length along it.
double Length(const PathShape* path, qsizetype prim)
{
    const PathPrim& p = path->Prim(prim);
    const PathVertex& a = path->Vertex(p.start);
    const PathVertex& b = path->Vertex(p.end);
    return std::hypot(double(b.x - a.x), double(b.y - a.y));
}
} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data; init and cleanup run around every row, not once per function.
class TestHPGLTranslator : public QObject
{
    Q_OBJECT

private slots:
    // The tables have to stand before any test calls GetCutSetting. A failed check here makes
    // QtTest skip all the tests.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void unitsAndPens_data()
    {
        QTest::addColumn<bool>("units1000");
        QTest::addColumn<double>("length");
        // The figures are 400 plotter units in millimetres: 400 / 1016 * 25.4 = 10 and 400 / 1000
        // * 25.4 = 10.16.
        QTest::newRow("1016 units per inch") << false << 10.0;
        QTest::newRow("Hpgl_1000") << true << 10.16;
    }
    void unitsAndPens()
    {
        QFETCH(bool, units1000);
        QFETCH(double, length);
        // Set before Import, which is where the translator is made and run; a later change could
        // not affect the result.
        scope.prefs.Hpgl_1000 = units1000;
        // One PD with four numbers draws two lines, (0,0) to (400,0) to (400,400), which must end
        // up as two primitives of a single path.
        std::unique_ptr<Shape> shape = Import("IN;SP1;PU0,0;PD400,0,400,400;PU;");
        GroupShape* root = Root(shape);
        QVERIFY(root);
        QCOMPARE(root->ChildCount(), 1);
        auto* path = dynamic_cast<PathShape*>(root->FirstChild());
        QVERIFY(path);
        QCOMPARE(path->layer, GetCutSetting(1));
        QCOMPARE(path->PrimCount(), 2);
        QVERIFY2(std::fabs(Length(path, 0) - length) < 1e-4, qPrintable(QString::number(Length(path, 0))));
        QVERIFY(std::fabs(Length(path, 1) - length) < 1e-4);
    }

    void blankSeparatedLikeCommas()
    {
        std::unique_ptr<Shape> comma = Import("SP2;PU0,0;PD400,0,400,400;PU;");
        std::unique_ptr<Shape> blank = Import("SP2;PU0 0;PD400 0 400 400;PU;");
        QVERIFY(comma && blank);
        auto* a = static_cast<PathShape*>(Root(comma)->FirstChild());
        auto* b = static_cast<PathShape*>(Root(blank)->FirstChild());
        QCOMPARE(DescribePathLists(*b), DescribePathLists(*a));
    }

    void dotBecomesEllipse()
    {
        // Pen down where the pen already stands gives a line of no length. It must survive as a
        // visible dot instead of vanishing or becoming an empty path.
        std::unique_ptr<Shape> shape = Import("PU100,100;PD100,100;PU;");
        QVERIFY(Root(shape));
        auto* dot = dynamic_cast<EllipseShape*>(Root(shape)->FirstChild());
        QVERIFY(dot);
        QCOMPARE(dot->Rx, 0.025f);
        QCOMPARE(dot->Ry, 0.025f);
        // The centre is held in the transform, the radii in the shape: 100 / 1016 * 25.4 = 2.5 mm.
        QCOMPARE(dot->transform.dx, 2.5f);
        QCOMPARE(dot->transform.dy, 2.5f);
    }

    void penNumbers_data()
    {
        QTest::addColumn<QByteArray>("select");
        QTest::addColumn<int>("layer");
        // The -1 is a marker for the test, not a pen: any negative layer stands for the current
        // one, which the test looks up itself.
        QTest::newRow("SP30 keeps the current layer") << QByteArray("SP30") << -1;
        QTest::newRow("SP0") << QByteArray("SP0") << 0;
        QTest::newRow("SP23") << QByteArray("SP23") << 23;
        QTest::newRow("SP with nothing") << QByteArray("SP") << 0;
    }
    void penNumbers()
    {
        QFETCH(QByteArray, select);
        QFETCH(int, layer);
        std::unique_ptr<Shape> shape = Import(select + ";PU0,0;PD40,0;PU;");
        QVERIFY(Root(shape));
        QCOMPARE(Root(shape)->FirstChild()->layer, layer < 0 ? GetCurrentCutSetting(false) : GetCutSetting(layer));
    }

    void squareIsClosed()
    {
        // Four separate PD commands must join into one path, and the last, landing on the start,
        // must close it; the pen-up after it adds nothing.
        std::unique_ptr<Shape> shape = Import("SP1;PU0,0;PD400,0;PD400,400;PD0,400;PD0,0;PU;");
        QVERIFY(Root(shape));
        auto* path = static_cast<PathShape*>(Root(shape)->FirstChild());
        QVERIFY(path->IsClosed());
    }

    void mirroring()
    {
        scope.prefs.DeviceMirrorX = true;
        std::unique_ptr<Shape> shape = Import("SP1;PU0,0;PD400,0;PU;");
        QVERIFY(Root(shape));
        // The mirroring sits in the root's transform and leaves the children's points alone. The
        // line from 0 to 10 mm then covers -10 to 0, so the box starts at x = -10.
        QCOMPARE(DescribeXForm(shape->transform), QStringLiteral("[-1 0 0 1 0 0]"));
        const Rect2 box = shape->GetBounds();
        QVERIFY(std::fabs(box.x + 10.0f) < 1e-4f);
    }

    void halfTurnArc()
    {
        // Pen 10 mm right of the centre (400 units), half a turn.
        std::unique_ptr<Shape> shape = Import("PU800,0;AA400,0,180;PU;");
        QVERIFY(Root(shape));
        auto* path = static_cast<PathShape*>(Root(shape)->FirstChild());
        // The half turn is split into two quarter-turn curves, giving three vertices: (20,0),
        // (10,10) and (0,0) in millimetres.
        QCOMPARE(path->PrimCount(), 2);
        QVERIFY(path->Prim(0).IsBezier() && path->Prim(1).IsBezier());
        const PathVertex& end = path->Vertex(path->VertexCount() - 1);
        QVERIFY(std::fabs(end.x - 0.0f) < 1e-3f);
        QVERIFY(std::fabs(end.y) < 1e-3f);
        // The middle lies on the circle, on the side the sweep turns to.
        const PathVertex& mid = path->Vertex(1);
        QVERIFY(std::fabs(mid.x - 10.0f) < 1e-3f);
        QVERIFY(std::fabs(mid.y - 10.0f) < 1e-3f);
    }

    void oddInputDoesNotFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("pen down before any move") << QByteArray("PD10,10;AA0,0,90;PA5,5");
        // Covers overflow, words that are no numbers, nan and inf, empty values and a negative
        // pen. The sweep of 1e30 degrees would keep an arc cut into quarter turns busy practically
        // for ever if the count had no bound.
        QTest::newRow("bad numbers") << QByteArray("PU1e99999,x;PDnan,inf;AA,,;SP-4;AA0,0,1e30;");
        // Three values leave an x without its y.
        QTest::newRow("odd value count") << QByteArray("PU0,0;PD10,10,20;");
    }
    void oddInputDoesNotFail()
    {
        QFETCH(QByteArray, text);
        std::unique_ptr<Shape> shape = Import(text);
        // Null is a fair answer to such input; a result that does come back must be a group with
        // something in it.
        if (shape)
            QVERIFY(Root(shape)->CountShapesRecursive() > 0);
    }

    void nothingDrawnIsNull() { QVERIFY(!Import("IN;SP1;PU10,10;PU;")); }

    // The plot files of Debian's hp2xx package, when it is installed.
    void shippedPlotFiles()
    {
        QStringList files;
        for (const QString& dir : {QStringLiteral("/usr/share/doc/hp2xx"), QStringLiteral("/usr/share/hp2xx")})
        {
            QDirIterator it(dir, {"*.hp", "*.hpg", "*.hpgl", "*.plt", "*.hp.gz", "*.hpg.gz", "*.hpgl.gz", "*.plt.gz"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        // Finding no files fails the test instead of skipping it, so an unprepared machine cannot
        // pass unnoticed.
        QVERIFY2(!files.isEmpty(), "hp2xx is not installed (tools/install-deps.sh installs it)");
        int drawn = 0;
        for (const QString& file : files)
        {
            QByteArray bytes;
            if (file.endsWith(QLatin1String(".gz")))
            {
                QProcess gunzip;
                gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
                // False if gzip cannot be started or takes longer than 30 seconds.
                QVERIFY(gunzip.waitForFinished(30000));
                bytes = gunzip.readAllStandardOutput();
            }
            else
            {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadOnly));
                bytes = f.readAll();
            }
            // A file that draws nothing is no failure by itself; reading it without a crash is the
            // point, and the count shows that some files did draw.
            if (Import(bytes))
                ++drawn;
        }
        QVERIFY2(drawn > 0, "no shipped plot file drew anything");
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestHPGLTranslator)
#include "tst_hpgltranslator.moc"
