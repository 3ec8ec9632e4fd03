/*
 * Projects a 3-D mesh onto the design plane and turns it into a flat outline, working each stage
 * out on demand. The vertex box gives the centre, the centre gives the centring transform, and
 * that joined with ModelTransform gives the combined transform used for both the projected box and
 * the wireframe. Each stage has its own stale flag, and a later stage refreshes the earlier ones
 * it needs. GetPath is the way to the outline, which is kept until OutlineStale is set again.
 */
#include "CoreGui/document/ModelShape.h"

#include "CoreGui/document/ParametricShape.h"
#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

ModelShape::ModelShape() = default;

ModelShape::~ModelShape() = default;

void ModelShape::SetModelTransform(const XForm3D& xf)
{
    ModelTransform = xf;
    SetDirty(ClosedStale | ClosedByPositionStale | OutlineStale | BoundsStale | ControlBoundsStale |
             InverseStale);
    // Both results depend on ModelTransform, so they must be redone even though the mesh itself
    // has not changed.
    combinedStale = projectedBoxStale = true;
    MarkTabsDirty();
    InvalidateChildren();
    PropagateChange();
}

// A vertex box from x = 10 with width 4 has its centre at 12; centring moves it by -12, so it
// spans -2 to 2 and the model turns about its own middle.
void ModelShape::UpdateProjection()
{
    if (centreStale)
    {
        // Code that replaces Vertices after the box was measured has to set vertexBoxStale itself,
        // since PropagateChange leaves that flag alone. With no vertices the flag stays set, so
        // vertices added later are still measured.
        if (vertexBoxStale && !Vertices.isEmpty())
        {
            vertexBox = Box3(Vertices.first());
            for (const Point3& v : Vertices)
                vertexBox.Include(v);
            vertexBoxStale = false;
        }
        centre = Point3(vertexBox.x + vertexBox.width * 0.5f, vertexBox.y + vertexBox.height * 0.5f,
                        vertexBox.z + vertexBox.depth * 0.5f);
        centring = XForm3D::FromTranslation(Point3(-centre.x, -centre.y, -centre.z));
        centreStale = false;
    }
    combined = centring * ModelTransform;
}

Box3 ModelShape::GetProjectedBox()
{
    if (!projectedBoxStale)
        return projectedBox;
    if (combinedStale)
    {
        UpdateProjection();
        combinedStale = false;
    }
    if (!Vertices.isEmpty())
    {
        // Starting from the first mapped vertex keeps a default box at the origin from stretching
        // the result. A model without vertices keeps the box it had.
        projectedBox = Box3(combined.Map(Vertices.first()));
        for (const Point3& v : Vertices)
            projectedBox.Include(combined.Map(v));
    }
    projectedBoxStale = false;
    return projectedBox;
}

void ModelShape::UpdateBounds()
{
    const Box3 b = GetProjectedBox();
    const XForm w = GetWorldTransform();
    // All four corners are needed because the world transform may rotate. A square from (-1, -1)
    // to (1, 1) turned by 45 degrees puts these first two corners at x = 0; only the other two
    // give its width of about 2.83.
    bounds = Rect2(w.Map(Point2(b.x, b.y)));
    bounds.Include(w.Map(Point2(b.x + b.width, b.y + b.height)));
    bounds.Include(w.Map(Point2(b.x, b.y + b.height)));
    bounds.Include(w.Map(Point2(b.x + b.width, b.y)));
    controlBounds = bounds;
    HalfWidth = bounds.width * 0.5f;
    HalfHeight = bounds.height * 0.5f;
}

// The shape owns the returned path and refills the same object on later rebuilds, so its contents
// change under anyone who keeps the pointer.
PathShape* ModelShape::GetPath()
{
    if (TestDirty(OutlineStale))
    {
        BuildOutline();
        SetDirty(OutlineStale, false);
    }
    return outline.get();
}

