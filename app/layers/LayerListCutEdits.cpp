// What the user does with the cut-layer list: selection, reordering, the
// header and row menus, the bulk switches, delete, copy and paste, flashing
// a layer, and putting the selected shapes on a palette layer. Every change
// of a layer is an undo step.

#include "app/canvas/EditWindow.h"
#include "app/layers/CutSettingTreeItem.h"
#include "app/layers/CutSettingsListEdit.h"
#include "app/layers/LayerList.h"
#include "app/layers/LayerListWindow.h"
#include "widgets/QDragTreeWidget.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoCutSetting.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Uses the "MainWindow" translation context instead of the class context that tr() would take, so
// the menu and message texts here must be listed under that name. The undo group names below are
// plain literals and don't pass through it.
QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The type of the first sub-layer decides for the whole layer. Null and a layer without sub-layers
// both give false, so callers that go on to use the pointer test it for null themselves.
bool IsTool(const CutSetting* s)
{
    return s && !s->SubLayersConst().isEmpty() && s->SubLayersConst().first().type == CutType_Tool;
}

// Decided by the first sub-layer, as in IsTool. Copy and paste use the answer to pick one of two
// clipboard slots.
bool IsImage(const CutSetting* s)
{
    return s && !s->SubLayersConst().isEmpty() && s->SubLayersConst().first().type == CutType_Image;
}

bool ShiftHeld()
{
    return QueryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// Index i of the result is row i of the list: a row without a layer keeps its place as a null, so
// a clicked row or an excepted row can be compared with the index directly. The result is a
// separate list, so a loop over it doesn't depend on the tree items staying as they are while
// steps are pushed.
QList<CutSetting*> RowLayers(QTreeWidget* list)
{
    QList<CutSetting*> layers;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        layers.append(CutSettingOfRow(list->topLevelItem(i)));
    return layers;
}

// Sort rank by type: fills and images come first (0), tool layers last (2), and whatever isn't
// named here falls between them (1).
int TypeRank(qint32 type)
{
    switch (type)
    {
    case CutType_Fill:
    case CutType_OffsetFill:
    case CutType_Image:
        return 0;
    case CutType_Tool:
        return 2;
    default:
        return 1;
    }
}

// passes x power / speed; no speed (or a value that is not a number) counts
// as infinite energy, so the order stays total.
double Energy(const CutSetting* s)
{
    // Reads the first sub-layer without a test, so the layer must have one. Further sub-layers
    // don't count towards the energy.
    const CutSubLayer& f = s->SubLayersConst().first();
    const double power = f.enableLaser1 ? double(f.maxPower) : double(f.maxPower2);
    const double speed = double(f.speed);
    // Written as a negated comparison so that a NaN speed is caught along with zero and negative
    // ones; `speed <= 0.0` would let NaN through.
    if (!(speed > 0.0))
        return std::numeric_limits<double>::infinity();
    // For example 2 passes at power 50 and speed 100 give 1.0, and 1 pass at power 80 and speed 20
    // gives 4.0, so the second layer sorts later.
    const double energy = double(f.numPasses) * power / speed;
    // A NaN can still come from the power. It would compare false with everything and break the
    // ordering std::sort relies on.
    return std::isnan(energy) ? std::numeric_limits<double>::infinity() : energy;
}

// One undo group over the steps `make` pushes; named `name`.
template <class F> void InGroup(const QString& name, F make)
{
    // `make` runs before this returns, so the callers' lambdas may capture their locals by
    // reference. It has to return normally, since an exception would skip EndGroup and leave the
    // group open.
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(name);
    make(stack);
    stack->EndGroup();
}

// The search for the one layer of the selection, in selection order: a
// mixed group, a layer other than the one found first, or a shape without
// a layer after the first layer ends it without a result; groups without a
// layer and shapes without one before the first layer are passed over.
// Shapes come in selection order, groups of a part may come after them,
// and parts merge in any order: it comes to the same.
struct CommonLayerSearch
{
    // Never goes back to false: once set, Found gives null whatever is added or merged later.
    bool ended = false;
    CutSetting* first = nullptr;
    // Smallest index at which `first` was seen; the maximum stands for "no layer yet".
    qsizetype firstAt = std::numeric_limits<qsizetype>::max();
    // Largest index of a single shape without a layer, -1 for none. Found compares it with
    // firstAt, which settles the order across blocks that couldn't see each other.
    qsizetype lastBareShapeAt = -1;

    // `at` is the shape's index in the whole selection, not in its block, because Merge and Found
    // compare positions from different blocks. `mixed` wins over `layer`.
    void Add(qsizetype at, CutSetting* layer, bool group, bool mixed = false)
    {
        if (mixed)
            ended = true;
        else if (layer)
            Take(at, layer);
        else if (!group)
        {
            lastBareShapeAt = std::max(lastBareShapeAt, at);
            // Shapes come in order: a layer taken already lies before.
            ended |= first != nullptr;
        }
    }
    // Joins another block's result. Say one block found a layer at 10 and another saw a bare shape
    // at 600: neither has ended by itself, but the merged search holds 600 > 10 and Found gives
    // null. A bare shape at 3 would leave the layer standing.
    void Merge(const CommonLayerSearch& o)
    {
        ended |= o.ended;
        if (o.first)
            Take(o.firstAt, o.first);
        lastBareShapeAt = std::max(lastBareShapeAt, o.lastBareShapeAt);
    }
    CutSetting* Found() const
    {
        // The position test is needed after a merge; within one block, Add has already set `ended`
        // for a bare shape that follows a layer.
        if (ended || (first && lastBareShapeAt > firstAt))
            return nullptr;
        return first;
    }

private:
    // Keeps the first layer met and ends the search on a different one. The same layer again can
    // only lower firstAt, so the order of merging doesn't matter.
    void Take(qsizetype at, CutSetting* layer)
    {
        if (!first)
        {
            first = layer;
            firstAt = at;
        }
        else if (layer != first)
            ended = true;
        else
            firstAt = std::min(firstAt, at);
    }
};

// For a group, one leaf with manual tabs is enough. A single shape needs both the flag and at
// least one collected tab; the flag alone doesn't count.
bool HasManualTabs(Shape* shape)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* leaf : static_cast<GroupShape*>(shape)->CollectLeafShapes())
            if (HasManualTabs(leaf))
                return true;
        return false;
    }
    return shape->TestFlag(Shape::TabsAFlag) && !shape->CollectTabs(true, false).isEmpty();
}
} // namespace

