/*
 * Checks an address by its form alone, trying three patterns in turn, and looks nothing up. The
 * patterns are static, so each is built once.
 */
#include "widgets/DeviceAddress.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{
bool IsIPv4(const QString& text)
{
    static const QRegularExpression quad(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = quad.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
    {
        if (m.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

bool IsHostName(const QString& text)
{
    // Labels of letters, digits and inner hyphens, 1 to 63 long; a name of
    // digits and dots only is an IPv4 address or nothing.
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}["
                       "A-Za-z0-9])?)*\\.?$"));
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    return host.match(text).hasMatch() && !numeric.match(text).hasMatch();
}

// All eight groups must be written out; a shortened form such as ::1 fails.
bool IsEightHexGroups(const QString& text)
{
    static const QRegularExpression groups(QStringLiteral("^[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{1,4}){7}$"));
    return groups.match(text).hasMatch();
}
} // namespace

bool IsValidDeviceAddress(const QString& text)
{
    if (text.size() > 253 || text.isEmpty())
        return false;
    return IsIPv4(text) || IsHostName(text) || IsEightHexGroups(text);
}

int DigitsToInt(const QString& text)
{
    // Signs and separators are dropped, not read: "-5" gives 5 and "1.5" gives 15.
    QString digits;
    for (const QChar c : text)
    {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}
