#pragma once

// The program's window started through a test harness that answers commands
// on its standard input (support/app/JobWindowHarness.cpp): every line the
// harness prints is kept, so a line printed between two commands (a driver
// reporting what it was asked) is never lost; xdotool calls fail on any
// non-zero exit; an X server of a given screen size for tests that need one.

#include "support/WindowTesting.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// A left click at a screen point. A move there with --sync waits for the
// pointer to arrive, which it never does when it is there already (as after
// a click on the same button of an earlier box): then it is not moved.
inline bool ClickAt(int x, int y)
{
    QByteArray where;
    if (!Xdo({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}, &where))
        return false;
    const bool there = where.contains("X=" + QByteArray::number(x) + '\n') &&
                       where.contains("Y=" + QByteArray::number(y) + '\n');
    return (there ||
            Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)})) &&
           Xdo({QStringLiteral("click"), QStringLiteral("1")});
}

// Focuses `window` (no window manager: windowfocus) and sends the keys.
inline bool KeysTo(const QString& window, const QStringList& keys)
{
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}))
        return false;
    for (const QString& key : keys)
    {
        if (!Xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}))
            return false;
    }
    return true;
}

class HarnessSession
{
public:
    ~HarnessSession()
    {
        KillIfRunning(process);
    }

    bool Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        process.setProcessEnvironment(environment);
        // Its standard error goes on to the test's log; HowItEnded shows the
        // last lines.
        if (!ProgramTail::Of(process))
            new ProgramTail(process, true);
        process.start(program, arguments);
        return process.waitForStarted(60000);
    }

    // Reads what came; false once the process has ended.
    bool Pump(int waitMs = 50)
    {
        process.waitForReadyRead(waitMs);
        pending += process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0)
        {
            lines.append(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
        return process.state() == QProcess::Running;
    }

    // The first line from index `from` on that starts with `prefix`; empty
    // after `timeoutMs` or when the program ended.
    QString WaitLine(const QString& prefix, qsizetype from, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (true)
        {
            for (qsizetype i = from; i < lines.size(); ++i)
            {
                if (lines[i].startsWith(prefix))
                    return lines[i];
            }
            if (timer.elapsed() > timeoutMs || !Pump())
                return QString();
        }
    }

    // One command and the reply line that starts with `prefix`.
    QString Ask(const QByteArray& command, const QString& prefix)
    {
        Pump(0);
        const qsizetype from = lines.size();
        process.write(command + '\n');
        return WaitLine(prefix, from);
    }

    // The screen rectangle of the named widget; empty while hidden.
    QRect Where(const QString& name)
    {
        const QStringList parts = Ask("where " + name.toUtf8(), name + QLatin1Char(' ')).split(QLatin1Char(' '));
        if (parts.size() != 5)
            return QRect();
        return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    }

    // The screen point inside the named widget's click area; none while
    // hidden.
    std::optional<QPoint> Aim(const QString& name) { return Point("aim " + name.toUtf8(), QStringLiteral("aim")); }

    // A point the harness answered as "<word> <x> <y>".
    std::optional<QPoint> Point(const QByteArray& command, const QString& word)
    {
        const QStringList parts = Ask(command, word + QLatin1Char(' ')).split(QLatin1Char(' '));
        if (parts.size() != 3)
            return std::nullopt;
        bool okX = false;
        bool okY = false;
        const QPoint at(parts[1].toInt(&okX), parts[2].toInt(&okY));
        if (!okX || !okY)
            return std::nullopt;
        return at;
    }

    // The program's main window (its title names the program, wider than
    // the splash).
    std::optional<ShownWindow> MainWindow(int timeoutMs = 90000)
    {
        std::optional<ShownWindow> found;
        PollUntil(
            [&]
            {
                for (const ShownWindow& w : VisibleWindows(process.processId()))
                {
                    // A window that went away since the list has no title.
                    const std::optional<QString> title = WindowTitle(w.id);
                    if (title && title->contains(QLatin1String("Kerfwerks")) && w.width > 1000)
                        found = w;
                }
                return found.has_value() || !Pump(0);
            },
            timeoutMs);
        return found;
    }

    // Ends the program through its input, as closing the window does, once
    // the driver is idle (closing while it streams asks first); true when it
    // ended by itself with exit code 0.
    bool Quit(int timeoutMs = 60000)
    {
        if (!PollUntil([&] { return Ask("state", QStringLiteral("state")).contains(QLatin1String("busy=0")); },
                       timeoutMs))
            return false;
        if (Ask("quit", QStringLiteral("quitting")).isEmpty())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (Pump() && timer.elapsed() < timeoutMs)
        {
        }
        return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QProcess process;
    QStringList lines;

private:
    QByteArray pending;
};

// An X server of the test's own with one screen of the given size; its
// display is "DISPLAY" for the test's own tools while it lives.
class SizedDisplay
{
public:
    ~SizedDisplay()
    {
        if (!previous.isNull())
            qputenv("DISPLAY", previous);
        if (server.state() != QProcess::NotRunning)
        {
            server.terminate();
            if (!server.waitForFinished(10000))
                server.kill();
            server.waitForFinished(10000);
        }
    }

    bool Start(const QSize& size)
    {
        // No reset when the last client leaves: a reset under way closes
        // the connection of a program that starts at that moment.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server.waitForStarted(10000))
            return false;
        QByteArray number;
        PollUntil(
            [&]
            {
                server.waitForReadyRead(50);
                number += server.readAllStandardOutput();
                return number.contains('\n') || server.state() != QProcess::Running;
            },
            20000);
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (!ok || display < 0)
            return false;
        previous = qgetenv("DISPLAY");
        name = QStringLiteral(":%1").arg(display);
        qputenv("DISPLAY", name.toLatin1());
        return true;
    }

    QString name;

private:
    QProcess server;
    QByteArray previous;
};
