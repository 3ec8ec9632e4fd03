#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <vector>

// Stable sort of a list of pointers by a signed 32-bit key that is read once
// per entry, so that a long list is not sorted through its pointers (which
// would visit every object again at each merge step). Keys within a range of
// a few times the list length are counted; others are sorted as one integer
// of key and position. readAhead(i) comes before the key of entry i is
// read, for a caller that fetches entries ahead.
template <typename T, typename KeyOf, typename ReadAheadOf>
void StableSortByKey(QList<T*>& list, KeyOf keyOf, ReadAheadOf readAhead)
{
    const qsizetype n = list.size();
    if (n < 2)
        return;
    std::vector<qint32> keys(static_cast<size_t>(n));
    qint32 low = 0;
    qint32 high = 0;
    bool sorted = true;
    for (qsizetype i = 0; i < n; ++i)
    {
        readAhead(i);
        const qint32 k = keyOf(list.at(i));
        keys[size_t(i)] = k;
        if (i == 0)
            low = high = k;
        low = std::min(low, k);
        high = std::max(high, k);
        if (i > 0 && k < keys[size_t(i) - 1])
            sorted = false;
    }
    if (sorted)
        return;

    QList<T*> out(n);
    const qint64 range = qint64(high) - qint64(low) + 1;
    if (range <= 4 * qint64(n))
    {
        std::vector<qsizetype> start(static_cast<size_t>(range) + 1, 0);
        for (qint32 k : keys)
            ++start[size_t(qint64(k) - low) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (qsizetype i = 0; i < n; ++i)
            out[start[size_t(qint64(keys[size_t(i)]) - low)]++] = list.at(i);
    }
    else
    {
        // The key's sign bit flipped orders signed keys as unsigned ones.
        std::vector<quint64> packed(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            packed[size_t(i)] = (quint64(quint32(keys[size_t(i)]) ^ 0x80000000u) << 32) | quint64(i);
        std::sort(packed.begin(), packed.end());
        for (qsizetype i = 0; i < n; ++i)
            out[i] = list.at(qsizetype(packed[size_t(i)] & 0xffffffffu));
    }
    list = std::move(out);
}

template <typename T, typename KeyOf> void StableSortByKey(QList<T*>& list, KeyOf keyOf)
{
    StableSortByKey(list, keyOf, [](qsizetype) {});
}
