// The rotary runner's form and everything around the run: loading and
// saving the slicing settings, the position and split-size labels, the
// jogs, the set-up, the sanity check and the board inputs.

#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"
#include "dialogs/jobrun/rotary/RotaryRunner_GalvoForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog_Galvo.h"
#include "dialogs/jobrun/rotary/RotarySetupParts.h"
#include "dialogs/kit/RunClock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace
{
// Uses the same translation context as RunnerText, so the form and the dialog share one set of
// texts.
QString Tr(const char* text)
{
    return RunnerText(text);
}

QDoubleSpinBox* LengthBox(QWidget* parent, const char* name, double value)
{
    auto* box = RotaryNumberBox(parent, name);
    // The order matters: QDoubleSpinBox rounds the range and the value to its decimals and limits
    // the value to the range. Setting the value first would cut it to the default maximum of
    // 99.99.
    box->setDecimals(3);
    box->setRange(0.0, 100000.0);
    box->setValue(value);
    return box;
}

QLabel* Label(QWidget* parent, const char* name)
{
    return RotaryNamed<QLabel>(parent, name);
}

QPushButton* Button(QWidget* parent, const char* name, const char* icon = nullptr)
{
    auto* b = RotaryNamed<QPushButton>(parent, name);
    if (icon)
        b->setIcon(QIcon(QLatin1String(icon)));
    return b;
}
} // namespace

// The context string is part of the lookup key for translations. Changing it would make the
// existing translations of these texts go unfound.
QString RunnerText(const char* text)
{
    return QCoreApplication::translate("RotaryRunner_Galvo", text);
}

// Expects millimetres and returns the number without a unit. Inches get five decimals because
// 0.001 mm is only about 0.00004 inch and would vanish with three.
QString RotaryDisplayLength(double mm)
{
    const Units& units = GetAppGlobals().units;
    return QString::number(mm * double(units.lengthFactor), 'f', units.IsInches() ? 5 : 3);
}

// Limits a step count to the range of qint32 before the cast, which would be undefined outside it.
// A value of 1e10 becomes 2147483647, 12.9 becomes 12, and NaN ends at the minimum because the
// first comparison is negated.
qint32 ClampRotarySteps(double steps)
{
    if (!(steps > double(std::numeric_limits<qint32>::min())))
        return std::numeric_limits<qint32>::min();
    if (!(steps < double(std::numeric_limits<qint32>::max())))
        return std::numeric_limits<qint32>::max();
    return qint32(steps);
}

