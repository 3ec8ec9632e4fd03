/*
 * Turns a drag into a square bar code, adds it to the document as one undo group and opens a
 * modeless editor on it. A press goes to the selection behaviour first, and drawing starts when
 * that leaves the mode at ModeNone. Moves store a snapped point and Refresh derives the square
 * from it, which Paint, the status text and the creation then read. The editor's close arrives
 * later through a callback, which has to work out what became of the shape in the meantime.
 */
#include "app/canvas/tools/draw/BarCodeTool.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/ToolEditors.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QWidget>

#include <cmath>

namespace
{
bool ModelessOpen()
{
    // With no main window nothing can be open, so the tool stays usable.
    MainWindowHooks* window = GetMainWindowHooks();
    return window && window->ModelessToolOpen();
}

float DragThresholdPixels()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->DragSelThreshold : 2.0f;
}

bool AltHeld()
{
    return QueryKeyboardModifiers().testFlag(Qt::AltModifier);
}
} // namespace

BarCodeTool::BarCodeTool(EditWindow* owner) : SelectionTool(owner)
{
    pressed = false;
    dragStarted = false;
    // A drag from an unselected shape draws a bar code instead of moving it.
    selectOnDrag = false;
    ShowStartMessage();
    ToolCursors::Set(this, ToolCursors::BarCode);
}

BarCodeTool::~BarCodeTool()
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ClearHighlitMessage();
    ToolCursors::Set(this, ToolCursors::BarCode);
}

void BarCodeTool::ShowStartMessage()
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ShowHighlightMessage(
            QCoreApplication::translate("BarCodeTool", "Click and drag to create and size a new bar code"),
            true);
}

void BarCodeTool::MousePress(const Point2& pt)
{
    if (ModelessOpen())
        return;
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ClearHighlitMessage();
    SelectionTool::MousePress(pt);
    // Any other mode means the selection behaviour took the press, for example on a handle.
    if (mode != ModeNone)
        return;
    Point2 p = pt;
    SnapPointDefault(p, nullptr, -1, -1, nullptr, SnapFlag_NoHandle, false);
    // A throwaway snap result, so aligning the press point leaves hoverSnap alone.
    SnapResult fresh;
    AlignPointToShapes(AltHeld(), false, fresh, p);
    pressPoint = currentPoint = p;
    // Must be set before Refresh, which takes its drawing path only while Drawing() holds.
    pressed = true;
    dragStarted = false;
    Refresh();
}

void BarCodeTool::Refresh()
{
    if (ModelessOpen())
        return;
    if (!Drawing())
    {
        UpdateDrag(ToolCursors::BarCode);
        return;
    }
    SnapPointDefault(currentPoint, nullptr, -1, -1, nullptr, SnapFlag_NoHandle, false);
    AlignPointToShapes(AltHeld(), false, hoverSnap, currentPoint);
    square = true;
    if (!dragStarted)
    {
        // Dividing by MmPerPixel measures the drag on screen, so the threshold feels the same at
        // any zoom: 0.5 mm at 0.1 mm per pixel is 5 pixels. Once passed, dragStarted stays set,
        // and moving back near the press point does not stop the drawing.
        if ((currentPoint - pressPoint).Length() / MmPerPixel < DragThresholdPixels())
            return;
        dragStarted = true;
    }
    float w = std::fabs(currentPoint.x - pressPoint.x);
    float h = std::fabs(currentPoint.y - pressPoint.y);
    // The longer side sets both. A press at (10, 10) dragged to (40, 25) gives 30 by 30 with its
    // centre at (25, 25).
    w = h = std::max(w, h);
    Point2 corner;
    Point2 size;
    if (QueryKeyboardModifiers().testFlag(Qt::ControlModifier))
    {
        // With Ctrl the press point is the centre and the drag gives half the side: the same drag
        // makes a square of 60 centred on (10, 10).
        corner = pressPoint - Point2(w, h);
        size = Point2(2.0f * w, 2.0f * h);
    }
    else
    {
        // The corner at the press point stays fixed and the square grows towards the pointer. From
        // (10, 10) to (0, 4) the side is 10, the lower corner (0, 0) and the centre (5, 5).
        corner.x = pressPoint.x > currentPoint.x ? pressPoint.x - w : pressPoint.x;
        corner.y = pressPoint.y > currentPoint.y ? pressPoint.y - h : pressPoint.y;
        size = Point2(w, h);
    }
    squareCentre = corner + size * 0.5f;
    squareSize = size;
    repaintRequest = true;
}

