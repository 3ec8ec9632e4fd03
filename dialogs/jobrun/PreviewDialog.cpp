/*
 * Shows a planned job as a simulation the user can scrub, play and recolour, and turns the chosen
 * point into a request the caller reads once the dialog has closed. The progress slider holds the
 * dialog's position: dragging, playback and loading a job all move it, and its change signal
 * passes the step on to the view and the time label. Slots are connected by object name, so a
 * widget's name and its slot must agree. SetJob has to run before the estimates or a request mean
 * anything. The preferences may be absent; the dialog then works with defaults and stores nothing.
 */
#include "dialogs/jobrun/PreviewDialog.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "dialogs/jobrun/SimulationWidget.h"
#include "dialogs/kit/RunClock.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

// Shared by all dialogs and kept between them: the constructor copies it into the check box, and
// UpdateLegend shows the two backlash rows only while it is true.
bool PreviewShowBacklash = false;

namespace
{
constexpr int RolePreviewBackground = 48;
constexpr int RolePreviewMove = 51;
constexpr int RolePreviewCut = 52;
constexpr int RolePreviewBacklashLow = 60;
constexpr int RolePreviewBacklashHigh = 61;

// Asks the theme anew each time, with nothing cached, so UpdateLegend picks up whatever colours
// the theme gives at that moment.
QColor Role(int role)
{
    return GetCoreServices().theme.GetLayerColor(role);
}

// Without an alignment the label keeps Qt's own default, left and vertically centred.
QLabel* Label(QWidget* parent, const char* name, Qt::Alignment alignment = Qt::Alignment())
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (alignment)
        l->setAlignment(alignment);
    return l;
}

