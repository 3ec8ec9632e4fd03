/*
 * Lets the user read, edit, test and save the rotary set-up of a device. Showing the dialog
 * triggers a read, which takes the axis values from the driver and the mirror, chuck and object
 * diameter values from the device record, then fills the widgets. Edits go back into the same
 * members, and accepting writes them out through the same two routes. The test borrows the
 * driver's stored set-up for one frame and writes the earlier values back afterwards. Nothing is
 * saved on closing unless settingsValid holds.
 */
#include "dialogs/jobrun/rotary/RotarySetupDialog.h"

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"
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

// A free function with a fixed context, because the form struct is no QObject and has no tr() of
// its own.
QString Tr(const char* text)
{
    return QCoreApplication::translate("RotarySetupDialog", text);
}
} // namespace

struct RotarySetupDialogForm : RotarySetupFormBase
{
    QCheckBox* cbMirrorOutput = nullptr;
    QRadioButton* rb_AxisY = nullptr;
    QRadioButton* rb_AxisZ = nullptr;
    QRadioButton* rb_AxisAU = nullptr;
    QRadioButton* rb_AxisBV = nullptr;
    QLabel* lblCustomAxis = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* pbReadSettings = nullptr;

    void setupUi(QDialog* d)
    {
        SetUpWindow(d, "RotarySetupDialog", 464, 464);
        auto* top = new QVBoxLayout(d);
        cbMirrorOutput = AddTypeGroup(d, top, {"cbMirrorOutput"}).first();

        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        auto* axisColumn = new QVBoxLayout(AddAxisGroup(d));
        rb_AxisY = RotaryNamed<QRadioButton>(gbRotaryAxis, "rb_AxisY");
        // Matches ChosenAxis(), which also falls back to axis 1.
        rb_AxisY->setChecked(true);
        rb_AxisZ = RotaryNamed<QRadioButton>(gbRotaryAxis, "rb_AxisZ");
        rb_AxisAU = RotaryNamed<QRadioButton>(gbRotaryAxis, "rb_AxisAU");
        rb_AxisBV = RotaryNamed<QRadioButton>(gbRotaryAxis, "rb_AxisBV");
        lblCustomAxis = RotaryNamed<QLabel>(gbRotaryAxis, "lblCustomAxis");
        for (QWidget* w :
             std::initializer_list<QWidget*>{rb_AxisY, rb_AxisZ, rb_AxisAU, rb_AxisBV, lblCustomAxis})
            axisColumn->addWidget(w);
        left->addWidget(gbRotaryAxis);
        AddTest(d, left);
        columns->addLayout(left);

        auto* grid = new QGridLayout;
        int row = 0;
        AddDiameterRows(d, grid, row);
        grid->setRowStretch(row, 1);
        columns->addLayout(grid, 1);
        top->addLayout(columns);

        lblStatus = RotaryNamed<QLabel>(d, "lblStatus");
        lblStatus->setFrameShape(QFrame::Panel);
        lblStatus->setFrameShadow(QFrame::Sunken);
        top->addWidget(lblStatus);
        auto* bottom = new QHBoxLayout;
        pbReadSettings = RotaryNamed<QPushButton>(d, "pbReadSettings");
        bottom->addWidget(pbReadSettings);
        top->addLayout(bottom);
        FinishForm(d, bottom, 1, "RotarySetupDialog");
    }

    void retranslateUi(QDialog* /*d*/) override
    {
        cbMirrorOutput->setText(Tr("Mirror Output to Rotary"));
        cbMirrorOutput->setToolTip(
            Tr("When enabled, vertically flips all output to the rotary.\nReverses the "
               "output without re-wiring, or turning the machine."));
        rb_AxisY->setText(Tr("Y Axis"));
        rb_AxisZ->setText(Tr("Z Axis"));
        rb_AxisAU->setText(Tr("A Axis"));
        rb_AxisBV->setText(Tr("B Axis"));
        lblCustomAxis->setText(Tr(
            "<html><head/><body><p align=\"center\">Axis configured in<br/>Custom GCode</p></body></html>"));
        lblRollerDisclaimer->setText(
            Tr("For a roller rotary the values below are not required.\nThis is just a useful calculator."));
        lblStatus->setText(Tr("Status"));
        pbReadSettings->setText(Tr("Read Settings"));
    }
};

