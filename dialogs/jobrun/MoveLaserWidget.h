#pragma once

#include "widgets/ControlWidgetBase.h"

#include <QBasicTimer>
#include <QPoint>

#include <memory>

class Protocol;
class QDoubleSpinBox;
class QTimerEvent;
struct DeviceRecord;
struct MoveLaserWidgetForm;

// The move panel: the head position readout, moves to typed and saved
// positions, jogs in steps or continuously, home, origin, finish position,
// focus and test fire; while a job runs on a driver with overrides, a second
// page of speed and power override buttons. Machine actions go through the
// machine-control service, which the panel reaches only after
// ConnectMachineControl; the move to a saved position and the overrides call
// the current driver. GUI thread.
class MoveLaserWidget : public ControlWidgetBase
{
    Q_OBJECT

public:
    explicit MoveLaserWidget(QWidget* parent = nullptr);
    ~MoveLaserWidget() override;

    void OnToolSettingsChanged(void* sender) override;
    void ShowPosition(const AxisPosition& position) override;
    void ConnectMachineControl() override;

    // Re-ranges the jog boxes for the display units and fills them from the
    // jog settings, without writing anything back.
    void ApplyUnits();
    // Enables the jog buttons and distance boxes for continuous (on) or step
    // jogging; nothing before the main window exists or without a driver.
    void ApplyContinuousJog(bool on);
    void FillSavedPositions();
    // Puts a value into the fire power box without reacting to it.
    void setFirePower(float power);
    void ShowAdjustPage();
    void ShowMovePage();
    // The nine buttons of the jog grid: icons of `iconSize` pixels, fixed at
    // the size plus (8, 6).
    void SetJogButtonIconSize(int iconSize);

    // What a device shows of the panel: applied when the device becomes
    // current (null driver or device: the controls that need one hidden),
    // and after its settings were edited.
    void ApplyDeviceRules(Protocol* driver, DeviceRecord* device);
    void ApplyDeviceSettingsRules(Protocol* driver, DeviceRecord* device);

    // Re-runs the form's texts (language change).
    void Retranslate();

    bool IsAdjustPageShown() const { return adjustPageShown; }
    qint32 SpeedPercent() const { return speedPercent; }
    qint32 PowerPercent() const { return powerPercent; }

public slots:
    void on_pbQueryPos_clicked();
    void on_pbQueryPos_customContextMenuRequested(const QPoint& pos);
    void onJogContinuousToggled(bool state);
    void on_pbFire_clicked(bool checked);
    void on_sbFirePower_editingFinished();
    void on_sbFirePower_valueChanged(double arg1);
    void on_pbGoToPos_clicked();
    void on_cbSavedPositions_activated(int index);
    void on_pbManagePositions_clicked();
    void on_pbSpeedAdd10_clicked();
    void on_pbSpeedAdd1_clicked();
    void on_pbSpeedReset_clicked();
    void on_pbSpeedSub1_clicked();
    void on_pbSpeedSub10_clicked();
    void on_pbPowerAdd10_clicked();
    void on_pbPowerAdd1_clicked();
    void on_pbPowerReset_clicked();
    void on_pbPowerSub1_clicked();
    void on_pbPowerSub10_clicked();
    void on_sbJogDistance_valueChanged(double arg1);
    void on_sbJogZDistance_valueChanged(double arg1);
    void on_sbJogSpeed_valueChanged(double arg1);
    void on_sbJogZSpeed_valueChanged(double arg1);
    void on_sbXCoord_valueChanged(double arg1);
    void on_sbYCoord_valueChanged(double arg1);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The head position in the space positions are shown and sent in.
    AxisPosition HeadPosition() const;
    bool EditsAllowed() const;
    void TakeFirePower(double value);
    void PaintFireButton(bool checked);
    void SpeedStep(qint32 code, qint32 delta);
    void PowerStep(qint32 code, qint32 delta);
    void UpdateSpeedLabel();
    void UpdatePowerLabel();
    void ApplyFireRow(Protocol* driver, DeviceRecord* device);

    std::unique_ptr<MoveLaserWidgetForm> form;
    bool adjustPageShown = false;
    qint32 speedPercent = 100;
    qint32 powerPercent = 100;
    bool suppressEdits = false;
    QBasicTimer positionTimer;
};
