#pragma once

// Cutting output paths at their tabs. The PathShape operations themselves
// (ComputeTabGaps, SplitAtTabs, CutAtTabs, CutAtTabsAndPerforate, Perforate,
// IsAtLeastLength) are declared in PathShape.h and live in TabCutter.cpp.

class PathShape;
struct CutSubLayer;

// Mark and skip lengths with which a sub-layer breaks its cuts up: its
// perforation lengths, or in dot mode 0.05 mm dots at its dot spacing.
// False when it does neither.
bool PerforationLengths(const CutSubLayer& sub, float& mark, float& skip);

// Cuts one output path at its tabs and perforates it as the first sub-layer
// of its layer asks, replacing the path's vertex and primitive lists. Scan
// paths, paths without a layer and fill, offset-fill and image layers are
// left alone. `pulseWidth` is the device's tab pulse width; without
// `applyTabs` the tabs are passed over and the path is only perforated. True
// when the lists were replaced.
bool CutOutputPathAtTabs(PathShape* path, float pulseWidth, bool applyTabs = true);
