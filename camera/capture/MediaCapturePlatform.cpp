/*
 * Keeps the installed platform in one atomic pointer, so threads may look it up while another
 * swaps it; it is not owned and must outlive its use.
 */
#include "camera/capture/MediaCapturePlatform.h"

#include <atomic>

namespace
{
std::atomic<MediaCapturePlatform*> g_installed{nullptr};
} // namespace

MediaCapturePlatform* GetMediaCapturePlatform()
{
    if (MediaCapturePlatform* installed = g_installed.load())
        return installed;
#ifdef _WIN32
    return WinRTMediaCapturePlatform();
#else
    return nullptr;
#endif
}

void SetMediaCapturePlatform(MediaCapturePlatform* platform)
{
    g_installed.store(platform);
}

bool HasMediaCapturePlatform()
{
    return GetMediaCapturePlatform() != nullptr;
}
