// Block definitions of the BLOCKS section and their placements by INSERT
// entities, nested references resolved innermost first.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/XForm.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/DxfValues.h"

#include <cmath>
#include <set>

using namespace DxfValues;

namespace
{
// Shapes below a group, groups included: copies of empty groups cost too.
qint64 CountShapes(const GroupShape* group)
{
    // A group counts itself plus everything below it: two lines and a group of three lines make 6.
    qint64 n = 0;
    for (Shape* child : group->Children())
    {
        ++n;
        if (child->GetType() == ShapeType_Group)
            n += CountShapes(static_cast<GroupShape*>(child));
    }
    return n;
}
} // namespace

// Opens a block: until EndBlock, m_container is the block's own group, so entities read meanwhile
// land there and not in the drawing. The block comes into being only with its name, group 2.
void DXFTranslator::ReadBlock()
{
    // A block that was never closed ends where the next one begins.
    if (m_inBlock)
        EndBlock();
    m_blockBase = Point2(0.0f, 0.0f);
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 2:
            // Only the first name counts; a second group 2 in the record would otherwise replace
            // the open block and lose it.
            if (!m_currentBlock)
            {
                m_currentBlock = new DXFBlock;
                m_currentBlock->name = value.toByteArray();
                m_currentBlock->group = new GroupShape;
                m_container = m_currentBlock->group;
                m_inBlock = true;
                if (Logging())
                    Log(QStringLiteral("  ") + QString::fromUtf8(m_currentBlock->name));
            }
            break;
        // The base point goes through the same offset and scale as insertion points, so the
        // drawing's minimum cancels out. With a minimum of 100 and scale 1, base 110 becomes 10
        // and a point at 115 becomes 15, hence 5 from the base; an insert at 150 becomes 50 and
        // puts that point at 55, which is 155 in the drawing.
        case 10: m_blockBase.x = float(ScaleX(ToDouble(value))); break;
        case 20: m_blockBase.y = float(ScaleY(ToDouble(value))); break;
        default: break;
        }
    }
}

// Closes the open block and either files it for later inserts or, when it has no name or no
// shapes, discards it with every reference that touches it. The state is reset first, so calling
// it with no block open does nothing more.
void DXFTranslator::EndBlock()
{
    DXFBlock* block = m_currentBlock;
    m_currentBlock = nullptr;
    m_container = nullptr;
    m_inBlock = false;
    if (!block)
        return;
    const QString name = QString::fromUtf8(block->name);
    if (!block->name.isEmpty() && block->group->ChildCount() > 0)
    {
        // Placeholders bring nothing themselves.
        block->shapeCount = CountShapes(block->group) - block->placeholders;
        // Moves the base point to the origin, so that Place scales and rotates about it.
        block->group->Translate(-m_blockBase);
        auto found = m_blocks.find(block->name);
        if (found != m_blocks.end())
        {
            // The earlier definition is never placed again; its shapes stay
            // filed, and references inside it still resolve harmlessly.
            m_retiredBlocks.append(found.value());
            // The old pointer went into the retired list first; overwriting it earlier would lose
            // the only entry by name.
            found.value() = block;
        }
        else
        {
            m_blocks.insert(block->name, block);
        }
        // ResolveBlockReferences finds the block that holds a placeholder through this map,
        // retired blocks included.
        m_blockOfGroup.insert(block->group, block);
        return;
    }

    // Inserts read earlier that name this discarded block can place nothing, so their placeholders
    // go as well.
    auto refs = m_pendingRefs.find(name);
    if (refs != m_pendingRefs.end())
    {
        for (const DXFBlockRef& ref : std::as_const(refs.value()))
        {
            ref.parent->RemoveChild(ref.placeholder, true);
            delete ref.placeholder;
        }
        m_pendingRefs.erase(refs);
    }
    // The block's own references are the last of each list it waits on:
    // they were added while it was the one open.
    for (const QString& waited : std::as_const(block->waitsFor))
    {
        auto list = m_pendingRefs.find(waited);
        if (list == m_pendingRefs.end())
            continue;
        // References whose parent is about to be deleted must leave the lists, or resolving them
        // would touch freed shapes.
        while (!list->isEmpty() && list->last().parent == block->group)
            list->removeLast();
        if (list->isEmpty())
            m_pendingRefs.erase(list);
    }
    for (Shape* child : block->group->Children())
        RemoveShape(child);
    DeleteBlock(block);
}

// The order matters: scaling happens along the block's own axes, then the rotation, and the move
// comes last so that neither of them shifts the insertion point. Degrees become radians with the
// sign turned, 90 giving about -1.5708.
void DXFTranslator::Place(Shape* copy, const Point2& insertion, float scaleX, float scaleY, float rotation) const
{
    XForm xf = copy->transform;
    xf.Scale(scaleX, scaleY);
    xf.Rotate(-rotation * 0.017453292f);
    xf.Translate(insertion);
    copy->SetTransform(xf);
}

