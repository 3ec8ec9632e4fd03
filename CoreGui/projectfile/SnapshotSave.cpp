#include "CoreGui/projectfile/SnapshotSave.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/raster/ShapeRenderer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{
// The shapes that other shapes point at; their copies are looked up when
// those pointers are copied.
void AddReferenced(const Shape* shape, QSet<const Shape*>& out)
{
    if (shape->usedBy)
        out.insert(shape->usedBy);
    if (shape->ownerArray)
        out.insert(shape->ownerArray);
    switch (shape->GetType())
    {
    case ShapeType_Text:
        if (const Shape* path = static_cast<const TextShape*>(shape)->pathShape)
            out.insert(path);
        break;
    case ShapeType_Bitmap:
        if (const Shape* mask = static_cast<const BitmapShape*>(shape)->Mask)
            out.insert(mask);
        break;
    case ShapeType_VirtualArray:
        for (const Shape* source : static_cast<const ArrayShape*>(shape)->sources)
            if (source)
                out.insert(source);
        break;
    default:
        break;
    }
}

bool PointsAtShapes(const Shape* shape)
{
    const ShapeType type = shape->GetType();
    return shape->usedBy || shape->ownerArray || type == ShapeType_Text || type == ShapeType_Bitmap ||
           type == ShapeType_VirtualArray;
}

// One shape without its children: a group gets its own children below, an
// array its sources once every copy exists (and no layout: writing needs
// none). The flags come along whole, so the copy's tabs refresh as the
// original's would.
Shape* CopyOne(const Shape* shape)
{
    Shape* copy = nullptr;
    switch (shape->GetType())
    {
    case ShapeType_Group:
        copy = new GroupShape;
        copy->CopyBaseFrom(*shape);
        break;
    case ShapeType_VirtualArray:
        copy = static_cast<const ArrayShape*>(shape)->CloneWithoutSources();
        break;
    case ShapeType_BarCode:
    {
        // A bar code's copy leaves its logo behind; the file carries it.
        copy = shape->Clone();
        if (const PathShape* logo = static_cast<const BarCodeShape*>(shape)->GetLogo())
            static_cast<BarCodeShape*>(copy)->SetLogo(static_cast<PathShape*>(logo->Clone()));
        break;
    }
    default:
        copy = shape->Clone();
        break;
    }
    copy->flags = quint8(shape->flags & ~Shape::Selected);
    copy->hiddenSource = shape->hiddenSource;
    return copy;
}

// CopyOne for a plain path, in memory made beforehand.
Shape* CopyPathInto(const PathShape* path, void* block)
{
    PathShape* copy = path->CloneInto(block);
    copy->flags = quint8(path->flags & ~Shape::Selected);
    copy->hiddenSource = path->hiddenSource;
    return copy;
}
} // namespace

