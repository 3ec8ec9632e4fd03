#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"

#include <memory>

// Regular polygon whose corners lie on the ellipse with radii `Rx`, `Ry`
// around the origin of its local frame; one side is centred on the +y axis.
class PolygonShape : public Shape
{
public:
    static constexpr qint32 PropWidth = 3;
    static constexpr qint32 PropHeight = 4;
    static constexpr qint32 PropSides = 5;

    PolygonShape();
    ~PolygonShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_Polygon; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    qint32 PropertyCount() const override { return 6; }
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool GetIntProperty(qint32 id, qint32& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool SetIntProperty(qint32 id, qint32 value) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return true; }
    void PropagateChange() override;

    // Corner i of the outline, local frame.
    Point2 Corner(qint32 i) const;

    // --- fields ---
    float Rx = 0.0f;
    float Ry = 0.0f;
    float CornerRadius = 0.0f; // nothing sets it; corners stay sharp
    qint32 Sides = 6;
    std::unique_ptr<PathShape> outline; // null until the first GetPath

private:
    void BuildOutline();
};
