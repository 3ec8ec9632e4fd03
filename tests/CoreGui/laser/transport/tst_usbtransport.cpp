/*
 * Exercises the LibUSB and CDM connections against scripted USB buses, with no hardware attached.
 * A test fills a fake backend with devices, hands it to a connection, drives the connection
 * through its public calls and compares what the fakes recorded. For LibUSB, control runs from
 * backend to listing to handle, and all three write into the one UsbRecord inside the backend. For
 * CDM, backend and device share an FtdiRecord that the test owns. Failures are planted as result
 * codes in the record or backend before the call under test. Allowed ids or a serial number are
 * set before opening, as they decide which device is taken.
 */
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

// Makes the id list known to Qt's meta-type system, through which addColumn and QFETCH handle the
// "ids" columns of the FTDI tables.
Q_DECLARE_METATYPE(QList<quint32>)

namespace
{
// The USB bus a test plays: devices with ids, addresses and serial numbers,
// and a record of every call the transport made.
struct FakeUsbDevice
{
    // Devices are filled in by position, as in {0x9588, 0x9899, 5, "S1"}, so reordering these
    // fields or inserting one changes what the existing lists mean. Leaving out the last field
    // keeps the descriptor readable.
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint8 address = 0;
    QByteArray serial;
    bool descriptorReadable = true;
};

struct UsbRecord
{
    // Starts and stops are counted apart so that tests can check the pairing: connections sharing
    // a backend give one of each, and a failed start is followed by no stop.
    int inits = 0;
    int exits = 0;
    QList<int> openedAddresses; // every open, serial-number probes included
    QList<int> bulkOutSizes;
    // Chunk indexes start at 0, so the default of -1 matches none and writes succeed unless a test
    // asks otherwise.
    int failOutChunk = -1;   // 0-based chunk that fails
    QList<QByteArray> input; // answers of bulk IN transfers
    bool kernelDriverActive = false;
    int detaches = 0;
    int claimResult = 0;
    int releases = 0;
    QList<quint8> controlRequests;
};

class FakeUsbHandle : public UsbDeviceHandle
{
public:
    // The record is held by reference, so what the handle did can still be read after the handle
    // is gone. The record must outlive the handle; the device is a copy.
    FakeUsbHandle(UsbRecord& record, const FakeUsbDevice& device) : m_record(record), m_device(device) {}

