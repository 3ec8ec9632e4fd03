/*
 * Checks how application events reach the one registered receiver, either sent at once or posted
 * for the event loop, with or without a 64-bit argument. A Recorder acts as that receiver: it
 * notes what arrives and on which thread, and its answer comes back through the sending calls.
 * MessageCapture collects the log line a send writes. The receiver, the debug log switch and the
 * event queue are global, so cleanup() resets them after each test. The last test lets a worker
 * post while the receiver is cleared and deleted.
 */
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

namespace
{
// Stands in for the main window: records every application event and
// handles only the types it is told to.
class Recorder : public QObject
{
public:
    // Holds plain values copied out of the event, because Qt deletes a posted event once it has
    // been delivered.
    struct Seen
    {
        int type;
        bool isLaserEvent;
        bool hasArg;
        quint64 arg;
        QThread* thread;
    };

    explicit Recorder(QSet<int> handled = {}) : handled(std::move(handled)) {}

    bool event(QEvent* e) override
    {
        // Qt's own events keep their normal handling and are not recorded, so the counts in the
        // tests cover application events only.
        if (e->type() < QEvent::User)
            return QObject::event(e);
        auto* arg = dynamic_cast<LaserEvent_Arg*>(e);
        seen.append({int(e->type()), dynamic_cast<LaserEvent*>(e) != nullptr, arg != nullptr,
                     arg ? arg->arg : 0, QThread::currentThread()});
        // Keeps the handler busy for at least busyNs, so that a test knows a lower bound for the
        // logged duration.
        if (busyNs > 0)
        {
            QElapsedTimer t;
            t.start();
            while (t.nsecsElapsed() < busyNs)
            {
            }
        }
        // QObject::event would call customEvent and answer true for any user type.
        return handled.contains(int(e->type()));
    }

    QSet<int> handled;
    QList<Seen> seen;
    qint64 busyNs = 0;
};

// Declare it after the Recorder: locals are destroyed in reverse order, so the receiver is cleared
// before the Recorder goes away.
class ReceiverScope
{
public:
    explicit ReceiverScope(QObject* r) { SetEventReceiver(r); }
    ~ReceiverScope() { SetEventReceiver(nullptr); }
};
} // namespace

