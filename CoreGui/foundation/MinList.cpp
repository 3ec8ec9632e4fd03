/*
 * Links and unlinks caller-supplied nodes, singly or as whole runs, keeping head, tail and count
 * in step. Membership is not checked: a node to insert must be in no list, and one to remove must
 * be in this one.
 */
#include "CoreGui/foundation/MinList.h"

MinList::~MinList()
{
    if (owns)
        Clear();
}

void MinList::InsertAfter(MinNode* after, MinNode* node)
{
    if (!node)
        return;
    if (after)
    {
        node->next = after->next;
        if (after->next)
            after->next->prev = node;
        node->prev = after;
        after->next = node;
    }
    else
    {
        node->next = head;
        if (head)
            head->prev = node;
        node->prev = nullptr;
        head = node;
    }
    // Also covers the empty list, where tail and after are both null and the new node becomes both
    // ends.
    if (tail == after)
        tail = node;
    ++count;
}

MinNode* MinList::Remove(MinNode* node)
{
    if (!node)
        return nullptr;
    if (node == head)
        head = node->next;
    if (node == tail)
        tail = node->prev;
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    // Cleared links let the node go into another list.
    node->next = nullptr;
    node->prev = nullptr;
    --count;
    return node;
}

void MinList::TakeRun(MinNode* first, MinNode* last, int count)
{
    if (!first || !last)
        return;
    // Taking B to C out of A B C D joins A to D. The caller's count must equal the run's length.
    if (first == head)
        head = last->next;
    if (last == tail)
        tail = first->prev;
    if (first->prev)
        first->prev->next = last->next;
    if (last->next)
        last->next->prev = first->prev;
    first->prev = nullptr;
    last->next = nullptr;
    this->count -= count;
}

void MinList::InsertRun(MinNode* after, MinNode* first, MinNode* last, int count)
{
    if (!first || !last)
        return;
    // Read before the links change; null means the run becomes the new end.
    MinNode* before = after ? after->next : head;
    first->prev = after;
    last->next = before;
    if (after)
        after->next = first;
    else
        head = first;
    if (before)
        before->prev = last;
    else
        tail = last;
    this->count += count;
}

bool MinList::Contains(const MinNode* node) const
{
    if (!node)
        return false;
    for (const MinNode* n = head; n; n = n->next)
        if (n == node)
            return true;
    return false;
}

void MinList::Clear()
{
    if (!owns)
    {
        while (head)
            Remove(head);
        return;
    }
    // Remove advances head before the node is deleted.
    while (head)
        delete Remove(head);
}
