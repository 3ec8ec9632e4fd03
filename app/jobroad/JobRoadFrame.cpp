// Framing: the rectangle frame of the job bounds, the rubber-band frame of
// the output's hull, and on galvo markers the live framing dialog; the
// device's test-fire settings the frames use.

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
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/geometry/HullCollector.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "dialogs/jobrun/framing/FrameAdvanced.h"
#include "dialogs/jobrun/framing/FrameContinuous.h"
#include "dialogs/kit/KeyModifiers.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace
{
// Variable texts show their output values while a frame collects.
void SetOutputEvaluation(bool on)
{
    // The flag changes before the refresh so that the texts are rebuilt under the new state. It is
    // a plain switch, not a counter: the first call with false ends output evaluation however many
    // calls with true came before, so pairs must not be nested.
    EvaluateVariableText = on;
    if (Project* project = GetCurrentProject())
        project->RefreshVariableText();
}

bool DiscardOutside(JobRoad& road)
{
    // Mode 2 is the start mode in which the frames keep their origin at (0, 0). Outside it the
    // preference has no effect on frames, because the job is then placed relative to an origin
    // taken from its own bounds.
    const AppPrefs* prefs = GetAppPrefs();
    return road.GetStartFromMode() == 2 && prefs && prefs->DiscardOutOfBoundsShapes;
}
} // namespace

// Measures twice: one box to derive the job origin from and one to trace. BeginFrame returning
// true leaves output evaluation on, so it is switched off right after the measuring and before the
// first return or message box.
void JobRoad::on_pbFrame_clicked()
{
    CommitFocusedEditor();
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !BeginFrame(driver, true))
        return;
    const bool skipOutside = DiscardOutside(*this);
    Rect2 originRect;
    Rect2 frameRect;
    bool outside = false;
    // The first pass takes the whole design, the second just what goes out. With Cut Selected on
    // and the selection origin off, a design spanning 0 to 100 with a selected shape at 20 to 30
    // gets its origin from 0 to 100, while the head traces 20 to 30.
    const bool foundOrigin = ComputeJobBounds(originRect, true, skipOutside, &outside);
    bool foundFrame = false;
    if (foundOrigin)
        foundFrame = ComputeJobBounds(frameRect, false, skipOutside, &outside);
    SetOutputEvaluation(false);

    if (foundOrigin && foundFrame)
    {
        FrameWithOptions(originRect, frameRect, 0.0f, false);
        return;
    }
    // An empty project ends here without a message; the warnings below are for projects that have
    // shapes but yield nothing to frame.
    const Project* project = GetCurrentProject();
    if (!foundOrigin && (!project || !project->FirstShape()))
        return;
    // The flag was filled in by the last ComputeJobBounds call made, as each call clears it on
    // entry. It separates shapes dropped by the work area test from shapes that were never
    // candidates.
    const bool selectedOnly = ui.cbCutSelected->isChecked();
    if (selectedOnly && outside)
        ShowWarningMessage(
            tr("Nothing Selected within bounds"),
            tr("You have 'Cut Selected Graphics' enabled, but nothing in your\nselection is within the "
               "working area of the machine."),
            false, false, Parent());
    else if (selectedOnly)
        ShowWarningMessage(tr("Nothing Selected"),
                           tr("You have 'Cut Selected Graphics' enabled, but have not selected anything."),
                           false, false, Parent());
    else if (outside)
        ShowWarningMessage(
            tr("No Layers set to Output within bounds"),
            tr("None of the shapes in the enabled layers\nare within the working area of the machine."),
            false, false, Parent());
    else
        ShowWarningMessage(tr("No Layers set to Output"),
                           tr("You have no layers in your project set to output."), false, false, Parent());
}

