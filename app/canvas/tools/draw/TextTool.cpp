/*
 * Lets the user type text on the canvas: a press commits the text open until then, and the release
 * opens the text under the pointer or puts a new, empty one there. Keys then edit the open text at
 * a caret, which Paint draws as a line with a bar at each end. An existing text records each edit
 * as an undo step, while a new one is changed directly and gets its undo step only in Commit. The
 * committing flag is raised around the tool's own undo pushes, so that Cancel does not commit
 * again from inside them.
 */
#include "app/canvas/tools/draw/TextTool.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/ToolEditors.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QStringList>

#include <cmath>

namespace
{
// The window is gone while the canvas dies with it: then nothing of it
// is called.
MainWindowHooks* Window()
{
    MainWindowHooks* window = GetMainWindowHooks();
    return window && window->WindowWidget() ? window : nullptr;
}

float ClickTolerance()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->GetClickSelTolerance() : 3.0f;
}

void SetToolBarText(TextShape* text, bool editingExisting)
{
    if (!Window())
        return;
    if (TextOptionsEditor* toolBar = GetTextOptionsEditor())
        toolBar->SetSelection(text, editingExisting);
}

void SetTextEditMode(bool on)
{
    if (MainWindowHooks* window = Window())
        window->SetCanvasTextEditMode(on);
}

// A visible top-level text whose box, grown by `margin` mm, holds `pt`.
TextShape* TextByBox(Project* project, const Point2& pt, float margin)
{
    // Goes through the project's own list only, so a text inside a group is not found here; the
    // first match in list order wins.
    for (Shape* shape : MinListRange<Shape>(project->shapes))
    {
        if (shape->GetType() != ShapeType_Text || shape->IsHidden())
            continue;
        if (shape->GetBounds().Contains(pt, margin))
            return static_cast<TextShape*>(shape);
    }
    return nullptr;
}
} // namespace

TextTool::TextTool(EditWindow* owner) : UIToolWithGuides(owner)
{
    guideActive = false;
}

TextTool::~TextTool()
{
    Commit();
}

// Closes the open text in one of four ways: forgotten if the document no longer holds it, removed
// if it is blank, turned into an undoable creation if it is new, or just refreshed if it existed
// before, as its edits are already on the undo stack.
void TextTool::Commit()
{
    InteractivePreview = false;
    SetTextEditMode(false);
    Project* project = GetCurrentProject();
    TextShape* text = openText;
    // A text the document no longer holds (its document closed, or an
    // undo took it out) is only let go.
    if (text && (!project || !project->ContainsShape(text)))
        text = nullptr;
    if (!text)
    {
        SetToolBarText(nullptr, false);
    }
    else if (text->Str.trimmed().isEmpty())
    {
        SetToolBarText(nullptr, false);
        if (editingExisting)
        {
            committing = true;
            // An existing text goes by an undo step and can be brought back. A new one was never
            // on the undo stack, so below it is simply taken out and deleted.
            GetUndoStack()->Push(new UndoDeleteShapes(QList<Shape*>{text}, false, true));
            committing = false;
        }
        else
        {
            project->RemoveShape(text, true);
            delete text;
        }
    }
    else
    {
        text->InvalidateContent();
        text->PropagateChange();
        if (!editingExisting)
        {
            committing = true;
            // MouseRelease put the new text into the document without an undo step. It is taken
            // out again so that the import step can add it and also remove it on undo.
            project->RemoveShape(text, true);
            UndoStack* stack = GetUndoStack();
            stack->BeginGroup();
            const QString name = QCoreApplication::translate("TextTool", "Create Text");
            // The text is imported before it is selected, and the group makes both one entry,
            // "Create Text", in the undo list.
            stack->Push(new UndoImportShape(text, name, nullptr));
            stack->Push(new UndoChangeSelection(text));
            stack->SetGroupName(name);
            stack->EndGroup();
            if (AppPrefs* prefs = GetAppPrefs())
                prefs->AddRecentFont(text->font);
            committing = false;
        }
        SetToolBarText(text, false);
    }
    // Cleared last: while the pushes above run, openText is still set, and committing is what
    // holds Cancel back.
    editingExisting = false;
    openText = nullptr;
}

