#include "laser/galvo/InputLatch.h"

#include <QtTest>

#include <memory>

namespace
{
// Samples an input every 5 ms on a clock the test owns: active for the
// first `holdMs`, then released for `releasedMs`.
struct Sampler
{
    std::shared_ptr<qint64> now = std::make_shared<qint64>(0);
    InputLatch latch;

    Sampler(bool pulse, bool autoClear)
        : latch(QStringLiteral("Test"), pulse, autoClear, [clock = now]() { return *clock; })
    {
    }
    // Runs the samples; answers whether the latch was set at any of them.
    bool Run(qint64 holdMs, qint64 releasedMs, bool* latchedWhileHeld = nullptr)
    {
        const qint64 start = *now;
        bool seen = false;
        for (; *now - start <= holdMs + releasedMs; *now += 5)
        {
            const bool active = *now - start < holdMs;
            latch.Update(active);
            seen = seen || latch.IsLatched();
            if (active && latchedWhileHeld && latch.IsLatched())
                *latchedWhileHeld = true;
        }
        return seen;
    }
};
} // namespace

class TestInputLatch : public QObject
{
    Q_OBJECT

private slots:
    void pulseModeTriggersOnRelease_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("triggers");
        QTest::newRow("30 ms") << 30 << false;
        QTest::newRow("40 ms") << 40 << false;
        QTest::newRow("60 ms") << 60 << true;
        QTest::newRow("held long") << 2000 << true;
    }
    void pulseModeTriggersOnRelease()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, triggers);
        Sampler s(true, true);
        bool whileHeld = false;
        QCOMPARE(s.Run(holdMs, 100, &whileHeld), triggers);
        QVERIFY(!whileHeld);
        QCOMPARE(s.latch.Take(), triggers);
        QVERIFY(!s.latch.Take()); // taken once
        QCOMPARE(s.latch.Stage(), 0);
    }

    void ordinaryInputLatchesWhileHeld()
    {
        Sampler s(false, true);
        bool whileHeld = false;
        QVERIFY(!s.Run(40, 0)); // exactly the hold time is not enough
        QVERIFY(s.Run(60, 0, &whileHeld));
        QVERIFY(whileHeld);
        QVERIFY(s.latch.Take());
        QVERIFY(!s.latch.Take());
        // A press right after release does not trigger again before the
        // input was off for the hold time.
        QVERIFY(!s.Run(20, 0) && !s.Run(200, 0) && !s.latch.Take());
        QVERIFY(!s.Run(0, 60));
        QVERIFY(s.Run(60, 0));
    }

    void levelInputsReportUntilReleased()
    {
        Sampler s(false, false);
        s.Run(60, 0);
        QVERIFY(s.latch.Take());
        QVERIFY(s.latch.Take()); // still held
        s.Run(0, 20);
        QVERIFY(s.latch.Take()); // not off long enough
        s.Run(0, 60);
        QVERIFY(!s.latch.Take());
    }
};

QTEST_GUILESS_MAIN(TestInputLatch)
#include "tst_inputlatch.moc"
