/*
 * Stands in for the platform behind the capture layer: the test scripts what exists, the layer
 * opens sessions, readers, controls and a watcher on it, and the test then reads back an account
 * of the calls. A session finds its formats and control states in the fake and leaves a shared
 * core for each reader, through which frames are later delivered. Events run on a short-lived
 * thread that is joined before the call returns, so their effects can be checked at once. One
 * mutex guards the script and the account, and handlers run without it so that they can call back
 * in. The fake must outlive the objects it hands out, because they keep a plain pointer to it and
 * use it even in their destructors.
 */
#pragma once

// The system's media capture played from a script: source groups, formats,
// controls and failures as the test sets them; frames and device watcher
// events delivered from threads of the fake's own. It installs itself as
// the platform while it lives.

#include "camera/capture/MediaCapturePlatform.h"

#include <QList>
#include <QMap>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One control's state on the camera, shared by every capture of it.
struct FakeControlState
{
    MediaControl::Capabilities caps;
    double value = 0.0;
    bool autoOn = false;
    // Makes GetCapabilities and TrySetValue throw; the two getters and TrySetAuto take no notice
    // of it.
    bool throws = false;
};

// One frame as the camera hands it out: its format, and either no bitmap
// or a buffer of `capacity` bytes with the planes' layout.
struct FakeFrame
{
    MediaFrameFormat format;
    // When false, the layer still gets the format and a successful acquire, but no bytes, planes
    // or lock.
    bool hasBitmap = true;
    // Copying a frame copies this pointer and not the pixels, so a delivered frame and the test's
    // own frame show the same memory.
    std::shared_ptr<std::vector<uchar>> bytes;
    // Passed on as set, without a check against the size of bytes, so a larger value would promise
    // memory that is not there.
    quint32 capacity = 0;
    std::vector<MediaPlaneDescription> planes;
};

// A packed 4:2:2 frame (one plane) of w x h with `stride` bytes per row,
// every byte set by `fill` (row, byte of the row).
inline FakeFrame FakePackedFrame(const QString& subtype, int w, int h, int stride,
                                 const std::function<uchar(int, int)>& fill)
{
    // The stride is taken as given, so it must be at least 2 * w for 4:2:2 and may be larger for
    // padded rows. With w = 4, h = 2 and stride = 10 the buffer has 20 bytes, and fill(1, 3) sets
    // byte 13. Padding goes through fill too.
    FakeFrame f;
    f.format = {QStringLiteral("Video"), subtype, 30, 1, quint32(w), quint32(h)};
    f.bytes = std::make_shared<std::vector<uchar>>(size_t(stride) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x)
            (*f.bytes)[size_t(y) * size_t(stride) + size_t(x)] = fill(y, x);
    f.capacity = quint32(f.bytes->size());
    f.planes = {{0, w, h, stride}};
    return f;
}

// An NV12 frame: luma rows then interleaved chroma rows, both `stride`
// apart, the chroma plane starting right after the luma.
inline FakeFrame FakeNv12Frame(int w, int h, int stride, uchar y, uchar u, uchar v)
{
    FakeFrame f;
    f.format = {QStringLiteral("Video"), QStringLiteral("NV12"), 30, 1, quint32(w), quint32(h)};
    // Rounds up so that an odd last luma row still has chroma. For w = 6, h = 3 and stride = 8
    // there are 2 chroma rows and 40 bytes in all: luma in 0 to 23, chroma in 24 to 39, and a
    // second plane that starts at 24 and is 3 pairs wide.
    const int chromaRows = (h + 1) / 2;
    f.bytes = std::make_shared<std::vector<uchar>>(size_t(stride) * size_t(h + chromaRows));
    std::vector<uchar>& b = *f.bytes;
    for (int i = 0; i < stride * h; ++i)
        b[size_t(i)] = y;
    // U lies on even offsets and V on odd ones, counted from the start of the chroma plane and not
    // of each row, so the stride must be even for every row to begin with U.
    for (int i = 0; i < stride * chromaRows; ++i)
        b[size_t(stride * h + i)] = (i % 2) ? v : u;
    f.capacity = quint32(b.size());
    f.planes = {{0, w, h, stride}, {stride * h, (w + 1) / 2, chromaRows, stride}};
    return f;
}

