// Document queries over the drawing: the filled shape under a point, and the
// thumbnail picture of the document.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// A layer of its own with the first operation's type and a priority.
std::unique_ptr<CutSetting> Layer(CutType type, qint32 priority)
{
    auto layer = std::make_unique<CutSetting>();
    layer->SubLayers()[0].type = type;
    layer->priority = priority;
    return layer;
}

// Width, height and the darkest and brightest channel values of a PNG, as
// OpenCV's reader sees them.
QString ReadPng(const QByteArray& png)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("thumb.png");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        return "cannot write";
    // Closing flushes what QFile still buffers; without it the Python process could read a
    // truncated picture.
    file.close();
    QProcess python;
    python.start(
        "/usr/bin/python3",
        {"-c",
         "import cv2, sys\n"
         "img = cv2.imread(sys.argv[1], cv2.IMREAD_UNCHANGED)\n"
         "print(img.shape[1], img.shape[0], img.min(), img.max()) if img is not None else print('none')",
         path});
    // An interpreter that cannot be started ends here too, as waitForFinished also returns false
    // then.
    if (!python.waitForFinished(60000))
        return "python did not finish";
    // Error output is appended, so a failed import shows up in the failing comparison instead of
    // as a missing result.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(python.readAllStandardError()).trimmed();
}
} // namespace

class TestProjectQueries : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, when its locals are gone. The thumbnail test installs a
    // local AppPrefs, so the pointer must be reset before the next test, and a live count of zero
    // shows that the documents freed the shapes appended to them.
    void cleanup()
    {
        SetAppPrefs(nullptr);
        QCOMPARE(Shape::LiveShapeCount(), 0);
    }

    void filledShapeByPriority();
    void filledShapeSkips_data();
    void filledShapeSkips();
    void filledShapeInsideGroups();
    void emptyThumbnailIsWhite();
    void thumbnailShowsTheDrawing();
};

void TestProjectQueries::filledShapeByPriority()
{
    auto low = Layer(CutType_Fill, 1);
    auto high = Layer(CutType_OffsetFill, 3);
    auto same = Layer(CutType_Fill, 3);
    // Declared after the layers, so the document and its shapes are destroyed first and no shape
    // outlives the layer it points to.
    Project doc;
    // The squares cover 0 to 10, 2 to 12 and 4 to 14 on both axes, with priorities 3, 1 and 3, so
    // each probe point below lies in a different set of them.
    PathShape* a = MakeSquare(0, 0, 10, high.get());
    PathShape* b = MakeSquare(2, 2, 10, low.get());
    PathShape* c = MakeSquare(4, 4, 10, same.get());
    doc.AppendShape(a, false);
    doc.AppendShape(b, false);
    doc.AppendShape(c, false);

    // In and out value: a shape must have a priority above it to be found, and the winner's
    // priority is written back. It has to be reset before each independent query.
    qint32 threshold = -1;
    // Later shapes of lower or equal priority do not replace an earlier one.
    QCOMPARE(doc.FindFilledShapeAt(Point2(5, 5), threshold, false), a);
    QCOMPARE(threshold, 3);
    threshold = -1;
    // (11, 11) is outside a but inside b and c; c's 3 replaces the 1 that b, met earlier, had set.
    QCOMPARE(doc.FindFilledShapeAt(Point2(11, 11), threshold, false), c);
    threshold = -1;
    // (3, 11) is above a, whose top is at 10, and left of c, which starts at 4, so b is the one
    // hit.
    QCOMPARE(doc.FindFilledShapeAt(Point2(3, 11), threshold, false), b);
    QCOMPARE(threshold, 1);
    // The threshold the caller passes must be beaten.
    threshold = 3;
    QCOMPARE(doc.FindFilledShapeAt(Point2(5, 5), threshold, false), static_cast<Shape*>(nullptr));
    QCOMPARE(threshold, 3);
}

void TestProjectQueries::filledShapeSkips_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<bool>("found");
    QTest::newRow("line layer") << "line" << false << false;
    QTest::newRow("open outline") << "open" << false << false;
    QTest::newRow("inside the box, outside the outline") << "circle corner" << false << false;
    QTest::newRow("inside the circle") << "circle" << false << true;
    QTest::newRow("hidden layer") << "hidden" << false << false;
    QTest::newRow("hidden layer, asked for") << "hidden" << true << true;
    QTest::newRow("no layer") << "no layer" << false << false;
}

