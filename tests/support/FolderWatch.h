#pragma once

// The opens and reads of the files in one folder, as the kernel reports
// them (inotify): for tests of what must never read a file.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0 && inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) < 0)
        {
            close(fd);
            fd = -1;
        }
    }
    ~FolderWatch()
    {
        if (fd >= 0)
            close(fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Valid() const { return fd >= 0; }
    // The names opened or read since the last call (the kernel queues an
    // event as the call happens, so what came before is all there).
    QStringList Touched()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (;;)
        {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0)
                    names.append(QString::fromLocal8Bit(e->name));
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

private:
    int fd;
};