class FakeMediaCapturePlatform : public MediaCapturePlatform
{
public:
    struct Group
    {
        QString sourceId;
        QString deviceId;
        QString name;
        // When false, the search returns the group with its ids and name left unset, and a
        // starting watcher does not report it.
        bool hasSource = true;
    };

    // The destructor clears the installed platform and does not bring back an earlier one, so let
    // only one fake live at a time.
    FakeMediaCapturePlatform() { SetMediaCapturePlatform(this); }
    ~FakeMediaCapturePlatform() override { SetMediaCapturePlatform(nullptr); }
    FakeMediaCapturePlatform(const FakeMediaCapturePlatform&) = delete;
    FakeMediaCapturePlatform& operator=(const FakeMediaCapturePlatform&) = delete;

    // --- script, set from the test's thread ---
    void SetGroups(QList<Group> list)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_groups = std::move(list);
    }
    void AddGroup(const Group& group)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_groups.append(group);
    }
    // Takes out every group of the device but sends no event; call WatcherRemoved for that. A
    // reader already open goes on receiving frames, while a session's calls that name a source of
    // the device throw from then on.
    void RemoveDevice(const QString& deviceId)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                      [&](const Group& g) { return g.deviceId == deviceId; }),
                       m_groups.end());
    }
    // Replaces the whole list of the source. The index given to a session's SetFormat counts into
    // this list.
    void SetFormats(const QString& sourceId, QList<MediaFrameFormat> formats)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_formats[sourceId] = std::move(formats);
    }
    // Returns the live state, created on first request, so it can be set up before the layer opens
    // the camera, and later changes reach controls that are already open.
    std::shared_ptr<FakeControlState> Control(const QString& deviceId, MediaControlKind kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return ControlLocked(deviceId, kind);
    }
    // Devices whose exclusive capture is refused (another program has it).
    void SetBusy(const QString& deviceId, bool busy)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (busy)
            m_busy.insert(deviceId);
        else
            m_busy.remove(deviceId);
    }
    // These switches are atomic because the layer may read them on its own threads without taking
    // m_lock.
    std::atomic<bool> failFind{false};
    std::atomic<bool> nullReader{false};
    std::atomic<bool> failWatcher{false};
    // Runs inside every search for groups, on the searching thread.
    std::function<void()> onFind;

    // --- events, each from a thread of the fake's own, returning once handled ---
    // One frame to the open reader of the device; false when none is open.
    bool Deliver(const QString& deviceId, const FakeFrame& frame)
    {
        // The shared pointer keeps the core alive after m_lock is released, even if the layer
        // destroys its reader in the meantime. The loop has no break, so with several open readers
        // on one device the newest gets the frame.
        std::shared_ptr<ReaderCore> core;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const auto& r : m_readers)
                if (r->deviceId == deviceId && r->started && !r->closed)
                    core = r;
        }
        if (!core)
            return false;
        bool handled = false;
        // Runs outside m_lock, since the handler may call into the fake, which locks it again. The
        // caller is blocked in join, so a handler that waits for the calling thread would never
        // return. The result is also false if the reader was closed after the lookup or has no
        // handler.
        std::thread platform([&] { handled = core->Arrive(frame); });
        platform.join();
        return handled;
    }
    // Only sends the event and leaves the groups as they are, so a test that wants the search to
    // agree must call AddGroup as well. Without a running watcher nothing happens.
    void WatcherAdded(const QString& id)
    {
        Watch([&](MediaDeviceWatcher::Handlers& h) { Call(h.added, id); });
    }
    void WatcherUpdated(const QString& id)
    {
        Watch([&](MediaDeviceWatcher::Handlers& h) { Call(h.updated, id); });
    }
    void WatcherRemoved(const QString& id)
    {
        Watch([&](MediaDeviceWatcher::Handlers& h) { Call(h.removed, id); });
    }

    // --- the account ---
    QStringList Calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.clear();
    }
    int OpenReaders() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int n = 0;
        // Closed cores stay in the list for the life of the fake, so they have to be left out of
        // the count. A reader counts as open from its creation, before Start.
        for (const auto& r : m_readers)
            n += r->closed ? 0 : 1;
        return n;
    }
    bool WatcherRunning() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_watcher && m_watcher->running;
    }
    // Frame buffers locked for the layer and the number of them closed.
    std::atomic<int> locksMade{0};
    std::atomic<int> locksClosed{0};
    std::atomic<int> searches{0};
    // Threads that asked for a multi-threaded apartment.
    QList<QThread*> ApartmentThreads() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_apartments;
    }

    // --- the platform ---
    QList<MediaSourceGroupPtr> FindAllSourceGroups() override
    {
        // Counted before anything can fail, so searches includes the ones that throw.
        ++searches;
        // Called before m_lock is taken, so the hook may change the groups, and this same search
        // already returns the change.
        if (onFind)
            onFind();
        if (failFind)
            throw MediaCaptureError("FindAllAsync failed");
        std::lock_guard<std::mutex> guard(m_lock);
        QList<MediaSourceGroupPtr> out;
        for (const Group& g : std::as_const(m_groups))
        {
            auto group = std::make_shared<MediaSourceGroup>();
            group->hasSource = g.hasSource;
            if (g.hasSource)
            {
                group->sourceId = g.sourceId;
                group->deviceId = g.deviceId;
                group->deviceName = g.name;
            }
            out.append(group);
        }
        return out;
    }

    std::unique_ptr<MediaCaptureSession> InitializeCapture(const MediaSourceGroupPtr& group,
                                                           MediaSharing sharing) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool exclusive = sharing == MediaSharing::ExclusiveCpu;
        // Logged ahead of the busy check, so a refused attempt appears as well: an exclusive try
        // on a busy "cam1" leaves "init cam1 exclusive", and a shared one after it adds "init cam1
        // shared". The entry is appended directly because Log would lock m_lock a second time.
        m_calls.append(QStringLiteral("init %1 %2").arg(group->deviceId, exclusive ? "exclusive" : "shared"));
        // Only SetBusy makes a device busy; an open exclusive session does not, so a second one on
        // the same device succeeds.
        if (exclusive && m_busy.contains(group->deviceId))
            throw MediaCaptureError("the camera is in use");
        return std::make_unique<Session>(this, group->deviceId);
    }

    std::unique_ptr<MediaDeviceWatcher> CreateSourceGroupWatcher() override
    {
        if (failWatcher)
            throw MediaCaptureError("no watcher");
        return std::make_unique<Watcher>(this);
    }

    void InitApartment() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // One entry for each call, so a thread that asks twice is listed twice.
        m_apartments.append(QThread::currentThread());
    }