// Strict ordering for std::sort: type rank first, then the layer index between two tool layers,
// otherwise the energy, lowest first. Both layers need at least one sub-layer. Layers that tie
// have no fixed order, as std::sort isn't stable.
bool CompareLayersForSort(const CutSetting* a, const CutSetting* b)
{
    const qint32 ta = a->SubLayersConst().first().type;
    const qint32 tb = b->SubLayersConst().first().type;
    const int ra = TypeRank(ta);
    const int rb = TypeRank(tb);
    if (ra != rb)
        return ra < rb;
    // A tool layer without a layer record sorts as index 0.
    if (ta == CutType_Tool && tb == CutType_Tool)
        return (a->layer ? a->layer->index : 0) < (b->layer ? b->layer->index : 0);
    return Energy(a) < Energy(b);
}

// --- selection ---

void LayerList::on_tvCutSettings_itemSelectionChanged()
{
    // A rebuild changes the selection as rows go and come; reacting then would redraw the panel
    // from a half-built list.
    if (rebuildingCutList)
        return;
    // The index was chosen on the layer selected before, so it returns to the first sub-layer
    // before the panel is redrawn.
    quickSubLayer = 0;
    RedrawQuickCutSettings();
    LaserEvent::Send(LaserEvent_MaterialLibraryReload);
}

void LayerList::on_tvCutSettings_itemClicked(QTreeWidgetItem*, int)
{
    if (ShiftHeld())
        LaserEvent::Send(LaserEvent_SelectLayerShapes);
}

