// Path geometry inside shape records: one element per vertex and primitive
// in kwrk files, two compact texts with shared lists in kwrk2 files.

#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/projectfile/VertexTextCuts.h"

#include <QBuffer>
#include <QVarLengthArray>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace ProjectXml;

namespace
{
QString BadIndexWarning(const QXmlStreamReader& xml)
{
    return QStringLiteral("Error: prim uses bad vert index (line ") + QString::number(xml.lineNumber()) +
           QStringLiteral(")");
}

bool PrimFits(const PathPrim& p, qsizetype vertexCount)
{
    return p.start >= 0 && p.end >= 0 && p.start < vertexCount && p.end < vertexCount;
}

// Compact texts are made piece by piece in a buffer with room for the
// largest item past a piece's end; each piece is handed on as it fills, so
// that a large outline's text never lies whole in memory.
constexpr qsizetype MaxVertexChars = 1 + 6 * NumberText::Capacity + 4 * 3 + 1;
constexpr qsizetype MaxPrimChars = 1 + 2 * 12;
constexpr qsizetype PieceChars = 1 << 16;

char* PutNumber(char* out, float value)
{
    return out + NumberText::WriteShortest(value, 8, out);
}

char* PutValue(char* out, const char (&marker)[4], float value)
{
    if (value == 0.0f)
        return out;
    std::memcpy(out, marker, 3);
    return PutNumber(out + 3, value);
}

char* PutInt(char* out, qint32 value)
{
    return out + NumberText::WriteInt(value, out);
}

char* PutVertex(char* out, const PathVertex& v)
{
    *out++ = 'V';
    out = PutNumber(out, v.x);
    *out++ = ' ';
    out = PutNumber(out, v.y);
    out = PutValue(out, "c0x", v.outX);
    out = PutValue(out, "c0y", v.outY);
    out = PutValue(out, "c1x", v.inX);
    out = PutValue(out, "c1y", v.inY);
    if (v.smooth)
        *out++ = 'S';
    return out;
}

char* PutPrim(char* out, const PathPrim& p)
{
    if (p.type == PrimType_Line)
        *out++ = 'L';
    else if (p.type == PrimType_Bezier)
        *out++ = 'B';
    out = PutInt(out, p.start);
    *out++ = ' ';
    return PutInt(out, p.end);
}

// The text of `items`, each written by putItem (at most maxItemChars, with
// the closing NUL of a number), to put(bytes, size) in pieces.
template <typename Item, typename PutItem, typename Put>
void MakePieces(const QList<Item>& items, qsizetype maxItemChars, PutItem putItem, Put&& put)
{
    if (items.isEmpty())
        return;
    const qsizetype fill = std::min(items.size() * maxItemChars, PieceChars);
    QVarLengthArray<char, 4096> buffer(fill + maxItemChars + NumberText::Capacity);
    char* const begin = buffer.data();
    char* out = begin;
    for (const Item& item : items)
    {
        out = putItem(out, item);
        if (out - begin >= fill)
        {
            put(begin, qsizetype(out - begin));
            out = begin;
        }
    }
    if (out != begin)
        put(begin, qsizetype(out - begin));
}

template <typename Put> void VertListPieces(const QList<PathVertex>& verts, Put&& put)
{
    MakePieces(verts, MaxVertexChars, PutVertex, put);
}

// Form 1 writes the two usual chains as one word.
template <typename Put> void PrimListPieces(const QList<PathPrim>& prims, qsizetype vertexCount, Put&& put)
{
    const qsizetype n = prims.size();
    bool allLines = n > 0;
    bool chained = true; // primitive i runs from i to i + 1
    for (qsizetype i = 0; i < n && allLines; ++i)
    {
        const PathPrim& p = prims.at(i);
        if (p.type != PrimType_Line)
            allLines = false;
        else if (i + 1 < n && (p.start != i || p.end != i + 1))
            chained = false;
    }
    if (allLines && chained)
    {
        const PathPrim& last = prims.at(n - 1);
        if (n == vertexCount && last.start == n - 1 && last.end == 0)
        {
            put("LineClosed", 10);
            return;
        }
        if (n == vertexCount - 1 && last.start == n - 1 && last.end == n)
        {
            put("LineOpen", 8);
            return;
        }
    }
    MakePieces(prims, MaxPrimChars, PutPrim, put);
}

QByteArray VertListText(const QList<PathVertex>& verts)
{
    QByteArray text;
    VertListPieces(verts, [&text](const char* bytes, qsizetype size) { text.append(bytes, size); });
    return text;
}

// Where the compact texts of one path go: <name>text</name> as
// writeTextElement writes it, through the XML writer or appended to the
// bytes of an element written past it. The texts hold nothing that needs
// escaping, so a device that takes it gets them as they are, without the
// writer's pass over every character.
struct CompactOut
{
    ShapeWriteContext& ctx;
    std::string* out = nullptr;
    qint32 depth = 0;

