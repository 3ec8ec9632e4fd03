#include "widgets/QDragTreeWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>

QDragTreeWidget::QDragTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void QDragTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragged = currentItem();
    QTreeWidget::dragEnterEvent(event);
}

void QDragTreeWidget::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    QTreeWidgetItem* dragged = m_dragged;
    m_dragged = nullptr;
    // The base handling is not run and the drop is not accepted: a move
    // accepted here would have the view remove the dragged row afterwards.
    event->ignore();
    if (!target.isValid() || !dragged || dragged->parent())
        return;
    const int from = indexOfTopLevelItem(dragged);
    const int to = target.row();
    if (from < 0 || from == to)
        return;
    takeTopLevelItem(from);
    insertTopLevelItem(to, dragged);
    emit itemMoved(from, to);
}
