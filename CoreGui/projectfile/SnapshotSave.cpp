#include "CoreGui/projectfile/SnapshotSave.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/projectfile/PathRecord.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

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
} // namespace

SnapshotSave::SnapshotSave(Project& doc, qint32 format, const QString& deviceName) : copy(std::make_unique<Project>())
{
    // What a save does to the document itself.
    doc.ShareAllGeometry();
    doc.primPool->NumberLists();
    doc.vertexPool->NumberLists();
    doc.imageStore.AssignSaveIds();

    Project& c = *copy;
    // The numbering as it stands now, whatever the document's pools do
    // while the copy is written.
    c.primPool = doc.primPool->NumberedCopy();
    c.vertexPool = doc.vertexPool->NumberedCopy();
    c.imageStore.SaveIdByHash() = doc.imageStore.SaveIdByHash();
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

    QSet<const Shape*> referenced;
    const QList<Shape*> all = doc.CollectAllShapes(true);
    for (const Shape* shape : all)
        AddReferenced(shape, referenced);

    // Depth first, without recursion: nesting depth costs no stack.
    QHash<const Shape*, Shape*> copyOf;
    QList<std::pair<const Shape*, Shape*>> pointing;
    struct Level
    {
        MinNode* resume;
        GroupShape* into;
    };
    std::vector<Level> levels;
    GroupShape* into = nullptr;
    MinNode* node = doc.shapes.head;
    while (node)
    {
        auto* shape = static_cast<Shape*>(node);
        // The outlines a save builds on its way stay with the document, as
        // after a save of the document itself; the copy takes them along.
        if (IsOutlineShapeType(shape) || shape->GetType() == ShapeType_Text)
            shape->GetPath();
        Shape* made = CopyOne(shape);
        if (referenced.contains(shape))
            copyOf.insert(shape, made);
        if (PointsAtShapes(shape))
            pointing.emplaceBack(shape, made);
        if (into)
            into->AddChild(made, false);
        else
            c.shapes.Append(made);
        node = node->next;
        if (shape->GetType() == ShapeType_Group)
        {
            if (MinNode* first = static_cast<GroupShape*>(shape)->children.head)
            {
                levels.push_back({node, into});
                into = static_cast<GroupShape*>(made);
                node = first;
            }
        }
        while (!node && !levels.empty())
        {
            // As a group's own copy does: one invalidation once it is whole.
            into->InvalidateGeometry();
            node = levels.back().resume;
            into = levels.back().into;
            levels.pop_back();
        }
    }

    // Pointers between shapes name the copies. A shape outside the document
    // may go while the copy is written: a text or bitmap then names none
    // (its outline is built already, and a link outside the document has no
    // id to write), an array keeps counting it, as arrays let a dying source
    // leave them.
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

    c.NumberLinkedShapes();
    c.NumberArrayShapes();
}

SnapshotSave::~SnapshotSave() = default;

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

bool SnapshotSave::Write(QByteArray& bytes, const std::function<void()>& pause, int sliceMs)
{
    if (written)
        return false;
    written = true;
    Project& c = *copy;
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Made beside the write: a text not ready yet the writer makes itself.
    VertexTextBatch texts(c, c.formatVersion, &buffer);

    // While it writes, the copy stands in as the current document: what the
    // writer asks of that (tabs placed over a layer's shapes) is asked of
    // the copy, as the document itself would have been asked.
    Project* current = GetCurrentProject();
    SetCurrentProject(&c);
    QElapsedTimer sinceBreak;
    sinceBreak.start();
    c.writePause = [&]
    {
        if (!pause || sinceBreak.elapsed() < sliceMs)
            return;
        SetCurrentProject(current);
        pause();
        current = GetCurrentProject();
        SetCurrentProject(&c);
        sinceBreak.restart();
    };
    const bool ok = c.WriteDocument(&buffer);
    c.writePause = nullptr;
    SetCurrentProject(current);
    return ok;
}
