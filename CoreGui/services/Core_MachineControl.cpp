/*
 * Turns the clicks of the machine panels into calls on the current driver. Each action fetches the
 * driver anew, gives up quietly or with a debug line when it is missing or unsuitable, reads
 * speeds, distances and power from the shared tool settings, and sends the command. Jogs come in
 * two forms, single steps and continuous moves between press and release, chosen by the continuous
 * setting and the driver's abilities. Outputs such as fire, coolant and vacuum are toggled from
 * the shared tool state, which changes only after the driver accepted the command.
 */
#include "CoreGui/services/Core_MachineControl.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QGuiApplication>

#include <cmath>

namespace
{
// Not owned; the control's destructor clears it when it still points to that control.
Core_MachineControl* g_control = nullptr;
// When set, it answers in place of the real keyboard.
std::function<Qt::KeyboardModifiers()> g_modifierQuery;

// Below this a move counts as none.
constexpr float kMinMove = 0.0001f;

// Axis letters as numbers, the form in which the driver's continuous jog calls take an axis.
constexpr qint32 kAxisX = 'X';
constexpr qint32 kAxisY = 'Y';
constexpr qint32 kAxisZ = 'Z';
constexpr qint32 kAxisA = 'A';

ToolSettings& Settings()
{
    return GetAppGlobals().toolModel.GetSettings();
}

ToolState& State()
{
    return GetAppGlobals().toolModel.GetState();
}

// Null counts as not ready, so callers can pass the current driver unchecked.
bool IsReady(Protocol* driver)
{
    return driver && driver->IsReady();
}

// Stricter than IsReady: a busy driver fails too. Jogs make do with IsReady, while origin changes
// and most outputs ask for an idle machine.
bool IsIdle(Protocol* driver)
{
    return driver && !driver->IsBusy() && driver->IsReady();
}

// Without preferences nothing is mirrored.
bool MirrorsX()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX;
}

bool MirrorsY()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorY;
}

bool ContinuousMode()
{
    return Settings().IsContinuousJog();
}

void ShowZeroMoveBox()
{
    ShowCriticalMessage(
        QCoreApplication::translate("Core_MachineControl", "Move distance is zero"),
        QCoreApplication::translate("Core_MachineControl", "You have entered a zero move distance"), false,
        false, MainWindowWidget());
}

void ShowMissingCommandBox(const QString& text)
{
    ShowWarningMessage(QStringLiteral("Missing gcode command"), text, false, false, MainWindowWidget());
}

// The relative move in the space the driver wants jog targets in.
AxisPosition JogTarget(const AxisPosition& move, qint32 mode)
{
    // Head space is relative to the head. For any other mode the conversion relies on the position
    // in the tool state, which is why the jogs query the position first.
    return State().ConvertPosition(move, ToolSpace_Head, mode);
}
} // namespace

Core_MachineControl* GetMachineControl()
{
    return g_control;
}

void SetMachineControl(Core_MachineControl* control)
{
    g_control = control;
}

Qt::KeyboardModifiers QueryKeyboardModifiers()
{
    if (g_modifierQuery)
        return g_modifierQuery();
    // Asks the window system for the keys held right now, not for those of the last event Qt
    // handled.
    return QGuiApplication::queryKeyboardModifiers();
}

void SetKeyboardModifierQuery(std::function<Qt::KeyboardModifiers()> query)
{
    g_modifierQuery = std::move(query);
}

Core_MachineControl::Core_MachineControl(QObject* parent) : QObject(parent) {}

Core_MachineControl::~Core_MachineControl()
{
    qDebug("destructing: Core Machine Control");
    // Another control may have been registered meanwhile; its pointer must survive this
    // destructor.
    if (g_control == this)
        g_control = nullptr;
}

// Power sent along with a jog: zero unless fire is enabled in the settings, so an ordinary jog
// moves with the laser off.
float Core_MachineControl::JogFirePower() const
{
    return Settings().IsFireEnabled() ? Settings().GetFirePower() : 0.0f;
}

