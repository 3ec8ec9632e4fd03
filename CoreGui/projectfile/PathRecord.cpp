// Path geometry inside shape records: one element per vertex and primitive
// in kwrk files, two compact texts with shared lists in kwrk2 files.

#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/projectfile/GeometryPool.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/projectfile/VertexTextCuts.h"

#include <QBuffer>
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

// Compact texts are made in a buffer of their largest size: appending
// piece by piece to a QByteArray costs more than the numbers.
constexpr qsizetype MaxVertexChars = 1 + 6 * NumberText::Capacity + 4 * 3 + 1;
constexpr qsizetype MaxPrimChars = 1 + 2 * 12;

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

// Form 1 writes the two usual chains as one word.
QByteArray PrimListText(const QList<PathPrim>& prims, qsizetype vertexCount)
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
            return QByteArrayLiteral("LineClosed");
        if (n == vertexCount - 1 && last.start == n - 1 && last.end == n)
            return QByteArrayLiteral("LineOpen");
    }
    QByteArray text(n * MaxPrimChars + NumberText::Capacity, Qt::Uninitialized);
    char* out = text.data();
    for (const PathPrim& p : prims)
    {
        if (p.type == PrimType_Line)
            *out++ = 'L';
        else if (p.type == PrimType_Bezier)
            *out++ = 'B';
        out = PutInt(out, p.start);
        *out++ = ' ';
        out = PutInt(out, p.end);
    }
    text.truncate(out - text.constData());
    return text;
}

QByteArray VertListText(const QList<PathVertex>& verts)
{
    QByteArray text(verts.size() * MaxVertexChars + NumberText::Capacity, Qt::Uninitialized);
    char* out = text.data();
    for (const PathVertex& v : verts)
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
    }
    text.truncate(out - text.constData());
    return text;
}

// <name>text</name> as writeTextElement writes it. The compact texts hold
// nothing that needs escaping, so into memory they go as they are, without
// the writer's pass over every character.
void WriteCompactElement(QXmlStreamWriter& xml, const QString& name, const QByteArray& text)
{
    auto* buffer = qobject_cast<QBuffer*>(xml.device());
    if (!buffer)
    {
        xml.writeTextElement(name, QString::fromLatin1(text));
        return;
    }
    xml.writeStartElement(name);
    xml.writeCharacters(QString()); // ends the start tag
    buffer->write(text);
    xml.writeEndElement();
}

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

void WritePathGeometry(ShapeWriteContext& ctx, const PathShape& path);
bool ReadPathChild(ShapeReadContext& ctx, PathShape& path, QStringView name);
void FinishPathGeometry(ShapeReadContext& ctx, PathShape& path);

class PathRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new PathShape; }

    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        if (ctx.form != 1 || !ctx.shareGeometry)
            return;
        const auto& path = static_cast<const PathShape&>(shape);
        ctx.vertId = ctx.doc.vertexPool->SharedIdOf(path.verts.list);
        ctx.primId = ctx.doc.primPool->SharedIdOf(path.prims.list);
        if (ctx.vertId >= 0)
            ctx.xml.writeAttribute(QStringLiteral("VertID"), QString::number(ctx.vertId));
        if (ctx.primId >= 0)
            ctx.xml.writeAttribute(QStringLiteral("PrimID"), QString::number(ctx.primId));
    }

    void WriteContent(ShapeWriteContext& ctx, Shape& shape) const override
    {
        WritePathGeometry(ctx, static_cast<const PathShape&>(shape));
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
        else if (const auto it = doc.readerVertLists.constFind(ctx.vertId);
                 it != doc.readerVertLists.constEnd())
            path.verts = it.value();
        ctx.vertsFromId = !path.verts.IsEmpty();
    }

    bool ReadChild(ShapeReadContext& ctx, Shape& shape, QStringView name) const override
    {
        return ReadPathChild(ctx, static_cast<PathShape&>(shape), name);
    }

    bool Finish(ShapeReadContext& ctx, Shape& shape) const override
    {
        auto& path = static_cast<PathShape&>(shape);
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
void WritePathGeometry(ShapeWriteContext& ctx, const PathShape& path)
{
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
        QByteArray text = doc.vertexTexts ? doc.vertexTexts->Find(path.verts.list) : QByteArray();
        if (text.isNull())
            text = VertListText(path.verts.list);
        WriteCompactElement(ctx.xml, QStringLiteral("VertList"), text);
        if (vertId >= 0)
            doc.vertexPool->written.insert(vertId);
    }
    const qint32 primId = ctx.shareGeometry ? ctx.primId : -1;
    if (!(ctx.shareGeometry && primId >= 0 && doc.primPool->written.contains(primId)))
    {
        WriteCompactElement(ctx.xml, QStringLiteral("PrimList"),
                            PrimListText(path.prims.list, path.VertexCount()));
        if (primId >= 0)
            doc.primPool->written.insert(primId);
    }
}