CopyMemory::CopyMemory(qsizetype count)
{
    if (count <= 0)
    {
        ready.store(true, std::memory_order_release);
        return;
    }
    try
    {
        worker = std::thread(
            [this, count]
            {
                blocks.reserve(size_t(count));
                for (qsizetype i = 0; i < count; ++i)
                {
                    void* block = ::operator new(sizeof(PathShape), std::nothrow);
                    if (!block)
                        break;
                    // Touched here, so that the pages are in place.
                    std::memset(block, 0, sizeof(PathShape));
                    blocks.push_back(block);
                }
                ready.store(true, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        ready.store(true, std::memory_order_release);
    }
}

CopyMemory::~CopyMemory()
{
    if (worker.joinable())
        worker.join();
    for (size_t i = taken; i < blocks.size(); ++i)
        ::operator delete(blocks[i]);
}

void CopyMemory::PrefetchNext(size_t ahead) const
{
    if (Ready() && taken + ahead < blocks.size())
        for (size_t at = 0; at < sizeof(PathShape); at += 64)
            __builtin_prefetch(static_cast<const char*>(blocks[taken + ahead]) + at, 1);
}

void* CopyMemory::Take()
{
    if (!Ready() || taken >= blocks.size())
        return nullptr;
    return blocks[taken++];
}

SnapshotSave::SnapshotSave(Project& doc, qint32 format, const QString& deviceName, CopyMemory* memory,
                           bool newThumbnail)
    : copy(std::make_unique<Project>())
{
    // The pools are numbered below as a save numbers them: lists of shapes
    // freed a moment ago leave them first.
    ShapeDisposal::Settle();
    Project& c = *copy;
    // The copy's paths never join a pool.
    c.shareGeometry = false;
    c.formatVersion = format;
    c.deviceName = deviceName;
    c.appVersion = doc.appVersion;
    c.materialHeight = doc.materialHeight;
    c.uiPrefs = doc.uiPrefs;
    c.autoFeed = doc.autoFeed;
    c.thumbnail = doc.thumbnail;
    c.notes = doc.notes;
    c.showNotesOnLoad = doc.showNotesOnLoad;
    c.hasMirrorState = doc.hasMirrorState;
    c.mirrorX = doc.mirrorX;
    c.mirrorY = doc.mirrorY;
    c.filePath = doc.filePath;

    // A walk, depth first and without recursion (nesting depth costs no
    // stack), notes each shape and the group it lies in; then, in the same
    // order, each gets what a save does to it and is copied, and the copies
    // are numbered as a save numbers linked shapes and arrays. The rest of
    // the work goes to threads and to the write.
    const bool sharing = doc.shareGeometry;
    std::vector<Shape*> originals;
    std::vector<qsizetype> inGroup;
    std::vector<std::pair<MinNode*, qsizetype>> levels;
    qsizetype into = -1;
    MinNode* node = doc.shapes.head;
    while (node)
    {
        auto* shape = static_cast<Shape*>(node);
        originals.push_back(shape);
        inGroup.push_back(into);
        node = node->next;
        if (shape->GetType() == ShapeType_Group)
        {
            if (MinNode* first = static_cast<GroupShape*>(shape)->children.head)
            {
                levels.emplace_back(node, into);
                into = qsizetype(originals.size()) - 1;
                node = first;
            }
        }
        while (!node && !levels.empty())
        {
            node = levels.back().first;
            into = levels.back().second;
            levels.pop_back();
        }
    }

    shapeCount = qsizetype(originals.size());
    std::vector<Shape*> copies(originals.size());
    texts.reserve(originals.size());
    QList<std::pair<const Shape*, Shape*>> pointing;
    qint32 nextShapeId = 0;
    qint32 nextArrayId = 0;
    for (size_t i = 0; i < originals.size(); ++i)
    {
        // Copying a million shapes waits on memory: the shapes to come are
        // asked for ahead, and, once they are in, the counts of their
        // vertex lists, which are met cold too.
        if (i + 16 < originals.size())
        {
            const char* ahead = reinterpret_cast<const char*>(originals[i + 16]);
            for (size_t at = 0; at < sizeof(PathShape); at += 64)
                __builtin_prefetch(ahead + at);
        }
        if (i + 8 < originals.size() && originals[i + 8]->GetType() == ShapeType_Path)
        {
            const char* data =
                reinterpret_cast<const char*>(static_cast<const PathShape*>(originals[i + 8])->verts.list.constData());
            __builtin_prefetch(data - 16);
        }
        if (memory)
            memory->PrefetchNext(8);
        Shape* shape = originals[i];
        const ShapeType type = shape->GetType();
        // What a save does to each shape first: its lists put into the
        // pools, as sharing all geometry does, and its outline built (the
        // outlines a save builds on its way stay with the document, as after
        // a save of the document itself; the copy takes them along).
        if (sharing)
        {
            if (type == ShapeType_Path)
            {
                auto* path = static_cast<PathShape*>(shape);
                doc.vertexPool->PutVerts(path->verts);
                doc.primPool->PutPrims(path->prims);
            }
            else if (type == ShapeType_Text)
                static_cast<TextShape*>(shape)->ShareBackupPath();
            else if (type == ShapeType_BarCode)
                doc.AddToGeometryPools(static_cast<BarCodeShape*>(shape)->GetLogo());
        }
        if (IsOutlineShapeType(type) || type == ShapeType_Text)
            shape->GetPath();
        void* block = memory && type == ShapeType_Path && typeid(*shape) == typeid(PathShape) ? memory->Take() : nullptr;
        Shape* made = block ? CopyPathInto(static_cast<const PathShape*>(shape), block) : CopyOne(shape);
        copies[i] = made;
        if (PointsAtShapes(shape))
            pointing.emplaceBack(shape, made);
        if (made->TestFlag(Shape::UsedByLink | Shape::UsesLink))
            c.shapeIds.insert(made, nextShapeId++);
        if (type == ShapeType_VirtualArray)
            c.arrayIds.insert(static_cast<ArrayShape*>(made), nextArrayId++);
        if (type == ShapeType_Path)
        {
            ++paths;
            const auto* path = static_cast<const PathShape*>(made);
            if (!path->verts.IsEmpty() && path->PrimCount() > 0)
                texts.push_back(&path->verts.list);
        }
        if (inGroup[i] < 0)
            c.shapes.Append(made);
        else
            static_cast<GroupShape*>(copies[size_t(inGroup[i])])->AddChild(made, false);
    }
    // As a group's own copy does: one invalidation once it is whole, inner
    // groups first. Bounds known already stay known: the same shapes in the
    // same places.
    for (size_t i = copies.size(); i-- > 0;)
        if (copies[i]->GetType() == ShapeType_Group && static_cast<GroupShape*>(copies[i])->children.head)
        {
            copies[i]->InvalidateGeometry();
            if (!originals[i]->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
            {
                copies[i]->bounds = originals[i]->bounds;
                copies[i]->controlBounds = originals[i]->controlBounds;
                copies[i]->SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale, false);
            }
        }

    // The numbering as it stands now, whatever the document's pools do
    // while the copy is written; made on a thread of its own.
    // Every path just put its lists in, so each holds a stored list itself
    // or one that no stored list equals: the copies need not know which
    // stored lists only the pool holds.
    c.primPool = doc.primPool->NumberedCopy(false);
    c.vertexPool = doc.vertexPool->NumberedCopy(false);
    doc.imageStore.AssignSaveIds();
    c.imageStore.SaveIdByHash() = doc.imageStore.SaveIdByHash();
    try
    {
        numbering = std::thread(
            [prims = c.primPool, verts = c.vertexPool, done = numbered]
            {
                prims->NumberLists();
                verts->NumberLists();
                done->store(true, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        c.primPool->NumberLists();
        c.vertexPool->NumberLists();
        numbered->store(true, std::memory_order_release);
        EndNumbering();
    }

    if (!pointing.isEmpty())
        MapPointers(originals, copies, pointing);

    // The head as it is now. A thumbnail still to be drawn stands in as a
    // placeholder of the same form, replaced once drawn.
    if (newThumbnail)
        c.thumbnail = QByteArray(48, '\x2a');
    QBuffer buffer(&head);
    buffer.open(QIODevice::WriteOnly);
    writer = std::make_unique<QXmlStreamWriter>(&buffer);
    Project* current = GetCurrentProject();
    SetCurrentProject(&c);
    headWritten = ProjectFileIO(c).WriteHead(*writer, newThumbnail ? &thumbnailAt : nullptr);
    SetCurrentProject(current);
    writer->setDevice(nullptr);
    if (newThumbnail)
    {
        thumbnailLength = c.thumbnail.toBase64().size();
        if (thumbnailAt < 0 || head.mid(thumbnailAt, thumbnailLength) != c.thumbnail.toBase64())
            headWritten = false;
    }
}

void SnapshotSave::MapPointers(const std::vector<Shape*>& originals, const std::vector<Shape*>& copies,
                               const QList<std::pair<const Shape*, Shape*>>& pointing)
{
    // Pointers between shapes name the copies. A shape outside the document
    // may go while the copy is written: a text or bitmap then names none
    // (its outline is built already, and a link outside the document has no
    // id to write), an array keeps counting it, as arrays let a dying source
    // leave them.
    QSet<const Shape*> referenced;
    for (const auto& [shape, made] : std::as_const(pointing))
        AddReferenced(shape, referenced);
    QHash<const Shape*, Shape*> copyOf;
    for (size_t i = 0; i < originals.size(); ++i)
        if (referenced.contains(originals[i]))
            copyOf.insert(originals[i], copies[i]);
    auto mapped = [&copyOf](const Shape* shape) { return shape ? copyOf.value(shape, nullptr) : nullptr; };
    for (const auto& [shape, made] : std::as_const(pointing))
    {
        made->usedBy = mapped(shape->usedBy);
        made->ownerArray = static_cast<ArrayShape*>(mapped(shape->ownerArray));
        switch (shape->GetType())
        {
        case ShapeType_Text:
        {
            static_cast<TextShape*>(made)->pathShape = mapped(static_cast<const TextShape*>(shape)->pathShape);
            break;
        }
        case ShapeType_Bitmap:
        {
            static_cast<BitmapShape*>(made)->Mask = mapped(static_cast<const BitmapShape*>(shape)->Mask);
            break;
        }
        default:
            break;
        }
    }
    // Arrays once every link is in place, through the array's own call,
    // which keeps what a dying source needs to leave the array.
    for (const auto& [shape, made] : std::as_const(pointing))
    {
        if (shape->GetType() != ShapeType_VirtualArray)
            continue;
        auto* array = static_cast<ArrayShape*>(made);
        for (Shape* source : static_cast<const ArrayShape*>(shape)->sources)
        {
            Shape* sourceCopy = mapped(source);
            Shape* added = sourceCopy ? sourceCopy : source;
            if (added)
                array->AddSource(added, false, added->hiddenSource);
        }
    }
}

QByteArray SnapshotSave::RenderThumbnail(const std::function<void()>& pause, int sliceMs)
{
    if (thumbnailAt < 0 || written)
        return copy->thumbnail;
    Project& c = *copy;
    Project* current = GetCurrentProject();
    SetCurrentProject(&c);
    std::function<void()> letEventsIn;
    if (pause)
        letEventsIn = [&]
        {
            SetCurrentProject(current);
            pause();
            current = GetCurrentProject();
            SetCurrentProject(&c);
        };
    RenderProjectThumbnail(c, letEventsIn, sliceMs);
    SetCurrentProject(current);
    head.replace(thumbnailAt, thumbnailLength, c.thumbnail.toBase64());
    thumbnailAt = -1;
    return c.thumbnail;
}

SnapshotSave::~SnapshotSave()
{
    EndNumbering();
}

void SnapshotSave::EndNumbering()
{
    if (numbering.joinable())
        numbering.join();
    for (GeometryPool* pool : {copy->primPool.get(), copy->vertexPool.get()})
        if (pool)
            pool->ReleaseOriginal();
}

bool SnapshotSave::NumberingDone() const
{
    return numbered->load(std::memory_order_acquire);
}

void SnapshotSave::Discard(const std::function<void()>& pause, int sliceMs)
{
    QElapsedTimer sinceBreak;
    sinceBreak.start();
    while (MinNode* first = copy->shapes.head)
    {
        copy->shapes.Remove(first);
        delete first;
        if (pause && sinceBreak.elapsed() >= sliceMs)
        {
            pause();
            sinceBreak.restart();
        }
    }
}

const QStringList& SnapshotSave::SaveMessages() const
{
    return copy->saveMessages;
}

bool SnapshotSave::Write(QByteArray& bytes, const std::function<void()>& pause, int sliceMs)
{
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return Write(&buffer, pause, sliceMs);
}

bool SnapshotSave::Write(QIODevice* device, const std::function<void()>& pause, int sliceMs)
{
    if (written)
        return false;
    written = true;
    Project& c = *copy;
    // The head made when the copy was taken, with its thumbnail drawn.
    if (!headWritten || thumbnailAt >= 0 || !device || device->write(head) != head.size())
        return false;
    head.clear();
    writer->setDevice(device);
    // Made beside the write: a text not ready yet the writer makes itself.
    VertexTextBatch batch(c, c.formatVersion, device, std::exchange(texts, {}));

    // While it writes, the copy stands in as the current document: what the
    // writer asks of that (tabs placed over a layer's shapes) is asked of
    // the copy, as the document itself would have been asked.
    Project* current = GetCurrentProject();
    SetCurrentProject(&c);
    auto letEventsIn = [&]
    {
        SetCurrentProject(current);
        pause();
        current = GetCurrentProject();
        SetCurrentProject(&c);
    };
    ProjectFileState& writing = FileState(c);
    // The shapes need the numbering and the lists of the texts, which come
    // from threads; events run while they are not there yet.
    writing.writeBeforeShapes = [&]
    {
        QElapsedTimer waited;
        waited.start();
        while (!(batch.Collected() && NumberingDone()))
        {
            if (pause && waited.elapsed() >= sliceMs)
            {
                letEventsIn();
                waited.restart();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        EndNumbering();
    };
    QElapsedTimer sinceBreak;
    sinceBreak.start();
    writing.writePause = [&]
    {
        if (!pause || sinceBreak.elapsed() < sliceMs)
            return;
        letEventsIn();
        sinceBreak.restart();
    };
    const bool ok = ProjectFileIO(c).WriteBody(*writer, device);
    writer.reset();
    writing.writePause = nullptr;
    writing.writeBeforeShapes = nullptr;
    SetCurrentProject(current);
    return ok;
}
