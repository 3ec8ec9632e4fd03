#pragma once

#include "CoreGui/foundation/XForm.h"

#include <QList>
#include <QtGlobal>

class CloneCallback;
class QXmlStreamAttributes;
class QXmlStreamWriter;
class Shape;

// Layout of a rectangular array of copies: counts, spacing, alternating
// shifts and mirrors, direction, random rotation and the variable-text
// advance per copy. It also holds the copies it built until the owner takes
// them, and the per-cell transforms they were placed with.
class GridArray
{
public:
    // Column and row counts are held to this many; files may carry any
    // number, and every cell costs a transform and a clone of the sources.
    static constexpr qint32 MaxCount = 1000;

    GridArray();
    ~GridArray();
    // Copies every field but the built copies, which belong to one record
    // only; the target's own copies are deleted first.
    GridArray(const GridArray& other);
    GridArray& operator=(const GridArray& other);

    // The saved keys, the applied mirror state and the clone callback, with
    // copyOperations off and no sources, transforms or copies.
    GridArray CopyLayout() const;

    // Rebuilds cellTransforms; false with an empty table when neither count
    // reaches 2 or there are no sources.
    bool ComputeCellTransforms();
    // Lays out, then clones the sources into every cell but the first. False,
    // leaving the held copies alone, when there is nothing to lay out.
    bool BuildCopies(bool selectedOnly);
    // Drops the copies' link entries from the current document and deletes them.
    void ClearCopies();
    // Hands the built copies over; the caller owns and deletes them.
    QList<Shape*> TakeCopies();

    // Reads the saved keys that are present; bad numbers become 0, the
    // counts are held to 0..MaxCount and spacings and shifts to +-1e6 mm.
    void ReadAttributes(const QXmlStreamAttributes& attributes);
    // The saved keys as attributes of the current element, in file order.
    void WriteXmlAttributes(QXmlStreamWriter& xml) const;

    // --- saved keys ---
    qint32 numCols = 1;
    qint32 numRows = 1;
    float colSpace = 5.0f;
    float rowSpace = 5.0f;
    float colShift = 0.0f; // added to y of every odd column
    float rowShift = 0.0f; // added to x of every odd row
    bool colSpaceFromCenter = false;
    bool rowSpaceFromCenter = false;
    bool colReverseDir = false;
    bool rowReverseDir = false;
    bool colXMirror = false;
    bool rowXMirror = false;
    bool colYMirror = false;
    bool rowYMirror = false;
    bool colShiftByHalf = false;
    bool rowShiftByHalf = false;
    bool randomRotation = false;
    // --- not saved ---
    bool copyOperations = false; // hand cloneCallback to every clone
    // --- saved keys ---
    bool incVariableText = true;
    qint32 incAmount = 1;
    qint32 randomSeed = 0;

    // Device mirroring under which the reverse flags were last reconciled.
    bool appliedMirrorX = false;
    bool appliedMirrorY = false;
    CloneCallback* cloneCallback = nullptr; // not owned

    QList<Shape*> sources;              // not owned
    QList<Shape*> copies;               // owned until taken
    QList<QList<XForm>> cellTransforms; // numRows rows of numCols; (0, 0) is the identity

private:
    void CopySettingsFrom(const GridArray& other);
};
