// The job road's print and cut: the two targets with the head positions
// over their printed marks, the output transform they give, the wizard and
// the centre finder, the rotary and cylinder output modes that exclude it,
// and the mode indicators.

#include "app/jobroad/JobRoad.h"

#include "app/canvas/EditWindow.h"
#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/CenterFinderDialog.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/PnCDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace
{
void Log(const QString& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

// The process offset of the current device: the beam fires this far from
// the position the controller reports.
Point2 ProcessOffset()
{
    // Callers can add or subtract the result without a check: no device, no stored switch or a
    // switch that is off all give the zero point.
    const DeviceRecord* device = GetCurrentDevice();
    bool enabled = false;
    if (!device || !device->GetSettingBool(QLatin1StringView("EnableProcessOffset"), enabled) || !enabled)
        return Point2();
    // Both start at zero, so an axis whose lookup writes nothing adds no offset.
    float x = 0.0f;
    float y = 0.0f;
    device->GetSettingFloat(QLatin1StringView("ProcessOffsetX"), x);
    device->GetSettingFloat(QLatin1StringView("ProcessOffsetY"), y);
    return Point2(x, y);
}

double Distance(const Point2& a, const Point2& b)
{
    // The coordinates are widened to double before the subtraction, so the difference is not
    // rounded to float first. (0, 0) and (3, 4) give 5.
    return std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y));
}

// Below this the two targets cannot orient the design.
constexpr double kMinimumSeparation = 1.0;
} // namespace

// --- targets ---

void JobRoad::SetPrintAndCutTarget(int index)
{
    // Pairs the one selected shape with the present head position. A selection that is empty or
    // holds several shapes returns before any target, mark or transform changes. Index 0 is the
    // first target and any other value is the second.
    const ShapeList& selection = m_window.Selection();
    if (selection.IsEmpty())
        return;
    if (selection.Count() > 1)
    {
        ShowWarningMessage(tr("Print and Cut"),
                           tr("Must only have one shape selected. Please group multiple shapes to use "
                              "as a target"));
        return;
    }
    // These are references into the shared target pair, so everything written through entry or
    // other is at once what the transform, the validation and the wizard's close see.
    PrintAndCutTargets& targets = GetPrintAndCutTargets();
    PrintAndCutTarget& entry = index == 0 ? targets.first : targets.second;
    PrintAndCutTarget& other = index == 0 ? targets.second : targets.first;
    Shape* shape = selection.At(0);
    targets.SetTarget(index, shape);
    float x = 0.0f;
    float y = 0.0f;
    Protocol* driver = GetCurrentProtocol();
    const bool read = driver && driver->GetPositionXY(x, y);
    entry.valid = read;
    // The offset is taken off here and added again in UpdatePrintAndCutTransform. With a reported
    // X of 110 and an offset of 10, actual holds 100, and the transform later sends the design
    // point back to 110. A failed read stores the zero point, which entry.valid keeps from being
    // used.
    entry.actual = read ? Point2(x, y) - ProcessOffset() : Point2();

    // Both setters test the separation against the other target: a pair
    // closer than a millimetre in the design or at the laser gives no usable
    // rotation or scale.
    bool tooClose = false;
    // The first target of a pair is accepted without a distance test, because there is nothing to
    // measure against until the other one is valid.
    if (read && other.valid)
    {
        const double targetDist = Distance(entry.centre, other.centre);
        const double actualDist = Distance(entry.actual, other.actual);
        qDebug().noquote() << QStringLiteral("target dist:") << targetDist;
        qDebug().noquote() << QStringLiteral("actual dist:") << actualDist;
        if (targetDist < kMinimumSeparation || actualDist < kMinimumSeparation)
        {
            qDebug().noquote() << QStringLiteral(" -- Not enough separation - aborted");
            tooClose = true;
            // When the second target is too close, only it is dropped and the first stays usable,
            // so the user need repeat just the second step.
            entry.valid = false;
            // A new first target leaves the second measured against a first
            // that is gone: both must be set again.
            if (index == 0)
                other.valid = false;
        }
    }
    const QString which = index == 0 ? QStringLiteral("1st") : QStringLiteral("2nd");
    Log(QStringLiteral("%1 Target: %2, %3").arg(which).arg(entry.centre.x).arg(entry.centre.y));
    Log(QStringLiteral("%1 Actual: %2, %3").arg(which).arg(entry.actual.x).arg(entry.actual.y));
    Log(QStringLiteral("%1 Valid: %2").arg(which).arg(entry.valid ? 1 : 0));

    // Both marks are refreshed, not just the one for this index, because a failed first target may
    // have invalidated the second as well.
    ui.actionSet_First_Target_Position->setChecked(targets.first.valid);
    ui.actionSet_Second_Target_Position->setChecked(targets.second.valid);

    // An invalid entry has one of two causes here, a failed position query or too little
    // separation. For the latter the most specific reason is tested first: the same shape twice,
    // then a head that has not moved, then simply too short a distance.
    if (!entry.valid)
    {
        if (!read)
            ShowCriticalMessage(tr("Communication failed"),
                                tr("Unable to query the current position of the laser"));
        else if (tooClose)
        {
            QString text;
            if (entry.shape == other.shape)
                text = index == 1 ? tr("You need to select a different target for the second position")
                                  : tr("You need to select a different target for the first position");
            else if (entry.actual == other.actual)
                text = index == 1 ? tr("You must move the laser to the location of the second target")
                                  : tr("You must move the laser to the location of the first target");
            else
                text = tr("Insufficient separation between targets");
            ShowCriticalMessage(tr("Target Set Failed"), text);
        }
    }
    // This runs after a failure too. If an alignment was on, it is either recomputed from the new
    // target or switched off because the pair is no longer valid.
    UpdatePrintAndCutTransform();
}

