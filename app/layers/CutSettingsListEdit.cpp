/*
 * Lets the user edit the layers of the cut list in a dialog and records the result as one undoable
 * change. EditCutSettingsFromList gathers the editable layers and their shapes, runs the galvo or
 * the gantry dialog, and takes the edited copies before destroying it. Only an accepted result
 * goes on to ApplyCutSettingEdits, which pairs copies with layers by index, compares them and
 * pushes undo steps inside a single group. A runner installed through SetCutSettingDialogRunner
 * takes the place of the dialog's own exec().
 */
#include "app/layers/CutSettingsListEdit.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingParam.h"
#include "CoreGui/undo/UndoCutSetting.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/cutsettings/CutSettingEdit.h"
#include "dialogs/cutsettings/CutSettingEditGalvo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QSet>

#include <memory>

namespace
{
// The local static is built on first use, so a runner can be installed at any point of start-up.
// It begins empty, which makes EditCutSettingsFromList fall back to exec().
CutSettingDialogRunner& Runner()
{
    static CutSettingDialogRunner runner;
    return runner;
}

QString Text(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Only the first sub-layer decides, and there must be one: first() may not be called on an empty
// list.
bool IsToolLayer(const CutSetting* setting)
{
    return setting->SubLayersConst().first().type == CutType_Tool;
}

QList<Shape*> ShapesOf(const CutSetting* setting)
{
    Project* project = GetCurrentProject();
    if (!project || !setting->layer)
        return {};
    return project->CollectShapesOnLayer(setting->layer);
}

// The sub-layers after the first, which no single-parameter step reaches.
bool LaterSubLayersEqual(const CutSetting& a, const CutSetting& b)
{
    const QList<CutSubLayer>& left = a.SubLayersConst();
    const QList<CutSubLayer>& right = b.SubLayersConst();
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 1; i < left.size(); ++i)
        if (!left.at(i).DiffParams(right.at(i)).isEmpty())
            return false;
    return true;
}

// Records one changed parameter of sub-layer 0. The group selects the C++ type in which the value
// is read and handed to the undo step. An id without a group gets only a debug line; the closing
// comparison in ApplyCutSettingEdits still catches a difference left that way.
void PushParameterStep(CutSetting* layer, const CutSetting& edited, int id)
{
    UndoStack* stack = GetUndoStack();
    switch (CutSettingParamGroup(id))
    {
    case CutParamGroup::String:
    {
        QString value;
        GetCutSettingParam(edited, id, 0, value);
        stack->Push(new UndoChangeCutSetting(layer, id, value, 0));
        return;
    }
    case CutParamGroup::Int:
    {
        qint32 value = 0;
        GetCutSettingParam(edited, id, 0, value);
        stack->Push(new UndoChangeCutSetting(layer, id, value, 0));
        return;
    }
    case CutParamGroup::Float:
    {
        float value = 0.0f;
        GetCutSettingParam(edited, id, 0, value);
        stack->Push(new UndoChangeCutSetting(layer, id, value, 0));
        return;
    }
    case CutParamGroup::Bool:
    {
        bool value = false;
        GetCutSettingParam(edited, id, 0, value);
        stack->Push(new UndoChangeCutSetting(layer, id, value, 0));
        return;
    }
    case CutParamGroup::None:
        break;
    }
    qDebug() << "CutSetting undo gen - shouldn't get here : prop:" << id;
}
} // namespace

void SetCutSettingDialogRunner(CutSettingDialogRunner runner)
{
    Runner() = std::move(runner);
}

