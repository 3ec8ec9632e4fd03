/*
 * Runs a dialog that traces an outline of the job on the marker and starts, repeats and stops the
 * job itself. One zero-interval timer drives it: while no job runs, each tick polls the board
 * inputs and sends the selected outline to the driver if it changed; while a job runs, the same
 * tick waits for the driver to go idle, then counts, repeats or returns to tracing. Slots only
 * change flags, the selected outline or the driver, and the next tick picks that up. The opener
 * sets the driver, calls SetJob and then StartFraming, and reads the result flags after the dialog
 * closes.
 */
#include "dialogs/jobrun/framing/FrameAdvanced.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/geometry/CylinderMapping.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/kit/ArrowKeyHandler.h"
#include "dialogs/kit/RunClock.h"
#include "laser/galvo/GalvoJobFlags.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimerEvent>
#include <QVBoxLayout>

// Because the count outlives the dialog, a value left by an earlier one still takes part in the
// Repeat and Stop At comparisons. Call UpdateCounter after each change, since it refreshes both
// the label and the Start button.
int JobCycleCount = 0;

namespace
{
// Measured on the run clock. When a start has waited this long for a busy driver,
// on_pbStart_clicked gives up and goes back to tracing.
constexpr int BusyWaitLimitMs = 10000;

// The form struct is no QObject and has no tr() of its own, so it shares this helper with the
// dialog. The context string is the key under which translations are looked up; changing it would
// orphan the existing ones.
QString Tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("FrameAdvanced", text, disambiguation);
}

// The object name is more than a label: connectSlotsByName matches it against the
// on_<name>_<signal> slots. The mode buttons are checkable but not in an exclusive group; SetMode
// keeps exactly one state among them.
QPushButton* ModeButton(QWidget* parent, const char* name, const char* icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setIconSize(QSize(48, 48));
    b->setMinimumHeight(64);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Takes millimetres and shows them in the user's unit with six significant digits and no trailing
// zeros. With a factor of 1/25.4, 50 mm becomes 1.9685 followed by the unit's abbreviation.
QString LengthText(float mm)
{
    const Units& units = GetAppGlobals().units;
    return QString::number(double(mm * units.lengthFactor), 'g', 6) + units.lengthAbbrev;
}
} // namespace

