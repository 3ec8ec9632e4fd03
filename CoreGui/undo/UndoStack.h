#pragma once

#include "CoreGui/foundation/MinList.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/undo/UndoNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class Shape;

// The one undo history of the process. Every document edit is a step handed
// to Push; the stack owns it from then on. The history has no length limit.
// GUI thread only.
class UndoStack
{
public:
    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    ~UndoStack();  // deletes every step, open groups included

    void Push(UndoNode* step);
    void AppendToLast(UndoNode* step);

    void BeginGroup();
    void EndGroup();
    void SetGroupName(const QString& name);  // names the outermost open group
    // Closes the innermost open group by undoing its steps, newest first,
    // and deleting them: a cancelled operation leaves no trace in the
    // history, and the step before it stays the newest.
    void DiscardGroup();
    void MergeLastTwo();

    void Undo();
    void Redo();
    bool CanUndo() const { return !m_undo.IsEmpty(); }
    bool CanRedo() const { return !m_redo.IsEmpty(); }
    QString GetUndoName() const;
    QString GetRedoName() const;

    void Clear();      // both lists, no events; open groups are left alone
    void ClearRedo();
    bool DropNewestOfType(int typeId);

    // Step names for the crash log: the undo list from the newest step, the
    // redo list from the next step to redo; a group is one entry.
    QStringList GetUndoNames() const;
    QStringList GetRedoNames() const;

    // Read-only views; the head of each list is the newest step (undo), the
    // next step to redo (redo) and the innermost open group (groups).
    const MinList& UndoList() const { return m_undo; }
    const MinList& RedoList() const { return m_redo; }
    const MinList& OpenGroups() const { return m_groups; }
    int OpenGroupCount() const { return m_groups.Count(); }

    // --- Trial panels: they undo their own last trial before the next one,
    // so they must know whether a command recorded a step, and that step
    // must not swallow the user's edit before it. ---
    // Steps that became the newest entry of the undo list through Push (a
    // closed group counts once, a cancelled pair not at all).
    quint64 PushCount() const { return m_pushCount; }
    // While one is alive, pushed steps neither merge with nor cancel the
    // step before them.
    class MergeBlock
    {
    public:
        explicit MergeBlock(UndoStack* stack) : m_stack(stack) { ++m_stack->m_mergeBlocks; }
        ~MergeBlock() { --m_stack->m_mergeBlocks; }
        MergeBlock(const MergeBlock&) = delete;
        MergeBlock& operator=(const MergeBlock&) = delete;

    private:
        UndoStack* m_stack;
    };

private:
    static UndoNode* Node(MinNode* n) { return static_cast<UndoNode*>(n); }
    static QStringList Names(const MinList& list);

    MinList m_undo{true};
    MinList m_redo{true};
    MinList m_groups{true};
    quint64 m_pushCount = 0;
    int m_mergeBlocks = 0;
};

// The process-wide stack, created on first use.
UndoStack* GetUndoStack();
// Deletes the stack and every step in it; the next GetUndoStack starts empty.
void DestroyUndoStack();

// Routines shared by the shape step classes.

// Translates every listed shape except null entries, locked shapes and texts
// bound to a path (they follow their path), then sends the tool-refresh and
// document-modified events, also for an empty list.
void UndoMoveShapesBy(const QList<Shape*>& shapes, const Point2& delta);
// The same rule for one shape, without the events.
void UndoMoveShapeBy(Shape* shape, const Point2& delta);

// Gives shape i transform i, then invalidates the geometry of each distinct
// topmost ancestor once. Surplus entries of the longer list are ignored.
void UndoApplyShapeTransforms(const QList<Shape*>& shapes, const QList<XForm>& transforms);

// A recorded property value: kinds 0 and 1 hold an integer, others a float.
struct UndoPropertyValue
{
    qint32 kind = 0;
    qint32 intValue = 0;
    float floatValue = 0.0f;

    bool IsInteger() const { return kind == 0 || kind == 1; }
};

// Appends the shape and its present value of the property to the two lists;
// a group is recorded before its children, recursively.
void UndoRecordShapeProperty(Shape* shape, qint32 propertyId, qint32 kind, QList<Shape*>& shapes,
                             QList<UndoPropertyValue>& values);