// Scales a jog by the held keys. A distance of 10 becomes 2 with Ctrl, 1 with Ctrl and Shift, 50
// with Shift and 0.2 with Alt. Ctrl is tested first and Alt last, so Alt has no effect next to
// either of the others.
float Core_MachineControl::JogStepFactor(float distance) const
{
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    if (ctrl)
        return distance * (shift ? 0.1f : 0.2f);
    if (shift)
        return distance * 5.0f;
    if (held.testFlag(Qt::AltModifier))
        return distance * 0.02f;
    return distance;
}

// --- jogs ---

void Core_MachineControl::JogXY(float dx, float dy, bool applyFactor)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver))
    {
        qDebug("Core_MachineControl::JogXY Aborted: no protocol or protocol not ready");
        return;
    }
    const float power = JogFirePower();
    float step = Settings().GetJogDistance();
    if (applyFactor)
        step = JogStepFactor(step);
    // dx and dy are directions that multiply the jog distance. With a distance of 10, dx = -1
    // gives -10, and a mirrored X axis turns that into 10.
    float moveX = step * dx;
    float moveY = step * dy;
    if (MirrorsX())
        moveX = -moveX;
    if (MirrorsY())
        moveY = -moveY;
    // Refused only when both axes are tiny, so a move along one axis passes. A distance of 0.001
    // with Alt held shrinks to 0.00002 and shows the box.
    if (std::fabs(moveX) < kMinMove && std::fabs(moveY) < kMinMove)
    {
        ShowZeroMoveBox();
        return;
    }
    const qint32 mode = driver->GetAJogMode();
    // Absolute targets need a fresh position.
    if (mode != ToolSpace_Head && !QueryPos_clicked())
    {
        qDebug("JogXY aborted - cannot query current position.");
        return;
    }
    // The conversion comes after the query, which has just refreshed the position it builds on.
    const AxisPosition target = JogTarget(AxisPosition(moveX, moveY), mode);
    if (!driver->JogXY(target.X().value, target.Y().value, Settings().GetJogSpeed(), power, mode))
        qDebug("Core_MachineControl::JogXY failed: Protocol::JogXY failed");
}

// Same path as JogXY, but with the Z distance and speed, and with the driver instead of the
// preferences deciding whether the direction is reversed. Only a missing driver ends it here;
// StepJogZ tests readiness before calling.
void Core_MachineControl::JogZ(float direction, bool applyFactor)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    const float power = JogFirePower();
    float moveZ = Settings().GetJogZDistance() * direction;
    if (driver->InvertsZJog())
        moveZ = -moveZ;
    if (applyFactor)
        moveZ = JogStepFactor(moveZ);
    if (std::fabs(moveZ) < kMinMove)
    {
        ShowZeroMoveBox();
        return;
    }
    const qint32 mode = driver->GetAJogMode();
    if (mode != ToolSpace_Head && !QueryPos_clicked())
    {
        qDebug("JogZ aborted - cannot query current position.");
        return;
    }
    const AxisPosition target = JogTarget(AxisPosition(0.0f, 0.0f, moveZ), mode);
    if (!driver->JogZ(target.Z().value, Settings().GetJogZSpeed(), power, mode))
        qDebug("Core_MachineControl::JogZ failed: Protocol::JogZ failed");
}

// Steps the rotary axis, always scaled by the held keys. Besides serving clicks, it is the
// fallback when the driver turns down a continuous rotary move.
void Core_MachineControl::JogA(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    // The rotary axis steps by the XY jog distance.
    const float moveA = JogStepFactor(Settings().GetJogDistance() * direction);
    if (std::fabs(moveA) < kMinMove)
    {
        ShowZeroMoveBox();
        return;
    }
    const float power = JogFirePower();
    const qint32 mode = driver->GetAJogMode();
    if (mode != ToolSpace_Head && !QueryPos_clicked())
    {
        qDebug("JogA aborted - cannot query current position.");
        return;
    }
    // The rotary move is the fourth component of the position and is read back through U().
    const AxisPosition target = JogTarget(AxisPosition(0.0f, 0.0f, 0.0f, moveA), mode);
    driver->JogA(target.U().value, Settings().GetJogSpeed(), power, mode);
}

bool Core_MachineControl::IsContinuousJogEnabled() const
{
    Protocol* driver = GetCurrentProtocol();
    return driver && driver->SupportsContinuousJogXY() && ContinuousMode();
}

