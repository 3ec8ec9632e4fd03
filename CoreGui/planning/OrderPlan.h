#pragma once

#include "CoreGui/foundation/AddressKey.h"
#include "CoreGui/foundation/Point2.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

class CutDependencyGraph;
class PathShape;
class PathTree;
class ProgressSink;
class Shape;

enum OrderPassKind : qint32
{
    ByGroup = 0,
    ByLayer = 1,
    ByPriority = 2,
    ByScore = 3,
};

// Puts output shapes into cutting order by a list of passes, each refining
// the order the passes before it left. It reorders the list of pointers,
// writes each shape's sort key and (score pass) rotates or reverses output
// paths in place; it owns nothing. Made, filled, run once and dropped.
class OrderPlan
{
public:
    // Bits of `options`.
    enum Option : quint32
    {
        InnerToOuter = 0x1,
        ByDirection = 0x4,
        ReduceTravel = 0x8,
        HideBacklash = 0x10,
        ReduceDirChanges = 0x20,
        OptimalEntryPoint = 0x40,
        ChooseCorners = 0x80,
        AllowReverse = 0x100,
    };

    OrderPlan();

    // Each kind runs at most once; the first position wins.
    void AddPass(qint32 kind);
    // Travel weights: Y counts 1.5 times on gantries, as much as X on galvos.
    void SetWeights(bool galvo);
    void Run();

    // The passes over the items [first, last), which share one sort key.
    void OrderByGroup(qsizetype first, qsizetype last);
    void OrderByLayer(qsizetype first, qsizetype last);
    void OrderByPriority(qsizetype first, qsizetype last);
    void OptimizeByScore(qsizetype first, qsizetype last);

    // Sign vectors at primitive i's start P: `forward`, the axis direction of
    // the first move of at least 2 mm on both axes from P; `back`, the
    // direction in which the path arrives into P.
    static void EntryDirections(const PathShape* path, qint32 i, Point2& forward, Point2& back);

    QList<Shape*> items; // not owned
    QList<qint32> passes;
    CutDependencyGraph* graph = nullptr; // score pass; not owned
    quint32 options = 0;
    Point2 direction{1.0f, 0.0f};
    float gridSize = 25.0f;
    float weightX = 1.0f;
    float weightY = 1.5f;
    Point2 position;
    Point2 lastDirection;
    Point2 mirroredDirection;
    Point2 farPoint;
    PathTree* tree = nullptr; // score pass; not owned
    ProgressSink* progress = nullptr;
    int progressBase = 0;
    int progressSpan = 0;
    // The design shape each item was made from; items without one form one
    // group (group pass).
    const QHash<AddressKey<const Shape>, Shape*>* sources = nullptr;
    // Work-area width and height (mm); the constructor takes the current one.
    Point2 workArea;
    // The score pass finds its candidates through a spatial index; off, it
    // scores every candidate at every step. Both give the same order.
    bool indexedScoreSearch = true;
    // The parts the score pass's set-up is spread over: 1 all on the calling
    // thread, 0 as the cores allow. The order is the same with any number.
    // With more than one, the items must be the caller's own: workers fill
    // their caches.
    size_t spreadParts = 1;

private:
    // One step of the score pass: which candidate to cut next and how.
    struct Choice
    {
        qint32 candidate = -1;
        float score = 0.0f;
        qint32 entryPrim = 0;
        bool reverse = false;
        qint32 member = -1; // of the score index, when the search found it there
    };
    class ScoreSearch;

    void AssignKeys(qsizetype first, qsizetype last, const QList<qint64>& values);
    Point2 Snap(const Point2& p) const;
    float DirectionBonus(const Point2& v, const Point2& w, float k) const;
};
