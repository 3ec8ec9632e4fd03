// Docking 20 shapes left, one by one, against a sheet of n obstacle
// outlines (squares and circles on a grid).

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/geometry/Docking.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/PathFixtures.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Setup fills a Project with the obstacle grid and parks the movers to the right of it, keeping
// plain pointers to them in moving and their left edges in startX. The run hands moving to
// DockSelection and then compares against startX. The two lambdas capture nothing, so everything
// they pass on to each other, and to the teardown in main, is static.
constexpr int MovingCount = 20;
std::unique_ptr<Project> project;
AppPrefs prefs;
QList<Shape*> moving;
QList<float> startX;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_docking",
                   "DockSelection left, 20 shapes against n obstacles",
                   {100, 1000, 10000},
                   [](long n)
                   {
                       project = std::make_unique<Project>();
                       SetCurrentProject(project.get());
                       // Smallest square grid that holds n cells: n = 1000 gives side 32, with 8
                       // cells used in the last row.
                       const int side = int(std::ceil(std::sqrt(double(n))));
                       GetAppGlobals().workspace.workAreaSize = Point2(side * 12.0f + 200.0f, side * 12.0f);
                       for (long i = 0; i < n; ++i)
                       {
                           const float x = float(i % side) * 12, y = float(i / side) * 12;
                           project->AppendShape(i % 3 == 0 ? MakeCircle(Point2(x + 4, y + 4), 4.0f)
                                                           : MakeSquare(x, y, 8.0f),
                                                true);
                       }
                       for (int k = 0; k < MovingCount; ++k)
                       {
                           // Rows wrap when the grid has fewer than 20 of them: at n = 100, side
                           // is 10, so k = 10 shares row 0 with k = 0 and starts 30 further right.
                           const float y = float(k % side) * 12 + 2.0f;
                           PathShape* shape = MakeSquare(side * 12.0f + 50.0f + float(k) * 3.0f, y, 2.0f);
                           project->AppendShape(shape, true);
                           moving.append(shape);
                           startX.append(shape->GetBounds().x);
                       }
                       prefs.DockMoveAsGroup = false;
                   },
                   [](long)
                   {
                       DockSelection(moving, DockDirection_Left, prefs,
                                     [](const QString&, int) { return std::make_unique<SilentProgress>(); });
                       // Written as a negated comparison so that a NaN position aborts too, as
                       // does a mover that stayed put.
                       for (int k = 0; k < MovingCount; ++k)
                           if (!(moving[k]->GetBounds().x < startX[k]))
                               std::abort();
                   }};
    const int result = BenchMain(argc, argv, spec);
    DestroyUndoStack();
    // The global pointer is cleared before the project it points to is destroyed.
    SetCurrentProject(nullptr);
    project.reset();
    return result;
}
