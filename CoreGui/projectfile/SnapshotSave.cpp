#include "CoreGui/projectfile/SnapshotSave.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AsideWork.h"
#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <new>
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
    const bool posted = making.Post(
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
    if (!posted)
        ready.store(true, std::memory_order_release);
}

CopyMemory::~CopyMemory()
{
    making.End();
    for (void* block : blocks)
        ::operator delete(block);
}

void CopyMemory::Prefetch(size_t index) const
{
    if (Ready() && index < blocks.size() && blocks[index])
        for (size_t at = 0; at < sizeof(PathShape); at += 64)
            __builtin_prefetch(static_cast<const char*>(blocks[index]) + at, 1);
}

void* CopyMemory::Take(size_t index)
{
    if (!Ready() || index >= blocks.size())
        return nullptr;
    return std::exchange(blocks[index], nullptr);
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
    // stack), notes each shape, its kind and the group it lies in; then each
    // gets what a save does to it and is copied, and the copies are
    // numbered as a save numbers linked shapes and arrays, in walk order.
    // The rest of the work goes to the pool and to the write.
    const bool sharing = doc.shareGeometry;
    std::vector<Shape*> originals;
    std::vector<ShapeType> kinds;
    std::vector<qsizetype> inGroup;
    std::vector<std::pair<MinNode*, qsizetype>> levels;
    qsizetype into = -1;
    MinNode* node = doc.shapes.head;
    while (node)
    {
        auto* shape = static_cast<Shape*>(node);
        const ShapeType type = shape->GetType();
        originals.push_back(shape);
        kinds.push_back(type);
        inGroup.push_back(into);
        node = node->next;
        if (type == ShapeType_Group)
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
    const size_t count = originals.size();
    std::vector<Shape*> copies(count, nullptr);

    // Plain paths that a put into the pools would leave as they are (an
    // import puts every list in) are copied side by side on the pool: that
    // reads each path alone; what the numbering below needs of them is noted
    // beside. Every other shape gets what a save does to it further down,
    // in order.
    enum Note : quint8
    {
        WritesText = 1,
        Points = 2,
        Linked = 4,
    };
    std::vector<quint8> notes(count, 0);
    struct Seen
    {
        std::vector<const CutSetting*> layers;
        void Add(const CutSetting* layer)
        {
            if (layer && (layers.empty() || layers.back() != layer) &&
                std::find(layers.begin(), layers.end(), layer) == layers.end())
                layers.push_back(layer);
        }
    };
    // Short blocks that the threads take in turn: on a busy machine a
    // thread that gets fewer turns does not hold the others up.
    const size_t parts = ThreadFanOut::PartsFor(count) > 1 ? std::max<size_t>(1, count / 16384) : 1;
    std::vector<Seen> seen(parts);
    const std::weak_ptr<const GeometryPool> vertexPool = doc.vertexPool;
    const std::weak_ptr<const GeometryPool> primPool = doc.primPool;
    ThreadFanOut::RunParts(
        parts,
        [&](size_t part)
        {
            const size_t begin = count * part / parts, end = count * (part + 1) / parts;
            Seen& layers = seen[part];
            for (size_t i = begin; i < end; ++i)
            {
                if (i + 16 < end)
                {
                    const char* ahead = reinterpret_cast<const char*>(originals[i + 16]);
                    for (size_t at = 0; at < sizeof(PathShape); at += 64)
                        __builtin_prefetch(ahead + at);
                }
                if (memory)
                    memory->Prefetch(i + 8);
                const Shape* shape = originals[i];
                if (kinds[i] != ShapeType_Path || typeid(*shape) != typeid(PathShape))
                    continue;
                const auto* path = static_cast<const PathShape*>(shape);
                if (sharing && !(doc.vertexPool->PutKeepsList(path->verts, vertexPool) &&
                                 doc.primPool->PutKeepsList(path->prims, primPool)))
                    continue;
                void* block = memory ? memory->Take(i) : nullptr;
                Shape* made = block ? CopyPathInto(path, block) : CopyOne(path);
                copies[i] = made;
                const auto* madePath = static_cast<const PathShape*>(made);
                notes[i] = quint8((!madePath->verts.IsEmpty() && madePath->PrimCount() > 0 ? WritesText : 0) |
                                  (PointsAtShapes(shape) ? Points : 0) |
                                  (made->TestFlag(Shape::UsedByLink | Shape::UsesLink) ? Linked : 0));
                layers.Add(made->layer);
            }
        });

    texts.reserve(count);
    QList<std::pair<const Shape*, Shape*>> pointing;
    qint32 nextShapeId = 0;
    qint32 nextArrayId = 0;
    // Layers of every shape, and those the file's head lists: of the shapes
    // but groups and arrays.
    Seen layers;
    Seen listed;
    for (size_t i = 0; i < count; ++i)
    {
        Shape* made = copies[i];
        const ShapeType type = kinds[i];
        if (made && type == ShapeType_Path)
        {
            // Copied above: its notes say the rest.
            const quint8 note = notes[i];
            ++paths;
            if (note & WritesText)
                texts.push_back(&static_cast<const PathShape*>(made)->verts.list);
            if (note & Points)
                pointing.emplaceBack(originals[i], made);
            if (note & Linked)
                c.shapeIds.insert(made, nextShapeId++);
        }
        else
        {
            // Copying a million shapes waits on memory: the shapes to come
            // are asked for ahead.
            if (i + 16 < count && !copies[i + 16])
                for (size_t at = 0; at < sizeof(PathShape); at += 64)
                    __builtin_prefetch(reinterpret_cast<const char*>(originals[i + 16]) + at);
            Shape* shape = originals[i];
            // What a save does to each shape first: its lists put into the
            // pools, as sharing all geometry does, and its outline built
            // (the outlines a save builds on its way stay with the
            // document, as after a save of the document itself; the copy
            // takes them along).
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
            const bool plain = type == ShapeType_Path && typeid(*shape) == typeid(PathShape);
            void* block = memory && plain ? memory->Take(i) : nullptr;
            made = block ? CopyPathInto(static_cast<const PathShape*>(shape), block) : CopyOne(shape);
            copies[i] = made;
            layers.Add(made->layer);
            if (type != ShapeType_Group && type != ShapeType_VirtualArray)
                listed.Add(made->layer);
            // The boxes of shapes a thread of the pool may not measure (a
            // text's outline needs its font) are known before one draws
            // the copy.
            // The same for their outlines: the copy builds its own anew
            // (the outline it took along is marked stale), here, before
            // threads read it.
            if (type != ShapeType_Path && (IsOutlineShapeType(type) || type == ShapeType_Text))
                made->GetPath();
            if (type == ShapeType_Text || type == ShapeType_Bitmap || type == ShapeType_BarCode ||
                type == ShapeType_Model || type == ShapeType_VirtualArray)
                made->GetBounds();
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
        }
        if (inGroup[i] < 0)
            c.shapes.Append(made);
        else
            static_cast<GroupShape*>(copies[size_t(inGroup[i])])->AddChild(made, false);
    }
    // What the layers' tabs are now decides which shapes write tabs.
    for (const Seen& part : seen)
        for (const CutSetting* layer : part.layers)
        {
            layers.Add(layer);
            listed.Add(layer);
        }
    for (const CutSetting* layer : layers.layers)
    {
        if ((!layer->savedTabsValid && !layer->HasLine()) || !layer->manualTabs)
            FileState(c).layersWithoutTabText.insert(layer);
        // So are the layers hidden now for the thumbnail.
        if (layer->hide)
            c.hiddenLayers.insert(layer);
    }
    // As a group's own copy does: one invalidation once it is whole, inner
    // groups first. Bounds known already stay known: the same shapes in the
    // same places.
    for (size_t i = count; i-- > 0;)
        if (kinds[i] == ShapeType_Group && static_cast<GroupShape*>(copies[i])->children.head)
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
    // while the copy is written; made on the shared pool.
    // Every path just put its lists in, so each holds a stored list itself
    // or one that no stored list equals: the copies need not know which
    // stored lists only the pool holds.
    c.primPool = doc.primPool->NumberedCopy(false);
    c.vertexPool = doc.vertexPool->NumberedCopy(false);
    doc.imageStore.AssignSaveIds();
    c.imageStore.SaveIdByHash() = doc.imageStore.SaveIdByHash();
    if (!numbering.Post([this] { NumberHere(); }))
        NumberHere();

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
    const QSet<const CutSetting*> used(listed.layers.begin(), listed.layers.end());
    headWritten = ProjectFileIO(c).WriteHead(*writer, newThumbnail ? &thumbnailAt : nullptr, &used);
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
    if (thumbnailAt < 0 || writeBegun)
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
    numbering.End();
    for (GeometryPool* pool : {copy->primPool.get(), copy->vertexPool.get()})
        if (pool)
            pool->ReleaseOriginal();
}

void SnapshotSave::NumberHere()
{
    if (numberingTaken.exchange(true, std::memory_order_acq_rel))
        return;
    copy->primPool->NumberLists();
    copy->vertexPool->NumberLists();
    numbered.store(true, std::memory_order_release);
}

bool SnapshotSave::NumberingDone() const
{
    return numbered.load(std::memory_order_acquire);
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
    if (writeBegun)
        return false;
    writeBegun = true;
    Project& c = *copy;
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
    // from the pool; events run while they are not there yet.
    writing.writeBeforeShapes = [&]
    {
        QElapsedTimer waited;
        waited.start();
        QElapsedTimer sinceStart;
        sinceStart.start();
        while (!(writing.vertexTexts ? writing.vertexTexts->Collected() : true) || !NumberingDone())
        {
            // A pool busy elsewhere for long: here, then.
            if (sinceStart.elapsed() >= 200)
            {
                NumberHere();
                if (writing.vertexTexts)
                    writing.vertexTexts->CollectHere();
            }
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
        written.store(SaveProgressCounter(), std::memory_order_relaxed);
        if (!pause || sinceBreak.elapsed() < sliceMs)
            return;
        letEventsIn();
        sinceBreak.restart();
    };
    const bool ok = WriteBody(device, false);
    writing.writePause = nullptr;
    writing.writeBeforeShapes = nullptr;
    SetCurrentProject(current);
    return ok;
}

bool SnapshotSave::WriteBody(QIODevice* device, bool headLater)
{
    Project& c = *copy;
    // The head made when the copy was taken, with its thumbnail drawn;
    // or, into a stream that keeps the text back, handed to it later.
    if (!headWritten || !device || (!headLater && (thumbnailAt >= 0 || device->write(head) != head.size())))
        return false;
    if (!headLater)
        head.clear();
    writer->setDevice(device);
    // Made beside the write: a text not ready yet the writer makes itself.
    VertexTextBatch batch(c, c.formatVersion, device, std::exchange(texts, {}));
    const bool ok = ProjectFileIO(c).WriteBody(*writer, device);
    writer.reset();
    return ok;
}

QByteArray SnapshotSave::Thumbnail() const
{
    return copy->thumbnail;
}

bool SnapshotSave::WriteAside(QIODevice* device, const std::function<QEventLoop::ProcessEventsFlags()>& flags)
{
    if (writeBegun)
        return false;
    Project& c = *copy;
    // What the copy's writer reads of the preferences is what they were
    // now: the user may change them meanwhile.
    const std::shared_ptr<AppPrefs> prefs = CopyAppPrefs();
    ProjectFileState& writing = FileState(c);
    AsideWork aside;
    bool ok = false;
    const auto onWindow = [&aside, &c](const std::function<void()>& step)
    {
        aside.OnStarter(
            [&]
            {
                // There, the copy stands in as the current document too.
                Project* current = GetCurrentProject();
                SetCurrentProject(&c);
                step();
                SetCurrentProject(current);
            });
    };
    const bool started = aside.Start(
        [&]
        {
            const ScopedThreadPrefs threadPrefs(prefs.get());
            const ScopedThreadProject threadDocument(&c);
            // The thumbnail is drawn beside the text when the device keeps
            // the text back until the head is whole; otherwise first.
            auto* stream = qobject_cast<SaveStream*>(device);
            std::atomic<bool> drawTaken{false};
            std::mutex drawLock;
            std::condition_variable drawn;
            bool drawDone = false;
            const auto draw = [&]
            {
                if (drawTaken.exchange(true, std::memory_order_acq_rel))
                    return;
                RenderProjectThumbnailInBands(c, onWindow);
                const std::lock_guard<std::mutex> guard(drawLock);
                drawDone = true;
                drawn.notify_all();
            };
            const auto placeThumbnail = [&]
            {
                draw();
                std::unique_lock<std::mutex> guard(drawLock);
                drawn.wait(guard, [&] { return drawDone; });
                head.replace(thumbnailAt, thumbnailLength, c.thumbnail.toBase64());
                thumbnailAt = -1;
            };
            ThreadFanOut::PoolTasks drawing;
            // The drawing beside the writer would build outlines the writer
            // reads: they are built first.
            const bool canBeside = thumbnailAt >= 0 && stream && headWritten;
            if (canBeside)
                PrepareProjectThumbnailInBands(c, onWindow);
            const bool beside = canBeside && drawing.Post(draw);
            if (thumbnailAt >= 0 && !beside)
                placeThumbnail();
            bool released = !beside;
            // Once the thumbnail is there (or the text kept back grows
            // large), the head goes first, then the text so far.
            const auto release = [&](bool wait)
            {
                if (released)
                    return;
                if (!wait)
                {
                    const std::lock_guard<std::mutex> guard(drawLock);
                    if (!drawDone && stream->HeldBack() < kHeldBackMost)
                        return;
                }
                placeThumbnail();
                released = true;
                if (!stream->Release(head))
                    heldBackFailed = true;
                head.clear();
            };
            if (beside)
                stream->HoldBack();
            writeBegun = true;
            writing.writeBeforeShapes = [this, &writing]
            {
                // Gathered and numbered here unless a task is at it already.
                NumberHere();
                const bool collected = !writing.vertexTexts || writing.vertexTexts->CollectHere();
                while (!(collected || writing.vertexTexts->Collected()) || !NumberingDone())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            };
            writing.writePause = [&]
            {
                written.store(SaveProgressCounter(), std::memory_order_relaxed);
                release(false);
            };
            writing.writeOnWindow = onWindow;
            ok = WriteBody(device, beside);
            if (ok)
                release(true);
            ok = ok && !heldBackFailed;
            writing.writeOnWindow = nullptr;
            writing.writePause = nullptr;
            writing.writeBeforeShapes = nullptr;
        });
    if (!started)
    {
        // No thread to be had: here, a slice at a time.
        const auto pause = [&flags] { QCoreApplication::processEvents(flags ? flags() : QEventLoop::AllEvents); };
        RenderThumbnail(pause, 10);
        return Write(device, pause, 10);
    }
    aside.Wait(flags);
    return ok;
}
