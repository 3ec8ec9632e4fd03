#pragma once

#include "CoreGui/laser/gcode/Protocol_GRBL.h"

#include <QByteArray>
#include <QList>

// The iLaser: a water-cooled GRBL laser with a Z probe whose sequence
// depends on the hardware version, a camera whose calibration the machine
// keeps, and temperature sensors read through single query bytes.
class Protocol_GRBL_iLaser : public Protocol_GRBL
{
    Q_OBJECT

public:
    Protocol_GRBL_iLaser();
    ~Protocol_GRBL_iLaser() override { StopThread(); }

    QString GetName() override { return QStringLiteral("iLaser"); }
    PartnerMachine GetPartnerMachine() override { return PartnerMachine::ILaser; }
    bool KeepsCameraCalibration() override { return true; }
    bool RestoreCameraCalibration() override { return RestoreCameraData(); }
    bool WriteCameraCalibration() override { return WriteCameraData(); }
    bool SupportsMachineInfo() override { return true; }
    // Asks for the identity and the temperatures first.
    bool ReadMachineInfo(MachineInfo& info) override;
    bool UsesBaudRate() override { return false; }
    qint32 GetBaudRate() override { return 0; }
    void SetBaudRate(qint32 /*baud*/) override {}
    bool SupportsAutoFocus() override { return true; }
    bool SupportsClustering() override { return false; }
    bool SupportsConstantPower() override { return false; }
    bool SupportsJogCommand() override { return false; }
    bool SupportsZFocusOffset() override { return true; }
    float GetZFocusOffset() override { return zFocusOffset; }
    // Reads "ZFocusOffset" once after each reset of the offset.
    void RefreshZFocusOffset() override;
    QByteArray ProbeZCommand() override;
    // The probe sequence depends on the hardware version: asked once.
    void PrepareAutoFocus() override;

    static constexpr float DefaultZFocusOffset = 6.0f;
    // After the device settings stored a new offset: back to the default
    // until the next auto-focus reads it.
    void ResetZFocusOffset();

    // Name, versions and camera values; false for an empty reply.
    bool QueryDeviceInfo();
    // ADC values and the three temperatures; always true.
    bool QueryTemperatures();
    // The machine's camera calibration into the device settings; false
    // when busy, not connected, or when the machine sent fewer than 17
    // values.
    bool RestoreCameraData();
    bool WriteCameraData();

    QByteArray machineName;
    QByteArray hardwareVersion;
    QByteArray softwareVersion;
    QList<qint32> adcValues;
    QList<float> cameraValues;
    float temperatures[3] = {0.0f, 0.0f, 0.0f}; // T1, T2, T3 in degrees Celsius
    float zFocusOffset = DefaultZFocusOffset;
    bool zFocusOffsetToLoad = true;

    // Millivolts of an ADC reading, and the PT100 temperature they mean.
    static qint32 AdcMillivolts(qint32 value);
    static double AdcTemperature(qint32 value);
};
