#pragma once

// The main window in a sandbox: a settings folder of its own, the command
// port on a free port, sounds and display notifications recorded instead of
// played, a clock the test moves, and a driver the test steers.

#include "app/shell/DisplayPowerMonitor.h"
#include "app/window/MainWindow.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/SoundPlayer.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/RecordingProtocol.h"

#include <QList>
#include <QPointer>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

// Every sound the window asked for, by source.
struct SoundLog
{
    QList<QUrl> played;
    int Count(const QString& fileName) const
    {
        int n = 0;
        for (const QUrl& url : played)
        {
            if (url.fileName() == fileName)
                ++n;
        }
        return n;
    }
    static SoundLog& Get()
    {
        static SoundLog log;
        return log;
    }
};

class RecordingSound : public SoundPlayer
{
public:
    void SetSource(const QUrl& url) override { source = url; }
    QUrl Source() const override { return source; }
    void Play() override { SoundLog::Get().played.append(source); }

private:
    QUrl source;
};

// What the window asked of the display notifications.
struct PowerLog
{
    int registered = 0;
    int unregistered = 0;
    DisplayPowerMonitor::Listener listener;
    static PowerLog& Get()
    {
        static PowerLog log;
        return log;
    }
};

class RecordingPowerMonitor : public DisplayPowerMonitor
{
public:
    void Register(QWidget*, Listener listener) override
    {
        ++PowerLog::Get().registered;
        PowerLog::Get().listener = std::move(listener);
    }
    void Unregister() override
    {
        ++PowerLog::Get().unregistered;
        PowerLog::Get().listener = nullptr;
    }
};

// Time the test moves by hand.
class ManualClock : public WindowClock
{
public:
    qint64 ms = 0;
    qint64 seconds = 1'700'000'000;
    qint64 MonotonicMs() override { return ms; }
    qint64 EpochSeconds() override { return seconds; }
};

// A driver whose state the test sets, counting the external-input queries.
class SteeredDriver : public RecordingProtocol
{
public:
    bool connected = true;
    bool paused = false;
    bool galvo = false;
    bool console = false;
    bool softLimitLines = false;
    bool startFromChoice = true;
    float progress = -1.0f;
    float elapsed = -1.0f;
    float remaining = -1.0f;
    bool externalStart = false;
    bool externalFrame = false;
    bool doorOpen = false;
    bool doorSwitchOpen = false;
    bool rotaryKnown = false;
    bool rotaryOn = false;
    int startAsked = 0;
    int frameAsked = 0;

    static inline SteeredDriver* last = nullptr;
    static inline int made = 0;
    SteeredDriver()
    {
        last = this;
        ++made;
    }
    ~SteeredDriver() override
    {
        if (last == this)
            last = nullptr;
    }

    bool IsConnected() override { return connected; }
    bool IsPaused() override { return paused; }
    bool IsGalvo() override { return galvo; }
    bool HasConsole() override { return console; }
    bool IsSoftLimitError(const QString& line) override
    {
        return softLimitLines && line.startsWith("error:15");
    }
    bool SupportsStartFromChoice() override { return startFromChoice; }
    float GetJobProgress() override { return progress; }
    float GetJobElapsed() override { return elapsed; }
    float GetJobEstimate() override { return remaining; }
    bool TakeExternalStart() override
    {
        ++startAsked;
        return std::exchange(externalStart, false);
    }
    bool TakeExternalFrame() override
    {
        ++frameAsked;
        return std::exchange(externalFrame, false);
    }
    bool TakeDoorOpen() override { return doorOpen; }
    bool IsDoorOpen() override { return doorSwitchOpen; }
    bool IsRotaryEnabled(bool& enabled) override
    {
        enabled = rotaryOn;
        return rotaryKnown;
    }
    bool Frame(const QList<Point2>&, const JobOptions&, float, float, bool, bool) override
    {
        calls.append(QStringLiteral("Frame"));
        return true;
    }
};

// A driver whose own thread reports lines and posts events until the driver
// is deleted, which stops and joins it.
class ChattyDriver : public SteeredDriver
{
public:
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::thread worker;

