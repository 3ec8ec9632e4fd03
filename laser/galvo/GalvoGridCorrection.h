#pragma once

#include "CoreGui/foundation/Point2.h"

#include <array>

// The model behind the galvo lens calibration: a 3 x 3 test pattern is
// marked, the user measures where the points landed, and Solve turns the
// measurements into scale, trapezoid and bulge factors for X and Y (ratios
// around 1, the form of the device settings that hold them). Closed form.
// Points (i, j) sit at index 3i + j; i runs along x from the negative side.
// The solve takes j = 0 as the row on the positive-y side.
class GalvoGridCorrection
{
public:
    // Stores field size (mm) and pattern fraction, and puts every ideal and
    // measured point (i, j) at ((i - 1) h, (j - 1) h), h half the pattern.
    void Init(float fieldSize, float fraction);
    void SetPoint(int i, int j, const Point2& point);
    // The six results from the measured points; a pattern of no width or
    // height gives 1 for all six.
    void Solve();

    float fieldSize = 0.0f;
    float fraction = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float trapezoidX = 1.0f;
    float trapezoidY = 1.0f;
    float bulgeX = 1.0f;
    float bulgeY = 1.0f;
    std::array<Point2, 9> ideal{};
    std::array<Point2, 9> measured{};

private:
    const Point2& M(int i, int j) const { return measured[size_t(3 * i + j)]; }
};
