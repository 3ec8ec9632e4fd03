// Input of the canvas: tool switching, panning (middle button, pan tool,
// space bar), wheel zoom, the keyboard map and keypad jogging; whatever the
// view does not use goes to the active tool.

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/CanvasKeys.h"
#include "app/canvas/tools/ToolFactory.h"
#include "app/canvas/tools/UITool.h"

#include <QDebug>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace
{
// Without preferences the axis counts as not mirrored, so callers need no null check of their own.
bool MirrorX()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX;
}

bool MirrorY()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorY;
}

bool DocumentOpen()
{
    return GetCurrentProject() != nullptr;
}

// When nothing has taken such a key before, both key handlers post LaserEvent_ModifierKeysChanged
// for it, on press and on release.
bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
}

// Jog directions of the keypad digits 1 to 9 (5 does not jog).
Point2 KeypadDirection(int digit)
{
    // Indexed by the digit itself without a range check, so the caller must pass 0 to 9. Y grows
    // upwards: 8 gives (0, 1) and 2 gives (0, -1). Entries 0 and 5 are zero and only keep the
    // others in place. Diagonals are not scaled to length one: 9 gives a full step on both axes.
    static const Point2 directions[10] = {Point2(0, 0),  Point2(-1, -1), Point2(0, -1), Point2(1, -1),
                                          Point2(-1, 0), Point2(0, 0),   Point2(1, 0),  Point2(-1, 1),
                                          Point2(0, 1),  Point2(1, 1)};
    return directions[digit];
}
} // namespace

// --- tools ---

void EditWindow::SetTool(int number)
{
    const bool log = DebugLogEnabled;
    // Asking for the view drag tool while it is already active skips this block and the matching
    // one below, so the hand cursor is never saved as the cursor to come back to.
    if (m_toolNumber == Tool_ViewDrag && number != Tool_ViewDrag)
    {
        if (log)
            qDebug("ReleaseViewDrag");
        if (m_leftClickViewDrag)
        {
            if (log)
                qDebug("-- turned off LeftClickViewDrag");
            m_leftClickViewDrag = false;
            setCursor(m_savedCursor);
        }
    }
    m_toolNumber = number;
    if (UITool* old = m_tool)
    {
        if (log)
            qDebug() << "Releasing Tool:" << old->GetName();
        // Cleared before the old tool goes, so nothing that runs during its destruction can reach
        // it through m_tool.
        m_tool = nullptr;
        // A tool may ask for the switch from inside its own handler: it is
        // deleted once that handler has returned.
        if (m_toolCallDepth > 0)
            old->deleteLater();
        else
            delete old;
    }
    m_tool = CreateTool(number, this);
    if (number == Tool_ViewDrag)
    {
        if (log)
            qDebug("SetupViewDrag");
        if (!m_leftClickViewDrag)
        {
            if (log)
                qDebug("-- turned on LeftClickViewDrag");
            m_leftClickViewDrag = true;
            m_savedCursor = cursor();
            setCursor(Qt::ClosedHandCursor);
        }
    }
    if (m_tool)
    {
        // In widget pixels, and set before ViewChanged so that the tool can already read it there.
        // Without a main window the tool gets the rectangle but no ViewChanged call.
        m_tool->viewRect = Rect2(0.0f, 0.0f, float(width()), float(height()));
        if (MainWindowHooks* window = GetMainWindowHooks())
        {
            if (log)
                qDebug() << "Created Tool:" << m_tool->GetName();
            CallTool([](UITool* tool) { tool->ViewChanged(); });
            if (const AppPrefs* prefs = GetAppPrefs())
                window->SetToolbarIconSize(prefs->HighDpiScaling ? prefs->ToolButtonSizeHDPI
                                                                 : prefs->ToolButtonSize);
        }
    }
    update();
}

// The way for the canvas itself to change tools: the main window is asked first, if there is one,
// and SetTool is called directly only without it. Callers should read m_toolNumber again
// afterwards rather than assume the change.
void EditWindow::RequestTool(int number)
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->SetTool(number);
    else
        SetTool(number);
}