void LayerList::on_tvCutSettings_doubleClicked(const QModelIndex& index)
{
    // index.row() matches the position in RowLayers because both count the top-level rows.
    EditCutSettingsFromList(RowLayers(ui.tvCutSettings), index.row(), window.WindowWidget());
}

// Selects the list row of the one layer shared by the selected shapes. A big selection is searched
// in blocks first, then the rest is walked in order on this thread, and the rows are touched last.
// Without a single common layer the row selection stays as it is.
void LayerList::SelectLayerOfSelection()
{
    const QList<Shape*>& shapes = window.Selection().Shapes();
    CommonLayerSearch search;
    auto add = [&search](qsizetype at, Shape* shape)
    {
        if (shape->GetType() != ShapeType_Group)
        {
            search.Add(at, shape->layer, false);
            return;
        }
        // A big group keeps its answer: no walk over its members.
        bool mixed = false;
        CutSetting* layer = static_cast<GroupShape*>(shape)->CommonLayer(mixed);
        search.Add(at, layer, true, mixed);
    };
    const qsizetype n = shapes.size();
    Shape* const* at = shapes.constData();
    qsizetype from = 0;
    if (SelectionBlockCount(n) > 1)
    {
        // A big selection's blocks side by side, each its own search; a
        // block stops at a group (it may work its members out), and the
        // search goes on from there on this thread.
        const qsizetype blocks = SelectionBlockCount(n);
        // Sized before the blocks start, so each block writes to its own element and no locking is
        // needed.
        std::vector<CommonLayerSearch> searches(static_cast<size_t>(blocks));
        // `from` is the index at which the loop below takes over; a block that returns false has
        // met a group.
        from = RunSelectionBlocks(n,
                                  [&](qsizetype block, qsizetype begin, qsizetype end)
                                  {
                                      CommonLayerSearch& own = searches[size_t(block)];
                                      // A block that has ended can stop early and still return
                                      // true: its `ended` alone decides the merged result.
                                      for (qsizetype i = begin; i < end && !own.ended; ++i)
                                      {
                                          // Looks ahead within the block's own range, so no index
                                          // past `end` is read.
                                          if (i + ShapesAhead < end)
                                              AskForShape(at[i + ShapesAhead], ShapeLinks);
                                          Shape* shape = at[i];
                                          if (shape->GetType() == ShapeType_Group)
                                              return false;
                                          own.Add(i, shape->layer, false);
                                      }
                                      return true;
                                  });
        const qsizetype block = SelectionBlockShapes();
        // Merges the blocks that begin before `from`. With blocks of 512 and from = 1300 these are
        // blocks 0, 1 and 2. A later block must stay out: its shapes are walked again below, and a
        // layer taken from it early would make a bare shape lying before that layer end the
        // search.
        for (qsizetype b = 0; b * block < from; ++b)
            search.Merge(searches[size_t(b)]);
    }
    // A small selection, or the rest from a group, on this thread with its
    // shapes asked for ahead.
    for (qsizetype i = from; i < n && !search.ended; ++i)
    {
        if (i + ShapesAhead < n)
            AskForShape(at[i + ShapesAhead], ShapeLinks);
        add(i, at[i]);
    }
    CutSetting* found = search.Found();
    QTreeWidget* list = ui.tvCutSettings;
    if (!found || list->topLevelItemCount() == 0)
        return;
    // The other rows are deselected on the way and the target is selected afterwards, so it ends
    // as the one selected row. If the layer has no row, nothing remains selected.
    QTreeWidgetItem* target = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (CutSettingOfRow(row) == found)
            target = row;
        else
            row->setSelected(false);
    }
    if (target)
    {
        target->setSelected(true);
        list->setCurrentItem(target);
    }
}

// --- order ---

void LayerList::on_pbDecPriority_clicked()
{
    // Runs from the event loop about 10 ms later, after the click has been handled. The layer is
    // therefore looked up when the timer fires, and the call is dropped if the list object is gone
    // by then.
    QTimer::singleShot(10, this, &LayerList::DecLayerPriority);
}

