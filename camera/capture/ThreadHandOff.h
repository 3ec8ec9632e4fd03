#pragma once

// Qt orders a queued call or signal before its delivery with locks of its
// own that a thread-sanitizer build cannot see. The camera layer marks its
// hand-overs between threads with these two calls, so that such a build
// judges this code by the ordering it really has: the sending side releases
// before it posts or emits, the receiving side acquires before it acts.
// Both do nothing in other builds.
void ThreadHandOffRelease();
void ThreadHandOffAcquire();
