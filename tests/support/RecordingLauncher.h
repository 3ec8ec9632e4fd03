#pragma once

// Takes the place of starting processes: each start is recorded with its
// program and arguments; the running arguments are the test's to set.

#include "CoreGui/services/ProcessLauncher.h"

#include <QList>
#include <QString>
#include <QStringList>

class RecordingLauncher : public ProcessLauncher
{
public:
    struct Launch
    {
        QString program;
        QStringList arguments;
    };

    RecordingLauncher() { SetProcessLauncher(this); }
    ~RecordingLauncher() override { SetProcessLauncher(nullptr); }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    QString ProgramPath() override { return QStringLiteral("/opt/kw/Kerfwerks"); }
    QStringList Arguments() override { return running; }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        launches.append({program, arguments});
        return true;
    }

    QStringList running{QStringLiteral("/opt/kw/Kerfwerks")};
    QList<Launch> launches;
};
