/*
 * Moves shapes between layers, reorders and replaces layer settings, and edits tabs, the material
 * height and mesh points. The step constructors record the old state and then apply the change at
 * once, so a step is already done when its caller gets it. Shapes and settings are changed in
 * place through pointers the steps do not own. Tab edits may also need changes to the shape's
 * layer; these are made by nested setting steps, which the tab step owns and takes back in reverse
 * order. Events go out after the changes.
 */
#include "CoreGui/undo/UndoLayerSteps.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/LayerTables.h"

namespace
{
// A function-local static is built on first use, so the handler can be set at any time during
// start-up. An empty function means that no handler is installed, and callers test for that.
std::function<void(int)>& CheckedLayerHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

bool OnToolLayer(const Shape* shape)
{
    return shape->layer && shape->layer->IsTool();
}

// Moves the priorities from `lowest` to `highest`, both included, by one place. Image and vector
// settings are shifted together because they share one order.
void ShiftLayerPriorities(int lowest, int highest, bool upwards)
{
    const int delta = upwards ? 1 : -1;
    for (bool forImage : {false, true})
    {
        // The list is a copy but its entries point to the live settings, so the writes below take
        // effect.
        for (CutSetting* setting : CopyCutSettingList(forImage))
        {
            if (setting && setting->priority >= lowest && setting->priority <= highest)
                setting->priority += delta;
        }
    }
}
} // namespace

void SetCheckedLayerHandler(std::function<void(int)> handler)
{
    CheckedLayerHandler() = std::move(handler);
}

// ---------------------------------------------------------------------------

UndoChangeCutIndex::UndoChangeCutIndex(int oldCurrentLayer, int newLayer, const QList<Shape*>& shapes,
                                       bool skipBitmaps)
    : m_oldCurrentLayer(oldCurrentLayer), m_newLayer(newLayer), m_skipBitmaps(skipBitmaps), m_shapes(shapes)
{
    Apply(true);
}

UndoChangeCutIndex::~UndoChangeCutIndex() = default;

// Runs the step in either direction. Saved layer indices are matched to shapes by visiting order
// alone, so undo has to visit and skip the same shapes as redo did.
void UndoChangeCutIndex::Apply(bool redo)
{
    const int current = redo ? m_newLayer : m_oldCurrentLayer;
    SetCurrentLayerIndex(current);
    if (CheckedLayerHandler())
        CheckedLayerHandler()(current);

    // Cleared for each pass, since ApplyToShape only ever sets it.
    m_toolLayerChanged = false;
    // Runs on through the whole selection, nested group children included; it is not restarted per
    // shape.
    int counter = 0;
    if (redo)
        m_savedIndices.reserve(m_shapes.size());
    // A big selection's shapes are asked for ahead.
    VisitShapesAhead(m_shapes, ShapeLinks,
                     [&](Shape* shape)
                     {
                         // Skips this shape only and takes no slot in the saved indices.
                         if (!shape || shape->IsLocked() || shape->GetType() == ShapeType_VirtualArray)
                             return;
                         // The references are taken off while the shape still has its old layer
                         // and added once it has the new one. Changing the layer outside this pair
                         // would leave the counts on the wrong layers.
                         shape->UpdateLayerRefs(-1);
                         ApplyToShape(shape, redo, counter);
                         shape->UpdateLayerRefs(+1);
                     });

    LaserEvent::Send(LaserEvent_CurrentLayerChanged);
    // Needed only when some shape went from a tool layer to an ordinary one or back.
    if (m_toolLayerChanged)
        LaserEvent::Send(LaserEvent_SelectionChanged);
    if (!m_shapes.isEmpty())
    {
        LaserEvent::Send(LaserEvent_ShapesChanged);
        LaserEvent::Send(LaserEvent_LayersChanged);
    }
}

