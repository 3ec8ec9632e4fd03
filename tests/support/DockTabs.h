#pragma once

// Where a dock's tab is when it shares a tab bar with other docks: the bar
// and the tab's index, and the part of the bar where tabs show, which its
// scroll buttons leave. A tab outside that part is scrolled out of sight.

#include <QDockWidget>
#include <QMainWindow>
#include <QRect>
#include <QTabBar>
#include <QToolButton>

struct DockTab
{
    QTabBar* bar = nullptr;
    int index = -1;
};

// The visible tab bar of `window` that holds a tab of `dock`; none while
// the dock shares no bar.
inline DockTab FindDockTab(QMainWindow* window, const QDockWidget* dock)
{
    if (!window || !dock)
        return {};
    for (QTabBar* bar : window->findChildren<QTabBar*>())
    {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
        {
            if (bar->tabText(i) == dock->windowTitle())
                return {bar, i};
        }
    }
    return {};
}

// The part of `bar`, in its coordinates, where tabs show: the bar less its
// scroll buttons.
inline QRect TabsShown(const QTabBar* bar)
{
    QRect shown = bar->rect();
    for (const QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    {
        if (!button->isVisible())
            continue;
        if (button->geometry().center().x() > shown.center().x())
            shown.setRight(qMin(shown.right(), button->geometry().left() - 1));
        else
            shown.setLeft(qMax(shown.left(), button->geometry().right() + 1));
    }
    return shown;
}