void LayerList::on_actionMove_Selected_Layer_Up_triggered()
{
    // Up means a smaller priority, because priorities follow the rows from 0 at the top.
    QTimer::singleShot(10, this, &LayerList::DecLayerPriority);
}

void LayerList::on_pbIncPriority_clicked()
{
    QTimer::singleShot(10, this, &LayerList::IncLayerPriority);
}

void LayerList::on_actionMove_Selected_Layer_Down_triggered()
{
    QTimer::singleShot(10, this, &LayerList::IncLayerPriority);
}

void LayerList::DecLayerPriority()
{
    CutSetting* layer = GetSelectedCutSetting();
    // The top layer, at priority 0, stays where it is and no step is pushed.
    if (layer && layer->priority - 1 >= 0)
        GetUndoStack()->Push(new UndoChangeCutPriority(layer, layer->priority - 1));
}

void LayerList::IncLayerPriority()
{
    CutSetting* layer = GetSelectedCutSetting();
    // The row count is the limit: with 4 rows a layer at priority 3 would get 4, so nothing
    // happens.
    if (layer && layer->priority + 1 < ui.tvCutSettings->topLevelItemCount())
        GetUndoStack()->Push(new UndoChangeCutPriority(layer, layer->priority + 1));
}

void LayerList::on_tvCutSettings_itemMoved(int, int to)
{
    QTreeWidgetItem* row = ui.tvCutSettings->topLevelItem(to);
    CutSetting* layer = CutSettingOfRow(row);
    if (!layer)
        return;
    // The drop took the row out and back in, which lost its selection: the
    // dragged layer stays the selected one through the rebuild.
    ui.tvCutSettings->setCurrentItem(row);
    // The row index serves directly as the new priority, since the priorities run 0 .. n-1 in row
    // order.
    GetUndoStack()->Push(new UndoChangeCutPriority(layer, to));
}

void LayerList::on_actionSort_Cuts_Last_triggered()
{
    SortLayersByType();
}

void LayerList::SortLayersByType()
{
    // Gathers the layers in use from both setting lists. The filters differ: the first takes
    // positive use counts, the second any count other than zero.
    QList<CutSetting*> used;
    for (CutSetting* s : CopyCutSettingList(false))
        if (s->refCount > 0)
            used.append(s);
    for (CutSetting* s : CopyCutSettingList(true))
        if (s->refCount != 0)
            used.append(s);
    std::sort(used.begin(), used.end(), CompareLayersForSort);
    QList<CutSetting*> changed;
    QList<int> priorities;
    for (int k = 0; k < used.size(); ++k)
    {
        // Position k in the sorted list is the new priority. If the sorted layers hold 0, 2, 1, 3,
        // just the middle two are recorded, with the new values 1 and 2. `changed` and
        // `priorities` stay parallel.
        if (used.at(k)->priority != k)
        {
            changed.append(used.at(k));
            priorities.append(k);
        }
    }
    // Sorting a list that is already in order leaves no step on the undo stack.
    if (!changed.isEmpty())
        GetUndoStack()->Push(new UndoChangeCutPriority_Bulk(changed, priorities));
}

// --- menus ---

QAction* LayerList::RunLayerMenu(QMenu* menu)
{
    if (layerMenuRunner)
    {
        // exec triggers the chosen action itself, but a runner just returns it, so it's triggered
        // here to give both ways the same effect.
        QAction* chosen = layerMenuRunner(menu);
        if (chosen)
            chosen->trigger();
        return chosen;
    }
    return menu->exec(QCursor::pos());
}

