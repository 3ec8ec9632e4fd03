#pragma once

// Where a laser burns when it runs a G-code text, for the tests: written
// from the rules of three kinds of firmware, not from the program's writers.
//   Laser mode (GRBL and its kin, Smoothieware, RepRapFirmware, UCCNC,
//   Masso): M3 or M4 arm the laser and M5 disarms it; a feed move (G1)
//   burns at its S value, a rapid (G0) never burns.
//   Fan output (Marlin's M106): "M106 S<v>" sets the output at once ("M106"
//   alone is full power, M107 is off); every move burns while it is on.
//   Analog output (LinuxCNC's "M67 E0 Q<v>" and "M68 E0 Q<v>"): the same
//   with the Q value.
// The power of a burn is its value over the firmware's full-power value.

#include "support/GCodeReader.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <optional>

struct GCodeBurn
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    double power = 0.0; // 0 to 1
    int line = 0;       // 1-based
};

class GCodeLaserReplay
{
public:
    enum Firmware
    {
        LaserMode,
        FanOutput,
        AnalogOutput,
    };

    GCodeLaserReplay(Firmware firmware, double fullPower) : m_firmware(firmware), m_full(fullPower) {}

    double x = 0.0, y = 0.0, a = 0.0;
    bool relative = false;
    bool inches = false;
    QList<GCodeBurn> burns;
    int lines = 0;

    void Read(const QByteArray& text)
    {
        for (const QByteArray& raw : text.split('\n'))
        {
            ++lines;
            ReadLine(raw);
        }
    }

private:
    void ReadLine(const QByteArray& raw)
    {
        const QList<GCodeWord> words = GCodeReader::Words(raw);
        std::optional<double> nx, ny, na;
        bool dataLine = false;
        std::optional<int> mCode;
        std::optional<double> sWord, qWord;
        for (const GCodeWord& w : words)
        {
            if (!w.value)
                continue;
            const double v = *w.value;
            switch (w.letter)
            {
            case 'G':
                if (v == 0.0 || v == 1.0)
                    m_motion = int(v);
                else if (v == 90.0)
                    relative = false;
                else if (v == 91.0)
                    relative = true;
                else if (v == 20.0)
                    inches = true;
                else if (v == 21.0)
                    inches = false;
                else if (v == 4.0 || v == 10.0 || v == 92.0 || std::floor(v) == 28.0 || v == 30.0)
                    dataLine = true;
                break;
            case 'M':
                mCode = int(v);
                break;
            case 'S':
                sWord = v;
                break;
            case 'Q':
                qWord = v;
                break;
            case 'X':
                nx = v;
                break;
            case 'Y':
                ny = v;
                break;
            case 'A':
                na = v;
                break;
            default:
                break;
            }
        }
        Switch(mCode, sWord, qWord);
        if (dataLine || (!nx && !ny && !na))
            return;
        const double unit = inches ? 25.4 : 1.0;
        const double fromX = x;
        const double fromY = y;
        if (nx)
            x = relative ? x + *nx * unit : *nx * unit;
        if (ny)
            y = relative ? y + *ny * unit : *ny * unit;
        if (na)
            a = relative ? a + *na : *na;
        const double level = Level();
        if (level > 0.0 && (fromX != x || fromY != y))
            burns.append({fromX, fromY, x, y, level / m_full, lines});
    }

    void Switch(const std::optional<int>& m, const std::optional<double>& s, const std::optional<double>& q)
    {
        switch (m_firmware)
        {
        case LaserMode:
            if (m && (*m == 3 || *m == 4))
                m_armed = true;
            else if (m && *m == 5)
                m_armed = false;
            if (s)
                m_output = *s;
            break;
        case FanOutput:
            if (m && *m == 106)
                m_output = s ? *s : m_full;
            else if (m && *m == 107)
                m_output = 0.0;
            break;
        case AnalogOutput:
            if (m && (*m == 67 || *m == 68) && q)
                m_output = *q;
            break;
        }
    }

    // The power of a move made now.
    double Level() const
    {
        if (m_firmware == LaserMode)
            return m_armed && m_motion == 1 ? m_output : 0.0;
        return m_output;
    }

    Firmware m_firmware;
    double m_full;
    int m_motion = -1;
    bool m_armed = false;
    double m_output = 0.0;
};