void JobRoad::SetFirstPrintAndCutTarget()
{
    SetPrintAndCutTarget(0);
}

void JobRoad::SetSecondPrintAndCutTarget()
{
    SetPrintAndCutTarget(1);
}

void JobRoad::on_actionSet_First_Target_Position_triggered()
{
    SetFirstPrintAndCutTarget();
    // The click toggled the mark; the target's validity decides it.
    ui.actionSet_First_Target_Position->setChecked(GetPrintAndCutTargets().first.valid);
}

void JobRoad::on_actionSet_Second_Target_Position_triggered()
{
    SetSecondPrintAndCutTarget();
    // SetPrintAndCutTarget can return early on an unsuitable selection without touching the marks,
    // so the tick that the click flipped has to be put right here.
    ui.actionSet_Second_Target_Position->setChecked(GetPrintAndCutTargets().second.valid);
}

// --- alignment ---

void JobRoad::AlignOutputToTargets()
{
    const PrintAndCutTargets& targets = GetPrintAndCutTargets();
    if (!targets.first.valid || !targets.second.valid)
        return;
    // The two ticks are the only record of the chosen mode, and UpdatePrintAndCutTransform reads
    // them, so they must be set before it runs. Setting the tick outright also means that a second
    // click on an active alignment leaves it on. setChecked does not emit triggered, so the
    // handlers are not entered again.
    ui.actionAlign_Output_to_Targets->setChecked(true);
    ui.actionAlign_Output_to_Targets_no_scaling->setChecked(false);
    UpdatePrintAndCutTransform();
    UpdateModeIndicators();
}

void JobRoad::AlignOutputToTargetsNoScale()
{
    const PrintAndCutTargets& targets = GetPrintAndCutTargets();
    if (!targets.first.valid || !targets.second.valid)
        return;
    // Same steps as the scaled variant with the ticks swapped: the design is turned and shifted
    // onto the marks but keeps its drawn size.
    ui.actionAlign_Output_to_Targets_no_scaling->setChecked(true);
    ui.actionAlign_Output_to_Targets->setChecked(false);
    UpdatePrintAndCutTransform();
    UpdateModeIndicators();
}

void JobRoad::on_actionAlign_Output_to_Targets_triggered(bool)
{
    AlignOutputToTargets();
}

void JobRoad::on_actionAlign_Output_to_Targets_no_scaling_triggered(bool)
{
    AlignOutputToTargetsNoScale();
}

void JobRoad::ResetPrintAndCut()
{
    PrintAndCutTargets& targets = GetPrintAndCutTargets();
    targets.Clear();
    ui.actionSet_First_Target_Position->setChecked(false);
    ui.actionSet_Second_Target_Position->setChecked(false);
    // The align ticks are not cleared above: this call unticks them once it finds the pair
    // invalid. It has to come before UpdateModeIndicators, which reads those ticks.
    UpdatePrintAndCutTransform();
    UpdateModeIndicators();
    LaserEvent::Send(LaserEvent_Repaint);
}