void TextTool::MousePress(const Point2&)
{
    // The open text is committed on the press, so the release that follows finds the document
    // settled and starts from no open text.
    Commit();
    pressed = true;
}

void TextTool::MouseRelease(const Point2& p)
{
    pressed = false;
    clickPoint = p;
    Project* project = GetCurrentProject();
    if (!project)
        return;
    const float tolerance = ClickTolerance();
    QList<Shape*> hits;
    project->CollectShapesAt(p, tolerance * MmPerPixel, hits, false, false);
    TextShape* picked = nullptr;
    for (Shape* shape : hits)
    {
        if (shape->GetType() == ShapeType_Text)
        {
            picked = static_cast<TextShape*>(shape);
            break;
        }
    }
    // A click between the letters may hit no outline, so the box of each visible text is tried
    // next.
    if (!picked)
        picked = TextByBox(project, p, tolerance);
    if (picked)
    {
        // A locked text or one with a backup path is not opened, and no new text is put on top of
        // it either.
        if (picked->IsLocked() || picked->HasBackupPath)
        {
            openText = nullptr;
            editingExisting = false;
            return;
        }
        openText = picked;
        editingExisting = true;
        // A negative index from the hit test becomes 0, the start of the text.
        caret = std::max(0, picked->HitCharIndex(p));
    }
    else
    {
        Point2 at = p;
        // Only a new text is aligned to other shapes; for an existing one the raw click position
        // picks the character.
        AlignPointToShapes(QueryKeyboardModifiers().testFlag(Qt::AltModifier), false, hoverSnap, at);
        clickPoint = at;
        TextShape* text = CreateToolBarTextShape();
        if (!text)
            return;
        text->SetText(QString());
        text->layer = GetCurrentCutSetting(false);
        text->Translate(at);
        // Added without an undo step, so that it shows while being typed. Commit replaces this by
        // a proper step or removes the text.
        project->AppendShape(text, true);
        openText = text;
        editingExisting = false;
        caret = 0;
        LaserEvent::Post(LaserEvent_ShapesChanged);
    }
    SetToolBarText(openText, editingExisting);
    SetTextEditMode(true);
    InteractivePreview = true;
    guideActive = false;
}

void TextTool::MouseMove(const Point2& pt)
{
    Point2 p = pt;
    // Done before the test for a held button, so the alignment is kept up during a press as well;
    // only the cursor is left alone then.
    AlignPointToShapes(QueryKeyboardModifiers().testFlag(Qt::AltModifier), false, hoverSnap, p);
    if (pressed)
        return;
    Project* project = GetCurrentProject();
    const bool overText = project && TextByBox(project, p, ClickTolerance());
    ToolCursors::Set(this, overText ? ToolCursors::Text : ToolCursors::Arrow);
}

bool TextTool::Cancel(QMouseEvent*)
{
    // Commit and the edit methods raise this flag around their own undo pushes. Reporting the
    // cancel as handled keeps Commit from running inside itself.
    if (committing)
        return true;
    // With no text open the cancel is not used up and is left to the caller.
    if (!openText)
        return false;
    QElapsedTimer timer;
    timer.start();
    Commit();
    const qint64 commitTime = timer.nsecsElapsed();
    openText = nullptr;
    const qint64 clearTime = timer.nsecsElapsed();
    LaserEvent::Post(LaserEvent_Repaint);
    const qint64 repaintTime = timer.nsecsElapsed();
    if (DebugLogEnabled)
        qDebug().noquote() << QStringLiteral("RCS: %1 UTI: %2 UV: %3")
                                  .arg(LaserEvent::RoundToMicroseconds(commitTime))
                                  .arg(LaserEvent::RoundToMicroseconds(clearTime - commitTime))
                                  .arg(LaserEvent::RoundToMicroseconds(repaintTime - clearTime));
    return true;
}

