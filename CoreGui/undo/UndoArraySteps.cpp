/*
 * Puts virtual arrays into the current document and edits their sources and layout as undoable
 * steps. A step does its work while it is constructed, so the first call to follow is Undo, and
 * Redo comes after that. Ownership follows the document: an array that a step has taken out is
 * deleted with that step. The duplicating step leaves the copying of the sources to an inner step
 * and ties the clones to the new array around that step's own Undo and Redo.
 */
#include "CoreGui/undo/UndoArraySteps.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoShapeListSteps.h"

namespace
{
bool InDocument(const ArrayShape* array)
{
    const Project* doc = GetCurrentProject();
    return doc && doc->IsLinkedAtTopLevel(array);
}

void AppendToDocument(ArrayShape* array)
{
    Project* doc = GetCurrentProject();
    if (doc && !doc->IsLinkedAtTopLevel(array))
        doc->AppendShape(array, true);
}

void TakeOutOfDocument(ArrayShape* array)
{
    Project* doc = GetCurrentProject();
    if (doc && doc->IsLinkedAtTopLevel(array))
        doc->RemoveShape(array, true);
}

void JoinArray(ArrayShape* array, Shape* shape)
{
    shape->ownerArray = array;
    array->AddSource(shape, true, false);
}

// The cached boxes follow the new layout too.
void ApplyLayout(ArrayShape* array, const GridArray& layout)
{
    array->grid = layout;
    array->InvalidateGeometry();
    array->Regenerate(true);
}

void SendEvents()
{
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_LayersChanged);
}

void LeaveArray(ArrayShape* array, Shape* shape)
{
    shape->ownerArray = nullptr;
    array->RemoveSource(shape, true);
}
} // namespace

// --- UndoEditArray ---

UndoEditArray::UndoEditArray(ArrayShape* array) : m_create(true), m_array(array)
{
    Redo();
}

UndoEditArray::UndoEditArray(ArrayShape* array, const QList<Shape*>& shapes, bool remove)
    : m_removeMode(remove), m_array(array)
{
    (remove ? m_removed : m_added) = shapes;
    // An empty list reaches neither the adding nor the removing branch, so such a step only sends
    // the events.
    Redo();
}

// The present layout is copied in the initializer list because the Redo in the body overwrites the
// array's grid.
UndoEditArray::UndoEditArray(ArrayShape* array, const GridArray& layout)
    : m_layoutChange(true), m_array(array), m_newLayout(layout.CopyLayout()),
      m_oldLayout(array ? array->grid.CopyLayout() : GridArray())
{
    Redo();
}

UndoEditArray::~UndoEditArray()
{
    // The first flag is set by an undone creation, the second by a removal that emptied the array.
    // In other states the array is not the step's to delete.
    if (m_ownsArray || m_arrayTakenOut)
        delete m_array;
}

QString UndoEditArray::GetName() const
{
    if (m_create)
        return QStringLiteral("Create Array");
    if (m_layoutChange || m_removeMode)
        return QStringLiteral("Remove Array Shapes");
    return QStringLiteral("Add Array Shapes");
}

void UndoEditArray::Redo()
{
    if (!m_array)
    {
        SendEvents();
        return;
    }
    if (m_create)
    {
        AppendToDocument(m_array);
        m_array->AttachSources();
        m_ownsArray = false;
    }
    else if (m_layoutChange)
    {
        ApplyLayout(m_array, m_newLayout);
    }
    else if (!m_added.isEmpty())
    {
        m_applied.clear();
        for (Shape* shape : std::as_const(m_added))
        {
            // A shape listed twice joins once, since the first turn sets its ownerArray.
            if (!shape || shape->ownerArray)
                continue;
            JoinArray(m_array, shape);
            m_applied.append(shape);
        }
    }
    else if (!m_removed.isEmpty())
    {
        m_applied.clear();
        for (Shape* shape : std::as_const(m_removed))
        {
            if (!shape || shape->ownerArray != m_array)
                continue;
            LeaveArray(m_array, shape);
            m_applied.append(shape);
        }
        // The array goes with its last source and belongs to the step until
        // undo brings it back.
        if (m_array->GetSources().isEmpty() && InDocument(m_array))
        {
            // The flag may be set only when the array really was in the document, since the
            // destructor deletes the array on the strength of it.
            TakeOutOfDocument(m_array);
            m_arrayTakenOut = true;
        }
    }
    SendEvents();
}

void UndoEditArray::Undo()
{
    if (!m_array)
    {
        SendEvents();
        return;
    }
    if (m_create)
    {
        m_array->DetachSources();
        TakeOutOfDocument(m_array);
        m_ownsArray = true;
    }
    else if (m_layoutChange)
    {
        ApplyLayout(m_array, m_oldLayout);
    }
    else if (!m_added.isEmpty())
    {
        // A shape that has gone to another owner in the meantime stays there.
        for (Shape* shape : std::as_const(m_applied))
            if (shape->ownerArray == m_array)
                LeaveArray(m_array, shape);
    }
    else if (!m_removed.isEmpty())
    {
        // Back at the end of the drawing order; its old place is not kept.
        if (m_arrayTakenOut)
        {
            AppendToDocument(m_array);
            m_arrayTakenOut = false;
        }
        for (Shape* shape : std::as_const(m_applied))
            if (!shape->ownerArray)
                JoinArray(m_array, shape);
    }
    SendEvents();
}

// --- UndoDuplicateArray ---

UndoDuplicateArray::UndoDuplicateArray(ArrayShape* array) : m_sourceArray(array)
{
    const QList<Shape*> sources = array ? array->GetSources() : QList<Shape*>();
    // Read before the clones exist; AttachClones matches these values to them by index.
    for (const Shape* source : sources)
        m_hidden.append(source->hiddenSource);
    m_inner = std::make_unique<UndoDuplicateShapes>(sources);
    if (array)
    {
        m_newArray = array->CloneWithoutSources();
        AttachClones();
        AppendToDocument(m_newArray);
    }
    SendEvents();
}

UndoDuplicateArray::~UndoDuplicateArray()
{
    // The array first: it lets go of the clones the inner step may delete.
    if (m_ownsArray)
        delete m_newArray;
    m_inner.reset();
}

void UndoDuplicateArray::AttachClones()
{
    // Needed again on each Redo, as Undo detaches the sources. Position pairs clones with sources:
    // for a text and its path recorded as false and true, the second clone becomes hidden. If the
    // counts differ, no flag is written.
    const QList<Shape*>& clones = m_inner->Clones();
    m_newArray->SetSources(clones);
    // A source that only travels with its user (a text's path) stays hidden.
    if (clones.size() == m_hidden.size())
        for (qsizetype i = 0; i < clones.size(); ++i)
            clones[i]->hiddenSource = m_hidden[i];
    m_newArray->needsRegeneration = true;
}

void UndoDuplicateArray::Undo()
{
    // The array lets go of the clones before the inner step takes them back. Redo runs the other
    // way round: clones first, then the array that refers to them.
    if (m_newArray)
        m_newArray->DetachSources();
    m_inner->Undo();
    if (m_newArray)
    {
        TakeOutOfDocument(m_newArray);
        m_ownsArray = true;
    }
    SendEvents();
}

void UndoDuplicateArray::Redo()
{
    m_inner->Redo();
    if (m_newArray)
    {
        AttachClones();
        AppendToDocument(m_newArray);
        m_ownsArray = false;
    }
    SendEvents();
}