// Returns true when the caller should go on to collect and trace a frame; output evaluation is
// then on and the caller has to switch it off. False means stop, either because the device cannot
// frame now or because the galvo dialog has already done the whole job. In both cases evaluation
// is not left on.
bool JobRoad::BeginFrame(Protocol* driver, bool criticalWhenMissing)
{
    // A busy driver is refused without a message, before the presence test, so pressing the button
    // during a job does nothing.
    if (driver->IsBusy())
        return false;
    // Either sign of life is enough: a driver that is not ready but whose device is present
    // passes.
    if (!driver->IsReady() && !driver->IsDevicePresent())
    {
        const QString title = tr("No device found");
        const QString text = tr("The laser does not appear to be connected to your computer");
        if (criticalWhenMissing)
            ShowCriticalMessage(title, text, false, false, Parent());
        else
            ShowWarningMessage(title, text, false, false, Parent());
        return false;
    }
    // Loaded before evaluation is switched on, so the refresh in SetOutputEvaluation comes after
    // the load. The galvo dialog needs it too, hence its place above the branch.
    GetVariableTextSettings().LoadCsv(false);
    // The galvo path switches output evaluation on and off by itself in ShowGalvoFrameDialog,
    // which is why this branch leaves before the call below.
    if (driver->IsGalvo())
    {
        OpenGalvoFrame();
        return false;
    }
    SetOutputEvaluation(true);
    // RotaryOutputApplied() hands out a reference to the window's flag. Setting it here makes
    // later frames skip the sync until something clears the flag again.
    if (!m_window.RotaryOutputApplied())
    {
        m_window.SyncRotaryOutput(true);
        m_window.RotaryOutputApplied() = true;
    }
    return true;
}

void JobRoad::on_actionFrame_Laser_triggered()
{
    // The action follows its button. isVisible() is also false when a parent widget is hidden, so
    // the action does nothing while the panel holding the button is not shown.
    if (ui.pbFrame->isVisible() && ui.pbFrame->isEnabled())
        on_pbFrame_clicked();
}

// The two rectangles have different jobs: originRect settles where the job origin lies and goes
// into the options, frameRect is the path that is traced. Passing the same box for both loses the
// offset of a partial selection inside the design.
void JobRoad::FrameWithOptions(const Rect2& originRect, const Rect2& frameRect, float power, bool restoreFire)
{
    AppPrefs* prefs = GetAppPrefs();
    // In start mode 2, or without preferences, the origin stays at (0, 0) and the frame runs in
    // plain work area coordinates.
    Point2 origin(0.0f, 0.0f);
    if (GetStartFromMode() != 2 && prefs)
        origin = prefs->GetJobOriginPoint(originRect);
    JobOptions options;
    FillJobOptions(options, origin, 0.0f, originRect);
    const float x = frameRect.x;
    const float y = frameRect.y;
    const float w = frameRect.width;
    const float h = frameRect.height;
    // The corners go around the box without repeating the first one. For x 10, y 20, width 30,
    // height 40 they are (10,20), (40,20), (40,60), (10,60); FramePath reverses them, so the
    // driver gets (10,60) first and (10,20) last.
    FramePath({Point2(x, y), Point2(x + w, y), Point2(x + w, y + h), Point2(x, y + h)}, options, power,
              restoreFire);
}

