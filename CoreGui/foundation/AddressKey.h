#pragma once

#include <QHashFunctions>
#include <QtGlobal>

// A pointer as a hash key that keeps objects near each other in memory near
// each other in the table: a table filled with objects in the order they were
// made is then written in order too, instead of at a far place for each one.
// For pointers to objects the program makes; no outside input picks them.
template <typename T> struct AddressKey
{
    T* pointer = nullptr;

    AddressKey() = default;
    AddressKey(T* p) : pointer(p) {}
    operator T*() const { return pointer; }
    friend bool operator==(AddressKey a, AddressKey b) { return a.pointer == b.pointer; }
    friend size_t qHash(AddressKey key, size_t seed = 0) noexcept
    {
        // Objects lie at least 16 bytes apart; the bits of far regions are
        // folded in, so that the same offset in two of them differs.
        const quintptr a = reinterpret_cast<quintptr>(key.pointer);
        return size_t((a >> 4) ^ (a >> 30)) ^ seed;
    }
};