QCheckBox* Check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The name must match the slot that handles the click; a button renamed on one side only would
// still show but do nothing.
QPushButton* Button(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// -3 .. 5 on the speed slider.
float SpeedOf(int value)
{
    // Nine speeds for nine slider positions: adding 3 takes -3 to index 0 (0.1), 0 to index 3
    // (1.0) and 5 to index 8 (40). The clamp keeps the index inside the table, so a wider slider
    // needs a longer table and new limits here.
    static const float speeds[] = {0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 40.0f};
    return speeds[std::clamp(value, -3, 5) + 3];
}

// Adds a half in the direction of the sign and cuts: 2.5 becomes 3 and -2.5 becomes -3, where
// floor(v + 0.5) alone would give -2.
qint64 HalfAwayFromZero(double v)
{
    return qint64(v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}
} // namespace

// Builds the dialog's widgets and keeps plain pointers to them. Qt's parent tree owns the widgets,
// so this struct deletes nothing. The pointers are null until setupUi has run, which is why the
// constructor calls it first.
struct PreviewDialogForm
{
    SimulationWidget* widget = nullptr;
    // Holds the legend. It is a child of the simulation view and sits in no layout, so it floats
    // over the top left corner of the picture.
    QWidget* gridLayoutWidget = nullptr;
    QGridLayout* gridLegend = nullptr;
    QLabel* lblLegendCutImg = nullptr;
    QLabel* lblLegendCutText = nullptr;
    QLabel* lblLegendMoveImg = nullptr;
    QLabel* lblLegendMoveText = nullptr;
    QLabel* lblLegendBacklashLowImg = nullptr;
    QLabel* lblLegendBacklashLowText = nullptr;
    QLabel* lblLegendBacklashHighImg = nullptr;
    QLabel* lblLegendBacklashHighText = nullptr;
    QSlider* hsProgress = nullptr;
    QLabel* lblCutStats = nullptr;
    QLabel* label_2 = nullptr;
    QSlider* hsPlaySpeed = nullptr;
    QLabel* lblPlaySpeed = nullptr;
    QCheckBox* cbShowTraversals = nullptr;
    QCheckBox* cbShadeByPower = nullptr;
    QCheckBox* cbInvert = nullptr;
    QLabel* lblTime = nullptr;
    QCheckBox* cbShowLegend = nullptr;
    QCheckBox* cbBacklash = nullptr;
    QPushButton* pbRunFromHere = nullptr;
    QPushButton* pbSaveImage = nullptr;
    QPushButton* pbPlay = nullptr;
    QPushButton* pbOk = nullptr;
    // The actions belong to the dialog and not to the popup menu, so they outlive each popup and
    // can be connected by name like the widgets.
    QAction* actionStartFromHere = nullptr;
    QAction* actionSendFromHere = nullptr;
    QAction* actionSaveFromHere = nullptr;

    // The order counts: create and name everything, set starting values, fill in the texts,
    // connect last. Values set before the connection reach no slot, so the view is not called
    // while the form is half built.
    void setupUi(QDialog* d)
    {
        // The dialog needs its name too: on_PreviewDialog_finished is matched with the dialog's
        // own finished signal through it.
        d->setObjectName(QStringLiteral("PreviewDialog"));
        d->resize(744, 558);
        auto* top = new QVBoxLayout(d);
        widget = new SimulationWidget(d);
        widget->setObjectName(QStringLiteral("widget"));
        // The stretch of 1 gives the view the extra height when the window grows.
        top->addWidget(widget, 1);

        gridLayoutWidget = new QWidget(widget);
        gridLayoutWidget->setObjectName(QStringLiteral("gridLayoutWidget"));
        gridLayoutWidget->setGeometry(0, 0, 211, 134);
        gridLegend = new QGridLayout(gridLayoutWidget);
        gridLegend->setObjectName(QStringLiteral("gridLegend"));
        gridLegend->setColumnMinimumWidth(0, 30);
        gridLegend->setColumnMinimumWidth(1, 175);
        // Addresses of the members, so that one loop can fill them. The names below must keep the
        // same order, or a label would carry another one's name.
        QLabel** rows[4][2] = {{&lblLegendCutImg, &lblLegendCutText},
                               {&lblLegendMoveImg, &lblLegendMoveText},
                               {&lblLegendBacklashLowImg, &lblLegendBacklashLowText},
                               {&lblLegendBacklashHighImg, &lblLegendBacklashHighText}};
        const char* names[4][2] = {{"lblLegendCutImg", "lblLegendCutText"},
                                   {"lblLegendMoveImg", "lblLegendMoveText"},
                                   {"lblLegendBacklashLowImg", "lblLegendBacklashLowText"},
                                   {"lblLegendBacklashHighImg", "lblLegendBacklashHighText"}};
        for (int r = 0; r < 4; ++r)
        {
            *rows[r][0] = Label(gridLayoutWidget, names[r][0]);
            (*rows[r][0])->setFixedSize(25, 25);
            *rows[r][1] = Label(gridLayoutWidget, names[r][1]);
            gridLegend->addWidget(*rows[r][0], r, 0);
            gridLegend->addWidget(*rows[r][1], r, 1);
            gridLegend->setRowMinimumHeight(r, 30);
        }

        hsProgress = new QSlider(Qt::Horizontal, d);
        hsProgress->setObjectName(QStringLiteral("hsProgress"));
        top->addWidget(hsProgress);
        lblCutStats = Label(d, "lblCutStats", Qt::AlignCenter);
        top->addWidget(lblCutStats);

        auto* grid = new QGridLayout;
        label_2 = Label(d, "label_2", Qt::AlignRight | Qt::AlignVCenter);
        hsPlaySpeed = new QSlider(Qt::Horizontal, d);
        hsPlaySpeed->setObjectName(QStringLiteral("hsPlaySpeed"));
        // The span that SpeedOf covers. Position 0 is normal speed and agrees with the initial
        // playbackSpeed of 1.0.
        hsPlaySpeed->setRange(-3, 5);
        hsPlaySpeed->setPageStep(1);
        hsPlaySpeed->setValue(0);
        lblPlaySpeed = Label(d, "lblPlaySpeed");
        cbShowTraversals = Check(d, "cbShowTraversals");
        cbShowTraversals->setChecked(true);
        cbShadeByPower = Check(d, "cbShadeByPower");
        cbInvert = Check(d, "cbInvert");
        lblTime = Label(d, "lblTime");
        cbShowLegend = Check(d, "cbShowLegend");
        cbShowLegend->setChecked(true);
        cbBacklash = Check(d, "cbBacklash");
        pbRunFromHere = Button(d, "pbRunFromHere");
        pbSaveImage = Button(d, "pbSaveImage");
        pbPlay = Button(d, "pbPlay");
        // Checkable, so the clicked signal carries the new state: true asks to play, false to
        // pause.
        pbPlay->setCheckable(true);
        pbOk = Button(d, "pbOk");
        grid->addWidget(label_2, 0, 0);
        grid->addWidget(hsPlaySpeed, 0, 1);
        grid->addWidget(lblPlaySpeed, 0, 2);
        grid->addWidget(lblTime, 0, 3);
        grid->addWidget(cbShowTraversals, 1, 0);
        grid->addWidget(cbShadeByPower, 1, 1);
        grid->addWidget(cbInvert, 1, 2);
        grid->addWidget(cbShowLegend, 1, 3);
        grid->addWidget(cbBacklash, 1, 4);
        top->addLayout(grid);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(pbRunFromHere);
        buttons->addWidget(pbSaveImage);
        buttons->addStretch(1);
        buttons->addWidget(pbPlay);
        buttons->addWidget(pbOk);
        top->addLayout(buttons);

        actionStartFromHere = new QAction(d);
        actionStartFromHere->setObjectName(QStringLiteral("actionStartFromHere"));
        actionStartFromHere->setIcon(QIcon(QStringLiteral(":/res/icons/play-128.png")));
        actionSendFromHere = new QAction(d);
        actionSendFromHere->setObjectName(QStringLiteral("actionSendFromHere"));
        actionSendFromHere->setIcon(QIcon(QStringLiteral(":/res/icons/arrow-up-6-128.png")));
        actionSaveFromHere = new QAction(d);
        actionSaveFromHere->setObjectName(QStringLiteral("actionSaveFromHere"));
        actionSaveFromHere->setIcon(QIcon(QStringLiteral(":/res/icons/save-128.png")));

        // Each widget is chained to the one before it, so ten entries make nine pairs. cbBacklash
        // is not in the chain; the constructor hides it.
        QWidget* order[] = {pbOk,   hsProgress,    hsPlaySpeed, cbShowTraversals, cbShadeByPower,
                            cbInvert, pbRunFromHere, pbSaveImage, pbPlay,           cbShowLegend};
        for (size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);

        retranslateUi(d);
        // Has to follow the last setObjectName, since it only finds children that exist and are
        // named by now. A widget added later needs a connect of its own.
        QMetaObject::connectSlotsByName(d);
    }

    // Also writes starting texts such as the speed, the time and the Play label, so a call while
    // the dialog is in use would have to be followed by refreshing those.
    void retranslateUi(QDialog* d)
    {
        // This struct is no QObject and has no tr of its own, so the context is spelled out. It is
        // the class name, the same context the dialog's own tr calls use.
        auto tr = [](const char* text) { return QCoreApplication::translate("PreviewDialog", text); };
        d->setWindowTitle(tr("Preview"));
        lblLegendCutText->setText(tr("Cut"));
        lblLegendMoveText->setText(tr("Move"));
        lblLegendBacklashLowText->setText(tr("Move Backlash"));
        lblLegendBacklashHighText->setText(tr("Cut Backlash"));
        hsProgress->setToolTip(tr("Move this control to display the cut over time"));
        lblCutStats->setText(tr("Cut distance and time estimates"));
        label_2->setText(tr("Playback Speed"));
        lblPlaySpeed->setText(tr("1.0x"));
        cbShowTraversals->setText(tr("Show traversal moves"));
        cbShowTraversals->setToolTip(tr("Toggles the display of non-cutting rapid moves as pale red lines"));
        cbShadeByPower->setText(tr("Shade according to power"));
        cbShadeByPower->setToolTip(tr("Make cut lines darker or lighter according the power settings applied"));
        cbInvert->setText(tr("Invert"));
        cbInvert->setToolTip(tr("When enabled, draws the engraving as white lines on black,\nuseful for previewing "
                                "engraving on dark materials like slate or granite."));
        lblTime->setText(tr("0:00.0"));
        cbShowLegend->setText(tr("Show Legend"));
        cbShowLegend->setToolTip(tr("Show the preview color legend."));
        cbBacklash->setText(tr("Backlash"));
        pbRunFromHere->setText(tr("Start here"));
        pbRunFromHere->setToolTip(tr("Start or save a job from the current point in the preview"));
        pbSaveImage->setText(tr("Save Image"));
        pbSaveImage->setToolTip(
            tr("Save the current preview to a file\nHold Shift to save with a transparent background"));
        // The third argument is part of the translation key. PlaybackTick and on_pbPlay_clicked
        // repeat it word for word, so a change here has to be made there too.
        pbPlay->setText(QCoreApplication::translate("PreviewDialog", "Play", "Begin playing the preview"));
        pbPlay->setToolTip(tr("Run the simulation"));
        pbOk->setText(tr("Ok"));
        actionStartFromHere->setText(tr("Start job on laser from here"));
        actionSendFromHere->setText(tr("Send job to laser from here"));
        actionSaveFromHere->setText(tr("Save job for running later, from here"));
        actionSaveFromHere->setToolTip(tr("Save laser file for running later, from here"));
    }
};

// Sets both the check boxes and the view, because setChecked emits no clicked and the slots stay
// silent. Without preferences, traversals are shown while shading and inversion are off.
PreviewDialog::PreviewDialog(QWidget* parent) : QDialog(parent), form(std::make_unique<PreviewDialogForm>())
{
    form->setupUi(this);
    form->cbBacklash->setChecked(PreviewShowBacklash);
    form->cbBacklash->setVisible(false);
    const AppPrefs* prefs = GetAppPrefs();
    const bool traversals = prefs ? prefs->PreviewShowTraversals : true;
    const bool shade = prefs ? prefs->PreviewShadeByPower : false;
    const bool inverted = prefs ? prefs->PreviewInverted : false;
    form->cbShowTraversals->setChecked(traversals);
    form->cbShadeByPower->setChecked(shade);
    form->cbInvert->setChecked(inverted);
    form->widget->SetInvert(inverted);
    form->widget->SetShowTraversals(traversals);
    form->widget->SetShadeByPower(shade);
    const int speed = prefs ? prefs->PreviewPlaySpeed : 0;
    // The slots are connected by now, so this runs on_hsPlaySpeed_valueChanged, which sets
    // playbackSpeed and its label. Zero is the slider's value already and would emit nothing. The
    // slider holds a stored value outside its range to -3 or 5.
    if (speed != 0)
        form->hsPlaySpeed->setValue(speed);
    // There is nothing to resume before a job is loaded; moving the slider short of the end
    // enables the button.
    form->pbRunFromHere->setEnabled(false);
    UpdateLegend();
    // Runs on while playback is paused; PlaybackTick then returns at once. The 50 ms need not be
    // exact, since each tick measures the time that passed.
    playbackTimer.start(50, Qt::CoarseTimer, this);
}

// Defined here because the header only declares PreviewDialogForm, and unique_ptr needs the
// complete type to delete it.
PreviewDialog::~PreviewDialog() = default;

SimulationWidget* PreviewDialog::View() const
{
    return form->widget;
}

// The view comes first: it runs the simulation, and that gives the step count the slider is scaled
// by. The slider then goes to the end, so the preview opens on the finished job. A null plan skips
// the look at the layers; any other must stay alive as long as the view draws from it.
void PreviewDialog::SetJob(CutBuilder* plan, const Point2& start, const JobOptions& options,
                           const QByteArray& jobText)
{
    SimulationWidget* view = form->widget;
    view->SetJob(plan, start, true, options, jobText);
    stepCount = view->StepCount();
    form->hsProgress->setMaximum(stepCount);
    form->hsProgress->setPageStep(stepCount / 100);
    // The maximum has to be set before the value, or the slider would cut the value down to the
    // old maximum.
    form->hsProgress->setValue(stepCount);
    // setValue emits nothing if the slider already stood there, so the button is switched off
    // directly as well.
    form->pbRunFromHere->setEnabled(false);

    if (plan)
    {
        int layers = 0;
        int negatives = 0;
        for (const CutSetting* layer : std::as_const(plan->layersUsed))
        {
            // Skipped before counting, so a null entry does not raise the number of negatives
            // needed.
            if (!layer)
                continue;
            ++layers;
            if (layer->IsImage() && layer->negative)
                ++negatives;
        }
        // Inverts when at most one layer is not a negative image. With 3 layers, 2 negatives are
        // enough; with 4 they are not, as 2 is less than 3. The first test stops a job with one
        // ordinary layer, where 0 >= 0 would hold.
        if (negatives >= 1 && negatives >= layers - 1)
        {
            // setChecked does not run on_cbInvert_clicked, so the view and the legend are told
            // here. A job that fails the test leaves the present inversion as it is.
            form->cbInvert->setChecked(true);
            view->SetInvert(true);
            UpdateLegend();
        }
    }
    UpdateCutStats();
}

void PreviewDialog::UpdateCutStats()
{
    const SimulationWidget* view = form->widget;
    const Units& units = GetAppGlobals().units;
    // Both strings take the same five values in the same order, so one chain of arg calls serves
    // either unit. Translations must keep %1 to %5.
    const QString text =
        units.IsInches()
            ? QCoreApplication::translate("PreviewDialog",
                                          "Cut distance: %1 in (~%2)   Rapid moves: %3 in (~%4)   Total time "
                                          "estimated: %5",
                                          "preview info in inches")
            : QCoreApplication::translate("PreviewDialog",
                                          "Cut distance: %1 mm (~%2)   Rapid moves: %3 mm (~%4)   Total time "
                                          "estimated: %5",
                                          "preview info in mm");
    // Distances are scaled to the display unit first and rounded after that, so the rounding is to
    // whole units as shown.
    const double lf = double(units.lengthFactor);
    form->lblCutStats->setText(text.arg(HalfAwayFromZero(view->CutDistance() * lf))
                                   .arg(FormatPreviewTime(view->CutTime()))
                                   .arg(HalfAwayFromZero(view->RapidDistance() * lf))
                                   .arg(FormatPreviewTime(view->RapidTime()))
                                   .arg(FormatPreviewTime(view->TotalTime())));
}

void PreviewDialog::on_pbOk_clicked()
{
    // Leads through done() to the finished signal, where the options are stored.
    accept();
}

// Runs for drags, playback ticks and SetJob alike. The time shown is the step divided by
// StepsPerSecond, so it is job time and does not depend on the playback speed. At the last step
// nothing is left to run, and the button goes off.
void PreviewDialog::on_hsProgress_valueChanged(int value)
{
    form->widget->SetCurrentStep(value);
    form->lblTime->setText(FormatPreviewTime(double(value) / SimulationWidget::StepsPerSecond));
    form->pbRunFromHere->setEnabled(value < stepCount);
}

// Reaches the preferences at once, so it stays even if the dialog is rejected later; inversion and
// speed wait for acceptance.
void PreviewDialog::on_cbShowTraversals_clicked(bool checked)
{
    form->widget->SetShowTraversals(checked);
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->PreviewShowTraversals = checked;
}

void PreviewDialog::on_cbShadeByPower_clicked(bool checked)
{
    form->widget->SetShadeByPower(checked);
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->PreviewShadeByPower = checked;
}

// Runs after the window has closed. The options are stored only on acceptance, the window's place
// and size either way.
void PreviewDialog::on_PreviewDialog_finished(int result)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    if (result == QDialog::Accepted)
    {
        prefs->PreviewShowTraversals = form->cbShowTraversals->isChecked();
        prefs->PreviewShadeByPower = form->cbShadeByPower->isChecked();
        prefs->PreviewInverted = form->cbInvert->isChecked();
        prefs->PreviewPlaySpeed = form->hsPlaySpeed->value();
    }
    qDebug() << "storing preview window";
    // Geometry is stored in device pixels and divided again in showEvent: at a ratio of 1.5 a
    // width of 744 is kept as 1116 and comes back as 744.
    const double ratio = devicePixelRatioF();
    // closedSize is valid once done() has found the window visible. Without that reading the
    // present geometry has to do.
    const QPoint at = closedSize.isValid() ? closedAt : pos();
    const QSize size = closedSize.isValid() ? closedSize : this->size();
    prefs->PreviewPosX = float(std::round(at.x() * ratio));
    prefs->PreviewPosY = float(std::round(at.y() * ratio));
    prefs->PreviewSizeX = float(size.width() * ratio);
    prefs->PreviewSizeY = float(size.height() * ratio);
}

