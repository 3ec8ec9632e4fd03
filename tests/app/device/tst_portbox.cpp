// The port box: which serial ports a driver is offered and in which order,
// the remembered choice, what choosing an entry stores, the libusb and FTDI
// entries, and the exclusion menu with its four actions.

#include "app/device/DeviceController.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/laser/transport/SerialPortList.h"
#include "widgets/QDynamicComboBox.h"

#include "support/DeviceRoadFakes.h"
#include "support/PtyPair.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

namespace
{
// Drives the main window's port box against made-up ports, USB devices and FTDI serial numbers,
// and reads the results from the box, the device record and the road log. The port source, the
// exclusions and the show-excluded flag are static, so a test installs them before it builds its
// window and they are put back when it ends. Tests then select a device, refresh or choose, and
// compare texts, stored settings and logged driver and connection events. Where a test must move
// the box without causing a reconnect, it raises rebuildingDeviceList around the index change.
SerialPortInfo Port(const QString& name, quint16 vendor = 0, quint16 product = 0)
{
    SerialPortInfo port;
    port.portName = name;
    port.systemLocation = QStringLiteral("/dev/") + name;
    port.vendorId = vendor;
    port.productId = product;
    return port;
}

// The system's answer in the test's hands; the exclusions start empty.
struct PortSystem
{
    // Declared ahead of the RoadWindow in the tests, so the window is destroyed first and never
    // outlives the port source it reads.
    explicit PortSystem(const QList<SerialPortInfo>& ports) { Set(ports); }
    ~PortSystem()
    {
        SerialPortList::SetSource(nullptr);
        SerialPortList::SetExcludes({});
        SerialPortList::SetShowExcluded(false);
    }
    // Also usable in mid-test to plug or unplug ports. It resets the exclusions and the flag as
    // well, so a test that needs exclusions sets them after this call. The box is not told and
    // keeps its old entries until its next refill.
    void Set(const QList<SerialPortInfo>& ports)
    {
        SerialPortList::SetSource(std::make_shared<FixedPortSource>(ports));
        SerialPortList::SetExcludes({});
        SerialPortList::SetShowExcluded(false);
    }
};

// Two adapters with ids listed after a plain port, and a name that is no
// serial port.
QList<SerialPortInfo> Bench()
{
    return {Port(QStringLiteral("ttyS0")), Port(QStringLiteral("ttyUSB0"), 0x1A86, 0x7523),
            Port(QStringLiteral("rfcomm0")), Port(QStringLiteral("ttyACM1"), 0x2341, 0x0043)};
}

// Includes the placeholder at index 0, so an expected list starts with "(Auto)" or "(Choose)".
QStringList Texts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// The data is what gets stored and matched, which for libusb entries differs from the text shown.
QStringList Data(QComboBox* box)
{
    QStringList data;
    for (int i = 0; i < box->count(); ++i)
        data.append(box->itemData(i).toString());
    return data;
}

// Fills a fresh menu and reads it without opening it, so no event loop is needed. The texts depend
// on the box's current entry and on the exclusions at the moment of the call.
QStringList MenuTexts(MainWindow& window)
{
    QMenu menu;
    window.deviceController().FillPortMenu(&menu);
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->text());
    return texts;
}
} // namespace

// Makes the list type known to the meta type system, through which QTest stores and fetches the
// ids column.
Q_DECLARE_METATYPE(UsbIdList)

