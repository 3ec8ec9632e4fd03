#pragma once

#include "CoreGui/foundation/Point2.h"
#include "app/canvas/tools/UITool.h"

#include <QList>

class PathShape;

enum FilletCheckResult
{
    FilletPossible = 0,
    FilletNotApplicable = 1,
    FilletNoRoom = 2,
    FilletCurvedEdge = 3, // from the straight-corner check only
};

// One piece of a primitive and the same piece moved by the radius toward
// the inside of the corner (world mm), with the primitive's parameters at
// its two ends.
struct OffsetSegment
{
    Point2 start;
    Point2 end;
    Point2 offsetStart;
    Point2 offsetEnd;
    float startT = 0.0f;
    float endT = 0.0f;
    qint32 prim = -1;
};

// The corner of the straight-corner check (world mm): the incoming line j
// from p0 to the corner v, the outgoing line k to p2, the arc's centre and
// its tangent points on j and k.
struct StraightCorner
{
    qint32 incoming = -1; // j
    qint32 outgoing = -1; // k
    Point2 p0, v, p2;
    Point2 centre;
    Point2 t1, t2;
};

// The general solution: a circle of the radius touching a primitive after
// the corner and one before it, found by offsetting both sides.
struct GeneralCorner
{
    Point2 centre;
    qint32 after = -1;
    float afterT = 0.0f;
    qint32 before = -1;
    float beforeT = 0.0f;
    bool side = false;
};

// Tool 13: rounds corners of the selected paths, rectangles, polygons and
// stars with the radius of the status bar's number entry (a negative
// radius cuts a concave arc about the corner), and turns a rounded corner
// back into a sharp one. The cursor tells whether the corner under it can
// be rounded; a click does it. Shapes other than paths become paths in the
// same undo entry.
class FilletTool : public UITool
{
public:
    explicit FilletTool(EditWindow* canvas);
    ~FilletTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override;
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    // Escape and every undo or redo: the corner checked last may be gone,
    // so it is forgotten. Never cancels anything.
    bool Cancel(QMouseEvent* event = nullptr) override;
    void Paint(QPainter& painter, const QTransform& view) override;
    bool KeyPress(QKeyEvent* event) override;
    const char* GetName() const override { return "Fillet"; }

    // Corner checks of vertex `vertex` of the shape's outline, radius r.
    static FilletCheckResult CheckStraightCorner(Shape* shape, int vertex, float r, StraightCorner& corner);
    static FilletCheckResult CheckGeneralCorner(Shape* shape, int vertex, float r, GeneralCorner& corner,
                                                QList<OffsetSegment>& chainA, QList<OffsetSegment>& chainB);
    // Whether primitive `prim` of the path belongs to an arc this tool made:
    // a run of cubics on one circle between two lines that would meet
    // beyond them. The run's first and last primitives then.
    static bool IsFillet(Shape* shape, int prim, int& first, int& last);

    FilletCheckResult CheckResult() const { return m_checkResult; }
    bool SimpleFillet() const { return m_simpleFillet; }

private:
    float Radius() const;
    // The nearest corner of the candidates and the nearest path segment,
    // with their distances (1e26 for none).
    float NearestCorner(const Point2& pt, Shape*& shape, int& vertex) const;
    float NearestSegment(const Point2& pt, Shape*& shape, int& prim) const;
    // Runs both checks on the corner and keeps their result.
    FilletCheckResult CheckCorner(Shape* shape, int vertex);
    // Rounds the checked corner; false with nothing left on the stack.
    bool RoundCorner(Shape* shape, int vertex);
    bool RemoveFillet(Shape* shape, int prim);
    void SelectOnRelease();

    Point2 m_hoverPoint;
    Point2 m_pressPoint;
    Shape* m_targetShape = nullptr;
    int m_targetCorner = -1;
    int m_targetFillet = -1;
    int m_filletFirst = -1;
    int m_filletLast = -1;
    FilletCheckResult m_checkResult = FilletNoRoom;
    bool m_simpleFillet = false;
    GeneralCorner m_general;
    QList<OffsetSegment> m_chainA;
    QList<OffsetSegment> m_chainB;
};
