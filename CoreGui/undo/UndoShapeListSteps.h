#pragma once

#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/undo/UndoNode.h"

#include <QList>
#include <QPair>
#include <QString>

class ArrayShape;
class GroupShape;
struct LayerRecord;
class Project;
class Shape;

// Steps that put whole shapes into the current document and take them out
// again. A step owns exactly the shapes its present state keeps out of the
// document and deletes them with itself. Links between shapes (a text on a
// path, a masked bitmap), virtual-array sources and the selection survive a
// delete and its undo.

// New shapes appended at the front of the drawing order; with a parent array
// they become that virtual array's sources.
class UndoAddNewShapes : public UndoNode
{
public:
    UndoAddNewShapes(const QList<Shape*>& shapes, ArrayShape* parentArray, bool sendLayersChanged);
    UndoAddNewShapes(Shape* shape, ArrayShape* parentArray, bool sendLayersChanged);
    ~UndoAddNewShapes() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    void SendEvents() const;
    // Many plain new shapes (no group, array or parent) join the end of the
    // document, and leave it, as one run, linked and counted on all cores;
    // false, with nothing done, when they are not such shapes in one run.
    bool AppendAsOneRun(Project* doc);
    bool TakeAsOneRun(Project* doc);

    bool m_ownsShapes = true;
    bool m_sendLayersChanged;
    QList<Shape*> m_shapes;
    ArrayShape* m_parentArray;
};

// What a delete records of one shape to put it back with its links.
struct UndoDeleteEntry
{
    GroupShape* parentGroup = nullptr; // list deletes only
    Shape* previousSibling = nullptr;
    Shape* shape = nullptr;
    Shape* user = nullptr; // the text on this path, the bitmap masked by it
    Shape* used = nullptr; // this text's path, this bitmap's mask
    ArrayShape* ownerArray = nullptr;
    bool arrayRemoved = false; // its array had no other source and left too
    bool wasSelected = false;
    bool removed = false; // taken out by the last Redo
    Shape* arrayPreviousSibling = nullptr;
    QList<Shape*> arraySources; // of a virtual array being deleted

    // Fills the fields read from the shape as it is now.
    void Capture(Shape* target);
    // One entry per listed shape, once each, nulls (and locked shapes when
    // asked) left out.
    static QList<UndoDeleteEntry> CaptureAll(const QList<Shape*>& shapes, bool skipLocked);
    // What the entry took out of the document, to be deleted: its array
    // when the array left with it, then the shape.
    void CollectTaken(QList<Shape*>& out) const;
    // Takes the shape's links and array membership apart (before it leaves).
    void Unlink();
    // Puts them back (after it returned).
    void Relink();
};

// Deletes (or cuts) top-level shapes; locked ones stay. Absorbs a preceding
// edit that emptied one of the deleted texts, so that typing a text away and
// deleting it is one step whose undo brings the text back as it was.
class UndoDeleteShapes : public UndoNode
{
public:
    UndoDeleteShapes(const QList<Shape*>& shapes, bool cut, bool sendLayersChanged);
    UndoDeleteShapes(Shape* shape, bool sendLayersChanged);
    ~UndoDeleteShapes() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;
    int GetTypeId() const override { return UndoType_DeleteShapes; }
    bool MergeWith(UndoNode* previous) override;
    // A locked shape was given, and stays.
    bool LeftLockedShapes() const { return m_leftLocked; }

private:
    // Plain shapes that followed one another in the top-level list and left
    // it together in the last Redo: `count` of them from `first` on, and
    // the shape they followed (null at the front).
    struct Run
    {
        qsizetype first = 0;
        qsizetype count = 0;
        Shape* previousSibling = nullptr;
    };

    void SendEvents() const;
    // Takes out, and puts back, one run of plain shapes.
    void RemoveRun(Run& run, qsizetype& unselected);
    // The same for every shape at once when they all stand as one run of
    // shapes the document takes as they are: on the shared pool. False,
    // with nothing changed, for any other shapes.
    bool TakeAllAsOneRun(Project* doc, qsizetype& unselected);
    void RestoreRun(const Run& run);