// Plain pointers to the dialog's widgets. Each widget is a child of the dialog, which deletes it,
// so the struct frees nothing and the pointers are good only as long as the dialog lives.
struct FrameAdvancedForm
{
    QPushButton* pbFrame = nullptr;
    QPushButton* pbOFrame = nullptr;
    QPushButton* pbCFrame = nullptr;
    QCheckBox* cbIndividually = nullptr;
    QCheckBox* cbImageBounds = nullptr;
    QCheckBox* cbOutsideOnly = nullptr;
    QCheckBox* cbToolLayersOnly = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbResetCounter = nullptr;
    QCheckBox* cbContinuous = nullptr;
    QLabel* lbCounter = nullptr;
    QCheckBox* cbRepeat = nullptr;
    QSpinBox* sbRepeatCount = nullptr;
    QCheckBox* cbStopAt = nullptr;
    QSpinBox* sbStopAt = nullptr;
    QLabel* lblModeStatus = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Call once, from the dialog's constructor body: by then the dialog's own meta object is in
    // place, so the slots of FrameAdvanced can be found by name at the end.
    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("FrameAdvanced"));
        d->resize(516, 362);
        auto* top = new QVBoxLayout(d);
        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        pbFrame = ModeButton(d, "pbFrame", ":/res/icons/frame-all-128.png");
        pbOFrame = ModeButton(d, "pbOFrame", ":/res/icons/circle-dashed-6-256.png");
        pbCFrame = ModeButton(d, "pbCFrame", ":/res/icons/circle-dashed-6-256.png");
        pbFrame->setShortcut(QKeySequence(QStringLiteral("Alt+R")));
        pbOFrame->setShortcut(QKeySequence(QStringLiteral("Alt+Shift+R")));
        left->addWidget(pbFrame);
        left->addWidget(pbOFrame);
        left->addWidget(pbCFrame);
        columns->addLayout(left);

        auto* grid = new QGridLayout;
        cbIndividually = Check(d, "cbIndividually");
        cbImageBounds = Check(d, "cbImageBounds");
        cbOutsideOnly = Check(d, "cbOutsideOnly");
        cbToolLayersOnly = Check(d, "cbToolLayersOnly");
        pbStart = new QPushButton(d);
        pbStart->setObjectName(QStringLiteral("pbStart"));
        pbStart->setIcon(QIcon(QStringLiteral(":/res/icons/play-128.png")));
        pbStart->setShortcut(QKeySequence(QStringLiteral("F2")));
        pbStop = new QPushButton(d);
        pbStop->setObjectName(QStringLiteral("pbStop"));
        pbStop->setIcon(QIcon(QStringLiteral(":/res/icons/stop-128.png")));
        pbPause = new QPushButton(d);
        pbPause->setObjectName(QStringLiteral("pbPause"));
        pbPause->setIcon(QIcon(QStringLiteral(":/res/icons/pause-128.png")));
        pbResetCounter = new QPushButton(d);
        pbResetCounter->setObjectName(QStringLiteral("pbResetCounter"));
        cbContinuous = Check(d, "cbContinuous");
        lbCounter = new QLabel(d);
        lbCounter->setObjectName(QStringLiteral("lbCounter"));
        cbRepeat = Check(d, "cbRepeat");
        sbRepeatCount = new QSpinBox(d);
        sbRepeatCount->setObjectName(QStringLiteral("sbRepeatCount"));
        // The lower bound of 1 means that code comparing the job count with this box, or with the
        // Stop At box, has no zero case to handle.
        sbRepeatCount->setRange(1, 1000);
        cbStopAt = Check(d, "cbStopAt");
        sbStopAt = new QSpinBox(d);
        sbStopAt->setObjectName(QStringLiteral("sbStopAt"));
        sbStopAt->setRange(1, 1000);
        grid->addWidget(cbIndividually, 0, 0);
        grid->addWidget(cbImageBounds, 0, 1);
        grid->addWidget(cbOutsideOnly, 2, 0);
        grid->addWidget(cbToolLayersOnly, 2, 1);
        grid->addWidget(pbStart, 5, 0, 1, 2);
        grid->addWidget(pbStop, 7, 0);
        grid->addWidget(pbPause, 7, 1);
        grid->addWidget(pbResetCounter, 8, 1);
        grid->addWidget(cbContinuous, 9, 0);
        grid->addWidget(lbCounter, 9, 1);
        grid->addWidget(cbRepeat, 10, 0);
        grid->addWidget(sbRepeatCount, 10, 1);
        grid->addWidget(cbStopAt, 11, 0);
        grid->addWidget(sbStopAt, 11, 1);
        columns->addLayout(grid);
        top->addLayout(columns);

        lblModeStatus = new QLabel(d);
        lblModeStatus->setObjectName(QStringLiteral("lblModeStatus"));
        lblModeStatus->setAlignment(Qt::AlignCenter);
        QFont bold = lblModeStatus->font();
        bold.setWeight(QFont::Bold);
        lblModeStatus->setFont(bold);
        top->addWidget(lblModeStatus);
        // Close carries the reject role, so it ends in QDialog::reject and the dialog's result is
        // Rejected. An accepted result comes from the start handling and the job tick instead.
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, d);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        top->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);

        for (QWidget* w : std::initializer_list<QWidget*>{
                 pbFrame, pbOFrame, pbCFrame, cbIndividually, cbImageBounds, cbOutsideOnly, cbToolLayersOnly,
                 pbStart, pbStop, pbPause, pbResetCounter, cbContinuous, cbRepeat, cbStopAt})
            w->setFocusPolicy(Qt::StrongFocus);
        // setTabOrder links two widgets at a time, so the pairs must form a chain: first to
        // second, second to third. A widget added to this list needs its place between its
        // neighbours, not a call of its own.
        QWidget* order[] = {pbFrame,        pbOFrame,         pbCFrame, cbIndividually, cbOutsideOnly,
                            cbImageBounds,  cbToolLayersOnly, pbStart,  pbStop,         pbPause,
                            pbResetCounter, cbContinuous,     cbRepeat, sbRepeatCount};
        for (size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);

        retranslateUi(d);
        // Must come after the object names are set, as it connects by name. The dialog itself
        // takes part too, which is how on_FrameAdvanced_finished gets connected. Renaming a widget
        // or a slot breaks the link without a compile error.
        QMetaObject::connectSlotsByName(d);
    }

    void retranslateUi(QDialog* d)
    {
        d->setWindowTitle(Tr("Live Framing"));
        pbFrame->setText(Tr("Bounds"));
        pbFrame->setToolTip(Tr("Trace a rectangle that surrounds the job"));
        pbOFrame->setText(Tr("Hull"));
        pbOFrame->setToolTip(Tr("Trace a rubber-band boundary that surrounds the job"));
        pbCFrame->setText(Tr("Contour"));
        pbCFrame->setToolTip(Tr("Trace the actual shapes in the job"));
        cbIndividually->setText(Tr("Frame Individually"));
        cbIndividually->setToolTip(Tr("Frame individual shapes, instead of the job as a whole"));
        cbImageBounds->setText(Tr("Image Bounds"));
        cbImageBounds->setToolTip(Tr("Frame bounds of image based on whitespace and transparency"));
        cbOutsideOnly->setText(Tr("Outside Shapes Only"));
        cbOutsideOnly->setToolTip(Tr("When using Contour, only trace the outermost shapes"));
        cbToolLayersOnly->setText(Tr("Tool Layers Only"));
        cbToolLayersOnly->setToolTip(Tr("Only frame tool layers"));
        pbStart->setText(Tr("Start"));
        pbStart->setToolTip(Tr("Start the job currently being framed"));
        pbStop->setText(Tr("Stop"));
        pbStop->setToolTip(Tr("Cancel execution of the job"));
        pbPause->setText(Tr("Pause"));
        pbPause->setToolTip(Tr("Pause / Resume the running job"));
        pbResetCounter->setText(Tr("Reset Count"));
        pbResetCounter->setToolTip(Tr("Reset repeat count"));
        cbContinuous->setText(Tr("Run Continuously"));
        cbContinuous->setToolTip(Tr("Run until stop or pause is pressed"));
        lbCounter->setText(Tr("Count:"));
        lbCounter->setToolTip(Tr("Current full job cycles that have occurred "));
        cbRepeat->setText(Tr("Repeat"));
        cbRepeat->setToolTip(Tr("Repeat job the specified number of times"));
        sbRepeatCount->setToolTip(Tr("Job repeat count"));
        const QString stopAt =
            Tr("When the count gets to this number, halt operation - Useful for externally "
               "triggered jobs");
        cbStopAt->setText(Tr("Stop At"));
        cbStopAt->setToolTip(stopAt);
        sbStopAt->setToolTip(stopAt);
        // Placeholder text; UpdateModeStatus clears it when framing starts.
        lblModeStatus->setText(Tr("Mode Status Here"));
    }
};

