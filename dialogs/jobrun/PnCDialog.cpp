/*
 * Leads the user through print and cut in three pages: set the first target, set the second, align
 * the output. The dialog keeps no progress of its own; the page follows from the shared targets,
 * which ShowTargetPage reads anew after each set or reset. Setting, aligning and resetting are
 * handed to the print-and-cut hooks, and the jog to the machine control; without them those calls
 * are skipped.
 */
#include "dialogs/jobrun/PnCDialog.h"

#include "ui_PnCDialog.h"

#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/services/Core_MachineControl.h"

PnCDialog::PnCDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PnCDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Targets that are already valid count, so the dialog can open on a later page.
    ShowTargetPage();
}

PnCDialog::~PnCDialog() = default;

int PnCDialog::CurrentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void PnCDialog::ShowTargetPage()
{
    const PrintAndCutTargets& targets = GetPrintAndCutTargets();
    const bool first = targets.first.valid;
    const bool second = targets.second.valid;
    // With only the second target valid no branch applies, and the page stays as it was.
    if (first && second)
        ui->stackedWidget->setCurrentIndex(2);
    else if (first)
    {
        ui->stackedWidget->setCurrentIndex(1);
        // Enter now presses the button that belongs to this page.
        ui->pbSetSecond->setDefault(true);
    }
    else if (!second)
    {
        ui->stackedWidget->setCurrentIndex(0);
        ui->pbSetFirst->setDefault(true);
    }
}

void PnCDialog::on_pbSetFirst_clicked()
{
    if (PrintAndCutHooks* window = GetPrintAndCutHooks())
        window->SetFirstPrintAndCutTarget();
    // Reads the targets again instead of stepping forward, so the page advances only if the first
    // target is now valid.
    ShowTargetPage();
}

void PnCDialog::on_pbSetSecond_clicked()
{
    if (PrintAndCutHooks* window = GetPrintAndCutHooks())
        window->SetSecondPrintAndCutTarget();
    ShowTargetPage();
}

void PnCDialog::on_pbAlignOutput_clicked(bool)
{
    if (PrintAndCutHooks* window = GetPrintAndCutHooks())
        window->AlignOutputToTargets();
    close();
}

void PnCDialog::on_pbAlignOutputNoSC_clicked(bool)
{
    if (PrintAndCutHooks* window = GetPrintAndCutHooks())
        window->AlignOutputToTargetsNoScale();
    close();
}

void PnCDialog::on_pbReset_clicked()
{
    if (PrintAndCutHooks* window = GetPrintAndCutHooks())
        window->ResetPrintAndCut();
    // Sent after the reset, so a repaint finds the targets as the reset left them.
    LaserEvent::Send(LaserEvent_Repaint);
    ShowTargetPage();
}

void PnCDialog::on_pbJogToSel_clicked()
{
    const QList<Shape*> selection = CurrentSelection();
    // An empty selection has no bounds to aim at, so the head stays put.
    if (selection.isEmpty())
        return;
    const Rect2 bounds = GetShapeListBounds(selection);
    const PrintAndCutTarget& first = GetPrintAndCutTargets().first;
    // Assumes the material is only shifted against the design: the first
    // target's shift brings the head near the selected mark.
    const Point2 centre(bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f);
    // With first.centre (10, 10) and first.actual (13, 9) the shift is (3, -1), so a selection
    // centred on (50, 40) sends the head to (53, 39).
    const Point2 target = centre + (first.actual - first.centre);
    if (Core_MachineControl* control = GetMachineControl())
        control->SetLaserPosition(target);
}
