// The writers that replace a file, on a disk that fails one step of the
// write (a preloaded library fails write, the syncs, close or rename on the
// files of the test's folder with EIO): each reports the failure, the file
// it was to replace stays byte for byte, and no temporary file is left.

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/settings/PrefsFiles.h"

#include "support/FailingCalls.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{
// One writer: writes version `version` of its file to `path`; true when it
// reports success.
using Writer = std::function<bool(const QString& path, int version)>;

// Builds a document of version + 1 rectangles, so version 0 saves one rectangle and version 1
// saves two. The two versions must differ in content, or the test could not tell an untouched file
// from a replaced one.
bool WriteProject(const QString& path, int version)
{
    Project doc;
    for (int i = 0; i <= version; ++i)
    {
        auto* rect = new RectShape();
        rect->HalfWidth = 5.0f + float(i);
        rect->HalfHeight = 3.0f;
        doc.AppendShape(rect, false);
    }
    return ProjectFileIO(doc).SaveToPath(path, 1, QString());
}

// Wait() has to come before the return: the callback sets the local ok by reference, and ok stays
// false until a result arrives that is both ok and counts exactly one file written.
bool WriteThroughQueue(const QString& path, int version)
{
    SaveQueue queue;
    bool ok = false;
    // Version 0 is 200,000 bytes of 'a' and version 1 is 200,001 bytes of 'b', so the two differ
    // in length and in every byte.
    queue.Write({SaveFile{path, QByteArray(200'000 + version, char('a' + version))}},
                [&ok](const SaveResult& result) { ok = result.ok && result.written == 1; });
    queue.Wait();
    return ok;
}

bool WritePrefs(const QString& path, int version)
{
    AppPrefs prefs;
    prefs.GridSpacing = float(version + 1);
    return prefs.SaveToFile(path);
}

bool WriteStartupPrefs(const QString& path, int version)
{
    StartupPrefs prefs;
    // Only the parity of the version reaches the file: 0 stores true and 1 stores false, while 0
    // and 2 would store the same value.
    prefs.ReuseSingleInstance = version % 2 == 0;
    return prefs.SaveToFile(path);
}

bool WriteLibrary(const QString& path, int version)
{
    CutLibrary library;
    // Version 0 holds one entry at 3.0, and version 1 adds a second at 4.0 under the same names.
    for (int i = 0; i <= version; ++i)
        library.AddEntry(QStringLiteral("Birch"), 3.0f + float(i), QStringLiteral("Cut"), QString(),
                         CutSetting(), false);
    return library.Save(path);
}

// Turns the name carried by a data row into its function. A name without a branch falls through to
// WriteLibrary, so a new writer needs its branch here as well as its row.
Writer WriterNamed(const QString& name)
{
    if (name == QLatin1String("project"))
        return WriteProject;
    if (name == QLatin1String("queue"))
        return WriteThroughQueue;
    if (name == QLatin1String("prefs"))
        return WritePrefs;
    if (name == QLatin1String("startup prefs"))
        return WriteStartupPrefs;
    return WriteLibrary;
}
} // namespace

class TestFailedWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here ends the run before any row is tried.
        QVERIFY2(FailingCalls::Loaded(), "the failing-calls library is not preloaded");
        QVERIFY(InitLayerTables());
    }
    void cleanupTestCase() { FreeLayerTables(); }

    void failedStepKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("call");
        const struct
        {
            const char* writer;
            const char* file;
        } writers[] = {{"project", "job.kwrk2"},
                       {"queue", "job_backup.kwrk2"},
                       {"prefs", "prefs.ini"},
                       {"startup prefs", "startupprefs.ini"},
                       {"library", "birch.ckw"}};
        const struct
        {
            const char* name;
            int call;
        } calls[] = {{"write", FailingCalls::Write},
                     {"sync", FailingCalls::Sync},
                     {"close", FailingCalls::Close},
                     {"rename", FailingCalls::Rename}};
        // Crosses five writers with four calls into 20 rows, with names such as "queue, sync
        // fails".
        for (const auto& w : writers)
        {
            for (const auto& c : calls)
                QTest::addRow("%s, %s fails", w.writer, c.name)
                    << QString::fromLatin1(w.writer) << QString::fromLatin1(w.file) << c.call;
        }
    }

    void failedStepKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, file);
        QFETCH(int, call);
        const Writer write = WriterNamed(writer);
        // Each row gets a folder of its own, so the listings compared below hold only what this
        // writer left.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(file);
        // Twice, so that whatever the writer keeps beside its file is there.
        QVERIFY(write(path, 0));
        QVERIFY(write(path, 0));
        const QByteArray before = ReadAll(path);
        const QStringList entries = Entries(dir.path());

        bool reported = true;
        int failed = 0;
        {
            // The scope bounds the failure: the count is read while disk still exists, and the
            // checks that read the folder run after it is gone.
            FailingCalls disk;
            QVERIFY(disk.Arm(call, dir.path()));
            reported = write(path, 1);
            failed = FailingCalls::Failed();
        }
        // Without this, a writer that skips the chosen call would be judged on a failure that
        // never happened.
        QVERIFY2(failed > 0, "the writer never made the call that fails");
        QVERIFY2(!reported, "a failed write was reported as saved");
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(Entries(dir.path()), entries);

        // The disk well again, the same save goes through.
        QVERIFY(write(path, 1));
        // Also shows that versions 0 and 1 differ on disk, which gives the earlier comparison with
        // the old bytes its meaning.
        QVERIFY(ReadAll(path) != before);
        QCOMPARE(Entries(dir.path()), entries);
    }
};

QTEST_GUILESS_MAIN(TestFailedWrites)
#include "tst_failedwrites.moc"