// Creates the widgets and layouts, then sets the tab order, the texts and last the slot
// connections, since each of these steps needs the widgets to exist.
void RotaryRunner_GalvoForm::setupUi(QDialog* d)
{
    // This name is also part of on_RotaryRunner_Galvo_finished, which is connected by name. With
    // another name here the settings would no longer be saved when the dialog finishes.
    d->setObjectName(QStringLiteral("RotaryRunner_Galvo"));
    d->resize(560, 460);
    auto* top = new QVBoxLayout(d);
    auto* columns = new QHBoxLayout;

    groupBox = new QGroupBox(d);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(groupBox);
    int row = 0;
    lblSplitSize = Label(groupBox, "lblSplitSize");
    sbSplitSize = LengthBox(groupBox, "sbSplitSize", 5.0);
    grid->addWidget(lblSplitSize, row, 0);
    grid->addWidget(sbSplitSize, row++, 1, 1, 2);
    lblOverlap = Label(groupBox, "lblOverlap");
    sbOverlap = LengthBox(groupBox, "sbOverlap", 0.1);
    grid->addWidget(lblOverlap, row, 0);
    grid->addWidget(sbOverlap, row++, 1, 1, 2);
    lblObjDiameter = Label(groupBox, "lblObjDiameter");
    sbObjDiameter = LengthBox(groupBox, "sbObjDiameter", 50.0);
    grid->addWidget(lblObjDiameter, row, 0);
    grid->addWidget(sbObjDiameter, row++, 1, 1, 2);
    cbRunWholeShapes = new QCheckBox(groupBox);
    cbRunWholeShapes->setObjectName(QStringLiteral("cbRunWholeShapes"));
    grid->addWidget(cbRunWholeShapes, row++, 0, 1, 3);
    lblMaxShapeSize = Label(groupBox, "lblMaxShapeSize");
    sbMaxShapeSize = LengthBox(groupBox, "sbMaxShapeSize", 20.0);
    // Starts disabled to match the unchecked box above. LoadRotaryForm and the check box's slot
    // keep the two in step afterwards.
    sbMaxShapeSize->setEnabled(false);
    grid->addWidget(lblMaxShapeSize, row, 0);
    grid->addWidget(sbMaxShapeSize, row++, 1, 1, 2);
    line = new QFrame(groupBox);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row++, 0, 1, 3);
    lblMaxShapeSize_2 = Label(groupBox, "lblMaxShapeSize_2");
    sbOutputCenter = LengthBox(groupBox, "sbOutputCenter", 0.0);
    pbShowCenter = Button(groupBox, "pbShowCenter");
    grid->addWidget(lblMaxShapeSize_2, row, 0);
    grid->addWidget(sbOutputCenter, row, 1);
    grid->addWidget(pbShowCenter, row++, 2);
    line_2 = new QFrame(groupBox);
    line_2->setObjectName(QStringLiteral("line_2"));
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line_2, row++, 0, 1, 3);
    // Both radio buttons have the group box as their parent, which is what makes Qt treat them as
    // exclusive. Giving one another parent would allow both to be checked.
    rbRunByShapes = new QRadioButton(groupBox);
    rbRunByShapes->setObjectName(QStringLiteral("rbRunByShapes"));
    rbRunByShapes->setChecked(true);
    grid->addWidget(rbRunByShapes, row++, 0, 1, 3);
    rbRunBySlices = new QRadioButton(groupBox);
    rbRunBySlices->setObjectName(QStringLiteral("rbRunBySlices"));
    grid->addWidget(rbRunBySlices, row++, 0, 1, 3);
    columns->addWidget(groupBox, 3);

    auto* right = new QVBoxLayout;
    lblPosition = Label(d, "lblPosition");
    right->addWidget(lblPosition);
    sbJogDist = LengthBox(d, "sbJogDist", 5.0);
    right->addWidget(sbJogDist);
    pbJogZero = Button(d, "pbJogZero");
    right->addWidget(pbJogZero);
    auto* jogs = new QHBoxLayout;
    pbJogNeg = Button(d, "pbJogNeg");
    pbJogPos = Button(d, "pbJogPos");
    jogs->addWidget(pbJogNeg);
    jogs->addWidget(pbJogPos);
    right->addLayout(jogs);
    pbSetZero = Button(d, "pbSetZero");
    right->addWidget(pbSetZero);
    right->addStretch();
    columns->addLayout(right, 2);
    top->addLayout(columns);

    lblStatus = Label(d, "lblStatus");
    lblStatus->setWordWrap(true);
    top->addWidget(lblStatus);
    lblTime = Label(d, "lblTime");
    top->addWidget(lblTime);
    auto* run = new QHBoxLayout;
    pbStart = Button(d, "pbStart", ":/res/icons/play-128.png");
    pbStart->setShortcut(QKeySequence(QStringLiteral("F2")));
    pbPause = Button(d, "pbPause", ":/res/icons/pause-128.png");
    pbStop = Button(d, "pbStop", ":/res/icons/stop-128.png");
    run->addWidget(pbStart);
    run->addWidget(pbPause);
    run->addWidget(pbStop);
    top->addLayout(run);
    pbFrame = Button(d, "pbFrame", ":/res/icons/square-dashed-rounded-128.png");
    top->addWidget(pbFrame);
    auto* bottom = new QHBoxLayout;
    pbSetup = Button(d, "pbSetup");
    pbSanityCheck = Button(d, "pbSanityCheck");
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, d);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    bottom->addWidget(pbSetup);
    bottom->addWidget(pbSanityCheck);
    bottom->addWidget(buttonBox, 1);
    top->addLayout(bottom);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
    // The Close button has the reject role and so arrives here. The call is virtual and reaches
    // the runner's own reject, which refuses while a run is active.
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);

    QWidget* order[] = {pbStart,        pbPause,        pbStop,       pbFrame,       pbSetup,
                        pbSanityCheck,  sbSplitSize,    sbOverlap,    sbObjDiameter, cbRunWholeShapes,
                        sbMaxShapeSize, sbOutputCenter, pbShowCenter, rbRunByShapes, rbRunBySlices,
                        sbJogDist,      pbJogZero};
    // Each call links one pair, so the order of the array is the order in which Tab walks the
    // controls. It begins with the run buttons.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    retranslateUi(d);
    // Must come after the object names are set, because the slots are found through them. The
    // search includes the dialog itself, which is how its finished signal is connected.
    QMetaObject::connectSlotsByName(d);
}