bool ReadPathChild(ShapeReadContext& ctx, PathShape& path, QStringView name)
{
    QXmlStreamReader& xml = ctx.xml;
    Project& doc = ctx.doc;
    if (name == u"V")
    {
        if (path.VertexCount() < doc.maxPathVertices)
            ReadVertexElement(xml, path);
        else
            ctx.tooManyVertices = true;
        xml.skipCurrentElement();
        return true;
    }
    if (name == u"P")
    {
        if (!ReadPrimElement(xml, path))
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
        QByteArray digest;
        if (!(doc.vertexCuts && text.isEmpty() &&
              doc.vertexCuts->Take(line, path.verts.list, wasEmpty ? &digest : nullptr)))
            Project::ParseVertList(text, path);
        if (path.VertexCount() > doc.maxPathVertices)
        {
            // Recorded under no id, so that no later path takes it.
            ctx.tooManyVertices = true;
            path.verts.Assign({});
            return true;
        }
        if (doc.shareGeometry)
        {
            doc.vertexPool->PutVerts(path.verts, ctx.vertId, digest);
            ctx.vertsPooled = true;
        }
        else if (ctx.vertId >= 0)
            doc.readerVertLists.insert(ctx.vertId, VertList(path.verts.list));
        return true;
    }
    if (name == u"PrimList")
    {
        Project::ParsePrimList(ElementUtf8(xml), path);
        if (doc.shareGeometry)
        {
            doc.primPool->PutPrims(path.prims, ctx.primId);
            ctx.primsPooled = true;
        }
        else if (ctx.primId >= 0)
            doc.readerPrimLists.insert(ctx.primId, PrimList(path.prims.list));
        return true;
    }
    return false;
}

void FinishPathGeometry(ShapeReadContext& ctx, PathShape& path)
{
    Project& doc = ctx.doc;
    if (ctx.primId >= 0 && path.PrimCount() == 0)
    {
        PrimList taken;
        if (doc.shareGeometry)
            taken = doc.primPool->GetPrims(ctx.primId);
        else if (const auto it = doc.readerPrimLists.constFind(ctx.primId);
                 it != doc.readerPrimLists.constEnd())
            taken = it.value();
        // A list recorded for another path must fit this path's vertices.
        const qsizetype n = path.VertexCount();
        bool fits = true;
        for (const PathPrim& p : std::as_const(taken.list))
        {
            if (!PrimFits(p, n))
            {
                fits = false;
                break;
            }
        }
        if (fits)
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

void Project::ParseVertList(const QByteArray& text, PathShape& path)
{
    ParseVertList(text, path.verts.list);
}

void Project::ParseVertList(const QByteArray& text, QList<PathVertex>& out)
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

void Project::ParsePrimList(const QByteArray& text, PathShape& path)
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

VertexTextBatch::VertexTextBatch(Project& doc, int format, const QIODevice* device, bool ahead)
{
    if (format != 1 || !qobject_cast<const QBuffer*>(device) || doc.vertexTexts)
        return;
    const QList<Shape*> all = doc.CollectAllShapes(false);
    index.reserve(all.size());
    lists.reserve(all.size());
    for (const Shape* shape : all)
    {
        if (shape->GetType() != ShapeType_Path)
            continue;
        const QList<PathVertex>& list = static_cast<const PathShape*>(shape)->verts.list;
        if (!list.isEmpty() && !index.contains(list.constData()))
        {
            index.insert(list.constData(), lists.size());
            lists.append(list);
        }
    }
    const int threads = int(std::min<qsizetype>(qsizetype(ThreadFanOut::MostThreads()), lists.size() / 256));
    if (threads < 2)
    {
        index.clear();
        lists.clear();
        return;
    }
    texts.resize(size_t(lists.size()));
    made = std::make_unique<std::atomic<bool>[]>(size_t(lists.size()));
    // A list no thread made a text for is written by the writer itself.
    for (int t = 0; t < threads; ++t)
        ThreadFanOut::TryStart(
            workers,
            [this, t, threads]
            {
                for (qsizetype i = t; i < lists.size() && !stopping.load(std::memory_order_relaxed); i += threads)
                {
                    QByteArray& text = texts[size_t(i)];
                    text = VertListText(lists.at(i));
                    text.squeeze(); // held until the write ends
                    made[size_t(i)].store(true, std::memory_order_release);
                }
            });
    if (workers.empty())
    {
        index.clear();
        lists.clear();
        return;
    }
    // Ahead, the window waits here; the lists do not change meanwhile.
    if (ahead)
        Join();
    owner = &doc;
    doc.vertexTexts = this;
}

VertexTextBatch::~VertexTextBatch()
{
    stopping.store(true, std::memory_order_relaxed);
    Join();
    if (owner && owner->vertexTexts == this)
        owner->vertexTexts = nullptr;
}

void VertexTextBatch::Join()
{
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
}

QByteArray VertexTextBatch::Find(const QList<PathVertex>& list) const
{
    if (list.isEmpty())
        return QByteArray();
    const auto it = index.constFind(list.constData());
    if (it == index.constEnd() || !made[size_t(it.value())].load(std::memory_order_acquire))
        return QByteArray();
    return texts[size_t(it.value())];
}
