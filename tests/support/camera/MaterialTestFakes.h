/*
 * Stands in for laser drivers so that tool dialogs can run without hardware. In ToolTestDriver the
 * capability queries read public fields, so a test can change an answer between two calls, while
 * motion and job calls do nothing and return fixed results. ToolTestGalvo fixes its answers in
 * code and exposes counters plus one settings object instead.
 */
#pragma once

// Drivers as the material test and the galvo correction wizard ask them: a
// driver whose answers are set field by field (gantry families and galvo
// markers alike), and a galvo driver that counts its calibration resets and
// settings loads. Neither talks to a machine.

#include "CoreGui/laser/Protocol.h"
#include "support/NamedMachine.h"
#include "laser/galvo/GalvoSettings.h"
#include "laser/galvo/Protocol_Galvo.h"

#include <QString>

#include <optional>

class ToolTestDriver : public PlaysNamedMachine<Protocol>
{
public:
    // The defaults describe a plain G-code machine: not galvo, not UV, and with no frequency or
    // pulse width override.
    QString name = QStringLiteral("GRBL");
    bool galvo = false;
    bool gcode = true;
    bool frequency = false;
    bool qPulse = false;
    bool uv = false;
    bool storage = false;
    bool machineFile = true;
    QString machineFileType = QStringLiteral("GCode");
    // Pause and Resume move this flag, but a test may also set it directly, which leaves the
    // counters alone.
    bool paused = false;
    int pauses = 0;
    int resumes = 0;
    int stops = 0;

    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return name; }
    bool IsGalvo() override { return galvo; }
    bool CanSendGCode() override { return gcode; }
    bool SupportsFrequencyOverride() override { return frequency; }
    bool SupportsQPulseWidth() override { return qPulse; }
    bool IsUVLaserSource() override { return uv; }
    bool SupportsFileStorage() override { return storage; }
    bool SupportsMachineFile() override { return machineFile; }
    QString GetMachineFileType() override { return machineFileType; }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("gc")}; }
    // Returns false without writing to the references, so the caller's variables keep their
    // earlier values.
    bool GetPosition(float&, float&, std::optional<float>&, std::optional<float>&) override { return false; }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return 0; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
    bool IsPaused() override { return paused; }
    bool Pause() override
    {
        ++pauses;
        paused = true;
        return true;
    }
    bool Resume() override
    {
        ++resumes;
        paused = false;
        return true;
    }
    // Counts the call and leaves paused as it was: Pause followed by Stop gives pauses 1, stops 1
    // and IsPaused still true.
    bool Stop() override
    {
        ++stops;
        return true;
    }
};

class ToolTestGalvo : public Protocol_Galvo
{
public:
    int resets = 0;
    int loads = 0;
    int stops = 0;

    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("FakeGalvo"); }
    // Constant, whatever width and height the assigned device record has.
    float GetFieldSize() const override { return 110.0f; }
    void SetRedLightAlways(bool) override {}
    // Only counts; values a test put in m_settings survive both this call and LoadSettings.
    void ResetGalvoSettings() override { ++resets; }
    void LoadSettings() override { ++loads; }
    bool Stop() override
    {
        ++stops;
        return true;
    }
    // Hands out the public member by reference, so edits to m_settings show at once through a
    // reference already held.
    const GalvoSettings& CommonSettings() const override { return m_settings; }
    bool SendJobGalvo(CutBuilder&, const JobOptions&, QByteArray&, bool, const Point2&) override { return true; }

    GalvoSettings m_settings;
};
