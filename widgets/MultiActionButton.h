#pragma once

#include <QList>
#include <QPoint>
#include <QToolButton>

class QAction;

// A tool button that carries several actions and shows one of them, the
// current one, with a corner mark in its icon. A click in the lower right
// corner triangle, or holding the button down for 250 ms, opens a menu of all
// the actions; picking one makes it current. Any other click triggers the
// current action. GUI thread.
class MultiActionButton : public QToolButton
{
    Q_OBJECT

public:
    explicit MultiActionButton(QWidget* parent = nullptr);

    // Appends the action unless it is listed already.
    void AddAction(QAction* action);
    // Nothing when the action is current already or not listed.
    void SetCurrentAction(QAction* action);
    QAction* CurrentAction() const { return m_current; }
    const QList<QAction*>& Actions() const { return m_actions; }

    // The menu of the actions, where and as a tool button's own menu opens;
    // it runs modally and is deleted when it closes.
    void ShowActionMenu();

public slots:
    void button_clicked();
    void button_triggered(QAction* action);
    void action_toggled(bool state);
    void action_changed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void RefreshFromAction();
    // Size of the corner triangle's legs: (1 - share) of the square side s.
    int CornerStart(int side) const { return int((1.0f - m_menuShare) * float(side)); }

    QList<QAction*> m_actions;
    QAction* m_current = nullptr;
    int m_pressTimer = 0;
    // The share of the button's square left outside the menu corner.
    float m_menuShare = 0.5f;
    // Where the releasing press let go; a click without one (keyboard,
    // click()) takes the cursor's position.
    QPoint m_releasePos;
    bool m_haveReleasePos = false;
};