void RotaryRunner_GalvoForm::retranslateUi(QDialog* d)
{
    d->setWindowTitle(Tr("Rotary Marking"));
    groupBox->setTitle(Tr("Setup"));
    lblSplitSize->setText(Tr("Split size"));
    lblOverlap->setText(Tr("Overlap"));
    lblObjDiameter->setText(Tr("Object Diameter"));
    cbRunWholeShapes->setText(Tr("Run Whole Shapes, if Possible"));
    cbRunWholeShapes->setToolTip(
        Tr("Run entire shapes - requires using Fill shapes individually or by group"));
    lblMaxShapeSize->setText(Tr("Max shape size"));
    sbMaxShapeSize->setToolTip(Tr("Maximum size of a single shape - anything larger will be split "
                                  "according to your Split size"));
    lblMaxShapeSize_2->setText(Tr("Output center"));
    const QString centreTip = Tr("Where the output for each slice will be centered.\nDefaults to center of "
                                 "the work area, but can\nbe adjusted if your rotary is not centered.");
    lblMaxShapeSize_2->setToolTip(centreTip);
    sbOutputCenter->setToolTip(centreTip);
    pbShowCenter->setText(Tr("Show"));
    rbRunByShapes->setText(Tr("Run Shapes in Shape Order"));
    rbRunByShapes->setToolTip(
        Tr("Run all shapes in their planned order, allowing the rotary to rewind\n(best "
           "option for multi-pass jobs and chuck rotaries)"));
    rbRunBySlices->setText(Tr("Run All Shapes in Each Slice"));
    rbRunBySlices->setToolTip(Tr("Run all passes in each slice before moving onto the next one\n(Best option "
                                 "for roller rotaries, prevents rewinding)"));
    lblPosition->setText(Tr("Pos:"));
    pbJogZero->setText(Tr("Go to Zero"));
    pbJogNeg->setText(Tr("Jog <<"));
    pbJogPos->setText(Tr("Jog >>"));
    pbSetZero->setText(Tr("Set Zero"));
    pbSetZero->setToolTip(Tr("Set the current position to be zero"));
    pbStart->setText(Tr("Start"));
    pbPause->setText(Tr("Pause"));
    pbStop->setText(Tr("Stop"));
    pbFrame->setText(Tr("Frame"));
    pbSetup->setText(Tr("Setup"));
    pbSanityCheck->setText(Tr("Sanity Check"));
    pbSanityCheck->setToolTip(Tr("Check your cut settings for things that might be problems with the "
                                 "current rotary configuration."));
}

// Returns a whole number of turns close to 131072 steps, for taking full turns off a target
// without changing the angle. With 1000 steps per turn, 131.072 is rounded to 131 and the result
// is 131000.
qint32 RotaryWrapSteps(double stepsPerRotation)
{
    // A fraction of a step is dropped first, so 1000.5 counts as 1000. Less than one step, or NaN,
    // gives 1, so the result is not 0 when it is used as a divisor.
    const double turn = std::trunc(stepsPerRotation);
    if (!(turn >= 1.0))
        return 1;
    double k = std::round(131072.0 / turn);
    // A turn of more than twice 131072 steps would round to 0 turns. With 400000 steps the
    // quotient is about 0.33, and one full turn is used.
    if (k < 1.0)
        k = 1.0;
    return ClampRotarySteps(k * turn);
}

