#include "CoreGui/laser/Protocol_GCode_Thread.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"

#include <QMutexLocker>

Protocol_GCode_Thread::Protocol_GCode_Thread(Protocol_GCode_Base* owner) : driver(owner)
{
    if (owner)
        bufferSize = owner->bufferSize;
}

Protocol_GCode_Thread::~Protocol_GCode_Thread() = default;

void Protocol_GCode_Thread::QueueRealtime(const QByteArray& bytes)
{
    QMutexLocker lock(&m_realtimeLock);
    m_realtime.append(bytes);
}

QByteArray Protocol_GCode_Thread::TakeRealtime()
{
    QMutexLocker lock(&m_realtimeLock);
    QByteArray bytes;
    bytes.swap(m_realtime);
    return bytes;
}

QByteArray Protocol_GCode_Thread::PeekRealtime() const
{
    QMutexLocker lock(&m_realtimeLock);
    return m_realtime;
}

QMap<qint32, float> Protocol_GCode_Thread::FirmwareSettings() const
{
    QMutexLocker lock(&m_settingsLock);
    return m_firmwareSettings;
}

void Protocol_GCode_Thread::SetFirmwareSetting(qint32 number, float value)
{
    QMutexLocker lock(&m_settingsLock);
    m_firmwareSettings.insert(number, value);
}

void Protocol_GCode_Thread::ClearFirmwareSettings()
{
    QMutexLocker lock(&m_settingsLock);
    m_firmwareSettings.clear();
}

bool Protocol_GCode_Thread::UsesGrblReplies() const
{
    return driver && driver->IsCustomGCode() && driver->IsGrblFlavor();
}

bool Protocol_GCode_Thread::UsesSmoothieReplies() const
{
    return driver && driver->IsCustomGCode() && driver->CustomFlavor() == GCodeFlavor_Smoothie;
}

bool Protocol_GCode_Thread::IsProbeReply(const QByteArray& /*line*/) const
{
    return false;
}

bool Protocol_GCode_Thread::IsToolOffsetReply(const QByteArray& /*line*/) const
{
    return false;
}

void Protocol_GCode_Thread::run()
{
    while (!stopRequest)
        msleep(20);
}

Protocol_GCode_Thread_Grbl::Protocol_GCode_Thread_Grbl(Protocol_GCode_Base* owner)
    : Protocol_GCode_Thread(owner)
{
    stateNames = {{"Idle", 1}, {"Run", 2},   {"Hold", 3},  {"Jog", 4},
                  {"Home", 5}, {"Alarm", 6}, {"Check", 7}, {"Sleep", 8}};
}

bool Protocol_GCode_Thread_Grbl::IsProbeReply(const QByteArray& line) const
{
    return line.startsWith("[PRB:");
}

bool Protocol_GCode_Thread_Grbl::IsToolOffsetReply(const QByteArray& line) const
{
    return line.startsWith("[TLO:");
}
