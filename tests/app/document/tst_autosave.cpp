// Auto-save and the restore file with a temporary home: the copy's name for
// untitled and named documents, its format, the user's own backups left
// alone, an interrupted write that keeps the previous copy, Save and Save As
// removing the copy, and the restore offer at start.

#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/FileDialog.h"

#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/MainWindowFixture.h"
#include "support/ProjectFixtures.h"
#include "support/ScriptedBoxes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace
{
// The root's FormatVersion as xmllint reads it.
QString FormatOf(const QString& path)
{
    // The format is read by a parser other than the project's own reader, so a mistake shared by
    // writer and reader still shows. On failure the result is a text that equals neither "0" nor
    // "1", and the caller's QCOMPARE prints it along with what xmllint said.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--xpath"), QStringLiteral("string(/*/@FormatVersion)"), path});
    // waitForFinished is also false when xmllint cannot be started or runs longer than a minute;
    // the exit code is then not looked at.
    if (!lint.waitForFinished(60000) || lint.exitCode() != 0)
        return QStringLiteral("<xmllint failed: %1>")
            .arg(QString::fromLocal8Bit(lint.readAllStandardError()));
    // xmllint ends its output with a newline, which would spoil the comparison with "0" or "1".
    return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
}

// Works on the current project, so a SandboxedWindow has to be there first. The project is handed
// the raw pointer and no test deletes it. The tests set "modified" themselves afterwards rather
// than rely on the append.
RectShape* AddRect(float halfWidth, float halfHeight)
{
    auto* rect = new RectShape();
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = halfHeight;
    GetCurrentProject()->AppendShape(rect, false);
    return rect;
}

// The process id as lower-case hexadecimal, written without Qt.
QString PidHex()
{
    // Room for the 16 digits of a 64-bit number and the closing zero. Process 4660 gives "1234",
    // with no "0x" in front.
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(QCoreApplication::applicationPid()));
    return QString::fromLatin1(text);
}

// Sorted by name, so a comparison with a fixed list does not depend on the order on disk. Hidden
// files and links that lead nowhere are not listed.
QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
} // namespace

