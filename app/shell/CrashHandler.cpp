#include "app/shell/CrashHandler.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>

#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
constexpr int kMaxFrames = 16;
// Frames of the handler and the signal return above the faulting one.
constexpr int kSpareFrames = 8;
constexpr size_t kPathSize = 4096;
constexpr size_t kHeaderSize = 512;
// Each of the two step lists keeps at most this much of its names.
constexpr size_t kNamesSize = 32 * 1024;
constexpr size_t kAltStackSize = 64 * 1024;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char g_path[kPathSize];
char g_header[kHeaderSize];
size_t g_headerLength = 0;

// The undo and redo block, written by the GUI thread into the buffer not in
// use and then published; the handler reads the published one.
struct NamesBlock
{
    char text[2 * kNamesSize + 64];
    size_t length = 0;
};
NamesBlock g_names[2];
std::atomic<int> g_published{-1};

// Set rarely (once at start-up); earlier texts are kept, as a crash on
// another thread may still be reading one.
std::atomic<const QByteArray*> g_supportData{nullptr};
// Never freed: a crash during exit may still use them.
std::deque<QByteArray>* g_supportTexts = nullptr;
char* g_altStack = nullptr;

std::atomic<bool> g_reporting{false};
bool g_installed = false;

void WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

void* FaultingAddress(void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return nullptr;
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
    return nullptr;
#endif
}

// The trace, then the step names and the support data. Async-signal-safe.
void WriteCrashLog(void* const* frames, int count)
{
    if (!g_path[0])
        return;
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    WriteAll(fd, g_header, g_headerLength);
    if (count > 0)
        backtrace_symbols_fd(frames, count, fd);
    const int names = g_published.load();
    if (names >= 0)
        WriteAll(fd, g_names[names].text, g_names[names].length);
    else
        WriteText(fd, "\n\nUndo Stack:\n\n\nRedo Stack:\n");
    if (const QByteArray* support = g_supportData.load(); support && !support->isEmpty())
    {
        WriteText(fd, "\n\nSupport Data:\n");
        WriteAll(fd, support->constData(), size_t(support->size()));
        WriteText(fd, "\n\n");
    }
    ::close(fd);
}

void ReportCrash(int /*signal*/, siginfo_t* /*info*/, void* context)
{
    // A fault while reporting (or on a second thread) ends at once.
    if (g_reporting.exchange(true))
        ::_exit(1);
    void* frames[kMaxFrames + kSpareFrames];
    const int count = backtrace(frames, kMaxFrames + kSpareFrames);
    // The trace starts at the faulting frame; without it, below the handler.
    int first = std::min(count, 1);
    if (void* pc = FaultingAddress(context))
    {
        for (int i = 0; i < count; ++i)
            if (frames[i] == pc)
            {
                first = i;
                break;
            }
    }
    WriteCrashLog(frames + first, std::min(count - first, kMaxFrames));
    ::_exit(1);
}

// Appends "\n<name>" lines while they fit in `room` bytes.
void AppendNames(QByteArray& out, const QStringList& names, size_t room)
{
    size_t used = 0;
    for (const QString& name : names)
    {
        const QByteArray line = '\n' + name.toUtf8();
        if (used + size_t(line.size()) > room)
            break;
        out.append(line);
        used += size_t(line.size());
    }
}

class UndoWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int type = int(event->type());
        if (type == LaserEvent_UndoStackChanged || type == LaserEvent_UndoRedoDone)
        {
            const UndoStack* stack = GetUndoStack();
            SetCrashLogUndoNames(stack->GetUndoNames(), stack->GetRedoNames());
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void InstallCrashHandler()
{
    if (g_installed)
        return;
    g_installed = true;

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QByteArray path = desktop.isEmpty()
                                ? QByteArray()
                                : QFile::encodeName(desktop + QStringLiteral("/Kerfwerks_Crash_Log.txt"));
    if (!path.isEmpty() && size_t(path.size()) < kPathSize)
        std::memcpy(g_path, path.constData(), size_t(path.size()) + 1);

    const QByteArray header = QStringLiteral("Crash Log Stack Trace for %1 v%2:\n\n ")
                                  .arg(QStringLiteral("Kerfwerks"), AppVersionText())
                                  .toUtf8()
                                  .left(qsizetype(kHeaderSize));
    std::memcpy(g_header, header.constData(), size_t(header.size()));
    g_headerLength = size_t(header.size());
    SetCrashLogUndoNames(QStringList(), QStringList());

    // The first trace loads the unwinder, which must not happen in the
    // handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    // A stack of its own, so a stack overflow can still be reported.
    stack_t alternate{};
    alternate.ss_size = std::max<size_t>(kAltStackSize, size_t(SIGSTKSZ));
    g_altStack = new char[alternate.ss_size];
    alternate.ss_sp = g_altStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action{};
    action.sa_sigaction = ReportCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void WatchUndoStackForCrashLog(QCoreApplication& app)
{
    app.installEventFilter(new UndoWatcher(&app));
}

void SetCrashLogUndoNames(const QStringList& undo, const QStringList& redo)
{
    QByteArray block("\n\nUndo Stack:\n");
    AppendNames(block, undo, kNamesSize);
    block.append("\n\nRedo Stack:\n");
    AppendNames(block, redo, kNamesSize);
    const int target = g_published.load() == 0 ? 1 : 0;
    NamesBlock& names = g_names[target];
    names.length = std::min(size_t(block.size()), sizeof names.text);
    std::memcpy(names.text, block.constData(), names.length);
    g_published.store(target);
}

void SetCrashLogSupportData(const QString& text)
{
    if (!g_supportTexts)
        g_supportTexts = new std::deque<QByteArray>();
    g_supportTexts->push_back(text.toUtf8());
    g_supportData.store(&g_supportTexts->back());
}

QString CrashLogPath()
{
    return QFile::decodeName(g_path);
}
