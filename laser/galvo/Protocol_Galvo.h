#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/laser/Protocol.h"
#include "laser/galvo/GalvoJobFlags.h"
#include "laser/galvo/GalvoSettings.h"

#include <QString>

#include <atomic>

// Asks a driver's job thread to stop, gives it a second, ends it when it
// has not, and deletes it once it has ended (a terminated thread's end is
// taken over as a finished one's is).
template <typename JobThread> void StopGalvoJobThread(JobThread*& thread)
{
    if (!thread)
        return;
    thread->stopFlag = true;
    if (!WaitForThreadEnd(thread, 1000))
    {
        thread->terminate();
        WaitForThreadEnd(thread);
    }
    delete thread;
    thread = nullptr;
}

// Common base of the galvo marker drivers: they write a job straight into
// the board's or card's lists instead of into the output buffer, frame with
// the red light, and keep rotary and external-axis set-ups in the device
// settings.
class Protocol_Galvo : public Protocol
{
    Q_OBJECT

public:
    bool IsGalvo() override { return true; }
    bool SupportsSecondLaserSelect() override { return true; }
    bool SupportsMachineLimits() override { return true; }
    // The galvo defaults with the device's default jump speed as rapid speed.
    bool GetMachineLimits(MachineLimits& limits) override;
    bool SupportsUserOrigin() override { return true; }
    bool SupportsGoToOrigin() override { return true; }
    bool SupportsFrame() override { return true; }
    bool UsesGalvoFraming() override { return true; }
    bool SupportsExternalAxis() override { return true; }
    bool SupportsMachineFile() override { return false; }
    // Every galvo source takes a pulse frequency of its own per layer.
    bool SupportsFrequencyOverride() override { return true; }
    bool SupportsLaserType(qint32 kind) override { return kind == 0 || kind == 1; }
    bool IsUVLaserSource() override { return IsUVLaser(); }
    // A UV source ("Laser_Type" 2) takes its pulse width in hundredths.
    bool UsesFinePulseWidth() override { return IsUVLaser(); }
    bool IsUVLaser() const { return CommonSettings().laserType == Galvo::Laser_UV; }
    bool SupportsRedLight() const { return !IsUVLaser(); }
    bool SupportsSecondLaser() const { return CommonSettings().laser2Bit >= 0; }

    bool GetPosition(float&, float&, std::optional<float>&, std::optional<float>&) override { return false; }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }
    QString GetMachineFileType() override { return QString(); }
    QStringList GetMachineFileExtensions() override { return QStringList{QString()}; }
    // The job went into the lists while it was generated.
    qint32 SendJob(const QByteArray& /*job*/, bool /*scrambled*/, bool /*asCommand*/) override
    {
        return Send_Started;
    }

    // The rotary axis is galvo X (0) or Y (1) wrapped around the object,
    // driven in motor steps.
    bool SupportsRotaryAxis(qint32 axis) override { return axis == 0 || axis == 1; }
    qint32 GetRotaryAxisUnits(qint32 /*axis*/) override { return 2; }
    // The rotary switch and the gantry-style values in the device settings
    // ("rotaryMode", "rotaryAxis", "rotarySteps", "rotaryDiameter"); false
    // without a device record.
    bool LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter) override;
    bool SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter) override;
    bool IsRotaryEnabled(bool& enabled) override;
    bool SetRotaryEnabled(bool enabled) override;
    // Rotary and external axes in the device settings; false without a
    // device record. External axes are 0 and 1.
    bool LoadGalvoRotarySettings(GalvoRotarySettings& settings) override;
    bool SaveGalvoRotarySettings(const GalvoRotarySettings& settings) override;
    bool LoadExternalAxisSettings(GalvoAxisSettings& settings, qint32 index) override;
    bool SaveExternalAxisSettings(const GalvoAxisSettings& settings, qint32 index) override;

    // Hands the plan to SendJobGalvo with the field centre as origin.
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;

    // Writes the job; vertices are taken relative to `origin` (mm).
    bool SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile,
                      const Point2& origin) override = 0;
    // Side of the square marking field in mm.
    virtual float GetFieldSize() const = 0;
    // Stores the flag and writes "RedLightAlways" into the device settings.
    virtual void SetRedLightAlways(bool on) = 0;
    void ResetGalvoSettings() override = 0;
    // The settings as last loaded.
    virtual const GalvoSettings& CommonSettings() const = 0;

    // "Job completed in m:ss" or "h:mm:ss".
    static QString JobTimeText(qint64 seconds);
};