void BarCodeTool::MouseMove(const Point2& pt)
{
    if (ModelessOpen())
        return;
    if (!Drawing())
    {
        SelectionTool::MouseMove(pt);
        return;
    }
    // Cleared first so that a snap from the previous move cannot linger when this one finds none.
    hoverSnap.Clear();
    Point2 q = pt;
    SnapPointDefault(q, nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle, false);
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::BarCode, ToolCursors::Line);
    // Refresh works from the stored point, so it can also run without a mouse move, such as after
    // a modifier key changes.
    currentPoint = q;
    Refresh();
}

void BarCodeTool::MouseRelease(const Point2& pt)
{
    if (ModelessOpen())
        return;
    // The release position counts as a last move; it can still pass the threshold and set
    // dragStarted, which the next test reads.
    MouseMove(pt);
    if (mode == ModeNone && dragStarted)
    {
        // Remembered because the state is reset before the shape is made; CreateBarCode opens an
        // editor and should find the drag already finished.
        const bool create = pressed;
        dragStarted = false;
        pressed = false;
        InteractivePreview = false;
        mode = ModeIdle;
        ShowStartMessage();
        guideActive = false;
        ToolCursors::Set(this, ToolCursors::BarCode);
        if (create)
            CreateBarCode();
        return;
    }
    // A press that never became a drag ends as a click of the selection tool.
    SelectionTool::MouseRelease(pt);
}

bool BarCodeTool::Cancel(QMouseEvent*)
{
    if (pressed)
        AbandonPress();
    return false;
}

void BarCodeTool::Paint(QPainter& painter, const QTransform& view)
{
    if (!Drawing())
    {
        SelectionTool::Paint(painter, view);
        return;
    }
    painter.save();
    // The points below are mapped through `view` by hand, so a transform left on the painter would
    // apply twice.
    painter.resetTransform();
    DrawGuides(painter, view);
    // The press does not reset squareSize, so without the dragStarted test the previous square
    // would show until the threshold is passed.
    if (dragStarted && (squareSize.x != 0.0f || squareSize.y != 0.0f))
    {
        const LayerRecord* record = GetCurrentLayerColor();
        const QColor colour = record && record->color.isValid() ? record->color : QColor(Qt::black);
        painter.setPen(QPen(colour, 0));
        painter.setBrush(Qt::NoBrush);
        const Point2 h = squareSize * 0.5f;
        QPolygonF box;
        // The corners are mapped one by one, which keeps the outline right under a view that flips
        // an axis.
        for (const Point2& corner : {squareCentre - h, Point2(squareCentre.x + h.x, squareCentre.y - h.y),
                                     squareCentre + h, Point2(squareCentre.x - h.x, squareCentre.y + h.y)})
            box.append(view.map(corner.ToQPointF()));
        painter.drawPolygon(box);
    }
    painter.restore();
}

bool BarCodeTool::GetStatusText(QString& text, bool& replace)
{
    if (mode != ModeNone)
        return SelectionTool::GetStatusText(text, replace);
    replace = false;
    const QLocale locale;
    if (square)
        text = QStringLiteral("s: %1").arg(locale.toString(double(squareSize.x), 'f', 2));
    else
        text = QStringLiteral("w: %1,  h: %2")
                   .arg(locale.toString(double(squareSize.x), 'f', 2),
                        locale.toString(double(squareSize.y), 'f', 2));
    return true;
}

