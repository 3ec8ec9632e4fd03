#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

// The interfaces through which game controllers (joysticks, pads) would
// report to the program. No back end feeds them yet; the controller editor
// lists controllers and shows pressed buttons when a manager reports them.

// One reading: the buttons (true while pressed), the hat switches'
// position codes and the axes' positions. Copies share the arrays.
struct GameControllerState
{
    QList<bool> buttons;
    QList<qint32> switches;
    QList<double> axes;
};
Q_DECLARE_METATYPE(GameControllerState)

// Registers the state under the name "GameControllerState" so that it can
// travel through queued signals; safe to call more than once.
void RegisterGameControllerTypes();

class GameController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void sample(GameControllerState state);
    void button_event(GameControllerState state, int button_index);
    void switch_event(GameControllerState state, int switch_index);
};

// The polling side of one back end; a concrete worker implements start and
// stop and may emit from a thread of its own.
class GameControllerWorker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void sample(GameControllerState state, int changed);
    void started();
    void finished();
};

// One per program when used: the known controllers, whose events it sends
// on with the controller attached, from its own thread: a controller's
// signal emitted on another thread (a back end's polling thread) comes over
// as a call queued to the manager with a key of its own (ThreadHandOff.h).
class GameControllerManager : public QObject
{
    Q_OBJECT

public:
    explicit GameControllerManager(QObject* parent = nullptr);
    ~GameControllerManager() override;

    // Takes ownership; an id already known is replaced.
    void AddController(const QString& id, GameController* controller);
    void RemoveController(const QString& id);
    QList<GameController*> Controllers() const { return controllers.values(); }

signals:
    void changed();
    void sample(GameController* con, GameControllerState state);
    void button_event(GameController* con, GameControllerState state, int button_index);
    void switch_event(GameController* con, GameControllerState state, int switch_index);

private:
    void Forward(std::function<void()> emitHere);

    QMap<QString, GameController*> controllers;
};

// The Windows Runtime back end; it has no behaviour on this platform.
class WinRTGameController : public GameController
{
    Q_OBJECT

public:
    using GameController::GameController;
};