void UndoChangeCutIndex::ApplyToShape(Shape* shape, bool redo, int& counter)
{
    // Read before the layer changes, for the comparison at the end.
    const bool wasTool = OnToolLayer(shape);
    shape->MarkTabsDirty();

    // A group gets no layer and no slot of its own here; its children do. For a group of two paths
    // followed by a bitmap, the paths use slots 0 and 1 and the bitmap slot 2.
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            ApplyToShape(child, redo, counter);
    }
    else
    {
        // Grows the list on the first redo; later passes find the slot present and reuse it.
        while (m_savedIndices.size() <= counter)
            m_savedIndices.append(0);
        int target;
        if (redo)
        {
            const LayerRecord* record = shape->GetCutSettingRecord();
            // A shape without a layer record is saved as index 0, so undo puts it on layer 0.
            m_savedIndices[counter] = record ? record->index : 0;
            target = m_newLayer;
        }
        else
        {
            target = m_savedIndices.at(counter);
        }
        const bool isBitmap = shape->GetType() == ShapeType_Bitmap;
        // A skipped bitmap keeps its layer but has still used its slot, which keeps the shapes
        // after it in step with their saved indices.
        if (!(m_skipBitmaps && isBitmap))
        {
            // The second argument asks for the image setting or the vector setting of the same
            // index, so a bitmap and a path sent to one layer get different setting objects.
            shape->layer = GetCutSetting(target, isBitmap);
            // The path behind the shape holds a layer pointer of its own, which has to follow.
            if (PathShape* path = shape->GetPath())
                path->layer = shape->layer;
        }
        ++counter;
    }

    if (OnToolLayer(shape) != wasTool)
        m_toolLayerChanged = true;
    shape->MarkTabsDirty();
}

// ---------------------------------------------------------------------------

UndoChangeCutPriority::UndoChangeCutPriority(CutSetting* setting, int newPriority)
    : m_setting(setting), m_newPriority(newPriority)
{
    if (m_setting)
        m_oldPriority = m_setting->priority;
    Redo();
}

UndoChangeCutPriority::~UndoChangeCutPriority() = default;

// Closes the gap the layer leaves and opens one at its new place. With A0 B1 C2 D3, moving B from
// 1 to 3 lowers priorities 1 to 3, giving B0 C1 D2, and then sets B to 3: A0 C1 D2 B3. Moving from
// 3 to 1 raises the same range and then sets B to 1, which restores the start.
void UndoChangeCutPriority::Move(int from, int to)
{
    if (!m_setting)
        return;
    // The moved layer lies in the shifted range and is then put in place.
    if (to > from)
        ShiftLayerPriorities(from, to, false);
    else if (to < from)
        ShiftLayerPriorities(to, from, true);
    m_setting->priority = to;
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_LayersChanged);
}

// ---------------------------------------------------------------------------

UndoChangeCutPriority_Bulk::UndoChangeCutPriority_Bulk(const QList<CutSetting*>& settings,
                                                       const QList<int>& newPriorities)
    : m_settings(settings), m_newPriorities(newPriorities)
{
    // Both lists are cut to the shorter length, so 5 settings with 3 priorities change only the
    // first 3. Apply relies on the equal lengths when it indexes them together.
    const qsizetype n = qMin(m_settings.size(), m_newPriorities.size());
    m_settings.resize(n);
    m_newPriorities.resize(n);
    // A null setting gets a placeholder, which keeps the old priorities aligned with the settings;
    // Apply skips that entry.
    for (CutSetting* setting : m_settings)
        m_oldPriorities.append(setting ? setting->priority : 0);
    Redo();
}

UndoChangeCutPriority_Bulk::~UndoChangeCutPriority_Bulk() = default;

void UndoChangeCutPriority_Bulk::Apply(const QList<int>& priorities)
{
    for (qsizetype i = 0; i < m_settings.size(); ++i)
    {
        if (m_settings.at(i))
            m_settings.at(i)->priority = priorities.at(i);
    }
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_LayersChanged);
}

// ---------------------------------------------------------------------------

UndoReplaceCutSetting::UndoReplaceCutSetting(CutSetting* target, const CutSetting& replacement,
                                             bool settingsOnly)
    : m_target(target), m_other(replacement), m_settingsOnly(settingsOnly)
{
    Swap();
}

UndoReplaceCutSetting::~UndoReplaceCutSetting() = default;

