#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QObject>

#include <mutex>
#include <unordered_set>

// Merges the present axes of `incoming` into `stored`: an axis changes when
// it is present in `incoming` and absent or different in `stored`. True when
// any axis changed.
bool MergeAxisPosition(AxisPosition& stored, const AxisPosition& incoming);

// The user's requests for manual machine control. GUI thread only; setters
// emit `updated` with the sender only on a real change.
class ToolSettings : public QObject
{
    Q_OBJECT

public:
    ToolSettings();

    AxisPosition GetTarget() const { return target; }
    float GetJogDistance() const { return jogDistance; }
    float GetJogZDistance() const { return jogZDistance; }
    float GetJogSpeed() const { return jogSpeed; }
    float GetJogZSpeed() const { return jogZSpeed; }
    bool IsContinuousJog() const { return continuousJog; }
    qint32 GetJogFromOrigin() const { return jogFromOrigin; }
    bool IsFireEnabled() const { return fireEnabled; }
    float GetFirePower() const { return firePower; }
    bool IsCoolantRequested() const { return coolantRequested; }
    bool IsVacuumRequested() const { return vacuumRequested; }

    void SetJogDistance(float value, void* sender);
    void SetJogZDistance(float value, void* sender);
    void SetJogSpeed(float value, void* sender);
    void SetJogZSpeed(float value, void* sender);
    void SetContinuousJog(bool value, void* sender);
    void SetFireEnabled(bool value, void* sender);
    void SetFirePower(float value, void* sender);
    void SetCoolantRequested(bool value, void* sender);
    void SetVacuumRequested(bool value, void* sender);
    // One axis of the target; an absent axis always counts as a change.
    void SetTargetX(float value, void* sender);
    void SetTargetY(float value, void* sender);
    // Merges the present axes of `position` into the target.
    void SetTarget(const AxisPosition& position, void* sender);

    // The values a device stores for the jog controls, read and set whole
    // without a signal (the device record's copy: settings/ToolSettingsDevice.h).
    struct StoredJogValues
    {
        float jogDistance = 0.0f;
        float jogZDistance = 0.0f;
        float jogSpeed = 0.0f;
        float jogZSpeed = 0.0f;
        float firePower = 0.0f;
        bool continuousJog = false;
        qint32 jogFromOrigin = 1;
    };
    StoredJogValues GetStoredJogValues() const;
    void SetStoredJogValues(const StoredJogValues& values);

signals:
    void updated(void* sender);

private:
    template <typename T> void Store(T& member, const T& value, void* sender);

    AxisPosition target{0, 0, 0, 0};
    float jogDistance = 0.0f;
    float jogZDistance = 0.0f;
    float jogSpeed = 0.0f;
    float jogZSpeed = 0.0f;
    bool continuousJog = false;
    qint32 jogFromOrigin = 1;
    bool fireEnabled = false;
    float firePower = 0.0f;
    bool coolantRequested = false;
    bool vacuumRequested = false;
};

// Coordinate spaces of ToolState positions.
enum ToolSpace : qint32
{
    ToolSpace_Head = 0,    // relative to the current head position
    ToolSpace_Machine = 1, // machine coordinates
    ToolSpace_Work = 2,    // the controller's current work coordinates
};

// What the machine confirmed or reported. Any thread: every member is read
// and written under `lock`; `updated` follows once the lock is released.
class ToolState : public QObject
{
    Q_OBJECT

public:
    ToolState();

    bool IsFiring() const;
    float GetFirePower() const;
    bool IsCoolantOn() const;
    bool IsVacuumOn() const;
    bool IsZeroed() const;

    void SetFiring(bool value, void* sender);
    void SetFirePower(float value, void* sender);
    void SetCoolantOn(bool value, void* sender);
    void SetVacuumOn(bool value, void* sender);
    // Stored without a signal.
    void SetZeroed(bool value);

    // The offset of space 1 or 2; the zero position for any other space.
    AxisPosition GetSpaceOffset(qint32 space) const;
    AxisPosition GetWorkOffset() const;
    // Merges into the offset of space 1 or 2; other spaces do nothing.
    void SetSpaceOffset(const AxisPosition& position, qint32 space, void* sender);
    // Merges into both offsets, for controllers with one coordinate system.
    void SetSpaceOffsets(const AxisPosition& position, void* sender);
    void SetWorkOffset(const AxisPosition& position, void* sender);

    // The position moved from one space to another; an axis of the result
    // is present only where both operands have it.
    AxisPosition ConvertPosition(const AxisPosition& position, qint32 from, qint32 to) const;

signals:
    void updated(void* sender);

private:
    template <typename T> void Store(T& member, const T& value, void* sender);
    void Merge(AxisPosition& member, const AxisPosition& value, void* sender);

    AxisPosition space1Offset{0, 0, 0, 0};
    AxisPosition space2Offset{0, 0, 0, 0};
    AxisPosition workOffset{0, 0, 0, 0};
    bool firing = false;
    float firePower = 0.0f;
    bool vacuumOn = false;
    bool coolantOn = false;
    bool zeroed = false;
    mutable std::mutex lock;
};

// A panel that shows the tool settings; it reloads when another sender
// changed them.
class ToolSettingsListener
{
public:
    virtual ~ToolSettingsListener() = default;
    virtual void OnToolSettingsChanged(void* sender) = 0;
};

// The process-wide jog and position model. It relays changes of either half
// to the event receiver: 1039 for settings, 1040 for state, each carrying
// the sender; a null sender raises nothing.
class ToolModel : public QObject
{
    Q_OBJECT

public:
    ToolModel();

    ToolSettings& GetSettings() { return settings; }
    ToolState& GetState() { return state; }

    // Once at start-up: state changes from other threads arrive queued on
    // the thread this model lives on.
    void ConnectSignals();

    void AddListener(ToolSettingsListener* listener);
    void RemoveListener(ToolSettingsListener* listener);
    void NotifyListeners(void* sender);

private slots:
    void _onSettingsChanged(void* sender);
    void _onStateChanged(void* sender);

private:
    ToolState state;
    ToolSettings settings;
    std::unordered_set<ToolSettingsListener*> listeners;
};
