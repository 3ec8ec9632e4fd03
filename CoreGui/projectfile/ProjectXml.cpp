/*
 * Converts the numbers, flags, transforms and tab lists of project files to text and back. Text
 * that is no number reads as 0 instead of failing the load, and floats pass through one check that
 * keeps infinities and NaN out of the records. Attribute and element helpers fetch text from the
 * caller's XML reader and hand it to ParseInt or ParseFloat. Compact geometry texts are read token
 * by token instead, with a position that the caller carries from one call to the next.
 */
#include "CoreGui/projectfile/ProjectXml.h"

#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/projectfile/SaveQueue.h"

#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingFields.h"

#include <QBuffer>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Checked twice because a finite double such as 1e300 can still become infinite when narrowed to
// float.
float FiniteOrZero(double value)
{
    if (!std::isfinite(value))
        return 0.0f;
    const float f = CutSettingFields::NarrowToFloat(value);
    return std::isfinite(f) ? f : 0.0f;
}

bool IsIntDelimiter(char c)
{
    return c == ' ' || c == 'B' || c == 'L' || c == 'N' || c == 'V';
}

// The exponent letter e is no delimiter, so "1e-05" stays one token.
bool IsFloatDelimiter(char c)
{
    return c == ' ' || c == 'S' || c == 'T' || c == 'V' || c == 'c';
}

// The token at pos (after one optional space), or false when it is too long.
template <typename Delimiter>
bool TakeToken(const QByteArray& text, qsizetype& pos, Delimiter isDelimiter, const char*& begin,
               const char*& end)
{
    // Works on a copy, so a refused token leaves pos alone. In "12 34V" from 0, the first call
    // takes "12" and leaves pos at 2; the second skips the space, takes "34" and stops at 5, on
    // the V.
    qsizetype p = pos;
    const qsizetype n = text.size();
    // Only one space is skipped. At a second space, a delimiter letter or the end of the text the
    // token is empty but still succeeds, so the caller must step over letters and watch for the
    // end itself.
    if (p < n && text.at(p) == ' ')
        ++p;
    const qsizetype start = p;
    while (p < n && !isDelimiter(text.at(p)))
        ++p;
    if (p - start > ProjectXml::MaxTokenLength)
        return false;
    // Both pointers lead into the text's own buffer and hold only while it is unchanged.
    begin = text.constData() + start;
    end = text.constData() + p;
    pos = p;
    return true;
}
} // namespace