// --- panning ---

void EditWindow::StartPan(const QPointF& at, bool leftButton)
{
    m_viewDragging = true;
    m_lastDragX = at.x();
    m_lastDragY = at.y();
    // In left-click drag mode the hand is already showing and m_savedCursor holds the cursor from
    // before that mode. Saving again here would store the hand, and SetTool would later restore
    // that.
    if (!m_leftClickViewDrag)
    {
        m_savedCursor = cursor();
        setCursor(Qt::ClosedHandCursor);
    }
    // Remembers which button began the pan. A middle-button pan leaves this false, so releasing
    // the left button does not end it.
    m_leftButtonDrag = m_leftClickViewDrag && leftButton;
}

void EditWindow::EndPan()
{
    m_viewDragging = false;
    m_leftButtonDrag = false;
    // While the view drag tool is active the hand stays; SetTool restores the cursor when that
    // tool is left.
    if (!m_leftClickViewDrag)
        setCursor(m_savedCursor);
}

void EditWindow::EndSpacePan()
{
    // Losing focus and deactivating the window can both lead here for the same switch; the flag
    // makes the second call do nothing.
    if (!m_spacePan)
        return;
    if (DebugLogEnabled)
        qDebug("Keyboard released");
    releaseKeyboard();
    m_spacePan = false;
    // Ends a drag in progress before the tool changes, as the button's release may go elsewhere
    // once the focus is lost.
    if (m_viewDragging)
        EndPan();
    // Goes back only if the view drag tool is still active, so a tool chosen in the meantime is
    // kept.
    if (m_toolNumber == Tool_ViewDrag)
        RequestTool(m_returnToolNumber);
}

// --- mouse ---

void EditWindow::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const QPointF q = event->position();
    // Tested before the document check, so the view can be panned with no project open.
    if (button == Qt::MiddleButton ||
        (button == Qt::LeftButton && (m_leftClickViewDrag || m_toolNumber == Tool_ViewDrag)))
    {
        StartPan(q, button == Qt::LeftButton);
        return;
    }
    if (button == Qt::LeftButton)
    {
        if (!DocumentOpen())
            return;
        if (m_tool)
        {
            const Point2 world = MapToWorld(q);
            CallTool([&](UITool* tool) { tool->MousePress(world); });
        }
        update();
        return;
    }
    // A right press cancels the line tool only, and hands it the event; Escape calls the same
    // method with null.
    if (button == Qt::RightButton && DocumentOpen() && m_tool && m_toolNumber == Tool_Line)
        CallTool([&](UITool* tool) { tool->Cancel(event); });
}

void EditWindow::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF q = event->position();
    if (m_viewDragging)
    {
        double dx = q.x() - m_lastDragX;
        double dy = q.y() - m_lastDragY;
        // Only the step is flipped, not the stored position, which stays in widget coordinates for
        // the next move.
        if (MirrorX())
            dx = -dx;
        if (MirrorY())
            dy = -dy;
        // Each move pans by its own step: a drag through x = 100, 110, 125 pans by 10 and then by
        // 15.
        m_lastDragX = q.x();
        m_lastDragY = q.y();
        PanView(dx, dy);
        return;
    }
    if (m_tool && DocumentOpen())
    {
        const Point2 world = MapToWorld(q);
        CallTool([&](UITool* tool) { tool->MouseMove(world); });
        // Tested again because the handler may have switched tools, which replaces m_tool or
        // leaves it null.
        if (m_tool && m_tool->repaintRequest)
        {
            m_tool->repaintRequest = false;
            LaserEvent::Send(LaserEvent_Repaint);
        }
    }
    ShowCursorPosition(q.toPoint());
}

void EditWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const QPoint q = event->position().toPoint();
    // A left release ends a pan only if a left press began it; otherwise it belongs to the tool.
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && m_leftButtonDrag))
    {
        EndPan();
        ShowCursorPosition(q);
        return;
    }
    if (button == Qt::LeftButton)
    {
        if (!DocumentOpen())
            return;
        if (m_tool)
        {
            const Point2 world = MapToWorld(event->position());
            CallTool([&](UITool* tool) { tool->MouseRelease(world); });
            update();
        }
        const AppPrefs* prefs = GetAppPrefs();
        // m_toolNumber is read after the tool's handler has run, so a switch made inside
        // MouseRelease is judged by the new tool.
        if (prefs && prefs->RevertToSelectModeAfterShape && IsShapeMakingTool(m_toolNumber))
            RequestTool(Tool_Selection);
        ShowCursorPosition(q);
        return;
    }
    if (button == Qt::RightButton && !DocumentOpen())
        return;
    ShowCursorPosition(q);
}

void EditWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        if (!DocumentOpen())
            return;
        if (m_tool)
        {
            const Point2 world = MapToWorld(event->position());
            CallTool([&](UITool* tool) { tool->MouseDoubleClick(world); });
        }
        update();
    }
    else if (event->button() == Qt::MiddleButton)
    {
        if (MainWindowHooks* window = GetMainWindowHooks())
            window->FrameSelection();
    }
}

void EditWindow::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const AppPrefs* prefs = GetAppPrefs();
    const int delta = event->angleDelta().y();
    // Fine wheels and touchpads send small deltas, so the rest is carried over. Two deltas of 30
    // give no step and a rest of 30, then 60, which is one step and a rest of 20. Division
    // truncates towards zero, so the other direction behaves alike.
    m_wheelRemainder += prefs && prefs->InvertMouseZoom ? -delta : delta;
    const int steps = m_wheelRemainder / 40;
    m_wheelRemainder -= steps * 40;
    if (steps == 0)
        return;
    // A step of 40 is a third of a notch, and three of them multiply to the factor of a whole
    // notch: 40 gives n = 1/3 and a factor of about 1.056. The two bases are reciprocals, so equal
    // turns in and out cancel but for rounding.
    const float n = float(steps) / 3.0f;
    // One notch of 120 is one step of 1.1764705 in, or of 0.85 out.
    const float factor = n > 0.0f ? std::pow(1.1764705f, n) : std::pow(0.85f, -n);
    const QPointF at = event->position();
    ZoomAt(Point2(float(at.x()), float(at.y())), factor);
}

// --- keys ---

bool EditWindow::HandleKeypadPress(QKeyEvent* event)
{
    // True means the key is used up; false leaves it to the tool and then to the canvas keys.
    // Keypad 0 and keys that are no digit are never taken.
    const int digit = KeypadDigit(MapCanvasKey(*event));
    Core_MachineControl* control = GetMachineControl();
    if (digit < 1 || !control)
        return false;
    if (control->IsContinuousJogEnabled())
    {
        // Continuous jogging has only the four straight directions, so the corner digits are not
        // taken in this mode.
        if (digit != 2 && digit != 4 && digit != 6 && digit != 8)
            return false;
        // The motion is already running. Repeats are taken without starting it again, so they do
        // not reach the tool either.
        if (event->isAutoRepeat())
            return true;
        switch (digit)
        {
        case 2:
            control->JogYNeg_pressed();
            break;
        case 4:
            control->JogXNeg_pressed();
            break;
        case 6:
            control->JogXPos_pressed();
            break;
        default:
            control->JogYPos_pressed();
            break;
        }
        return true;
    }
    if (digit == 5)
        return false;
    // In step mode auto-repeat is not filtered, so holding the key sends one jog for each repeat.
    // Digit 7 sends (-1, 1).
    const Point2 direction = KeypadDirection(digit);
    control->JogXY(direction.x, direction.y, true);
    return true;
}

