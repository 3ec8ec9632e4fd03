#include "dialogs/kit/EditGenericNumberDialog.h"

#include "ui_EditGenericNumberDialog.h"

EditGenericNumberDialog::EditGenericNumberDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EditGenericNumberDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

EditGenericNumberDialog::~EditGenericNumberDialog() = default;

float EditGenericNumberDialog::value() const
{
    return float(ui->sbValue->value());
}

void EditGenericNumberDialog::SetValue(float value)
{
    ui->sbValue->setValue(value);
}

void EditGenericNumberDialog::setLabel(const QString& text)
{
    ui->lblNumberLabel->setText(text);
}

void EditGenericNumberDialog::setRange(float minimum, float maximum)
{
    ui->sbValue->setMinimum(minimum);
    ui->sbValue->setMaximum(maximum);
}