// Exchanges the target's contents with the stored copy. A second call brings back the first state,
// so no separate old value is kept. The target object itself stays, and pointers to it remain
// valid.
void UndoReplaceCutSetting::Swap()
{
    if (!m_target)
        return;
    if (m_settingsOnly)
    {
        // In this mode only what CopyFrom carries changes hands; anything it leaves out stays with
        // the target.
        CutSetting temp;
        temp.CopyFrom(*m_target);
        m_target->CopyFrom(m_other);
        m_other.CopyFrom(temp);
    }
    else
    {
        CutSetting temp(*m_target);
        *m_target = m_other;
        m_other = temp;
    }
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, m_target);
}

// ---------------------------------------------------------------------------

UndoChangeTabs::UndoChangeTabs(Shape* shape, int kind, const Point2& point, bool switchLayerToManual,
                               const QList<Point2>& generated)
    : m_shape(shape), m_generated(generated), m_wasManual(shape ? shape->ActiveTabsManual() : true),
      m_point(point), m_kind(kind), m_switchLayerToManual(switchLayerToManual)
{
    // The tab list is copied before Redo below edits it.
    if (m_shape)
        m_savedTabs = m_shape->ActiveTabs();
    Redo();
}

UndoChangeTabs::~UndoChangeTabs()
{
    DiscardSideSteps();
}

QString UndoChangeTabs::GetName() const
{
    switch (m_kind)
    {
    case AddTab:
        return QStringLiteral("Add tab");
    case RemoveTab:
        return QStringLiteral("Remove tab");
    case RemoveAllTabs:
        return QStringLiteral("Remove all tabs");
    case SetAutomatic:
        return QStringLiteral("Set tabs to automatic");
    case SetManual:
        return QStringLiteral("Set tabs to manual");
    case BackupTabState:
        return QStringLiteral("Backup tab state");
    case GeneratedTabs:
        return QStringLiteral("Tab Wizard generated tabs");
    default:
        return QString();
    }
}

// Deletes the nested steps without undoing them, so the layer settings keep their present values.
void UndoChangeTabs::DiscardSideSteps()
{
    qDeleteAll(m_sideSteps);
    m_sideSteps.clear();
}

// Switches the shape's layer to manual tabs when the step asks for it and the layer is not manual
// yet. The caller has checked m_shape.
void UndoChangeTabs::MakeLayerTabsManual()
{
    if (!m_switchLayerToManual || !m_shape->layer || m_shape->layer->manualTabs)
        return;
    CutSetting copy(*m_shape->layer);
    copy.manualTabs = true;
    // Constructing the nested step already changes the layer; it is kept so that Undo can reverse
    // that.
    m_sideSteps.append(new UndoReplaceCutSetting(m_shape->layer, copy, false));
}

void UndoChangeTabs::SyncLayerTabsEnabled(bool enabled)
{
    // Nothing to do when the layer already agrees, so no nested step is recorded and Undo leaves
    // the layer alone.
    if (!m_shape->layer || m_shape->layer->AnySubLayerHasTabs() == enabled)
        return;
    CutSetting copy(*m_shape->layer);
    copy.SetTabsEnabled(enabled);
    copy.UpdateTabsEnabled();
    m_sideSteps.append(new UndoReplaceCutSetting(m_shape->layer, copy, false));
}

void UndoChangeTabs::Redo()
{
    if (!m_shape)
        return;
    // Nested steps of an earlier run are replaced by new ones, made from the layer as it is now.
    DiscardSideSteps();
    switch (m_kind)
    {
    case AddTab:
        m_shape->AppendTab(m_point, true);
        // The order matters for Undo: the next call copies the layer after this one has changed
        // it, so its old state already includes manual tabs.
        MakeLayerTabsManual();
        SyncLayerTabsEnabled(true);
        break;
    case RemoveTab:
        m_shape->RemoveTab(m_point, true);
        MakeLayerTabsManual();
        SyncLayerTabsEnabled(true);
        break;
    case RemoveAllTabs:
        m_shape->ClearTabs();
        MakeLayerTabsManual();
        SyncLayerTabsEnabled(false);
        break;
    case SetAutomatic:
        // A mode change concerns the shape alone, so no nested layer step is made.
        m_shape->SetTabMode(true);
        break;
    case SetManual:
        m_shape->SetTabMode(false);
        break;
    case GeneratedTabs:
        m_shape->SetTabs(m_generated, true);
        MakeLayerTabsManual();
        SyncLayerTabsEnabled(true);
        break;
    // BackupTabState arrives here: redo edits no tabs, but Undo still puts back the tabs saved at
    // construction.
    default:
        break;
    }
    m_shape->MarkTabsDirty();
    LaserEvent::Send(LaserEvent_TabsChanged);
}

