#pragma once

#include "dialogs/devicesettings/DeviceSettingsDialogBase.h"

#include <QIcon>
#include <QPixmap>

#include <functional>
#include <memory>

class Protocol;
class QAbstractButton;
class QComboBox;
struct DeviceRecord;

namespace Ui
{
class DeviceSettingsDialog_Galvo;
}

// What the field-size calibration is given and hands back. Sizes in
// display units, scales as factors (1 = 100 %).
struct GalvoFieldCalibration
{
    double currentSize = 0.0;
    double newSize = 0.0;
    double maximumSize = 0.0;
    double scale1 = 1.0;
    double scale2 = 1.0;
    double newScale1 = 1.0;
    double newScale2 = 1.0;

    // Starts from the field and the two scales: the largest field the
    // galvos reach at 100 % is the field over the larger scale.
    static GalvoFieldCalibration From(double size, double scale1, double scale2);
    // A new field size, clamped to 1 .. the maximum, scales both galvos by
    // new size / current size.
    void SetNewSize(double size);
};

// Dialogs of other topics reached through runners (see DeviceSettingsRunners).
namespace GalvoSettingsRunners
{
// The scale calibration of one galvo: true when accepted, with the
// proposed scale in percent (0: leave the scale).
using ScaleCalibrator =
    std::function<bool(QWidget* parent, const QString& title, double currentPercent, double& resultPercent)>;
// The field-size calibration: true when accepted, with `io` filled.
using FieldCalibrator = std::function<bool(QWidget* parent, GalvoFieldCalibration& io)>;
void SetScaleCalibrator(ScaleCalibrator runner);
void SetFieldCalibrator(FieldCalibrator runner);
} // namespace GalvoSettingsRunners

// Every setting of one galvo marking device: field, red dot, jump and delay
// defaults, lens correction, laser source, ports and the simulation values.
// Written back only when accepted.
class DeviceSettingsDialog_Galvo : public DeviceSettingsDialogBase
{
    Q_OBJECT

public:
    explicit DeviceSettingsDialog_Galvo(DeviceRecord* device, Protocol* driver, QWidget* parent = nullptr);
    ~DeviceSettingsDialog_Galvo() override;

    Ui::DeviceSettingsDialog_Galvo* Form() const { return ui.get(); }
    bool CorrectionInUse() const { return m_correctionInUse; }
    bool TimerRunning() const { return m_timerId != 0; }
    const QPixmap& LampPixmap() const { return m_lamps; }

    void UpdateUnits(int newUnit) override;

    // The tab shown when the dialog opens; kept for the run.
    static int LastTab();

protected:
    void timerEvent(QTimerEvent* event) override;

public slots:
    void on_DeviceSettingsDialog_Galvo_accepted();
    void on_DeviceSettingsDialog_Galvo_finished(int result);
    void on_cbGalvo1IsX_stateChanged(int state);
    void on_cbGalvo2IsX_stateChanged(int state);
    void on_sbPageWidth_valueChanged(double value);
    void on_cbFiberType_currentIndexChanged(int index);
    void on_cbLaserType_currentIndexChanged(int index);
    void on_cbEnablePWM_stateChanged(int state);
    void on_pbReadyHiLo_clicked(bool checked);
    void on_pbBusyHiLo_clicked(bool checked);
    void on_pbRedLightHiLo_clicked(bool checked);
    void on_pbStartFrameHiLo_clicked(bool checked);
    void on_pbStartMarkHiLo_clicked(bool checked);
    void on_pbStopMarkHiLo_clicked(bool checked);
    void on_pbDoorProtectHiLo_clicked(bool checked);
    void on_pbDoneMarkHiLo_clicked(bool checked);
    void on_pbChooseLaser2HiLo_clicked(bool checked);
    void on_pbFocusLightHiLo_clicked(bool checked);
    void on_cbRedLightPort_currentIndexChanged(int index);
    void on_cbDoneMarkPort_currentIndexChanged(int index);
    void on_cbChooseLaser2Port_currentIndexChanged(int index);
    void on_sbMinJumpDelay_editingFinished();
    void on_sbMaxJumpDelay_editingFinished();
    void on_pbLoadCorFile_clicked();
    void on_pbClearCorFile_clicked();
    void on_pbEditChecklist_clicked();
    void on_pbCalibrateG1_clicked();
    void on_pbCalibrateG2_clicked();
    void on_pbCalibrateField_clicked();
    void on_pbReadSimParams_clicked();

private:
    // The field boxes show the millimetres in the display unit.
    void SetFieldBoxes(double widthMm, double heightMm);
    void Load() override;
    void Save();
    void SetLevel(QAbstractButton* button, bool high);
    void ApplyFrequencyRule();
    void SetScaleControlsEnabled(bool enabled);
    void SetShapeControlsEnabled(bool enabled);
    void CalibrateGalvo(int galvo);
    void DrawLamps(quint32 bits, quint32 changed);
    void StopTimer();
    bool IsJcz() const;
    bool IsBsl() const;
    void LoadPort(QComboBox* combo, QAbstractButton* level, const char* portKey, const char* levelKey);
    void SavePort(QComboBox* combo, QAbstractButton* level, const char* portKey, const char* levelKey);

    std::unique_ptr<Ui::DeviceSettingsDialog_Galvo> ui;
    QIcon m_highIcon;
    QIcon m_lowIcon;
    QPixmap m_lamps;
    int m_timerId = 0;
    quint32 m_lastInputs = 0;
    bool m_correctionInUse = false;
    bool m_scaleOverride = false;
};