    // The element of the text that make(put) hands to put in pieces.
    template <typename Make> void Element(const char* name, Make&& make) const
    {
        if (out)
        {
            AppendLineStart(*out, depth);
            *out += '<';
            *out += name;
            *out += '>';
            make([this](const char* bytes, qsizetype size) { out->append(bytes, size_t(size)); });
            *out += "</";
            *out += name;
            *out += '>';
            return;
        }
        QXmlStreamWriter& xml = ctx.xml;
        QIODevice* device = xml.device();
        if (!device || !ProjectXml::WritesDirectly(device))
        {
            QByteArray text;
            make([&text](const char* bytes, qsizetype size) { text.append(bytes, size); });
            xml.writeTextElement(QLatin1String(name), QString::fromLatin1(text));
            return;
        }
        xml.writeStartElement(QLatin1String(name));
        xml.writeCharacters(QString()); // ends the start tag
        make([this, device](const char* bytes, qsizetype size)
             { ProjectFileIO(ctx.doc).WriteRaw(device, bytes, size); });
        xml.writeEndElement();
    }
};

void WriteForm0(QXmlStreamWriter& xml, const PathShape& path)
{
    for (const PathVertex& v : path.verts.list)
    {
        xml.writeEmptyElement(QStringLiteral("V"));
        xml.writeAttribute(QStringLiteral("vx"), Float8(v.x));
        xml.writeAttribute(QStringLiteral("vy"), Float8(v.y));
        if (v.outX != 1.0f)
            xml.writeAttribute(QStringLiteral("c0x"), Float8(v.outX));
        if (v.outY != 0.0f)
            xml.writeAttribute(QStringLiteral("c0y"), Float8(v.outY));
        if (v.inX != 1.0f)
            xml.writeAttribute(QStringLiteral("c1x"), Float8(v.inX));
        if (v.inY != 0.0f)
            xml.writeAttribute(QStringLiteral("c1y"), Float8(v.inY));
        if (v.smooth)
            xml.writeAttribute(QStringLiteral("sm"), QStringLiteral("1"));
    }
    for (const PathPrim& p : path.prims.list)
    {
        xml.writeEmptyElement(QStringLiteral("P"));
        if (p.type == PrimType_Line)
            xml.writeAttribute(QStringLiteral("T"), QStringLiteral("L"));
        else if (p.type == PrimType_Bezier)
            xml.writeAttribute(QStringLiteral("T"), QStringLiteral("B"));
        xml.writeAttribute(QStringLiteral("p0"), QString::number(p.start));
        xml.writeAttribute(QStringLiteral("p1"), QString::number(p.end));
    }
}

void WritePathGeometry(const CompactOut& out, const PathShape& path);
bool ReadPathChild(ShapeReadContext& ctx, PathShape& path, QStringView name);
void FinishPathGeometry(ShapeReadContext& ctx, PathShape& path);

class PathRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new PathShape; }

    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        TagAttributes attrs;
        AppendAttributes(ctx, shape, attrs);
        attrs.WriteTo(ctx.xml);
    }

    void WriteContent(ShapeWriteContext& ctx, Shape& shape) const override
    {
        WritePathGeometry(CompactOut{ctx}, static_cast<const PathShape&>(shape));
    }

    bool WritesDirectly(const ShapeWriteContext& ctx, Shape&) const override { return ctx.form == 1; }

    void AppendAttributes(ShapeWriteContext& ctx, Shape& shape, TagAttributes& attrs) const override
    {
        if (ctx.form != 1 || !ctx.shareGeometry)
            return;
        const auto& path = static_cast<const PathShape&>(shape);
        ctx.vertId = ctx.doc.vertexPool->SharedIdOf(path.verts.list);
        ctx.primId = ctx.doc.primPool->SharedIdOf(path.prims.list);
        if (ctx.vertId >= 0)
            attrs.Add("VertID", ctx.vertId);
        if (ctx.primId >= 0)
            attrs.Add("PrimID", ctx.primId);
    }

    void AppendContent(ShapeWriteContext& ctx, Shape& shape, std::string& out, qint32 depth) const override
    {
        WritePathGeometry(CompactOut{ctx, &out, depth}, static_cast<const PathShape&>(shape));
    }

    void ReadAttributes(ShapeReadContext& ctx, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        if (ctx.form != 1)
            return;
        ReadIntAttr(attrs, "VertID", ctx.vertId);
        ReadIntAttr(attrs, "PrimID", ctx.primId);
        if (ctx.vertId < 0)
            return;
        auto& path = static_cast<PathShape&>(shape);
        Project& doc = ctx.doc;
        if (doc.shareGeometry)
        {
            path.verts = doc.vertexPool->GetVerts(ctx.vertId);
            ctx.vertsPooled = !path.verts.IsEmpty();
        }
        else if (const auto it = FileState(doc).readerVertLists.constFind(ctx.vertId);
                 it != FileState(doc).readerVertLists.constEnd())
            path.verts = it.value();
        ctx.vertsFromId = !path.verts.IsEmpty();
        // A copy of a shared list counts one.
        if (ctx.vertsFromId && !ProjectFileIO(doc).MayMake(1, ctx.xml))
        {
            ctx.overBudget = true;
            path.verts.Assign({});
            ctx.vertsFromId = false;
            ctx.vertsPooled = false;
        }
    }

    bool ReadChild(ShapeReadContext& ctx, Shape& shape, QStringView name) const override
    {
        return ReadPathChild(ctx, static_cast<PathShape&>(shape), name);
    }

    bool Finish(ShapeReadContext& ctx, Shape& shape) const override
    {
        auto& path = static_cast<PathShape&>(shape);
        if (ctx.overBudget)
            return false;
        if (ctx.tooManyVertices)
        {
            ctx.doc.loadMessages.append(
                QStringLiteral("A path with more than %1 vertices was skipped (line %2)")
                    .arg(ctx.doc.maxPathVertices)
                    .arg(ctx.xml.lineNumber()));
            return false;
        }
        FinishPathGeometry(ctx, path);
        return path.VertexCount() > 0 && path.PrimCount() > 0;
    }
};
} // namespace

