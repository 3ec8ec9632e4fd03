#pragma once

// A disk that fails: the preloaded library of FailingCallsShim.cpp fails the
// chosen calls on the files of one folder while a FailingCalls lives;
// WriteAccess answers that the user may not write them. The
// test's CMake preloads it; without it, Arm() is false.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>

#include <dlfcn.h>

class FailingCalls
{
public:
    enum Call
    {
        None = 0,
        Write = 1,
        Sync = 2,
        Close = 4,
        Rename = 8,
        WriteAccess = 16,
    };

    FailingCalls() = default;
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;
    ~FailingCalls() { Arm(None, QString()); }

    // The library is preloaded.
    static bool Loaded() { return Control() != nullptr; }

    // From now on `calls` fail with `error` on the files below `folder`.
    bool Arm(int calls, const QString& folder, int error = EIO)
    {
        const auto control = Control();
        if (!control)
            return false;
        const QString real = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        control(calls, QFile::encodeName(real).constData(), error);
        return true;
    }

    // How many calls failed since Arm.
    static int Failed()
    {
        using Count = int (*)();
        const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "kw_failed_calls"));
        return count ? count() : -1;
    }

private:
    using ControlFunction = void (*)(int, const char*, int);
    static ControlFunction Control()
    {
        return reinterpret_cast<ControlFunction>(dlsym(RTLD_DEFAULT, "kw_fail_calls"));
    }
};
