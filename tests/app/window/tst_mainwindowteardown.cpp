// Destroying the window while a driver thread keeps reporting lines and
// posting events: under the address and leak checkers nothing is touched
// after it is freed and nothing is left behind.

#include "app/window/MainWindow.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"

#include "support/MainWindowFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

class TestMainWindowTeardown : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWhileTheDriverTalks_data()
    {
        QTest::addColumn<int>("pumpMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("after events ran") << 100;
    }

    void destroyedWhileTheDriverTalks()
    {
        QFETCH(int, pumpMs);
        WindowSandbox sandbox;
        auto window = std::make_unique<MainWindow>();
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kChattyTypeName));
        window->m_deviceSwitch->SetDevice(device, QString(), false);
        auto* driver = dynamic_cast<ChattyDriver*>(GetCurrentProtocol());
        QVERIFY(driver);
        QCOMPARE(driver->messageCallback, static_cast<ProtocolMsgCallback*>(window.get()));
        driver->Start();
        QTRY_VERIFY(driver->sent.load() > 500);
        if (pumpMs > 0)
            QTest::qWait(pumpMs);
        const qint64 before = driver->sent.load();
        window.reset();
        QVERIFY(!GetCurrentProtocol());
        QVERIFY(!GetEventReceiver());
        QVERIFY(before > 500);
        // Events posted before the receiver went were dropped with it.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    // Default layers read into a device point at the shared layer records;
    // the window lets go of the devices before it frees those records.
    void devicesWithDefaultLayers()
    {
        WindowSandbox sandbox;
        auto window = std::make_unique<MainWindow>();
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kSteeredTypeName));
        QJsonObject layer;
        layer.insert(QStringLiteral("index"), 4);
        layer.insert(QStringLiteral("name"), QStringLiteral("C04"));
        QJsonObject record;
        record.insert(QStringLiteral("Name"), QString::fromLatin1(kSteeredTypeName));
        record.insert(QStringLiteral("Type"), QStringLiteral("None"));
        record.insert(QStringLiteral("DefaultCutList"), QJsonArray{layer});
        QVERIFY(device->ReadJson(record));
        QCOMPARE(device->defaultCutList.size(), 1);
        window->m_deviceSwitch->SetDevice(device, QString(), false);
        window.reset();
        QVERIFY(!GetAppPrefs());
    }
};

QTEST_MAIN(TestMainWindowTeardown)
#include "tst_mainwindowteardown.moc"
