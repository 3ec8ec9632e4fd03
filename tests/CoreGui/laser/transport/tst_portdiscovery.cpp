/*
 * Covers how serial ports are found and named: the exclusion list with its import from a text
 * file, the USB ids taken from an interface path or a sysfs tree, and the step from a stored port
 * name to a device node. Fixed port lists, temporary folders and a pseudo terminal take the place
 * of hardware. The port list keeps its settings in static state that all tests share, so init()
 * puts them back before each one.
 */
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/laser/transport/UsbDeviceList.h"

#include "support/PtyPair.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Only the name is filled in, which is enough because ports are excluded by name.
QList<SerialPortInfo> Ports(const QStringList& names)
{
    QList<SerialPortInfo> ports;
    for (const QString& name : names)
    {
        SerialPortInfo port;
        port.portName = name;
        ports.append(port);
    }
    return ports;
}

QStringList Names(const QList<SerialPortInfo>& ports)
{
    QStringList names;
    for (const SerialPortInfo& port : ports)
        names.append(port.portName);
    return names;
}

// True only if every byte was accepted; the file is closed when the object goes out of scope.
bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// One device folder of a sysfs tree.
void AddUsbDevice(const QDir& root, const QString& name, const QByteArray& vendor, const QByteArray& product,
                  const QString& ttyPath = QString())
{
    root.mkpath(name);
    const QDir device(root.filePath(name));
    // An empty id leaves its file out instead of writing an empty one; this is how the interface
    // folder and the incomplete device are made. The line feed is added as in real sysfs files, so
    // the reader has to trim it.
    if (!vendor.isEmpty())
        WriteFile(device.filePath(QStringLiteral("idVendor")), vendor + "\n");
    if (!product.isEmpty())
        WriteFile(device.filePath(QStringLiteral("idProduct")), product + "\n");
    if (!ttyPath.isEmpty())
        device.mkpath(ttyPath);
}
} // namespace

class TestPortDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // The source lives in static state and would outlast the tests, so it is released here.
    void cleanupTestCase() { SerialPortList::SetSource(nullptr); }

    void deviceNodeOfStoredNames_data();
    void deviceNodeOfStoredNames();
    void exclusionsHidePorts_data();
    void exclusionsHidePorts();
    void excludeFileIsImportedOnce();
    void portActionsAskForANewImport();

    void interfacePathIds_data();
    void interfacePathIds();
    void sysfsTreeGivesDevicesAndPorts();
    void missingDeviceSetFails();

private:
    QString ExcludeFile() const { return m_settings.filePath(QStringLiteral("PortExclude.txt")); }
    QTemporaryDir m_settings;
};

void TestPortDiscovery::initTestCase()
{
    QVERIFY(m_settings.isValid());
    // Has to come before the first listing, because that is when the import file is looked for.
    // The temporary folder keeps the user's real settings out of the tests.
    SetSettingsFolder(m_settings.path());
}

void TestPortDiscovery::init()
{
    // A missing file is the normal case, so the result is not checked.
    QFile::remove(ExcludeFile());
    QFile::remove(ExcludeFile() + QStringLiteral(".old"));
    SerialPortList::SetExcludes({});
    SerialPortList::SetShowExcluded(false);
    SerialPortList::SetSource(std::make_shared<FixedPortSource>(Ports({"COM1", "COM3", "COM4"})));
}

void TestPortDiscovery::exclusionsHidePorts_data()
{
    QTest::addColumn<QStringList>("excludes");
    QTest::addColumn<bool>("showExcluded");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("none") << QStringList{} << false << QStringList{"COM1", "COM3", "COM4"};
    QTest::newRow("COM3") << QStringList{"COM3"} << false << QStringList{"COM1", "COM4"};
    QTest::newRow("shown anyway") << QStringList{"COM3"} << true << QStringList{"COM1", "COM3", "COM4"};
    // The comparison is exact, so "com3" hides nothing.
    QTest::newRow("case matters") << QStringList{"com3"} << false << QStringList{"COM1", "COM3", "COM4"};
    // An excluded port that is not present has no effect on the others.
    QTest::newRow("not present") << QStringList{"COM9", "COM1"} << false << QStringList{"COM3", "COM4"};
}

void TestPortDiscovery::exclusionsHidePorts()
{
    QFETCH(QStringList, excludes);
    QFETCH(bool, showExcluded);
    QFETCH(QStringList, listed);
    SerialPortList::SetExcludes(excludes);
    SerialPortList::SetShowExcluded(showExcluded);
    QCOMPARE(Names(SerialPortList::AvailablePorts()), listed);
    // The list comes back as it was set, in the same order and with names that match no port.
    QCOMPARE(SerialPortList::Excludes(), excludes);
}