bool EditWindow::HandleKeypadRelease(QKeyEvent* event)
{
    const int digit = KeypadDigit(MapCanvasKey(*event));
    Core_MachineControl* control = GetMachineControl();
    // Only continuous jogging has a motion to end; a step jog needs nothing on release.
    if (!control || !control->IsContinuousJogEnabled() || (digit != 2 && digit != 4 && digit != 6 && digit != 8))
        return false;
    // A held key can deliver release events while it is still down. Stopping on those would break
    // up the motion, so only the real release stops it.
    if (event->isAutoRepeat())
        return true;
    switch (digit)
    {
    case 2:
        control->JogYNeg_released();
        break;
    case 4:
        control->JogXNeg_released();
        break;
    case 6:
        control->JogXPos_released();
        break;
    default:
        control->JogYPos_released();
        break;
    }
    return true;
}

void EditWindow::NudgeSelection(const Point2& direction)
{
    const QList<Shape*> selection = CurrentSelection();
    const AppPrefs* prefs = GetAppPrefs();
    // Nothing selected: no empty step, and the readout stays where it is.
    if (selection.isEmpty() || !prefs)
        return;
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    float distance = prefs->NormalMoveIncrement;
    // Both keys together must be tested first, or the Ctrl branch would take them. A control
    // increment of 1 then moves by 0.1.
    if (ctrl && shift)
        distance = prefs->ControlMoveIncrement / 10.0f;
    else if (ctrl)
        distance = prefs->ControlMoveIncrement;
    else if (shift)
        distance = prefs->ShiftMoveIncrement;
    // A mirrored axis turns the step round, as it does for panning: with X mirrored, Right becomes
    // (-1, 0).
    Point2 d = direction;
    if (MirrorX())
        d.x = -d.x;
    if (MirrorY())
        d.y = -d.y;
    GetUndoStack()->Push(new UndoMoveShapes(selection, d * distance));
    // The bounds are read after the step is pushed, so that the readout follows the move.
    ShowCoordinates(CurrentSelectionBounds().Center());
}

void EditWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    event->accept();
    // Under this lock only the zoom keys get through. The rest stay accepted, so they do not reach
    // the parent widgets either.
    if (m_toolNumber == Tool_ViewDrag && m_dialogPanLock && key != Qt::Key_Plus && key != Qt::Key_Minus &&
        key != Qt::Key_Equal)
        return;
    // Comes before the tool's own handler, so jogging wins over a tool that uses digits. The text
    // tool is left out so that keypad digits can be typed.
    if (m_toolNumber != Tool_Text && HandleKeypadPress(event))
        return;
    if (m_tool)
    {
        bool taken = false;
        CallTool([&](UITool* tool) { taken = tool->KeyPress(event); });
        if (taken)
        {
            event->accept();
            return;
        }
    }

    const bool log = DebugLogEnabled;
    switch (key)
    {
    case Qt::Key_Escape:
        if (m_tool)
        {
            // Escape goes back one stage at a time. In the selection tool it first clears the
            // selection, as an undoable step. Otherwise the tool may cancel what it is doing, and
            // only when it reports nothing cancelled does the canvas return to the selection tool.
            if (m_toolNumber == Tool_Selection && !CurrentSelection().isEmpty())
            {
                GetUndoStack()->Push(new UndoChangeSelection(QList<Shape*>()));
            }
            else
            {
                bool cancelled = false;
                CallTool([&](UITool* tool) { cancelled = tool->Cancel(nullptr); });
                if (!cancelled)
                {
                    RequestTool(Tool_Selection);
                    if (MainWindowHooks* window = GetMainWindowHooks())
                        window->UpdateToolControls();
                }
            }
        }
        break;
    case Qt::Key_Space:
    {
        if (log)
            qDebug("Space pressed");
        // Starts as true so that without a tool Space does not begin a pan.
        bool busy = true;
        if (m_tool)
            CallTool([&](UITool* tool) { busy = tool->IsBusy(); });
        if (!event->isAutoRepeat() && m_toolNumber != Tool_ViewDrag && m_tool && !busy)
        {
            if (log)
                qDebug("Capturing keyboard");
            // With the keyboard grabbed, the Space release comes to this widget, which needs it to
            // leave the pan.
            grabKeyboard();
            m_spacePan = true;
            // Must be stored before the request, which may change m_toolNumber at once.
            m_returnToolNumber = m_toolNumber;
            RequestTool(Tool_ViewDrag);
        }
        break;
    }
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // 1.25 and 0.8 are reciprocals, so one press of plus and one of minus give the same scale
        // again.
        ZoomBy(1.25f);
        break;
    case Qt::Key_Minus:
        ZoomBy(0.8f);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // While text is edited nothing is deleted here, but the key stays accepted and goes no
        // further.
        if (!m_textEditMode)
        {
            if (MainWindowHooks* window = GetMainWindowHooks())
                window->DeleteSelection();
        }
        break;
    case Qt::Key_Left:
        NudgeSelection(Point2(-1.0f, 0.0f));
        break;
    case Qt::Key_Up:
        NudgeSelection(Point2(0.0f, 1.0f));
        break;
    case Qt::Key_Right:
        NudgeSelection(Point2(1.0f, 0.0f));
        break;
    case Qt::Key_Down:
        NudgeSelection(Point2(0.0f, -1.0f));
        break;
    default:
        // Modifier keys are announced and still ignored below, so the parents see them too.
        if (IsModifierKey(key))
        {
            LaserEvent::Post(LaserEvent_ModifierKeysChanged);
        }
        else if (log)
        {
            qDebug().noquote() << QStringLiteral("key press: 0x%1 (%2)")
                                      .arg(QString::number(key, 16),
                                           QKeySequence(key).toString(QKeySequence::PortableText));
        }
        // Not ours: the window's shortcuts and its parents may take it.
        event->ignore();
        break;
    }
}

