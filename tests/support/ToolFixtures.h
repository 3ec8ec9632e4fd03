#pragma once

// The canvas with its real tools: a CanvasRig whose factory is the built-in
// one, at 2 pixels per millimetre (world (200, 200) at the centre of the
// 1000 x 500 canvas, y up) with snapping off, mouse gestures in canvas
// pixels, and fakes of the window's text tool bar and bar-code editor.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/tools/ToolEditors.h"
#include "support/CanvasFixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include <cmath>

// The process-wide layers, made once for the test program.
inline void EnsureLayerTables()
{
    if (!LayerTablesReady())
        InitLayerTables();
}

struct ToolRig : CanvasRig
{
    ToolRig()
    {
        EnsureLayerTables();
        SetCurrentLayerIndex(-1);
        SetToolFactory({});
        prefs.GridSnapEnabled = false;
        prefs.ObjSnapEnabled = false;
        canvas->SetView(1.6f, Point2(200.0f, 200.0f));
    }
    ~ToolRig()
    {
        // The tool goes while the fakes it may call still exist.
        canvas->SetTool(0);
    }

    // World millimetres to the nearest canvas pixel through the view (2 px
    // per mm, y up, (200, 200) at (500, 250) unless mirrored).
    QPoint Screen(const Point2& world) const
    {
        const Point2 s = canvas->MapToScreen(world);
        return QPoint(int(std::lround(s.x)), int(std::lround(s.y)));
    }

    void Send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, held);
        QApplication::sendEvent(canvas, &event);
    }
    void Press(const QPoint& at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Move(const QPoint& at, bool down = true)
    {
        Send(QEvent::MouseMove, at, Qt::NoButton, down ? Qt::LeftButton : Qt::NoButton);
    }
    void Release(const QPoint& at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void DoubleClick(const QPoint& at)
    {
        Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    }
    void Click(const QPoint& at)
    {
        Press(at);
        Release(at);
    }
    // Press, moves in `steps` even steps, release.
    void Drag(const QPoint& from, const QPoint& to, int steps = 4)
    {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            Move(from + (to - from) * i / steps);
        Release(to);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(canvas, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(canvas, &release);
    }

    template <class T> T* ToolAs() const { return dynamic_cast<T*>(canvas->Tool()); }
    static int UndoCount() { return GetUndoStack()->UndoList().Count(); }
    static QStringList UndoNames() { return GetUndoStack()->GetUndoNames(); }
};

// The view and the current device mirrored, as the window sets both.
struct MirrorScope
{
    MirrorScope(AppPrefs& p, EditWindow* c, bool x, bool y) : prefs(p), canvas(c)
    {
        device.mirrorX = x;
        device.mirrorY = y;
        SetCurrentDevice(&device);
        prefs.DeviceMirrorX = x;
        prefs.DeviceMirrorY = y;
        canvas->UpdateTransform();
    }
    ~MirrorScope()
    {
        prefs.DeviceMirrorX = false;
        prefs.DeviceMirrorY = false;
        SetCurrentDevice(nullptr);
        canvas->UpdateTransform();
    }
    AppPrefs& prefs;
    EditWindow* canvas;
    DeviceRecord device;
};

// The window's text tool bar: texts of 10 mm, left and top aligned, and a
// record of what it was shown.
class FakeTextOptions : public TextOptionsEditor
{
public:
    FakeTextOptions() { SetTextOptionsEditor(this); }
    ~FakeTextOptions() override { SetTextOptionsEditor(nullptr); }

    TextShape* CreateTextShape() override
    {
        auto* text = new TextShape;
        text->H = height;
        text->Ah = TextShape::AlignLeft;
        text->Av = TextShape::AlignBottom;
        text->RTL = rightToLeft;
        ++created;
        return text;
    }
    void SetSelection(TextShape* text, bool editingExisting) override
    {
        shown.append(text);
        shownAsExisting.append(editingExisting);
    }

    float height = 10.0f;
    bool rightToLeft = false;
    int created = 0;
    QList<TextShape*> shown;
    QList<bool> shownAsExisting;
};

// The bar-code editor: a plain widget; applying writes `content`.
class FakeBarCodeEditor : public BarCodeEditor
{
public:
    FakeBarCodeEditor() { SetBarCodeEditor(this); }
    ~FakeBarCodeEditor() override { SetBarCodeEditor(nullptr); }

    QWidget* CreateEditor(BarCodeShape* shape, QWidget* parent) override
    {
        editedShapes.append(shape);
        return new QWidget(parent);
    }
    void ApplyEditor(QWidget*, BarCodeShape* shape) override
    {
        applied.append(shape);
        shape->Content = content;
        shape->InvalidateContent();
    }

    QByteArray content = "KERF";
    QList<BarCodeShape*> editedShapes;
    QList<BarCodeShape*> applied;
};
