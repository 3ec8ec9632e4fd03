/*
 * Interprets the argument list in two separate passes, one finding the file to open and one
 * collecting start-up switches. Both skip element 0, so the list must still begin with the program
 * name, as DecodeArguments leaves it.
 */
#include "app/shell/CommandLine.h"

namespace
{
bool IsOptionWord(const QString& argument)
{
    return argument == QLatin1String("-d") || argument == QLatin1String("-l") || argument == QLatin1String("-p") ||
           argument == QLatin1String("--forcenew") ||
           argument == QLatin1String("--prefsdir") || argument == QLatin1String("--devname");
}

bool TakesValue(const QString& argument)
{
    return argument == QLatin1String("--prefsdir") || argument == QLatin1String("--devname");
}
} // namespace

QString FileArgument(const QStringList& arguments)
{
    QString file;
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        // Skips the value with its option: "prog --devname Mill job" yields "job", not "Mill". An
        // option standing last moves the index past the end, which just ends the loop.
        if (TakesValue(arguments[i]))
        {
            ++i; // its value is no file
            continue;
        }
        // Overwrites an earlier match, so the last file wins.
        if (!IsOptionWord(arguments[i]))
            file = arguments[i];
    }
    return file;
}

QStringList DecodeArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

StartupSwitches ScanStartupSwitches(const QStringList& arguments)
{
    StartupSwitches switches;
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == QLatin1String("-d"))
            ++switches.debugLogRequests;
        else if (arguments[i] == QLatin1String("--forcenew"))
            switches.forceNew = true;
    }
    return switches;
}