void EditWindow::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    event->accept();
    // Unlike on a press, the lock holds back the zoom keys here as well.
    if (m_toolNumber == Tool_ViewDrag && m_dialogPanLock)
        return;
    if (m_toolNumber != Tool_Text && HandleKeypadRelease(event))
        return;
    if (m_tool)
    {
        bool taken = false;
        CallTool([&](UITool* tool) { taken = tool->KeyRelease(event); });
        if (taken)
        {
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Space)
    {
        if (DebugLogEnabled)
            qDebug("Space released");
        // Repeats of a held Space also arrive as releases; acting on them would end the pan while
        // the key is down.
        if (!event->isAutoRepeat())
        {
            if (m_spacePan)
            {
                if (DebugLogEnabled)
                    qDebug("Keyboard released");
                releaseKeyboard();
                // Cleared before the tool request, so a loss of focus caused by the switch finds
                // nothing left for EndSpacePan to do.
                m_spacePan = false;
            }
            if (m_toolNumber == Tool_ViewDrag)
                RequestTool(m_returnToolNumber);
        }
        return;
    }
    if (IsModifierKey(key))
        LaserEvent::Post(LaserEvent_ModifierKeysChanged);
    event->ignore();
}

void EditWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Only the Space release would free the grab otherwise.
    EndSpacePan();
}

void EditWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The same event arrives when the window becomes active, hence the second test.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        EndSpacePan();
}

bool EditWindow::event(QEvent* event)
{
    if (event->type() == QEvent::InputMethod)
    {
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QString text = input->commitString();
        // Text still being composed arrives with an empty commit string and goes straight to the
        // base class, as does text the tool does not take.
        if (!text.isEmpty())
        {
            if (DebugLogEnabled)
                qDebug() << "EditWindow input method text:" << text;
            bool taken = false;
            if (m_tool)
                CallTool([&](UITool* tool) { taken = tool->InputText(text); });
            if (taken)
            {
                event->accept();
                return true;
            }
        }
    }
    return QWidget::event(event);
}

bool EditWindow::focusNextPrevChild(bool next)
{
    // Tab belongs to the text being typed.
    if (m_textEditMode)
        return false;
    return QWidget::focusNextPrevChild(next);
}
