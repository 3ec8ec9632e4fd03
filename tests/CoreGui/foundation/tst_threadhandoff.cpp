// Work handed to another thread's object: a queued call runs on the
// receiver's thread, in the order calls were queued and after the events
// posted before it, with the copies it carries; one still queued when its
// receiver is deleted never runs and lets its copies go. A blocking call
// runs there too and what it did is there when it returns; on the
// receiver's own thread it runs at once. No receiver, no call.

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// An object that notes, on its own thread, the events of one type it gets.
class Noting : public QObject
{
public:
    static constexpr QEvent::Type kMark = QEvent::Type(QEvent::User + 7);
    std::vector<int>* order = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kMark)
            return QObject::event(e);
        order->push_back(0);
        return true;
    }
};

// A thread with an object on it, ended and joined at the end of the scope.
struct ObjectOnThread
{
    QThread thread;
    Noting object;

    ObjectOnThread()
    {
        object.moveToThread(&thread);
        MarkThreadEnd(&thread);
        thread.start();
    }
    ~ObjectOnThread()
    {
        thread.quit();
        WaitForThreadEnd(&thread);
    }
};
} // namespace

class TestThreadHandOff : public QObject
{
    Q_OBJECT

private slots:
    void queuedCallsRunOnTheReceiversThreadInOrder()
    {
        ObjectOnThread on;
        std::vector<int> order;
        on.object.order = &order;
        std::vector<QThread*> threads;
        std::vector<QString> texts;
        const QString text = QStringLiteral("carried %1").arg(42);
        // An event posted first, then calls queued from another thread of
        // ours, each with a copy of its own.
        auto* mark = new QEvent(Noting::kMark);
        ThreadHandOffRelease(mark);
        QCoreApplication::postEvent(&on.object, mark);
        std::atomic<bool> last{false};
        int queued = 0;
        std::thread caller(
            [&]
            {
                for (int i = 1; i <= 3; ++i)
                    queued += ThreadHandOffQueue(&on.object,
                                                 [&, i, text]
                                                 {
                                                     order.push_back(i);
                                                     threads.push_back(QThread::currentThread());
                                                     texts.push_back(text);
                                                 });
                queued += ThreadHandOffQueue(&on.object, [&] { last.store(true, std::memory_order_release); });
            });
        caller.join();
        QCOMPARE(queued, 4);
        QTRY_VERIFY_WITH_TIMEOUT(last.load(std::memory_order_acquire), 60000);
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3}));
        QCOMPARE(threads, (std::vector<QThread*>(3, &on.thread)));
        QCOMPARE(texts, (std::vector<QString>(3, QStringLiteral("carried 42"))));
    }

    void aCallForADeletedReceiverNeverRuns()
    {
        auto* receiver = new QObject;
        bool ran = false;
        auto carried = std::make_shared<int>(5);
        const std::weak_ptr<int> watch = carried;
        QVERIFY(ThreadHandOffQueue(receiver, [&ran, carried] { ran = *carried == 5; }));
        carried.reset();
        QVERIFY(!watch.expired()); // the queued call holds its copy
        delete receiver;
        QVERIFY(watch.expired());
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void noReceiverNoCall()
    {
        bool ran = false;
        QVERIFY(!ThreadHandOffQueue(nullptr, [&] { ran = true; }));
        QVERIFY(!ThreadHandOffBlocking(nullptr, [&] { ran = true; }));
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void blockingCallReturnsWhatItDid()
    {
        ObjectOnThread on;
        QThread* where = nullptr;
        std::vector<int> made;
        QVERIFY(ThreadHandOffBlocking(&on.object,
                                      [&]
                                      {
                                          where = QThread::currentThread();
                                          made = {1, 2, 3};
                                      }));
        QCOMPARE(where, &on.thread);
        QCOMPARE(made, (std::vector<int>{1, 2, 3}));
    }

    void blockingCallOnTheReceiversOwnThreadRunsAtOnce()
    {
        QObject here;
        QThread* where = nullptr;
        QVERIFY(ThreadHandOffBlocking(&here, [&] { where = QThread::currentThread(); }));
        QCOMPARE(where, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestThreadHandOff)
#include "tst_threadhandoff.moc"