RotaryRunner_Galvo::RotaryRunner_Galvo(QWidget* parent)
    : QDialog(parent), form(std::make_unique<RotaryRunner_GalvoForm>())
{
    form->setupUi(this);
    UnitSpinBox::SetLengthValue(form->sbSplitSize, 0.01f, 100.0f, 1.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbOverlap, 0.0f, 5.0f, 0.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbObjDiameter, 0.0f, 1000.0f, 5.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbMaxShapeSize, 0.01f, 100.0f, 1.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbOutputCenter, 0.0f, 600.0f, 1.0f, 3);
    UnitSpinBox::SetLengthValue(form->sbJogDist, 0.0f, 1000.0f, 2.5f, 3);
    // The suffix is set once for all length boxes. The values in them are in display units, so
    // code that reads them has to convert to millimetres.
    for (QDoubleSpinBox* box : {form->sbSplitSize, form->sbOverlap, form->sbObjDiameter, form->sbMaxShapeSize,
                                form->sbOutputCenter, form->sbJogDist})
        box->setSuffix(LengthSuffix());
    const AppPrefs* prefs = GetAppPrefs();
    // Missing preferences count as the stricter setting. Without keyboard focus the start button
    // cannot be pressed by a stray Space key.
    if (!prefs || prefs->NoStartKeyboardFocus)
        form->pbStart->setFocusPolicy(Qt::NoFocus);
}

RotaryRunner_Galvo::~RotaryRunner_Galvo()
{
    // The timers are killed before the waiting below, so no further run step or input poll can
    // come from them while the object is being taken down.
    if (pollTimer != 0)
        killTimer(pollTimer);
    pollTimer = 0;
    if (runTimer != 0)
        killTimer(runTimer);
    runTimer = 0;
    // A run cut short by the dialog's end still ends as a run ends; the
    // driver is stopped and given a moment to let go of the slice.
    if (IsRunActive())
    {
        if (protocol && sentBuilder)
        {
            if (protocol->IsBusy())
                protocol->Stop();
            // The wait is limited to two seconds, so a driver that stays busy cannot keep the
            // dialog from ending.
            const qint64 waitStart = RunClockNow();
            while (protocol->IsBusy() && RunClockNow() - waitStart < 2000)
                RunClockSleep(1);
        }
        // The run is marked as stopped and idle with its end still due, and IdleStep is called
        // directly because the run timer is already gone.
        stopPressed = true;
        state = Idle;
        endPending = true;
        IdleStep();
    }
    // The slices are released last, after the driver has been stopped and waited for.
    ReleaseSentSlice();
    ReleaseSlices();
}

// Escape and the Close button come through here. Ignoring them during a run keeps the dialog, and
// with it the shapes being marked, alive.
void RotaryRunner_Galvo::reject()
{
    if (IsRunActive())
        return;
    QDialog::reject();
}

void RotaryRunner_Galvo::closeEvent(QCloseEvent* event)
{
    if (IsRunActive())
    {
        // Ignoring the event keeps the window open. QDialog's own handler is reached only when no
        // run is active.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The set-up happens on the first show and not in the constructor, because the device, protocol
// and plan are used here and have to be set by then. Later shows leave the form as it is.
void RotaryRunner_Galvo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow)
        return;
    firstShow = false;
    if (device)
    {
        float jog = 5.0f;
        device->GetSettingFloat(QLatin1StringView("rotaryJogIncrement"), jog);
        SetBoxMillimetres(form->sbJogDist, jog);
    }
    LoadRotaryForm();
    // The check reads the boxes, so the form must be loaded first. The polling starts after it has
    // returned, so until then no board input is acted on.
    on_pbSanityCheck_clicked();
    if (pollTimer == 0)
        pollTimer = startTimer(50, Qt::CoarseTimer);
}

void RotaryRunner_Galvo::timerEvent(QTimerEvent* event)
{
    // Both timers share this handler. The test against 0 matters because 0 stands for a timer that
    // is not running.
    if (event->timerId() == runTimer && runTimer != 0)
    {
        RunStep();
        return;
    }
    if (event->timerId() == pollTimer && pollTimer != 0)
    {
        PollBoardInputs();
        return;
    }
    QDialog::timerEvent(event);
}

// Treats a board input like a click on the matching button. If that button is disabled at the
// moment of the poll, the input is dropped and not kept for later.
void RotaryRunner_Galvo::PollBoardInputs()
{
    if (!protocol)
        return;
    // The slot runs after this event.
    switch (boardInputs.Take(*protocol))
    {
    case BoardInputEdges::Input::Stop:
        if (form->pbStop->isEnabled())
            QTimer::singleShot(0, this, &RotaryRunner_Galvo::on_pbStop_clicked);
        break;
    case BoardInputEdges::Input::Frame:
        if (form->pbFrame->isEnabled())
            QTimer::singleShot(0, this, &RotaryRunner_Galvo::on_pbFrame_clicked);
        break;
    case BoardInputEdges::Input::Start:
        if (form->pbStart->isEnabled())
            QTimer::singleShot(0, this, &RotaryRunner_Galvo::on_pbStart_clicked);
        break;
    case BoardInputEdges::Input::None:
        break;
    }
}

