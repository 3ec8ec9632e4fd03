/*
 * Maps the two hand-over marks to thread-sanitizer release and acquire calls on one shared
 * address, or to nothing.
 */
#include "camera/capture/ThreadHandOff.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

namespace
{
char g_handOff;
}

void ThreadHandOffRelease()
{
    __tsan_release(&g_handOff);
}

void ThreadHandOffAcquire()
{
    __tsan_acquire(&g_handOff);
}
#else
void ThreadHandOffRelease() {}

void ThreadHandOffAcquire() {}
#endif
