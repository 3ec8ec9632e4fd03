// The one road every job of the window takes before it is built: which
// shapes go out, the cylinder-correction limits, the job bounds and the
// state the road holds while it runs.

#include "app/jobroad/JobRoad.h"
#include "app/jobroad/JobRoadWindow.h"

#include "app/jobroad/JobRoadShapes.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/geometry/CylinderMapping.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCheckBox>
#include <QSet>

#include <algorithm>

namespace
{

// Restores the road's process-wide state however the road ends.
class OutputRoadGuard
{
public:
    // Loads the CSV and sets the flag before the refresh, so that the refreshed texts carry their
    // output values. Auto-save is stopped first and stays off for as long as they do.
    explicit OutputRoadGuard(JobRoadWindow& window) : m_window(window)
    {
        m_window.StopAutoSaveTimer();
        GetVariableTextSettings().LoadCsv(false);
        EvaluateVariableText = true;
        if (Project* project = GetCurrentProject())
            project->RefreshVariableText();
    }
    // Undoes the constructor in a safe order for saving: the texts leave their output state before
    // auto-save is started again.
    ~OutputRoadGuard()
    {
        EvaluateVariableText = false;
        if (Project* project = GetCurrentProject())
            project->RefreshVariableText();
        m_window.StartAutoSaveTimer();
    }
    // A copy would run the destructor twice and end output evaluation while the road is still in
    // use.
    OutputRoadGuard(const OutputRoadGuard&) = delete;
    OutputRoadGuard& operator=(const OutputRoadGuard&) = delete;

private:
    JobRoadWindow& m_window;
};
} // namespace

// Asks everything that can stop the job first, then enters the guarded part that measures and runs
// it. Codes 0 and 2 from the cylinder check both go on: 0 needs no decision, 2 is the user's
// consent.
void JobRoad::OutputJob(JobAction action, CutBuilder* builder)
{
    CommitFocusedEditor();
    if (!GetCurrentProtocol())
    {
        ShowWarningMessage(tr("No device selected"),
                           tr("In order to perform this operation, you need to set up and select a device."),
                           false, false, Parent());
        return;
    }
    QList<Shape*> shapes;
    if (!CollectOutputShapes(shapes))
        return;
    Rect2 valid;
    const int cylinder = CheckCylinderCorrection(shapes, valid, true, false);
    if (cylinder == 3)
        return;
    if (cylinder == 4)
    {
        ShowValidCorrectionArea(valid);
        return;
    }

    // Created after the last early return, so a cancelled job never stops the auto-save timer. It
    // lives until the function ends and thus covers the measuring as well as RunJobAction.
    const OutputRoadGuard road(m_window);
    const AppPrefs* prefs = GetAppPrefs();
    bool skipOutside = false;
    // Outside shapes are discarded in start mode 2 alone, and not when a connected device runs its
    // rotary, where the flat work area is no fitting limit.
    if (GetStartFromMode() == 2 && prefs && prefs->DiscardOutOfBoundsShapes)
    {
        skipOutside = true;
        Protocol* driver = GetCurrentProtocol();
        bool rotary = false;
        if (driver->IsConnected() && driver->IsRotaryEnabled(rotary) && rotary)
            skipOutside = false;
    }
    Rect2 jobBounds;
    // The return value is not used: if no shape has bounds, the job runs with the rectangle as it
    // was initialised.
    ComputeJobBounds(jobBounds, true, skipOutside, nullptr);
    RunJobAction(shapes, jobBounds, action, GetStartFromMode(), builder, nullptr);
}

