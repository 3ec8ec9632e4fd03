/*
 * Turns doubles into G-code number text digit by digit in integer arithmetic and reports the value
 * that text stands for. Split does the rounding and clamping once and returns a Digits; Write,
 * Append and PrintedValue only read that struct, so the text and the reported value come from the
 * same digits. Nothing is kept between calls.
 */
#include "CoreGui/laser/gcode/GCodeNumber.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int MaxDecimals = 9;
// Beyond this the integer part no longer fits the digit routine; no
// machine coordinate, feed or power comes near it.
constexpr double MaxMagnitude = 1e15;

struct Digits
{
    bool negative = false;
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0; // in units of 10^-decimals
    int decimals = 0;
    std::uint64_t scale = 1;
};

Digits Split(double value, int decimals)
{
    Digits d;
    d.decimals = decimals < 0 ? -decimals : decimals;
    if (d.decimals > MaxDecimals)
        d.decimals = MaxDecimals;
    for (int i = 0; i < d.decimals; ++i)
        d.scale *= 10;
    // NaN and infinities leave here with zero digits and no sign; casting them to an integer below
    // would be undefined.
    if (!std::isfinite(value))
        return d;
    if (value > MaxMagnitude)
        value = MaxMagnitude;
    else if (value < -MaxMagnitude)
        value = -MaxMagnitude;

    d.negative = value < 0.0;
    const double magnitude = std::fabs(value);
    const double whole = std::trunc(magnitude);
    d.whole = std::uint64_t(whole);
    // std::round rounds halves away from zero.
    d.fraction = std::uint64_t(std::round((magnitude - whole) * double(d.scale)));
    // Rounding can fill the whole fraction: 2.9998 at 3 decimals gives 1000 of 1000, which has to
    // carry to 3. Without the carry Write would compute a "digit" of 10.
    if (d.fraction >= d.scale)
    {
        d.fraction = 0;
        ++d.whole;
    }
    return d;
}

// The longest result is 27 characters: a sign, 16 whole digits at the clamp limit, the point and 9
// decimals.
int Write(const Digits& d, char* buffer)
{
    int n = 0;
    if (d.negative)
        buffer[n++] = '-';
    char reversed[24];
    int count = 0;
    std::uint64_t w = d.whole;
    do
    {
        reversed[count++] = char('0' + w % 10);
        w /= 10;
    } while (w != 0);
    while (count > 0)
        buffer[n++] = reversed[--count];

    if (d.decimals > 0 && d.fraction > 0)
    {
        buffer[n++] = '.';
        // Digits come out from the highest place down, so inner zeros stay and trailing ones drop:
        // 50 of 1000 gives '0', then '5', and the loop ends.
        std::uint64_t rest = d.fraction;
        std::uint64_t unit = d.scale / 10;
        while (rest != 0 && unit != 0)
        {
            buffer[n++] = char('0' + rest / unit);
            rest %= unit;
            unit /= 10;
        }
    }
    return n;
}

double PrintedValue(const Digits& d)
{
    const double magnitude = double(d.whole) + double(d.fraction) / double(d.scale);
    return d.negative ? -magnitude : magnitude;
}

void Append(const Digits& d, QByteArray& out, bool omitLeadingZero)
{
    char buffer[32];
    const int n = Write(d, buffer);
    const char* text = buffer;
    int length = n;
    if (omitLeadingZero)
    {
        // The sign is written over the zero and the start moves up by one. A bare "0" has no point
        // and passes unchanged.
        if (length >= 4 && buffer[0] == '-' && buffer[1] == '0' && buffer[2] == '.')
        {
            buffer[1] = '-';
            ++text;
            --length;
        }
        else if (length >= 3 && buffer[0] == '0' && buffer[1] == '.')
        {
            ++text;
            --length;
        }
    }
    out.append(text, length);
}
} // namespace

int FormatGCodeNumber(char* buffer, double value, int decimals)
{
    return Write(Split(value, decimals), buffer);
}

float GCodeNumberFormat(double value, int decimals, QByteArray& out, bool omitLeadingZero)
{
    const Digits d = Split(value, decimals);
    Append(d, out, omitLeadingZero);
    return float(PrintedValue(d));
}

double GCodeNumberFormatCustom(double value, int decimals, QByteArray& out, bool omitLeadingZero)
{
    const Digits d = Split(value, decimals);
    Append(d, out, omitLeadingZero);
    return PrintedValue(d);
}

double GCodeRoundedValue(double value, int decimals)
{
    return PrintedValue(Split(value, decimals));
}
