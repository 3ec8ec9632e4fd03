#include "CoreGui/foundation/XmlText.h"

namespace
{
bool AllowedBmp(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}
} // namespace

QString XmlSafeText(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Most texts are clean: no copy then.
    for (; i < n; ++i)
    {
        const char16_t c = text.at(i).unicode();
        if (QChar::isSurrogate(c) || !AllowedBmp(c))
            break;
    }
    if (i == n)
        return text;

    QString out;
    out.reserve(n);
    out.append(QStringView(text).left(i));
    for (; i < n; ++i)
    {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c))
        {
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            {
                out.append(text.at(i));
                out.append(text.at(i + 1));
                ++i;
            }
            continue;
        }
        if (QChar::isLowSurrogate(c) || !AllowedBmp(c))
            continue;
        out.append(text.at(i));
    }
    return out;
}
