/*
 * Keeps controllers under string ids, owns them and sends their signals on with the sender
 * attached. Each signal runs a lambda on the emitting thread, which passes the emission to
 * Forward; that runs it at once or queues it to the manager's thread.
 */
#include "app/shell/GameController.h"

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QThread>

void RegisterGameControllerTypes()
{
    qRegisterMetaType<GameControllerState>("GameControllerState");
}

GameControllerManager::GameControllerManager(QObject* parent) : QObject(parent)
{
    RegisterGameControllerTypes();
}

GameControllerManager::~GameControllerManager()
{
    qDeleteAll(controllers);
}

void GameControllerManager::AddController(const QString& id, GameController* controller)
{
    if (!controller)
        return;
    // Deleting the previous holder of the id also ends its connections; for a new id take() gives
    // null and the delete does nothing.
    delete controllers.take(id);
    controllers.insert(id, controller);
    // Run on the thread the controller's back end emits on; the manager
    // deletes its controllers, and with them these, before it goes.
    connect(
        controller, &GameController::sample, controller,
        [this, controller](const GameControllerState& state)
        { Forward([this, controller, state] { emit sample(controller, state); }); }, Qt::DirectConnection);
    connect(
        controller, &GameController::button_event, controller,
        [this, controller](const GameControllerState& state, int index)
        { Forward([this, controller, state, index] { emit button_event(controller, state, index); }); },
        Qt::DirectConnection);
    connect(
        controller, &GameController::switch_event, controller,
        [this, controller](const GameControllerState& state, int index)
        { Forward([this, controller, state, index] { emit switch_event(controller, state, index); }); },
        Qt::DirectConnection);
    emit changed();
}

void GameControllerManager::Forward(std::function<void()> emitHere)
{
    // Compares with the manager's own thread, not the controller's, since listeners are to be
    // called from there.
    if (thread() == QThread::currentThread())
        emitHere();
    else
        ThreadHandOffQueue(this, std::move(emitHere));
}

void GameControllerManager::RemoveController(const QString& id)
{
    // An unknown id gives null and no signal. Otherwise the controller has left the map before
    // changed() is emitted, so listeners read the new list.
    if (GameController* controller = controllers.take(id))
    {
        delete controller;
        emit changed();
    }
}
