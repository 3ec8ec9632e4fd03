/*
 * A tool button that stands for one of several actions and wears the current one's icon, tooltip
 * and state. A click triggers the current action, while a click towards the lower right corner or
 * a press held for 250 ms opens a menu of them all. Picking from the menu makes that action
 * current. Signals of the current action keep the button's checked and enabled state in step.
 */
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <QToolBar>

MultiActionButton::MultiActionButton(QWidget* parent) : QToolButton(parent)
{
    setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed, QSizePolicy::ToolButton));
    connect(this, &QToolButton::triggered, this, &MultiActionButton::button_triggered);
    connect(this, &QAbstractButton::clicked, this, &MultiActionButton::button_clicked);
}

void MultiActionButton::AddAction(QAction* action)
{
    // Adding does not make an action current; SetCurrentAction does that, and accepts only actions
    // added before.
    if (action && !m_actions.contains(action))
        m_actions.append(action);
}

void MultiActionButton::SetCurrentAction(QAction* action)
{
    if (action == m_current || !m_actions.contains(action))
        return;
    if (m_current)
    {
        // Without this the previous action would go on changing the button's state.
        disconnect(m_current, &QAction::toggled, this, &MultiActionButton::action_toggled);
        disconnect(m_current, &QAction::changed, this, &MultiActionButton::action_changed);
    }
    m_current = action;
    RefreshFromAction();
    connect(m_current, &QAction::toggled, this, &MultiActionButton::action_toggled);
    connect(m_current, &QAction::changed, this, &MultiActionButton::action_changed);
}

void MultiActionButton::RefreshFromAction()
{
    QIcon icon = m_current->icon();
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
    {
        for (const QIcon::State state : {QIcon::Off, QIcon::On})
        {
            // Each of the eight mode and state pairs gets its own marked pixmap. The icon is a
            // copy, so the action's own icon stays unmarked.
            QPixmap pixmap = icon.pixmap(icon.actualSize(QSize(128, 128), mode, state), mode, state);
            if (pixmap.isNull())
                continue;
            const int s = std::min(pixmap.width(), pixmap.height());
            const int t = CornerStart(s);
            QPainterPath corner;
            corner.moveTo(s, t);
            corner.lineTo(s, s);
            corner.lineTo(t, s);
            corner.closeSubpath();
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(corner,
                             mode == QIcon::Disabled ? QColor(140, 140, 140, 192) : QColor(0, 192, 192, 192));
            // The painter must let go of the pixmap before it is added to the icon.
            painter.end();
            icon.addPixmap(pixmap, mode, state);
        }
    }
    setIcon(icon);
    setToolTip(m_current->toolTip());
    setCheckable(m_current->isCheckable());
    if (m_current->isCheckable())
        setChecked(m_current->isChecked());
    setEnabled(m_current->isEnabled());
}

void MultiActionButton::button_clicked()
{
    // The release position is set only while mouseReleaseEvent runs the base handler, which emits
    // clicked. Clicks from the keyboard or from code use the pointer's position instead.
    const QPoint at = m_haveReleasePos ? m_releasePos : mapFromGlobal(QCursor::pos());
    m_haveReleasePos = false;
    const int s = std::min(width(), height());
    const int t = CornerStart(s);
    // Measures from the left edge of a square centred across the button: at 60 x 40, s is 40 and
    // 10 is subtracted. The sum of x and y grows towards the lower right.
    const int x = at.x() - (width() - s) / 2;
    if (x + at.y() > 3 * t)
    {
        ShowActionMenu();
        return;
    }
    if (isEnabled() && m_current)
        m_current->trigger();
}

void MultiActionButton::button_triggered(QAction*)
{
    if (isCheckable() && m_current)
        setChecked(m_current->isChecked());
}

void MultiActionButton::action_toggled(bool state)
{
    if (isChecked() != state)
        setChecked(state);
}

void MultiActionButton::action_changed()
{
    // Only the enabled state follows later changes; icon, tooltip and checkability are read when
    // the action becomes current.
    if (m_current)
        setEnabled(m_current->isEnabled());
}

void MultiActionButton::mousePressEvent(QMouseEvent* event)
{
    QToolButton::mousePressEvent(event);
    // The base class runs first, so isDown tells whether it took the press.
    if (isDown() && m_pressTimer == 0)
        m_pressTimer = startTimer(250, Qt::CoarseTimer);
}

void MultiActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressTimer != 0)
    {
        // Stopped before the base handler, whose click may open the menu; its event loop would
        // otherwise let the timer fire and open a second one.
        killTimer(m_pressTimer);
        m_pressTimer = 0;
    }
    m_releasePos = event->position().toPoint();
    m_haveReleasePos = true;
    QToolButton::mouseReleaseEvent(event);
    m_haveReleasePos = false;
}

void MultiActionButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pressTimer || m_pressTimer == 0)
    {
        QToolButton::timerEvent(event);
        return;
    }
    // Killed before the menu opens, because the timer repeats and the menu's event loop would
    // deliver it again.
    killTimer(m_pressTimer);
    m_pressTimer = 0;
    ShowActionMenu();
    // ShowActionMenu unchecks the button, so the action's state is put back.
    if (isCheckable() && m_current)
        setChecked(m_current->isChecked());
}

void MultiActionButton::ShowActionMenu()
{
    setChecked(false);
    auto* menu = new QMenu(this);
    for (QAction* action : m_actions)
        menu->addAction(action);

    const QSize size = menu->sizeHint();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size * 4);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const auto* bar = qobject_cast<const QToolBar*>(parentWidget());
    QPoint at;
    if (bar && bar->orientation() == Qt::Vertical)
    {
        // Beside the button, on the side away from the edge of the screen.
        const QPoint right = mapToGlobal(rect().topRight()) + QPoint(1, 0);
        const QPoint left = mapToGlobal(rect().topLeft()) - QPoint(size.width(), 0);
        // Edges are inclusive: with a screen ending at 1919, a menu 100 wide starting at 1901
        // would end at 2000, so it goes to the left.
        if (rightToLeft)
            at = left.x() >= available.left() ? left : right;
        else
            at = right.x() + size.width() - 1 <= available.right() ? right : left;
    }
    else
    {
        const QPoint below = mapToGlobal(rightToLeft ? rect().bottomRight() : rect().bottomLeft());
        at = QPoint(rightToLeft ? below.x() - size.width() + 1 : below.x(), below.y());
        // No room below: the menu goes above the button.
        if (at.y() + size.height() - 1 > available.bottom())
            at.setY(mapToGlobal(rect().topLeft()).y() - size.height());
    }
    // Keeps the menu on the screen: with 0 to 1919 available and a width of 200, x is at most
    // 1720. The left limit is applied last, so a menu wider than the screen starts at its left
    // edge.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() - size.width() + 1)));
    at.ry() += 1;

    // exec triggers the picked action itself and returns null when the menu is dismissed, so only
    // the current action is left to update.
    QAction* picked = menu->exec(at);
    if (picked && picked != m_current)
        SetCurrentAction(picked);
    delete menu;
    // Released here, so that letting go of the mouse after a long press does not count as a click.
    setDown(false);
}
