#pragma once

#include "CoreGui/foundation/XForm.h"
#include "laser/galvo/InputLatch.h"
#include "laser/galvo/Protocol_Galvo.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include <QList>
#include <QString>

#include <atomic>

// Device settings of a JCZ board device beyond the ones both galvo drivers
// read; the initialisers are the values a device without the key gets.
struct JczSettings : GalvoSettings
{
    bool corScaleOverride = false;
    bool oscillatorOnDemand = false;
    float uvMinPulse = 1.0f; // ns
    float uvMaxPulse = 20.0f;
    float spiSimmer = 0.0f;
    // The image for boards that enumerate without firmware and its SHA-256.
    QString firmwareFile;
    QString firmwareSha256;
};

// The driver of JCZ galvo marking boards over USB ("JCZFiber"). It lives on
// the GUI thread, turns device settings into galvo units, speed values and
// lens-correction tables, writes jobs into the job thread's list packets and
// answers the main window's queries; the job thread does all board traffic.
class Protocol_JCZFiber : public Protocol_Galvo
{
    Q_OBJECT

public:
    // `clock` (steady milliseconds) drives the job thread's timers; empty
    // uses the system's.
    explicit Protocol_JCZFiber(InputLatch::Clock clock = {});
    ~Protocol_JCZFiber() override;

    // --- Protocol
    bool GetUSBIds(UsbIdList& ids) override;
    void SetConnection(Connection* link) override;
    void LoadSettings() override;
    bool Init() override;
    QString GetName() override { return QStringLiteral("JCZFiber"); }
    bool IsConnected() override;
    bool TakeExternalFrame() override;
    bool TakeExternalStart() override;
    bool TakeExternalStop() override;
    bool TakeDoorOpen() override;
    bool IsDoorOpen() override;
    quint16 ReadInputPorts() override { return GetInputWord(); }
    bool IsBusy() override;
    float GetJobProgress() override;
    float GetJobElapsed() override;
    bool IsPaused() override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    bool Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power, bool fire,
               bool restore) override;
    void SetGalvoFrameData(const QList<Point2>& outline, const Point2& origin) override
    {
        SetFramePoints(outline, origin);
    }
    void ClearGalvoFrameOutline() override { ClearFramePoints(); }
    void StartGalvoFrameLoop() override;
    void StopGalvoFrameLoop() override;
    bool SupportsQPulseWidth() override;
    bool MoveExternalAxis(qint32 axis, float minSpeed, float maxSpeed, float accelTime, qint32 targetSteps,
                          bool relative) override;
    bool GetExternalAxisPosition(qint32 axis, qint32 timeoutMs, qint32& position) override;
    bool IsExternalAxisIdle() override { return !IsAxisBusy(); }
    // The job went into the board's lists while it was generated.
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;

    // --- Protocol_Galvo
    bool SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile,
                      const Point2& origin) override;
    float GetFieldSize() const override { return float(m_fieldSize); }
    void FinishGalvoRun() override { FinishJobOutputs(); }
    const GalvoSettings& CommonSettings() const override { return m_settings; }

    // --- JCZ operations
    quint16 GetInputWord() const;
    bool IsAxisBusy() const;
    bool ReadExternalAxisPosition(qint32 axis, qint32 timeoutMs, qint32& position);
    void ClearFramePoints();
    void SetFramePoints(const QList<Point2>& points, const Point2& offset);
    void SetRedLightAlways(bool on) override;
    void ResetGalvoSettings() override;
    void FinishJobOutputs();
    bool IsDualSource() const;
    qint32 GetBoardType() const override;

    // --- Settings, field transform and lens tables
    void LoadCorrectionFile();
    void BuildCorrectionTables();
    void BuildFieldTransform();
    // Marks (laser on) or jumps to a point in field millimetres.
    void ListMarkOrJump(bool laserOn, const Point2& fieldPoint);

    const JczSettings& Settings() const { return m_settings; }
    JczSettings& MutableSettings() { return m_settings; }
    const XFormD& FieldTransform() const { return m_fieldTransform; }
    double SpeedFactor() const { return m_speedFactor; }
    const QList<quint16>& TableX() const { return m_tableX; }
    const QList<quint16>& TableY() const { return m_tableY; }

    // Creates the job thread without starting it (Init starts it).
    Protocol_JCZFiber_Thread* EnsureThread();
    Protocol_JCZFiber_Thread* Thread() const { return m_thread; }
    // Lines of the job thread, through the message callback.
    void PostLine(const QString& text, qint32 code) const { ReportMessage(text, code); }

    std::atomic<bool> correctionPending{false};
    bool correctionFileLoaded = false;
    bool correctionHasTables = false;

private:
    void ReadDeviceSettings();
    void FillThreadSettings(JczThreadSettings& s) const;
    void PushThreadSettings();
    void StopThread();
    void StartRedLightList();
    void WaitUntilDetected();

    InputLatch::Clock m_clock;
    JczSettings m_settings;
    double m_fieldSize = 100.0;
    double m_speedFactor = 0.0;
    XFormD m_fieldTransform;
    QList<quint16> m_tableX;
    QList<quint16> m_tableY;
    Protocol_JCZFiber_Thread* m_thread = nullptr;

    // Continuous frame loop.
    bool m_frameLoopRunning = false;
    qsizetype m_frameResume = 0;
    Point2 m_frameOrigin;
    QList<Point2> m_framePoints; // a contour's first point has both coordinates negated
};

// Registration of the "JCZFiber" device type's driver.
class JCZFiberDescriptor
{
public:
    static Protocol* Create();
    // Puts Create into the registered "JCZFiber" type.
    static bool Register();
};
