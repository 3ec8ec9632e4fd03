// View settings kept per device as well as in the preferences: switching
// devices brings back each device's grid, origin and units, while a device
// that never stored one uses the last value the preferences hold.

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSettingFields.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <cmath>

namespace
{
// Only the three specializations below have a body, so reading a field of another type through
// ReadBacked fails at build time instead of converting silently.
template <typename T> bool DeviceValue(const DeviceRecord& device, QLatin1StringView key, T& out);

template <> bool DeviceValue<qint32>(const DeviceRecord& device, QLatin1StringView key, qint32& out)
{
    return device.GetSettingInt(key, out);
}

template <> bool DeviceValue<float>(const DeviceRecord& device, QLatin1StringView key, float& out)
{
    return device.GetSettingFloat(key, out);
}

template <> bool DeviceValue<bool>(const DeviceRecord& device, QLatin1StringView key, bool& out)
{
    return device.GetSettingBool(key, out);
}

// WriteBacked passes a value of exactly type T, so the overload chosen stores it under the same
// type that DeviceValue<T> later asks for.
void StoreOnDevice(DeviceRecord& device, QLatin1StringView key, qint32 value)
{
    device.SetSettingInt(key, value);
}

void StoreOnDevice(DeviceRecord& device, QLatin1StringView key, float value)
{
    device.SetSettingFloat(key, value);
}

void StoreOnDevice(DeviceRecord& device, QLatin1StringView key, bool value)
{
    device.SetSettingBool(key, value);
}

// The device's value, when it holds one of the field's type, becomes the
// preference, so a later run without that device still shows it.
template <typename T> T ReadBacked(T& field, const char* key)
{
    if (const DeviceRecord* device = GetCurrentDevice())
    {
        // The lookup works on a copy, so the field changes only when the device reports a value,
        // whatever the lookup does to its output otherwise.
        T value = field;
        if (DeviceValue<T>(*device, QLatin1StringView(key), value))
            field = value;
    }
    return field;
}

// Both places are written together. If the device kept its old value, the next ReadBacked would
// copy that over the new preference. With no current device only the preference changes.
template <typename T> void WriteBacked(T& field, const char* key, T value)
{
    field = value;
    if (DeviceRecord* device = GetCurrentDevice())
        StoreOnDevice(*device, QLatin1StringView(key), value);
}
} // namespace

// The name serves as member, as accessor suffix and, through #name, as the device key. Renaming a
// member therefore also changes the key, and values that devices stored under the old one are no
// longer found. The getter may assign the member, so it can't be const.
#define KW_DEVICE_BACKED(type, name)                                                                         \
    type AppPrefs::Get##name()                                                                               \
    {                                                                                                        \
        return ReadBacked<type>(name, #name);                                                                \
    }                                                                                                        \
    void AppPrefs::Set##name(type value)                                                                     \
    {                                                                                                        \
        WriteBacked<type>(name, #name, value);                                                               \
    }

KW_DEVICE_BACKED(qint32, AlignH)
KW_DEVICE_BACKED(qint32, AlignV)
KW_DEVICE_BACKED(qint32, CutOrigin)
KW_DEVICE_BACKED(float, SupportHeight)
KW_DEVICE_BACKED(qint32, GridShade)
KW_DEVICE_BACKED(float, GridSpacing)
KW_DEVICE_BACKED(float, GridSnap)
KW_DEVICE_BACKED(bool, GridSnapEnabled)
KW_DEVICE_BACKED(float, ObjSnap)
KW_DEVICE_BACKED(bool, ObjSnapEnabled)
KW_DEVICE_BACKED(float, ClickSelTolerance)

#undef KW_DEVICE_BACKED

qint32 AppPrefs::GetUnits()
{
    // Unlike ReadBacked, this lets the device write straight into CurrentUnits and never touches
    // units, which stays the default for devices that hold no value yet.
    static constexpr auto kUnits = QLatin1StringView("Units");
    DeviceRecord* device = GetCurrentDevice();
    if (device && device->GetSettingInt(kUnits, CurrentUnits))
        return CurrentUnits;
    // A device asked for the first time adopts the default units.
    CurrentUnits = units;
    if (device)
        device->SetSettingInt(kUnits, CurrentUnits);
    return CurrentUnits;
}

void AppPrefs::SetUnits(qint32 value)
{
    CurrentUnits = value;
    if (DeviceRecord* device = GetCurrentDevice())
        device->SetSettingInt(QLatin1StringView("Units"), value);
}

// Starts at the centre and moves half a size towards the chosen edge. For x 10, y 20, width 100,
// height 40 and both alignments 0, the centre is (60, 40) and the offsets are -50 and +20, giving
// (10, 60). With DeviceMirrorX the offset becomes +50 and the point (110, 60). An alignment other
// than 0 or 2 stays on the centre line.
Point2 AppPrefs::GetJobOriginPoint(const Rect2& rect)
{
    const float hw = rect.width * 0.5f;
    const float hh = rect.height * 0.5f;
    const float cx = rect.x + hw;
    const float cy = rect.y + hh;
    const qint32 alignH = GetAlignH();
    const qint32 alignV = GetAlignV();
    float dx = alignH == 2 ? hw : alignH == 0 ? -hw : 0.0f;
    // y points up: the top edge (0) is the larger y.
    float dy = alignV == 0 ? hh : alignV == 2 ? -hh : 0.0f;
    if (DeviceMirrorX)
        dx = -dx;
    if (DeviceMirrorY)
        dy = -dy;
    return Point2(cx + dx, cy + dy);
}

// Applies the mirroring of GetJobOriginPoint to the alignment numbers instead of the offsets: 0
// and 2 change places, and any other value stays.
void AppPrefs::MirrorAlignment(qint32& alignH, qint32& alignV) const
{
    const auto swapOuter = [](qint32& a)
    {
        if (a == 0)
            a = 2;
        else if (a == 2)
            a = 0;
    };
    if (DeviceMirrorX)
        swapOuter(alignH);
    if (DeviceMirrorY)
        swapOuter(alignV);
}

void AppPrefs::SnapToGrid(Point2& p)
{
    // Zero has to leave before the divisions below. The quotient is taken in double and narrowed
    // only at the end: with a distance of 0.5, 1.3 gives 2.6, rounds to 3 and becomes 1.5, while
    // -1.25 gives -2.5, rounds to -3 and becomes -1.5.
    const float distance = GetGridSnap();
    if (distance == 0.0f)
        return;
    if (!GetGridSnapEnabled())
        return;
    // std::round takes halves away from zero.
    p.x = CutSettingFields::NarrowToFloat(std::round(double(p.x) / distance) * distance);
    p.y = CutSettingFields::NarrowToFloat(std::round(double(p.y) / distance) * distance);
}
