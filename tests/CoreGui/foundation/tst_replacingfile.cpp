// The file replacement every writer uses: the old file whole until the new
// one is complete, its permissions kept, links followed or replaced as
// asked, a planted temporary name never followed, the previous file kept
// when asked, and nothing left behind by a file that is not committed.
// Names up to the longest the file system takes are written. A user's file
// is refused where the user may not write it (tried as another user than
// root, who may write any file), and its replacement removes what writes
// of it killed half way left beside it.

#include "CoreGui/foundation/ReplacingFile.h"

#include "support/FileContents.h"
#include "support/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <QScopeGuard>

#include <cerrno>
#include <csignal>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The user a test that runs as root writes as: "nobody" on Debian.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// What a user's-file write of `path` did, in a process of its own.
struct ChildWrite
{
    bool ran = false;
    bool committed = false;
    bool failedToCreate = false;
    QString reason;
};

// Writes `bytes` to `path` as a user's file in a child process, as
// `uid`/`gid` when they are given (the test runs as root).
ChildWrite WriteInChild(const QString& path, const QByteArray& bytes, uid_t uid, gid_t gid)
{
    ChildWrite result;
    int channel[2];
    if (::pipe(channel) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        if (uid != uid_t(-1) && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                                 ::setresuid(uid, uid, uid) != 0))
            ::_exit(3);
        ReplacingFile file(path);
        file.setUsersFile(true);
        const bool committed =
            file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        const QByteArray report =
            QByteArray(committed ? "1" : "0") + (file.failedToCreate() ? "1" : "0") + file.reason().toUtf8();
        if (::write(channel[1], report.constData(), size_t(report.size())) != report.size())
            ::_exit(4);
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0)
    {
        ::close(channel[0]);
        return result;
    }
    QByteArray report;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.size() < 2)
        return result;
    result.ran = true;
    result.committed = report.at(0) == '1';
    result.failedToCreate = report.at(1) == '1';
    result.reason = QString::fromUtf8(report.mid(2));
    return result;
}

// A child that opens `path` as a user's file, writes half of it and waits
// to be killed (a minute at most): the write a crash interrupts.
pid_t StartWriteToKill(const QString& path)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ready[0]);
        ::alarm(60);
        ReplacingFile file(path);
        file.setUsersFile(true);
        const bool open = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write("half") == 4;
        if (::write(ready[1], open ? "1" : "0", 1) != 1)
            ::_exit(4);
        while (true)
            ::pause();
    }
    ::close(ready[1]);
    char answer = '0';
    const bool ok = child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
    ::close(ready[0]);
    if (child > 0 && !ok)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return ok ? child : -1;
}