class TestLaserEvent : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        SetEventReceiver(nullptr);
        DebugLogEnabled = false;
        // With nullptr this drops the posted events of every object, so that none left over from
        // one test reaches the next.
        QCoreApplication::removePostedEvents(nullptr);
    }

    void sendReturnsHandledResult_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("handled");
        QTest::newRow("repaint") << int(LaserEvent_Repaint) << true;
        QTest::newRow("shapes changed") << int(LaserEvent_ShapesChanged) << true;
        // The unhandled rows still expect the event to be delivered; only the returned answer is
        // false.
        QTest::newRow("bed size (unhandled)") << int(LaserEvent_BedSizeChanged) << false;
        QTest::newRow("work area (unhandled)") << int(LaserEvent_WorkAreaChanged) << false;
        QTest::newRow("tool state (unhandled)") << int(LaserEvent_ToolStateChanged) << false;
        QTest::newRow("above table (unhandled)") << 1041 << false;
    }
    void sendReturnsHandledResult()
    {
        QFETCH(int, type);
        QFETCH(bool, handled);
        Recorder r({LaserEvent_Repaint, LaserEvent_ShapesChanged});
        ReceiverScope scope(&r);
        QCOMPARE(GetEventReceiver(), &r);

        QCOMPARE(LaserEvent::Send(type), handled);
        // Delivered before Send returned, on this thread.
        QCOMPARE(r.seen.size(), 1);
        QCOMPARE(r.seen[0].type, type);
        QVERIFY(r.seen[0].isLaserEvent);
        QVERIFY(!r.seen[0].hasArg);
        QCOMPARE(r.seen[0].thread, QThread::currentThread());

        QCOMPARE(LaserEvent_Arg::Send(type, quint64(42)), handled);
        QCOMPARE(r.seen.size(), 2);
        QVERIFY(r.seen[1].hasArg);

        // The caller owns this event and it lives on the stack, so Dispatch() must not delete it.
        LaserEvent own(type);
        QCOMPARE(LaserEvent::Dispatch(&own), handled);
        QCOMPARE(r.seen.size(), 3);
    }

    void argumentIsCarried_data()
    {
        QTest::addColumn<quint64>("arg");
        // Zero must still arrive as an event with an argument; hasArg tells it apart from an event
        // that carries none.
        QTest::newRow("null") << quint64(0);
        QTest::newRow("full 64 bits") << quint64(0xfedcba9876543210ULL);
        // Never dereferenced, so even a dangling value is harmless.
        QTest::newRow("dangling") << quint64(0xdeadbeefULL);
    }
    void argumentIsCarried()
    {
        QFETCH(quint64, arg);
        Recorder r;
        ReceiverScope scope(&r);
        LaserEvent_Arg::Send(LaserEvent_SelectCutSetting, arg);
        QCOMPARE(r.seen.size(), 1);
        QVERIFY(r.seen[0].hasArg);
        QCOMPARE(r.seen[0].arg, arg);
        QCOMPARE(r.seen[0].type, int(LaserEvent_SelectCutSetting));
    }

    void pointerArgument()
    {
        QObject sender;
        Recorder r;
        ReceiverScope scope(&r);
        LaserEvent_Arg::Send(LaserEvent_ToolSettingsChanged, &sender);
        QCOMPARE(r.seen.size(), 1);
        // The pointer travels as a number. A second event built from that number must give the
        // same pointer back.
        LaserEvent_Arg ev(LaserEvent_ToolSettingsChanged, r.seen[0].arg);
        QCOMPARE(ev.ArgAs<QObject>(), &sender);
        QCOMPARE(int(ev.type()), int(LaserEvent_ToolSettingsChanged));
    }

    void noReceiver()
    {
        QVERIFY(GetEventReceiver() == nullptr);
        QVERIFY(!LaserEvent::Send(LaserEvent_Repaint));
        QVERIFY(!LaserEvent_Arg::Send(LaserEvent_ToolSettingsChanged, quint64(1)));
        LaserEvent own(LaserEvent_Repaint);
        QVERIFY(!LaserEvent::Dispatch(&own));
        LaserEvent::Post(LaserEvent_JobFinished);

        // A receiver set afterwards does not get the discarded post.
        Recorder r({LaserEvent_JobFinished});
        ReceiverScope scope(&r);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(r.seen.isEmpty());
    }

    void postDeliversLater()
    {
        Recorder r({LaserEvent_RotateToolDone});
        ReceiverScope scope(&r);
        LaserEvent::Post(LaserEvent_RotateToolDone);
        // This type is not in the handled set: a refused event must still be delivered, and in
        // posting order.
        LaserEvent::Post(LaserEvent_TransferFailed);
        QVERIFY(r.seen.isEmpty());
        QTRY_COMPARE(r.seen.size(), 2);
        QCOMPARE(r.seen[0].type, int(LaserEvent_RotateToolDone));
        QCOMPARE(r.seen[1].type, int(LaserEvent_TransferFailed));
        QVERIFY(r.seen[0].isLaserEvent);
        QCOMPARE(r.seen[0].thread, QThread::currentThread());
    }

    void postFromWorkerArrivesOnGuiThread()
    {
        Recorder r;
        ReceiverScope scope(&r);
        std::thread worker([] { LaserEvent::Post(LaserEvent_JobFinished); });
        // Joined before the event loop runs, so the event outlives the thread that posted it and
        // is delivered on this one.
        worker.join();
        QTRY_COMPARE(r.seen.size(), 1);
        QCOMPARE(r.seen[0].thread, QThread::currentThread());
        QCOMPARE(r.seen[0].type, int(LaserEvent_JobFinished));
    }

    void sendLogsOneLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withArg");
        QTest::newRow("repaint") << int(LaserEvent_Repaint) << false;
        QTest::newRow("unhandled") << int(LaserEvent_BedSizeChanged) << false;
        QTest::newRow("with argument") << int(LaserEvent_SelectCutSetting) << true;
    }
    void sendLogsOneLine()
    {
        QFETCH(int, type);
        QFETCH(bool, withArg);
        Recorder r({LaserEvent_Repaint, LaserEvent_SelectCutSetting});
        ReceiverScope scope(&r);
        MessageCapture capture;
        if (withArg)
            LaserEvent_Arg::Send(type, quint64(7));
        else
            LaserEvent::Send(type);
        QCOMPARE(r.seen.size(), 1);
        QCOMPARE(capture.Messages().size(), 1);
        const CapturedMessage& l = capture.Messages()[0];
        QCOMPARE(l.type, QtDebugMsg);
        // For type 1002 a matching line is "EV: 1002 took 15 uS". The anchors at both ends allow
        // no other text.
        const QRegularExpression re(QString("^EV: %1 took (\\d+) uS$").arg(type));
        QVERIFY2(re.match(l.text).hasMatch(), qPrintable(l.text));
        QVERIFY2(l.file == nullptr, l.file);
        QCOMPARE(l.line, 0);
    }

    void loggedTimeIsMicroseconds()
    {
        Recorder r;
        r.busyNs = 3'000'000; // 3 ms in the handler
        ReceiverScope scope(&r);
        MessageCapture capture;
        LaserEvent::Send(LaserEvent_ViewChanged);
        QCOMPARE(capture.Messages().size(), 1);
        const QString text = capture.Messages()[0].text;
        const QRegularExpressionMatch m = QRegularExpression("^EV: 1002 took (\\d+) uS$").match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const qint64 us = m.captured(1).toLongLong();
        // 3 ms are 3000 uS. A time logged in milliseconds would read about 3 and miss the lower
        // bound; one in nanoseconds would be at least 3,000,000 and miss the upper one, which
        // still leaves room for a slow machine.
        QVERIFY2(us >= 3000 && us < 3'000'000, qPrintable(text));
    }

    void postAndQuietSendLogNothing()
    {
        Recorder r({LaserEvent_Repaint});
        ReceiverScope scope(&r);
        {
            MessageCapture capture;
            LaserEvent::Post(LaserEvent_Repaint);
            QTRY_COMPARE(r.seen.size(), 1);
            QVERIFY(capture.Messages().isEmpty());
        }
        // Debug log off: sending is silent as well.
        MessageCapture capture(false);
        LaserEvent::Send(LaserEvent_Repaint);
        // The second entry shows that the silent event was delivered all the same.
        QCOMPARE(r.seen.size(), 2);
        QVERIFY(capture.Messages().isEmpty());
    }

    void roundToMicroseconds_data()
    {
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<qint64>("us");
        QTest::newRow("0") << qint64(0) << qint64(0);
        QTest::newRow("499") << qint64(499) << qint64(0);
        // Halves round up: 500 gives 1 and 1500 gives 2. Cutting off the remainder or rounding
        // halves to even would give 0 for 500.
        QTest::newRow("500") << qint64(500) << qint64(1);
        QTest::newRow("1499") << qint64(1499) << qint64(1);
        QTest::newRow("1500") << qint64(1500) << qint64(2);
        QTest::newRow("12.3456 ms") << qint64(12'345'600) << qint64(12'346);
        // Even the result, ten thousand million, is more than 32 bits can hold, so no step of the
        // calculation may narrow the value.
        QTest::newRow("beyond 32 bits") << qint64(10'000'000'000'000LL) << qint64(10'000'000'000LL);
    }
    void roundToMicroseconds()
    {
        QFETCH(qint64, ns);
        QFETCH(qint64, us);
        QCOMPARE(LaserEvent::RoundToMicroseconds(ns), us);
    }

    // In each round a worker keeps posting while the receiver is cleared and then deleted. A post
    // that still used the deleted object would touch freed memory, so a crash here is as much a
    // failure as the final check.
    void clearingReceiverWhileWorkerPosts()
    {
        for (int round = 0; round < 20; ++round)
        {
            auto* r = new Recorder;
            SetEventReceiver(r);
            std::atomic<bool> stop{false};
            std::atomic<int> posted{0};
            std::thread worker(
                [&]
                {
                    // The cap bounds the queue and ends the loop by itself. The waiting loops
                    // below test the same number, so they can't hang once the worker has finished.
                    for (int i = 0; i < 200'000 && !stop.load(); ++i)
                    {
                        LaserEvent::Post(LaserEvent_JobFinished);
                        posted.fetch_add(1);
                    }
                });
            // Waits for 50 posts in the first round and 1000 in the last, so the clear falls at
            // different points of the worker's run.
            while (posted.load() < 50 * (round + 1) && posted.load() < 200'000)
                std::this_thread::yield();
            SetEventReceiver(nullptr);
            // No post can still be on its way to r: deleting it drops what was queued.
            delete r;
            const int atClear = posted.load();
            // Lets another 100 posts happen with no receiver set and r already gone.
            while (posted.load() < atClear + 100 && posted.load() < 200'000)
                std::this_thread::yield();
            stop = true;
            // The lambda uses stop and posted by reference, so the worker has to end before they
            // leave scope.
            worker.join();
        }
        // Whatever the worker posted after the clear was discarded.
        Recorder late;
        SetEventReceiver(&late);
        QCoreApplication::sendPostedEvents();
        QVERIFY(late.seen.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLaserEvent)
#include "tst_laserevent.moc"
