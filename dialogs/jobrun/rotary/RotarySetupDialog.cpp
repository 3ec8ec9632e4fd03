#include "dialogs/jobrun/rotary/RotarySetupDialog.h"

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/rotary/RotarySetupParts.h"
#include "dialogs/kit/RunClock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace
{
// The Test restores the set-up once the frame has run: a controller that
// holds the values would otherwise change them under the moving axis.
constexpr int FrameWaitLimitMs = 60000;

QString Tr(const char* text)
{
    return QCoreApplication::translate("RotarySetupDialog", text);
}

QDoubleSpinBox* NumberBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return box;
}

QLabel* Label(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

struct RotarySetupDialogForm
{
    QGroupBox* gbRotaryType = nullptr;
    QRadioButton* rbChuckRotary = nullptr;
    QRadioButton* rbRollerRotary = nullptr;
    QCheckBox* cbEnableRotary = nullptr;
    QCheckBox* cbMirrorOutput = nullptr;
    QLabel* lblRotaryImage = nullptr;
    QGroupBox* gbRotaryAxis = nullptr;
    QRadioButton* rb_AxisY = nullptr;
    QRadioButton* rb_AxisZ = nullptr;
    QRadioButton* rb_AxisAU = nullptr;
    QRadioButton* rb_AxisBV = nullptr;
    QLabel* lblCustomAxis = nullptr;
    QPushButton* pbTest = nullptr;
    QLabel* lblStepsPerRot = nullptr;
    QDoubleSpinBox* sbStepsPerRotation = nullptr;
    QLabel* lblDiameter = nullptr;
    QDoubleSpinBox* sbDiameter = nullptr;
    QLabel* lblRollerDisclaimer = nullptr;
    QLabel* lblDiameter_2 = nullptr;
    QDoubleSpinBox* sbDiameter_2 = nullptr;
    QLabel* lblCircumference = nullptr;
    QDoubleSpinBox* sbCircumference = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* pbReadSettings = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    RotaryTypeRows Rows() const
    {
        return {lblDiameter,  lblRollerDisclaimer, lblDiameter_2, sbDiameter,
                sbDiameter_2, sbCircumference,     lblRotaryImage};
    }

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("RotarySetupDialog"));
        d->resize(464, 464);
        d->setWindowIcon(QIcon(QStringLiteral(":/res/icons/rotate-rotary.png")));
        auto* top = new QVBoxLayout(d);

        gbRotaryType = new QGroupBox(d);
        gbRotaryType->setObjectName(QStringLiteral("gbRotaryType"));
        auto* typeRow = new QHBoxLayout(gbRotaryType);
        auto* typeColumn = new QVBoxLayout;
        rbChuckRotary = new QRadioButton(gbRotaryType);
        rbChuckRotary->setObjectName(QStringLiteral("rbChuckRotary"));
        rbChuckRotary->setChecked(true);
        rbRollerRotary = new QRadioButton(gbRotaryType);
        rbRollerRotary->setObjectName(QStringLiteral("rbRollerRotary"));
        cbEnableRotary = new QCheckBox(gbRotaryType);
        cbEnableRotary->setObjectName(QStringLiteral("cbEnableRotary"));
        cbMirrorOutput = new QCheckBox(gbRotaryType);
        cbMirrorOutput->setObjectName(QStringLiteral("cbMirrorOutput"));
        for (QCheckBox* c : {cbEnableRotary, cbMirrorOutput})
            c->setStyleSheet(StaticTables::SwitchStyleSheet());
        for (QWidget* w :
             std::initializer_list<QWidget*>{rbChuckRotary, rbRollerRotary, cbEnableRotary, cbMirrorOutput})
            typeColumn->addWidget(w);
        typeColumn->addStretch();
        typeRow->addLayout(typeColumn);
        lblRotaryImage = Label(gbRotaryType, "lblRotaryImage");
        lblRotaryImage->setMaximumHeight(192);
        lblRotaryImage->setAlignment(Qt::AlignCenter);
        lblRotaryImage->setScaledContents(false);
        lblRotaryImage->setPixmap(QPixmap(QStringLiteral(":/res/graphics/ChuckRotary.png")));
        typeRow->addWidget(lblRotaryImage, 1);
        top->addWidget(gbRotaryType);

        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        gbRotaryAxis = new QGroupBox(d);
        gbRotaryAxis->setObjectName(QStringLiteral("gbRotaryAxis"));
        auto* axisColumn = new QVBoxLayout(gbRotaryAxis);
        rb_AxisY = new QRadioButton(gbRotaryAxis);
        rb_AxisY->setObjectName(QStringLiteral("rb_AxisY"));
        rb_AxisY->setChecked(true);
        rb_AxisZ = new QRadioButton(gbRotaryAxis);
        rb_AxisZ->setObjectName(QStringLiteral("rb_AxisZ"));
        rb_AxisAU = new QRadioButton(gbRotaryAxis);
        rb_AxisAU->setObjectName(QStringLiteral("rb_AxisAU"));
        rb_AxisBV = new QRadioButton(gbRotaryAxis);
        rb_AxisBV->setObjectName(QStringLiteral("rb_AxisBV"));
        lblCustomAxis = Label(gbRotaryAxis, "lblCustomAxis");
        for (QWidget* w :
             std::initializer_list<QWidget*>{rb_AxisY, rb_AxisZ, rb_AxisAU, rb_AxisBV, lblCustomAxis})
            axisColumn->addWidget(w);
        left->addWidget(gbRotaryAxis);
        pbTest = new QPushButton(d);
        pbTest->setObjectName(QStringLiteral("pbTest"));
        left->addWidget(pbTest);
        left->addStretch();
        columns->addLayout(left);

        auto* grid = new QGridLayout;
        lblStepsPerRot = Label(d, "lblStepsPerRot");
        sbStepsPerRotation = NumberBox(d, "sbStepsPerRotation");
        sbStepsPerRotation->setDecimals(2);
        sbStepsPerRotation->setRange(0.0, 1000000.0);
        sbStepsPerRotation->setSingleStep(20.0);
        sbStepsPerRotation->setValue(100.0);
        lblDiameter = Label(d, "lblDiameter");
        sbDiameter = NumberBox(d, "sbDiameter");
        sbDiameter->setRange(0.0, 1000.0);
        sbDiameter->setValue(50.0);
        lblRollerDisclaimer = Label(d, "lblRollerDisclaimer");
        lblDiameter_2 = Label(d, "lblDiameter_2");
        sbDiameter_2 = NumberBox(d, "sbDiameter_2");
        sbDiameter_2->setRange(0.0, 1000.0);
        sbDiameter_2->setValue(50.0);
        lblCircumference = Label(d, "lblCircumference");
        sbCircumference = NumberBox(d, "sbCircumference");
        sbCircumference->setRange(0.0, 3150.0);
        grid->addWidget(sbStepsPerRotation, 0, 0);
        grid->addWidget(lblStepsPerRot, 0, 1);
        grid->addWidget(sbDiameter, 1, 0);
        grid->addWidget(lblDiameter, 1, 1);
        grid->addWidget(lblRollerDisclaimer, 2, 0, 1, 2);
        grid->addWidget(sbDiameter_2, 3, 0);
        grid->addWidget(lblDiameter_2, 3, 1);
        grid->addWidget(sbCircumference, 4, 0);
        grid->addWidget(lblCircumference, 4, 1);
        grid->setRowStretch(5, 1);
        columns->addLayout(grid, 1);
        top->addLayout(columns);

        lblStatus = Label(d, "lblStatus");
        lblStatus->setFrameShape(QFrame::Panel);
        lblStatus->setFrameShadow(QFrame::Sunken);
        top->addWidget(lblStatus);
        auto* bottom = new QHBoxLayout;
        pbReadSettings = new QPushButton(d);
        pbReadSettings->setObjectName(QStringLiteral("pbReadSettings"));
        bottom->addWidget(pbReadSettings);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        bottom->addWidget(buttonBox, 1);
        top->addLayout(bottom);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);
        retranslateUi(d);
        QMetaObject::connectSlotsByName(d);
    }

    void retranslateUi(QDialog* d)
    {
        d->setWindowTitle(Tr("Rotary Setup"));
        gbRotaryType->setTitle(Tr("Rotary Type"));
        rbChuckRotary->setText(Tr("Chuck"));
        rbRollerRotary->setText(Tr("Roller"));
        cbEnableRotary->setText(Tr("Enable Rotary"));
        cbMirrorOutput->setText(Tr("Mirror Output to Rotary"));
        cbMirrorOutput->setToolTip(
            Tr("When enabled, vertically flips all output to the rotary.\nReverses the "
               "output without re-wiring, or turning the machine."));
        gbRotaryAxis->setTitle(Tr("Rotary Axis"));
        rb_AxisY->setText(Tr("Y Axis"));
        rb_AxisZ->setText(Tr("Z Axis"));
        rb_AxisAU->setText(Tr("A Axis"));
        rb_AxisBV->setText(Tr("B Axis"));
        lblCustomAxis->setText(Tr(
            "<html><head/><body><p align=\"center\">Axis configured in<br/>Custom GCode</p></body></html>"));
        pbTest->setText(Tr("Test"));
        lblStepsPerRot->setText(Tr("Steps per Rotation"));
        lblDiameter->setText(Tr("Roller or Object Diameter"));
        lblRollerDisclaimer->setText(
            Tr("For a roller rotary the values below are not required.\nThis is just a useful calculator."));
        lblDiameter_2->setText(Tr("Object Diameter"));
        lblCircumference->setText(Tr("Circumference"));
        lblStatus->setText(Tr("Status"));
        pbReadSettings->setText(Tr("Read Settings"));
    }
};

