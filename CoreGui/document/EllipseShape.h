#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"

#include <memory>

// Ellipse centred on the origin of its local frame; `Rx` and `Ry` are its
// radii (half the width and height). Its outline is four quarter curves.
class EllipseShape : public Shape
{
public:
    static constexpr qint32 PropWidth = 3;
    static constexpr qint32 PropHeight = 4;

    EllipseShape();
    ~EllipseShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_Ellipse; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    qint32 PropertyCount() const override { return 5; }
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return true; }
    void PropagateChange() override;

    // --- fields ---
    float Rx = 0.0f;
    float Ry = 0.0f;
    std::unique_ptr<PathShape> outline; // null until the first GetPath

private:
    void BuildOutline();
    // Grows `box` by the sampled ellipse mapped through `m`.
    void IncludeSamples(const XForm& m, Rect2& box) const;
};