void JobRoad::on_actionReset_Print_Cut_triggered()
{
    ResetPrintAndCut();
}

void JobRoad::ValidatePrintAndCutTargets()
{
    PrintAndCutTargets& targets = GetPrintAndCutTargets();
    // Only the step from a valid pair to a broken one triggers a recompute. A pair that was
    // already incomplete has no alignment to withdraw, and one that stays valid keeps its
    // transform.
    const bool before = targets.first.valid && targets.second.valid;
    targets.Validate();
    if (before && !(targets.first.valid && targets.second.valid))
        UpdatePrintAndCutTransform();
}

// Turns the ticks and the target pair into printAndCutTransform. Call it after any change to
// either. Each way out ends in DeriveOutputTransform, so outputTransform always matches the
// result.
void JobRoad::UpdatePrintAndCutTransform()
{
    PrintAndCutTargets& targets = GetPrintAndCutTargets();
    // Everything is reset first, so both early returns below leave an identity transform and no
    // active alignment, whatever was set before.
    printAndCutActive = false;
    printAndCutTransform = QTransform();
    targets.alignScaled = false;
    targets.alignUnscaled = false;
    QAction* scaledAction = ui.actionAlign_Output_to_Targets;
    QAction* unscaledAction = ui.actionAlign_Output_to_Targets_no_scaling;
    LaserStatus* status = ui.lsLaserStatus;

    if (!scaledAction->isChecked() && !unscaledAction->isChecked())
    {
        Log(QStringLiteral("Align output unchecked"));
        status->SetPrintAndCut(false, false);
        DeriveOutputTransform();
        return;
    }
    const Point2 t1 = targets.first.centre;
    const Point2 t2 = targets.second.centre;
    const Point2 a1 = targets.first.actual;
    const Point2 a2 = targets.second.actual;
    const double dx = double(t2.x) - t1.x;
    const double dy = double(t2.y) - t1.y;
    const double lx = double(a2.x) - a1.x;
    const double ly = double(a2.y) - a1.y;
    const double designLength = std::hypot(dx, dy);
    const double laserLength = std::hypot(lx, ly);
    bool valid = targets.first.valid && targets.second.valid;
    // Tested again although SetPrintAndCutTarget already did so, because this method works from
    // whatever the shared targets hold now and the division below relies on it.
    if (valid && (designLength < kMinimumSeparation || laserLength < kMinimumSeparation))
    {
        // Too close to give a direction or a scale: no target pair at all.
        targets.first.valid = false;
        targets.second.valid = false;
        ui.actionSet_First_Target_Position->setChecked(false);
        ui.actionSet_Second_Target_Position->setChecked(false);
        valid = false;
    }
    if (!valid)
    {
        Log(QStringLiteral("Targets not valid"));
        // The ticks are taken back along with the transform, so the menu and the mode indicators
        // cannot show an alignment that is not applied.
        scaledAction->setChecked(false);
        unscaledAction->setChecked(false);
        status->SetPrintAndCut(false, false);
        DeriveOutputTransform();
        return;
    }

    // Example without offset: targets (0, 0) and (100, 0) with head positions (10, 20) and (10,
    // 220) give lengths 100 and 200, so k is 2 and theta is 90 degrees. The second target then
    // maps to (10, 220), or to (10, 120) without scaling. theta may fall outside plus or minus pi,
    // which does not matter since only its sine and cosine are used.
    const double k = laserLength / designLength;
    const double theta = std::atan2(ly, lx) - std::atan2(dy, dx);
    const Point2 offset = ProcessOffset();
    // Should both ticks be on, the unscaled mode wins.
    const bool scaled = scaledAction->isChecked() && !unscaledAction->isChecked();
    const double s = scaled ? k : 1.0;
    // p -> A1 + O + R(theta) (s (p - T1)), y up.
    const double c = std::cos(theta) * s;
    const double n = std::sin(theta) * s;
    const double ox = double(a1.x) + double(offset.x);
    const double oy = double(a1.y) + double(offset.y);
    // The shift is solved so that the first target lands exactly on (ox, oy). Any error in the
    // printed size therefore shows at the second target, and in unscaled mode it stays there.
    const double tx = ox - (c * t1.x - n * t1.y);
    const double ty = oy - (n * t1.x + c * t1.y);
    // QTransform maps (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy).
    printAndCutTransform = QTransform(c, n, -n, c, tx, ty);
    // Must be set before DeriveOutputTransform runs at the end, as that method picks the print and
    // cut transform by this flag.
    printAndCutActive = true;
    if (!unscaledAction->isChecked())
        scaledAction->setChecked(true);
    targets.alignScaled = scaled;
    targets.alignUnscaled = !scaled;
    status->SetPrintAndCut(true, scaled);
    SetStartFromMode(2, true);
    qDebug().noquote() << QStringLiteral("Print & Cut activated");
    DeriveOutputTransform();
}

