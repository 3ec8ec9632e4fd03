/*
 * Undoes the filters of a PDF stream in place and unpacks Zstandard bodies, with the output
 * charged to a shared DecodeBudget. DecodeStream walks the filter names in order and passes the
 * result of one to the next: the ASCII filters rewrite the buffer, while Flate and LZW read
 * moved-out input and fill the emptied buffer. The decoders charge the budget once, with the final
 * size, after the work has succeeded, so a decoder that fails charges nothing. A null budget lifts
 * the limit. LzwDecoder keeps its bit buffer and string table as members and resets them at the
 * start of Decode, so one object can decode several inputs in turn.
 */
#include "formats/PdfFilters.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "formats/PdfObject.h"

#include <QCoreApplication>
#include <QDebug>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

bool DecodeBudget::Take(qint64 bytes)
{
    // A refusal changes nothing, so a smaller request may still pass: with 100 left, Take(150)
    // fails and a following Take(80) leaves 20.
    if (bytes > remaining)
        return false;
    remaining -= bytes;
    return true;
}

bool DecodeBudget::Spend(qint64 bytes)
{
    if (bytes > remaining)
    {
        // With 100 left, Spend(150) drops to 0, and from then on requests for one byte or more are
        // refused. ImageFitsBudget relies on this to stop decoding further pictures.
        remaining = 0;
        return false;
    }
    remaining -= bytes;
    return true;
}

namespace
{
bool IsWhite(char c)
{
    // The null byte counts as white here; AsciiHexDecode takes it out again.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 lies outside 0 to 15, so callers can tell a non-digit from the digit 0.
    return -1;
}

// The stream's filter names in order: a name, or the names and strings of an
// array.
QList<QByteArray> FilterNames(const PDFObject* filter)
{
    QList<QByteArray> names;
    // A missing filter, or one that is neither a name nor an array, gives an empty list;
    // DecodeStream's loop then does nothing and the stream counts as decoded.
    if (!filter)
        return names;
    if (filter->kind == PDFKind_Name)
    {
        names.append(static_cast<const PDFObject_Name*>(filter)->value);
    }
    else if (filter->kind == PDFKind_Array)
    {
        for (const PDFObject* item : static_cast<const PDFObject_Array*>(filter)->items)
        {
            if (item && item->kind == PDFKind_Name)
                names.append(static_cast<const PDFObject_Name*>(item)->value);
            else if (item && item->kind == PDFKind_String)
                names.append(static_cast<const PDFObject_String*>(item)->value);
        }
    }
    return names;
}
} // namespace

bool AsciiHexDecode(QByteArray& data, DecodeBudget* budget)
{
    QByteArray out;
    // Two digits make one byte; the extra byte is for an odd digit at the end.
    out.reserve(data.size() / 2 + 1);
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n)
    {
        const char c = data.at(i);
        // A null byte is not skipped: it falls through to HexValue and ends the decoding.
        if (IsWhite(c) && c != '\0')
        {
            ++i;
            continue;
        }
        const int high = HexValue(c);
        // The end marker '>' is not a digit and stops here; so does any other stray byte, and what
        // was decoded before it is kept.
        if (high < 0)
            break;
        // A lone last digit is the high half of a byte whose low half is 0: "4>" has high 4 and
        // low -1, and gives 0x40.
        const int low = i + 1 < n ? HexValue(data.at(i + 1)) : -1;
        out.append(char((high << 4) | (low < 0 ? 0 : low)));
        i += 2;
    }
    // On refusal the input is dropped as well, so that a caller cannot take the encoded bytes for
    // decoded ones.
    if (budget && !budget->Take(out.size()))
    {
        data.clear();
        return false;
    }
    data = std::move(out);
    return true;
}