// Appends the top-level shapes that go out and reports whether there are any; a list that already
// holds something on entry counts as success. If it stays empty, the user has been told why before
// false is returned.
bool JobRoad::CollectOutputShapes(QList<Shape*>& out)
{
    Project* project = GetCurrentProject();
    const bool selectedOnly = ui.cbCutSelected->isChecked();
    if (project && !selectedOnly)
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        {
            // The branch for selected output leaves this flag set on the arrays it used. It is
            // cleared here so that a later full job is not limited to the sources once selected.
            if (shape->GetType() == ShapeType_VirtualArray)
                static_cast<ArrayShape*>(shape)->selectedSourcesOnly = false;
            if (shape->IsOutput())
                out.append(shape);
        }
    }
    else if (project)
    {
        QList<ArrayShape*> arrays;
        for (Shape* shape : m_window.Selection().Shapes())
        {
            if (!shape->IsOutput())
                continue;
            out.append(shape);
            // Three selected sources of one array give four entries: the three shapes and the
            // array once. A source that does not go out does not bring its array along.
            if (shape->ownerArray && !arrays.contains(shape->ownerArray))
                arrays.append(shape->ownerArray);
        }
        for (ArrayShape* array : std::as_const(arrays))
        {
            array->selectedSourcesOnly = true;
            out.append(array);
        }
    }
    if (!out.isEmpty())
        return true;
    if (selectedOnly && m_window.Selection().Shapes().isEmpty())
    {
        const bool ok =
            ShowWarningAction(tr("Nothing Selected"),
                              tr("You have 'Cut Selected Graphics' enabled, but have not selected anything."),
                              tr("Turn off Cut Selected"), true, Parent());
        if (!ok)
            ui.cbCutSelected->setChecked(false);
        return false;
    }
    ShowWarningMessage(tr("No Layers set to Output"), tr("You have no layers in your project set to output."),
                       false, false, Parent());
    return false;
}

// Returns 0 if there is nothing to object to, 1 if limits were worked out without asking, and
// otherwise the user's choice: 2 continue, 3 cancel, 4 show the valid area. validArea is written
// for every code but 0. With force, a design that fits is treated like one that does not, so the
// limits can be had at any time.
int JobRoad::CheckCylinderCorrection(QList<Shape*> shapes, Rect2& validArea, bool ask, bool force)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsCylinderCorrection())
        return 0;
    bool enabled = false;
    qint32 axis = 0;
    float diameter = 50.0f;
    float focus = 100.0f;
    bool convex = true;
    driver->LoadCylinderCorrection(enabled, axis, diameter, focus, convex);
    if (!enabled)
        return 0;
    // For galvo heads the longer side of the device counts as the field: 110 by 100 gives 110. It
    // stays 0 for other drivers or without a device.
    float field = 0.0f;
    if (driver->IsGalvo())
    {
        if (const DeviceRecord* device = GetCurrentDevice())
            field = std::max(device->width, device->height);
    }
    CylinderMapping mapping(driver->IsGalvo(), axis, diameter, convex, focus, field);
    float low = 0.0f;
    float high = 0.0f;
    const bool fits = CylinderCorrection::CheckFits(mapping, shapes, low, high);
    if (fits && !force)
        return 0;
    // A design that fits gets here just through force; the limits then come from the mapping
    // itself and replace what CheckFits put into low and high.
    if (fits)
    {
        low = mapping.rangeLow;
        high = mapping.rangeHigh;
    }
    const Point2 work = GetAppGlobals().workspace.workAreaSize;
    const float w = float(int(work.x));
    const float h = float(int(work.y));
    // The limits apply along the corrected axis and the other side spans the whole work area. With
    // low 30, high 90 and an area of 200 by 100, axis 0 gives x 30, width 60, height 100; any
    // other axis gives y 30, width 200, height 60.
    validArea = axis == 0 ? Rect2(low, 0.0f, high - low, h) : Rect2(0.0f, low, w, high - low);
    if (!ask)
        return 1;
    const Units& units = GetAppGlobals().units;
    auto length = [&](float mm)
    { return QString::number(double(mm * units.lengthFactor), 'g', 6) + units.lengthAbbrev; };
    const QString text = tr("With the given cylinder correction parameters (%1 %2, mirror dist %3, %4)\nand "
                            "the current design size "
                            "and placement, it is impossible to output the entire design.\nWould you like to "
                            "continue anyway?\n\nYou "
                            "may also click Show Valid Boundary to be shown the valid boundaries")
                             .arg(QString(QChar(0x2300)), length(diameter), length(focus),
                                  axis == 0 ? tr("X axis") : tr("Y axis"));
    // Answers 0 and 1 are Yes and No. Anything else ends in 4, so an unexpected answer shows the
    // area and does not start the job.
    const int answer = ShowCriticalChoice(tr("Impossible Cylinder Correction"), text, tr("&Yes"), tr("&No"),
                                          tr("&Show Valid Boundary"), 2, Parent());
    if (answer == 0)
        return 2;
    if (answer == 1)
        return 3;
    return 4;
}

