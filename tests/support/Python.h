#pragma once

// Runs helper scripts under the system Python 3, the interpreter that
// tools/install-deps.sh equips (python3-shapely and the OpenCV bindings).
// A missing interpreter or module is a failure of the test that needs it,
// not a reason to skip: the package script must have been run.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline QString SystemPython()
{
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Feeds `input` to `script` and gives its standard output; false with a
// reason in `error` when the script could not run or failed.
inline bool RunPython(const QString& script, const QByteArray& input, QByteArray& output, QString& error)
{
    const QString python = SystemPython();
    if (python.isEmpty())
    {
        error = QStringLiteral("python3 is missing: run tools/install-deps.sh");
        return false;
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script});
    if (!process.waitForStarted(30000))
    {
        error = QStringLiteral("python3 did not start: ") + process.errorString();
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
    {
        error = QStringLiteral("python3 failed (run tools/install-deps.sh if a module is missing): ") +
                QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    output = process.readAllStandardOutput();
    return true;
}