bool Ascii85Decode(QByteArray& data, DecodeBudget* budget)
{
    // Powers of 85 from the fourth down to 1: the first character of a group weighs most.
    static constexpr quint64 place[5] = {52200625ULL, 614125ULL, 7225ULL, 85ULL, 1ULL};
    QByteArray out;
    out.reserve(data.size());
    quint64 group = 0;
    int count = 0;
    // Writes the leading `bytes` bytes of a 32-bit value, highest first: 0x41424300 with 3 bytes
    // gives "ABC".
    auto put = [&out](quint64 value, int bytes)
    {
        const quint32 v = quint32(value);
        for (int b = 0; b < bytes; ++b)
            out.append(char((v >> (24 - 8 * b)) & 0xFF));
    };
    for (const char c : std::as_const(data))
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0')
            continue;
        if (c >= '!' && c <= 'u')
        {
            group += quint64(uchar(c) - 33) * place[count];
            if (++count == 5)
            {
                put(group, 4);
                group = 0;
                count = 0;
            }
            continue;
        }
        // 'z' is shorthand for four zero bytes.
        if (c == 'z')
        {
            out.append(4, '\0');
            group = 0;
            count = 0;
            continue;
        }
        // The end marker (or any other byte): a short last group is padded.
        if (count > 0)
        {
            // The missing characters are made up for by one unit of the last place present, since
            // plain zeros would round the value down. "5l" gives 20 * 85^4 + 75 * 85^3 =
            // 1090071875, whose top byte is 0x40; adding 85^3 makes 1090686000 with top byte 0x41,
            // the encoded "A".
            quint64 pad = 1;
            for (int k = 0; k < 5 - count; ++k)
                pad *= 85;
            // A group of n characters carries n - 1 bytes, so a single left-over character yields
            // nothing.
            put(group + pad, count - 1);
        }
        count = 0;
        break;
    }
    out.squeeze();
    if (budget && !budget->Take(out.size()))
    {
        data.clear();
        return false;
    }
    data = std::move(out);
    return true;
}

bool InflateData(const char* bytes, qsizetype size, QByteArray& out, DecodeBudget* budget)
{
    out.clear();
    z_stream zs;
    // inflateInit reads the allocator and input fields, so they must be set first: null allocators
    // select zlib's own, and an avail_in of 0 makes the first feed() load the input.
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK)
        return false;
    const auto* next = reinterpret_cast<const Bytef*>(bytes);
    // A negative size is treated as empty input.
    qint64 left = size > 0 ? size : 0;
    auto feed = [&]
    {
        // zlib counts its input in a uInt, which may be narrower than the size given. Longer input
        // is handed over in slices, the next one once the last is used up.
        if (zs.avail_in == 0 && left > 0)
        {
            const uInt n = uInt(std::min<qint64>(left, std::numeric_limits<uInt>::max()));
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = n;
            next += n;
            left -= n;
        }
    };
    // The output gathers in pieces joined once at the end, so that a stream
    // stopped at the limit never held more than the limit.
    constexpr qsizetype PieceSize = qsizetype(1) << 20;
    QList<QByteArray> pieces;
    QByteArray piece;
    qint64 total = 0;
    char window[2048];
    int ret = Z_OK;
    uInt produced = 0;
    bool overLimit = false;
    for (;;)
    {
        feed();
        zs.next_out = reinterpret_cast<Bytef*>(window);
        zs.avail_out = sizeof(window);
        ret = inflate(&zs, Z_PARTIAL_FLUSH);
        produced = uInt(sizeof(window)) - zs.avail_out;
        // Tested before the window joins the output, so an overshoot stays within the 2048 bytes
        // of the window.
        if (budget && !budget->Allows(total + qint64(produced)))
        {
            overLimit = true;
            break;
        }
        if (produced > 0)
        {
            // A piece never grows past 1 MiB, which is 512 full windows. The first piece grows as
            // needed, so a short stream does not reserve a whole MiB.
            if (piece.size() + qsizetype(produced) > PieceSize)
            {
                // Long output: later pieces are taken whole at once.
                pieces.append(std::move(piece));
                piece = QByteArray();
                piece.reserve(PieceSize);
            }
            piece.append(window, produced);
            total += produced;
        }
        if (ret != Z_OK)
            break;
    }
    // Tells a stream that was cut short from one that went wrong with input still waiting.
    const bool noInput = zs.avail_in == 0 && left == 0;
    // Z_BUF_ERROR means that inflate could make no progress. With the input used up and nothing
    // produced, the data simply ended early and its output is kept; empty input ends the same way,
    // with an empty result. Other codes, such as a data error, fail.
    bool ok = !overLimit && (ret == Z_STREAM_END || (ret == Z_BUF_ERROR && noInput && produced == 0));
    if (zs.msg && DebugLogEnabled)
        qDebug() << "inflate:" << zs.msg;
    if (overLimit && DebugLogEnabled)
        qDebug() << "inflate: decoded data past the import's limit";
    inflateEnd(&zs);
    if (ok && budget && !budget->Take(total))
        ok = false;
    // `out` was cleared at the start and is not written before this point, so a failure leaves it
    // empty.
    if (!ok)
        return false;
    // Output that fitted one piece is moved out without the joining copy below.
    if (pieces.isEmpty())
    {
        piece.squeeze();
        out = std::move(piece);
        return true;
    }
    pieces.append(std::move(piece));
    out.reserve(qsizetype(total));
    for (const QByteArray& p : std::as_const(pieces))
        out.append(p);
    return ok;
}

