#pragma once

#include <functional>

// The start-up body: message handler, arguments, environment file,
// application object, style and theme, single instance, timer functions,
// splash, main window, event loop and shutdown. `registerBuiltIns` runs once
// the application object exists and before the main window is built.
// Returns 0 when the file was handed to a running instance, else the event
// loop's result.
int RunApplication(int argc, char* argv[], const std::function<void()>& registerBuiltIns = {});

// Lets very large images open while a small file declaring a huge one still
// fails cleanly: 2048 MB.
void SetImageAllocationLimit();
inline constexpr int kImageAllocationLimitMb = 2048;

// The splash stays up at least this long.
inline constexpr long long kSplashMinimumNs = 1'250'000'000LL;
