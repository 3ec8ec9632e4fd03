/*
 * Shows the outline of one rotary slice at a time with the guide beam, or moves a centre line
 * across the field. The first show, the two buttons and the keys lead to GoToSegment, which picks
 * the segment, turns the axis if needed and hands the outline to the driver. A zero-interval timer
 * then keeps the frame loop going until the dialog ends or the board reports an external stop. In
 * slice mode the timer and the loop must be stopped before the axis is moved, and they are started
 * again afterwards.
 */
#include "dialogs/jobrun/rotary/RotaryRunner_Frame.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "dialogs/kit/ArrowKeyHandler.h"
#include "dialogs/kit/KeyModifiers.h"
#include "dialogs/kit/RunClock.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace
{
constexpr int WaitPollMs = 100;
// Together with the 100 ms nap this limits a wait to about five seconds.
constexpr int WaitPolls = 50;

QString Tr(const char* text)
{
    return QCoreApplication::translate("RotaryRunner_Frame", text);
}
} // namespace

struct RotaryRunner_FrameForm
{
    QPushButton* pbPrevSlice = nullptr;
    QPushButton* pbNextSlice = nullptr;
    QLabel* lblStatus = nullptr;

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("RotaryRunner_Frame"));
        d->resize(320, 96);
        auto* top = new QVBoxLayout(d);
        auto* row = new QHBoxLayout;
        pbPrevSlice = new QPushButton(d);
        pbPrevSlice->setObjectName(QStringLiteral("pbPrevSlice"));
        pbNextSlice = new QPushButton(d);
        pbNextSlice->setObjectName(QStringLiteral("pbNextSlice"));
        row->addWidget(pbPrevSlice);
        row->addWidget(pbNextSlice);
        top->addLayout(row);
        lblStatus = new QLabel(d);
        lblStatus->setObjectName(QStringLiteral("lblStatus"));
        lblStatus->setAlignment(Qt::AlignCenter);
        top->addWidget(lblStatus);
        d->setWindowTitle(Tr("Rotary Framing"));
        pbPrevSlice->setText(Tr("Previous Slice"));
        pbNextSlice->setText(Tr("Next Slice"));
        lblStatus->setText(Tr("Framing slice 1 of 5"));
        // Connects the on_..._clicked slots by object name, so the buttons must already exist and
        // carry the names used in those slots. Renaming a button without its slot breaks the link.
        QMetaObject::connectSlotsByName(d);
    }
};

RotaryRunner_Frame::RotaryRunner_Frame(QWidget* parent)
    : QDialog(parent), form(std::make_unique<RotaryRunner_FrameForm>())
{
    form->setupUi(this);
    arrowKeys = new ArrowKeyHandler(this);
    // Qt buttons use the arrow keys to move the focus, so the filter is put on both buttons, which
    // would otherwise receive those keys first.
    form->pbPrevSlice->installEventFilter(arrowKeys);
    form->pbNextSlice->installEventFilter(arrowKeys);
}

RotaryRunner_Frame::~RotaryRunner_Frame()
{
    // The timer goes first, so no later tick can start the loop again after it has been stopped.
    StopFrameTimer();
    if (protocol)
        protocol->StopGalvoFrameLoop();
}

void RotaryRunner_Frame::UseCentreButtons()
{
    form->pbPrevSlice->setText(Tr("<<"));
    form->pbPrevSlice->setToolTip(Tr("Click to decrease  (hold Shift or Ctrl to adjust amount)"));
    form->pbNextSlice->setText(Tr(">>"));
    form->pbNextSlice->setToolTip(Tr("Click to increase  (hold Shift or Ctrl to adjust amount)"));
}

void RotaryRunner_Frame::StartFrameTimer()
{
    // An id of 0 means that no timer runs, which makes repeated calls harmless. The interval of 0
    // fires whenever the event loop has worked through its pending events.
    if (frameTimer == 0)
        frameTimer = startTimer(0, Qt::CoarseTimer);
}

void RotaryRunner_Frame::StopFrameTimer()
{
    if (frameTimer != 0)
        killTimer(frameTimer);
    frameTimer = 0;
}

// The condition is tested before each nap, so an idle driver costs no delay. The caller is not
// told when the limit was reached and simply goes on.
void RotaryRunner_Frame::WaitWhile(const std::function<bool()>& busy)
{
    for (int i = 0; i < WaitPolls && busy(); ++i)
        RunClockSleep(WaitPollMs);
}

void RotaryRunner_Frame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow)
        return;
    firstShow = false;
    // In centre mode the timer is started here, because GoToSegment starts it in slice mode only.
    // The call with 0 then sends the first outline without changing the selection.
    if (centreMode)
        StartOutline();
    GoToSegment(0);
}

