/*
 * Times the pointer's stay with one Qt timer, whose id is kept in m_hoverTimer, 0 meaning none.
 * Entering restarts it and leaving stops it, so HoverTrigger comes at most once per entry.
 */
#include "widgets/HoverPushButton.h"

#include <QTimerEvent>

HoverPushButton::HoverPushButton(QWidget* parent) : QPushButton(parent) {}

HoverPushButton::~HoverPushButton()
{
    StopTimer();
}

void HoverPushButton::StopTimer()
{
    if (m_hoverTimer != 0)
    {
        killTimer(m_hoverTimer);
        m_hoverTimer = 0;
    }
}

void HoverPushButton::enterEvent(QEnterEvent* event)
{
    StopTimer();
    m_hoverTimer = startTimer(200, Qt::CoarseTimer);
    QPushButton::enterEvent(event);
    emit HoverEnter();
}

void HoverPushButton::leaveEvent(QEvent* event)
{
    StopTimer();
    QPushButton::leaveEvent(event);
    emit HoverLeave();
}

void HoverPushButton::timerEvent(QTimerEvent* event)
{
    if (m_hoverTimer == 0 || event->timerId() != m_hoverTimer)
        return;
    // Qt timers repeat until killed; stopping first makes this one fire once.
    StopTimer();
    emit HoverTrigger();
}