bool Core_MachineControl::JogByDistance(float dx, float dy, float speed)
{
    // Exactly one axis must move: (0, 0) and (5, 5) are both refused, (5, 0) and (0, -5) are
    // accepted.
    if ((dx == 0.0f) == (dy == 0.0f))
        return false;
    // Zero keeps the current speed. A given speed, like the distance below, is written to the
    // settings and so stays in force for later jogs.
    if (speed != 0.0f)
        Settings().SetJogSpeed(speed, this);
    if (dx != 0.0f)
    {
        // The size goes into the settings and the sign into the direction: dx = -3 stores 3 and
        // jogs by -1 times that. Held modifier keys still scale the step.
        Settings().SetJogDistance(std::fabs(dx), this);
        JogXY(dx > 0.0f ? 1.0f : -1.0f, 0.0f, true);
    }
    else
    {
        Settings().SetJogDistance(std::fabs(dy), this);
        JogXY(0.0f, dy > 0.0f ? 1.0f : -1.0f, true);
    }
    // Says that the request was well formed; JogXY may still have given up.
    return true;
}

bool Core_MachineControl::JogZByDistance(float dz)
{
    if (dz == 0.0f)
        return false;
    // Stored as a positive distance, as for X and Y; it remains the Z step for later jogs.
    Settings().SetJogZDistance(std::fabs(dz), nullptr);
    JogZ(dz > 0.0f ? 1.0f : -1.0f, true);
    return true;
}

// The query must come first because it refreshes the state read here. After a failed query `out`
// is still filled, with the last known position, so callers have to look at the result.
bool Core_MachineControl::ReadPosition(AxisPosition& out, ToolSpace space)
{
    const bool ok = QueryPos_clicked();
    out = State().GetSpaceOffset(space);
    return ok;
}

void Core_MachineControl::StepJogXY(float dx, float dy)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver))
        return;
    // In continuous mode the pressed and released slots move the head.
    if (driver->SupportsContinuousJogXY() && ContinuousMode())
        return;
    JogXY(dx, dy, true);
}

// One step along both axes without key scaling. Each axis moves the full jog distance: a distance
// of 10 moves 10 in X and 10 in Y, about 14.1 along the diagonal. JogXY does the readiness test.
void Core_MachineControl::DiagonalJog(float dx, float dy)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    // There is no continuous diagonal move.
    if (driver->SupportsContinuousJogXY() && ContinuousMode())
        return;
    JogXY(dx, dy, false);
}

void Core_MachineControl::StepJogZ(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsZMove())
        return;
    // Continuous support is asked per axis, so Z can still step by clicks in continuous mode while
    // X and Y move continuously.
    if (driver->SupportsContinuousJogZ() && ContinuousMode())
        return;
    JogZ(direction, true);
}

void Core_MachineControl::StepJogA(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsAxisA())
        return;
    if (driver->SupportsContinuousJogA() && ContinuousMode())
        return;
    JogA(direction);
}

void Core_MachineControl::StartContinuousJogX(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogXY() || !ContinuousMode())
        return;
    // Mirroring flips the direction just as in JogXY, so press-and-hold and single steps move the
    // head the same way.
    driver->StartContinuousJog(kAxisX, MirrorsX() ? -direction : direction, Settings().GetJogSpeed());
}

void Core_MachineControl::StartContinuousJogY(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogXY() || !ContinuousMode())
        return;
    driver->StartContinuousJog(kAxisY, MirrorsY() ? -direction : direction, Settings().GetJogSpeed());
}

void Core_MachineControl::StartContinuousJogZ(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogZ() || !ContinuousMode())
        return;
    // Z has its own speed, and the mirror preferences do not apply to it.
    driver->StartContinuousJog(kAxisZ, direction, Settings().GetJogZSpeed());
}

void Core_MachineControl::StartContinuousJogA(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogA() || !ContinuousMode())
        return;
    // A driver may support continuous moves and still refuse this one; the press then makes a
    // single step.
    if (!driver->StartContinuousJog(kAxisA, direction, Settings().GetJogSpeed()))
        JogA(direction);
}