const ShapeRecordKind& PathRecord()
{
    static const PathRecordKind record;
    return record;
}

namespace
{
void WritePathGeometry(const CompactOut& out, const PathShape& path)
{
    ShapeWriteContext& ctx = out.ctx;
    if (ctx.form == 0)
    {
        WriteForm0(ctx.xml, path);
        return;
    }
    if (ctx.form != 1)
        return;
    Project& doc = ctx.doc;
    const qint32 vertId = ctx.shareGeometry ? ctx.vertId : -1;
    if (!(ctx.shareGeometry && vertId >= 0 && doc.vertexPool->written.contains(vertId)))
    {
        VertexTextBatch* texts = FileState(doc).vertexTexts;
        const QByteArray made = texts ? texts->Take(path.verts.list) : QByteArray();
        out.Element("VertList",
                    [&](auto&& put)
                    {
                        if (!made.isNull())
                            put(made.constData(), made.size());
                        else
                            VertListPieces(path.verts.list, put);
                    });
        if (vertId >= 0)
            doc.vertexPool->written.insert(vertId);
    }
    const qint32 primId = ctx.shareGeometry ? ctx.primId : -1;
    if (!(ctx.shareGeometry && primId >= 0 && doc.primPool->written.contains(primId)))
    {
        out.Element("PrimList",
                    [&](auto&& put) { PrimListPieces(path.prims.list, path.VertexCount(), put); });
        if (primId >= 0)
            doc.primPool->written.insert(primId);
    }
}

bool ReadPathChild(ShapeReadContext& ctx, PathShape& path, QStringView name)
{
    QXmlStreamReader& xml = ctx.xml;
    Project& doc = ctx.doc;
    ProjectFileState& state = FileState(doc);
    if (name == u"V")
    {
        if (path.VertexCount() >= doc.maxPathVertices)
            ctx.tooManyVertices = true;
        else if (!ctx.overBudget && !ProjectFileIO(doc).MayMake(1, xml))
            ctx.overBudget = true;
        else if (!ctx.overBudget)
            ReadVertexElement(xml, path);
        xml.skipCurrentElement();
        return true;
    }
    if (name == u"P")
    {
        if (!ctx.overBudget && !ProjectFileIO(doc).MayMake(1, xml))
            ctx.overBudget = true;
        else if (!ctx.overBudget && !ReadPrimElement(xml, path))
            doc.loadMessages.append(BadIndexWarning(xml));
        xml.skipCurrentElement();
        return true;
    }
    if (name == u"VertList")
    {
        // The element's own list, never one another element recorded under
        // the same id with this one's appended.
        if (ctx.vertsFromId)
        {
            path.verts.Assign({});
            path.verts.DetachFromPool();
            ctx.vertsFromId = false;
            ctx.vertsPooled = false;
        }
        // A text cut out before the read (its element is empty now) was
        // parsed beforehand.
        const qint64 line = xml.lineNumber();
        const QByteArray text = ElementUtf8(xml);
        const bool wasEmpty = path.verts.IsEmpty();
        const qsizetype before = path.VertexCount();
        QByteArray digest;
        if (!(state.vertexCuts && text.isEmpty() &&
              state.vertexCuts->Take(line, path.verts.list, wasEmpty ? &digest : nullptr)))
            ParseVertList(text, path);
        if (path.VertexCount() > doc.maxPathVertices)
        {
            // Recorded under no id, so that no later path takes it.
            ctx.tooManyVertices = true;
            path.verts.Assign({});
            return true;
        }
        if (ctx.overBudget || !ProjectFileIO(doc).MayMake(path.VertexCount() - before, xml))
        {
            ctx.overBudget = true;
            path.verts.Assign({});
            return true;
        }
        if (doc.shareGeometry)
        {
            doc.vertexPool->PutVerts(path.verts, ctx.vertId, digest);
            ctx.vertsPooled = true;
        }
        else if (ctx.vertId >= 0)
            state.readerVertLists.insert(ctx.vertId, VertList(path.verts.list));
        return true;
    }
    if (name == u"PrimList")
    {
        const qint64 line = xml.lineNumber();
        QByteArray text = ElementUtf8(xml);
        // A text cut out before the read leaves its element empty.
        if (state.vertexCuts && text.isEmpty())
            state.vertexCuts->TakePrimitives(line, text);
        // A word unfolds into as many primitives as the path has vertices:
        // counted before they are made.
        const qsizetype n = path.VertexCount();
        const qsizetype before = path.PrimCount();
        const qsizetype unfolded = text == "LineClosed" ? n : text == "LineOpen" ? qMax<qsizetype>(n - 1, 0) : -1;
        if (ctx.overBudget || (unfolded >= 0 && !ProjectFileIO(doc).MayMake(unfolded, xml)))
        {
            ctx.overBudget = true;
            return true;
        }
        ParsePrimList(text, path);
        if (unfolded < 0 && !ProjectFileIO(doc).MayMake(path.PrimCount() - before, xml))
        {
            ctx.overBudget = true;
            path.prims.Assign({});
            return true;
        }
        if (doc.shareGeometry)
        {
            doc.primPool->PutPrims(path.prims, ctx.primId);
            ctx.primsPooled = true;
        }
        else if (ctx.primId >= 0)
            state.readerPrimLists.insert(ctx.primId, PrimList(path.prims.list));
        return true;
    }
    return false;
}

void FinishPathGeometry(ShapeReadContext& ctx, PathShape& path)
{
    Project& doc = ctx.doc;
    ProjectFileState& state = FileState(doc);
    if (ctx.primId >= 0 && path.PrimCount() == 0)
    {
        PrimList taken;
        if (doc.shareGeometry)
            taken = doc.primPool->GetPrims(ctx.primId);
        else if (const auto it = state.readerPrimLists.constFind(ctx.primId);
                 it != state.readerPrimLists.constEnd())
            taken = it.value();
        // A list recorded for another path must fit this path's vertices;
        // how far a list reaches is found once, however many paths take it.
        bool fits = true;
        if (!taken.IsEmpty())
        {
            auto reach = state.readPrimReach.find(taken.list.constData());
            if (reach == state.readPrimReach.end())
            {
                qint32 highest = 0;
                for (const PathPrim& p : std::as_const(taken.list))
                    highest = p.start < 0 || p.end < 0 ? std::numeric_limits<qint32>::max()
                                                       : std::max({highest, p.start, p.end});
                reach = state.readPrimReach.insert(taken.list.constData(), highest);
            }
            fits = qsizetype(reach.value()) < path.VertexCount();
        }
        if (fits && !taken.IsEmpty() && !ProjectFileIO(doc).MayMake(1, ctx.xml))
        {
            ctx.overBudget = true;
        }
        else if (fits)
        {
            path.prims = std::move(taken);
            ctx.primsPooled = doc.shareGeometry;
        }
        else
        {
            doc.loadMessages.append(BadIndexWarning(ctx.xml));
        }
    }
    // Lists that went through the pools while being read are pooled already.
    if (doc.shareGeometry)
        path.ShareGeometry(ctx.vertsPooled ? nullptr : doc.vertexPool,
                           ctx.primsPooled ? nullptr : doc.primPool);
}

} // namespace