void TestPortDiscovery::excludeFileIsImportedOnce()
{
    SerialPortList::SetExcludes({"COM3"});
    // Mixes both kinds of line end, adds an empty line and repeats COM3, which is excluded
    // already. Only COM7 is new and goes to the end of the list.
    QVERIFY(WriteFile(ExcludeFile(), "COM7\r\nCOM3\n\n"));
    // A leftover from an earlier import must not stop the rename.
    QVERIFY(WriteFile(ExcludeFile() + ".old", "old"));
    // Earlier tests have listed ports in this process, so this relies on the resets to clear the
    // import mark too.
    QVERIFY(!SerialPortList::Imported());

    // Listing is what triggers the import, so it has to come before the checks on the list and the
    // files.
    QCOMPARE(Names(SerialPortList::AvailablePorts()), (QStringList{"COM1", "COM4"}));
    QCOMPARE(SerialPortList::Excludes(), (QStringList{"COM3", "COM7"}));
    QVERIFY(SerialPortList::Imported());
    QVERIFY(!QFile::exists(ExcludeFile()));
    QFile old(ExcludeFile() + ".old");
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The imported file was renamed with its content unchanged and took the place of the leftover.
    QCOMPARE(old.readAll(), QByteArray("COM7\r\nCOM3\n\n"));

    // Later listings of the same run do not look for the file.
    QVERIFY(WriteFile(ExcludeFile(), "COM1\n"));
    QCOMPARE(Names(SerialPortList::AvailablePorts()), (QStringList{"COM1", "COM4"}));
    QCOMPARE(SerialPortList::Excludes(), (QStringList{"COM3", "COM7"}));
    // The new file was neither read nor renamed.
    QVERIFY(QFile::exists(ExcludeFile()));
}

void TestPortDiscovery::portActionsAskForANewImport()
{
    // Marks the import as done while no file exists. The file written next would be ignored for
    // good if the port action below did not clear that mark.
    SerialPortList::AvailablePorts();
    QVERIFY(SerialPortList::Imported());
    QVERIFY(WriteFile(ExcludeFile(), "COM1\n"));

    // Switched on first so that the check below can see ExcludePort switch it off.
    SerialPortList::SetShowExcluded(true);
    SerialPortList::ExcludePort(QStringLiteral("COM4"));
    QVERIFY(!SerialPortList::ShowExcluded());
    QVERIFY(!SerialPortList::Imported());
    // The file is read again on the next listing.
    QCOMPARE(Names(SerialPortList::AvailablePorts()), QStringList{"COM3"});
    // COM4 was added by the action and COM1 then by the file, which leaves COM3 as the only port
    // listed.
    QCOMPARE(SerialPortList::Excludes(), (QStringList{"COM4", "COM1"}));

    SerialPortList::SetShowExcluded(true);
    SerialPortList::IncludePort(QStringLiteral("COM4"));
    QVERIFY(!SerialPortList::ShowExcluded());
    QVERIFY(!SerialPortList::Imported());
    // The import above renamed the file, so this listing finds nothing new and COM4 stays
    // included.
    QCOMPARE(Names(SerialPortList::AvailablePorts()), (QStringList{"COM3", "COM4"}));
    QCOMPARE(SerialPortList::Excludes(), QStringList{"COM1"});
}

void TestPortDiscovery::interfacePathIds_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    // The ids are the hex digits after the two markers, so "1a86" is read as 0x1A86.
    QTest::newRow("lower case") << QByteArray("\\\\?\\usb#vid_1a86&pid_7523#5&1f3&0&2#{a5dcbf10}") << true
                                << 0x1A86 << 0x7523;
    QTest::newRow("upper-case digits") << QByteArray("#vid_0403&pid_6001#A1B2") << true << 0x0403 << 0x6001;
    // Reading the vendor stops at the x, which gives 0x10C4, and the search for the product marker
    // goes on from the rest.
    QTest::newRow("digits end at any other character") << QByteArray("#vid_10c4xyz&pid_ea60") << true << 0x10C4
                                                       << 0xEA60;
    QTest::newRow("no product marker") << QByteArray("#vid_1a86#7523") << false << 0 << 0;
    QTest::newRow("markers are case-sensitive") << QByteArray("#VID_1A86&PID_7523") << false << 0 << 0;
}

void TestPortDiscovery::interfacePathIds()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, parsed);
    QFETCH(int, vendor);
    QFETCH(int, product);
    quint16 vendorId = 0;
    quint16 productId = 0;
    QCOMPARE(ParseUsbInterfacePath(path, vendorId, productId), parsed);
    // After a failed parse nothing is asserted about the two ids.
    if (parsed)
    {
        QCOMPARE(int(vendorId), vendor);
        QCOMPARE(int(productId), product);
    }
}

