#pragma once

// The photo engraving job the raster benchmarks measure in parts: an n x n
// grey photo (smooth shading with grain) placed at 0.1 mm per pixel on an
// image layer dithered with the Jarvis kernel, planned by CutBuilder::Build
// for a GRBL driver and written as GRBL text.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/RasterFixtures.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

inline QImage MakePhoto(long side)
{
    const int n = int(side);
    QImage image(n, n, QImage::Format_Grayscale8);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
    {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
        {
            const double shade =
                128.0 + 90.0 * std::sin(x / 97.0) * std::cos(y / 131.0) + 30.0 * std::sin((x + y) / 23.0);
            row[x] = uchar(std::clamp(int(shade) + int(random.bounded(24)) - 12, 0, 255));
        }
    }
    return image;
}

struct PhotoJob
{
    explicit PhotoJob(long side)
    {
        SetCurrentProject(&project);
        layer = MakeImageLayer(DitherMode_Jarvis, 254.0f);
        CutSubLayer& sub = layer->SubLayers().first();
        sub.bidir = true;
        sub.overscan = true;
        sub.speed = 300.0f;
        bitmap = MakeBitmap(MakePhoto(side), 0.1f, Point2(10, 10), layer.get());
    }
    ~PhotoJob()
    {
        builder.reset();
        SetCurrentProject(nullptr);
    }
    void Plan()
    {
        builder = std::make_unique<CutBuilder>();
        builder->Build({bitmap.get()}, Point2(), &grbl, XForm::Identity);
        if (builder->cancelled || builder->output.isEmpty())
            std::abort();
    }
    QByteArray Write()
    {
        QByteArray text;
        if (!grbl.GenerateCuts(*builder, JobOptions(), text, false) || text.isEmpty())
            std::abort();
        return text;
    }

    Project project;
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<BitmapShape> bitmap;
    Protocol_GRBL grbl;
    std::unique_ptr<CutBuilder> builder;
};