void TestProjectQueries::filledShapeSkips()
{
    QFETCH(QString, kind);
    QFETCH(bool, includeHidden);
    QFETCH(bool, found);
    auto fill = Layer(CutType_Fill, 1);
    auto line = Layer(CutType_Line, 1);
    Project doc;
    Shape* shape = nullptr;
    // The middle of the 10 by 10 outlines, so a miss there is due to the layer or the open outline
    // and not to the position.
    Point2 probe(5, 5);
    if (kind == "line")
        shape = MakeSquare(0, 0, 10, line.get());
    else if (kind == "open")
        shape = MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, false, fill.get());
    else if (kind == "circle" || kind == "circle corner")
    {
        shape = MakeCircle(Point2(5, 5), 5, fill.get());
        // (6, 6) is about 1.4 from the centre. (0.5, 0.5) is about 6.4 away, beyond the radius of
        // 5, yet still in the bounding box from 0 to 10, so a test of the box alone would wrongly
        // find the circle.
        probe = kind == "circle" ? Point2(6, 6) : Point2(0.5f, 0.5f);
    }
    else if (kind == "hidden")
    {
        fill->hide = true;
        shape = MakeSquare(0, 0, 10, fill.get());
    }
    else
        shape = MakeSquare(0, 0, 10, nullptr);
    doc.AppendShape(shape, false);
    // The layers have priority 1, which beats 0, so the threshold cannot be what causes a miss.
    qint32 threshold = 0;
    QCOMPARE(doc.FindFilledShapeAt(probe, threshold, includeHidden), found ? shape : nullptr);
}

void TestProjectQueries::filledShapeInsideGroups()
{
    auto fill = Layer(CutType_Fill, 2);
    auto higher = Layer(CutType_Fill, 5);
    Project doc;
    auto* group = new GroupShape;
    auto* ellipse = new EllipseShape;
    ellipse->Rx = 3;
    ellipse->Ry = 3;
    ellipse->layer = fill.get();
    group->AddChild(ellipse, false);
    // Lands at 120 to 122 in x, away from all probes. Its priority of 5 must not count for the
    // group: the threshold has to come from the child under the point.
    group->AddChild(MakeSquare(20, 20, 2, higher.get()), false);
    // The group moves its child: the test point is in world coordinates.
    group->SetTransform(XForm(1, 0, 0, 1, 100, 0));
    doc.AppendShape(group, false);
    // Covers 90 to 110 by -10 to 10 and so surrounds the moved ellipse. Its priority is also 2, so
    // where both are hit the group wins by coming first.
    PathShape* behind = MakeSquare(90, -10, 20, fill.get());
    doc.AppendShape(behind, false);
    // An array without sources, which the search has to pass over without a hit.
    auto* array = new ArrayShape;
    doc.AppendShape(array, false);

    qint32 threshold = 0;
    // The hit is on the ellipse, but the group at the top level of the document is what comes
    // back.
    QCOMPARE(doc.FindFilledShapeAt(Point2(100, 0), threshold, false), group);
    QCOMPARE(threshold, 2);
    threshold = 0;
    QCOMPARE(doc.FindFilledShapeAt(Point2(95, 5), threshold, false), behind);
    // Not under the ellipse: the square behind, not the group.
    threshold = 0;
    // The offset (-2.6, -2.6) from the centre is about 3.7 long, outside the radius of 3 but
    // inside the ellipse's box, which reaches from 97 to 103 in x.
    QCOMPARE(doc.FindFilledShapeAt(Point2(97.4f, -2.6f), threshold, false), behind);
}

void TestProjectQueries::emptyThumbnailIsWhite()
{
    Project doc;
    RenderProjectThumbnail(doc);
    QVERIFY(doc.thumbnail.startsWith("\x89PNG"));
    // Darkest and brightest value both 255 means that every channel of every pixel is white.
    QCOMPARE(ReadPng(doc.thumbnail), QStringLiteral("256 256 255 255"));
}

void TestProjectQueries::thumbnailShowsTheDrawing()
{
    // Declared before the document, so the preferences are still there while the document is
    // destroyed.
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    CutSetting layer;
    Project doc;
    doc.AppendShape(MakeSquare(0, 0, 40, &layer), false);
    doc.AppendShape(MakeCircle(Point2(100, 100), 10, &layer), false);
    // Bytes that are no PNG, so the test fails if rendering keeps a thumbnail that is already
    // present.
    doc.thumbnail = "old";
    RenderProjectThumbnail(doc);
    const QString seen = ReadPng(doc.thumbnail);
    QVERIFY2(seen.startsWith("256 256 "), qPrintable(seen));
    // Something darker than the white background was drawn.
    QVERIFY2(seen.section(' ', 2, 2).toInt() < 200, qPrintable(seen));
    // y points up: the square lies in the lower left of the fitted drawing,
    // the circle in the upper right, nothing in between.
    const QImage image = QImage::fromData(doc.thumbnail, "PNG");
    // Counts the pixels darker than near white in a half-open rectangle, x1 and y1 excluded. Image
    // rows run downwards, so large y values are the bottom of the picture.
    auto inked = [&image](int x0, int y0, int x1, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += qGray(image.pixel(x, y)) < 250 ? 1 : 0;
        return count;
    };
    // The drawing spans 0 to 110 on both axes, so a fit into 256 pixels gives at most about 2.33
    // pixels per unit: the square is at most 93 pixels wide and the circle 47, which these two
    // corner regions can hold.
    QVERIFY(inked(0, 150, 100, 256) > 100);
    QVERIFY(inked(200, 0, 256, 56) > 50);
    QCOMPARE(inked(0, 0, 150, 120), 0);
    QCOMPARE(inked(110, 120, 190, 256), 0);
}

QTEST_MAIN(TestProjectQueries)
#include "tst_projectqueries.moc"
