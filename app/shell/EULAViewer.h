#pragma once

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

namespace Ui
{
class EULAViewer;
}

// The fingerprint of a shipped document the user accepts once per text:
// the Base64 of the MD5 digest of its UTF-8 text (24 characters).
QByteArray DocumentFingerprint(const QString& text);

// The end-user agreement (":/res/EULA.html"). It counts as accepted while
// "LastAcceptedEULA" holds the fingerprint of this text; until then it shows
// "Accept" and "Reject", afterwards only OK, and closing it never withdraws
// an acceptance. GUI thread.
class EULAViewer : public QDialog
{
    Q_OBJECT

public:
    explicit EULAViewer(QWidget* parent = nullptr);
    ~EULAViewer() override;

    bool IsAccepted() const { return m_accepted; }
    const QString& Text() const { return m_text; }
    const QByteArray& Fingerprint() const { return m_fingerprint; }

    // Escape and the close box land here: after an earlier acceptance they
    // end the dialog accepted.
    void reject() override;

public slots:
    void on_pbSave_clicked();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    std::unique_ptr<Ui::EULAViewer> ui;
    QString m_text;
    bool m_accepted = false;
    QFile m_resource;
    QByteArray m_fingerprint;
};

// The compatibility notice (":/res/CompatWarning.html"), acknowledged once
// per text through "CompatWarningHash". Nothing shows it.
class CompatWarning : public QObject
{
    Q_OBJECT

public:
    CompatWarning();

    bool IsAcknowledged() const { return m_acknowledged; }
    const QString& Text() const { return m_text; }
    const QByteArray& Fingerprint() const { return m_fingerprint; }

private:
    QString m_text;
    QFile m_resource;
    QByteArray m_fingerprint;
    bool m_acknowledged = false;
};

// The first start-up check: the agreement runs when its text is not
// accepted yet; a rejection shows the closing warning. False: the program
// is to exit (with code 0).
bool RunAgreementCheck(QWidget* parent);
