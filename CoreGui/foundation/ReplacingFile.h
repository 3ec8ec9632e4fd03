#pragma once

// The one way the program replaces a file: the new content goes to a
// temporary file beside the target, which takes the target's place only once
// every write, the sync to the disk and the close have succeeded. Until
// commit() returns true the old file stays byte for byte; when any step
// fails, the temporary file is removed and commit() says why. Any thread,
// one object per thread.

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

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    // Closing without commit() drops the file, as cancelWriting().
    void close() override;
    bool Fail(const QString& step, int error);
    void Drop();

    Links m_links = Links::Follow;
    QString m_temporarySuffix;
    QString m_keepSuffix;
    std::function<bool(const QString&, const QString&)> m_renamer;
    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    bool m_writeFailed = false;
};

// The bytes written to `path` through a ReplacingFile; false with the reason
// in `error` otherwise, the target untouched.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    ReplacingFile::Links links = ReplacingFile::Links::Follow);
