#pragma once

#include "laser/dsp/DspJobEncoding.h"
#include "laser/dsp/XorPacketProtocol.h"

class CutSetting;
class PathShape;
struct CutSubLayer;

// The driver of TopWisdom DSP controllers over serial and libusb.
class Protocol_Topwisdom : public XorPacketProtocol
{
    Q_OBJECT

public:
    Protocol_Topwisdom();

    // --- driver
    bool GetTCPPort(quint16& port) override;
    bool GetUSBIds(UsbIdList& ids) override;
    void SetConnection(Connection* link) override;
    void LoadSettings() override;
    void SetDevice(DeviceRecord* record) override;
    bool Init() override;
    QString GetName() override;
    bool SupportsAutoAirAssist() override { return true; }
    bool SupportsMachineSignature() override { return true; }
    bool ReadControllerWorkArea(float& width, float& height) override
    {
        width = workWidth;
        height = workHeight;
        return true;
    }
    bool SupportsContinuousJogA() override { return true; }

    // --- live control
    bool GetPositions(float& x, float& y, float& z, float& u) override;
    bool GetPositionXY(float& x, float& y) override;
    // The controller's X and Y travel.
    bool ReadWorkArea();
    bool GetUserOrigin(float& x, float& y) override;
    bool ClearUserOrigin() override;
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool StartContinuousJog(qint32 axisLetter, float direction, float speed) override;
    bool StopContinuousJog(qint32 axisLetter, float direction) override;
    using DspProtocol::StopContinuousJog;
    bool Home(float speed) override;
    bool Pause() override;
    bool Stop() override;
    bool Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power, bool extra,
               bool wait) override;
    using XorPacketProtocol::Frame;
    // An absolute XY move, micrometres, under the long time-out.
    bool SendMoveXY(qint32 x, qint32 y);

    // --- controller files
    bool ListFiles(QList<ControllerFile>& files, bool withInfo) override;
    qint32 UploadFile(const QByteArray& job, bool scrambled, bool option) override;
    bool RunFileAt(qint32 index) override;
    bool RunFileNamed(const QByteArray& name) override;
    bool DeleteFileNamed(const QByteArray& name) override;
    bool RemoveFileAt(qint32 index) override;
    bool DeleteAllFiles() override;
    // One name of the file table (0-based), as the controller sends it
    // with its zero byte; false when nothing (or no whole name) came.
    bool ReadFileName(qint32 index, QByteArray& name);
    // The index of the file with that name; false when the table ends
    // first.
    bool FindFile(const QByteArray& name, qint32& index);

    // --- controller settings
    bool WriteMachineSettings(const MachineSettingValues& changes) override;
    void GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings) override;
    // One packet of writes; an empty list sends nothing.
    bool WriteSettingWords(const SettingWordList& items);

    // --- jobs
    QString GetMachineFileType() override;
    QStringList GetMachineFileExtensions() override;
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;
    // Names the job in both modes; stream mode starts it after the data.
    qint32 SendJobData(QByteArray bytes, bool scrambled, bool store = false);

    // --- packets
    bool SendByte(quint8 b);
    bool SendWord(quint16 code);

    bool enableZ = false;
    bool relativeZOnly = true;
    bool optimizeZ = false;
    quint16 machineSignature = 0;
    float workWidth = 0.0f; // mm
    float workHeight = 0.0f;

    using JobState = DspJob::XorJobState;
    JobState job;

private:
    DspJob::XorJobState& ResetJob() override;
    void WriteJob(CutBuilder& plan, const JobOptions& options, QByteArray& out, qsizetype begin) override;
    SettingsLayout Layout() const override;
    QList<quint16> ReadAddresses() const override;
    // The key probe when the key is unknown.
    bool EnsureKey();
    void WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteSegment(int kind, const Point2& point, QByteArray& out);
};