void ReadVertexElement(QXmlStreamReader& xml, PathShape& path)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    PathVertex v;
    v.x = FloatAttr(attrs, "vx");
    v.y = FloatAttr(attrs, "vy");
    v.outX = 1.0f;
    v.outY = 0.0f;
    v.inX = 1.0f;
    v.inY = 0.0f;
    ReadFloatAttr(attrs, "c0x", v.outX);
    ReadFloatAttr(attrs, "c0y", v.outY);
    ReadFloatAttr(attrs, "c1x", v.inX);
    ReadFloatAttr(attrs, "c1y", v.inY);
    if (qint32 smooth = 0; ReadIntAttr(attrs, "sm", smooth))
        v.smooth = smooth != 0;
    path.verts.Append(v);
}

bool ReadPrimElement(QXmlStreamReader& xml, PathShape& path)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    PathPrim p;
    const QStringView type = attrs.value(QStringLiteral("T"));
    if (type == u"B")
        p.type = PrimType_Bezier;
    // A missing or unreadable index is no index.
    bool ok0 = false;
    bool ok1 = false;
    p.start = attrs.value(QStringLiteral("p0")).toInt(&ok0, 10);
    p.end = attrs.value(QStringLiteral("p1")).toInt(&ok1, 10);
    if (!ok0 || !ok1 || !PrimFits(p, path.VertexCount()))
        return false;
    path.prims.Append(p);
    return true;
}