// Ends a continuous move under the same tests that started it, so a release in step mode sends
// nothing.
void Core_MachineControl::StopContinuousJogX(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogXY() || !ContinuousMode())
        return;
    driver->StopContinuousJog(kAxisX, direction);
    // Queried after the stop: asked earlier, the tool state would be left with a position from the
    // middle of the move.
    QueryPos_clicked();
}

void Core_MachineControl::StopContinuousJogY(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogXY() || !ContinuousMode())
        return;
    driver->StopContinuousJog(kAxisY, direction);
    QueryPos_clicked();
}

void Core_MachineControl::StopContinuousJogZ(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogZ() || !ContinuousMode())
        return;
    driver->StopContinuousJog(kAxisZ, direction);
    QueryPos_clicked();
}

void Core_MachineControl::StopContinuousJogA(float direction)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver) || !driver->SupportsContinuousJogA() || !ContinuousMode())
        return;
    driver->StopContinuousJog(kAxisA, direction);
    QueryPos_clicked();
}

// An X or Y button has three slots. In continuous mode, with a driver that supports it, pressed
// starts the move, released stops it and clicked does nothing; otherwise only clicked moves, by
// one step.
void Core_MachineControl::JogXPos_pressed()
{
    StartContinuousJogX(1.0f);
}
void Core_MachineControl::JogXNeg_pressed()
{
    StartContinuousJogX(-1.0f);
}
void Core_MachineControl::JogYPos_pressed()
{
    StartContinuousJogY(1.0f);
}
void Core_MachineControl::JogYNeg_pressed()
{
    StartContinuousJogY(-1.0f);
}
void Core_MachineControl::JogXPos_clicked()
{
    StepJogXY(1.0f, 0.0f);
}
void Core_MachineControl::JogXNeg_clicked()
{
    StepJogXY(-1.0f, 0.0f);
}
void Core_MachineControl::JogYPos_clicked()
{
    StepJogXY(0.0f, 1.0f);
}
void Core_MachineControl::JogYNeg_clicked()
{
    StepJogXY(0.0f, -1.0f);
}
void Core_MachineControl::JogXPos_released()
{
    StopContinuousJogX(1.0f);
}
void Core_MachineControl::JogXNeg_released()
{
    StopContinuousJogX(-1.0f);
}
void Core_MachineControl::JogYPos_released()
{
    StopContinuousJogY(1.0f);
}
void Core_MachineControl::JogYNeg_released()
{
    StopContinuousJogY(-1.0f);
}
// The Z and rotary buttons follow the same scheme, each with the driver's support for its own
// axis.
void Core_MachineControl::JogZPos_pressed()
{
    StartContinuousJogZ(1.0f);
}
void Core_MachineControl::JogZNeg_pressed()
{
    StartContinuousJogZ(-1.0f);
}
void Core_MachineControl::JogAPos_pressed()
{
    StartContinuousJogA(1.0f);
}
void Core_MachineControl::JogANeg_pressed()
{
    StartContinuousJogA(-1.0f);
}
void Core_MachineControl::JogZPos_clicked()
{
    StepJogZ(1.0f);
}
void Core_MachineControl::JogZNeg_clicked()
{
    StepJogZ(-1.0f);
}
void Core_MachineControl::JogAPos_clicked()
{
    StepJogA(1.0f);
}
void Core_MachineControl::JogANeg_clicked()
{
    StepJogA(-1.0f);
}
void Core_MachineControl::JogZPos_released()
{
    StopContinuousJogZ(1.0f);
}
void Core_MachineControl::JogZNeg_released()
{
    StopContinuousJogZ(-1.0f);
}
void Core_MachineControl::JogAPos_released()
{
    StopContinuousJogA(1.0f);
}
void Core_MachineControl::JogANeg_released()
{
    StopContinuousJogA(-1.0f);
}
// The diagonal buttons have a clicked slot only, and it does nothing while X and Y are in
// continuous mode.
void Core_MachineControl::JogXNegYPos_clicked()
{
    DiagonalJog(-1.0f, 1.0f);
}
void Core_MachineControl::JogXPosYPos_clicked()
{
    DiagonalJog(1.0f, 1.0f);
}
void Core_MachineControl::JogXPosYNeg_clicked()
{
    DiagonalJog(1.0f, -1.0f);
}
void Core_MachineControl::JogXNegYNeg_clicked()
{
    DiagonalJog(-1.0f, -1.0f);
}

