#pragma once

#include "CoreGui/foundation/MinList.h"

#include <QString>

// Type ids of the step classes that take part in merging. Every class not
// listed reports UndoType_None and is never merged.
enum UndoTypeId
{
    UndoType_None = 0,
    UndoType_Group = 1,
    UndoType_MoveShapes = 2,
    UndoType_EditVerts = 3,
    UndoType_DeleteShapes = 4,
    UndoType_ChangeTextProperty = 5,
    UndoType_ChangeTextString = 6,
    // 7 is unused.
    UndoType_ChangeTextBend = 8,
    UndoType_ChangeRectCornerRadius = 9,
    UndoType_ChangePolygonSides = 10,
    UndoType_ChangeWarpPoints = 11,
    UndoType_ChangeDeformPoints = 12,
};

// One undoable edit. A step's constructor leaves the document in the done
// state and never touches the stack; the stack then owns the step. A step is
// linked into exactly one list at a time: the undo list, the redo list, the
// open-group list or a group's children.
class UndoNode : public MinNode
{
public:
    UndoNode() = default;
    UndoNode(const UndoNode&) = delete;
    UndoNode& operator=(const UndoNode&) = delete;
    ~UndoNode() override;

    // The text of the "Undo %1" / "Redo %1" menu entries and the crash log.
    virtual QString GetName() const = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual int GetTypeId() const { return UndoType_None; }
    // True when this step and the previous one together change nothing.
    virtual bool Cancels(UndoNode* previous);
    // True when this step has absorbed the previous one; the stack then
    // deletes the previous step.
    virtual bool MergeWith(UndoNode* previous);
};

// Several steps undone and redone as one. The children list owns the steps;
// its head is the newest child, its tail the oldest.
class UndoGroup : public UndoNode
{
public:
    UndoGroup() = default;
    explicit UndoGroup(const QString& groupName) : name(groupName) {}
    ~UndoGroup() override;

    QString GetName() const override { return name; }
    void Undo() override;  // newest child first
    void Redo() override;  // oldest child first
    int GetTypeId() const override { return UndoType_Group; }

    // Ownership of the step passes to the group; a null step is ignored.
    void AddNewestChild(UndoNode* step) { children.Prepend(step); }
    void AddOldestChild(UndoNode* step) { children.Append(step); }
    UndoNode* NewestChild() const { return static_cast<UndoNode*>(children.head); }
    UndoNode* OldestChild() const { return static_cast<UndoNode*>(children.tail); }
    int ChildCount() const { return children.Count(); }

    QString name;
    MinList children{true};
};

// Sends the selection-edited and document-modified events once for a batch of
// per-shape steps built with their own events off. Pushed as the last child
// of such a group, it runs last on redo and first on undo.
class UndoShapeLEEvents : public UndoNode
{
public:
    UndoShapeLEEvents();
    ~UndoShapeLEEvents() override;

    QString GetName() const override { return QString(); }
    void Undo() override;
    void Redo() override;

private:
    static void SendEvents();
};