RotarySetupDialog::RotarySetupDialog(QWidget* parent)
    : QDialog(parent), form(std::make_unique<RotarySetupDialogForm>())
{
    updating = true;
    form->setupUi(this);
    // Ranges in millimetres, shown in the display unit.
    UnitSpinBox::SetLengthValue(form->sbDiameter, 0.0f, 1000.0f, 5.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbDiameter_2, 0.0f, 1000.0f, 5.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbCircumference, 0.0f, 3150.0f, 5.0f, 3);
    for (QDoubleSpinBox* box : {form->sbDiameter, form->sbDiameter_2, form->sbCircumference})
        box->setSuffix(LengthSuffix());
    updating = false;
}

RotarySetupDialog::~RotarySetupDialog() = default;

void RotarySetupDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (settingsValid)
        return;
    if (protocol && !protocol->ReadsRotaryFromController())
    {
        form->lblStatus->hide();
        form->pbReadSettings->hide();
    }
    on_pbReadSettings_clicked();
}

int RotarySetupDialog::ChosenAxis() const
{
    int chosen = 1;
    if (form->rb_AxisZ->isChecked())
        chosen = 2;
    if (form->rb_AxisAU->isChecked())
        chosen = 3;
    if (form->rb_AxisBV->isChecked())
        chosen = 4;
    return chosen;
}