// Restores the switches from the preferences, with fixed defaults when there are none. The slots
// are already connected at this point, so setChecked runs them while driver is still null, and
// they have to cope with that.
FrameAdvanced::FrameAdvanced(QWidget* parent) : QDialog(parent), form(std::make_unique<FrameAdvancedForm>())
{
    form->setupUi(this);
    const AppPrefs* prefs = GetAppPrefs();
    // Overrides the strong focus that setupUi has just given the button, so this must stay after
    // it. Without preferences the cautious choice wins: Start takes no keyboard focus.
    if (!prefs || prefs->NoStartKeyboardFocus)
        form->pbStart->setFocusPolicy(Qt::NoFocus);
    form->cbIndividually->setChecked(prefs ? prefs->Frame_Individually : true);
    form->cbOutsideOnly->setChecked(prefs ? prefs->Frame_OutsideOnly : true);
    form->cbImageBounds->setChecked(prefs ? prefs->Frame_ImageBounds : false);
    form->cbToolLayersOnly->setChecked(prefs ? prefs->Frame_ToolsOnly : false);
    // Comes after the switches are restored, because SetMode picks the active outline from their
    // state.
    SetMode(prefs ? prefs->Frame_Mode : 1);
    form->sbRepeatCount->setEnabled(false);
    form->sbStopAt->setEnabled(false);
    form->pbPause->setEnabled(false);
    form->pbStop->setEnabled(false);
    UpdateCounter();
    // Arrow keys on the buttons and switches nudge the job; on the tool-
    // layer switch and the two number boxes they keep their usual meaning.
    arrowKeys = new ArrowKeyHandler(this);
    for (QWidget* w : std::initializer_list<QWidget*>{
             form->pbCFrame, form->pbFrame, form->pbOFrame, form->pbPause, form->pbStart, form->pbStop,
             form->cbIndividually, form->cbOutsideOnly, form->cbImageBounds, form->cbContinuous,
             form->cbRepeat, form->cbStopAt, form->pbResetCounter,
             form->buttonBox->button(QDialogButtonBox::Close)})
        w->installEventFilter(arrowKeys);
    // A dialog opened inside a run of several jobs leaves the run's
    // suppression as it found it.
    previousSuppress = SuppressGalvoJobFinished.exchange(true);
}

