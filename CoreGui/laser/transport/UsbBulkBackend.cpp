#include "CoreGui/laser/transport/UsbBulkBackend.h"

#include <libusb.h>

namespace
{
class LibUsbHandle : public UsbDeviceHandle
{
public:
    explicit LibUsbHandle(libusb_device_handle* handle) : m_handle(handle) {}
    ~LibUsbHandle() override { libusb_close(m_handle); }

    int KernelDriverActive(int interfaceNumber) override
    {
        return libusb_kernel_driver_active(m_handle, interfaceNumber);
    }
    int DetachKernelDriver(int interfaceNumber) override
    {
        return libusb_detach_kernel_driver(m_handle, interfaceNumber);
    }
    int ClaimInterface(int interfaceNumber) override { return libusb_claim_interface(m_handle, interfaceNumber); }
    int ReleaseInterface(int interfaceNumber) override
    {
        return libusb_release_interface(m_handle, interfaceNumber);
    }
    int StringDescriptor(quint8 index, QByteArray& text) override
    {
        unsigned char buffer[256];
        const int n = libusb_get_string_descriptor_ascii(m_handle, index, buffer, sizeof buffer);
        text = n > 0 ? QByteArray(reinterpret_cast<const char*>(buffer), n) : QByteArray();
        return n;
    }
    int BulkTransfer(quint8 endpoint, char* data, int length, int& transferred, unsigned timeoutMs) override
    {
        return libusb_bulk_transfer(m_handle, endpoint, reinterpret_cast<unsigned char*>(data), length,
                                    &transferred, timeoutMs);
    }
    int ControlTransfer(quint8 requestType, quint8 request, quint16 value, quint16 index, char* data,
                        quint16 length, unsigned timeoutMs) override
    {
        return libusb_control_transfer(m_handle, requestType, request, value, index,
                                       reinterpret_cast<unsigned char*>(data), length, timeoutMs);
    }

private:
    libusb_device_handle* m_handle;
};

class LibUsbListing : public UsbDeviceListing
{
public:
    LibUsbListing(libusb_device** list, ssize_t count) : m_list(list)
    {
        for (ssize_t i = 0; i < count; ++i)
        {
            UsbDeviceEntry entry;
            entry.index = int(i);
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) == 0)
            {
                entry.descriptorRead = true;
                entry.vendorId = descriptor.idVendor;
                entry.productId = descriptor.idProduct;
                entry.serialIndex = descriptor.iSerialNumber;
                entry.productIndex = descriptor.iProduct;
            }
            entry.address = libusb_get_device_address(list[i]);
            devices.append(entry);
        }
    }
    ~LibUsbListing() override { libusb_free_device_list(m_list, 1); }

    std::unique_ptr<UsbDeviceHandle> Open(int index, int& error) override
    {
        libusb_device_handle* handle = nullptr;
        error = index >= 0 && index < devices.size() ? libusb_open(m_list[index], &handle) : LIBUSB_ERROR_NOT_FOUND;
        if (error != 0)
            return nullptr;
        return std::make_unique<LibUsbHandle>(handle);
    }

private:
    libusb_device** m_list;
};

class LibUsbBackend : public UsbBulkBackend
{
public:
    int Init() override { return libusb_init(&m_context); }
    void Exit() override
    {
        libusb_exit(m_context);
        m_context = nullptr;
    }
    QString ErrorText(int code) const override { return QString::fromUtf8(libusb_strerror(code)); }
    std::unique_ptr<UsbDeviceListing> ListDevices(int& error) override
    {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        if (count < 0)
        {
            error = int(count);
            return nullptr;
        }
        error = 0;
        return std::make_unique<LibUsbListing>(list, count);
    }

private:
    libusb_context* m_context = nullptr;
};
} // namespace

std::shared_ptr<UsbBulkBackend> UsbBulkBackend::System()
{
    static const std::shared_ptr<UsbBulkBackend> backend = std::make_shared<LibUsbBackend>();
    return backend;
}
