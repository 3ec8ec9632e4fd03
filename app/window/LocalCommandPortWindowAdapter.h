/*
 * Offers the command port a small set of window operations behind an abstract interface.
 */
#pragma once

#include "app/shell/LocalCommandPortWindow.h"

class MainWindow;

// The window as the local command port sees it.
class LocalCommandPortWindowAdapter : public LocalCommandPortWindow
{
public:
    explicit LocalCommandPortWindowAdapter(MainWindow& window) : w(window) {}

    bool ToolDialogOpen() override;
    void Activate() override;
    void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) override;
    void ImportFile(const QString& path, const Point2& position, bool asUndoStep, bool silent) override;
    void ReportMissingFile(const QString& path) override;
    // False if no device in the list has exactly this name; the selection then stays as it is.
    bool SelectDevice(const QString& name) override;
    bool StartAllowed() override;
    void StartJob() override;

private:
    // Not owned; the window creates the adapter.
    MainWindow& w;
};