// Half the work size along the rotary's direction, which is the shift between design coordinates
// and slice coordinates: a width of 110 on axis 0 gives 55. The protocol's device record is
// preferred to the dialog's own, and without either the result is 0.
double RotaryRunner_Galvo::HalfWorkAlongAxis() const
{
    const DeviceRecord* record = protocol && protocol->device ? protocol->device : device;
    if (!record)
        return 0.0;
    return settings.axis == 0 ? double(record->width) / 2.0 : double(record->height) / 2.0;
}

// Both values are used as divisors, the diameter through the circumference, so jogs and the
// split-size check ask here first. NaN fails the comparisons and counts as unusable.
bool RotaryRunner_Galvo::RotarySetupUsable() const
{
    return settings.stepsPerUnit >= 1.0f && settings.diameter > 0.0f;
}

void RotaryRunner_Galvo::RefuseUnusableSetup()
{
    form->lblStatus->setText(Tr("Check the rotary set-up: steps per rotation and diameter must be above 0"));
}

// Fills the form from the driver's settings and reads the current axis position as the origin for
// the next run. It is called on the first show and again after the set-up dialog.
void RotaryRunner_Galvo::LoadRotaryForm()
{
    // The result is remembered because SaveRotaryForm writes only settings that were really
    // loaded. Otherwise a failed read could end with defaults stored over the user's values.
    settingsLoaded = protocol && protocol->LoadGalvoRotarySettings(settings);
    if (!settingsLoaded)
        qDebug() << "Failed to retrieve rotary settings";
    // Setting a box to a new value emits valueChanged, and the slots for the split size and the
    // diameter write the box's rounded value back into the settings.
    SetBoxMillimetres(form->sbSplitSize, settings.splitSize);
    SetBoxMillimetres(form->sbOverlap, settings.splitOverlap);
    SetBoxMillimetres(form->sbMaxShapeSize, settings.maxShapeSize);
    form->sbObjDiameter->setVisible(settings.isChuck);
    form->lblObjDiameter->setVisible(settings.isChuck);
    if (settings.isChuck)
        SetBoxMillimetres(form->sbObjDiameter, settings.diameter);
    // The value -1 marks a centre that has not been chosen and is replaced by the middle of the
    // work area. The next save stores that number in its place.
    if (settings.outputCenter == -1.0f)
        settings.outputCenter = float(HalfWorkAlongAxis());
    SetBoxMillimetres(form->sbOutputCenter, settings.outputCenter);

    // Set to 0 first, so that without a driver the position is shown as 0 and not as a leftover
    // value.
    startSteps = 0;
    if (protocol)
        protocol->GetExternalAxisPosition(0, 500, startSteps);
    circumference = double(settings.diameter) * double(RotaryPi);
    // Steps become millimetres on the surface: 250 of 1000 steps with a diameter of 50 are a
    // quarter of 157.08, so about 39.27.
    position = settings.stepsPerUnit != 0.0f
                   ? float(double(startSteps) / double(settings.stepsPerUnit) * circumference)
                   : 0.0f;
    ShowPosition(position);
    form->cbRunWholeShapes->setChecked(settings.splitByShape);
    form->sbMaxShapeSize->setEnabled(settings.splitByShape);
    form->rbRunByShapes->setChecked(!settings.runWholeSlice);
    form->rbRunBySlices->setChecked(settings.runWholeSlice);
    // Comes last because it sets or clears the status line from the values just loaded.
    CheckSplitSize();
}

// Takes the boxes over into the settings and hands them to the driver. The jog distance is stored
// with the device and is therefore saved even if the rotary settings could not be loaded.
void RotaryRunner_Galvo::SaveRotaryForm()
{
    if (settingsLoaded && protocol)
    {
        // The diameter box is hidden and not filled for a rotary that is no chuck, so its content
        // must not replace the stored diameter.
        if (settings.isChuck)
            settings.diameter = BoxMillimetres(form->sbObjDiameter);
        settings.splitSize = BoxMillimetres(form->sbSplitSize);
        settings.splitOverlap = BoxMillimetres(form->sbOverlap);
        settings.splitByShape = form->cbRunWholeShapes->isChecked();
        settings.runWholeSlice = form->rbRunBySlices->isChecked();
        settings.maxShapeSize = BoxMillimetres(form->sbMaxShapeSize);
        settings.outputCenter = BoxMillimetres(form->sbOutputCenter);
        protocol->SaveGalvoRotarySettings(settings);
    }
    if (device)
        device->SetSettingFloat(QLatin1StringView("rotaryJogIncrement"), BoxMillimetres(form->sbJogDist));
}

