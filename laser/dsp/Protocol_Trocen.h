#pragma once

#include "laser/dsp/DspJobEncoding.h"
#include "laser/dsp/XorPacketProtocol.h"

class CutSetting;
class PathShape;
struct CutSubLayer;

// The driver of Trocen (AWC) DSP controllers over UDP, libusb and serial.
class Protocol_Trocen : public XorPacketProtocol
{
    Q_OBJECT

public:
    Protocol_Trocen();

    // --- driver
    bool GetUDPPorts(quint16& local, quint16& controller) override;
    bool GetUSBIds(UsbIdList& ids) override;
    void SetConnection(Connection* link) override;
    void LoadSettings() override;
    void SetDevice(DeviceRecord* record) override;
    bool Init() override;
    QString GetName() override;
    qint32 GetLaserCount() override { return 2; }
    qint32 GetLaserMask() override { return laser2Enabled ? 3 : 1; }
    bool SupportsMachineLimits() override { return true; }
    bool SupportsControllerOrigin() override { return true; }
    // Older firmware runs jobs from the origin set on the controller only.
    bool SupportsStartFromChoice() override { return newFirmware; }
    bool SupportsNetworkTimeout() override { return true; }
    bool SupportsCutThrough() override { return true; }
    bool SupportsStartEndPause() override { return false; }
    bool SupportsPPI() override { return true; }
    bool SupportsFeeder() override { return true; }
    bool SupportsFeedDelay() override { return true; }
    bool CanJogZ() override { return false; }
    bool CanJogA() override { return false; }

    // --- live control
    bool GetPositions(float& x, float& y, float& z, float& u) override;
    bool GetPositionXY(float& x, float& y) override;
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
    // An absolute XY move, micrometres.
    bool SendMoveXY(qint32 x, qint32 y);
    // The controller's own start mode (0 to 2) into `mode`; a closed link
    // or no answer leaves it and still answers true.
    bool SupportsOriginModeQuery() override { return true; }
    bool ReadOriginMode(qint32& mode) override;
    // The controller's bed size into workWidth and workHeight; true when
    // the height came.
    bool ReadWorkArea();
    // Asks the controller first; the sizes stay as they were when it does
    // not answer.
    bool ReadControllerWorkArea(float& width, float& height) override
    {
        ReadWorkArea();
        width = workWidth;
        height = workHeight;
        return true;
    }

    // --- controller files
    bool ListFiles(QList<ControllerFile>& files, bool withInfo) override;
    qint32 UploadFile(const QByteArray& job, bool scrambled, bool option) override;
    bool RunFileAt(qint32 index) override;
    // The controller finds no file by name.
    bool RunFileNamed(const QByteArray& name) override;
    bool DeleteFileNamed(const QByteArray& name) override;
    bool RemoveFileAt(qint32 index) override;
    bool DeleteAllFiles() override;

    // --- controller settings
    bool WriteMachineSettings(const MachineSettingValues& changes) override;
    bool GetMachineLimits(MachineLimits& limits) override;
    void GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings) override;
    // One packet of writes, only while the controller is idle.
    bool WriteSettingWords(const SettingWordList& items);

    float workWidth = 0.0f; // mm
    float workHeight = 0.0f;

    // --- jobs
    QString GetMachineFileType() override;
    QStringList GetMachineFileExtensions() override;
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;
    // Stream mode runs the job under a fixed name; store mode (`store`)
    // asks for the name and keeps the file.
    qint32 SendJobData(QByteArray bytes, bool scrambled, bool store = false);

    // --- packets
    bool SendRaw(QByteArray frame);
    bool SendWord(quint16 code);
    // The run state: the 0x0651 value, or bit 0 of 0x0400 when that reads
    // all ones. 0 is idle.
    bool ReadStatus(qint32& state);
    bool QueryNewFirmware();

    bool laser2Enabled = false;
    bool newFirmware = false;

    // Encoder state of one GenerateCuts call.
    struct JobState : DspJob::XorJobState
    {
        qint64 cutCount = 0;
    };
    JobState job;

    // Red 5, green 6 and blue 5 bits of a colour.
    static void AppendColour565(QRgb rgb, QByteArray& out);
    // The colour picture of the job for the controller's screen.
    static void WriteColourPreview(const QList<QRgb>& table, int colours, const QImage& large,
                                   const QImage& small, QByteArray& out);

private:
    DspJob::XorJobState& ResetJob() override;
    void WriteJob(CutBuilder& plan, const JobOptions& options, QByteArray& out, qsizetype begin) override;
    SettingsLayout Layout() const override;
    QList<quint16> ReadAddresses() const override;
    void WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteLayerTable(CutBuilder& plan, QByteArray& out);
    void WriteSectionPowers(const CutSubLayer& sub, QByteArray& out);
    void WriteAbsolutePower(float fraction, QByteArray& out);
    // Kind 0 a move, 1 a cut; `point` in micrometres, not yet rounded.
    void WriteSegment(int kind, const Point2& point, QByteArray& out);
    void WritePreview(CutBuilder& plan, QByteArray& out);
};
