// The USB finder: the device present after but not before is reported
// with its ids in decimal, its serial port, a missing-driver hint and the
// controller family.

#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"
#include "dialogs/devicesetup/discovery/USBDeviceFinderWizard.h"

#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace
{
// A device set the test changes between polls.
class ScriptedUsb : public UsbDeviceSource
{
public:
    // Each poll copies the list as it stands at that moment and reports success, so a change to
    // `present` takes effect at the next poll.
    bool Interfaces(QList<UsbInterfaceEntry>& out) const override
    {
        out = present;
        return true;
    }
    QList<UsbInterfaceEntry> present;
};

// Device("vid_1a86&pid_7523", "COM7") gives an interface path with the ids between the first two #
// signs, and the port COM7. Without a second argument the port is empty, which stands for a device
// that has no serial port.
UsbInterfaceEntry Device(const char* ids, const char* port = "")
{
    return {QByteArray("\\\\?\\usb#") + ids + "#5&1a2b3c&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
            QByteArray(port)};
}

// Present before and after in the finder runs, so a report that mentions its ids means an old
// device was taken for a new one.
const UsbInterfaceEntry kMouse = Device("vid_046d&pid_c077");

// Plain copies of the wizard's state, because the wizard is local to Find and gone when the test
// compares.
struct Run
{
    QString report;
    bool buttonShown = false;
    int page = -1;
};

// Page 1 with `before`, then `after` plugged in; Next pressed after the
// polls had their chance when `pressNext` is set.
Run Find(const QList<UsbInterfaceEntry>& before, const QList<UsbInterfaceEntry>& after, bool pressNext)
{
    DiscoveryTiming& timing = DiscoveryTiming::Current();
    // A copy, not a reference: the shared timing is overwritten next and put back from here before
    // Find returns.
    const DiscoveryTiming saved = timing;
    timing.usbPoll = 20;
    auto usb = std::make_shared<ScriptedUsb>();
    usb->present = before;
    USBDeviceFinderWizard wizard;
    wizard.source = usb;
    wizard.show();
    wizard.next();
    // Only after next() has opened page 1 and started the polling; set earlier, the new device
    // would already count as present before.
    usb->present = after;
    Run run;
    QElapsedTimer waited;
    waited.start();
    // qWait keeps the event loop running so the poll timer can fire. 300 ms leaves room for about
    // fifteen polls of 20 ms before Next is pressed; 5000 ms is just the limit for a wizard that
    // should advance by itself.
    while (wizard.currentId() == 1 && waited.elapsed() < (pressNext ? 300 : 5000))
        QTest::qWait(10);
    if (pressNext && wizard.currentId() == 1)
        wizard.next();
    run.page = wizard.currentId();
    run.report = wizard.teText->toPlainText();
    // isHidden reads the button's own flag, so the result doesn't depend on whether its page or
    // window is on screen.
    run.buttonShown = !wizard.pbOpenDriver->isHidden();
    timing = saved;
    return run;
}
} // namespace

