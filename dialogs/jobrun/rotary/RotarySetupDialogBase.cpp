/*
 * Builds the widgets that rotary dialogs share and keeps the type, step count and diameters in
 * line with them. A derived dialog builds its form first and then hands it to UseForm, because the
 * other methods work through m_form. Edits arrive in slots connected by object name, pass through
 * BoxChanged and end in UpdateCalculator, which gives the boxes and current values to the shared
 * calculator. The `updating` flag tells the user's edits from the dialog's own writes, since both
 * make a spin box emit valueChanged. A read goes through ResetReadValues, the ShowRead methods and
 * FinishRead, in that order.
 */
#include "dialogs/jobrun/rotary/RotarySetupDialogBase.h"

#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/Protocol.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

RotaryTypeRows RotarySetupFormBase::Rows() const
{
    return {lblDiameter,  lblRollerDisclaimer, lblDiameter_2, sbDiameter,
            sbDiameter_2, sbCircumference,     lblRotaryImage};
}

void RotarySetupFormBase::SetUpWindow(QDialog* d, const char* name, int width, int height)
{
    d->setObjectName(QLatin1String(name));
    d->resize(width, height);
    d->setWindowIcon(QIcon(QStringLiteral(":/res/icons/rotate-rotary.png")));
}

QList<QCheckBox*> RotarySetupFormBase::AddTypeGroup(QDialog* d, QVBoxLayout* top,
                                                    std::initializer_list<const char*> more)
{
    gbRotaryType = RotaryNamed<QGroupBox>(d, "gbRotaryType");
    auto* typeRow = new QHBoxLayout(gbRotaryType);
    auto* typeColumn = new QVBoxLayout;
    rbChuckRotary = RotaryNamed<QRadioButton>(gbRotaryType, "rbChuckRotary");
    // Both type radios have this group box as parent, so Qt makes them exclusive with each other
    // but not with the axis radios, which sit in another group box.
    rbChuckRotary->setChecked(true);
    rbRollerRotary = RotaryNamed<QRadioButton>(gbRotaryType, "rbRollerRotary");
    QList<QCheckBox*> switches;
    cbEnableRotary = RotaryNamed<QCheckBox>(gbRotaryType, "cbEnableRotary");
    for (const char* name : more)
        switches.append(RotaryNamed<QCheckBox>(gbRotaryType, name));
    typeColumn->addWidget(rbChuckRotary);
    typeColumn->addWidget(rbRollerRotary);
    // The enable switch shares the style and the column but stays out of the returned list, so
    // index 0 there is the first name in `more`.
    for (QCheckBox* c : QList<QCheckBox*>{cbEnableRotary} + switches)
    {
        c->setStyleSheet(StaticTables::SwitchStyleSheet());
        typeColumn->addWidget(c);
    }
    typeColumn->addStretch();
    typeRow->addLayout(typeColumn);
    lblRotaryImage = RotaryNamed<QLabel>(gbRotaryType, "lblRotaryImage");
    lblRotaryImage->setMaximumHeight(192);
    lblRotaryImage->setAlignment(Qt::AlignCenter);
    // The picture keeps its own proportions; scaled contents would stretch it to the label's
    // shape.
    lblRotaryImage->setScaledContents(false);
    lblRotaryImage->setPixmap(QPixmap(QStringLiteral(":/res/graphics/ChuckRotary.png")));
    typeRow->addWidget(lblRotaryImage, 1);
    top->addWidget(gbRotaryType);
    return switches;
}

QGroupBox* RotarySetupFormBase::AddAxisGroup(QDialog* d)
{
    gbRotaryAxis = RotaryNamed<QGroupBox>(d, "gbRotaryAxis");
    return gbRotaryAxis;
}

void RotarySetupFormBase::AddTest(QDialog* d, QVBoxLayout* column)
{
    pbTest = RotaryNamed<QPushButton>(d, "pbTest");
    column->addWidget(pbTest);
    column->addStretch();
}

