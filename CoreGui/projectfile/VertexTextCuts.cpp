#include "CoreGui/projectfile/VertexTextCuts.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/ThreadFanOut.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
constexpr char kName[] = "VertList";
constexpr qsizetype kNameLength = sizeof kName - 1;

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

// Every "<!" opens a comment: no document type, no CDATA section.
bool OnlyComments(const char* begin, const char* end)
{
    // "!" is rare in these files, "<" is not.
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '!', size_t(end - p)))); ++p)
        if (p > begin && p[-1] == '<' && !StartsWith(p + 1, end, "--"))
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

// The text of a plain "VertList" element that opens the line [begin, end)
// after indentation, on a line that names VertList nowhere else.
bool PlainElement(const char* begin, const char* end, const char*& text, const char*& textEnd)
{
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (!StartsWith(p, end, "<VertList>"))
        return false;
    text = p + kNameLength + 2;
    textEnd = PlainRun(text, end);
    if (textEnd == text || !StartsWith(textEnd, end, "</VertList>"))
        return false;
    const char* after = textEnd + kNameLength + 3;
    return !Find(after, end, kName, kNameLength);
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

std::unique_ptr<VertexTextCuts> VertexTextCuts::Make(const QByteArray& bytes, qint64 vertexBudget)
{
    const char* begin = bytes.constData();
    const char* const end = begin + bytes.size();
    // Other encodings, and other line ends (which the reader counts its own
    // way), keep the ordinary road.
    if (bytes.isEmpty() || std::memchr(begin, '\r', size_t(bytes.size())) ||
        std::memchr(begin, '\0', size_t(bytes.size())))
        return nullptr;
    const char* start = StartsWith(begin, end, "\xEF\xBB\xBF") ? begin + 3 : begin;
    if (!DeclaresUtf8(start, end) || !OnlyComments(begin, end) || !IsUtf8(begin, end))
        return nullptr;

    std::unique_ptr<VertexTextCuts> cuts(new VertexTextCuts);
    qsizetype remaining = bytes.size();
    qint64 line = 1;
    for (const char* lineStart = begin; lineStart < end; ++line)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(lineStart, '\n', size_t(end - lineStart)));
        if (!lineEnd)
            lineEnd = end;
        const char* text = nullptr;
        const char* textEnd = nullptr;
        if (PlainElement(lineStart, lineEnd, text, textEnd))
        {
            Entry entry;
            entry.line = line;
            entry.text = text;
            entry.size = textEnd - text;
            remaining -= entry.size;
            cuts->entries.push_back(std::move(entry));
        }
        lineStart = lineEnd + 1;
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
        if (!ThreadFanOut::TryStart(cuts->workers, [raw = cuts.get()] { raw->Work(); }))
            break;
    return cuts;
}

VertexTextCuts::~VertexTextCuts()
{
    stopping.store(true, std::memory_order_relaxed);
    for (std::thread& worker : workers)
        worker.join();
}

void VertexTextCuts::Parse(size_t index)
{
    Entry& entry = entries[index];
    Project::ParseVertList(QByteArray::fromRawData(entry.text, entry.size), entry.verts);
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

bool VertexTextCuts::Take(qint64 line, QList<PathVertex>& out, QByteArray* digest)
{
    const auto it = std::lower_bound(entries.begin(), entries.end(), line,
                                     [](const Entry& entry, qint64 l) { return entry.line < l; });
    if (it == entries.end() || it->line != line)
        return false;
    const size_t index = size_t(it - entries.begin());
    Entry& entry = *it;
    int seen = 0;
    if (state[index].compare_exchange_strong(seen, 1, std::memory_order_acq_rel))
    {
        Parse(index);
        seen = 2;
    }
    // 3: taken already; an element is read once.
    if (seen == 3)
        return false;
    if (seen == 1)
    {
        // A thread is at it: the reader parses the text itself rather than
        // wait for a thread the machine may have put aside.
        state[index].store(3, std::memory_order_release);
        QList<PathVertex> own;
        Project::ParseVertList(QByteArray::fromRawData(entry.text, entry.size), own);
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
    state[index].store(3, std::memory_order_relaxed);
    if (out.isEmpty())
    {
        if (digest)
            *digest = entry.digest;
        out = std::move(entry.verts);
    }
    else
    {
        out.append(entry.verts);
    }
    entry.verts = QList<PathVertex>();
    return true;
}