    int KernelDriverActive(int) override { return m_record.kernelDriverActive ? 1 : 0; }
    int DetachKernelDriver(int) override
    {
        ++m_record.detaches;
        return 0;
    }
    int ClaimInterface(int) override { return m_record.claimResult; }
    int ReleaseInterface(int) override
    {
        ++m_record.releases;
        return 0;
    }
    int StringDescriptor(quint8 index, QByteArray& text) override
    {
        // Index 3 is the number FakeUsbListing puts in serialIndex for a device that has a serial,
        // so the two must change together. Another index yields empty text and length 0, not an
        // error code.
        text = index == 3 ? m_device.serial : QByteArray();
        return int(text.size());
    }
    int BulkTransfer(quint8 endpoint, char* data, int length, int& transferred, unsigned) override
    {
        // Bit 7 of a USB endpoint address marks the device-to-host direction, which lets this one
        // method play both reads and writes.
        if (endpoint & 0x80)
        {
            if (m_record.input.isEmpty())
            {
                transferred = 0;
                return -7; // time-out
            }
            // A read uses up one queued answer whole. If the caller's length is shorter, the copy
            // is cut to it and the rest of that answer is dropped, not kept for the next read.
            const QByteArray next = m_record.input.takeFirst();
            transferred = int(qMin<qsizetype>(length, next.size()));
            std::memcpy(data, next.constData(), size_t(transferred));
            return 0;
        }
        // The number of earlier writes, taken before this one is appended, is the 0-based index of
        // this chunk. A failing chunk is still recorded: with failOutChunk 1 the list holds two
        // sizes although only the first was sent.
        const int chunk = int(m_record.bulkOutSizes.size());
        m_record.bulkOutSizes.append(length);
        if (chunk == m_record.failOutChunk)
        {
            transferred = 0;
            return -1;
        }
        transferred = length;
        return 0;
    }
    int ControlTransfer(quint8, quint8 request, quint16, quint16, char*, quint16 length, unsigned) override
    {
        m_record.controlRequests.append(request);
        // Request 0xFF is the scripted failure. Other requests return their length, as libusb
        // reports the number of bytes moved. Recording comes first, so a refused request shows up
        // in the record too.
        return request == 0xFF ? -9 : length;
    }

private:
    UsbRecord& m_record;
    FakeUsbDevice m_device;
};

class FakeUsbListing : public UsbDeviceListing
{
public:
    FakeUsbListing(UsbRecord& record, const QList<FakeUsbDevice>& bus) : m_record(record), m_bus(bus)
    {
        for (int i = 0; i < bus.size(); ++i)
        {
            UsbDeviceEntry entry;
            // The index is the position on the bus, and Open uses it to find the device again in
            // m_bus, so entries must stay in bus order.
            entry.index = i;
            entry.descriptorRead = bus[i].descriptorReadable;
            entry.vendorId = bus[i].vendorId;
            entry.productId = bus[i].productId;
            entry.address = bus[i].address;
            // In USB descriptors a string index of 0 means there is no such string, so a device
            // with an empty serial offers nothing to probe.
            entry.serialIndex = bus[i].serial.isEmpty() ? 0 : 3;
            devices.append(entry);
        }
    }
    std::unique_ptr<UsbDeviceHandle> Open(int index, int& error) override
    {
        // The index must be one from the entries built above. Opening succeeds for whichever
        // device is asked for; a test plants its open failure one step later, in claimResult.
        m_record.openedAddresses.append(m_bus[index].address);
        error = 0;
        return std::make_unique<FakeUsbHandle>(m_record, m_bus[index]);
    }

private:
    UsbRecord& m_record;
    QList<FakeUsbDevice> m_bus;
};

class FakeUsbBackend : public UsbBulkBackend
{
public:
    int Init() override
    {
        ++record.inits;
        return initResult;
    }
    void Exit() override { ++record.exits; }
    QString ErrorText(int code) const override { return QStringLiteral("usb error %1").arg(code); }
    std::unique_ptr<UsbDeviceListing> ListDevices(int& error) override
    {
        error = listResult;
        // A planted list error gives both the code and a null listing. Otherwise the bus is copied
        // as it stands at this call, so boards a test appends beforehand are seen.
        if (listResult != 0)
            return nullptr;
        return std::make_unique<FakeUsbListing>(record, bus);
    }