void RotarySetupFormBase::AddDiameterRows(QWidget* d, QGridLayout* grid, int& row)
{
    sbStepsPerRotation = RotaryNumberBox(d, "sbStepsPerRotation");
    sbStepsPerRotation->setDecimals(2);
    sbStepsPerRotation->setRange(0.0, 1000000.0);
    sbStepsPerRotation->setSingleStep(20.0);
    sbStepsPerRotation->setValue(100.0);
    lblStepsPerRot = RotaryNamed<QLabel>(d, "lblStepsPerRot");
    // The length boxes get their ranges in millimetres once built.
    sbDiameter = RotaryNumberBox(d, "sbDiameter");
    sbDiameter->setRange(0.0, 1000.0);
    sbDiameter->setValue(50.0);
    lblDiameter = RotaryNamed<QLabel>(d, "lblDiameter");
    lblRollerDisclaimer = RotaryNamed<QLabel>(d, "lblRollerDisclaimer");
    sbDiameter_2 = RotaryNumberBox(d, "sbDiameter_2");
    sbDiameter_2->setRange(0.0, 1000.0);
    sbDiameter_2->setValue(50.0);
    lblDiameter_2 = RotaryNamed<QLabel>(d, "lblDiameter_2");
    sbCircumference = RotaryNumberBox(d, "sbCircumference");
    lblCircumference = RotaryNamed<QLabel>(d, "lblCircumference");
    // `row` is captured by reference, so the caller's counter moves too. Starting from 0, the
    // steps land in row 0, the diameter in 1, the disclaimer across row 2, the object diameter in
    // 3 and the circumference in 4, and the caller goes on at 5.
    auto pair = [&](QWidget* field, QWidget* name)
    {
        grid->addWidget(field, row, 0);
        grid->addWidget(name, row, 1);
        ++row;
    };
    pair(sbStepsPerRotation, lblStepsPerRot);
    pair(sbDiameter, lblDiameter);
    grid->addWidget(lblRollerDisclaimer, row++, 0, 1, 2);
    pair(sbDiameter_2, lblDiameter_2);
    pair(sbCircumference, lblCircumference);
}

// Must come last in a form's set-up: it writes to widgets made by AddTypeGroup, AddAxisGroup,
// AddTest and AddDiameterRows, whose pointers are null until then.
void RotarySetupFormBase::FinishForm(QDialog* d, QBoxLayout* layout, int stretch, const char* context)
{
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox, stretch);
    // QDialog::accept calls the virtual done(), so a derived dialog that overrides done() can save
    // there and decide whether to close.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);
    auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    d->setWindowTitle(tr("Rotary Setup"));
    gbRotaryType->setTitle(tr("Rotary Type"));
    rbChuckRotary->setText(tr("Chuck"));
    rbRollerRotary->setText(tr("Roller"));
    cbEnableRotary->setText(tr("Enable Rotary"));
    gbRotaryAxis->setTitle(tr("Rotary Axis"));
    pbTest->setText(tr("Test"));
    lblStepsPerRot->setText(tr("Steps per Rotation"));
    lblDiameter->setText(tr("Roller or Object Diameter"));
    lblDiameter_2->setText(tr("Object Diameter"));
    lblCircumference->setText(tr("Circumference"));
    retranslateUi(d);
    // Finds children by object name, so the widgets must exist and be named by now. It looks up
    // slots in the dialog's class at the time of the call, so the form has to be built in the
    // derived constructor for the derived slots to be found.
    QMetaObject::connectSlotsByName(d);
}

RotarySetupDialogBase::RotarySetupDialogBase(QWidget* parent, int defaultAxis, float defaultSteps)
    : QDialog(parent), axis(defaultAxis), stepsPerRotation(defaultSteps), m_defaultAxis(defaultAxis),
      m_defaultSteps(defaultSteps)
{
}

