#pragma once

#include "CoreGui/foundation/XForm.h"

#include <polyclipping/clipper.hpp>

class PathShape;

// The bridge between flattened outlines and the polygon library, which works
// on integers: `scale` units per millimetre.

// value x scale, rounded half away from zero; outside 32 bits (or NaN) it is
// pinned to the limit (0 for NaN) rather than wrapped.
ClipperLib::cInt ToLibraryUnits(float value, double scale);

// The runs of lines of a path as library polygons, each point mapped through
// `world` first: a line starting where the previous one ended continues the
// polygon, any other starts a new one. Curves are skipped (callers flatten
// first).
ClipperLib::Paths LineContours(const PathShape& path, const XForm& world, double scale);