// QDialog::done hides the window and emits finished, so the geometry must be read before that
// call. A further call on a hidden dialog leaves the first reading in place.
void PreviewDialog::done(int result)
{
    if (isVisible())
    {
        closedAt = pos();
        closedSize = size();
    }
    QDialog::done(result);
}

void PreviewDialog::on_pbSaveImage_clicked()
{
    // Read before the file dialog opens, while the key held for the click is still down. Shift has
    // to be the only modifier: Ctrl+Shift saves an opaque image.
    const bool transparent = QueryKeyboardModifiers() == Qt::ShiftModifier;
    AppPrefs* prefs = GetAppPrefs();
    const QString folder = prefs ? prefs->LastExportPath : QString();
    const QStringList chosen =
        FileDialog::GetFileNameSingleFilter(this, tr("Save Image"), tr("Image files (*.png *.jpg)"), folder,
                                            FileDialog_Save, QString(), QStringLiteral("png"));
    // A cancelled dialog and an empty name both end here, with the remembered folder unchanged.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    // Set before writing, so the folder is remembered even when the save fails.
    if (prefs)
        prefs->LastExportPath = QFileInfo(path).absolutePath();
    QString reason;
    if (!form->widget->SaveImage(path, transparent, &reason))
        ShowCriticalMessage(
            tr("Save failed"),
            TextWithReason(tr("%1 was unable to create '%2'").arg(QStringLiteral("Kerfwerks"), path), reason), false,
            false, this);
}