// Saves the switches, frees the plans and hands the collected nudges to the undo stack. The form
// is still alive here, since members are destroyed only after this body has run.
FrameAdvanced::~FrameAdvanced()
{
    StopTimer();
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->Frame_Individually = form->cbIndividually->isChecked();
        prefs->Frame_OutsideOnly = form->cbOutsideOnly->isChecked();
        prefs->Frame_ImageBounds = form->cbImageBounds->isChecked();
        prefs->Frame_ToolsOnly = form->cbToolLayersOnly->isChecked();
        prefs->Frame_Mode = mode;
    }
    // Goes before the retired plans are deleted: with a job running, this call moves the current
    // plan into that list, and in the other order it would leak.
    DiscardJobPlan();
    qDeleteAll(retiredPlans);
    retiredPlans.clear();
    // The held steps go to the undo stack in one group, in the order rotate, scale, move. Kinds of
    // nudge that were not used are null and are skipped, and with none at all no empty group is
    // opened.
    if (rotateStep || scaleStep || moveStep)
    {
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        for (UndoNode* step : {rotateStep, scaleStep, moveStep})
            if (step)
                stack->Push(step);
        stack->EndGroup();
    }
    ClearFramingPaths();
    cylinderMapping.reset();
    SuppressGalvoJobFinished = previousSuppress;
}

void FrameAdvanced::StartTimer()
{
    // One loop at a time: a second timer would tick the loop twice.
    StopTimer();
    // An interval of 0 fires each time the event loop has nothing else pending, so ticks follow
    // one another without a fixed period.
    frameTimer = startTimer(0, Qt::CoarseTimer);
}

void FrameAdvanced::StopTimer()
{
    if (frameTimer != 0)
        killTimer(frameTimer);
    // Zero stands for "no timer": IsTracing reads it that way, and it makes a second StopTimer
    // harmless.
    frameTimer = 0;
}

// Takes the shapes to frame, reads the driver's cylinder settings and computes the outlines. The
// mapping is dropped first, so one from an earlier call does not survive when correction is now
// off or there is no driver.
void FrameAdvanced::SetJob(const QList<Shape*>& shapes, std::shared_ptr<QSet<Shape*>> excluded)
{
    jobShapes = shapes;
    // A missing set is replaced by an empty one, so excludedShapes can be used after this call
    // without a null test.
    excludedShapes = excluded ? std::move(excluded) : std::make_shared<QSet<Shape*>>();
    cylinderCorrection = false;
    cylinderMapping.reset();
    if (driver)
    {
        bool enabled = false;
        qint32 axis = 0;
        float diameter = 50.0f;
        float focus = 100.0f;
        bool convex = true;
        driver->LoadCylinderCorrection(enabled, axis, diameter, focus, convex);
        if (enabled)
        {
            // The field size is the longer side of the work area, for example 200 for a 200 x 100
            // device. It stays 0 for drivers that are not galvo or have no device record.
            float field = 0.0f;
            if (driver->IsGalvo() && driver->device)
                field = std::max(driver->device->width, driver->device->height);
            cylinderMapping =
                std::make_unique<CylinderMapping>(driver->IsGalvo(), axis, diameter, convex, focus, field);
            cylinderCorrection = true;
            cylinderAxis = axis;
        }
    }
    ComputeFramingPaths();
}

// Without run permission the repeat and count controls are disabled and hidden, while Start stays
// and hands the request back to the opener. This works one way only: a later call with run set to
// true does not bring the controls back.
void FrameAdvanced::SetOptions(bool move, bool scaleOn, bool rotate, bool edit, bool run)
{
    moveAllowed = move;
    scaleAllowed = scaleOn;
    rotateAllowed = rotate;
    editDocument = edit;
    runAllowed = run;
    if (!run)
    {
        for (QWidget* w : std::initializer_list<QWidget*>{form->cbContinuous, form->cbRepeat, form->lbCounter,
                                                          form->sbRepeatCount, form->pbResetCounter,
                                                          form->cbStopAt, form->sbStopAt})
        {
            w->setEnabled(false);
            w->setVisible(false);
        }
    }
}

