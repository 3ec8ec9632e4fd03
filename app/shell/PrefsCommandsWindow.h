#pragma once

class QWidget;

// What the preferences-file commands ask of the window: the parent of their
// dialogs, its values stored into the preferences before these are saved,
// and the window following preferences read from a file. GUI thread.
class PrefsCommandsWindow
{
public:
    virtual ~PrefsCommandsWindow() = default;

    virtual QWidget* Widget() = 0;
    // The window's boxes and view into the preferences.
    virtual void StoreWindowValues() = 0;
    // The window and its device follow the preferences just read.
    virtual void ApplyPreferences() = 0;
};
