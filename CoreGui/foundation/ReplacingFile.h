#pragma once

// The one way the program replaces a file: the new content goes to a
// temporary file beside the target, which takes the target's place only once
// every write, the sync to the disk and the close have succeeded. Until
// commit() returns true the old file stays byte for byte; when any step
// fails, the temporary file is removed and commit() says why. The unique
// temporary name is the target's name, a dot, six letters and ".part", its
// start cut where the whole would pass the longest name the folder takes.
// Any thread, one object per thread.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

class ReplacingFile : public QFile
{
public:
    // A symbolic link at the target: Follow replaces the file it names (a
    // user's link to a project stays a link); Replace puts the new file in
    // the link's place and never writes where the link points.
    enum class Links
    {
        Follow,
        Replace,
    };

    explicit ReplacingFile(const QString& path);
    // A file that was not committed is dropped.
    ~ReplacingFile() override;

    void setLinks(Links links) { m_links = links; }
    // The temporary file as the target's name with this suffix (".new"),
    // instead of a unique name. A file of that name is removed first.
    void setTemporarySuffix(const QString& suffix) { m_temporarySuffix = suffix; }
    // The previous file kept as the target's name with this suffix
    // (".old") when the new one replaces it; failing to keep it fails the
    // commit.
    void setKeepPrevious(const QString& suffix) { m_keepSuffix = suffix; }
    // A file the user names and saves again and again (a project): an
    // existing one is replaced only where this user may write it, as
    // opening it for writing would allow; once it is replaced, the
    // temporary files that writes of it killed half way left beside it go
    // (those of a write still running stay).
    void setUsersFile(bool usersFile) { m_usersFile = usersFile; }
    // Tests: the final rename.
    void setRenamer(std::function<bool(const QString& from, const QString& to)> renamer)
    {
        m_renamer = std::move(renamer);
    }

    // Write-only; false with the reason in errorString() when the
    // temporary file cannot be made.
    bool open(OpenMode mode) override;
    // Flush, sync, close and rename; false, the target untouched and the
    // temporary file gone, when one of them fails.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    // The file that is replaced (the end of the links with Follow).
    QString targetPath() const { return m_target; }
    // The system's words for why the last step failed ("No space left on
    // device"); empty while nothing failed or the system gave none.
    QString reason() const { return m_reason; }
    // The failure was that of making the file (the temporary file, or a
    // file this user may not write), not of writing it.
    bool failedToCreate() const { return m_failedToCreate; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    // Closing without commit() drops the file, as cancelWriting().
    void close() override;
    bool Fail(const QString& step, int error);
    // A failure of Qt's file layer, whose text is the system's.
    bool FailWithQtError(QString why);
    void Drop();

    Links m_links = Links::Follow;
    QString m_temporarySuffix;
    QString m_keepSuffix;
    std::function<bool(const QString&, const QString&)> m_renamer;
    bool m_usersFile = false;
    QString m_target;
    QString m_temporary;
    QString m_reason;
    int m_fd = -1;
    bool m_writeFailed = false;
    bool m_failedToCreate = false;
};

// The bytes written to `path` through a ReplacingFile; false with the reason
// in `error` otherwise, the target untouched.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    ReplacingFile::Links links = ReplacingFile::Links::Follow);
