// A module with thread-local variables of its own: loaded at run time, each
// thread's copy is a dynamic TLS block that glibc takes from malloc on the
// thread's first use. This small a block falls 16 bytes into a page under
// the sanitizer's allocator.

#include <cstdlib>

namespace
{
thread_local char mark[8];
thread_local void* held = nullptr;
} // namespace

// Fills the thread's block: `keep` leaves it holding an allocation (found
// through the block alone), otherwise the allocation is lost. Returns the
// block's address.
extern "C" __attribute__((visibility("default"))) char* KwTouchDynamicTls(int keep)
{
    held = std::malloc(100);
    if (!keep)
        held = nullptr;
    mark[0] = 1;
    return mark;
}
