// The selection commands: select all, invert, next, open shapes,
// contained shapes, a layer's shapes and the shapes not larger than the
// selected one. Every change of the selection is an undo step; shapes that
// leave their groups to be selected do so in the same undo entry.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/QNumEntry.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>

namespace
{
// Walks the linked list in document order and doesn't enter groups, so a group is one entry.
// SelectNext relies on this order. Without a project the list is empty.
QList<Shape*> TopLevelShapes()
{
    QList<Shape*> shapes;
    if (Project* project = GetCurrentProject())
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            shapes.append(shape);
    }
    return shapes;
}

// Every shape depth first, group members included.
QList<Shape*> AllShapesDeep()
{
    QList<Shape*> shapes;
    Project* project = GetCurrentProject();
    // The iterator needs a first shape to start from, and the loop below appends Current() before
    // it calls Next(), so an empty document has to leave here.
    if (!project || !project->FirstShape())
        return shapes;
    ShapeIterator it(project->FirstShape());
    do
        shapes.append(it.Current());
    while (it.Next(true));
    return shapes;
}

// The ungroup step for the grouped ones (when any) and the new selection,
// in one entry named `name`.
void SelectTakingOutOfGroups(const QList<Shape*>& chosen, const QList<Shape*>& grouped, const QString& name)
{
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(name);
    // The ungroup step is pushed first, so the chosen shapes are already out of their groups when
    // the selection step runs.
    if (!grouped.isEmpty())
        stack->Push(new UndoUngroupSingleShapes(grouped));
    stack->Push(new UndoChangeSelection(chosen));
    stack->EndGroup();
}
} // namespace

void EditCommands::on_actionSelect_All_triggered()
{
    // In a number box the key selects its text.
    QWidget* focus = QApplication::focusWidget();
    if (focus)
    {
        if (auto* entry = qobject_cast<QNumEntry*>(focus))
        {
            entry->lineEdit()->selectAll();
            return;
        }
        const QMetaObject* meta = focus->metaObject();
        // This compares the exact class, so a subclass of either spin box doesn't match and the
        // command goes on to select shapes. The qobject_cast above also accepts subclasses.
        if (meta == &QDoubleSpinBox::staticMetaObject || meta == &QSpinBox::staticMetaObject)
        {
            static_cast<QAbstractSpinBox*>(focus)->selectAll();
            return;
        }
    }
    Project* project = GetCurrentProject();
    if (!project || !project->FirstShape())
        return;
    // Comes after the empty check, so on an empty document the active tool keeps running.
    ui.ewEdit->CancelTool();
    m_window.SetTool(1);
    // One walk over the document's shapes, which also unites their bounds
    // in the selection's order: the window's handlers of the new selection
    // find them known.
    QList<Shape*> visible;
    visible.reserve(project->shapes.Count());
    Rect2 bounds(0, 0, 0, 0);
    for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        if (shape->IsHidden())
            continue;
        // The first visible shape replaces the placeholder rectangle, so the point at the origin
        // never enters the union. The list's emptiness, not the loop's start, decides which shape
        // is first, because hidden shapes may lead the document.
        if (visible.isEmpty())
            bounds = shape->GetBounds();
        else
            bounds.Unite(shape->GetBounds());
        visible.append(shape);
    }
    // When every shape is hidden the list is empty, and the step then clears the selection.
    GetUndoStack()->Push(new UndoChangeSelection(visible, bounds));
}

// Works on top-level shapes only, so a group is inverted as a whole. If everything was selected,
// the empty list clears the selection.
void EditCommands::on_actionInvert_Selection_triggered()
{
    const QList<Shape*> top = TopLevelShapes();
    if (top.isEmpty())
        return;
    ui.ewEdit->CancelTool();
    m_window.SetTool(1);
    QList<Shape*> others;
    for (Shape* shape : top)
    {
        if (!shape->IsSelected())
            others.append(shape);
    }
    GetUndoStack()->Push(new UndoChangeSelection(others));
}

// Moves the selection to the shape that follows the current one in document order, or to the first
// shape when nothing is selected.
void EditCommands::SelectNext()
{
    const QList<Shape*> top = TopLevelShapes();
    if (top.isEmpty())
        return;
    Shape* candidate = nullptr;
    if (m_window.Selection().IsEmpty())
        candidate = top.first();
    else
    {
        qsizetype anchor = -1;
        // Searching from the end makes the last selected shape the anchor. With A, B, C, D in the
        // document and A and C selected, the anchor is 2 and D is chosen; with D selected the
        // choice wraps round to A.
        for (qsizetype i = top.size() - 1; i >= 0; --i)
        {
            if (m_window.Selection().Contains(top.at(i)))
            {
                anchor = i;
                break;
            }
        }
        // The selection can consist of group members alone, which are not in the top-level list.
        // There is no position to continue from, so the selection stays.
        if (anchor < 0)
            return;
        candidate = anchor == top.size() - 1 ? top.first() : top.at(anchor + 1);
    }
    GetUndoStack()->Push(new UndoChangeSelection(candidate));
}

