#pragma once

#include <QFile>
#include <QString>

// A 64 x 64 icon: the left half black (reference colour 1), the right half
// #170000 (reference colour 4).
inline bool WriteSvgGlyph(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
               "<rect x=\"0\" y=\"0\" width=\"32\" height=\"64\" fill=\"#000000\"/>"
               "<rect x=\"32\" y=\"0\" width=\"32\" height=\"64\" fill=\"#170000\"/></svg>\n");
    return file.flush();
}

// Left and right colours per mode (Normal, Disabled, Active, Selected) under
// the probe's theme, Normal black as #123456, the rest the defaults.
struct ModeColours
{
    int mode;
    unsigned left;
    unsigned right;
};
inline constexpr ModeColours kProbeColours[] = {
    {0, 0xFF123456u, 0xFF170000u},
    {1, 0xFF666666u, 0xFF333388u},
    {2, 0xFF000000u, 0xFF333388u},
    {3, 0xFF123456u, 0xFF170000u},
};
