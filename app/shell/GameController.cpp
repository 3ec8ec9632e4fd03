#include "app/shell/GameController.h"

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
    delete controllers.take(id);
    controllers.insert(id, controller);
    connect(controller, &GameController::sample, this,
            [this, controller](const GameControllerState& state) { emit sample(controller, state); });
    connect(controller, &GameController::button_event, this,
            [this, controller](const GameControllerState& state, int index)
            { emit button_event(controller, state, index); });
    connect(controller, &GameController::switch_event, this,
            [this, controller](const GameControllerState& state, int index)
            { emit switch_event(controller, state, index); });
    emit changed();
}

void GameControllerManager::RemoveController(const QString& id)
{
    if (GameController* controller = controllers.take(id))
    {
        delete controller;
        emit changed();
    }
}