private:
    // Owns a share of the pixels, which keeps the raw pointer given out by Acquire valid until the
    // lock is closed, even when the frame itself is gone by then.
    struct LockRecord : MediaFrameLock
    {
        LockRecord(FakeMediaCapturePlatform* p, std::shared_ptr<std::vector<uchar>> b)
            : platform(p), bytes(std::move(b))
        {
            ++platform->locksMade;
        }
        ~LockRecord() override { Close(); }
        void Close() override
        {
            // The destructor calls Close again after an explicit one; the exchange lets only the
            // first call count, so locksClosed can be compared with locksMade.
            if (closed.exchange(true))
                return;
            ++platform->locksClosed;
            bytes.reset();
        }
        FakeMediaCapturePlatform* platform;
        std::shared_ptr<std::vector<uchar>> bytes;
        std::atomic<bool> closed{false};
    };

    // A reader's state, shared with the fake so that a frame can be
    // delivered while the layer closes the reader.
    struct ReaderCore
    {
        FakeMediaCapturePlatform* platform = nullptr;
        QString deviceId;
        // Not recursive: a handler that closes its own reader or replaces its handler would wait
        // for itself.
        std::mutex arrival; // held while the handler runs; Close waits for it
        std::function<void()> handler;
        // Atomic because Deliver reads both flags under m_lock, while the reader writes them
        // without it.
        std::atomic<bool> started{false};
        std::atomic<bool> closed{false};
        // Separate from arrival, because the handler normally acquires the frame while Arrive
        // still holds arrival.
        std::mutex pendingLock;
        std::unique_ptr<FakeFrame> pending;

        bool Arrive(const FakeFrame& frame)
        {
            std::lock_guard<std::mutex> guard(arrival);
            // Checked again under arrival, since the reader may have been closed between Deliver's
            // lookup and this point.
            if (closed || !handler)
                return false;
            {
                std::lock_guard<std::mutex> p(pendingLock);
                // Replaces a frame nobody has acquired, so only the latest one is ever waiting.
                pending = std::make_unique<FakeFrame>(frame);
            }
            handler();
            return true;
        }
        bool Acquire(MediaArrivedFrame& out)
        {
            std::unique_ptr<FakeFrame> frame;
            {
                std::lock_guard<std::mutex> p(pendingLock);
                // Moving the frame out means it is handed over once: a second call without a new
                // arrival returns false and leaves the output untouched.
                frame = std::move(pending);
            }
            if (!frame)
                return false;
            out.format = frame->format;
            out.hasBitmap = frame->hasBitmap;
            if (frame->hasBitmap)
            {
                out.bytes = frame->bytes ? frame->bytes->data() : nullptr;
                out.capacity = frame->capacity;
                out.planes = frame->planes;
                out.lock = std::make_unique<LockRecord>(platform, frame->bytes);
            }
            return true;
        }
    };

    struct Reader : MediaFrameReader
    {
        explicit Reader(std::shared_ptr<ReaderCore> c) : core(std::move(c)) {}
        ~Reader() override { Close(); }
        void SetRealtime() override { core->platform->Log(QStringLiteral("reader realtime")); }
        void SetFrameArrived(std::function<void()> handler) override
        {
            // Waits for a running handler, so once this returns the previous handler is no longer
            // executing.
            std::lock_guard<std::mutex> guard(core->arrival);
            core->handler = std::move(handler);
        }
        bool TryAcquireLatestFrame(MediaArrivedFrame& frame) override { return core->Acquire(frame); }
        void Start() override
        {
            core->platform->Log(QStringLiteral("reader start %1").arg(core->deviceId));
            core->started = true;
        }
        // Ends the choice of this reader for new deliveries but does not wait: a frame that
        // Deliver has already picked up can still reach the handler. Close is the call that waits.
        void Stop() override
        {
            core->platform->Log(QStringLiteral("reader stop %1").arg(core->deviceId));
            core->started = false;
        }
        void Close() override
        {
            std::lock_guard<std::mutex> guard(core->arrival);
            // The destructor closes too, so the exchange keeps "reader close" to a single entry
            // per reader. As the handler is cleared under arrival, no frame is handled after Close
            // returns.
            if (core->closed.exchange(true))
                return;
            core->handler = nullptr;
            core->platform->Log(QStringLiteral("reader close %1").arg(core->deviceId));
        }
        std::shared_ptr<ReaderCore> core;
    };

    // Holds no values of its own: every control of the same device and kind works on one shared
    // state, so a value set in one session is seen in the next.
    struct FakeControl final : MediaControl
    {
        FakeControl(FakeMediaCapturePlatform* p, MediaControlKind k, std::shared_ptr<FakeControlState> s)
            : platform(p), kind(k), state(std::move(s))
        {
        }
        Capabilities GetCapabilities() override
        {
            if (state->throws)
                throw MediaCaptureError("control failed");
            return state->caps;
        }
        bool TryGetValue(double& value) override
        {
            // The value is filled in even when the result is false; the result only tells whether
            // the control is supported.
            value = state->value;
            return state->caps.supported;
        }
        bool TrySetValue(double value) override
        {
            // Thrown before the value is stored or logged, so a failed set leaves no trace.
            if (state->throws)
                throw MediaCaptureError("control failed");
            // Stored as given, with no check against the capabilities and no change to the auto
            // mode. Setting Focus to 5.0 logs "control Focus value 5".
            state->value = value;
            platform->Log(QStringLiteral("control %1 value %2").arg(KindName(kind)).arg(value));
            return true;
        }
        bool TryGetAuto(bool& on) override
        {
            on = state->autoOn;
            return state->caps.autoModeSupported;
        }
        bool TrySetAuto(bool on) override
        {
            state->autoOn = on;
            platform->Log(QStringLiteral("control %1 auto %2").arg(KindName(kind), on ? "on" : "off"));
            return true;
        }
        FakeMediaCapturePlatform* platform;
        MediaControlKind kind;
        std::shared_ptr<FakeControlState> state;
    };

    struct Session : MediaCaptureSession
    {
        Session(FakeMediaCapturePlatform* p, QString d) : platform(p), deviceId(std::move(d)) {}
        void SetFailedHandler(std::function<void(const QString&)> handler) override
        {
            failed = std::move(handler);
        }
        QString FrameSourceDeviceId(const QString& sourceId) override
        {
            CheckSource(sourceId);
            return deviceId;
        }
        QList<MediaFrameFormat> SupportedFormats(const QString& sourceId) override
        {
            // CheckSource takes m_lock and releases it again before the next line does; holding it
            // across both would deadlock, as the mutex is not recursive.
            CheckSource(sourceId);
            std::lock_guard<std::mutex> guard(platform->m_lock);
            return platform->m_formats.value(sourceId);
        }
        void SetFormat(const QString& sourceId, int index) override
        {
            const QList<MediaFrameFormat> formats = SupportedFormats(sourceId);
            // An unknown index throws and is not logged. With three formats set, 0 to 2 are
            // accepted, and index 1 of source "s1" with subtype NV12 logs "format s1 1 NV12".
            if (index < 0 || index >= formats.size())
                throw MediaCaptureError("no such format");
            platform->Log(
                QStringLiteral("format %1 %2 %3").arg(sourceId).arg(index).arg(formats[index].subtype));
        }
        std::unique_ptr<MediaFrameReader> CreateFrameReader(const QString& sourceId) override
        {
            CheckSource(sourceId);
            // Reports failure by a null result and not by an exception, and registers no reader.
            if (platform->nullReader)
                return nullptr;
            auto core = std::make_shared<ReaderCore>();
            core->platform = platform;
            core->deviceId = deviceId;
            {
                std::lock_guard<std::mutex> guard(platform->m_lock);
                // Registered here so that Deliver can find it; it is not chosen until Start sets
                // its flag.
                platform->m_readers.push_back(core);
            }
            return std::make_unique<Reader>(core);
        }
        MediaControl* Control(MediaControlKind kind) override
        {
            // Each kind is created once per session, so repeated calls return the same pointer.
            // The session owns the control, and because it is held by unique_ptr the pointer stays
            // valid while the vector grows.
            for (auto& c : controls)
                if (c.first == kind)
                    return c.second.get();
            std::shared_ptr<FakeControlState> state;
            {
                std::lock_guard<std::mutex> guard(platform->m_lock);
                state = platform->ControlLocked(deviceId, kind);
            }
            controls.emplace_back(kind, std::make_unique<FakeControl>(platform, kind, state));
            return controls.back().second.get();
        }
        // Both ids must match a present group, so a source that belongs to another device is
        // refused, as is one whose device has been removed. Takes m_lock, so callers must not hold
        // it.
        void CheckSource(const QString& sourceId)
        {
            std::lock_guard<std::mutex> guard(platform->m_lock);
            for (const Group& g : std::as_const(platform->m_groups))
                if (g.sourceId == sourceId && g.deviceId == deviceId)
                    return;
            throw MediaCaptureError("no such frame source");
        }
        FakeMediaCapturePlatform* platform;
        QString deviceId;
        std::function<void(const QString&)> failed;
        std::vector<std::pair<MediaControlKind, std::unique_ptr<FakeControl>>> controls;
    };

    struct Watcher : MediaDeviceWatcher
    {
        explicit Watcher(FakeMediaCapturePlatform* p) : platform(p) {}
        ~Watcher() override
        {
            std::lock_guard<std::mutex> guard(platform->m_lock);
            // Clears the registration only if it is still this one; a newer watcher that has
            // started in the meantime stays registered.
            if (platform->m_watcher == this)
                platform->m_watcher = nullptr;
        }
        void SetHandlers(Handlers h) override { handlers = std::move(h); }
        // The platform reports every present device, then the end of its
        // first enumeration.
        void Start() override
        {
            // The ids are collected under m_lock but reported after its release, so a handler may
            // search the groups again. A device with two groups that have a source is reported
            // twice.
            QStringList present;
            {
                std::lock_guard<std::mutex> guard(platform->m_lock);
                platform->m_watcher = this;
                running = true;
                for (const Group& g : std::as_const(platform->m_groups))
                    if (g.hasSource)
                        present.append(g.deviceId);
            }
            // Joined before Start returns, so the handlers have to be set beforehand, and the end
            // of enumeration has been reported by the time the layer goes on.
            std::thread burst(
                [this, present]
                {
                    for (const QString& id : present)
                        if (handlers.added)
                            handlers.added(id);
                    if (handlers.enumerationCompleted)
                        handlers.enumerationCompleted();
                });
            burst.join();
        }
        void Stop() override
        {
            std::lock_guard<std::mutex> guard(platform->m_lock);
            running = false;
        }
        FakeMediaCapturePlatform* platform;
        Handlers handlers;
        bool running = false;
    };

