#pragma once

#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/discovery/NetworkScan.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QWizard>

#include <memory>

class Connection;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWizardPage;

class BridgeDiscoveryWizardForm
{
public:
    void setupUi(QWizard* wizard);
    void retranslateUi(QWizard* wizard);

    QWizardPage* wizardPage1 = nullptr;
    QLabel* label = nullptr;
    QLabel* label_3 = nullptr;
    QWizardPage* wizardPage2 = nullptr;
    QLabel* label_7 = nullptr;
    QPushButton* pbLaunchConfig = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_4 = nullptr;
    QWizardPage* wizardPage_Devs = nullptr;
    QLabel* lblScanStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* label_6 = nullptr;
    QTreeWidget* tvDevices = nullptr;
    QWizardPage* wizardPage5 = nullptr;
    QLabel* label_5 = nullptr;
};

// Finds the network bridge on the local /24 subnet and tells whether a
// laser answers behind it. A sweep fills the neighbour table, every new
// neighbour gets a bridge connection on port 5005, and every connection
// that opens is handed to a Ruida driver. All on the GUI thread, driven by
// a 500 ms timer while the scanning page is current.
class BridgeDiscoveryWizard : public QWizard
{
    Q_OBJECT

public:
    static constexpr quint16 BridgePort = 5005;
    static constexpr int MaxTests = 10;

    explicit BridgeDiscoveryWizard(QWidget* parent = nullptr);
    ~BridgeDiscoveryWizard() override;

    // Select mode starts on the scanning page and hands back an address.
    void SetSelectMode(bool on);
    bool SelectMode() const { return m_selectMode; }

    FoundDevice result;

    BridgeDiscoveryWizardForm* Form() const { return ui.get(); }
    const QList<FoundDevice>& Found() const { return m_found; }
    const QStringList& Known() const { return m_known; }
    int PendingTests() const { return int(m_tests.size()); }
    int PendingPings() const { return m_sweep ? m_sweep->Pending() : 0; }
    bool ScanRunning() const { return m_timerId != 0; }
    quint32 BaseAddress() const { return m_base; }
    // What the scan wrote to the debug log, in order.
    QStringList scanLog;

    void SetupResultTree();
    void StartScan();
    void FindGateway();
    void ScanTick();
    void ArpPass();
    void UpdateFoundList();
    void ClearTests();
    void ClearProcesses();

public slots:
    void on_BridgeDiscoveryWizard_currentIdChanged(int id);
    void on_tvDevices_itemSelectionChanged();
    void on_BridgeDiscoveryWizard_accepted();
    void on_pbLaunchConfig_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct ScanTest
    {
        std::unique_ptr<Connection> link;
        QString address;
        QElapsedTimer timer;
    };
    void Log(const QString& line);
    void StopTimer();
    int SelectedRow() const;

    std::unique_ptr<BridgeDiscoveryWizardForm> ui;
    std::unique_ptr<NetworkScanBackend> m_backend;
    std::unique_ptr<SubnetSweep> m_sweep;
    QList<std::shared_ptr<ScanTest>> m_tests;
    QStringList m_known;
    QList<FoundDevice> m_found;
    quint32 m_base = 0;
    int m_progress = 0;
    int m_timerId = 0;
    bool m_selectMode = false;
    bool m_placeholder = false;
    bool m_scanDone = false;
};
