// The heap sentinel blocks: the description of a changed block, the fault
// injector, the worker's single report of a failed block, the context
// report around failures, the rotating populations and the report at exit.
// Where the order of events matters the worker is stopped first and the
// passes are driven by hand.

#include "app/shell/MemoryDiagnostic.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>

using WordChanges = QList<QPair<int, QByteArray>>; // word index, its four bytes in memory order

namespace
{
// The value every word of an untouched block holds. injectorNeedsTwoBlocks checks that
// AddSentinelBlock fills a new block with it; if the two differed, each word would count as
// changed.
constexpr quint32 kPattern = 0x0280DEAA;

// Copies the bytes as they lie in memory, so "WXYZ" reads back as WXYZ in a report whatever the
// machine's byte order. The argument has to hold at least four bytes, as that many are copied
// regardless of its length.
quint32 WordOf(const QByteArray& bytes)
{
    quint32 word = 0;
    std::memcpy(&word, bytes.constData(), sizeof word);
    return word;
}

// Makes a block by hand, without a MemoryDiagnostic: first all words intact, then the listed ones
// replaced. Indexes run from 0 to 1023.
MemoryDiagnosticEntry Block(const WordChanges& changes)
{
    MemoryDiagnosticEntry entry;
    entry.data = std::make_shared<MemoryDiagnosticEntry::Words>();
    entry.data->fill(kPattern);
    for (const auto& [index, bytes] : changes)
        (*entry.data)[size_t(index)] = WordOf(bytes);
    return entry;
}

// 32 group marks, "*" at the given groups.
QByteArray Summary(std::initializer_list<int> marked)
{
    // With 1024 words in a block each mark stands for 32 of them, so a word belongs to group index
    // / 32: word 100 to group 3, word 1000 to group 31.
    QByteArray summary(32, '.');
    for (int group : marked)
        summary[group] = '*';
    return summary;
}

// Clears the flag the worker runs on, then waits for the thread to end, for ten seconds at most.
// After this no pass can run between two steps of a test, though calls queued by earlier passes
// may still be waiting for the event loop.
void StopWorker(MemoryDiagnostic& diagnostic)
{
    diagnostic.Thread().running = false;
    QVERIFY(diagnostic.Thread().wait(10000));
}

// The worker stopped, the blocks of passes it ran before made, and those
// blocks no longer watched (their population still owns them).
void Quiet(MemoryDiagnostic& diagnostic)
{
    StopWorker(diagnostic);
    // Delivers what earlier passes queued, which may add blocks. It has to come after the stop and
    // before the clear: a call delivered later would put a block back in the list and upset the
    // counts.
    QCoreApplication::processEvents();
    QMutexLocker lock(&diagnostic.Thread().lock);
    diagnostic.Thread().blocks.clear();
}

// Takes the worker's lock because the worker may be checking this block at the same moment; some
// tests change blocks while it runs.
void Corrupt(MemoryDiagnostic& diagnostic, MemoryDiagnosticEntry& entry, int word, const QByteArray& bytes)
{
    QMutexLocker lock(&diagnostic.Thread().lock);
    (*entry.data)[size_t(word)] = WordOf(bytes);
}

// Lower-case hexadecimal without a prefix, the form in which the reports print a block's address.
QString Address(const void* entry)
{
    return QString::number(quintptr(entry), 16);
}

qsizetype CountOf(const QStringList& texts, const QString& text)
{
    return std::count(texts.begin(), texts.end(), text);
}

// Words of all blocks that differ from the pattern, as "block:word".
QStringList ChangedWords(const QList<std::shared_ptr<MemoryDiagnosticEntry>>& blocks)
{
    // Reads the blocks without the lock, so it is meant for tests that have stopped the worker
    // first.
    QStringList changed;
    for (qsizetype b = 0; b < blocks.size(); ++b)
        for (int w = 0; w < MemoryDiagnosticEntry::kWords; ++w)
            if ((*blocks[b]->data)[size_t(w)] != kPattern)
                changed.append(QStringLiteral("%1:%2").arg(b).arg(w));
    return changed;
}
} // namespace