void PreviewDialog::timerEvent(QTimerEvent* event)
{
    // A timer event that is not the playback timer's belongs to the base class.
    if (event->timerId() != playbackTimer.timerId())
    {
        QDialog::timerEvent(event);
        return;
    }
    PlaybackTick();
}

void PreviewDialog::PlaybackTick()
{
    if (!playing)
        return;
    const qint64 now = RunClockNow();
    const qint64 elapsed = now - lastClockReading;
    lastClockReading = now;
    // Elapsed milliseconds times speed give job time, rounded to the nearest step: 50 ms at speed
    // 2 is 0.1 s of the job, or a tenth of StepsPerSecond.
    const qint64 steps = qint64(double(playbackSpeed) * SimulationWidget::StepsPerSecond * double(elapsed) / 1000.0 + 0.5);
    // Added in 64 bits, so a long gap near a large step count cannot overflow before the
    // comparison.
    const qint64 next = qint64(form->hsProgress->value()) + steps;
    // Landing exactly on the end still counts as playing; the tick that would pass it finishes the
    // playback.
    if (next <= stepCount)
    {
        form->hsProgress->setValue(int(next));
        return;
    }
    form->hsProgress->setValue(stepCount);
    // setChecked does not run on_pbPlay_clicked, so the text and the flag are reset by hand.
    form->pbPlay->setChecked(false);
    form->pbPlay->setText(QCoreApplication::translate("PreviewDialog", "Play", "Begin playing the preview"));
    playing = false;
    UpdateLegend();
}

