/*
 * Lays out the macro list beside its buttons and keeps the buttons in step with the current row. A
 * change of row and each show of the dialog both lead to UpdateButtons, which works out the states
 * afresh from the list. OK and Cancel simply close the dialog with their result.
 */
#include "dialogs/MacroManageDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

MacroManageDialog::MacroManageDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(
        tr("Manage Macros",
           "The title of a window which enables the user to create, delete, and edit the GCode macros"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row, 1);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    row->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    m_add = new QPushButton(tr("Add", "Add a new item to the list"), this);
    m_edit = new QPushButton(tr("Edit", "Edit the selected item"), this);
    m_delete = new QPushButton(tr("Delete", "Delete the selected item"), this);
    m_up = new QPushButton(tr("Move Up", "Move the selected item up in the list"), this);
    m_down = new QPushButton(tr("Move Down", "Move the selected item down in the list"), this);
    for (QPushButton* b : {m_add, m_edit, m_delete, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch();
    row->addLayout(buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected last, as the slot uses the four buttons created above.
    connect(m_list, &QListWidget::currentRowChanged, this, &MacroManageDialog::onCurrentRowChanged);
}

void MacroManageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Rows added before the dialog opens need not change the current row, so no signal may have
    // refreshed the buttons.
    UpdateButtons();
}

void MacroManageDialog::onCurrentRowChanged(int)
{
    // The list's own current row counts, not the argument.
    UpdateButtons();
}

void MacroManageDialog::UpdateButtons()
{
    const int row = m_list->currentRow();
    const int count = m_list->count();
    // currentRow is -1 when nothing is current, which disables all four buttons.
    const bool valid = row >= 0 && row < count;
    m_edit->setEnabled(valid);
    m_delete->setEnabled(valid);
    m_up->setEnabled(valid && row >= 1);
    // With three rows, row 0 can only move down, row 2 only up and row 1 both ways; a single row
    // can't move.
    m_down->setEnabled(valid && row < count - 1);
}