// Looks at group members too, and notes those with a parent separately so that they can be taken
// out of their groups. With onlyScan, shapes on line or image layers are passed over, while a
// shape without a layer is still considered.
void EditCommands::SelectOpenShapes(bool onlyScan)
{
    QList<Shape*> chosen;
    QList<Shape*> grouped;
    for (Shape* shape : AllShapesDeep())
    {
        if (onlyScan && shape->layer)
        {
            const CutSetting* layer = shape->layer;
            // The count is tested first because at(0) is invalid on an empty list. Only the first
            // sublayer decides whether this is an image layer.
            const bool imageLayer =
                layer->SubLayerCount() > 0 && layer->SubLayersConst().at(0).type == CutType_Image;
            if (layer->HasLine() || imageLayer)
                continue;
        }
        PathShape* outline = shape->GetPath();
        if (!outline || outline->IsClosed())
            continue;
        chosen.append(shape);
        if (shape->parent)
            grouped.append(shape);
    }
    // Finding nothing keeps the current selection instead of clearing it.
    if (chosen.isEmpty())
        return;
    SelectTakingOutOfGroups(chosen, grouped, QStringLiteral("Select open shapes"));
}

void EditCommands::on_actionSelect_open_vectors_triggered()
{
    SelectOpenShapes(false);
}

void EditCommands::on_actionSelect_open_shapes_set_to_scan_triggered()
{
    SelectOpenShapes(true);
}

void EditCommands::on_actionSelect_Contained_Shapes_triggered()
{
    if (m_window.Selection().IsEmpty())
        return;
    // Only the first selected shape serves as the reference; other selected shapes are treated
    // like the rest of the document.
    Shape* reference = m_window.Selection().At(0);
    const ShapeType type = reference->GetType();
    if (type == ShapeType_Group || type == ShapeType_Bitmap)
    {
        ShowWarningMessage(
            tr("Not a compatible shape"),
            tr("The selected object is either a group or bitmap\nYou must select a basic closed path."));
        return;
    }
    PathShape* outline = reference->GetPath();
    if (!outline || outline->HasContourBreaks() || !outline->IsClosed())
    {
        ShowWarningMessage(tr("Not a compatible shape"),
                           tr("The selected object is either a compound shape or an "
                              "open shape\nYou must select a basic closed path."));
        return;
    }
    const float tolerance = OutputTolerance();
    // The collected copy is owned here and only its type is read: a result that isn't one plain
    // path ends the command.
    std::unique_ptr<Shape> flattened(reference->CollectPaths(tolerance));
    if (!flattened || flattened->GetType() != ShapeType_Path)
        return;
    PathShape* area = reference->PrepareOutlineForTest();
    // The reference leads the new selection and the loop skips it, so it is listed once.
    QList<Shape*> chosen{reference};
    for (Shape* shape : TopLevelShapes())
    {
        if (shape == reference)
            continue;
        PathShape* other = shape->GetPath();
        if (!other)
            continue;
        if (area->Overlaps(shape->PrepareOutlineForTest(), tolerance))
            chosen.append(shape);
    }
    GetUndoStack()->Push(new UndoChangeSelection(chosen));
}

void EditCommands::SelectLayerShapes(CutSetting* layer)
{
    Project* project = GetCurrentProject();
    if (!layer || !project || !project->FirstShape())
        return;
    QList<Shape*> nested;
    // The project returns the shapes to select and fills `nested` with those that must first leave
    // a group.
    const QList<Shape*> found = project->CollectCutSettingShapesGrouped(layer, &nested);
    if (found.isEmpty())
        return;
    SelectTakingOutOfGroups(found, nested, QStringLiteral("Select layer shapes"));
}

void EditCommands::on_actionSelect_layer_vectors_triggered()
{
    SelectLayerShapes(m_window.SelectedLayer());
}

void EditCommands::on_actionSelect_shapes_smaller_than_selected_triggered()
{
    if (m_window.Selection().Count() != 1)
        return;
    const Rect2 box = m_window.Selection().At(0)->GetBounds();
    // Size means the area of the bounding box, multiplied in double. A 10 by 20 reference gives a
    // limit of 200, so a 15 by 13 shape (195) is chosen and a 15 by 14 one (210) is not. Equal
    // areas pass, which keeps the reference itself unless the filter below drops it.
    const double limit = double(box.width) * double(box.height);
    QList<Shape*> chosen;
    QList<Shape*> grouped;
    for (Shape* shape : AllShapesDeep())
    {
        const ShapeType type = shape->GetType();
        // A group is skipped as an object, but its members come up in the deep walk and are
        // measured one by one.
        if (shape->IsHidden() || shape->IsLocked() || type == ShapeType_Group ||
            type == ShapeType_VirtualArray)
            continue;
        const Rect2 b = shape->GetBounds();
        if (double(b.width) * double(b.height) > limit)
            continue;
        chosen.append(shape);
        if (shape->parent)
            grouped.append(shape);
    }
    UndoStack* stack = GetUndoStack();
    // An undo group is needed only when shapes leave their groups; otherwise the selection step is
    // an entry by itself.
    const bool wrap = !grouped.isEmpty();
    if (wrap)
    {
        stack->BeginGroup();
        stack->SetGroupName(QStringLiteral("Select smaller shapes"));
        stack->Push(new UndoUngroupSingleShapes(grouped));
    }
    stack->Push(new UndoChangeSelection(chosen));
    if (wrap)
        stack->EndGroup();
}
