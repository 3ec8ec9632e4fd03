#pragma once

#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"

#include <QList>
#include <QStringList>
#include <QWizard>

#include <functional>
#include <memory>

class Connection;
class Protocol;
class QGridLayout;
class QLabel;
class QProgressDialog;
class QTreeWidget;
class QVBoxLayout;
class QWizardPage;
class UsbBulkBackend;

// Where the device search gets its transports, drivers and USB buses. Empty
// members use the program's own (connection registry, device types, the
// system's libusb and FTDI chips); tests and harnesses put theirs in.
struct DiscoverySources
{
    std::function<Connection*(qint32 kind, bool asynchronous)> createConnection;
    std::function<Protocol*(const QString& typeName)> createDriver;
    std::function<QStringList()> ftdiSerialNumbers;
    std::shared_ptr<UsbBulkBackend> usb;

    static DiscoverySources& Current();

    Connection* MakeConnection(qint32 kind, bool asynchronous) const;
    Protocol* MakeDriver(const QString& typeName) const;
    QStringList FtdiSerialNumbers() const;
    std::shared_ptr<UsbBulkBackend> Usb() const;
};

class DeviceDiscoveryWizardForm
{
public:
    void setupUi(QWizard* wizard);
    void retranslateUi(QWizard* wizard);

    QWizardPage* wizardPage1 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QWizardPage* wizardPage2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QTreeWidget* tvDevices = nullptr;
    QLabel* lblStatus = nullptr;
};

// "Find My Laser": the user plugs the laser in, presses Next, and the wizard
// scans every FTDI chip, serial port and USB device in one blocking pass
// under a progress dialog, identifies the controllers by their ids and by
// talking to them, and lists them. Finish hands the chosen record back in
// `chosen`; the wizard itself creates no device.
class DeviceDiscoveryWizard : public QWizard
{
    Q_OBJECT

public:
    explicit DeviceDiscoveryWizard(QWidget* parent = nullptr);
    ~DeviceDiscoveryWizard() override;

    DiscoveredDevice chosen;
    QList<DiscoveredDevice> found;
    // What the last scan wrote to the debug log, in order.
    QStringList scanLog;
    // The progress dialog's maximum of the last scan.
    int progressMaximum = 0;

    DeviceDiscoveryWizardForm* Form() const { return ui.get(); }

    void SetupResultColumns();
    void ScanForDevices();
    void FillResultList();

    // The probes: each appends at most one record to `found` and answers
    // whether it did.
    virtual bool ProbeRuida(const QString& portOrSerial, bool isFtdiSerial);
    virtual bool ProbeTopWisdom(const QString& portOrId, const QString& product, bool isUsbId);
    virtual bool ProbeTrocen(const QString& usbId);
    virtual bool ProbeJCZ(const QString& usbId);
    virtual bool ProbeBSL();
    virtual bool ProbeSerialPort(const QString& port, int probeType, QProgressDialog* progress, int progressValue);

    // The G-code dialogues on an open serial transport.
    void IdentifyGrbl(Connection* link, int major, int minor, const QString& port, int hint, bool dtr,
                      bool& foundFlag);
    void IdentifySmoothie(Connection* link, const QString& port, bool& foundFlag);

    // The board name of a JCZ board type code.
    static QString JczBoardName(qint32 code);
    // The progress dialog of the running scan; null otherwise.
    QProgressDialog* Progress() const { return m_progress; }

public slots:
    void on_DeviceDiscoveryWizard_currentIdChanged(int id);
    void on_tvDevices_itemSelectionChanged();
    void on_DeviceDiscoveryWizard_accepted();

protected:
    void Log(const QString& line);

private:
    void ScanComPorts();
    void ScanUsb();

    std::unique_ptr<DeviceDiscoveryWizardForm> ui;
    QProgressDialog* m_progress = nullptr;
};
