#pragma once

#include <polyclipping/clipper.hpp>

#include <QList>
#include <QtGlobal>

class CutSetting;
class PathShape;
class Shape;

// One boolean operation between two shapes (groups included): both are
// flattened, clipped by the polygon library on integers (4096 units per mm,
// even-odd fill for both) and the resulting contours come back as new
// paths with their curves fitted again. The engine never touches the
// document: the caller inserts the result.
class ShapeBoolean
{
public:
    static constexpr int OpDifference = 0; // subject minus clip
    static constexpr int OpIntersection = 1;
    static constexpr int OpUnion = 2;
    static constexpr int OpExclusiveOr = 3;
    static constexpr double Scale = 4096.0; // library units per mm
    static constexpr float FlattenTolerance = 0.025f;
    static constexpr float MergeDistance = 0.0125f; // output points closer than this on both axes merge

    ShapeBoolean();
    // Never deletes `result`.
    ~ShapeBoolean();
    ShapeBoolean(const ShapeBoolean&) = delete;
    ShapeBoolean& operator=(const ShapeBoolean&) = delete;

    // Any other op counts as a difference. Afterwards `result` is null (no
    // contour), one path, or a group of paths; unparented, identity
    // transform, on the layer most of the input contours were on (the
    // lowest layer index on a tie). The caller owns it.
    void Execute(int op);

    // Steps of Execute.
    void LoadShapes();
    void AddPaths(Shape* shape, int listIndex);
    void ClearFlattened();

    Shape* subject = nullptr;          // not owned
    Shape* clip = nullptr;             // not owned
    QList<PathShape*> subjectContours; // owned, world coordinates
    QList<PathShape*> clipContours;    // owned
    Shape* result = nullptr;
    ClipperLib::Clipper clipper;
    QList<qint32> layerCounts; // contours fed in per layer index; kept across runs

private:
    PathShape* BuildPath(const ClipperLib::Path& points, CutSetting* layer) const;
    int ResultLayerIndex() const;
};

// The boolean command on the selection: the first shape is the subject, the
// second the clip (ops above 3 become 0). The result replaces the selection
// in one undo step "Weld shapes" and becomes the selection; it joins the
// virtual array the operands are sources of. False, with nothing pushed,
// when there are fewer than two shapes or the result is empty.
bool RunBooleanCommand(const QList<Shape*>& selection, int op);