bool ChangeOwner(const QString& path, uid_t uid, gid_t gid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// The mode bits as stat(2) gives them.
int Mode(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

class TestReplacingFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesWholeAndKeepsThePermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        QVERIFY(Write(path, "old"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        ReplacingFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("new content"), qint64(11));
        // Until the commit the old file is what readers see.
        QCOMPARE(ReadAll(path), QByteArray("old"));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(ReadAll(path), QByteArray("new content"));
        QCOMPARE(Mode(path), 0640);
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("job.kwrk2")});
    }

    void notCommittedLeavesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("destroyed") << false;
    }
    void notCommittedLeavesNothing()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        QVERIFY(Write(path, "old"));
        {
            ReplacingFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(Entries(dir.path()).size(), 2);
            file.write("half");
            if (cancel)
            {
                file.cancelWriting();
                QVERIFY(!file.commit());
            }
        }
        QCOMPARE(ReadAll(path), QByteArray("old"));
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("prefs.ini")});
    }

    // A link at the target: followed, the file it names is replaced and the
    // link stays; replaced, the link goes and the file it names is never
    // made.
    void linksAtTheTarget_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("followed") << true << false;
        QTest::newRow("followed, dangling") << true << true;
        QTest::newRow("replaced") << false << false;
        QTest::newRow("replaced, dangling") << false << true;
    }
    void linksAtTheTarget()
    {
        QFETCH(bool, follow);
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("real.kwrk2"));
        if (!dangling)
            QVERIFY(Write(target, "theirs"));
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        QVERIFY(QFile::link(target, path));
        ReplacingFile file(path);
        file.setLinks(follow ? ReplacingFile::Links::Follow : ReplacingFile::Links::Replace);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        if (follow)
        {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(ReadAll(target), QByteArray("mine"));
            QCOMPARE(file.targetPath(), target);
        }
        else
        {
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(ReadAll(path), QByteArray("mine"));
            QCOMPARE(ReadAll(target), dangling ? QByteArray("<missing>") : QByteArray("theirs"));
        }
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("job.kwrk2")});
        QCOMPARE(Entries(elsewhere.path()),
                 follow || !dangling ? QStringList{QStringLiteral("real.kwrk2")} : QStringList());
    }

    // A named temporary file ("prefs.ini.new") that is already there, even
    // as a link, is replaced, never written through; the previous file
    // stays as ".old".
    void namedTemporaryAndThePreviousFile()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        const QString planted = elsewhere.filePath(QStringLiteral("planted"));
        QVERIFY(Write(path, "first"));
        QVERIFY(QFile::link(planted, path + QStringLiteral(".new")));
        ReplacingFile file(path);
        file.setTemporarySuffix(QStringLiteral(".new"));
        file.setKeepPrevious(QStringLiteral(".old"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(!QFileInfo(path + QStringLiteral(".new")).isSymLink());
        file.write("second");
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(ReadAll(path), QByteArray("second"));
        QCOMPARE(ReadAll(path + QStringLiteral(".old")), QByteArray("first"));
        QCOMPARE(Entries(dir.path()),
                 (QStringList{QStringLiteral("prefs.ini"), QStringLiteral("prefs.ini.old")}));
        QCOMPARE(Entries(elsewhere.path()), QStringList());
    }

    // The temporary file beside a name of up to 255 bytes fits beside it;
    // one cut short stays whole UTF-8 characters. A longer name is refused
    // before anything is written.
    void longNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        const QString three = QString::fromUtf8("\xe8\xa8\xad");    // three bytes in UTF-8
        const QString four = QString::fromUtf8("\xf0\x9f\x94\xa5"); // four bytes
        QTest::newRow("243 bytes") << QStringLiteral("a").repeated(238) + QStringLiteral(".kwrk") << true;
        QTest::newRow("250 bytes") << three.repeated(81) + QStringLiteral("a.kwrk2") << true;
        QTest::newRow("255 bytes") << three.repeated(83) + QStringLiteral(".kwrk2") << true;
        QTest::newRow("255 bytes, four-byte characters")
            << QStringLiteral("a") + four.repeated(62) + QStringLiteral(".kwrk2") << true;
        QTest::newRow("256 bytes") << QStringLiteral("a").repeated(250) + QStringLiteral(".kwrk2") << false;
    }
    void longNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (written)
            QVERIFY2(Write(path, "old"), "the file system does not take the name");
        ReplacingFile file(path);
        file.setUsersFile(true);
        if (!written)
        {
            QVERIFY(!file.open(QIODevice::WriteOnly));
            QVERIFY(file.failedToCreate());
            QCOMPARE(file.reason(), SystemReason(ENAMETOOLONG));
            QCOMPARE(Entries(dir.path()), QStringList());
            return;
        }
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        const QStringList during = Entries(dir.path());
        QCOMPARE(during.size(), 2);
        for (const QString& entry : during)
        {
            const QByteArray bytes = QFile::encodeName(entry);
            QVERIFY(bytes.size() <= 255);
            // Whole characters: the name reads back as it was written.
            QCOMPARE(QFile::encodeName(QString::fromUtf8(bytes)), bytes);
            QVERIFY(!entry.contains(QChar::ReplacementCharacter));
        }
        QCOMPARE(file.write("new"), qint64(3));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(ReadAll(path), QByteArray("new"));
        QCOMPARE(Entries(dir.path()), QStringList{name});
    }

    // A user's file is replaced only where the user may write it, as a
    // write in place would be: the folder lets the user make files, so the
    // rename alone would pass. Root may write any file, so the test writes
    // as another user.
    void usersFileWhereTheUserMayNotWrite_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("made read-only by its owner") << 0444 << true << false << false;
        QTest::newRow("writable by its owner") << 0644 << true << false << true;
        QTest::newRow("someone else's") << 0644 << false << false << false;
        QTest::newRow("a link to a read-only file") << 0444 << true << true << false;
        QTest::newRow("a link to a writable file") << 0600 << true << true << true;
    }
    void usersFileWhereTheUserMayNotWrite()
    {
        QFETCH(int, mode);
        QFETCH(bool, own);
        QFETCH(bool, link);
        QFETCH(bool, replaced);
        const bool root = ::geteuid() == 0;
        if (!own && !root)
            QSKIP("a file of another user is made by root only");
        QTemporaryDir dir;
        // The folder: the writing user's own, so that the user may make
        // files in it.
        const QString folder = dir.filePath(QStringLiteral("designs"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/job.kwrk2");
        const QString path = link ? folder + QStringLiteral("/link.kwrk2") : target;
        QVERIFY(Write(target, "old"));
        if (link)
            QVERIFY(QFile::link(target, path));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        if (root)
        {
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
            QVERIFY(ChangeOwner(folder, kOtherUser, kOtherGroup));
            if (own)
                QVERIFY(::lchown(QFile::encodeName(target).constData(), kOtherUser, kOtherGroup) == 0);
            if (link)
                QVERIFY(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup) == 0);
        }
        const QStringList before = Entries(folder);
        const ChildWrite write =
            WriteInChild(path, "new", root ? kOtherUser : uid_t(-1), root ? kOtherGroup : gid_t(-1));
        QVERIFY2(write.ran, "the writing process did not report");
        QCOMPARE(write.committed, replaced);
        QCOMPARE(ReadAll(target), replaced ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(Entries(folder), before);
        if (link)
            QVERIFY(QFileInfo(path).isSymLink());
        if (!replaced)
        {
            QVERIFY(write.failedToCreate);
            QCOMPARE(write.reason, SystemReason(EACCES));
        }
        else
        {
            QCOMPARE(Mode(target), mode);
        }
    }

    // A write killed half way leaves its temporary file; the next write of
    // the same user's file removes it, and nothing else: not the files of
    // other names, not the leftover of another file whose name starts the
    // same, not the temporary file of a write still running, which then
    // completes.
    void leftoversOfKilledWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sibling");
        QTest::newRow("a short name") << QStringLiteral("job.kwrk2") << QStringLiteral("job.kwrk");
        // 255 bytes each, the first 234 the same: both are cut for their
        // temporary files.
        const QString three = QString::fromUtf8("\xe8\xa8\xad");
        QTest::newRow("names cut for their temporary files")
            << three.repeated(83) + QStringLiteral(".kwrk2")
            << three.repeated(78) + QStringLiteral("b").repeated(15) + QStringLiteral(".kwrk2");
    }
    void leftoversOfKilledWrites()
    {
        QFETCH(QString, name);
        QFETCH(QString, sibling);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(Write(path, "old"));
        QVERIFY(Write(dir.filePath(sibling), "old"));
        QStringList others;
        for (const QString& other :
             {name + QStringLiteral(".Xq3Zr9.part.mine"), name + QStringLiteral(".Xq3Z.part"),
              name + QStringLiteral(".Xq3-r9.part"), QStringLiteral("other.kwrk2.Xq3Zr9.part")})
        {
            if (QFile::encodeName(other).size() <= 255)
                others.append(other);
        }
        for (const QString& file : std::as_const(others))
            QVERIFY(Write(dir.filePath(file), "not a leftover"));

        // Killed writes of the file and of its sibling.
        QStringList kept = Entries(dir.path());
        const auto killWrite = [&dir](const QString& target, QStringList& before) -> QString
        {
            const pid_t child = StartWriteToKill(target);
            if (child <= 0 || ::kill(child, SIGKILL) != 0 || ::waitpid(child, nullptr, 0) != child)
                return QString();
            QStringList left = Entries(dir.path());
            for (const QString& entry : std::as_const(before))
                left.removeOne(entry);
            before = Entries(dir.path());
            return left.size() == 1 && ReadAll(dir.filePath(left.first())) == "half" ? left.first()
                                                                                     : QString();
        };
        QStringList seen = kept;
        const QString siblingLeftover = killWrite(dir.filePath(sibling), seen);
        QVERIFY2(!siblingLeftover.isEmpty(), "the sibling's killed write left no file");
        const QString leftover = killWrite(path, seen);
        QVERIFY2(!leftover.isEmpty(), "the killed write left no file");
        kept.append(siblingLeftover);

        // A write still running beside it.
        ReplacingFile running(path);
        running.setUsersFile(true);
        QVERIFY(running.open(QIODevice::WriteOnly));
        running.write("running");
        QStringList runningTemporary = Entries(dir.path());
        for (const QString& entry : std::as_const(seen))
            runningTemporary.removeOne(entry);
        QCOMPARE(runningTemporary.size(), 1);

        // Not a user's file: leftovers are not looked for.
        QString error;
        QVERIFY(WriteWholeFile(path, "plain", &error));
        QVERIFY(Entries(dir.path()).contains(leftover));

        ReplacingFile next(path);
        next.setUsersFile(true);
        QVERIFY(next.open(QIODevice::WriteOnly));
        next.write("next");
        QVERIFY2(next.commit(), qPrintable(next.errorString()));
        QCOMPARE(ReadAll(path), QByteArray("next"));
        QStringList expected = kept + runningTemporary;
        expected.sort();
        QCOMPARE(Entries(dir.path()), expected);
        for (const QString& file : std::as_const(others))
            QCOMPARE(ReadAll(dir.filePath(file)), QByteArray("not a leftover"));

        QVERIFY2(running.commit(), qPrintable(running.errorString()));
        QCOMPARE(ReadAll(path), QByteArray("running"));
        kept.sort();
        QCOMPARE(Entries(dir.path()), kept);
    }

    void refusesWhatItCannotReplace()
    {
        QTemporaryDir dir;
        // A folder at the target.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        ReplacingFile folder(dir.filePath(QStringLiteral("folder")));
        QVERIFY(!folder.open(QIODevice::WriteOnly));
        QVERIFY(!folder.errorString().isEmpty());
        // Read access is not what it is for.
        ReplacingFile reading(dir.filePath(QStringLiteral("b.txt")));
        QVERIFY(!reading.open(QIODevice::ReadWrite));
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("folder")});
        // A folder that cannot be written: the file in it stays.
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        QVERIFY(Write(locked + QStringLiteral("/a.txt"), "old"));
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0500) == 0);
        auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0700); });
        if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
            QSKIP("runs as root: every folder is writable");
        QString error;
        QVERIFY(!WriteWholeFile(locked + QStringLiteral("/a.txt"), "new", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadAll(locked + QStringLiteral("/a.txt")), QByteArray("old"));
        QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.txt")});
    }
};

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
