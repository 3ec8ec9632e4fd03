/*
 * Makes text storable in XML by escaping code units, and turns it back again. Both directions look
 * for the first code unit that needs work and return the text unchanged when there is none;
 * otherwise they build a new string. Because the escape character is itself escaped, a restored
 * text equals the one given to XmlSafeText.
 */
#include "CoreGui/foundation/XmlText.h"

namespace
{
// A noncharacter: meant for a program's own use and never found in text
// that people exchange, so older files read as they did.
constexpr char16_t kEscape = 0xFDD0;

// Surrogates pass this test, so the callers check them first.
bool AllowedBmp(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF && c != kEscape;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // Lower-case digits are refused too, as AppendEscaped writes upper-case ones.
    return -1;
}

void AppendEscaped(QString& out, char16_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    // U+000B becomes U+FDD0 followed by 000B.
    out.append(QChar(kEscape));
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(QLatin1Char(digits[(c >> shift) & 0xF]));
}

// Where the first character to escape stands, or n.
qsizetype FirstUnsafe(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
    {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c) || !AllowedBmp(c))
            return i;
    }
    return n;
}
} // namespace

QString XmlSafeText(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = FirstUnsafe(text);
    // Most texts are clean: no copy then.
    if (i == n)
        return text;

    QString out;
    // An escape adds four units, so there is room for four of them before the string grows.
    out.reserve(n + 16);
    out.append(QStringView(text).left(i));
    for (; i < n; ++i)
    {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        {
            out.append(text.at(i));
            out.append(text.at(i + 1));
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c) || !AllowedBmp(c))
            AppendEscaped(out, c);
        else
            out.append(text.at(i));
    }
    return out;
}

QString XmlRestoredText(QStringView text)
{
    const qsizetype first = text.indexOf(QChar(kEscape));
    if (first < 0)
        return text.toString();
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    out.append(text.left(first));
    for (qsizetype i = first; i < n; ++i)
    {
        const char16_t c = text.at(i).unicode();
        if (c == kEscape && i + 4 < n)
        {
            int value = 0;
            bool hex = true;
            for (qsizetype k = 1; k <= 4 && hex; ++k)
            {
                const int d = HexValue(text.at(i + k).unicode());
                hex = d >= 0;
                // After a bad digit value is meaningless, but hex is then false and it is not
                // used.
                value = value * 16 + d;
            }
            if (hex)
            {
                out.append(QChar(char16_t(value)));
                // Together with the loop's step this passes the whole escape, so a restored U+FDD0
                // does not start another one with the digits after it.
                i += 4;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}