void ModelShape::BuildOutline()
{
    if (!outline)
    {
        outline = std::make_unique<PathShape>();
        outline->layer = layer;
    }
    PathShape& path = *outline;
    path.Clear();
    const Point2 unit(1, 0);

    if (!AsWireframe)
    {
        // Half the current world bounds, around the local origin.
        GetBounds();
        // GetBounds is called for its effect: UpdateBounds sets the two halves used here, so
        // bounds 6 wide give a HalfWidth of 3.
        Parametric::AppendCornerRing(path, HalfWidth, HalfHeight);
    }
    else
    {
        const qsizetype vertexCount = Vertices.size();
        // Every distinct projected point is one vertex and every edge one
        // line, found through hash tables so that a large mesh from a file
        // costs linear time. Points are compared as floats: -0 meets 0, and
        // a NaN point meets nothing.
        QHash<quint64, qint32> vertexAt;
        QSet<quint64> edges;
        auto bits = [](float f)
        {
            quint32 u = 0;
            const float v = f == 0.0f ? 0.0f : f;
            std::memcpy(&u, &v, sizeof u);
            return u;
        };
        // Returns an index into path.verts, not into Vertices. Matching is exact and ignores z, so
        // mesh vertices that land on the same x and y share one path vertex.
        auto vertexFor = [&](const Point3& p)
        {
            const bool comparable = p.x == p.x && p.y == p.y;
            const quint64 key = (quint64(bits(p.x)) << 32) | bits(p.y);
            if (comparable)
                if (const auto found = vertexAt.constFind(key); found != vertexAt.cend())
                    return found.value();
            path.verts.Append(PathVertex(Point2(p.x, p.y), unit, unit));
            const qint32 index = qint32(path.VertexCount() - 1);
            if (comparable)
                vertexAt.insert(key, index);
            return index;
        };
        // Records the pair as well as testing it. The smaller index goes in the high half of the
        // key, so 3 to 7 and 7 to 3 count as the same edge.
        auto joined = [&](qint32 a, qint32 b)
        {
            const quint64 key = (quint64(quint32(std::min(a, b))) << 32) | quint32(std::max(a, b));
            if (edges.contains(key))
                return true;
            edges.insert(key);
            return false;
        };
        // Triangles 0, 1, 2 and 2, 1, 3 whose points stay distinct give four vertices and five
        // lines, because the shared edge 1 to 2 is added once.
        for (const ModelFace& face : Faces)
        {
            const qsizetype n = face.indices.size();
            for (qsizetype e = 0; e < n; ++e)
            {
                // The first pass joins the last index to the first, which closes the polygon.
                const qint32 from = face.indices.at(e == 0 ? n - 1 : e - 1);
                const qint32 to = face.indices.at(e);
                // An index outside the vertex list loses only its edges.
                if (from < 0 || to < 0 || from >= vertexCount || to >= vertexCount)
                    continue;
                // Runs at most once, at the first usable edge, and must come before either end is
                // mapped.
                if (combinedStale)
                {
                    UpdateProjection();
                    combinedStale = false;
                }
                const qint32 a = vertexFor(combined.Map(Vertices.at(from)));
                const qint32 b = vertexFor(combined.Map(Vertices.at(to)));
                if (!joined(a, b))
                    path.prims.Append(PathPrim(PrimType_Line, a, b));
            }
        }
        if (DebugLogEnabled)
        {
            qDebug().noquote() << "Vert count: " + QString::number(path.VertexCount());
            qDebug().noquote() << "Prim count: " + QString::number(path.PrimCount());
        }
    }
    path.cutOrder = cutOrder;
    path.powerScale = powerScale;
    path.SetDirty(OutlineStale, false);
    // The path was filled directly, so its own bounds and closed state have to be worked out
    // again.
    path.SetDirty(ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale);
}

void ModelShape::PropagateChange()
{
    // Set before the base class passes the change on, so code that asks for the box from there
    // does not get the old one.
    projectedBoxStale = combinedStale = centreStale = true;
    Shape::PropagateChange();
}

Shape* ModelShape::Clone(CloneCallback* callback) const
{
    // Only the source data is copied. The boxes and transforms start stale in the new shape and
    // are worked out there when first needed.
    auto* copy = new ModelShape;
    copy->CopyBaseFrom(*this);
    copy->Vertices = Vertices;
    copy->Faces = Faces;
    copy->ModelTransform = ModelTransform;
    copy->AsWireframe = AsWireframe;
    copy->Ppmm = Ppmm;
    copy->SetTabs(tabsA, TestFlag(TabsAFlag));
    // Called last, so the callback sees a fully filled copy.
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}
