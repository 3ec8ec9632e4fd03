/*
 * Turns a text's template into the text shown, with one expander each for dates, CSV fields,
 * serial numbers and layer values. They walk the pattern once from left to right and resolve codes
 * as they meet them; the date expander builds a Qt format string and leaves the last step to
 * QDateTime. CSV fields come from GetVariableTextSettings, so a thread's own copy is honoured,
 * while layer values also draw on the current device and the records in GetUnitRecords. The row
 * and the serial number are passed in; nothing here moves the counter.
 */
#include "CoreGui/document/VariableText.h"

#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include <QLocale>

// The expanders below do not test this flag, so a caller that wants the raw template has to test
// it first.
bool EvaluateVariableText = false;

namespace VariableText
{
namespace
{
// ASCII digits only; QChar::isDigit also accepts digits of other scripts, which would widen what
// counts as a code's number.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Copies the text after the quote at `i` up to the next quote (or the end)
// into `out`, without the quotes, and moves `i` past the closing quote.
void CopyQuoted(const QString& text, qsizetype& i, QString& out, bool keepQuotes)
{
    const qsizetype close = text.indexOf(QLatin1Char('\''), i + 1);
    // In "'ab'c" with `i` at 0 the closing quote is at 3: "ab" is added, or "'ab'" with
    // keepQuotes, and `i` becomes 4. Without a closing quote the rest of the text counts as quoted
    // and `i` ends at the size, which stops the caller's loop.
    const qsizetype end = close < 0 ? text.size() : close;
    if (keepQuotes)
        out += text.mid(i, (close < 0 ? end : end + 1) - i);
    else
        out += text.mid(i + 1, end - i - 1);
    i = close < 0 ? text.size() : close + 1;
}

// Six significant digits with the default locale's decimal mark: 0.1234567 becomes 0.123457 in an
// English locale.
QString Number(double value)
{
    return QLocale().toString(value, 'g', 6);
}
} // namespace

QString ExpandDateTime(const QString& pattern, const QDateTime& moment)
{
    QString format;
    const QDate date = moment.date();
    for (qsizetype i = 0; i < pattern.size();)
    {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\''))
        {
            // The quotes stay in the format, because QDateTime::toString needs them to keep the
            // quoted letters from being read as codes.
            CopyQuoted(pattern, i, format, true);
            continue;
        }
        if (c == QLatin1Char('w'))
            format += QString::number(date.weekNumber());
        else if (c == QLatin1Char('W'))
        {
            int year = 0;
            // The year has to come from weekNumber, as the ISO week year can differ from the
            // calendar year: 1 January 2021 gives 2020/53.
            const int week = date.weekNumber(&year);
            format += QStringLiteral("%1/%2").arg(year).arg(week);
        }
        else
            format += c;
        ++i;
    }
    return moment.toString(format);
}

