#include "dialogs/jobrun/GetTargetFilenameDialog.h"

#include "ui_GetTargetFilenameDialog.h"

#include "CoreGui/foundation/MainWindowHooks.h"

#include <QCoreApplication>
#include <QPushButton>

GetTargetFilenameDialog::GetTargetFilenameDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::GetTargetFilenameDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->leEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

GetTargetFilenameDialog::~GetTargetFilenameDialog() = default;

void GetTargetFilenameDialog::Setup(const QString& title, const QString& prompt, const QString& name,
                                    qint32 maxLength, bool overwrite, bool canCheck, NameCheck check)
{
    setWindowTitle(title);
    ui->lblLabel->setText(prompt);
    ui->defaultOverwrite->setChecked(overwrite);
    ui->defaultOverwrite->setEnabled(canCheck);
    if (!canCheck)
        ui->defaultOverwrite->setToolTip(
            QObject::tr("Kerfwerks can't check existing files in your machine's memory."));
    m_check = std::move(check);
    ui->leEdit->setMaxLength(maxLength);
    ui->leEdit->setText(name);
    ui->leEdit->selectAll();
    m_name = ui->leEdit->text();
    m_bytes = m_name.toLatin1();
    UpdateOk();
}

void GetTargetFilenameDialog::on_GetTargetFilenameDialog_accepted()
{
    m_name = ui->leEdit->text();
    m_bytes = m_name.toLatin1();
    m_overwrite = ui->defaultOverwrite->isChecked();
}

void GetTargetFilenameDialog::UpdateOk()
{
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    if (!ok)
        return;
    const QString problem = m_check ? m_check(ui->leEdit->text()) : QString();
    ok->setEnabled(problem.isEmpty());
    ok->setToolTip(problem);
    ui->leEdit->setToolTip(problem);
}

bool GetTargetFilenameDialog::AskName(const QString& title, const QString& prompt, qint32 maxLength,
                                      QString& name)
{
    GetTargetFilenameDialog dialog(MainWindowWidget());
    dialog.Setup(title, prompt, name, maxLength, false, false);
    dialog.setMinimumWidth(400);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.EnteredName();
    return true;
}

bool GetTargetFilename(const QString& title, const QString& prompt, qint32 maxLength, QByteArray& name,
                       bool& overwrite, bool canCheck, GetTargetFilenameDialog::NameCheck check)
{
    GetTargetFilenameDialog dialog(MainWindowWidget());
    // Controller names are 8-bit text: read as Latin-1, as they are written.
    dialog.Setup(title, prompt, QString::fromLatin1(name), maxLength, overwrite, canCheck, std::move(check));
    dialog.setMinimumWidth(400);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.EnteredBytes();
    overwrite = dialog.Overwrite();
    return true;
}

QString ControllerFileNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("GetTargetFilenameDialog", "Enter a name for the file.");
    bool latin1 = true;
    for (const QChar c : name)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (!latin1)
        return QCoreApplication::translate("GetTargetFilenameDialog",
                                           "The controller cannot store characters beyond Latin-1.");
    bool control = false;
    for (const QChar c : name)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (control || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('-')))
        return QCoreApplication::translate(
            "GetTargetFilenameDialog",
            "The name may not hold control characters, \"/\", \"\\\" or \"..\", nor start with \"-\".");
    return QString();
}
