#pragma once

#include "CoreGui/foundation/XForm.h"

class PathShape;
class Shape;

// The output copy of a shape's outline: world coordinates (then `extra`,
// when given), lines only with curves flattened at `tolerance`, the shape's
// power factor in the x of every vertex's handles. The caller owns it; null
// for a shape without an outline.
PathShape* MakeOutputPath(Shape* shape, float tolerance, const XForm* extra);
