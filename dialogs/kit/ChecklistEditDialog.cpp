#include "dialogs/kit/ChecklistEditDialog.h"

#include "ui_ChecklistEditDialog.h"

#include "CoreGui/settings/DeviceRecord.h"

ChecklistEditDialog::ChecklistEditDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ChecklistEditDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ChecklistEditDialog::~ChecklistEditDialog() = default;

void ChecklistEditDialog::SetDevice(DeviceRecord* device)
{
    m_device = device;
    m_initialText = device ? device->checklist : QString();
    m_currentText = m_initialText;
    ui->teChecklist->setPlainText(m_initialText);
}

void ChecklistEditDialog::on_teChecklist_textChanged()
{
    m_currentText = ui->teChecklist->toPlainText();
}

void ChecklistEditDialog::on_buttonBox_accepted()
{
    m_currentText = ui->teChecklist->toPlainText();
    m_resultText = m_currentText;
}

void ChecklistEditDialog::on_buttonBox_rejected()
{
    m_resultText = m_initialText;
}