// Accepts 0 to 3 and turns anything else into 1, so a stored value of 7 falls back to the
// rectangle. Mode 0 is kept but checks no button, and unless the tool layer switch is on it
// selects no outline.
void FrameAdvanced::SetMode(int m)
{
    mode = (m < 0 || m > 3) ? 1 : m;
    // A click on a checkable button toggles it, so clicking the mode already in use would uncheck
    // it. Setting all three states here puts that right; setChecked does not emit clicked, so the
    // slots are not entered again.
    form->pbFrame->setChecked(mode == 1);
    form->pbOFrame->setChecked(mode == 2);
    form->pbCFrame->setChecked(mode == 3);
    form->cbIndividually->setEnabled(mode != 3);
    form->cbOutsideOnly->setEnabled(mode == 3);
    SelectActivePath();
}

// Only moves a pointer to one of the seven precomputed lists and recomputes nothing. The next Tick
// sees that the pointer changed and sends the list. The tool layer switch wins over the mode and
// over the other switches.
void FrameAdvanced::SelectActivePath()
{
    const bool individually = form->cbIndividually->isChecked();
    if (form->cbToolLayersOnly->isChecked())
        activeOutline = &toolLayerContours;
    else if (mode == 1)
        activeOutline = individually ? &rectangles : &jobRectangle;
    else if (mode == 2)
        activeOutline = individually ? &hulls : &jobHull;
    else if (mode == 3)
        activeOutline = form->cbOutsideOnly->isChecked() ? &topLevelContours : &allContours;
    else
        activeOutline = nullptr;
}

// Although the timer starts first, its first tick comes only after control returns to the event
// loop. By then UpdateModeStatus has set the frameShift that the tick sends along with the
// outline.
void FrameAdvanced::StartFraming()
{
    StartTimer();
    if (driver)
        driver->ClearGalvoFrameOutline();
    UpdateModeStatus();
}

// Start is disabled once the count reaches the Stop At value: with Stop At 3, counts 0 to 2 allow
// a start and 3 does not. Lowering the count through Reset Count enables it again.
void FrameAdvanced::UpdateCounter()
{
    form->lbCounter->setText(Tr("Count: %0", "job repeat count").arg(JobCycleCount));
    form->pbStart->setEnabled(!(form->cbStopAt->isChecked() && JobCycleCount >= form->sbStopAt->value()));
}

// Writes the status line and, as a side effect, recomputes frameShift, which is added to the
// outline's offset when it is sent. Cylinder correction is tested first and hides the rotary
// status; in that case the shift is zero.
void FrameAdvanced::UpdateModeStatus()
{
    QLabel* label = form->lblModeStatus;
    label->clear();
    label->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelStatusNormal")));
    if (!driver)
        return;
    bool enabled = false;
    qint32 axis = 0;
    float diameter = 50.0f;
    float focus = 100.0f;
    bool convex = true;
    driver->LoadCylinderCorrection(enabled, axis, diameter, focus, convex);
    // Reset before the branches, so each early return that follows leaves no shift from an earlier
    // rotary setup.
    frameShift = Point2(0.0f, 0.0f);
    if (enabled)
    {
        label->setText(Tr("Cylinder Correction Enabled: Ø %1, Mirror Dist: %2, %3, %4",
                          "Mirror Dist is short for Mirror Distance")
                           .arg(LengthText(diameter), LengthText(focus),
                                axis == 0 ? Tr("X axis") : Tr("Y axis"),
                                convex ? Tr("Convex") : Tr("Concave")));
        label->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelStatusSuccess")));
        return;
    }
    bool rotary = false;
    qint32 rotaryAxis = 1;
    float steps = 360.0f;
    float rotaryDiameter = 50.0f;
    driver->LoadRotarySettings(rotary, rotaryAxis, steps, rotaryDiameter);
    if (!rotary)
        return;
    label->setText(Tr("Rotary Enabled: Ø %1, %2 steps/rotation")
                       .arg(LengthText(rotaryDiameter), QString::number(double(steps), 'g', 6)));
    label->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelStatusSuccess")));
    if (!driver->IsGalvo() || !driver->device)
        return;
    GalvoRotarySettings settings;
    if (!driver->LoadGalvoRotarySettings(settings))
        return;
    // The shift is the distance from the middle of the field to the rotary's output centre, along
    // its axis only. On a 200 x 100 field with axis 0 and an output centre of 120, the middle is
    // 100 and the shift is (20, 0). An output centre of -1 means the middle of the field and gives
    // no shift.
    const Point2 fieldCentre(driver->device->width / 2.0f, driver->device->height / 2.0f);
    const float fieldAlong = settings.axis == 0 ? fieldCentre.x : fieldCentre.y;
    const float centre = settings.outputCenter == -1.0f ? fieldAlong : settings.outputCenter;
    if (settings.axis == 0)
        frameShift.x = centre - fieldAlong;
    else
        frameShift.y = centre - fieldAlong;
}