void PreviewDialog::on_pbPlay_clicked(bool checked)
{
    if (!checked)
    {
        playing = false;
        form->pbPlay->setText(QCoreApplication::translate("PreviewDialog", "Play", "Begin playing the preview"));
        return;
    }
    // Play at the very end starts over; from any other point it goes on where the slider stands.
    if (form->hsProgress->value() == stepCount)
        form->hsProgress->setValue(0);
    form->pbPlay->setText(QCoreApplication::translate("PreviewDialog", "Pause", "Pause playback of the preview"));
    playing = true;
    // Ticks do not touch the clock reading while paused. Without a new one, the first tick after a
    // ten second pause would jump ten seconds of the job at speed 1.
    lastClockReading = RunClockNow();
}

void PreviewDialog::on_hsPlaySpeed_valueChanged(int value)
{
    playbackSpeed = SpeedOf(value);
    // Slow speeds read as a divisor: 0.2 shows "/ 5". The added 0.4 absorbs float error, so a
    // quotient just below 5 is not cut to 4.
    if (playbackSpeed < 1.0f)
        form->lblPlaySpeed->setText(QString::asprintf("/ %d", int(1.0f / playbackSpeed + 0.4f)));
    else
        form->lblPlaySpeed->setText(QString::asprintf("x %d", int(playbackSpeed)));
}