// The common end of both the rectangle and the rubber-band frame. Power 0 means that the device's
// test-fire settings decide; any other value is used as given. The points are taken by value
// because they are reversed here.
void JobRoad::FramePath(QList<Point2> points, const JobOptions& options, float power, bool restoreFire)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    std::reverse(points.begin(), points.end());
    float speed = GetAppGlobals().toolModel.GetSettings().GetJogSpeed();
    // Written as a negated comparison so that a NaN speed also falls back to 50, as zero and
    // negative speeds do.
    if (!(speed > 0.0f))
        speed = 50.0f;
    const DeviceRecord* device = GetCurrentDevice();
    bool fireEnabled = false;
    float firePower = 0.0f;
    if (device)
    {
        device->GetSettingBool(QLatin1StringView("LaserFire_Enable"), fireEnabled);
        device->GetSettingFloat(QLatin1StringView("LaserFire_Power"), firePower);
    }
    bool firing = false;
    // A frame runs dark unless test fire is enabled for the device. Example: with LaserFire_Power
    // at 2 and a caller's power of 0, the path is traced at 2 if the window's laser-frame switch
    // is on or Shift is held, otherwise at 0. A caller's own power skips this block and leaves
    // firing false.
    if (fireEnabled && power == 0.0f)
    {
        if (m_window.FrameWithLaser() || (HeldKeyModifiers() & Qt::ShiftModifier))
            power = firePower;
        // Read before the frame starts, since the value describes the laser at the moment of the
        // click and is needed again after the move.
        firing = GetAppGlobals().toolModel.GetState().IsFiring();
    }
    bool continuous = false;
    if (device)
        device->GetSettingBool(QLatin1StringView("ContinuousFrame"), continuous);
    // Both sides must agree: the driver has to be capable of it and the device record has to ask
    // for it. Otherwise the path is sent once.
    if (driver->SupportsContinuousFrame() && continuous)
    {
        FrameContinuous dialog(Parent());
        dialog.driver = driver;
        dialog.outline = points;
        // The dialog gets a pointer to the caller's options, not a copy. That holds because the
        // dialog is a local that is gone before FramePath returns.
        dialog.options = &options;
        dialog.speed = speed;
        dialog.power = power;
        dialog.fire = firing;
        m_window.RunModalDialog(&dialog);
    }
    else
    {
        driver->Frame(points, options, speed, power, firing, restoreFire);
    }
    // A laser that was firing before the frame is switched back on at the test-fire power, not at
    // the frame's power. The tool state is updated along with the command so that it matches what
    // was sent.
    if (restoreFire && firing)
    {
        driver->SendGCode(driver->FireOn(firePower), false);
        ToolState& state = GetAppGlobals().toolModel.GetState();
        state.SetFiring(true, Parent());
        state.SetFirePower(firePower, Parent());
    }
}

