#include "CoreGui/laser/transport/FtdiBackend.h"

#include <QList>

#include <ftdi.h>
#include <libusb.h>

#include <cstring>

namespace
{
class LibFtdiDevice : public FtdiDevice
{
public:
    explicit LibFtdiDevice(ftdi_context* context) : m_context(context) {}
    ~LibFtdiDevice() override
    {
        ftdi_usb_close(m_context);
        ftdi_free(m_context);
    }

    int Write(const char* data, int length, int& written) override
    {
        const int r = ftdi_write_data(m_context, reinterpret_cast<const unsigned char*>(data), length);
        written = r > 0 ? r : 0;
        return r < 0 ? r : 0;
    }
    // The chip has no queue query of its own: what a short read brings in
    // is held until Read takes it.
    int QueueStatus(int& bytes) override
    {
        unsigned char buffer[4096];
        const int r = ftdi_read_data(m_context, buffer, int(sizeof buffer));
        if (r < 0)
        {
            bytes = int(m_pending.size());
            return r;
        }
        m_pending.append(reinterpret_cast<const char*>(buffer), r);
        bytes = int(m_pending.size());
        return 0;
    }
    int Read(char* data, int length, int& got) override
    {
        got = int(qMin<qsizetype>(length, m_pending.size()));
        std::memcpy(data, m_pending.constData(), size_t(got));
        m_pending.remove(0, got);
        return 0;
    }

private:
    ftdi_context* m_context;
    QByteArray m_pending;
};

class LibFtdiBackend : public FtdiBackend
{
public:
    LibFtdiBackend() : m_context(ftdi_new()) {}
    ~LibFtdiBackend() override
    {
        FreeDevices();
        if (m_context)
            ftdi_free(m_context);
    }

    int CreateDeviceList(int& count) override
    {
        FreeDevices();
        count = 0;
        if (!m_context)
            return -1;
        ftdi_device_list* list = nullptr;
        const int found = ftdi_usb_find_all(m_context, &list, 0, 0);
        if (found < 0)
            return found;
        for (ftdi_device_list* node = list; node; node = node->next)
            m_devices.append(libusb_ref_device(node->dev));
        ftdi_list_free(&list);
        count = int(m_devices.size());
        return 0;
    }

    int DeviceDetails(int index, FtdiDeviceDetails& details) override
    {
        if (index < 0 || index >= m_devices.size())
            return -1;
        libusb_device* device = m_devices[index];
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != 0)
            return -2;
        char manufacturer[128] = {};
        char description[65] = {};
        char serial[17] = {};
        const int r = ftdi_usb_get_strings(m_context, device, manufacturer, int(sizeof manufacturer), description,
                                           int(sizeof description), serial, int(sizeof serial));
        if (r < 0)
            return r;
        details = FtdiDeviceDetails();
        details.id = (quint32(descriptor.idVendor) << 16) | descriptor.idProduct;
        details.locationId = (quint32(libusb_get_bus_number(device)) << 8) | libusb_get_device_address(device);
        details.serialNumber = QByteArray(serial);
        details.description = QByteArray(description);
        return 0;
    }

    std::unique_ptr<FtdiDevice> OpenByIndex(int index, int& status) override
    {
        if (index < 0 || index >= m_devices.size())
        {
            status = -1;
            return nullptr;
        }
        ftdi_context* context = ftdi_new();
        if (!context)
        {
            status = -1;
            return nullptr;
        }
        status = ftdi_usb_open_dev(context, m_devices[index]);
        if (status < 0)
        {
            ftdi_free(context);
            return nullptr;
        }
        // Reads must not hold the caller for the library's default 5 s.
        context->usb_read_timeout = 100;
        status = 0;
        return std::make_unique<LibFtdiDevice>(context);
    }

private:
    void FreeDevices()
    {
        for (libusb_device* device : std::as_const(m_devices))
            libusb_unref_device(device);
        m_devices.clear();
    }

    ftdi_context* m_context;
    QList<libusb_device*> m_devices;
};
} // namespace

std::unique_ptr<FtdiBackend> FtdiBackend::System()
{
    return std::make_unique<LibFtdiBackend>();
}
