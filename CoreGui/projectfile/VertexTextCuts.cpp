#include "CoreGui/projectfile/VertexTextCuts.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/projectfile/ProjectXml.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
// The elements whose texts are cut, by kind.
constexpr const char* kNames[] = {"VertList", "XForm", "PrimList"};

const char* Find(const char* begin, const char* end, const char* what, size_t length)
{
    if (end - begin < qsizetype(length))
        return nullptr;
    return static_cast<const char*>(memmem(begin, size_t(end - begin), what, length));
}

bool StartsWith(const char* p, const char* end, const char* what)
{
    const size_t length = std::strlen(what);
    return end - p >= qsizetype(length) && std::memcmp(p, what, length) == 0;
}

// The XML declaration names no encoding, or UTF-8.
bool DeclaresUtf8(const char* begin, const char* end)
{
    if (!StartsWith(begin, end, "<?xml"))
        return true;
    const char* close = Find(begin, end, "?>", 2);
    if (!close)
        return false;
    const char* at = Find(begin, close, "encoding", 8);
    if (!at)
        return true;
    const char* p = at + 8;
    while (p < close && (*p == ' ' || *p == '\t' || *p == '\n'))
        ++p;
    if (p >= close || *p++ != '=')
        return false;
    while (p < close && (*p == ' ' || *p == '\t' || *p == '\n'))
        ++p;
    if (p >= close || (*p != '"' && *p != '\''))
        return false;
    const char quote = *p++;
    const char* valueEnd = static_cast<const char*>(std::memchr(p, quote, size_t(close - p)));
    if (!valueEnd || valueEnd - p != 5)
        return false;
    static constexpr char utf8[] = "utf-8";
    for (int i = 0; i < 5; ++i)
        if (char(p[i] | (p[i] >= 'A' && p[i] <= 'Z' ? 0x20 : 0)) != utf8[i])
            return false;
    return true;
}

bool IsPlain(uchar c)
{
    const uchar lower = c | 0x20;
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') || c == ' ' || c == '.' || c == '+' ||
           c == '-';
}

// The first byte from `p` on that is not plain, or the second "-" of a
// "--"; `end` when there is none.
const char* PlainRun(const char* p, const char* end)
{
#ifdef __SSE2__
    // Sixteen bytes a step: these texts are most of a large file.
    bool dashBefore = false;
    while (end - p >= 16)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
        // Unsigned ranges through signed compares: shift into range first.
        const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(c, _mm_set1_epi8(char('0' + 128))),
                                             _mm_set1_epi8(char(-128 + 10)));
        const __m128i letter = _mm_cmplt_epi8(_mm_sub_epi8(lower, _mm_set1_epi8(char('a' + 128))),
                                              _mm_set1_epi8(char(-128 + 26)));
        const __m128i dash = _mm_cmpeq_epi8(c, _mm_set1_epi8('-'));
        const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')),
                                                        _mm_cmpeq_epi8(c, _mm_set1_epi8('.'))),
                                           _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('+')), dash));
        const unsigned plain = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(digit, letter), other)));
        const unsigned dashes = unsigned(_mm_movemask_epi8(dash));
        const unsigned doubled = (dashes & (dashes << 1 | (dashBefore ? 1u : 0u))) & 0xFFFF;
        const unsigned stop = (~plain & 0xFFFF) | doubled;
        if (stop)
            return p + std::countr_zero(stop);
        dashBefore = (dashes & 0x8000) != 0;
        p += 16;
    }
    if (dashBefore && p < end && *p == '-')
        return p;
#endif
    for (; p < end; ++p)
        if (!IsPlain(uchar(*p)) || (*p == '-' && p + 1 < end && p[1] == '-'))
            return *p == '-' ? p + 1 : p;
    return end;
}

// The text of a plain "VertList", "XForm" or "PrimList" element that opens
// the line [begin, end) after indentation, on a line that names none of
// them anywhere else; `kind` tells which.
bool PlainElement(const char* begin, const char* end, const char*& text, const char*& textEnd, int& kind)
{
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (end - p < 2 || p[0] != '<')
        return false;
    kind = -1;
    size_t length = 0;
    for (int k = 0; k < int(std::size(kNames)); ++k)
    {
        length = std::strlen(kNames[k]);
        if (end - p > qsizetype(length + 1) && std::memcmp(p + 1, kNames[k], length) == 0 && p[length + 1] == '>')
        {
            kind = k;
            break;
        }
    }
    if (kind < 0)
        return false;
    const char* name = kNames[kind];
    text = p + length + 2;
    textEnd = PlainRun(text, end);
    if (textEnd == text || end - textEnd < qsizetype(length + 3) || textEnd[0] != '<' || textEnd[1] != '/' ||
        std::memcmp(textEnd + 2, name, length) != 0 || textEnd[2 + length] != '>')
        return false;
    const char* after = textEnd + length + 3;
    for (const char* other : kNames)
        if (Find(after, end, other, std::strlen(other)))
            return false;
    return true;
}
} // namespace

