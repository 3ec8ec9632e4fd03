#pragma once

#include <QCursor>

class UITool;

// The cursors the canvas tools show: pictures scaled by CursorScale, in a
// normal table and an inverted one for "DarkBackground". Built on first use
// and again after "NodeCursorSize" changed. GUI thread.
class ToolCursors
{
public:
    enum Number
    {
        Point = 0,
        Intersection = 1,
        Line = 2,
        LineCenter = 3,
        FilletPoint = 4,
        FilletNoCurve = 5,
        FilletNoSpace = 6,
        CornerPoint = 7,
        Bend = 8,
        TwoPointRotate = 9,
        Invalid = 10,
        InsertTab = 11,
        MoveTab = 12,
        Trim = 13,
        Text = 14, // the system I-beam
        BarCode = 15,
        Arrow = 16, // the system arrow
        Count = 17,
    };

    // Shows cursor min(number, 16) on the tool's canvas, from the inverted
    // table while "DarkBackground" is on.
    static void Set(UITool* tool, int number);
    // Shows the upper-right rotation cursor.
    static void SetRotate(UITool* tool);
    static void SetPoint(UITool* tool) { Set(tool, Point); }
    static void SetIntersection(UITool* tool) { Set(tool, Intersection); }
    static void SetLine(UITool* tool) { Set(tool, Line); }
    static void SetLineCenter(UITool* tool) { Set(tool, LineCenter); }
    static void SetFilletPoint(UITool* tool) { Set(tool, FilletPoint); }
    static void SetCornerPoint(UITool* tool) { Set(tool, CornerPoint); }
    static void SetArrow(UITool* tool) { Set(tool, Arrow); }

    // The cursor that tells what a snap of `kind` (SnapKind) found: a centre
    // or a crossing the intersection cursor, a node or a handle the point
    // cursor, an edge the line cursor, an edge's midpoint `midpoint`, and
    // anything else (nothing, the grid, a box alignment) `otherwise`.
    static int ForSnapKind(int kind, int otherwise, int midpoint = LineCenter);
    // Shows ForSnapKind's cursor on the tool's canvas.
    static void SetForSnapKind(UITool* tool, int kind, int otherwise, int midpoint = LineCenter)
    {
        Set(tool, ForSnapKind(kind, otherwise, midpoint));
    }

    // Cursor `number` (clamped to 0 .. 16) of one table, built when needed.
    static QCursor Get(int number, bool inverted);
    // The set is rebuilt at its next use.
    static void MarkStale();
};

// The four cursors of the rotate handles, made from one picture: lightness
// inverted while "DarkBackground" is on, 48 device-independent pixels times
// the "NodeCursorSize" scale, hot spot in the centre.
class RotateCursors
{
public:
    enum Corner
    {
        LowerLeft = 0,  // the picture as drawn
        LowerRight = 1, // mirrored horizontally
        UpperLeft = 2,  // mirrored vertically
        UpperRight = 3, // mirrored both ways
    };

    // Rebuilt first when "DarkBackground" or "NodeCursorSize" changed since.
    static QCursor Get(Corner corner);
};
