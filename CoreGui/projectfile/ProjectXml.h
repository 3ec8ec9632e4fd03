#pragma once

// Number texts and small readers shared by the records of project files and
// shape lists.

#include "CoreGui/foundation/Point2.h"

#include "CoreGui/settings/CutSetting.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <QtGlobal>

#include <span>

class QIODevice;
class QXmlStreamAttributes;
class QXmlStreamWriter;

namespace ProjectXml
{
// Devices the writers put text that needs no escaping into past the XML
// writer (which writes straight into its device): memory and save streams.
// Into any other the XML writer writes everything itself.
bool WritesDirectly(const QIODevice* device);

// Floats of shape records: the shortest general notation that reads back
// as the same float, with at most 8 significant digits (0.1, 25.4, 1e-05).
QString Float8(float value);
// The same into `out` (Float8Capacity characters); the length written.
constexpr int Float8Capacity = 32;
int Float8Chars(float value, char* out);
// Floats of option records and a few shape attributes: 6 significant digits.
QString Float6(float value);
QString Flag(bool on);
// Root mirror flags: "True" or "False".
QString TrueFalse(bool on);
// Moves the reader to the first start element; false when there is none.
bool FirstStartElement(QXmlStreamReader& xml);

// Attribute values of shape records: a decimal 32-bit integer or 0.
qint32 ParseInt(QStringView text);
// A C-locale float or 0; values that are not finite as floats give 0 too.
float ParseFloat(QStringView text);
// The attribute's value when present; `out` unchanged otherwise.
bool ReadIntAttr(const QXmlStreamAttributes& attrs, const char* name, qint32& out);
bool ReadFloatAttr(const QXmlStreamAttributes& attrs, const char* name, float& out);
// A missing attribute reads as 0.
qint32 IntAttr(const QXmlStreamAttributes& attrs, const char* name);
float FloatAttr(const QXmlStreamAttributes& attrs, const char* name);

// The text of the element the reader stands on, up to its end element;
// nested elements are passed over instead of stopping the read.
QString ElementText(QXmlStreamReader& xml);
// The same as UTF-8.
QByteArray ElementUtf8(QXmlStreamReader& xml);

// One field of a record in the Value-element form: the element named `key`
// holds the value in its attribute "Value". Exactly one member is set.
template <class R> struct ValueField
{
    const char* key;
    qint32 R::*i = nullptr;
    bool R::*b = nullptr;
    float R::*f = nullptr;
};

template <class R> constexpr ValueField<R> IntField(const char* key, qint32 R::*m)
{
    return ValueField<R>{key, m, nullptr, nullptr};
}
template <class R> constexpr ValueField<R> BoolField(const char* key, bool R::*m)
{
    return ValueField<R>{key, nullptr, m, nullptr};
}
template <class R> constexpr ValueField<R> FloatField(const char* key, float R::*m)
{
    return ValueField<R>{key, nullptr, nullptr, m};
}

// Integers in decimal, booleans "0"/"1", floats with 6 significant digits.
template <class R> void WriteValueField(QXmlStreamWriter& xml, const R& record, const ValueField<R>& field)
{
    const QString key = QLatin1String(field.key);
    if (field.i)
        WriteStringValue(xml, key, QString::number(record.*field.i));
    else if (field.b)
        WriteStringValue(xml, key, Flag(record.*field.b));
    else
        WriteFloatValue(xml, key, record.*field.f);
}

template <class R>
void WriteValueFields(QXmlStreamWriter& xml, const R& record, std::span<const ValueField<R>> fields)
{
    for (const ValueField<R>& field : fields)
        WriteValueField(xml, record, field);
}

// Reads the field element the reader stands on when a field has its name;
// false for any other name. The reader stays on the element.
template <class R>
bool ReadValueField(QXmlStreamReader& xml, R& record, std::span<const ValueField<R>> fields)
{
    const QStringView name = xml.name();
    for (const ValueField<R>& field : fields)
    {
        if (name != QLatin1String(field.key))
            continue;
        if (field.i)
            ReadIntValue(xml, record.*field.i);
        else if (field.b)
            ReadBoolValue(xml, record.*field.b);
        else
            ReadFloatValue(xml, record.*field.f);
        return true;
    }
    return false;
}

// A whole record element: every field element in any order, others passed
// over, up to the record's end element.
template <class R>
void ReadValueRecord(QXmlStreamReader& xml, R& record, std::span<const ValueField<R>> fields)
{
    while (xml.readNextStartElement())
    {
        ReadValueField(xml, record, fields);
        xml.skipCurrentElement();
    }
}

// Tokens of the compact geometry texts are at most this long; a longer one
// ends the parse of its list.
constexpr qsizetype MaxTokenLength = 31;
} // namespace ProjectXml

// A decimal float at the start of [begin, end): leading white space, an
// optional sign, digits with at most one decimal point, an optional exponent.
// No digits, or a value beyond the double range, give 0.
double ParseDecimal(const char* begin, const char* end);

// Compact-text tokens. Both skip one space at `pos`, take the characters up
// to the next space or delimiter letter and move `pos` behind them. Integers
// (delimiters B L N V) follow atoi: an optional sign and leading digits, none
// give 0, a value beyond 32 bits gives the lowest integer. Floats (delimiters
// S T V c) go through ParseDecimal and give 0 when not finite as a float.
// False, with `pos` unchanged, for a token longer than MaxTokenLength.
bool ReadIntToken(const QByteArray& text, qsizetype& pos, qint32& out);
bool ReadFloatToken(const QByteArray& text, qsizetype& pos, float& out);

// The integer in the current element's attribute "Value" wherever it
// stands; false, `out` unchanged, when missing or not a 32-bit decimal.
bool ReadValueAttribute(QXmlStreamReader& xml, qint32& out);

// The "XForm" text: split at every single space, empty pieces reading as
// 0; the first six pieces replace the identity's numbers in order.
void ReadXFormText(QXmlStreamReader& xml, float m[6]);
void ParseXFormText(QStringView text, float m[6]);

// The "Tabs" text: pieces "x,y" between spaces; empty pieces are passed
// over, pieces that are not two numbers joined by one comma too.
void ParseTabList(QStringView text, QList<Point2>& out);