bool VertexTextCuts::IsUtf8(const char* begin, const char* end)
{
    const auto* p = reinterpret_cast<const uchar*>(begin);
    const auto* const stop = reinterpret_cast<const uchar*>(end);
    while (p < stop)
    {
        // ASCII eight bytes at a time.
        if (stop - p >= 8)
        {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0)
            {
                p += 8;
                continue;
            }
        }
        const uchar c = *p;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        qsizetype length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        }
        else
            return false;
        if (stop - p < length || p[1] < low || p[1] > high)
            return false;
        for (qsizetype i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += length;
    }
    return true;
}

namespace
{
bool IsUtf8Text(const char* begin, const char* end)
{
    return VertexTextCuts::IsUtf8(begin, end);
}

// One stretch of the bytes, whole lines: whether it qualifies, and the
// texts on its lines, their lines counted from the stretch's first.
struct Stretch
{
    const char* begin = nullptr;
    const char* end = nullptr;
    bool ok = true;
    qint64 lines = 0;
    std::vector<std::tuple<qint64, const char*, const char*, int>> texts;
};

void ScanStretch(Stretch& stretch, const char* fileBegin, const char* fileEnd)
{
    const char* const begin = stretch.begin;
    const char* const end = stretch.end;
    const size_t size = size_t(end - begin);
    // Other encodings, and other line ends (which the reader counts its own
    // way), keep the ordinary road. A "<!" may begin just before the stretch
    // and a "--" reach past it: the file's bounds hold for those.
    if (std::memchr(begin, '\r', size) || std::memchr(begin, '\0', size) || !IsUtf8Text(begin, end))
    {
        stretch.ok = false;
        return;
    }
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '!', size_t(end - p)))); ++p)
        if (p > fileBegin && p[-1] == '<' && !StartsWith(p + 1, fileEnd, "--"))
        {
            stretch.ok = false;
            return;
        }
    qint64 line = 0;
    for (const char* lineStart = begin; lineStart < end; ++line)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(lineStart, '\n', size_t(end - lineStart)));
        if (!lineEnd)
            lineEnd = end;
        const char* text = nullptr;
        const char* textEnd = nullptr;
        int kind = 0;
        if (PlainElement(lineStart, lineEnd, text, textEnd, kind))
            stretch.texts.emplace_back(line, text, textEnd, kind);
        lineStart = lineEnd + 1;
    }
    stretch.lines = line;
}
} // namespace

std::unique_ptr<VertexTextCuts> VertexTextCuts::Make(const QByteArray& bytes, qint64 vertexBudget)
{
    const char* begin = bytes.constData();
    const char* const end = begin + bytes.size();
    if (bytes.isEmpty())
        return nullptr;
    const char* start = StartsWith(begin, end, "\xEF\xBB\xBF") ? begin + 3 : begin;
    if (!DeclaresUtf8(start, end))
        return nullptr;

    // The bytes in stretches of whole lines, scanned on threads: a line end
    // lies in no character of more than one byte.
    const size_t wanted = std::clamp<size_t>(size_t(bytes.size()) >> 23, 1, 8);
    std::vector<Stretch> stretches;
    for (const char* at = begin; at < end;)
    {
        const char* stop = stretches.size() + 1 == wanted
                               ? end
                               : std::min(end, at + (end - begin) / qsizetype(wanted));
        if (stop < end)
        {
            const char* lineEnd = static_cast<const char*>(std::memchr(stop, '\n', size_t(end - stop)));
            stop = lineEnd ? lineEnd + 1 : end;
        }
        Stretch stretch;
        stretch.begin = at;
        stretch.end = stop;
        stretches.push_back(std::move(stretch));
        at = stop;
    }
    ThreadFanOut::RunParts(stretches.size(),
                           [&stretches, begin, end](size_t part) { ScanStretch(stretches[part], begin, end); });

    std::unique_ptr<VertexTextCuts> cuts(new VertexTextCuts);
    size_t count = 0;
    for (const Stretch& stretch : stretches)
    {
        if (!stretch.ok)
            return nullptr;
        count += stretch.texts.size();
    }
    cuts->entries.reserve(count);
    qsizetype remaining = bytes.size();
    qint64 firstLine = 1;
    for (const Stretch& stretch : stretches)
    {
        for (const auto& [line, text, textEnd, kind] : stretch.texts)
        {
            Entry entry;
            entry.line = firstLine + line;
            entry.text = text;
            entry.size = textEnd - text;
            entry.kind = Kind(kind);
            remaining -= entry.size;
            cuts->entries.push_back(std::move(entry));
        }
        firstLine += stretch.lines;
    }
    if (cuts->entries.empty())
        return nullptr;

    cuts->source = bytes;
    cuts->filtered.resize(remaining);
    char* out = cuts->filtered.data();
    const char* from = begin;
    for (const Entry& entry : cuts->entries)
    {
        std::memcpy(out, from, size_t(entry.text - from));
        out += entry.text - from;
        from = entry.text + entry.size;
    }
    std::memcpy(out, from, size_t(end - from));

    cuts->budget = vertexBudget;
    cuts->state = std::make_unique<std::atomic<int>[]>(cuts->entries.size());
    // The reader parses whatever no thread took, so fewer threads (or none)
    // only cost time.
    const size_t threads = std::min(ThreadFanOut::MostThreads(), cuts->entries.size() / 64);
    for (size_t t = 0; t < threads; ++t)
        if (!cuts->tasks.Post([raw = cuts.get()] { raw->Work(); }))
            break;
    return cuts;
}

