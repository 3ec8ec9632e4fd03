// Files written on the worker: in queue order, reported on the owner's
// thread only from its event loop or a wait, the old file whole when a
// write fails, a job stopped at its first failing file, and nothing queued
// lost when the queue goes away. A streamed file arrives in pieces while
// its maker writes: complete only once finished, the old file whole when
// it fails or is cancelled.

#include "CoreGui/projectfile/SaveQueue.h"

#include "support/FileSizeLimit.h"
#include "support/ThreadRefusal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray Pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}
} // namespace

class TestSaveQueue : public QObject
{
    Q_OBJECT

private slots:
    // A queue that gets no thread writes each job as it comes, and still
    // reports from the event loop only.
    void writesWithoutAThread_data()
    {
        AddRefusalRows({Refusal::None, Refusal::First, Refusal::Machine});
    }
    void writesWithoutAThread()
    {
        QFETCH(Refusal, refusal);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.kwrk2"));
        const QString b = dir.filePath(QStringLiteral("b.kwrk2"));
        std::unique_ptr<SaveQueue> queue;
        {
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            queue = std::make_unique<SaveQueue>();
        }
        QStringList reports;
        queue->Write({SaveFile{a, Pattern(100'000, 'a')}, SaveFile{b, Pattern(200'000, 'b')}},
                     [&](const SaveResult& r) { reports << QStringLiteral("%1 %2").arg(r.ok).arg(r.written); });
        QVERIFY(reports.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{QStringLiteral("1 2")}, 60000);
        QCOMPARE(ReadAll(a), Pattern(100'000, 'a'));
        QCOMPARE(ReadAll(b), Pattern(200'000, 'b'));
        queue->Wait();
        QVERIFY(!queue->Busy());
    }

    void jobsRunInOrderAndReportOnTheOwnersThread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        SaveQueue queue;
        QStringList reports;
        QList<QThread*> threads;
        // Two saves of one file, the second larger: it ends up on disk.
        const QByteArray first = Pattern(3'000'000, 'a');
        const QByteArray second = Pattern(5'000'000, 'A');
        for (const auto& [name, bytes] : {std::pair{"first", first}, std::pair{"second", second}})
            queue.Write(
                {SaveFile{path, bytes}},
                [&, name](const SaveResult& r)
                {
                    reports << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(r.ok).arg(r.written);
                    threads << QThread::currentThread();
                });
        // Nothing is reported from inside Write.
        QVERIFY(reports.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(reports, (QStringList{"first 1 1", "second 1 1"}), 60000);
        QCOMPARE(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
        QCOMPARE(ReadAll(path), second);
        QVERIFY(!queue.Busy());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
    }

    void waitDeliversEverything()
    {
        QTemporaryDir dir;
        SaveQueue queue;
        int done = 0;
        for (int i = 0; i < 5; ++i)
            queue.Write(
                {SaveFile{dir.filePath(QStringLiteral("f%1").arg(i)), Pattern(200'000, char('a' + i))}},
                [&](const SaveResult& r) { done += r.ok ? 1 : 100; });
        queue.Wait();
        QCOMPARE(done, 5);
        QVERIFY(!queue.Busy());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(ReadAll(dir.filePath(QStringLiteral("f%1").arg(i))), Pattern(200'000, char('a' + i)));
    }

    // The file system refuses the new copy after 1000 bytes: the old file
    // stays byte for byte, the job's next file is not written.
    void failedWriteKeepsTheOldFileAndStopsTheJob()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        const QString next = dir.filePath(QStringLiteral("restore.kw"));
        const QByteArray old = Pattern(500, 'x');
        QVERIFY(WriteWholeFile(path, old));
        SaveQueue queue;
        SaveResult result;
        {
            FileSizeLimit limit(1000);
            QVERIFY(limit.Ok());
            queue.Write({SaveFile{path, Pattern(100'000, 'a')}, SaveFile{next, "small"}},
                        [&](const SaveResult& r) { result = r; });
            queue.Wait();
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.written, 0);
        QCOMPARE(result.failedPath, path);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(ReadAll(path), old);
        QVERIFY(!QFile::exists(next));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
    }

    void missingFolderFailsTheSecondFile()
    {
        QTemporaryDir dir;
        SaveQueue queue;
        SaveResult result;
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/restore.kw"));
        queue.Write({SaveFile{dir.filePath(QStringLiteral("copy.kwrk2")), "copy"}, SaveFile{missing, "x"}},
                    [&](const SaveResult& r) { result = r; });
        queue.Wait();
        QVERIFY(!result.ok);
        QCOMPARE(result.written, 1);
        QCOMPARE(result.failedPath, missing);
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("copy.kwrk2"))), QByteArray("copy"));
    }

    // Closing the program does not cut a queued save short.
    void queuedJobsAreWrittenBeforeTheQueueGoes()
    {
        QTemporaryDir dir;
        {
            SaveQueue queue;
            for (int i = 0; i < 3; ++i)
                queue.Write(
                    {SaveFile{dir.filePath(QStringLiteral("f%1").arg(i)), Pattern(2'000'000, char('a' + i))}},
                    {});
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ReadAll(dir.filePath(QStringLiteral("f%1").arg(i))), Pattern(2'000'000, char('a' + i)));
    }

    // Many small writes, larger than the pieces together; the job's next
    // file follows the streamed one. A queue without a thread holds the
    // pieces and writes them once the stream is finished.
    void streamedFileIsWrittenWhole_data() { writesWithoutAThread_data(); }
    void streamedFileIsWrittenWhole()
    {
        QFETCH(Refusal, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.kwrk2"));
        const QString next = dir.filePath(QStringLiteral("restore.kw"));
        QVERIFY(WriteWholeFile(path, "old"));
        std::unique_ptr<SaveQueue> made;
        {
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            made = std::make_unique<SaveQueue>();
        }
        SaveQueue& queue = *made;
        SaveResult result;
        std::unique_ptr<SaveStream> stream =
            queue.Stream(path, {SaveFile{next, "after"}}, [&](const SaveResult& r) { result = r; });
        QVERIFY(stream->isOpen() && stream->isWritable());
        const QByteArray bytes = Pattern(41'000'003, 'k');
        for (qsizetype at = 0; at < bytes.size(); at += 1000)
            QCOMPARE(stream->write(bytes.constData() + at, qMin<qsizetype>(1000, bytes.size() - at)),
                     qint64(qMin<qsizetype>(1000, bytes.size() - at)));
        QVERIFY(stream->Finish());
        queue.Wait();
        QVERIFY(result.ok);
        QCOMPARE(result.written, 2);
        QVERIFY(ReadAll(path) == bytes);
        QCOMPARE(ReadAll(next), QByteArray("after"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // A file whose first bytes come last: what is written while they are
    // kept back follows them once they come, in order, with what is written
    // after; a stream finished while still keeping back makes no file.
    void firstBytesMadeLast_data()
    {
        QTest::addColumn<qsizetype>("heldSize");
        QTest::addColumn<qsizetype>("afterSize");
        QTest::addColumn<bool>("released");
        QTest::newRow("nothing kept back") << qsizetype(0) << qsizetype(5'000'000) << true;
        QTest::newRow("less than a piece kept back") << qsizetype(70'001) << qsizetype(1'000) << true;
        QTest::newRow("many pieces kept back") << qsizetype(23'000'007) << qsizetype(9'000'011) << true;
        QTest::newRow("never released") << qsizetype(6'000'000) << qsizetype(0) << false;
    }
    void firstBytesMadeLast()
    {
        QFETCH(qsizetype, heldSize);
        QFETCH(qsizetype, afterSize);
        QFETCH(bool, released);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        QVERIFY(WriteWholeFile(path, "old"));
        SaveQueue queue;
        SaveResult result;
        std::unique_ptr<SaveStream> stream = queue.Stream(path, {}, [&](const SaveResult& r) { result = r; });
        const QByteArray first = Pattern(4'321, 'f');
        const QByteArray held = Pattern(heldSize, 'h');
        const QByteArray after = Pattern(afterSize, 'a');
        stream->HoldBack();
        QVERIFY(stream->HoldingBack());
        for (qsizetype at = 0; at < held.size(); at += 7'777)
            QVERIFY(stream->write(held.constData() + at, qMin<qsizetype>(7'777, held.size() - at)) > 0);
        if (!released)
        {
            QVERIFY(!stream->Finish());
            queue.Wait();
            QVERIFY(!result.ok);
            QCOMPARE(ReadAll(path), QByteArray("old"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
            return;
        }
        QVERIFY(stream->Release(first));
        QVERIFY(!stream->HoldingBack());
        QCOMPARE(stream->HeldBack(), qint64(0));
        QVERIFY(stream->write(after) == after.size());
        QVERIFY(stream->Finish());
        queue.Wait();
        QVERIFY(result.ok);
        QVERIFY(ReadAll(path) == first + held + after);
    }

    // The disk refuses the new copy: the maker learns it at a later write or
    // at its end, the old file stays, nothing else of the job is written.
    void failedStreamKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        const QString next = dir.filePath(QStringLiteral("restore.kw"));
        const QByteArray old = Pattern(500, 'x');
        QVERIFY(WriteWholeFile(path, old));
        SaveQueue queue;
        SaveResult result;
        bool wrote = true;
        bool finished = true;
        {
            FileSizeLimit limit(100'000);
            QVERIFY(limit.Ok());
            std::unique_ptr<SaveStream> stream =
                queue.Stream(path, {SaveFile{next, "after"}}, [&](const SaveResult& r) { result = r; });
            const QByteArray piece = Pattern(1'000'000, 'a');
            for (int i = 0; i < 200 && wrote; ++i)
                wrote = stream->write(piece) == piece.size();
            finished = stream->Finish();
            queue.Wait();
        }
        QVERIFY(!(wrote && finished));
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.written, 0);
        QCOMPARE(result.failedPath, path);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(ReadAll(path), old);
        QVERIFY(!QFile::exists(next));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
    }

    // A maker that gives up, or that goes with the queue still waiting for
    // it, leaves the target as it was.
    void cancelledStreamLeavesTheTarget_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<Refusal>("refusal");
        for (Refusal r : {Refusal::None, Refusal::First})
        {
            const QString threads = r == Refusal::None ? QString() : QStringLiteral(", no thread");
            QTest::newRow(qPrintable(QStringLiteral("cancelled") + threads)) << 0 << r;
            QTest::newRow(qPrintable(QStringLiteral("device deleted") + threads)) << 1 << r;
            QTest::newRow(qPrintable(QStringLiteral("queue deleted first") + threads)) << 2 << r;
        }
    }
    void cancelledStreamLeavesTheTarget()
    {
        QFETCH(int, how);
        QFETCH(Refusal, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.kwrk2"));
        QVERIFY(WriteWholeFile(path, "old"));
        SaveResult result;
        bool reported = false;
        {
            std::unique_ptr<SaveQueue> queue;
            {
                RefusedStarts refused(refusal);
                QVERIFY(refused.Holds());
                queue = std::make_unique<SaveQueue>();
            }
            std::unique_ptr<SaveStream> stream = queue->Stream(path, {}, [&](const SaveResult& r)
                                                               {
                                                                   result = r;
                                                                   reported = true;
                                                               });
            QCOMPARE(stream->write(Pattern(9'000'000, 'c')), qint64(9'000'000));
            if (how == 0)
                stream->Cancel();
            if (how == 1)
                stream.reset();
            if (how == 2)
                queue.reset();
            else
                queue->Wait();
            QVERIFY(!stream || stream->write("more", 4) == -1 || how == 2);
        }
        if (how != 2)
        {
            QVERIFY(reported);
            QVERIFY(!result.ok);
            QVERIFY(result.cancelled);
        }
        QCOMPARE(ReadAll(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.kwrk2")});
    }
};

QTEST_GUILESS_MAIN(TestSaveQueue)
#include "tst_savequeue.moc"
