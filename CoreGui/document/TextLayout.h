#pragma once

// Pieces shared by the text layouts: reading glyph outlines and writing
// contours into a text's outline.

#include "CoreGui/document/PathShape.h"

#include <QPainterPath>

namespace TextLayout
{
// Feeds the elements of a glyph path to `sink` (Move, Line, Curve with its
// two control points and end), each point passed through map. A curve
// needs exactly two data elements after it; any other curve is passed over.
template <typename Map, typename Sink> void WalkPainterPath(const QPainterPath& glyphs, Map&& map, Sink& sink)
{
    const int n = glyphs.elementCount();
    bool started = false;
    for (int k = 0; k < n; ++k)
    {
        const QPainterPath::Element& e = glyphs.elementAt(k);
        const Point2 p = map(Point2(float(e.x), float(e.y)));
        if (e.type == QPainterPath::MoveToElement || (!started && e.type == QPainterPath::LineToElement))
        {
            sink.Move(p);
            started = true;
        }
        else if (e.type == QPainterPath::LineToElement)
        {
            sink.Line(p);
        }
        else if (e.type == QPainterPath::CurveToElement)
        {
            const bool twoData =
                k + 2 < n && glyphs.elementAt(k + 1).type == QPainterPath::CurveToDataElement &&
                glyphs.elementAt(k + 2).type == QPainterPath::CurveToDataElement &&
                (k + 3 >= n || glyphs.elementAt(k + 3).type != QPainterPath::CurveToDataElement);
            if (!twoData || !started)
                continue;
            const QPainterPath::Element& c2 = glyphs.elementAt(k + 1);
            const QPainterPath::Element& end = glyphs.elementAt(k + 2);
            sink.Curve(p, map(Point2(float(c2.x), float(c2.y))), map(Point2(float(end.x), float(end.y))));
            k += 2;
        }
    }
    sink.Finish();
}

// Appends contours to a path vertex by vertex. New vertices get the
// handles (1, 0). Each contour ends at the next Move or at Finish: a last
// vertex exactly on the first is folded into it, and with dropClosingLine
// (single-line fonts) a closing line is then removed, so strokes stay open.
class ContourBuilder
{
public:
    ContourBuilder(PathShape& target, bool dropClosing) : path(target), dropClosingLine(dropClosing) {}
    ~ContourBuilder()
    {
        path.SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale | Shape::ClosedStale |
                      Shape::ClosedByPositionStale);
    }
    ContourBuilder(const ContourBuilder&) = delete;
    ContourBuilder& operator=(const ContourBuilder&) = delete;

    void Move(const Point2& p)
    {
        Finish();
        start = current = Add(p);
        primsAtStart = path.prims.Count();
    }
    void Line(const Point2& p)
    {
        if (current < 0)
        {
            Move(p);
            return;
        }
        const qint32 v = Add(p);
        path.prims.Append(PathPrim(PrimType_Line, current, v));
        current = v;
    }
    // A cubic from the current vertex, whose out-handle becomes c1.
    void Curve(const Point2& c1, const Point2& c2, const Point2& end)
    {
        if (current < 0)
        {
            Move(end);
            return;
        }
        path.verts[current].SetOutHandle(c1);
        const qint32 v = Add(end);
        path.verts[v].SetInHandle(c2);
        path.prims.Append(PathPrim(PrimType_Bezier, current, v));
        current = v;
    }
    void Finish()
    {
        const qint32 s = start;
        const qint32 c = current;
        start = current = -1;
        if (s < 0 || c == s || path.prims.Count() == primsAtStart)
            return;
        QList<PathVertex>& verts = path.verts.list;
        if (verts[c].Pos() != verts[s].Pos() || c != qint32(verts.size()) - 1)
            return;
        verts[s].SetInHandle(verts[c].InHandle());
        verts.removeLast();
        QList<PathPrim>& prims = path.prims.list;
        prims.last().end = s;
        if (dropClosingLine && !prims.last().IsBezier())
            prims.removeLast();
    }

private:
    qint32 Add(const Point2& p)
    {
        const Point2 unit(1.0f, 0.0f);
        path.verts.Append(PathVertex(p, unit, unit));
        return qint32(path.verts.Count()) - 1;
    }

    PathShape& path;
    bool dropClosingLine;
    qint32 start = -1;
    qint32 current = -1;
    qsizetype primsAtStart = 0;
};
} // namespace TextLayout
