#pragma once

#include "CoreGui/laser/transport/UsbDeviceList.h"

#include <QList>
#include <QString>
#include <QWizard>

#include <memory>

class QLabel;
class QPushButton;
class QTextEdit;
class QWizardPage;

// Names the USB device the user plugs in: the devices present before and
// while it is connected are compared, and the new one is reported with its
// ids, its serial port, a missing-driver hint with the driver's page, and
// the controller family its ids belong to.
class USBDeviceFinderWizard : public QWizard
{
    Q_OBJECT

public:
    USBDeviceFinderWizard();
    ~USBDeviceFinderWizard() override;

    // Where the device lists come from; null reads the system's.
    std::shared_ptr<const UsbDeviceSource> source;

    QList<UsbDeviceInfo> before;
    QList<UsbDeviceInfo> after;
    QString driverPage;

    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;
    QTextEdit* teText = nullptr;
    QPushButton* pbOpenDriver = nullptr;

    bool Polling() const { return m_timerId != 0; }
    // The last entry of `after` without an equal in `before`; false when the
    // counts are equal or `after` is empty.
    static bool FindNewDevice(const QList<UsbDeviceInfo>& before, const QList<UsbDeviceInfo>& after,
                              UsbDeviceInfo& found);
    // The report's text; sets the driver page when a driver rule matches.
    QString BuildReport();

public slots:
    void on_USBDeviceFinderWizard_currentIdChanged(int id);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Fill(QList<UsbDeviceInfo>& list);
    void StopTimer();

    int m_timerId = 0;
};
