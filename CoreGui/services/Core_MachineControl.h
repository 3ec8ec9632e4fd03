#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/ToolModel.h"

#include <QObject>

#include <functional>

class Protocol;

// The one service behind every jog, home, zero, origin, go-to, test-fire,
// output, focus and override action. Each action guards first (a driver,
// ready, not busy, the capability) and then calls the current driver; state
// comes back through the tool model. Guards that fail do nothing but write a
// debug line where one is listed; only input the user can correct gets a
// message box. GUI thread.
class Core_MachineControl : public QObject
{
    Q_OBJECT

public:
    explicit Core_MachineControl(QObject* parent = nullptr);
    ~Core_MachineControl() override;

    // One XY jog of (dx, dy) jog distances; `applyFactor` scales the step by
    // the modifier keys held.
    void JogXY(float dx, float dy, bool applyFactor);
    void JogZ(float direction, bool applyFactor);
    void JogA(float direction);
    // One axis at a time: false when both or neither are 0. The distance
    // and a speed other than 0 stay in the jog settings.
    bool JogByDistance(float dx, float dy, float speed);
    bool JogZByDistance(float dz);
    // Ctrl and Shift 0.1, Ctrl 0.2, Shift 5, Alt 0.02.
    float JogStepFactor(float distance) const;
    // A current driver that jogs XY continuously and the jog settings'
    // continuous option on: the pressed and released slots then move the head.
    bool IsContinuousJogEnabled() const;
    // Queries the position, then copies the head position of `space` (the
    // last known one when the query failed); the query's result.
    bool ReadPosition(AxisPosition& out, ToolSpace space);

    // Machine coordinates when the driver and the device's
    // "UseMachineCoordinates" say so, else user coordinates.
    static ToolSpace CurrentOriginType();
    // Switches a running test fire off (waiting for the command).
    void StopTestFire();
    // Moves the head to an absolute point in the space of CurrentOriginType,
    // after telling the main window (event 1027).
    void SetLaserPosition(const Point2& position);

    qint32 SpeedOverridePercent() const { return speedOverridePercent; }
    qint32 PowerOverridePercent() const { return powerOverridePercent; }

signals:
    void speedOverridePercentUpdated(int percent);
    void powerOverridePercentUpdated(int percent);

public slots:
    void JogXPos_pressed();
    void JogXNeg_pressed();
    void JogYPos_pressed();
    void JogYNeg_pressed();
    void JogXPos_clicked();
    void JogXNeg_clicked();
    void JogYPos_clicked();
    void JogYNeg_clicked();
    void JogXPos_released();
    void JogXNeg_released();
    void JogYPos_released();
    void JogYNeg_released();
    void JogZPos_pressed();
    void JogZNeg_pressed();
    void JogAPos_pressed();
    void JogANeg_pressed();
    void JogZPos_clicked();
    void JogZNeg_clicked();
    void JogAPos_clicked();
    void JogANeg_clicked();
    void JogZPos_released();
    void JogZNeg_released();
    void JogAPos_released();
    void JogANeg_released();
    void JogXNegYPos_clicked();
    void JogXPosYPos_clicked();
    void JogXPosYNeg_clicked();
    void JogXNegYNeg_clicked();
    void ZeroX_clicked();
    void ZeroY_clicked();
    void ZeroZ_clicked();
    void ZeroAll_clicked();
    void HomeX_clicked();
    void HomeY_clicked();
    void HomeZ_clicked();
    void HomeXY_clicked();
    // Origin 1 on a driver without machine coordinates rewrites `position`
    // into user coordinates.
    void GoToPos_clicked(AxisPosition& position, ToolSpace origin);
    // Asks the driver for the head position, which refreshes the tool state.
    bool QueryPos_clicked();
    void SetOrigin_clicked();
    void ClearOrigin_clicked();
    void SetFinishPos_clicked();
    void Fire_clicked();
    void ToolEnable_clicked();
    void Coolant_clicked();
    void Vacuum_clicked();
    void Focus_clicked();
    void GoToUserOrigin();
    void ContinuousJog_clicked(bool toggled);
    // Codes: -2 down 10, -1 down 1, 0 back to 100, 1 up 1, 2 up 10.
    void OverridePower_clicked(int code);
    void OverrideSpeed_clicked(int code);

private:
    void StepJogXY(float dx, float dy);
    void StepJogZ(float direction);
    void StepJogA(float direction);
    void DiagonalJog(float dx, float dy);
    void StartContinuousJogX(float direction);
    void StartContinuousJogY(float direction);
    void StartContinuousJogZ(float direction);
    void StartContinuousJogA(float direction);
    void StopContinuousJogX(float direction);
    void StopContinuousJogY(float direction);
    void StopContinuousJogZ(float direction);
    void StopContinuousJogA(float direction);
    void Home(int axis);
    void Zero(int axis);
    float JogFirePower() const;

    qint32 speedOverridePercent = 100;
    qint32 powerOverridePercent = 100;
};

// The one instance; null before the main window creates it and after it is
// gone.
Core_MachineControl* GetMachineControl();
void SetMachineControl(Core_MachineControl* control);

// The keyboard modifiers held now; tests replace the query. An empty query
// restores the real one.
Qt::KeyboardModifiers QueryKeyboardModifiers();
void SetKeyboardModifierQuery(std::function<Qt::KeyboardModifiers()> query);
