#pragma once

#include <QTreeWidget>

// A tree whose top-level rows the user reorders by dragging one onto
// another; child rows stay where they are. GUI thread.
class QDragTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit QDragTreeWidget(QWidget* parent = nullptr);

signals:
    void itemMoved(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* m_dragged = nullptr; // not owned
};
