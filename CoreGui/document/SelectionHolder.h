#pragma once

#include "CoreGui/document/ShapeList.h"

#include <QList>

class Shape;

// The selection of the design: a non-owning shape list whose members carry
// the selected flag. One instance is registered for the process (the main
// window's); the undo steps and geometry commands reach it through
// GetSelectionHolder. Clear it before the shapes it names are deleted.
class SelectionHolder
{
public:
    SelectionHolder() = default;
    ~SelectionHolder();
    SelectionHolder(const SelectionHolder&) = delete;
    SelectionHolder& operator=(const SelectionHolder&) = delete;

    // Makes the list equal to the non-null shapes given, then sends the
    // selection-changed event (1013).
    void SetSelection(const QList<Shape*>& shapes);
    // The same, told the union of the shapes' bounds (ShapeList::Assign).
    void SetSelection(const QList<Shape*>& shapes, const Rect2& knownBounds);
    // The list itself, for steps that edit it in place without the event.
    ShapeList& List() { return m_list; }
    const ShapeList& List() const { return m_list; }
    QList<Shape*> Shapes() const { return m_list.Shapes(); }
    // Empties the list without an event.
    void Clear() { m_list.Clear(); }

private:
    ShapeList m_list{ShapeList::NonOwning};
};

// The registered selection, or null while none is.
SelectionHolder* GetSelectionHolder();
void SetSelectionHolder(SelectionHolder* holder);

// The registered selection's shapes; empty without one.
QList<Shape*> CurrentSelection();
// The union of their bounds (ShapeList::Bounds); (0, 0, 0, 0) without one.
Rect2 CurrentSelectionBounds();
// SetSelection on the registered selection; nothing without one.
void SetCurrentSelection(const QList<Shape*>& shapes);
