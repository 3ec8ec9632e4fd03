#pragma once

// The line and node tools on a canvas of their own: the built tools, the
// layer tables, a view of 10 pixels per millimetre with world (50, 50) at
// widget (500, 250), and a window stand-in that routes the events as the
// main window does (modifier keys refresh the tool, undo and redo cancel
// it, selection events reach it).

#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/tools/ToolFactory.h"
#include "support/CanvasFixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>

#include <cmath>

class CanvasEventRouter : public LaserEventRecorder
{
public:
    EditWindow* canvas = nullptr;
    int repaints = 0;

    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        const bool taken = LaserEventRecorder::event(e);
        if (!canvas)
            return taken;
        switch (type)
        {
        case LaserEvent_ModifierKeysChanged:
            canvas->RefreshTool();
            break;
        case LaserEvent_UndoRedoDone:
            canvas->CancelTool();
            break;
        case LaserEvent_ToolRefresh:
        case LaserEvent_SelectionChanged:
        case LaserEvent_SelectionEdited:
            canvas->NotifySelectionChanged();
            break;
        case LaserEvent_Repaint:
            ++repaints;
            break;
        default:
            break;
        }
        return taken;
    }
};

struct PathToolRig
{
    // 1.25 pixels per mm at zoom 1: zoom 8 gives 10.
    static constexpr float kZoom = 8.0f;

    explicit PathToolRig(int tool, int cursorSize = 0)
    {
        rig.prefs.NodeCursorSize = cursorSize;
        rig.prefs.GridSnapEnabled = false;
        rig.prefs.ObjSnapEnabled = true;
        SetToolFactory({});
        router.canvas = rig.canvas;
        SetEventReceiver(&router);
        rig.canvas->SetView(kZoom, Point2(50, 50));
        rig.canvas->SetTool(tool);
    }
    ~PathToolRig()
    {
        // The tool goes while the router still takes its events.
        rig.canvas->SetTool(0);
        router.canvas = nullptr;
        SetEventReceiver(&rig.document.events);
    }
    PathToolRig(const PathToolRig&) = delete;
    PathToolRig& operator=(const PathToolRig&) = delete;

    template <typename T> T* Tool() const { return dynamic_cast<T*>(rig.canvas->Tool()); }

    // Widget pixel of a world point (exact for whole tenths of a millimetre).
    QPoint Px(const Point2& world) const
    {
        const Point2 p = rig.canvas->MapToScreen(world);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    // Mouse events straight to the canvas, with the button state kept here.
    void Send(QEvent::Type type, const Point2& world, Qt::MouseButton button)
    {
        const QPointF at(Px(world));
        QMouseEvent event(type, at, rig.canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(rig.canvas, &event);
    }
    void Move(const Point2& world) { Send(QEvent::MouseMove, world, Qt::NoButton); }
    void Press(const Point2& world, Qt::MouseButton button = Qt::LeftButton)
    {
        held |= button;
        Send(QEvent::MouseButtonPress, world, button);
    }
    void Release(const Point2& world, Qt::MouseButton button = Qt::LeftButton)
    {
        held &= ~Qt::MouseButtons(button);
        Send(QEvent::MouseButtonRelease, world, button);
    }
    // Move there, press and release without moving.
    void Click(const Point2& world)
    {
        Move(world);
        Press(world);
        Release(world);
    }
    void Drag(const Point2& from, const Point2& to)
    {
        Move(from);
        Press(from);
        Move(to);
        Release(to);
    }
    void Key(Qt::Key key) { QTest::keyClick(rig.canvas, key); }

    // A path on the current layer, added to the document.
    PathShape* AddPath(PathShape* path)
    {
        path->layer = GetCutSetting(0);
        return rig.document.Add(path);
    }
    UndoStack* Stack() const { return GetUndoStack(); }
    int UndoCount() const { return Stack()->UndoList().Count(); }

    CanvasRig rig;
    CanvasEventRouter router;
    Qt::MouseButtons held = Qt::NoButton;
};

// The layer tables for a test program; built once, freed at its end.
inline void InitPathToolTables()
{
    if (!LayerTablesReady())
        InitLayerTables();
    SetCurrentLayerIndex(0);
}

inline bool Near(const Point2& a, const Point2& b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

inline QString Text(const Point2& p)
{
    return QStringLiteral("(%1, %2)").arg(double(p.x), 0, 'g', 7).arg(double(p.y), 0, 'g', 7);
}
