// The media capture platform over the Windows Runtime (C++/WinRT). Built
// only for Windows. Every platform error leaves as MediaCaptureError;
// asynchronous operations are waited for in place, so the calling thread
// must be in a multi-threaded apartment (InitApartment).

#include "camera/capture/MediaCapturePlatform.h"

#include <winrt/Windows.Devices.Enumeration.h>
#include <winrt/Windows.Foundation.Collections.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Graphics.Imaging.h>
#include <winrt/Windows.Media.Capture.Frames.h>
#include <winrt/Windows.Media.Capture.h>
#include <winrt/Windows.Media.Devices.h>
#include <winrt/Windows.Media.MediaProperties.h>

#include <MemoryBuffer.h>
#include <combaseapi.h>

#include <mutex>

namespace
{
namespace wf = winrt::Windows::Foundation;
namespace wde = winrt::Windows::Devices::Enumeration;
namespace wgi = winrt::Windows::Graphics::Imaging;
namespace wmc = winrt::Windows::Media::Capture;
namespace wmf = winrt::Windows::Media::Capture::Frames;
namespace wmd = winrt::Windows::Media::Devices;

QString ToQ(const winrt::hstring& text)
{
    return QString::fromWCharArray(text.c_str(), qsizetype(text.size()));
}

winrt::hstring ToH(const QString& text)
{
    return winrt::hstring(reinterpret_cast<const wchar_t*>(text.utf16()), uint32_t(text.size()));
}

// Runs a platform call and turns its error into the layer's one kind.
template <typename Fn> auto Platform(Fn&& fn) -> decltype(fn())
{
    try
    {
        return fn();
    }
    catch (const winrt::hresult_error& e)
    {
        throw MediaCaptureError(ToQ(e.message()).toStdString());
    }
}

MediaFrameFormat Convert(const wmf::MediaFrameFormat& format)
{
    MediaFrameFormat out;
    out.majorType = ToQ(format.MajorType());
    out.subtype = ToQ(format.Subtype());
    const auto rate = format.FrameRate();
    if (rate)
    {
        out.numerator = rate.Numerator();
        out.denominator = rate.Denominator();
    }
    const auto video = format.VideoFormat();
    if (video)
    {
        out.width = video.Width();
        out.height = video.Height();
    }
    return out;
}

struct WinRTGroup : MediaSourceGroup
{
    wmf::MediaFrameSourceGroup group{nullptr};
};

// The locked bitmap of one frame and the reference its bytes are read
// through; closing unlocks it.
class WinRTFrameLock : public MediaFrameLock
{
public:
    WinRTFrameLock(wgi::SoftwareBitmap bitmap, wgi::BitmapBuffer buffer, wf::IMemoryBufferReference reference)
        : m_bitmap(std::move(bitmap)), m_buffer(std::move(buffer)), m_reference(std::move(reference))
    {
    }
    ~WinRTFrameLock() override
    {
        try
        {
            Close();
        }
        catch (...)
        {
        }
    }
    void Close() override
    {
        if (m_reference)
        {
            m_reference.Close();
            m_reference = nullptr;
        }
        if (m_buffer)
        {
            m_buffer.Close();
            m_buffer = nullptr;
        }
        m_bitmap = nullptr;
    }

private:
    wgi::SoftwareBitmap m_bitmap{nullptr};
    wgi::BitmapBuffer m_buffer{nullptr};
    wf::IMemoryBufferReference m_reference{nullptr};
};

// What the arrival handler shares with Close: after Close has returned no
// handler runs.
struct ArrivalState
{
    std::mutex lock;
    std::function<void()> handler;
    bool closed = false;
};

class WinRTReader : public MediaFrameReader
{
public:
    explicit WinRTReader(wmf::MediaFrameReader reader)
        : m_reader(std::move(reader)), m_state(std::make_shared<ArrivalState>())
    {
    }
    ~WinRTReader() override
    {
        try
        {
            Close();
        }
        catch (...)
        {
        }
    }

