#pragma once

#include <polyclipping/clipper.hpp>

#include "CoreGui/document/PathTree.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <memory>
#include <vector>

class CutSetting;
class GroupShape;
class PathShape;
class ProgressSink;
class QProgressDialog;
class Shape;

// Offset outlines of a list of shapes: grown outward (distance > 0), shrunk
// inward (< 0) or, at 0, merged into their union. In repeat mode it makes
// concentric rings, each one distance further in, until nothing is left, and
// orders them for cutting, innermost first.
//
// Callers set the fields, then call Compute. Flattened copies of the inputs,
// their containment tree and the filled library offsetter are kept between
// calls, so a preview that only changes `distance` is cheap; call
// ClearFlattened after changing `inputs`.
class ShapeOffsetter
{
public:
    static constexpr int CornerRound = 0;
    static constexpr int CornerSquare = 1;
    static constexpr int CornerMiter = 2;

    ShapeOffsetter();
    // Never deletes `result`.
    ~ShapeOffsetter();
    ShapeOffsetter(const ShapeOffsetter&) = delete;
    ShapeOffsetter& operator=(const ShapeOffsetter&) = delete;

    // Leaves the output in `result` (null when nothing remains); the caller
    // takes it over before the next call. Coarse flattens at 0.125 mm and
    // never fits curves.
    void Compute(bool coarseMode, bool fitCurvesMode);
    void ClearFlattened();

    // The sum of the signed areas of the shape's outlines, in world
    // coordinates; groups add up their children.
    static float TotalSignedArea(Shape* shape);

    // Internal steps of Compute.
    void Prepare();
    void AddShapeContours(Shape* shape);
    void PostSort(GroupShape* group);

    float distance = 0.0f;         // mm; > 0 outward, < 0 inward, 0 union only
    int cornerStyle = CornerRound; // outside 0..2 it is clamped
    QList<Shape*> inputs;          // not owned
    bool repeatUntilEmpty = false;
    // Repeat mode stops after this many rings: a file can set the step (a
    // layer's line interval) to anything.
    int maxRepeatRings = 20000;
    float flattenTolerance = -1.0f;
    QList<PathShape*> flattened;             // owned, one per contour, world coordinates
    Shape* result = nullptr;                 // the caller's once Compute returns
    QProgressDialog* progress = nullptr;     // not owned
    ProgressSink* progressDisplay = nullptr; // not owned; reports instead of `progress` when set
    int progressMin = 0;
    int progressMax = 0;
    bool coarse = false;
    bool fitCurves = false;
    bool skipNesting = false;
    bool outerOnly = false;
    bool reverseOrder = false;
    ClipperLib::ClipperOffset clipper{2.0, 0.25};
    int openEndType = ClipperLib::etOpenRound;
    double scale = 2048.0;             // integer units per millimetre
    double arcToleranceOverride = 0.0; // integer units; 0 chooses by distance
    int joinType = ClipperLib::jtRound;
    int lastJoinType = -1;
    bool lastOuterOnly = false;
    QList<int> layerUseCounts; // per layer index: input contours
    float inputArea = 0.01f;
    QList<CutSetting*> layerSettings; // per layer index; not owned
    PathTree* tree = nullptr;         // owned

    // From this many contours on, contours whose offsets cannot meet are
    // offset apart, group by group: the library's sweep costs each contour
    // the others it passes, so one line of glyphs costs the square of its
    // length, a line of a few words too.
    static constexpr qsizetype SeparateFrom = 16;
    // The most contours one sweep of the library took in the last Compute.
    qsizetype largestSweep = 0;

private:
    struct Contour
    {
        ClipperLib::Path points;
        ClipperLib::JoinType join;
        ClipperLib::EndType end;
        ClipperLib::IntRect box;
    };
    // The contours of many inputs, kept instead of `clipper` (SeparateFrom).
    std::vector<Contour> contours;
    // The contours handed to `clipper` when they are not kept apart.
    qsizetype sweptTogether = 0;
    void OffsetSeparately(ClipperLib::Paths& solution, double delta);
    // The trees of many inputs instead of `tree`, one for each group of
    // contours that may hold one another, and their nodes by contour.
    std::vector<std::unique_ptr<PathTree>> groupTrees;
    QHash<const Shape*, const PathTreeNode*> groupNodes;
    const PathTreeNode* NodeOf(PathShape* copy) const;

    // The path of one solution contour on `layer`, or null when it has no
    // points.
    PathShape* BuildPath(const ClipperLib::Path& points, CutSetting* layer) const;
    CutSetting* ResultLayer() const;
};