VertexTextCuts::~VertexTextCuts()
{
    stopping.store(true, std::memory_order_relaxed);
    tasks.End();
}

void VertexTextCuts::Parse(size_t index)
{
    Entry& entry = entries[index];
    // A primitive text is read as it stands.
    if (entry.kind == Primitives)
        return;
    if (entry.kind == Transform)
    {
        // Plain text is ASCII: as the reader would see it.
        ParseXFormText(QString::fromLatin1(entry.text, entry.size), entry.transform);
        return;
    }
    ParseVertList(QByteArray::fromRawData(entry.text, entry.size), entry.verts);
    entry.digest = GeometryPool::Digest(entry.verts);
    parsedVertices.fetch_add(entry.verts.size(), std::memory_order_relaxed);
}

void VertexTextCuts::Work()
{
    // In file order, as the reader asks; what the reader reaches first it
    // parses itself.
    while (!stopping.load(std::memory_order_relaxed) && parsedVertices.load(std::memory_order_relaxed) <= budget)
    {
        const size_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= entries.size())
            return;
        int waiting = 0;
        if (state[index].compare_exchange_strong(waiting, 1, std::memory_order_acq_rel))
        {
            Parse(index);
            // Unless the reader took the element meanwhile.
            int parsing = 1;
            state[index].compare_exchange_strong(parsing, 2, std::memory_order_acq_rel);
        }
    }
}

VertexTextCuts::Entry* VertexTextCuts::Claim(qint64 line, Kind kind, bool& parsed)
{
    // The reader asks in file order: the entry after the last one asked for
    // is the usual answer, without a search through entries met cold.
    size_t index = entries.size();
    if (readerNext < entries.size() && entries[readerNext].line == line)
        index = readerNext;
    else
    {
        const auto it = std::lower_bound(entries.begin(), entries.end(), line,
                                         [](const Entry& entry, qint64 l) { return entry.line < l; });
        if (it != entries.end() && it->line == line)
            index = size_t(it - entries.begin());
    }
    if (index == entries.size() || entries[index].kind != kind)
        return nullptr;
    readerNext = index + 1;
    const auto it = entries.begin() + qsizetype(index);
    int seen = 0;
    if (state[index].compare_exchange_strong(seen, 1, std::memory_order_acq_rel))
    {
        Parse(index);
        seen = 2;
    }
    // 3: taken already; an element is read once.
    if (seen == 3)
        return nullptr;
    // 1: a thread is at it; the reader parses the text itself rather than
    // wait for a thread the machine may have put aside.
    parsed = seen == 2;
    state[index].store(3, seen == 2 ? std::memory_order_relaxed : std::memory_order_release);
    return &*it;
}

bool VertexTextCuts::Take(qint64 line, QList<PathVertex>& out, QByteArray* digest)
{
    bool parsed = false;
    Entry* entry = Claim(line, Vertices, parsed);
    if (!entry)
        return false;
    if (!parsed)
    {
        QList<PathVertex> own;
        ParseVertList(QByteArray::fromRawData(entry->text, entry->size), own);
        if (out.isEmpty())
        {
            if (digest)
                *digest = GeometryPool::Digest(own);
            out = std::move(own);
        }
        else
            out.append(own);
        return true;
    }
    if (out.isEmpty())
    {
        if (digest)
            *digest = entry->digest;
        out = std::move(entry->verts);
    }
    else
    {
        out.append(entry->verts);
    }
    entry->verts = QList<PathVertex>();
    return true;
}

bool VertexTextCuts::TakePrimitives(qint64 line, QByteArray& text)
{
    bool parsed = false;
    const Entry* entry = Claim(line, Primitives, parsed);
    if (!entry)
        return false;
    text = QByteArray(entry->text, entry->size);
    return true;
}

bool VertexTextCuts::TakeTransform(qint64 line, float m[6])
{
    bool parsed = false;
    Entry* entry = Claim(line, Transform, parsed);
    if (!entry)
        return false;
    if (parsed)
        std::copy_n(entry->transform, 6, m);
    else
        ParseXFormText(QString::fromLatin1(entry->text, entry->size), m);
    return true;
}
