#pragma once

#include <QString>
#include <QStringList>

// Starts other processes of the program. The real launcher starts them
// detached; tests install one that records what would have been started.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // The running executable and its arguments (the program path first).
    virtual QString ProgramPath();
    virtual QStringList Arguments();
    // Starts `program` detached; the caller goes on either way.
    virtual bool StartDetached(const QString& program, const QStringList& arguments);
};

// Not owned; null restores the real launcher.
void SetProcessLauncher(ProcessLauncher* launcher);
ProcessLauncher& GetProcessLauncher();
