#pragma once

// What the local command port asks of the window: whether a dialog of its
// own is open, and the few things a command does there. GUI thread.

class QString;
struct Point2;

class LocalCommandPortWindow
{
public:
    virtual ~LocalCommandPortWindow() = default;

    // A modeless tool dialog is open: the port takes no command but PING.
    virtual bool ToolDialogOpen() = 0;
    // Brings the window to the front before a file opens in it.
    virtual void Activate() = 0;
    // The document commands' open and import of a file.
    virtual void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) = 0;
    virtual void ImportFile(const QString& path, const Point2& position, bool asUndoStep, bool silent) = 0;
    // Tells the user that `path` names no file to open, as Open does.
    virtual void ReportMissingFile(const QString& path) = 0;
    // Makes the device of that exact name in the device box current; false
    // when the box has none of that name.
    virtual bool SelectDevice(const QString& name) = 0;
    // False when the Start button's checks stand before a job.
    virtual bool StartAllowed() = 0;
    // The job goes as the Start button sends it, test fire stopped and the
    // rotary output in line with the driver.
    virtual void StartJob() = 0;
};
