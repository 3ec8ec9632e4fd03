// The selection tool's handles: their layout around the selection box, the
// hover cursors, the handle drags and their painting. Offsets are screen
// pixels converted with MmPerPixel.

#include "app/canvas/tools/select/SelectionTool.h"

#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace
{
// A selection box thinner than this counts as having no extent on that axis, and the handles that
// would stretch it are left out.
constexpr float kTiny = 0.00001f;
constexpr float kPi = 3.14159265358979f;

// Without preferences nothing is mirrored.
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

// The rotate-handle pictures: as drawn, mirrored horizontally, vertically
// and both ways.
struct RotatePictures
{
    QPixmap plain;
    QPixmap horizontal;
    QPixmap vertical;
    QPixmap both;
};

RotatePictures& Pictures()
{
    // A static inside the function is built at the first call, not at program start; a QPixmap
    // needs the running QGuiApplication. The pictures are null until BuildRotatePictures has
    // filled them.
    static RotatePictures pictures;
    return pictures;
}

void BuildRotatePictures()
{
    // Must come before the image is loaded, since the path below lies in the built-in resources.
    RegisterBuiltInResources();
    // The main window's ratio is preferred, then the application's; 1.0 stays if there is neither.
    qreal ratio = 1.0;
    if (QWidget* window = MainWindowWidget())
        ratio = window->devicePixelRatioF();
    else if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        ratio = app->devicePixelRatio();
    const QImage source(QStringLiteral(":/res/icons/rotate-128.png"));
    // The picture takes 32 logical pixels. At a ratio of 1.5 it is scaled to 48 real pixels, and
    // the ratio set on the pixmap below makes it draw at 32 again, but sharp.
    const int side = int(std::lround(32.0 * ratio));
    // If the picture cannot be loaded, a null image is passed on and the pictures stay null.
    QImage scaled = source.isNull()
                        ? QImage()
                        : source.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto make = [ratio](const QImage& image)
    {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    };
    RotatePictures& p = Pictures();
    p.plain = make(scaled);
    p.horizontal = make(scaled.mirrored(true, false));
    p.vertical = make(scaled.mirrored(false, true));
    p.both = make(scaled.mirrored(true, true));
}

QString Number(double value, int decimals)
{
    // QLocale gives the decimal sign of the user's language, which a plain number in arg() would
    // not.
    return QLocale().toString(value, 'f', decimals);
}

// Exactly one selected shape of the type, or null.
template <class S> S* SingleSelected(ShapeType type)
{
    // The caller names the type twice, as S and as the tag. The two must agree, because only the
    // tag is tested before the cast.
    const QList<Shape*> selection = CurrentSelection();
    if (selection.size() != 1 || selection.first()->GetType() != type)
        return nullptr;
    return static_cast<S*>(selection.first());
}

// Radians brought into (-180, 180] degrees.
float WrapHalfTurn(float radians)
{
    // 3.5 radians becomes about -2.78. The second loop includes -pi, so exactly half a turn comes
    // out as +pi from either side.
    const float turn = 2.0f * kPi;
    while (radians > kPi)
        radians -= turn;
    while (radians <= -kPi)
        radians += turn;
    return radians;
}
} // namespace

