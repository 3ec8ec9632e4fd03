/*
 * Drives the free functions of HighResTimer against a back end that writes its calls down as text,
 * then compares that ordered log and the request count with what is expected. Qt Test runs init()
 * and cleanup() around each test slot, so a test gets a new fake with an empty log. The back end
 * has to be linked before requests reach it, which is why most tests start with Linked().
 */
#include "CoreGui/foundation/HighResTimer.h"

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QtTest>

namespace
{
// Records every call into the timer back end.
class FakeTimer : public TimerBackend
{
public:
    // The answers the fake gives. Tests change them before the call concerned, since they are read
    // without the mutex.
    bool linkable = true;
    bool beginAccepted = true;
    bool awayModeAccepted = true;

    bool Link() override
    {
        Record(QStringLiteral("link"));
        return linkable;
    }
    void Unlink() override { Record(QStringLiteral("unlink")); }
    bool BeginPeriod(int ms) override
    {
        Record(QStringLiteral("begin %1").arg(ms));
        return beginAccepted;
    }
    void EndPeriod(int ms) override { Record(QStringLiteral("end %1").arg(ms)); }
    bool SetExecutionState(unsigned flags) override
    {
        QString text = QStringLiteral("state");
        if (flags & ExecutionState_Continuous)
            text += QStringLiteral(" continuous");
        if (flags & ExecutionState_SystemRequired)
            text += QStringLiteral(" system");
        if (flags & ExecutionState_AwayModeRequired)
            text += QStringLiteral(" away");
        Record(text);
        // Refuses only requests that carry the away-mode flag, so a retry without it succeeds even
        // when awayModeAccepted is false.
        return awayModeAccepted || !(flags & ExecutionState_AwayModeRequired);
    }

    QStringList Calls()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
    void Clear()
    {
        QMutexLocker lock(&mutex);
        calls.clear();
    }

private:
    void Record(const QString& call)
    {
        // threadsBalance() gets here from four threads at once, and an unguarded append would
        // corrupt the list.
        QMutexLocker lock(&mutex);
        calls.append(call);
    }
    QMutex mutex;
    QStringList calls;
};
} // namespace

class TestHighResTimer : public QObject
{
    Q_OBJECT

    FakeTimer* fake = nullptr;

    // Clearing after linking drops the "link" entry, so expected lists begin with the test's own
    // calls. It stands outside the private slots, otherwise Qt Test would run it as a test.
    void Linked()
    {
        LinkTimerFunctions();
        fake->Clear();
    }

private slots:
    void init()
    {
        fake = new FakeTimer;
        SetTimerBackend(fake);
    }

    void cleanup()
    {
        // The back end is withdrawn before the delete, so no pointer to the freed fake stays
        // installed.
        SetTimerBackend(nullptr);
        delete fake;
        fake = nullptr;
    }

    void twoRequestsOneRelease()
    {
        Linked();
        RequestHighResTimer(true);
        RequestHighResTimer(true);
        RequestHighResTimer(false);
        // The count went 1, 2, 1: only the step from 0 to 1 begins the period, and only the step
        // back to 0 ends it.
        QCOMPARE(fake->Calls(), QStringList{"begin 4"});
        QCOMPARE(HighResTimerRequests(), 1);
        RequestHighResTimer(false);
        QCOMPARE(fake->Calls(), (QStringList{"begin 4", "end 4"}));
        // A release without a request changes nothing.
        RequestHighResTimer(false);
        QCOMPARE(HighResTimerRequests(), 0);
        QCOMPARE(fake->Calls(), (QStringList{"begin 4", "end 4"}));
    }

    void keepAwakeEndsOnlyItsOwnPeriod()
    {
        Linked();
        RequestHighResTimer(true);
        AllowSystemSleep(false);
        QVERIFY(!SystemSleepAllowed());
        AllowSystemSleep(true);
        QVERIFY(SystemSleepAllowed());
        QCOMPARE(fake->Calls(), (QStringList{"begin 4", "begin 5", "state continuous system away",
                                             "state continuous", "end 5"}));
        // The driver's period is still held and ends with its release.
        RequestHighResTimer(false);
        QCOMPARE(fake->Calls().last(), QStringLiteral("end 4"));
        // last() alone would miss an earlier "end 4" sent by the keep-awake release.
        QCOMPARE(fake->Calls().count(QStringLiteral("end 4")), 1);
    }