// Each test drives the DocumentController of a SandboxedWindow of its own; the temporary home and
// the process id are shared by all of them. DoAutoSave may leave work on its way, so WaitForSaves
// comes before a test looks at files, the restore file or the status line.
class TestAutoSave : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // The Documents folder inside the temporary home, where copies of untitled documents are
    // expected. Set once in initTestCase.
    QString documents;

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        const QString home = root.filePath(QStringLiteral("home"));
        documents = home + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(documents));
        // Both variables are set before the first window is made, so that the folders looked up
        // from them lie in the temporary root and not in the home of whoever runs the test.
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        // If the program did not follow HOME, the untitled copies would land in a real Documents
        // folder. A failure here keeps the test functions from running.
        QCOMPARE(DocumentsFolder(), documents);
    }

    void init()
    {
        // The name of an untitled copy depends on the process id alone, which stays the same for
        // the whole run. A copy left by one test would otherwise be taken for the next one's.
        for (const QString& name : Files(documents))
            QFile::remove(documents + QLatin1Char('/') + name);
    }

    void untitledKeepsOneCopyUntilSaveAs()
    {
        SandboxedWindow w;
        AddRect(10.0f, 5.0f);
        Project* project = GetCurrentProject();
        project->modified = true;
        const QString expected = documents + QStringLiteral("/AutoSave_%1.kwrk2").arg(PidHex());
        // Three auto-saves of a document that grows in between: each has something new to write,
        // and all must go to the same file rather than to three.
        for (int i = 0; i < 3; ++i)
        {
            w.window->documentController().DoAutoSave();
            w.window->documentController().WaitForSaves();
            AddRect(3.0f, 3.0f);
            project->modified = true;
        }
        QCOMPARE(Files(documents), QStringList{QFileInfo(expected).fileName()});
        QCOMPARE(FormatOf(expected), QStringLiteral("1"));
        // The restore file has two lines, each ended by a newline: the document's path, or
        // "<untitled>" when it has none, and then the path of the copy.
        QCOMPARE(ReadAll(DocumentController::RestoreFilePath()),
                 QByteArray("<untitled>\n") + expected.toUtf8() + "\n");
        // Still modified, title unchanged.
        QVERIFY(project->modified);

        QTemporaryDir target;
        const QString saved = target.filePath(QStringLiteral("named.kwrk2"));
        // Stands in for the file dialog of Save As: it fills in the chosen file and filter and
        // returns true, as if the user had accepted.
        SetQtFileDialogRunner(
            [&](const FileDialogRequest&, QStringList& files, int& filter)
            {
                files = {saved};
                filter = 1;
                return true;
            });
        // The result is kept instead of checked at once: a failing QVERIFY leaves the function,
        // and the runner, which refers to the local "saved", would stay installed after that
        // variable is gone.
        const bool ok =
            w.window->documentController().SaveProject(true) && w.window->documentController().WaitForSaves();
        SetQtFileDialogRunner({});
        QVERIFY(ok);
        QVERIFY(QFile::exists(saved));
        // Once the document has a file of its own, the copy, the restore file and the remembered
        // path must all go; a restore file left behind would bring an offer at the next start for
        // work that was saved.
        QVERIFY(!QFile::exists(expected));
        QVERIFY(!QFile::exists(DocumentController::RestoreFilePath()));
        QVERIFY(w.window->documentController().autoSavePath.isEmpty());
        QVERIFY(!project->modified);
    }

    // A fresh home may have no Documents folder: the first auto-save makes
    // it (with the user's default rights) and writes the copy there and the
    // restore file. Where it cannot be made (its place is a file, or the
    // home itself is one) the copy goes to the settings folder beside the
    // restore file, so that the next start can still offer it, and the
    // status bar says why, once.
    void documentsFolderMissing_data()
    {
        // The path, relative to the home, where a plain file stands in the way: empty for none,
        // "." for the home itself.
        QTest::addColumn<QString>("blocker");
        QTest::newRow("no Documents folder yet") << QString();
        QTest::newRow("a file where Documents goes") << QStringLiteral("Documents");
        QTest::newRow("a file for a home") << QStringLiteral(".");
    }

    void documentsFolderMissing()
    {
        QFETCH(QString, blocker);
        QTemporaryDir fresh;
        QVERIFY(fresh.isValid());
        const QString home = fresh.filePath(QStringLiteral("home"));
        const QString missing = home + QStringLiteral("/Documents");
        // With no blocker only the home is made, and Documents is left for the auto-save.
        // Otherwise the folder above the blocking file is made first: for "Documents" that is the
        // home, for "." the temporary folder, so that the home can itself become a file.
        if (blocker.isEmpty())
            QVERIFY(QDir().mkpath(home));
        else
        {
            const QString file = blocker == QLatin1String(".") ? home : missing;
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QFile plain(file);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("not a folder\n");
        }
        const QByteArray ownHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        // A guard, because a failing check returns early and later tests need the shared home
        // back. It is declared before the window and so runs after the window is gone, which keeps
        // the changed HOME in force for as long as the window lives.
        auto restoreHome = qScopeGuard([&] { qputenv("HOME", ownHome); });
        QCOMPARE(DocumentsFolder(), missing);
        // The reason "mkdir -p" gives for that folder, after its last ": ".
        QString reason;
        if (!blocker.isEmpty())
        {
            QProcess mkdir;
            // The expected reason comes from the system's own tool, not from a text fixed here. A
            // message that ends in "Documents': File exists" gives "File exists". The command
            // fails in these rows, so it does not make the folder the auto-save is about to try.
            mkdir.start(QStringLiteral("mkdir"), {QStringLiteral("-p"), missing});
            QVERIFY(mkdir.waitForFinished(30000));
            QVERIFY(mkdir.exitCode() != 0);
            reason = QString::fromLocal8Bit(mkdir.readAllStandardError()).trimmed().section(QStringLiteral(": "), -1);
            QVERIFY(!reason.isEmpty());
        }

        SandboxedWindow w;
        AddRect(10.0f, 5.0f);
        Project* project = GetCurrentProject();
        project->modified = true;
        // Clears whatever starting the window may have shown, so that the text read below comes
        // from the auto-save.
        w.window->messageLabel->clear();
        w.window->documentController().DoAutoSave();
        QVERIFY(w.window->documentController().WaitForSaves());
        // The one difference between the rows: the copy's folder. Its name and the form of the
        // restore file stay the same in the fallback.
        const QString folder = blocker.isEmpty() ? missing : SettingsFolder();
        const QString copy = folder + QStringLiteral("/AutoSave_%1.kwrk2").arg(PidHex());
        QCOMPARE(w.window->documentController().autoSavePath, copy);
        QCOMPARE(FormatOf(copy), QStringLiteral("1"));
        QCOMPARE(ReadAll(DocumentController::RestoreFilePath()), QByteArray("<untitled>\n") + copy.toUtf8() + "\n");
        if (blocker.isEmpty())
        {
            QVERIFY(QFileInfo(missing).isDir());
            // The user's default rights: what the umask leaves of 0777.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // There is no call that only reads the umask, hence the pair above: the first sets it
            // to 0 and returns the old value, the second puts that back before anything else is
            // created.
            struct stat made{};
            QCOMPARE(::stat(QFile::encodeName(missing).constData(), &made), 0);
            // With a umask of 022 this is 0755. Narrower rights than the user's default would fail
            // here just as wider ones would.
            QCOMPARE(made.st_mode & 0777, 0777 & ~mask);
            QCOMPARE(w.window->messageLabel->text(), QString());
        }
        else
        {
            QVERIFY(!QFileInfo(missing).isDir());
            // The message names the folder that could not be made, the system's reason and the
            // folder used instead, so the user can find the copy.
            QCOMPARE(w.window->messageLabel->text(),
                     QStringLiteral("Auto-save cannot make the folder %1 (%2): the copy is kept in %3")
                         .arg(missing, reason, SettingsFolder()));
        }
        // The next auto-save says nothing more.
        w.window->messageLabel->clear();
        // The document has to change again, so that there is something to save and the silence
        // below is not just an auto-save with nothing to do.
        AddRect(3.0f, 3.0f);
        project->modified = true;
        w.window->documentController().DoAutoSave();
        QVERIFY(w.window->documentController().WaitForSaves());
        QCOMPARE(w.window->messageLabel->text(), QString());
        QVERIFY(QFile::exists(copy));
        // RemoveRestoreFile takes the copy along with the restore file. In the fallback rows the
        // copy is in the settings folder, which init() does not empty.
        w.window->documentController().RemoveRestoreFile();
        QVERIFY(!QFile::exists(copy));
    }

    void namedLegacyDocument()
    {
        SandboxedWindow w;
        QTemporaryDir dir;
        AddRect(10.0f, 5.0f);
        Project* project = GetCurrentProject();
        // The old extension and format 0 belong to the document. The copy still gets ".kwrk2" and
        // format 1: "job.kwrk" becomes "job_backup.kwrk2" in the same folder.
        project->filePath = dir.filePath(QStringLiteral("job.kwrk"));
        project->formatVersion = 0;
        project->modified = true;
        w.window->documentController().DoAutoSave();
        w.window->documentController().WaitForSaves();
        const QString copy = dir.filePath(QStringLiteral("job_backup.kwrk2"));
        QVERIFY(QFile::exists(copy));
        QCOMPARE(FormatOf(copy), QStringLiteral("1"));
        // Writing the copy in format 1 must not change the open document, or the next Save would
        // turn the user's old file into the new format.
        QCOMPARE(project->formatVersion, 0);
        QCOMPARE(ReadAll(DocumentController::RestoreFilePath()),
                 project->filePath.toUtf8() + "\n" + copy.toUtf8() + "\n");
        // Save keeps the document's own format and removes the copy.
        QVERIFY(w.window->documentController().SaveProject(false) &&
                w.window->documentController().WaitForSaves());
        QCOMPARE(FormatOf(project->filePath), QStringLiteral("0"));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(DocumentController::RestoreFilePath()));
        QVERIFY(XmlLintFileErrors({project->filePath}).isEmpty());
    }

    // Which "_backup" file the auto-save may replace.
    void backupName_data()
    {
        // "existing" holds file names parted by spaces, "namedByRestoreFile" says whether the
        // restore file claims the first of them as an auto-save copy, and "written" is the name
        // the auto-save must pick.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("namedByRestoreFile");
        QTest::addColumn<QString>("written");
        QTest::newRow("none there") << QString() << false << "job_backup.kwrk2";
        QTest::newRow("user's own") << "job_backup.kwrk2" << false << "job_backup_2.kwrk2";
        QTest::newRow("left by a crash") << "job_backup.kwrk2" << true << "job_backup.kwrk2";
        QTest::newRow("two of the user's")
            << "job_backup.kwrk2 job_backup_2.kwrk2" << false << "job_backup_3.kwrk2";
    }

    void backupName()
    {
        QFETCH(QString, existing);
        QFETCH(bool, namedByRestoreFile);
        QFETCH(QString, written);
        SandboxedWindow w;
        QTemporaryDir dir;
        // Not a project at all, so that any write to one of the user's files shows in a plain
        // comparison of bytes.
        const QByteArray userBytes("<my own copy, not a project>");
        // Empty parts are skipped so that an empty column gives no names instead of one empty
        // name. names.first() below is reached only in the row that has a name.
        const QStringList names = existing.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& name : names)
            QVERIFY(Write(dir.filePath(name), userBytes));
        // The state a crash leaves: a restore file naming the copy. That line is what tells a copy
        // of the program's own from a file of the user's with the same name.
        if (namedByRestoreFile)
            QVERIFY(Write(DocumentController::RestoreFilePath(),
                          dir.filePath(QStringLiteral("job.kwrk2")).toUtf8() + "\n" +
                              dir.filePath(names.first()).toUtf8() + "\n"));
        AddRect(4.0f, 4.0f);
        Project* project = GetCurrentProject();
        project->filePath = dir.filePath(QStringLiteral("job.kwrk2"));
        project->modified = true;
        w.window->documentController().DoAutoSave();
        w.window->documentController().WaitForSaves();
        // The second auto-save must come back to its own copy. If it judged by existence alone, it
        // would find "job_backup_2.kwrk2" taken by itself and move on to "_3".
        w.window->documentController().DoAutoSave();
        w.window->documentController().WaitForSaves();
        const QString copy = dir.filePath(written);
        QCOMPARE(w.window->documentController().autoSavePath, copy);
        QCOMPARE(FormatOf(copy), QStringLiteral("1"));
        for (const QString& name : names)
        {
            // In the crash row the existing file is the one written, so it has rightly changed and
            // is left out.
            if (name != written)
                QCOMPARE(ReadAll(dir.filePath(name)), userBytes);
        }
        // A clean close removes the own copy only.
        ScriptedBoxes boxes;
        // The document is still modified, so closing asks what to do with it; choice 1 discards
        // the changes.
        boxes.choices = {1};
        QVERIFY(w.window->documentController().CloseProject());
        QVERIFY(!QFile::exists(copy));
        for (const QString& name : names)
        {
            if (name != written)
                QCOMPARE(ReadAll(dir.filePath(name)), userBytes);
        }
        // Closing leaves no current project, so a new one is made before the window goes away.
        w.window->documentController().NewProject();
    }

    void interruptedWriteKeepsThePreviousCopy()
    {
        SandboxedWindow w;
        QTemporaryDir dir;
        AddRect(10.0f, 5.0f);
        Project* project = GetCurrentProject();
        project->filePath = dir.filePath(QStringLiteral("job.kwrk2"));
        project->modified = true;
        w.window->documentController().DoAutoSave();
        w.window->documentController().WaitForSaves();
        const QString copy = w.window->documentController().autoSavePath;
        const QByteArray before = ReadAll(copy);
        const QByteArray restoreBefore = ReadAll(DocumentController::RestoreFilePath());
        // Well over the limit of 100 set below, so the next write, of a document with twenty more
        // shapes, cannot fit and has to break off.
        QVERIFY(before.size() > 200);
        for (int i = 0; i < 20; ++i)
            AddRect(1.0f + i, 2.0f);
        project->modified = true;
        {
            // The limit holds for this block only; the reads and the later write that succeeds run
            // without it.
            FileSizeLimit limit(100);
            QVERIFY(limit.Ok());
            w.window->documentController().DoAutoSave();
            w.window->documentController().WaitForSaves();
        }
        // The old copy must be intact to the byte, and the restore file must still name it: after
        // a failed write it is the one thing a restart could offer.
        QCOMPARE(ReadAll(copy), before);
        QCOMPARE(ReadAll(DocumentController::RestoreFilePath()), restoreBefore);
        QCOMPARE(Files(dir.path()), QStringList{QStringLiteral("job_backup.kwrk2")});
        // Shown once in the status bar.
        QVERIFY2(w.window->messageLabel->text().startsWith(QLatin1String("Auto-save failed")),
                 qPrintable(w.window->messageLabel->text()));
        // The message is cleared and the same failure brought about again. It must not be
        // repeated, since auto-save would otherwise report it each time it runs.
        w.window->messageLabel->clear();
        {
            FileSizeLimit limit(100);
            w.window->documentController().DoAutoSave();
            w.window->documentController().WaitForSaves();
        }
        QCOMPARE(w.window->messageLabel->text(), QString());
        // The next write goes through and writes the larger document.
        w.window->documentController().DoAutoSave();
        w.window->documentController().WaitForSaves();
        // The document has grown by twenty rectangles, so a larger file shows that new content was
        // written after the failures and not that the old copy merely survived.
        QVERIFY(ReadAll(copy).size() > before.size());
        w.window->documentController().RemoveRestoreFile();
    }

    // A link put where the copy goes, in a folder others can write, leading
    // to a file that does not exist: the copy never goes through it, so the
    // file it names is never made. A link the user did not replace a copy
    // with is theirs and stays.
    void plantedLinkIsNotWrittenThrough_data()
    {
        // "named" chooses between a copy beside the project and one in Documents; "inPlaceOfCopy"
        // says whether the auto-save already had a copy there before the link took its place.
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("inPlaceOfCopy");
        QTest::newRow("beside the project, before the first copy") << true << false;
        QTest::newRow("beside the project, in place of a copy") << true << true;
        QTest::newRow("untitled, before the first copy") << false << false;
        QTest::newRow("untitled, in place of a copy") << false << true;
    }
    void plantedLinkIsNotWrittenThrough()
    {
        QFETCH(bool, named);
        QFETCH(bool, inPlaceOfCopy);
        SandboxedWindow w;
        DocumentController& controller = w.window->documentController();
        QTemporaryDir shared;
        QTemporaryDir elsewhere;
        // Only a path: the file is never made by the test, so if it exists later, something wrote
        // through the link.
        const QString target = elsewhere.filePath(QStringLiteral("planted.kwrk2"));
        AddRect(10.0f, 5.0f);
        Project* project = GetCurrentProject();
        QString copy = documents + QStringLiteral("/AutoSave_%1.kwrk2").arg(PidHex());
        if (named)
        {
            project->filePath = shared.filePath(QStringLiteral("job.kwrk2"));
            copy = shared.filePath(QStringLiteral("job_backup.kwrk2"));
        }
        project->modified = true;
        // A first auto-save makes the controller remember this path as its own copy. The file is
        // then swapped for the link, and the document changed so that the next auto-save has work
        // to do.
        if (inPlaceOfCopy)
        {
            controller.DoAutoSave();
            controller.WaitForSaves();
            QVERIFY(QFileInfo(copy).isFile());
            QVERIFY(QFile::remove(copy));
            AddRect(3.0f, 3.0f);
            project->modified = true;
        }
        QVERIFY(QFile::link(target, copy));
        // Asked with isSymLink because an existence check follows the link and would say no, its
        // target not being there.
        QVERIFY(QFileInfo(copy).isSymLink());

        controller.DoAutoSave();
        controller.WaitForSaves();
        QVERIFY2(!QFileInfo::exists(target), "the auto-save wrote through the link");
        QCOMPARE(Files(elsewhere.path()), QStringList());
        // The restore file names the copy that was written: a file of its
        // own that xmllint reads as a project.
        const QList<QByteArray> lines = ReadAll(DocumentController::RestoreFilePath()).split('\n');
        // Two lines that each end in a newline split into three parts, the last one empty. The
        // second part is the copy's path.
        QCOMPARE(lines.size(), 3);
        const QFileInfo written(QString::fromUtf8(lines[1]));
        // isFile follows links, so a link to a real file would pass it; the second condition rules
        // that out.
        QVERIFY2(written.isFile() && !written.isSymLink(), lines[1].constData());
        QCOMPARE(FormatOf(written.filePath()), QStringLiteral("1"));
        // Here the link was there before any copy, so it counts as the user's and must still lead
        // to the same target. The test removes it itself, since init() does not see links that
        // lead nowhere.
        if (!inPlaceOfCopy)
        {
            QVERIFY(QFileInfo(copy).isSymLink());
            QCOMPARE(QFileInfo(copy).symLinkTarget(), target);
            QVERIFY(QFile::remove(copy));
        }
        controller.RemoveRestoreFile();
    }

    // Events run while the copy is written, the copy piece by piece: what
    // happens meanwhile in the window (an edit, a save, closing the
    // document) takes its course; an edit stays out of the copy, which holds
    // the document as it was when the auto-save began, and a save or close
    // leaves no copy behind.
    void eventsWhileTheCopyIsWritten_data()
    {
        QTest::addColumn<QString>("meanwhile");
        // The first events may come while the copy's numbering is made on
        // its thread, later ones while the copy is written.
        QTest::addColumn<int>("atEvent");
        // "atEvent" is how many timer ticks during the writing are let pass before the action: 0
        // acts at the first tick, 30 at the thirty-first.
        QTest::newRow("edit") << "edit" << 0;
        QTest::newRow("edit half way through the copy") << "edit" << 30;
        QTest::newRow("save") << "save" << 0;
        QTest::newRow("close") << "close" << 0;
    }
    void eventsWhileTheCopyIsWritten()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, atEvent);
        SandboxedWindow w;
        QTemporaryDir dir;
        // Enough shapes for the writing to go through many pieces, so that thirty ticks can pass
        // while it is still going on.
        for (int i = 0; i < 60; ++i)
            AddRect(1.0f + float(i), 2.0f);
        Project* project = GetCurrentProject();
        project->filePath = dir.filePath(QStringLiteral("job.kwrk2"));
        project->modified = true;
        // The bytes of the document as it is now, in the auto-save's form.
        QByteArray expected;
        // Taken before the auto-save starts and before the document's format is set to 0. The copy
        // must match these bytes, so it has to come out in format 1 whatever the document's own
        // format is.
        QVERIFY(ProjectFileIO(*project).SaveToBytes(1, QString(), expected));
        project->formatVersion = 0;

        w.window->documentController().autoSaveSliceMs = 0;
        int actions = 0;
        int events = 0;
        QTimer during;
        // An interval of 0 fires on each pass through the event loop, and so whenever the
        // auto-save lets events run.
        during.setInterval(0);
        connect(&during, &QTimer::timeout,
                [&]
                {
                    // The order of the conditions matters: a tick is counted only while the copy
                    // is being written and nothing has been done yet. Ticks before the writing
                    // starts do not use up "atEvent".
                    if (!w.window->documentController().autoSaveWriting || actions > 0 || events++ < atEvent)
                        return;
                    // Counted before the action, because saving or closing may run events of its
                    // own and enter this handler again.
                    ++actions;
                    if (meanwhile == QLatin1String("edit"))
                    {
                        // Three kinds of change at once: each existing shape moves by 5 in both
                        // directions, a shape is added and the notes are set. A copy that read any
                        // of them from the live document would differ from the expected bytes.
                        for (Shape* shape : MinListRange<Shape>(project->shapes))
                            shape->SetTransform(shape->transform * XForm(1, 0, 0, 1, 5, 5));
                        AddRect(40.0f, 40.0f);
                        project->SetNotes(QStringLiteral("meanwhile"));
                    }
                    else if (meanwhile == QLatin1String("save"))
                    {
                        QVERIFY(w.window->documentController().SaveProject(false));
                    }
                    else
                    {
                        ScriptedBoxes boxes;
                        boxes.choices = {1}; // discard
                        QVERIFY(w.window->documentController().CloseProject());
                    }
                });
        during.start();
        // The timer fires inside this call, while the copy is written; it is stopped as soon as
        // the call returns.
        w.window->documentController().DoAutoSave();
        during.stop();
        QVERIFY(w.window->documentController().WaitForSaves());
        // Without this the test could pass with the action never having run, for instance if the
        // writing ended before the chosen tick.
        QCOMPARE(actions, 1);
        QVERIFY(!w.window->documentController().autoSaveWriting);
        // Nothing of a document closed during the writing may still be held once the auto-save is
        // over.
        QVERIFY(w.window->documentController().closedDuringAutoSave.isEmpty());
        const QString copy = dir.filePath(QStringLiteral("job_backup.kwrk2"));
        if (meanwhile == QLatin1String("edit"))
        {
            QVERIFY(ReadAll(copy) == expected);
            QCOMPARE(ReadAll(DocumentController::RestoreFilePath()),
                     project->filePath.toUtf8() + "\n" + copy.toUtf8() + "\n");
            // The sixty from the start and the one added meanwhile: the edit is kept out of the
            // copy but not lost from the document.
            QCOMPARE(project->CountShapes(), 61);
            QCOMPARE(project->notes, QStringLiteral("meanwhile"));
            w.window->documentController().RemoveRestoreFile();
            return;
        }
        // A save or a close makes the copy pointless, so one still being written at that moment
        // must not turn up afterwards, nor a restore file naming it.
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(DocumentController::RestoreFilePath()));
        if (meanwhile == QLatin1String("save"))
        {
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("job.kwrk2"))));
            QVERIFY(!project->modified);
        }
        else
        {
            QCOMPARE(GetCurrentProject(), nullptr);
            // The closed document's shapes are all freed, including any the writing still needed
            // when the close came.
            QCOMPARE(Shape::LiveShapeCount(), 0);
            w.window->documentController().NewProject();
        }
    }

    void restoreOffer_data()
    {
        // "asked" is whether the question must appear at all; "documentName" is the path the
        // document must carry after a yes.
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("copyExists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("documentName");
        QTest::newRow("no") << "/work/job.kwrk2" << true << false << true << QString();
        QTest::newRow("yes") << "/work/job.kwrk2" << true << true << true << "/work/job.kwrk2";
        QTest::newRow("yes, untitled") << "<untitled>" << true << true << true << QString();
        QTest::newRow("copy missing") << "/work/job.kwrk2" << false << true << false << QString();
        QTest::newRow("first line empty") << QString() << true << true << false << QString();
    }

    void restoreOffer()
    {
        QFETCH(QString, firstLine);
        QFETCH(bool, copyExists);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, documentName);
        SandboxedWindow w;
        QTemporaryDir dir;
        // The copy: a document with one rectangle.
        const QString copy = dir.filePath(QStringLiteral("AutoSave_1f.kwrk2"));
        if (copyExists)
        {
            // Written from a separate project, so that the window's own document stays empty and
            // the single shape counted below can only come from the copy.
            Project scratch;
            scratch.AppendShape(new RectShape(), false);
            QVERIFY(ProjectFileIO(scratch).SaveToPath(copy, 1, QString()));
        }
        QVERIFY(
            Write(DocumentController::RestoreFilePath(), firstLine.toUtf8() + "\n" + copy.toUtf8() + "\n"));
        const QByteArray copyBytes = ReadAll(copy);

        ScriptedBoxes boxes;
        // The answer is set in every row, also where no question is expected; there the list of
        // boxes shown must stay empty.
        boxes.answers = {answer};
        w.window->documentController().RunRestoreOffer();
        if (asked)
        {
            QCOMPARE(
                boxes.boxes,
                QStringList{QStringLiteral("question | Restore File Found | It appears your last project "
                                           "wasn't closed properly, but we have a backup.\nWould you like to "
                                           "load it?\nProject: ") +
                            firstLine});
        }
        else
            QCOMPARE(boxes.boxes, QStringList());
        // The restore file goes in each row, even when the copy is missing or its first line is
        // empty, so the same offer does not come back at the next start.
        QVERIFY(!QFile::exists(DocumentController::RestoreFilePath()));
        // The copy stays whatever the answer.
        QCOMPARE(ReadAll(copy), copyBytes);
        Project* project = GetCurrentProject();
        QVERIFY(project);
        if (asked && answer)
        {
            // The name comes from the first line of the restore file, not from the copy, so a
            // later Save goes to the user's file. "<untitled>" gives an empty path.
            QCOMPARE(project->filePath, documentName);
            // What was loaded is not in the user's own file yet, so the document has to count as
            // changed.
            QVERIFY(project->modified);
            QCOMPARE(project->CountShapes(), 1);
        }
        else
        {
            // With a no, or with nothing to offer, the window keeps the empty, unnamed and
            // unchanged document it started with.
            QVERIFY(project->filePath.isEmpty());
            QVERIFY(!project->modified);
            QCOMPARE(project->CountShapes(), 0);
        }
    }
};

QTEST_MAIN(TestAutoSave)
#include "tst_autosave.moc"
