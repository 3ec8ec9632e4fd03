#pragma once

#include <QByteArray>
#include <QSet>
#include <QtGlobal>

class PDFObject_Stream;

// What one import may still decode, shared by every stream and nested
// import of it: inflated, LZW, base-85 and hexadecimal output and
// Zstandard bodies all count. A filter that would pass the limit fails.
struct DecodeBudget
{
    // Decoded bytes one import may produce in all.
    static constexpr qint64 DefaultLimit = qint64(1) << 30;

    explicit DecodeBudget(qint64 limit = DefaultLimit) : remaining(limit) {}

    // Takes `bytes` from what is left; false (nothing taken) past the limit.
    bool Take(qint64 bytes);
    bool Allows(qint64 bytes) const { return bytes <= remaining; }
    // Like Take, but a request past the limit uses up what is left, so that
    // work refused once is not tried again and again.
    bool Spend(qint64 bytes);

    qint64 remaining;
    // Unknown filter names already reported to the user in this import.
    QSet<QByteArray> reportedFilters;
};

// Applies the stream's filters in place; the result is also stored in the
// stream's decoded flag. Image codecs (DCT, CCITT) are left to the image
// reader. An unknown filter is reported once per name and import.
bool DecodeStream(PDFObject_Stream* stream, DecodeBudget* budget);

// A zlib stream (two-byte header) into `out`. A stream cut short keeps what
// was decoded and counts as success. Null budget: no limit.
bool InflateData(const char* bytes, qsizetype size, QByteArray& out, DecodeBudget* budget);

// Zstandard frames into `out`, sized by a first counting pass.
bool ZstdDecompress(const QByteArray& input, QByteArray& out, DecodeBudget* budget);

// In place; the ASCII filters fail only when the budget runs out.
bool AsciiHexDecode(QByteArray& data, DecodeBudget* budget);
bool Ascii85Decode(QByteArray& data, DecodeBudget* budget);

// PDF's LZW: early code-width change, no decode parameters.
class LzwDecoder
{
public:
    static constexpr int MaxCodeWidth = 12;
    static constexpr int MaxTableSize = 4096;

    bool Decode(const char* bytes, qsizetype size, QByteArray& out, DecodeBudget* budget = nullptr);

    // The widest code met so far (9 to 12); for checks of the width steps.
    int widestCode = 9;

private:
    struct Entry
    {
        qint32 prefix = -1; // code of the string without its last byte
        quint8 last = 0;
        quint8 first = 0;
        qint32 length = 0; // 0 for the clear and end codes
    };
    bool ReadCode(int& code);
    void ResetTable();
    bool Emit(qint32 code, QByteArray& out, DecodeBudget* budget);
    bool AddEntry(qint32 prefix, quint8 last);

    const uchar* input = nullptr;
    qint64 inputSize = 0;
    qint64 inputPos = 0;
    int bitCount = 0;
    int width = 9;
    quint32 bits = 0;
    QList<Entry> table;
    bool overBudget = false;
};
