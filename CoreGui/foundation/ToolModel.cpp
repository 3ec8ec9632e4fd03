/*
 * Keeps the user's requested settings apart from the state the machine reported, and forwards
 * changes of either to the LaserEvent dispatcher. A setter compares, stores and then emits
 * `updated`; the ToolModel slots turn that signal into an event, which happens only after
 * ConnectSignals has run. Settings take no lock, while state guards its fields with one mutex.
 * Positions carry a valid flag per axis, so they are merged and combined axis by axis. Listeners
 * are a separate path: they hear nothing from `updated` and are told only through NotifyListeners.
 */
#include "CoreGui/foundation/ToolModel.h"

#include "CoreGui/foundation/LaserEvent.h"

namespace
{
// Computes a + sign * b for each axis. Where either operand lacks an axis the value is left unset,
// so callers must check `valid` before they read it.
AxisPosition Combine(const AxisPosition& a, const AxisPosition& b, float sign)
{
    AxisPosition out;
    for (int i = 0; i < 4; ++i)
    {
        out.axis[i].valid = a.axis[i].valid && b.axis[i].valid;
        if (out.axis[i].valid)
            out.axis[i].value = a.axis[i].value + sign * b.axis[i].value;
    }
    return out;
}
} // namespace

bool MergeAxisPosition(AxisPosition& stored, const AxisPosition& incoming)
{
    bool changed = false;
    for (int i = 0; i < 4; ++i)
    {
        const AxisPosition::Axis& in = incoming.axis[i];
        AxisPosition::Axis& out = stored.axis[i];
        // An absent stored axis counts as changed even if its leftover number matches, because the
        // valid flag itself flips. An axis absent in `incoming` never clears a stored one.
        if (in.valid && (!out.valid || out.value != in.value))
        {
            out.value = in.value;
            out.valid = true;
            changed = true;
        }
    }
    return changed;
}

// --- ToolSettings ---

ToolSettings::ToolSettings() = default;

ToolSettings::StoredJogValues ToolSettings::GetStoredJogValues() const
{
    // Initialised by position, so this order must follow the declaration of StoredJogValues.
    // Swapping two of the floats would still compile and mix up the values.
    return StoredJogValues{jogDistance, jogZDistance,  jogSpeed,     jogZSpeed,
                           firePower,   continuousJog, jogFromOrigin};
}

void ToolSettings::SetStoredJogValues(const StoredJogValues& values)
{
    jogDistance = values.jogDistance;
    jogZDistance = values.jogZDistance;
    jogSpeed = values.jogSpeed;
    jogZSpeed = values.jogZSpeed;
    firePower = values.firePower;
    continuousJog = values.continuousJog;
    // No other method writes jogFromOrigin, so it changes only together with the whole stored set.
    jogFromOrigin = values.jogFromOrigin;
}

// The equality test also ends feedback loops: a handler that writes the same value back stops here
// instead of emitting again. The member is written before the signal, so handlers read the new
// value.
template <typename T> void ToolSettings::Store(T& member, const T& value, void* sender)
{
    if (member == value)
        return;
    member = value;
    emit updated(sender);
}

void ToolSettings::SetJogDistance(float value, void* sender)
{
    Store(jogDistance, value, sender);
}

void ToolSettings::SetJogZDistance(float value, void* sender)
{
    Store(jogZDistance, value, sender);
}

void ToolSettings::SetJogSpeed(float value, void* sender)
{
    Store(jogSpeed, value, sender);
}

void ToolSettings::SetJogZSpeed(float value, void* sender)
{
    Store(jogZSpeed, value, sender);
}

void ToolSettings::SetContinuousJog(bool value, void* sender)
{
    Store(continuousJog, value, sender);
}

void ToolSettings::SetFireEnabled(bool value, void* sender)
{
    Store(fireEnabled, value, sender);
}

void ToolSettings::SetFirePower(float value, void* sender)
{
    Store(firePower, value, sender);
}

