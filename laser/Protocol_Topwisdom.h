#pragma once

#include "laser/XorPacketProtocol.h"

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
    bool HasMachineSettings() override { return true; }
    bool SupportsUserOrigin() override { return true; }
    bool SupportsGoToOrigin() override { return true; }
    bool SupportsAutoAirAssist() override { return true; }
    bool SupportsRotarySetup() override { return false; }
    bool SupportsRotaryAxis(qint32 /*axis*/) override { return false; }
    qint32 GetRotaryAxisUnits(qint32 axis) override { return axis == 1 ? 2 : 0; }
    bool SupportsContinuousFrame() override { return true; }
    bool SupportsContinuousJogXY() override { return true; }
    bool SupportsContinuousJogZ() override { return true; }
    bool SupportsContinuousJogA() override { return true; }
    bool SupportsAxisCalibration() override { return true; }
    bool AxisScaleIsInverse() override { return true; }
    bool SupportsFileStorage() override { return true; }

    // --- position (reads)
    bool GetPositions(float& x, float& y, float& z, float& u) override;
    bool GetPositionXY(float& x, float& y) override;
    // The controller's X and Y travel.
    bool ReadWorkArea();

    // --- jobs
    QString GetMachineFileType() override;
    QStringList GetMachineFileExtensions() override;
    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;
    qint32 SendJobData(QByteArray bytes, bool scrambled);

    // --- packets
    bool SendByte(quint8 b);
    bool SendWord(quint16 code);

    bool enableZ = false;
    bool relativeZOnly = true;
    bool optimizeZ = false;
    quint16 machineSignature = 0;
    float workWidth = 0.0f; // mm
    float workHeight = 0.0f;

    struct JobState
    {
        qint32 originX = 0; // micrometres
        qint32 originY = 0;
        qint32 lastX = -100000;
        qint32 lastY = -100000;
        qint32 lastPower = -1;
    };
    JobState job;

private:
    void WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteSegment(int kind, const Point2& point, QByteArray& out);
};
