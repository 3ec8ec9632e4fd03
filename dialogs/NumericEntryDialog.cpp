/*
 * Runs the page form and copies the chosen number out on acceptance.
 */
#include "dialogs/NumericEntryDialog.h"

#include "ui_NumericEntryDialog.h"

NumericEntryDialog::NumericEntryDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::NumericEntryDialog>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

NumericEntryDialog::~NumericEntryDialog() = default;

void NumericEntryDialog::on_NumericEntryDialog_accepted()
{
    // Until this runs, Accepted() stays false and Value() stays 0, whatever the form shows.
    m_accepted = true;
    m_value = ui->sbPageIndex->value();
}
