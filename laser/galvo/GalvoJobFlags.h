#pragma once

#include <atomic>

// While set, a galvo driver ends a finished job without its end-of-job
// outputs and without the job-finished event (the job still reports its
// time). Runners of several jobs in a row set it for all but the last.
extern std::atomic<bool> SuppressGalvoJobFinished;