void PreviewDialog::on_cbInvert_clicked(bool checked)
{
    // SetInvert throws away the drawn picture, so it is called only for a real change.
    if (form->widget->IsInverted() != checked)
        form->widget->SetInvert(checked);
    UpdateLegend();
}

void PreviewDialog::on_cbBacklash_clicked(bool checked)
{
    PreviewShowBacklash = checked;
    // Restart only marks the picture as stale; update() is what brings the repaint.
    form->widget->Restart();
    form->widget->update();
    UpdateLegend();
}

// Built on each call, so it follows the current driver. Starting is offered even without one; the
// other two depend on what the driver reports.
QList<QAction*> PreviewDialog::RunFromHereActions() const
{
    QList<QAction*> actions{form->actionStartFromHere};
    if (Protocol* driver = GetCurrentProtocol())
    {
        if (driver->SupportsFileStorage())
            actions.append(form->actionSendFromHere);
        if (driver->SupportsMachineFile())
            actions.append(form->actionSaveFromHere);
    }
    return actions;
}

void PreviewDialog::on_pbRunFromHere_clicked()
{
    // exec returns when the menu closes, and a chosen action has reached RequestFromHere by its
    // triggered signal. The menu only borrows the actions.
    QMenu menu(this);
    menu.addActions(RunFromHereActions());
    menu.exec(QCursor::pos());
}

