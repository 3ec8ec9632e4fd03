// Linked into every test executable of a ThreadSanitizer build only.
//
// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK): until it execs,
// the child runs in this process's memory, and the sanitizer's interceptors
// it passes on the way change the state of this process's starting thread.
// After the first child, that thread's reads and writes went unseen and its
// hand-overs to other threads were lost, so races were missed and reports
// came with no race behind them. The sanitizer follows a fork(), so such a
// start is a fork() here, as Qt's own fallback does it: the child runs the
// same function and exits with its result. The executable's definition comes
// before the sanitizer's own in the lookup, so Qt's call lands here.

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    int* parentTid = va_arg(more, int*);
    void* tls = va_arg(more, void*);
    int* childTid = va_arg(more, int*);
    va_end(more);

    constexpr int vforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkLike) != vforkLike || (flags & CLONE_THREAD) != 0 || (flags & 0xff) != SIGCHLD)
    {
        using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
        static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        if (!next)
        {
            errno = ENOSYS;
            return -1;
        }
        return next(fn, stack, flags, arg, parentTid, tls, childTid);
    }

    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(fn(arg));
    if ((flags & CLONE_PIDFD) != 0 && parentTid)
    {
        // The kernel would have put a descriptor of the child there; a child
        // not yet waited for can still be opened so, exited or not.
        const long fd = syscall(SYS_pidfd_open, pid, 0);
        if (fd < 0)
        {
            const int failed = errno;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            errno = failed;
            return -1;
        }
        *parentTid = int(fd);
    }
    return pid;
}
