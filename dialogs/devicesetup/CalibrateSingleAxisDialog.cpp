/*
 * Recomputes the adjusted value whenever a size or the current value changes, so the getters can
 * be read at any time and not just after OK.
 */
#include "dialogs/devicesetup/CalibrateSingleAxisDialog.h"

#include "ui_CalibrateSingleAxisDialog.h"

CalibrateSingleAxisDialog::CalibrateSingleAxisDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CalibrateSingleAxisDialog>())
{
    ui->setupUi(this);
    m_requested = 100.0;
    m_measured = 100.0;
    ui->sbRequested->setValue(m_requested);
    ui->sbMeasured->setValue(m_measured);
    ui->lblTitle->clear();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CalibrateSingleAxisDialog::~CalibrateSingleAxisDialog() = default;

void CalibrateSingleAxisDialog::on_sbRequested_valueChanged(double value)
{
    m_requested = value;
    Recompute();
}

void CalibrateSingleAxisDialog::on_sbMeasured_valueChanged(double value)
{
    m_measured = value;
    Recompute();
}

void CalibrateSingleAxisDialog::SetTitle(QString title)
{
    ui->lblTitle->setText(title);
}

void CalibrateSingleAxisDialog::SetCurrentValue(double value)
{
    m_current = value;
    ui->sbCurrent->setValue(value);
    Recompute();
}

void CalibrateSingleAxisDialog::Recompute()
{
    // A part that measures 50 where 100 was asked for doubles a current value of 3: 100 / 50 x 3 =
    // 6. The test for 0 keeps infinity and NaN out of the result.
    m_adjusted = m_measured != 0.0 ? m_requested / m_measured * m_current : 0.0;
    ui->sbAdjusted->setValue(m_adjusted);
}
