#pragma once

// Real-window tests (the tst_*.cpp of the onscreen/ folders): the program
// started under the test's X server with a home of its own, found and driven
// with xdotool, read with ImageMagick.
// Every wait polls with a bound; nothing sleeps a fixed time.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

// A home, configuration and runtime folder of the test's own, so that the
// program finds no other instance and writes nothing outside.
struct TestHome
{
    QTemporaryDir dir;

    QString Home() const { return dir.filePath(QStringLiteral("home")); }
    QString Config() const { return dir.filePath(QStringLiteral("config")); }
    QString Runtime() const { return dir.filePath(QStringLiteral("runtime")); }
    QString Documents() const { return Home() + QStringLiteral("/Documents"); }
    // The settings folder the program resolves without "--prefsdir".
    QString Settings() const { return Config() + QStringLiteral("/Kerfwerks"); }

    bool Prepare() const
    {
        if (!dir.isValid())
            return false;
        for (const QString& path : {Home(), Config(), Runtime(), Documents()})
        {
            if (!QDir().mkpath(path))
                return false;
        }
        return QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The program's debug lines go to its standard error, which the
        // test's output shows (and CTest reads for "RefCount mismatch").
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        env.remove(QStringLiteral("KW_SETTINGSFOLDER"));
        // libxkbcommon-x11 hands strndup buffers that are not terminated
        // within their length, which strict string checks report as an
        // overflow inside the X keyboard set-up of every xcb program.
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        asan.remove(QRegularExpression(QStringLiteral(":?strict_string_checks=1")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        return env;
    }
};

// Runs a tool to its end within `timeoutMs`; false when it did not finish
// or failed to start. Standard output (and error) in `output`.
inline bool RunTool(const QString& program, const QStringList& arguments, QByteArray& output,
                    int timeoutMs = 20000, int* exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return false;
    if (!process.waitForFinished(timeoutMs))
    {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    output = process.readAll();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.exitStatus() == QProcess::NormalExit;
}

// One mapped top-level window of a process.
struct ShownWindow
{
    QString id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The root window's id: xdotool lists it for any process.
inline QString RootWindowId()
{
    static const QString id = []
    {
        QByteArray out;
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")}, out, 10000);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Window id: (0x[0-9a-fA-F]+)")).match(QString::fromUtf8(out));
        bool ok = false;
        const qulonglong value = m.captured(1).toULongLong(&ok, 16);
        return ok ? QString::number(value) : QString();
    }();
    return id;
}

// The visible windows of process `pid`, with geometry, from one xdotool call.
inline QList<ShownWindow> VisibleWindows(qint64 pid)
{
    const QString root = RootWindowId();
    QByteArray out;
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QString(), QStringLiteral("getwindowgeometry"),
             QStringLiteral("%@")},
            out, 10000);
    QList<ShownWindow> windows;
    static const QRegularExpression block(
        QStringLiteral("Window (\\d+)\\s+Position: (-?\\d+),(-?\\d+)[^\\n]*\\s+Geometry: (\\d+)x(\\d+)"));
    auto it = block.globalMatch(QString::fromUtf8(out));
    while (it.hasNext())
    {
        const QRegularExpressionMatch m = it.next();
        ShownWindow w;
        w.id = m.captured(1);
        w.x = m.captured(2).toInt();
        w.y = m.captured(3).toInt();
        w.width = m.captured(4).toInt();
        w.height = m.captured(5).toInt();
        if (w.id != root)
            windows.append(w);
    }
    return windows;
}

inline const ShownWindow* FindWindow(const QList<ShownWindow>& windows, int width, int height)
{
    for (const ShownWindow& w : windows)
    {
        if (w.width == width && w.height == height)
            return &w;
    }
    return nullptr;
}

// Polls `done` every 20 ms until it holds or `timeoutMs` passed.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
        // Drains the pipes of the test's child processes: a child whose
        // output nobody reads blocks once the pipe is full.
        QCoreApplication::processEvents();
    }
    return true;
}

// A screenshot of the whole screen; null on failure.
inline QImage Screenshot(const QString& path)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, out))
        return QImage();
    return QImage(path);
}

// For a test's child process that shows a window: quits `app` once the test
// closes the child's standard input, so the test ends it without a kill.
inline void QuitWhenInputCloses(QCoreApplication& app, QObject* owner)
{
    auto* input = new QSocketNotifier(0, QSocketNotifier::Read, owner);
    QObject::connect(input, &QSocketNotifier::activated,
                     [&app]
                     {
                         char buffer[64];
                         if (std::fread(buffer, 1, 1, stdin) == 0)
                             app.quit();
                     });
}
