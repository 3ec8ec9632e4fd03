// The position-laser, node-highlight, pan and path-tree tools.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "app/canvas/tools/select/SmallTools.h"
#include "support/RecordingProtocol.h"
#include "support/ToolFixtures.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

// Drives small canvas tools through a ToolRig and checks what reaches the machine driver, the
// document, the undo stack and the rendered frame. MachineRig puts a recording driver, a device
// and a machine control into global slots, so jogs can be read back as text such as "JogXY 100 100
// ". Where both rigs are used, ToolRig is declared first, so the globals are cleared before the
// canvas is destroyed. Tools are picked by number and fed either direct calls in millimetres or
// screen events in pixels. The declaration lets a data table hold modifier flags.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
// A machine behind the tools: recording driver, device, machine control.
struct MachineRig
{
    // The globals receive addresses of members, so the destructor has to clear them. The fixed
    // distance, speed and step mode make the keypad jog text predictable.
    MachineRig()
    {
        SetCurrentProtocol(&driver);
        SetCurrentDevice(&device);
        SetMachineControl(&control);
        ToolSettings& jog = GetAppGlobals().toolModel.GetSettings();
        jog.SetJogDistance(10.0f, nullptr);
        jog.SetJogSpeed(100.0f, nullptr);
        jog.SetContinuousJog(false, nullptr);
    }
    // The body runs before the members are destroyed, so the globals never point at a dead driver,
    // device or control.
    ~MachineRig()
    {
        SetMachineControl(nullptr);
        SetCurrentDevice(nullptr);
        SetCurrentProtocol(nullptr);
    }
    // Keeps the driver calls containing "JogXY", in the order they were made; other calls are left
    // out of the counts.
    QStringList Jogs() const { return driver.calls.filter(QStringLiteral("JogXY")); }

    RecordingProtocol driver;
    DeviceRecord device;
    Core_MachineControl control;
};

int Count(const QList<int>& events, int type)
{
    return int(std::count(events.cbegin(), events.cend(), type));
}

// Blends a colour over a grey background, and the 127 rounds to the nearest integer. (128, 0, 0)
// at alpha 128 over 248 gives red (128 * 128 + 248 * 127 + 127) / 255 = 188 and 124 for the other
// two channels.
QColor Over(const QColor& colour, int alpha, int background)
{
    const auto mix = [&](int c) { return (c * alpha + background * (255 - alpha) + 127) / 255; };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// Allows 3 steps per channel, as the painter may round a blend differently from Over.
bool Close(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}
} // namespace

class TestSmallTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void positionLaserSnaps_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<QString>("sent");
        // The expected text is a prefix that ends in a space, so "100 " cannot match 100.6, and
        // the arguments after the position stay unchecked.
        QTest::newRow("onto the node") << Qt::KeyboardModifiers() << "JogXY 100 100 ";
        QTest::newRow("Ctrl: the raw point")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << "JogXY 100.8 100.6 ";
    }
    void positionLaserSnaps()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(QString, sent);
        ToolRig rig;
        MachineRig machine;
        rig.prefs.ObjSnapEnabled = true;
        rig.document.Add(MakeSquare(100, 100, 10));
        rig.canvas->SetTool(12);
        auto* tool = rig.ToolAs<PositionLaserTool>();
        QVERIFY(tool);
        QCOMPARE(QString::fromLatin1(tool->GetName()), QStringLiteral("PositionLaser"));
        // MousePress takes only a point, so the modifiers reach the tool through the rig.
        rig.held = held;
        // 1.2 px right of and above the corner node, at 2 px/mm.
        const Point2 near(100.8f, 100.6f);
        tool->MousePress(near);
        QCOMPARE(machine.Jogs().size(), 1);
        QVERIFY2(machine.Jogs().first().startsWith(sent), qPrintable(machine.Jogs().first()));
        QCOMPARE(Count(rig.document.events.types, LaserEvent_Repaint), 1);
        // The same point again sends nothing new, only the repaint.
        tool->MouseMove(near);
        tool->MouseRelease(near);
        QCOMPARE(machine.Jogs().size(), 1);
        // The log is cumulative: press, move and release each add one repaint, though only the
        // press sent a jog.
        QCOMPARE(Count(rig.document.events.types, LaserEvent_Repaint), 3);
        // Moving without the button sends nothing at all.
        tool->MouseMove(Point2(150, 150));
        QCOMPARE(machine.Jogs().size(), 1);
    }

    void positionLaserDragFollows()
    {
        ToolRig rig;
        MachineRig machine;
        rig.canvas->SetTool(12);
        const QPoint from = rig.Screen(Point2(100, 100));
        rig.Press(from);
        // At 2 px/mm, 20 px to the right is 10 mm, hence the jog to x = 110.
        rig.Move(from + QPoint(20, 0));
        rig.Move(from + QPoint(20, 0));
        // Screen y runs downwards, so 40 px right and 20 px up ends at (120, 110). The release
        // sends this last point itself; with the repeated move sending nothing, four events make
        // three jogs.
        rig.Release(from + QPoint(40, -20));
        QCOMPARE(machine.Jogs().size(), 3);
        QVERIFY(machine.Jogs()[0].startsWith("JogXY 100 100 "));
        QVERIFY(machine.Jogs()[1].startsWith("JogXY 110 100 "));
        QVERIFY(machine.Jogs()[2].startsWith("JogXY 120 110 "));
    }

    void positionLaserWithoutADriverCarriesOn()
    {
        ToolRig rig;
        // No MachineRig here: a control is present but no driver, which is the case that leads to
        // the debug message.
        Core_MachineControl control;
        SetMachineControl(&control);
        rig.canvas->SetTool(12);
        // Has to come before the press. QtTest also fails the test if this exact message never
        // arrives.
        QTest::ignoreMessage(QtDebugMsg, "Cannot SetLaserPosition: No Protocol");
        rig.ToolAs<PositionLaserTool>()->MousePress(Point2(10, 10));
        QCOMPARE(Count(rig.document.events.types, LaserEvent_Repaint), 1);
        // The global would otherwise keep pointing at a local that ends with this function.
        SetMachineControl(nullptr);
    }

    void nodeHighlightTakesEveryKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("+") << int(Qt::Key_Plus);
        QTest::newRow("-") << int(Qt::Key_Minus);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Left") << int(Qt::Key_Left);
        QTest::newRow("F") << int(Qt::Key_F);
    }
    void nodeHighlightTakesEveryKey()
    {
        QFETCH(int, key);
        ToolRig rig;
        MachineRig machine;
        Shape* square = rig.document.Add(MakeSquare(100, 100, 10));
        // A selected square gives Delete and the arrow key something to act on, so the unchanged
        // bounds and delete count mean something.
        SetCurrentSelection({square});
        rig.canvas->SetTool(17);
        // Drops whatever the setup recorded, so the count of 0 below is about the key alone.
        GetUndoStack()->Clear();
        const float zoom = rig.canvas->Zoom();
        rig.Key(key);
        QCOMPARE(rig.canvas->ToolNumber(), 17);
        QCOMPARE(rig.canvas->Zoom(), zoom);
        QCOMPARE(rig.UndoCount(), 0);
        QCOMPARE(rig.host.deletes, 0);
        QVERIFY(!rig.canvas->SpacePanActive());
        QVERIFY(rig.host.window.keys.isEmpty());
        QCOMPARE(square->GetBounds(), Rect2(100, 100, 10, 10));
        // The canvas jogs before it asks the tool.
        QTest::keyClick(rig.canvas, Qt::Key_4, Qt::KeypadModifier);
        // The 10 and 100 are the jog distance and speed set by MachineRig; keypad 4 goes left,
        // hence -10.
        QCOMPARE(machine.Jogs(), QStringList{"JogXY -10 0 100 0 0"});
    }

    void nodeHighlightMarks()
    {
        ToolRig rig;
        rig.prefs.GridShade = 255;
        // Without smoothing, a sampled pixel is either fully inside a mark or fully outside it.
        rig.prefs.Antialiasing = false;
        Shape* square = rig.document.Add(MakeSquare(100, 100, 10));
        PathShape* circle = MakeCircle(Point2(200, 200), 20);
        circle->verts.list[0].smooth = true; // the node at (220, 200)
        rig.document.Add(circle);
        SetCurrentSelection({square, circle});
        rig.canvas->SetTool(17);
        const QImage frame = rig.Frame();
        // Below and left of the square's first corner: inside its 4 x 4 mark,
        // off the outline.
        const QColor corner = frame.pixelColor(rig.Screen(Point2(100, 100)) + QPoint(-2, 1));
        QVERIFY2(Close(corner, Over(QColor(128, 0, 0), 128, 248)), qPrintable(corner.name()));
        // Right of the circle's smooth node: a round mark of (0, 64, 64).
        const QColor smooth = frame.pixelColor(rig.Screen(Point2(220, 200)) + QPoint(1, 0));
        // The blend expected here is (124, 156, 156), far enough from the square's (188, 124, 124)
        // to tell the two kinds of mark apart.
        QVERIFY2(Close(smooth, Over(QColor(0, 64, 64), 128, 248)), qPrintable(smooth.name()));
        // Nothing selected: no marks.
        SetCurrentSelection({});
        const QImage plain = rig.Frame();
        // The same pixel is now plain background, so the colour sampled earlier came from the
        // mark.
        QCOMPARE(plain.pixelColor(rig.Screen(Point2(100, 100)) + QPoint(-2, 1)), QColor(248, 248, 248));
    }

    void emptyTools_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("pan") << 15 << "ViewDrag";
        QTest::newRow("path tree") << 27 << "PathTree";
    }
    void emptyTools()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        ToolRig rig;
        Shape* square = rig.document.Add(MakeSquare(100, 100, 10));
        rig.canvas->SetTool(number);
        QCOMPARE(QString::fromLatin1(rig.canvas->Tool()->GetName()), name);
        UITool* tool = rig.canvas->Tool();
        // The press lands on the square's left edge and drags 20 mm, so a tool that selects or
        // moves shapes would show up in the checks below.
        tool->MousePress(Point2(100, 105));
        tool->MouseMove(Point2(120, 105));
        tool->MouseRelease(Point2(120, 105));
        QCOMPARE(rig.UndoCount(), 0);
        QVERIFY(CurrentSelection().isEmpty());
        QCOMPARE(square->GetBounds(), Rect2(100, 100, 10, 10));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSmallTools)
#include "tst_smalltools.moc"
