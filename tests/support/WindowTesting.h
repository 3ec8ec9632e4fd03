#pragma once

// Real-window tests (the tst_*.cpp of the onscreen/ folders): the program
// started under the test's X server with a home of its own, found and driven
// with xdotool, read with ImageMagick.
// Every wait polls with a bound; nothing sleeps a fixed time.

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

// A home, configuration and runtime folder of the test's own, so that the
// program finds no other instance and writes nothing outside.
struct TestHome
{
    QTemporaryDir dir;

    QString Home() const { return dir.filePath(QStringLiteral("home")); }
    QString Config() const { return dir.filePath(QStringLiteral("config")); }
    QString Runtime() const { return dir.filePath(QStringLiteral("runtime")); }
    QString Documents() const { return Home() + QStringLiteral("/Documents"); }
    // Where the program's crash handler writes its log (HowItEnded shows it).
    QString Desktop() const { return Home() + QStringLiteral("/Desktop"); }
    // The settings folder the program resolves without "--prefsdir".
    QString Settings() const { return Config() + QStringLiteral("/Kerfwerks"); }

    bool Prepare() const
    {
        if (!dir.isValid())
            return false;
        for (const QString& path : {Home(), Config(), Runtime(), Documents(), Desktop()})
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
        // A command port of the system's choosing: a Kerfwerks running on
        // this computer holds 19840, and what other tests send there is
        // not for this program.
        env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), QStringLiteral("0"));
        // libxkbcommon-x11 hands strndup buffers that are not terminated
        // within their length, which strict string checks report as an
        // overflow inside the X keyboard set-up of every xcb program.
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        asan.remove(QRegularExpression(QStringLiteral(":?strict_string_checks=1")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        return env;
    }
};

// Runs a tool to its end within `timeoutMs`: false when it did not start,
// did not finish or crashed. Its exit code in `exitCode`, standard output
// (and error) in `output`.
inline bool RunToolToEnd(const QString& program, const QStringList& arguments, QByteArray& output,
                         int& exitCode, int timeoutMs = 20000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
    {
        output = process.errorString().toUtf8();
        return false;
    }
    if (!process.waitForFinished(timeoutMs))
    {
        process.kill();
        process.waitForFinished(5000);
        output = process.readAll() + "\n(timed out)";
        return false;
    }
    output = process.readAll();
    exitCode = process.exitCode();
    return process.exitStatus() == QProcess::NormalExit;
}

// As RunToolToEnd, and false unless the tool also ended with 0: a tool that
// reports an error (xdotool on a window that is gone, or asked for what
// needs a window manager) fails the step.
inline bool RunTool(const QString& program, const QStringList& arguments, QByteArray& output,
                    int timeoutMs = 20000, int* exitCode = nullptr)
{
    int code = -1;
    const bool ended = RunToolToEnd(program, arguments, output, code, timeoutMs);
    if (exitCode)
        *exitCode = code;
    return ended && code == 0;
}

// Passes what a child writes on to the test's log as it comes, and keeps
// its last lines for the message of a step that failed because the child
// ended: both its outputs, or only its standard error where the test reads
// the standard output itself. Lives as a child object of the process.
class ProgramTail : public QObject
{
public:
    explicit ProgramTail(QProcess& process, bool errorOnly = false)
        : QObject(&process), m_process(process), m_errorOnly(errorOnly)
    {
        setObjectName(QLatin1String(kName));
        process.setProcessChannelMode(errorOnly ? QProcess::SeparateChannels : QProcess::MergedChannels);
        if (errorOnly)
            connect(&process, &QProcess::readyReadStandardError, this, &ProgramTail::Take);
        else
            connect(&process, &QProcess::readyReadStandardOutput, this, &ProgramTail::Take);
        connect(&process, &QProcess::finished, this, &ProgramTail::Take);
    }

    // Reads what is left, then the last lines, oldest first.
    QStringList Lines()
    {
        Take();
        QStringList lines = m_lines;
        if (!m_partial.isEmpty())
            lines.append(QString::fromUtf8(m_partial));
        return lines;
    }

