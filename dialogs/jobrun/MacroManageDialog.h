#pragma once

#include "dialogs/jobrun/MacroDock.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// The list editor of a device's macros: the list with Add, Edit, Delete,
// Move Up and Move Down. It edits its own copy; the caller takes the list
// with GetMacros after OK. Edit and Delete need a current row, Move Up one
// below the first, Move Down one above the last.
class MacroManageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MacroManageDialog(const QList<MacroEntry>& macros = {}, QWidget* parent = nullptr);

    void AddListItem(const MacroEntry& macro);
    MacroEntry GetMacroAt(int row) const;
    void SetMacroAt(int row, const MacroEntry& macro);
    // Swaps the two rows' macros and makes `to` current; nothing when either
    // row is outside the list.
    void MoveMacro(int from, int to);
    void GetMacros(QList<MacroEntry>& target) const;

    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

public slots:
    void showEvent(QShowEvent* event) override;
    void onAddClicked();
    void onEditClicked();
    void onDeleteClicked();
    void onUpClicked();
    void onDownClicked();
    void onCurrentRowChanged(int row);
    void onItemDoubleClicked(QListWidgetItem* item);
    void onEditFinished(int result);
    void onAddFinished(int result);

private:
    void UpdateButtons();
    bool RowValid(int row) const;

    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};

// One macro's label and content. OK needs a label that is not blank.
class MacroEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MacroEditDialog(const MacroEntry& macro, QWidget* parent = nullptr);

    // The label trimmed (an empty line keeps the macro's label) and the
    // content ending in a line break.
    void GetMacro(MacroEntry& macro) const;

    QLineEdit* LabelEdit() const { return m_label; }
    QPlainTextEdit* ContentEdit() const { return m_content; }
    QDialogButtonBox* ButtonBox() const { return m_buttons; }

public slots:
    void onTextEdited(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_label = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
