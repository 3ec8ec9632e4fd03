#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;
struct AppPrefs;
struct DeviceRecord;

// What the window's start-up checks and file drops hand to dialogs and
// importers that live elsewhere in the program. Each entry that is not set
// is skipped as if its dialog had nothing to do; tests set scripted ones.
// GUI thread.
struct ShellSeams
{
    // The agreement: true when it is accepted (now or before), false when
    // the user rejected it, after the closing warning.
    std::function<bool(QWidget* parent)> agreement;
    // The device list manager, modal.
    std::function<void(QWidget* parent)> devicesDialog;
    // The first-device choice, modal: 0 go back, 1 no device, 2 quit.
    std::function<int(QWidget* parent)> initialDeviceDialog;
    // The help dialog on its usage page, modal.
    std::function<void(QWidget* parent)> helpDialog;
    // A started update check (manual or automatic) whose finished(int)
    // the window follows; null when none started.
    std::function<QDialog*(QWidget* parent, bool automatic)> updateCheck;
    // A device file (*.kwdev) read into the preferences' device list: the
    // record added, null when none.
    std::function<DeviceRecord*(AppPrefs& prefs, const QString& path)> importDeviceFile;
    // The program's command line, the program path first.
    std::function<QStringList()> arguments;
    // The camera sources made anew after the preferences were (re)loaded.
    std::function<void()> cameraSetup;
    // Today's date for the daily update check.
    std::function<QDate()> today;
    // Ends the process at once with the code; the default leaves the event
    // loop and exits without running anything else (nothing is saved).
    std::function<void(int code)> endProcess;
};

ShellSeams& GetShellSeams();