QString ExpandCsv(const QString& pattern, qint32 record, bool ignoreEmpty)
{
    const VariableTextSettings& settings = GetVariableTextSettings();
    QString out;
    bool afterPercent = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;)
    {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%'))
        {
            // The second of two percent signs writes one and clears the flag, so "%%5" gives "%5"
            // without a lookup. A single one before any other character is dropped.
            if (afterPercent)
                out += c;
            afterPercent = !afterPercent;
            ++i;
            continue;
        }
        if (!IsDigit(c) || !afterPercent)
        {
            out += c;
            afterPercent = false;
            ++i;
            continue;
        }
        // The whole run of digits is the column, counted from 0: "%12" is column 12, not column 1
        // followed by a 2.
        qsizetype end = i;
        while (end < n && IsDigit(pattern[end]))
            ++end;
        afterPercent = false;
        bool ok = false;
        const int column = pattern.mid(i, end - i).toInt(&ok);
        i = end;
        // The run holds nothing but digits, so toInt fails only on a number too large for an int.
        if (!ok)
        {
            out += QLatin1String("---");
            continue;
        }
        const QString field = settings.Cell(record, column);
        // An empty field removes the line feed already written before it or, failing that, skips
        // the one after it. With field 1 empty, "%0\n%1\n%2" gives fields 0 and 2 on adjoining
        // lines. A cell outside the table counts as empty too.
        if (!ignoreEmpty || !field.isEmpty())
            out += field;
        else if (out.endsWith(QLatin1Char('\n')))
            out.chop(1);
        else if (i < n && pattern[i] == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

// A 0 is held back in zeroPending until the next character shows whether it asks for padding or is
// plain text. With the value 7, "0ddd" gives 007, "ddd" gives 7, and "00dd" gives 007 because its
// first zero is literal.
QString ExpandSerial(const QString& pattern, qint32 value)
{
    QString out;
    bool zeroPending = false;
    bool numberWritten = false;
    const qsizetype n = pattern.size();
    auto flushZero = [&]
    {
        if (zeroPending)
            out += QLatin1Char('0');
        zeroPending = false;
    };
    for (qsizetype i = 0; i < n;)
    {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\''))
        {
            flushZero();
            CopyQuoted(pattern, i, out, false);
            continue;
        }
        if (c == QLatin1Char('0'))
        {
            if (zeroPending)
                out += c; // the earlier zero was literal
            zeroPending = true;
            ++i;
            continue;
        }
        if (c != QLatin1Char('d') && c != QLatin1Char('h') && c != QLatin1Char('H'))
        {
            flushZero();
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < n && pattern[i + run] == c)
            ++run;
        // One number per pattern: a second run, even of another letter, as in "d-h", replaces the
        // whole result with this message.
        if (numberWritten)
            return QStringLiteral("bad serial format");
        QString digits = QString::number(value, c == QLatin1Char('d') ? 10 : 16);
        if (c == QLatin1Char('H'))
            digits = digits.toUpper();
        // The 0 is not counted in the width and is used up even when no padding is needed: "0dd"
        // gives 07 for 7 and 34 for 1234.
        if (digits.size() < run && zeroPending)
            digits = digits.rightJustified(run, QLatin1Char('0'));
        else if (digits.size() > run)
            digits = digits.right(run);
        out += digits;
        numberWritten = true;
        zeroPending = false;
        i += run;
    }
    // A 0 at the very end is still pending here: "d0" with the value 7 gives 70.
    flushZero();
    return out;
}