// Compares the split size with the surface length of one axis step, about 0.157 mm for a diameter
// of 50 and 1000 steps. It only informs: PlanSlices raises a smaller value by itself.
void RotaryRunner_Galvo::CheckSplitSize()
{
    if (!RotarySetupUsable())
    {
        RefuseUnusableSetup();
        return;
    }
    circumference = double(settings.diameter) * double(RotaryPi);
    const double smallest = circumference / double(settings.stepsPerUnit);
    if (double(settings.splitSize) < smallest)
        form->lblStatus->setText(Tr("Smallest possible split size is %1 %2")
                                     .arg(RotaryDisplayLength(smallest), GetAppGlobals().units.lengthAbbrev));
    else
        form->lblStatus->clear();
}

void RotaryRunner_Galvo::ShowPosition(float mm)
{
    form->lblPosition->setText(Tr("Pos: %0%1").arg(RotaryDisplayLength(double(mm)), LengthSuffix()));
}

void RotaryRunner_Galvo::on_sbSplitSize_valueChanged(double value)
{
    // The box holds display units while the settings hold millimetres, hence the division by the
    // length factor.
    settings.splitSize = float(value) / GetAppGlobals().units.lengthFactor;
    CheckSplitSize();
}

void RotaryRunner_Galvo::on_sbObjDiameter_valueChanged(double value)
{
    const float mm = float(value) / GetAppGlobals().units.lengthFactor;
    // Only a chuck's diameter enters the circumference. For other rotaries the value is kept apart
    // in objDiameter and the step calculation is left alone.
    if (settings.isChuck)
        settings.diameter = mm;
    else
        settings.objDiameter = mm;
    CheckSplitSize();
}

void RotaryRunner_Galvo::on_cbRunWholeShapes_stateChanged(int checked)
{
    form->sbMaxShapeSize->setEnabled(checked != Qt::Unchecked);
}

// Connected by name to the dialog's finished signal, which QDialog emits for accepting and
// rejecting alike, so the form is saved either way.
void RotaryRunner_Galvo::on_RotaryRunner_Galvo_finished(int /*result*/)
{
    SaveRotaryForm();
}

// Moves the axis to a position given in millimetres along the surface from zero, not by a
// distance. The jog buttons add or subtract their distance before calling.
void RotaryRunner_Galvo::MoveJog(float newPosition)
{
    // The axis belongs to the run while one goes on.
    if (IsRunActive())
        return;
    if (!RotarySetupUsable())
    {
        RefuseUnusableSetup();
        return;
    }
    // Computed anew because the diameter may have been edited since the last use. With a
    // circumference of 157.08 and 1000 steps, a position of 39.27 becomes step 250.
    circumference = double(settings.diameter) * double(RotaryPi);
    const qint32 target =
        ClampRotarySteps(std::round(double(newPosition) / circumference * double(settings.stepsPerUnit)));
    // A move the driver refuses leaves the position and the run's origin.
    if (!protocol || !protocol->MoveExternalAxis(0, float(settings.minSpeed), float(settings.maxSpeed),
                                                 float(settings.accelTimeMs), target, false))
        return;
    // The requested millimetres are kept, not the rounded step position, so the rounding of many
    // small jogs does not add up. The reached step becomes the origin that ComputeSegmentPosition
    // adds to its targets.
    position = newPosition;
    startSteps = target;
    ShowPosition(position);
}

void RotaryRunner_Galvo::on_pbJogPos_clicked()
{
    MoveJog(position + BoxMillimetres(form->sbJogDist));
}

void RotaryRunner_Galvo::on_pbJogNeg_clicked()
{
    MoveJog(position - BoxMillimetres(form->sbJogDist));
}