bool Core_MachineControl::QueryPos_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        qDebug("Cannot query positions: No protocol.");
        return false;
    }
    // The driver's answer also refreshes the tool state, which callers read.
    AxisPosition record;
    // The record is dropped here. Callers use the result as their go-ahead and read the position
    // from the tool state.
    if (!driver->GetPositionRecord(record))
    {
        qDebug("Failed to get positions from protocol.");
        return false;
    }
    return true;
}

void Core_MachineControl::ContinuousJog_clicked(bool toggled)
{
    Settings().SetContinuousJog(toggled, this);
}

// --- positions ---

ToolSpace Core_MachineControl::CurrentOriginType()
{
    Protocol* driver = GetCurrentProtocol();
    const DeviceRecord* device = GetCurrentDevice();
    bool useMachine = false;
    // Machine coordinates need the driver's consent, a device, and the device's setting present
    // and on. If one of them is missing, positions are in work coordinates.
    if (driver && driver->UsesMachineCoordinates() && device &&
        device->GetSettingBool(QLatin1StringView("UseMachineCoordinates"), useMachine) && useMachine)
        return ToolSpace_Machine;
    return ToolSpace_Work;
}

// Ends a test fire before the machine is homed or zeroed. Does nothing when fire is not enabled or
// the driver cannot fire.
void Core_MachineControl::StopTestFire()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    if (!Settings().IsFireEnabled() || !driver->SupportsFire())
        return;
    // Switched off before the command is sent, so later jogs carry zero power even if sending
    // fails.
    Settings().SetFireEnabled(false, this);
    const QByteArray command = driver->FireOff();
    if (command.isEmpty())
        return;
    // Only a fire-off the controller took ends the firing the panels show.
    if (driver->SendGCode(command, true))
    {
        State().SetFiring(false, this);
        State().SetFirePower(0.0f, this);
    }
    else
        qDebug("StopTestFire: the fire-off command was not sent");
}

// Homes one axis (0 for X, 1 for Y, 2 for Z) or, for a negative number, the machine as the
// driver's own Home does it.
void Core_MachineControl::Home(int axis)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver))
        return;
    // Comes before the move, so the head does not set off with the test fire still on.
    StopTestFire();
    if (axis < 0)
        driver->Home(Settings().GetJogSpeed());
    else
        driver->HomeAxis(axis, axis == 2 ? Settings().GetJogZSpeed() : Settings().GetJogSpeed());
}

// Takes the same axis numbers as Home; a negative one zeroes all axes in a single driver call.
void Core_MachineControl::Zero(int axis)
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsReady(driver))
        return;
    StopTestFire();
    if (axis < 0)
        driver->ZeroAll();
    else
        driver->ZeroAxis(axis);
    // The flag stands for a zeroed Z: zeroing X or Y alone leaves it as it was.
    if (axis < 0 || axis == 2)
        State().SetZeroed(true);
}

void Core_MachineControl::HomeXY_clicked()
{
    Home(-1);
}
void Core_MachineControl::HomeX_clicked()
{
    Home(0);
}
void Core_MachineControl::HomeY_clicked()
{
    Home(1);
}
void Core_MachineControl::HomeZ_clicked()
{
    Home(2);
}
void Core_MachineControl::ZeroAll_clicked()
{
    Zero(-1);
}
void Core_MachineControl::ZeroX_clicked()
{
    Zero(0);
}
void Core_MachineControl::ZeroY_clicked()
{
    Zero(1);
}
void Core_MachineControl::ZeroZ_clicked()
{
    Zero(2);
}

void Core_MachineControl::SetOrigin_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    // The null test has to stay first, as the support query already uses the driver. Origins are
    // changed only on an idle machine.
    if (!driver || !driver->SupportsUserOrigin() || !IsIdle(driver))
        return;
    driver->SetUserOrigin(CurrentOriginType());
}

void Core_MachineControl::ClearOrigin_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsUserOrigin() || !IsIdle(driver))
        return;
    driver->ClearUserOrigin();
}

