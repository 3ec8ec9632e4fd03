#pragma once

#include "CoreGui/foundation/UserFeedback.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class Shape;
struct AppPrefs;

// Motion of a docking, in model coordinates (y up).
enum DockDirection : qint32
{
    DockDirection_Right = 0, // towards +X
    DockDirection_Left = 1,  // towards -X
    DockDirection_Up = 2,    // towards +Y
    DockDirection_Down = 3,  // towards -Y
};

DockDirection OppositeDockDirection(DockDirection dir);
inline bool IsHorizontalDock(qint32 dir)
{
    return dir == DockDirection_Right || dir == DockDirection_Left;
}

// The four dock actions as the user sees them on screen.
enum DockAction
{
    DockAction_Left,
    DockAction_Right,
    DockAction_Up,
    DockAction_Down,
};

// The model direction of a dock action: a mirrored axis of the device swaps
// the two actions on it, so that the motion follows the screen.
DockDirection DockDirectionForAction(DockAction action, const AppPrefs& prefs);

// One straight segment of an outline, oriented so that its cross interval
// (y for horizontal motion, x for vertical) runs from the first point to the
// second. The links serve the tree, which owns its nodes; copies and the
// edges of a moving shape leave them null.
struct DockEdge
{
    DockEdge(float ax, float ay, float bx, float by, qint32 direction, bool inclusiveWall = false);

    float Lo() const { return IsHorizontalDock(dir) ? y1 : x1; }
    float Hi() const { return IsHorizontalDock(dir) ? y2 : x2; }
    // The cross intervals meet; touching counts only for an inclusive edge.
    bool Overlaps(const DockEdge& query) const;
    void Translate(float dx, float dy);

    float x1, y1, x2, y2;
    DockEdge* left = nullptr;
    DockEdge* right = nullptr;
    DockEdge* prev = nullptr;
    DockEdge* next = nullptr;
    qint32 inclusive = 0;
    qint32 dir = 0;
    qint32 height = 1; // of the subtree, kept by the tree
};

using DockEdgeList = std::vector<DockEdge>;

// Edges of the obstacles, ordered by the upper end of their cross interval
// (equal keys to the left) and threaded in that order.
class DockEdgeTree
{
public:
    DockEdgeTree() = default;
    ~DockEdgeTree();
    DockEdgeTree(const DockEdgeTree&) = delete;
    DockEdgeTree& operator=(const DockEdgeTree&) = delete;

    // Takes ownership of the edge.
    void Insert(DockEdge* edge);
    void Insert(const DockEdgeList& edges);
    // The first edge in order whose cross interval meets the query's.
    DockEdge* FindFirstOverlap(const DockEdge& query) const;
    // How far the query edge can move in its direction before it meets an
    // edge of the tree; false when it meets none.
    bool MinDistance(const DockEdge& query, float& distance) const;
    // The least distance over a shape's edges.
    bool MinDistanceOfEdges(const DockEdgeList& edges, float& distance) const;

    DockEdge* First() const;
    qint32 Count() const { return m_count; }

private:
    DockEdge* m_root = nullptr;
    qint32 m_count = 0;
};

// The segments of the shape's outline (flattened at `tolerance`) that face
// the motion `dir`; groups give their leaf shapes, and a source of a virtual
// array gives the whole array's edges.
DockEdgeList CollectLeadingEdges(Shape* shape, qint32 dir, float tolerance);

// Progress displays of the docking (label, maximum), created as needed.
using DockProgressFactory = std::function<std::unique_ptr<ProgressSink>(const QString& label, int maximum)>;

// Slides the selected shapes in `dir` until each touches another shape or
// the edge of the work area, as one undo group "Dock Shapes". Texts go to
// the status line with code 0. Without a factory the program's window-modal
// progress dialogs are shown (none outside a widget application).
void DockSelection(const QList<Shape*>& selection, DockDirection dir, const AppPrefs& prefs,
                   const DockProgressFactory& progress = {});
