#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"

#include <memory>

// Rectangle centred on the origin of its local frame. `CornerRadius` is
// signed: positive rounds the corners, negative cuts quarter-circle notches
// centred on them, zero leaves them sharp.
class RectShape : public Shape
{
public:
    static constexpr qint32 PropWidth = 3;
    static constexpr qint32 PropHeight = 4;
    static constexpr qint32 PropCornerRadius = 5;

    RectShape();
    ~RectShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_Rect; }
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
    bool SetFloatProperty(qint32 id, float value) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return true; }
    void PropagateChange() override;

    // --- fields ---
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    float CornerRadius = 0.0f;          // signed, see above
    std::unique_ptr<PathShape> outline; // null until the first GetPath

private:
    void BuildOutline();
};
