#pragma once

// A canvas frame drawn off the window's thread (EditWindowFrame.cpp).

#include "app/canvas/CanvasBands.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/PaintRecording.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <memory>
#include <vector>

struct EditWindow::BackgroundFrame
{
    // What the parts' threads share with the frame, and nothing else.
    struct Shared
    {
        QImage image;
        PaintRecording recording;
        CanvasBandWork work;
    };
    std::shared_ptr<Shared> shared;
    // What it draws, to tell when it is no longer wanted.
    QTransform view;
    ShapeLayerState state;
    quint32 layout = 0;
    int indexBuilds = 0;
    quint64 requests = 0;
    // The walk, what it started from and what it has drawn so far.
    std::vector<qint32> positions;
    WalkSlice walk;
    std::unique_ptr<QPainter> recorder;
    float toleranceSq = 1.0f;
    quint64 serial = 0;
    Rect2 visibleWorld;
    Rect2 screenRect;
    CanvasFrameCounters counters;
    bool dashed = false;
    const CutSetting* penCache = nullptr;
    bool walked = false;
    // The recording lets go of what every part drew: each part has a
    // thread that follows it from the start.
    bool letsGo = true;
    QElapsedTimer age;
};
