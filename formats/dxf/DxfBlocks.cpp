// Block definitions of the BLOCKS section and their placements by INSERT
// entities, nested references resolved innermost first.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/XForm.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/DxfValues.h"

#include <cmath>

using namespace DxfValues;

namespace
{
// Shapes below a group, groups included: copies of empty groups cost too.
qint64 CountShapes(const GroupShape* group)
{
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
        case 10: m_blockBase.x = float(ScaleX(ToDouble(value))); break;
        case 20: m_blockBase.y = float(ScaleY(ToDouble(value))); break;
        default: break;
        }
    }
}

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
        block->shapeCount = CountShapes(block->group);
        for (const QList<DXFBlockRef>& refs : std::as_const(m_pendingRefs))
            for (const DXFBlockRef& ref : refs)
                if (ref.parent == block->group)
                    --block->shapeCount; // placeholders bring nothing themselves
        block->group->Translate(-m_blockBase);
        auto found = m_blocks.find(block->name);
        if (found != m_blocks.end())
        {
            // The earlier definition is never placed again; its shapes stay
            // filed, and references inside it still resolve harmlessly.
            m_retiredBlocks.append(found.value());
            found.value() = block;
        }
        else
        {
            m_blocks.insert(block->name, block);
        }
        m_blockOfGroup.insert(block->group, block);
        return;
    }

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
    for (auto it = m_pendingRefs.begin(); it != m_pendingRefs.end();)
    {
        QList<DXFBlockRef>& list = it.value();
        list.removeIf([block](const DXFBlockRef& ref) { return ref.parent == block->group; });
        if (list.isEmpty())
            it = m_pendingRefs.erase(it);
        else
            ++it;
    }
    for (Shape* child : block->group->Children())
        RemoveShape(child);
    DeleteBlock(block);
}

void DXFTranslator::Place(Shape* copy, const Point2& insertion, float scaleX, float scaleY, float rotation) const
{
    XForm xf = copy->transform;
    xf.Scale(scaleX, scaleY);
    xf.Rotate(-rotation * 0.017453292f);
    xf.Translate(insertion);
    copy->SetTransform(xf);
}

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
        if (m_shapesMade + block->shapeCount + 1 > maxShapes)
        {
            Log(QStringLiteral("DXF import: shape limit reached, insert of %1 skipped").arg(name));
            return;
        }
        Shape* copy = block->group->Clone();
        Place(copy, insertion, scaleX, scaleY, rotation);
        // Scales that blow the block up past what a float holds, through its
        // own inserts too, leave it out.
        if (!GeometryHeld(copy))
        {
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
    m_currentBlock->waitsFor.insert(name);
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
    m_pendingRefs[name].append(ref);
}

void DXFTranslator::RegisterShapeTree(Shape* shape)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            RegisterShapeTree(child);
        return;
    }
    const qint32 number = shape->colorGroup;
    if (number <= 0 || number > colorGroups.groups.size())
        return;
    colorGroups.List(shape, number - 1);
}

void DXFTranslator::ResolveBlockReferences()
{
    bool resolved = true;
    while (!m_pendingRefs.isEmpty() && resolved)
    {
        resolved = false;
        const QStringList names = m_pendingRefs.keys();
        DXFBlock* block = nullptr;
        QString name;
        for (const QString& candidate : names)
        {
            auto found = m_blocks.constFind(candidate.toUtf8());
            if (found != m_blocks.constEnd() && found.value()->waitsFor.isEmpty())
            {
                block = found.value();
                name = candidate;
                break;
            }
        }
        if (!block)
            break;
        const QList<DXFBlockRef> refs = m_pendingRefs.value(name);
        for (const DXFBlockRef& ref : refs)
        {
            DXFBlock* parentBlock = m_blockOfGroup.value(ref.parent, nullptr);
            const bool tooDeep = block->depth + 1 > MaxBlockDepth;
            const bool tooMany = m_shapesMade + block->shapeCount + 1 > maxShapes;
            if (tooDeep || tooMany)
            {
                Log(tooDeep ? QStringLiteral("DXF import: blocks nested too deeply, insert of %1 skipped").arg(name)
                            : QStringLiteral("DXF import: shape limit reached, insert of %1 skipped").arg(name));
                ref.parent->RemoveChild(ref.placeholder, true);
                delete ref.placeholder;
                continue;
            }
            m_shapesMade += block->shapeCount + 1;
            Shape* copy = block->group->Clone();
            Place(copy, ref.insertion, ref.scaleX, ref.scaleY, ref.rotation);
            ref.parent->InsertChild(copy, ref.placeholder, false);
            ref.parent->RemoveChild(ref.placeholder, true);
            delete ref.placeholder;
            RegisterShapeTree(copy);
            if (parentBlock)
            {
                parentBlock->depth = std::max(parentBlock->depth, block->depth + 1);
                parentBlock->shapeCount += block->shapeCount + 1;
            }
        }
        for (DXFBlock* b : std::as_const(m_blocks))
            b->waitsFor.remove(name);
        for (DXFBlock* b : std::as_const(m_retiredBlocks))
            b->waitsFor.remove(name);
        m_pendingRefs.remove(name);
        resolved = true;
    }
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