    void driverReleaseLeavesKeepAwakePeriod()
    {
        Linked();
        AllowSystemSleep(false);
        RequestHighResTimer(true);
        RequestHighResTimer(false);
        AllowSystemSleep(true);
        QCOMPARE(fake->Calls(), (QStringList{"begin 5", "state continuous system away", "begin 4", "end 4",
                                             "state continuous", "end 5"}));
    }

    void awayModeRefusedFallsBack()
    {
        Linked();
        fake->awayModeAccepted = false;
        AllowSystemSleep(false);
        // The first state call returns false because of away mode, the second drops that flag and
        // is accepted. No "end 5" appears, as sleep is still disallowed here.
        QCOMPARE(fake->Calls(),
                 (QStringList{"begin 5", "state continuous system away", "state continuous system"}));
    }

    void allowWithoutKeepAwakeOnlyResetsState()
    {
        Linked();
        AllowSystemSleep(true);
        QCOMPARE(fake->Calls(), QStringList{"state continuous"});
    }

    void refusedPeriodIsNotEnded()
    {
        Linked();
        fake->beginAccepted = false;
        RequestHighResTimer(true);
        RequestHighResTimer(false);
        AllowSystemSleep(false);
        AllowSystemSleep(true);
        // The refused "begin" calls are still in the log, because the fake records before it
        // answers; only the matching ends must be absent.
        QVERIFY(!fake->Calls().contains(QStringLiteral("end 4")));
        QVERIFY(!fake->Calls().contains(QStringLiteral("end 5")));
    }

    void withoutTimerFunctionsOnlyCounts()
    {
        // Never linked, or the functions are missing.
        fake->linkable = false;
        LinkTimerFunctions();
        fake->Clear();
        RequestHighResTimer(true);
        QCOMPARE(HighResTimerRequests(), 1);
        RequestHighResTimer(false);
        QCOMPARE(HighResTimerRequests(), 0);
        QVERIFY(!fake->Calls().contains(QStringLiteral("begin 4")));
    }

    void unlinkEndsNoPeriod()
    {
        Linked();
        RequestHighResTimer(true);
        UnlinkTimerFunctions();
        QCOMPARE(fake->Calls(), (QStringList{"begin 4", "unlink"}));
        RequestHighResTimer(false);
        // The release after unlinking takes the count back to 0 but sends no "end 4".
        QCOMPARE(fake->Calls(), (QStringList{"begin 4", "unlink"}));
    }

    void threadsBalance()
    {
        Linked();
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.append(QThread::create(
                [t]
                {
                    for (int i = 0; i < 500; ++i)
                    {
                        // Threads 1 and 3 make 500 request pairs each, while 0 and 2 switch sleep
                        // off and on.
                        if (t % 2)
                        {
                            RequestHighResTimer(true);
                            RequestHighResTimer(false);
                        }
                        else
                        {
                            AllowSystemSleep(false);
                            AllowSystemSleep(true);
                        }
                    }
                }));
            threads.last()->start();
        }
        for (QThread* thread : threads)
        {
            // Destroying a QThread that still runs aborts the program, and the checks below need
            // all calls finished.
            thread->wait();
            delete thread;
        }
        QCOMPARE(HighResTimerRequests(), 0);
        const QStringList calls = fake->Calls();
        // Overlapping requests share one period, so the number of begins varies from run to run;
        // only its equality with the ends is fixed.
        QCOMPARE(calls.count(QStringLiteral("begin 4")), calls.count(QStringLiteral("end 4")));
        QCOMPARE(calls.count(QStringLiteral("begin 5")), calls.count(QStringLiteral("end 5")));
        // Without this, a log with no calls at all would pass as 0 equal to 0.
        QVERIFY(calls.count(QStringLiteral("begin 4")) > 0);
    }
};

QTEST_GUILESS_MAIN(TestHighResTimer)
#include "tst_highrestimer.moc"
