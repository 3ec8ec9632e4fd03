#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/XForm3D.h"

#include <QList>

#include <memory>

// One polygon face of a model: vertex indices in order around it.
struct ModelFace
{
    QList<qint32> indices;
    Point3 normal; // as stored in the file; not used here
};

// A 3-D model placed in the design: centred on its vertex box, oriented by
// ModelTransform and projected straight down (z dropped). Its outline is the
// projected face edges (wireframe) or the bounding rectangle. It has no
// properties, is never hit or snapped and adds nothing to accumulated bounds.
class ModelShape : public Shape
{
public:
    ModelShape();
    ~ModelShape() override;

    void SetModelTransform(const XForm3D& xf);
    const XForm3D& GetModelTransform() const { return ModelTransform; }
    // Brings the vertex box, centre, centring and combined transform up to
    // date; callers clear combinedStale.
    void UpdateProjection();
    // Box of every vertex mapped by the combined transform.
    Box3 GetProjectedBox();

    // Shape
    ShapeType GetType() const override { return ShapeType_Model; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm&, Rect2&, bool&, bool, bool) override {}
    bool IntersectsRect(const Rect2&, bool) override { return false; }
    bool HitTest(const Point2&, float, HitDetails*, bool) override { return false; }
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}
    bool IsHidden() const override { return false; }
    bool GetPropertyInfo(qint32, PropertyInfo&) const override { return false; }
    bool GetFloatProperty(qint32, float&) override { return false; }
    bool GetIntProperty(qint32, qint32&) override { return false; }
    bool SetFloatProperty(qint32, float) override { return false; }
    bool SetIntProperty(qint32, qint32) override { return false; }
    void InvalidateChildren() override {}
    void MarkTabsDirty() override {}
    void ClearTabsDirty() override {}
    bool CanHaveTabs() const override { return false; }
    bool IsFillable() override { return false; }
    void PropagateChange() override;

    void BuildOutline();

    // --- fields ---
    float HalfWidth = 0.0f; // half the world bounds, set by UpdateBounds
    float HalfHeight = 0.0f;
    Box3 vertexBox;
    bool vertexBoxStale = true;
    Point3 centre;
    bool centreStale = true;
    bool AsWireframe = true;
    float Ppmm = 4.0f; // stored with the model and written back
    QList<Point3> Vertices;
    QList<ModelFace> Faces;
    XForm3D centring;
    XForm3D ModelTransform;
    XForm3D combined;
    bool combinedStale = true;
    Box3 projectedBox;
    bool projectedBoxStale = true;
    std::unique_ptr<PathShape> outline; // local frame, identity transform
};