void RotaryRunner_Frame::StartOutline()
{
    StartFrameTimer();
    if (!protocol)
        return;
    protocol->ClearGalvoFrameOutline();
    if (!centreMode && currentIndex >= 0 && currentIndex < segments.size())
    {
        protocol->SetGalvoFrameData(segments.at(currentIndex).outline, Point2(0.0f, 0.0f));
        lastOutlineIndex = currentIndex;
    }
}

// Steps the selection by the direction, with 0 meaning the current segment again. Slice mode turns
// the axis and restarts the tracing, while centre mode leaves the tracing on and only shifts the
// outline.
void RotaryRunner_Frame::GoToSegment(int direction)
{
    if (!centreMode && frameTimer != 0)
    {
        StopFrameTimer();
        if (protocol)
            protocol->StopGalvoFrameLoop();
        // Stopping the loop emptied the driver's outline: it is handed over
        // again below, also for the same segment.
        lastOutlineIndex = -1;
    }
    // Neither the announced count nor the list length is exceeded. Centre mode needs at least one
    // segment too, as it takes its outline from there.
    const int count = std::min(segmentCount, int(segments.size()));
    if (count <= 0)
        return;
    currentIndex += direction;
    // The index wraps at both ends: with 5 segments, going back from 0 gives 4 and going on from 4
    // gives 0.
    while (currentIndex < 0)
        currentIndex += count;
    currentIndex %= count;
    const RotaryFrameSegment& segment = segments.at(currentIndex);

    if (centreMode)
    {
        const Qt::KeyboardModifiers held = HeldKeyModifiers();
        const bool shift = held.testFlag(Qt::ShiftModifier);
        const bool ctrl = held.testFlag(Qt::ControlModifier);
        float step = 1.0f;
        if (shift && ctrl)
            step = 10.0f;
        else if (shift)
            step = 5.0f;
        else if (ctrl)
            step = 0.5f;
        centreOffset += float(direction) * step;
        const float bed = GetAppGlobals().workspace.bedSize.x;
        // The limits apply to base plus offset. With a base of 50, an offset of -51 is set back to
        // -50, so the centre stops at 0.
        if (centreBase + centreOffset < 0.0f)
            centreOffset = -centreBase;
        if (centreBase + centreOffset > bed)
            centreOffset = bed - centreBase;
        const Units& units = GetAppGlobals().units;
        form->lblStatus->setText(
            Tr("Center offset = %0")
                .arg(QString::number(double((centreBase + centreOffset) * units.lengthFactor), 'f', 2)));
        if (protocol)
            protocol->SetGalvoFrameData(segment.outline, centreAxis == 0 ? Point2(centreOffset, 0.0f)
                                                                         : Point2(0.0f, centreOffset));
        return;
    }

    // lastSteps starts at the largest qint32, so the first segment normally causes a move. It is
    // updated only when the driver accepts the move, so a refused one is tried again on the next
    // call.
    if (protocol && segment.steps != lastSteps)
    {
        WaitWhile([this] { return protocol->IsBusy(); });
        // Axis 0, as the run and the jogs move it.
        if (protocol->MoveExternalAxis(0, float(settings.minSpeed), float(settings.maxSpeed),
                                       float(settings.accelTimeMs), segment.steps, false))
        {
            lastSteps = segment.steps;
            RunClockSleep(30);
            form->lblStatus->setText(Tr("Framing segment %0 of %1").arg(currentIndex + 1).arg(count));
            WaitWhile([this] { return !protocol->IsExternalAxisIdle() || protocol->IsBusy(); });
        }
    }
    if (frameTimer != 0)
        return;
    StartFrameTimer();
    if (!protocol)
        return;
    protocol->ClearGalvoFrameOutline();
    if (currentIndex != lastOutlineIndex)
    {
        protocol->SetGalvoFrameData(segment.outline, Point2(0.0f, 0.0f));
        lastOutlineIndex = currentIndex;
    }
}

void RotaryRunner_Frame::on_pbPrevSlice_clicked()
{
    GoToSegment(-1);
}

void RotaryRunner_Frame::on_pbNextSlice_clicked()
{
    GoToSegment(1);
}

void RotaryRunner_Frame::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        GoToSegment(-1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
        GoToSegment(1);
        break;
    default:
        // Other keys go to QDialog, so Escape still closes the dialog.
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

void RotaryRunner_Frame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != frameTimer || frameTimer == 0)
    {
        QDialog::timerEvent(event);
        return;
    }
    // While the driver is disconnected the ticks do nothing, but the timer stays on and tracing
    // resumes with the connection.
    if (!protocol || !protocol->IsConnected())
        return;
    // The external stop is checked before the loop is started, so the tick that sees it closes the
    // dialog without another pass.
    if (protocol->TakeExternalStop())
    {
        reject();
        return;
    }
    protocol->StartGalvoFrameLoop();
}
