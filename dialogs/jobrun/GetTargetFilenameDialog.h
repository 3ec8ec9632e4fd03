#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui
{
class GetTargetFilenameDialog;
}

// The modal prompt for the name of a job file kept on a controller, with
// whether a file of that name there is overwritten without asking; also the
// art library's plain name prompt. GUI thread.
class GetTargetFilenameDialog : public QDialog
{
    Q_OBJECT

public:
    // Why a name is refused; empty when it is acceptable.
    using NameCheck = std::function<QString(const QString& name)>;

    explicit GetTargetFilenameDialog(QWidget* parent = nullptr);
    ~GetTargetFilenameDialog() override;

    // With `check`, OK stays disabled while the check refuses the line, and
    // its tool tip says why.
    void Setup(const QString& title, const QString& prompt, const QString& name, qint32 maxLength,
               bool overwrite, bool canCheck, NameCheck check = {});

    QString EnteredName() const { return m_name; }
    QByteArray EnteredBytes() const { return m_bytes; }
    bool Overwrite() const { return m_overwrite; }

    // A plain name prompt over the main window: any text, also an empty
    // one; true with `name` replaced on OK.
    static bool AskName(const QString& title, const QString& prompt, qint32 maxLength, QString& name);

public slots:
    void on_GetTargetFilenameDialog_accepted();

private:
    void UpdateOk();

    QByteArray m_bytes;
    QString m_name;
    bool m_overwrite = false;
    std::unique_ptr<Ui::GetTargetFilenameDialog> ui;
    NameCheck m_check;
};

// The drivers' form: the name as Latin-1 bytes in and out (controller file
// names are 8-bit). On OK the name and the overwrite choice are written and
// the result is true; Cancel changes neither.
bool GetTargetFilename(const QString& title, const QString& prompt, qint32 maxLength, QByteArray& name,
                       bool& overwrite, bool canCheck, GetTargetFilenameDialog::NameCheck check = {});

// The check for names that go into controller commands: not empty, no
// control characters, no path separators or "..", no leading "-", Latin-1.
QString ControllerFileNameProblem(const QString& name);