    UsbRecord record;
    QList<FakeUsbDevice> bus;
    int initResult = 0;
    int listResult = 0;
};

// Three boards on the bus: two of the allowed kind and one other.
std::shared_ptr<FakeUsbBackend> ThreeBoards()
{
    auto backend = std::make_shared<FakeUsbBackend>();
    // Positions 0 to 2 and addresses 5, 7 and 9 share no number, so a test can tell a match by
    // position from a match by address.
    backend->bus = {{0x9588, 0x9899, 5, "S1"}, {0x9588, 0x9899, 7, "S2"}, {0x1A86, 0x7523, 9, "S3"}};
    return backend;
}

// An allowed id packs the vendor into the high 16 bits and the product into the low 16: 0x9588 and
// 0x9899 give 0x95889899.
constexpr quint32 kBoard = 0x95889899;

// FTDI chips a test plays.
struct FakeFtdiChip
{
    // The chip's id is one packed 32-bit number here, unlike the two separate fields of
    // FakeUsbDevice. Chips are also filled in by position, so field order matters.
    quint32 id = 0;
    QByteArray serial;
    bool detailsReadable = true;
};

struct FtdiRecord
{
    QList<int> opened;
    QByteArray written;
    int writeStatus = 0;
    QByteArray queue;
    int readStatus = 0;
    int readCount = -1; // bytes a read reports; -1 = all asked for
};

class FakeFtdiDevice : public FtdiDevice
{
public:
    explicit FakeFtdiDevice(FtdiRecord& record) : m_record(record) {}
    int Write(const char* data, int length, int& written) override
    {
        // A planted status returns before anything is stored, so the written bytes hold only what
        // the device accepted.
        if (m_record.writeStatus != 0)
        {
            written = 0;
            return m_record.writeStatus;
        }
        m_record.written.append(data, length);
        written = length;
        return 0;
    }
    int QueueStatus(int& bytes) override
    {
        bytes = int(m_record.queue.size());
        return 0;
    }
    int Read(char* data, int length, int& got) override
    {
        // A readCount of 0 or more replaces the length asked for, so it must fit both the queue
        // and the caller's buffer. The bytes leave the queue even when readStatus reports an
        // error, which lets a test play a read that fails after bringing part of the data.
        got = m_record.readCount >= 0 ? m_record.readCount : length;
        std::memcpy(data, m_record.queue.constData(), size_t(got));
        m_record.queue.remove(0, got);
        return m_record.readStatus;
    }

private:
    FtdiRecord& m_record;
};

class FakeFtdiBackend : public FtdiBackend
{
public:
    // The chips are moved in but the record is only referenced. Tests therefore declare the record
    // before the connection that owns this backend, so that it is destroyed after it.
    FakeFtdiBackend(QList<FakeFtdiChip> chips, FtdiRecord& record) : m_chips(std::move(chips)), m_record(record) {}
    int CreateDeviceList(int& count) override
    {
        count = int(m_chips.size());
        return 0;
    }
    int DeviceDetails(int index, FtdiDeviceDetails& details) override
    {
        // An unreadable chip answers with a non-zero status and leaves the details untouched, yet
        // it still counts in CreateDeviceList.
        if (!m_chips[index].detailsReadable)
            return 4;
        details.id = m_chips[index].id;
        details.serialNumber = m_chips[index].serial;
        return 0;
    }
    std::unique_ptr<FtdiDevice> OpenByIndex(int index, int& status) override
    {
        m_record.opened.append(index);
        status = 0;
        return std::make_unique<FakeFtdiDevice>(m_record);
    }

private:
    QList<FakeFtdiChip> m_chips;
    FtdiRecord& m_record;
};
} // namespace

class TestUsbTransport : public QObject
{
    Q_OBJECT

private slots:
    void libusbInitialisesOnceForAllConnections();
    void libusbInitFailureDisablesIt();
    void libusbChoosesDevice_data();
    void libusbChoosesDevice();
    void libusbListsAllowedDevices();
    void libusbWritesInChunks_data();
    void libusbWritesInChunks();
    void libusbReadsAndControls();
    void libusbClaimFailureCloses();

    void ftdiPortFilter_data();
    void ftdiPortFilter();
    void ftdiChoosesDevice_data();
    void ftdiChoosesDevice();
    void ftdiWriteAndRead();
    void ftdiListsSerialNumbers();
};

void TestUsbTransport::libusbInitialisesOnceForAllConnections()
{
    auto backend = ThreeBoards();
    auto first = std::make_unique<Connection_LibUSB>(backend);
    auto second = std::make_unique<Connection_LibUSB>(backend);
    // The second connection finds the library running and does not start it again. Stopping waits
    // for the last user: no Exit after the first reset, one after the second.
    QCOMPARE(backend->record.inits, 1);
    first.reset();
    QCOMPARE(backend->record.exits, 0);
    second.reset();
    QCOMPARE(backend->record.exits, 1);
    QVERIFY(!backend->initialised);
    // A new first connection starts the library again.
    Connection_LibUSB third(backend);
    QCOMPARE(backend->record.inits, 2);
}

void TestUsbTransport::libusbInitFailureDisablesIt()
{
    auto backend = ThreeBoards();
    backend->initResult = -99;
    // The capture has to exist before the connection, because the constructor itself starts the
    // library and logs the failure.
    MessageCapture capture(false);
    {
        Connection_LibUSB usb(backend);
        usb.allowedIds = {kBoard};
        QVERIFY(capture.Texts().contains(QStringLiteral("LibUSB_Init failed: -99  usb error -99")));
        QVERIFY(!usb.OpenAndWait(1000));
        QStringList ports;
        QVERIFY(!usb.ListDevices(ports));
        QVERIFY(backend->record.openedAddresses.isEmpty());
    }
    // Checked outside the inner block so that the destructor has already run: a library that
    // failed to start must not be stopped.
    QCOMPARE(backend->record.exits, 0);
}

