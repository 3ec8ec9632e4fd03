#pragma once

#include <QByteArray>

// Number text of every G-code word: at most |decimals| decimals (up to 9),
// rounded half away from zero, no trailing zeros, no point for a whole
// number ("2", "1.5", 0.9996 at 3 decimals gives "1"), a "-" for any
// negative value. Non-finite values are written as "0".

// The digits alone, into `buffer` (at least 32 bytes, not terminated);
// returns the length written. No leading-zero option.
int FormatGCodeNumber(char* buffer, double value, int decimals);

// Appends the text to `out` and returns the value as written, so that a
// caller tracking positions tracks what the machine was told. With
// `omitLeadingZero`, "0.25" becomes ".25" and "-0.5" becomes "-.5".
float GCodeNumberFormat(double value, int decimals, QByteArray& out, bool omitLeadingZero = false);
// The same text; the value as written in double precision.
double GCodeNumberFormatCustom(double value, int decimals, QByteArray& out, bool omitLeadingZero = false);
// The value the text would show, without writing it: rounded half away
// from zero to |decimals| decimals.
double GCodeRoundedValue(double value, int decimals);

// Values closer than this count as unchanged in G-code output.
constexpr double GCodeTolerance = 0.0025;
inline bool GCodeNearlyEqual(double a, double b)
{
    return (a > b ? a - b : b - a) < GCodeTolerance;
}