void UndoChangeTabs::Undo()
{
    if (!m_shape)
        return;
    // Newest first, because each nested step restores the whole setting as it was just before that
    // step. In the other order the layer would end with manual tabs still on.
    for (auto it = m_sideSteps.crbegin(); it != m_sideSteps.crend(); ++it)
        (*it)->Undo();
    // A shape that had manual tabs gets its saved list back; for an automatic one only the mode is
    // restored.
    if (m_wasManual)
        m_shape->SetTabs(m_savedTabs, true);
    else
        m_shape->SetTabMode(true);
    m_shape->MarkTabsDirty();
    LaserEvent::Send(LaserEvent_TabsChanged);
}

// ---------------------------------------------------------------------------

UndoChangeTabType::UndoChangeTabType(const QList<Shape*>& shapes, bool newAutomatic)
    : m_newAutomatic(newAutomatic)
{
    for (Shape* shape : shapes)
    {
        // Null shapes are left out here, so Redo and Undo can use the entries unchecked. The shape
        // and old mode lists grow together and share their indices.
        if (!shape)
            continue;
        const bool automatic = !shape->ActiveTabsManual();
        m_shapes.append(shape);
        m_oldAutomatic.append(automatic);
        // Only manual tabs are saved, as returning a shape to automatic needs nothing but the
        // mode.
        if (!automatic)
            m_savedTabs.insert(shape, shape->ActiveTabs());
    }
    Redo();
}

UndoChangeTabType::~UndoChangeTabType() = default;

void UndoChangeTabType::Redo()
{
    bool any = false;
    for (qsizetype i = 0; i < m_shapes.size(); ++i)
    {
        // The test uses the recorded mode, not the present one, so redo and undo touch the same
        // shapes. Shapes that already had the wanted mode keep their tabs as they are.
        if (m_oldAutomatic.at(i) == m_newAutomatic)
            continue;
        m_shapes.at(i)->SetTabMode(m_newAutomatic);
        m_shapes.at(i)->MarkTabsDirty();
        any = true;
    }
    if (any)
        LaserEvent::Send(LaserEvent_TabsChanged);
}

void UndoChangeTabType::Undo()
{
    bool any = false;
    for (qsizetype i = 0; i < m_shapes.size(); ++i)
    {
        const bool oldAutomatic = m_oldAutomatic.at(i);
        if (oldAutomatic == m_newAutomatic)
            continue;
        Shape* shape = m_shapes.at(i);
        // The mode is set first and the saved tabs are written over whatever it leaves.
        shape->SetTabMode(oldAutomatic);
        if (!oldAutomatic)
        {
            auto it = m_savedTabs.constFind(shape);
            if (it != m_savedTabs.constEnd())
                shape->SetTabs(it.value(), true);
        }
        shape->MarkTabsDirty();
        any = true;
    }
    if (any)
        LaserEvent::Send(LaserEvent_TabsChanged);
}

// ---------------------------------------------------------------------------

UndoEditMaterialHeight::UndoEditMaterialHeight(float newHeight, float oldHeight)
    : m_oldHeight(oldHeight), m_newHeight(newHeight)
{
    Redo();
}

UndoEditMaterialHeight::~UndoEditMaterialHeight() = default;

void UndoEditMaterialHeight::Apply(float height)
{
    // Without a current project no height is stored, but the event is still sent.
    if (Project* project = GetCurrentProject())
        project->materialHeight = height;
    LaserEvent::Send(LaserEvent_MaterialHeightChanged);
}

// ---------------------------------------------------------------------------

MeshPointsTool::~MeshPointsTool() = default;

void ApplyMeshPoints(MeshPointsTool* tool, const Point2* points, size_t count)
{
    if (tool)
    {
        // The list copies the range, so the caller's array is not needed afterwards; a count of 0
        // gives the tool an empty list. The points are set before the preview is rebuilt from
        // them.
        tool->SetMeshPoints(QList<Point2>(points, points + count));
        tool->RebuildMeshPreview();
    }
    LaserEvent::Send(LaserEvent_Repaint);
}
