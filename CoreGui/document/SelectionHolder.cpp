/*
 * Keeps a plain process-wide pointer to the registered selection and routes the free functions
 * through it, so that without one reads come back empty and writes do nothing.
 */
#include "CoreGui/document/SelectionHolder.h"

#include "CoreGui/foundation/LaserEvent.h"

namespace
{
SelectionHolder* g_selection = nullptr;
}

SelectionHolder::~SelectionHolder()
{
    // Another holder may be registered by now, and its registration must outlast this one.
    if (g_selection == this)
        g_selection = nullptr;
}

void SelectionHolder::SetSelection(const QList<Shape*>& shapes)
{
    m_list.Assign(shapes);
    // Sent after the assignment, so that whoever reads the list on the event finds the new shapes.
    LaserEvent::Send(LaserEvent_SelectionChanged);
}

void SelectionHolder::SetSelection(const QList<Shape*>& shapes, const Rect2& knownBounds)
{
    m_list.Assign(shapes, knownBounds);
    LaserEvent::Send(LaserEvent_SelectionChanged);
}

SelectionHolder* GetSelectionHolder()
{
    return g_selection;
}

void SetSelectionHolder(SelectionHolder* holder)
{
    g_selection = holder;
}

QList<Shape*> CurrentSelection()
{
    return g_selection ? g_selection->Shapes() : QList<Shape*>();
}

Rect2 CurrentSelectionBounds()
{
    return g_selection ? g_selection->List().Bounds() : Rect2(0, 0, 0, 0);
}

void SetCurrentSelection(const QList<Shape*>& shapes)
{
    if (g_selection)
        g_selection->SetSelection(shapes);
}
