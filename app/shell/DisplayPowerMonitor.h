#pragma once

#include <functional>
#include <memory>

class QWidget;

// Tells the window when the display goes to sleep or wakes up. Only Windows
// reports display states; elsewhere the display counts as always on.
class DisplayPowerMonitor
{
public:
    // asleep: the display is off or dimmed.
    using Listener = std::function<void(bool asleep)>;

    virtual ~DisplayPowerMonitor() = default;
    // Starts the notifications for the window's native handle.
    virtual void Register(QWidget* window, Listener listener) = 0;
    virtual void Unregister() = 0;
};

using DisplayPowerMonitorFactory = std::function<std::unique_ptr<DisplayPowerMonitor>()>;

// A new monitor: from the factory set for the process, else the platform's.
std::unique_ptr<DisplayPowerMonitor> MakeDisplayPowerMonitor();
// Null restores the platform's monitor.
void SetDisplayPowerMonitorFactory(DisplayPowerMonitorFactory factory);