    static ProgramTail* Of(QProcess& process)
    {
        return static_cast<ProgramTail*>(
            process.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

private:
    static constexpr const char* kName = "kw-program-tail";
    static constexpr qsizetype kKept = 30;

    void Take()
    {
        const QByteArray bytes =
            m_errorOnly ? m_process.readAllStandardError() : m_process.readAllStandardOutput();
        if (bytes.isEmpty())
            return;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        m_partial += bytes;
        qsizetype end = 0;
        while ((end = m_partial.indexOf('\n')) >= 0)
        {
            m_lines.append(QString::fromUtf8(m_partial.left(end)));
            m_partial.remove(0, end + 1);
        }
        if (m_lines.size() > kKept)
            m_lines.remove(0, m_lines.size() - kKept);
    }

    QProcess& m_process;
    bool m_errorOnly;
    QStringList m_lines;
    QByteArray m_partial;
};

// The crash log the program's crash handler left on the desktop of the
// child's home: the handler ends the program with 1 and writes nothing on
// its outputs, and the test's home goes with the test.
inline QString CrashLogOf(const QProcess& process)
{
    const QString home = process.processEnvironment().value(QStringLiteral("HOME"));
    if (home.isEmpty())
        return QString();
    QFile log(home + QStringLiteral("/Desktop/Kerfwerks_Crash_Log.txt"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.read(16000));
}

// How a child stands, for a failed step's message: running, or how it ended
// (exit code, or the signal that killed it). Once it ended, the last lines
// it wrote (when a ProgramTail kept them) and the crash log it left go to
// the test's log in full, once: a step's message is cut short.
inline QString HowItEnded(QProcess& process)
{
    if (process.state() != QProcess::NotRunning)
        return QStringLiteral("still running");
    QString text;
    if (process.error() == QProcess::FailedToStart)
        text = QStringLiteral("did not start: ") + process.errorString();
    else if (process.exitStatus() == QProcess::CrashExit)
        text = QStringLiteral("was killed by signal %1").arg(process.exitCode());
    else
        text = QStringLiteral("ended with exit code %1").arg(process.exitCode());
    QStringList lines;
    bool kept = false;
    if (ProgramTail* tail = ProgramTail::Of(process))
    {
        kept = true;
        lines = tail->Lines();
    }
    const QString crash = CrashLogOf(process);
    if (kept && lines.isEmpty())
        text += QStringLiteral(", having written nothing");
    if (!crash.isEmpty())
        text += QStringLiteral(", leaving a crash log");
    if ((!lines.isEmpty() || !crash.isEmpty()) && !process.property("kw-end-told").toBool())
    {
        process.setProperty("kw-end-told", true);
        QString details = QStringLiteral("The program ") + text;
        if (!lines.isEmpty())
            details += QStringLiteral("; its last lines:\n  ") + lines.join(QStringLiteral("\n  "));
        if (!crash.isEmpty())
            details += QStringLiteral("\nIts crash log:\n") + crash;
        qWarning().noquote() << details;
    }
    if (!lines.isEmpty() || !crash.isEmpty())
        text += QStringLiteral(" (in the log above)");
    return text;
}

#ifdef KW_PROGRAM_FROM_TEST
// The program under test, found from this test's own folder: the build
// knows it only by a relative path, so that the test compiles alike in every
// checkout.
inline QString ProgramPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(KW_PROGRAM_FROM_TEST));
}

// Starts the program under test with `env` (a test home's) and `arguments`,
// its output going on to the test's log (HowItEnded shows its last lines);
// false when it did not start.
inline bool StartProgram(QProcess& process, const QProcessEnvironment& env, const QStringList& arguments)
{
    process.setProcessEnvironment(env);
    if (!ProgramTail::Of(process))
        new ProgramTail(process);
    process.start(ProgramPath(), arguments);
    return process.waitForStarted(30000);
}
#endif

// Ends a program that a failed step left running.
inline void KillIfRunning(QProcess& process)
{
    if (process.state() != QProcess::NotRunning)
    {
        process.kill();
        process.waitForFinished(10000);
    }
}

// From a test's own window process: one line to the test, at once.
inline void ReportToTest(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Starts this test's own executable again as a window's process with
// `arguments` (its switch first), in `env` (a test home's), its errors on to
// the test's log; null when it did not start within `timeoutMs`.
inline std::unique_ptr<QProcess> StartSelf(const QProcessEnvironment& env, const QStringList& arguments,
                                           int timeoutMs)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), arguments);
    if (!child->waitForStarted(timeoutMs))
        return nullptr;
    return child;
}

