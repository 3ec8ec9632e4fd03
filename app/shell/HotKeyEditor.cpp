/*
 * Lets the user browse, search and change shortcuts held by HotKeyManager, which stays the only
 * owner of the actions. Rows in both lists carry a lookup key instead of a pointer, so each
 * selection asks the registry again. The constructor builds the widgets and their connections
 * first, then fills the categories; selecting a category fills the commands, and selecting a
 * command sets m_current, the target of the key entry. Typed and cleared keys both pass through
 * ApplySequence, which checks them before the action changes.
 */
#include "app/shell/HotKeyEditor.h"

#include "app/shell/HotKeyManager.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "widgets/FileDialog.h"
#include "widgets/QKeySequenceEditCustom.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// One role serves both lists: the category's registry key in lwCategories, and the action's object
// name in column 0 of twCommands.
constexpr int kKeyRole = Qt::UserRole;

// The pattern must name the same extension that the export passes as its default suffix.
QString HotkeyFilter()
{
    return HotKeyEditor::tr("%1 Hotkey file (*.%2)").arg(QStringLiteral("Kerfwerks"), QStringLiteral("kwhk"));
}
} // namespace

HotKeyEditor::HotKeyEditor(QWidget* parent) : QDialog(parent)
{
    // Must come first, since everything below uses the widgets it creates.
    BuildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    twCommands->setSortingEnabled(true);
    twCommands->sortByColumn(0, Qt::AscendingOrder);
    // CheckSequence compares the whole text of a combination with these entries, so "F5" is
    // allowed while "Shift+F5" is not covered by it.
    m_unmodifiedKeys = {QStringLiteral("PgUp"),
                        QStringLiteral("PgDn"),
                        QStringLiteral("PrintScrn"),
                        QStringLiteral("ScrollLock"),
                        QStringLiteral("Pause"),
                        QStringLiteral("Break"),
                        QStringLiteral("F5"),
                        QStringLiteral("F6"),
                        QStringLiteral("F7"),
                        QStringLiteral("F8"),
                        QStringLiteral("F9"),
                        QStringLiteral("F10"),
                        QStringLiteral("F11"),
                        QStringLiteral("F12"),
                        QStringLiteral("Toggle Media Play/Pause"),
                        QStringLiteral("Media Play"),
                        QStringLiteral("Media Stop"),
                        QStringLiteral("Media Next"),
                        QStringLiteral("Media Previous"),
                        QStringLiteral("Volume Mute"),
                        QStringLiteral("Volume Up"),
                        QStringLiteral("Volume Down")};
    // Has to be set before FillCategories, which uses it as a row text.
    m_uncategorized = tr("Uncategorized");
    FillCategories();
}

