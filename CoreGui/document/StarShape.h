#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"

#include <memory>

// Star whose tips lie on the ellipse with radii `Rx`, `Ry` around the origin
// of its local frame and whose valleys lie at `Ratio` of that. The first tip
// points along -y. `Bulge` rounds the tips (0: straight sides).
class StarShape : public Shape
{
public:
    static constexpr qint32 PropWidth = 3;
    static constexpr qint32 PropHeight = 4;
    static constexpr qint32 PropPoints = 5;
    static constexpr qint32 PropBulge = 6;
    static constexpr qint32 PropRatio = 7;

    StarShape();
    ~StarShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_Star; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    qint32 PropertyCount() const override { return 8; }
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool GetIntProperty(qint32 id, qint32& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool SetIntProperty(qint32 id, qint32 value) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return true; }
    void PropagateChange() override;

    // --- fields ---
    float Rx = 0.0f;
    float Ry = 0.0f;
    float Ratio = 0.4f; // valley radius as a fraction of Rx, Ry
    float Bulge = 0.0f;
    qint32 Points = 5;
    std::unique_ptr<PathShape> outline; // null until the first GetPath

private:
    void BuildOutline();
};

// Star with two kinds of tip: primary tips on the ellipse `Rx`, `Ry` and
// secondary tips at `Ratio2` of it between them, valleys at `Ratio`.
class DualStarShape : public Shape
{
public:
    static constexpr qint32 PropWidth = 3;
    static constexpr qint32 PropHeight = 4;
    static constexpr qint32 PropPoints = 5;
    static constexpr qint32 PropBulge = 6;
    static constexpr qint32 PropRatio = 7;
    static constexpr qint32 PropRatio2 = 8;

    DualStarShape();
    ~DualStarShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_DualStar; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    qint32 PropertyCount() const override { return 9; }
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool GetIntProperty(qint32 id, qint32& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool SetIntProperty(qint32 id, qint32 value) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return true; }
    void PropagateChange() override;

    // --- fields ---
    float Rx = 0.0f;
    float Ry = 0.0f;
    float Ratio = 0.4f;  // valleys
    float Ratio2 = 0.7f; // secondary tips
    float Bulge = 0.0f;
    qint32 Points = 5;
    std::unique_ptr<PathShape> outline; // null until the first GetPath

private:
    void BuildOutline();
};
