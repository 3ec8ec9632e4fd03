#pragma once

// Tabs of shapes. The per-shape operations (AppendTab, RemoveTab, ClearTabs,
// SetTabs, SetTabMode, CollectTabs, AutoPlaceTabs, SetAlternateTabs) are
// declared in Shape.h and live in ShapeTabs.cpp; TabPlacer is the work
// record of the automatic placement.

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

class CutSetting;
class PathShape;
class Shape;

// Places tabs automatically on every shape of one layer, by count or by
// spacing along each of their contours.
class TabPlacer
{
public:
    TabPlacer() = default;
    ~TabPlacer();
    TabPlacer(const TabPlacer&) = delete;
    TabPlacer& operator=(const TabPlacer&) = delete;

    // Empties the active tab list of every shape, then places the tabs the
    // layer asks for.
    void Run();
    // Deletes the output paths the record owns.
    void Reset();

    // Tabs every `step` along the outline, the first at `offset` (exactly 0:
    // at the outline's start), mapped through `inverse`, in walking order.
    static QList<Point2> PlaceAlongPath(PathShape* path, float step, float offset, const XForm& inverse);

    CutSetting* layer = nullptr;
    QList<Shape*> shapes; // not owned
    bool skipInner = false;

    // One output path per contour, owned, with the shape each came from.
    QList<Shape*> paths;
    QHash<Shape*, Shape*> shapeOfPath;
};
