/*
 * Drives a GRBL laser that answers two query bytes, one for identity and camera values, one for
 * temperature readings. Replies are parsed into member fields that other methods use later: the
 * hardware version picks the Z probe sequence, and camera values are copied into the device
 * settings. An empty reply leaves the last known names and temperatures in place. Camera
 * calibration also travels the other way, from the settings to the machine as one text line.
 */
#include "laser/makers/Protocol_GRBL_iLaser.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>

namespace
{
constexpr auto kZFocusOffset = QLatin1StringView("ZFocusOffset");
constexpr auto kCameraMatrix = QLatin1StringView("cameraMatrix");
constexpr auto kDistortionMatrix = QLatin1StringView("distortionMatrix");
constexpr auto kInversePerspective = QLatin1StringView("inversePerspective");
constexpr auto kMapScale = QLatin1StringView("mapScale");
constexpr auto kCameraIsFisheye = QLatin1StringView("cameraIsFisheye");
constexpr qsizetype kCameraValueCount = 17;
// Ohms per degree of a PT100 platinum sensor.
constexpr double kPt100Slope = 0.3908019959926605;
} // namespace

Protocol_GRBL_iLaser::Protocol_GRBL_iLaser()
{
    sScale = 1000.0f;
    bufferSize = 250;
}

void Protocol_GRBL_iLaser::RefreshZFocusOffset()
{
    if (!SupportsZFocusOffset() || !zFocusOffsetToLoad)
        return;
    if (device)
        device->GetSettingFloat(kZFocusOffset, zFocusOffset);
    // Cleared even without a device, so the current offset then stays until ResetZFocusOffset sets
    // the flag again.
    zFocusOffsetToLoad = false;
}

void Protocol_GRBL_iLaser::ResetZFocusOffset()
{
    zFocusOffset = DefaultZFocusOffset;
    zFocusOffsetToLoad = true;
}

QByteArray Protocol_GRBL_iLaser::ProbeZCommand()
{
    if (!hardwareVersion.isEmpty() && hardwareVersion != "1.0")
    {
        // A fast search, 1 back up, then a slow second touch for accuracy. G92 gives the touch
        // height the negative offset, so G0Z0 lifts by that offset: 6 writes G92Z-6.00 and the
        // head rises 6. The end undoes the X shift and restores G90.
        QByteArray text("G21G91G0X40.5\nG38.2Z-85F300\nG0Z1\nG38.2Z-2F20\nG90G92Z");
        text.append(QByteArray::number(-double(zFocusOffset), 'f', 2));
        text.append("\nG0Z0\nG91G0X-40.5\nG90\n");
        return text;
    }
    // Version 1.0, or one not known yet, gets a wider X shift and a fixed offset of 10;
    // zFocusOffset has no effect here.
    return QByteArrayLiteral(
        "G21G91G0X48\nG38.2Z-85F300\nG0Z1\nG38.2Z-2F20\nG90G92Z-10.0\nG0Z0\nG91G0X-48\nG90\n");
}

void Protocol_GRBL_iLaser::PrepareAutoFocus()
{
    // After an empty reply the version is still empty, so the next auto-focus asks again.
    if (hardwareVersion.isEmpty())
        QueryDeviceInfo();
}

bool Protocol_GRBL_iLaser::QueryDeviceInfo()
{
    QByteArray reply;
    CaptureReply(QByteArray("\xB2\n", 2), reply);
    adcValues.clear();
    cameraValues.clear();
    if (reply.isEmpty())
        return false;
    reply = reply.trimmed();
    // A reply without this prefix changes no field but still counts as an answer.
    if (reply.size() > 1 && reply.startsWith("INFO:"))
    {
        for (const QByteArray& field : reply.mid(5).split(','))
        {
            if (field.startsWith("NM:"))
                machineName = field.mid(3);
            else if (field.startsWith("HV:"))
                hardwareVersion = field.mid(3);
            else if (field.startsWith("SV:"))
                softwareVersion = field.mid(3);
            else if (field.startsWith("CM:"))
                for (const QByteArray& piece : field.mid(3).split(','))
                    cameraValues.append(piece.toFloat());
        }
    }
    return true;
}

qint32 Protocol_GRBL_iLaser::AdcMillivolts(qint32 value)
{
    // Scales a 12-bit reading to 3300 mV: 2048 gives 1650. The 64-bit product keeps a large value
    // from overflowing before the division.
    return qint32(qint64(value) * 3300 / 4096);
}

double Protocol_GRBL_iLaser::AdcTemperature(qint32 value)
{
    const double volts = AdcMillivolts(value) / 1000.0;
    // Volts become sensor ohms, less the 100 ohms a PT100 has at 0 degrees. A reading of 2048 is
    // 1.65 V, about 124.05 ohms, and 24.05 / 0.3908 is about 61.5 degrees.
    const double ohms = (volts * 42.0 + 306.0) / (3060.0 - volts * 21.0) * 1000.0 - 100.0;
    return ohms / kPt100Slope;
}