void Core_MachineControl::SetFinishPos_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsUserFinish() || !IsIdle(driver))
        return;
    driver->SetUserFinish();
}

void Core_MachineControl::GoToUserOrigin()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsGoToOrigin() || !IsIdle(driver))
        return;
    float x = 0.0f;
    float y = 0.0f;
    // When the driver has no origin to give, the head stays where it is.
    if (!driver->GetUserOrigin(x, y))
        return;
    // The coordinates are taken in the space CurrentOriginType returns, the same one
    // SetOrigin_clicked hands to the driver.
    SetLaserPosition(Point2(x, y));
}

void Core_MachineControl::SetLaserPosition(const Point2& position)
{
    // Sent before the checks, so listeners hear of the request even when no move follows.
    LaserEvent::Send(LaserEvent_LaserPositionSet);
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        qDebug("Cannot SetLaserPosition: No Protocol");
        return;
    }
    if (!GetCurrentDevice())
    {
        qDebug("Cannot SetLaserPosition: No Device Definition");
        return;
    }
    const float power = JogFirePower();
    // Driver refusals are the readiness test here.
    if (!driver->JogXY(position.x, position.y, Settings().GetJogSpeed(), power, CurrentOriginType()))
        qDebug("Cannot SetLaserPosition: Protocol::JogXY failed.");
}

void Core_MachineControl::GoToPos_clicked(AxisPosition& position, ToolSpace origin)
{
    // Head space would make the target an offset, while this call moves to a fixed place.
    if (origin == ToolSpace_Head)
    {
        qDebug("GoToPos canceled: Relative target provided.");
        return;
    }
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        qDebug("GoToPos canceled: Null protocol provided.");
        return;
    }
    if (origin == ToolSpace_Machine && !driver->UsesMachineCoordinates())
    {
        // Rewrites the caller's position as well, since it is passed by reference. Target and
        // origin have to change together, or the driver would read work coordinates as machine
        // ones.
        position = State().ConvertPosition(position, ToolSpace_Machine, ToolSpace_Work);
        origin = ToolSpace_Work;
    }
    const float power = JogFirePower();
    // Tested after the conversion, so it covers the values that are really sent.
    if (!position.X().valid || !position.Y().valid)
    {
        qDebug("GoToPos canceled: No x or y position provided.");
        return;
    }
    if (!driver->JogXY(position.X().value, position.Y().value, Settings().GetJogSpeed(), power, origin))
        qDebug("GoToPos failed: Protocol::JogXY failed");
}

// --- outputs ---

void Core_MachineControl::Fire_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsIdle(driver))
        return;
    QByteArray command;
    bool firing = false;
    float power = 0.0f;
    // The shown state decides the direction of the toggle: firing means off. Turning off does not
    // need SupportsFire or a device.
    if (State().IsFiring())
        command = driver->FireOff();
    else if (driver->SupportsFire() && GetCurrentDevice())
    {
        // Test fire takes its power from the device record, unlike ToolEnable_clicked, which uses
        // the fire power of the tool settings. Power starts at zero in case the lookup writes
        // nothing.
        GetCurrentDevice()->GetSettingFloat(QLatin1StringView("LaserFire_Power"), power);
        firing = true;
        command = driver->FireOn(power);
    }
    // Empty when the driver cannot fire, no device is chosen or the driver has no such command;
    // the state then stays untouched.
    if (command.isEmpty())
        return;
    // The state changes only once the controller took the command: a lost
    // fire-off must not show the laser off.
    if (!driver->SendGCode(command, false))
    {
        qDebug("Fire command not sent; the firing state stays as it was");
        return;
    }
    State().SetFiring(firing, nullptr);
    State().SetFirePower(firing ? power : 0.0f, nullptr);
}

void Core_MachineControl::ToolEnable_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsIdle(driver))
        return;
    QByteArray command;
    if (State().IsFiring())
    {
        // The setting also governs jogs: once it is off, JogFirePower returns zero.
        Settings().SetFireEnabled(false, this);
        command = driver->ToolOff();
    }
    else
    {
        Settings().SetFireEnabled(true, this);
        command = driver->ToolOn(Settings().GetFirePower());
    }
    // The firing state is copied from the setting only after the command went out.
    if (driver->SendGCode(command, false))
        State().SetFiring(Settings().IsFireEnabled(), nullptr);
}

