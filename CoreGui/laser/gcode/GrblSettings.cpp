#include "CoreGui/laser/gcode/GrblSettings.h"

#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QThread>

#include <cmath>

namespace
{
bool In(qint32 n, qint32 first, qint32 last)
{
    return n >= first && n <= last;
}
} // namespace

bool ReadGrblSettings(MachineSettingValues& values, Protocol_GCode_Base& driver)
{
    // A busy driver only delays the query; it is sent regardless.
    for (int i = 0; i < 10 && driver.IsBusy(); ++i)
        QThread::msleep(50);
    if (!driver.Thread() || !driver.SendCommand(QByteArrayLiteral("$$\n"), true))
        return false;
    values.clear();
    ConvertGrblSettings(values, driver.Thread()->FirmwareSettings());
    return true;
}

void ConvertGrblSettings(MachineSettingValues& values, const QMap<qint32, float>& reported)
{
    for (auto it = reported.constBegin(); it != reported.constEnd(); ++it)
    {
        const qint32 n = it.key();
        const float v = it.value();
        // A value outside 32 bits is no setting the editor knows.
        const qint32 whole = std::isfinite(v) && std::fabs(v) < 2.0e9f ? qint32(v) : 0;
        if (n == 0 || n == 1 || n == 26)
            values.insert(n, whole);
        else if (n == 2 || n == 3 || n == 23 || n == 10)
        {
            values.insert(n, whole);
            const qint32 bits = n == 10 ? 2 : 4;
            for (qint32 b = 0; b < bits; ++b)
                values.insert((n << 16) + b, ((whole >> b) & 1) != 0);
        }
        else if (n == 4 || n == 5 || n == 6 || n == 13 || n == 20 || n == 21 || n == 22 || n == 32)
            values.insert(n, whole != 0);
        else if (n == 11 || n == 12 || n == 24 || n == 25 || n == 27 || In(n, 30, 31) || In(n, 33, 36) ||
                 In(n, 100, 103) || In(n, 110, 113) || In(n, 120, 123) || In(n, 130, 133) || In(n, 140, 143))
            values.insert(n, double(v));
    }
}

void ApplyGrblSettings(Protocol_GCode_Base* driver, Protocol_GCode_Thread* thread)
{
    if (!driver || !thread)
    {
        qDebug() << "Can't Parse Machine Configuration: No Protocol";
        return;
    }
    const QMap<qint32, float> reported = thread->FirmwareSettings();
    DeviceRecord* device = driver->device;
    if (reported.contains(130) && reported.contains(131) && reported.contains(132))
    {
        const float zTravel = reported.value(132);
        driver->CheckMachineSize(reported.value(130), device ? device->width : 0.0f, reported.value(131),
                                 device ? device->height : 0.0f, zTravel);
        if (device)
            device->firmwareZTravel = zTravel;
    }
    if (device && reported.contains(22))
        device->firmwareHomingEnabled = reported.value(22) > 0.0f;
}