public:
    static QString KindName(MediaControlKind kind)
    {
        static const char* const names[] = {"Contrast", "Brightness", "Exposure", "WhiteBalance", "Focus",
                                            "Pan",      "Tilt",       "Roll",     "Zoom",         "Hue"};
        // Indexed by the numeric value of the kind without a range check, so the table must follow
        // the order of the enum and needs a new entry for every kind added to it.
        return QString::fromLatin1(names[int(kind)]);
    }

private:
    // The caller must hold m_lock. Creates a default state on the first request, so the test and a
    // session get the same object whichever of them asks first.
    std::shared_ptr<FakeControlState> ControlLocked(const QString& deviceId, MediaControlKind kind)
    {
        auto& states = m_controls[deviceId];
        auto found = states.find(int(kind));
        if (found == states.end())
            found = states.insert(int(kind), std::make_shared<FakeControlState>());
        return found.value();
    }
    // Takes m_lock itself, so it must not be called with the lock held.
    void Log(const QString& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.append(line);
    }
    static void Call(const std::function<void(const QString&)>& fn, const QString& id)
    {
        if (fn)
            fn(id);
    }
    void Watch(const std::function<void(MediaDeviceWatcher::Handlers&)>& fire)
    {
        // The pointer is read under m_lock but the handlers run after its release, for they may
        // call back into the fake.
        Watcher* watcher = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_watcher || !m_watcher->running)
                return;
            watcher = m_watcher;
        }
        // The watcher lives until the layer stops it, which the tests do
        // only from the thread that fires.
        std::thread event([&] { fire(watcher->handlers); });
        event.join();
    }

    // Guards the members below and the watcher's running flag. Reader::Close takes it while
    // holding a core's arrival mutex, so arrival must never be taken with this one held, or the
    // two threads could block each other.
    mutable std::mutex m_lock;
    QList<Group> m_groups;
    QMap<QString, QList<MediaFrameFormat>> m_formats;
    QMap<QString, QMap<int, std::shared_ptr<FakeControlState>>> m_controls;
    QSet<QString> m_busy;
    QStringList m_calls;
    std::vector<std::shared_ptr<ReaderCore>> m_readers;
    // Set when a watcher starts, not when it is created, and not owned; the watcher's destructor
    // clears it.
    Watcher* m_watcher = nullptr;
    QList<QThread*> m_apartments;
};
