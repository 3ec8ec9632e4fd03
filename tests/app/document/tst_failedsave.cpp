// Save on a disk that fails one step of the write (a preloaded library
// fails write, the syncs, close or rename on the files of the test's folder
// with EIO): the user is told, the project file stays as it was, no
// temporary file is left and the document stays modified.

#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"

#include "support/BoxRecorder.h"
#include "support/FailingCalls.h"
#include "support/FileContents.h"
#include "support/MainWindowFixture.h"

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
} // namespace

class TestFailedSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(FailingCalls::Loaded(), "the failing-calls library is not preloaded"); }

    void userIsTold_data()
    {
        QTest::addColumn<int>("call");
        QTest::newRow("write fails") << int(FailingCalls::Write);
        QTest::newRow("sync fails") << int(FailingCalls::Sync);
        QTest::newRow("close fails") << int(FailingCalls::Close);
        QTest::newRow("rename fails") << int(FailingCalls::Rename);
    }

    void userIsTold()
    {
        QFETCH(int, call);
        SandboxedWindow w;
        DocumentController& documents = w.window->documentController();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        Project* project = GetCurrentProject();
        AddRect(10.0f);
        project->filePath = path;
        project->modified = true;
        QVERIFY(documents.SaveProject(false) && documents.WaitForSaves());
        const QByteArray before = ReadAll(path);
        const QStringList entries = Entries(dir.path());
        QCOMPARE(entries, QStringList{QStringLiteral("job.kwrk2")});

        AddRect(20.0f);
        project->modified = true;
        BoxRecorder boxes;
        bool saved = true;
        {
            FailingCalls disk;
            QVERIFY(disk.Arm(call, dir.path()));
            saved = documents.SaveProject(false) && documents.WaitForSaves();
            QVERIFY2(FailingCalls::Failed() > 0, "the save never made the call that fails");
        }
        QVERIFY2(!saved, "a failed save was reported as saved");
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral(
                                 "critical | Save failed | Kerfwerks encountered an error when saving '%1'")
                                 .arg(path)});
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(Entries(dir.path()), entries);
        QVERIFY(GetCurrentProject()->modified);
    }
};

QTEST_MAIN(TestFailedSave)
#include "tst_failedsave.moc"