// Replaces the whole string and does not touch the caret, which is why the keys that call it
// adjust the caret themselves.
void TextTool::SetString(const QString& text)
{
    if (!openText)
        return;
    if (editingExisting)
    {
        committing = true;
        GetUndoStack()->Push(new UndoChangeTextString(openText, text));
        committing = false;
    }
    else
    {
        openText->SetText(text);
    }
    openText->InvalidateGeometry();
    openText->InvalidateContent();
}

bool TextTool::InsertText(const QString& text)
{
    if (!openText)
        return false;
    const QString& current = openText->Str;
    // The string may have become shorter since the caret was last set, for instance by an undo.
    caret = std::clamp(caret, 0, int(current.size()));
    // With "abcd", the caret at 2 and "XY" inserted, the result is "abXYcd" and the caret moves to
    // 4, behind the new text.
    const QString next = current.left(caret) + text + current.mid(caret);
    caret += int(text.size());
    if (editingExisting)
    {
        committing = true;
        GetUndoStack()->Push(new UndoChangeTextString(openText, next));
        committing = false;
    }
    else
    {
        openText->SetText(next);
        openText->InvalidateGeometry();
        openText->InvalidateContent();
        LaserEvent::Send(LaserEvent_Repaint);
    }
    return true;
}

bool TextTool::InputText(const QString& text)
{
    return InsertText(text);
}

