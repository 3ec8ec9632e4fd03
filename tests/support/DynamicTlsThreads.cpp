// Loads the module given, starts threads that each fill their dynamic TLS
// block, and ends with them still running, so that the leak check at exit
// scans every block. "drop" as the third argument loses the allocation each
// thread makes. Fails when no block lay 16 bytes into a page: the run then
// showed nothing.

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
using Touch = char* (*)(int);
Touch touch = nullptr;
int keep = 1;
std::mutex lock;
std::condition_variable changed;
int ready = 0;
int intoPage = 0;

void* Run(void*)
{
    const char* block = touch(keep);
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (reinterpret_cast<std::uintptr_t>(block) % 4096 == 16)
            ++intoPage;
        ++ready;
        // Under the lock: main may end, and exit destroy `changed`, only
        // once this thread is done with it.
        changed.notify_all();
    }
    // Alive until the process ends, waiting on nothing that exit destroys.
    for (;;)
        pause();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <module> <threads> [drop]\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    touch = reinterpret_cast<Touch>(dlsym(module, "KwTouchDynamicTls"));
    if (!touch)
        return 2;
    keep = argc > 3 && std::strcmp(argv[3], "drop") == 0 ? 0 : 1;
    const int threads = std::atoi(argv[2]);
    for (int i = 0; i < threads; ++i)
    {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, Run, nullptr) != 0)
            return 2;
        pthread_detach(thread);
    }
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [threads] { return ready == threads; });
    std::fprintf(stderr, "%d threads, %d blocks 16 bytes into a page\n", threads, intoPage);
    return intoPage > 0 ? 0 : 3;
}