void ToolSettings::SetCoolantRequested(bool value, void* sender)
{
    Store(coolantRequested, value, sender);
}

void ToolSettings::SetVacuumRequested(bool value, void* sender)
{
    Store(vacuumRequested, value, sender);
}

void ToolSettings::SetTargetX(float value, void* sender)
{
    AxisPosition::Axis& x = target.X();
    if (x.valid && x.value == value)
        return;
    x.value = value;
    x.valid = true;
    emit updated(sender);
}

void ToolSettings::SetTargetY(float value, void* sender)
{
    AxisPosition::Axis& y = target.Y();
    if (y.valid && y.value == value)
        return;
    y.value = value;
    y.valid = true;
    emit updated(sender);
}

void ToolSettings::SetTarget(const AxisPosition& position, void* sender)
{
    // However many axes change, one signal goes out after the whole merge. SetTargetX followed by
    // SetTargetY could emit twice, with a half-moved target in between.
    if (MergeAxisPosition(target, position))
        emit updated(sender);
}

// --- ToolState ---

ToolState::ToolState() = default;

// The signal goes out after the lock is released: on the GUI thread the
// connection is direct, and a handler that reads the state would otherwise
// wait on the lock its own thread holds.
template <typename T> void ToolState::Store(T& member, const T& value, void* sender)
{
    {
        // Test and write share one lock, so two threads that set the same new value cannot both
        // count it as a change.
        std::lock_guard guard(lock);
        if (member == value)
            return;
        member = value;
    }
    // Another thread may store again before a handler runs, so a handler gets the latest value,
    // not necessarily the one that caused this signal.
    emit updated(sender);
}

// `member` must be one of the offsets guarded by `lock`, and the caller must not hold that lock
// already, since std::mutex is not recursive.
void ToolState::Merge(AxisPosition& member, const AxisPosition& value, void* sender)
{
    bool changed = false;
    {
        std::lock_guard guard(lock);
        changed = MergeAxisPosition(member, value);
    }
    if (changed)
        emit updated(sender);
}

bool ToolState::IsFiring() const
{
    std::lock_guard guard(lock);
    return firing;
}

float ToolState::GetFirePower() const
{
    std::lock_guard guard(lock);
    return firePower;
}

bool ToolState::IsCoolantOn() const
{
    std::lock_guard guard(lock);
    return coolantOn;
}

bool ToolState::IsVacuumOn() const
{
    std::lock_guard guard(lock);
    return vacuumOn;
}

bool ToolState::IsZeroed() const
{
    std::lock_guard guard(lock);
    return zeroed;
}

void ToolState::SetFiring(bool value, void* sender)
{
    Store(firing, value, sender);
}

void ToolState::SetFirePower(float value, void* sender)
{
    Store(firePower, value, sender);
}

void ToolState::SetCoolantOn(bool value, void* sender)
{
    Store(coolantOn, value, sender);
}

void ToolState::SetVacuumOn(bool value, void* sender)
{
    Store(vacuumOn, value, sender);
}

void ToolState::SetZeroed(bool value)
{
    std::lock_guard guard(lock);
    zeroed = value;
}

AxisPosition ToolState::GetSpaceOffset(qint32 space) const
{
    if (space != ToolSpace_Machine && space != ToolSpace_Work)
        return AxisPosition(0, 0, 0, 0);
    std::lock_guard guard(lock);
    // Copied while the lock is held, so all four axes belong to the same moment.
    return space == ToolSpace_Machine ? space1Offset : space2Offset;
}

AxisPosition ToolState::GetWorkOffset() const
{
    std::lock_guard guard(lock);
    return workOffset;
}

void ToolState::SetSpaceOffset(const AxisPosition& position, qint32 space, void* sender)
{
    if (space == ToolSpace_Machine)
        Merge(space1Offset, position, sender);
    else if (space == ToolSpace_Work)
        Merge(space2Offset, position, sender);
}