void TestUsbTransport::libusbChoosesDevice_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("address"); // -1: none opens
    QTest::newRow("empty takes the first allowed") << "" << 5;
    // The bus has only positions 0 to 2, so position 3 matches nothing and the board must be found
    // by its address, 7.
    QTest::newRow("bus address wins over index") << "<3|7>" << 7;
    QTest::newRow("serial number") << "S2" << 7;
    QTest::newRow("unknown serial") << "S9" << -1;
    // Both numbers fit the third board exactly, and it still must not open because its id is not
    // in allowedIds.
    QTest::newRow("address of a device not allowed") << "<2|9>" << -1;
    QTest::newRow("serial of a device not allowed") << "S3" << -1;
}

void TestUsbTransport::libusbChoosesDevice()
{
    QFETCH(QString, spec);
    QFETCH(int, address);
    auto backend = ThreeBoards();
    Connection_LibUSB usb(backend);
    usb.allowedIds = {kBoard};
    usb.portSpec = spec;
    QCOMPARE(usb.OpenAndWait(1000), address >= 0);
    if (address < 0)
    {
        QCOMPARE(usb.VendorId(), quint16(0));
        return;
    }
    QCOMPARE(usb.VendorId(), quint16(0x9588));
    QCOMPARE(usb.ProductId(), quint16(0x9899));
    // The last device opened is the one kept; any before it were probes
    // for their serial numbers.
    QCOMPARE(backend->record.openedAddresses.last(), address);
    usb.Close();
    QVERIFY(!usb.IsOpen());
    QCOMPARE(usb.VendorId(), quint16(0));
    // Closing gives the interface back exactly once; a second release would show in this count.
    QCOMPARE(backend->record.releases, 1);
}

void TestUsbTransport::libusbListsAllowedDevices()
{
    auto backend = ThreeBoards();
    // This board has an allowed id, so only the unreadable descriptor keeps it out of both the
    // port list and the log.
    backend->bus.append({0x9588, 0x9899, 11, "S4", false}); // descriptor unreadable
    Connection_LibUSB usb(backend);
    usb.allowedIds = {kBoard, 0x12345678};
    MessageCapture capture(false);
    QStringList ports{QStringLiteral("kept")};
    QVERIFY(usb.ListDevices(ports));
    // Ports are appended to what the caller's list already holds, in the form <position|address>.
    // The third board is logged below but not listed, and the allowed id that no device has
    // changes nothing.
    QCOMPARE(ports, (QStringList{"kept", "<0|5>", "<1|7>"}));
    QCOMPARE(capture.Texts(), (QStringList{"Port: 0x9588 0x9899", "Port: 0x9588 0x9899", "Port: 0x1a86 0x7523"}));

    backend->listResult = -3;
    QVERIFY(!usb.ListDevices(ports));
}

void TestUsbTransport::libusbWritesInChunks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("failChunk");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QList<int>>("chunks");
    // 10000 bytes split into two full chunks of 4096 and a rest of 1808.
    QTest::newRow("three chunks") << 10000 << -1 << 10000 << QList<int>{4096, 4096, 1808};
    // Writing stops at the first failing chunk and returns the bytes sent before it: 4096 here,
    // with the last 1808 bytes not attempted.
    QTest::newRow("second fails") << 10000 << 1 << 4096 << QList<int>{4096, 4096};
    QTest::newRow("first fails") << 100 << 0 << 0 << QList<int>{100};
    QTest::newRow("exactly one chunk") << 4096 << -1 << 4096 << QList<int>{4096};
}

void TestUsbTransport::libusbWritesInChunks()
{
    QFETCH(int, length);
    QFETCH(int, failChunk);
    QFETCH(int, sent);
    QFETCH(QList<int>, chunks);
    auto backend = ThreeBoards();
    backend->record.failOutChunk = failChunk;
    Connection_LibUSB usb(backend);
    const QByteArray data(length, 'j');
    // The chunk list compared at the end covers the whole test, so a transfer made by this call on
    // a closed link would show up there.
    QCOMPARE(usb.Write(data.constData(), length), 0); // not open
    usb.allowedIds = {kBoard};
    QVERIFY(usb.OpenAndWait(0));
    QCOMPARE(usb.Write(data.constData(), length), sent);
    QCOMPARE(backend->record.bulkOutSizes, chunks);
}