namespace ProjectXml
{
bool WritesDirectly(const QIODevice* device)
{
    return qobject_cast<const QBuffer*>(device) || qobject_cast<const SaveStream*>(device);
}

int Float8Chars(float value, char* out)
{
    return NumberText::WriteShortest(value, 8, out);
}

QString Float8(float value)
{
    char text[Float8Capacity];
    return QString::fromLatin1(text, Float8Chars(value, text));
}

QString Float6(float value)
{
    char text[NumberText::Capacity];
    return QString::fromLatin1(text, NumberText::WriteRounded(double(value), 6, text));
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString TrueFalse(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

bool FirstStartElement(QXmlStreamReader& xml)
{
    while (!xml.atEnd())
    {
        // A parse error also makes atEnd true, so malformed input ends the loop with false.
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return true;
    }
    return false;
}

qint32 ParseInt(QStringView text)
{
    // Plain decimals of up to nine digits, as the writer writes them, need
    // no general conversion.
    const qsizetype sign = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    // Nine digits reach at most 999999999, so the sum cannot overflow. A lone "-", "+5" or "12a"
    // falls through to toInt.
    if (text.size() > sign && text.size() - sign <= 9)
    {
        qint32 value = 0;
        qsizetype i = sign;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        if (i == text.size())
            return sign ? -value : value;
    }
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

float ParseFloat(QStringView text)
{
    bool ok = false;
    const double value = NumberText::QtDouble(text, &ok);
    return ok ? FiniteOrZero(value) : 0.0f;
}

bool ReadIntAttr(const QXmlStreamAttributes& attrs, const char* name, qint32& out)
{
    const QStringView value = attrs.value(QLatin1StringView(name));
    // A null view means the attribute is missing. One that is present but unreadable still sets
    // out to 0 and returns true.
    if (value.isNull())
        return false;
    out = ParseInt(value);
    return true;
}

bool ReadFloatAttr(const QXmlStreamAttributes& attrs, const char* name, float& out)
{
    const QStringView value = attrs.value(QLatin1StringView(name));
    if (value.isNull())
        return false;
    out = ParseFloat(value);
    return true;
}

qint32 IntAttr(const QXmlStreamAttributes& attrs, const char* name)
{
    return ParseInt(attrs.value(QLatin1StringView(name)));
}

float FloatAttr(const QXmlStreamAttributes& attrs, const char* name)
{
    return ParseFloat(attrs.value(QLatin1StringView(name)));
}

QString ElementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements);
}

QByteArray ElementUtf8(QXmlStreamReader& xml)
{
    // readElementText's walk, each piece converted as it comes instead of
    // one QString grown piece by piece and converted at the end.
    if (!xml.isStartElement())
        return QByteArray();
    QByteArray result;
    while (true)
    {
        switch (xml.readNext())
        {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (result.isEmpty())
                result = xml.text().toUtf8();
            else
                result += xml.text().toUtf8();
            break;
        case QXmlStreamReader::EndElement:
            return result;
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment:
            break;
        case QXmlStreamReader::StartElement:
            // Consumes the nested element with its end tag, which would otherwise be taken for the
            // end of this one.
            xml.skipCurrentElement();
            break;
        default:
            // After an error the text gathered so far is returned, so the caller has to ask the
            // reader whether it is complete.
            if (xml.hasError())
                return result;
            break;
        }
    }
}
} // namespace ProjectXml

double ParseDecimal(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    double value = 0.0;
    NumberText::ReadStatus status = NumberText::ReadStatus::NoNumber;
    // Below the smallest double the value is as good as 0; above the
    // largest it is no number a drawing can use.
    if (NumberText::ReadDecimalPrefix(p, end, value, status) == 0 || status != NumberText::ReadStatus::Ok)
        return 0.0;
    return value;
}

bool ReadIntToken(const QByteArray& text, qsizetype& pos, qint32& out)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!TakeToken(text, pos, IsIntDelimiter, begin, end))
        return false;
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    qint64 value = 0;
    bool overflow = false;
    while (p < end && *p >= '0' && *p <= '9')
    {
        value = value * 10 + (*p++ - '0');
        // The bound is one above the largest qint32, so that "-2147483648" still fits. Stopping
        // there also keeps the 64-bit sum from overflowing on long digit runs.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
        {
            overflow = true;
            break;
        }
    }
    if (negative)
        value = -value;
    // An unsigned "2147483648" passes the loop and is caught here.
    if (overflow || value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        out = std::numeric_limits<qint32>::min();
    else
        out = qint32(value);
    return true;
}

bool ReadFloatToken(const QByteArray& text, qsizetype& pos, float& out)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!TakeToken(text, pos, IsFloatDelimiter, begin, end))
        return false;
    out = FiniteOrZero(ParseDecimal(begin, end));
    return true;
}

bool ReadValueAttribute(QXmlStreamReader& xml, qint32& out)
{
    return ReadIntValue(xml, out, true);
}

void ParseXFormText(QStringView text, float m[6])
{
    // Numbers the text lacks keep these values: "2 0 0 2" scales by 2 and moves nothing.
    static constexpr float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        m[i] = identity[i];
    qsizetype start = 0;
    // The test allows start to equal the size, so an empty last piece counts: "3 " sets m[0] to 3
    // and m[1] to 0, and an empty text sets m[0] to 0.
    for (int i = 0; i < 6 && start <= text.size(); ++i)
    {
        qsizetype stop = text.indexOf(u' ', start);
        if (stop < 0)
            stop = text.size();
        m[i] = ProjectXml::ParseFloat(text.mid(start, stop - start));
        start = stop + 1;
    }
}

void ReadXFormText(QXmlStreamReader& xml, float m[6])
{
    // The temporary string lives until the call returns, so the view into it stays valid.
    ParseXFormText(ProjectXml::ElementText(xml), m);
}

void ParseTabList(QStringView text, QList<Point2>& out)
{
    out.clear();
    for (QStringView piece : text.tokenize(u' ', Qt::SkipEmptyParts))
    {
        const qsizetype comma = piece.indexOf(u',');
        // Exactly one comma is required: "5" and "1,2,3" are skipped. The halves are not checked,
        // so "x,3" adds the point (0, 3).
        if (comma < 0 || piece.indexOf(u',', comma + 1) >= 0)
            continue;
        out.append(
            Point2(ProjectXml::ParseFloat(piece.left(comma)), ProjectXml::ParseFloat(piece.mid(comma + 1))));
    }
}