// Traces the convex hull of the output instead of its box. Once BeginFrame has succeeded, every
// route runs down to the one SetOutputEvaluation(false) below; an early return added in between
// would leave the variable texts in output state.
void JobRoad::on_pbOFrame_clicked()
{
    CommitFocusedEditor();
    Project* project = GetCurrentProject();
    Protocol* driver = GetCurrentProtocol();
    // BeginFrame stands last on purpose: it switches output evaluation on, so the cheaper tests
    // must have passed before it runs. An empty project therefore returns without a device
    // message.
    if (!project || !project->FirstShape() || !driver || !BeginFrame(driver, false))
        return;
    // Drivers that cannot take G-code get four times the curve tolerance for a selected hull: an
    // OutputTolerance() of 0.1 becomes 0.4. The branch for the whole output uses a fixed 0.5
    // instead.
    const float factor = driver->CanSendGCode() ? 1.0f : 4.0f;
    const bool skipOutside = DiscardOutside(*this);
    AppPrefs* prefs = GetAppPrefs();

    HullCollector collector;
    // The collector works through the same output transform as ComputeJobBounds, so that hull
    // points and job origin share one coordinate system.
    collector.transform = XForm(outputTransform);
    JobOptions options;
    bool hull = false;
    Rect2 bounds;
    if (ComputeJobBounds(bounds, true, skipOutside, nullptr))
    {
        Point2 origin(0.0f, 0.0f);
        if (GetStartFromMode() != 2 && prefs)
            origin = prefs->GetJobOriginPoint(bounds);
        FillJobOptions(options, origin, 0.0f, bounds);
        if (ui.cbCutSelected->isChecked())
        {
            // An empty selection can get this far because, with the selection origin off, the
            // bounds above come from the whole design and not from the selection.
            if (m_window.Selection().Shapes().isEmpty())
            {
                ShowWarningMessage(
                    tr("Nothing Selected"),
                    tr("You have 'Cut Selected Graphics' enabled, but have not selected anything."), false,
                    false, Parent());
            }
            else
            {
                const float tolerance = factor * OutputTolerance();
                // Each owning array is listed once, even if several of its source shapes are
                // selected, and is added after the shapes themselves so that the hull can cover
                // its output too.
                QList<ArrayShape*> arrays;
                for (Shape* shape : m_window.Selection().Shapes())
                {
                    collector.AddShape(shape, tolerance);
                    if (shape->ownerArray && !arrays.contains(shape->ownerArray))
                        arrays.append(shape->ownerArray);
                }
                for (ArrayShape* array : std::as_const(arrays))
                {
                    array->selectedSourcesOnly = true;
                    collector.AddShape(array, tolerance);
                }
                hull = true;
            }
        }
        else
        {
            const Point2 work = GetAppGlobals().workspace.workAreaSize;
            const Rect2 area(0.0f, 0.0f, work.x, work.y);
            const XForm through(outputTransform);
            bool taken = false;
            // Takes one shape into the hull if it goes out. When outside shapes are discarded, a
            // shape has to lie wholly inside the work area; one that crosses the edge, or has no
            // bounds, is left out.
            auto consider = [&](Shape* shape)
            {
                if (!CountsAsOutput(shape))
                    return;
                if (skipOutside)
                {
                    Rect2 own;
                    if (!ShapeBoundsThrough(shape, through, own) || !area.Contains(own))
                        return;
                }
                collector.AddShape(shape, 0.5f);
                taken = true;
            };
            QList<Shape*> all;
            for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
                WalkDepthFirst(shape, all);
            for (Shape* shape : std::as_const(all))
            {
                // An array is represented by copies built for this purpose. They belong to this
                // loop and are deleted as soon as each has been considered.
                if (shape->GetType() == ShapeType_VirtualArray)
                {
                    const QList<Shape*> copies = static_cast<ArrayShape*>(shape)->BuildCopies();
                    for (Shape* copy : copies)
                        consider(copy);
                    qDeleteAll(copies);
                    continue;
                }
                consider(shape);
            }
            // The collector alone does not tell whether a shape passed the tests, so the flag set
            // in consider picks between hull and warning.
            if (taken)
                hull = true;
            else
                ShowWarningMessage(tr("No Layers set to Output"),
                                   skipOutside
                                       ? tr("You have no layers in your project set to output\nor all shapes "
                                            "are crossing or outside the workspace boundary.")
                                       : tr("You have no layers in your project set to output."),
                                   false, false, Parent());
        }
        if (hull)
            ComputeConvexHull(collector);
    }
    SetOutputEvaluation(false);
    if (!hull || collector.hull.isEmpty())
        return;
    QList<Point2> points = collector.hull;
    // The path is passed on open, like the rectangle's four corners. A hull A, B, C, A becomes A,
    // B, C; the size test keeps a hull of a single point from being emptied.
    if (points.size() > 1 && points.first() == points.last())
        points.removeLast();
    FramePath(points, options, 0.0f, false);
}

void JobRoad::on_actionRubber_Band_Frame_Laser_triggered()
{
    if (ui.pbOFrame->isVisible() && ui.pbOFrame->isEnabled())
        on_pbOFrame_clicked();
}

void JobRoad::OpenGalvoFrame()
{
    CommitFocusedEditor();
    bool result = false;
    // The result is not needed here: when the user asks for a start, ShowGalvoFrameDialog
    // schedules it itself.
    ShowGalvoFrameDialog(true, true, true, true, result);
}

