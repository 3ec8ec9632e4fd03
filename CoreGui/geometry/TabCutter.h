#pragma once

// Cutting output paths at their tabs.

#include <QList>

class PathShape;
struct CutSubLayer;

// The operations on one path; the results belong to the caller.
// Lengths between the tabs along the path: start to first tab, tab to tab,
// last tab to end; one entry more than the tabs found.
QList<float> ComputeTabGaps(PathShape& path, float tabSize);
// The path divided into cut, gap and pulse pieces at its tabs; empty when no
// tab lies on it.
QList<PathShape*> SplitAtTabs(PathShape& path, float tabSize, float tabCutPower, float pulseWidth);
PathShape* CutAtTabs(PathShape& path, float tabSize, float tabCutPower, float pulseWidth);
PathShape* CutAtTabsAndPerforate(PathShape& path, float tabSize, float tabCutPower, float pulseWidth,
                                 float mark, float skip);
// Alternating marked and skipped stretches from start to end.
PathShape* Perforate(PathShape& path, float mark, float skip);
bool IsAtLeastLength(const PathShape& path, float length);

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