// Values come from `current`, which starts as `layer` and which a C code changes for the codes
// after it. Plain words need quotes, since their letters may be codes: an unquoted "cm" gives the
// layer's name and its minimum power.
QString ExpandCutSetting(const QString& pattern, CutSetting* layer)
{
    const UnitRecords& units = GetUnitRecords();
    CutSetting* current = layer;
    QString out;
    const qsizetype n = pattern.size();
    auto digitsFrom = [&](qsizetype& i, bool allowComma)
    {
        const qsizetype start = i;
        while (i < n && (IsDigit(pattern[i]) || (allowComma && pattern[i] == QLatin1Char(','))))
            ++i;
        return pattern.mid(start, i - start);
    };
    for (qsizetype i = 0; i < n;)
    {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\''))
        {
            CopyQuoted(pattern, i, out, false);
            continue;
        }
        ++i;
        if (c == QLatin1Char('C'))
        {
            // C2 selects entry 2, counted from 0, and CI2 does so in the list fetched with `image`
            // set. An index past the end falls back to entry 0, an empty list to `layer`, and a C
            // without a number changes nothing. The code itself writes no text.
            bool image = false;
            if (i < n && pattern[i] == QLatin1Char('I'))
            {
                image = true;
                ++i;
            }
            bool ok = false;
            int index = digitsFrom(i, false).toInt(&ok);
            if (!ok)
                continue;
            const QList<CutSetting*> list = CopyCutSettingList(image);
            if (index < 0 || index >= list.size())
                index = 0;
            CutSetting* chosen = list.isEmpty() ? nullptr : list[index];
            current = chosen ? chosen : layer;
            continue;
        }
        if (c == QLatin1Char('L'))
        {
            // For a device named "Alpha", L gives Alpha, L2 gives pha and L1,3 gives lph. The
            // digits are consumed before the device is tested, so that without a device they do
            // not end up in the text.
            const QString run = digitsFrom(i, true);
            const DeviceRecord* device = GetCurrentDevice();
            if (!device)
                continue;
            const QString& name = device->displayName;
            if (run.isEmpty())
            {
                out += name;
                continue;
            }
            const qsizetype comma = run.indexOf(QLatin1Char(','));
            bool ok = false;
            qsizetype start = run.left(comma < 0 ? run.size() : comma).toInt(&ok);
            // A start past the end becomes 0, and a length that does not fit becomes -1, with
            // which mid takes the rest: for "Alpha", both L9 and L0,9 give the whole name.
            if (!ok || start >= name.size())
                start = 0;
            qsizetype length = -1;
            if (comma >= 0)
            {
                length = run.mid(comma + 1).toInt(&ok);
                if (!ok || start + length > name.size())
                    length = -1;
            }
            out += name.mid(start, length);
            continue;
        }
        // Looked up anew for each code, since a C may have changed `current`. Without a sub-layer
        // the codes that need one write nothing, not even their unit.
        const CutSubLayer* sub =
            current && !current->SubLayersConst().isEmpty() ? &current->SubLayersConst().first() : nullptr;
        const bool unit = c.isUpper();
        QString text;
        // A character outside Latin-1 turns into 0 here, matches no case and is copied unchanged
        // from `c`.
        switch (c.toLatin1())
        {
        case 'c':
            if (current)
                out += current->name;
            continue;
        case 't':
            if (current)
                out += current->GetTypeName();
            continue;
        case 'D':
        case 'd':
            if (current)
                out += Number(current->dpi) + (unit ? QStringLiteral(" DPI") : QString());
            continue;
        case 'n':
            if (sub)
                out += QString::number(sub->numPasses);
            continue;
        case 'I':
        case 'i':
            if (sub)
                text = Number(double(sub->interval * units.length.lengthFactor)) +
                       (unit ? QLatin1Char(' ') + units.length.lengthAbbrev : QString());
            break;
        case 'K':
        case 'k':
            // Divided by 1000 and shown with one fixed decimal: in an English locale 20000 gives
            // 20.0 for k and 20.0 kHz for K.
            if (sub)
                text = QLocale().toString(double(sub->frequency) / 1000.0, 'f', 1) +
                       (unit ? QStringLiteral(" kHz") : QString());
            break;
        case 'M':
        case 'm':
            if (sub)
                text = Number(sub->minPower) + (unit ? QStringLiteral("%") : QString());
            break;
        case 'P':
        case 'p':
            if (sub)
                text = Number(sub->maxPower) + (unit ? QStringLiteral("%") : QString());
            break;
        case 'Q':
        case 'q':
            if (sub)
                text = Number(sub->QPulseWidth) + (unit ? QStringLiteral("ns") : QString());
            break;
        case 'S':
        case 's':
            if (sub)
                text = Number(double(sub->speed * units.speed.speedFactor)) +
                       (unit ? QLatin1Char(' ') + units.speed.speedName : QString());
            break;
        case 'Z':
        case 'z':
            if (sub)
                text = Number(double(sub->zOffset * units.length.lengthFactor)) +
                       (unit ? QLatin1Char(' ') + units.length.lengthAbbrev : QString());
            break;
        default:
            out += c;
            continue;
        }
        out += text;
    }
    return out;
}

// Made on first use and handed out by reference, so a change made through it shows in the next
// ExpandCutSetting call.
UnitRecords& GetUnitRecords()
{
    static UnitRecords records;
    return records;
}
} // namespace VariableText