// Ends a child a test left running, and lets it go.
inline void EndChild(std::unique_ptr<QProcess>& child)
{
    if (child)
        KillIfRunning(*child);
    child.reset();
}

// The folder beside the test that keeps its screenshots for a look.
inline QString ArtefactsFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    return folder;
}

// Ends a child through its input, as its window's user would: true when it
// then ended by itself with 0 within `timeoutMs`; killed when it did not end.
inline bool EndedThroughInput(QProcess& process, int timeoutMs = 20000)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
    {
        KillIfRunning(process);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The root window's id: xdotool lists it for any process.
inline QString RootWindowId()
{
    static const QString id = []
    {
        QByteArray out;
        if (!RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")}, out, 10000))
            return QString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Window id: (0x[0-9a-fA-F]+)")).match(QString::fromUtf8(out));
        bool ok = false;
        const qulonglong value = m.captured(1).toULongLong(&ok, 16);
        return ok ? QString::number(value) : QString();
    }();
    return id;
}

// The mapped top-level windows of the display, one a line: id, process,
// place, size and title; for the message of a step that lost its window.
inline QString DescribeWindows()
{
    QByteArray out;
    int code = -1;
    // xdotool's search ends with 1 when it found nothing.
    if (!RunToolToEnd(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--maxdepth"),
                       QStringLiteral("1"), QStringLiteral("--name"), QString()},
                      out, code, 10000))
        return QStringLiteral("(no window list: %1)").arg(QString::fromUtf8(out.trimmed()));
    QStringList lines;
    for (const QString& id : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    {
        if (id == RootWindowId())
            continue;
        QByteArray pid;
        QByteArray name;
        QByteArray geometry;
        RunToolToEnd(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), id}, pid, code, 10000);
        RunToolToEnd(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, name, code, 10000);
        RunToolToEnd(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id}, geometry, code, 10000);
        const QString place = QString::fromUtf8(geometry)
                                  .section(QLatin1Char('\n'), 1)
                                  .simplified()
                                  .remove(QStringLiteral(" (screen: 0)"));
        lines.append(QStringLiteral("%1 pid %2 %3 \"%4\"")
                         .arg(id, QString::fromUtf8(pid.trimmed()), place, QString::fromUtf8(name.trimmed())));
    }
    return lines.isEmpty() ? QStringLiteral("(no window mapped)") : lines.join(QLatin1Char('\n'));
}

// xdotool with `arguments`, what it printed into `output` when asked; false
// unless it ended with 0, and then what it said and the windows then mapped
// go to the test's log.
inline bool Xdo(const QStringList& arguments, QByteArray* output = nullptr)
{
    QByteArray out;
    const bool ok = RunTool(QStringLiteral("xdotool"), arguments, out);
    if (output)
        *output = out;
    if (!ok)
        qWarning().noquote() << "xdotool" << arguments.join(QLatin1Char(' ')) << "failed:" << out.trimmed()
                             << "\nwindows mapped now:\n" + DescribeWindows();
    return ok;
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

// The visible windows of process `pid`, with geometry, from one xdotool call.
// Empty while it shows none, and when a window went away during the call:
// callers poll for the window they wait for.
inline QList<ShownWindow> VisibleWindows(qint64 pid)
{
    const QString root = RootWindowId();
    QByteArray out;
    int code = -1;
    // xdotool's search ends with 1 when it found nothing.
    if (!RunToolToEnd(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(pid), QString(),
                       QStringLiteral("getwindowgeometry"), QStringLiteral("%@")},
                      out, code, 10000) ||
        code != 0)
        return {};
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

// The ids of the windows xdotool's search finds for `criteria` ("--name",
// "^Title$", ...); empty when it finds none, which it ends with 1 for.
inline QStringList SearchWindows(const QStringList& criteria)
{
    QByteArray out;
    int code = -1;
    if (!RunToolToEnd(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + criteria, out, code,
                      10000) ||
        code != 0)
        return {};
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The title of window `id`; nothing when the window went away or the tool
// failed.
inline std::optional<QString> WindowTitle(const QString& id)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, out, 10000))
        return std::nullopt;
    return QString::fromUtf8(out).trimmed();
}

