/*
 * Lets the user edit a galvo machine's rotary settings, try them with a test turn and store them
 * through the driver. Showing the dialog starts a read, which fills the members with defaults,
 * replaces them with the driver's values when driver and device are set, and copies them into the
 * widgets. The base class then finishes the read and handles the diameter boxes. Test works from
 * the boxes as they stand, without saving. OK ends in done(), which gathers the widgets into the
 * members, merges them into a freshly loaded record and closes once the driver has taken it.
 */
#include "dialogs/jobrun/rotary/RotarySetupDialog_Galvo.h"

#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "dialogs/kit/RunClock.h"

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
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("RotarySetupDialog_Galvo", text);
}

// The order of the setters matters: a spin box rounds its range and value to the decimals in force
// and clamps the value to the range. Set before the range, a speed of 3000 would be cut to Qt's
// default maximum of 99.99.
QDoubleSpinBox* NumberBox(QWidget* parent, const char* name, int decimals, double maximum, double step,
                          double value)
{
    auto* box = RotaryNumberBox(parent, name);
    box->setDecimals(decimals);
    box->setRange(0.0, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

// A whole number from a box, within the int range.
int WholeValue(const QDoubleSpinBox* box)
{
    // Truncates toward zero. The comparisons below are negated so that NaN, which fails every
    // comparison, takes the first return instead of reaching the cast, where it would be
    // undefined.
    const double v = std::trunc(box->value());
    if (!(v > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(v < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(v);
}

} // namespace

// Longest time the test waits for one turn: the turn at full speed, twice the acceleration time
// and a margin of 250 ms. With 5000 steps, a speed of 3000 and 100 ms of acceleration, that is
// 1666.7 + 200, truncated to 1866, plus 250, so 2116 ms.
int RotaryTestWaitLimitMs(float stepsPerRotation, int maxSpeed, int accelTime)
{
    double turn = 0.0;
    // A speed of zero would divide by zero, so the turn then counts as 0 ms and only the
    // acceleration and the margin remain.
    if (maxSpeed > 0)
        turn = double(stepsPerRotation) / double(maxSpeed) * 1000.0;
    const double limit = std::trunc(turn + 2.0 * double(accelTime)) + 250.0;
    // A limit too large for int, or NaN, becomes the largest int; a negative one becomes 0 below,
    // which ends the wait after the first poll.
    if (!(limit < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    if (!(limit > 0.0))
        return 0;
    return int(limit);
}

struct RotarySetupDialog_GalvoForm : RotarySetupFormBase
{
    QCheckBox* cbReverseDirection = nullptr;
    QCheckBox* cbReturnToStart = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* lblSplitSize = nullptr;
    QDoubleSpinBox* sbSplitSize = nullptr;
    QLabel* lblOverlap = nullptr;
    QDoubleSpinBox* sbOverlap = nullptr;
    QRadioButton* rb_AxisX = nullptr;
    QRadioButton* rb_AxisY = nullptr;
    QLabel* lblAxisIcon = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label = nullptr;
    QLabel* lblStepsPerRot_2 = nullptr;
    QDoubleSpinBox* sbMinSpeed = nullptr;
    QLabel* lblStepsPerRot_3 = nullptr;
    QDoubleSpinBox* sbMaxSpeed = nullptr;
    QLabel* lblStepsPerRot_4 = nullptr;
    QDoubleSpinBox* sbAccelTime = nullptr;
    QLabel* lblStepsPerRot_5 = nullptr;
    QDoubleSpinBox* sbReturnSpeed = nullptr;

    void setupUi(QDialog* d)
    {
        SetUpWindow(d, "RotarySetupDialog_Galvo", 550, 569);
        auto* top = new QVBoxLayout(d);
        // The returned switches follow the order of these names, so the two indexes below must
        // change along with the list.
        const QList<QCheckBox*> switches = AddTypeGroup(d, top, {"cbReverseDirection", "cbReturnToStart"});
        cbReverseDirection = switches[0];
        cbReturnToStart = switches[1];
        cbReturnToStart->setChecked(true);

        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        groupBox = RotaryNamed<QGroupBox>(d, "groupBox");
        auto* split = new QGridLayout(groupBox);
        sbSplitSize = NumberBox(groupBox, "sbSplitSize", 3, 100.0, 2.5, 5.0);
        lblSplitSize = RotaryNamed<QLabel>(groupBox, "lblSplitSize");
        sbOverlap = NumberBox(groupBox, "sbOverlap", 3, 5.0, 0.1, 0.1);
        lblOverlap = RotaryNamed<QLabel>(groupBox, "lblOverlap");
        split->addWidget(sbSplitSize, 0, 0);
        split->addWidget(lblSplitSize, 0, 1);
        split->addWidget(sbOverlap, 1, 0);
        split->addWidget(lblOverlap, 1, 1);
        left->addWidget(groupBox);
        // AddAxisGroup also sets gbRotaryAxis, which the axis radios below need as their parent;
        // that shared parent makes them exclusive.
        auto* axisRow = new QHBoxLayout(AddAxisGroup(d));
        auto* axisColumn = new QVBoxLayout;
        rb_AxisX = RotaryNamed<QRadioButton>(gbRotaryAxis, "rb_AxisX");
        rb_AxisY = RotaryNamed<QRadioButton>(gbRotaryAxis, "rb_AxisY");
        rb_AxisY->setChecked(true);
        axisColumn->addWidget(rb_AxisX);
        axisColumn->addWidget(rb_AxisY);
        axisRow->addLayout(axisColumn);
        lblAxisIcon = RotaryNamed<QLabel>(gbRotaryAxis, "lblAxisIcon");
        lblAxisIcon->setAlignment(Qt::AlignCenter);
        axisRow->addWidget(lblAxisIcon, 1);
        left->addWidget(gbRotaryAxis);
        AddTest(d, left);
        columns->addLayout(left, 4);

        auto* right = new QVBoxLayout;
        label_2 = RotaryNamed<QLabel>(d, "label_2");
        right->addWidget(label_2);
        auto* grid = new QGridLayout;
        int row = 0;
        // Fills rows 0 to 4 and leaves `row` at 5, so the motor heading goes into row 5 and the
        // four motor boxes into rows 6 to 9.
        AddDiameterRows(d, grid, row);
        label = RotaryNamed<QLabel>(d, "label");
        sbMinSpeed = NumberBox(d, "sbMinSpeed", 0, 100000.0, 20.0, 100.0);
        lblStepsPerRot_2 = RotaryNamed<QLabel>(d, "lblStepsPerRot_2");
        sbMaxSpeed = NumberBox(d, "sbMaxSpeed", 0, 100000.0, 20.0, 3000.0);
        lblStepsPerRot_3 = RotaryNamed<QLabel>(d, "lblStepsPerRot_3");
        sbAccelTime = NumberBox(d, "sbAccelTime", 0, 100000.0, 20.0, 100.0);
        lblStepsPerRot_4 = RotaryNamed<QLabel>(d, "lblStepsPerRot_4");
        sbReturnSpeed = NumberBox(d, "sbReturnSpeed", 0, 100000.0, 20.0, 100.0);
        lblStepsPerRot_5 = RotaryNamed<QLabel>(d, "lblStepsPerRot_5");
        grid->addWidget(label, row++, 0, 1, 2);
        // The labels numbered _2 to _5 belong to speeds and a time, in spite of their names; these
        // pairs decide which caption stands beside which box.
        for (auto [field, name] : {std::pair<QWidget*, QWidget*>{sbMinSpeed, lblStepsPerRot_2},
                                   {sbMaxSpeed, lblStepsPerRot_3},
                                   {sbAccelTime, lblStepsPerRot_4},
                                   {sbReturnSpeed, lblStepsPerRot_5}})
        {
            grid->addWidget(field, row, 0);
            grid->addWidget(name, row++, 1);
        }
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 5);
        right->addLayout(grid);
        right->addStretch();
        columns->addLayout(right, 5);
        top->addLayout(columns);

        // Calls retranslateUi, which touches all the widgets created above, and then connects the
        // slots, so nothing can be added after it without missing both.
        FinishForm(d, top, 0, "RotarySetupDialog_Galvo");
    }

    void retranslateUi(QDialog* /*d*/) override
    {
        cbReverseDirection->setText(Tr("Reverse Rotary Direction"));
        cbReverseDirection->setToolTip(
            Tr("When enabled, vertically flips all output to the rotary.\nReverses "
               "the output without re-wiring, or turning the machine."));
        cbReturnToStart->setText(Tr("Return to starting point"));
        cbReturnToStart->setToolTip(
            Tr("When rotary marking is complete, reset the rotary to the starting position"));
        groupBox->setTitle(Tr("Split Setup"));
        lblSplitSize->setText(Tr("Split size (mm)"));
        lblOverlap->setText(Tr("Overlap (mm)"));
        rb_AxisX->setText(Tr("X Axis"));
        rb_AxisX->setToolTip(Tr("X Axis is wrapped around the object"));
        rb_AxisY->setText(Tr("Y Axis"));
        rb_AxisY->setToolTip(Tr("Y Axis is wrapped around the object"));
        label_2->setText(Tr("Rotary settings:"));
        // FinishForm gives this shared label no text, so it is set here. The two values it speaks
        // of are the object diameter and the circumference, the rows directly below it.
        lblRollerDisclaimer->setText(Tr("With a roller rotary, the next two values are not used.\nThis is "
                                        "provided as a helpful calculator."));
        label->setText(Tr("Motor speed settings:"));
        lblStepsPerRot_2->setText(Tr("Min Speed (pulses/sec)"));
        lblStepsPerRot_3->setText(Tr("Max Speed (pulses/sec)"));
        lblStepsPerRot_4->setText(Tr("Acceleration Time (ms)"));
        lblStepsPerRot_5->setText(Tr("Return Speed (pulses/sec)"));
    }
};

RotarySetupDialog_Galvo::RotarySetupDialog_Galvo(QWidget* parent)
    : RotarySetupDialogBase(parent, 0, 5000.0f), form(std::make_unique<RotarySetupDialog_GalvoForm>())
{
    // m_form is still null during setupUi, and the flag keeps UpdateCalculator from using it.
    // UseForm lowers the flag again.
    updating = true;
    form->setupUi(this);
    // The largest diameter, 1000 mm, has a circumference of about 3141.6 mm, so 3142 leaves room
    // for the whole diameter range.
    UseForm(form.get(), 3142.0f);
}

RotarySetupDialog_Galvo::~RotarySetupDialog_Galvo() = default;

void RotarySetupDialog_Galvo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The driver and the device are set after construction, so the read waits until the dialog is
    // shown. A read without them leaves settingsValid false and the next show tries again; after a
    // successful one, showing the dialog again keeps what is in the boxes.
    if (!settingsValid)
        on_pbReadSettings_clicked();
}

int RotarySetupDialog_Galvo::ChosenAxis() const
{
    // Also gives 0 when neither radio is checked, which a stored axis other than 0 or 1 can bring
    // about.
    return form->rb_AxisY->isChecked() ? 1 : 0;
}

void RotarySetupDialog_Galvo::on_pbReadSettings_clicked()
{
    // The defaults come first, so that without a driver or device the dialog still shows usable
    // values.
    ResetReadValues();
    returnToStart = true;
    reverse = false;
    splitSize = 5.0f;
    splitOverlap = 0.1f;
    minSpeed = 200;
    maxSpeed = 3000;
    accelTime = 100;
    returnSpeed = 3000;
    outputCenter = 0.0f;
    if (hideEnable)
        form->cbEnableRotary->hide();
    bool loaded = false;
    if (device && protocol)
    {
        GalvoRotarySettings r;
        protocol->LoadGalvoRotarySettings(r);
        protocol->IsRotaryEnabled(enabled);
        axis = r.axis;
        stepsPerRotation = r.stepsPerUnit;
        minSpeed = r.minSpeed;
        maxSpeed = r.maxSpeed;
        accelTime = r.accelTimeMs;
        returnSpeed = r.returnSpeed;
        reverse = r.reverseDirection;
        returnToStart = r.doReturn;
        diameter = r.diameter;
        objDiameter = r.objDiameter;
        isChuck = r.isChuck;
        splitSize = r.splitSize;
        splitOverlap = r.splitOverlap;
        outputCenter = r.outputCenter;
        loaded = true;
    }

    // Stays up until FinishRead, so the calculator does not run on boxes that are only partly
    // filled.
    updating = true;
    ShowReadType();
    form->cbReverseDirection->setChecked(reverse);
    form->cbEnableRotary->setChecked(enabled);
    form->cbReturnToStart->setChecked(returnToStart);
    // An exclusive group does not let its checked radio be cleared from code. With exclusivity
    // off, both can follow the stored axis, and an axis of 2, say, leaves both clear.
    form->rb_AxisX->setAutoExclusive(false);
    form->rb_AxisY->setAutoExclusive(false);
    form->rb_AxisX->setChecked(axis == 0);
    form->rb_AxisY->setChecked(axis == 1);
    form->rb_AxisX->setAutoExclusive(true);
    form->rb_AxisY->setAutoExclusive(true);
    ShowReadSizes();
    form->sbSplitSize->setValue(double(splitSize));
    form->sbOverlap->setValue(double(splitOverlap));
    form->sbMinSpeed->setValue(double(minSpeed));
    form->sbMaxSpeed->setValue(double(maxSpeed));
    form->sbAccelTime->setValue(double(accelTime));
    form->sbReturnSpeed->setValue(double(returnSpeed));
    // Calls back into SetAxis below, so the picture follows the stored axis although no radio was
    // clicked.
    FinishRead(loaded);
}

void RotarySetupDialog_Galvo::SetAxis(int n)
{
    if (!protocol)
        return;
    RotarySetupDialogBase::SetAxis(n);
    // For an axis other than 0 or 1 the pixmap stays null, which clears the icon instead of
    // leaving the previous axis on show.
    QPixmap picture;
    if (n == 0 || n == 1)
    {
        picture = QPixmap(n == 0 ? QStringLiteral(":/res/graphics/RotaryAxisX.png")
                                 : QStringLiteral(":/res/graphics/RotaryAxisY.png"));
        // A picture that failed to load is not scaled, since Qt warns about scaling a null pixmap.
        if (!picture.isNull())
            picture = picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    form->lblAxisIcon->setPixmap(picture);
}

void RotarySetupDialog_Galvo::on_rb_AxisX_clicked()
{
    SetAxis(0);
}

void RotarySetupDialog_Galvo::on_rb_AxisY_clicked()
{
    SetAxis(1);
}

void RotarySetupDialog_Galvo::on_sbStepsPerRotation_valueChanged(double value)
{
    stepsPerRotation = float(value);
}

// The box just edited wins and the other follows: a minimum of 4000 against a maximum of 3000
// raises the maximum to 4000. This waits for the end of editing because a maximum being typed as
// 5000 passes through 5, which would drag the minimum down with it. Values set from code do not
// emit editingFinished, so a read does not trigger it.
void RotarySetupDialog_Galvo::on_sbMinSpeed_editingFinished()
{
    if (form->sbMinSpeed->value() > form->sbMaxSpeed->value())
        form->sbMaxSpeed->setValue(form->sbMinSpeed->value());
}

void RotarySetupDialog_Galvo::on_sbMaxSpeed_editingFinished()
{
    if (form->sbMinSpeed->value() > form->sbMaxSpeed->value())
        form->sbMinSpeed->setValue(form->sbMaxSpeed->value());
}

// Turns the rotary by one rotation and back with the values now in the boxes. The members take
// those values too, but nothing is stored in the driver's settings.
void RotarySetupDialog_Galvo::on_pbTest_clicked()
{
    if (!device || !protocol)
        return;
    stepsPerRotation = float(form->sbStepsPerRotation->value());
    minSpeed = WholeValue(form->sbMinSpeed);
    maxSpeed = WholeValue(form->sbMaxSpeed);
    accelTime = WholeValue(form->sbAccelTime);
    returnSpeed = WholeValue(form->sbReturnSpeed);
    reverse = form->cbReverseDirection->isChecked();
    const double whole = std::trunc(double(stepsPerRotation));
    // Counts beyond the qint32 range are held at its maximum, whose negative still fits, so both
    // the reversal here and the way back can change the sign without overflow.
    qint32 pulses = whole < double(std::numeric_limits<qint32>::max()) ? qint32(whole)
                                                                       : std::numeric_limits<qint32>::max();
    if (reverse)
        pulses = -pulses;
    // Uses the step count and not `pulses`, which is negative for a reversed rotary and would
    // shorten the wait.
    const int limit = RotaryTestWaitLimitMs(stepsPerRotation, maxSpeed, accelTime);
    // If the first move is refused there is nothing to undo, so the way back is skipped as well.
    if (!protocol->MoveExternalAxis(0, float(minSpeed), float(maxSpeed), float(accelTime), pulses, true))
        return;
    const qint64 start = RunClockNow();
    while (true)
    {
        // Both conditions must hold before the wait ends early. The time limit below ends it if
        // the driver never reports them, so the loop cannot run forever.
        if (protocol->IsExternalAxisIdle() && !protocol->IsBusy())
            break;
        if (RunClockNow() - start >= limit)
            break;
        RunClockSleep(10);
    }
    RunClockSleep(500);
    // The opposite count undoes the first move: 5000 pulses out, -5000 back. This move is started
    // but not waited for.
    protocol->MoveExternalAxis(0, float(minSpeed), float(maxSpeed), float(accelTime), -pulses, true);
}

void RotarySetupDialog_Galvo::done(int result)
{
    // Cancel, Escape and closing the window end here, with nothing written to the driver.
    if (result != QDialog::Accepted)
    {
        QDialog::done(result);
        return;
    }
    enabled = form->cbEnableRotary->isChecked();
    isChuck = form->rbChuckRotary->isChecked();
    reverse = form->cbReverseDirection->isChecked();
    const int chosen = ChosenAxis();
    // Brings stepsPerRotation and isChuck up to date and runs the calculator before the diameters
    // are copied into the record. It also applies the fixed 360 for an axis counted in degrees.
    UpdateCalculator();
    minSpeed = WholeValue(form->sbMinSpeed);
    maxSpeed = WholeValue(form->sbMaxSpeed);
    accelTime = WholeValue(form->sbAccelTime);
    returnSpeed = WholeValue(form->sbReturnSpeed);
    returnToStart = form->cbReturnToStart->isChecked();
    splitSize = float(form->sbSplitSize->value());
    splitOverlap = float(form->sbOverlap->value());
    if (!protocol)
        return;
    // What the dialog does not show keeps its stored value.
    GalvoRotarySettings r;
    // Loaded afresh so that fields not assigned below go back as the driver holds them.
    protocol->LoadGalvoRotarySettings(r);
    r.axis = chosen;
    r.stepsPerUnit = stepsPerRotation;
    r.minSpeed = minSpeed;
    r.maxSpeed = maxSpeed;
    r.accelTimeMs = accelTime;
    r.returnSpeed = returnSpeed;
    r.reverseDirection = reverse;
    r.doReturn = returnToStart;
    r.diameter = diameter;
    r.objDiameter = objDiameter;
    r.isChuck = isChuck;
    r.splitSize = splitSize;
    r.splitOverlap = splitOverlap;
    // No widget shows this value; it goes back as the last read left it.
    r.outputCenter = outputCenter;
    // The enable state is sent only after the settings have been saved. If either call fails, the
    // dialog stays open with the entries still in its boxes.
    if (protocol->SaveGalvoRotarySettings(r) && protocol->SetRotaryEnabled(enabled))
        QDialog::done(QDialog::Accepted);
}