void HotKeyEditor::BuildForm()
{
    // The name is more than a label: connectSlotsByName finds on_HotKeyEditor_accepted through it.
    setObjectName(QStringLiteral("HotKeyEditor"));
    setWindowTitle(tr("Hotkey Editor"));
    resize(660, 464);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto* categoriesLabel = new QLabel(tr("Categories:"), this);
    lwCategories = new QListWidget(this);
    lwCategories->setObjectName(QStringLiteral("lwCategories"));
    // Rows are placed alphabetically, so a row number says nothing about the registry's order; the
    // key stored in the row does.
    lwCategories->setSortingEnabled(true);
    lwCategories->setMaximumWidth(200);

    auto* commandsLabel = new QLabel(tr("Commands:"), this);
    twCommands = new QTreeWidget(this);
    twCommands->setObjectName(QStringLiteral("twCommands"));
    twCommands->setColumnCount(2);
    twCommands->setHeaderLabels({tr("Command"), tr("Shortcut")});
    twCommands->setAlternatingRowColors(true);
    twCommands->setRootIsDecorated(false);

    auto* searchLabel = new QLabel(tr("Search"), this);
    leSearch = new QLineEdit(this);
    leSearch->setObjectName(QStringLiteral("leSearch"));
    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(leSearch);

    auto* keyLabel = new QLabel(tr("Shortcut:"), this);
    ksEditKey = new QKeySequenceEditCustom(this);
    ksEditKey->setObjectName(QStringLiteral("ksEditKey"));
    pbClear = new QPushButton(tr("Clear"), this);
    pbClear->setObjectName(QStringLiteral("pbClear"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press this
    // one while the user is typing. The import, export and reset buttons are treated alike below.
    pbClear->setAutoDefault(false);
    auto* keyRow = new QHBoxLayout();
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(ksEditKey, 1);
    keyRow->addWidget(pbClear);

    lblStatus_2 =
        new QLabel(tr("Select a command, click in the window below, then type the new shortcut"), this);
    lblStatus_2->setObjectName(QStringLiteral("lblStatus_2"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    pbImport = new QPushButton(tr("Import"), this);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbExport = new QPushButton(tr("Export"), this);
    pbExport->setObjectName(QStringLiteral("pbExport"));
    pbResetAll = new QPushButton(tr("Reset All"), this);
    pbResetAll->setObjectName(QStringLiteral("pbResetAll"));
    pbResetAll->setToolTip(tr("Reset all hotkeys to their original values"));
    for (QPushButton* button : {pbImport, pbExport, pbResetAll})
        button->setAutoDefault(false);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addWidget(pbImport);
    buttonRow->addWidget(pbExport);
    buttonRow->addWidget(pbResetAll);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttonBox);

    grid->addWidget(categoriesLabel, 0, 0);
    grid->addWidget(commandsLabel, 0, 1);
    grid->addWidget(lwCategories, 1, 0, 3, 1);
    grid->addWidget(twCommands, 1, 1);
    grid->addLayout(searchRow, 2, 1);
    grid->addLayout(keyRow, 3, 1);
    grid->addWidget(lblStatus_2, 4, 0, 1, 2);
    grid->addWidget(lblStatus, 5, 0, 1, 2);
    grid->addLayout(buttonRow, 6, 0, 1, 2);

    // OK leads to accept(), which emits the dialog's accepted signal and so reaches the slot that
    // writes the file. Cancel leads to reject() and passes that slot by.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Matches the on_<object>_<signal> slots with the dialog and its children by object name. It
    // must run after the widgets exist and are named; renaming a widget or a slot alone breaks the
    // link.
    QMetaObject::connectSlotsByName(this);
}

void HotKeyEditor::FillCategories()
{
    lwCategories->clear();
    for (const auto& [key, category] : HotKeyManager::Categories())
    {
        // A category without actions gets no row.
        if (category->actions.isEmpty())
            continue;
        QString text;
        // The owner's type decides the text: a menu titled "&File" becomes "File Menu", a toolbar
        // gets its window title and " Toolbar". A missing owner, or one of another type, counts as
        // uncategorized, since qobject_cast gives null for both.
        if (auto* menu = qobject_cast<QMenu*>(category->owner.data()))
        {
            text = menu->title();
            text.remove(QLatin1Char('&'));
            text += tr(" Menu");
        }
        else if (auto* bar = qobject_cast<QToolBar*>(category->owner.data()))
            text = bar->windowTitle() + tr(" Toolbar");
        else
            text = m_uncategorized;
        auto* item = new QListWidgetItem(text, lwCategories);
        item->setData(kKeyRole, key);
    }
    // Nothing can be typed until a command is selected.
    ksEditKey->setEnabled(false);
    // Selecting the row runs on_lwCategories_currentRowChanged, which reads the row's key, so this
    // waits until the keys are set.
    if (lwCategories->count() > 0)
        lwCategories->setCurrentRow(0);
}

void HotKeyEditor::AddCommandItem(QAction* action)
{
    // The tree sorts while it is filled, so setting the text may move the row; the item pointer
    // stays valid.
    auto* item = new QTreeWidgetItem(twCommands);
    item->setText(0, HotKeyManager::ActionDisplayText(action));
    item->setText(1, action->shortcut().toString(QKeySequence::NativeText));
    item->setToolTip(0, action->toolTip());
    // The object name is what on_twCommands_itemSelectionChanged uses to find the action again.
    item->setData(0, kKeyRole, action->objectName());
}

void HotKeyEditor::on_lwCategories_currentRowChanged(int currentRow)
{
    // During a search the tree shows hits from all categories, so a category change leaves them in
    // place. Once the search is emptied, the row then current is shown.
    if (!m_searchText.isEmpty())
        return;
    twCommands->clear();
    // Row -1 means that no category is current, which leaves the tree empty.
    QListWidgetItem* item = currentRow >= 0 ? lwCategories->item(currentRow) : nullptr;
    if (item)
    {
        const auto& categories = HotKeyManager::Categories();
        const auto found = categories.find(item->data(kKeyRole).toString());
        if (found != categories.end())
        {
            for (const QPointer<QAction>& action : found->second->actions)
            {
                // The registry holds guarded pointers, which turn null when an action is
                // destroyed; those are skipped.
                if (action)
                    AddCommandItem(action);
            }
        }
    }
    twCommands->resizeColumnToContents(0);
    twCommands->resizeColumnToContents(1);
}

void HotKeyEditor::on_leSearch_textChanged(const QString& arg1)
{
    // Stored before the category slot is called below, because that slot returns at once while the
    // search text is not empty.
    m_searchText = arg1;
    if (m_searchText.isEmpty())
    {
        on_lwCategories_currentRowChanged(lwCategories->currentRow());
        return;
    }
    twCommands->clear();
    for (QAction* action : HotKeyManager::SearchActions(m_searchText))
        AddCommandItem(action);
    twCommands->resizeColumnToContents(0);
    twCommands->resizeColumnToContents(1);
}

void HotKeyEditor::on_twCommands_itemSelectionChanged()
{
    // Cleared first, so that a failed lookup or a multiple selection leaves no old command to
    // receive new keys.
    m_current = nullptr;
    const QList<QTreeWidgetItem*> items = twCommands->selectedItems();
    if (items.size() != 1)
    {
        // Signals are held back so that emptying the field from code is not taken for a key entry
        // by the user.
        const QSignalBlocker block(ksEditKey);
        ksEditKey->clear();
        ksEditKey->setEnabled(false);
        return;
    }
    // The row holds a name only, so an action that has gone since the list was filled gives null
    // here instead of a dangling pointer.
    QAction* action = HotKeyManager::FindActionByName(items.first()->data(0, kKeyRole).toString());
    if (!action)
        return;
    m_current = action;
    {
        // The inner block ends the signal blocking before the field is enabled for the user.
        const QSignalBlocker block(ksEditKey);
        ksEditKey->setKeySequence(action->shortcut());
    }
    ksEditKey->setEnabled(true);
}

QString HotKeyEditor::CheckSequence(const QKeySequence& keys) const
{
    // The native text is for the messages only. The tests below use the portable text, because
    // names such as "Ctrl+" are spelled differently on some platforms.
    const QString native = keys.toString(QKeySequence::NativeText);
    // Gives, for example, "Ctrl+S is already used by Save". Both places are filled in one call, so
    // a percent sign in the action's text is not taken for a marker.
    if (QAction* holder = HotKeyManager::FindActionByShortcut(keys))
        return tr("%0 is already used by %1").arg(native, HotKeyManager::ActionDisplayText(holder));
    // Several combinations read "Ctrl+A, F5": each is judged on its own.
    const QStringList parts =
        keys.toString(QKeySequence::PortableText).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // One bad combination refuses the whole sequence: "Ctrl+K, B" fails because of the B. An empty
    // sequence has no parts and passes this loop.
    for (const QString& raw : parts)
    {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // Shift does not count as a modifier here: "Ctrl+A" and "Alt+Shift+A" pass, "Shift+A" is
        // refused.
        const bool modified = part.contains(QLatin1String("Alt+")) || part.contains(QLatin1String("Ctrl+"));
        if (!modified && !m_unmodifiedKeys.contains(part))
            return tr("%0 uses an un-modified character key").arg(native);
    }
    return QString();
}

void HotKeyEditor::ApplySequence(const QKeySequence& keys)
{
    if (!m_current)
        return;
    const QString refusal = CheckSequence(keys);
    if (!refusal.isEmpty())
    {
        // On a refusal the action and its row keep the old shortcut; only the entry field is
        // emptied and the reason shown.
        lblStatus->setText(refusal);
        const QSignalBlocker block(ksEditKey);
        ksEditKey->clear();
        return;
    }
    lblStatus->clear();
    // The action takes the new keys now, not when the dialog closes.
    HotKeyManager::SetShortcut(m_current, keys);
    // Only the text of the selected row is changed. Refilling the tree would lose the selection,
    // and with it the command being edited.
    const QList<QTreeWidgetItem*> items = twCommands->selectedItems();
    if (items.size() == 1)
        items.first()->setText(1, keys.toString(QKeySequence::NativeText));
}

void HotKeyEditor::on_ksEditKey_editingFinished()
{
    ApplySequence(ksEditKey->keySequence());
}

void HotKeyEditor::on_pbClear_clicked()
{
    // The button can be pressed with no command selected, and then there is nothing to clear.
    if (!m_current)
        return;
    {
        const QSignalBlocker block(ksEditKey);
        ksEditKey->clear();
    }
    // The field was emptied with its signals blocked, so the empty sequence is applied explicitly,
    // by the same path as typed keys.
    ApplySequence(QKeySequence());
}

void HotKeyEditor::on_pbResetAll_clicked()
{
    if (!ShowQuestionMessage(
            tr("Are you sure?"),
            tr("This will reset all shortcut keys back to their original values.\nAre you sure?"), true,
            false, this))
        return;
    HotKeyManager::RestoreDefaultShortcuts();
    // Refilling goes back to the first category and disables the key entry until a command is
    // selected again.
    FillCategories();
}

void HotKeyEditor::on_pbExport_clicked()
{
    const QStringList chosen =
        FileDialog::GetFileNameSingleFilter(this, tr("Export Hotkeys"), HotkeyFilter(), DocumentsFolder(),
                                            FileDialog_Save, QString(), QStringLiteral("kwhk"));
    // An empty list and an empty first name both count as no choice, and first() may only be read
    // once the list is known to have an entry.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // Only the path is passed, so the file's content comes from the registry and not from the rows
    // shown here.
    if (!HotKeyManager::SaveHotkeysFile(chosen.first()))
        ShowCriticalMessage(tr("Export Hotkeys"),
                            tr("The hotkeys could not be written to '%1'").arg(chosen.first()), false, false,
                            this);
}

void HotKeyEditor::on_pbImport_clicked()
{
    const QStringList chosen = FileDialog::GetFileNameSingleFilter(this, tr("Import Hotkeys"), HotkeyFilter(),
                                                                   DocumentsFolder(), FileDialog_Open);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // The lists are rebuilt only after a successful load; otherwise they stay as they are.
    if (HotKeyManager::LoadHotkeysFile(chosen.first()))
        FillCategories();
}

// Runs on the dialog's own accepted signal, connected by name. It uses the same writer as the
// export, but with the registry's standard path.
void HotKeyEditor::on_HotKeyEditor_accepted()
{
    HotKeyManager::SaveHotkeysFile(HotKeyManager::HotkeysFilePath());
}
