/*
 * Checks how a scoped session drives a connection: construction opens the link and counts a use,
 * destruction gives the use back and closes the link once the count is zero. A recording subclass
 * of the fake link logs the open, wait and close calls as text, so the tests can compare their
 * order and timeouts exactly. Two tests also compare the timer request count with its value from
 * before the session.
 */
#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/laser/transport/ConnectionSession.h"

#include "support/FakeConnection.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QtTest>

namespace
{
// Records the calls a session makes, in order.
class CountingConnection : public FakeConnection
{
public:
    bool OpenAndWait(int timeoutMs) override
    {
        calls.append(QStringLiteral("OpenAndWait %1").arg(timeoutMs));
        return FakeConnection::OpenAndWait(timeoutMs);
    }
    void WaitForWriteComplete(int timeoutMs) override
    {
        // Only logged; unlike the other two overrides it does not go on to the base class.
        calls.append(QStringLiteral("WaitForWriteComplete %1").arg(timeoutMs));
    }
    void DrainAndClose() override
    {
        calls.append(QStringLiteral("DrainAndClose"));
        FakeConnection::DrainAndClose();
    }
    QStringList calls;
};
} // namespace

class TestConnectionSession : public QObject
{
    Q_OBJECT

private slots:
    void nestedSessionsOpenAndCloseOnce();
    void failedOpenStillCountsAndCloses();
    void nullConnectionDoesNothing();
};

void TestConnectionSession::nestedSessionsOpenAndCloseOnce()
{
    CountingConnection link;
    const int timerRequests = HighResTimerRequests();
    QElapsedTimer timer;
    {
        timer.start();
        ConnectionSession outer(&link, 3000, 150);
        // The limit lies 5 ms under the 150 ms settle time, which leaves room for timer rounding.
        QVERIFY(timer.elapsed() >= 145); // settled before the first packet
        QVERIFY(link.IsOpen());
        QCOMPARE(HighResTimerRequests(), timerRequests + 1);
        {
            timer.restart();
            ConnectionSession inner(&link, 3000, 150);
            // On a link that is already open there is no second settle delay, which alone would
            // take 150 ms.
            QVERIFY(timer.elapsed() < 100);
            QCOMPARE(link.useCount, 2u);
        }
        QCOMPARE(link.useCount, 1u);
        QVERIFY(link.IsOpen());
        QCOMPARE(link.calls, QStringList{"OpenAndWait 3000"});
    }
    QCOMPARE(link.useCount, 0u);
    QVERIFY(!link.IsOpen());
    // The 2000 ms wait is the session's own value; it comes from neither constructor argument.
    QCOMPARE(link.calls, (QStringList{"OpenAndWait 3000", "WaitForWriteComplete 2000", "DrainAndClose"}));
    QCOMPARE(link.openCalls, 1);
    QCOMPARE(HighResTimerRequests(), timerRequests);
}

void TestConnectionSession::failedOpenStillCountsAndCloses()
{
    CountingConnection link;
    link.opens = false;
    QElapsedTimer timer;
    {
        timer.start();
        ConnectionSession session(&link, 500, 1000);
        // A settle delay would have taken the full 1000 ms.
        QVERIFY(timer.elapsed() < 500); // no settle delay for a closed link
        QCOMPARE(link.useCount, 1u);
    }
    QCOMPARE(link.useCount, 0u);
    QCOMPARE(link.calls, (QStringList{"OpenAndWait 500", "WaitForWriteComplete 2000", "DrainAndClose"}));
}

void TestConnectionSession::nullConnectionDoesNothing()
{
    const int timerRequests = HighResTimerRequests();
    {
        ConnectionSession session(nullptr, 500, 150);
        QCOMPARE(HighResTimerRequests(), timerRequests);
    }
    QCOMPARE(HighResTimerRequests(), timerRequests);
}

QTEST_GUILESS_MAIN(TestConnectionSession)
#include "tst_connectionsession.moc"
