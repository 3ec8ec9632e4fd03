// The rectangle, ellipse, polygon, star and dual-star tools: boxes by drag
// with Shift and Ctrl, the readout, the one undo entry of a drawn shape,
// clicks that select instead, handles that keep working, and the preview.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/tools/draw/BasicShapeTools.h"
#include "support/ToolFixtures.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

// Drives the box-drawing tools, numbers 3 to 10, through drags and clicks and checks what is left
// in the document. While the button is down the tool keeps a box and draws a preview of it; the
// release turns the box into one shape, selected and undone as a single step. Short clicks and
// presses on scale handles take other paths and must create nothing. Undo stack, selection and
// current layer are shared through free functions, so tests clear or restore them where earlier
// steps would otherwise show.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
bool Near(const Point2& a, const Point2& b)
{
    return (a - b).Length() < 1e-3f;
}

// Aliased lines land on the pixel at or just before their coordinate.
bool HasColourAt(const QImage& frame, const QPoint& at, const QColor& colour)
{
    // Tries the four pixels made by offsets -1 and 0 on both axes; one match is enough.
    for (int dy = -1; dy <= 0; ++dy)
    {
        for (int dx = -1; dx <= 0; ++dx)
        {
            if (frame.pixelColor(at + QPoint(dx, dy)) == colour)
                return true;
        }
    }
    return false;
}

QString Status(UITool* tool)
{
    QString text;
    bool replace = true;
    // A tool that gives no text and one that wants to replace the usual text both return the
    // marker, which matches no expected readout.
    if (!tool->GetStatusText(text, replace) || replace)
        return QStringLiteral("<none>");
    return text;
}
} // namespace

class TestShapeTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void boxes_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<Point2>("to"); // the drag starts at (100, 100)
        QTest::addColumn<Point2>("centre");
        QTest::addColumn<Point2>("size");
        QTest::addColumn<QString>("status");
        QTest::newRow("right and up") << Qt::KeyboardModifiers() << Point2(130, 110) << Point2(115, 105)
                                      << Point2(30, 10) << "w: 30.00,  h: 10.00";
        QTest::newRow("left and down") << Qt::KeyboardModifiers() << Point2(70, 90) << Point2(85, 95)
                                       << Point2(30, 10) << "w: 30.00,  h: 10.00";
        QTest::newRow("Shift: square of the larger extent")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << Point2(130, 110) << Point2(115, 115)
            << Point2(30, 30) << "s: 30.00";
        QTest::newRow("Shift, left and down") << Qt::KeyboardModifiers(Qt::ShiftModifier) << Point2(90, 70)
                                              << Point2(85, 85) << Point2(30, 30) << "s: 30.00";
        QTest::newRow("Ctrl: from the centre")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << Point2(130, 110) << Point2(100, 100)
            << Point2(60, 20) << "w: 60.00,  h: 20.00";
        // Both rules together: the larger extent 30 is used both ways and then doubled, giving a
        // side of 60.
        QTest::newRow("Ctrl and Shift") << (Qt::ControlModifier | Qt::ShiftModifier) << Point2(130, 110)
                                        << Point2(100, 100) << Point2(60, 60) << "s: 60.00";
        // A box without width is still drawn, because the pointer did travel far enough.
        QTest::newRow("straight up: no width") << Qt::KeyboardModifiers() << Point2(100, 130)
                                               << Point2(100, 115) << Point2(0, 30) << "w: 0.00,  h: 30.00";
    }
    // Checks the same numbers twice: during the drag through the tool's box and readout, and after
    // the release through the shape.
    void boxes()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(Point2, to);
        QFETCH(Point2, centre);
        QFETCH(Point2, size);
        QFETCH(QString, status);
        ToolRig rig;
        // An earlier selected shape gives the undo at the end a selection to bring back.
        Shape* before = rig.document.Add(MakeSquare(300, 300, 10));
        SetCurrentSelection({before});
        rig.canvas->SetTool(3);
        auto* tool = rig.ToolAs<RectTool>();
        QVERIFY(tool);
        // Clears whatever the set-up pushed, so the names checked later belong to the drag alone.
        GetUndoStack()->Clear();
        rig.held = held;
        const QPoint from = rig.Screen(Point2(100, 100));
        rig.Press(from);
        rig.Move((from + rig.Screen(to)) / 2);
        rig.Move(rig.Screen(to));
        QCOMPARE(Status(tool), status);
        QVERIFY(Near(tool->BoxCentre(), centre));
        QVERIFY(Near(tool->BoxSize(), size));
        rig.Release(rig.Screen(to));

        QCOMPARE(rig.UndoNames(), QStringList{"Create Rect"});
        QCOMPARE(rig.document.TopLevel().size(), 2);
        // The new shape is added after the existing ones, so it is the last one.
        auto* rect = dynamic_cast<RectShape*>(rig.document.TopLevel().last());
        QVERIFY(rect);
        QCOMPARE(rect->HalfWidth, size.x / 2);
        QCOMPARE(rect->HalfHeight, size.y / 2);
        QVERIFY(Near(rect->GetBounds().Center(), centre));
        QCOMPARE(CurrentSelection(), QList<Shape*>{rect});
        // The preview must be gone once the real shape exists, or the box would be drawn twice.
        QVERIFY(!InteractivePreview);

        // One undo takes the shape away and gives the old selection back.
        GetUndoStack()->Undo();
        QCOMPARE(rig.document.TopLevel(), QList<Shape*>{before});
        QCOMPARE(CurrentSelection(), QList<Shape*>{before});
        // The selection came back with the shape's own entry; no separate selection step is left.
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    void tools_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("entry");
        // Zero means that the shape is not a polygon and its sides are not checked.
        QTest::addColumn<int>("sides");
        QTest::newRow("3") << 3 << "Rectangle" << int(ShapeType_Rect) << "Create Rect" << 0;
        QTest::newRow("4") << 4 << "Ellipse" << int(ShapeType_Ellipse) << "Create Ellipse" << 0;
        QTest::newRow("5") << 5 << "Polygon" << int(ShapeType_Polygon) << "Create Polygon" << 3;
        QTest::newRow("6") << 6 << "Polygon" << int(ShapeType_Polygon) << "Create Polygon" << 5;
        QTest::newRow("7") << 7 << "Polygon" << int(ShapeType_Polygon) << "Create Polygon" << 6;
        QTest::newRow("8") << 8 << "Polygon" << int(ShapeType_Polygon) << "Create Polygon" << 8;
        QTest::newRow("9") << 9 << "Star" << int(ShapeType_Star) << "Create Star" << 0;
        // The dual star has its own name and type but shares the undo entry text of the star.
        QTest::newRow("10") << 10 << "Dual-Star" << int(ShapeType_DualStar) << "Create Star" << 0;
    }
    void tools()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, entry);
        QFETCH(int, sides);
        ToolRig rig;
        SetCurrentLayerIndex(4);
        rig.canvas->SetTool(number);
        QCOMPARE(QString::fromLatin1(rig.canvas->Tool()->GetName()), name);
        rig.Drag(rig.Screen(Point2(100, 100)), rig.Screen(Point2(140, 130)));
        QCOMPARE(rig.UndoNames(), QStringList{entry});
        QCOMPARE(rig.document.TopLevel().size(), 1);
        Shape* shape = rig.document.TopLevel().first();
        QCOMPARE(int(shape->GetType()), type);
        QCOMPARE(shape->layer, GetCutSetting(4));
        if (sides)
            QCOMPARE(static_cast<PolygonShape*>(shape)->Sides, sides);
        const Rect2 b = shape->GetBounds();
        // Only the rectangle must be centred on the drag box. The other shapes need not fill it
        // evenly, so they are only required to be no larger than 40 by 30, with a little slack for
        // rounding.
        QVERIFY(Near(b.Center(), Point2(120, 115)) || type != int(ShapeType_Rect));
        QVERIFY(b.width <= 40.001f && b.height <= 30.001f);
        SetCurrentLayerIndex(-1);
    }

    void clickSelectsInsteadOfDrawing()
    {
        ToolRig rig;
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        rig.canvas->SetTool(4);
        // Within "DragSelThreshold" (2 px) of the press on empty canvas.
        const QPoint at = rig.Screen(Point2(100, 100));
        rig.Press(at);
        // One pixel of travel stays below the threshold, so the release counts as a click and no
        // tiny shape appears.
        rig.Move(at + QPoint(1, 0));
        rig.Release(at + QPoint(1, 0));
        QCOMPARE(rig.document.TopLevel().size(), 1);
        QCOMPARE(rig.UndoCount(), 0);
        // A click on a shape's outline selects it, as the selection tool does.
        rig.Click(rig.Screen(Point2(150, 205)));
        QCOMPARE(CurrentSelection(), QList<Shape*>{square});
        QCOMPARE(rig.UndoNames(), QStringList{"Select object"});
        QCOMPARE(rig.document.TopLevel().size(), 1);
        // A drag from an unselected shape draws over it.
        Shape* other = rig.document.Add(MakeSquare(250, 200, 10));
        rig.Drag(rig.Screen(Point2(250, 205)), rig.Screen(Point2(280, 225)));
        // Two squares and the drawn ellipse. Starting on the second square's outline neither
        // selects nor moves it.
        QCOMPARE(rig.document.TopLevel().size(), 3);
        QVERIFY(!other->IsSelected());
    }

    void handlesStillWork()
    {
        ToolRig rig;
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        // Handles belong to the selection, so the square has to be selected before the drag.
        SetCurrentSelection({square});
        rig.canvas->SetTool(3);
        GetUndoStack()->Clear();
        // The upper-right scale handle, 10 px out from the corner.
        const QPoint handle = rig.Screen(Point2(160, 210)) + QPoint(10, -10);
        rig.Drag(handle, handle + QPoint(20, -20));
        QCOMPARE(rig.document.TopLevel().size(), 1);
        QCOMPARE(rig.UndoNames(), QStringList{"Scale Selection"});
        // The lower-left corner stays at (150, 200). The 20 pixels are 10 units at this zoom, so
        // each side grows from 10 to 20.
        QCOMPARE(square->GetBounds(), Rect2(150, 200, 20, 20));
    }

    void previewInTheLayerColour()
    {
        ToolRig rig;
        rig.prefs.GridShade = 255;
        rig.prefs.Antialiasing = false;
        SetCurrentLayerIndex(1);
        const QColor colour = GetLayerColor(1)->color;
        rig.canvas->SetTool(3);
        // World y points up and screen y down, so the box's top edge lies at the second point's y.
        const QPoint from = rig.Screen(Point2(100, 100));
        const QPoint to = rig.Screen(Point2(140, 120));
        rig.Press(from);
        rig.Move(to);
        QImage frame = rig.Frame();
        // Along the box's left and top edges, away from the corners.
        QVERIFY(HasColourAt(frame, QPoint(from.x(), (from.y() + to.y()) / 2), colour));
        QVERIFY(HasColourAt(frame, QPoint((from.x() + to.x()) / 2, to.y()), colour));
        // Four pixels outside the left edge there must be no line, which shows that the match
        // above came from the edge itself.
        QVERIFY(!HasColourAt(frame, QPoint(from.x() - 4, (from.y() + to.y()) / 2), colour));
        // The middle keeps the background colour, so the preview is an outline without a fill.
        QCOMPARE(frame.pixelColor((from + to) / 2), QColor(248, 248, 248));
        // Ends the drag while the rig still exists, so no press is left open.
        rig.Release(to);
        SetCurrentLayerIndex(-1);
    }
};

QTEST_MAIN(TestShapeTools)
#include "tst_shapetools.moc"
