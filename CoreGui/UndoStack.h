#pragma once

#include "CoreGui/MinList.h"
#include "CoreGui/UndoNode.h"

#include <QString>
#include <QStringList>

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
    void MergeLastTwo();

    void Undo();
    void Redo();
    bool CanUndo() const { return !m_undo.IsEmpty(); }
    bool CanRedo() const { return !m_redo.IsEmpty(); }
    QString GetUndoName() const;
    QString GetRedoName() const;

    void Clear();      // both lists; open groups are left alone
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

private:
    static UndoNode* Node(MinNode* n) { return static_cast<UndoNode*>(n); }
    static QStringList Names(const MinList& list);

    MinList m_undo{true};
    MinList m_redo{true};
    MinList m_groups{true};
};

// The process-wide stack, created on first use.
UndoStack* GetUndoStack();
// Deletes the stack and every step in it; the next GetUndoStack starts empty.
void DestroyUndoStack();