void RotarySetupDialog::on_pbReadSettings_clicked()
{
    enabled = false;
    diameterDrives = true;
    axis = 1;
    stepsPerRotation = 360.0f;
    diameter = 50.0f;
    objDiameter = 50.0f;
    bool loaded = false;
    if (device && protocol)
    {
        if (protocol->ReadsRotaryFromController())
        {
            loaded = protocol->LoadRotarySettings(enabled, axis, stepsPerRotation, diameter);
            form->lblStatus->setText(loaded ? Tr("Settings read from controller successfully")
                                            : Tr("Error: Settings could not be read from controller"));
        }
        else
        {
            protocol->LoadRotarySettings(enabled, axis, stepsPerRotation, diameter);
            loaded = true;
        }
        device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
        device->GetSettingBool(QLatin1StringView("rotaryIsChuck"), isChuck);
        device->GetSettingFloat(QLatin1StringView("rotaryObjDiameter"), objDiameter);
    }

    updating = true;
    form->rbChuckRotary->setChecked(isChuck);
    form->rbRollerRotary->setChecked(!isChuck);
    form->cbMirrorOutput->setChecked(mirror);
    form->cbEnableRotary->setChecked(enabled);
    QRadioButton* radios[] = {form->rb_AxisY, form->rb_AxisZ, form->rb_AxisAU, form->rb_AxisBV};
    // An axis outside 1 to 4 leaves every radio unchecked.
    for (QRadioButton* r : radios)
        r->setAutoExclusive(false);
    for (int i = 0; i < 4; ++i)
    {
        radios[i]->setChecked(axis == i + 1);
        radios[i]->show();
    }
    for (QRadioButton* r : radios)
        r->setAutoExclusive(true);
    form->lblCustomAxis->hide();
    if (protocol)
    {
        for (int i = 0; i < 4; ++i)
            radios[i]->setEnabled(protocol->SupportsRotaryAxis(i + 1));
        if (!protocol->SupportsRotaryAxis(4))
            form->rb_AxisBV->hide();
        if (protocol->UsesCustomRotaryAxis())
        {
            form->lblCustomAxis->show();
            for (QRadioButton* r : radios)
                r->hide();
        }
    }
    form->sbStepsPerRotation->setValue(double(stepsPerRotation));
    SetBoxMillimetres(form->sbDiameter, diameter);
    if (!isChuck)
        SetBoxMillimetres(form->sbDiameter_2, objDiameter);
    updating = false;

    SetAxis(axis);
    settingsValid = loaded;
    UpdateCalculator();
    QMetaObject::invokeMethod(this, isChuck ? "on_rbChuckRotary_clicked" : "on_rbRollerRotary_clicked",
                              Qt::QueuedConnection);
}