void ParseVertList(const QByteArray& text, PathShape& path)
{
    ParseVertList(text, path.verts.list);
}

void ParseVertList(const QByteArray& text, QList<PathVertex>& out)
{
    out.reserve(out.size() + std::count(text.cbegin(), text.cend(), 'V'));
    PathVertex v;
    bool pending = false;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n)
    {
        const char c = text.at(pos);
        if (c == 'V')
        {
            if (pending)
                out.append(v);
            v = PathVertex();
            ++pos;
            float x = 0.0f;
            float y = 0.0f;
            if (!ReadFloatToken(text, pos, x) || !ReadFloatToken(text, pos, y))
                return;
            v.x = x;
            v.y = y;
            pending = true;
        }
        else if (c == 'c' && pos + 2 < n && (text.at(pos + 1) == '0' || text.at(pos + 1) == '1') &&
                 (text.at(pos + 2) == 'x' || text.at(pos + 2) == 'y'))
        {
            const bool in = text.at(pos + 1) == '1';
            const bool isY = text.at(pos + 2) == 'y';
            pos += 3;
            float value = 0.0f;
            if (!ReadFloatToken(text, pos, value))
                return;
            float& target = in ? (isY ? v.inY : v.inX) : (isY ? v.outY : v.outX);
            target = value;
        }
        else
        {
            if (c == 'S')
                v.smooth = true;
            ++pos;
        }
    }
    if (pending)
        out.append(v);
}

void ParsePrimList(const QByteArray& text, PathShape& path)
{
    QList<PathPrim>& out = path.prims.list;
    const qint32 n = qint32(qMin<qsizetype>(path.VertexCount(), std::numeric_limits<qint32>::max()));
    if (text == "LineOpen")
    {
        out.reserve(out.size() + qMax(0, n - 1));
        for (qint32 i = 0; i + 1 < n; ++i)
            out.append(PathPrim(PrimType_Line, i, i + 1));
        return;
    }
    if (text == "LineClosed")
    {
        if (n == 0)
            return;
        out.reserve(out.size() + n);
        for (qint32 i = 0; i + 1 < n; ++i)
            out.append(PathPrim(PrimType_Line, i, i + 1));
        out.append(PathPrim(PrimType_Line, n - 1, 0));
        return;
    }
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size)
    {
        const char c = text.at(pos);
        if (c != 'L' && c != 'B')
        {
            ++pos;
            continue;
        }
        ++pos;
        PathPrim p(c == 'B' ? PrimType_Bezier : PrimType_Line, 0, 0);
        if (!ReadIntToken(text, pos, p.start) || !ReadIntToken(text, pos, p.end))
            return;
        if (PrimFits(p, n))
            out.append(p);
    }
}

