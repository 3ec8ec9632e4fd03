/*
 * Hands out display monitors, from a factory installed for the process or else a built-in one that
 * drops its listener.
 */
#include "app/shell/DisplayPowerMonitor.h"

#include "CoreGui/foundation/SystemIntegration.h"

#include <QWidget>

namespace
{
// No display state notifications here: registering only writes the debug
// line and the display never reports sleep.
class PlatformMonitor : public DisplayPowerMonitor
{
public:
    void Register(QWidget* window, Listener) override
    {
        // winId() creates the native window if the widget has none yet; a null widget is passed on
        // as 0.
        RegisterDisplayNotifications(window ? quintptr(window->winId()) : 0);
        registered = true;
    }

    void Unregister() override
    {
        if (registered)
            UnregisterDisplayNotifications();
        registered = false;
    }

private:
    bool registered = false;
};

// Built on first use, so it does not depend on static initialisation order.
DisplayPowerMonitorFactory& Factory()
{
    static DisplayPowerMonitorFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<DisplayPowerMonitor> MakeDisplayPowerMonitor()
{
    if (Factory())
        return Factory()();
    return std::make_unique<PlatformMonitor>();
}

void SetDisplayPowerMonitorFactory(DisplayPowerMonitorFactory factory)
{
    Factory() = std::move(factory);
}
