#pragma once

#include "dialogs/devicesetup/discovery/NetworkScan.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QWizard>

#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWizardPage;

// Finds the partner's Wi-Fi modules on the local subnet: a sweep fills the
// neighbour table and every neighbour whose MAC begins with an ESP32 prefix
// is listed; a listed module's firmware page opens in the browser.
class WirelessModuleWizard : public QWizard
{
    Q_OBJECT

public:
    struct Texts
    {
        const char* objectName;
        const char* title;
        const char* intro;
        const char* found;
        const char* update;
        const char* noneComment;
        const char* pixmap;
    };

    WirelessModuleWizard(const Texts& texts, QWidget* parent);
    ~WirelessModuleWizard() override;

    QLabel* label = nullptr;
    QLabel* lblScanning = nullptr;
    QListWidget* lwList = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* pbUpdate = nullptr;
    QPushButton* pbRescan = nullptr;

    quint32 BaseAddress() const { return m_base; }
    bool Scanning() const { return m_timerId != 0; }
    int PendingPings() const { return m_sweep->Pending(); }

    // The list of the modules among the entries of a neighbour table.
    static QStringList ModuleAddresses(const QList<ArpEntry>& entries, QStringList* log = nullptr);

public slots:
    void on_pbRescan_clicked();
    void on_pbUpdate_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;
    void PageEntered(int id);
    void ArpPass(bool final);
    QString T(const char* text, const char* comment = nullptr) const;

private:
    void StartSweep();

    Texts m_texts;
    std::unique_ptr<NetworkScanBackend> m_backend;
    std::unique_ptr<SubnetSweep> m_sweep;
    quint32 m_base = 0;
    int m_timerId = 0;
    QElapsedTimer m_sinceArp;
};

class CorvaneWirelessWizard : public WirelessModuleWizard
{
    Q_OBJECT

public:
    explicit CorvaneWirelessWizard(QWidget* parent = nullptr);
};

class Tessivo2WirelessWizard : public WirelessModuleWizard
{
    Q_OBJECT

public:
    explicit Tessivo2WirelessWizard(QWidget* parent = nullptr);
};

// The Corvane family's quick set-up: one large button per model, each
// accepting with that model's device type name in `model`.
class CorvaneChooserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CorvaneChooserDialog(QWidget* parent = nullptr);

    QString model;
    QPushButton* pbCorvanePro = nullptr;
    QPushButton* pbCorvane2 = nullptr;
    QPushButton* pbCorvaneA4 = nullptr;
    QPushButton* pbCorvaneA3 = nullptr;

public slots:
    void on_pbCorvanePro_clicked();
    void on_pbCorvane2_clicked();
    void on_pbCorvaneA4_clicked();
    void on_pbCorvaneA3_clicked();

private:
    void Choose(const char* name);
};
