#include "CoreGui/foundation/ReplacingFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kUniqueLetters = 6;
constexpr char kPart[] = ".part";
// ".", the letters and ".part".
constexpr int kUniqueLength = 1 + kUniqueLetters + int(sizeof kPart - 1);
// A cut name ends in "~" and this many hexadecimal digits of the whole.
constexpr int kDigestLength = 8;

QString UniqueSuffix()
{
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < kUniqueLetters; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return suffix + QLatin1String(kPart);
}

// The longest name, in bytes, that the folder takes.
long NameMax(const QString& folder)
{
    const long longest = ::pathconf(Native(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : NAME_MAX;
}

// The start of the unique temporary names of `target`: its own name, or,
// where that and the unique suffix would pass `nameMax`, as much of its
// start as fits (whole characters) with a digest of the whole name, so
// that the start still belongs to this target alone.
QByteArray TemporaryStem(const QByteArray& name, long nameMax)
{
    const long room = nameMax - kUniqueLength;
    if (name.size() <= room)
        return name;
    qsizetype keep = qMax<qsizetype>(0, qsizetype(room) - 1 - kDigestLength);
    // Not inside a character of the UTF-8 name.
    while (keep > 0 && (uchar(name.at(keep)) & 0xC0) == 0x80)
        --keep;
    const QByteArray digest =
        QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(kDigestLength);
    return name.left(keep) + '~' + digest;
}

// A unique temporary name of a target whose temporary names start with
// `stem` (".abc123.part" after it).
bool IsUniqueTemporary(const char* entry, const QByteArray& stem)
{
    const size_t length = std::strlen(entry);
    if (length != size_t(stem.size()) + kUniqueLength ||
        std::strncmp(entry, stem.constData(), size_t(stem.size())) != 0)
        return false;
    const char* unique = entry + stem.size();
    if (unique[0] != '.' || std::strcmp(unique + 1 + kUniqueLetters, kPart) != 0)
        return false;
    for (int i = 1; i <= kUniqueLetters; ++i)
    {
        if (!std::strchr(kLetters, unique[i]) || unique[i] == '\0')
            return false;
    }
    return true;
}

// Removes the unique temporary files of the target whose temporary names
// start with `stem` in `folder`: those that writes killed half way left.
// A write still running holds a lock on its file, which then stays.
void RemoveLeftovers(const QString& folder, const QByteArray& stem)
{
    DIR* listing = ::opendir(Native(folder).constData());
    if (!listing)
        return;
    const auto closeListing = qScopeGuard([listing] { ::closedir(listing); });
    QList<QByteArray> found;
    while (const dirent* entry = ::readdir(listing))
    {
        if (IsUniqueTemporary(entry->d_name, stem))
            found.append(QByteArray(entry->d_name));
    }
    const int at = ::dirfd(listing);
    for (const QByteArray& name : std::as_const(found))
    {
        // Only a plain file is opened: never a link, a pipe or a device.
        struct stat named;
        if (::fstatat(at, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        const int fd = ::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            // Still the file that was locked under that name.
            struct stat again;
            if (::fstatat(at, name.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                again.st_dev == opened.st_dev && again.st_ino == opened.st_ino)
                ::unlinkat(at, name.constData(), 0);
        }
        ::close(fd);
    }
}

// 0 when this user may open the file for writing, else why not.
int WriteRefusal(const QString& path)
{
    if (::faccessat(AT_FDCWD, Native(path).constData(), W_OK, AT_EACCESS) == 0)
        return 0;
    // A file gone meanwhile is made anew; a check the system cannot make
    // refuses nothing.
    const int error = errno;
    return error == EACCES || error == EPERM || error == EROFS ? error : 0;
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
    m_failedToCreate = true;
    m_reason.clear();

    struct stat info;
    const bool exists = ::lstat(Native(m_target).constData(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return Fail(QStringLiteral("open"), EISDIR);
    const QFileInfo targetInfo(m_target);
    const QByteArray name = Native(targetInfo.fileName());
    const long nameMax = NameMax(targetInfo.absolutePath());
    // The rename at the end would fail on it, after the whole write.
    if (name.size() > nameMax)
        return Fail(QStringLiteral("create"), ENAMETOOLONG);
    // The rename needs only the folder's permission; the file's own is
    // what a write in place would meet.
    if (m_usersFile && exists && S_ISREG(info.st_mode))
    {
        if (const int refusal = WriteRefusal(m_target))
            return Fail(QStringLiteral("create"), refusal);
    }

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
        const QString stem =
            targetInfo.absolutePath() + QLatin1Char('/') + QFile::decodeName(TemporaryStem(name, nameMax));
        for (int tries = 0; tries < 100 && m_fd < 0; ++tries)
        {
            m_temporary = stem + UniqueSuffix();
            m_fd = CreateExclusive(m_temporary);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        // A write running holds its file: a sweep of leftovers passes it by.
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX | LOCK_NB);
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
        return FailWithQtError(errorString());
    m_failedToCreate = false;
    return true;
}

qint64 ReplacingFile::writeData(const char* data, qint64 length)
{
    qint64 written = QFile::writeData(data, length);
    if (written >= 0 && written < length)
    {
        // A short write has no reason: the rest, tried once more, goes
        // through or fails with one (a file size limit, a full disk).
        const qint64 more = QFile::writeData(data + written, length - written);
        if (more > 0)
            written += more;
        else if (more < 0 && m_reason.isEmpty())
            m_reason = QFile::errorString();
    }
    if (written != length)
    {
        m_writeFailed = true;
        if (written < 0 && m_reason.isEmpty())
            m_reason = QFile::errorString();
    }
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
        const QString first = m_reason;
        FailWithQtError(errorString());
        if (!first.isEmpty())
            m_reason = first;
        if (errorString().isEmpty())
            setErrorString(QStringLiteral("Writing failed"));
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

    // The lock on the temporary file lasts until it has its new name.
    const int holder = m_usersFile ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    const auto release = qScopeGuard(
        [holder]
        {
            if (holder >= 0)
                ::close(holder);
        });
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
    if (m_usersFile && m_temporarySuffix.isEmpty())
    {
        const QFileInfo target(m_target);
        const QString folder = target.absolutePath();
        RemoveLeftovers(folder, TemporaryStem(Native(target.fileName()), NameMax(folder)));
    }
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
    m_reason = QString::fromLocal8Bit(std::strerror(error));
    setErrorString(QStringLiteral("%1 %2: %3").arg(step, m_target, m_reason));
    return false;
}

bool ReplacingFile::FailWithQtError(QString why)
{
    Drop();
    m_reason = why;
    setErrorString(why);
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
