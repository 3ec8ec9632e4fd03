#pragma once

#include "CoreGui/foundation/MainWindowHooks.h"

#include <QMainWindow>
#include <QStringList>

class Core_MachineControl;
class QLabel;

// Stands in for the main window until it exists: registers itself as the
// main window and the receiver of the program's events, owns the machine
// control service, saves the start-up preferences when asked, shows the
// files it was asked to open and closes on Ctrl+Q.
class PlaceholderWindow : public QMainWindow, public MainWindowHooks
{
    Q_OBJECT

public:
    PlaceholderWindow();
    ~PlaceholderWindow() override;

    QWidget* WindowWidget() override { return this; }
    void OpenProject(const QString& path, bool remember, bool showNotes, bool noDevicePrompt) override;
    bool AskInteger(const QString& title, const QString& label, int minimum, int maximum,
                    int& value) override;

    const QStringList& OpenedFiles() const { return opened; }
    Core_MachineControl* MachineControl() const { return machineControl; }

protected:
    bool event(QEvent* e) override;

private:
    QLabel* label = nullptr;
    Core_MachineControl* machineControl = nullptr;
    QStringList opened;
};
