// The same raster job sent one line at a time, each waiting for its "ok":
// the comparison for the buffered stream; see StreamBench.h.

#include "StreamBench.h"

int main(int argc, char** argv)
{
    return stream_bench::Main(argc, argv, "bench_gcodestream_lines", true, {1000, 5000, 20000});
}