class TestPortBox : public QObject
{
    Q_OBJECT

private slots:
    // The rows cover filtering and order together. From the bench order ttyS0, ttyUSB0, rfcomm0,
    // ttyACM1, an empty id list drops rfcomm0 and moves the two ports with ids ahead of ttyS0.
    // With ids given, ttyS0 goes too, as it has none to match.
    void candidates_data()
    {
        QTest::addColumn<UsbIdList>("ids");
        QTest::addColumn<bool>("autoSelect");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no ids: every serial port, adapters first")
            << UsbIdList{} << true << QStringList{"(Auto)", "ttyUSB0", "ttyACM1", "ttyS0"};
        QTest::newRow("ids: the matching adapter only")
            << UsbIdList{{0x1A86, 0x7523}} << true << QStringList{"(Auto)", "ttyUSB0"};
        // The pairs are given in the opposite order to the ports: the entries follow the system's
        // order, not that of the ids.
        QTest::newRow("two pairs") << UsbIdList{{0x2341, 0x0043}, {0x1A86, 0x7523}} << true
                                   << QStringList{"(Auto)", "ttyUSB0", "ttyACM1"};
        // No match does not fall back to the full list; the placeholder stands alone.
        QTest::newRow("ids of no listed adapter")
            << UsbIdList{{0x0403, 0x6001}} << true << QStringList{"(Auto)"};
        QTest::newRow("the user must choose")
            << UsbIdList{} << false << QStringList{"(Choose)", "ttyUSB0", "ttyACM1", "ttyS0"};
    }

    void candidates()
    {
        QFETCH(UsbIdList, ids);
        QFETCH(bool, autoSelect);
        QFETCH(QStringList, entries);
        PortSystem system(Bench());
        RoadWindow w;
        DriverSpec spec;
        spec.usbIds = ids;
        // Decides which placeholder leads the list: "(Auto)" when the driver can pick a port
        // itself, "(Choose)" when it cannot.
        spec.autoSelect = autoSelect;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->deviceController().RefreshPortList();
        QComboBox* box = w.window->ui->cbSerialPort;
        QCOMPARE(Texts(box), entries);
        // The placeholder's data is its untranslated word, a port's its name.
        QCOMPARE(Data(box), entries);
        // isHidden() asks whether the box itself was hidden, so the check holds even if the window
        // is not on screen.
        QVERIFY(!box->isHidden());
    }

