// The tool contract: mark size and cursor scale from "NodeCursorSize", the
// cursor tables, the defaults of the operations, the 45-degree constraint,
// splitting a segment, tab markers and the lightness inversion of dark
// pictures.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/services/PixmapLightness.h"
#include "app/canvas/tools/ToolCursors.h"
#include "support/CanvasFixtures.h"
#include "support/Python.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(Point2)

namespace
{
// A tool that refuses commands and leaves undo and redo to the defaults.
class BusyTool : public RecordingTool
{
public:
    using RecordingTool::RecordingTool;
    bool AllowsCommands() override { return false; }
};

// De Casteljau by hand at parameter t.
Point2 Mix(const Point2& a, const Point2& b, float t)
{
    return Point2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
} // namespace

class TestToolContract : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: no tool has been made in this process yet.
    void sizesBeforeTheFirstTool()
    {
        QCOMPARE(NodeMarkSize, 6.0f);
        QCOMPARE(CursorScale, 0.5f);
    }

    void markSizeAndCursorScale_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<float>("markSize");
        QTest::addColumn<float>("cursorScale");
        QTest::newRow("0") << 0 << 6.0f << 0.66f;
        QTest::newRow("1") << 1 << 8.0f << 0.75f;
        QTest::newRow("2") << 2 << 10.0f << 1.0f;
        QTest::newRow("3") << 3 << 14.0f << 1.25f;
    }
    void markSizeAndCursorScale()
    {
        QFETCH(int, setting);
        QFETCH(float, markSize);
        QFETCH(float, cursorScale);
        CanvasRig rig;
        rig.prefs.NodeCursorSize = setting;
        rig.canvas->SetTool(1);
        QCOMPARE(NodeMarkSize, markSize);
        QCOMPARE(CursorScale, cursorScale);
        // The cursor pictures (32 pixels) follow the scale.
        const QImage picture(QStringLiteral(":/res/icons/PointCursor.png"));
        QCOMPARE(picture.size(), QSize(32, 32));
        const QPixmap cursor = ToolCursors::Get(ToolCursors::Point, false).pixmap();
        QCOMPARE(cursor.size(), picture.size() * double(cursorScale));

        // Another value leaves both as they are.
        rig.prefs.NodeCursorSize = 7;
        rig.canvas->SetTool(2);
        QCOMPARE(NodeMarkSize, markSize);
        QCOMPARE(CursorScale, cursorScale);
    }

    void cursorsFollowTheTables()
    {
        CanvasRig rig;
        rig.prefs.NodeCursorSize = 2; // full-size pictures
        rig.canvas->SetTool(1);
        UITool* tool = rig.canvas->Tool();
        ToolCursors::Set(tool, 17);
        QCOMPARE(rig.canvas->cursor().shape(), Qt::ArrowCursor);
        ToolCursors::SetArrow(tool);
        QCOMPARE(rig.canvas->cursor().shape(), Qt::ArrowCursor);
        ToolCursors::Set(tool, ToolCursors::Text);
        QCOMPARE(rig.canvas->cursor().shape(), Qt::IBeamCursor);
        ToolCursors::SetIntersection(tool);
        QCOMPARE(rig.canvas->cursor().shape(), Qt::BitmapCursor);
        // The picture of cursor 1 as drawn, then inverted on a dark canvas.
        QImage drawn(QStringLiteral(":/res/icons/IntersectionCursor.png"));
        drawn = drawn.convertToFormat(QImage::Format_ARGB32);
        const QImage shown = rig.canvas->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.pixel(16, 4), drawn.pixel(16, 4));
        rig.prefs.DarkBackground = true;
        ToolCursors::SetIntersection(tool);
        const QImage dark = rig.canvas->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb p = drawn.pixel(16, 4);
        QCOMPARE(dark.pixel(16, 4), qRgba(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p), qAlpha(p)));
        // The hot spot scales with the picture.
        QCOMPARE(rig.canvas->cursor().hotSpot(), QPoint(16, 16));

        // Rotation cursors: 48 pixels at this size, the four mirror images.
        auto picture = [](const QCursor& cursor)
        { return cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32); };
        const QImage lowerLeft = picture(RotateCursors::Get(RotateCursors::LowerLeft));
        const QImage upperRight = picture(RotateCursors::Get(RotateCursors::UpperRight));
        QCOMPARE(lowerLeft.size(), QSize(48, 48));
        QCOMPARE(upperRight, lowerLeft.mirrored(true, true));
        QCOMPARE(picture(RotateCursors::Get(RotateCursors::LowerRight)), lowerLeft.mirrored(true, false));
        QCOMPARE(picture(RotateCursors::Get(RotateCursors::UpperLeft)), lowerLeft.mirrored(false, true));
        ToolCursors::SetRotate(tool);
        QCOMPARE(picture(rig.canvas->cursor()), upperRight);
        rig.prefs.NodeCursorSize = 3;
        QCOMPARE(RotateCursors::Get(RotateCursors::LowerLeft).pixmap().size(), QSize(60, 60));
    }

    void defaultsOfTheOperations()
    {
        CanvasRig rig;
        RecordingTool plain(rig.canvas, 1);
        QVERIFY(plain.AllowsCommands());
        QVERIFY(plain.AllowsUndo());
        QVERIFY(plain.AllowsRedo());
        QCOMPARE(plain.GetToolBar(), nullptr);
        BusyTool refusing(rig.canvas, 1);
        QVERIFY(!refusing.AllowsUndo());
        QVERIFY(!refusing.AllowsRedo());
        QCOMPARE(refusing.hoverSnap.kind, int(SnapKind_None));
        QCOMPARE(refusing.hoverSnap.distance, 1e26f);
        QCOMPARE(refusing.hoverSnap.index, -1);
        QVERIFY(!refusing.repaintRequest);
    }

    void constrainTo45_data()
    {
        QTest::addColumn<Point2>("in");
        QTest::addColumn<Point2>("out");
        const float d = 0.707107f * std::sqrt(181.0f); // for (10, 9)
        QTest::newRow("near horizontal") << Point2(10, 1) << Point2(10, 0);
        QTest::newRow("near vertical") << Point2(-1, 10) << Point2(0, 10);
        QTest::newRow("near diagonal") << Point2(10, 9) << Point2(d, d);
        QTest::newRow("diagonal, other quadrant") << Point2(-10, -9) << Point2(-d, -d);
        QTest::newRow("down") << Point2(0.5f, -20) << Point2(0, -20);
        QTest::newRow("no length") << Point2(0, 0) << Point2(0, 0);
    }
    void constrainTo45()
    {
        QFETCH(Point2, in);
        QFETCH(Point2, out);
        const Point2 got = UITool::ConstrainTo45(in);
        QVERIFY2(std::fabs(got.x - out.x) < 1e-4f && std::fabs(got.y - out.y) < 1e-4f,
                 qPrintable(QStringLiteral("%1,%2").arg(got.x).arg(got.y)));
    }

    void splitSegmentAt()
    {
        std::unique_ptr<PathShape> path(MakePolyline({Point2(0, 0), Point2(10, 0)}, false));
        PathVertex node;
        QCOMPARE(SplitSegmentAt(path.get(), 0, 0.25f, node), Point2(2.5f, 0));
        QCOMPARE(path->Vertex(0).OutHandle(), Point2(0, 0));

        // A cubic: the halves by de Casteljau at t = 0.3.
        const Point2 p0(0, 0), c1(0, 10), c2(20, 10), p3(20, 0);
        auto curve = std::make_unique<PathShape>();
        curve->verts.Append(PathVertex(p0, c1, p0));
        curve->verts.Append(PathVertex(p3, p3, c2));
        curve->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
        const float t = 0.3f;
        const Point2 a = Mix(p0, c1, t), b = Mix(c1, c2, t), c = Mix(c2, p3, t);
        const Point2 ab = Mix(a, b, t), bc = Mix(b, c, t);
        const Point2 m = Mix(ab, bc, t);
        const Point2 at = SplitSegmentAt(curve.get(), 0, t, node);
        QVERIFY(Point2::IsNear(at, m));
        QVERIFY(Point2::IsNear(node.Pos(), m));
        QVERIFY(Point2::IsNear(node.InHandle(), ab));
        QVERIFY(Point2::IsNear(node.OutHandle(), bc));
        QVERIFY(Point2::IsNear(curve->Vertex(0).OutHandle(), a));
        QVERIFY(Point2::IsNear(curve->Vertex(1).InHandle(), c));
        // Out of range: nothing happens.
        QCOMPARE(SplitSegmentAt(curve.get(), 5, t, node), Point2());
    }

    void tabMarkers()
    {
        CanvasRig rig;
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        layer->SubLayers().first().tabsEnabled = true;
        layer->tabsEnabled = true;
        layer->manualTabs = true;
        PathShape* square = MakeSquare(100, 100, 40, layer.get());
        square->SetTabs({Point2(120, 100)}, true);
        rig.canvas->UpdateTransform();
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            DrawShapeTabs(painter, rig.canvas->ViewTransform(), Rect2(0, 0, 400, 400), square);
            // Out of view: nothing.
            DrawShapeTabs(painter, rig.canvas->ViewTransform(), Rect2(300, 300, 10, 10), square);
        }
        // (120, 100) mm is (400, 375): translucent red on white, black rim.
        const QColor inside = image.pixelColor(400, 375);
        QVERIFY2(std::abs(inside.red() - 255) <= 1 && std::abs(inside.green() - 159) <= 2, qPrintable(inside.name()));
        QCOMPARE(image.pixelColor(400, 360), QColor(Qt::white));
        delete square;
    }

    void lightnessInversion()
    {
        QImage image(5, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(255, 255, 255, 255));
        image.setPixel(1, 0, qRgba(0, 0, 0, 255));
        image.setPixel(2, 0, qRgba(200, 100, 50, 255));
        image.setPixel(3, 0, qRgba(30, 60, 200, 128));
        image.setPixel(4, 0, qRgba(200, 100, 50, 5)); // too faint: unchanged
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(2.0);
        const QPixmap inverted = InvertPixmapLightness(pixmap);
        QCOMPARE(inverted.devicePixelRatio(), 2.0);
        const QImage out = inverted.toImage().convertToFormat(QImage::Format_ARGB32);

        // Python's colorsys: HLS with the lightness replaced by 1 - l.
        QByteArray expected;
        QString error;
        const QString script = QStringLiteral(
            "import colorsys\n"
            "for r, g, b in [(255,255,255),(0,0,0),(200,100,50),(30,60,200)]:\n"
            "    h, l, s = colorsys.rgb_to_hls(r/255, g/255, b/255)\n"
            "    print(' '.join(str(round(v*255)) for v in colorsys.hls_to_rgb(h, 1-l, s)))\n");
        QVERIFY2(RunPython(script, QByteArray(), expected, error), qPrintable(error));
        const QList<QByteArray> lines = expected.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 4; ++i)
        {
            const QList<QByteArray> rgb = lines[i].split(' ');
            const QRgb got = out.pixel(i, 0);
            QVERIFY2(std::abs(qRed(got) - rgb[0].toInt()) <= 1 && std::abs(qGreen(got) - rgb[1].toInt()) <= 1 &&
                         std::abs(qBlue(got) - rgb[2].toInt()) <= 1,
                     qPrintable(QStringLiteral("%1: %2 %3 %4 against %5").arg(i).arg(qRed(got)).arg(qGreen(got))
                                    .arg(qBlue(got)).arg(QString::fromLatin1(lines[i]))));
            QCOMPARE(qAlpha(got), qAlpha(image.pixel(i, 0)));
        }
        // As stored in a pixmap (premultiplied), untouched otherwise.
        const QImage stored = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(out.pixel(4, 0), stored.pixel(4, 0));
    }
};

QTEST_MAIN(TestToolContract)
#include "tst_toolcontract.moc"
