#include "CoreGui/foundation/ReplacingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The file a chain of links ends at; `path` itself when it is no link.
QString EndOfLinks(QString path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;
        if (::lstat(Native(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(Native(path).constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return path;
        target.resize(length);
        const QString next = QFile::decodeName(target);
        path = QDir::cleanPath(QFileInfo(next).isAbsolute() ? next
                                                            : QFileInfo(path).absolutePath() + '/' + next);
    }
    return path;
}

QString UniqueSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return suffix + QStringLiteral(".part");
}

int CreateExclusive(const QString& path)
{
    int fd = -1;
    do
        fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Keeps `from` as `to`: a second name for the old file, which is on the disk
// already; a copy where the file system has no such names.
bool KeepAs(const QString& from, const QString& to)
{
    if (::unlink(Native(to).constData()) != 0 && errno != ENOENT)
        return false;
    if (::link(Native(from).constData(), Native(to).constData()) == 0)
        return true;
    return QFile::copy(from, to);
}

// A new name in a folder survives a crash only once the folder is on the
// disk too. Some file systems cannot sync a folder; the file itself is.
void SyncFolder(const QString& file)
{
    const int fd =
        ::open(Native(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

ReplacingFile::ReplacingFile(const QString& path) : QFile(path) {}

ReplacingFile::~ReplacingFile()
{
    Drop();
}

bool ReplacingFile::open(OpenMode mode)
{
    if (isOpen() || m_fd >= 0)
    {
        setErrorString(QStringLiteral("The file is open already"));
        return false;
    }
    if (!(mode & WriteOnly) || (mode & (ReadOnly | Append)))
    {
        setErrorString(QStringLiteral("A replacing file is written from its start only"));
        return false;
    }
    const QString path = QFileInfo(fileName()).absoluteFilePath();
    m_target = m_links == Links::Follow ? EndOfLinks(path) : path;
    m_writeFailed = false;

    struct stat info;
    const bool exists = ::lstat(Native(m_target).constData(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return Fail(QStringLiteral("open"), EISDIR);

    if (!m_temporarySuffix.isEmpty())
    {
        m_temporary = m_target + m_temporarySuffix;
        // Whatever is there (a leftover, a planted link) goes; a folder stays
        // and the open below fails on it.
        ::unlink(Native(m_temporary).constData());
        m_fd = CreateExclusive(m_temporary);
    }
    else
    {
        for (int tries = 0; tries < 100 && m_fd < 0; ++tries)
        {
            m_temporary = m_target + UniqueSuffix();
            m_fd = CreateExclusive(m_temporary);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (m_fd < 0)
    {
        const int error = errno;
        m_temporary.clear();
        return Fail(QStringLiteral("create"), error);
    }
    // The replacement keeps the old file's permissions.
    if (exists && S_ISREG(info.st_mode))
        ::fchmod(m_fd, info.st_mode & 07777);
    if (!QFile::open(m_fd, mode, DontCloseHandle))
    {
        const QString why = errorString();
        Drop();
        setErrorString(why);
        return false;
    }
    return true;
}

qint64 ReplacingFile::writeData(const char* data, qint64 length)
{
    const qint64 written = QFile::writeData(data, length);
    if (written != length)
        m_writeFailed = true;
    return written;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0 || !isOpen())
    {
        setErrorString(QStringLiteral("The file is not open"));
        return false;
    }
    if (m_writeFailed || !QFile::flush() || QFile::error() != QFileDevice::NoError)
    {
        const QString why = errorString();
        Drop();
        setErrorString(why.isEmpty() ? QStringLiteral("Writing failed") : why);
        return false;
    }
    QFile::close();

    int result = 0;
    do
        result = ::fdatasync(m_fd);
    while (result != 0 && errno == EINTR);
    // A file system without syncs (some network and user-space ones) keeps
    // the file as well as it can; a failed sync is a failed save.
    if (result != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        return Fail(QStringLiteral("sync"), errno);

    // The kernel reports some write errors only here (network file systems,
    // quotas); the descriptor is gone either way.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail(QStringLiteral("close"), errno);

    if (!m_keepSuffix.isEmpty())
    {
        struct stat info;
        if (::lstat(Native(m_target).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            !KeepAs(m_target, m_target + m_keepSuffix))
            return Fail(QStringLiteral("keep the previous file"), errno);
    }

    if (m_renamer)
    {
        if (!m_renamer(m_temporary, m_target))
            return Fail(QStringLiteral("rename"), EIO);
    }
    else if (::rename(Native(m_temporary).constData(), Native(m_target).constData()) != 0)
        return Fail(QStringLiteral("rename"), errno);
    m_temporary.clear();
    SyncFolder(m_target);
    return true;
}

void ReplacingFile::cancelWriting()
{
    Drop();
}

void ReplacingFile::close()
{
    Drop();
}

bool ReplacingFile::Fail(const QString& step, int error)
{
    Drop();
    setErrorString(
        QStringLiteral("%1 %2: %3").arg(step, m_target, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

void ReplacingFile::Drop()
{
    if (QFile::isOpen())
        QFile::close();
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty())
    {
        ::unlink(Native(m_temporary).constData());
        m_temporary.clear();
    }
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, ReplacingFile::Links links)
{
    ReplacingFile file(path);
    file.setLinks(links);
    auto fail = [&]
    {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0)
    {
        // A full disk or a size limit ends a write early; the next one
        // reports why.
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return fail();
        data += written;
        left -= written;
    }
    if (!file.commit())
        return fail();
    return true;
}
