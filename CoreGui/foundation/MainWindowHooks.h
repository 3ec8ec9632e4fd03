#pragma once

#include <QString>

class QWidget;

// What the libraries may ask of the main window, which registers itself
// here. Null before the window registers and after it is gone. GUI thread.
class MainWindowHooks
{
public:
    virtual ~MainWindowHooks() = default;

    // The window itself: the parent of message boxes and dialogs that are
    // given none.
    virtual QWidget* WindowWidget() = 0;
    // Opens a project or another file. `remember` adds it to the recent
    // files and the last folder; `showNotes` runs the project's notes when
    // it asks for them; `noDevicePrompt` suppresses the offer to switch to
    // the device the file names.
    virtual void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) = 0;
};

void SetMainWindowHooks(MainWindowHooks* hooks);
MainWindowHooks* GetMainWindowHooks();
// The main window's widget; null while no window is registered.
QWidget* MainWindowWidget();
