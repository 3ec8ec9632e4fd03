/*
 * Supplies the one table of replaceable functions the program shares, filled with the working
 * defaults on first use.
 */
#include "app/ShellSeams.h"

#include "camera/capture/CameraCap.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace
{
void EndProcessNow(int code)
{
    QCoreApplication::exit(code);
    // Nothing more runs: no destructor saves the preferences.
    std::fflush(nullptr);
    ::_exit(code);
}
} // namespace

ShellSeams& GetShellSeams()
{
    // The lambda runs once, on the first call; callers get a reference, so a member one replaces
    // is replaced for all.
    static ShellSeams seams = []
    {
        ShellSeams made;
        made.arguments = [] { return QCoreApplication::arguments(); };
        made.cameraSetup = SetUpCameraSources;
        made.today = [] { return QDate::currentDate(); };
        made.endProcess = EndProcessNow;
        return made;
    }();
    return seams;
}
