/*
 * Lets a test run the device search against a bus it fills by hand, with divided timing. A
 * DiscoveryScope holds the FakeUsbBus and puts it, with a serial number callback, into the shared
 * sources. A caller can then go from ListDevices to Open on the listing and on to a string read on
 * the handle, which is as far as the fake answers go. LentLink works apart from the scope,
 * wherever a Connection is deleted after use.
 */
#pragma once

// Stand-ins for the device search's sources: a USB bus of the test's own
// (ids, bus addresses, product strings), a link that lends a fake
// controller's link to a probe that deletes what it is given, and a guard
// that puts the search's sources and timing back.

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/UsbBulkBackend.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class FakeUsbBus : public UsbBulkBackend
{
public:
    struct Device
    {
        quint16 vendor = 0;
        quint16 product = 0;
        quint8 address = 0;
        QByteArray productName;
        bool opens = true;
    };

    int Init() override
    {
        // Counted before the result is returned, so an Init made to fail through initResult is
        // counted too.
        ++inits;
        return initResult;
    }
    void Exit() override { ++exits; }
    QString ErrorText(int code) const override { return QString::number(code); }
    std::unique_ptr<UsbDeviceListing> ListDevices(int& error) override
    {
        error = 0;
        // The listing gets its own copy of devices, so edits a test makes afterwards show only in
        // the next listing. Entries keep the order of that copy, so an entry's index is the one
        // Open expects.
        auto listing = std::make_unique<Listing>(devices);
        for (int i = 0; i < devices.size(); ++i)
        {
            UsbDeviceEntry entry;
            entry.index = i;
            entry.descriptorRead = true;
            entry.vendorId = devices[i].vendor;
            entry.productId = devices[i].product;
            entry.address = devices[i].address;
            // Index 0 means no string in a USB descriptor. A named device gets 2, the one index
            // StringDescriptor answers, so the two places must change together.
            entry.productIndex = devices[i].productName.isEmpty() ? 0 : 2;
            listing->devices.append(entry);
        }
        return listing;
    }

    QList<Device> devices;
    int initResult = 0;
    int inits = 0;
    int exits = 0;

private:
    class Handle : public UsbDeviceHandle
    {
    public:
        explicit Handle(QByteArray name) : m_name(std::move(name)) {}
        int KernelDriverActive(int) override { return 0; }
        int DetachKernelDriver(int) override { return 0; }
        int ClaimInterface(int) override { return 0; }
        int ReleaseInterface(int) override { return 0; }
        int StringDescriptor(quint8 index, QByteArray& text) override
        {
            if (index != 2)
                return -1;
            text = m_name;
            return int(m_name.size());
        }
        int BulkTransfer(quint8, char*, int, int& transferred, unsigned) override
        {
            // No bytes move: a device can be opened and named, but bulk and control transfers on
            // it fail.
            transferred = 0;
            return -1;
        }
        int ControlTransfer(quint8, quint8, quint16, quint16, char*, quint16, unsigned) override { return -1; }

    private:
        QByteArray m_name;
    };
    class Listing : public UsbDeviceListing
    {
    public:
        explicit Listing(QList<Device> bus) : m_bus(std::move(bus)) {}
        std::unique_ptr<UsbDeviceHandle> Open(int index, int& error) override
        {
            if (index < 0 || index >= m_bus.size() || !m_bus[index].opens)
            {
                error = -4;
                return nullptr;
            }
            error = 0;
            return std::make_unique<Handle>(m_bus[index].productName);
        }

    private:
        QList<Device> m_bus;
    };
};

// Forwards every call to a link the test owns, so that the probe can delete
// its transport while the fake controller lives on.
class LentLink : public Connection
{
public:
    explicit LentLink(Connection* target) : m_target(target) {}
    int GetType() const override { return m_target->GetType(); }
    bool IsOpen() override { return m_target->IsOpen(); }
    bool OpenAndWait(int timeoutMs) override { return m_target->OpenAndWait(timeoutMs); }
    void Open() override { m_target->Open(); }
    void Close() override { m_target->Close(); }
    // The one call that stays here: it is counted and m_target does not see it.
    void Reconnect() override { ++reconnects; }
    int Write(const char* data, int length) override { return m_target->Write(data, length); }
    bool Read(QByteArray& data) override { return m_target->Read(data); }
    bool ReadLine(QByteArray& line) override { return m_target->ReadLine(line); }
    bool IsDevicePresent() override { return m_target->IsDevicePresent(); }

    // Static, so the count can still be read once the link is deleted. It adds up over all
    // LentLink objects and nothing here resets it, so a test needs to note or clear the value
    // first.
    static inline int reconnects = 0;

private:
    // Not owned: the target must outlive every LentLink made for it.
    Connection* m_target;
};

// The search's sources and timing for one test.
struct DiscoveryScope
{
    explicit DiscoveryScope(int divisor = 10) : savedTiming(DiscoveryTiming::Current())
    {
        DiscoveryTiming::Current() = savedTiming.DividedBy(divisor);
        DiscoverySources& sources = DiscoverySources::Current();
        // A fresh object clears whatever was set before; the bus and the serial list are then
        // replaced on top of it.
        sources = DiscoverySources();
        // Nothing of this computer's buses unless the test says so.
        sources.usb = bus;
        // Reads ftdiSerials at each call, so a test may fill the list after building the scope.
        // The callback points at this very object, and a copied scope would still leave it reading
        // the first one.
        sources.ftdiSerialNumbers = [this] { return ftdiSerials; };
    }
    ~DiscoveryScope()
    {
        DiscoveryTiming::Current() = savedTiming;
        // Replaces the callback that points into this scope before the scope's members are
        // destroyed.
        DiscoverySources::Current() = DiscoverySources();
    }
    DiscoveryScope(const DiscoveryScope&) = delete;
    DiscoveryScope& operator=(const DiscoveryScope&) = delete;

    DiscoveryTiming savedTiming;
    std::shared_ptr<FakeUsbBus> bus = std::make_shared<FakeUsbBus>();
    QStringList ftdiSerials;
};
