/*
 * Parses PDF bytes into PDFObject trees and keeps the numbered ones in a table for lookup. After
 * SetInput, LoadObjects finds object headers with ReadToken and hands the bodies to ParseObject,
 * which reads one value through ParseValue, skips to the closing keyword and stores the result
 * with EnterObject. Arrays and dictionaries recurse into ParseValue, and parsing advances one
 * shared cursor, readPos. A null result means an unreadable value: containers can keep it as an
 * entry, while an object body that yields it costs the whole table. The table owns its objects, so
 * looked-up pointers die when their entry is replaced.
 */
#include "CoreGui/foundation/DebugLog.h"
#include "formats/AITranslator.h"

#include <QByteArrayView>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

PDFObject::~PDFObject() = default;

PDFObject_Array::~PDFObject_Array()
{
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        delete items.at(i);
}

PDFObject_Dictionary::~PDFObject_Dictionary()
{
    qDeleteAll(entries);
}

// Takes ownership of value, which may be null. On a duplicate key the old object is freed before
// the pointer is overwritten, so value must not be the object already stored there.
void PDFObject_Dictionary::Set(const QByteArray& key, PDFObject* value)
{
    auto it = entries.find(key);
    if (it != entries.end())
    {
        delete it.value();
        it.value() = value;
    }
    else
    {
        entries.insert(key, value);
    }
}

PDFObject_Stream::~PDFObject_Stream()
{
    delete dict;
}

// A reference is not followed: an entry that points to a name object elsewhere gives false, as
// does a null dict.
bool DictHasName(const PDFObject_Dictionary* dict, const QByteArray& key, const QByteArray& name)
{
    if (!dict)
        return false;
    const PDFObject* value = dict->Value(key);
    return value && value->kind == PDFKind_Name && static_cast<const PDFObject_Name*>(value)->value == name;
}