void EditCutSettingsFromList(const QList<CutSetting*>& rowLayers, int row, QWidget* parent)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        ShowWarningMessage(Text("No device selected"),
                           Text("You cannot change layer settings without a device selected"), false, false,
                           parent);
        return;
    }
    CutSetting* clicked = row >= 0 && row < rowLayers.size() ? rowLayers.at(row) : nullptr;
    if (!clicked || IsToolLayer(clicked))
        return;

    // The position counts within this filtered list, not within the rows: with rows null, A, tool,
    // B and row 3 clicked, the list is A, B and the position is 1.
    QList<CutSetting*> listed;
    QList<Shape*> shapes;
    QSet<Shape*> seen;
    int position = 0;
    for (CutSetting* layer : rowLayers)
    {
        if (!layer || IsToolLayer(layer))
            continue;
        if (layer == clicked)
            position = int(listed.size());
        listed.append(layer);
        // A layer and its image twin share their shapes.
        for (Shape* shape : ShapesOf(layer))
            if (!seen.contains(shape))
            {
                seen.insert(shape);
                shapes.append(shape);
            }
    }

    const AppPrefs* prefs = GetAppPrefs();
    const bool preview = !(prefs && prefs->SimpleMode);
    if (preview)
        for (Shape* shape : shapes)
            shape->SetAlternateTabs(true, true);

    // Both pointers refer to the same object: owner controls its lifetime as a QDialog, dialog
    // reaches its editing interface. The latter dangles once owner is reset, so the working copies
    // are taken before that.
    std::unique_ptr<QDialog> owner;
    CutSettingEditApi* dialog = nullptr;
    if (driver->IsGalvo())
    {
        auto* galvo = new CutSettingEditGalvo(parent);
        owner.reset(galvo);
        dialog = galvo;
    }
    else
    {
        auto* gantry = new CutSettingEdit(parent);
        owner.reset(gantry);
        dialog = gantry;
    }
    dialog->SetCutSettings(listed, position, driver);
    const int result = Runner() ? Runner()(*dialog) : owner->exec();

    QList<CutSetting> edited = dialog->WorkingCopies();
    // A clear-all request lives on the layer while the dialog runs; it
    // travels on the copy and leaves the layer, accepted or not.
    for (int i = 0; i < listed.size() && i < edited.size(); ++i)
    {
        if (listed.at(i)->clearTabsRequest)
            edited[i].clearTabsRequest = true;
        listed.at(i)->clearTabsRequest = false;
    }
    // This clean-up is needed after a cancelled dialog too, so it comes before the result is
    // tested.
    for (CutSetting* layer : listed)
        layer->ResetSavedTabs();
    for (Shape* shape : shapes)
        shape->SetAlternateTabs(false, false);
    owner.reset();

    if (result != QDialog::Accepted || listed.isEmpty())
        return;
    ApplyCutSettingEdits(listed, edited);
}

void ApplyCutSettingEdits(const QList<CutSetting*>& layers, const QList<CutSetting>& edited)
{
    const qsizetype count = std::min(layers.size(), edited.size());
    QList<QList<int>> differences;
    bool any = false;
    // All layers are compared before the undo group is opened, so accepting an unchanged dialog
    // leaves no empty group behind.
    for (qsizetype i = 0; i < count; ++i)
    {
        differences.append(edited.at(i).DiffParams(*layers.at(i)));
        any = any || !differences.last().isEmpty();
    }
    if (!any)
        return;

    using P = CutSettingParam;
    UndoStack* stack = GetUndoStack();
    // Steps pushed from here to EndGroup belong together; a return added in between would leave
    // the group open.
    stack->BeginGroup();
    stack->SetGroupName(Text("Change cut settings"));
    for (qsizetype i = 0; i < count; ++i)
    {
        const QList<int>& ids = differences.at(i);
        if (ids.isEmpty())
            continue;
        CutSetting* layer = layers.at(i);
        // A separate copy is needed because UpdateTabsEnabled is called on it, and because it is
        // the target that the last comparison below checks the layer against.
        CutSetting wanted(edited.at(i));
        const QList<Shape*> shapes = ShapesOf(layer);
        for (Shape* shape : shapes)
            shape->MarkTabsDirty();

        // Single steps act on sub-layer 0 and carry no image block: they
        // stand for the change only when nothing else differs.
        const bool whole = ids.contains(P::TabsEnabled) || ids.contains(P::ManualTabs) ||
                           ids.contains(P::TabParams) || ids.contains(P::OtherChanged) || ids.size() > 6 ||
                           !LaterSubLayersEqual(wanted, *layer);
        // The count alone can decide this: seven changed parameters give one replacement step,
        // while six simple ones give six single steps.
        if (whole)
        {
            wanted.UpdateTabsEnabled();
            stack->Push(new UndoReplaceCutSetting(layer, wanted, false));
        }
        else
        {
            for (int id : ids)
                PushParameterStep(layer, wanted, id);
        }

        // Clearing takes precedence over a changed tab type, and that over changed tab parameters,
        // so at most one branch runs. Tab parameters push no step here because they already forced
        // the whole replacement above; the shapes are only marked dirty again after it.
        if (ids.contains(P::ClearTabs))
        {
            for (Shape* shape : shapes)
                stack->Push(new UndoChangeTabs(shape, UndoChangeTabs::RemoveAllTabs, Point2(), false));
        }
        else if (ids.contains(P::ManualTabs))
        {
            stack->Push(new UndoChangeTabType(shapes, !wanted.manualTabs));
        }
        else if (ids.contains(P::TabParams))
        {
            for (Shape* shape : shapes)
                shape->MarkTabsDirty();
        }

        // The tab steps may have changed the layer on their own (clearing
        // tabs switches them off); a last step brings it to the edited
        // copy, so that redo ends where the edit did.
        if (!wanted.DiffParams(*layer).isEmpty())
            stack->Push(new UndoReplaceCutSetting(layer, wanted, false));
        *layer = wanted;

        // A different number of sub-layers is announced as a change of the layer list; other edits
        // send an event for this layer alone.
        if (ids.contains(P::SubLayerCount))
            LaserEvent::Send(LaserEvent_LayersChanged);
        else
            LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, layer);
    }
    stack->EndGroup();
}
