#pragma once

// Numbers to text and back for the file writers and readers: one place over
// std::to_chars and std::from_chars, which ignore the locale and are many
// times faster than QString's conversions. The dialect readers take exactly
// what the Qt or C library call they replace took, so old files read alike.

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

namespace NumberText
{
// Room for any text these writers make, with a closing NUL.
constexpr int Capacity = 32;

// The fewest significant digits, at most `maxDigits` (1 to 9), that read
// back as the same float (all `maxDigits` when none do), laid out as
// printf's %g lays numbers out: plain from 1e-4 up to 10^maxDigits, with an
// exponent otherwise (1e-05, 2.5e+08). Infinities and NaN as to_chars
// writes them ("inf", "-nan"). The length written; `out` is NUL-ended.
int WriteShortest(float value, int maxDigits, char* out);

// Rounded to `digits` significant digits (1 to 17) in %g layout, trailing
// zeros dropped: what QString::number(value, 'g', digits) gives.
int WriteRounded(double value, int digits, char* out);

// A decimal integer.
int WriteInt(qint64 value, char* out);

enum class ReadStatus
{
    Ok,
    NoNumber, // not of the form below; value 0
    Overflow, // beyond the double range; value the signed infinity
    Underflow // not 0 but below the smallest double; value the signed 0
};

// The text [begin, end) as a whole: an optional sign, digits with at most
// one point (at least one digit), an optional exponent of "e" or "E", an
// optional sign and at least one digit. Nothing else, no white space.
// `length`, when given, receives how many characters the number takes.
ReadStatus ReadDecimal(const char* begin, const char* end, double& value);

// The longest decimal of that form at the start of [begin, end); its length,
// 0 when none starts there. "1e" and "1e+" take 1: the exponent needs a
// digit.
qsizetype ScanDecimal(const char* begin, const char* end);

// ScanDecimal and ReadDecimal of that prefix in one pass: its length, 0 when
// none starts there (value 0), and its reading.
qsizetype ReadDecimalPrefix(const char* begin, const char* end, double& value, ReadStatus& status);

// As QStringView::toDouble and toFloat: white space around, "inf", "+inf",
// "-inf" and "nan" in any letter case, no group separators; values beyond
// the range fail (infinity returned), values that round to 0 fail (0).
double QtDouble(QStringView text, bool* ok = nullptr);
float QtFloat(QStringView text, bool* ok = nullptr);

// As QByteArrayView::toDouble: the same, but "inf" and "nan" only in lower
// case, and white space alone reads as 0.
double QtDouble(QByteArrayView text, bool* ok = nullptr);
} // namespace NumberText
