#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "app/canvas/tools/SnapResult.h"

class Shape;

// Snapping of the canvas tools. Radii are screen pixels converted with
// MmPerPixel; the preferences give the grid ("GridSnap" mm, 0 off) and the
// object radius ("ObjSnap" pixels, 0 off). `flags` is a SnapFlags word.

// Pulls `point` onto the nearest grid point, shape feature or crossing of
// two segments. `result` (optional) is written only when a snap is found.
// The excluded shape (with a node or segment of it, or whole when both are
// -1) is the one being edited.
void SnapPoint(Point2& point, bool objectSnapping, bool gridSnapping, Shape* excludedShape, int excludedNode,
               int excludedSegment, SnapResult* result, int flags, bool skipSelected);
// SnapPoint with both switches from "ObjSnapEnabled" and "GridSnapEnabled".
void SnapPointDefault(Point2& point, Shape* excludedShape, int excludedNode, int excludedSegment,
                      SnapResult* result, int flags, bool skipSelected);
// Aligns a moving box (x, y, width, height) with the boxes of the shapes
// that are neither selected nor hidden; `result` is untouched when nothing
// lines up. Kinds 10 (y only), 11 (x only), 12 (both); the sub-index is
// (moving y anchor | moving x anchor) * 16 + target y anchor + target x
// anchor, with x anchors low 1, centre 2, high 3 and y anchors 4, 8, 12.
void SnapSelectionBox(const Point2& dragPoint, const Rect2& box, SnapResult& result);
// The same for one point against the shapes' boxes; sub-index = the target
// anchors.
void SnapPointToBoxes(bool skipSelected, const Point2& point, SnapResult& result);
// Whether a segment of the item's outline that starts or ends at `node`
// passes within `tolerance` (mm) of the point; `segment` names the nearest.
bool NodeSegmentNear(Shape* item, int node, const Point2& point, float tolerance, int& segment);