void BarCodeTool::CreateBarCode()
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    auto* shape = new BarCodeShape;
    // The shape stores half extents around its own centre, so a side of 30 gives 15 here and the
    // centre is applied by Translate.
    shape->halfWidth = squareSize.x * 0.5f;
    shape->halfHeight = squareSize.y * 0.5f;
    shape->Content.clear();
    shape->Translate(squareCentre);
    shape->layer = GetCutSetting(GetCurrentLayerIndex(), false);
    // Without preferences the shape keeps the values it was constructed with.
    if (const AppPrefs* prefs = GetAppPrefs())
    {
        shape->SetVariableTextEval(prefs->LastBarCode_EvalType);
        shape->VariableOffset = prefs->LastBarCode_VarOffset;
        // The type first: a new type resets the options.
        shape->SetBarCodeType(prefs->LastBarCode_CodeType);
        shape->ShowText = prefs->LastBarCode_ShowText;
        shape->Option_1 = prefs->LastBarCode_Opt1;
        shape->Option_2 = prefs->LastBarCode_Opt2;
        shape->Option_3 = prefs->LastBarCode_Opt3;
        shape->ProcessControlChars = prefs->LastBarCode_ProcessControlChars;
        shape->InputMode = prefs->LastBarCode_InputMode;
    }
    shape->InvalidateGeometry();
    shape->InvalidateContent();

    UndoStack* stack = GetUndoStack();
    const QString name = QCoreApplication::translate("BarCodeTool", "Create Bar Code");
    // The group makes one undo take back both the new shape and the change of selection.
    stack->BeginGroup();
    stack->Push(new UndoImportShape(shape, name, nullptr));
    stack->SetGroupName(name);
    stack->Push(new UndoChangeSelection(shape));
    stack->EndGroup();
    BarCodeCreation creation;
    creation.shape = shape;
    // The head of the list is this creation's entry only when no outer group is still open;
    // otherwise the step stays null and the callback cannot mistake another entry for it.
    creation.step = stack->OpenGroupCount() == 0 && !stack->UndoList().IsEmpty()
                        ? static_cast<const UndoNode*>(stack->UndoList().head)
                        : nullptr;

    ToolCursors::Set(this, ToolCursors::Arrow);

    MainWindowHooks* window = GetMainWindowHooks();
    BarCodeEditor* editors = GetBarCodeEditor();
    if (!window || !editors)
        return;
    QWidget* editor = editors->CreateEditor(shape, window->WindowWidget());
    if (!editor)
        return;
    // Captured by value, because the editor is modeless and closes long after this function has
    // returned.
    auto closed = [creation, editor](int result) { CreateBarCode_CallBack(result, creation, editor); };
    // Refused: no editor opens and the new bar code stays as made.
    if (!window->ShowModelessTool(editor, window->CentralWidget(), closed))
        delete editor;
}

// Result 0 has three outcomes: the creation is still the newest entry, it lies under later steps,
// or it has been undone and waits in the redo list. When none applies, nothing but the final event
// happens.
void CreateBarCode_CallBack(int result, const BarCodeCreation& creation, QWidget* editor)
{
    Project* project = GetCurrentProject();
    UndoStack* stack = GetUndoStack();
    // Only a shape the document holds is touched; the pointer is compared,
    // never followed, until then.
    const bool inDocument = project && project->ContainsShape(creation.shape);
    if (result != 0)
    {
        if (inDocument)
        {
            if (BarCodeEditor* editors = GetBarCodeEditor())
                editors->ApplyEditor(editor, creation.shape);
        }
        return;
    }
    const auto* newest = static_cast<const UndoNode*>(stack->UndoList().head);
    // Identity is compared first, so the node is read only once it is known to be the live head of
    // the list.
    if (creation.step && newest == creation.step && newest->GetTypeId() == UndoType_Group &&
        stack->OpenGroupCount() == 0)
    {
        // Still the newest entry: undone and dropped, so nothing is left to redo.
        static_cast<UndoNode*>(stack->UndoList().head)->Undo();
        // Comes after the undo, since dropping removes the entry that the undo runs on.
        stack->DropNewestOfType(UndoType_Group);
        LaserEvent::Send(LaserEvent_Repaint);
        LaserEvent::Send(LaserEvent_UndoStackChanged);
    }
    else if (inDocument)
    {
        // Later steps may build on this shape, so the list becomes creation, later steps, delete,
        // and each can still be undone in turn.
        stack->Push(new UndoDeleteShapes(QList<Shape*>{creation.shape}, false, true));
    }
    else if (creation.step && static_cast<const UndoNode*>(stack->RedoList().head) == creation.step)
    {
        // The user undid the creation meanwhile: it must not come back.
        stack->ClearRedo();
        LaserEvent::Send(LaserEvent_UndoStackChanged);
    }
    LaserEvent::Post(LaserEvent_UndoRedoDone);
}