    void SetRealtime() override
    {
        Platform([&] { m_reader.AcquisitionMode(wmf::MediaFrameReaderAcquisitionMode::Realtime); });
    }
    void SetFrameArrived(std::function<void()> handler) override
    {
        {
            std::lock_guard<std::mutex> guard(m_state->lock);
            m_state->handler = std::move(handler);
        }
        const std::shared_ptr<ArrivalState> state = m_state;
        m_token = Platform(
            [&]
            {
                return m_reader.FrameArrived(
                    [state](const wmf::MediaFrameReader&, const wmf::MediaFrameArrivedEventArgs&)
                    {
                        // Nothing thrown here may reach the platform.
                        try
                        {
                            std::lock_guard<std::mutex> guard(state->lock);
                            if (!state->closed && state->handler)
                                state->handler();
                        }
                        catch (...)
                        {
                        }
                    });
            });
    }
    bool TryAcquireLatestFrame(MediaArrivedFrame& frame) override
    {
        return Platform(
            [&]
            {
                const wmf::MediaFrameReference reference = m_reader.TryAcquireLatestFrame();
                if (!reference)
                    return false;
                frame.format = Convert(reference.Format());
                const wmf::VideoMediaFrame video = reference.VideoMediaFrame();
                const wgi::SoftwareBitmap bitmap = video ? video.SoftwareBitmap() : nullptr;
                if (!bitmap)
                {
                    frame.hasBitmap = false;
                    return true;
                }
                wgi::BitmapBuffer buffer = bitmap.LockBuffer(wgi::BitmapBufferAccessMode::Read);
                wf::IMemoryBufferReference memory = buffer.CreateReference();
                auto access = memory.as<::Windows::Foundation::IMemoryBufferByteAccess>();
                BYTE* bytes = nullptr;
                UINT32 capacity = 0;
                winrt::check_hresult(access->GetBuffer(&bytes, &capacity));
                const int count = buffer.GetPlaneCount();
                frame.planes.clear();
                for (int i = 0; i < count; ++i)
                {
                    const wgi::BitmapPlaneDescription d = buffer.GetPlaneDescription(i);
                    frame.planes.push_back({d.StartIndex, d.Width, d.Height, d.Stride});
                }
                frame.hasBitmap = true;
                frame.bytes = bytes;
                frame.capacity = capacity;
                frame.lock = std::make_unique<WinRTFrameLock>(bitmap, std::move(buffer), std::move(memory));
                return true;
            });
    }
    void Start() override
    {
        Platform([&] { m_reader.StartAsync().get(); });
    }
    void Stop() override
    {
        Platform([&] { m_reader.StopAsync().get(); });
    }
    void Close() override
    {
        {
            std::lock_guard<std::mutex> guard(m_state->lock);
            if (m_state->closed)
                return;
            m_state->closed = true;
            m_state->handler = nullptr;
        }
        Platform(
            [&]
            {
                if (m_token)
                    m_reader.FrameArrived(m_token);
                m_reader.Close();
            });
    }

private:
    wmf::MediaFrameReader m_reader;
    std::shared_ptr<ArrivalState> m_state;
    winrt::event_token m_token{};
};

class WinRTControl : public MediaControl
{
public:
    explicit WinRTControl(wmd::MediaDeviceControl control) : m_control(std::move(control)) {}
    Capabilities GetCapabilities() override
    {
        return Platform(
            [&]
            {
                const wmd::MediaDeviceControlCapabilities caps = m_control.Capabilities();
                Capabilities out;
                out.supported = caps.Supported();
                out.autoModeSupported = caps.AutoModeSupported();
                out.min = caps.Min();
                out.max = caps.Max();
                out.step = caps.Step();
                out.defaultValue = caps.Default();
                return out;
            });
    }
    bool TryGetValue(double& value) override
    {
        return Platform([&] { return m_control.TryGetValue(value); });
    }
    bool TrySetValue(double value) override
    {
        return Platform([&] { return m_control.TrySetValue(value); });
    }
    bool TryGetAuto(bool& on) override
    {
        return Platform([&] { return m_control.TryGetAuto(on); });
    }
    bool TrySetAuto(bool on) override
    {
        return Platform([&] { return m_control.TrySetAuto(on); });
    }

private:
    wmd::MediaDeviceControl m_control;
};

// The failure handler is hooked before the capture starts; the layer sets
// what it does afterwards.
struct FailedState
{
    std::mutex lock;
    std::function<void(const QString&)> handler;
};

class WinRTSession : public MediaCaptureSession
{
public:
    WinRTSession() : m_failed(std::make_shared<FailedState>())
    {
        const std::shared_ptr<FailedState> failed = m_failed;
        m_token = m_capture.Failed(
            [failed](const wmc::MediaCapture&, const wmc::MediaCaptureFailedEventArgs& args)
            {
                try
                {
                    std::lock_guard<std::mutex> guard(failed->lock);
                    if (failed->handler)
                        failed->handler(ToQ(args.Message()));
                }
                catch (...)
                {
                }
            });
    }
    ~WinRTSession() override
    {
        try
        {
            m_controls.clear();
            m_capture.Failed(m_token);
            m_capture.Close();
        }
        catch (...)
        {
        }
    }

