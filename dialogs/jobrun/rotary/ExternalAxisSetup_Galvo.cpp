#include "dialogs/jobrun/rotary/ExternalAxisSetup_Galvo.h"

#include "CoreGui/laser/Protocol.h"
#include "dialogs/kit/RunClock.h"

#include <QButtonGroup>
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
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("ExternalAxisSetup_Galvo", text);
}

template <typename T> T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* Text(QWidget* parent, const char* name, const char* text, bool right)
{
    auto* label = Named<QLabel>(parent, name);
    label->setText(Tr(text));
    label->setAlignment((right ? Qt::AlignRight | Qt::AlignTrailing : Qt::AlignLeft | Qt::AlignLeading) |
                        Qt::AlignVCenter);
    return label;
}

QSpinBox* Whole(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* box = Named<QSpinBox>(parent, name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}
} // namespace

struct ExternalAxisSetup_GalvoForm
{
    QRadioButton* rbMotor1 = nullptr;
    QRadioButton* rbMotor2 = nullptr;
    QRadioButton* rbRotating = nullptr;
    QRadioButton* rbLinear = nullptr;
    QCheckBox* cbReverseAxis = nullptr;
    QLabel* lblStepsPerUnit = nullptr;
    QDoubleSpinBox* sbStepsPerUnit = nullptr;
    QSpinBox* sbMinSpeed = nullptr;
    QSpinBox* sbMaxSpeed = nullptr;
    QSpinBox* sbAccelTime = nullptr;
    QCheckBox* cbReturnToStart = nullptr;
    QSpinBox* sbReturnSpeed = nullptr;
    QPushButton* pbTest = nullptr;
    QCheckBox* cbHomeAxis = nullptr;
    QSpinBox* sbHomeSpeed = nullptr;
    QSpinBox* sbHomeTimeout = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void Build(QDialog* d)
    {
        d->setWindowTitle(Tr("External Axis Setup"));
        d->resize(580, 348);
        auto* outer = new QVBoxLayout(d);
        auto* top = new QHBoxLayout;
        auto* left = new QVBoxLayout;

        auto* motorRow = new QHBoxLayout;
        motorRow->addWidget(Text(d, "label_4", "Motor #", false));
        rbMotor1 = Named<QRadioButton>(d, "rbMotor1");
        rbMotor1->setText(Tr("Motor 1"));
        rbMotor1->setChecked(true);
        rbMotor2 = Named<QRadioButton>(d, "rbMotor2");
        rbMotor2->setText(Tr("Motor 2"));
        auto* motors = new QButtonGroup(d);
        motors->setObjectName(QStringLiteral("btnGrpMotors"));
        motors->addButton(rbMotor1);
        motors->addButton(rbMotor2);
        motorRow->addWidget(rbMotor1);
        motorRow->addWidget(rbMotor2);
        motorRow->addStretch();
        left->addLayout(motorRow);

        auto* typeRow = new QHBoxLayout;
        typeRow->addWidget(Text(d, "label", "Axis type:", false));
        rbRotating = Named<QRadioButton>(d, "rbRotating");
        rbRotating->setText(Tr("Rotating"));
        rbRotating->setChecked(true);
        rbLinear = Named<QRadioButton>(d, "rbLinear");
        rbLinear->setText(Tr("Linear"));
        auto* types = new QButtonGroup(d);
        types->setObjectName(QStringLiteral("btnGrpAxisType"));
        types->addButton(rbRotating);
        types->addButton(rbLinear);
        typeRow->addWidget(rbRotating);
        typeRow->addWidget(rbLinear);
        typeRow->addStretch();
        left->addLayout(typeRow);

        auto* axisGroup = Named<QGroupBox>(d, "groupBox");
        axisGroup->setTitle(Tr("Axis Settings"));
        auto* grid = new QGridLayout(axisGroup);
        cbReverseAxis = Named<QCheckBox>(axisGroup, "cbReverseAxis");
        cbReverseAxis->setText(Tr("Reverse direction"));
        grid->addWidget(cbReverseAxis, 0, 1, 1, 2);
        lblStepsPerUnit = Text(axisGroup, "lblStepsPerUnit", "Steps per unit:", true);
        sbStepsPerUnit = Named<QDoubleSpinBox>(axisGroup, "sbStepsPerUnit");
        sbStepsPerUnit->setRange(1.0, 256000.0);
        sbStepsPerUnit->setDecimals(1);
        sbStepsPerUnit->setValue(6400.0);
        grid->addWidget(lblStepsPerUnit, 1, 0);
        grid->addWidget(sbStepsPerUnit, 1, 1);
        sbMinSpeed = Whole(axisGroup, "sbMinSpeed", 1, 50000, 100);
        grid->addWidget(Text(axisGroup, "lblMinSpeed", "Min Speed:", true), 2, 0);
        grid->addWidget(sbMinSpeed, 2, 1);
        grid->addWidget(Text(axisGroup, "lblMinSpeedUnit", "Steps/sec", false), 2, 2);
        sbMaxSpeed = Whole(axisGroup, "sbMaxSpeed", 1, 50000, 3000);
        grid->addWidget(Text(axisGroup, "lblMaxSpeed", "Max Speed:", true), 3, 0);
        grid->addWidget(sbMaxSpeed, 3, 1);
        grid->addWidget(Text(axisGroup, "lblMaxSpeedUnit", "Steps/sec", false), 3, 2);
        sbAccelTime = Whole(axisGroup, "sbAccelTime", 1, 3000, 100);
        grid->addWidget(Text(axisGroup, "lblAccelTime", "Acceleration time:", true), 4, 0);
        grid->addWidget(sbAccelTime, 4, 1);
        grid->addWidget(Text(axisGroup, "lblAccelTimeUnit", "ms", false), 4, 2);
        cbReturnToStart = Named<QCheckBox>(axisGroup, "cbReturnToStart");
        cbReturnToStart->setText(Tr("Return to start position"));
        grid->addWidget(cbReturnToStart, 5, 1, 1, 2);
        sbReturnSpeed = Whole(axisGroup, "sbReturnSpeed", 1, 50000, 3000);
        grid->addWidget(Text(axisGroup, "lblMinSpeed_2", "Return Speed:", true), 6, 0);
        grid->addWidget(sbReturnSpeed, 6, 1);
        grid->addWidget(Text(axisGroup, "lblMinSpeedUnit_2", "Steps/sec", false), 6, 2);
        pbTest = Named<QPushButton>(axisGroup, "pbTest");
        pbTest->setText(Tr("Test"));
        // Enter after a Test is OK, not another turn of the motor.
        pbTest->setAutoDefault(false);
        grid->addWidget(pbTest, 7, 1);
        left->addWidget(axisGroup);
        top->addLayout(left);

        auto* homeGroup = Named<QGroupBox>(d, "groupBox_2");
        homeGroup->setTitle(Tr("Homing"));
        auto* homeGrid = new QGridLayout(homeGroup);
        cbHomeAxis = Named<QCheckBox>(homeGroup, "cbHomeAxis");
        cbHomeAxis->setText(Tr("Home on start"));
        homeGrid->addWidget(cbHomeAxis, 0, 0, 1, 3);
        sbHomeSpeed = Whole(homeGroup, "sbHomeSpeed", 1, 50000, 500);
        homeGrid->addWidget(Text(homeGroup, "label_2", "Speed:", true), 1, 0);
        homeGrid->addWidget(sbHomeSpeed, 1, 1);
        homeGrid->addWidget(Text(homeGroup, "lblHomeSpeedUnits", "Steps/sec", false), 1, 2);
        sbHomeTimeout = Whole(homeGroup, "sbHomeTimeout", 1, 60, 1);
        homeGrid->addWidget(Text(homeGroup, "label_3", "Timeout:", true), 2, 0);
        homeGrid->addWidget(sbHomeTimeout, 2, 1);
        homeGrid->addWidget(Text(homeGroup, "lblHomeTimeUnits", "Seconds", false), 2, 2);
        homeGrid->setRowStretch(3, 1);
        top->addWidget(homeGroup);
        outer->addLayout(top);

        buttonBox = Named<QDialogButtonBox>(d, "buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        outer->addWidget(buttonBox);

        QWidget* order[] = {rbMotor1,    rbMotor2,        rbRotating,    rbLinear,   cbReverseAxis,
                            sbStepsPerUnit, sbMinSpeed,   sbMaxSpeed,    sbAccelTime, cbReturnToStart,
                            sbReturnSpeed, pbTest,        cbHomeAxis,    sbHomeSpeed, sbHomeTimeout};
        for (size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
};

ExternalAxisSetup_Galvo::ExternalAxisSetup_Galvo(QWidget* parent)
    : QDialog(parent), form(std::make_unique<ExternalAxisSetup_GalvoForm>())
{
    setObjectName(QStringLiteral("ExternalAxisSetup_Galvo"));
    form->Build(this);
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(form->rbRotating, &QRadioButton::toggled, this, &ExternalAxisSetup_Galvo::on_rbRotating_toggled);
    connect(form->rbMotor1, &QRadioButton::toggled, this, &ExternalAxisSetup_Galvo::on_rbMotor1_toggled);
    connect(form->cbReturnToStart, &QCheckBox::stateChanged, this,
            &ExternalAxisSetup_Galvo::on_cbReturnToStart_stateChanged);
    connect(form->cbHomeAxis, &QCheckBox::stateChanged, this, &ExternalAxisSetup_Galvo::on_cbHomeAxis_stateChanged);
    connect(form->pbTest, &QPushButton::clicked, this, &ExternalAxisSetup_Galvo::on_pbTest_clicked);
    connect(this, &QDialog::accepted, this, &ExternalAxisSetup_Galvo::on_ExternalAxisSetup_Galvo_accepted);
}

ExternalAxisSetup_Galvo::~ExternalAxisSetup_Galvo() = default;

int ExternalAxisSetup_Galvo::TestLimitMs(float distance, int maxSpeed, int accelTime)
{
    // A top speed of 0 would divide by zero: only the ramps count then.
    const double travel = maxSpeed > 0 ? double(std::fabs(distance)) / double(maxSpeed) * 1000.0 : 0.0;
    const double limit = std::trunc(travel + 2.0 * double(accelTime));
    return int(std::clamp(limit, 0.0, 1.0e9)) + 250;
}

void ExternalAxisSetup_Galvo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown)
        return;
    if (protocol)
    {
        protocol->LoadExternalAxisSettings(records[0], 0);
        protocol->LoadExternalAxisSettings(records[1], 1);
    }
    if (motor != 0 && motor != 1)
        motor = 0;
    working = records[motor];
    FillForm();
    shown = true;
}

void ExternalAxisSetup_Galvo::FillForm()
{
    updating = true;
    form->rbMotor1->setChecked(motor == 0);
    form->rbMotor2->setChecked(motor == 1);
    form->rbRotating->setChecked(working.isRotary);
    form->rbLinear->setChecked(!working.isRotary);
    form->lblStepsPerUnit->setText(working.isRotary ? Tr("Steps per rotation") : Tr("Steps per mm"));
    form->sbStepsPerUnit->setValue(double(working.stepsPerUnit));
    form->cbReverseAxis->setChecked(working.reverseDirection);
    form->sbMinSpeed->setValue(working.minSpeed);
    form->sbMaxSpeed->setValue(working.maxSpeed);
    form->sbAccelTime->setValue(working.accelTimeMs);
    form->cbReturnToStart->setChecked(working.doReturn);
    form->sbReturnSpeed->setValue(working.returnSpeed);
    form->cbHomeAxis->setChecked(working.doHome);
    form->sbHomeSpeed->setValue(working.homeSpeed);
    form->sbHomeTimeout->setValue(working.homeTimeout);
    form->sbReturnSpeed->setEnabled(working.doReturn);
    form->sbHomeSpeed->setEnabled(working.doHome);
    form->sbHomeTimeout->setEnabled(working.doHome);
    updating = false;
}

void ExternalAxisSetup_Galvo::ReadForm()
{
    working.isRotary = form->rbRotating->isChecked();
    working.stepsPerUnit = float(form->sbStepsPerUnit->value());
    working.reverseDirection = form->cbReverseAxis->isChecked();
    working.minSpeed = form->sbMinSpeed->value();
    working.maxSpeed = form->sbMaxSpeed->value();
    working.accelTimeMs = form->sbAccelTime->value();
    working.doReturn = form->cbReturnToStart->isChecked();
    working.returnSpeed = form->sbReturnSpeed->value();
    working.doHome = form->cbHomeAxis->isChecked();
    working.homeSpeed = form->sbHomeSpeed->value();
    working.homeTimeout = form->sbHomeTimeout->value();
    if (motor == 0 || motor == 1)
        records[motor] = working;
}

void ExternalAxisSetup_Galvo::on_rbRotating_toggled(bool checked)
{
    if (updating)
        return;
    ReadForm();
    working.isRotary = checked;
    FillForm();
}

void ExternalAxisSetup_Galvo::on_rbMotor1_toggled(bool checked)
{
    if (updating)
        return;
    // The edits typed for the motor being left are kept.
    ReadForm();
    motor = checked ? 0 : 1;
    working = records[motor];
    FillForm();
}

void ExternalAxisSetup_Galvo::on_cbReturnToStart_stateChanged(int state)
{
    form->sbReturnSpeed->setEnabled(state != 0);
}

void ExternalAxisSetup_Galvo::on_cbHomeAxis_stateChanged(int state)
{
    form->sbHomeSpeed->setEnabled(state != 0);
    form->sbHomeTimeout->setEnabled(state != 0);
}

void ExternalAxisSetup_Galvo::on_pbTest_clicked()
{
    if (!device || !protocol)
        return;
    ReadForm();
    const float distance = (working.isRotary ? 1.0f : 50.0f) * working.stepsPerUnit;
    qint32 n = 0;
    if (std::fabs(distance) < 2.0e9f)
        n = qint32(std::trunc(distance));
    if (working.reverseDirection)
        n = -n;
    const int limit = TestLimitMs(distance, working.maxSpeed, working.accelTimeMs);
    if (!protocol->MoveExternalAxis(motor, float(working.minSpeed), float(working.maxSpeed),
                                    float(working.accelTimeMs), n, true))
        return;
    const qint64 start = RunClockNow();
    for (;;)
    {
        const qint64 spent = RunClockNow() - start;
        if (spent >= limit)
            break;
        if (protocol->IsExternalAxisIdle() && !protocol->IsBusy())
            break;
        RunClockSleep(int(std::min<qint64>(10, limit - spent)));
    }
    RunClockSleep(1000);
    protocol->MoveExternalAxis(motor, float(working.minSpeed), float(working.maxSpeed), float(working.accelTimeMs),
                               -n, true);
}

void ExternalAxisSetup_Galvo::on_ExternalAxisSetup_Galvo_accepted()
{
    ReadForm();
    if (!protocol)
        return;
    protocol->SaveExternalAxisSettings(records[0], 0);
    protocol->SaveExternalAxisSettings(records[1], 1);
}
