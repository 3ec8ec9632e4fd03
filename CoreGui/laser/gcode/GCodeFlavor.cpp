/*
 * Translates between flavour ids and their keys and display names through one constant table.
 */
#include "CoreGui/laser/gcode/GCodeFlavor.h"

namespace
{
// A row's position is its id, so rows must keep the order of the enum.
struct FlavorRow
{
    const char* key;
    const char* name;
};

// Indexed by id.
constexpr FlavorRow kFlavors[GCodeFlavor_Count] = {
    {"base", "ERROR"},          {"grbl", "GRBL"},         {"grbl_m3", "GRBL M3"}, {"grblhal", "grblHAL"},
    {"gerbil_stm", "GRBL-STM"}, {"smoothie", "Smoothie"}, {"marlin", "Marlin"},   {"linuxcnc", "LinuxCNC"},
    {"uccnc", "UCCNC"},         {"rrf", "Duet / RRF"},    {"masso", "Masso"},
};
} // namespace

QString GCodeFlavorKey(qint32 id)
{
    if (id < 0 || id >= GCodeFlavor_Count)
        return QString();
    return QString::fromLatin1(kFlavors[id].key);
}

QString GCodeFlavorName(qint32 id)
{
    if (id < 0 || id >= GCodeFlavor_Count)
        return QString();
    return QString::fromLatin1(kFlavors[id].name);
}

qint32 GCodeFlavorFromKey(const QString& key)
{
    // The search includes id 0, so "base" and an unknown key give the same answer and callers
    // cannot tell them apart.
    for (qint32 id = 0; id < GCodeFlavor_Count; ++id)
        if (key == QLatin1StringView(kFlavors[id].key))
            return id;
    return GCodeFlavor_Base;
}