void Core_MachineControl::Coolant_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!IsIdle(driver))
        return;
    // Toggled from the actual state, not from the last request: if sending fails, the next click
    // asks for the same change again.
    const bool turnOn = !State().IsCoolantOn();
    const QByteArray command = turnOn ? driver->CoolantOn() : driver->CoolantOff();
    // The request is recorded even when no command exists; the actual state follows only after a
    // successful send.
    Settings().SetCoolantRequested(turnOn, nullptr);
    if (command.isEmpty())
    {
        ShowMissingCommandBox(
            QStringLiteral("The command to modify the coolant state is not defined in the device settings."));
        return;
    }
    if (driver->SendGCode(command, false))
        State().SetCoolantOn(Settings().IsCoolantRequested(), nullptr);
}

void Core_MachineControl::Vacuum_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        qDebug("Machine not ready - no protocol.");
        return;
    }
    // These are the tests of IsIdle taken one by one, so that each refusal gets its own debug
    // line.
    if (driver->IsBusy())
    {
        qDebug("Machine not ready - serial port busy.");
        return;
    }
    if (!driver->IsReady())
    {
        qDebug("Machine not ready - cannot send command.");
        return;
    }
    // The vacuum alone among the outputs also wants an answered position query before its command
    // is sent.
    if (!QueryPos_clicked())
    {
        qDebug("Machine not ready - failed to query position");
        return;
    }
    // Toggles and records the request the same way as the coolant.
    const bool turnOn = !State().IsVacuumOn();
    const QByteArray command = turnOn ? driver->VacuumOn() : driver->VacuumOff();
    Settings().SetVacuumRequested(turnOn, nullptr);
    if (command.isEmpty())
    {
        ShowMissingCommandBox(
            QStringLiteral("The command to modify the vacuum state is not defined in the device settings."));
        return;
    }
    if (driver->SendGCode(command, false))
        State().SetVacuumOn(Settings().IsVacuumRequested(), nullptr);
}

void Core_MachineControl::Focus_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        qDebug("Focus Z canceled: Null protocol provided.");
        return;
    }
    // Focusing moves the Z axis, so both abilities are required.
    if (!driver->SupportsZMove() || !driver->SupportsAutoFocus())
    {
        qDebug("Focus Z canceled: unsupported by protocol.");
        return;
    }
    // The preparation has to precede the focus move it is meant for.
    driver->PrepareAutoFocus();
    driver->FocusZ(Settings().GetJogZSpeed());
}

namespace
{
// New override percentage for a button code: from 100, code 2 gives 110, then code -1 gives 109,
// and code 0 returns to 100. Unknown codes change nothing.
qint32 StepPercent(qint32 percent, int code)
{
    switch (code)
    {
    case -2:
        return percent - 10;
    case -1:
        return percent - 1;
    case 0:
        return 100;
    case 1:
        return percent + 1;
    case 2:
        return percent + 10;
    default:
        return percent;
    }
}
} // namespace

void Core_MachineControl::OverridePower_clicked(int code)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsOverrides())
    {
        qDebug("Device does not support override");
        return;
    }
    // The driver gets the code, not a percentage. The local figure moves only after the driver
    // accepted the step, so the panels do not show a change that was refused.
    if (!driver->AdjustPowerOverride(code))
    {
        qDebug("failed to set power override");
        return;
    }
    powerOverridePercent = StepPercent(powerOverridePercent, code);
    emit powerOverridePercentUpdated(powerOverridePercent);
}

void Core_MachineControl::OverrideSpeed_clicked(int code)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsOverrides())
    {
        qDebug("Device does not support override");
        return;
    }
    // Same order as for power: driver first, then the figure and its signal. Speed keeps a
    // percentage of its own.
    if (!driver->AdjustSpeedOverride(code))
    {
        qDebug("failed to set speed override");
        return;
    }
    speedOverridePercent = StepPercent(speedOverridePercent, code);
    emit speedOverridePercentUpdated(speedOverridePercent);
}
