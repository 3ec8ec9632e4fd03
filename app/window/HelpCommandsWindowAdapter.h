/*
 * Reduces the main window to the few questions the Help commands ask, so that they need no
 * knowledge of MainWindow.
 */
#pragma once

#include "app/shell/HelpCommandsWindow.h"

class MainWindow;

// The window as the Help menu's commands see it.
class HelpCommandsWindowAdapter : public HelpCommandsWindow
{
public:
    explicit HelpCommandsWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* Widget() override;
    bool OpenHelpUnderPointer() override;
    bool HelpStartsOnUsage() override;
    bool OpenDocsPage(const QString& key) override;
    void ShowStatus(const QString& text) override;
    int StartFromMode() override;
    bool PrefsFromDefaults() override;

private:
    // Not owned; the window creates the adapter and outlives it.
    MainWindow& w;
};
