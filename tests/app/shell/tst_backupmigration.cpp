/*
 * Runs MigrateLegacyBackups() on real files and checks what ends up where. Before each test,
 * init() points the settings folder at a new temporary directory, and the tests lay out its backup
 * subfolder by hand. After the migration they read back names and contents, and search the
 * captured debug messages for failed moves. Loose visible files are expected in the legacy
 * subfolder, while subfolders, hidden files and files whose name is already taken there stay put.
 */
#include "CoreGui/foundation/SettingsFolder.h"
#include "app/shell/BackupMigration.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Creates or overwrites a file; false if it can't be opened, as when its folder is missing, or if
// the write falls short.
bool Touch(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Includes hidden files, or the test could not see that .hidden stayed behind. Sorted by name so
// the result can be compared with a fixed list.
QStringList Files(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

QStringList Folders(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestBackupMigration : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString Backup() const { return m_dir->filePath(QStringLiteral("backup")); }

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's directory with its contents, so no
        // test sees files of another.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        SetSettingsFolder(m_dir->path());
    }

    void oldBackupsMoveIntoLegacy()
    {
        QVERIFY(QDir().mkpath(Backup() + QStringLiteral("/prefs")));
        QVERIFY(QDir().mkpath(Backup() + QStringLiteral("/legacy")));
        QVERIFY(Touch(Backup() + QStringLiteral("/prefs/kept.ini"), "p"));
        QVERIFY(Touch(Backup() + QStringLiteral("/prefs_2023.ini"), "one"));
        QVERIFY(Touch(Backup() + QStringLiteral("/machines_2023.json"), "two"));
        QVERIFY(Touch(Backup() + QStringLiteral("/.hidden"), "h"));
        MessageCapture log(true);
        MigrateLegacyBackups();
        QCOMPARE(Files(Backup() + QStringLiteral("/legacy")),
                 (QStringList{"machines_2023.json", "prefs_2023.ini"}));
        QCOMPARE(Files(Backup()), QStringList{".hidden"});
        // The test never made machine_settings; the migration adds it beside the folders that were
        // there.
        QCOMPARE(Folders(Backup()), (QStringList{"legacy", "machine_settings", "prefs"}));
        QCOMPARE(Files(Backup() + QStringLiteral("/prefs")), QStringList{"kept.ini"});
        QFile moved(Backup() + QStringLiteral("/legacy/prefs_2023.ini"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("one"));
        QVERIFY(log.DebugTexts().filter(QStringLiteral("Unable to move")).isEmpty());
    }

    void aNameInLegacyStays()
    {
        // The same name on both sides: the copy in legacy must survive with its old content, and
        // the newer file stays where it was.
        QVERIFY(QDir().mkpath(Backup() + QStringLiteral("/legacy")));
        QVERIFY(Touch(Backup() + QStringLiteral("/legacy/prefs.ini"), "older"));
        QVERIFY(Touch(Backup() + QStringLiteral("/prefs.ini"), "newer"));
        QVERIFY(Touch(Backup() + QStringLiteral("/other.ini"), "x"));
        const QString stuck = QDir(Backup()).absoluteFilePath(QStringLiteral("prefs.ini"));
        // Two starts in a row. The first moves other.ini and reports prefs.ini; the second finds
        // only prefs.ini and reports it again. The capture is created anew each round, so each one
        // expects exactly one message.
        for (int start = 0; start < 2; ++start)
        {
            MessageCapture log(true);
            MigrateLegacyBackups();
            QCOMPARE(log.DebugTexts().filter(QStringLiteral("Unable to move")),
                     QStringList{QStringLiteral("Unable to move: ") + stuck});
        }
        QCOMPARE(Files(Backup()), QStringList{"prefs.ini"});
        QFile older(Backup() + QStringLiteral("/legacy/prefs.ini"));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
        QVERIFY(QFileInfo::exists(Backup() + QStringLiteral("/legacy/other.ini")));
    }

    void noBackupFolderYet()
    {
        QVERIFY(!QFileInfo::exists(Backup()));
        MigrateLegacyBackups();
        // Checked before the next line, because listing a folder that doesn't exist also gives an
        // empty result.
        QCOMPARE(Folders(Backup()), (QStringList{"legacy", "machine_settings", "prefs"}));
        QVERIFY(Files(Backup() + QStringLiteral("/legacy")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBackupMigration)
#include "tst_backupmigration.moc"