bool FrameAdvanced::ImageBoundsChecked() const
{
    return form->cbImageBounds->isChecked();
}

// Gives up ownership through release(), so the raw pointers in retiredPlans must be deleted by
// hand. JobTick does that when the driver is idle, and the destructor does it for the rest.
void FrameAdvanced::RetirePlan()
{
    if (jobPlan)
        retiredPlans.append(jobPlan.release());
}

void FrameAdvanced::DiscardJobPlan()
{
    // The driver may still read the plan of the job it runs.
    if (jobRunning)
        RetirePlan();
    // Empty already if the plan was just retired; otherwise this deletes it.
    jobPlan.reset();
}

// For input readings true, true, false, true it returns true, false, false, true. Each call stores
// the reading for the next comparison, so a call counts even when its result is ignored. Without a
// driver the input reads as released.
bool FrameAdvanced::TakeStartEdge()
{
    const bool now = driver && driver->TakeExternalStart();
    const bool rising = now && !lastStartInput;
    lastStartInput = now;
    return rising;
}

// Reached through accept as well as reject. The trace is stopped, but not while a job runs, where
// the driver is left alone.
void FrameAdvanced::on_FrameAdvanced_finished(int /*result*/)
{
    if (driver && !jobRunning)
        driver->StopGalvoFrameLoop();
}

void FrameAdvanced::on_pbFrame_clicked()
{
    SetMode(1);
}

void FrameAdvanced::on_pbOFrame_clicked()
{
    SetMode(2);
}

void FrameAdvanced::on_pbCFrame_clicked()
{
    SetMode(3);
}

void FrameAdvanced::on_cbIndividually_stateChanged(int /*state*/)
{
    SelectActivePath();
}

void FrameAdvanced::on_cbOutsideOnly_stateChanged(int /*state*/)
{
    SelectActivePath();
}

void FrameAdvanced::on_cbToolLayersOnly_stateChanged(int /*state*/)
{
    SelectActivePath();
}

void FrameAdvanced::on_cbImageBounds_stateChanged(int state)
{
    if (!driver)
        return;
    // Replaces the traced outline with a single point at the origin while the lists are rebuilt.
    // lastSentOutline must then be cleared: the active pointer does not change, so Tick would
    // otherwise not send the new contents.
    driver->SetGalvoFrameData({Point2(0.0f, 0.0f)}, frameShift + offset);
    lastSentOutline = nullptr;
    imageBounds = state != Qt::Unchecked;
    ComputeFramingPaths();
}

void FrameAdvanced::on_cbRepeat_stateChanged(int state)
{
    // Repeat and Stop At exclude each other. Unchecking the other box runs its slot, but with the
    // unchecked state, which skips this test there, so the two do not call each other in a loop.
    if (state != Qt::Unchecked && form->cbStopAt->isChecked())
        form->cbStopAt->setChecked(false);
    form->sbRepeatCount->setEnabled(state != Qt::Unchecked);
    UpdateCounter();
}

void FrameAdvanced::on_cbStopAt_stateChanged(int state)
{
    if (state != Qt::Unchecked && form->cbRepeat->isChecked())
        form->cbRepeat->setChecked(false);
    form->sbStopAt->setEnabled(state != Qt::Unchecked);
    UpdateCounter();
}

// Toggles between pause and resume according to the driver's own state. The button's text is not
// touched here; Tick changes it once the driver reports the new state. The door is checked for
// resuming only.
void FrameAdvanced::on_pbPause_clicked()
{
    if (!jobRunning || !driver)
        return;
    if (!driver->IsPaused())
    {
        driver->Pause();
        return;
    }
    if (driver->TakeDoorOpen())
    {
        ShowWarningMessage(Tr("Cannot resume with door open"),
                           Tr("Please close door / check the door switch and try again"), false, false, this);
        return;
    }
    driver->Resume();
}

void FrameAdvanced::on_pbStop_clicked()
{
    if (!jobRunning || !driver)
        return;
    // Set before the driver is told to stop, and read by JobTick when the driver goes idle: a
    // stopped run is neither counted nor repeated. The buttons and the trace are restored there
    // too, not here.
    stopRequested = true;
    driver->Stop();
}

void FrameAdvanced::on_pbResetCounter_clicked()
{
    JobCycleCount = 0;
    UpdateCounter();
}