void RotarySetupDialogBase::UseForm(RotarySetupFormBase* form, float maxCircumference)
{
    m_form = form;
    // The slots are already connected here, so a changed range or value would otherwise reach
    // BoxChanged as if the user had typed it.
    updating = true;
    // Ranges in millimetres, shown in the display unit.
    UnitSpinBox::SetLengthValue(form->sbDiameter, 0.0f, 1000.0f, 5.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbDiameter_2, 0.0f, 1000.0f, 5.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbCircumference, 0.0f, maxCircumference, 5.0f, 3);
    for (QDoubleSpinBox* box : {form->sbDiameter, form->sbDiameter_2, form->sbCircumference})
        box->setSuffix(LengthSuffix());
    updating = false;
}

void RotarySetupDialogBase::UpdateCalculator()
{
    if (updating)
        return;
    isChuck = m_form->rbChuckRotary->isChecked();
    const int chosen = ChosenAxis();
    // Raised around the calculator so that a value it puts in a box does not start another
    // calculation.
    updating = true;
    stepsPerRotation = float(m_form->sbStepsPerRotation->value());
    // The box is read first and then overruled: with 5000 in the box, an axis whose units are 1
    // still leaves 360 in stepsPerRotation.
    if (protocol && protocol->GetRotaryAxisUnits(chosen) == 1)
        stepsPerRotation = 360.0f;
    RunRotaryCalculator(m_form->Rows(), isChuck, diameterDrives, diameter, objDiameter);
    updating = false;
}

void RotarySetupDialogBase::BoxChanged(bool diameterBox)
{
    // UpdateCalculator has the same check, but it is needed here as well: a circumference written
    // by the dialog would otherwise clear diameterDrives and change which value leads.
    if (updating)
        return;
    diameterDrives = diameterBox;
    UpdateCalculator();
}

void RotarySetupDialogBase::ResetReadValues()
{
    enabled = false;
    diameterDrives = true;
    axis = m_defaultAxis;
    stepsPerRotation = m_defaultSteps;
    diameter = 50.0f;
    objDiameter = 50.0f;
}

void RotarySetupDialogBase::SetAxis(int n)
{
    if (!protocol)
        return;
    ShowAxisUnits(m_form->lblStepsPerRot, m_form->sbStepsPerRotation, protocol->GetRotaryAxisUnits(n), this);
}

void RotarySetupDialogBase::ShowReadType()
{
    // Qt ignores unchecking the checked radio of an exclusive group. Going from chuck to roller,
    // this call therefore does nothing and the next one makes the switch.
    m_form->rbChuckRotary->setChecked(isChuck);
    m_form->rbRollerRotary->setChecked(!isChuck);
}

void RotarySetupDialogBase::ShowReadSizes()
{
    m_form->sbStepsPerRotation->setValue(double(stepsPerRotation));
    SetBoxMillimetres(m_form->sbDiameter, diameter);
    if (!isChuck)
        SetBoxMillimetres(m_form->sbDiameter_2, objDiameter);
}

void RotarySetupDialogBase::FinishRead(bool loaded)
{
    // Lowered before the calculator runs, because UpdateCalculator returns at once while the flag
    // is up.
    updating = false;
    SetAxis(axis);
    settingsValid = loaded;
    UpdateCalculator();
    // Setting a radio from code emits no clicked signal, so the matching slot is called by name to
    // bring the type rows up to date.
    QMetaObject::invokeMethod(this, isChuck ? "on_rbChuckRotary_clicked" : "on_rbRollerRotary_clicked",
                              Qt::QueuedConnection);
}

void RotarySetupDialogBase::on_rbChuckRotary_clicked()
{
    ShowRotaryType(m_form->Rows(), true, objDiameter, this);
}

void RotarySetupDialogBase::on_rbRollerRotary_clicked()
{
    ShowRotaryType(m_form->Rows(), false, objDiameter, this);
}

void RotarySetupDialogBase::on_sbDiameter_valueChanged(double /*value*/)
{
    BoxChanged(true);
}

void RotarySetupDialogBase::on_sbDiameter_2_valueChanged(double /*value*/)
{
    BoxChanged(true);
}

void RotarySetupDialogBase::on_sbCircumference_valueChanged(double /*value*/)
{
    // The circumference leads from here on, until a diameter box is edited or a new read sets
    // diameterDrives again.
    BoxChanged(false);
}
