#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// The list editor of a device's macros: the list with Add, Edit, Delete,
// Move Up and Move Down. Edit and Delete need a current row, Move Up one
// below the first, Move Down one above the last.
class MacroManageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MacroManageDialog(QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

public slots:
    void showEvent(QShowEvent* event) override;
    void onCurrentRowChanged(int row);

private:
    void UpdateButtons();

    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};