bool TextTool::KeyPress(QKeyEvent* event)
{
    if (!openText)
        return false;
    const QString typed = event->text();
    const int key = event->key();
    // Ctrl has to be the only modifier, so Ctrl+Shift+V is not taken as paste.
    const bool paste = key == Qt::Key_V && event->modifiers() == Qt::KeyboardModifiers(Qt::ControlModifier);
    // Backspace, Enter and Delete can carry text too, but it is a control character and not
    // printable, so they go on to the switch below.
    if ((!typed.isEmpty() && typed.at(0).isPrint()) || paste)
    {
        QString text = typed;
        if (paste)
        {
            const QClipboard* clipboard = QGuiApplication::clipboard();
            text = clipboard ? clipboard->text() : QString();
        }
        InsertText(text);
        return true;
    }
    // In Qt's numbering this range runs from Tab to the Down arrow. Escape lies just below it and
    // so is left unhandled here.
    if (key < Qt::Key_Tab || key > Qt::Key_Down)
        return false;

    // A copy, because SetString changes the text while the pieces are taken from here.
    const QString str = openText->Str;
    const int length = int(str.size());
    caret = std::clamp(caret, 0, length);
    const bool rtl = openText->RTL;
    switch (key)
    {
    // Swallowed without changing the text, so that Tab does not move the focus away while typing.
    case Qt::Key_Tab:
        break;
    case Qt::Key_Backspace:
        if (caret > 0)
        {
            // The caret steps back first and then marks the character to drop: "abc" with the
            // caret at 2 becomes "ac" with the caret at 1.
            --caret;
            SetString(str.left(caret) + str.mid(caret + 1));
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SetString(str.left(caret) + QChar(10) + str.mid(caret));
        ++caret;
        break;
    case Qt::Key_Delete:
        if (caret < length)
            SetString(str.left(caret) + str.mid(caret + 1));
        break;
    case Qt::Key_Home:
        caret = 0;
        break;
    case Qt::Key_End:
        caret = length;
        break;
    // The arrows follow what is seen: in right-to-left text, left moves on through the string and
    // right moves back.
    case Qt::Key_Left:
        if (!rtl && caret > 0)
            --caret;
        else if (rtl && caret < length)
            ++caret;
        break;
    case Qt::Key_Right:
        if (!rtl && caret < length)
            ++caret;
        else if (rtl && caret > 0)
            --caret;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        caret = std::clamp(int(openText->CharIndexOnOtherLine(caret, key == Qt::Key_Up ? -1 : 1)), 0, length);
        break;
    default:
        // Backtab, Insert, Pause, Print, SysReq, Clear.
        return false;
    }
    LaserEvent::Send(LaserEvent_Repaint);
    return true;
}

// Gives both ends of the caret in world coordinates and half the width of its end bars. A text
// must be open, which Paint checks before calling. Text on a path takes the caret from its
// character frames; other text takes it from the layout, followed by the bend and the world
// transform.
void TextTool::CaretEnds(Point2& a, Point2& b, float& crossHalf)
{
    TextShape* text = openText;
    const QString str = text->ForceCase ? text->Str.toUpper() : text->Str;
    const int length = int(str.size());
    int index = std::clamp(caret, 0, length);
    const float sizeFactor = text->MaxWidthScale();
    // The bars grow with the letters: a height of 25 at a scale of 1 gives 2 to each side.
    crossHalf = text->H * sizeFactor / 12.5f;

    if (text->pathShape && !text->charFrames.isEmpty())
    {
        // For right-to-left text on a path the index is counted from the other end: with five
        // characters, caret 2 becomes 3.
        if (text->RTL)
            index = length - index;
        const QList<TextCharFrame>& cells = text->charFrames;
        const int n = int(cells.size());
        if (index <= 0)
        {
            a = cells.first().bottom;
            b = cells.first().top;
        }
        else if (index >= n)
        {
            a = cells.last().bottom;
            b = cells.last().top;
        }
        else
        {
            // Between two characters the caret stands halfway between their frames; before the
            // first and after the last it stands on that frame itself.
            a = Point2::Lerp(cells[index - 1].bottom, cells[index].bottom, 0.5f);
            b = Point2::Lerp(cells[index - 1].top, cells[index].top, 0.5f);
        }
        return;
    }

    if (text->RTL)
    {
        // Counted from the end of its line.
        const QStringList lines = str.split(QLatin1Char('\n'));
        int start = 0;
        for (const QString& line : lines)
        {
            const int end = start + int(line.size());
            if (index <= end)
            {
                // Mirrors the index within its own line. In "abc" and "def" on two lines the
                // second runs from 4 to 7, so caret 5 becomes 4 + (7 - 5) = 6.
                index = start + (end - index);
                break;
            }
            // One more than the end, to step over the line break.
            start = end + 1;
        }
    }
    const Point2 middle = text->CaretPosition(index, false);
    const TextFontMetrics metrics(text->font);
    const float perPixel = sizeFactor * text->H / text->layoutSize;
    // Line spacing is a percentage on top of the font's own: a value of 20 makes the caret 1.2
    // times the normal line height, half of it on each side of the middle.
    const float halfLine = float(metrics.LineSpacing()) * (text->LnS / 100.0f + 1.0f) * perPixel * 0.5f;
    Point2 lo(middle.x, middle.y - halfLine);
    Point2 hi(middle.x, middle.y + halfLine);
    if (text->bendActive)
    {
        // Both ends are bent with the radius of the caret's middle, so they belong to the same
        // arc.
        const float radius = std::fabs(text->bendCentre.y - middle.y);
        Point2 out;
        BendPoint(lo, text->bendCentre, radius, out);
        lo = out;
        BendPoint(hi, text->bendCentre, radius, out);
        hi = out;
    }
    const XForm world = text->GetWorldTransform();
    a = world.Map(lo);
    b = world.Map(hi);
}

void TextTool::Paint(QPainter& painter, const QTransform& view)
{
    painter.save();
    // Everything below is mapped through the view by hand, so a transform left on the painter
    // would apply on top of it.
    painter.resetTransform();
    if (!openText)
    {
        DrawGuides(painter, view);
        painter.restore();
        return;
    }
    Point2 a;
    Point2 b;
    float crossHalf = 0.0f;
    CaretEnds(a, b, crossHalf);
    painter.setPen(QPen(QColor(255, 0, 255), 0));
    const QPointF sa = view.map(a.ToQPointF());
    const QPointF sb = view.map(b.ToQPointF());
    painter.drawLine(sa, sb);
    // The caret's direction turned by 90 degrees, so the end bars stay square to it on rotated,
    // bent or path text. A caret of no length has no direction, and its bars are left out.
    Point2 across(-(b.y - a.y), b.x - a.x);
    if (across.LengthSquared() > 0.0f)
    {
        across = across.WithLength(crossHalf);
        for (const Point2& end : {a, b})
            painter.drawLine(view.map((end - across).ToQPointF()), view.map((end + across).ToQPointF()));
    }
    painter.restore();
}
