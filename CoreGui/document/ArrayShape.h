#pragma once

#include "CoreGui/document/GridArray.h"
#include "CoreGui/document/Shape.h"

#include <QList>

// Virtual array: lays copies of its source shapes out in a grid. The sources
// stay document shapes; the array does not own them. The copies exist as
// cell transforms, or as shapes built on demand for whoever asks.
class ArrayShape : public Shape
{
public:
    ArrayShape();
    // Clears ownerArray on every source that still names this array.
    ~ArrayShape() override;

    // Adds the shape once; a shape it uses (the path of a text, the mask of
    // a bitmap) comes along as a hidden source. A visible add of a hidden
    // source makes it visible.
    void AddSource(Shape* shape, bool invalidate, bool hidden);
    // AddSource for each, then invalidation and AttachSources.
    void SetSources(const QList<Shape*>& shapes);
    // Every source gets ownerArray = this array and geometry invalidation.
    void AttachSources();
    // Every source gets ownerArray = null and geometry invalidation.
    void DetachSources();
    // Answers whether any source is left; leaves the shape's ownerArray alone.
    bool RemoveSource(Shape* shape, bool invalidate);
    bool ReplaceSource(Shape* oldShape, Shape* newShape, bool invalidate);
    QList<Shape*> GetSources() const { return sources; }

    // Lays the cell transforms out again when needed or forced.
    void Regenerate(bool force);
    // One row of transforms per grid row; the first is the sources' own place.
    const QList<QList<XForm>>& GetCopyTransforms();
    // New copy shapes for every cell but the first; the caller owns them.
    QList<Shape*> BuildCopies();
    // Same base state, mirror state and layout, no sources; the caller owns it.
    ArrayShape* CloneWithoutSources() const;

    // Takes a shape that is being destroyed out of the source lists of the
    // arrays that hold it.
    // Some array lists a source (anywhere in the process).
    static bool AnySourceListed();
    static void ForgetShape(Shape* shape);
    // Source lists ForgetShape has searched so far: what closing a document
    // of many arrays costs, counted instead of timed.
    static qint64 SourceListSearchCount();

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

    // Not owned. Changed only through the calls above: they keep the index
    // by which a dying shape finds the arrays that list it.
    QList<Shape*> sources;
    GridArray grid;
    bool needsRegeneration = true;
    bool selectedSourcesOnly = false;
    bool layoutMirrorX = false;
    bool layoutMirrorY = false;

private:
    void InvalidateLayout();
    // Unites the boxes of `box` mapped through every cell but the first.
    void AddCopyBoxes(Rect2& target, const Rect2& box) const;
};
