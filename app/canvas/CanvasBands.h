#pragma once

// The parts a canvas frame's shapes are drawn in, side by side on the
// shared pool's threads, each by painters of its own over its rows of one
// image.

#include "app/canvas/PaintRecording.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The painters of some parts of a frame, each clipped to its part of the
// layer.
struct CanvasBandPainters
{
    std::vector<QImage> views;
    std::vector<std::unique_ptr<QPainter>> painters;
    std::vector<QPainter*> used;
};

// The parts of one frame, taken by whichever thread is free. A helper that
// starts after the last part was taken touches nothing but this, which it
// shares: the frame does not wait for helpers that never got a part.
struct CanvasBandWork
{
    std::vector<QRect> parts;
    std::atomic<int> next{0};
    // Parts taken at a time.
    std::atomic<int> claim{1};
    std::mutex lock;
    std::condition_variable finished;
    int drawn = 0;
    // Opens painters on parts.
    std::function<std::unique_ptr<CanvasBandPainters>(const QRect*, int)> open;
    // The parts the recording thread took over once the recording had to
    // let go of calls (no helper had taken them): drawn there as it goes.
    int ownCount = 0;
    std::unique_ptr<CanvasBandPainters> ownPainters;
    std::unique_ptr<PaintRecording::Reader> own;
};

// Draws parts until none is left; `draw` draws `n` parts from `first`.
template <typename Draw> void TakeParts(CanvasBandWork& work, const Draw& draw)
{
    const int count = int(work.parts.size());
    for (;;)
    {
        const int take = work.claim.load();
        const int first = work.next.fetch_add(take);
        if (first >= count)
            return;
        const int last = std::min(count, first + take);
        draw(work.parts.data() + first, last - first);
        std::lock_guard<std::mutex> guard(work.lock);
        work.drawn += last - first;
        if (work.drawn >= count)
            work.finished.notify_all();
    }
}

// Horizontal parts of about equal `work` (by row) across `columns`.
inline std::vector<QRect> PartsOfEqualWork(const std::vector<double>& work, int parts, int columns)
{
    const int rows = int(work.size());
    double total = 0.0;
    for (double w : work)
        total += w;
    std::vector<QRect> out;
    int top = 0;
    double done = 0.0;
    for (int row = 0; row < rows; ++row)
    {
        done += work[size_t(row)];
        const int made = int(out.size());
        const bool last = row == rows - 1;
        if (last || (made < parts - 1 && done >= total * double(made + 1) / double(parts)))
        {
            out.emplace_back(0, top, columns, row + 1 - top);
            top = row + 1;
        }
    }
    return out;
}