// Each test builds its own MemoryDiagnostic, whose worker thread checks the watched blocks in
// passes and queues work for the main thread. Tests that count blocks or compare whole reports
// stop the worker, process the queued events and call the steps themselves. The others let it run
// and wait with a time limit for what it finds.
class TestMemoryDiagnostic : public QObject
{
    Q_OBJECT

private slots:
    void blockDescription_data()
    {
        QTest::addColumn<WordChanges>("changes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("intact") << WordChanges{} << Summary({}) + " (diff 0) ";
        QTest::newRow("last word") << WordChanges{{1023, "WXYZ"}} << Summary({31}) + " (diff 1) 1023:\"WXYZ\" ";
        // The length is given because the first array starts with a zero byte, which would
        // otherwise end the text at once. Bytes from 0x20 to 0x7E are printed as they are and the
        // rest as \x with two upper-case digits. Words 0 and 1 are neighbours, so they form one
        // run labelled 0.
        QTest::newRow("byte kinds")
            << WordChanges{{0, QByteArray("\x00\x0f\x1f\x7f", 4)}, {1, QByteArray("\x20\x7e\x80\xff", 4)}}
            << Summary({0}) + " (diff 2) 0:\"\\x00\\x0F\\x1F\\x7F ~\\x80\\xFF\" ";
        // Words 31 and 32 lie in different groups, so two marks are set, but they follow each
        // other and are printed as a single run. In the next row word 6 is intact, which splits
        // the one group into two runs.
        QTest::newRow("one run across two groups")
            << WordChanges{{31, "abcd"}, {32, "efgh"}} << Summary({0, 1}) + " (diff 2) 31:\"abcdefgh\" ";
        QTest::newRow("two runs in one group")
            << WordChanges{{5, "AAAA"}, {7, "BBBB"}} << Summary({0}) + " (diff 2) 5:\"AAAA\" 7:\"BBBB\" ";
        QTest::newRow("runs in far groups")
            << WordChanges{{64, "1234"}, {1000, "!#$%"}} << Summary({2, 31}) + " (diff 2) 64:\"1234\" 1000:\"!#$%\" ";
    }

    void blockDescription()
    {
        QFETCH(WordChanges, changes);
        QFETCH(QByteArray, expected);
        QCOMPARE(DescribeMemoryBlock(Block(changes)), expected);
    }

    // An entry whose data pointer is null must be read as unchanged: the description has no marks,
    // CheckBlock returns false and no failure time is set.
    void blockWithoutDataIsIntact()
    {
        MemoryDiagnosticEntry entry;
        QCOMPARE(DescribeMemoryBlock(entry), Summary({}) + " (diff 0) ");
        MemoryDiagnosticThread thread;
        QVERIFY(!thread.CheckBlock(entry));
        QCOMPARE(entry.failureTime, qint64(0));
    }

    void injectorNeedsTwoBlocks()
    {
        MemoryDiagnostic diagnostic(false, false);
        Quiet(diagnostic);
        // With no block at all the injector has to return without doing anything. The 200 calls
        // further down repeat this with one block, often enough that a random write would show.
        diagnostic.InjectFault();

        QList<std::shared_ptr<MemoryDiagnosticEntry>> blocks{diagnostic.AddSentinelBlock("only")};
        QVERIFY(std::all_of(blocks[0]->data->begin(), blocks[0]->data->end(), [](quint32 w) { return w == kPattern; }));
        for (int i = 0; i < 200; ++i)
            diagnostic.InjectFault();
        QCOMPARE(ChangedWords(blocks), QStringList());

        blocks.append(diagnostic.AddSentinelBlock("second"));
        diagnostic.InjectFault();
        // With two blocks present a single call changes exactly one word. The 300 calls after it
        // look for values or positions outside the permitted range.
        QCOMPARE(ChangedWords(blocks).size(), qsizetype(1));
        // Word 1023 is never chosen, and the values stay below 0x7FFFFFFF.
        for (int i = 0; i < 300; ++i)
            diagnostic.InjectFault();
        for (const auto& block : blocks)
        {
            QCOMPARE((*block->data)[1023], kPattern);
            for (quint32 word : *block->data)
                QVERIFY(word == kPattern || word < 0x7FFFFFFFu);
        }
    }

    void injectorRunsOnItsTimer()
    {
        // The second argument starts the timer that calls the injector. In the other tests it is
        // false, so that no block changes by itself.
        MemoryDiagnostic diagnostic(false, true);
        Quiet(diagnostic);
        QList<std::shared_ptr<MemoryDiagnosticEntry>> blocks{diagnostic.AddSentinelBlock("a")};
        // Several ticks of the 200 ms timer with one block.
        QTest::qWait(900);
        QCOMPARE(ChangedWords(blocks), QStringList());

        blocks.append(diagnostic.AddSentinelBlock("b"));
        QTRY_VERIFY_WITH_TIMEOUT(!ChangedWords(blocks).isEmpty(), 5000);
    }

    void workerReportsAFailedBlockOnce()
    {
        MessageCapture capture;
        MemoryDiagnostic diagnostic(false, false);
        const auto victim = diagnostic.AddSentinelBlock("victim");
        Corrupt(diagnostic, *victim, 100, "BAD!");
        QTRY_VERIFY_WITH_TIMEOUT(diagnostic.CorruptionSeen(), 10000);
        QVERIFY(victim->failureTime > 0);
        // Several more passes over the failed block.
        const quint32 cycles = diagnostic.Thread().cycleCount;
        // Gives the worker at least five more passes over the block that has already failed. The
        // counts at the end expect one message for it, so a report repeated on each pass would be
        // noticed.
        QTRY_VERIFY_WITH_TIMEOUT(diagnostic.Thread().cycleCount >= cycles + 5, 10000);

        const auto second = diagnostic.AddSentinelBlock("second");
        Corrupt(diagnostic, *second, 0, "2ND!");
        QTRY_VERIFY_WITH_TIMEOUT(second->failureTime > 0, 10000);
        // The first failure and the second each bring one of these messages, and they arrive with
        // some delay. Stopping the worker before both are there would make the counts below depend
        // on timing.
        QTRY_VERIFY_WITH_TIMEOUT(
            CountOf(capture.DebugTexts(), QStringLiteral("Memory Diagnostics have detected corrupt sentinel blocks")) == 2,
            10000);
        StopWorker(diagnostic);
        QCoreApplication::processEvents();

        const QStringList texts = capture.DebugTexts();
        QCOMPARE(CountOf(texts, QStringLiteral("memory block failed integrity check:victim 1 bytes different")),
                 qsizetype(1));
        QCOMPARE(CountOf(texts, QStringLiteral("memory block failed integrity check:second 1 bytes different")),
                 qsizetype(1));
        QCOMPARE(CountOf(texts, QStringLiteral("Memory Diagnostics have detected corrupt sentinel blocks")),
                 qsizetype(2));
        // Every context report after the second failure still lists the first.
        const QString victimLine = QStringLiteral("[FAIL:%1 victim]  ").arg(Address(victim.get())) +
                                   QString::fromLatin1(Summary({3}) + " (diff 1) 100:\"BAD!\" ");
        const qsizetype secondFound =
            texts.indexOf(QStringLiteral("memory block failed integrity check:second 1 bytes different"));
        QVERIFY(secondFound > 0);
        QVERIFY(CountOf(texts.mid(secondFound), victimLine) >= 2); // the worker's report and the slot's
    }

    // The blocks by address, with the failed ones and the blocks beside
    // them; "..." after the intact block that follows a failure when more
    // come.
    void contextReport_data()
    {
        QTest::addColumn<QList<int>>("failed");  // positions in address order
        QTest::addColumn<QStringList>("lines"); // "ok<n>", "FAIL<n>", "..."
        QTest::newRow("none") << QList<int>{} << QStringList{};
        // Reading one row through: block 1 failed, so its neighbours 0 and 2 are printed with it,
        // and "..." stands for blocks 3 and 4. The last row leaves out block 2, which is beside
        // neither failure. Where the report reaches the final block no "..." follows.
        QTest::newRow("second") << QList<int>{1} << QStringList{"ok0", "FAIL1", "ok2", "..."};
        QTest::newRow("first") << QList<int>{0} << QStringList{"FAIL0", "ok1", "..."};
        QTest::newRow("last") << QList<int>{4} << QStringList{"ok3", "FAIL4"};
        QTest::newRow("two side by side") << QList<int>{2, 3} << QStringList{"ok1", "FAIL2", "FAIL3", "ok4"};
        QTest::newRow("both ends") << QList<int>{0, 4} << QStringList{"FAIL0", "ok1", "...", "ok3", "FAIL4"};
    }

    void contextReport()
    {
        QFETCH(QList<int>, failed);
        QFETCH(QStringList, lines);
        MemoryDiagnostic diagnostic(false, false);
        Quiet(diagnostic);
        QList<std::shared_ptr<MemoryDiagnosticEntry>> blocks;
        for (int i = 0; i < 5; ++i)
            blocks.append(diagnostic.AddSentinelBlock("block " + QByteArray::number(i)));
        // The report goes by address, and blocks are not necessarily allocated in rising order, so
        // the positions in the rows mean places after this sort. std::less is used because
        // comparing unrelated pointers with < gives no guaranteed order.
        std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b)
                  { return std::less<const MemoryDiagnosticEntry*>()(a.get(), b.get()); });
        for (int position : failed)
            Corrupt(diagnostic, *blocks[position], 7, "WXYZ");

