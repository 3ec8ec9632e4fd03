#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class BitmapShape;
class CutSetting;
class PathShape;
class Shape;

// Closing the open contours of paths whose two ends lie close together.
struct CloseShapesJob
{
    QList<Shape*> input;  // filled by the caller
    QList<Shape*> output; // per input shape: its closed copy, or null
    qint32 examined = 0;
    qint32 closed = 0;
};

// Closes copies of the input paths (transforms baked) whose ends lie within
// `tolerance` mm: with mergeOnly the two ends become one vertex at their
// midpoint, otherwise a closing line is added. The closed copies replace
// their originals through one "Close Shapes" step; true when one was closed.
bool CloseShapes(CloseShapesJob& job, float tolerance, bool mergeOnly);

// The work record of cutting shapes apart with a cutter outline, like a
// cookie cutter. Every shape in the result lists is a new copy or piece
// owned by whoever takes it; the job deletes only its cutter.
struct ShapeCutJob
{
    ShapeCutJob() = default;
    ~ShapeCutJob();
    ShapeCutJob(const ShapeCutJob&) = delete;
    ShapeCutJob& operator=(const ShapeCutJob&) = delete;

    QList<Shape*> insideWhole;
    QList<Shape*> outsideUntouched;
    QList<Shape*> insidePieces;
    QList<Shape*> outsidePieces;
    QList<QPair<BitmapShape*, Shape*>> insideBitmapPairs;  // copy, crop outline
    QList<QPair<BitmapShape*, Shape*>> outsideBitmapPairs; // copy, crop group
    QList<Shape*> targets;                                 // not owned
    PathShape* cutter = nullptr;                           // owned; lines in world coordinates
    bool convex = false;
    QList<Shape*> filledShapes; // consumed by the cut
};

// Fills the job's result lists: groups are entered, bitmaps are cropped in
// two copies, closed shapes on filled layers are cut as areas (layer by
// layer, through the boolean engine), everything else as lines. Pushes
// nothing.
void CutShapesByShape(ShapeCutJob& job);

// Steps of the cut.
void CutShapeTree(ShapeCutJob& job, Shape* shape);
void CutVectorShape(ShapeCutJob& job, Shape* shape);
void CutBitmapShape(ShapeCutJob& job, Shape* shape);
void CutFilledShapesByLayer(ShapeCutJob& job);
// Joins pieces whose ends meet (within 0.005 mm) until no two do; joined
// paths are deleted and replaced by the join.
void JoinCutPieces(QList<PathShape*>& paths);
// The shape and, for a group, everything in it goes onto `layer`.
void SetLayerRecursive(Shape* shape, CutSetting* layer);

// The cut command on the selection: the last shape cuts all the others. The
// pieces replace the selection in one "Cut Shapes" step, in a group "Inside"
// and a group "Outside", and the outside group (else the inside one) becomes
// the selection. A masked bitmap is not cut and stays where it is. False,
// with `message` saying why and nothing pushed, when the selection does not
// allow a cut.
bool RunCutShapesCommand(const QList<Shape*>& selection, QString* message);