// Adds the framable leaves of one top-level shape. All the containers and the outside flag
// accumulate over calls, so the caller can run this in a loop and clears nothing in between.
void JobRoad::CollectGalvoFrameShapes(Shape* shape, const Rect2& area, QList<Shape*>& shapes,
                                      QHash<Shape*, Shape*>& copyMap, QList<Shape*>& copies, bool& outside)
{
    QList<Shape*> standIns;
    bool fromArray = false;
    if (shape->GetType() == ShapeType_VirtualArray)
    {
        // The leaves put into shapes point into these copies, so they must outlive every use of
        // that list. They are handed to the caller through copies, and the caller deletes them.
        standIns = static_cast<ArrayShape*>(shape)->BuildCopies();
        copies.append(standIns);
        fromArray = true;
    }
    else
    {
        standIns.append(shape);
    }
    const XForm through(outputTransform);
    for (Shape* standIn : std::as_const(standIns))
    {
        QList<Shape*> leaves;
        WalkDepthFirst(standIn, leaves);
        for (Shape* leaf : std::as_const(leaves))
        {
            // Skipped without raising outside, so that the caller can tell disabled output from
            // shapes that lie beyond the work area.
            if (!CountsAsOutput(leaf))
                continue;
            Rect2 own;
            if (!ShapeBoundsThrough(leaf, through, own) || !area.Contains(own))
            {
                outside = true;
                continue;
            }
            shapes.append(leaf);
            if (fromArray)
                copyMap.insert(leaf, shape);
        }
    }
}

// Collects what fits the work area, runs the live framing dialog on it and schedules the job start
// if the user asked for one. Output evaluation goes on after the first check and has to be
// switched off on both ways out. The result is written just when the dialog has run.
void JobRoad::ShowGalvoFrameDialog(bool a, bool b, bool c, bool d, bool& result)
{
    Protocol* driver = GetCurrentProtocol();
    Project* project = GetCurrentProject();
    if (!driver || !project)
        return;
    SetOutputEvaluation(true);
    const Point2 work = GetAppGlobals().workspace.workAreaSize;
    Rect2 area(0.0f, 0.0f, work.x, work.y);
    bool rotary = false;
    GalvoRotarySettings rotarySettings;
    // With the rotary in use, the work area no longer limits the rotary axis. For axis 0 the area
    // reaches from -1e10 to 1e10 in x and keeps its height, so a shape wider than the bed still
    // passes Contains; axis 1 does the same in y.
    if (driver->IsRotaryEnabled(rotary) && rotary && driver->LoadGalvoRotarySettings(rotarySettings))
    {
        if (rotarySettings.axis == 0)
        {
            area.x = -1e10f;
            area.width = 2e10f;
        }
        else if (rotarySettings.axis == 1)
        {
            area.y = -1e10f;
            area.height = 2e10f;
        }
    }
    bool outside = false;
    QList<Shape*> shapes;
    QHash<Shape*, Shape*> copyMap;
    QList<Shape*> copies;
    if (!ui.cbCutSelected->isChecked())
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            CollectGalvoFrameShapes(shape, area, shapes, copyMap, copies, outside);
    }
    else
    {
        for (Shape* shape : m_window.Selection().Shapes())
            CollectGalvoFrameShapes(shape, area, shapes, copyMap, copies, outside);
    }
    // Copies may exist even if no leaf was accepted, for instance when an array lies outside the
    // area, so they are freed on this path as well.
    if (shapes.isEmpty())
    {
        qDeleteAll(copies);
        SetOutputEvaluation(false);
        if (ui.cbCutSelected->isChecked() && m_window.Selection().Shapes().isEmpty())
        {
            const bool ok = ShowWarningAction(
                tr("Nothing Selected"),
                tr("You have 'Cut Selected Graphics' enabled, but have not selected anything."),
                tr("Turn off Cut Selected"), true, Parent());
            if (!ok)
                ui.cbCutSelected->setChecked(false);
        }
        else if (outside)
        {
            ShowWarningMessage(tr("No shapes in bounds"),
                               tr("You have no shapes within the work area of your machine set to output."),
                               false, false, Parent());
        }
        else
        {
            ShowWarningMessage(tr("No Layers set to Output"),
                               tr("You have no layers in your project set to output."), false, false,
                               Parent());
        }
        return;
    }

    bool startRequested = false;
    {
        // The inner block ends the dialog's life before the copies are deleted, because the dialog
        // works on shapes that may belong to them.
        FrameAdvanced dialog(Parent());
        dialog.driver = driver;
        dialog.SetJob(shapes);
        dialog.SetOptions(a, b, b, c, d);
        dialog.StartFraming();
        // The earlier setting is kept and put back afterwards instead of assuming it was off.
        const bool was = SetIgnoreExternalTriggers(true);
        const int code = m_window.RunModalDialog(&dialog);
        SetIgnoreExternalTriggers(was);
        (void)code;
        // The caller learns whether the user chose to start, not how the
        // dialog was closed.
        startRequested = dialog.startRequested;
        result = startRequested;
    }
    qDeleteAll(copies);
    SetOutputEvaluation(false);
    // Started from the event loop, so this function and the click handler that called it can
    // unwind before the job start runs.
    if (startRequested)
        QTimer::singleShot(1, this, &JobRoad::on_pbStart_clicked);
}

