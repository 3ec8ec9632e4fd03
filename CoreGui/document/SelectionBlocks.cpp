/*
 * Splits a pass over a list of shapes into blocks that can run in parallel and reports how far the
 * pass succeeded. Two process-wide limits decide whether and how finely to split;
 * RunSelectionBlocks runs the parts and reduces their answers to one index, and EveryShapeOnce
 * builds on it to test a list for null, rejected or repeated shapes. Callbacks must cope with
 * being called from several threads at once.
 */
#include "CoreGui/document/SelectionBlocks.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/ThreadFanOut.h"

#include <QList>

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
// Relaxed order is enough for these two, as they are plain numbers and no other data is published
// through them.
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
    // At least 1, because SelectionBlockCount divides by this value.
    g_blockShapes.store(std::max<qsizetype>(1, blockShapes), std::memory_order_relaxed);
}

qsizetype SelectionBlockCount(qsizetype count)
{
    if (count < SpreadSelectionFrom())
        return 1;
    const qsizetype block = SelectionBlockShapes();
    // Rounds up so that a short last block is counted: 2500 shapes in blocks of 1000 give 3499 /
    // 1000 = 3.
    return std::max<qsizetype>(1, (count + block - 1) / block);
}

qsizetype RunSelectionBlocks(qsizetype count, const std::function<bool(qsizetype, qsizetype, qsizetype)>& part)
{
    const qsizetype blocks = SelectionBlockCount(count);
    const qsizetype block = blocks > 1 ? SelectionBlockShapes() : count;
    // Chars rather than bools: std::vector<bool> packs its elements into shared words, so parts
    // writing neighbouring answers would race.
    std::vector<char> answered(size_t(blocks), 0);
    ThreadFanOut::RunParts(size_t(blocks),
                           [&](size_t b)
                           {
                               const qsizetype begin = qsizetype(b) * block;
                               const qsizetype end = std::min(count, begin + block);
                               answered[b] = part(qsizetype(b), begin, end) ? 1 : 0;
                           });
    // The result is the start of the first block that failed, not the failing entry itself. With
    // blocks of 1000 where the second and third fail it is 1000; `count` means that every part
    // succeeded.
    for (qsizetype b = 0; b < blocks; ++b)
        if (!answered[size_t(b)])
            return b * block;
    return count;
}

bool EveryShapeOnce(const QList<Shape*>& shapes, const std::function<bool(qsizetype, Shape*)>& check)
{
    const qsizetype n = shapes.size();
    Shape* const* at = shapes.constData();
    // A bit per shape made so far, by serial, set atomically: of two blocks
    // that meet the same shape, one finds the bit set.
    const size_t words = size_t(Shape::LastSerial() / 64 + 1);
    std::vector<quint64> seen(words, 0);
    return RunSelectionBlocks(n,
                              [&](qsizetype, qsizetype begin, qsizetype end)
                              {
                                  for (qsizetype i = begin; i < end; ++i)
                                  {
                                      // The look-ahead stays within this block, so the index never
                                      // runs past the list.
                                      if (i + ShapesAhead < end)
                                          AskForShape(at[i + ShapesAhead], ShapeLinks);
                                      Shape* shape = at[i];
                                      if (!shape || !check(i, shape))
                                          return false;
                                      const quint64 serial = shape->Serial();
                                      // Serial 130 falls in word 2, bit 2.
                                      const quint64 bit = quint64(1) << (serial % 64);
                                      // The range test comes first, so a serial above the one the
                                      // table was sized for fails the check instead of indexing
                                      // past the end. fetch_or returns the word as it was before,
                                      // so a bit already set there means a repeated shape.
                                      if (serial / 64 >= words ||
                                          (std::atomic_ref<quint64>(seen[size_t(serial / 64)])
                                               .fetch_or(bit, std::memory_order_relaxed) &
                                           bit))
                                          return false;
                                  }
                                  return true;
                              }) == n;
}
