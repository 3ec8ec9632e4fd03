// The machine's price for memory new to a program: n MiB taken from the
// system and written once, a byte per page, on every core. No code of the
// program runs: what the time grows by beyond the size is the system's (a
// virtual machine that hands freed memory back to its host takes it again
// page by page). The kernel's part is printed beside the wall time.

#include "BenchSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") != 0)
    {
        // A size the machine cannot hold is left out, not run into the
        // system's out-of-memory killer.
        const long mib = std::strtol(argv[1], nullptr, 10);
        const long available = BenchAvailableKiB();
        if (mib > 0 && available >= 0 && (mib + 512) * 1024 > available)
        {
            std::fprintf(stderr, "bench_firsttouch %ld: left out, %.1f GiB are free\n", mib,
                         double(available) / 1048576.0);
            return 0;
        }
    }
    void* written = nullptr;
    size_t writtenBytes = 0;
    const int result =
        BenchMain(argc, argv,
                  {"bench_firsttouch",
                   "first write of fresh pages, all cores (MiB)",
                   {64, 1024, 2048, 4096, 9216},
                   {},
                   [&written, &writtenBytes](long mib)
                   {
                       const size_t bytes = size_t(mib) << 20;
                       void* map =
                           mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                       if (map == MAP_FAILED)
                       {
                           std::perror("mmap");
                           std::exit(1);
                       }
                       volatile char* memory = static_cast<char*>(map);
                       const size_t page = size_t(sysconf(_SC_PAGESIZE));
                       const size_t pages = bytes / page;
                       const size_t threads = std::max(1u, std::thread::hardware_concurrency());
                       std::vector<std::thread> workers;
                       for (size_t t = 0; t < threads; ++t)
                           workers.emplace_back(
                               [=]
                               {
                                   for (size_t p = pages * t / threads; p < pages * (t + 1) / threads; ++p)
                                       memory[p * page] = 1;
                               });
                       for (std::thread& worker : workers)
                           worker.join();
                       // Given back after the timing: the first write is measured.
                       written = map;
                       writtenBytes = bytes;
                   }});
    if (written)
        munmap(written, writtenBytes);
    return result;
}
