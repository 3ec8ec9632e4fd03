// One 3-D slice of a bitmap: the pixels darker than the scanner's threshold
// level, traced along scan lines into straight segments.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/raster/ImageLineSampler.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/raster/ScanPathWriter.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <new>

// Reports failure through result alone: an exception inside the try leaves it null instead of
// reaching the caller. The bitmap is dereferenced unchecked, so it must not be null.
void RasterScanner::Slice3D(BitmapShape* bitmap, float a, float d, bool bidirectional)
{
    try
    {
        horizontal = a == 0.0f || std::fabs(a) == 180.0f;
        vertical = std::fabs(a) == 90.0f || std::fabs(a) == 270.0f;
        angle = a * 0.017453292f;
        interval = d;
        // The scanner is reused between scans, so values left by an earlier fill are reset here.
        overscan = 0.0f;
        linkDistance = 0.0f;

        delete result;
        // Cleared before the allocation: if new throws, the catch deletes null and not the freed
        // path a second time.
        result = nullptr;
        result = new PathShape;
        result->layer = bitmap->layer;
        result->outputFlags = PathShape::ScanPath;
        result->scanAngle = a;
        result->powerScale = 1.0f;

        SLH_Threshold_ToPath handler;
        handler.output = result;
        // Clamped before narrowing: 300 becomes 255, where the bare cast would wrap to 44.
        handler.threshold = quint8(std::clamp(thresholdLevel, 0, 255));
        handler.invert = bitmap->layer && bitmap->layer->negative;
        handler.bidirectional = bidirectional;

        ImageLineSampler sampler(bitmap->GetAdjustedImage());
        sampler.width = 2.0 * double(bitmap->HalfWidth);
        sampler.height = 2.0 * double(bitmap->HalfHeight);
        sampler.world = XFormD(bitmap->GetWorldTransform());
        sampler.angle = double(a) * 0.017453292;
        sampler.interval = double(d);
        sampler.ScanAll(handler, ImageLineSampler::Bilinear);
        ScanPathWriter::Finish(*result);
    }
    catch (const std::bad_alloc&)
    {
        qDebug() << "Bad alloc in RasterScanner";
        // A half-written path is dropped whole, so a partial slice is not handed on.
        delete result;
        result = nullptr;
    }
    catch (...)
    {
        qDebug() << "Unhandled exception in RasterScanner";
        delete result;
        result = nullptr;
    }
}