// Rebuilds the list from the current selection: first the status text, then either the lock marks
// or the handles switched on in the preferences. Painting, cursors and drags all read this list,
// so it must run again after the selection or its box changes.
void SelectionTool::UpdateHandles(bool showShapeControls)
{
    // The pictures are made once, at the first call; a later change of the screen's pixel ratio
    // does not rebuild them.
    static bool picturesBuilt = false;
    if (!picturesBuilt)
    {
        BuildRotatePictures();
        picturesBuilt = true;
    }
    // The boxes of a big selection just resized are still being worked
    // out between events: the handles move once they are known (the window
    // then hears of the edit), not by working them all out here.
    if (ShapeBoundsCatchUp::AnyPending())
        return;
    const QList<Shape*> selection = CurrentSelection();
    // Box and list are renewed only after the pending test, so that an early return there leaves
    // the old handles and the status text standing together.
    selectionBox = CurrentSelectionBounds();
    handles.clear();
    if (selection.isEmpty())
    {
        statusText.clear();
        statusValid = false;
        return;
    }

    const Rect2& b = selectionBox;
    if (GetAppGlobals().units.IsInches())
    {
        // Inches per mm: 25.4 mm shows as 1.000. Inches get three decimals and mm one. Only the
        // text is converted; the box stays in mm.
        const double f = 0.03937008;
        statusText =
            QStringLiteral("  Min (%1x, %2y) to Max (%3x, %4y)  %5 objects")
                .arg(Number(b.x * f, 3), Number(b.y * f, 3), Number(b.Right() * f, 3), Number(b.Top() * f, 3))
                .arg(selection.size());
    }
    else
    {
        statusText = QStringLiteral("  Min (%1x, %2y) to Max (%3x, %4y)  %5 objects")
                         .arg(Number(b.x, 1), Number(b.y, 1), Number(b.Right(), 1), Number(b.Top(), 1))
                         .arg(selection.size());
    }
    statusValid = true;

    const AppPrefs* prefs = GetAppPrefs();
    const bool moveOn = prefs && prefs->ShowMoveHandles;
    const bool rotateOn = prefs && prefs->ShowRotateHandles;
    const bool scaleOn = prefs && prefs->ShowScaleHandles;
    const bool shearOn = prefs && prefs->ShowShearHandles;
    // A single selected model has its own scale and rotate handles, which appear whatever the
    // preferences say.
    const bool model = selection.size() == 1 && selection.first()->GetType() == ShapeType_Model;

    // One shape that is neither locked nor a text with the UsesLink flag is enough; the locks
    // appear for editing reasons only if no shape qualifies.
    bool editable = false;
    for (Shape* shape : selection)
    {
        const bool boundText = shape->GetType() == ShapeType_Text && shape->TestFlag(Shape::UsesLink);
        if (!shape->IsLocked() && !boundText)
        {
            editable = true;
            break;
        }
    }
    if (!((showHandles || moveOn || rotateOn || scaleOn || shearOn || model) && editable))
    {
        // The sides bits of the locks run 1 left, 2 right, 4 bottom, 8 top, unlike those of the
        // scale handles below. Neither the cursor code nor the painting reads them for a lock.
        handles.append({Point2(b.x, b.y), Handle_Lock, 5});
        handles.append({Point2(b.Right(), b.y), Handle_Lock, 6});
        handles.append({Point2(b.Right(), b.Top()), Handle_Lock, 10});
        handles.append({Point2(b.x, b.Top()), Handle_Lock, 9});
        return;
    }

    const float px = MmPerPixel;
    // Gives the corner that appears at the upper right on a mirrored or unmirrored device: (1,1)
    // without mirroring, (-1,1) with X mirrored.
    const int sx = MirrorX() ? -1 : 1;
    const int sy = MirrorY() ? -1 : 1;
    const Point2 c = b.Center();
    const float w = b.width;
    const float h = b.height;
    // Walks a 3 by 3 grid over the box, -1 being left or bottom and 1 right or top. The middle
    // cell is the move handle, the other eight are the scale handles.
    for (int iy = -1; iy <= 1; ++iy)
    {
        for (int ix = -1; ix <= 1; ++ix)
        {
            if (ix == 0 && iy == 0)
            {
                if (moveOn)
                    handles.append({c, Handle_Move, 0});
                continue;
            }
            if (scaleOn)
            {
                // Bits for a scale handle: 1 right, 2 left, 4 bottom, 8 top. A corner has two of
                // them, such as 9 for the upper right. DragHandle chooses the fixed corner by
                // these bits, so both places must agree.
                const int sides = (ix < 0 ? 2 : ix > 0 ? 1 : 0) | (iy < 0 ? 4 : iy > 0 ? 8 : 0);
                const bool xSide = (sides & 3) != 0;
                const bool ySide = (sides & 12) != 0;
                // A handle must not scale an axis with no extent. A vertical line, with width 0,
                // keeps only its top and bottom middle handles, since the corners scale x as well.
                if (!(xSide && std::fabs(w) < kTiny) && !(ySide && std::fabs(h) < kTiny))
                {
                    handles.append({Point2(c.x + float(ix) * w / 2.0f + 10.0f * float(ix) * px,
                                           c.y + float(iy) * h / 2.0f + 10.0f * float(iy) * px),
                                    Handle_Scale, sides});
                    // The model's own scale handle lies further out in the same direction, 28
                    // pixels against 10, so that both can be hit.
                    if (model)
                        handles.append({Point2(c.x + float(ix) * w / 2.0f + 28.0f * float(ix) * px,
                                               c.y + float(iy) * h / 2.0f + 28.0f * float(iy) * px),
                                        Handle_ModelScale, sides});
                }
            }
            // True for one cell of the grid, so the handles below are added once. Their positions
            // are fixed to the right and top edges and do not follow sx and sy.
            if (ix == sx && iy == sy)
            {
                if (shearOn)
                {
                    // Placed at three quarters of the edge, between the middle and the corner
                    // scale handles. Sides 2 is the one on the right, which shears vertically; 4
                    // on the top shears horizontally.
                    if (std::fabs(w) >= kTiny)
                        handles.append({Point2(b.Right() + 10.0f * px, b.y + 3.0f * h / 4.0f + 5.0f * px),
                                        Handle_Shear, 2});
                    if (std::fabs(h) >= kTiny)
                        handles.append({Point2(b.x + 3.0f * w / 4.0f + 5.0f * px, b.Top() + 10.0f * px),
                                        Handle_Shear, 4});
                }
                if (model)
                {
                    // At 54 pixels they lie beyond both rings of scale handles.
                    if (std::fabs(w) >= kTiny)
                        handles.append({Point2(b.Right() + 54.0f * px, c.y), Handle_ModelRotate, 2});
                    if (std::fabs(h) >= kTiny)
                        handles.append({Point2(c.x, b.Top() + 54.0f * px), Handle_ModelRotate, 4});
                }
            }
        }
    }
    if (rotateOn)
    {
        for (int iy = -1; iy <= 1; iy += 2)
        {
            for (int ix = -1; ix <= 1; ix += 2)
            {
                // Here the bits mean what is seen on screen: 1 left, 2 right, 4 top, 8 bottom.
                // Unmirrored, the upper left is 5 and the lower right 10. With X mirrored, the
                // box's left corners get 2, because they appear on the right, and so get the
                // fitting picture and cursor.
                const int sides = (ix == sx ? 2 : 1) | (iy == sy ? 4 : 8);
                handles.append({Point2(c.x + float(ix) * w / 2.0f + 18.0f * float(ix) * px,
                                       c.y + float(iy) * h / 2.0f + 18.0f * float(iy) * px),
                                Handle_Rotate, sides});
            }
        }
    }
    // The bend point is stored in the text's own coordinates. This handle does not depend on
    // showShapeControls.
    if (auto* text = SingleSelected<TextShape>(ShapeType_Text); text && text->bendHandleShown)
        handles.append(
            {text->GetWorldTransform().Map(Point2(text->BendPX, text->BendPY)), Handle_TextBend, 0});
    if (showShapeControls)
    {
        if (auto* rect = SingleSelected<RectShape>(ShapeType_Rect))
        {
            const float a = rect->HalfWidth;
            const float bh = rect->HalfHeight;
            const float r = rect->CornerRadius;
            // The radius is limited to half of either side, so the handle stays on the outline.
            // Its sign chooses the edge: with half sides 20 and 10, radius 5 puts the handle at
            // (15,10) on the top edge and -5 at (20,5) on the right edge.
            const float m = std::min({std::fabs(r), a, bh});
            const Point2 local = r >= 0.0f ? Point2(a - m, bh) : Point2(a, bh - m);
            handles.append({rect->GetWorldTransform().Map(local), Handle_CornerRadius, 0});
        }
        else if (auto* polygon = SingleSelected<PolygonShape>(ShapeType_Polygon))
        {
            const float R = std::max(polygon->Rx, polygon->Ry);
            // Three sides put the handle straight up, and each further side turns it clockwise by
            // a 68th of a circle, about 5.3 degrees, so 20 sides lie at 90 degrees. DragHandle
            // inverts this formula; change both together.
            const float t = float(polygon->Sides - 3) * 2.0f * kPi / 68.0f;
            const Point2 local = AppPrefs::ApplyAxisMirror(Point2(std::sin(t) * R, std::cos(t) * R));
            handles.append({polygon->GetWorldTransform().Map(local), Handle_PolygonSides, 0});
        }
    }
}

