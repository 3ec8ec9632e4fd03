#pragma once

#include "CoreGui/foundation/Point2.h"
#include "app/canvas/tools/UITool.h"

#include <QHashFunctions>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QVector>

class PathShape;
class Project;

// One place where two different pieces cross. Side 0 is piece A (the
// earlier piece) with its primitive and parameter, side 1 piece B.
struct ShapeMakerCrossing
{
    PathShape* pieceA = nullptr;
    PathShape* pieceB = nullptr;
    int primA = 0;
    int primB = 0;
    float paramA = 0.0f;
    float paramB = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

// One boundary run of a region along one piece, from crossing to crossing.
struct ShapeMakerEdge
{
    PathShape* piece = nullptr;
    int fromPrim = 0;
    float fromParam = 0.0f;
    int fromCrossing = -1;
    int toPrim = 0;
    float toParam = 0.0f;
    int toCrossing = -1;
    bool forward = true;

    // The same run walked the other way.
    bool SharedWith(const ShapeMakerEdge& other) const
    {
        return piece == other.piece && fromCrossing == other.toCrossing && toCrossing == other.fromCrossing &&
               forward != other.forward;
    }
};

struct ShapeMakerRegion
{
    QList<ShapeMakerEdge> edges;
    PathShape* outline = nullptr; // in the document while the tool runs
    bool kept = false;
};

// The geometry of the shape maker: the crossings of a set of world-space
// pieces, the regions they enclose (closed loops of runs between
// crossings, found by always turning right), their outlines and the
// merging of regions that share runs. Coordinates are world mm, y up.
class ShapeMakerRegions
{
public:
    ShapeMakerRegions() = default;
    ShapeMakerRegions(const ShapeMakerRegions&) = delete;
    ShapeMakerRegions& operator=(const ShapeMakerRegions&) = delete;
    virtual ~ShapeMakerRegions() = default;

    // Appends every crossing of two different pieces.
    void FindCrossings();
    // Appends a region for every clockwise loop traced from the crossings;
    // the owner takes the outlines.
    void BuildRegions();
    // Walks from crossing `start` with code 0 to 3 (bit 0 the side, bit 1
    // forward). True for a loop or a dead end; false when the walk met a
    // run already walked or ran longer than four times the crossings.
    bool TraceRegion(int start, int code, QList<ShapeMakerEdge>& edges);
    // The unit direction of the piece on `side` of the crossing, forward or
    // backward along it.
    Point2 CrossingDirection(const ShapeMakerCrossing& crossing, int side, bool forward) const;
    // A new path (the caller's) around the edges, on the current layer.
    PathShape* BuildRegionOutline(const QList<ShapeMakerEdge>& edges) const;
    // Joins consecutive runs along the same piece and direction.
    static void CoalesceEdges(QList<ShapeMakerEdge>& edges);
    // Merges b into a at the shared edges a.edges[ea] and b.edges[eb]: a's
    // edges become one loop around both.
    void MergeRegions(ShapeMakerRegion& a, int ea, const ShapeMakerRegion& b, int eb) const;
    void LogRegion(const ShapeMakerRegion& region) const;

    // Owned by the caller of the engine.
    QList<PathShape*> pieces;
    QList<ShapeMakerCrossing> crossings;
    QList<ShapeMakerRegion> regions;

protected:
    // An edge as the visited set knows it: piece, crossings, direction.
    struct EdgeKey
    {
        PathShape* piece = nullptr;
        int from = -1;
        int to = -1;
        bool forward = true;

        bool operator==(const EdgeKey& o) const
        {
            return piece == o.piece && from == o.from && to == o.to && forward == o.forward;
        }
        friend size_t qHash(const EdgeKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.piece, key.from, key.to, key.forward);
        }
    };
    QSet<EdgeKey> m_visited;
};

// Tool 22: cuts the selected outlines into the regions their crossings
// enclose and shows those in place of the sources. Hovering or dragging
// picks regions; the release keeps them, joined wherever they share runs.
// When the tool ends, the regions not kept leave; the kept outlines then
// replace the sources in one undo step "Shape Maker", and with nothing kept
// the sources come back as they were.
class ShapeMakerTool : public UITool, public ShapeMakerRegions
{
public:
    explicit ShapeMakerTool(EditWindow* canvas);
    ~ShapeMakerTool() override;

    void MousePress(const Point2& pt) override;
    void Refresh() override {}
    void MouseMove(const Point2& pt) override;
    void MouseRelease(const Point2& pt) override;
    bool AllowsCommands() override { return false; }
    void Paint(QPainter& painter, const QTransform& view) override;
    const char* GetName() const override { return "ShapeMaker"; }

    // Cubic in screen pixels to points at half-pixel flatness, depth
    // starting at 0; the end points are not appended.
    static void FlattenCubicToScreen(const QPointF* cubic, int depth, QVector<QPointF>& out);

    const QList<Shape*>& Sources() const { return m_sources; }
    const QSet<PathShape*>& Picked() const { return m_picked; }

private:
    void CollectPieces();
    void ShowRegions();

    QList<Shape*> m_sources;
    // Each source's predecessor in the document when it was taken out.
    QList<Shape*> m_predecessors;
    Project* m_project = nullptr;
    bool m_pressed = false;
    QSet<PathShape*> m_picked;
    QVector<QPointF> m_screenPoints;
    bool m_savedFilledView = false;
};
