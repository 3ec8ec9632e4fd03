#pragma once

#include "app/shell/PrefsCommandsWindow.h"

class MainWindow;

// The window as the preferences-file commands see it.
class PrefsCommandsWindowAdapter : public PrefsCommandsWindow
{
public:
    explicit PrefsCommandsWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* Widget() override;
    void StoreWindowValues() override;
    void ApplyPreferences() override;

private:
    MainWindow& w;
};
