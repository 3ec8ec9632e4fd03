/*
 * Edits a list of labelled macros in one window and a single macro in a second one opened on top
 * of it. The list widget is the working store: each item carries the label as its text and the
 * content under Qt::UserRole, so reading, swapping and exporting all go through the items by row.
 * Add and Edit open the second dialog without blocking, and its finished signal brings the result
 * back into the list. The side buttons depend on the current row, so they are refreshed after
 * whatever may change it.
 */
#include "dialogs/jobrun/MacroManageDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

MacroManageDialog::MacroManageDialog(const QList<MacroEntry>& macros, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(
        tr("Manage Macros",
           "The title of a window which enables the user to create, delete, and edit the GCode macros"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row, 1);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lwMacros"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A drag moves the whole item with its stored content, so it needs no code of its own:
    // GetMacros reads the rows in the order they stand.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    row->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    m_add = new QPushButton(tr("Add", "Add a new item to the list"), this);
    m_edit = new QPushButton(tr("Edit", "Edit the selected item"), this);
    m_delete = new QPushButton(tr("Delete", "Delete the selected item"), this);
    m_up = new QPushButton(tr("Move Up", "Move the selected item up in the list"), this);
    m_down = new QPushButton(tr("Move Down", "Move the selected item down in the list"), this);
    m_add->setObjectName(QStringLiteral("pbAdd"));
    m_edit->setObjectName(QStringLiteral("pbEdit"));
    m_delete->setObjectName(QStringLiteral("pbDelete"));
    m_up->setObjectName(QStringLiteral("pbUp"));
    m_down->setObjectName(QStringLiteral("pbDown"));
    for (QPushButton* b : {m_add, m_edit, m_delete, m_up, m_down})
    {
        // Return in the list must not run a side button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &MacroManageDialog::onAddClicked);
    connect(m_edit, &QPushButton::clicked, this, &MacroManageDialog::onEditClicked);
    connect(m_delete, &QPushButton::clicked, this, &MacroManageDialog::onDeleteClicked);
    connect(m_up, &QPushButton::clicked, this, &MacroManageDialog::onUpClicked);
    connect(m_down, &QPushButton::clicked, this, &MacroManageDialog::onDownClicked);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &MacroManageDialog::onItemDoubleClicked);
    // Connected after the buttons are created, because the slot ends in UpdateButtons, which uses
    // all but Add without a null check.
    connect(m_list, &QListWidget::currentRowChanged, this, &MacroManageDialog::onCurrentRowChanged);
    for (const MacroEntry& macro : macros)
        AddListItem(macro);
}

void MacroManageDialog::AddListItem(const MacroEntry& macro)
{
    // Giving m_list to the constructor appends the item at the end and makes the list its owner.
    auto* item = new QListWidgetItem(macro.label, m_list);
    item->setData(Qt::UserRole, macro.content);
}

MacroEntry MacroManageDialog::GetMacroAt(int row) const
{
    MacroEntry macro;
    // item() returns null for a row outside the list, so a bad row yields an empty macro.
    if (const QListWidgetItem* item = m_list->item(row))
    {
        macro.label = item->text();
        macro.content = item->data(Qt::UserRole).toString();
    }
    return macro;
}

void MacroManageDialog::SetMacroAt(int row, const MacroEntry& macro)
{
    if (QListWidgetItem* item = m_list->item(row))
    {
        item->setText(macro.label);
        item->setData(Qt::UserRole, macro.content);
    }
}

void MacroManageDialog::MoveMacro(int from, int to)
{
    // Move Up on row 0 asks for row -1, and Move Down on the last of three rows asks for row 3;
    // both end here.
    if (!RowValid(from) || !RowValid(to))
        return;
    // Both macros are copied before either row is written, otherwise the first write would destroy
    // the one still to be moved. The items themselves stay in place, so the selection has to
    // follow the macro to its new row.
    const MacroEntry a = GetMacroAt(from);
    const MacroEntry b = GetMacroAt(to);
    SetMacroAt(from, b);
    SetMacroAt(to, a);
    m_list->setCurrentRow(to);
}

void MacroManageDialog::GetMacros(QList<MacroEntry>& target) const
{
    target.clear();
    for (int row = 0; row < m_list->count(); ++row)
        target.append(GetMacroAt(row));
}

void MacroManageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filling the list need not change the current row, so the first button state is set when the
    // window appears.
    UpdateButtons();
}