// A handle under the pointer decides the cursor alone and ends the method; only elsewhere is a
// snap point looked for and the cursor taken from it.
void SelectionTool::UpdateHover(int defaultCursor)
{
    const int h = HitTestHandles(pressPoint);
    if (h >= 0)
    {
        const SelectionHandle& handle = handles[h];
        const int sides = handle.sides;
        // Mirroring one axis turns a falling diagonal into a rising one, while mirroring both
        // restores it. So only the case of exactly one swaps the diagonal cursors.
        const bool oneMirrored = MirrorX() != MirrorY();
        switch (handle.kind)
        {
        case Handle_Move:
            canvas->setCursor(Qt::SizeAllCursor);
            break;
        case Handle_Scale:
            if ((sides & 3) && !(sides & 12))
                canvas->setCursor(Qt::SizeHorCursor);
            else if ((sides & 12) && !(sides & 3))
                canvas->setCursor(Qt::SizeVerCursor);
            else if (sides == 5 || sides == 10)
                canvas->setCursor(oneMirrored ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
            else if (sides == 9 || sides == 6)
                canvas->setCursor(oneMirrored ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
            else
                canvas->setCursor(Qt::ArrowCursor);
            break;
        case Handle_Shear:
            canvas->setCursor(sides == 2 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
            break;
        case Handle_Rotate:
            // No mirror test is needed here, as the sides of rotate handles already follow the
            // screen. The default is 6, the upper right.
            switch (sides)
            {
            case 5:
                canvas->setCursor(RotateCursors::Get(RotateCursors::UpperLeft));
                break;
            case 10:
                canvas->setCursor(RotateCursors::Get(RotateCursors::LowerRight));
                break;
            case 9:
                canvas->setCursor(RotateCursors::Get(RotateCursors::LowerLeft));
                break;
            default:
                canvas->setCursor(RotateCursors::Get(RotateCursors::UpperRight));
                break;
            }
            break;
        case Handle_ModelRotate:
            canvas->setCursor(sides == 4 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
            break;
        case Handle_TextBend:
            ToolCursors::Set(this, ToolCursors::Bend);
            break;
        case Handle_CornerRadius:
        case Handle_PolygonSides:
            ToolCursors::SetRotate(this);
            break;
        default:
            break;
        }
        return;
    }
    hoverSnap.Clear();
    Point2 snapped = pressPoint;
    SnapPointDefault(snapped, nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle, false);
    // A hidden shape must not seem to attract the pointer, so its snap is treated as none and the
    // cursor stays the default.
    if (hoverSnap.shape && hoverSnap.shape->IsHidden())
        hoverSnap.kind = SnapKind_None;
    // Near the top or left edge a press starts a guide line.
    int otherwise = defaultCursor;
    if (canvas)
    {
        const Point2 s = canvas->MapToScreen(pressPoint);
        if (!(s.x >= 8.0f && s.y >= 8.0f))
            otherwise = ToolCursors::Line;
    }
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, otherwise);
}

// Turns the pointer's travel since the press into a step for the grabbed handle. Scale, rotate,
// shear and the model handles leave it in previewStep; text bend, corner radius and polygon sides
// push theirs on the undo stack directly.
void SelectionTool::DragHandle()
{
    if (!dragStarted)
        return;
    // Each move is worked out afresh from the press point and the box at the press, so the preview
    // of the move before must go first; otherwise the changes would add up.
    DropPreviewStep();
    if (hintShown)
    {
        if (MainWindowHooks* window = GetMainWindowHooks())
            window->ClearHighlitMessage();
        hintShown = false;
    }
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool alt = held.testFlag(Qt::AltModifier);
    const Rect2& box = selectionBoxAtPress;
    const Point2 c = box.Center();
    const Point2 p = pressPoint;
    // A copy that may be changed, because the scale case corrects it for guides. The press point
    // and the box stay as they were.
    Point2 q = currentPoint;
    const Point2 o = grabOffset;
    const int sides = grabbedHandle.sides;
    const QList<Shape*> selection = CurrentSelection();

    switch (mode)
    {
    case Handle_Scale:
    {
        SnapResult fresh;
        AlignPointToShapes(alt, true, fresh, q);
        Point2 m;
        Point2 f;
        // m is the corner that follows the pointer and f the opposite one that stays. Side handles
        // share the corners of a corner handle, as their other axis is held by kx and ky.
        switch (sides)
        {
        case 2:
        case 4:
        case 6:
            m = Point2(box.x, box.y);
            f = Point2(box.Right(), box.Top());
            break;
        case 5:
            m = Point2(box.Right(), box.y);
            f = Point2(box.x, box.Top());
            break;
        case 10:
            m = Point2(box.x, box.Top());
            f = Point2(box.Right(), box.y);
            break;
        default: // 1, 8, 9
            m = Point2(box.Right(), box.Top());
            f = Point2(box.x, box.y);
            break;
        }
        // With Ctrl the centre stays and both edges move. A box from 0 to 20 whose right handle
        // moves by 5 then scales by (5 + 10) / 10 = 1.5, against (5 + 20) / 20 = 1.25 with the
        // left edge fixed.
        if (ctrl)
            f = c;
        const float px = MmPerPixel;
        // The box edge, not the handle, lands on the guide.
        if (guideActive)
        {
            // The handle stands 10 pixels outside the edge and was grabbed off its middle by
            // grabOffset. Both are taken out of q, and the side of the fixed point on which the
            // guide lies gives the direction of the 10 pixels.
            if (horizontalGuide)
                q.y = guideY <= f.y ? q.y - o.y - 10.0f * px : q.y - o.y + 10.0f * px;
            if (verticalGuide)
                q.x = guideX <= f.x ? q.x - o.x - 10.0f * px : q.x - o.x + 10.0f * px;
        }
        // An axis the handle does not touch gets 0, so its fraction reduces to (m - f) / (m - f) =
        // 1.
        const float kx = (sides & 3) ? 1.0f : 0.0f;
        const float ky = (sides & 12) ? 1.0f : 0.0f;
        // Where the two corners coincide on an axis there is nothing to scale, and the factor 1
        // avoids a division by zero.
        float scaleX = std::fabs(m.x - f.x) <= 0.0001f ? 1.0f : ((q.x - p.x) * kx + m.x - f.x) / (m.x - f.x);
        float scaleY = std::fabs(m.y - f.y) <= 0.0001f ? 1.0f : ((q.y - p.y) * ky + m.y - f.y) / (m.y - f.y);
        // Corner handles keep the proportions unless Shift is held. The larger factor wins, but
        // each axis keeps its sign, so dragging past the fixed point still mirrors: 1.2 and -1.5
        // become 1.5 and -1.5.
        if (!shift && (sides == 5 || sides == 6 || sides == 9 || sides == 10))
        {
            const float s = std::max(std::fabs(scaleX), std::fabs(scaleY));
            scaleX = scaleX < 0.0f ? -s : s;
            scaleY = scaleY < 0.0f ? -s : s;
        }
        previewStep = new UndoScaleShapes(selection, Point2(scaleX, scaleY), f);
        break;
    }
    case Handle_Rotate:
    {
        // The angle at the press minus the angle now, so a clockwise turn in world coordinates is
        // positive, the sense UndoRotateShapes takes.
        float angle = std::atan2(p.y - c.y, p.x - c.x) - std::atan2(q.y - c.y, q.x - c.x);
        // k is the number of steps per radian: Ctrl+Shift gives 45 degree steps, Ctrl 5 and Shift
        // 15. With Shift, 0.3 radians times 3.82 rounds to 1 step, which is 15 degrees.
        float k = 0.0f;
        if (ctrl && shift)
            k = 8.0f / (2.0f * kPi);
        else if (ctrl)
            k = 72.0f / (2.0f * kPi);
        else if (shift)
            k = 24.0f / (2.0f * kPi);
        if (k > 0.0f)
            angle = std::round(angle * k) / k;
        float degrees = angle * 57.2957763671875f;
        // The difference of two atan2 values can pass half a turn; -200 degrees is shown as 160.
        // Only the text is wrapped: the step gets the angle as it is, which is the same turn.
        if (degrees <= -180.0f)
            degrees += 360.0f;
        else if (degrees > 180.0f)
            degrees -= 360.0f;
        statusText = QStringLiteral("%1 deg").arg(Number(double(degrees), 1));
        statusValid = true;
        previewStep = new UndoRotateShapes(selection, angle, c);
        break;
    }
    case Handle_Shear:
    {
        float shearX = 0.0f;
        float shearY = 0.0f;
        // The travel is set against the press point's distance from the centre and halved. Pressed
        // 10 mm from the centre and moved 5 mm, the factor is 0.25. A press in line with the
        // centre would divide by zero and shears nothing.
        if (sides == 4 && std::fabs(p.x - c.x) > 0.00001f)
            shearX = (q.x - p.x) / (p.x - c.x) * 0.5f;
        else if (sides == 2 && std::fabs(p.y - c.y) > 0.0001f)
            shearY = (q.y - p.y) / (p.y - c.y) * 0.5f;
        // Without shear no new step is made; as the old preview is gone already, the shapes stand
        // as they did at the press.
        if (shearX * shearX + shearY * shearY > 0.0f)
            previewStep = new UndoShearShapes(selection, Point2(shearX, shearY), c);
        break;
    }
    case Handle_TextBend:
        if (auto* text = SingleSelected<TextShape>(ShapeType_Text))
        {
            // The bend point is kept in the text's own coordinates, so the pointer is mapped back
            // through its transform.
            const Point2 local = text->GetInverseTransform().Map(q);
            GetUndoStack()->Push(new UndoChangeTextBend(text, true, local));
        }
        break;
    case Handle_CornerRadius:
        if (auto* rect = SingleSelected<RectShape>(ShapeType_Rect))
        {
            const Point2 local = rect->GetInverseTransform().Map(q);
            // The reverse of the handle's placement in UpdateHandles: the distances from the right
            // and the top edge, not below 0. With half sides 20 and 10, a pointer at (15,10) gives
            // 5 and one at (20,5) gives -5.
            const float rx = std::max(0.0f, rect->HalfWidth - local.x);
            const float ry = std::max(0.0f, rect->HalfHeight - local.y);
            GetUndoStack()->Push(new UndoChangeRectCornerRadius(rect, rx >= ry ? rx : -ry));
        }
        break;
    case Handle_PolygonSides:
        if (auto* polygon = SingleSelected<PolygonShape>(ShapeType_Polygon))
        {
            const Point2 local = AppPrefs::ApplyAxisMirror(polygon->GetInverseTransform().Map(q));
            // The angle from straight up, a quarter turn being 17 sides: 45 degrees gives 11.5,
            // cut to 11 sides. The clamp holds the result between 3 and 20, also when the pointer
            // goes to the left of the centre.
            const float n =
                std::clamp(std::atan2(local.x, local.y) / (kPi / 2.0f) * 17.0f + 3.0f, 3.0f, 20.0f);
            GetUndoStack()->Push(new UndoChangePolygonSides(polygon, qint32(n)));
        }
        break;
    case Handle_ModelScale:
        if (auto* model = SingleSelected<ModelShape>(ShapeType_Model))
        {
            // A model is scaled by the pointer's distance from the box centre, now against at the
            // press: from 10 mm to 15 mm gives 1.5. A press on the centre line keeps 1 instead of
            // dividing by nearly zero.
            float scaleX = std::fabs(p.x - c.x) > 1e-6f ? (q.x - c.x) / (p.x - c.x) : 1.0f;
            float scaleY = std::fabs(p.y - c.y) > 1e-6f ? (q.y - c.y) / (p.y - c.y) : 1.0f;
            // A side handle scales only its own axis, whatever the pointer does on the other.
            if (sides == 1 || sides == 2)
                scaleY = 1.0f;
            if (sides == 4 || sides == 8)
                scaleX = 1.0f;
            previewStep = new UndoScaleModel(model, scaleX, scaleY, 1.0f);
        }
        break;
    case Handle_ModelRotate:
        if (auto* model = SingleSelected<ModelShape>(ShapeType_Model))
        {
            // The turn is rounded to whole degrees first and then multiplied by the step, so a
            // modifier makes it faster as well as coarser. 1 mm of travel is 5.7 degrees, rounded
            // to 6; with Shift that becomes 90. Both axes follow the pointer, whichever of the two
            // handles was grabbed.
            float step = 1.0f;
            if (ctrl && shift)
                step = 45.0f;
            else if (shift)
                step = 15.0f;
            else if (ctrl)
                step = 5.0f;
            // 10 mm of pointer travel is one radian before rounding.
            float u = -std::round((q.x - p.x) / 10.0f * 57.29578f) * step / 57.29578f;
            float v = std::round((q.y - p.y) / 10.0f * 57.29578f) * step / 57.29578f;
            u = WrapHalfTurn(u);
            v = WrapHalfTurn(v);
            const double ud = double(u) * 57.29578;
            const double vd = double(v) * 57.29578;
            // If only one axis turns, its value stands alone. If neither does, vd is shown, which
            // is then 0.
            if (u == 0.0f || v == 0.0f)
                statusText = QStringLiteral("%1 deg").arg(Number(u != 0.0f ? ud : vd, 1));
            else
                statusText = QStringLiteral("%1 xdeg, %2 ydeg").arg(Number(ud, 1), Number(vd, 1));
            statusValid = true;
            // The model step takes degrees.
            previewStep = new UndoRotateModel(model, float(vd), float(ud), 0.0f);
        }
        break;
    default:
        break;
    }
}

// Draws the handles in list order, so later ones lie on top. Each case that sets its own brush
// puts the normal one back, because the next handle relies on it.
void SelectionTool::PaintHandles(QPainter& painter, const QTransform& view)
{
    const QPen previousPen = painter.pen();
    const QBrush normal(QColor(50, 50, 50, 128));
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(normal);
    const RotatePictures& pictures = Pictures();
    for (const SelectionHandle& handle : std::as_const(handles))
    {
        // Only the position goes through the view; the sizes below are widget pixels and stay the
        // same at every zoom.
        const QPointF h = view.map(handle.position.ToQPointF());
        switch (handle.kind)
        {
        case Handle_Lock:
            // Two crossing bars, 12 by 4 pixels each, make a plus sign.
            painter.drawRect(QRectF(h.x() - 6.0, h.y() - 2.0, 12.0, 4.0));
            painter.drawRect(QRectF(h.x() - 2.0, h.y() - 6.0, 4.0, 12.0));
            break;
        case Handle_Move:
        case Handle_Scale:
            painter.drawRect(QRectF(h.x() - 5.0, h.y() - 5.0, 10.0, 10.0));
            break;
        case Handle_Rotate:
            switch (handle.sides)
            {
            case 5:
                // Of the 32 pixel picture, 8 pixels lie outside the handle point and 24 reach
                // towards the selection. The offset therefore changes with the corner, as
                // drawPixmap takes the picture's upper left corner.
                painter.drawPixmap(h + QPointF(-8.0, -8.0), pictures.vertical);
                break;
            case 6:
                painter.drawPixmap(h + QPointF(-24.0, -8.0), pictures.both);
                break;
            case 9:
                painter.drawPixmap(h + QPointF(-8.0, -24.0), pictures.plain);
                break;
            default:
                painter.drawPixmap(h + QPointF(-24.0, -24.0), pictures.horizontal);
                break;
            }
            break;
        case Handle_Shear:
            painter.setBrush(QColor(40, 40, 60, 128));
            painter.drawRect(QRectF(h.x() - 4.0, h.y() - 4.0, 8.0, 8.0));
            painter.setBrush(normal);
            break;
        case Handle_TextBend:
        case Handle_CornerRadius:
            painter.setBrush(QColor(0, 0, 255, 128));
            painter.drawEllipse(h, 5.0, 5.0);
            painter.setBrush(normal);
            break;
        case Handle_PolygonSides:
            painter.setBrush(QColor(128, 0, 255, 128));
            painter.drawEllipse(h, 5.0, 5.0);
            painter.setBrush(normal);
            break;
        case Handle_ModelScale:
        {
            const QBrush previous = painter.brush();
            QColor colour(128, 128, 128);
            // Red stands for scaling in x and green for y, so the corner handles, which do both,
            // come out yellow.
            if (handle.sides & 3)
                colour.setRed(255);
            if (handle.sides & 12)
                colour.setGreen(255);
            painter.setBrush(colour);
            painter.drawRect(QRectF(h.x() - 5.0, h.y() - 5.0, 10.0, 10.0));
            painter.setBrush(previous);
            break;
        }
        case Handle_ModelRotate:
            if (handle.sides == 2)
            {
                painter.setBrush(QColor(255, 0, 0));
                // Without an offset, the handle point is the upper left corner of the picture.
                painter.drawPixmap(h, pictures.both);
            }
            else
            {
                painter.setBrush(QColor(0, 255, 0));
                painter.drawPixmap(h, pictures.vertical);
            }
            painter.setBrush(normal);
            break;
        default:
            break;
        }
    }
    // The pen is given back as it was, while the brush is left empty, so what is painted next
    // starts without a fill.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(previousPen);
}

void SelectionTool::PaintBendArc(QPainter& painter, const QTransform& view)
{
    // The arc through the text's origin and its bend point.
    {
        if (auto* text = SingleSelected<TextShape>(ShapeType_Text))
        {
            const float a = text->BendPX;
            const float b = text->BendPY;
            // A bend point level with the origin means a straight line, for which no circle exists
            // and the division below would fail.
            if (b != 0.0f)
            {
                // The circle touches the baseline at the origin, so its centre is (0, r), and r
                // follows from the bend point lying on it. For (6,2), r = 40 / 4 = 10, and indeed
                // 36 + 64 = 100. A negative b gives a negative r, with the centre on the other
                // side of the baseline.
                const float r = (a * a + b * b) / (2.0f * b);
                // Keeps out circles too small to see and those so large that the arc is
                // practically straight.
                if (std::fabs(r) > 0.001f && std::fabs(r) < 10000000.0f)
                {
                    const QTransform previous = painter.transform();
                    // setTransform replaces the painter's transform, so the view has to be part of
                    // the product. The circle can then be drawn in the text's own coordinates.
                    painter.setTransform(text->GetWorldTransform() * view);
                    painter.setPen(QPen(QColor(0, 0, 255, 96), 0));
                    painter.setBrush(Qt::NoBrush);
                    // The whole circle is drawn, not just the part along the text. The radii need
                    // the absolute value, while the centre keeps the sign.
                    painter.drawEllipse(QPointF(0.0, double(r)), double(std::fabs(r)), double(std::fabs(r)));
                    painter.setTransform(previous);
                }
            }
        }
    }
}