// Brings the window's laser-frame flag and the move panel in line with the device. The defaults
// come first, so a missing driver or device, or a driver without fire support, hides the fire
// controls and sets the power to 0.
void JobRoad::ApplyFireSettings(DeviceRecord* device)
{
    m_window.FrameWithLaser() = false;
    bool fireOn = false;
    float firePower = 0.0f;
    Protocol* driver = GetCurrentProtocol();
    if (driver && device && driver->SupportsFire())
    {
        device->GetSettingBool(QLatin1StringView("LaserFire_Enable"), fireOn);
        device->GetSettingFloat(QLatin1StringView("LaserFire_Power"), firePower);
        device->GetSettingBool(QLatin1StringView("LaserFrame_Enable"), m_window.FrameWithLaser());
    }
    if (!m_window.MoveDock())
        return;
    MoveLaserWidget* panel = m_window.MoveDock()->GetWidget();
    if (!panel)
        return;
    // The controls are looked up by object name, and a name that is not found is skipped. Renaming
    // one of them in the panel would silently leave it out of this switch.
    for (const char* name : {"pbFire", "lblPower", "sbFirePower"})
    {
        if (auto* widget = panel->findChild<QWidget*>(QLatin1String(name)))
            widget->setVisible(fireOn);
    }
    panel->setFirePower(firePower);
    if (auto* jog = panel->findChild<QCheckBox*>(QStringLiteral("cbJogContinuous")))
    {
        // For GRBL drivers the capability is not enough: the device must also have
        // EnableGrblJCommand on, and without a device the box stays hidden. Other drivers show it
        // on capability alone.
        bool shown = driver && driver->SupportsContinuousJog();
        if (shown && driver->IsGrblFlavor())
        {
            bool jCommand = false;
            if (device)
                device->GetSettingBool(QLatin1StringView("EnableGrblJCommand"), jCommand);
            shown = jCommand;
        }
        jog->setVisible(shown);
        if (device)
            jog->setChecked(device->jogContinuous);
    }
}

// -- material test and galvo correction --
void JobRoad::RunFrameDialogFor(QWidget* owner, QList<Shape*> shapes, bool& startRequested, Point2& offset)
{
    // Both results are set before the first return, so the caller reads defined values even when
    // no dialog was shown.
    startRequested = false;
    offset = Point2();
    Protocol* driver = GetCurrentProtocol();
    if (!driver || shapes.isEmpty())
        return;
    // The shapes are the tool's own, not the document's: the frame may be
    // moved (the tool takes the offset), never scaled, turned or written back.
    FrameAdvanced dialog(owner ? owner : Parent());
    dialog.driver = driver;
    dialog.SetJob(shapes);
    dialog.SetOptions(true, false, false, false, true);
    dialog.StartFraming();
    const bool was = SetIgnoreExternalTriggers(true);
    m_window.RunModalDialog(&dialog);
    SetIgnoreExternalTriggers(was);
    // Start request and offset are read while the dialog still exists. Unlike the galvo frame of
    // the document, nothing is started here; the caller acts on the flag.
    startRequested = dialog.startRequested;
    offset = dialog.GetOffset();
}
// -- end of material test and galvo correction --