void ToolState::SetSpaceOffsets(const AxisPosition& position, void* sender)
{
    bool changed = false;
    {
        std::lock_guard guard(lock);
        // Both merges run before the results are joined. Written as one `||` expression, a change
        // in the first offset would skip the second merge.
        const bool first = MergeAxisPosition(space1Offset, position);
        const bool second = MergeAxisPosition(space2Offset, position);
        changed = first || second;
    }
    if (changed)
        emit updated(sender);
}

void ToolState::SetWorkOffset(const AxisPosition& position, void* sender)
{
    Merge(workOffset, position, sender);
}

// The offsets satisfy machine = head + space1Offset, work = head + space2Offset and machine = work
// + workOffset. With space1Offset 100 and workOffset 30 on an axis, head 5 becomes machine 105,
// and machine 105 becomes work 75. The three are stored independently, so going through machine
// matches the direct head to work conversion only while workOffset equals space1Offset -
// space2Offset.
AxisPosition ToolState::ConvertPosition(const AxisPosition& position, qint32 from, qint32 to) const
{
    if (from == to || to < ToolSpace_Head || to > ToolSpace_Work)
        return position;
    std::lock_guard guard(lock);
    switch (to)
    {
    case ToolSpace_Head:
        if (from == ToolSpace_Machine)
            return Combine(position, space1Offset, -1.0f);
        if (from == ToolSpace_Work)
            return Combine(position, space2Offset, -1.0f);
        break;
    case ToolSpace_Machine:
        if (from == ToolSpace_Head)
            return Combine(position, space1Offset, 1.0f);
        if (from == ToolSpace_Work)
            return Combine(position, workOffset, 1.0f);
        break;
    // Only ToolSpace_Work gets here, because the range check above has turned away every other
    // value of `to`.
    default:
        if (from == ToolSpace_Head)
            return Combine(position, space2Offset, 1.0f);
        if (from == ToolSpace_Machine)
            return Combine(position, workOffset, -1.0f);
        break;
    }
    // Reached when `from` is no known space; the position goes back unconverted.
    return position;
}

// --- ToolModel ---

ToolModel::ToolModel() = default;

void ToolModel::ConnectSignals()
{
    // UniqueConnection makes a repeated call harmless; a second connection would dispatch every
    // change twice.
    connect(&settings, &ToolSettings::updated, this, &ToolModel::_onSettingsChanged, Qt::UniqueConnection);
    connect(&state, &ToolState::updated, this, &ToolModel::_onStateChanged, Qt::UniqueConnection);
}

void ToolModel::AddListener(ToolSettingsListener* listener)
{
    // Null is kept out of the set, so NotifyListeners can call each entry unchecked. The set does
    // not own its listeners: each must be removed before it is destroyed.
    if (listener)
        listeners.insert(listener);
}

void ToolModel::RemoveListener(ToolSettingsListener* listener)
{
    listeners.erase(listener);
}

void ToolModel::NotifyListeners(void* sender)
{
    // A listener may remove itself (or add a panel) while it is told.
    const std::unordered_set<ToolSettingsListener*> current = listeners;
    // The test against the live set skips a listener that an earlier one removed during this
    // round. One added meanwhile is first told in the next round.
    for (ToolSettingsListener* listener : current)
        if (listeners.count(listener))
            listener->OnToolSettingsChanged(sender);
}

void ToolModel::_onSettingsChanged(void* sender)
{
    if (!sender)
        return;
    // The sender travels as a bare number that identifies who made the change; it is not
    // dereferenced here.
    LaserEvent_Arg ev(LaserEvent_ToolSettingsChanged, quint64(reinterpret_cast<quintptr>(sender)));
    LaserEvent::Dispatch(&ev);
}

void ToolModel::_onStateChanged(void* sender)
{
    if (!sender)
        return;
    LaserEvent_Arg ev(LaserEvent_ToolStateChanged, quint64(reinterpret_cast<quintptr>(sender)));
    LaserEvent::Dispatch(&ev);
}