        QStringList expected{QStringLiteral("Memory Diagnostic:(%1) entries:5").arg(diagnostic.Thread().cycleCount.load())};
        for (const QString& line : lines)
        {
            if (line == QLatin1String("..."))
            {
                expected.append(line);
                continue;
            }
            const bool isFailure = line.startsWith(QLatin1String("FAIL"));
            // Cuts the word off the front to get the position: "FAIL2" gives 2 and "ok3" gives 3.
            const int position = line.mid(isFailure ? 4 : 2).toInt();
            const MemoryDiagnosticEntry* entry = blocks[position].get();
            expected.append(isFailure ? QStringLiteral("[FAIL:%1 %2]  ").arg(Address(entry), QString::fromLatin1(entry->name)) +
                                            QString::fromLatin1(Summary({0}) + " (diff 1) 7:\"WXYZ\" ")
                                      : QStringLiteral("[  ok:%1 %2]").arg(Address(entry), QString::fromLatin1(entry->name)));
        }

        MessageCapture capture;
        {
            // LogContextReport goes through the shared list of blocks, so the caller holds the
            // lock around it, even though the worker has stopped here.
            QMutexLocker lock(&diagnostic.Thread().lock);
            diagnostic.Thread().LogContextReport();
        }
        QStringList report;
        QStringList blockReports;
        // The messages about single blocks come in between the lines of the report. Sorting them
        // into two lists lets the report be compared line by line and the others just by content.
        for (const QString& text : capture.DebugTexts())
            (text.startsWith(QLatin1String("memory block failed")) ? blockReports : report).append(text);
        QCOMPARE(report, expected);
        // A block first found changed here gets its failure time and report.
        QCOMPARE(blockReports.size(), failed.size());
        for (int position : failed)
        {
            QVERIFY(blocks[position]->failureTime > 0);
            QVERIFY(blockReports.contains(QStringLiteral("memory block failed integrity check:%1 1 bytes different")
                                              .arg(QString::fromLatin1(blocks[position]->name))));
        }
    }

    void populationsRotate()
    {
        MemoryDiagnostic diagnostic(false, false);
        StopWorker(diagnostic);
        QCoreApplication::processEvents(); // passes that ran before the stop

        auto names = [&]
        {
            QSet<QByteArray> set;
            QMutexLocker lock(&diagnostic.Thread().lock);
            for (const MemoryDiagnosticEntry* entry : diagnostic.Thread().blocks)
                set.insert(entry->name);
            return set;
        };
        // Passes made before the stop may already have added blocks, so this runs up to the count
        // of 64 and not a fixed number of times. The population has to be exactly full for the
        // sums below to hold.
        while (diagnostic.InitEntryCount() < 64)
            diagnostic.loopComplete();
        QCOMPARE(diagnostic.InitEntryCount(), qsizetype(64));
        QCOMPARE(diagnostic.ActiveEntryCount(), qsizetype(0));
        QSet<QByteArray> init;
        for (int i = 0; i < 64; ++i)
            init.insert("autoguard init " + QByteArray::number(i));
        QCOMPARE(names(), init);

        // Once the first population is full, each pass adds to the active one. After 64 passes
        // both hold 64 blocks and the worker watches 128.
        for (int i = 0; i < 64; ++i)
            diagnostic.loopComplete();
        QCOMPARE(diagnostic.ActiveEntryCount(), qsizetype(64));
        QCOMPARE(diagnostic.Thread().blocks.size(), qsizetype(128));

        // From now on each pass frees one active block and adds the next.
        for (int i = 0; i < 40; ++i)
            diagnostic.loopComplete();
        QCOMPARE(diagnostic.InitEntryCount(), qsizetype(64));
        QCOMPARE(diagnostic.ActiveEntryCount(), qsizetype(64));
        const QSet<QByteArray> now = names();
        QCOMPARE(now.size(), qsizetype(128));
        QVERIFY(now.contains(init));
        // 64 and then 40 passes have added 104 active blocks, numbered 0 to 103, and 40 of them
        // were freed again. Which ones went is left open; the loop below checks that 64 remain and
        // that their numbers are in range.
        QVERIFY(now.contains("autoguard active 103"));
        QVERIFY(!now.contains("autoguard active 104"));
        int active = 0;
        for (const QByteArray& name : now)
            if (name.startsWith("autoguard active "))
            {
                // The prefix "autoguard active " is 17 characters long, so the rest is the number.
                const int number = name.mid(17).toInt();
                QVERIFY(number >= 0 && number <= 103);
                ++active;
            }
        QCOMPARE(active, 64);
    }

    // The full report is written when it was asked for, or when the running worker had seen a
    // change. A change first found by the final check brings its own single message but not the
    // report, as the third row shows.
    void reportAtExit_data()
    {
        QTest::addColumn<bool>("reportAtExit");
        QTest::addColumn<QString>("corruption"); // "", "at exit" or "seen"
        QTest::addColumn<bool>("fullReport");
        QTest::newRow("asked, intact") << true << "" << true;
        QTest::newRow("not asked, intact") << false << "" << false;
        QTest::newRow("not asked, found only at exit") << false << "at exit" << false;
        QTest::newRow("not asked, seen while running") << false << "seen" << true;
        QTest::newRow("asked, found at exit") << true << "at exit" << true;
    }

    void reportAtExit()
    {
        QFETCH(bool, reportAtExit);
        QFETCH(QString, corruption);
        QFETCH(bool, fullReport);
        // Declared outside the block so that it outlives the diagnostic object and still collects
        // what the destructor writes.
        MessageCapture capture;
        QStringList expected;
        {
            MemoryDiagnostic diagnostic(reportAtExit, false);
            // For the "at exit" rows the worker must not get a chance to find the change first, so
            // it is stopped before the blocks are made. In the "seen" row it has to keep running
            // until it has found it.
            if (corruption != QLatin1String("seen"))
                StopWorker(diagnostic);
            QList<std::shared_ptr<MemoryDiagnosticEntry>> blocks;
            for (int i = 0; i < 3; ++i)
                blocks.append(diagnostic.AddSentinelBlock("exit " + QByteArray::number(i)));
            if (!corruption.isEmpty())
                Corrupt(diagnostic, *blocks[1], 1023, "END!");
            if (corruption == QLatin1String("seen"))
            {
                QTRY_VERIFY_WITH_TIMEOUT(diagnostic.CorruptionSeen(), 10000);
                StopWorker(diagnostic);
            }
            QCoreApplication::processEvents();
            // Drops everything logged so far, after the queued events have run, so that what is
            // captured from here on comes from the destructor.
            capture.Clear();
            // The blocks the destructor reports: those three and any a
            // pass added before the worker stopped.
            QList<const MemoryDiagnosticEntry*> watched;
            for (const MemoryDiagnosticEntry* entry : diagnostic.Thread().blocks)
                watched.append(entry);
            std::sort(watched.begin(), watched.end(), std::less<const MemoryDiagnosticEntry*>());
            // The expected lines are built while the object still exists, because the cycle count,
            // names and addresses are gone after the destructor. With the worker stopped the count
            // no longer changes.
            expected.append(QStringLiteral("Memory Diagnostic (%1): ").arg(diagnostic.Thread().cycleCount.load()));
            for (const MemoryDiagnosticEntry* entry : watched)
                expected.append(entry == blocks[1].get() && !corruption.isEmpty()
                                    ? QStringLiteral("[FAIL:%1 exit 1]  ").arg(Address(entry)) +
                                          QString::fromLatin1(Summary({31}) + " (diff 1) 1023:\"END!\" ")
                                    : QStringLiteral("[  ok:%1 %2]").arg(Address(entry), QString::fromLatin1(entry->name)));
        }
        QStringList texts = capture.DebugTexts();
        // The final check reports a block first found changed at exit.
        const QString found = QStringLiteral("memory block failed integrity check:exit 1 1 bytes different");
        QCOMPARE(CountOf(texts, found), qsizetype(corruption == QLatin1String("at exit") ? 1 : 0));
        // Takes the single message out after it has been counted, so the remaining lines can be
        // compared with the full report or with an empty list.
        texts.removeAll(found);
        QCOMPARE(texts, fullReport ? expected : QStringList());
    }
};

// These tests use no widgets, so a core application is enough; its event loop delivers the queued
// calls and runs the timer.
QTEST_GUILESS_MAIN(TestMemoryDiagnostic)
#include "tst_memorydiagnostic.moc"