bool ZstdDecompress(const QByteArray& input, QByteArray& out, DecodeBudget* budget)
{
    out = QByteArray();
    const size_t inChunk = ZSTD_DStreamInSize();
    const size_t outChunk = ZSTD_DStreamOutSize();
    // Both passes use these two buffers. The nothrow form turns a failed allocation into a false
    // result instead of an exception.
    std::unique_ptr<char[]> inBuffer(new (std::nothrow) char[inChunk]);
    if (!inBuffer)
    {
        if (DebugLogEnabled)
            qDebug() << "Unable to allocate input memory for ZStd decompress!";
        return false;
    }
    std::unique_ptr<char[]> outBuffer(new (std::nothrow) char[outChunk]);
    if (!outBuffer)
    {
        if (DebugLogEnabled)
            qDebug() << "Unable to allocate output memory for ZStd decompress!";
        return false;
    }
    const qint64 limit = budget ? budget->remaining : std::numeric_limits<qint64>::max();

    // One pass over the input; `target` null counts only.
    auto pass = [&](char* target, qint64 capacity, qint64& produced, size_t& last) -> bool
    {
        // A pass needs a fresh context, because it starts again from the first byte of the input.
        ZSTD_DCtx* dctx = ZSTD_createDCtx();
        if (!dctx)
        {
            if (DebugLogEnabled)
                qDebug() << "ZSTD_createDCtx() failed!";
            return false;
        }
        produced = 0;
        last = 0;
        qsizetype pos = 0;
        while (pos < input.size())
        {
            const size_t n = std::min<size_t>(inChunk, size_t(input.size() - pos));
            std::memcpy(inBuffer.get(), input.constData() + pos, n);
            pos += qsizetype(n);
            ZSTD_inBuffer in{inBuffer.get(), n, 0};
            // A small input chunk can expand to many output buffers, so the inner loop runs until
            // the chunk is consumed.
            while (in.pos < in.size)
            {
                ZSTD_outBuffer o{outBuffer.get(), outChunk, 0};
                last = ZSTD_decompressStream(dctx, &o, &in);
                if (ZSTD_isError(last))
                {
                    if (DebugLogEnabled)
                        qDebug() << "Error decompressing ZStd stream: " << ZSTD_getErrorName(last);
                    ZSTD_freeDCtx(dctx);
                    return false;
                }
                // Must come before the copy: in the second pass `capacity` is the size of
                // `target`, so this test also keeps the write within the buffer.
                if (produced + qint64(o.pos) > capacity)
                {
                    if (DebugLogEnabled)
                        qDebug() << "Error decompressing ZStd stream: "
                                 << "decoded size past the import's limit";
                    ZSTD_freeDCtx(dctx);
                    return false;
                }
                if (target)
                    std::memcpy(target + produced, outBuffer.get(), o.pos);
                produced += qint64(o.pos);
            }
        }
        ZSTD_freeDCtx(dctx);
        return true;
    };

    qint64 counted = 0;
    size_t last = 0;
    // The counting pass stores nothing, so input that would decode past the limit is refused
    // before the result buffer is allocated.
    if (!pass(nullptr, limit, counted, last))
        return false;
    // Empty output counts as failure, and so does empty input.
    if (counted < 1)
        return false;
    QByteArray buffer;
    buffer.resize(qsizetype(counted));
    // Where qsizetype has 32 bits the cast may cut the count; the comparison then rejects the
    // buffer.
    if (buffer.size() != counted)
        return false;
    qint64 written = 0;
    if (!pass(buffer.data(), counted, written, last))
        return false;
    // ZSTD_decompressStream returns 0 when a frame is complete and flushed. Anything else at the
    // end of the input means that the last frame was cut short, which is an error here, unlike in
    // InflateData.
    if (last != 0)
    {
        if (DebugLogEnabled)
            qDebug() << "ZStd EOF before end of stream: " << last;
        return false;
    }
    if (budget && !budget->Take(written))
        return false;
    buffer.truncate(qsizetype(written));
    out = std::move(buffer);
    return true;
}

