#pragma once

#include <QList>
#include <QtGlobal>

class ArrayShape;
class GroupShape;
class Shape;

// Routines of the main window's and the shape dialogs' selection (most
// recently selected last): placing it on the work area, moving the laser to
// it, and the selection state the window enables its actions from.

// What UpdateSelectionState computes; the fields the main window reads.
struct SelectionState
{
    bool any = false;
    bool several = false;
    bool two = false;
    bool moreThanTwo = false;
    // The last shape is a path of one line.
    bool straightLine = false;
    // The last shape is a path of one cubic within 0.25 mm of its chord at
    // t = 0.25, 0.5 and 0.75.
    bool nearlyStraightCurve = false;
    // The selection lies in one virtual array: walked in selection order, a
    // free shape clears it, a further member of the one array met so far
    // sets it again, a second array clears it (true for an empty selection).
    bool oneArray = true;
    // Each shape is locked or a text that follows another shape.
    bool allImmovable = true;
    bool anyLocked = false;
    bool anyUnlocked = false;
    bool anyBitmap = false;
    qint32 movableCount = 0;
    // Different virtual arrays owning selected shapes.
    qint32 arrayCount = 0;
    bool unlockedGroup = false;
    // An unlocked shape that is neither a path, a group nor a bitmap.
    bool unlockedPrimitive = false;
    bool anyNonBitmap = false;
    bool noGroupOrBitmap = false;
    bool allBitmaps = true;
    // The same value three times, one per kind of action it enables.
    bool allBitmapsNotEmpty = false;
    bool allBitmapsNotEmpty2 = false;
    bool allBitmapsNotEmpty3 = false;
    // At least two (one) unlocked open paths.
    bool twoOpenPaths = false;
    bool openPath = false;
    // Two shapes: a text and an outline that can carry it.
    bool textAndCarrier = false;
    bool twoLastOutlined = false;
    bool allFillable = true;
    // Two shapes, no bitmap, every one closed (groups all through).
    bool twoClosed = false;
    // Several shapes, the last outlined and closed.
    bool lastClosed = false;
    // One closed shape that is no group and no bitmap.
    bool singleClosed = false;
};

// The process's selection state.
SelectionState& GetSelectionState();
// Rewrites every field of GetSelectionState() from the selection.
void UpdateSelectionState(const QList<Shape*>& selection);
// The same into any record.
void ComputeSelectionState(const QList<Shape*>& selection, SelectionState& state);

// Anchors: x -1 left, 0 centre, 1 right; y -1 bottom, 0 centre, 1 top (y
// points up). A selection command moves the unlocked shapes of the selection
// so its anchor meets the work area's, as one undo step; a laser command (or
// Ctrl held) moves the head to the selection's anchor. Mirrored axes of the
// current device flip the anchors.
void MoveToCorner(const QList<Shape*>& selection, int ax, int ay, bool toLaser);
// As MoveToCorner, but along the axis whose anchor is 0 nothing moves: the
// selection keeps that coordinate, the head keeps its own when its position
// can be read.
void MoveToEdge(const QList<Shape*>& selection, int ax, int ay, bool toLaser);

// The shapes whose locked bit is clear, in order; not owned.
QList<Shape*> CollectUnlockedShapes(const QList<Shape*>& shapes);
// Splits a selection by the virtual array whose source its shapes are. Two
// different arrays give an empty list and every flag false. Otherwise the
// free shapes when owned and free ones mix, the owned ones when all are
// owned, else nothing.
QList<Shape*> PartitionShapesByOwner(const QList<Shape*>& shapes, bool& hasOwner, bool& mixed, bool& allOwned,
                                     ArrayShape*& owner);
QList<Shape*> PartitionShapesByOwner(const QList<Shape*>& shapes, bool& hasOwner, bool& mixed,
                                     bool& allOwned);
// A bitmap and its mask: one masked bitmap or mask, or a bitmap and the
// shape masking it.
bool SelectionHasBitmapMask(const QList<Shape*>& selection);
// A group when every child is (none: true); another shape when it has a
// closed outline.
bool AllOutlinesClosed(Shape* shape);
// True as soon as one child (groups searched through) is closed.
bool AnyOutlineClosed(GroupShape* group);