void MacroManageDialog::onAddClicked()
{
    auto* dialog = new MacroEditDialog(MacroEntry(), this);
    // open() returns at once, so the dialog lives on the heap and frees itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, &MacroManageDialog::onAddFinished);
    dialog->open();
}

void MacroManageDialog::onEditClicked()
{
    const int row = m_list->currentRow();
    if (!RowValid(row))
        return;
    // The dialog works on a copy of the row. open() makes it window-modal, so the user can't pick
    // another row before onEditFinished looks up the current one again.
    auto* dialog = new MacroEditDialog(GetMacroAt(row), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, &MacroManageDialog::onEditFinished);
    dialog->open();
}

void MacroManageDialog::onDeleteClicked()
{
    const int row = m_list->currentRow();
    // takeItem gives up the list's ownership, so the item would leak without the delete.
    if (RowValid(row))
        delete m_list->takeItem(row);
    UpdateButtons();
}

void MacroManageDialog::onUpClicked()
{
    const int row = m_list->currentRow();
    MoveMacro(row, row - 1);
    UpdateButtons();
}

void MacroManageDialog::onDownClicked()
{
    const int row = m_list->currentRow();
    MoveMacro(row, row + 1);
    UpdateButtons();
}

void MacroManageDialog::onCurrentRowChanged(int)
{
    // The list's own current row counts, not the argument.
    UpdateButtons();
}

void MacroManageDialog::onItemDoubleClicked(QListWidgetItem*)
{
    onEditClicked();
}

void MacroManageDialog::onEditFinished(int result)
{
    const int row = m_list->currentRow();
    // The dialog is still alive here: closing it only schedules its deletion for the event loop.
    auto* dialog = qobject_cast<MacroEditDialog*>(sender());
    if (result == QDialog::Accepted && dialog && RowValid(row))
    {
        // Starts from the row's present macro, because GetMacro leaves the label untouched when
        // the edit line is empty.
        MacroEntry macro = GetMacroAt(row);
        dialog->GetMacro(macro);
        SetMacroAt(row, macro);
    }
    UpdateButtons();
}

void MacroManageDialog::onAddFinished(int result)
{
    auto* dialog = qobject_cast<MacroEditDialog*>(sender());
    if (result != QDialog::Accepted || !dialog)
        return;
    MacroEntry macro;
    dialog->GetMacro(macro);
    AddListItem(macro);
    // Selecting the new last row emits currentRowChanged, which refreshes the buttons; a third
    // macro becomes row 2.
    m_list->setCurrentRow(m_list->count() - 1);
}

bool MacroManageDialog::RowValid(int row) const
{
    return row >= 0 && row < m_list->count();
}

void MacroManageDialog::UpdateButtons()
{
    const int row = m_list->currentRow();
    const int count = m_list->count();
    const bool valid = RowValid(row);
    m_edit->setEnabled(valid);
    m_delete->setEnabled(valid);
    // With three rows, row 0 allows only Move Down, row 1 both and row 2 only Move Up. No current
    // row is -1, which is not valid and disables both.
    m_up->setEnabled(valid && row >= 1);
    m_down->setEnabled(valid && row < count - 1);
}

MacroEditDialog::MacroEditDialog(const MacroEntry& macro, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(macro.label.isEmpty() ? tr("New Macro") : tr("Edit Macro"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(tr("Button Label"), this));
    m_label = new QLineEdit(macro.label, this);
    m_label->setObjectName(QStringLiteral("leLabel"));
    column->addWidget(m_label);
    column->addWidget(new QLabel(tr("Macro Content"), this));
    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("teContent"));
    m_content->setPlainText(macro.content);
    column->addWidget(m_content);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_label, &QLineEdit::textEdited, this, &MacroEditDialog::onTextEdited);
    // textEdited is not emitted for text set by code, so the first state of OK is worked out by
    // hand.
    onTextEdited(m_label->text());
}

void MacroEditDialog::GetMacro(MacroEntry& macro) const
{
    if (!m_label->text().isEmpty())
        macro.label = m_label->text().trimmed();
    macro.content = m_content->toPlainText();
    // Content "G0 X0" gains one line break, content that already ends in one stays as it is, and
    // empty content becomes a single line break.
    if (!macro.content.endsWith(QLatin1Char('\n')))
        macro.content += QLatin1Char('\n');
}

void MacroEditDialog::onTextEdited(const QString& text)
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
}

void MacroEditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    onTextEdited(m_label->text());
}
