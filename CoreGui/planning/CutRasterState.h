#pragma once

// Working state of one rasterising stage of the cut builder (CutRasterize.cpp
// and CutSlices.cpp).

#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/raster/RasterScanner.h"

#include <QList>
#include <QSet>

class CutSetting;
struct CutSubLayer;
class GroupShape;
class PathTree;
class Protocol;
class Shape;

// The scan parameters of one layer for the current driver and device.
struct ScanParams
{
    float overscan = 0.0f;     // mm before and after every line
    float linkDistance = 0.0f; // mm, region joins
    float angle = 0.0f;        // degrees, with automatic rotation and the mirror turn
    float lineShift = 0.0f;    // reverse-interval compensation
    float startAdjust = 0.0f;
    float dotHalfWidth = 0.0f;
    int passes = 1; // distinct angle passes

    static ScanParams Of(const CutSetting& layer, const CutSubLayer& first, Protocol* driver, bool preview);
    void ApplyTo(RasterScanner& scanner) const;
};

struct CutBuilder::RasterState
{
    Protocol* driver = nullptr;
    PathTree* tree = nullptr;
    int base = 0;
    bool galvoDriver = false;
    int weightTotal = 0;
    int step = 2000;
    int done = 0;
    QSet<Shape*> handled; // generated records and merged images
    QList<Shape*> merged; // images merged into group rasters, destroyed at the end
    QSet<GroupShape*> floodGroups;
    RasterScanner scanner;

    // The progress value shown before a shape.
    int Value() const;
};
