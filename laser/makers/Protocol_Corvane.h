#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>

// The first Corvane model: a GRBL machine found by its USB ids, woken with
// a bare line feed.
class Protocol_Corvane : public Protocol_GRBL
{
    Q_OBJECT

public:
    ~Protocol_Corvane() override { StopThread(); }
    void SetConnection(Connection* link) override;
    bool SupportsClustering() override { return false; }
    bool SupportsConstantPower() override { return false; }
    bool SupportsJogCommand() override { return false; }
    PartnerMachine GetPartnerMachine() override { return PartnerMachine::Corvane1; }
    Protocol_GCode_Thread* CreateThread() override;
};

class Protocol_Corvane1A3 : public Protocol_Corvane
{
    Q_OBJECT

public:
    ~Protocol_Corvane1A3() override { StopThread(); }
    QString GetName() override { return QStringLiteral("Corvane 1 A3"); }
};

class Protocol_Corvane1A4 : public Protocol_Corvane
{
    Q_OBJECT

public:
    ~Protocol_Corvane1A4() override { StopThread(); }
    QString GetName() override { return QStringLiteral("Corvane 1 A4"); }
};

// What the second model and the Pro share: a Smoothie-style dialect over
// serial at 250000 baud or TCP port 23, a forced Z axis, air assist with a
// blower speed, and small files on the machine's own storage (the focus
// file with the calibration Z offset, the lens file with the camera
// calibration) read and written through text commands.
class Protocol_CorvaneNet : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_CorvaneNet();
    ~Protocol_CorvaneNet() override { StopThread(); }

    bool GetTCPPort(quint16& port) override;
    void SetDevice(DeviceRecord* record) override;
    bool SendGCode(const QByteArray& text, bool wait) override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;

    bool SupportsSimParamRead() override { return true; }
    bool ReadSimParams(SimParams& params) override;
    bool UsesPortAutoSelect() override { return true; }
    bool SupportsClustering() override { return true; }
    bool SupportsAutoFocus() override { return false; }
    bool SupportsSupportHeight() override { return true; }
    bool SupportsAirAssistPower() override { return true; }
    bool SupportsFire() override { return true; }
    bool SupportsRotarySetup() override { return false; }

    QByteArray FireOn(float powerPercent) override;
    QByteArray FireOff() override { return QByteArrayLiteral("fire 0\n"); }
    QByteArray AbortCommand() override { return QByteArray(1, char(0x18)); }
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    QByteArray PositionQuery() override { return QByteArrayLiteral("G21\n?\n"); }
    QByteArray StatusQuery() override { return QByteArrayLiteral("?\n"); }
    QByteArray ReturnToStartCommand(qint32 originType) override;
    // Only a job in absolute coordinates: the footer's finish move comes
    // after the program's end, where the other modes leave the frame open.
    bool GetJobEndPosition(const JobOptions& options, Point2& at) override;

    // --- Device files
    // The reply to "cat": false for "File not found:".
    bool ReadDeviceFile(const QByteArray& name, QByteArray& data);
    // Problems are reported as messages; false when the write failed.
    bool WriteDeviceFile(const QByteArray& name, const QByteArray& data);
    // The machine's offset, read from it once per driver; later queries
    // answer from the device setting.
    bool GetCalibrationZOffset(float& value) override;
    // False when the focus file could not be written.
    bool SetCalibrationZOffset(float value) override;
    bool RestoreLensData();
    bool WriteLensData();
    bool KeepsCameraCalibration() override { return true; }
    bool RestoreCameraCalibration() override { return RestoreLensData(); }
    bool WriteCameraCalibration() override { return WriteLensData(); }

    // The calibration offset has not been read from the machine yet.
    bool calibrationUnread = true;

    // Storage root in commands and the file names below it.
    virtual QByteArray StorageRoot() const = 0;
    virtual QByteArray FocusFileName() const = 0;
    virtual QByteArray LensFileName() const = 0;

protected:
    // Lines after "M2" at the end of a job.
    virtual QByteArray EndSignal() const = 0;
    // The S value of a blower speed: a 0-255 fan value here.
    virtual double BlowerSpeedValue(float percent) const { return double(percent) * 2.55; }
    // Steps of a file upload after its first command: the data, its end
    // byte, the wait for the acknowledgement and the machine's settling.
    // False when the transfer ended without acknowledgement.
    bool UploadBody(const QByteArray& payload);
    // "upbin" of a file: the hex-coded data after the first command.
    bool UploadBinary(const QByteArray& path, const QByteArray& data);
};

// The second model ("Corvane 2 / Core").
class Protocol_Corvane2 : public Protocol_CorvaneNet
{
    Q_OBJECT

public:
    Protocol_Corvane2();
    ~Protocol_Corvane2() override { StopThread(); }

    QString GetName() override { return QStringLiteral("Corvane 2 / Core"); }
    PartnerMachine GetPartnerMachine() override { return PartnerMachine::Corvane2; }
    bool PausesInstantly() override { return false; }
    QByteArray HomeCommand() override;
    QByteArray PauseCommand() override;
    QByteArray ResumeCommand() override;
    Protocol_GCode_Thread* CreateThread() override;

