// A GRBL machine on a socat pseudo-terminal, played by the tests' fake
// controller: the port listing (the system's ports and the pty) puts it in
// the port box, and a switch to the GRBL device opens it through the real
// threaded serial transport. Switching away and back opens it again each
// time, never finding it still held by the transport before.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "widgets/QDynamicComboBox.h"

#include "support/ControllerRig.h"
#include "support/DeviceRoadFakes.h"
#include "support/FakeController.h"
#include "support/PtyPair.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

namespace
{
constexpr int kConnectMs = 30000;

// The system's serial ports, with the pty where a USB adapter would show.
class SystemAndPty : public SerialPortSource
{
public:
    explicit SystemAndPty(const SerialPortInfo& pty) : m_pty(pty) {}
    QList<SerialPortInfo> Ports() const override
    {
        QList<SerialPortInfo> ports = SystemSerialPortSource().Ports();
        if (!PtyRegistry::IsPulled(m_pty.systemLocation))
            ports.append(m_pty);
        return ports;
    }

private:
    SerialPortInfo m_pty;
};

int StartupsSeen(const FakeController& machine)
{
    // "$#" is the last question of the driver's start-up.
    return int(machine.Lines().count("$#"));
}
} // namespace

class TestSerialPortSwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ProtocolDescriptor::RegisterDeviceTypes(); }

    void grblOnAPseudoTerminal()
    {
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());
        const SerialPortInfo pty = pair.PortInfo();
        SerialPortList::SetSource(std::make_shared<SystemAndPty>(pty));
        auto restore = qScopeGuard([] { SerialPortList::SetSource(nullptr); });

        RoadWindow w;
        DeviceRecord* grbl = AddTestDevice(QStringLiteral("GRBL"), QStringLiteral("Bench GRBL"));
        grbl->connectionKind = DeviceRecord::Connection_Serial;
        grbl->homeOnStartup = false;
        grbl->positionTimerEnable = false;
        // A raised DTR instead of the settling second after each open.
        grbl->SetSettingBool(QLatin1StringView("EnableDTR"), true);
        AddTestDevice(QStringLiteral("No Machine"), QStringLiteral("Design only"));
        w.FillDeviceBox();

        // The port chosen once before: the switch finds it in the box and
        // opens it; no other port of the computer is tried.
        grbl->SetSettingString(QLatin1StringView("CommPort"), pty.portName);
        w.Choose(0);
        QComboBox* ports = w.window->ui->cbSerialPort;
        QCOMPARE(ports->itemText(0), QStringLiteral("(Choose)"));
        QVERIFY2(ports->findText(pty.portName) > 0,
                 qPrintable(QStringLiteral("%1 not in the port box").arg(pty.portName)));
        QCOMPARE(ports->currentText(), pty.portName);
        QVERIFY(!ports->isHidden());
        QVERIFY2(PollFor([&] { return StartupsSeen(machine) >= 1; }, kConnectMs), "no first connection");

        for (int round = 1; round <= 5; ++round)
        {
            const int before = StartupsSeen(machine);
            w.Choose(1);
            QCOMPARE(GetCurrentProtocol()->GetName(), QStringLiteral("No Machine"));
            w.Choose(0);
            QCOMPARE(ports->currentText(), pty.portName);
            auto* serial = dynamic_cast<Connection_Serial*>(GetCurrentConnection());
            QVERIFY(serial);
            QVERIFY2(PollFor([&] { return StartupsSeen(machine) == before + 1; }, kConnectMs),
                     qPrintable(QStringLiteral("round %1: the port did not open").arg(round)));
            QVERIFY(serial->IsOpen());
            QVERIFY(!serial->portBusy);
            QCOMPARE(serial->LastPort(), pty.portName);
        }
        // The reports the window shows never said the port was taken.
        QCoreApplication::processEvents();
        w.window->MainTick();
        const QString console = w.window->consoleDock->findChild<QPlainTextEdit*>()->toPlainText();
        QVERIFY2(!console.contains(QLatin1String("already in use")), qPrintable(console));
        QVERIFY(!w.window->messageLabel->text().contains(QLatin1String("already in use")));
        w.window->m_deviceSwitch->SetDevice(nullptr, QString(), false);
    }
};

QTEST_MAIN(TestSerialPortSwitch)
#include "tst_serialportswitch.moc"