// Entered from the button and, through Tick, from the board's start input. The conditions are
// therefore tested here and not left to the button being disabled.
void FrameAdvanced::on_pbStart_clicked()
{
    if (!driver || !driver->IsConnected())
        return;
    if (driver->TakeDoorOpen())
    {
        ShowWarningMessage(Tr("Cannot start with door open"),
                           Tr("Please close door / check the door switch and try again"), false, false, this);
        return;
    }
    if (jobRunning)
        return;
    // The isEnabled test matters when SetOptions has disallowed runs: the disabled box then does
    // not hold back a start that is only passed on to the opener.
    if (form->cbStopAt->isEnabled() && form->cbStopAt->isChecked() &&
        JobCycleCount >= form->sbStopAt->value())
    {
        if (DebugLogEnabled)
            qDebug().noquote() << "  Job start ignored because reached StopAt count";
        return;
    }
    // Tracing ends before the job is prepared. The timer is stopped as well, so no tick can start
    // the frame loop again during the waits and message boxes below.
    driver->StopGalvoFrameLoop();
    StopTimer();
    // A driver that stays busy does not hold the window for ever.
    const qint64 waitStart = RunClockNow();
    // A lost connection also ends the wait, so it does not run to the limit for a device that has
    // gone.
    while (driver->IsConnected() && driver->IsBusy())
    {
        if (RunClockNow() - waitStart >= BusyWaitLimitMs)
        {
            lastSentOutline = nullptr;
            StartFraming();
            // Goes after StartFraming, whose UpdateModeStatus would clear this text.
            form->lblModeStatus->setText(Tr("Device is busy"));
            form->lblModeStatus->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelError")));
            return;
        }
        RunClockSleep(10);
    }
    // The dialog may not run jobs itself here: it closes with startRequested set and leaves the
    // start to whoever opened it. An enabled rotary takes a similar way out below, with
    // startViaMainWindow.
    if (!runAllowed)
    {
        startRequested = true;
        accept();
        return;
    }
    bool rotary = false;
    if (driver->IsRotaryEnabled(rotary) && rotary)
    {
        startViaMainWindow = true;
        accept();
        return;
    }
    if (const DeviceRecord* device = GetCurrentDevice())
    {
        bool checklist = false;
        device->GetSettingBool(QLatin1StringView("Checklist"), checklist);
        if (checklist && !device->checklist.isEmpty())
        {
            // The text comes from profiles and bundles: shown as it is.
            if (!ShowInfoMessage(Tr("Confirm Start"), Qt::convertFromPlainText(device->checklist), true,
                                 false, this))
                return;
        }
    }
    JobRoadHooks* window = GetJobRoadHooks();
    // A plan from an earlier run is used again, so a second Start with nothing changed skips the
    // build. Whatever alters the job's output must call DiscardJobPlan, or the old job would be
    // run.
    if (!jobPlan)
    {
        jobPlan = std::make_unique<CutBuilder>();
        if (window)
            window->OutputJob(JobAction::Build, jobPlan.get());
        // The build was cancelled and has selected the shapes that caused it, so the dialog closes
        // instead of going back to tracing.
        if (jobPlan->cancelled && jobPlan->problemShapesSelected)
        {
            accept();
            return;
        }
    }
    if (jobPlan->cancelled)
    {
        DiscardJobPlan();
        lastSentOutline = nullptr;
        StartFraming();
        RunClockSleep(50);
        return;
    }
    qDebug() << "Starting job";
    stopRequested = false;
    // Set before the plan is handed over. From here on DiscardJobPlan retires the plan instead of
    // deleting it, and ticks go to JobTick.
    jobRunning = true;
    if (window)
        window->GenerateCutsTimed(jobPlan.get());
    form->pbPause->setEnabled(true);
    form->pbStop->setEnabled(true);
    qDebug() << "Job start ended";
    StartTimer();
    RunClockSleep(50);
}

// The base class gets the timers that are not the frame timer, so others started on this dialog
// keep working.
void FrameAdvanced::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != frameTimer)
    {
        QDialog::timerEvent(event);
        return;
    }
    Tick();
}