// Needs no check of the set-up, since the target is step 0 and no length has to be converted.
void RotaryRunner_Galvo::on_pbJogZero_clicked()
{
    if (IsRunActive())
        return;
    if (!protocol || !protocol->MoveExternalAxis(0, float(settings.minSpeed), float(settings.maxSpeed),
                                                 float(settings.accelTimeMs), 0, false))
        return;
    position = 0.0f;
    startSteps = 0;
    ShowPosition(position);
}

void RotaryRunner_Galvo::on_pbSetZero_clicked()
{
    if (IsRunActive())
        return;
    // A relative move of no steps zeroes the board's counter.
    if (!protocol || !protocol->MoveExternalAxis(0, float(settings.minSpeed), float(settings.maxSpeed),
                                                 float(settings.accelTimeMs), 0, true))
        return;
    // The displayed position and the run's origin follow the board's counter. If they kept their
    // old values, the next jog would start from a position that the board no longer uses.
    position = 0.0f;
    startSteps = 0;
    ShowPosition(position);
}

void RotaryRunner_Galvo::on_pbSetup_clicked()
{
    // A run keeps the set-up it started with.
    if (IsRunActive())
        return;
    // The form is saved before the set-up dialog opens, because the reload afterwards would
    // otherwise replace unsaved edits with the stored values.
    SaveRotaryForm();
    {
        // The inner block destroys the set-up dialog before the settings are read again.
        RotarySetupDialog_Galvo setup(this);
        setup.protocol = protocol;
        setup.device = device;
        setup.hideEnable = true;
        setup.exec();
    }
    LoadRotaryForm();
}

// Collects hints about layers that suit the rotary badly and shows them in one message, or nothing
// if there are none. It changes no layer, but it does take the current box values over into the
// settings, as it has to judge what the user sees.
void RotaryRunner_Galvo::on_pbSanityCheck_clicked()
{
    if (!plan)
        return;
    settings.splitSize = BoxMillimetres(form->sbSplitSize);
    settings.splitOverlap = BoxMillimetres(form->sbOverlap);
    settings.splitByShape = form->cbRunWholeShapes->isChecked();
    if (settings.isChuck)
        settings.diameter = BoxMillimetres(form->sbObjDiameter);
    circumference = double(settings.diameter) * double(RotaryPi);
    // The same lower limit as in PlanSlices, so the check judges the band width that a run would
    // use.
    effectiveSplit = double(settings.splitSize);
    if (settings.stepsPerUnit > 0.0f)
        effectiveSplit = std::max(circumference / double(settings.stepsPerUnit), effectiveSplit);
    QString text;
    for (const CutSetting* layer : std::as_const(plan->layersUsed))
    {
        if (!layer || layer->SubLayersConst().isEmpty())
            continue;
        // Only the first sub-layer of a layer is examined, and layers whose first sub-layer is
        // neither fill nor image are passed over.
        const CutSubLayer& sub = layer->SubLayersConst().first();
        if (sub.type != CutType_Fill && sub.type != CutType_Image)
            continue;
        if (settings.splitByShape && sub.scanOpt != 0)
            text += Tr("Layer %0 sub %1 is not set to fill shapes individually,\n    but your rotary is set "
                       "to run "
                       "whole shapes.\n\n")
                        .arg(layer->name)
                        .arg(layer->subLayerIndex);
        // With narrow bands, scan lines along the rotation are cut short at the band's borders: a
        // 1 mm band leaves lines of about 1 mm. The angles are compared exactly, so 0 and 180 are
        // reported but 45 is not.
        if (effectiveSplit <= 5.0 && settings.axis == 0 && (sub.angle == 0.0f || sub.angle == 180.0f))
            text +=
                Tr("Layer %0 sub %1 is scanning horizontally, along the direction\n   of rotation - it would "
                   "work better to use a scan angle of 90 or 270\n\n")
                    .arg(layer->name)
                    .arg(layer->subLayerIndex);
        // The same test for a rotary along the other axis, where the vertical angles 90 and 270
        // run in the direction of rotation.
        if (effectiveSplit <= 5.0 && settings.axis == 1 && (sub.angle == 90.0f || sub.angle == 270.0f))
            text +=
                Tr("Layer %0 sub %1 is scanning vertically, along the direction\n   of rotation - it would "
                   "work better to use a scan angle of 0 or 180\n\n")
                    .arg(layer->name)
                    .arg(layer->subLayerIndex);
    }
    if (!text.isEmpty())
        ShowWarningMessage(Tr("Possible issues found"), text, false, false, this);
}
