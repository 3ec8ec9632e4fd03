// The backup browser over a folder of backups: only time-stamped names are
// listed, oldest first, as "<date> (<size>)" with IEC sizes; the newest is
// current and described when the dialog shows; copying and accepting hand
// out the current backup.

#include "app/shell/BackupBrowser.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/PrefsBackups.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

namespace
{
// Describes a backup by its file name, so the pane shows which one it is.
class NamingHandler : public BackupHandler
{
public:
    // Fills the inherited dir. The name pattern leaves out other file types before any look at the
    // date, and NoSort promises no order, so the oldest-first rows checked below can't rest on
    // this listing.
    explicit NamingHandler(const QString& folder)
    {
        dir = QDir(folder, QStringLiteral("*.kwprefs"), QDir::NoSort, QDir::Files);
    }
    QString Describe(const QFileInfo& file) const override { return QStringLiteral("About ") + file.fileName(); }
    QString Title() const override { return QStringLiteral("Pick a backup"); }
};

// True only when the file opened and every byte was written, so callers wrap it in QVERIFY and a
// failed setup stops the test there. It creates no folders; the parent must exist already. The
// file closes on return, so its full size is on disk before a dialog reads it.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

class TestBackupBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Creates the folder if needed and returns its path. The temporary directory is shared by all
    // tests of the object, so each test passes a name of its own to keep its backups out of the
    // others' lists.
    QString Folder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void rowsAndNewestSelected()
    {
        const QString folder = Folder(QStringLiteral("three"));
        // The sizes are picked for the text they give: 1260 / 1024 = 1.2305, shown as 1.23 KiB;
        // 2048 is exactly 2.00 KiB; five bytes over 3 MiB still round to 3.00 MiB.
        QVERIFY(WriteFile(folder + QStringLiteral("/20240101_100000.kwprefs"), QByteArray(1260, 'a')));
        QVERIFY(WriteFile(folder + QStringLiteral("/20240202_100000.kwprefs"), QByteArray(2048, 'b')));
        QVERIFY(WriteFile(folder + QStringLiteral("/20240303_100000.kwprefs"), QByteArray(3 * 1024 * 1024 + 5, 'c')));
        // Two near misses: this one has the right extension but no time stamp, the next has a time
        // stamp but the wrong extension. A count of three rows shows that both are left out.
        QVERIFY(WriteFile(folder + QStringLiteral("/notes.kwprefs"), "not a backup"));
        QVERIFY(WriteFile(folder + QStringLiteral("/20240404_100000.txt"), "other kind"));
        NamingHandler handler(folder);

        BackupBrowser dialog(&handler);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick a backup"));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lstBackups"));
        auto* details = dialog.findChild<QTextBrowser*>(QStringLiteral("txtBackupDetails"));
        QCOMPARE(list->count(), 3);
        const QStringList sizes{QStringLiteral("1.23 KiB"), QStringLiteral("2.00 KiB"), QStringLiteral("3.00 MiB")};
        // Row numbers and indexes into Backups() must agree, as each row's text is built here from
        // the backup at the same index.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(list->item(row)->text(),
                     QStringLiteral("%1 (%2)").arg(BackupDisplayName(dialog.Backups().at(row)), sizes.at(row)));
        // Building the dialog fills the list but selects nothing: the pane holds its hint and the
        // selected path is empty until the dialog is shown.
        QVERIFY(details->toPlainText().contains(QStringLiteral("Select any item to the left to view details.")));
        QCOMPARE(list->currentRow(), -1);
        QVERIFY(dialog.SelectedPath().isEmpty());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(details->toPlainText(), QStringLiteral("About 20240303_100000.kwprefs"));
        // Passed through QFileInfo so that it has the same absolute form as the path the dialog
        // returns.
        const QString newest = QFileInfo(folder + QStringLiteral("/20240303_100000.kwprefs")).absoluteFilePath();
        QCOMPARE(dialog.SelectedPath(), newest);

        // The details follow the row.
        list->setCurrentRow(0);
        QCOMPARE(details->toPlainText(), QStringLiteral("About 20240101_100000.kwprefs"));
        // Back to the newest row, since Load hands out whichever row is current; left on row 0,
        // the last check would get the January file.
        list->setCurrentRow(2);

        // Load accepts with the newest file.
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QCOMPARE(box->buttons().size(), 2);
        // Found by its label. It stays null if no button reads Load, and the QVERIFY after the
        // loop stops the test before the null pointer is used.
        QPushButton* load = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QLatin1String("Load"))
                load = qobject_cast<QPushButton*>(b);
        QVERIFY(load);
        QCOMPARE(box->buttonRole(load), QDialogButtonBox::AcceptRole);
        QVERIFY(box->button(QDialogButtonBox::Cancel));
        // A real click, so the way from the button through the box to the dialog's result is
        // tested too. The path must still be readable after the dialog has closed.
        QTest::mouseClick(load, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.SelectedPath(), newest);
    }

    // A file that passes the handler's pattern but has no date counts as no backup at all: the
    // list stays empty and the pane says so.
    void onlyAnUndatedFile()
    {
        const QString folder = Folder(QStringLiteral("notes"));
        QVERIFY(WriteFile(folder + QStringLiteral("/notes.kwprefs"), "not a backup"));
        NamingHandler handler(folder);
        BackupBrowser dialog(&handler);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lstBackups"));
        QCOMPARE(list->count(), 0);
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(dialog.findChild<QTextBrowser*>(QStringLiteral("txtBackupDetails"))->toPlainText().trimmed(),
                 QStringLiteral("No valid backups found."));
        // Accepting works even with nothing to pick, so an accepted result alone doesn't promise a
        // path; callers have to check for an empty one.
        dialog.accept();
        QVERIFY(dialog.SelectedPath().isEmpty());
    }

    void copyingThePathAndTheContent()
    {
        const QString folder = Folder(QStringLiteral("copy"));
        // The two escaped bytes are the UTF-8 form of one accented letter. The copied text below
        // must hold that single character, which fails if the bytes are decoded as Latin-1, where
        // they become two.
        QVERIFY(WriteFile(folder + QStringLiteral("/20240101_100000.kwprefs"), "{\"name\": \"caf\xc3\xa9\"}"));
        NamingHandler handler(folder);
        BackupBrowser dialog(&handler);
        QMenu* menu = dialog.ContextMenu();
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Copy Backup Path"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Copy Backup Content"));

        QClipboard* clipboard = QGuiApplication::clipboard();
        // A marker text: if either action wrote anything, even an empty string, without a current
        // row, it would be gone.
        clipboard->setText(QStringLiteral("kept"));
        // No row is current before the dialog shows.
        menu->actions().at(0)->trigger();
        menu->actions().at(1)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        menu->actions().at(0)->trigger();
        QCOMPARE(clipboard->text(), QFileInfo(folder + QStringLiteral("/20240101_100000.kwprefs")).absoluteFilePath());
        menu->actions().at(1)->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("{\"name\": \"caf\u00e9\"}"));
    }

    void preferencesBackupsAreDescribed()
    {
        // Must come before PrefsBackupFolder() and the handler, so that both work in the temporary
        // directory and not in the user's own settings.
        SetSettingsFolder(Folder(QStringLiteral("settings")));
        const QString folder = PrefsBackupFolder();
        // The name is appended without a slash, unlike in the other tests, so this relies on
        // PrefsBackupFolder() returning a path that ends in one.
        QVERIFY(WriteFile(folder + QStringLiteral("20240101_100000.kwprefs"),
                          "{\"DeviceList\": [{\"Name\": \"Shop laser\", \"Type\": \"Serial\", \"DisplayName\": \"Bench\"}]}"));
        PrefsBackupHandler handler;
        BackupBrowser dialog(&handler);
        QCOMPARE(dialog.windowTitle(), handler.Title());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString text = dialog.findChild<QTextBrowser*>(QStringLiteral("txtBackupDetails"))->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Backup Created:")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Shop laser")), qPrintable(text));
    }
};

QTEST_MAIN(TestBackupBrowser)
#include "tst_backupbrowser.moc"
