/*
 * Hands the shared adjust-view benchmark its name, description and halftone dither mode.
 */
#include "AdjustViewBench.h"

int main(int argc, char** argv)
{
    return adjustbench::Run(argc, argv, "bench_adjustview_halftone",
                            "processed view of a w x 3w/4 photo, halftone at 0.1 mm", DitherMode_Halftone);
}