    void Initialize(const wmf::MediaFrameSourceGroup& group, MediaSharing sharing)
    {
        wmc::MediaCaptureInitializationSettings settings;
        settings.SourceGroup(group);
        if (sharing == MediaSharing::SharedReadOnly)
        {
            settings.SharingMode(wmc::MediaCaptureSharingMode::SharedReadOnly);
        }
        else
        {
            settings.SharingMode(wmc::MediaCaptureSharingMode::ExclusiveControl);
            settings.MemoryPreference(wmc::MediaCaptureMemoryPreference::Cpu);
        }
        m_capture.InitializeAsync(settings).get();
    }

    void SetFailedHandler(std::function<void(const QString&)> handler) override
    {
        std::lock_guard<std::mutex> guard(m_failed->lock);
        m_failed->handler = std::move(handler);
    }
    QString FrameSourceDeviceId(const QString& sourceId) override
    {
        return Platform(
            [&]
            {
                const wde::DeviceInformation info = Source(sourceId).Info().DeviceInformation();
                return info ? ToQ(info.Id()) : QString();
            });
    }
    QList<MediaFrameFormat> SupportedFormats(const QString& sourceId) override
    {
        return Platform(
            [&]
            {
                QList<MediaFrameFormat> list;
                for (const wmf::MediaFrameFormat& format : Source(sourceId).SupportedFormats())
                    list.append(Convert(format));
                return list;
            });
    }
    void SetFormat(const QString& sourceId, int index) override
    {
        Platform(
            [&]
            {
                const wmf::MediaFrameSource source = Source(sourceId);
                const auto formats = source.SupportedFormats();
                if (index < 0 || uint32_t(index) >= formats.Size())
                    throw MediaCaptureError("no such format");
                source.SetFormatAsync(formats.GetAt(uint32_t(index))).get();
            });
    }
    std::unique_ptr<MediaFrameReader> CreateFrameReader(const QString& sourceId) override
    {
        return Platform(
            [&]() -> std::unique_ptr<MediaFrameReader>
            {
                wmf::MediaFrameReader reader = m_capture.CreateFrameReaderAsync(Source(sourceId)).get();
                if (!reader)
                    return nullptr;
                return std::make_unique<WinRTReader>(std::move(reader));
            });
    }
    MediaControl* Control(MediaControlKind kind) override
    {
        for (auto& entry : m_controls)
            if (entry.first == kind)
                return entry.second.get();
        return Platform(
            [&]() -> MediaControl*
            {
                const wmd::VideoDeviceController video = m_capture.VideoDeviceController();
                wmd::MediaDeviceControl control{nullptr};
                switch (kind)
                {
                case MediaControlKind::Contrast:
                    control = video.Contrast();
                    break;
                case MediaControlKind::Brightness:
                    control = video.Brightness();
                    break;
                case MediaControlKind::Exposure:
                    control = video.Exposure();
                    break;
                case MediaControlKind::WhiteBalance:
                    control = video.WhiteBalance();
                    break;
                case MediaControlKind::Focus:
                    control = video.Focus();
                    break;
                case MediaControlKind::Pan:
                    control = video.Pan();
                    break;
                case MediaControlKind::Tilt:
                    control = video.Tilt();
                    break;
                case MediaControlKind::Roll:
                    control = video.Roll();
                    break;
                case MediaControlKind::Zoom:
                    control = video.Zoom();
                    break;
                case MediaControlKind::Hue:
                    control = video.Hue();
                    break;
                }
                if (!control)
                    return nullptr;
                m_controls.emplace_back(kind, std::make_unique<WinRTControl>(control));
                return m_controls.back().second.get();
            });
    }

private:
    wmf::MediaFrameSource Source(const QString& sourceId)
    {
        const auto sources = m_capture.FrameSources();
        const winrt::hstring key = ToH(sourceId);
        if (!sources.HasKey(key))
            throw MediaCaptureError("no such frame source");
        return sources.Lookup(key);
    }

