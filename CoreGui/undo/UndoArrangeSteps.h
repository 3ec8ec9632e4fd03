#pragma once

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/undo/UndoNode.h"

#include <QHash>
#include <QList>
#include <QString>

class ArrayShape;
class Project;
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
    // With passLocked, a locked shape counts as not given at all (its linked
    // partner does not come along for it): a caller hands over the whole
    // selection instead of its unlocked shapes.
    explicit UndoGroupShapes(const QList<Shape*>& shapes, bool passLocked = false);
    ~UndoGroupShapes() override;

    QString GetName() const override { return QStringLiteral("Group shapes"); }
    void Undo() override;
    void Redo() override;

    GroupShape* Group() const { return m_group; }

private:
    // The members' own transforms are not kept: in a group at the identity
    // at the top level, which a new group is and which it is again when its
    // grouping is undone, nothing changes them.
    struct Entry
    {
        Shape* shape = nullptr;
        ArrayShape* ownerArray = nullptr;
    };
    // Members that followed one another in the top-level list and left it
    // together in the last Redo: `count` entries from `first` on, and the
    // shape they followed there (null at the front). A member taken out on
    // its own is a run of one.
    struct Run
    {
        qsizetype first = 0;
        qsizetype count = 0;
        Shape* previousSibling = nullptr;
    };

    void UndoRun(const Run& run, bool inPlace, QList<Shape*>& selection);
    // A big group's members when they are one run in the top-level list, not
    // in arrays: read and moved on the shared pool, with the answers the walk
    // in Redo gives. False, with nothing changed, for any other members.
    bool TakeOneRun(Project* doc, QList<Shape*>& members, GroupShape::MemberSummary& summary, bool& known,
                    Rect2& bounds, Rect2& controlBounds);

    bool m_ownsGroup = true;
    GroupShape* m_group;
    QList<Entry> m_entries;
    QList<Run> m_runs;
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
    // Of each group, in the order of m_groups: its array, where its children
    // start in m_children (one more entry marks the end of the last), and
    // where their local transforms start in m_transforms: only the children
    // of a group that moves them (not at the identity) have theirs kept,
    // since no other leaves its place, and -1 stands for none.
    struct GroupEntry
    {
        GroupShape* group = nullptr;
        ArrayShape* array = nullptr;
        qsizetype firstChild = 0;
        qsizetype firstTransform = -1;
    };

    // The children of group g leave it for the top level, and come back.
    void RedoGroup(qsizetype g, QList<Shape*>& selection, bool& boundsKnown);
    void UndoGroup(qsizetype g);
    qsizetype ChildEnd(qsizetype g) const;
    // The transform child k had in group g when the step was made.
    XForm OwnTransform(qsizetype g, qsizetype k) const;

    bool m_ownsGroups = false;
    bool m_selectResult;
    QList<GroupShape*> m_groups;
    QList<GroupEntry> m_groupEntries;
    QList<Shape*> m_children;
    QList<XForm> m_transforms;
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
