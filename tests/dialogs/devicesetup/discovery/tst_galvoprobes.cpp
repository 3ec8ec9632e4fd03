// The galvo probes of the device search: a JCZ board named by its type
// once it connects within the wait, and a BSL card.

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_JCZFiber.h"

#include "support/DiscoveryFakes.h"
#include "support/FakeBslCard.h"
#include "support/FakeJczBoard.h"

#include <QTreeWidget>
#include <QtTest>

#include <thread>

namespace
{
// A board that is plugged in `delayMs` after the probe made its transport;
// never with -1.
class LateBoard : public Connection_LibUSB
{
public:
    // The clock starts when the probe creates the transport, not when the test begins, so the
    // delay is measured within the probe's own waiting time.
    LateBoard(std::shared_ptr<UsbBulkBackend> bus, int delayMs) : Connection_LibUSB(std::move(bus)), m_delay(delayMs)
    {
        m_since.start();
    }
    // Does nothing until the delay has passed, so the transport stays closed and the caller has to
    // try again. A delay of -1 fails the first condition however long it waits.
    void Open() override
    {
        if (m_delay >= 0 && m_since.elapsed() >= m_delay)
            Connection_LibUSB::Open();
    }
    // Makes a single attempt and ignores the timeout, which leaves the waiting to the probe's own
    // repeated tries.
    bool OpenAndWait(int /*timeoutMs*/) override
    {
        Open();
        return IsOpen();
    }

private:
    int m_delay;
    QElapsedTimer m_since;
};

QStringList Rows(const QTreeWidget* tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    }
    return rows;
}
} // namespace

class TestGalvoProbes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        ConnectionRegistry::RegisterKinds();
        RegisterGalvoDrivers();
    }

    // Codes without a name of their own, negative ones included, must give "Unknown" and not run
    // past the known names.
    void jczBoardNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Unknown";
        QTest::newRow("1") << 1 << "LMC2-Lite";
        QTest::newRow("4") << 4 << "LMC4";
        QTest::newRow("7") << 7 << "USB-Lite (dual source)";
        QTest::newRow("9") << 9 << "Unknown";
        QTest::newRow("-1") << -1 << "Unknown";
    }
    void jczBoardNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(DeviceDiscoveryWizard::JczBoardName(code), name);
    }

    // At the program's own three-second wait.
    void jczBoardConnecting_data()
    {
        QTest::addColumn<int>("connectAfterMs");
        QTest::addColumn<QString>("description");
        // A board that opens after 1000 ms is within the wait and is asked for its type. One that
        // does not open is still listed, with "Unknown" in place of the type.
        QTest::newRow("after a second") << 1000 << "JCZFiber (LMC4)";
        QTest::newRow("never") << -1 << "JCZFiber (Unknown)";
    }
    void jczBoardConnecting()
    {
        QFETCH(int, connectAfterMs);
        QFETCH(QString, description);
        DiscoveryScope scope(1);
        auto board = std::make_shared<FakeJczBoard>();
        // Ignores the kind and the mode asked for. The transport takes its own share of the board,
        // while the delay is read through a reference to the test's variable.
        DiscoverySources::Current().createConnection = [&](qint32, bool)
        { return new LateBoard(board, connectAfterMs); };
        DeviceDiscoveryWizard wizard;
        // Success is expected in both rows: a board seen on the bus counts as found even when it
        // cannot be opened.
        QVERIFY(wizard.ProbeJCZ(QStringLiteral("<0|5>")));
        QCOMPARE(wizard.found.first().description, description);
        QCOMPARE(wizard.found.first().width, 110.0f);
        QCOMPARE(wizard.found.first().connectionKind, 5);
        QVERIFY(wizard.found.first().isGalvo);
        wizard.FillResultList();
        // A galvo board has no baud rate, so the row must not show one.
        QVERIFY(!Rows(wizard.Form()->tvDevices).first().contains(QLatin1String(" baud")));
    }

    void bslCard()
    {
        DiscoveryScope scope;
        FakeBslCard card;
        // This probe gets a ready driver instead of a connection. Any type other than "BSLFiber"
        // receives nullptr, so the test also pins the name the probe asks for. The card is
        // declared before the wizard and so is destroyed after it.
        DiscoverySources::Current().createDriver = [&](const QString& type) -> Protocol*
        { return type == QLatin1String("BSLFiber") ? new Protocol_BSLFiber(&card) : nullptr; };
        DeviceDiscoveryWizard wizard;
        QVERIFY(wizard.ProbeBSL());
        const DiscoveredDevice& d = wizard.found.first();
        QCOMPARE(d.deviceType, QStringLiteral("BSLFiber"));
        QCOMPARE(d.width, 110.0f);
        QCOMPARE(d.height, 110.0f);
        // Kind 10 is the one the row below shows as "None".
        QCOMPARE(d.connectionKind, 10);
        wizard.FillResultList();
        QCOMPARE(Rows(wizard.Form()->tvDevices), QStringList{"BSLFiber (110mm x 110mm) | (Galvo) | None"});
    }
};

QTEST_MAIN(TestGalvoProbes)
#include "tst_galvoprobes.moc"