namespace
{
// A set of list storages for the texts' collecting thread: open addressing
// over a power-of-two table, which costs one probe a list where a hash of
// nodes costs an allocation.
class StorageSet
{
public:
    explicit StorageSet(size_t expected)
    {
        size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        table.assign(size, nullptr);
    }
    // True when `data` was not in the set.
    bool Insert(const void* data)
    {
        const size_t mask = table.size() - 1;
        size_t at = (reinterpret_cast<quintptr>(data) * 0x9E3779B97F4A7C15ull >> 20) & mask;
        while (table[at])
        {
            if (table[at] == data)
                return false;
            at = (at + 1) & mask;
        }
        table[at] = data;
        return true;
    }

private:
    std::vector<const void*> table;
};
} // namespace

namespace
{
// Threads for the texts of that many lists: none for a few.
int Threads(size_t lists)
{
    return int(std::min<size_t>(ThreadFanOut::MostThreads(), lists / 256));
}
} // namespace

VertexTextBatch::VertexTextBatch(Project& doc, int format, const QIODevice* device)
{
    if (format != 1 || !device || !ProjectXml::WritesDirectly(device) || FileState(doc).vertexTexts)
        return;
    // The lists in the order the writer comes to them: depth first, as the
    // shape lists are written; paths without primitives are not written.
    std::vector<const QList<PathVertex>*> lists;
    std::vector<const MinNode*> resume;
    for (const MinNode* node = doc.shapes.head; node;)
    {
        const auto* shape = static_cast<const Shape*>(node);
        node = node->next;
        if (shape->GetType() == ShapeType_Path)
        {
            const auto* path = static_cast<const PathShape*>(shape);
            if (!path->verts.IsEmpty() && path->PrimCount() > 0)
                lists.push_back(&path->verts.list);
        }
        else if (shape->GetType() == ShapeType_Group)
        {
            if (const MinNode* first = static_cast<const GroupShape*>(shape)->children.head)
            {
                resume.push_back(node);
                node = first;
            }
        }
        while (!node && !resume.empty())
        {
            node = resume.back();
            resume.pop_back();
        }
    }
    if (!Start(doc, format, device, lists.size()))
        return;
    // Collected here, so that the writer finds each text in its place from
    // its first path on.
    gatherTaken.store(true, std::memory_order_relaxed);
    Collect(lists);
    Spawn(Threads(lists.size()), false);
}

VertexTextBatch::VertexTextBatch(Project& doc, int format, const QIODevice* device,
                                 std::vector<const QList<PathVertex>*> lists)
{
    if (!Start(doc, format, device, lists.size()))
        return;
    pending = std::move(lists);
    collected.store(false, std::memory_order_relaxed);
    // Without a task to gather them the lists are gathered here.
    if (!Spawn(Threads(pending.size()), true))
        CollectHere();
}

bool VertexTextBatch::Start(Project& doc, int format, const QIODevice* device, size_t lists)
{
    if (format != 1 || !device || !ProjectXml::WritesDirectly(device) || FileState(doc).vertexTexts ||
        Threads(lists) < 2)
        return false;
    owner = &doc;
    FileState(doc).vertexTexts = this;
    return true;
}

bool VertexTextBatch::Spawn(int threads, bool gather)
{
    spawned = threads;
    // With fewer tasks, or none, the writer makes more texts itself.
    bool gathering = false;
    for (int t = 0; t < threads; ++t)
    {
        const bool first = t == 0 && gather;
        const bool posted = first ? PostTask(
                                        [this]
                                        {
                                            Gather();
                                            Make();
                                        })
                                  : PostTask([this] { Make(); });
        if (!posted)
            break;
        gathering = gathering || first;
    }
    return gathering;
}

