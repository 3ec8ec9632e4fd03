#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWizard>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWizardPage;
class Protocol;

class Corvane3WifiWizardForm
{
public:
    void setupUi(QWizard* wizard);
    void retranslateUi(QWizard* wizard);

    QWizardPage* pg1_Scan = nullptr;
    QLabel* label = nullptr;
    QLabel* lblScanProgress = nullptr;
    QPushButton* pbRetryScan = nullptr;
    QWizardPage* pg2_Select = nullptr;
    QLabel* label_2 = nullptr;
    QListWidget* lwNetworkList = nullptr;
    QWizardPage* pg3_Password = nullptr;
    QLabel* lblEnterPw = nullptr;
    QLineEdit* lePassword = nullptr;
    QWizardPage* pg4_Connect = nullptr;
    QLabel* lblConnectMsg = nullptr;
    QLabel* lblConnectStatus = nullptr;
    QPushButton* pbRetryPassword = nullptr;
};

// Joins the Corvane Pro to a Wi-Fi network through the connection it
// already has: the machine lists the networks it sees, the user picks one
// and types its password, and on success the current device moves to TCP
// at the address the machine reports. Replies are polled every 100 ms from
// the driver's newest network line.
class Corvane3WifiWizard : public QWizard
{
    Q_OBJECT

public:
    explicit Corvane3WifiWizard(QWidget* parent = nullptr);
    ~Corvane3WifiWizard() override;

    void SetNavButtons(bool backEnabled, bool nextEnabled);
    Corvane3WifiWizardForm* Form() const { return ui.get(); }
    bool Polling() const { return m_timerId != 0; }
    const QString& NetworkName() const { return m_networkName; }

    // The join command, or empty when the name or password holds a byte
    // the machine's line protocol cannot carry.
    static QByteArray JoinCommand(const QString& network, const QString& password);

public slots:
    void on_Corvane3WifiWizard_currentIdChanged(int id);
    void on_pbRetryScan_clicked();
    void on_lwNetworkList_itemSelectionChanged();
    void on_lePassword_textEdited(const QString& text);
    void on_pbRetryPassword_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Protocol* Driver() const;
    void StartPolling();
    void StopPolling();
    void StartScan();
    void StartJoin();
    void PollScan(const QByteArray& reply);
    void PollJoin(const QByteArray& reply);
    void AdvanceDots(QLabel* label);

    std::unique_ptr<Corvane3WifiWizardForm> ui;
    int m_timerId = 0;
    QElapsedTimer m_request;
    int m_dots = 0;
    QString m_networkName;
    QString m_password;
};