QMenu* LayerList::BuildCutSettingsHeaderMenu()
{
    if (ui.tvCutSettings->topLevelItemCount() == 0)
        return nullptr;
    // The window is the parent, yet the caller still deletes the menu after use; otherwise each
    // right click would leave one behind until the window closes.
    auto* menu = new QMenu(window.WindowWidget());
    // These actions belong to the window's widgets. Adding them to the menu doesn't transfer
    // ownership, so they outlive its deletion.
    menu->addAction(ui.actionEnable_all_cut_layers);
    menu->addAction(ui.actionDisable_all_cut_layers);
    menu->addAction(ui.actionInvert_enabled_cut_layers);
    menu->addSeparator();
    menu->addAction(ui.actionShow_all_cut_layers);
    menu->addAction(ui.actionHide_all_cut_layers);
    menu->addAction(ui.actionInvert_visible_cut_layers);
    menu->addSeparator();
    if (window.NonGalvoDriver())
    {
        menu->addAction(ui.actionEnable_all_air);
        menu->addAction(ui.actionDisable_all_air);
        menu->addAction(ui.actionInvert_all_air);
        menu->addSeparator();
    }
    menu->addAction(ui.actionSort_Cuts_Last);
    return menu;
}

void LayerList::cutSettingsHeader_customContextMenuRequested(const QPoint&)
{
    QMenu* menu = BuildCutSettingsHeaderMenu();
    if (!menu)
        return;
    // The returned action isn't kept: one created by the menu dies with it on the next line.
    RunLayerMenu(menu);
    delete menu;
}

QMenu* LayerList::BuildCutSettingRowMenu(QTreeWidgetItem* row)
{
    CutSetting* layer = CutSettingOfRow(row);
    if (!layer)
        return nullptr;
    // The entries below capture this row number, so the menu has to be run before the rows change.
    const int r = ui.tvCutSettings->indexOfTopLevelItem(row);
    auto* menu = new QMenu(window.WindowWidget());
    // Tool layers get no output entries, in line with the bulk switches, which skip them; hiding
    // applies to them too.
    if (!IsTool(layer))
    {
        QAction* toggle =
            menu->addAction(layer->doOutput ? Tr("Disable this layer") : Tr("Enable this layer"));
        // The new value is read from the layer when the entry is triggered. The captured pointer
        // means the menu must not outlive the layer.
        connect(toggle, &QAction::triggered, this,
                [layer] { GetUndoStack()->Push(new UndoChangeCutSetting(layer, 17, !layer->doOutput, 0)); });
        QAction* only = menu->addAction(Tr("Disable all layers but this one"));
        // The clicked row is the exception, so it's switched on even if it was off, while the
        // other rows go off.
        connect(only, &QAction::triggered, this, [this, r] { SetAllLayersOutput(false, r); });
        menu->addSeparator();
    }
    QAction* hide = menu->addAction(layer->hide ? Tr("Show this layer") : Tr("Hide this layer"));
    connect(hide, &QAction::triggered, this,
            [layer] { GetUndoStack()->Push(new UndoChangeCutSetting(layer, 18, !layer->hide, 0)); });
    QAction* hideOthers = menu->addAction(Tr("Hide all layers but this one"));
    connect(hideOthers, &QAction::triggered, this, [this, r] { SetAllLayersHidden(true, r); });
    menu->addSeparator();
    menu->addAction(ui.actionSelect_layer_vectors);
    menu->addAction(ui.actionFlash_layer_shapes);
    return menu;
}

void LayerList::on_tvCutSettings_customContextMenuRequested(const QPoint& pos)
{
    QTreeWidgetItem* row = ui.tvCutSettings->itemAt(pos);
    if (!row || !CutSettingOfRow(row))
        return;
    if (ShiftHeld())
    {
        on_actionFlash_layer_shapes_triggered();
        return;
    }
    QMenu* menu = BuildCutSettingRowMenu(row);
    RunLayerMenu(menu);
    delete menu;
}

// --- bulk switches ---

void LayerList::SetAllLayersOutput(bool output, int exceptRow)
{
    // `exceptRow` is a row index that gets the opposite value; -1 matches no row. Parameter 17
    // goes with doOutput, 18 with hide and 19 with runBlower wherever steps are pushed here, so
    // keep each number with its field.
    const QList<CutSetting*> rows = RowLayers(ui.tvCutSettings);
    InGroup(output ? QStringLiteral("Enable all cut layers") : QStringLiteral("Disable all cut layers"),
            [&](UndoStack* stack)
            {
                for (int i = 0; i < rows.size(); ++i)
                {
                    CutSetting* layer = rows.at(i);
                    if (!layer || IsTool(layer))
                        continue;
                    // With output = false and exceptRow = 2, row 2 is to be on and the others off.
                    // A layer that already has its wanted value gets no step.
                    const bool wanted = i == exceptRow ? !output : output;
                    if (layer->doOutput != wanted)
                        stack->Push(new UndoChangeCutSetting(layer, 17, wanted, 0));
                }
            });
}

