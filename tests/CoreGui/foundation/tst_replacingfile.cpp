// The file replacement every writer uses: the old file whole until the new
// one is complete, its permissions kept, links followed or replaced as
// asked, a planted temporary name never followed, the previous file kept
// when asked, and nothing left behind by a file that is not committed.

#include "CoreGui/foundation/ReplacingFile.h"

#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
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
