// Save on a disk that fails one step of the write (a preloaded library
// fails write, the syncs, close or rename on the files of the test's folder
// with the error a disk gives): the user is told which step failed and, on
// a line of its own, the system's reason; the project file stays as it
// was, no temporary file is left and the document stays modified. A file
// the user may not write (the library answers so for the files of the
// folder) is refused before anything is written.

#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"

#include "support/BoxRecorder.h"
#include "support/FailingCalls.h"
#include "support/FileContents.h"
#include "support/MainWindowFixture.h"
#include "support/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
void AddRect(float halfWidth)
{
    auto* rect = new RectShape();
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = 4.0f;
    GetCurrentProject()->AppendShape(rect, false);
}

// A first save of a design to `path` in an empty folder; its bytes.
QByteArray FirstSave(DocumentController& documents, const QString& path)
{
    Project* project = GetCurrentProject();
    AddRect(10.0f);
    project->filePath = path;
    project->modified = true;
    if (!documents.SaveProject(false) || !documents.WaitForSaves())
        return {};
    AddRect(20.0f);
    project->modified = true;
    return ReadAll(path);
}
} // namespace

class TestFailedSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(FailingCalls::Loaded(), "the failing-calls library is not preloaded"); }

    void userIsTold_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("error");
        QTest::newRow("write fails") << int(FailingCalls::Write) << EIO;
        QTest::newRow("disk full") << int(FailingCalls::Write) << ENOSPC;
        QTest::newRow("sync fails") << int(FailingCalls::Sync) << EIO;
        QTest::newRow("close fails") << int(FailingCalls::Close) << EDQUOT;
        QTest::newRow("rename fails") << int(FailingCalls::Rename) << EIO;
    }

    void userIsTold()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        SandboxedWindow w;
        DocumentController& documents = w.window->documentController();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        const QByteArray before = FirstSave(documents, path);
        QVERIFY(!before.isEmpty());
        const QStringList entries = Entries(dir.path());
        QCOMPARE(entries, QStringList{QStringLiteral("job.kwrk2")});

        BoxRecorder boxes;
        bool saved = true;
        {
            FailingCalls disk;
            QVERIFY(disk.Arm(call, dir.path(), error));
            saved = documents.SaveProject(false) && documents.WaitForSaves();
            QVERIFY2(FailingCalls::Failed() > 0, "the save never made the call that fails");
        }
        QVERIFY2(!saved, "a failed save was reported as saved");
        QCOMPARE(
            boxes.boxes,
            QStringList{QStringLiteral("critical | Save failed | Kerfwerks encountered an error when saving "
                                       "'%1'\n%2")
                            .arg(path, SystemReason(error))});
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(Entries(dir.path()), entries);
        QVERIFY(GetCurrentProject()->modified);
    }

    // A file that cannot be made: the box of the create step, with why.
    // One the user may not write is left as it is, though its folder would
    // take the new one; a folder that has gone takes nothing.
    void fileThatCannotBeMade_data()
    {
        QTest::addColumn<bool>("folderGone");
        QTest::addColumn<int>("error");
        QTest::newRow("the user may not write the file") << false << EACCES;
        QTest::newRow("read-only file system") << false << EROFS;
        QTest::newRow("the folder has gone") << true << ENOENT;
    }
    void fileThatCannotBeMade()
    {
        QFETCH(bool, folderGone);
        QFETCH(int, error);
        SandboxedWindow w;
        DocumentController& documents = w.window->documentController();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("designs"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/job.kwrk2");
        const QByteArray before = FirstSave(documents, path);
        QVERIFY(!before.isEmpty());

        BoxRecorder boxes;
        bool saved = true;
        if (folderGone)
        {
            QVERIFY(QDir(folder).removeRecursively());
            saved = documents.SaveProject(false) && documents.WaitForSaves();
        }
        else
        {
            FailingCalls disk;
            QVERIFY(disk.Arm(FailingCalls::WriteAccess, folder, error));
            saved = documents.SaveProject(false) && documents.WaitForSaves();
            QVERIFY2(FailingCalls::Failed() > 0, "the save never asked whether it may write the file");
        }
        QVERIFY2(!saved, "a refused save was reported as saved");
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral("critical | Save failed | Kerfwerks was unable to create "
                                            "'%1'\n%2")
                                 .arg(path, SystemReason(error))});
        if (folderGone)
            QVERIFY(!QFileInfo::exists(folder));
        else
        {
            QCOMPARE(ReadAll(path), before);
            QCOMPARE(Entries(folder), QStringList{QStringLiteral("job.kwrk2")});
        }
        QVERIFY(GetCurrentProject()->modified);
    }
};

QTEST_MAIN(TestFailedSave)
#include "tst_failedsave.moc"
