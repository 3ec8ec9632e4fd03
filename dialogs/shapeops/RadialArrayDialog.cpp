/*
 * Previews a circular array by keeping real copies of the selection in the project while the
 * dialog is open. UpdatePreview clears the old copies, reads the controls into the array record,
 * builds new copies and appends them to the project. The control slots lead there, and the
 * updating flag silences them while code sets several controls in a row. Accepting stores the
 * settings and leaves the copies in place; rejecting or destroying the dialog removes those the
 * project still holds.
 */
#include "dialogs/shapeops/RadialArrayDialog.h"

#include "ui_RadialArrayDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"

// copies and sources refer to the lists inside array, so array must stay declared ahead of them.
RadialArrayDialog::RadialArrayDialog(QWidget* parent)
    : QDialog(parent), copies(array.copies), sources(array.sources),
      ui(std::make_unique<Ui::RadialArrayDialog>())
{
    RegisterBuiltInResources(); // the window icon
    array.sources = CurrentSelection();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    UpdatePreview();
}

RadialArrayDialog::~RadialArrayDialog()
{
    Project* doc = GetCurrentProject();
    for (Shape* copy : std::as_const(array.copies))
    {
        if (doc && doc->ContainsShape(copy))
            doc->RemoveShape(copy, true);
    }
    array.ClearCopies();
}

float RadialArrayDialog::Factor() const
{
    const float factor = GetAppGlobals().units.lengthFactor;
    // A control shows the stored length times this factor. The fallback of 1 keeps the divisions
    // in UpdatePreview valid.
    return factor > 0.0f ? factor : 1.0f;
}

void RadialArrayDialog::AddPreviewCopy(Shape* copy)
{
    if (!copy)
        return;
    array.copies.append(copy);
    if (Project* doc = GetCurrentProject())
        doc->AppendShape(copy, true);
}

void RadialArrayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadSettings();
}

void RadialArrayDialog::LoadSettings()
{
    array.sources = CurrentSelection();
    if (array.sources.isEmpty())
        return;
    const Point2 centre = GetShapeListBounds(array.sources).Center();
    array.centerX = centre.x;
    array.centerY = centre.y;
    const AppPrefs* prefs = GetAppPrefs();
    // Without the flag each setValue below would fire a slot that rebuilds the preview from
    // half-loaded controls.
    updating = true;
    if (prefs)
    {
        ui->sbStart->setValue(prefs->RadialArral_Start);
        ui->sbCopies->setValue(prefs->RadialArray_NumCopies);
        ui->cbRotateObjects->setChecked(prefs->RadialArray_RotateCopies);
        ui->cbUseLastSelected->setChecked(prefs->RadialArray_UseLastAsCenter);
        ui->cbSelectResults->setChecked(prefs->RadialArray_SelectResults);
        ui->cbGroupResults->setChecked(prefs->RadialArray_GroupResults);
    }
    const float f = Factor();
    for (QDoubleSpinBox* box : {ui->sbCenterX, ui->sbCenterY})
        UnitSpinBox::SetLengthValue(box, -5000.0f, 15000.0f, 1.0f, 2);
    ui->sbCenterX->setValue(array.centerX * f);
    ui->sbCenterY->setValue(array.centerY * f);
    if (prefs)
        ui->sbEnd->setValue(prefs->RadialArral_End);
    // The step is not stored: it follows from start, end and copy count, so all three must be set
    // by now.
    SetStep();
    updating = false;
    UpdatePreview();
}

void RadialArrayDialog::SetStep()
{
    // From 0 to 360 with 6 copies the step is 60. on_sbStep_valueChanged is the inverse.
    ui->sbStep->setValue((ui->sbEnd->value() - ui->sbStart->value()) / ui->sbCopies->value());
}