class TestUsbDeviceFinder : public QObject
{
    Q_OBJECT

private slots:
    void reports_data()
    {
        QTest::addColumn<QList<UsbInterfaceEntry>>("after");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("button");
        // The ids arrive in hex and are reported in decimal: 0x1a86 is 6790 and 0x7523 is 29987.
        // With no port, the driver hint and the button appear; the next row adds a port and
        // expects neither.
        QTest::newRow("CH340 without port")
            << QList<UsbInterfaceEntry>{kMouse, Device("vid_1a86&pid_7523")}
            << "Vendor Id: 6790\nProduct Id: 29987\nThe connected device uses a CH340 USB connection, but you "
               "appear to be missing a driver.\nClick the button below to be taken to: "
               "https://www.wch-ic.com/downloads/CH341SER_EXE.html\n"
            << true;
        QTest::newRow("CH340 with port") << QList<UsbInterfaceEntry>{kMouse, Device("vid_1a86&pid_7523", "COM7")}
                                         << "Vendor Id: 6790\nProduct Id: 29987\nSerial port: COM7\n" << false;
        // Here the family line appears although a port exists, and no button goes with it.
        QTest::newRow("M2 Nano with port")
            << QList<UsbInterfaceEntry>{kMouse, Device("vid_1a86&pid_5512", "COM8")}
            << "Vendor Id: 6790\nProduct Id: 21778\nSerial port: COM8\nThe connected device is an M2 Nano "
               "controller, and is not supported by Kerfwerks."
            << false;
        QTest::newRow("JCZ 9990") << QList<UsbInterfaceEntry>{kMouse, Device("vid_9588&pid_9990")}
                                  << "Vendor Id: 38280\nProduct Id: 39312\nThe connected device is a BJJCZ controller"
                                  << false;
        // Leading zeros disappear, 0001 becoming 1, and ids that match no family get neither hint
        // nor button.
        QTest::newRow("unknown ids") << QList<UsbInterfaceEntry>{kMouse, Device("vid_1234&pid_0001")}
                                     << "Vendor Id: 4660\nProduct Id: 1\n" << false;
        // With two new devices only the later one in the list is reported: 0x0483 is 1155 and
        // 0x5740 is 22336.
        QTest::newRow("last of two new") << QList<UsbInterfaceEntry>{kMouse, Device("vid_1234&pid_0001"),
                                                                     Device("vid_0483&pid_5740")}
                                         << "Vendor Id: 1155\nProduct Id: 22336\nThe connected device uses an STM32 "
                                            "chip, but you appear to be missing a driver.\nClick the button below "
                                            "to be taken to: "
                                            "https://www.st.com/en/development-tools/stsw-stm32102.html\n"
                                         << true;
    }
    void reports()
    {
        QFETCH(QList<UsbInterfaceEntry>, after);
        QFETCH(QString, report);
        QFETCH(bool, button);
        const Run run = Find({kMouse}, after, false);
        // Checked first, so a run that timed out on page 1 fails here and not with a confusing
        // text difference.
        QCOMPARE(run.page, 2);
        QCOMPARE(run.report, report);
        QCOMPARE(run.buttonShown, button);
    }

    void driverPagePaths()
    {
        // Each rule's page carries the path the driver maker serves it at.
        const QList<QPair<QByteArray, QString>> rules{
            {"vid_1d50&pid_6015", "/windows-drivers"},
            {"vid_1a86&pid_7523", "/downloads/CH341SER_EXE.html"},
            {"vid_0483&pid_5740", "/en/development-tools/stsw-stm32102.html"},
            {"vid_0403&pid_6001", "/drivers/vcp-drivers/"}};
        for (const auto& [ids, path] : rules)
        {
            USBDeviceFinderWizard wizard;
            UsbDeviceInfo info;
            QVERIFY(ParseUsbInterfacePath(Device(ids.constData()).interfacePath, info.vendorId, info.productId));
            // Fills in the result of a poll by hand and builds the report directly, so no window,
            // source or timer is involved.
            wizard.after = {info};
            wizard.BuildReport();
            QCOMPARE(QUrl(wizard.driverPage).path(), path);
        }
    }

    // One device leaves while another arrives, so both lists hold two entries and the wizard must
    // stay on page 1. Nothing ends the wait early, so this test lasts the full five seconds.
    void swapWithEqualCountStays()
    {
        const Run run = Find({kMouse, Device("vid_1234&pid_0001")}, {kMouse, Device("vid_1a86&pid_7523")}, false);
        QCOMPARE(run.page, 1);
    }

    void earlyNextFindsNothing()
    {
        const Run run = Find({kMouse}, {kMouse}, true);
        QCOMPARE(run.page, 2);
        QCOMPARE(run.report,
                 QStringLiteral("No new devices were discovered.\nBe sure that the USB connection is secure and try "
                                "again.\n"));
        QVERIFY(!run.buttonShown);
    }

    void backStopsPolling()
    {
        auto usb = std::make_shared<ScriptedUsb>();
        USBDeviceFinderWizard wizard;
        wizard.source = usb;
        wizard.show();
        // Polling belongs to page 1: showing the wizard doesn't start it, entering the page does,
        // and going back must stop it.
        QVERIFY(!wizard.Polling());
        wizard.next();
        QVERIFY(wizard.Polling());
        wizard.back();
        QVERIFY(!wizard.Polling());
    }
};

QTEST_MAIN(TestUsbDeviceFinder)
#include "tst_usbdevicefinder.moc"