    void Start()
    {
        worker = std::thread(
            [this]
            {
                while (!stop.load())
                {
                    if (messageCallback)
                        messageCallback->message(QStringLiteral("line %1  ").arg(sent.load()), 0);
                    LaserEvent::Post(LaserEvent_Repaint);
                    LaserEvent::Post(LaserEvent_ShapesChanged);
                    ++sent;
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
    }
    ~ChattyDriver() override
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }
};

inline constexpr char kSteeredTypeName[] = "SteeredWindowDriver";
inline constexpr char kChattyTypeName[] = "ChattyWindowDriver";

// The connection kinds and the two test device types, once per process.
inline void RegisterWindowTestTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ConnectionRegistry::RegisterKinds();
    new ProtocolDescriptor(QString::fromLatin1(kSteeredTypeName), QString(), {DeviceRecord::Connection_None},
                           [] { return new SteeredDriver(); });
    new ProtocolDescriptor(QString::fromLatin1(kChattyTypeName), QString(), {DeviceRecord::Connection_None},
                           [] { return new ChattyDriver(); });
}

// A device of the preferences (which own it) with the given type.
inline DeviceRecord* AddTestDevice(const QString& typeName, const QString& name = QStringLiteral("Bench"))
{
    auto* device = new DeviceRecord();
    device->typeName = typeName;
    device->displayName = name;
    device->connectionKind = DeviceRecord::Connection_None;
    device->width = 400.0f;
    device->height = 300.0f;
    GetAppPrefs()->DeviceList.append(device);
    return device;
}

// A settings folder, the command port off its fixed number and the
// recorders installed, for as long as the sandbox lives.
struct WindowSandbox
{
    QTemporaryDir dir;
    QString previousFolder;

    ShellSeams previousSeams;
    bool previousFirstInstance = true;

    // The code the window asked the process to end with; -1 for none.
    static int& EndRequest()
    {
        static int code = -1;
        return code;
    }

    WindowSandbox()
    {
        previousFolder = SettingsFolder();
        SetSettingsFolder(dir.path());
        LocalCommandPort::SetDefaultPort(0);
        // No start-up dialog, camera or update check of the program's own:
        // a test sets the ones it drives. Ending the process is recorded.
        previousSeams = GetShellSeams();
        ShellSeams quiet;
        quiet.today = previousSeams.today;
        // The test's own arguments name no file for the window.
        quiet.arguments = [] { return QStringList{QStringLiteral("Kerfwerks")}; };
        quiet.endProcess = [](int code) { EndRequest() = code; };
        GetShellSeams() = quiet;
        EndRequest() = -1;
        // The first show's checks run whenever a test lets events run: no
        // restore offer unless a test asks for one.
        previousFirstInstance = IsFirstInstance();
        SetIsFirstInstance(false);
        SetSoundPlayerFactory([] { return std::make_unique<RecordingSound>(); });
        SetDisplayPowerMonitorFactory([] { return std::make_unique<RecordingPowerMonitor>(); });
        SoundLog::Get().played.clear();
        PowerLog::Get() = PowerLog();
        RegisterWindowTestTypes();
    }
    ~WindowSandbox()
    {
        GetShellSeams() = previousSeams;
        SetIsFirstInstance(previousFirstInstance);
        LocalCommandPort::SetDefaultPort(LocalCommandPort::kDefaultPort);
        SetSoundPlayerFactory(nullptr);
        SetDisplayPowerMonitorFactory(nullptr);
        SetSettingsFolder(previousFolder);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
};

// A window with a manual clock; the clock stays owned by the window.
struct SandboxedWindow
{
    WindowSandbox sandbox;
    std::unique_ptr<MainWindow> window;
    ManualClock* clock = nullptr;

    SandboxedWindow()
    {
        window = std::make_unique<MainWindow>();
        auto owned = std::make_unique<ManualClock>();
        clock = owned.get();
        window->SetClock(std::move(owned));
    }
    ~SandboxedWindow() { window.reset(); }

    // Makes a steered driver current for a new device; null when it failed.
    SteeredDriver* UseSteeredDriver()
    {
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kSteeredTypeName));
        window->m_deviceSwitch->SetDevice(device, QString(), false);
        return dynamic_cast<SteeredDriver*>(GetCurrentProtocol());
    }
};