void RadialArrayDialog::UpdatePreview()
{
    if (updating)
        return;
    // The reject slot doubles as the clearing step. It has to run before BuildCopies, while the
    // list still names the shapes that sit in the project.
    on_buttonBox_rejected();
    if (array.sources.isEmpty())
        return;
    const float f = Factor();
    array.startAngle = float(ui->sbStart->value());
    array.endAngle = float(ui->sbEnd->value());
    array.numCopies = ui->sbCopies->value();
    array.centerX = float(ui->sbCenterX->value() / f);
    array.centerY = float(ui->sbCenterY->value() / f);
    array.rotateCopies = ui->cbRotateObjects->isChecked();
    array.useLastAsCenter = ui->cbUseLastSelected->isChecked();
    array.incVariableText = ui->cbIncVariableText->isChecked();
    array.incAmount = ui->sbIncrementBy->value();
    array.BuildCopies();
    if (Project* doc = GetCurrentProject())
    {
        for (Shape* copy : std::as_const(array.copies))
            doc->AppendShape(copy, true);
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void RadialArrayDialog::on_sbStart_valueChanged(double)
{
    if (updating)
        return;
    // Start, end and copy count all come through here. The flag keeps the step box from answering
    // with a new end: 0 to 100 in 3 copies gives 33.33 in a two-decimal box, which would turn the
    // end into 99.99.
    updating = true;
    SetStep();
    updating = false;
    UpdatePreview();
}

void RadialArrayDialog::on_sbEnd_valueChanged(double)
{
    on_sbStart_valueChanged(0.0);
}

void RadialArrayDialog::on_sbCopies_valueChanged(int)
{
    on_sbStart_valueChanged(0.0);
}

void RadialArrayDialog::on_sbStep_valueChanged(double value)
{
    if (updating)
        return;
    updating = true;
    // A typed step moves the end, not the copy count: start 0, step 45 and 8 copies give 360.
    ui->sbEnd->setValue(ui->sbStart->value() + value * ui->sbCopies->value());
    updating = false;
    UpdatePreview();
}

void RadialArrayDialog::on_sbCenterX_valueChanged(double)
{
    UpdatePreview();
}

void RadialArrayDialog::on_sbCenterY_valueChanged(double)
{
    UpdatePreview();
}

void RadialArrayDialog::on_cbUseLastSelected_clicked(bool)
{
    UpdatePreview();
}

void RadialArrayDialog::on_cbRotateObjects_clicked(bool)
{
    UpdatePreview();
}

void RadialArrayDialog::on_cbIncVariableText_stateChanged(int)
{
    UpdatePreview();
}

void RadialArrayDialog::on_sbIncrementBy_valueChanged(int)
{
    UpdatePreview();
}

void RadialArrayDialog::on_buttonBox_rejected()
{
    Project* doc = GetCurrentProject();
    for (Shape* copy : std::as_const(array.copies))
    {
        if (doc)
        {
            // Links are removed even for a copy the project no longer contains; RemoveShape runs
            // only for those it does.
            doc->RemoveShapeLinks(copy);
            if (doc->ContainsShape(copy))
                doc->RemoveShape(copy, true);
        }
    }
    array.ClearCopies();
}

void RadialArrayDialog::accept()
{
    // The centre is not stored, since LoadSettings takes it from the bounds of the selection. The
    // copies stay in the list for the caller to take over.
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->RadialArral_Start = float(ui->sbStart->value());
        prefs->RadialArral_End = float(ui->sbEnd->value());
        prefs->RadialArray_NumCopies = ui->sbCopies->value();
        prefs->RadialArray_RotateCopies = ui->cbRotateObjects->isChecked();
        prefs->RadialArray_UseLastAsCenter = ui->cbUseLastSelected->isChecked();
        prefs->RadialArray_SelectResults = ui->cbSelectResults->isChecked();
        prefs->RadialArray_GroupResults = ui->cbGroupResults->isChecked();
    }
    LaserEvent::Post(LaserEvent_DisplaySettingsChanged);
    QDialog::accept();
}
