/*
 * Holds the base behaviour shared by the device drivers: the current-protocol pointer, cylinder
 * correction settings, and convenience calls built on the position and jog methods. The correction
 * calls need a device record and return false without one.
 */
#include "CoreGui/laser/Protocol.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

namespace
{
constexpr auto kCcAxis = QLatin1StringView("ccAxis");
constexpr auto kCcDiameter = QLatin1StringView("ccDiameter");
constexpr auto kCcFocus = QLatin1StringView("ccFocus");
constexpr auto kCcConvex = QLatin1StringView("ccConvex");

Protocol* g_currentProtocol = nullptr;
} // namespace

Protocol* GetCurrentProtocol()
{
    return g_currentProtocol;
}

void SetCurrentProtocol(Protocol* protocol)
{
    // Only the pointer changes; the previous protocol is not deleted.
    g_currentProtocol = protocol;
}

Protocol::Protocol() : QObject(nullptr) {}

Protocol::~Protocol()
{
    // Clears the pointer only if it refers to this object, so destroying an old protocol after a
    // switch leaves the new one current.
    if (g_currentProtocol == this)
        g_currentProtocol = nullptr;
}

bool Protocol::IsDevicePresent() const
{
    return connection && connection->IsDevicePresent();
}

bool Protocol::LoadCylinderCorrection(bool& on, qint32& axis, float& diameter, float& focus, bool& convex)
{
    if (!device)
        return false;
    // The on state comes from this object, while the other four values are read from the device
    // record.
    on = cylinderCorrectionOn;
    axis = 0;
    diameter = 50.0f;
    focus = 100.0f;
    convex = true;
    device->GetSettingInt(kCcAxis, axis);
    device->GetSettingFloat(kCcDiameter, diameter);
    device->GetSettingFloat(kCcFocus, focus);
    device->GetSettingBool(kCcConvex, convex);
    return true;
}

bool Protocol::SaveCylinderCorrection(bool on, qint32 axis, float diameter, float focus, bool convex)
{
    if (!device)
        return false;
    // Kept in this object only; unlike the values below, it is not written to the device record
    // here.
    cylinderCorrectionOn = on;
    device->SetSettingInt(kCcAxis, axis);
    device->SetSettingFloat(kCcDiameter, diameter);
    device->SetSettingFloat(kCcFocus, focus);
    device->SetSettingBool(kCcConvex, convex);
    return true;
}

bool Protocol::GetCylinderCorrectionOn(bool& on)
{
    if (!device)
        return false;
    on = cylinderCorrectionOn;
    return true;
}

bool Protocol::SetCylinderCorrectionOn(bool on)
{
    if (!device)
        return false;
    cylinderCorrectionOn = on;
    return true;
}

bool Protocol::GetPositionXY(float& x, float& y)
{
    std::optional<float> z;
    std::optional<float> a;
    return GetPosition(x, y, z, a);
}

bool Protocol::GetPositionRecord(AxisPosition& record)
{
    float x = 0.0f;
    float y = 0.0f;
    std::optional<float> z;
    std::optional<float> a;
    if (!GetPosition(x, y, z, a))
        return false;
    record.X() = {x, true};
    record.Y() = {y, true};
    // An axis the driver does not report is stored as 0 but marked invalid, which tells it apart
    // from a real position of 0. The fourth axis goes into U.
    record.Z() = {z.value_or(0.0f), z.has_value()};
    record.U() = {a.value_or(0.0f), a.has_value()};
    return true;
}

bool Protocol::JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power, qint32 originType)
{
    // Z moves first, and a refused Z move cancels the XY move. If XY then fails, the Z move has
    // already been sent.
    if (!JogZ(z, zSpeed, power, originType))
        return false;
    return JogXY(x, y, xySpeed, power, originType);
}

void Protocol::ReportMessage(const QString& text, qint32 code) const
{
    if (messageCallback)
        messageCallback->message(text, code);
}

bool IsNetworkLink(const Connection* link)
{
    if (!link)
        return false;
    switch (link->GetType())
    {
    case ConnectionType_UDP:
    case ConnectionType_TCP:
    case ConnectionType_TCP_Relay:
    case ConnectionType_HTTP:
        return true;
    // Types not listed above count as not networked, so a new network type must be added there.
    default:
        return false;
    }
}
