// The trace preview drawing n points (n / 2 separate short lines) in its
// time slices until the picture is complete. Each slice's time goes to
// stderr; the row's time is the whole drawing.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "dialogs/image/PreviewWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<PathShape> path;
// The preview is given a pointer to this list, and the list holds a bare pointer to the path, so
// both have to outlive their use by the preview.
QList<Shape*> shapes;
std::unique_ptr<PreviewWidget> preview;
} // namespace

int main(int argc, char** argv)
{
    // Set before the application object exists, because its constructor chooses the platform
    // plugin. No display is needed this way.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSpec spec{"bench_tracepreview",
                   "preview slices drawing n points in 1000 x 700",
                   {50000, 100000, 200000},
                   [](long n)
                   {
                       path = std::make_unique<PathShape>();
                       // Two vertices a line: 50000 points make 25000 lines.
                       for (long i = 0; i < n / 2; ++i)
                       {
                           // Off the origin, where drawing starts: every line is a move and a line.
                           const float x = float(i % 700) * 1.3f + 1.0f;
                           const float y = float((i / 700) % 500) * 1.1f;
                           path->verts.Append(PathVertex(Point2(x, y)));
                           path->verts.Append(PathVertex(Point2(x + 3.0f, y + 2.0f)));
                           // Line i joins the two vertices just appended, 6 and 7 for i = 3, so
                           // the indices hold only while the vertices go in as pairs, in this
                           // order.
                           path->prims.Append(PathPrim(PrimType_Line, qint32(2 * i), qint32(2 * i + 1)));
                       }
                       path->InvalidateGeometry();
                       shapes = {path.get()};
                       preview = std::make_unique<PreviewWidget>();
                       preview->resize(1000, 700);
                       preview->SetShapes(&shapes, true);
                   },
                   [](long n)
                   {
                       QImage target(preview->size(), QImage::Format_ARGB32);
                       QList<double> slices;
                       // Each render continues the drawing, and the loop ends when the drawn
                       // points reach the total. The cap on slices stops a drawing that makes no
                       // progress.
                       while (preview->DrawnPoints() < preview->TotalPoints() && slices.size() < 100000)
                       {
                           QElapsedTimer t;
                           t.start();
                           // render() paints before it returns, unlike update(), so the timer
                           // covers the whole slice.
                           preview->render(&target);
                           slices.append(t.nsecsElapsed() / 1e6);
                       }
                       if (preview->TotalPoints() != n)
                           std::abort();
                       double longest = 0.0, sum = 0.0;
                       for (double s : slices)
                       {
                           longest = std::max(longest, s);
                           sum += s;
                       }
                       std::fprintf(stderr,
                                    "bench_tracepreview %ld: %lld slices, longest %.1f ms, mean %.1f ms\n", n,
                                    static_cast<long long>(slices.size()), longest,
                                    slices.isEmpty() ? 0.0 : sum / double(slices.size()));
                   }};
    const int code = BenchMain(argc, argv, spec);
    // The widget goes before the path its shape list points to, and before the QApplication, which
    // widgets must not outlive.
    preview.reset();
    path.reset();
    return code;
}
