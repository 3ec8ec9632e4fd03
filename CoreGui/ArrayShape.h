#pragma once

#include "CoreGui/Shape.h"

#include <QList>

// Virtual array: lays copies of its source shapes out in a grid. The sources
// stay document shapes; the array does not own them.
//
// The grid layout (copy transforms, built copies) is not here yet: until it
// is, the array covers only its sources' own place.
class ArrayShape : public Shape
{
public:
    ArrayShape();
    ~ArrayShape() override;

    // Every source gets ownerArray = this array and geometry invalidation.
    void AttachSources();
    // Every source gets ownerArray = null and geometry invalidation.
    void DetachSources();
    // Answers whether any source is left; leaves the shape's ownerArray alone.
    bool RemoveSource(Shape* shape, bool invalidate);
    bool ReplaceSource(Shape* oldShape, Shape* newShape, bool invalidate);
    QList<Shape*> GetSources() const { return sources; }

    // Shape
    ShapeType GetType() const override { return ShapeType_VirtualArray; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override;
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    bool IntersectsRect(const Rect2&, bool) override { return false; }
    bool HitTest(const Point2&, float, HitDetails*, bool) override { return false; }
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}
    bool IsHidden() const override { return true; }
    bool IsOutput() const override;
    void MarkTabsDirty() override {}
    void ClearTabsDirty() override {}
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return false; }
    void PropagateChange() override;

    QList<Shape*> sources; // not owned
    bool needsRegeneration = true;
    bool selectedSourcesOnly = false;
    bool layoutMirrorX = false;
    bool layoutMirrorY = false;

private:
    void InvalidateLayout();
};
