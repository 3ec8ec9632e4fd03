#pragma once

#include <QtGlobal>

// Searches in one row of a 1-bit image (Format_MonoLSB order: pixel x is bit
// x mod 8 of byte x div 8). Whole bytes that cannot hold the bit sought are
// passed at once.
namespace BitRow
{
inline bool Test(const uchar* row, int x)
{
    return (row[x >> 3] >> (x & 7)) & 1;
}

// The first x in [from, end) whose bit equals `value`, or end.
inline int Find(const uchar* row, int from, int end, bool value)
{
    const uchar skip = value ? 0x00 : 0xFF;
    int x = from;
    while (x < end)
    {
        if ((x & 7) == 0 && x + 8 <= end && row[x >> 3] == skip)
        {
            x += 8;
            continue;
        }
        if (Test(row, x) == value)
            return x;
        ++x;
    }
    return end;
}
} // namespace BitRow
