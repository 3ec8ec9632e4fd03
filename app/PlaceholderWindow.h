#pragma once

#include "CoreGui/foundation/MainWindowHooks.h"

#include <QMainWindow>
#include <QStringList>

class QLabel;

// Stands in for the main window until it exists: registers itself as the
// main window, shows the files it was asked to open and closes on Ctrl+Q.
class PlaceholderWindow : public QMainWindow, public MainWindowHooks
{
    Q_OBJECT

public:
    PlaceholderWindow();
    ~PlaceholderWindow() override;

    QWidget* WindowWidget() override { return this; }
    void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) override;

    const QStringList& OpenedFiles() const { return opened; }

private:
    QLabel* label = nullptr;
    QStringList opened;
};