void JobRoad::DeriveOutputTransform()
{
    // Print and cut takes precedence over the rotary mirror, and the two are never combined. With
    // neither on, the output transform is the identity.
    if (printAndCutActive)
    {
        outputTransform = printAndCutTransform;
        return;
    }
    outputTransform = QTransform();
    if (rotaryMirrorOn)
    {
        // The bed height is read at this moment, so a changed bed takes effect at the next call.
        // With a height of 300, y = 50 becomes 250 and y = 0 becomes 300.
        const double height = double(GetAppGlobals().workspace.bedSize.y);
        // (x, y) -> (x, height - y).
        outputTransform = QTransform(1.0, 0.0, 0.0, -1.0, 0.0, height);
    }
}

void JobRoad::SetRotaryMirror(bool on)
{
    if (on && ui.actionAlign_Output_to_Targets->isChecked())
    {
        ui.actionAlign_Output_to_Targets->setChecked(false);
        UpdatePrintAndCutTransform();
    }
    rotaryMirrorOn = on;
    // The flag must be stored first because this call reads it; a derivation made through
    // UpdatePrintAndCutTransform above still saw the old value.
    DeriveOutputTransform();
    ui.lsLaserStatus->SetRotaryMirror(on);
}

// --- the wizard ---

// A dialog beside the laser panel with the selection tool while it is open.
void JobRoad::OpenMachineToolDialog(QDialog* dialog, void (JobRoad::*closed)(int))
{
    // The caller hands the new dialog over and must not use it afterwards, since it is deleted
    // below when the window declines to open it. The listed widgets, the central one and the move
    // dock if there is one, are passed on as those to keep enabled.
    QList<QWidget*> keepEnabled{ui.centralWidget};
    if (MoveLaserDock* dock = m_window.MoveDock())
    {
        dock->show();
        dock->raise();
        keepEnabled.append(dock);
    }
    if (!m_window.OpenToolDialog(1, dialog, keepEnabled,
                                 [this, closed](int result) { (this->*closed)(result); }))
        delete dialog;
}

void JobRoad::CloseMachineToolDialog()
{
    // Both close handlers go through here, so the auto-save timer, the user's former tool and
    // normal panning come back whatever the dialog's result was.
    m_window.StartAutoSaveTimer();
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
}

void JobRoad::on_actionPnCWizard_triggered()
{
    OpenMachineToolDialog(new PnCDialog(Parent()), &JobRoad::actionPnCWizard_closed);
}

void JobRoad::actionPnCWizard_closed(int)
{
    CloseMachineToolDialog();
    UpdateModeIndicators();
    // If the wizard left an alignment on, the rotary and the cylinder correction are switched off
    // in the driver, as they cannot be used together with it.
    if (ui.actionAlign_Output_to_Targets->isChecked() ||
        ui.actionAlign_Output_to_Targets_no_scaling->isChecked())
        SetRotaryMode(1);
}

void JobRoad::on_actionPrint_and_Cut_triggered()
{
    on_actionPnCWizard_triggered();
    UpdateModeIndicators();
}

// --- the centre finder ---

void JobRoad::on_actionCenter_Finder_triggered()
{
    auto* dialog = new CenterFinderDialog(Parent());
    // Set before the dialog opens, so it has the driver from the moment it is shown.
    dialog->pLaserComm = GetCurrentProtocol();
    OpenMachineToolDialog(dialog, &JobRoad::actionCenter_Finder_closed);
}

void JobRoad::actionCenter_Finder_closed(int)
{
    CloseMachineToolDialog();
}

// --- output modes ---

