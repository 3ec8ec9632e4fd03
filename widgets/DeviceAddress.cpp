#include "widgets/DeviceAddress.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{
// Compiled once, shared by every call.
const QRegularExpression& LabelPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return re;
}

const QRegularExpression& NumericPattern()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return re;
}

const QRegularExpression& DigitPattern()
{
    static const QRegularExpression re(QStringLiteral("[0-9]"));
    return re;
}

const QRegularExpression& HexGroupPattern()
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{1,4}$"));
    return re;
}
} // namespace

bool IsValidHostName(const QString& text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    if (text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')) ||
        text.contains(QLatin1String("..")))
        return false;

    const QStringList labels = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    bool allNumeric = true;
    bool mixed = false;
    for (const QString& label : labels)
    {
        if (label.isEmpty() || label.size() > 63 || !LabelPattern().match(label).hasMatch())
            return false;
        const bool numeric = NumericPattern().match(label).hasMatch();
        allNumeric = allNumeric && numeric;
        if (labels.size() == 4 && !numeric && DigitPattern().match(label).hasMatch())
            mixed = true;
    }
    if (labels.size() != 4)
        return true;
    if (mixed)
        return false;
    if (!allNumeric)
        return true;

    for (const QString& octet : labels)
    {
        if (octet.size() > 3 || (octet.size() > 1 && octet.startsWith(QLatin1Char('0'))))
            return false;
        if (octet.toInt() > 255)
            return false;
    }
    return true;
}

bool IsValidDeviceAddress(const QString& text)
{
    if (text.size() > 253)
        return false;
    if (IsValidHostName(text))
        return true;
    const QStringList groups = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (groups.size() != 8)
        return false;
    for (const QString& group : groups)
    {
        if (!HexGroupPattern().match(group).hasMatch())
            return false;
    }
    return true;
}

int DigitsToInt(const QString& text)
{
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
