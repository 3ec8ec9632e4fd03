#include "CoreGui/foundation/DebugLog.h"

#include "CoreGui/foundation/SettingsFolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTime>

#include <cstdio>
#include <cstdlib>

std::atomic<bool> DebugLogEnabled{false};

namespace
{
// Guards the file: opening, every write and closing.
QMutex g_logLock;
QFile* g_logFile = nullptr;
std::atomic<QtMessageHandler> g_previous{nullptr};
std::atomic<bool> g_installed{false};

char LevelLetter(QtMsgType type)
{
    switch (type)
    {
    case QtDebugMsg:
        return 'D';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    default:
        return 'I';
    }
}

void WriteLine(QtMsgType type, const QMessageLogContext& context, const QByteArray& text)
{
    const QTime now = QTime::currentTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d  %c: ", now.hour(), now.minute(), now.second(),
                  now.msec(), LevelLetter(type));
    QByteArray line(stamp);
    line += text;
    if (context.function)
        line += " (" + QByteArray(context.function) + ':' + QByteArray::number(context.line) + ')';
    line += '\n';

    QMutexLocker lock(&g_logLock);
    // Switching off closes the file under this lock: a writer that passed
    // the flag test finds it closed and writes nothing.
    if (!g_logFile || !g_logFile->isOpen())
        return;
    g_logFile->write(line);
    g_logFile->flush();
}
} // namespace

QString DebugLogPath()
{
    return DocumentsFolder() + QStringLiteral("/%1Log.txt").arg(QStringLiteral("Kerfwerks"));
}

void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (DebugLogEnabled.load())
        WriteLine(type, context, text.toLocal8Bit());
    const QtMessageHandler previous = g_previous.load();
    if (previous)
        previous(type, context, text);
    if (type == QtFatalMsg)
        std::abort();
}

void InstallMessageHandler()
{
    if (g_installed.exchange(true))
        return;
    g_previous.store(qInstallMessageHandler(MessageHandler));
}

void EnableDebugLog(bool on)
{
    if (on)
    {
        {
            QMutexLocker lock(&g_logLock);
            if (!g_logFile)
            {
                // QFile takes the path as Unicode, so any Documents folder
                // works; a desktop without one gets it.
                const QString path = DebugLogPath();
                QDir().mkpath(QFileInfo(path).absolutePath());
                auto* file = new QFile(path);
                if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                {
                    delete file;
                    return;
                }
                g_logFile = file;
            }
        }
        DebugLogEnabled.store(true);
        qDebug() << QGuiApplication::applicationDisplayName()
                 << QDateTime::currentDateTime().toString(Qt::TextDate);
        return;
    }
    DebugLogEnabled.store(false);
    QThread::msleep(200);
    QMutexLocker lock(&g_logLock);
    delete g_logFile;
    g_logFile = nullptr;
}
