#include "CoreGui/document/SelectionBlocks.h"

#include "CoreGui/foundation/ThreadFanOut.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
std::atomic<qsizetype> g_spreadFrom{kSpreadSelectionFrom};
std::atomic<qsizetype> g_blockShapes{kSelectionBlockShapes};
} // namespace

qsizetype SpreadSelectionFrom()
{
    return g_spreadFrom.load(std::memory_order_relaxed);
}

qsizetype SelectionBlockShapes()
{
    return g_blockShapes.load(std::memory_order_relaxed);
}

void SetSpreadSelection(qsizetype from, qsizetype blockShapes)
{
    g_spreadFrom.store(std::max<qsizetype>(1, from), std::memory_order_relaxed);
    g_blockShapes.store(std::max<qsizetype>(1, blockShapes), std::memory_order_relaxed);
}

qsizetype SelectionBlockCount(qsizetype count)
{
    if (count < SpreadSelectionFrom())
        return 1;
    const qsizetype block = SelectionBlockShapes();
    return std::max<qsizetype>(1, (count + block - 1) / block);
}

qsizetype RunSelectionBlocks(qsizetype count, const std::function<bool(qsizetype, qsizetype, qsizetype)>& part)
{
    const qsizetype blocks = SelectionBlockCount(count);
    const qsizetype block = blocks > 1 ? SelectionBlockShapes() : count;
    std::vector<char> answered(size_t(blocks), 0);
    ThreadFanOut::RunParts(size_t(blocks),
                           [&](size_t b)
                           {
                               const qsizetype begin = qsizetype(b) * block;
                               const qsizetype end = std::min(count, begin + block);
                               answered[b] = part(qsizetype(b), begin, end) ? 1 : 0;
                           });
    for (qsizetype b = 0; b < blocks; ++b)
        if (!answered[size_t(b)])
            return b * block;
    return count;
}
