#include "dialogs/kit/NotesDialog.h"

#include "ui_NotesDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LaserEvent.h"

NotesDialog::NotesDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::NotesDialog>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (const Project* project = GetCurrentProject())
    {
        ui->checkBox->setChecked(project->showNotesOnLoad == 1);
        ui->textEdit->setPlainText(project->notes);
    }
}

NotesDialog::~NotesDialog() = default;

void NotesDialog::on_buttonBox_accepted()
{
    if (Project* project = GetCurrentProject())
    {
        project->SetShowNotesOnLoad(ui->checkBox->isChecked() ? 1 : 0);
        project->SetNotes(ui->textEdit->toPlainText());
    }
    LaserEvent::Send(LaserEvent_ShapesChanged);
}
