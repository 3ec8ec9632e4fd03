/*
 * Starts programs through QProcess and reports this process's path and arguments, behind virtual
 * methods that an installed launcher can replace.
 */
#include "CoreGui/services/ProcessLauncher.h"

#include <QCoreApplication>
#include <QProcess>

namespace
{
ProcessLauncher* g_launcher = nullptr;
} // namespace

QString ProcessLauncher::ProgramPath()
{
    return QCoreApplication::applicationFilePath();
}

QStringList ProcessLauncher::Arguments()
{
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

bool ProcessLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void SetProcessLauncher(ProcessLauncher* launcher)
{
    // Only the pointer is kept, so the launcher must stay alive until another one or null is set.
    g_launcher = launcher;
}

ProcessLauncher& GetProcessLauncher()
{
    static ProcessLauncher real;
    return g_launcher ? *g_launcher : real;
}