// --- LZW ---

void LzwDecoder::ResetTable()
{
    // Codes 0 to 255 stand for their own byte. 256 (clear) and 257 (end) hold placeholders of
    // length 0, so that the first string added gets code 258, its index in the table.
    table.resize(258);
    for (int i = 0; i < 256; ++i)
        table[i] = Entry{-1, quint8(i), quint8(i), 1};
    table[256] = Entry{};
    table[257] = Entry{};
    width = 9;
}

bool LzwDecoder::ReadCode(int& code)
{
    // Unread bits sit at the top of `bits`. Loading stops at 25 or more, because with 24 held the
    // next byte still fits at shift 0, while another would not.
    while (bitCount < 25 && inputPos < inputSize)
    {
        bits |= quint32(input[inputPos++]) << (24 - bitCount);
        bitCount += 8;
    }
    // Fewer bits than one code can only be padding at the end of the input.
    if (bitCount < width)
        return false;
    // With width 9 the bytes 80 0B fill the top as 0x800B0000; shifted right by 23 this gives 256,
    // the clear code.
    code = int(bits >> (32 - width));
    bits <<= width;
    bitCount -= width;
    return true;
}

bool LzwDecoder::Emit(qint32 code, QByteArray& out, DecodeBudget* budget)
{
    const qint32 length = table.at(code).length;
    // Tested before `out` grows. The flag lets Decode report the limit as the cause rather than
    // bad data.
    if (budget && !budget->Allows(out.size() + qint64(length)))
    {
        overBudget = true;
        return false;
    }
    const qsizetype at = out.size();
    out.resize(at + length);
    char* p = out.data() + at + length;
    // The prefix links lead from the last byte of a string to its first, so the room just made is
    // filled from its end backwards. The test on `p` keeps the writing inside that room.
    for (qint32 c = code; c >= 0 && p > out.data() + at; c = table.at(c).prefix)
        *--p = char(table.at(c).last);
    return true;
}

bool LzwDecoder::AddEntry(qint32 prefix, quint8 last)
{
    const Entry& p = table.at(prefix);
    // The first byte is copied from the prefix, so that Decode can get it without walking the
    // chain. The new entry is built from `p` before append runs, since growing the list could move
    // what `p` refers to.
    table.append(Entry{prefix, last, p.length > 0 ? p.first : last, p.length + 1});
    int w = 0;
    // The width is the bit count of the table size plus one, which widens the codes one entry
    // early: at 510 entries 511 still needs 9 bits, at 511 entries 512 needs 10.
    for (qint64 n = table.size() + 1; n > 0; n >>= 1)
        ++w;
    width = std::min(w, MaxCodeWidth);
    widestCode = std::max(widestCode, width);
    return true;
}

