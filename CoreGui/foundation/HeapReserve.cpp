#include "CoreGui/foundation/HeapReserve.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Below the size the library maps on its own, so that the pieces come from
// the thread's heap.
constexpr size_t kPiece = 64 * 1024;
// Within one of a worker's heaps (64 MB), so that freeing the pieces does
// not drop a whole heap again.
constexpr size_t kMost = 48u * 1024 * 1024;
} // namespace

void ReserveThreadHeap(size_t bytes)
{
    const size_t count = std::min(bytes, kMost) / kPiece;
    if (count == 0)
        return;
    std::vector<void*> pieces;
    pieces.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (void* piece = std::malloc(kPiece))
            pieces.push_back(piece);
    for (void* piece : pieces)
        std::free(piece);
}