void JobRoad::SetRotaryMode(int mode)
{
    // Each mode switches off the other two: 0 makes way for the rotary, 1 for print and cut, 2 for
    // cylinder correction. Switching the chosen one on is left to the caller. Other numbers do
    // nothing, and without a driver not even the ticks change.
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    switch (mode)
    {
    case 0:
        driver->SetCylinderCorrectionOn(false);
        ui.actionAlign_Output_to_Targets->setChecked(false);
        ui.actionAlign_Output_to_Targets_no_scaling->setChecked(false);
        ui.lsLaserStatus->SetPrintAndCut(false, false);
        // The output transform is the rotary mirror's now.
        printAndCutActive = false;
        // printAndCutTransform keeps its old matrix here, but with the flag cleared it is no
        // longer consulted.
        DeriveOutputTransform();
        LaserEvent::Send(LaserEvent_Repaint);
        break;
    case 1:
        driver->SetRotaryEnabled(false);
        driver->SetCylinderCorrectionOn(false);
        break;
    case 2:
        driver->SetRotaryEnabled(false);
        ui.actionAlign_Output_to_Targets->setChecked(false);
        ui.actionAlign_Output_to_Targets_no_scaling->setChecked(false);
        ui.lsLaserStatus->SetPrintAndCut(false, false);
        // With both ticks cleared just above, this takes the unchecked path and drops the
        // transform. It must therefore follow them.
        UpdatePrintAndCutTransform();
        LaserEvent::Send(LaserEvent_Repaint);
        break;
    default:
        break;
    }
}

void JobRoad::UpdateModeIndicators()
{
    QLabel* modeLabel = m_window.ModeLabel();
    if (!modeLabel)
        return;
    // All three start as off, so without a driver the icons, the check box and the label fall back
    // to showing no mode.
    bool rotary = false;
    bool cylinder = false;
    bool printAndCut = false;
    if (Protocol* driver = GetCurrentProtocol())
    {
        const DeviceRecord* device = GetCurrentDevice();
        // A networked driver that needs its link to answer state queries is not asked while
        // disconnected; rotary and cylinder then show as off. Print and cut is still reported,
        // because it is read from the ticks and not from the machine.
        const bool unreachable = driver->StateQueriesNeedLink() && device && device->IsNetworkConnection() &&
                                 !driver->IsConnected();
        if (!unreachable)
        {
            if (driver->SupportsRotarySetup())
                driver->IsRotaryEnabled(rotary);
            if (driver->SupportsCylinderCorrection())
                driver->GetCylinderCorrectionOn(cylinder);
        }
        printAndCut = ui.actionAlign_Output_to_Targets->isChecked() ||
                      ui.actionAlign_Output_to_Targets_no_scaling->isChecked();
    }
    {
        // Setting the box emits its change signal, and the flag marks that change as the program's
        // own. The earlier value is put back instead of false, so a caller that had already set
        // the flag keeps it.
        bool& updating = m_window.UpdatingControls();
        const bool wasUpdating = updating;
        updating = true;
        ui.cbCylCorEnabled->setChecked(cylinder);
        updating = wasUpdating;
    }
    auto icon = [](const char* base, bool on)
    { return QIcon(QString::fromLatin1(base) + (on ? QStringLiteral("-on.png") : QStringLiteral(".png"))); };
    ui.actionRotary_Setup->setIcon(icon(":/res/icons/rotate-rotary", rotary));
    ui.actionCylinderProject->setIcon(icon(":/res/icons/cylinder-project", cylinder));
    ui.actionPrint_and_Cut->setIcon(icon(":/res/icons/print_and_cut", printAndCut));

    QStringList modes;
    if (rotary)
        modes.append(tr("Rotary"));
    if (cylinder)
        modes.append(tr("Cylinder Correction"));
    if (printAndCut)
        modes.append(tr("Print and Cut"));
    // With the rotary and the correction on, the label reads "Enabled Mode(s): Rotary, Cylinder
    // Correction". With no mode it is empty, and that also selects the normal style below.
    const QString text =
        modes.isEmpty() ? QString() : tr("Enabled Mode(s): ") + modes.join(QStringLiteral(", "));
    modeLabel->setText(text);
    modeLabel->setStyleSheet(GetCoreServices().styles.Lookup(
        text.isEmpty() ? QStringLiteral("LabelStatusNormal") : QStringLiteral("LabelStatusSuccess")));
    // Drawn with the next frame: a repaint now would paint the whole
    // window, the canvas too, inside the caller.
    ui.statusBar->update();
}
