#pragma once

#include <cstddef>

// The C library grows a worker thread's heap a page at a time, each step a
// call that takes the process's memory-map lock: with several workers
// making many small objects side by side they queue at that lock and spin.
// Reserving the room the thread is about to fill grows its heap in a few
// steps; the room stays the heap's, so what is made next needs no step.
// Only a hint: with another allocator it costs a few allocations.
void ReserveThreadHeap(size_t bytes);