// The base is constructed before the form member exists, so the form is handed over afterwards
// through UseForm() as a plain pointer; this class keeps ownership. The updating flag goes up
// before setupUi() creates widgets whose signals could reach the handlers.
RotarySetupDialog::RotarySetupDialog(QWidget* parent)
    : RotarySetupDialogBase(parent, 1, 360.0f), form(std::make_unique<RotarySetupDialogForm>())
{
    updating = true;
    form->setupUi(this);
    UseForm(form.get(), 3150.0f);
}

// Defaulted here, where RotarySetupDialogForm is complete, as unique_ptr needs the full type to
// delete it.
RotarySetupDialog::~RotarySetupDialog() = default;

void RotarySetupDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later show keeps the values already in the form instead of reading over the user's edits.
    if (settingsValid)
        return;
    // With nothing to fetch from a controller, the status line and the read button have no use.
    // The read below still runs, to load the values the driver holds.
    if (protocol && !protocol->ReadsRotaryFromController())
    {
        form->lblStatus->hide();
        form->pbReadSettings->hide();
    }
    on_pbReadSettings_clicked();
}

// Turns the radios into the driver's axis number, 1 to 4. With none checked the result is 1, so a
// stored axis of 0, which leaves all four unchecked, is tested and saved as axis 1. Hidden radios
// still count, since hiding does not uncheck them.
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

// Starts from reset values, so nothing of an earlier read survives a failed one. Without a device
// or a driver, loaded stays false and the form shows the reset values.
void RotarySetupDialog::on_pbReadSettings_clicked()
{
    ResetReadValues();
    bool loaded = false;
    if (device && protocol)
    {
        if (protocol->ReadsRotaryFromController())
        {
            // Only a real controller read can fail here; its result decides both the status text
            // and what FinishRead() is told.
            loaded = protocol->LoadRotarySettings(enabled, axis, stepsPerRotation, diameter);
            form->lblStatus->setText(loaded ? Tr("Settings read from controller successfully")
                                            : Tr("Error: Settings could not be read from controller"));
        }
        else
        {
            // The result is not looked at: for a driver that does not read from a controller, the
            // values count as loaded either way.
            protocol->LoadRotarySettings(enabled, axis, stepsPerRotation, diameter);
            loaded = true;
        }
        device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
        device->GetSettingBool(QLatin1StringView("rotaryIsChuck"), isChuck);
        device->GetSettingFloat(QLatin1StringView("rotaryObjDiameter"), objDiameter);
    }

    // Raised before the widgets are filled, as setting them from code emits change signals just as
    // typing does.
    updating = true;
    ShowReadType();
    form->cbMirrorOutput->setChecked(mirror);
    form->cbEnableRotary->setChecked(enabled);
    QRadioButton* radios[] = {form->rb_AxisY, form->rb_AxisZ, form->rb_AxisAU, form->rb_AxisBV};
    // An axis outside 1 to 4 leaves every radio unchecked.
    for (QRadioButton* r : radios)
        r->setAutoExclusive(false);
    // Radio i stands for axis i + 1, so axis 3 checks rb_AxisAU. Each is shown again because an
    // earlier read may have hidden it.
    for (int i = 0; i < 4; ++i)
    {
        radios[i]->setChecked(axis == i + 1);
        radios[i]->show();
    }
    // Exclusivity comes back only after all four are set, so that the next click unchecks the
    // others again.
    for (QRadioButton* r : radios)
        r->setAutoExclusive(true);
    form->lblCustomAxis->hide();
    if (protocol)
    {
        for (int i = 0; i < 4; ++i)
            radios[i]->setEnabled(protocol->SupportsRotaryAxis(i + 1));
        if (!protocol->SupportsRotaryAxis(4))
            form->rb_AxisBV->hide();
        // The label takes the radios' place, since the axis is then not chosen in this dialog.
        if (protocol->UsesCustomRotaryAxis())
        {
            form->lblCustomAxis->show();
            for (QRadioButton* r : radios)
                r->hide();
        }
    }
    ShowReadSizes();
    FinishRead(loaded);
}

