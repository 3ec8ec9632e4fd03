#pragma once

#include "CoreGui/document/GridArray.h"
#include "CoreGui/undo/UndoNode.h"

#include <QList>
#include <QString>
#include <memory>

class ArrayShape;
class Shape;
class UndoDuplicateShapes;

// Edits of a virtual array: putting a new one into the document, adding or
// removing sources, and changing its layout. Every change sends the
// shapes-changed and layers-changed events.
class UndoEditArray : public UndoNode
{
public:
    // A new array that already holds its sources and is not in the document.
    explicit UndoEditArray(ArrayShape* array);
    // Removes the shapes from the array's sources, or adds them as sources.
    UndoEditArray(ArrayShape* array, const QList<Shape*>& shapes, bool remove);
    // Gives the array a copy of `layout`; undo brings back the present one.
    UndoEditArray(ArrayShape* array, const GridArray& layout);
    ~UndoEditArray() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    bool m_create = false;
    bool m_ownsArray = false;
    bool m_layoutChange = false;
    bool m_removeMode = false;
    QList<Shape*> m_added;
    QList<Shape*> m_removed;
    ArrayShape* m_array;
    GridArray m_newLayout;
    GridArray m_oldLayout;
    // The listed shapes the last Redo actually joined or left, so that undo
    // touches no shape the step skipped.
    QList<Shape*> m_applied;
    // The array left the document with its last source.
    bool m_arrayTakenOut = false;
};

// A second array laid out like the given one, with copies of its sources.
class UndoDuplicateArray : public UndoNode
{
public:
    explicit UndoDuplicateArray(ArrayShape* array);
    ~UndoDuplicateArray() override;

    QString GetName() const override { return QStringLiteral("Duplicate Array"); }
    void Undo() override;
    void Redo() override;

    ArrayShape* NewArray() const { return m_newArray; }

private:
    void AttachClones();

    std::unique_ptr<UndoDuplicateShapes> m_inner;
    ArrayShape* m_sourceArray;
    ArrayShape* m_newArray = nullptr;
    QList<bool> m_hidden; // the hidden state of each source, by position
    bool m_ownsArray = false;
};
