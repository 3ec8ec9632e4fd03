#include "CoreGui/foundation/NumberText.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int Finish(char* out, char* end)
{
    *end = '\0';
    return int(end - out);
}

// The significant digits of a to_chars scientific text without its point,
// trailing zeros dropped, and its decimal exponent. The text is finite and
// unsigned.
int SplitScientific(const char* text, const char* end, char* digits, int& exponent)
{
    int n = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    // to_chars writes the exponent as a sign and at least two digits.
    exponent = 0;
    const bool negative = p + 1 < end && p[1] == '-';
    for (p += 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negative)
        exponent = -exponent;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    return n;
}

// %g's layout of the digits d1.d2d3... times 10^exponent, which has at
// most `precision` digits: plain when -4 <= exponent < precision.
int Layout(bool negative, const char* digits, int count, int exponent, int precision, char* out)
{
    char* p = out;
    if (negative)
        *p++ = '-';
    if (exponent < -4 || exponent >= precision)
    {
        *p++ = digits[0];
        if (count > 1)
        {
            *p++ = '.';
            std::memcpy(p, digits + 1, size_t(count - 1));
            p += count - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        if (e < 10)
            *p++ = '0';
        p = std::to_chars(p, p + 4, e).ptr;
        return Finish(out, p);
    }
    if (exponent < 0)
    {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > exponent; --i)
            *p++ = '0';
        std::memcpy(p, digits, size_t(count));
        p += count;
        return Finish(out, p);
    }
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i)
        *p++ = i < count ? digits[i] : '0';
    if (count > whole)
    {
        *p++ = '.';
        std::memcpy(p, digits + whole, size_t(count - whole));
        p += count - whole;
    }
    return Finish(out, p);
}

// The decimal of ScanDecimal's form at the start of [begin, end) when it has
// at most 19 significant digits that make at most 2^53 and a decimal
// exponent within 22 of them: the digits are then an exact double and one
// multiplication or division by an exact power of ten rounds correctly, so
// the value is the one from_chars gives. False for anything else (no
// number, or one this road cannot read exactly), for the full reading.
bool ShortDecimal(const char* begin, const char* end, double& value, qsizetype& length)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    quint64 digits = 0;
    int significant = 0;
    int exponent = 0;
    bool any = false;
    for (; p < end && IsDigit(*p); ++p)
    {
        any = true;
        if (digits == 0 && *p == '0')
            continue;
        if (++significant > 19)
            return false;
        digits = digits * 10 + quint64(*p - '0');
    }
    if (p < end && *p == '.')
    {
        for (++p; p < end && IsDigit(*p); ++p)
        {
            any = true;
            --exponent;
            if (digits == 0 && *p == '0')
                continue;
            if (++significant > 19)
                return false;
            digits = digits * 10 + quint64(*p - '0');
        }
    }
    if (!any)
        return false;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        const bool negativeExponent = q < end && *q == '-';
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q < end && IsDigit(*q))
        {
            int written = 0;
            for (; q < end && IsDigit(*q); ++q)
                written = std::min(written * 10 + (*q - '0'), 100000);
            exponent += negativeExponent ? -written : written;
            p = q;
        }
    }
    if (digits == 0)
        value = 0.0;
    else if (digits <= (quint64(1) << 53) && exponent >= -22 && exponent <= 22)
        value = exponent >= 0 ? double(digits) * powers[exponent] : double(digits) / powers[-exponent];
    else
        return false;
    if (negative)
        value = -value;
    length = p - begin;
    return true;
}

// A plain number of more whole places than significant digits (88923856
// read back from 8.892386e+07) is written with all its places: the float is
// a whole number there and fixed notation shows it exactly.
int PlainOrLayout(float value, bool negative, const char* digits, int count, int significant, int exponent,
                  int precision, char* out)
{
    if (exponent >= -4 && exponent < precision && exponent > significant - 1)
        return Finish(
            out, std::to_chars(out, out + NumberText::Capacity - 1, value, std::chars_format::fixed, 0).ptr);
    return Layout(negative, digits, count, exponent, precision, out);
}