// Copies one level and calls itself for each resolved insert, so the depth of recursion is the
// block's depth, which ResolveBlockReferences bounds. It must run after that method: a placeholder
// not yet in the placed map would be cloned as an ordinary shape.
GroupShape* DXFTranslator::CopyOfBlock(const DXFBlock* block) const
{
    auto* copy = new GroupShape;
    copy->CopyBaseFrom(*block->group);
    for (Shape* child : block->group->Children())
    {
        const auto found = block->placed.constFind(child);
        if (found == block->placed.constEnd())
        {
            // The copies share the geometry lists of the block's shapes.
            copy->AddChild(child->Clone(), false);
            continue;
        }
        GroupShape* inner = CopyOfBlock(found->block);
        Place(inner, found->insertion, found->scaleX, found->scaleY, found->rotation);
        copy->AddChild(inner, false);
    }
    if (copy->FirstChild())
        copy->InvalidateGeometry();
    return copy;
}

// Outside a block the insert is copied into the drawing at once; inside one only a placeholder and
// a pending reference are left, since the named block may be defined later.
void DXFTranslator::ReadInsert()
{
    QString name;
    Point2 insertion;
    float scaleX = 1.0f, scaleY = 1.0f, rotation = 0.0f;
    double x = 0.0, y = 0.0;
    bool held = true;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 2: name = QString::fromUtf8(value.data(), value.size()); break;
        case 10: x = ToDouble(value); break;
        case 20: y = ToDouble(value); break;
        case 41: scaleX = Narrow(ToDouble(value), held); break;
        case 42: scaleY = Narrow(ToDouble(value), held); break;
        case 50: rotation = Narrow(ToDouble(value), held); break;
        default: break;
        }
    }
    // Converted only after the whole record is read, since the groups may come in any order; the
    // checks below still work on the unconverted doubles.
    insertion = ScaledPoint(x, y);
    if (name.isEmpty())
        return;
    if (!held || !PointHeld(x, y))
    {
        NoteUnheldValue(QStringLiteral("INSERT"));
        return;
    }
    if (Logging())
        Log(QStringLiteral("  ") + name);
    if (!m_inBlock)
    {
        auto found = m_blocks.constFind(name.toUtf8());
        if (found == m_blocks.constEnd())
            return;
        const DXFBlock* block = found.value();
        // Checked before copying, so an oversized insert costs no memory. The extra 1 is the group
        // of the copy itself. A block of 3 lines with a resolved insert of a 2-line block has a
        // shapeCount of 3 + 2 + 1 = 6, and placing it costs 7.
        if (m_shapesMade + block->shapeCount + 1 > maxShapes)
        {
            Log(QStringLiteral("DXF import: shape limit reached, insert of %1 skipped").arg(name));
            ++m_insertsPastLimit;
            return;
        }
        Shape* copy = CopyOfBlock(block);
        Place(copy, insertion, scaleX, scaleY, rotation);
        // Scales that blow the block up past what a float holds, through its
        // own inserts too, leave it out.
        if (!GeometryHeld(copy))
        {
            // Deleting is possible here because the copy is not yet counted, added to the
            // container or filed by colour.
            delete copy;
            NoteUnheldValue(QStringLiteral("INSERT"));
            return;
        }
        m_shapesMade += block->shapeCount + 1;
        ++m_nextShapeNumber;
        m_container->AddChild(copy, false);
        RegisterShapeTree(copy);
        return;
    }
    // A set, so two inserts of the same block wait for one name, while the placeholder count rises
    // with each insert; EndBlock subtracts that count from the shapes.
    m_currentBlock->waitsFor.insert(name);
    ++m_currentBlock->placeholders;
    auto* placeholder = new PathShape;
    ++m_nextShapeNumber;
    m_container->AddChild(placeholder, false);
    DXFBlockRef ref;
    ref.blockName = name;
    ref.placeholder = placeholder;
    ref.parent = m_container;
    ref.insertion = insertion;
    ref.scaleX = scaleX;
    ref.scaleY = scaleY;
    ref.rotation = rotation;
    // Appending keeps the references of the open block at the end of the list, which EndBlock
    // relies on when it discards a block.
    m_pendingRefs[name].append(ref);
}

// Files the leaves of a placed copy under their colours; groups are only walked through.
void DXFTranslator::RegisterShapeTree(Shape* shape)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            RegisterShapeTree(child);
        return;
    }
    // Colour groups count from 1 and 0 or less means none: group 3 goes to list index 2. Numbers
    // beyond the existing groups are skipped.
    const qint32 number = shape->colorGroup;
    if (number <= 0 || number > colorGroups.groups.size())
        return;
    colorGroups.List(shape, number - 1);
}

