/*
 * Runs the shared adjust-view benchmark with Stucki dithering, returning its exit code.
 */
#include "AdjustViewBench.h"

int main(int argc, char** argv)
{
    return adjustbench::Run(argc, argv, "bench_adjustview_stucki",
                            "processed view of a w x 3w/4 photo, Stucki at 0.1 mm", DitherMode_Stucki);
}