// The answer depends on where the simulator stands, and the view's painting steps it up to the
// slider. If no segment is found, or its item has no output entry, the dialog stays open and no
// result field changes.
void PreviewDialog::RequestFromHere(JobAction action)
{
    qint32 item = 0;
    qint32 pass = 0;
    qint32 primitive = 0;
    SimulationWidget* view = form->widget;
    if (!view->Simulator().GetCurrentSegmentSource(item, pass, primitive))
        return;
    // The simulated list holds only the plan's paths; the job road counts
    // entries of the whole output list.
    const qint32 entry = view->OutputIndexOf(item);
    if (entry < 0)
        return;
    // The results are filled in before accept(), so whoever reacts to the closing finds them
    // complete.
    resumeItem = entry;
    resumePass = pass;
    resumePrimitive = primitive;
    startFromHereRequested = true;
    requestedAction = action;
    accept();
}

void PreviewDialog::on_actionStartFromHere_triggered()
{
    RequestFromHere(JobAction::Start);
}

void PreviewDialog::on_actionSendFromHere_triggered()
{
    RequestFromHere(JobAction::SendToMemory);
}

void PreviewDialog::on_actionSaveFromHere_triggered()
{
    RequestFromHere(JobAction::SaveFile);
}

void PreviewDialog::on_cbShowLegend_clicked(bool /*checked*/)
{
    UpdateLegend();
}