void LayerList::SetAllLayersHidden(bool hidden, int exceptRow)
{
    // Works like SetAllLayersOutput, except that tool layers take part. With hidden = true and
    // exceptRow = 1, row 1 is shown and the others are hidden.
    const QList<CutSetting*> rows = RowLayers(ui.tvCutSettings);
    InGroup(hidden ? QStringLiteral("Hide all cut layers") : QStringLiteral("Show all cut layers"),
            [&](UndoStack* stack)
            {
                for (int i = 0; i < rows.size(); ++i)
                {
                    CutSetting* layer = rows.at(i);
                    if (!layer)
                        continue;
                    const bool wanted = i == exceptRow ? !hidden : hidden;
                    if (layer->hide != wanted)
                        stack->Push(new UndoChangeCutSetting(layer, 18, wanted, 0));
                }
            });
}

void LayerList::on_actionEnable_all_cut_layers_triggered()
{
    SetAllLayersOutput(true, -1);
}

void LayerList::on_actionDisable_all_cut_layers_triggered()
{
    SetAllLayersOutput(false, -1);
}

void LayerList::on_actionShow_all_cut_layers_triggered()
{
    SetAllLayersHidden(false, -1);
}

void LayerList::on_actionHide_all_cut_layers_triggered()
{
    SetAllLayersHidden(true, -1);
}

void LayerList::on_actionInvert_enabled_cut_layers_triggered()
{
    const QList<CutSetting*> rows = RowLayers(ui.tvCutSettings);
    InGroup(QStringLiteral("Invert enabled cut layers"),
            [&](UndoStack* stack)
            {
                // No comparison is needed here, as an inversion changes each layer it reaches.
                for (CutSetting* layer : rows)
                    if (layer && !IsTool(layer))
                        stack->Push(new UndoChangeCutSetting(layer, 17, !layer->doOutput, 0));
            });
}

void LayerList::on_actionInvert_visible_cut_layers_triggered()
{
    const QList<CutSetting*> rows = RowLayers(ui.tvCutSettings);
    InGroup(QStringLiteral("Invert visible cut layers"),
            [&](UndoStack* stack)
            {
                for (CutSetting* layer : rows)
                    if (layer)
                        stack->Push(new UndoChangeCutSetting(layer, 18, !layer->hide, 0));
            });
}

namespace
{
// 0 on, 1 off, 2 inverted.
void SetAllAir(QTreeWidget* list, int mode, const QString& name)
{
    const QList<CutSetting*> rows = RowLayers(list);
    InGroup(name,
            [&](UndoStack* stack)
            {
                for (CutSetting* layer : rows)
                {
                    if (!layer || IsTool(layer))
                        continue;
                    const bool air = layer->SubLayersConst().first().runBlower;
                    // Mode 0 pushes where air is off and mode 1 where it's on, so layers that
                    // already match are left alone. Mode 2 pushes for each layer that passed the
                    // test above.
                    if (mode == 2 || air != (mode == 0))
                        stack->Push(new UndoChangeCutSetting(layer, 19, mode == 2 ? !air : mode == 0, 0));
                }
            });
}
} // namespace

void LayerList::on_actionEnable_all_air_triggered()
{
    SetAllAir(ui.tvCutSettings, 0, QStringLiteral("Enable all air assist"));
}

void LayerList::on_actionDisable_all_air_triggered()
{
    SetAllAir(ui.tvCutSettings, 1, QStringLiteral("Disable all air assist"));
}

void LayerList::on_actionInvert_all_air_triggered()
{
    SetAllAir(ui.tvCutSettings, 2, QStringLiteral("Invert all air assist"));
}

