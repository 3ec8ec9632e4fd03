/*
 * Builds a checkable list of names and keeps its accept button enabled only while a row is ticked.
 * The constructor connects the slots by object name, then fills the list, so the initial ticks
 * pass through the same item-changed slot as later clicks. The three bulk buttons change check
 * states and leave the button update to that slot. Ticked names are copied out when the dialog is
 * accepted, so a cancelled dialog adds nothing to the result.
 */
#include "dialogs/image/PresetExportChooserDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PresetExportChooserDialog::PresetExportChooserDialog(const QString& title, const QStringList& presetNames,
                                                     bool exporting, const QStringList& checkedNames,
                                                     QWidget* parent)
    : QDialog(parent)
{
    // connectSlotsByName also matches the dialog's own signals against this name; without it
    // on_PresetExportChooserDialog_accepted would not be connected.
    setObjectName(QStringLiteral("PresetExportChooserDialog"));
    setWindowTitle(tr("Export Selection"));
    resize(340, 494);
    auto* outer = new QVBoxLayout(this);
    listSelect = new QListWidget(this);
    listSelect->setObjectName(QStringLiteral("listSelect"));
    outer->addWidget(listSelect, 1);
    auto* row = new QHBoxLayout();
    const std::pair<const char*, QString> buttons[] = {
        {"pbAll", tr("Select All")}, {"pbNone", tr("Select None")}, {"pbInvert", tr("Invert Selection")}};
    for (const auto& [name, text] : buttons)
    {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
    }
    outer->addLayout(row);
    buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Finds slots of the form on_<object name>_<signal>, so the widgets above must exist and be
    // named before this call.
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(title);
    // Set before the rows get their check states, because the item-changed slot reads this
    // pointer.
    acceptButton =
        buttonBox->addButton(exporting ? tr("Export") : tr("Import"), QDialogButtonBox::AcceptRole);
    buttonBox->addButton(QDialogButtonBox::Cancel);
    names = presetNames;
    listSelect->addItems(names);
    // The slots are connected already, so each change here sets the accept
    // button.
    for (int i = 0; i < listSelect->count(); ++i)
    {
        QListWidgetItem* item = listSelect->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checkedNames.contains(item->text(), Qt::CaseSensitive) ? Qt::Checked
                                                                                   : Qt::Unchecked);
    }
    chosenNames.clear();
}

void PresetExportChooserDialog::on_pbAll_clicked()
{
    for (int i = 0; i < listSelect->count(); ++i)
        listSelect->item(i)->setCheckState(Qt::Checked);
}

void PresetExportChooserDialog::on_pbNone_clicked()
{
    for (int i = 0; i < listSelect->count(); ++i)
        listSelect->item(i)->setCheckState(Qt::Unchecked);
}

void PresetExportChooserDialog::on_pbInvert_clicked()
{
    // Changing one row emits itemChanged at once, so the accept button may switch off and on
    // during the loop; the last change leaves it right. Ticks on A and C of A, B, C become a tick
    // on B alone.
    for (int i = 0; i < listSelect->count(); ++i)
    {
        QListWidgetItem* item = listSelect->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void PresetExportChooserDialog::on_PresetExportChooserDialog_accepted()
{
    chosenNames.clear();
    for (int i = 0; i < listSelect->count(); ++i)
        if (listSelect->item(i)->checkState() == Qt::Checked)
            chosenNames.append(listSelect->item(i)->text());
}

// Scans the whole list instead of looking at the changed item, since unticking one row says
// nothing about the others. The scan ends at the first ticked row.
void PresetExportChooserDialog::on_listSelect_itemChanged(QListWidgetItem*)
{
    bool any = false;
    for (int i = 0; i < listSelect->count() && !any; ++i)
        any = listSelect->item(i)->checkState() == Qt::Checked;
    if (acceptButton)
        acceptButton->setEnabled(any);
}
