#pragma once

// Intrusive doubly linked list. A node carries its own links and belongs to at
// most one list; an owning list deletes its nodes, head to tail, when destroyed.
class MinNode
{
public:
    MinNode() = default;
    MinNode(const MinNode&) : MinNode() {}  // a copy is never linked
    MinNode& operator=(const MinNode&) { return *this; }
    virtual ~MinNode() = default;  // unlinking is the owner's job

    MinNode* next = nullptr;
    MinNode* prev = nullptr;
};

class MinList
{
public:
    explicit MinList(bool ownsNodes = true) : owns(ownsNodes) {}
    MinList(const MinList&) = delete;
    MinList& operator=(const MinList&) = delete;
    virtual ~MinList();

    // after == nullptr inserts at the front.
    void InsertAfter(MinNode* after, MinNode* node);
    void Append(MinNode* node) { InsertAfter(tail, node); }
    void Prepend(MinNode* node) { InsertAfter(nullptr, node); }
    MinNode* Remove(MinNode* node);
    // A run of `count` nodes that follow one another in this list, from
    // `first` to `last`, leaves it at once: only the links at its ends
    // change, the nodes inside stay linked to each other.
    void TakeRun(MinNode* first, MinNode* last, int count);
    // Links such a chain in after `after` (at the front when null); the
    // chain's own links between first and last are the caller's.
    void InsertRun(MinNode* after, MinNode* first, MinNode* last, int count);
    bool Contains(const MinNode* node) const;
    // Deletes every node when owning, else only unlinks them.
    void Clear();

    bool IsEmpty() const { return head == nullptr; }
    int Count() const { return count; }

    bool owns = true;
    int count = 0;
    MinNode* head = nullptr;
    MinNode* tail = nullptr;
};

// Typed walk over a list whose nodes are all of type T.
template <typename T>
class MinListRange
{
public:
    explicit MinListRange(const MinList& list) : m_head(list.head) {}
    struct Iterator
    {
        MinNode* node;
        T* operator*() const { return static_cast<T*>(node); }
        Iterator& operator++()
        {
            node = node->next;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return node != o.node; }
    };
    Iterator begin() const { return {m_head}; }
    Iterator end() const { return {nullptr}; }

private:
    MinNode* m_head;
};