namespace
{
bool IsWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Ends names and numbers.
bool IsDelimiter(char c)
{
    switch (c)
    {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

// ReadToken cuts at such a byte, which is how a header written as "12 0 obj<<" separates from the
// dictionary behind it.
bool IsPunct(char c)
{
    const uchar u = uchar(c);
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Requires a byte that passed IsHex. For 'c' the result is 99 - 97 + 10 = 12.
int HexNibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

void StripTrailingWhitespace(QByteArray& line)
{
    qsizetype n = line.size();
    while (n > 0 && IsWhitespace(line.at(n - 1)))
        --n;
    line.truncate(n);
}

// Stops the look-ahead of a number: what follows decides its kind.
bool IsNumberStopper(char c)
{
    return c == '(' || c == '/' || c == '>' || c == ']' || c == '.' || c == 'R';
}
} // namespace

// The bytes are not copied, so the buffer must outlive the parsing done over it. The cached
// look-ahead holds offsets into the previous buffer and has to be dropped with it.
void AITranslator::SetInput(const char* bytes, qsizetype size)
{
    input = bytes;
    inputSize = size > 0 ? quint64(size) : 0;
    readPos = 0;
    lineStart = 0;
    lookValid = false;
    searchedMarker.clear();
}

// Skips blank lines first, so an empty result comes only at the end of the input. The return value
// says whether a line break ended the line, not whether text was read: a last line without one
// fills line and still returns false.
bool AITranslator::ReadLine(QByteArray& line)
{
    line.clear();
    while (readPos < inputSize && IsWhitespace(input[readPos]))
        ++readPos;
    lineStart = readPos;
    if (readPos >= inputSize)
        return false;
    const quint64 start = readPos;
    const char* p = input + readPos;
    const char* end = input + inputSize;
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    line = QByteArray(input + start, qsizetype(p - (input + start)));
    readPos = quint64(p - input);
    const bool ended = p < end;
    if (ended)
    {
        ++readPos;
        if (readPos < inputSize && (input[readPos] == '\n' || input[readPos] == '\r'))
            ++readPos;
    }
    StripTrailingWhitespace(line);
    return ended;
}

// Collects text up to a line break, a punctuation byte or an "obj" followed by whitespace. Spaces
// stay inside, so "12 0 obj <<" yields "12 0 obj" with readPos left at "<<". Punctuation at the
// start takes the whole line instead. At least one byte is consumed unless the input is at its
// end, which lets LoadObjects loop without testing the result.
bool AITranslator::ReadToken(QByteArray& text)
{
    text.clear();
    if (readPos >= inputSize)
        return false;
    if (input[readPos] == '%')
        return ReadLine(text);
    const quint64 start = readPos;
    while (readPos < inputSize)
    {
        const char c = input[readPos];
        if (c == '\n' || c == '\r')
        {
            text = QByteArray(input + start, qsizetype(readPos - start));
            ++readPos;
            if (c == '\r' && readPos < inputSize && input[readPos] == '\n')
                ++readPos;
            return true;
        }
        if (IsPunct(c))
        {
            if (readPos > start)
            {
                text = QByteArray(input + start, qsizetype(readPos - start));
                return true;
            }
            return ReadLine(text);
        }
        if (IsWhitespace(c) && readPos - start >= 3 && std::memcmp(input + readPos - 3, "obj", 3) == 0)
        {
            text = QByteArray(input + start, qsizetype(readPos - start));
            ++readPos;
            return true;
        }
        ++readPos;
    }
    text = QByteArray(input + start, qsizetype(readPos - start));
    return false;
}

void AITranslator::TrimLine(QByteArray& bytes)
{
    qsizetype end = bytes.size();
    while (end > 0)
    {
        const char c = bytes.at(end - 1);
        if (c != '\0' && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            break;
        --end;
    }
    qsizetype begin = 0;
    while (begin < end)
    {
        const char c = bytes.at(begin);
        if (c != '\0' && c != ' ' && c != '\t')
            break;
        ++begin;
    }
    bytes = bytes.mid(begin, end - begin);
}

void AITranslator::SkipWhitespace()
{
    while (readPos < inputSize)
    {
        const char c = input[readPos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++readPos;
    }
}

// Unreadable input gives null but, apart from the depth limit and the end of the input, still
// moves readPos forward; the loop in ParseArray depends on that to finish. The caller owns the
// result.
PDFObject* AITranslator::ParseValue()
{
    // Only the outermost call clears the flag. It must survive the unwinding, as the enclosing
    // containers test it to free their part and give up instead of storing a null entry.
    if (valueDepth == 0)
        depthExceeded = false;
    SkipWhitespace();
    if (AtEnd())
        return nullptr;
    const char c = input[readPos];
    switch (c)
    {
    case '(':
        ++readPos;
        return ParseLiteralString();
    case '<':
        if (Peek(1) == '<')
        {
            // Arrays and dictionaries count against the same limit, since both recurse through
            // ParseValue. Nothing is consumed on refusal, so the flag, not a moved cursor, stops
            // the callers.
            if (valueDepth >= MaxValueDepth)
            {
                depthExceeded = true;
                return nullptr;
            }
            readPos += 2;
            ++valueDepth;
            PDFObject* d = ParseDictionary();
            --valueDepth;
            return d;
        }
        ++readPos;
        return ParseHexString();
    case '[':
    {
        if (valueDepth >= MaxValueDepth)
        {
            depthExceeded = true;
            return nullptr;
        }
        ++readPos;
        ++valueDepth;
        PDFObject* a = ParseArray();
        --valueDepth;
        return a;
    }
    case '/':
        ++readPos;
        return ParseName();
    case '+':
    case '-':
    case '.':
        return ParseInteger();
    case 't':
    case 'f':
        return ParseBoolean();
    case 'n':
        if (inputSize - readPos >= 4 && std::memcmp(input + readPos + 1, "ull", 3) == 0)
        {
            readPos += 4;
            return new PDFObject_Null;
        }
        ++readPos;
        return nullptr;
    // The keyword stays unread because ParseObject still has to find it; the zero stands in for a
    // body, since null would count as damage.
    case 'e':
        // An empty object body: "endobj" right after the header.
        if (valueDepth == 0)
            return new PDFObject_Int(0);
        ++readPos;
        return nullptr;
    default:
        if (c >= '0' && c <= '9')
            return ParseNumberOrReference();
        // Nothing can start here: step over the byte.
        ++readPos;
        return nullptr;
    }
}

PDFObject* AITranslator::ParseNumberOrReference()
{
    const quint64 start = readPos;
    // The last scan is reused while start lies between its beginning and its stopper, because that
    // stopper is then still the next one. A long array of integers is thus scanned once, not once
    // per element. The lower bound covers a cursor that was moved back, as ExpandObjectStream may
    // do.
    if (!lookValid || start < lookFrom || start > lookStop)
    {
        const char* p = input + start;
        const char* end = input + inputSize;
        while (p < end && !IsNumberStopper(*p))
            ++p;
        lookFrom = start;
        lookStop = quint64(p - input);
        lookByte = p < end ? *p : '\0';
        lookValid = true;
    }
    if (lookStop >= inputSize)
    {
        // No stopper before the end: no value (and no closing bracket) follows.
        readPos = inputSize;
        return nullptr;
    }
    if (lookByte == '.')
        return ParseReal();
    if (lookByte == 'R')
    {
        int runs = 0;
        bool inRun = false;
        for (quint64 q = start; q < lookStop && runs <= 2; ++q)
        {
            const bool white = IsWhitespace(input[q]);
            if (white && !inRun)
                ++runs;
            inRun = white;
        }
        if (runs <= 2)
            return ParseReference();
    }
    return ParseInteger();
}

// Bytes other than digits and minus are ignored, so "+12" gives 12. Digits that run into the end
// of the input without a delimiter give null.
PDFObject* AITranslator::ParseInteger()
{
    quint64 q = readPos;
    while (q < inputSize && !IsDelimiter(input[q]))
    {
        if (input[q] == '.')
            return ParseReal();
        ++q;
    }
    if (q >= inputSize)
    {
        readPos = inputSize;
        return nullptr;
    }
    // In 64 bits, held at the 32-bit limits: long digit runs cannot overflow.
    constexpr qint64 cap = qint64(1) << 32;
    qint64 value = 0;
    bool negative = false;
    for (quint64 i = readPos; i < q; ++i)
    {
        const char c = input[i];
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            value = std::min(cap, value * 10 + (c - '0'));
    }
    readPos = q;
    if (negative)
        value = -value;
    // cap is 4294967296, beyond both limits, so a value held there still clamps correctly:
    // 99999999999 becomes 2147483647.
    value = std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return new PDFObject_Int(qint32(value));
}

// readPos moves past the examined bytes before a failure returns, so a bad number is not read
// twice. A foreign byte, as the e in "1.5e3", ends the attempt with null and stays unread.
PDFObject* AITranslator::ParseReal()
{
    const quint64 start = readPos;
    quint64 q = readPos;
    while (q < inputSize)
    {
        const char c = input[q];
        if (IsDelimiter(c))
            break;
        if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')))
        {
            readPos = q;
            return nullptr;
        }
        ++q;
    }
    readPos = q;
    if (q >= inputSize)
        return nullptr;
    bool ok = false;
    const float v = QByteArray(input + start, qsizetype(q - start)).toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return nullptr;
    return new PDFObject_Real(v);
}

PDFObject* AITranslator::ParseReference()
{
    const char* begin = input + readPos;
    const void* r = std::memchr(begin, 'R', size_t(inputSize - readPos));
    if (!r)
    {
        readPos = inputSize;
        return nullptr;
    }
    const char* stop = static_cast<const char*>(r);
    QByteArray text;
    bool white = false;
    // Runs of whitespace shrink to one space so that the split lines up: "12", two spaces and "0
    // R" become "12 0 ", whose first two parts are the number and the generation.
    for (const char* p = begin; p < stop; ++p)
    {
        if (IsWhitespace(*p))
        {
            if (!white)
                text.append(' ');
            white = true;
        }
        else
        {
            text.append(*p);
            white = false;
        }
    }
    readPos = quint64(stop - input) + 1;
    const QList<QByteArray> parts = text.split(' ');
    const qint32 number = parts.value(0).toInt();
    const qint32 generation = parts.value(1).toInt();
    return new PDFObject_Reference(number, generation);
}

// Starts behind the slash and stops on the delimiter, which the caller still needs: in
// "/Type/Page" the second slash begins the next name.
PDFObject* AITranslator::ParseName()
{
    const quint64 start = readPos;
    while (readPos < inputSize && !IsDelimiter(input[readPos]))
        ++readPos;
    return new PDFObject_Name(QByteArray(input + start, qsizetype(readPos - start)));
}

// Balanced inner parentheses belong to the text: "a(b)c)" yields a(b)c, with depth going 0, 1, 0
// before the last one closes the string. Escaped parentheses bypass the count. Input that ends
// before the closing one gives null.
PDFObject* AITranslator::ParseLiteralString()
{
    QByteArray out;
    int depth = 0;
    while (readPos < inputSize)
    {
        const char c = input[readPos++];
        if (c == '(')
        {
            ++depth;
            out.append(c);
        }
        else if (c == ')')
        {
            if (depth == 0)
                return new PDFObject_String(out);
            --depth;
            out.append(c);
        }
        else if (c == '\\')
        {
            if (readPos >= inputSize)
                break;
            const char e = input[readPos++];
            switch (e)
            {
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case '(':
            case ')':
            case '/':
            case '\\':
                out.append(e);
                break;
            default:
                if (e >= '0' && e <= '9')
                {
                    // Always three bytes, whatever the second and third are.
                    if (inputSize - readPos < 2)
                    {
                        readPos = inputSize;
                        return nullptr;
                    }
                    // "\101" gives 64 * 1 + 8 * 0 + 1 = 65, the letter A. The mask keeps the low
                    // eight bits, so 321 from "\501" also ends as 65.
                    const int v = 64 * (e - '0') + 8 * (input[readPos] - '0') + (input[readPos + 1] - '0');
                    out.append(char(v & 0xFF));
                    readPos += 2;
                }
                break;
            }
        }
        else
        {
            out.append(c);
        }
    }
    return nullptr;
}

// Digits are taken in adjacent pairs and whitespace between pairs is skipped: "48 65>" gives the
// two bytes of "He". A string without its closing bracket gives null.
PDFObject* AITranslator::ParseHexString()
{
    QByteArray out;
    while (readPos < inputSize)
    {
        const char c = input[readPos];
        if (c == '>')
        {
            ++readPos;
            return new PDFObject_String(out);
        }
        if (!IsHex(c))
        {
            ++readPos;
            continue;
        }
        if (readPos + 1 >= inputSize)
            break;
        const char next = input[readPos + 1];
        if (IsHex(next))
        {
            out.append(char((HexNibble(c) << 4) | HexNibble(next)));
            readPos += 2;
        }
        else if (next == '>')
        {
            // A lone last digit is dropped; the bracket still ends the string.
            ++readPos;
        }
        else
        {
            readPos += 2;
        }
    }
    readPos = inputSize;
    return nullptr;
}

PDFObject* AITranslator::ParseBoolean()
{
    if (input[readPos] != 'f')
    {
        if (inputSize - readPos < 4)
        {
            readPos = inputSize;
            return nullptr;
        }
        const bool isTrue = std::memcmp(input + readPos, "true", 4) == 0;
        readPos += 4;
        return isTrue ? new PDFObject_Bool(true) : nullptr;
    }
    readPos = std::min<quint64>(inputSize, readPos + 5);
    return new PDFObject_Bool(false);
}

// Unreadable elements are appended as null rather than dropped, so later ones keep their index. An
// array still open at the end of the input is discarded whole.
PDFObject* AITranslator::ParseArray()
{
    auto* array = new PDFObject_Array;
    SkipWhitespace();
    for (;;)
    {
        if (readPos >= inputSize)
        {
            delete array;
            return nullptr;
        }
        if (input[readPos] == ']')
        {
            ++readPos;
            return array;
        }
        PDFObject* value = ParseValue();
        if (depthExceeded)
        {
            delete value;
            delete array;
            return nullptr;
        }
        array->items.append(value);
        SkipWhitespace();
    }
}

// Unlike an array, a dictionary cut off by the end of the input is returned with the entries read
// so far. A repeated key keeps its last value through Set.
PDFObject* AITranslator::ParseDictionary()
{
    auto* dict = new PDFObject_Dictionary;
    SkipWhitespace();
    while (readPos < inputSize)
    {
        if (input[readPos] == '>' && Peek(1) == '>')
        {
            readPos += 2;
            break;
        }
        const char c = input[readPos++];
        QByteArray key;
        if (c == '/')
        {
            const quint64 start = readPos;
            while (readPos < inputSize && !IsDelimiter(input[readPos]))
                ++readPos;
            key = QByteArray(input + start, qsizetype(readPos - start));
            SkipWhitespace();
        }
        PDFObject* value = ParseValue();
        if (depthExceeded)
        {
            delete value;
            delete dict;
            return nullptr;
        }
        SkipWhitespace();
        dict->Set(key, value);
    }
    SkipWhitespace();
    // ParseStream takes over dict, even when it fails, so dict must not be used after this call.
    if (inputSize - readPos >= 6 && std::memcmp(input + readPos, "stream", 6) == 0)
    {
        readPos += 6;
        return ParseStream(dict);
    }
    return dict;
}

// Length is used when it leads to the end keyword; otherwise the keyword is searched for. Either
// way the keyword must follow the data, or the result is null.
PDFObject* AITranslator::ParseStream(PDFObject_Dictionary* dict)
{
    // The rest of the keyword's line and its end; the data starts after it.
    while (readPos < inputSize && input[readPos] != '\n' && input[readPos] != '\r')
        ++readPos;
    if (readPos < inputSize && input[readPos] == '\r')
        ++readPos;
    if (readPos < inputSize && input[readPos] == '\n')
        ++readPos;

    qint64 length = -1;
    if (const PDFObject* value = dict->Value(QByteArrayLiteral("Length")))
    {
        if (value->kind == PDFKind_Int)
        {
            length = static_cast<const PDFObject_Int*>(value)->value;
        }
        else if (value->kind == PDFKind_Reference)
        {
            // This finds the target only if it is already in the table. One defined later leaves
            // length at -1, and the search below finds the end instead.
            const PDFObject* target = ResolveObject(static_cast<const PDFObject_Reference*>(value)->object);
            if (target && target->kind == PDFKind_Int)
                length = static_cast<const PDFObject_Int*>(target)->value;
        }
    }
    static constexpr char marker[] = "endstream";
    const quint64 markerSize = 9;
    bool taken = false;
    if (length >= 0)
    {
        const quint64 end = readPos + quint64(length);
        // Too near the end of the input to compare here; the keyword check after the data settles
        // it.
        if (end + markerSize >= inputSize)
        {
            taken = true;
        }
        else
        {
            quint64 q = end;
            for (int k = 0; k < 2 && q < inputSize && (input[q] == '\r' || input[q] == '\n'); ++k)
                ++q;
            taken = q + markerSize <= inputSize && std::memcmp(input + q, marker, markerSize) == 0;
        }
    }
    // The first keyword found wins, less one line-break byte before it: "abc", a line feed and the
    // keyword put found at 4 and length at 3. If there is none, a stated length stands.
    if (!taken)
    {
        const QByteArrayView rest(input + readPos, qsizetype(inputSize - readPos));
        const qsizetype found = rest.indexOf(QByteArrayView(marker, qsizetype(markerSize)));
        if (found >= 0)
        {
            length = found;
            if (found > 0 && (rest.at(found - 1) == '\r' || rest.at(found - 1) == '\n'))
                --length;
        }
        else if (length < 0)
        {
            length = 0;
        }
    }
    // A length past the end takes what is there.
    length = std::min<qint64>(length, qint64(inputSize - readPos));

    auto* stream = new PDFObject_Stream(dict);
    stream->data = QByteArray(input + readPos, qsizetype(length));
    readPos += quint64(length);

    while (readPos < inputSize && IsWhitespace(input[readPos]))
        ++readPos;
    const quint64 start = readPos;
    while (readPos < inputSize && !IsWhitespace(input[readPos]))
        ++readPos;
    // The keyword has to be a whole word: "endstreamendobj" has 15 bytes and is refused. Deleting
    // the stream frees dict as well.
    if (readPos - start != markerSize || std::memcmp(input + start, marker, markerSize) != 0)
    {
        delete stream;
        return nullptr;
    }
    // An image too large to import is refused where it is drawn; its data
    // is never inflated.
    if (!ImageStreamTooLarge(dict))
        DecodeStream(stream, budget.get());
    return stream;
}

// The table is keyed by number alone, so generation plays no part. Text between the value and
// "endobj" is skipped line by line; an object that lacks the keyword counts as damaged.
bool AITranslator::ParseObject(qint32 number, qint32 generation)
{
    Q_UNUSED(generation);
    valueDepth = 0;
    PDFObject* value = ParseValue();
    if (!value)
        return false;
    for (;;)
    {
        QByteArray line;
        const bool ended = ReadLine(line);
        // Tested before ended, so a final "endobj" without a line break is still accepted.
        if (line == "endobj" || line.startsWith("endobj "))
        {
            // The text after the keyword is scanned again.
            if (line.size() > 6)
                readPos = lineStart + 6;
            break;
        }
        if (!ended)
        {
            delete value;
            return false;
        }
    }
    // Expansion comes before the stream itself is entered: an inner object of the same number
    // could otherwise replace and delete the stream while its data is being read. The result is
    // ignored, so objects unpacked before a failure stay.
    if (value->kind == PDFKind_Stream)
    {
        auto* stream = static_cast<PDFObject_Stream*>(value);
        if (DictHasName(stream->dict, QByteArrayLiteral("Type"), QByteArrayLiteral("ObjStm")))
            ExpandObjectStream(stream);
    }
    EnterObject(number, value);
    return true;
}

// Takes ownership of object; the last definition of a number wins.
void AITranslator::EnterObject(qint32 number, PDFObject* object)
{
    auto it = objects.find(number);
    if (it != objects.end())
    {
        delete it.value();
        it.value() = object;
    }
    else
    {
        objects.insert(number, object);
    }
    // Cached results are raw pointers into the table, and misses are cached too, so a change can
    // make either stale.
    typeCache.clear();
}

// Objects are found by scanning the text, not through offsets listed in the file. "12 0 obj"
// splits into three parts and is a header; text with fewer parts is passed over.
void AITranslator::LoadObjects()
{
    while (readPos < inputSize)
    {
        QByteArray text;
        ReadToken(text);
        TrimLine(text);
        if (text.startsWith('%'))
            continue;
        if (!text.endsWith("obj") || text.endsWith("endobj"))
            continue;
        const QList<QByteArray> parts = text.split(' ');
        if (parts.size() < 3)
            continue;
        const qint32 number = parts.at(0).toInt();
        const qint32 generation = parts.at(1).toInt();
        if (!ParseObject(number, generation))
        {
            // A damaged body loses the whole table.
            qDeleteAll(objects);
            objects.clear();
            typeCache.clear();
            return;
        }
    }
}

// The data opens with pairs of object number and offset, the offsets counted from First. With
// First 10 and the header "11 0 12 5", object 11 starts at byte 10 and object 12 at byte 15.
bool AITranslator::ExpandObjectStream(PDFObject_Stream* stream)
{
    const PDFObject* first = stream->dict ? stream->dict->Value(QByteArrayLiteral("First")) : nullptr;
    if (!first || first->kind != PDFKind_Int)
        return false;
    const qint64 firstOffset = static_cast<const PDFObject_Int*>(first)->value;
    if (firstOffset < 0)
        return false;
    const QByteArray& data = stream->data;
    QByteArray header = data.left(qsizetype(std::min<qint64>(firstOffset, data.size())));
    TrimLine(header);
    const QList<QByteArray> tokens = header.simplified().split(' ');
    // Splitting an empty text gives one empty token, which the test for pairs would refuse; an
    // empty header means no objects, not damage.
    if (header.simplified().isEmpty())
        return true;
    if (tokens.size() % 2 != 0)
        return false;
    AITranslator reader;
    reader.budget = budget;
    reader.nestLevel = nestLevel;
    // The reader points straight into stream->data, which must stay unchanged until the loop ends.
    // Its values go into this object's table, not its own.
    reader.SetInput(data.constData(), data.size());
    // Objects may not be read over and over from overlapping offsets: all
    // of them together read at most the data twice.
    qint64 parsed = 0;
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2)
    {
        // With 100 bytes of data, two overlapping objects of 60 bytes bring parsed to 120, and a
        // third is refused.
        if (parsed > data.size())
            return false;
        const qint32 number = tokens.at(i).toInt();
        bool ok = false;
        const qint64 offset = tokens.at(i + 1).toLongLong(&ok);
        if (!ok || offset < 0 || firstOffset + offset > data.size())
            return false;
        reader.readPos = quint64(firstOffset + offset);
        reader.valueDepth = 0;
        PDFObject* value = reader.ParseValue();
        if (!value)
            return false;
        parsed += qint64(reader.readPos) - (firstOffset + offset);
        EnterObject(number, value);
    }
    return true;
}

PDFObject* AITranslator::ResolveObject(qint32 number) const
{
    return objects.value(number, nullptr);
}

// Follows one reference, not a chain: a target that is itself a reference fails the kind test,
// unless that kind was asked for. The result stays owned by the dictionary or the table.
PDFObject* AITranslator::GetDictEntry(const PDFObject_Dictionary* dict, const QByteArray& key, qint32 kind)
{
    if (!dict)
        return nullptr;
    PDFObject* value = dict->Value(key);
    if (!value)
        return nullptr;
    if (value->kind == PDFKind_Reference)
    {
        const qint32 number = static_cast<const PDFObject_Reference*>(value)->object;
        auto it = objects.constFind(number);
        if (it == objects.constEnd())
        {
            if (DebugLogEnabled)
                qDebug() << "PDF dict can't find reference" << number << "looking for" << key;
            return nullptr;
        }
        value = it.value();
        if (!value)
            return nullptr;
    }
    return value->kind == kind ? value : nullptr;
}

// Looks at plain dictionaries only, so a stream whose dictionary matches is not found. The first
// match in the table's order wins.
PDFObject_Dictionary* AITranslator::FindObjectByType(const QByteArray& key, const QByteArray& value)
{
    // The NUL keeps the halves apart: without it, "ab" with "c" and "a" with "bc" would share a
    // cache entry.
    const QByteArray cacheKey = key + '\0' + value;
    auto cached = typeCache.constFind(cacheKey);
    if (cached != typeCache.constEnd())
        return cached.value();
    PDFObject_Dictionary* found = nullptr;
    for (PDFObject* object : std::as_const(objects))
    {
        if (object && object->kind == PDFKind_Dictionary &&
            DictHasName(static_cast<PDFObject_Dictionary*>(object), key, value))
        {
            found = static_cast<PDFObject_Dictionary*>(object);
            break;
        }
    }
    // A null result is stored too, which spares another full scan until EnterObject clears the
    // cache.
    typeCache.insert(cacheKey, found);
    return found;
}
