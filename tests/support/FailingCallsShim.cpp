// Preloaded into a test (LD_PRELOAD): fails the chosen file calls - write,
// the syncs, close, rename - on the files of one folder, as a failing disk
// would, or answers that the user may not write them (faccessat), and
// passes every other call on. The test arms it through
// kw_fail_calls (support/FailingCalls.h). Built without the sanitizers,
// whose run-time comes after it.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
enum Call
{
    kWrite = 1,
    kSync = 2,
    kClose = 4,
    kRename = 8,
    kWriteAccess = 16,
};

std::atomic<int> g_calls{0};
std::atomic<int> g_error{EIO};
std::atomic<int> g_hits{0};
char g_folder[4096];

bool InFolder(const char* path)
{
    const size_t length = std::strlen(g_folder);
    return length > 0 && path && std::strncmp(path, g_folder, length) == 0 &&
           (path[length] == '/' || path[length] == '\0');
}

bool Armed(int call)
{
    return (g_calls.load(std::memory_order_acquire) & call) != 0;
}

bool OpenInFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return InFolder(path);
}

bool Hit(int call, bool inFolder)
{
    if (!Armed(call) || !inFolder)
        return false;
    g_hits.fetch_add(1);
    return true;
}

template <typename F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

#define KW_EXPORT extern "C" __attribute__((visibility("default")))

// Fails `calls` (a set of the Call bits) with `error` on the files below
// `folder` (absolute, without links); 0 disarms. Not while the calls run.
KW_EXPORT void kw_fail_calls(int calls, const char* folder, int error)
{
    g_calls.store(0, std::memory_order_release);
    std::snprintf(g_folder, sizeof g_folder, "%s", folder ? folder : "");
    g_error.store(error);
    g_hits.store(0);
    g_calls.store(calls, std::memory_order_release);
}

// How many calls failed since the last kw_fail_calls.
KW_EXPORT int kw_failed_calls()
{
    return g_hits.load();
}

KW_EXPORT ssize_t write(int fd, const void* data, size_t length)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Armed(kWrite) && Hit(kWrite, OpenInFolder(fd)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(fd, data, length);
}

KW_EXPORT int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    if (Armed(kSync) && Hit(kSync, OpenInFolder(fd)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(fd);
}

KW_EXPORT int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    if (Armed(kSync) && Hit(kSync, OpenInFolder(fd)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(fd);
}

// The descriptor is closed either way, as the kernel does.
KW_EXPORT int close(int fd)
{
    static const auto real = Next<int (*)(int)>("close");
    const bool fail = Armed(kClose) && OpenInFolder(fd);
    const int result = real(fd);
    if (result == 0 && Hit(kClose, fail))
    {
        errno = g_error.load();
        return -1;
    }
    return result;
}

KW_EXPORT int rename(const char* from, const char* to) noexcept
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    if (Armed(kRename) && Hit(kRename, InFolder(to)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(from, to);
}

KW_EXPORT int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    if (Armed(kRename) && Hit(kRename, InFolder(to)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(fromFolder, from, toFolder, to);
}

KW_EXPORT int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                        unsigned int flags) noexcept
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (Armed(kRename) && Hit(kRename, InFolder(to)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

// Only the question whether the file may be written.
KW_EXPORT int faccessat(int folder, const char* path, int mode, int flags) noexcept
{
    static const auto real = Next<int (*)(int, const char*, int, int)>("faccessat");
    if ((mode & W_OK) != 0 && Armed(kWriteAccess) && Hit(kWriteAccess, InFolder(path)))
    {
        errno = g_error.load();
        return -1;
    }
    return real(folder, path, mode, flags);
}