void FrameAdvanced::Tick()
{
    if (!driver || !driver->IsConnected())
        return;
    const bool paused = driver->IsPaused();
    // The text is set only when the state changes, since this code runs on each idle pass of the
    // event loop.
    if (paused != lastPaused)
    {
        form->pbPause->setText(paused ? Tr("Resume") : Tr("Pause"));
        lastPaused = paused;
    }
    if (jobRunning)
    {
        JobTick();
        return;
    }
    // Start is looked at before stop, so when both inputs are active in the same tick, the start
    // is handled and the stop input is not read in that tick.
    if (TakeStartEdge())
    {
        if (DebugLogEnabled)
            qDebug().noquote() << "External start triggered (framing)";
        on_pbStart_clicked();
        return;
    }
    if (driver->TakeExternalStop())
    {
        if (DebugLogEnabled)
            qDebug().noquote() << "External stop triggered (framing)";
        reject();
        return;
    }
    // Compares addresses, not contents. Code that refills a list in place, or clears the driver's
    // outline, must set lastSentOutline to null to have the list sent again.
    if (activeOutline != lastSentOutline)
    {
        if (activeOutline)
            driver->SetGalvoFrameData(*activeOutline, frameShift + offset);
        else
            driver->ClearGalvoFrameOutline();
        lastSentOutline = activeOutline;
    }
    driver->StartGalvoFrameLoop();
}

// While the driver is busy this only watches the stop input. The first idle tick ends the run: it
// is counted unless it was stopped, then either another run starts or FinishJob goes back to
// tracing.
void FrameAdvanced::JobTick()
{
    if (driver->IsBusy())
    {
        if (driver->TakeExternalStop())
        {
            stopRequested = true;
            driver->Stop();
            if (DebugLogEnabled)
                qDebug().noquote() << "External stop triggered (framing)";
        }
        RunClockSleep(1);
        return;
    }
    // The job has ended; the driver has let go of its plan.
    qDeleteAll(retiredPlans);
    retiredPlans.clear();
    if (!stopRequested)
    {
        driver->FinishGalvoRun();
        ++JobCycleCount;
        UpdateCounter();
        LaserEvent::Post(LaserEvent_JobFinished);
        // Repeat compares with the running count, which a start does not reset. With Repeat 3 and
        // a count of 0, runs go on after counts 1 and 2 and end at 3; starting from a count of 2
        // gives a single run.
        const bool again = form->cbContinuous->isChecked() ||
                           (form->cbRepeat->isChecked() && JobCycleCount < form->sbRepeatCount->value());
        if (again)
        {
            JobRoadHooks* window = GetJobRoadHooks();
            // Only when layer values have advanced is the plan rebuilt; otherwise the next run
            // uses the same one again.
            if (window && window->AdvanceLayerStepValues())
            {
                DiscardJobPlan();
                jobPlan = std::make_unique<CutBuilder>();
                window->OutputJob(JobAction::Build, jobPlan.get());
                if (jobPlan->cancelled && jobPlan->problemShapesSelected)
                {
                    jobPlan.reset();
                    // Cleared before accept, because the finished slot stops the frame loop only
                    // when no job is marked as running.
                    jobRunning = false;
                    accept();
                    return;
                }
                // A cancelled rebuild leaves no plan, so the repeat ends and control falls through
                // to FinishJob.
                if (jobPlan->cancelled)
                    jobPlan.reset();
            }
            if (jobPlan)
            {
                if (window)
                    window->GenerateCutsTimed(jobPlan.get());
                return;
            }
        }
    }
    FinishJob();
}

// Returns the dialog to tracing. The timer is still running, so clearing jobRunning is enough for
// the next Tick to take the framing path again.
void FrameAdvanced::FinishJob()
{
    JobRoadHooks* window = GetJobRoadHooks();
    const Project* project = GetCurrentProject();
    const bool variableText = GetVariableTextSettings().AutoAdvance && project && project->UsesVariableText();
    // With advancing variable text or layer step values, the next run differs from the last, so
    // plan and outlines are rebuilt. In other cases the plan is kept for the next Start.
    if (jobPlan && (variableText || (window && window->AnyOutputLayerHasStepValue())))
    {
        // Cleared first so that DiscardJobPlan deletes the plan at once; with the flag still set
        // it would only be retired.
        jobRunning = false;
        DiscardJobPlan();
        ComputeFramingPaths();
        SelectActivePath();
    }
    qDebug() << "Restarting frame";
    form->pbPause->setEnabled(false);
    form->pbStop->setEnabled(false);
    jobRunning = false;
    // A start signal that came during the job is dropped; a held one counts
    // again only once it was let go.
    TakeStartEdge();
    RunClockSleep(50);
    driver->ClearGalvoFrameOutline();
    RunClockSleep(50);
    // The driver's outline was just cleared, so the next Tick has to send it again even if the
    // selection is the same.
    lastSentOutline = nullptr;
}