bool Protocol_GRBL_iLaser::QueryTemperatures()
{
    QByteArray reply;
    CaptureReply(QByteArray("\xB1\n", 2), reply);
    adcValues.clear();
    if (reply.isEmpty())
        return true;
    const QList<QByteArray> parts = reply.trimmed().split(';');
    if (parts.size() >= 2 && parts.at(1).startsWith("ADC:"))
        for (const QByteArray& piece : parts.at(1).mid(4).split(','))
            adcValues.append(piece.toInt());
    // With fewer than four values the earlier temperatures stay. The value at index 1 is not used.
    if (adcValues.size() >= 4)
    {
        temperatures[0] = float(AdcTemperature(adcValues.at(0)));
        temperatures[1] = float(AdcTemperature(adcValues.at(3)));
        temperatures[2] = float(AdcTemperature(adcValues.at(2)));
    }
    return true;
}

bool Protocol_GRBL_iLaser::RestoreCameraData()
{
    if (DebugLogEnabled)
        qDebug() << "attempting restore from device";
    if (!IsConnected() || IsBusy())
    {
        if (DebugLogEnabled)
            qDebug() << "laser is busy";
        return false;
    }
    QueryDeviceInfo();
    // Nothing restored is a failure, not a success.
    if (cameraValues.size() < kCameraValueCount || !device)
    {
        if (DebugLogEnabled)
            qDebug() << "-- no camera data read";
        return false;
    }
    const QList<float>& c = cameraValues;
    // Places 0, 4, 6 and 7 of the nine hold the camera's own numbers. WriteCameraData picks the
    // same places, so the two must change together.
    device->SetSettingFloatList(kCameraMatrix, {c[0], 0, 0, 0, c[1], 0, c[2], c[3], 1});
    device->SetSettingFloatList(kDistortionMatrix, {c[4], c[5], c[6], c[7]});
    QList<double> inverse;
    for (qsizetype i = 8; i < 16; ++i)
        inverse.append(c[i]);
    device->SetSettingFloatList(kInversePerspective, inverse);
    device->SetSettingFloat(kMapScale, c[16]);
    device->SetSettingBool(kCameraIsFisheye, true);
    if (DebugLogEnabled)
        qDebug() << "-- Success!";
    return true;
}

bool Protocol_GRBL_iLaser::WriteCameraData()
{
    if (DebugLogEnabled)
        qDebug() << "attempting write to device";
    if (!IsConnected() || IsBusy())
    {
        if (DebugLogEnabled)
            qDebug() << "laser is busy";
        return false;
    }
    QList<double> values(kCameraValueCount, 0.0);
    // A list that is absent or of the wrong length is sent as zeros; the scale starts from 1
    // instead.
    values[16] = 1.0;
    if (device)
    {
        QList<double> list;
        if (device->GetSettingFloatList(kCameraMatrix, list) && list.size() == 9)
        {
            values[0] = list[0];
            values[1] = list[4];
            values[2] = list[6];
            values[3] = list[7];
        }
        list.clear();
        if (device->GetSettingFloatList(kDistortionMatrix, list) && list.size() == 4)
            for (qsizetype i = 0; i < 4; ++i)
                values[4 + i] = list[i];
        list.clear();
        if (device->GetSettingFloatList(kInversePerspective, list) && list.size() == 8)
            for (qsizetype i = 0; i < 8; ++i)
                values[8 + i] = list[i];
        float scale = 1.0f;
        device->GetSettingFloat(kMapScale, scale);
        values[16] = scale;
    }
    QByteArray text("SetCameraValue:");
    for (qsizetype i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text.append(',');
        // Fixed notation keeps exponents out of the line: 0.00001 goes out as 0.0000100000.
        text.append(QByteArray::number(values[i], 'f', 10));
    }
    text.append('\n');
    SendGCode(text, false);
    if (DebugLogEnabled)
        qDebug() << "-- Success!";
    return true;
}

bool Protocol_GRBL_iLaser::ReadMachineInfo(MachineInfo& info)
{
    // Identity comes first because QueryDeviceInfo also empties adcValues and would drop fresh
    // readings. Neither result is checked, so a silent machine shows its last known values.
    QueryDeviceInfo();
    QueryTemperatures();
    info.name = QString::fromUtf8(machineName);
    info.softwareVersion = QString::fromUtf8(softwareVersion);
    info.hardwareVersion = QString::fromUtf8(hardwareVersion);
    for (int i = 0; i < 3; ++i)
        info.temperatures[i] = temperatures[i];
    return true;
}
