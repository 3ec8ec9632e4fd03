#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/undo/UndoNode.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class ArrayShape;
class CutSetting;
class PathShape;
class Shape;

// Replaces a top-level shape by the paths of its outline, one per contour,
// in its place in the drawing order (the paths stand in the reverse of their
// contour order) and in the selection. Layer, tabs, virtual-array membership
// and links follow: a text on the shape moves to the single new path, a
// text on a path leaves it, and so does a masked bitmap its mask. Exactly
// one side is in the document at a time; the step owns the other. A shape
// without an outline changes nothing.
class UndoConvertToPath : public UndoNode
{
public:
    explicit UndoConvertToPath(Shape* source);
    ~UndoConvertToPath() override;

    QString GetName() const override { return QStringLiteral("Convert to Path"); }
    void Undo() override;
    void Redo() override;

    const QList<PathShape*>& NewPaths() const { return m_newPaths; }

private:
    Shape* m_insertAfter;
    Shape* m_source;
    QList<CutSetting*> m_layers;
    Shape* m_used = nullptr; // the text's path, the bitmap's mask
    Shape* m_user = nullptr;
    ArrayShape* m_array = nullptr;
    QList<PathShape*> m_newPaths;
    bool m_newPathsInDocument = false;
    bool m_sourceInDocument = true;
    qint32 m_selectionIndex = -1;
};

// Rounds the corner between primitive a and the next one in place with a
// chain of cubic arc pieces (four points each: start, two handles, end, in
// the path's own coordinates).
class UndoFilletCorner : public UndoNode
{
public:
    UndoFilletCorner(PathShape* path, qint32 primA, const QList<Point2>& arcPoints);
    ~UndoFilletCorner() override;

    QString GetName() const override { return QStringLiteral("Radius corner"); }
    void Undo() override;
    void Redo() override;

private:
    qint32 m_a;
    qint32 m_b = 0;
    qint32 m_corner = 0;
    qint32 m_pieces;
    PathVertex m_cornerVertex;
    PathPrim m_primA;
    PathPrim m_primB;
    PathShape* m_path;
    QList<Point2> m_arc;
};

// Takes a fillet away: the lines a and b are extended to their meeting point
// and the primitives between them go. Parallel lines change nothing.
class UndoRemoveFillet : public UndoNode
{
public:
    UndoRemoveFillet(PathShape* path, qint32 primA, qint32 primB);
    ~UndoRemoveFillet() override;

    QString GetName() const override { return QStringLiteral("Remove Radiused Corner"); }
    void Undo() override { Apply(m_vertsBefore, m_primsBefore); }
    void Redo() override { Apply(m_vertsAfter, m_primsAfter); }

private:
    void Apply(const VertList& verts, const PrimList& prims);

    PathShape* m_path;
    VertList m_vertsBefore;
    VertList m_vertsAfter;
    PrimList m_primsBefore;
    PrimList m_primsAfter;
};

// What the fillet tool knows of the corner it rounds by copy: the corner
// lies between the incoming primitive q and the outgoing primitive p of the
// target path, the arc about `centre` meets them at tq and tp. The radius is
// the main window's status-bar number entry (0 when it has none).
struct FilletCorner
{
    PathShape* target = nullptr;
    Point2 centre;
    qint32 outgoing = 0; // p
    qint32 incoming = 0; // q
    float outgoingT = 0.0f;
    float incomingT = 0.0f;
    bool sweep = false;
    float radius = 0.0f;
};

// The point at parameter t of a primitive into `out`. A cubic is split there:
// `out` gets the point and its two new handles, the primitive's start vertex
// the out-handle and its end vertex the in-handle of the two halves; a line
// gives the interpolated point.
void SplitPrimitiveAt(PathShape* path, qint32 prim, float t, PathVertex& out);

// Replaces the target path by a filleted, transform-baked copy through one
// "Round Corner" step. False, with nothing pushed, for a radius of 0 or less.
bool FilletCopy(const FilletCorner& corner);