// The program's main window among the visible windows of `pid`: titled with
// the program's name and wider than any dialog, or exactly `size` when one
// is given. None while it is not mapped yet.
inline std::optional<ShownWindow> MainWindowOf(qint64 pid, QSize size = QSize())
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        const bool sized =
            size.isValid() ? (w.width == size.width() && w.height == size.height()) : w.width > 1000;
        if (!sized)
            continue;
        const std::optional<QString> name = WindowTitle(w.id);
        if (name && name->contains(QLatin1String("Kerfwerks")))
            return w;
    }
    return std::nullopt;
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

// A bound on work whose time grows with its size (shapes read and drawn),
// set from a calibration step: the same work on a part of the size, as the
// program does it, timed by the test on this machine now, beside whatever
// else the machine runs. The bound is `margin` times the calibration scaled
// linearly to the whole size, and never below `floorMs`, the bound of a
// user's step. The calibration's fixed part (its windows, screenshots and
// tools) is scaled too, which widens the bound: the read and the drawing of
// a project of 100,000 boxes took 5 to 9 times as long as those of 10,000
// at loads of one to six times the processors. The margin covers the load
// changing while the work runs.
inline int ScaledBoundMs(qint64 calibrationMs, double scale, int floorMs, double margin = 3.0)
{
    const double bound = double(calibrationMs) * scale * margin;
    return int(qBound(double(floorMs), bound, double(std::numeric_limits<int>::max() / 2)));
}

// A screenshot of the whole screen; null on failure.
inline QImage Screenshot(const QString& path)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, out))
        return QImage();
    return QImage(path);
}

// The screen area of window `w`.
inline QRect AreaOf(const ShownWindow& w)
{
    return QRect(w.x, w.y, w.width, w.height);
}

// The bound of a user's step in a real-window test: a window, dialog, page
// or menu shown or gone, an area painted again. Such a step took under 3 s
// in the sanitizer build beside a busy loop on every processor (a load of
// five times the processors); the bound is ten times that.
constexpr int kUserStepMs = 30000;

// Pixels that differ between `a` and `b` over `area` (the whole of both
// when empty); every pixel when their sizes differ.
inline qint64 DifferingPixels(const QImage& a, const QImage& b, const QRect& area = QRect())
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return std::numeric_limits<qint64>::max();
    const QRect r = area.isEmpty() ? a.rect() : area & a.rect();
    qint64 count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// A screenshot once the screen over `area` (all of it when empty) holds
// still: two shots in a row alike there, and when `before` is given, unlike
// it by more than `changed` pixels, so that a step the program has not yet
// drawn does not pass for one drawn. A text cursor's blink between two
// shots only takes another pair. Null when that did not come within
// `timeoutMs`.
inline QImage SettledScreenshot(const QString& path, int timeoutMs = kUserStepMs, const QRect& area = QRect(),
                                const QImage& before = QImage(), qint64 changed = 0)
{
    QImage last;
    QImage settled;
    PollUntil(
        [&]
        {
            const QImage shot = Screenshot(path);
            if (shot.isNull())
                return false;
            const bool still = DifferingPixels(shot, last, area) == 0;
            last = shot;
            if (still && (before.isNull() || DifferingPixels(shot, before, area) > changed))
                settled = shot;
            return !settled.isNull();
        },
        timeoutMs);
    return settled;
}

// What the screen shows over `area` now; null on failure.
inline QImage ScreenArea(const QRect& area, const QString& path)
{
    const QImage shot = Screenshot(path);
    return shot.isNull() ? QImage() : shot.copy(area);
}

// Whether more than the share `changed` of the pixels of `a` differ from
// those of `b`, which has the same size.
inline bool MostlyDiffers(const QImage& a, const QImage& b, double changed)
{
    if (a.isNull() || a.size() != b.size())
        return false;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) > changed * double(a.width()) * a.height();
}

// Waits until the screen over `area`, where a window that closed showed
// `look`, no longer shows it: more than the share `changed` of its pixels
// differ from the look. Without a window manager the screen keeps a closed
// window's pixels until the window below paints that area again, which a
// busy program does some time later. A window that opens there counts too.
// True at once when there is no look to compare.
inline bool WaitRepainted(const QRect& area, const QImage& look, const QString& path, int timeoutMs,
                          double changed = 0.5)
{
    if (look.isNull())
        return true;
    return PollUntil([&] { return MostlyDiffers(ScreenArea(area, path), look, changed); }, timeoutMs);
}

