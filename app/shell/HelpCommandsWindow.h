#pragma once

class QString;
class QWidget;

// What the Help menu's commands ask of the window: the parent of their
// windows, the help of the window part under the pointer, the documentation
// pages and the status line. GUI thread.
class HelpCommandsWindow
{
public:
    virtual ~HelpCommandsWindow() = default;

    // The parent of the dialogs and boxes the commands open.
    virtual QWidget* Widget() = 0;
    // Opens the page of the tool, panel or button under the pointer; false
    // when the pointer is over none that has a page.
    virtual bool OpenHelpUnderPointer() = 0;
    // The help window opens on its usage page (the first run asked for it).
    virtual bool HelpStartsOnUsage() = 0;
    // Opens a documentation page by its key; whether the desktop took it.
    virtual bool OpenDocsPage(const QString& key) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // The job road's start-from mode (2: absolute coordinates).
    virtual int StartFromMode() = 0;
    // The preferences came from no file this run.
    virtual bool PrefsFromDefaults() = 0;
};
