#pragma once

#include <QList>

class Shape;

// Copies of shapes spread round a centre over an angle range (degrees,
// millimetres). The copies are real shapes the record owns until taken.
struct RadialArray
{
    RadialArray() = default;
    ~RadialArray();
    RadialArray(const RadialArray&) = delete;
    RadialArray& operator=(const RadialArray&) = delete;

    // Replaces `copies`: for k = 1 .. numCopies the sources turned (or, with
    // rotateCopies off, carried) by k steps about the centre; a full circle
    // leaves out the last step, which would land on the sources. With
    // useLastAsCenter and two or more sources the last one marks the centre
    // and is not copied.
    void BuildCopies();
    // Drops the copies' link entries from the current document and deletes them.
    void ClearCopies();

    int numCopies = 12;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    bool rotateCopies = true;
    bool useLastAsCenter = false;
    bool incVariableText = true;
    int incAmount = 1;
    float centerX = 0.0f;
    float centerY = 0.0f;
    QList<Shape*> sources; // not owned
    QList<Shape*> copies;  // owned until taken
};
