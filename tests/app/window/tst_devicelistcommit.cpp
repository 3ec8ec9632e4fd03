// The device list's OK in a real main window while a driver is current: the
// driver lets go of the old records before they are freed, and the window
// makes a device of the new list current.

#include "app/device/DeviceController.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "support/MainWindowFixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace
{
// Reads its device record as it goes, as drivers do when they store state:
// freed records here are a use after free (sanitizers on).
class RecordReadingDriver : public SteeredDriver
{
public:
    ~RecordReadingDriver() override
    {
        // Whether the record was still the preferences' when the driver let
        // go of it; only then is it read.
        const AppPrefs* prefs = GetAppPrefs();
        const bool listed = device && prefs && prefs->DeviceList.contains(device);
        released.append({device, listed});
        if (listed)
            lastRead = device->displayName;
    }
    static inline QList<QPair<DeviceRecord*, bool>> released;
    static inline QString lastRead;
};

constexpr char kReadingType[] = "RecordReadingDriver";
} // namespace

class TestDeviceListCommit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterWindowTestTypes();
        new ProtocolDescriptor(QString::fromLatin1(kReadingType), QString(), {DeviceRecord::Connection_None},
                               [] { return new RecordReadingDriver(); });
    }

    void okWhileADriverIsCurrent_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first current") << 0 << "A";
        QTest::newRow("second current") << 1 << "B";
    }
    void okWhileADriverIsCurrent()
    {
        QFETCH(int, current);
        QFETCH(QString, expected);
        SandboxedWindow sw;
        AppPrefs* prefs = GetAppPrefs();
        QVERIFY(prefs);
        AddTestDevice(QString::fromLatin1(kReadingType), QStringLiteral("A"));
        AddTestDevice(QString::fromLatin1(kReadingType), QStringLiteral("B"));
        sw.window->deviceController().RebuildDeviceList(QString());
        sw.window->m_deviceSwitch->SetDevice(prefs->DeviceList.at(current), QString(), false);
        QVERIFY(GetCurrentProtocol());
        QCOMPARE(GetCurrentProtocol()->device, prefs->DeviceList.at(current));
        const QList<DeviceRecord*> before = prefs->DeviceList;
        RecordReadingDriver::lastRead.clear();
        RecordReadingDriver::released.clear();

        {
            DevicesDialog dialog(sw.window.get());
            dialog.Form()->lvDevices->setCurrentRow(1);
            dialog.Form()->pbMakeDefault->click();
            dialog.accept();
        }

        // The old driver let go while its record still belonged to the
        // preferences, and read it as it went.
        QCOMPARE(RecordReadingDriver::released.first().first, before.at(current));
        QVERIFY(RecordReadingDriver::released.first().second);
        QCOMPARE(RecordReadingDriver::lastRead, expected);
        // New records, and the driver works on one of them.
        QCOMPARE(prefs->DeviceList.size(), 2);
        for (const DeviceRecord* device : prefs->DeviceList)
            QVERIFY(!before.contains(const_cast<DeviceRecord*>(device)));
        QCOMPARE(prefs->DefaultDevice, 1);
        QVERIFY(GetCurrentDevice());
        QVERIFY(prefs->DeviceList.contains(GetCurrentDevice()));
        QCOMPARE(GetCurrentDevice()->displayName, expected);
        QVERIFY(GetCurrentProtocol());
        QCOMPARE(GetCurrentProtocol()->device, GetCurrentDevice());
        QCOMPARE(sw.window->ui->cbDeviceList->currentText(), expected);
        QCOMPARE(prefs->CurrentDeviceIndex, current);
    }
};

QTEST_MAIN(TestDeviceListCommit)
#include "tst_devicelistcommit.moc"