// The decimal exponent of the first digit that is not 0 of a text of the
// ReadDecimal form (without sign), for telling overflow from underflow.
long long Magnitude(const char* p, const char* end)
{
    long long position = 0; // of the first significant digit, before the point
    bool seen = false;
    bool point = false;
    long long leadingZeros = 0;
    long long wholeDigits = 0;
    for (; p < end && (IsDigit(*p) || *p == '.'); ++p)
    {
        if (*p == '.')
        {
            point = true;
            continue;
        }
        if (!seen && *p == '0')
        {
            if (point)
                ++leadingZeros;
            continue;
        }
        if (!seen)
        {
            seen = true;
            position = point ? -leadingZeros - 1 : 0;
        }
        if (!point)
            ++wholeDigits;
    }
    if (wholeDigits > 0)
        position = wholeDigits - 1;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        for (; p < end; ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    return position + exponent;
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool EqualsNoCase(const char* begin, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(end - begin) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((begin[i] | 0x20) != word[i])
            return false;
    return true;
}

bool Equals(const char* begin, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    return size_t(end - begin) == n && std::memcmp(begin, word, n) == 0;
}

// Qt's C-locale reading of trimmed text. `anyCase`: QString's readers take
// "INF" and "NaN", QByteArray's only lower case.
double QtTrimmed(const char* begin, const char* end, bool anyCase, bool& ok, bool overflowIsInfinite)
{
    ok = true;
    if (begin == end)
    {
        ok = false;
        return 0.0;
    }
    const char* word = begin + (begin < end && (*begin == '+' || *begin == '-'));
    auto same = [anyCase](const char* b, const char* e, const char* w)
    { return anyCase ? EqualsNoCase(b, e, w) : Equals(b, e, w); };
    if (same(word, end, "inf"))
        return word > begin && *begin == '-' ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();
    if (word == begin && same(word, end, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    switch (NumberText::ReadDecimal(begin, end, value))
    {
    case NumberText::ReadStatus::Ok:
        return value;
    case NumberText::ReadStatus::Overflow:
        ok = false;
        return overflowIsInfinite ? value : 0.0;
    default:
        ok = false;
        return 0.0;
    }
}

// Short texts are copied to the stack as Latin-1; false for anything that
// is not ASCII, which goes to Qt itself.
template <typename F> bool WithAscii(QStringView text, F&& use)
{
    char stack[64];
    QByteArray heap;
    char* chars = stack;
    if (text.size() > qsizetype(sizeof stack))
    {
        heap.resize(text.size());
        chars = heap.data();
    }
    const char16_t* u = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (u[i] >= 0x80)
            return false;
        chars[i] = char(u[i]);
    }
    use(chars, chars + text.size());
    return true;
}

// The common case of a shortest text, straight from to_chars's scientific
// text "d.ddde+XX": at most `precision` digits, none trailing 0, and an
// exponent that %g lays out plain with its digits reaching the point.
// False, writing nothing, for every other case.
bool PlainShortest(const char* text, const char* end, bool negative, int precision, char* out, int& length)
{
    const char* fraction = text + 1;
    const char* e = fraction;
    if (*fraction == '.')
        for (e = ++fraction; e < end && *e != 'e'; ++e)
        {
        }
    if (end - e < 4 || *e != 'e')
        return false;
    const int count = 1 + int(e - fraction);
    if (count > precision || (count > 1 && e[-1] == '0'))
        return false;
    int exponent = 0;
    for (const char* p = e + 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (e[1] == '-')
        exponent = -exponent;
    if (exponent < -4 || exponent >= precision || exponent > count - 1)
        return false;
    char* p = out;
    if (negative)
        *p++ = '-';
    if (exponent < 0)
    {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > exponent; --i)
            *p++ = '0';
        *p++ = text[0];
        for (const char* d = fraction; d < e; ++d)
            *p++ = *d;
    }
    else
    {
        *p++ = text[0];
        const char* d = fraction;
        for (int i = 0; i < exponent; ++i)
            *p++ = *d++;
        if (d < e)
        {
            *p++ = '.';
            while (d < e)
                *p++ = *d++;
        }
    }
    length = Finish(out, p);
    return true;
}
} // namespace

namespace NumberText
{
int WriteShortest(float value, int maxDigits, char* out)
{
    char* const last = out + Capacity - 1;
    if (!std::isfinite(value))
        return Finish(out, std::to_chars(out, last, value, std::chars_format::general, maxDigits).ptr);
    const bool negative = std::signbit(value);
    const float magnitude = std::fabs(value);
    // Whole numbers below 2^24 (every one a float) that fit the digits are
    // their own shortest text, laid out plain: the common case of
    // transforms and many drawings.
    if (magnitude < 16777216.0f && magnitude == std::trunc(magnitude) && !(negative && magnitude == 0.0f))
    {
        const qint32 whole = qint32(value);
        static constexpr qint32 limits[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (maxDigits >= 8 || std::abs(whole) < limits[std::clamp(maxDigits, 0, 8)])
            return Finish(out, std::to_chars(out, last, whole).ptr);
    }

    // The shortest text that reads back gives the count of digits; where
    // the plain rounding to that count is the same text, that is the answer,
    // as the search over counts 1, 2, ... would find it.
    char shortest[Capacity];
    const char* shortestEnd =
        std::to_chars(shortest, shortest + sizeof shortest, magnitude, std::chars_format::scientific).ptr;
    // The nearest text of that many digits lies inside the interval of
    // texts that read back whenever any does, unless the float is a power
    // of two, whose interval is narrower below than above.
    const bool powerOfTwo = (std::bit_cast<quint32>(magnitude) & 0x7fffffu) == 0;
    if (int length = 0; magnitude != 0.0f && !powerOfTwo &&
                        PlainShortest(shortest, shortestEnd, negative, maxDigits, out, length))
        return length;
    char digits[Capacity];
    int exponent = 0;
    int count = SplitScientific(shortest, shortestEnd, digits, exponent);
    if (magnitude == 0.0f)
        count = 1;
    if (count > maxDigits || magnitude == 0.0f)
    {
        const int precision = count > maxDigits ? maxDigits : 1;
        const char* end = std::to_chars(shortest, shortest + sizeof shortest, magnitude,
                                        std::chars_format::scientific, precision - 1)
                              .ptr;
        count = SplitScientific(shortest, end, digits, exponent);
        return Layout(negative, digits, count, exponent, maxDigits, out);
    }
    if (!powerOfTwo)
        return PlainOrLayout(value, negative, digits, count, count, exponent, maxDigits, out);
    char rounded[Capacity];
    const char* roundedEnd =
        std::to_chars(rounded, rounded + sizeof rounded, magnitude, std::chars_format::scientific, count - 1)
            .ptr;
    char roundedDigits[Capacity];
    int roundedExponent = 0;
    const int roundedCount = SplitScientific(rounded, roundedEnd, roundedDigits, roundedExponent);
    if (roundedCount == count && roundedExponent == exponent &&
        std::memcmp(roundedDigits, digits, size_t(count)) == 0)
        return PlainOrLayout(value, negative, digits, count, count, exponent, maxDigits, out);

    // Rare: the nearest text of that many digits does not read back.
    for (int p = 1; p <= maxDigits; ++p)
    {
        const char* end =
            std::to_chars(rounded, rounded + sizeof rounded, magnitude, std::chars_format::scientific, p - 1)
                .ptr;
        float back = 0.0f;
        std::from_chars(rounded, end, back);
        if (back == magnitude || p == maxDigits)
        {
            count = SplitScientific(rounded, end, digits, exponent);
            return PlainOrLayout(value, negative, digits, count, p, exponent, maxDigits, out);
        }
    }
    return 0;
}

int WriteRounded(double value, int digits, char* out)
{
    if (std::isnan(value))
        return Finish(out, std::copy_n("nan", 3, out));
    if (std::isinf(value))
        return value < 0 ? Finish(out, std::copy_n("-inf", 4, out)) : Finish(out, std::copy_n("inf", 3, out));
    // QString::number writes 0 for -0, and rounds a value exactly half way
    // up in magnitude where to_chars rounds it to even: the exact digits,
    // rounded here.
    const bool negative = value < 0.0;
    char exact[800];
    const char* end =
        std::to_chars(exact, exact + sizeof exact, std::fabs(value), std::chars_format::scientific, 770).ptr;
    char significant[Capacity];
    int exponent = 0;
    const char* e = std::find(static_cast<const char*>(exact), end, 'e');
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    // exact: d.ddd...e+XX
    int n = 0;
    significant[n++] = exact[0];
    for (int i = 2; n < digits; ++i)
        significant[n++] = exact[i];
    if (exact[digits + 1] >= '5')
    {
        int i = digits - 1;
        while (i >= 0 && significant[i] == '9')
            significant[i--] = '0';
        if (i >= 0)
            ++significant[i];
        else
        {
            significant[0] = '1';
            ++exponent;
        }
    }
    while (n > 1 && significant[n - 1] == '0')
        --n;
    return Layout(negative, significant, n, exponent, digits, out);
}

int WriteInt(qint64 value, char* out)
{
    return Finish(out, std::to_chars(out, out + Capacity - 1, value).ptr);
}

qsizetype ScanDecimal(const char* begin, const char* end)
{
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    qsizetype digits = 0;
    while (p < end && IsDigit(*p))
    {
        ++p;
        ++digits;
    }
    if (p < end && *p == '.')
    {
        ++p;
        while (p < end && IsDigit(*p))
        {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q < end && IsDigit(*q))
        {
            while (q < end && IsDigit(*q))
                ++q;
            p = q;
        }
    }
    return p - begin;
}

ReadStatus ReadDecimal(const char* begin, const char* end, double& value)
{
    value = 0.0;
    if (begin >= end)
        return ReadStatus::NoNumber;
    if (qsizetype length = 0; ShortDecimal(begin, end, value, length))
    {
        if (length == end - begin)
            return ReadStatus::Ok;
        value = 0.0;
        return ReadStatus::NoNumber;
    }
    if (ScanDecimal(begin, end) != end - begin)
        return ReadStatus::NoNumber;
    const bool negative = *begin == '-';
    const char* start = begin + (*begin == '+' || *begin == '-');
    const auto result = std::from_chars(start, end, value, std::chars_format::general);
    if (result.ec == std::errc())
    {
        if (negative)
            value = -value;
        return ReadStatus::Ok;
    }
    if (Magnitude(start, end) > 0)
    {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return ReadStatus::Overflow;
    }
    value = negative ? -0.0 : 0.0;
    return ReadStatus::Underflow;
}

qsizetype ReadDecimalPrefix(const char* begin, const char* end, double& value, ReadStatus& status)
{
    qsizetype length = 0;
    if (ShortDecimal(begin, end, value, length))
    {
        status = ReadStatus::Ok;
        return length;
    }
    length = ScanDecimal(begin, end);
    if (length == 0)
    {
        value = 0.0;
        status = ReadStatus::NoNumber;
        return 0;
    }
    status = ReadDecimal(begin, begin + length, value);
    return length;
}

double QtDouble(QStringView text, bool* ok)
{
    bool good = false;
    double value = 0.0;
    const bool ascii = WithAscii(text,
                                 [&](const char* begin, const char* end)
                                 {
                                     while (begin < end && IsAsciiSpace(*begin))
                                         ++begin;
                                     while (end > begin && IsAsciiSpace(end[-1]))
                                         --end;
                                     value = QtTrimmed(begin, end, true, good, true);
                                 });
    if (!ascii)
        return text.toDouble(ok);
    if (ok)
        *ok = good;
    return value;
}

float QtFloat(QStringView text, bool* ok)
{
    bool good = false;
    const double d = QtDouble(text, &good);
    // The double reading, narrowed as Qt narrows it.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
    {
        if (ok)
            *ok = false;
        return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    float f = float(d);
    if (good && d != 0.0 && f == 0.0f)
    {
        good = false;
        f = 0.0f;
    }
    if (ok)
        *ok = good;
    return f;
}

double QtDouble(QByteArrayView text, bool* ok)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.isEmpty())
    {
        if (ok)
            *ok = false;
        return 0.0;
    }
    // The words only without white space around them.
    bool good = false;
    const char* word = begin + (*begin == '+' || *begin == '-');
    if (Equals(word, end, "inf") || Equals(word, end, "nan"))
    {
        const double value = QtTrimmed(begin, end, false, good, false);
        if (ok)
            *ok = good;
        return value;
    }
    while (begin < end && IsAsciiSpace(*begin))
        ++begin;
    while (end > begin && IsAsciiSpace(end[-1]))
        --end;
    if (begin == end)
    {
        if (ok)
            *ok = true;
        return 0.0;
    }
    double value = 0.0;
    good = NumberText::ReadDecimal(begin, end, value) == NumberText::ReadStatus::Ok;
    if (!good)
        value = 0.0;
    if (ok)
        *ok = good;
    return value;
}
} // namespace NumberText