    QByteArray StorageRoot() const override { return QByteArrayLiteral("/sd/"); }
    QByteArray FocusFileName() const override { return QByteArrayLiteral("focusdata.txt"); }
    QByteArray LensFileName() const override { return QByteArrayLiteral("lensdata.txt"); }

    // Firmware, start-up program and configuration (the last two may be
    // empty and are then left alone); the machine resets at the end.
    bool UpdateFirmware(const QByteArray& firmware, const QByteArray& startup, const QByteArray& config) override;

protected:
    QByteArray EndSignal() const override;
};

// The Pro's streaming thread: its status line carries the machine state,
// temperatures and the answers of the network set-up.
class Protocol_GCode_Thread_Corvane3 : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    explicit Protocol_GCode_Thread_Corvane3(Protocol_GCode_Base* owner);

    void ParseStatusReport(const QByteArray& line) override;

    QByteArray MachineType() const;
    QByteArray MachineState() const;
    QByteArray NetworkReply() const;
    void ClearNetworkReply();
    std::atomic<float> laserTemperature{20.0f};
    std::atomic<float> nozzleTemperature{30.0f};
    std::atomic<qint32> ssdf{0};
    std::atomic<qint32> lid{1};

private:
    mutable QMutex m_textLock;
    QByteArray m_machineType;
    QByteArray m_machineState;
    QByteArray m_networkReply;
};

// The Pro ("Corvane Pro"): pause and resume by machine commands, job files
// kept in "/jobs" on the machine, and a head camera on its network address.
class Protocol_Corvane3 : public Protocol_CorvaneNet
{
    Q_OBJECT

public:
    Protocol_Corvane3();
    ~Protocol_Corvane3() override;

    QString GetName() override { return QStringLiteral("Corvane Pro"); }
    PartnerMachine GetPartnerMachine() override { return PartnerMachine::CorvanePro; }
    bool QueuesJobsInStorage() override { return true; }
    bool HasHighPowerMode() override { return true; }
    void SetConnection(Connection* link) override;
    void LoadSettings() override;
    Protocol_GCode_Thread* CreateThread() override;

    QByteArray HomeCommand() override { return QByteArrayLiteral("M23 /system/on_boot.gcode\n"); }
    QByteArray AbortCommand() override { return QByteArrayLiteral("M25\n"); }
    QByteArray PositionQuery() override { return QByteArrayLiteral("?\n"); }
    QByteArray PauseCommand() override { return QByteArrayLiteral("M600\n"); }
    QByteArray ResumeCommand() override { return QByteArrayLiteral("M601\n"); }
    void WriteJobHeader(qint32 startFrom, QByteArray& out) override;

    bool IsPaused() override;
    bool Pause() override;
    bool Resume() override;
    bool FocusZ(float /*speed*/) override { return false; }

    // --- Job files in "/jobs" (names without ".gcode")
    bool SupportsFileStorage() override { return true; }
    // 0 stored (and run when asked), 1 cancelled, 2 failed.
    // The job names, without detail; false without a thread or when the
    // listing did not end within its time.
    bool ListFiles(QList<ControllerFile>& files, bool withInfo) override;
    qint32 UploadFile(const QByteArray& job, bool scrambled, bool run) override;
    bool RunFileNamed(const QByteArray& name) override;
    bool RunFileAt(qint32 index) override;
    bool DeleteFileNamed(const QByteArray& name) override;
    bool DeleteFileAt(qint32 index) override;
    bool DeleteAllFiles() override;
    // The job names the machine lists; false without a thread or when the
    // listing did not end within its time.
    bool ListJobNames(QList<QByteArray>& names);

    QByteArray StorageRoot() const override { return QByteArrayLiteral("/"); }
    QByteArray FocusFileName() const override { return QByteArrayLiteral("system/focusdata.txt"); }
    QByteArray LensFileName() const override { return QByteArrayLiteral("system/lensdata.txt"); }

    // The last answer to the Wi-Fi set-up commands; empty without a thread.
    QByteArray GetNetworkReply() const override;
    // Forgets that answer, so that the next one can be told from it.
    void ClearNetworkReply() override;
    // The firmware as "/system/<name>.bin"; false when refused or failed.
    bool TransferFirmware(const QByteArray& firmware, const QByteArray& name) override;

    // The address the head camera was registered under.
    QString cameraAddress;

protected:
    QByteArray EndSignal() const override { return QByteArrayLiteral("M914\n"); }
    double BlowerSpeedValue(float percent) const override { return percent; }
    Protocol_GCode_Thread_Corvane3* ProThread() const;
};

// A name for a file on a controller that is safe to paste into its
// commands: no control bytes, no path separators or "..", no leading "-",
// at most 32 bytes (cut on a character boundary). False when refused.
bool SafeControllerFileName(const QByteArray& name);
QByteArray CutControllerFileName(const QString& name);
