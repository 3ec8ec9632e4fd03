#include "dialogs/kit/NumericEntryDialog.h"

#include "ui_NumericEntryDialog.h"

NumericEntryDialog::NumericEntryDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::NumericEntryDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

NumericEntryDialog::~NumericEntryDialog() = default;

void NumericEntryDialog::setRange(int minimum, int maximum)
{
    ui->sbPageIndex->setRange(minimum, maximum);
}

void NumericEntryDialog::setLabel(const QString& text)
{
    ui->lblEntryLabel->setText(text);
}

void NumericEntryDialog::setValue(int value)
{
    ui->sbPageIndex->setValue(value);
}

void NumericEntryDialog::selectText()
{
    ui->sbPageIndex->selectAll();
    ui->sbPageIndex->setFocus(Qt::OtherFocusReason);
}

void NumericEntryDialog::on_NumericEntryDialog_accepted()
{
    m_accepted = true;
    m_value = ui->sbPageIndex->value();
}
