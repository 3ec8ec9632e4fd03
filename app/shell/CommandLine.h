#pragma once

#include <QString>
#include <QStringList>

// The program's command line: "-d" (debug log; first, it also keeps the
// file from being handed over), "-l" and "-p" (no file), "--forcenew"
// (never hand over), "--prefsdir" folder, "--devname" device name, and a
// file to open.

// The file the command line names: the last argument after the program
// that is no option word and no value of "--prefsdir" or "--devname";
// empty when there is none.
QString FileArgument(const QStringList& arguments);

// The arguments as the process received them, decoded from the local
// 8-bit encoding.
QStringList DecodeArguments(int argc, char* argv[]);

// What start-up takes from the arguments at once: how many "-d" turn the
// debug log on, and whether "--forcenew" stands anywhere.
struct StartupSwitches
{
    int debugLogRequests = 0;
    bool forceNew = false;
};
StartupSwitches ScanStartupSwitches(const QStringList& arguments);
