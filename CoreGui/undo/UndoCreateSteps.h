#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/undo/UndoNode.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class PathShape;
class Shape;
class UndoStack;
struct PathVertexEdit;

// A new shape of the shape tools, centred on a point with a size, on a
// vector layer (an index outside the list gives layer 0), appended at the
// front. Polygons and stars are drawn upside down unless the device mirrors
// Y, and turned in X when it mirrors X. The step owns the shape while undone.
class UndoCreateShape : public UndoNode
{
public:
    ~UndoCreateShape() override;

    void Undo() override;
    void Redo() override;

    Shape* GetShape() const { return m_shape; }

protected:
    // `mirrored`: the transform follows the device's mirror flags.
    UndoCreateShape(Shape* shape, const Point2& centre, qint32 layerIndex, bool mirrored);

private:
    static void SendEvents();

    bool m_shapeOut = true;
    Shape* m_shape;
};

class UndoCreateRect : public UndoCreateShape
{
public:
    UndoCreateRect(const Point2& centre, const Point2& size, qint32 layerIndex, float cornerRadius);
    QString GetName() const override { return QStringLiteral("Create Rect"); }
};

class UndoCreateEllipse : public UndoCreateShape
{
public:
    UndoCreateEllipse(const Point2& centre, const Point2& size, qint32 layerIndex);
    QString GetName() const override { return QStringLiteral("Create Ellipse"); }
};

class UndoCreatePolygon : public UndoCreateShape
{
public:
    UndoCreatePolygon(const Point2& centre, const Point2& size, qint32 layerIndex, qint32 sides);
    QString GetName() const override { return QStringLiteral("Create Polygon"); }
};

class UndoCreateStar : public UndoCreateShape
{
public:
    UndoCreateStar(const Point2& centre, const Point2& size, qint32 layerIndex, qint32 points, float ratio,
                   float bulge);
    QString GetName() const override { return QStringLiteral("Create Star"); }
};

class UndoCreateDualStar : public UndoCreateShape
{
public:
    UndoCreateDualStar(const Point2& centre, const Point2& size, qint32 layerIndex, qint32 points,
                       float ratio, float ratio2, float bulge);
    QString GetName() const override { return QStringLiteral("Create Star"); }
};

// What the line tool's commit of one point reads and writes of the tool.
struct LineToolState
{
    enum Stage : qint32
    {
        Idle = 0, // nothing drawn
        FirstPoint = 1,
        Drawing = 2,
        Continuing = 3, // an existing open path, from one of its ends
        Curving = 4,    // the curve stage that follows Continuing
        Joining = 5,
    };

    PathShape* path = nullptr;
    qint32 segmentStartVertexCount = 0; // the path's vertices when the segment began
    qint32 stage = FirstPoint;
    bool buttonHeld = false;
    bool curveDrag = false;
    bool smoothPoint = false;
    bool continueAtStart = false;
    bool keepFirstHandles = false;
    bool lastPointCurved = false;
    Point2 newPoint;
    Point2 pressPoint;
    Point2 dragHandle;
    Point2 dragHandleMirror; // the dragged handle mirrored about the press point
    Point2 storedHandle;
    Point2 storedHandleMirror;
    UndoNode* committedStep = nullptr; // not owned: the stack's
    bool committed = false;
    bool closed = false;
    bool guard = false; // set while the commit takes back its previous one
};

// Commits the tool's new point as one "Add line" group; the previous commit
// of the same point, when it is still the newest step, is taken back first,
// so a drag leaves one group per final point.
void CommitLine(LineToolState& tool);

// The first vertex of the path made smooth: handles along the direction
// from the previous vertex to the next one, each 0.35 of the adjoining
// side's length.
PathVertex SmoothStartVertex(const PathShape* path);
// A line's new vertex `v` placed at `at` on a smooth first vertex: the
// closing segment arrives along the start's tangent, with the start's own
// handles (`keepFirstHandles`) or with the start made smooth (its edit is
// appended to `edits`). False, with nothing changed, anywhere else.
bool ArriveAtSmoothStart(PathShape* path, const Point2& at, bool keepFirstHandles, PathVertex& v,
                         QList<PathVertexEdit>& edits);
// Pushes the step that closes the path when its last point lies on its
// first; true when it did.
bool CloseWhenEndsMeet(PathShape* path, UndoStack* stack);
// The same rule for any vertex of a line: handles along the summed
// directions from `previous` to the vertex and on to `next` (a side
// shorter than 0.001 mm does not count), each 0.35 of its side's length.
// A vertex that is not smooth gets both handles on its position.
PathVertex SmoothLineVertex(const PathVertex& vertex, const Point2& previous, const Point2& next);