    bool m_cut;
    bool m_sendLayersChanged;
    bool m_ownsShapes = false;
    bool m_leftLocked = false;
    // The shapes taken, once each in the given order, locked ones left out.
    QList<Shape*> m_shapes;
    // Of each: selected when the step was made, taken out by the last Redo.
    static constexpr quint8 WasSelected = 1;
    static constexpr quint8 Removed = 2;
    static constexpr quint8 Linked = 4;
    QList<quint8> m_marks;
    // The shapes with a link, an array or array sources to put back: their
    // entries, and where each stands in m_shapes. Every other shape is
    // plain and needs no more than its place.
    QList<UndoDeleteEntry> m_linked;
    QList<qsizetype> m_linkedAt;
    QList<Run> m_runs;
    // The selection that the last Redo took away whole, with the bounds it
    // knew then, for Undo to give back as it was.
    QList<Shape*> m_selectionTaken;
    Rect2 m_selectionBounds;
    bool m_selectionBoundsKnown = false;
};

// Deletes shapes anywhere in the document, also inside groups (found
// duplicates and similar clean-ups). Groups left empty go with them.
class UndoDeleteListOfShapes : public UndoNode
{
public:
    explicit UndoDeleteListOfShapes(const QList<Shape*>& shapes);
    ~UndoDeleteListOfShapes() override;

    QString GetName() const override { return QStringLiteral("Delete shapes"); }
    void Undo() override;
    void Redo() override;

private:
    bool m_ownsShapes = false;
    QList<UndoDeleteEntry> m_entries;
    QList<UndoDeleteEntry> m_emptiedGroups;
};

// Shapes brought in under a caller's name (file import, boolean results,
// offsets, arrays); the links among them are entered in the document.
class UndoImportShape : public UndoNode
{
public:
    UndoImportShape(const QList<Shape*>& shapes, const QString& name, ArrayShape* parentArray);
    UndoImportShape(Shape* shape, const QString& name, ArrayShape* parentArray);
    // Into a group of the document instead of the top level: the shapes
    // become its last children (their transforms are the group's frame).
    UndoImportShape(const QList<Shape*>& shapes, const QString& name, ArrayShape* parentArray,
                    GroupShape* parentGroup);
    ~UndoImportShape() override;

    QString GetName() const override { return m_name; }
    void Undo() override;
    void Redo() override;

private:
    void CollectLinkPairs(Shape* shape);

    bool m_ownsShapes = true;
    QList<Shape*> m_shapes;
    QString m_name;
    QList<QPair<Shape*, Shape*>> m_linkPairs; // (user, used shape)
    ArrayShape* m_parentArray;
    GroupShape* m_parentGroup = nullptr;
};

// Copies of shapes, added at the front and selected; links among the
// originals join the copies. Base of paste and duplicate.
class UndoCloneShapes : public UndoNode
{
public:
    ~UndoCloneShapes() override;

    void Undo() override;
    void Redo() override;

    const QList<Shape*>& Clones() const { return m_cloner.clones; }

protected:
    // Undo selects `undoSelection`; each change sends the events listed.
    UndoCloneShapes(const QList<Shape*>& undoSelection, const QList<int>& events);
    // Copies the shapes (unlocked) and moves the copies by the offset.
    void MakeClones(const QList<Shape*>& shapes, const Point2& offset);

private:
    void SendEvents() const;

    bool m_ownsShapes = false;
    ShapeCloner m_cloner;
    QList<Shape*> m_undoSelection;
    QList<int> m_events;
};

// Copies of clipboard shapes, moved by an offset; undo gives the selection
// back as it was.
class UndoPasteShapes : public UndoCloneShapes
{
public:
    UndoPasteShapes(const QList<Shape*>& shapes, const Point2& offset);
    QString GetName() const override { return QStringLiteral("Paste selection"); }
};

// Copies of the selection in place; undo selects the originals.
class UndoDuplicateShapes : public UndoCloneShapes
{
public:
    explicit UndoDuplicateShapes(const QList<Shape*>& shapes);
    QString GetName() const override { return QStringLiteral("Duplicate selection"); }
};

// Puts new shapes in the places of old ones, one for one: drawing order,
// selection, array membership and links (a text on the shape follows the
// new one). Sends no event; callers send their own.
class UndoReplaceShapes : public UndoNode
{
public:
    UndoReplaceShapes(const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes, const QString& name);
    ~UndoReplaceShapes() override;

    QString GetName() const override { return m_name; }
    void Undo() override;
    void Redo() override;

private:
    static void Swap(const QList<Shape*>& from, const QList<Shape*>& to);

    QList<Shape*> m_oldShapes;
    QList<Shape*> m_newShapes;
    QString m_name;
    bool m_replaced = false;
};

// Deletes the shapes of the layer from the current document as one undo step
// "Delete Layer"; groups wholly on the layer go whole.
void DeleteLayerShapes(Project& project, const LayerRecord* record);
