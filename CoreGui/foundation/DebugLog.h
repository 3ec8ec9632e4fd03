#pragma once

#include <atomic>

// Set while the debug log file is open. The application shell switches it;
// everything else only reads it.
extern std::atomic<bool> DebugLogEnabled;