// --- delete, copy, paste, flash ---

void LayerList::on_pbDeleteLayer_clicked()
{
    CutSetting* layer = GetSelectedCutSetting();
    Project* project = GetCurrentProject();
    if (!layer || !project)
        return;
    // Holding Shift short-circuits the condition, so the question isn't shown. Without Shift, a
    // refusal leaves the project untouched.
    if (!ShiftHeld() &&
        !ShowWarningMessage(
            Tr("Delete Layer"),
            Tr("Are you sure you want to delete this layer and all its objects?\n(Hold Shift when "
               "clicking the delete button to bypass this)"),
            true, false, window.WindowWidget()))
        return;
    DeleteLayerShapes(*project, layer->layer);
    // Sent after the deletion, so listeners look at a selection that no longer includes the
    // deleted shapes.
    LaserEvent::Send(LaserEvent_SelectionChanged);
}

void LayerList::on_pbCopyCut_clicked()
{
    CutSetting* layer = GetSelectedCutSetting();
    if (!layer || IsTool(layer))
        return;
    // Copies the whole setting into the image slot or the other one. Nothing in the document
    // changes, so there's no undo step.
    GetSettingsClipboard(IsImage(layer)) = *layer;
}

void LayerList::on_pbPasteCut_clicked()
{
    CutSetting* layer = GetSelectedCutSetting();
    if (!layer || IsTool(layer))
        return;
    // The slot is chosen by the target layer's type, so an image layer receives what was copied
    // from an image layer and other layers what came from the rest.
    GetUndoStack()->Push(new UndoReplaceCutSetting(layer, GetSettingsClipboard(IsImage(layer)), true));
}

void LayerList::on_actionFlash_layer_shapes_triggered()
{
    ui.ewEdit->SetFlashLayer(GetSelectedCutSetting(), 10);
    // update() queues a repaint, so the flash shows once control is back in the event loop. With
    // no row selected, a null layer is passed on.
    ui.ewEdit->update();
}

// --- the palette ---

void LayerList::SetCheckedToolAction(int layerIndex)
{
    if (layerIndex != GetCurrentLayerIndex())
        SetCurrentLayerIndex(layerIndex);
    // Exactly one action checked, whatever Qt's own toggling left: the step
    // that calls this has already made the index current.
    for (int k = 0; k < paletteActions.size(); ++k)
        paletteActions.at(k)->setChecked(k == layerIndex);
}

// Puts the check mark back on the current layer after a refused change. The flag makes
// AssignSelectionToLayer return at once if the check changes lead back into it. Unchecking comes
// first, so the current action ends up checked even when it is the requested one.
void LayerList::RevertPalette(int requested)
{
    paletteReverting = true;
    if (requested >= 0 && requested < paletteActions.size())
        paletteActions.at(requested)->setChecked(false);
    const int current = GetCurrentLayerIndex();
    if (current >= 0 && current < paletteActions.size())
        paletteActions.at(current)->setChecked(true);
    paletteReverting = false;
}