    void rememberedChoice()
    {
        PortSystem system(Bench());
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->deviceController().RefreshPortList();
        QComboBox* box = w.window->ui->cbSerialPort;
        // Proves at the end that the box did emit changes, so the absence of any Init is not
        // merely due to silence.
        QSignalSpy changes(box, &QComboBox::currentIndexChanged);
        // With the flag up, the index change is taken for part of a refill and does not reconnect.
        // The refresh that follows must then find ttyACM1 again by itself, although refilling
        // rebuilds the entries.
        w.window->deviceController().rebuildingDeviceList = true;
        box->setCurrentIndex(box->findText(QStringLiteral("ttyACM1")));
        w.window->deviceController().rebuildingDeviceList = false;
        w.window->deviceController().RefreshPortList();
        QCOMPARE(box->currentText(), QStringLiteral("ttyACM1"));
        // Gone from the system: the placeholder stays.
        system.Set({Port(QStringLiteral("ttyUSB0"), 0x1A86, 0x7523)});
        w.window->deviceController().RefreshPortList();
        // ttyUSB0 is present and could be taken, yet a vanished choice falls back to index 0 and
        // not to another port.
        QCOMPARE(box->currentIndex(), 0);
        // Refilling never reconnected anything.
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("Init")), 0);
        QVERIFY(changes.count() >= 1);
    }

    // The list is refilled each time it is about to open.
    void refreshedWhenOpened()
    {
        PortSystem system({Port(QStringLiteral("ttyUSB0"), 0x1A86, 0x7523)});
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->deviceController().RefreshPortList();
        QComboBox* box = w.window->ui->cbSerialPort;
        // The placeholder and ttyUSB0.
        QCOMPARE(box->count(), 2);
        system.Set({Port(QStringLiteral("ttyUSB0"), 0x1A86, 0x7523),
                    Port(QStringLiteral("ttyUSB1"), 0x1A86, 0x7523)});
        // No RefreshPortList() call comes between the new port and the popup, so ttyUSB1 can
        // appear only if opening the box refills it.
        box->showPopup();
        QCOMPARE(Texts(box), (QStringList{"(Auto)", "ttyUSB0", "ttyUSB1"}));
        box->hidePopup();
    }

    // Without a driver of its own, a driver made for the question answers
    // it and goes again.
    void temporaryDriverAnswers()
    {
        PortSystem system(Bench());
        // With no serial connection to be made, selecting the device leaves no current protocol,
        // which is the state this test needs.
        FactoryOverride noSerial(ConnectionType_Serial, nullptr);
        RoadWindow w;
        DriverSpec spec;
        spec.name = QStringLiteral("Asked");
        // Just ttyACM1 carries this pair. Its being the sole port offered shows that the ids came
        // from the driver and not from the empty-list default, which would offer three ports.
        spec.usbIds = {{0x2341, 0x0043}};
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QVERIFY(!GetCurrentProtocol());
        // Cleared after the switch, so the destroy counted below belongs to the refresh alone.
        RoadLog::Get().Clear();
        w.window->deviceController().RefreshPortList();
        QCOMPARE(Texts(w.window->ui->cbSerialPort), (QStringList{"(Auto)", "ttyACM1"}));
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("destroy Asked")), 1);
        // The temporary driver must not be left behind as the current one.
        QVERIFY(!GetCurrentProtocol());
    }

    void choosingStoresThePort()
    {
        PortSystem system(Bench());
        FactoryOverride serial(ConnectionType_Serial, &ExclusiveSerial::Make);
        RoadWindow w;
        DriverSpec spec;
        spec.threaded = true;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        // Set before the device is chosen, because the switch reads it to preselect the entry;
        // without it the box would stay on "(Auto)".
        device->SetSettingString(QLatin1StringView("CommPort"), QStringLiteral("ttyUSB0"));
        w.FillDeviceBox();
        w.Choose(0);
        QComboBox* box = w.window->ui->cbSerialPort;
        QCOMPARE(box->currentText(), QStringLiteral("ttyUSB0"));
        QString stored;

        // Here the rebuilding flag is down, so the change counts as the user's: the port is stored
        // and the connection is opened anew on it, all before setCurrentIndex() returns.
        box->setCurrentIndex(box->findText(QStringLiteral("ttyACM1")));
        QVERIFY(device->GetSettingString(QLatin1StringView("CommPort"), stored));
        QCOMPARE(stored, QStringLiteral("ttyACM1"));
        QVERIFY(GetCurrentConnection()->IsOpen());
        QCOMPARE(RoadLog::Get().Texts().filter(QStringLiteral("open ")).last(),
                 QStringLiteral("open ttyACM1"));

        // "(Auto)" is kept as the absence of the setting, not as a text. GetSettingString()
        // therefore returns false, and the connection is opened without a port name.
        box->setCurrentIndex(0);
        QVERIFY(!device->GetSettingString(QLatin1StringView("CommPort"), stored));
        QCOMPARE(RoadLog::Get().Texts().filter(QStringLiteral("open ")).last(), QStringLiteral("open (any)"));
        // Two changes of port have closed one connection and opened another by now, and the serial
        // fake has turned none of the opens down.
        QCOMPARE(ExclusiveSerial::refused, 0);
    }

    // "(Choose)" is handed on as it is: no port has that name.
    void choosePlaceholderIsStored()
    {
        PortSystem system(Bench());
        FactoryOverride serial(ConnectionType_Serial, &ExclusiveSerial::Make);
        RoadWindow w;
        DriverSpec spec;
        // Gives the box the "(Choose)" placeholder. Unlike "(Auto)", choosing it writes its text
        // to CommPort and does not remove the setting.
        spec.autoSelect = false;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        device->SetSettingString(QLatin1StringView("CommPort"), QStringLiteral("ttyUSB0"));
        w.FillDeviceBox();
        w.Choose(0);
        w.window->ui->cbSerialPort->setCurrentIndex(0);
        QString stored;
        QVERIFY(device->GetSettingString(QLatin1StringView("CommPort"), stored));
        QCOMPARE(stored, QStringLiteral("(Choose)"));
        // The next switch finds the text on the placeholder and moves on to
        // the first real port.
        w.Choose(0);
        QCOMPARE(w.window->ui->cbSerialPort->currentText(), QStringLiteral("ttyUSB0"));
    }

    // A label is rewritten when the text starts with an angle and has a non-empty index before the
    // first bar. So "<3|7>" and "<3|x|y>" both give "PORT #:3", whatever follows the bar.
    // Everything else, from a serial number to an empty or half-built string, must come back
    // unchanged.
    void usbLabels_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("index and address") << "<3|7>"
                                           << "PORT #:3";
        QTest::newRow("more parts") << "<3|x|y>"
                                    << "PORT #:3";
        QTest::newRow("angle alone") << "<"
                                     << "<";
        QTest::newRow("angle and bar") << "<|"
                                       << "<|";
        QTest::newRow("no index") << "<|7>"
                                  << "<|7>";
        QTest::newRow("one part") << "<3>"
                                  << "<3>";
        QTest::newRow("serial number") << "A1B2C3"
                                       << "A1B2C3";
        QTest::newRow("empty") << ""
                               << "";
    }

    void usbLabels()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        // A static function of the text alone, so this test needs no window, device or port
        // source.
        QCOMPARE(DeviceController::UsbPortLabel(given), shown);
    }

    void usbDevicesListed()
    {
        FactoryOverride usb(ConnectionType_LibUSB, &ListedUsbBackend::Make);
        // The device in the middle has other ids. It is left out of the box but still counts for
        // the index, so the two matches are numbered 0 and 2, not 0 and 1.
        ListedUsbBackend::Bus() = {{0x9588, 0x9899, 7}, {0x1A86, 0x7523, 8}, {0x9588, 0x9899, 9}};
        // A failing QCOMPARE returns from the test at once; the guard empties the static bus on
        // that path too. Being declared before the window, it runs after the window is gone.
        auto clearBus = qScopeGuard([] { ListedUsbBackend::Bus().clear(); });
        RoadWindow w;
        DriverSpec spec;
        spec.usbIds = {{0x9588, 0x9899}};
        DeviceRecord* device = w.AddDevice(QStringLiteral("Marker"), DeviceRecord::Connection_LibUSB, spec);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->deviceController().RefreshPortList();
        QComboBox* box = w.window->ui->cbSerialPort;
        QCOMPARE(Texts(box), (QStringList{"(Auto)", "PORT #:0", "PORT #:2"}));
        // Stored and matched by the whole string.
        QCOMPARE(Data(box), (QStringList{"(Auto)", "<0|7>", "<2|9>"}));
    }

    void ftdiSerialNumbersListed()
    {
        FactoryOverride ftdi(ConnectionType_CDM, &ListedFtdiBackend::Make);
        // A static list like the USB bus above, emptied by the guard however the test ends.
        ListedFtdiBackend::Serials() = {"FT12AB", "FT34CD"};
        auto clear = qScopeGuard([] { ListedFtdiBackend::Serials().clear(); });
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Packet"), DeviceRecord::Connection_CDM);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->deviceController().RefreshPortList();
        QComboBox* box = w.window->ui->cbSerialPort;
        QCOMPARE(Texts(box), (QStringList{"(Auto)", "FT12AB", "FT34CD"}));
        // Serial numbers get no label of their own, so the text and the stored data are the same.
        QCOMPARE(Data(box), Texts(box));
    }

    // A stored FTDI serial number that is not listed connects nowhere; a
    // network device has no port box.
    void ftdiAndNetworkDevices()
    {
        FactoryOverride ftdi(ConnectionType_CDM, &ListedFtdiBackend::Make);
        ListedFtdiBackend::Serials() = {"FT12AB"};
        auto clear = qScopeGuard([] { ListedFtdiBackend::Serials().clear(); });
        RoadWindow w;
        DeviceRecord* packet = w.AddDevice(QStringLiteral("Packet"), DeviceRecord::Connection_CDM);
        // Differs from the one serial number listed, so the stored choice cannot be found when the
        // device is selected.
        packet->SetSettingString(QLatin1StringView("CommPort"), QStringLiteral("FT99ZZ"));
        w.AddDevice(QStringLiteral("Net"), DeviceRecord::Connection_UDP);
        w.FillDeviceBox();
        w.Choose(0);
        // Index 0 together with an Init count of 0 means that the switch stopped at the
        // placeholder and did not start the driver on FT12AB, the adapter that is there.
        QCOMPARE(w.window->ui->cbSerialPort->currentIndex(), 0);
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("Init")), 0);
        // Choosing the listed adapter by hand is what connects, and it does so exactly once.
        w.window->ui->cbSerialPort->setCurrentIndex(1);
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("Init")), 1);
        // The second device added is the network one, at index 1 of the device box.
        w.Choose(1);
        QVERIFY(w.window->ui->cbSerialPort->isHidden());
    }

    // The rows span two independent rules. The first action needs a real port to be selected and
    // reads "Include" if that port is excluded, else "Exclude". The second needs at least one
    // exclusion and reads "Hide Excluded" or "Show Excluded" by the flag. With neither condition
    // met, the menu is empty.
    void exclusionMenu_data()
    {
        QTest::addColumn<QStringList>("excludes");
        QTest::addColumn<bool>("showExcluded");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("placeholder, nothing excluded") << QStringList{} << false << "(Auto)" << QStringList{};
        QTest::newRow("placeholder, something excluded")
            << QStringList{"ttyS0"} << false << "(Auto)" << QStringList{"Show Excluded"};
        QTest::newRow("a port, nothing excluded")
            << QStringList{} << false << "ttyUSB0" << QStringList{"Exclude ttyUSB0"};
        QTest::newRow("a port, others excluded")
            << QStringList{"ttyS0"} << false << "ttyUSB0" << QStringList{"Exclude ttyUSB0", "Show Excluded"};
        QTest::newRow("an excluded port shown")
            << QStringList{"ttyS0"} << true << "ttyS0" << QStringList{"Include ttyS0", "Hide Excluded"};
        QTest::newRow("a port while excluded ones show")
            << QStringList{"ttyS0"} << true << "ttyUSB0" << QStringList{"Exclude ttyUSB0", "Hide Excluded"};
    }

    void exclusionMenu()
    {
        QFETCH(QStringList, excludes);
        QFETCH(bool, showExcluded);
        QFETCH(QString, selected);
        QFETCH(QStringList, entries);
        PortSystem system(Bench());
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // Set before the refresh, which applies them: an excluded ttyS0 gets into the box, and can
        // be selected below, just when the flag is on.
        SerialPortList::SetExcludes(excludes);
        SerialPortList::SetShowExcluded(showExcluded);
        w.window->deviceController().RefreshPortList();
        QComboBox* box = w.window->ui->cbSerialPort;
        w.window->deviceController().rebuildingDeviceList = true;
        box->setCurrentIndex(box->findText(selected));
        w.window->deviceController().rebuildingDeviceList = false;
        // findText() gives -1 for a missing entry, which would clear the selection; this stops the
        // test before the menu is judged on the wrong entry.
        QCOMPARE(box->currentText(), selected);
        QCOMPARE(MenuTexts(*w.window), entries);
    }

    void noMenuForNetworkDevices()
    {
        PortSystem system(Bench());
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Net"), DeviceRecord::Connection_UDP);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // For a serial device this exclusion would be enough to bring up "Show Excluded", so the
        // empty menu must come from the kind of connection.
        SerialPortList::SetExcludes({QStringLiteral("ttyS0")});
        QCOMPARE(MenuTexts(*w.window), QStringList{});
    }

    void exclusionActions()
    {
        PortSystem system(Bench());
        FactoryOverride serial(ConnectionType_Serial, &ExclusiveSerial::Make);
        RoadWindow w;
        DriverSpec spec;
        spec.name = QStringLiteral("Bench");
        // Decides what happens when the stored port is gone: the switch moves on to the first real
        // port, where a driver that chooses for itself would leave the box on "(Auto)".
        spec.autoSelect = false;
        spec.threaded = true;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        device->SetSettingString(QLatin1StringView("CommPort"), QStringLiteral("ttyUSB0"));
        w.FillDeviceBox();
        w.Choose(0);
        QComboBox* box = w.window->ui->cbSerialPort;
        QCOMPARE(box->currentText(), QStringLiteral("ttyUSB0"));

        // Excluding the chosen port takes it off at once; the reconnect finds
        // no entry for it and, the driver not choosing, takes the first port.
        RoadLog::Get().Clear();
        // The action takes no argument and works on the box's current entry, here ttyUSB0.
        w.window->deviceController().SerialExcludePort();
        // The action writes the exclusion to the application's preferences as well as applying it
        // to the list.
        QCOMPARE(GetAppPrefs()->SerialPortExcludes, QStringList{"ttyUSB0"});
        QCOMPARE(Texts(box), (QStringList{"(Choose)", "ttyACM1", "ttyS0"}));
        QCOMPARE(box->currentText(), QStringLiteral("ttyACM1"));
        QVERIFY(RoadLog::Get().Count(QStringLiteral("Init Bench")) >= 1);
        // Excluding a port must not switch on the showing of excluded ones, or ttyUSB0 would still
        // be in the box.
        QVERIFY(!SerialPortList::ShowExcluded());

        // Showing them brings it back; including it empties the list.
        w.window->deviceController().SerialShowExcluded();
        QVERIFY(SerialPortList::ShowExcluded());
        QCOMPARE(Texts(box), (QStringList{"(Choose)", "ttyUSB0", "ttyACM1", "ttyS0"}));
        w.window->deviceController().rebuildingDeviceList = true;
        // Index 1 is ttyUSB0, back in its place ahead of ttyACM1. The flag keeps this selection
        // from reconnecting, as the test is after the menu here.
        box->setCurrentIndex(1);
        w.window->deviceController().rebuildingDeviceList = false;
        QCOMPARE(MenuTexts(*w.window), (QStringList{"Include ttyUSB0", "Hide Excluded"}));
        w.window->deviceController().SerialIncludePort();
        QCOMPARE(GetAppPrefs()->SerialPortExcludes, QStringList{});
        // With the last exclusion gone there is nothing left to show or hide, so the flag drops
        // back to false by itself.
        QVERIFY(!SerialPortList::ShowExcluded());

        // Excluding a port twice does nothing the second time.
        w.window->deviceController().rebuildingDeviceList = true;
        box->setCurrentIndex(box->findText(QStringLiteral("ttyS0")));
        w.window->deviceController().rebuildingDeviceList = false;
        w.window->deviceController().SerialExcludePort();
        QCOMPARE(SerialPortList::Excludes(), QStringList{"ttyS0"});
        // ttyS0 has just left the box, so excluded ports must be shown before it can be selected
        // and excluded a second time.
        w.window->deviceController().SerialShowExcluded();
        w.window->deviceController().rebuildingDeviceList = true;
        box->setCurrentIndex(box->findText(QStringLiteral("ttyS0")));
        w.window->deviceController().rebuildingDeviceList = false;
        // Selecting and showing may have logged events; clearing here leaves the second exclusion
        // as the sole source of any Init.
        RoadLog::Get().Clear();
        w.window->deviceController().SerialExcludePort();
        // The list still holds ttyS0 once, and with nothing changed there was no reason to
        // reconnect.
        QCOMPARE(SerialPortList::Excludes(), QStringList{"ttyS0"});
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("Init")), 0);
        // Hiding them again.
        w.window->deviceController().SerialHideExcluded();
        QVERIFY(!Texts(box).contains(QStringLiteral("ttyS0")));
        // Checked last, so it covers the reconnects of the whole sequence of actions.
        QCOMPARE(ExclusiveSerial::refused, 0);
    }
};

// Supplies main() with the QApplication that the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestPortBox)
#include "tst_portbox.moc"