void TestUsbTransport::libusbReadsAndControls()
{
    auto backend = ThreeBoards();
    Connection_LibUSB usb(backend);
    char setup[4] = {};
    QVERIFY(!usb.ControlTransfer(0x40, 1, 0, 0, setup, 4));
    usb.allowedIds = {kBoard};
    QVERIFY(usb.OpenAndWait(0));

    MessageCapture capture(true);
    // Read appends to the caller's buffer, and the log line shows the whole buffer: the AA already
    // there, then 01 02.
    backend->record.input = {QByteArray("\x01\x02", 2)};
    QByteArray data("\xAA", 1);
    QVERIFY(usb.Read(data));
    QCOMPARE(data, QByteArray("\xAA\x01\x02", 3));
    QVERIFY(capture.DebugTexts().contains(QStringLiteral("I: \"aa0102\"")));
    // The single queued answer is used up, so this read meets the scripted time-out of -7.
    QVERIFY(!usb.Read(data));
    QVERIFY(capture.Texts().contains(QStringLiteral("usb error -7")));
    QByteArray line;
    QVERIFY(!usb.ReadLine(line));

    QVERIFY(usb.ControlTransfer(0x40, 1, 0, 0, setup, 4));
    QVERIFY(!usb.ControlTransfer(0x40, 0xFF, 0, 0, setup, 4));
    // The request tried before opening is absent: it was refused without reaching the device. The
    // refused 0xFF is present because it did reach it.
    QCOMPARE(backend->record.controlRequests, (QList<quint8>{1, 0xFF}));
}

void TestUsbTransport::libusbClaimFailureCloses()
{
    auto backend = ThreeBoards();
    backend->record.kernelDriverActive = true;
    backend->record.claimResult = -6;
    MessageCapture capture(false);
    Connection_LibUSB usb(backend);
    usb.allowedIds = {kBoard};
    QVERIFY(!usb.OpenAndWait(0));
    // The kernel driver is detached even though the claim then fails with -6. After the failure no
    // device may be kept, which the zero vendor id shows.
    QCOMPARE(backend->record.detaches, 1);
    QVERIFY(capture.Texts().contains(QStringLiteral("Claim interface returned failure: usb error -6")));
    QCOMPARE(usb.VendorId(), quint16(0));
}

void TestUsbTransport::ftdiPortFilter_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QList<quint32>>("ids");
    QTest::newRow("serial number") << "A1B2C3" << "A1B2C3" << QList<quint32>{};
    // The first number goes into the low half of the id and the second into the high half: 24577
    // is 0x6001 and 1027 is 0x0403, giving 0x04036001. The stored serial number stays as it was.
    QTest::newRow("decimal pair") << "24577:1027" << "OLD" << QList<quint32>{0x04036001};
    QTest::newRow("hex refused") << "0x6001:0x0403" << "OLD" << QList<quint32>{};
    // Bad entries are dropped one by one and do not spoil the rest: "x" is no number, "4:5:6" has
    // three parts and 65536 does not fit 16 bits. Only 1:2 and 7:8 remain.
    QTest::newRow("mixed") << "1:2,x:3,4:5:6,65536:1,7:8" << "OLD" << QList<quint32>{0x00020001, 0x00080007};
}

void TestUsbTransport::ftdiPortFilter()
{
    QFETCH(QString, spec);
    QFETCH(QString, serial);
    QFETCH(QList<quint32>, ids);
    FtdiRecord record;
    Connection_CDM cdm(std::make_unique<FakeFtdiBackend>(QList<FakeFtdiChip>{{0x04036001, "A"}}, record));
    cdm.serialNumber = QStringLiteral("OLD");
    cdm.allowedIds = {0x11112222};
    QVERIFY(cdm.OpenAndWait(0) == false); // nothing allowed yet
    cdm.allowedIds = {0x04036001};
    QVERIFY(cdm.OpenAndWait(0));
    // Set while the link is open, the filter must close it. The earlier id must not survive
    // either, even when the text yields no ids at all.
    cdm.SetPortFilter(spec);
    QVERIFY(!cdm.IsOpen());
    QCOMPARE(cdm.serialNumber, serial);
    QCOMPARE(cdm.allowedIds, ids);
}

