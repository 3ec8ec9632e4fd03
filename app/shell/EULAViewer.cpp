/*
 * Shows the licence text and remembers its acceptance by fingerprint. The constructor loads the
 * text, hashes it and compares the hash with the one in the preferences; accepting the dialog
 * stores the current hash there. RunAgreementCheck ties this together and opens the dialog only
 * when the stored hash does not match.
 */
#include "app/shell/EULAViewer.h"

#include "ui_EULAViewer.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/FileDialog.h"

#include <QCryptographicHash>
#include <QPushButton>

namespace
{
QString ReadResource(QFile& file)
{
    // Must come before the open, which looks the file up among the registered resources. A failed
    // open gives an empty text.
    RegisterBuiltInResources();
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

QByteArray DocumentFingerprint(const QString& text)
{
    // Any change to the text gives another fingerprint, so a new wording asks for acceptance
    // again.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toBase64();
}

EULAViewer::EULAViewer(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EULAViewer>()), m_resource(QStringLiteral(":/res/EULA.html"))
{
    // Also connects the on_<object>_<signal> slots by name; renaming a widget or slot breaks that
    // connection without a compile error.
    ui->setupUi(this);
    m_text = ReadResource(m_resource);
    ui->txtEULA->setHtml(m_text);
    m_fingerprint = DocumentFingerprint(m_text);
    const AppPrefs* prefs = GetAppPrefs();
    // Decided once, here. Without preferences the text counts as not accepted.
    m_accepted = prefs && prefs->LastAcceptedEULA == QString::fromLatin1(m_fingerprint);
    if (m_accepted)
        ui->buttonBox->button(QDialogButtonBox::Cancel)->hide();
    else
    {
        ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Accept"));
        ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Reject"));
    }
}

EULAViewer::~EULAViewer() = default;

void EULAViewer::on_pbSave_clicked()
{
    const QStringList paths = FileDialog::GetFileNameSingleFilter(
        this, tr("Save EULA"), tr("EULA File (*.html)"), QString(), 2, QString(), QStringLiteral("html"));
    // Nothing chosen, so nothing is written.
    if (paths.size() != 1)
        return;
    ReplacingFile file(paths.first());
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = m_text.toUtf8();
    if (file.write(bytes) != bytes.size())
    {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void EULAViewer::on_buttonBox_accepted()
{
    // Only the preferences change; m_accepted keeps its value from construction, so callers go by
    // the dialog's result.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastAcceptedEULA = QString::fromLatin1(m_fingerprint);
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
}

void EULAViewer::on_buttonBox_rejected()
{
    // reject() has already accepted the dialog when it was accepted before.
    if (m_accepted && isVisible())
        accept();
}

void EULAViewer::reject()
{
    if (m_accepted)
    {
        accept();
        return;
    }
    QDialog::reject();
}

// Follows the same scheme as the agreement, with its own preference and no dialog.
CompatWarning::CompatWarning() : m_resource(QStringLiteral(":/res/CompatWarning.html"))
{
    m_text = ReadResource(m_resource);
    m_fingerprint = DocumentFingerprint(m_text);
    const AppPrefs* prefs = GetAppPrefs();
    m_acknowledged = prefs && prefs->CompatWarningHash == QString::fromLatin1(m_fingerprint);
}

bool RunAgreementCheck(QWidget* parent)
{
    EULAViewer viewer(parent);
    // The order matters: exec() runs only when the stored fingerprint did not match, so an
    // accepted text opens no window.
    if (viewer.IsAccepted() || viewer.exec() == QDialog::Accepted)
        return true;
    const QString product = QStringLiteral("Kerfwerks");
    ShowWarningMessage(QObject::tr("%1 EULA").arg(product),
                       QObject::tr("In order to continue using %1, you must accept the End User License Agreement. "
                                   "%1 will now close.")
                           .arg(product));
    return false;
}