bool VertexTextBatch::PostTask(std::function<void()> task)
{
    // Counted before it may run: Make counts it out.
    running.fetch_add(1, std::memory_order_relaxed);
    if (tasks.Post(std::move(task)))
        return true;
    running.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void VertexTextBatch::Refill()
{
    if (stopping.load(std::memory_order_relaxed) || !Collected())
        return;
    for (int r = running.load(std::memory_order_acquire); r < spawned; ++r)
        if (!PostTask([this] { Make(); }))
            return;
}

void VertexTextBatch::Gather()
{
    if (gatherTaken.exchange(true, std::memory_order_acq_rel))
        return;
    Collect(pending);
    pending = {};
    collected.store(true, std::memory_order_release);
    Advance();
}

bool VertexTextBatch::CollectHere()
{
    Gather();
    return Collected();
}

VertexTextBatch::~VertexTextBatch()
{
    Stop();
    if (owner && FileState(*owner).vertexTexts == this)
        FileState(*owner).vertexTexts = nullptr;
}

void VertexTextBatch::Advance()
{
    progress.fetch_add(1, std::memory_order_release);
    progress.notify_all();
}

void VertexTextBatch::Stop()
{
    stopping.store(true);
    Advance();
    tasks.End();
}

void VertexTextBatch::Collect(const std::vector<const QList<PathVertex>*>& lists)
{
    entries = std::make_unique<Entry[]>(lists.size());
    // Each storage once: a list shared by many paths is written once.
    StorageSet seen(lists.size());
    size_t n = 0;
    qint64 before = 0;
    for (const QList<PathVertex>* list : lists)
    {
        if (!seen.Insert(list->constData()))
            continue;
        Entry& e = entries[n++];
        e.list = *list;
        e.before = before;
        before += list->size();
    }
    count = n;
    // Ahead by a share of the whole, so that small documents hold little.
    lookAhead = std::clamp<qint64>(before / 16, 1 << 16, MaxLookAheadVertices);
}

void VertexTextBatch::Make()
{
    // Counted out however the task ends.
    struct Leaving
    {
        std::atomic<int>& running;
        ~Leaving() { running.fetch_sub(1, std::memory_order_acq_rel); }
    } leaving{running};
    while (!Collected())
    {
        const quint32 seen = progress.load(std::memory_order_acquire);
        if (Collected() || stopping.load(std::memory_order_relaxed))
            break;
        progress.wait(seen, std::memory_order_acquire);
    }
    while (!stopping.load(std::memory_order_relaxed))
    {
        // The next entry, taken only when the writer is near enough: a
        // task that would wait for it ends instead and leaves its thread to
        // the pool's other work; the writer posts tasks again as it comes
        // on (Take).
        size_t i = next.load(std::memory_order_relaxed);
        do
        {
            if (i >= count)
                return;
            const size_t at = cursor.load(std::memory_order_acquire);
            if (at <= i && entries[i].before > entries[at].before + lookAhead)
                return;
        } while (!next.compare_exchange_weak(i, i + 1, std::memory_order_relaxed));
        Entry& e = entries[i];
        int waiting = 0;
        if (!e.state.compare_exchange_strong(waiting, 1, std::memory_order_acq_rel))
            continue;
        // While the entry is being made the writer leaves it to this thread.
        e.text = VertListText(e.list);
        e.text.squeeze();
        int making = 1;
        if (!e.state.compare_exchange_strong(making, 2, std::memory_order_acq_rel))
        {
            // The writer passed it meanwhile.
            e.text = QByteArray();
            e.list = QList<PathVertex>();
        }
    }
}

QByteArray VertexTextBatch::Take(const QList<PathVertex>& list)
{
    if (list.isEmpty() || !Collected() || !entries)
        return QByteArray();
    const void* data = list.constData();
    const size_t at = cursor.load(std::memory_order_relaxed);
    // A list the writer does not come to (a storage whose contents another
    // list with an id stands for) is passed over.
    for (size_t k = at; k < count && k < at + 16; ++k)
    {
        if (entries[k].list.constData() != data)
            continue;
        QByteArray text;
        for (size_t j = at; j <= k; ++j)
        {
            Entry& e = entries[j];
            const int seen = e.state.exchange(3, std::memory_order_acq_rel);
            // A thread making it keeps the list until it sees it passed.
            if (seen == 2 && j == k)
                text = std::move(e.text);
            if (seen != 1)
            {
                e.text = QByteArray();
                e.list = QList<PathVertex>();
            }
        }
        cursor.store(k + 1, std::memory_order_release);
        // Every 256 entries, however many the writer passed over.
        if ((k + 1) / 256 != at / 256)
            Refill();
        return text;
    }
    return QByteArray();
}