    wmc::MediaCapture m_capture;
    std::shared_ptr<FailedState> m_failed;
    winrt::event_token m_token{};
    std::vector<std::pair<MediaControlKind, std::unique_ptr<WinRTControl>>> m_controls;
};

class WinRTWatcher : public MediaDeviceWatcher
{
public:
    explicit WinRTWatcher(wde::DeviceWatcher watcher) : m_watcher(std::move(watcher)) {}
    ~WinRTWatcher() override
    {
        try
        {
            Stop();
            m_watcher.Added(m_added);
            m_watcher.Updated(m_updated);
            m_watcher.Removed(m_removed);
            m_watcher.EnumerationCompleted(m_completed);
        }
        catch (...)
        {
        }
    }
    void SetHandlers(Handlers handlers) override
    {
        // Each handler keeps its own copy; nothing thrown reaches the platform.
        Platform(
            [&]
            {
                m_added = m_watcher.Added(
                    [h = handlers.added](const wde::DeviceWatcher&, const wde::DeviceInformation& info)
                    {
                        try
                        {
                            if (h)
                                h(ToQ(info.Id()));
                        }
                        catch (...)
                        {
                        }
                    });
                m_updated = m_watcher.Updated(
                    [h = handlers.updated](const wde::DeviceWatcher&,
                                           const wde::DeviceInformationUpdate& update)
                    {
                        try
                        {
                            if (h)
                                h(ToQ(update.Id()));
                        }
                        catch (...)
                        {
                        }
                    });
                m_removed = m_watcher.Removed(
                    [h = handlers.removed](const wde::DeviceWatcher&,
                                           const wde::DeviceInformationUpdate& update)
                    {
                        try
                        {
                            if (h)
                                h(ToQ(update.Id()));
                        }
                        catch (...)
                        {
                        }
                    });
                m_completed = m_watcher.EnumerationCompleted(
                    [h = handlers.enumerationCompleted](const wde::DeviceWatcher&, const wf::IInspectable&)
                    {
                        try
                        {
                            if (h)
                                h();
                        }
                        catch (...)
                        {
                        }
                    });
            });
    }
    void Start() override
    {
        Platform([&] { m_watcher.Start(); });
    }
    void Stop() override
    {
        Platform(
            [&]
            {
                const wde::DeviceWatcherStatus status = m_watcher.Status();
                if (status == wde::DeviceWatcherStatus::Started ||
                    status == wde::DeviceWatcherStatus::EnumerationCompleted)
                    m_watcher.Stop();
            });
    }

private:
    wde::DeviceWatcher m_watcher;
    winrt::event_token m_added{};
    winrt::event_token m_updated{};
    winrt::event_token m_removed{};
    winrt::event_token m_completed{};
};

class WinRTPlatform : public MediaCapturePlatform
{
public:
    QList<MediaSourceGroupPtr> FindAllSourceGroups() override
    {
        return Platform(
            [&]
            {
                QList<MediaSourceGroupPtr> list;
                for (const wmf::MediaFrameSourceGroup& group :
                     wmf::MediaFrameSourceGroup::FindAllAsync().get())
                {
                    auto record = std::make_shared<WinRTGroup>();
                    record->group = group;
                    const auto infos = group.SourceInfos();
                    if (infos.Size() > 0)
                    {
                        const wmf::MediaFrameSourceInfo info = infos.GetAt(0);
                        record->hasSource = true;
                        record->sourceId = ToQ(info.Id());
                        if (const wde::DeviceInformation device = info.DeviceInformation())
                        {
                            record->deviceId = ToQ(device.Id());
                            record->deviceName = ToQ(device.Name());
                        }
                    }
                    list.append(record);
                }
                return list;
            });
    }

    std::unique_ptr<MediaCaptureSession> InitializeCapture(const MediaSourceGroupPtr& group,
                                                           MediaSharing sharing) override
    {
        const auto* winrtGroup = dynamic_cast<const WinRTGroup*>(group.get());
        if (!winrtGroup || !winrtGroup->group)
            throw MediaCaptureError("not a source group of this platform");
        return Platform(
            [&]() -> std::unique_ptr<MediaCaptureSession>
            {
                auto session = std::make_unique<WinRTSession>();
                session->Initialize(winrtGroup->group, sharing);
                return session;
            });
    }

    std::unique_ptr<MediaDeviceWatcher> CreateSourceGroupWatcher() override
    {
        return Platform(
            [&]() -> std::unique_ptr<MediaDeviceWatcher>
            {
                const winrt::hstring selector = wmf::MediaFrameSourceGroup::GetDeviceSelector();
                return std::make_unique<WinRTWatcher>(wde::DeviceInformation::CreateWatcher(selector));
            });
    }

    void InitApartment() override
    {
        CoUninitialize();
        const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(result))
            throw MediaCaptureError("CoInitializeEx failed");
    }
};
} // namespace

MediaCapturePlatform* WinRTMediaCapturePlatform()
{
    static WinRTPlatform platform;
    return &platform;
}