// Works from the innermost blocks outwards. A name is handled only when its block waits for
// nothing, so that block's depth and shapeCount are final before they are added to the blocks that
// insert it.
void DXFTranslator::ResolveBlockReferences()
{
    // Which blocks wait for a name, and the names whose block waits for
    // nothing: each pass takes the first of these in the order of the
    // pending names, as a walk over all of them would.
    QHash<QString, QList<DXFBlock*>> waiting;
    for (DXFBlock* b : std::as_const(m_blocks))
        for (const QString& n : std::as_const(b->waitsFor))
            waiting[n].append(b);
    for (DXFBlock* b : std::as_const(m_retiredBlocks))
        for (const QString& n : std::as_const(b->waitsFor))
            waiting[n].append(b);
    auto isReady = [this](const QString& name)
    {
        const auto found = m_blocks.constFind(name.toUtf8());
        return found != m_blocks.constEnd() && found.value()->waitsFor.isEmpty();
    };
    // Sorted like the keys of m_pendingRefs, which makes the order of work, and with it which
    // inserts hit the limits, the same on every run.
    std::set<QString> ready;
    for (auto it = m_pendingRefs.cbegin(); it != m_pendingRefs.cend(); ++it)
        if (isReady(it.key()))
            ready.insert(it.key());
    while (!ready.empty())
    {
        const QString name = *ready.begin();
        ready.erase(ready.begin());
        DXFBlock* block = m_blocks.value(name.toUtf8());
        const QList<DXFBlockRef> refs = m_pendingRefs.take(name);
        for (const DXFBlockRef& ref : refs)
        {
            DXFBlock* parentBlock = m_blockOfGroup.value(ref.parent, nullptr);
            // A block of depth 255 may still be nested and gives its parent depth 256; one of
            // depth 256 may not. Only numbers are compared, so blocks that multiply each other are
            // stopped before anything is copied.
            const bool tooDeep = block->depth + 1 > MaxBlockDepth;
            // A block holds no more than one import may place.
            const bool tooMany = parentBlock && parentBlock->shapeCount + block->shapeCount + 1 > maxShapes;
            if (!parentBlock || tooDeep || tooMany)
            {
                if (!parentBlock)
                {
                    ref.parent->RemoveChild(ref.placeholder, true);
                    delete ref.placeholder;
                    continue;
                }
                Log(tooDeep ? QStringLiteral("DXF import: blocks nested too deeply, insert of %1 skipped").arg(name)
                            : QStringLiteral("DXF import: shape limit reached, insert of %1 skipped").arg(name));
                // Counted once for each insert in a definition, however often that definition is
                // placed; when both limits are passed, depth is the one reported.
                ++(tooDeep ? m_insertsTooDeep : m_insertsPastLimit);
                ref.parent->RemoveChild(ref.placeholder, true);
                delete ref.placeholder;
                continue;
            }
            // The placeholder stays in the group from here on, as the key by which CopyOfBlock
            // finds the placement.
            parentBlock->placed.insert(ref.placeholder, DXFPlacement{block, ref.insertion, ref.scaleX, ref.scaleY,
                                                                     ref.rotation});
            parentBlock->depth = std::max(parentBlock->depth, block->depth + 1);
            parentBlock->shapeCount += block->shapeCount + 1;
        }
        for (DXFBlock* b : waiting.value(name))
        {
            // Done even when inserts were skipped above, so a limit hit does not keep the waiting
            // block from becoming ready.
            b->waitsFor.remove(name);
            const QString other = QString::fromUtf8(b->name);
            // The name is tested again because b may be a retired definition, while the name now
            // belongs to a later block that still waits.
            if (b->waitsFor.isEmpty() && m_pendingRefs.contains(other) && isReady(other))
                ready.insert(other);
        }
    }
    // What remains names undefined blocks, or blocks that wait for each other or for themselves.
    // With A inserting B and B inserting A, neither becomes ready: both lose these placeholders
    // but keep their own shapes and can still be placed.
    if (m_pendingRefs.isEmpty())
        return;
    Log(QStringLiteral("Not all block insert references could be fixed - possible circular?"));
    for (const QList<DXFBlockRef>& refs : std::as_const(m_pendingRefs))
    {
        for (const DXFBlockRef& ref : refs)
        {
            Log(QStringLiteral("=> ") + ref.blockName);
            ref.parent->RemoveChild(ref.placeholder, true);
            delete ref.placeholder;
        }
    }
    m_pendingRefs.clear();
}

// Sums up in one warning per cause what the log lists insert by insert. The count of inserts past
// the limit has two sources, ReadInsert for the drawing and ResolveBlockReferences for nested
// ones.
void DXFTranslator::NoteLimits()
{
    if (m_limitNoted)
        warnings.append(QStringLiteral("Entities past the limit of %1 shapes were not imported").arg(maxShapes));
    if (m_insertsPastLimit > 0)
        warnings.append(QStringLiteral("%1 block inserts that would have passed the limit of %2 shapes were not "
                                       "placed")
                            .arg(m_insertsPastLimit)
                            .arg(maxShapes));
    if (m_insertsTooDeep > 0)
        warnings.append(QStringLiteral("%1 block inserts nested more than %2 blocks deep were not placed")
                            .arg(m_insertsTooDeep)
                            .arg(MaxBlockDepth));
}
