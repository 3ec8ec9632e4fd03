#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode.h"

// CanCam: the laser is switched with M03 / M05 around every move; words are
// written without spaces and without S values.
class Protocol_CanCam : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_CanCam();
    ~Protocol_CanCam() override { StopThread(); }

    QString GetName() override { return QStringLiteral("CanCam"); }
    bool SupportsSScale() override { return true; }

    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray PositionQuery() override { return QByteArrayLiteral("?\n"); }
    Protocol_GCode_Thread* CreateThread() override;
    void ReadConnectionSettings() override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;

    void EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool withZ, float z,
                 bool force) override;
    void EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff) override;

private:
    // Axis words of the standard writer; the A value keeps the length
    // factor here. Returns the printed value in mm.
    double WriteAxis(bool isX, double value, QByteArray& out);
};