void TestPortDiscovery::sysfsTreeGivesDevicesAndPorts()
{
    QTemporaryDir sysfs;
    QVERIFY(sysfs.isValid());
    const QDir root(sysfs.path());
    // The port folder lies directly in the interface folder here, but one level deeper, below
    // "tty", for the device 1-3. Both layouts have to be found.
    AddUsbDevice(root, "1-1", "1a86", "7523", "1-1:1.0/ttyUSB0");
    AddUsbDevice(root, "1-2", "0403", "6001");             // no serial port
    AddUsbDevice(root, "1-3", "2341", "0043", "1-3:1.0/tty/ttyACM0");
    AddUsbDevice(root, "1-3:1.0", "", "");                 // an interface folder
    AddUsbDevice(root, "1-4", "1d6b", "");                 // no product id
    WriteFile(root.filePath("1-2/serial"), "A1B2C3\n");

    // Starts with a stale entry, so the size of 3 below also shows that the list is replaced and
    // not extended.
    QList<UsbDeviceInfo> devices{UsbDeviceInfo{}};
    const SysfsUsbDeviceSource source(sysfs.path());
    QVERIFY(UsbDeviceList::Enumerate(devices, &source));
    // Two of the five folders are skipped because they lack an id file: the interface folder has
    // neither and 1-4 has no product.
    QCOMPARE(devices.size(), qsizetype(3));
    QCOMPARE(devices[0].vendorId, quint16(0x1A86));
    QCOMPARE(devices[0].productId, quint16(0x7523));
    QCOMPARE(devices[0].portName, QByteArray("ttyUSB0"));
    // The path is built in the form that ParseUsbInterfacePath reads, with lower-case markers and
    // digits. This device has no serial file, so its folder name stands in that place; 1-2 below
    // shows its serial number there.
    QVERIFY(devices[0].interfacePath.contains("#vid_1a86&pid_7523#1-1#"));
    // The device after one with a port has none of its own.
    QCOMPARE(devices[1].vendorId, quint16(0x0403));
    QCOMPARE(devices[1].portName, QByteArray());
    QVERIFY(devices[1].interfacePath.contains("#vid_0403&pid_6001#A1B2C3#"));
    QCOMPARE(devices[2].productId, quint16(0x0043));
    QCOMPARE(devices[2].portName, QByteArray("ttyACM0"));

    QList<UsbDeviceInfo> again;
    QVERIFY(UsbDeviceList::Enumerate(again, &source));
    // A second run over the same tree gives equal entries in the same order.
    QVERIFY(again == devices);
    // The port name counts in the comparison, so a device whose port has changed is not equal to
    // its earlier entry.
    again[1].portName = "ttyUSB9";
    QVERIFY(!(again[1] == devices[1]));
}

void TestPortDiscovery::missingDeviceSetFails()
{
    // The stale entry shows that a failed call empties the list too, so old devices cannot be
    // taken for current ones.
    QList<UsbDeviceInfo> devices{UsbDeviceInfo{}};
    const SysfsUsbDeviceSource source(m_settings.filePath(QStringLiteral("no-such-folder")));
    QVERIFY(!UsbDeviceList::Enumerate(devices, &source));
    QVERIFY(devices.isEmpty());
}

// A stored port stands for a terminal device when its node exists: by its
// path, below /dev/ by its bare name, or through a link (kept as named).
void TestPortDiscovery::deviceNodeOfStoredNames_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("found");
    QTest::newRow("terminal by path") << "path" << true;
    QTest::newRow("terminal by bare name") << "bare" << true;
    QTest::newRow("link to a terminal") << "link" << true;
    QTest::newRow("regular file") << "file" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to nothing") << "dangling" << false;
    QTest::newRow("no such port") << "missing" << false;
    QTest::newRow("empty") << "empty" << false;
}

void TestPortDiscovery::deviceNodeOfStoredNames()
{
    QFETCH(QString, how);
    QFETCH(bool, found);
    // The pair and the folder live until the end of the test, so the terminal and the link exist
    // when the name is looked up.
    PtyPair pair;
    QVERIFY(pair.IsReady());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString name;
    QString expected;
    if (how == QLatin1String("path"))
        name = expected = pair.PortDevice();
    else if (how == QLatin1String("bare"))
    {
        // Only the bare name goes in, but the full path has to come out.
        name = pair.PortInfo().portName;
        expected = pair.PortDevice();
    }
    else if (how == QLatin1String("link"))
    {
        // The result is the link's own path, not the terminal it points to.
        name = expected = dir.filePath(QStringLiteral("usb-Bench-if00"));
        QVERIFY(QFile::link(pair.PortDevice(), name));
    }
    else if (how == QLatin1String("file"))
    {
        // Existing is not enough; the path has to lead to a terminal.
        name = dir.filePath(QStringLiteral("plain"));
        QVERIFY(WriteFile(name, "x"));
    }
    else if (how == QLatin1String("folder"))
        name = dir.path();
    else if (how == QLatin1String("dangling"))
    {
        name = dir.filePath(QStringLiteral("gone"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), name));
    }
    else if (how == QLatin1String("missing"))
        name = QStringLiteral("ttyUSB87");
    // In the "empty" row no branch applies and the name stays empty. A name without a device gives
    // an empty string.
    QCOMPARE(SerialDeviceNode(name), found ? expected : QString());
}

QTEST_GUILESS_MAIN(TestPortDiscovery)
#include "tst_portdiscovery.moc"
