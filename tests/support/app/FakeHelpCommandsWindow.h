#pragma once

// The window as the Help menu's commands ask it, recording each request as
// one line of text.

#include "app/shell/HelpCommandsWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class FakeHelpCommandsWindow : public HelpCommandsWindow
{
public:
    explicit FakeHelpCommandsWindow(QWidget* widget) : widget(widget) {}

    QWidget* Widget() override { return widget; }
    bool OpenHelpUnderPointer() override
    {
        calls << QStringLiteral("OpenHelpUnderPointer");
        return partUnderPointer;
    }
    bool HelpStartsOnUsage() override { return startsOnUsage; }
    bool OpenDocsPage(const QString& key) override
    {
        calls << QStringLiteral("OpenDocsPage ") + key;
        return docsOpen;
    }
    void ShowStatus(const QString& text) override { calls << QStringLiteral("ShowStatus ") + text; }
    int StartFromMode() override { return startFromMode; }
    bool PrefsFromDefaults() override { return prefsFromDefaults; }

    QWidget* widget;
    QStringList calls;
    // Whether the pointer is over a part with a page, the first run asked
    // for the usage page, and the desktop takes documentation pages.
    bool partUnderPointer = false;
    bool startsOnUsage = false;
    bool docsOpen = true;
    // The job road's start-from mode and whether the preferences came from
    // no file this run.
    int startFromMode = 0;
    bool prefsFromDefaults = false;
};
