/*
 * Builds the process-wide table of functions through which the window reaches dialogs, the command
 * line, the date and process exit. The table is filled with the real implementations on the first
 * call to GetShellSeams and handed out by reference, so an entry replaced later stays replaced for
 * every caller.
 */
#include "app/shell/ShellSeams.h"

#include "app/shell/CheckForUpdatesDialog.h"
#include "app/shell/DiscoveryRunners.h"
#include "app/shell/EULAViewer.h"
#include "app/shell/HelpDialog.h"

#include "camera/capture/CameraCap.h"

#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/InitialDeviceDialog.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>


namespace
{
void EndProcessNow(int code)
{
    // Only asks the event loop to stop; the process is gone before control returns to it. Since
    // _exit skips the usual flushing of C streams, fflush has to come before it.
    QCoreApplication::exit(code);
    // Nothing more runs: no destructor saves the preferences.
    std::fflush(nullptr);
    ::_exit(code);
}
} // namespace

ShellSeams& GetShellSeams()
{
    static ShellSeams seams = []
    {
        ShellSeams made;
        // The agreement's own check shows the closing warning on a rejection.
        made.agreement = RunAgreementCheck;
        made.devicesDialog = [](QWidget* parent)
        {
            // Done before the dialog exists, so the runners are in place while it is open.
            RegisterDiscoveryRunners();
            DevicesDialog dialog(parent);
            dialog.exec();
        };
        made.initialDeviceDialog = [](QWidget* parent)
        {
            InitialDeviceDialog prompt(parent);
            // The dialog's result code is passed on unchanged as the choice.
            return prompt.exec();
        };
        made.importDeviceFile = [](AppPrefs& prefs, const QString& path)
        { return prefs.ImportDeviceProfileFile(path); };
        made.helpDialog = [](QWidget* parent)
        {
            HelpDialog help(parent);
            help.SetPage(HelpDialog::UsagePage);
            help.exec();
        };
        made.updateCheck = [](QWidget* parent, bool automatic) -> QDialog*
        { return LaunchUpdateCheck(parent, automatic); };
        made.arguments = [] { return QCoreApplication::arguments(); };
        made.cameraSetup = SetUpCameraSources;
        made.today = [] { return QDate::currentDate(); };
        made.endProcess = EndProcessNow;
        return made;
    }();
    return seams;
}
