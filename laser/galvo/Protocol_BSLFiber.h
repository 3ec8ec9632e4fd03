#pragma once

#include "laser/galvo/InputLatch.h"
#include "laser/galvo/Protocol_Galvo.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>

class BslCardApi;
class ProgressSink;
class Protocol_BSLFiber_Thread;
struct CutSubLayer;

// Device settings of a BSL card device beyond the ones both galvo drivers
// read.
struct BslSettings : GalvoSettings
{
    BslSettings() { redLightBlanking = true; }
    bool analogEnabled = false;       // CO2: power also on the analog output
    bool laser2AnalogEnabled = false; // read only with a second-laser bit
    qint32 focusLightBit = -1;
    bool focusLightHigh = true;
};

// The driver of galvo marking heads on a BSL marking card ("BSLFiber"),
// reached only through the card maker's library. It opens the card on
// demand, sets up laser and head, writes jobs into the card's list 1 (its
// job thread starts and follows the list), frames with the red light,
// drives the card's output bits, reads its inputs and moves external axes.
// With the debug log on, every list and set-up call is echoed as a line
// that spells the call.
class Protocol_BSLFiber : public Protocol_Galvo
{
    Q_OBJECT

public:
    // `card` (not owned) defaults to the process-wide library binding;
    // `clock` (steady milliseconds) drives the frame and job timers.
    explicit Protocol_BSLFiber(BslCardApi* card = nullptr, InputLatch::Clock clock = {});
    ~Protocol_BSLFiber() override;

    // --- Protocol
    void SetConnection(Connection* link) override { connection = link; }
    void LoadSettings() override;
    bool Init() override;
    QString GetName() override { return QStringLiteral("BSLFiber"); }
    bool IsConnected() override { return CheckCard(); }
    bool IsBusy() override;
    bool IsReady() override;
    bool IsPaused() override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    float GetJobProgress() override;
    float GetJobElapsed() override;
    bool Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power, bool fire,
               bool restore) override;
    void SetGalvoFrameData(const QList<Point2>& outline, const Point2& origin) override
    {
        SetFramePoints(outline, origin);
    }
    void ClearGalvoFrameOutline() override { ClearFramePoints(); }
    void StartGalvoFrameLoop() override;
    void StopGalvoFrameLoop() override;
    bool TakeExternalFrame() override;
    bool TakeExternalStart() override;
    bool TakeExternalStop() override;
    bool TakeDoorOpen() override;
    bool IsDoorOpen() override;
    quint16 ReadInputPorts() override { return GetInputWord(); }
    bool SupportsQPulseWidth() override;
    bool MoveExternalAxis(qint32 axis, float minSpeed, float maxSpeed, float accelTime, qint32 targetSteps,
                          bool relative) override;
    bool GetExternalAxisPosition(qint32 axis, qint32 timeoutMs, qint32& position) override
    {
        return ReadExternalAxisPosition(axis, timeoutMs, position);
    }
    bool IsExternalAxisIdle() override { return !IsAxisBusy(); }

    // --- Protocol_Galvo
    bool SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile,
                      const Point2& origin) override;
    float GetFieldSize() const override { return m_fieldSize; }
    // The end-of-job outputs: busy off, ready on, the done pulse.
    void FinishGalvoRun() override { FinishJobOutputs(); }
    void SetRedLightAlways(bool on) override;
    void ResetGalvoSettings() override;
    bool SupportsFocusLight() override { return m_settings.focusLightBit >= 0; }
    void SetFocusLight(bool on) override;
    const GalvoSettings& CommonSettings() const override { return m_settings; }

    // --- Card handling
    // Initialised and card held; opens the card when needed.
    bool OpenCard();
    // The test in front of nearly every operation: the card opens and its
    // status reads well.
    bool CheckCard();
    void ReleaseCard();
    bool QueryListState(bool& finished, bool& paused);
    void SetupLaser(bool laserControl, bool modeFlag);
    // A job counts as active while the thread runs one or one is requested.
    bool JobActive() const;

    // --- Outputs and inputs (a negative bit is not wired)
    void WriteOutputBit(bool on, qint32 bit, bool activeHigh);
    void ListWriteOutputBit(bool on, qint32 bit, bool activeHigh);
    bool ReadInputBit(qint32 bit, bool activeHigh);
    quint16 GetInputWord();
    void FinishJobOutputs();

    // --- Axes (0 and 1) and framing
    bool IsAxisBusy();
    bool ReadExternalAxisPosition(qint32 axis, qint32 waitMs, qint32& position);
    double AxisPosition(qint32 axis) const { return axis == 0 || axis == 1 ? m_axisPosition[axis] : 0.0; }
    void ClearFramePoints();
    void SetFramePoints(const QList<Point2>& points, const Point2& offset);
    bool FrameLoopRunning() const { return m_frameLoopOn; }
    Point2 FrameOrigin() const { return m_frameOrigin; }

    // --- Job writing
    // The list commands for one power value inside a layer.
    void ListSetPower(double power, const CutSubLayer& sub);

    const BslSettings& Settings() const { return m_settings; }
    // A copy for the job thread.
    BslSettings SettingsSnapshot() const;
    BslCardApi& Card() const { return *m_card; }
    Protocol_BSLFiber_Thread* Thread() const { return m_thread; }
    qint64 NowMs() const { return m_clock(); }
    bool CorrectionLoaded() const { return m_correctionLoaded; }
    qint64 ListBase() const { return m_listBase; }
    // Lines of the job thread, through the message callback.
    void PostLine(const QString& text, qint32 code) const { ReportMessage(text, code); }

    // Where the job writer reports its progress; null shows nothing.
    ProgressSink* progress = nullptr;
    // Framing waits for the card at most this long, then stops the list.
    qint32 frameWaitTimeoutMs = 10000;

private:
    void StopThread();
    // Waits while the card is busy, polling every `pollMs`; after the
    // frame time-out the list is stopped.
    void WaitWhileBusy(qint32 pollMs);
    void TraceOutput(const char* call, quint16 value, quint16 mask) const;

    BslCardApi* m_card;
    InputLatch::Clock m_clock;
    BslSettings m_settings; // written on the GUI thread under the lock
    mutable QMutex m_settingsLock;
    float m_fieldSize = 100.0f;
    bool m_libraryLoaded = false;
    bool m_libraryInitialised = false;
    bool m_cardHeld = false;
    std::atomic<qint64> m_listBase{0}; // read by the job thread
    bool m_correctionLoaded = false;
    bool m_frameLoopOn = false;
    Point2 m_frameOrigin;
    QList<Point2> m_framePoints; // a point with negative x is a jump to (-x, -y)
    double m_axisPosition[2] = {0.0, 0.0};
    Protocol_BSLFiber_Thread* m_thread = nullptr;
};

// Registration of the "BSLFiber" device type's driver.
class BSLDescriptor
{
public:
    static Protocol* Create();
    // Puts Create into the registered "BSLFiber" type.
    static bool Register();
};