bool LzwDecoder::Decode(const char* bytes, qsizetype size, QByteArray& out, DecodeBudget* budget)
{
    out.clear();
    input = reinterpret_cast<const uchar*>(bytes);
    inputSize = size;
    inputPos = 0;
    bitCount = 0;
    bits = 0;
    overBudget = false;
    widestCode = 9;
    // Reserving the full size up front spares the table from moving while it grows.
    table.clear();
    table.reserve(MaxTableSize);
    ResetTable();
    qint32 previous = 0;
    quint8 previousFirst = 0;
    if (size <= 0)
        return false;

    auto oops = []
    {
        if (DebugLogEnabled)
            qDebug() << "oops - LZW decode OOB error";
        return false;
    };
    // Ends go through here so that the output is charged once, and only on success.
    auto done = [&](bool ok)
    {
        if (overBudget && DebugLogEnabled)
            qDebug() << "LZW decode: decoded data past the import's limit";
        if (ok && budget && !budget->Take(out.size()))
            ok = false;
        return ok;
    };
    // Data that stops without an end code still counts as success, provided that the bits left
    // over cannot hold another code.
    auto endOfInput = [&]
    {
        if (inputPos >= inputSize && bitCount < width)
        {
            if (DebugLogEnabled)
                qDebug() << "Problem decoding LZ data - EOB not encountered";
            return true;
        }
        return false;
    };

    for (;;)
    {
        int code = 0;
        // Fails for an input of one byte, which is too short for a 9-bit code.
        if (!ReadCode(code))
            return done(false);
        if (code == 257)
            return done(true);
        if (code == 256)
        {
            // Must come before the next ReadCode, since the code after a clear is 9 bits wide
            // again.
            ResetTable();
            // A clear code with nothing decodable after it ends the data.
            if (!ReadCode(code) || code == 257)
                return done(true);
            if (code >= 256)
                return done(oops());
            // The first code after a clear has no string before it, so it is written out without
            // adding a table entry.
            if (!Emit(code, out, budget))
                return done(false);
            previous = code;
            previousFirst = table.at(code).first;
            if (endOfInput())
                return done(true);
            continue;
        }
        const bool known = code < table.size();
        const bool previousKnown = previous < table.size();
        quint8 first;
        if (known)
        {
            if (!Emit(code, out, budget))
                return done(false);
            first = table.at(code).first;
        }
        else if (previousKnown)
        {
            // The code may name the very entry this step is about to add. Its string is then the
            // previous one plus that string's own first byte: after a clear, codes 65 and 258 give
            // "A", then "AA", and 258 is added as "AA" below.
            if (!Emit(previous, out, budget))
                return done(false);
            // Emit tested the previous string alone, so the extra byte needs its own test.
            if (budget && !budget->Allows(out.size() + 1))
            {
                overBudget = true;
                return done(false);
            }
            out.append(char(previousFirst));
            first = previousFirst;
        }
        else
        {
            return done(oops());
        }
        // A full table stays as it is, and so does the code width, until a clear code arrives.
        if (table.size() < MaxTableSize)
        {
            if (!previousKnown)
                return done(oops());
            // The new string is the previous one plus the first byte of the current one, which is
            // why `first` must be known by now.
            AddEntry(previous, first);
        }
        previous = code;
        previousFirst = first;
        if (endOfInput())
            return done(true);
    }
}

// --- streams ---

bool DecodeStream(PDFObject_Stream* stream, DecodeBudget* budget)
{
    if (!stream)
        return false;
    // Keeps the filters from running a second time over bytes that are already decoded.
    if (stream->decoded)
        return true;
    const PDFObject* filter = stream->dict ? stream->dict->Value(QByteArrayLiteral("Filter")) : nullptr;
    if (!filter)
    {
        stream->decoded = true;
        return true;
    }
    bool result = true;
    for (const QByteArray& name : FilterNames(filter))
    {
        if (name == "FlateDecode")
        {
            // Once a filter has failed there is nothing worth inflating.
            if (!result)
                continue;
            // The input is moved out because InflateData clears its output first; one buffer
            // cannot serve as both.
            const QByteArray in = std::move(stream->data);
            stream->data = QByteArray();
            result = InflateData(in.constData(), in.size(), stream->data, budget);
            if (!result)
            {
                if (DebugLogEnabled)
                    qDebug() << "Error: Failed to inflate stream";
                stream->data = QByteArray();
            }
        }
        else if (name == "ASCIIHexDecode")
        {
            if (!AsciiHexDecode(stream->data, budget))
                result = false;
        }
        else if (name == "ASCII85Decode")
        {
            if (!Ascii85Decode(stream->data, budget))
                result = false;
        }
        else if (name == "DCTDecode" || name == "CCITTFaxDecode")
        {
            // Left encoded for the image reader.
        }
        else if (name == "LZWDecode")
        {
            const QByteArray in = std::move(stream->data);
            stream->data = QByteArray();
            LzwDecoder lzw;
            result = lzw.Decode(in.constData(), in.size(), stream->data, budget);
        }
        else
        {
            // One box per unknown name and import: a file with many such
            // streams must not bury the user in boxes.
            if (!budget || !budget->reportedFilters.contains(name))
            {
                // Without a budget there is nowhere to remember the name, and the box appears for
                // each such filter met.
                if (budget)
                    budget->reportedFilters.insert(name);
                ShowCriticalMessage(QStringLiteral("PDF ") +
                                        QCoreApplication::translate("AITranslator", "Error"),
                                    QCoreApplication::translate("AITranslator", "Unknown stream filter: ") +
                                        QString::fromLatin1(name));
            }
            result = false;
        }
    }
    stream->decoded = result;
    return result;
}