// Moves the unlocked selected shapes to palette layer `i` by one of three ways: to a tool layer,
// to a layer with manual tabs, or to one with automatic tabs. Questions come before any push, so a
// refusal has just the palette, and on the last way the unused backups, to undo.
void LayerList::AssignSelectionToLayer(int i)
{
    if (paletteReverting || !LayerTablesReady())
        return;
    const LayerRecord* record = GetLayerColor(i);
    CutSetting* target = GetCutSetting(i, false);
    const bool toTool = record && record->kind == LayerRecord::Kind_Tool;
    // A missing target setting counts as automatic tabs, so the shapes' tabs are backed up in that
    // case too.
    const bool toManualTabs = !toTool && target && target->manualTabs;
    // The tabs that the automatic ones of the new layer would replace are
    // backed up first.
    QList<UndoNode*> backups;
    // Layers the manually tabbed shapes are on now. A set, because many shapes may share one layer
    // and each layer is to be saved and reset once.
    QSet<CutSetting*> sources;
    auto backUp = [&](Shape* leaf)
    {
        if (leaf->CollectTabs(true, false).isEmpty())
            return;
        // Built here but not pushed yet; until then this function owns the step and must delete it
        // if the user refuses.
        backups.append(new UndoChangeTabs(leaf, UndoChangeTabs::BackupTabState, Point2(), false));
        if (HasManualTabs(leaf) && leaf->layer)
            sources.insert(leaf->layer);
    };
    // One walk over a big selection, its shapes asked for ahead.
    const QList<Shape*> selected = window.Selection().Shapes();
    QList<Shape*> shapes;
    shapes.reserve(selected.size());
    VisitShapesAhead(selected, ShapeLinks,
                     [&](Shape* shape)
                     {
                         // Locked shapes stay on their layer. If none are left, a step is still
                         // pushed with an empty list, from the current index to `i`.
                         if (shape->IsLocked())
                             return;
                         shapes.append(shape);
                         if (toTool || toManualTabs)
                             return;
                         if (shape->GetType() != ShapeType_Group)
                         {
                             backUp(shape);
                             return;
                         }
                         for (Shape* leaf : static_cast<GroupShape*>(shape)->CollectLeafShapes())
                             backUp(leaf);
                     });
    UndoStack* stack = GetUndoStack();
    // Read before the push, because the step itself makes the new index current and needs the old
    // one as its starting point.
    const int current = GetCurrentLayerIndex();

    if (toTool)
    {
        for (Shape* shape : shapes)
        {
            // One selected bitmap turns the whole change down without a message. Nothing has been
            // pushed, so restoring the palette is enough.
            if (shape->GetType() == ShapeType_Bitmap)
            {
                RevertPalette(i);
                return;
            }
            if (HasManualTabs(shape) &&
                !ShowWarningMessage(
                    Tr("Switch to Tool layer"),
                    Tr("You have manually placed tabs on the selected shapes and switching to a "
                       "Tool layer will cause those tabs to be lost. Are you sure?"),
                    true, false, window.WindowWidget()))
            {
                RevertPalette(i);
                return;
            }
        }
        stack->Push(new UndoChangeCutIndex(current, i, shapes, true));
    }
    else if (toManualTabs)
    {
        stack->Push(new UndoChangeCutIndex(current, i, shapes, false));
    }
    else
    {
        // Asked once for the whole selection, and just when manual tabs are at stake; other tabs
        // are backed up without a question.
        if (!sources.isEmpty())
        {
            for (CutSetting* s : std::as_const(sources))
                s->SaveTabs(false);
            const bool yes = ShowWarningMessage(
                Tr("Switch to Automatic Tabs"),
                Tr("You already have manually placed tabs in the selected shapes and the new cut layer uses "
                   "automatic tabs. You will lose the manually placed tabs. Are you sure?"),
                true, false, window.WindowWidget());
            // Runs for either answer, so each SaveTabs above has its ResetSavedTabs before the
            // function can leave.
            for (CutSetting* s : std::as_const(sources))
                s->ResetSavedTabs();
            if (!yes)
            {
                // The backups never reached the undo stack, so nothing else would free them.
                qDeleteAll(backups);
                RevertPalette(i);
                return;
            }
        }
        if (!backups.isEmpty())
        {
            stack->BeginGroup();
            // Created ahead of its push because the group takes its name, so the undo entry reads
            // the same as for a change without backups.
            auto* step = new UndoChangeCutIndex(current, i, shapes, false);
            stack->SetGroupName(step->GetName());
            // The backups go in before the switch, so they hold the tabs as they were. Undo runs
            // backwards: the shapes return to their old layer first, then the tabs are restored.
            for (UndoNode* backup : std::as_const(backups))
                stack->Push(backup);
            stack->Push(step);
            stack->EndGroup();
        }
        else
        {
            stack->Push(new UndoChangeCutIndex(current, i, shapes, false));
        }
    }
    // Reached on each way that pushed a step: the list's row selection follows the shapes to their
    // new layer. The refusals above return earlier and leave the rows alone.
    SelectLayerOfSelection();
}