// Gives window `id` the keyboard focus and waits until it has it. Without a
// window manager nothing else does: "windowactivate" needs one, and keys go
// to the window under the pointer until a window has the focus.
inline bool FocusWindow(const QString& id)
{
    return Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
}

// The lines a test's child process (the program's window, started by the
// test itself) writes on its standard output, read as they come.
struct ChildReports
{
    QProcess* child = nullptr;
    QStringList lines;

    void Read()
    {
        child->waitForReadyRead(10);
        while (child->canReadLine())
            lines.append(QString::fromUtf8(child->readLine()).trimmed());
    }
    // The first line that starts with `prefix`, or none.
    QString First(const QString& prefix) const
    {
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                return line;
        return QString();
    }
    // The newest such line, or none.
    QString Last(const QString& prefix) const
    {
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines.at(i).startsWith(prefix))
                return lines.at(i);
        return QString();
    }
    // Until a line starts with `prefix` (or the child ends).
    bool WaitForFirst(const QString& prefix, int timeoutMs)
    {
        return PollUntil(
                   [&]
                   {
                       Read();
                       return !First(prefix).isEmpty() || child->state() != QProcess::Running;
                   },
                   timeoutMs) &&
               !First(prefix).isEmpty();
    }
    // Until the newest line that starts with `prefix` holds `part`.
    bool WaitForLast(const QString& prefix, const QString& part, int timeoutMs)
    {
        return PollUntil(
                   [&]
                   {
                       Read();
                       return Last(prefix).contains(part) || child->state() != QProcess::Running;
                   },
                   timeoutMs) &&
               Last(prefix).contains(part);
    }
};

// Releases every key of the xdotool key chords `keys` ("ctrl+q", "Return"):
// a chord cut short would stay held for the next program on the display.
// Also the last step on a failed test's way out, where nothing checks it.
inline bool ReleaseKeys(const QStringList& keys)
{
    QStringList names;
    for (const QString& chord : keys)
        names += chord.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    QByteArray out;
    return names.isEmpty() ||
           RunTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("keyup")} + names, out);
}

// Types the key chords `keys` into window `id`: focused first, then each
// chord pressed and released on the server, so that a window that closes on
// a press leaves no key held. On a failure every key is released.
inline bool PressKeys(const QString& id, const QStringList& keys)
{
    if (!FocusWindow(id))
        return false;
    QByteArray out;
    if (RunTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys, out))
        return true;
    ReleaseKeys(keys);
    return false;
}

// Types `text` into the focused item view's search, every key at once: a
// view starts its search anew when, as it handles the keys, more than the
// keyboard input interval (400 ms) passes between two, which a loaded
// machine's repaint between keys typed one by one can take.
inline bool TypeSearch(const QString& text)
{
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), text});
}

// For a test's child process that shows a window: runs `end` once the test
// closes the child's standard input, so the test ends it without a kill or
// a key aimed at a window that goes.
inline void WhenInputCloses(QObject* owner, const std::function<void()>& end)
{
    auto* input = new QSocketNotifier(0, QSocketNotifier::Read, owner);
    QObject::connect(input, &QSocketNotifier::activated,
                     [input, end]
                     {
                         char buffer[64];
                         if (std::fread(buffer, 1, 1, stdin) == 0)
                         {
                             input->setEnabled(false);
                             end();
                         }
                     });
}

// The same, quitting `app`.
inline void QuitWhenInputCloses(QCoreApplication& app, QObject* owner)
{
    WhenInputCloses(owner, [&app] { app.quit(); });
}

// The first shown window of process `pid` titled with one of `names` (the
// window system's title may carry the program's name after a dash); which
// one in `seen` when given.
inline std::optional<ShownWindow> ShownTitled(qint64 pid, const QStringList& names, QString* seen = nullptr)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        const std::optional<QString> title = WindowTitle(w.id);
        for (const QString& name : names)
        {
            if (title && (*title == name || title->startsWith(name + QStringLiteral(" \u2014"))))
            {
                if (seen)
                    *seen = name;
                return w;
            }
        }
    }
    return std::nullopt;
}

// A screenshot into `shotPath`, also kept under `name` in the folder that
// KW_WINDOW_SHOTS names, for a look; false when there is none.
inline bool KeepScreenshot(const QString& shotPath, const QString& name)
{
    const QImage shot = Screenshot(shotPath);
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return !shot.isNull();
}