// Draws the rectangle into the document and selects it. Both steps sit in one group, so a single
// undo takes them back together.
UndoGroup* JobRoad::ShowValidCorrectionArea(const Rect2& area)
{
    UndoStack* stack = GetUndoStack();
    auto* group = new UndoGroup(tr("Show Valid Correction Area"));
    auto* create = new UndoCreateRect(area.Center(), Point2(area.width, area.height), 30, 0.0f);
    group->AddNewestChild(create);
    Project* project = GetCurrentProject();
    // LastShape() is read after the create step has been built, and the selection step is added
    // after it; keep that order. Without a project the selection step gets null.
    auto* select = new UndoChangeSelection(project ? project->LastShape() : nullptr);
    group->AddNewestChild(select);
    stack->Push(group);
    return group;
}

// Returns whether any shape had bounds; if none did, bounds is left untouched. wholeDesign also
// counts shapes that do not go out, which keeps the origin steady when layers are switched off.
bool JobRoad::ComputeJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside, bool* anyOutside)
{
    if (anyOutside)
        *anyOutside = false;
    bool found = false;
    bool started = false;
    Rect2 box;
    const XForm through(outputTransform);
    auto add = [&](Shape* shape)
    {
        Rect2 own;
        if (!ShapeBoundsThrough(shape, through, own))
            return;
        if (!started)
            box = own;
        else
            box.Unite(own);
        started = true;
        found = true;
    };
    const bool selectedOnly = ui.cbCutSelected->isChecked();
    const bool selectionOrigin = ui.cbSelectionOrigin->isChecked();
    auto selectionBounds = [&]
    {
        QList<ArrayShape*> arrays;
        for (Shape* shape : m_window.Selection().Shapes())
        {
            add(shape);
            if (shape->ownerArray && !arrays.contains(shape->ownerArray))
                arrays.append(shape->ownerArray);
        }
        for (ArrayShape* array : std::as_const(arrays))
        {
            // The flag is on just while the array is measured, so that measuring does not change
            // what a later step sees.
            array->selectedSourcesOnly = true;
            add(array);
            array->selectedSourcesOnly = false;
        }
    };
    Project* project = GetCurrentProject();
    // Cut Selected narrows the box to the selection in two cases: when the output is measured, or
    // when the selection is also to supply the origin. This route ignores skipOutside and leaves
    // anyOutside false.
    if (selectedOnly && (selectionOrigin || !wholeDesign))
    {
        selectionBounds();
    }
    else if (project)
    {
        const Point2 work = GetAppGlobals().workspace.workAreaSize;
        const Rect2 area(0.0f, 0.0f, work.x, work.y);
        QList<Shape*> all;
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            WalkDepthFirst(shape, all);
        for (Shape* shape : std::as_const(all))
        {
            if (!wholeDesign && !CountsAsOutput(shape))
                continue;
            if (skipOutside)
            {
                Rect2 own;
                // A shape without bounds is not reported as outside; it falls through to add,
                // which ignores it.
                if (ShapeBoundsThrough(shape, through, own) && !area.Contains(own))
                {
                    if (anyOutside)
                        *anyOutside = true;
                    continue;
                }
            }
            add(shape);
        }
    }
    if (found)
    {
        // Accumulated into what the caller passed only when it held a box.
        if (bounds.width > 0.0f || bounds.height > 0.0f)
            bounds.Unite(box);
        else
            bounds = box;
    }
    return found;
}

bool JobRoad::GetJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside)
{
    return ComputeJobBounds(bounds, wholeDesign, skipOutside, nullptr);
}

void JobRoad::BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action,
                                    CutBuilder* builder, QWidget* previewParent)
{
    RunJobAction(shapes, bounds, action, GetStartFromMode(), builder, previewParent);
}

// Returns the earlier state so that a caller can switch the option for one job and put it back
// afterwards.
bool JobRoad::SetCutSelectedGraphics(bool on)
{
    const bool previous = ui.cbCutSelected->isChecked();
    ui.cbCutSelected->setChecked(on);
    return previous;
}

bool JobRoad::SetCutOptimizationEnabled(bool on)
{
    AppPrefs* prefs = GetAppPrefs();
    // Without preferences nothing is stored, and the answer is the same as for an option that was
    // off.
    if (!prefs)
        return false;
    const bool previous = prefs->Optimize_OptimizeCuts;
    prefs->Optimize_OptimizeCuts = on;
    return previous;
}
