// The game-controller interfaces: a reading crosses threads intact, from a
// controller emitting on another thread through the manager (which sends it
// on from its own thread) and from a polling worker on a thread of its own;
// the manager owns its controllers.

#include "app/shell/GameController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include "CoreGui/foundation/ThreadHandOff.h"

#include <QtTest>

#include <memory>

namespace
{
GameControllerState Reading()
{
    GameControllerState state;
    state.buttons = {true, false, false, true, true};
    state.switches = {-1, 4500, 27000};
    state.axes = {0.25, -1.0, 0.5, 1e-9};
    return state;
}

void CompareState(const GameControllerState& got, const GameControllerState& sent)
{
    QCOMPARE(got.buttons, sent.buttons);
    QCOMPARE(got.switches, sent.switches);
    QCOMPARE(got.axes, sent.axes);
}

// A polling worker of the kind a back end provides: start reports one
// reading with two changed entries.
class OneShotWorker : public GameControllerWorker
{
    Q_OBJECT

public:
    void start() override
    {
        emit started();
        emit sample(Reading(), 2);
    }
    void stop() override { emit finished(); }
};

// What a receiver on the GUI thread got, and on which thread.
struct Received
{
    QList<GameControllerState> states;
    QList<int> indexes;
    QList<GameController*> controllers;
    QList<QThread*> threads;
};
} // namespace

class TestGameController : public QObject
{
    Q_OBJECT

private slots:
    void stateIsRegistered()
    {
        RegisterGameControllerTypes();
        RegisterGameControllerTypes();
        const QMetaType type = QMetaType::fromName("GameControllerState");
        QVERIFY(type.isValid());
        QCOMPARE(type.id(), qMetaTypeId<GameControllerState>());

        // Copies share the arrays.
        const GameControllerState state = Reading();
        const GameControllerState copy = state;
        QCOMPARE(copy.buttons.constData(), state.buttons.constData());
        QCOMPARE(copy.axes.constData(), state.axes.constData());
        const GameControllerState empty;
        QVERIFY(empty.buttons.isEmpty() && empty.switches.isEmpty() && empty.axes.isEmpty());
    }

    // Each signal of a controller, emitted on another thread, reaches a GUI
    // thread receiver of the manager with the controller attached.
    void managerForwardsAcrossThreads_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("index");
        QTest::newRow("sample") << "sample" << -1;
        QTest::newRow("button") << "button" << 3;
        QTest::newRow("switch") << "switch" << 1;
    }

    void managerForwardsAcrossThreads()
    {
        QFETCH(QString, signal);
        QFETCH(int, index);
        GameControllerManager manager;
        auto* controller = new GameController();
        manager.AddController(QStringLiteral("pad"), controller);

        Received received;
        QObject receiver;
        auto record = [&](GameController* con, const GameControllerState& state, int i)
        {
            received.controllers.append(con);
            received.states.append(state);
            received.indexes.append(i);
            received.threads.append(QThread::currentThread());
        };
        QObject::connect(&manager, &GameControllerManager::sample, &receiver,
                         [&](GameController* con, GameControllerState state) { record(con, state, -1); });
        QObject::connect(&manager, &GameControllerManager::button_event, &receiver, record);
        QObject::connect(&manager, &GameControllerManager::switch_event, &receiver, record);

        const GameControllerState sent = Reading();
        std::unique_ptr<QThread> emitter(QThread::create(
            [&]
            {
                // The reading dies with this thread; only the queued copies remain.
                GameControllerState local = sent;
                if (signal == QLatin1String("sample"))
                    emit controller->sample(local);
                else if (signal == QLatin1String("button"))
                    emit controller->button_event(local, index);
                else
                    emit controller->switch_event(local, index);
            }));
        emitter->start();
        QVERIFY(emitter->wait(10000));
        // Queued: nothing arrived while the GUI thread handled no events.
        QVERIFY(received.states.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(received.states.size(), qsizetype(1), 5000);
        CompareState(received.states.first(), sent);
        QCOMPARE(received.indexes.first(), index);
        QCOMPARE(received.controllers.first(), controller);
        QCOMPARE(received.threads.first(), QThread::currentThread());
    }

    void workerReportsFromItsThread()
    {
        QThread thread;
        auto* worker = new OneShotWorker();
        worker->moveToThread(&thread);
        // Deleted here once its thread has ended.
        MarkThreadEnd(&thread);

        Received received;
        QObject receiver;
        // Counted on this thread: a spy would count on the worker's. Each
        // signal comes over from the worker's thread as a call to the
        // receiver here, the reading copied on the worker's thread.
        int started = 0;
        int finished = 0;
        QObject::connect(
            worker, &GameControllerWorker::started, &receiver,
            [&] { ThreadHandOffQueue(&receiver, [&] { ++started; }); }, Qt::DirectConnection);
        QObject::connect(
            worker, &GameControllerWorker::finished, &receiver,
            [&] { ThreadHandOffQueue(&receiver, [&] { ++finished; }); }, Qt::DirectConnection);
        QObject::connect(
            worker, &GameControllerWorker::sample, &receiver,
            [&](const GameControllerState& state, int changed)
            {
                ThreadHandOffQueue(&receiver,
                                   [&, state, changed]
                                   {
                                       received.states.append(state);
                                       received.indexes.append(changed);
                                       received.threads.append(QThread::currentThread());
                                   });
            },
            Qt::DirectConnection);
        thread.start();
        // The virtual slot runs on the worker's thread through the meta-object.
        QVERIFY(QMetaObject::invokeMethod(worker, "start", Qt::QueuedConnection));
        QTRY_COMPARE_WITH_TIMEOUT(received.states.size(), qsizetype(1), 5000);
        CompareState(received.states.first(), Reading());
        QCOMPARE(received.indexes.first(), 2);
        QCOMPARE(received.threads.first(), QThread::currentThread());
        QCOMPARE(started, 1);

        QVERIFY(QMetaObject::invokeMethod(worker, "stop", Qt::QueuedConnection));
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 5000);
        thread.quit();
        QVERIFY(WaitForThreadEnd(&thread, 10000));
        delete worker;
    }

    void managerOwnsItsControllers()
    {
        QPointer<GameController> first = new GameController();
        QPointer<GameController> replaced = new GameController();
        QPointer<GameController> removed = new GameController();
        {
            GameControllerManager manager;
            QSignalSpy changed(&manager, &GameControllerManager::changed);
            manager.AddController(QStringLiteral("a"), replaced);
            manager.AddController(QStringLiteral("b"), removed);
            QCOMPARE(changed.size(), 2);
            manager.AddController(QStringLiteral("a"), first);
            QCOMPARE(changed.size(), 3);
            QVERIFY(replaced.isNull());
            manager.RemoveController(QStringLiteral("b"));
            QCOMPARE(changed.size(), 4);
            QVERIFY(removed.isNull());
            manager.RemoveController(QStringLiteral("unknown"));
            QCOMPARE(changed.size(), 4);
            QCOMPARE(manager.Controllers(), QList<GameController*>{first.data()});
            QVERIFY(!first.isNull());
        }
        QVERIFY(first.isNull());
    }
};

QTEST_GUILESS_MAIN(TestGameController)
#include "tst_gamecontroller.moc"