void RotarySetupDialog::SetAxis(int n)
{
    if (!protocol)
        return;
    ShowAxisUnits(form->lblStepsPerRot, form->sbStepsPerRotation, protocol->GetRotaryAxisUnits(n), this);
}

void RotarySetupDialog::UpdateCalculator()
{
    RotaryCalculator<RotarySetupDialog>::Update(*this);
}

void RotarySetupDialog::on_rb_AxisY_clicked()
{
    SetAxis(1);
}

void RotarySetupDialog::on_rb_AxisZ_clicked()
{
    SetAxis(2);
}

void RotarySetupDialog::on_rb_AxisAU_clicked()
{
    SetAxis(3);
}

void RotarySetupDialog::on_rb_AxisBV_clicked()
{
    SetAxis(4);
}

void RotarySetupDialog::on_sbDiameter_valueChanged(double /*value*/)
{
    RotaryCalculator<RotarySetupDialog>::BoxChanged(*this, true);
}

void RotarySetupDialog::on_sbDiameter_2_valueChanged(double /*value*/)
{
    RotaryCalculator<RotarySetupDialog>::BoxChanged(*this, true);
}

void RotarySetupDialog::on_sbCircumference_valueChanged(double /*value*/)
{
    RotaryCalculator<RotarySetupDialog>::BoxChanged(*this, false);
}

void RotarySetupDialog::on_sbStepsPerRotation_valueChanged(double value)
{
    stepsPerRotation = float(value);
    if (protocol && protocol->GetRotaryAxisUnits(ChosenAxis()) == 1)
        stepsPerRotation = 360.0f;
}

void RotarySetupDialog::on_rbChuckRotary_clicked()
{
    ShowRotaryType(form->Rows(), true, objDiameter, this);
}

void RotarySetupDialog::on_rbRollerRotary_clicked()
{
    ShowRotaryType(form->Rows(), false, objDiameter, this);
}

void RotarySetupDialog::on_pbTest_clicked()
{
    if (!device)
        return;
    const bool keptChuck = isChuck;
    const bool keptEnabled = enabled;
    const int keptAxis = axis;
    const float keptSteps = stepsPerRotation;
    const float keptDiameter = diameter;
    const int chosen = ChosenAxis();
    UpdateCalculator();
    if (!protocol || !protocol->SaveRotarySettings(true, chosen, stepsPerRotation, diameter))
    {
        form->lblStatus->setText(Tr("Error: Settings could not be written to controller"));
        return;
    }
    // One turn of the rotary, 20 mm wide.
    const Rect2 turn(0.0f, 0.0f, 20.0f, RotaryPi * diameter);
    const std::array<Point2, 4> corners = turn.GetCorners();
    const QList<Point2> outline(corners.begin(), corners.end());
    JobOptions options;
    options.startFrom = StartFrom_CurrentPosition;
    options.anchorH = 0;
    options.anchorV = 2;
    options.rotaryEnabled = true;
    options.rotaryAxis = chosen;
    options.rotarySteps = stepsPerRotation;
    options.rotaryDiameter = diameter;
    protocol->Frame(outline, options, 30.0f, 0.0f, false, false);

    const qint64 waitStart = RunClockNow();
    while (protocol->IsBusy() && RunClockNow() - waitStart < FrameWaitLimitMs)
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        RunClockSleep(10);
    }
    if (!protocol->SaveRotarySettings(keptEnabled, keptAxis, keptSteps, keptDiameter))
        form->lblStatus->setText(Tr("Error: Settings could not be restored to controller after test run"));
    isChuck = keptChuck;
}

void RotarySetupDialog::done(int result)
{
    if (result != QDialog::Accepted || !settingsValid)
    {
        QDialog::done(result);
        return;
    }
    enabled = form->cbEnableRotary->isChecked();
    mirror = form->cbMirrorOutput->isChecked();
    const int chosen = ChosenAxis();
    UpdateCalculator();
    if (device)
    {
        device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
        device->SetSettingBool(QLatin1StringView("rotaryIsChuck"), isChuck);
        if (!isChuck)
            device->SetSettingFloat(QLatin1StringView("rotaryObjDiameter"), objDiameter);
    }
    if (protocol && protocol->SaveRotarySettings(enabled, chosen, stepsPerRotation, diameter))
    {
        if (RotaryHooks* window = GetRotaryHooks())
            window->SetRotaryMirror(enabled && mirror);
        QDialog::done(QDialog::Accepted);
        return;
    }
    form->lblStatus->setText(Tr("Error: Settings could not be written to controller"));
}