// Qt emits clicked for a user's click but not for setChecked(), so filling the form from a read
// does not come through these four slots.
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

// An axis whose units the driver reports as 1 has a fixed 360 here: typing 5000 still leaves
// stepsPerRotation at 360.
void RotarySetupDialog::on_sbStepsPerRotation_valueChanged(double value)
{
    stepsPerRotation = float(value);
    if (protocol && protocol->GetRotaryAxisUnits(ChosenAxis()) == 1)
        stepsPerRotation = 360.0f;
}

void RotarySetupDialog::on_pbTest_clicked()
{
    if (!device)
        return;
    // Copied before UpdateCalculator() and the trial write, so that the set-up in force before the
    // test can be written back.
    const bool keptChuck = isChuck;
    const bool keptEnabled = enabled;
    const int keptAxis = axis;
    const float keptSteps = stepsPerRotation;
    const float keptDiameter = diameter;
    const int chosen = ChosenAxis();
    UpdateCalculator();
    // The trial always enables the rotary, whatever the check box says, and uses the values now in
    // the form.
    if (!protocol || !protocol->SaveRotarySettings(true, chosen, stepsPerRotation, diameter))
    {
        form->lblStatus->setText(Tr("Error: Settings could not be written to controller"));
        return;
    }
    // One turn of the rotary, 20 mm wide.
    const Rect2 turn(0.0f, 0.0f, 20.0f, RotaryPi * diameter);
    // The height is the circumference: a diameter of 50 gives about 157 mm, so the frame's long
    // side takes the rotary once around.
    const std::array<Point2, 4> corners = turn.GetCorners();
    const QList<Point2> outline(corners.begin(), corners.end());
    JobOptions options;
    options.startFrom = StartFrom_CurrentPosition;
    options.anchorH = 0;
    options.anchorV = 2;
    // The job options repeat the values just written, so the frame and the driver's stored set-up
    // agree.
    options.rotaryEnabled = true;
    options.rotaryAxis = chosen;
    options.rotarySteps = stepsPerRotation;
    options.rotaryDiameter = diameter;
    protocol->Frame(outline, options, 30.0f, 0.0f, false, false);

    const qint64 waitStart = RunClockNow();
    // Waits until the driver is idle, but for 60000 ms at most. Events keep being processed so
    // that the window repaints, while user input is held back so that no button can start
    // something else during the test.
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
    // Cancelling, or accepting before a valid read, closes without writing, so values that were
    // never loaded cannot replace stored ones.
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
        // These go to the device record before the driver is asked, so they stay set even if the
        // driver's save fails.
        device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
        device->SetSettingBool(QLatin1StringView("rotaryIsChuck"), isChuck);
        // For a chuck, the object diameter stored earlier is left as it was.
        if (!isChuck)
            device->SetSettingFloat(QLatin1StringView("rotaryObjDiameter"), objDiameter);
    }
    if (protocol && protocol->SaveRotarySettings(enabled, chosen, stepsPerRotation, diameter))
    {
        // The window mirrors only while the rotary is on: with mirror ticked and the rotary
        // disabled it gets false, though the record keeps the tick.
        if (RotaryHooks* window = GetRotaryHooks())
            window->SetRotaryMirror(enabled && mirror);
        QDialog::done(QDialog::Accepted);
        return;
    }
    // QDialog::done() is not called on this path, so the dialog stays open with the entries intact
    // and the user can try again or cancel. A missing driver ends here too.
    form->lblStatus->setText(Tr("Error: Settings could not be written to controller"));
}
