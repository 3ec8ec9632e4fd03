#pragma once

#include "CoreGui/document/PathTree.h"

#include <QList>
#include <QtGlobal>

class ProgressSink;
class Shape;

// One slot found by the slot search.
struct SlotCandidate
{
    Shape* shape = nullptr;
    // A notch: the primitive of its bottom. A whole shape: the pair of
    // sides that matched, 0 (sides 0 and 2, a rectangle's width) or 1
    // (sides 1 and 3, its height).
    qint32 index = 0;
    quint8 kind = 0;       // 0 width, 1 depth or tab height
    quint8 reversed = 0;   // the outline's signed area is negative
    quint8 wholeShape = 0; // the shape itself is the slot (a rectangular hole)
    float scale = 1.0f;    // whole shapes: new size / measured size
};

// Finds the rectangular slots and tabs of path and rectangle shapes whose
// size matches the old material thickness within the tolerance, and makes
// resized copies with the new thickness. It never touches the document: the
// caller records the copies. GUI thread.
class SlotResizer
{
public:
    enum Mode
    {
        SlotWidth = 0,
        SlotDepth = 1,
        TabHeight = 2,
    };

    // The path and rectangle shapes of the list (in order) become the
    // working shapes, and the containment tree is built over their outlines
    // (with the progress display when given).
    void SetShapes(const QList<Shape*>& shapes, ProgressSink* progress = nullptr);
    void SetTolerance(float value);
    // Fills the candidates for the working shapes.
    void FindSlots();
    // Copies of the shapes with slots, resized. `newList` gets each working
    // shape's copy where it has one, else the shape itself. True when a copy
    // was made; the caller owns the copies.
    bool Resize(QList<Shape*>& newList) const;

    float oldSize = 0.0f;   // mm
    float newSize = 0.0f;   // mm
    float tolerance = 0.0f; // mm
    float secondaryTolerance = 0.01f;
    qint32 mode = SlotDepth;
    QList<Shape*> workingShapes; // not owned
    QList<SlotCandidate> candidates;
    PathTree tree;

private:
    // True when the whole-shape test settled the shape (with or without a
    // candidate); s is +1 or -1 as the outline runs (negated for tabs).
    bool CheckWholeShape(Shape* shape, bool reversed);
    void SearchSegments(Shape* shape, float s, bool reversed);
};