void TestUsbTransport::ftdiChoosesDevice_data()
{
    QTest::addColumn<QList<quint32>>("ids");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("chosen");
    QTest::newRow("id beats a different serial") << QList<quint32>{0x04036015} << "B" << 1;
    QTest::newRow("serial alone") << QList<quint32>{} << "B" << 1;
    QTest::newRow("first by id") << QList<quint32>{0x04036001} << "" << 0;
    // The id belongs to the third chip, whose details cannot be read, so it can't be matched and
    // nothing opens.
    QTest::newRow("unreadable chip skipped") << QList<quint32>{0x04036010} << "" << -1;
    QTest::newRow("nothing matches") << QList<quint32>{0x12345678} << "Z" << -1;
}

void TestUsbTransport::ftdiChoosesDevice()
{
    QFETCH(QList<quint32>, ids);
    QFETCH(QString, serial);
    QFETCH(int, chosen);
    FtdiRecord record;
    const QList<FakeFtdiChip> chips{{0x04036001, "A"}, {0x04036015, "B"}, {0x04036010, "C", false}};
    Connection_CDM cdm(std::make_unique<FakeFtdiBackend>(chips, record));
    cdm.allowedIds = ids;
    cdm.serialNumber = serial;
    MessageCapture capture(false);
    QCOMPARE(cdm.IsDevicePresent(), chosen >= 0);
    QVERIFY(capture.Texts().contains(QStringLiteral("Number of devices is 3")));
    QCOMPARE(cdm.OpenAndWait(0), chosen >= 0);
    // The exact list shows that the presence check opened nothing and that choosing a chip took a
    // single open, without probing the others.
    QCOMPARE(record.opened, chosen >= 0 ? QList<int>{chosen} : QList<int>{});
}

void TestUsbTransport::ftdiWriteAndRead()
{
    FtdiRecord record;
    Connection_CDM cdm(std::make_unique<FakeFtdiBackend>(QList<FakeFtdiChip>{{0x04036001, "A"}}, record));
    QCOMPARE(cdm.Write("x", 1), 0);
    cdm.allowedIds = {0x04036001};
    QVERIFY(cdm.OpenAndWait(0));
    QCOMPARE(cdm.Write("\xD7\x01", 2), 2);
    QCOMPARE(record.written, QByteArray("\xD7\x01", 2));

    MessageCapture capture(false);
    record.writeStatus = 4;
    QCOMPARE(cdm.Write("y", 1), 0);
    QVERIFY(capture.Texts().contains(QStringLiteral("FTErr write: 4")));

    QByteArray data("<");
    QVERIFY(!cdm.Read(data)); // nothing queued
    record.queue = "abc";
    QVERIFY(cdm.Read(data));
    QCOMPARE(data, QByteArray("<abc"));
    // A failed read that brought nothing is no success.
    record.queue = "def";
    // The status stays at 4 for both reads that follow; only the byte count decides the result.
    // With 0 bytes the read fails and "def" stays queued. With 2 bytes "de" is appended and the
    // read succeeds.
    record.readStatus = 4;
    record.readCount = 0;
    QVERIFY(!cdm.Read(data));
    QCOMPARE(data, QByteArray("<abc"));
    QVERIFY(capture.Texts().contains(QStringLiteral("FTErr read: 4")));
    // One that brought some bytes hands them over.
    record.readCount = 2;
    QVERIFY(cdm.Read(data));
    QCOMPARE(data, QByteArray("<abcde"));
    QByteArray line;
    QVERIFY(!cdm.ReadLine(line));
}

void TestUsbTransport::ftdiListsSerialNumbers()
{
    FtdiRecord record;
    const QList<FakeFtdiChip> chips{{0x04036001, "A"}, {0x04036015, "B", false}, {0x04036010, "C"}};
    Connection_CDM cdm(std::make_unique<FakeFtdiBackend>(chips, record));
    MessageCapture capture(false);
    // The second chip's details fail, so its serial is left out, while the logged count of 3 still
    // includes it.
    QCOMPARE(cdm.ListSerialNumbers(), (QStringList{"A", "C"}));
    QVERIFY(capture.Texts().contains(QStringLiteral("Number of devices is 3")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUsbTransport)
#include "tst_usbtransport.moc"
