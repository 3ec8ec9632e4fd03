// Buffered (character-counted) streaming of a raster job to the fake
// controller at 115200 baud; see StreamBench.h.

#include "StreamBench.h"

int main(int argc, char** argv)
{
    return stream_bench::Main(argc, argv, "bench_gcodestream", false, {2000, 5000, 20000});
}
