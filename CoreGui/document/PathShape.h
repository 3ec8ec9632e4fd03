#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/Shape.h"

#include <memory>

struct PointExtremes;

// Free-form outline: vertices and line or cubic primitives that refer to them
// by index. Contours follow from how consecutive primitives share vertices.
class PathShape : public Shape
{
public:
    // `outputFlags` bits
    static constexpr quint8 ScanPath = 0x01;       // raster scan lines; out-handle x = power
    static constexpr quint8 OffsetFillPath = 0x02; // offset-fill line of the planner
    static constexpr quint8 OddDepth = 0x04;       // odd nesting depth in the containment tree
    static constexpr quint8 Hole = 0x08;           // even-odd inside state for fills

    PathShape();
    // A path holding these lists, shared.
    PathShape(const PrimList& prims, const VertList& verts);
    ~PathShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_Path; }
    PathShape* GetPath() override { return this; }
    bool IsClosed() override;
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    // Clone's copy made in `memory`, sizeof(PathShape) bytes from the global
    // operator new: deleted as any other.
    PathShape* CloneInto(void* memory) const;
    void UpdateBounds() override;
    // What UpdateBounds works out, from the path's lists, its world transform
    // and the tolerance alone: a worker can work it out for a path it only
    // reads and hand the boxes back.
    static void WorkOutBounds(const PathShape& path, const XForm& world, float tolerance, Rect2& bounds,
                              Rect2& controlBounds);
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    bool IntersectsRect(const Rect2& rect, bool force) override;
    bool HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return IsClosed(); }

    // Empties both lists and releases their storage; pool links stay.
    void Clear();
    qsizetype VertexCount() const { return verts.Count(); }
    qsizetype PrimCount() const { return prims.Count(); }
    const PathVertex& Vertex(qsizetype i) const { return verts.At(i); }
    const PathPrim& Prim(qsizetype i) const { return prims.At(i); }

    // False for a line (pts untouched); a cubic gives start, start's
    // out-handle, end's in-handle, end, in the local frame. Index trusted.
    bool GetPrimBezier(qsizetype index, Point2 pts[4]) const;

    // Closed when each contour ends where it began, even through another
    // vertex at the same place.
    bool IsClosedByPosition();
    // More than one contour (breaks between equal vertices do not count).
    bool HasContourBreaks() const;
    // first = primitive after the first break, previous = the one before;
    // false for an empty path or one closed chain.
    bool FindFirstContourBreak(qint32& first, qint32& previous) const;
    qint32 VertexUseCount(qint32 vertex) const { return VertexUseCount(prims.list, vertex); }
    // How many of the primitives start or end at the vertex.
    static qint32 VertexUseCount(const QList<PathPrim>& prims, qint32 vertex);
    // Canonical renumbering: contours in chain order, a single open contour
    // first, equal vertices merged, unused ones dropped. Unlinks the pools.
    void Compact();

    // Puts both lists into the current document's pools while it shares
    // geometry; otherwise does nothing.
    void ShareGeometry();
    // Puts both lists into the given pools (either may be null).
    void ShareGeometry(const std::shared_ptr<GeometryPool>& vertexPool,
                       const std::shared_ptr<GeometryPool>& primPool);

    // Measurements in world coordinates, or in `xf` alone when given.
    // Signed area: positive for counter-clockwise outlines (y up).
    float ComputeArea(const XForm* xf = nullptr);
    double ComputeLength(const XForm* xf = nullptr) const;

    // --- editing (PathEdit.cpp) ---
    // Appends copies of other's vertices and primitives as they are: other's
    // transform is not applied. `other` may be this path.
    void Append(const PathShape& other);
    // Runs every contour the other way; contours and start vertex stay.
    void Reverse();
    // Primitive k becomes primitive 0; k outside 1 .. n-1 does nothing.
    void RotatePrims(qint32 k);
    // Maps the vertices through the local matrix and sets the identity.
    // Mode 1 leaves a pure translation in the matrix.
    void BakeTransform(qint32 mode);
    // Appends one new path per contour; the caller owns them. Needs at least
    // one primitive.
    void SplitSubpaths(QList<Shape*>& out) const;
    // Closes gaps up to `tolerance` (world mm) between a contour's end and
    // the next start: a line is inserted, or with `weld` (and always for
    // tiny gaps) the two ends are merged.
    bool CloseOpenEnds(float tolerance, bool weld);
    // A new path (caller owns) joining the nearest free ends of the two
    // paths within `joinTolerance` (world mm), or null.
    PathShape* JoinEnds(PathShape* other, float joinTolerance, float closeTolerance);
    // The pair of free ends JoinEnds joins, from their world points: the
    // nearest within `joinTolerance`, the first of equals in the order
    // start-start, start-end, end-start, end-end. False when none is near.
    static bool NearestEndPair(const Point2& startA, const Point2& endA, const Point2& startB, const Point2& endB,
                               float joinTolerance, bool& aEnd, bool& bEnd);
    PathShape* JoinPaths(const PathShape* other, qint32 a, bool aEnd, qint32 b, bool bEnd,
                         float closeTolerance) const;
    // Removes vertex v and the primitives meeting there (the two sides are
    // bridged by one primitive when both exist). The removed primitives keep
    // their old vertex indices. False, and nothing changed, when v is out of
    // range or other primitives would still use it.
    bool DeleteVertex(qint32 v, qint32& inPrim, qint32& outPrim, PathVertex& removedVertex,
                      QList<PathPrim>& removedPrims);
    // Undoes DeleteVertex with its out values and the saved start vertex.
    void RestoreVertex(qint32 v, qint32 inPrim, qint32 outPrim, const PathVertex& vertex,
                       const QList<PathPrim>& removedPrims, qint32 savedStartVertex);
    // Puts every contour's primitives together in chain order. False, path
    // unchanged, when a vertex starts or ends more than one primitive.
    bool SortPrimsIntoChains();

    // --- building (PathBuild.cpp): appending pieces to the end of a path ---
    // A piece that starts exactly on the last vertex (position, handles and
    // smooth flag all equal) continues the chain from it. Line vertices get
    // the handles (1, 0).
    void AppendLine(const Point2& p, const Point2& q);
    void AppendCubic(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1);
    // A circular arc from p0 to p1 about `centre` (angles in radians) as
    // cubic pieces of at most a quarter turn; coinciding ends add nothing.
    void AppendArc(const Point2& p0, const Point2& p1, const Point2& centre, float radius, float startAngle,
                   float endAngle, bool clockwise);
    // An arc whose signed height above the chord is `bulge` (mm): positive
    // turns counter-clockwise, 0 is a straight line.
    void AppendBulgeArc(const Point2& p0, const Point2& p1, float bulge);

    // Node editor: inserts v at `index` and renumbers the primitives.
    void InsertVertex(const PathVertex& v, qint32 index);
    // Whether `vertex` is the first or last vertex of an open contour; prim
    // is the primitive at that end, or -1. Fewer than 2 primitives: true, 0.
    bool IsOpenEnd(qint32 vertex, qint32& prim) const;
    // The primitive at the open end that `vertex` starts or ends; -1 when the
    // vertex is no open end or the path has no primitive there.
    qint32 FindOpenEndPrim(qint32 vertex) const;

    // --- curve fitting (PathFit.cpp); both rebuild the lists only when they
    // change something, and the rebuilt lists leave their pools ---
    // Runs of lines that follow a circle within `tolerance` become cubic
    // arcs of at most a quarter turn each.
    bool FitArcs(float tolerance);
    // Straight cubics become lines, then runs of lines that stay within
    // `tolerance` of one segment become that segment.
    bool FitLines(float tolerance);

    // Grows `box` by the outline of `path` mapped through its world transform
    // and `extra`, filtered by `layer` (nothing for a null layer).
    static void AddOutlineToBounds(const PathShape* path, const CutSetting* layer, const XForm& extra,
                                   Rect2& box, bool& started, bool ignoreOutput, bool ignoreFrame);
    // Grows box by the path's outline under m as flattened for its bounds;
    // pieces the box holds already add nothing and cost little.
    static void IncludeFlattened(const PathShape* path, const XForm& m, Rect2& box, bool& started);
    // The exact extremes of the same points: a box that holds them gains
    // nothing from IncludeFlattened, whatever order they come in.
    static void IncludeFlattened(const PathShape* path, const XForm& m, PointExtremes& box);
    // World box of one primitive; a curve's follows its control points. False
    // (box untouched) for an unknown type or index. Lives in PathWalker.cpp.
    static bool PrimitiveWorldBounds(const PathShape* path, qint32 index, Rect2& out);

    // --- geometry queries (PathQueries.cpp); world coordinates unless noted ---
    // Even-odd ray test; points on the edge count as inside and set onEdge.
    bool ContainsPoint(const Point2& pt, bool* onEdge = nullptr);
    // The inner path lies wholly inside this one (touching allowed). An open
    // outline encloses nothing, unless closeOpenOutline asks to take each
    // open contour as closed by a line from its end back to its start.
    bool ContainsPath(PathShape* inner, bool closeOpenOutline = false);
    // The same for line-only paths, on local positions; handles are ignored.
    bool ContainsPolygon(PathShape* inner, bool skipCrossingTest, bool closeOpenOutline = false);
    bool IsAllLines() const;
    // Whether LiesInsideConvex may stand in for ContainsPath with this
    // line-only outline as the outer one: no two consecutive edges point
    // into the same half-plane (a positive dot product).
    bool IsQuickConvex() const;
    // Quick test for a convex outer path: every control point of the inner
    // path on the same side of every outer edge.
    bool LiesInsideConvex(PathShape* inner, bool checkBounds);
    // Splits this path along the cutter. True with two new paths (caller
    // owns them, same transform and parent as this one); false when nothing
    // was split, with the output that names this path telling its side.
    bool SplitByShape(PathShape* cutter, PathShape** inside, PathShape** outside);
    // Same primitives within `tolerance`, in either direction and from any
    // starting primitive.
    bool IsDuplicateOf(PathShape* other, float tolerance);
    // The outlines, flattened at `tolerance`, cross or touch, or one lies
    // within the other.
    bool Overlaps(PathShape* other, float tolerance);
    // Whether edge `prim` of an outline bounds it on that side (its inside
    // lies the other way); every edge of an open outline does.
    static bool EdgeFacesPosX(PathShape* outline, qint32 prim);
    static bool EdgeFacesNegX(PathShape* outline, qint32 prim);
    static bool EdgeFacesPosY(PathShape* outline, qint32 prim);
    static bool EdgeFacesNegY(PathShape* outline, qint32 prim);

    // --- output path operations (OutputPath.cpp) ---
    // Drops segments up to minLength and merges collinear line runs.
    bool SimplifyLines(float minLength);
    // Splits straight segments longer than maxLength into equal lines; one
    // that would take more than MaxSubdivisionPieces stays whole.
    void SubdivideLines(float maxLength);
    static constexpr qint32 MaxSubdivisionPieces = 1 << 20;
    // Lead-in/-out lines or arcs (style 0 line, 1 arc) put outside a closed
    // path by a positive angle (degrees). For output paths (identity matrix).
    void AddLeads(bool leadIn, bool leadOut, float length, float angle, qint32 style);
    // Primitive whose start vertex lies nearest to the world point; 0 when none.
    qint32 NearestPrimStart(const Point2& pt) const;

    // --- fields ---
    PrimList prims;
    VertList verts;
    qint32 startVertex = -1; // -1: free
    qint32 direction = 0;    // 0: free
    quint8 outputFlags = 0;
    float scanAngle = 0.0f; // degrees, valid for scan paths
    qint32 auxIndex = -1;
    bool pieceFlag = false; // set on the pieces the tab cutter makes; not cloned
};

// Shape types whose geometry is one outline path: path, ellipse, rect,
// polygon, star, dual star.
bool IsOutlineShapeType(const Shape* shape);
bool IsOutlineShapeType(qint32 type);
