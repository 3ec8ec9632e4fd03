#pragma once

// Most of a large kwrk2 file is the compact geometry texts of its paths and
// the transforms of its shapes, and Qt's XML reader takes text in one
// character at a time. Before such a file is read, these plain texts are
// cut out of its bytes, the vertex and transform texts parsed on several
// threads; the XML reader reads what is left, and the shape reader finds
// the vertices of a "VertList" element, the numbers of an "XForm" element
// or the text of a "PrimList" element it meets by the element's line.
//
// Texts are cut only where that changes nothing the reader sees but the
// text itself: a file in UTF-8 throughout, with "\n" line ends, no document
// type and no CDATA sections, and an element written as "<VertList>" (or
// "<XForm>", "<PrimList>"), text, and its end tag at the start of a line
// that names none of the three anywhere else, its text only digits,
// letters, spaces, points, plus and minus signs, without "--".

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/foundation/ThreadFanOut.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <vector>

class QIODevice;

class VertexTextCuts
{
public:
    // The cuts of `bytes`, or null when the bytes do not qualify or hold no
    // text worth cutting. The threads parse at most about `vertexBudget`
    // vertices ahead; the reader parses any others it asks for itself.
    static std::unique_ptr<VertexTextCuts> Make(const QByteArray& bytes, qint64 vertexBudget);
    ~VertexTextCuts();
    VertexTextCuts(const VertexTextCuts&) = delete;
    VertexTextCuts& operator=(const VertexTextCuts&) = delete;

    // The bytes with the texts cut out.
    const QByteArray& Filtered() const { return filtered; }
    qsizetype CutCount() const { return qsizetype(entries.size()); }

    // The text cut on `line` (counted from 1, as the XML reader counts),
    // parsed as ParseVertList parses it and appended to `out`;
    // false when nothing was cut there. With `digest`, and `out` empty
    // before, the digest of the list (GeometryPool::Digest) goes there.
    bool Take(qint64 line, QList<PathVertex>& out, QByteArray* digest);
    // The six numbers of the transform text cut on `line`, as ParseXFormText
    // reads them; false when no transform text was cut there.
    bool TakeTransform(qint64 line, float m[6]);
    // The primitive text cut on `line`; false when none was cut there.
    bool TakePrimitives(qint64 line, QByteArray& text);

    // Whether the bytes are UTF-8 throughout as a strict decoder reads it:
    // no overlong forms, no surrogates, nothing beyond U+10FFFF.
    static bool IsUtf8(const char* begin, const char* end);

private:
    VertexTextCuts() = default;
    void Parse(size_t index);
    void Work();

    enum Kind : quint8
    {
        Vertices,
        Transform,
        Primitives,
    };
    struct Entry
    {
        qint64 line = 0;
        const char* text = nullptr;
        qsizetype size = 0;
        Kind kind = Vertices;
        float transform[6] = {};
        QList<PathVertex> verts;
        QByteArray digest;
    };
    // The entry cut on the line for that kind, claimed for the reader: null
    // when there is none or it was taken; `parsed` tells whether a thread
    // parsed it already.
    Entry* Claim(qint64 line, Kind kind, bool& parsed);

    QByteArray source; // keeps the cut texts alive
    // The reader's own: the entry after the one it last claimed.
    size_t readerNext = 0;
    QByteArray filtered;
    std::vector<Entry> entries;
    // 0 waiting, 1 being parsed, 2 parsed.
    std::unique_ptr<std::atomic<int>[]> state;
    std::atomic<size_t> next{0};
    std::atomic<qint64> parsedVertices{0};
    qint64 budget = 0;
    std::atomic<bool> stopping{false};
    // Parsing ahead on the shared pool.
    ThreadFanOut::PoolTasks tasks;
};