// Rebuilds the visible rows from the check boxes, the global and the theme, so it can be called
// again after any of them changes.
void PreviewDialog::UpdateLegend()
{
    PreviewDialogForm& f = *form;
    QColor text = Role(RolePreviewCut);
    QColor shadow = Role(RolePreviewBackground);
    // When inverted, text, border and cut swatch take the background colour and the shadow takes
    // the cut colour. The move and backlash colours stay.
    if (f.cbInvert->isChecked())
        std::swap(text, shadow);
    const bool legend = f.cbShowLegend->isChecked();
    const bool backlash = legend && PreviewShowBacklash;
    struct Row
    {
        QLabel* swatch;
        QLabel* label;
        QColor colour;
        bool visible;
    };
    const Row rows[] = {{f.lblLegendCutImg, f.lblLegendCutText, text, legend},
                        {f.lblLegendMoveImg, f.lblLegendMoveText, Role(RolePreviewMove), legend},
                        {f.lblLegendBacklashLowImg, f.lblLegendBacklashLowText, Role(RolePreviewBacklashLow), backlash},
                        {f.lblLegendBacklashHighImg, f.lblLegendBacklashHighText, Role(RolePreviewBacklashHigh),
                         backlash}};
    const QString border = QString::asprintf("QLabel {border-color: #%02x%02x%02x; }", text.red(), text.green(),
                                             text.blue());
    for (const Row& row : rows)
    {
        row.swatch->setVisible(row.visible);
        row.label->setVisible(row.visible);
        if (!row.visible)
            continue;
        // The label owns its effect, so later calls find it here and only recolour it.
        auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(row.label->graphicsEffect());
        if (!effect)
        {
            effect = new QGraphicsDropShadowEffect(row.label);
            row.label->setGraphicsEffect(effect);
        }
        row.label->setStyleSheet(
            QString::asprintf("QLabel {color: #%02x%02x%02x; }", text.red(), text.green(), text.blue()));
        effect->setOffset(3.0);
        effect->setBlurRadius(20.0);
        effect->setColor(shadow);
        effect->setEnabled(true);
        row.swatch->setText(QString());
        QPixmap swatch(row.swatch->size());
        swatch.fill(row.colour);
        row.swatch->setPixmap(swatch);
        // The border rule is appended last so that it wins over a border colour of the same
        // selector in the looked-up style.
        row.swatch->setStyleSheet(GetCoreServices().styles.Lookup(QStringLiteral("LabelLegendMarker")) + border);
    }
}

void PreviewDialog::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text == QLatin1String("=") || text == QLatin1String("+"))
        form->widget->ZoomBy(1.25f);
    else if (text == QLatin1String("-"))
        form->widget->ZoomBy(0.8f);
    else if (event->key() == Qt::Key_Escape)
        accept();
}

void PreviewDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow)
        return;
    // Geometry is restored once; a dialog hidden and shown again keeps the place the user gave it.
    firstShow = false;
    const AppPrefs* prefs = GetAppPrefs();
    // Holding Shift while opening skips the restore. The negated comparison also turns away a NaN
    // width, not only zero and below.
    if (!prefs || QueryKeyboardModifiers().testFlag(Qt::ShiftModifier) || !(prefs->PreviewSizeX > 0.0f))
        return;
    qDebug() << "restoring preview window";
    const double ratio = devicePixelRatioF();
    const QPoint stored(int(prefs->PreviewPosX), int(prefs->PreviewPosY));
    const QPoint position(int(std::round(stored.x() / ratio)), int(std::round(stored.y() / ratio)));
    QScreen* screen = QGuiApplication::screenAt(position);
    // Tests the top left corner only. If it is on no screen, say after a monitor was unplugged, or
    // under a task bar, the default place and size stay.
    if (!screen || !screen->availableGeometry().contains(position))
        return;
    move(position);
    resize(int(double(int(prefs->PreviewSizeX)) / ratio), int(double(int(prefs->PreviewSizeY)) / ratio));
}
