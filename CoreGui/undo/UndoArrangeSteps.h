#pragma once

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/undo/UndoNode.h"

#include <QHash>
#include <QList>
#include <QString>

class ArrayShape;
class GroupShape;
class Shape;

// Steps that arrange shapes without making or destroying geometry: grouping,
// ungrouping, the drawing order and the selection. The drawing order is the
// order of the document's top-level list: later shapes lie in front. Each
// step makes its change in its constructor. Moving shapes between the top
// level and a group keeps their layer counts.

// Gathers top-level shapes into a new group at the front. A text on a path
// brings its path along (and a used shape its user); locked shapes stay.
class UndoGroupShapes : public UndoNode
{
public:
    explicit UndoGroupShapes(const QList<Shape*>& shapes);
    ~UndoGroupShapes() override;

    QString GetName() const override { return QStringLiteral("Group shapes"); }
    void Undo() override;
    void Redo() override;

    GroupShape* Group() const { return m_group; }

private:
    struct Entry
    {
        Shape* previousSibling = nullptr;
        Shape* shape = nullptr;
        XForm transform;
        ArrayShape* ownerArray = nullptr;
    };

    bool m_ownsGroup = true;
    GroupShape* m_group;
    QList<Entry> m_entries;
    ArrayShape* m_commonArray = nullptr;
};

// Dissolves top-level groups: their children go to the front with their
// world placement; a bitmap masked by a group loses the mask.
class UndoUngroupShapes : public UndoNode
{
public:
    UndoUngroupShapes(const QList<Shape*>& groups, bool selectResult);
    ~UndoUngroupShapes() override;

    QString GetName() const override { return QStringLiteral("Ungroup shapes"); }
    void Undo() override;
    void Redo() override;

private:
    struct ChildEntry
    {
        Shape* child = nullptr;
        XForm transform;
        GroupShape* group = nullptr;
        ArrayShape* groupArray = nullptr;
    };

    bool m_ownsGroups = false;
    bool m_selectResult;
    QList<GroupShape*> m_groups;
    QList<ChildEntry> m_children;
    QHash<GroupShape*, Shape*> m_maskUsers;
};

// Pulls single shapes out of the groups they lie in (at any depth) to the
// top level, keeping their world placement; groups left empty go. Locked
// shapes and texts on a path stay. The selection is not changed.
class UndoUngroupSingleShapes : public UndoNode
{
public:
    explicit UndoUngroupSingleShapes(const QList<Shape*>& shapes);
    ~UndoUngroupSingleShapes() override;

    QString GetName() const override { return QStringLiteral("Ungroup shapes"); }
    void Undo() override;
    void Redo() override;

private:
    struct GroupEntry
    {
        GroupShape* group = nullptr;
        GroupShape* parent = nullptr;
        Shape* previousSibling = nullptr;
        bool takenOut = false;
    };
    struct ShapeEntry
    {
        Shape* shape = nullptr;
        XForm transform;
        GroupShape* group = nullptr;
        Shape* previousSibling = nullptr;
        ArrayShape* groupArray = nullptr;
    };

    bool m_ownsGroups = false;
    QList<GroupEntry> m_groups;
    QList<ShapeEntry> m_shapes;
};

// Moves top-level shapes one place or all the way forward or back. Each
// move remembers the shape's place, so undo restores every shape exactly.
class UndoChangeDrawOrder : public UndoNode
{
public:
    UndoChangeDrawOrder(const QList<Shape*>& shapes, bool forward, bool allTheWay);
    ~UndoChangeDrawOrder() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

    const QList<Shape*>& Shapes() const { return m_shapes; }

private:
    bool m_forward;
    bool m_allTheWay;
    QList<Shape*> m_shapes;
    QList<Shape*> m_savedPrevious; // per shape, before its move
};

// Replaces the selection.
class UndoChangeSelection : public UndoNode
{
public:
    explicit UndoChangeSelection(const QList<Shape*>& shapes);
    // Told the union of the shapes' bounds by a step that knows it (an
    // import worked its shapes' bounds out): the selection has it at once.
    UndoChangeSelection(const QList<Shape*>& shapes, const Rect2& knownBounds);
    explicit UndoChangeSelection(Shape* shape);
    ~UndoChangeSelection() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    QList<Shape*> m_newSelection;
    QList<Shape*> m_previousSelection;
};
