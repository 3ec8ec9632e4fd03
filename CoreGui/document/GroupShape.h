#pragma once

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/MinList.h"

#include <QList>
#include <QSet>
#include <QVarLengthArray>

#include <memory>

struct PreparedGeometry;

// A group owns its children, in drawing order, and gives them a common
// transform. Deleting the group deletes the children.
class GroupShape : public Shape
{
public:
    GroupShape();
    ~GroupShape() override;

    // after == nullptr inserts at the head. With invalidate, geometry
    // invalidation of the group.
    void InsertChild(Shape* child, Shape* after, bool invalidate);
    void AddChild(Shape* child, bool invalidate);
    // Unlinks without deleting; the caller owns the child afterwards.
    void RemoveChild(Shape* child, bool invalidate);
    // Gives every child the group's transform after its own and the group
    // the identity, so that each child keeps its place in the world and an
    // ungroup at the top level moves nothing. A text set on a path keeps
    // its own transform, as an ungroup leaves it.
    void CarryTransformToChildren();
    // Unlinks every child, in order, keeping what each has worked out of its
    // geometry: for a group at the top level with the identity transform,
    // whose children keep their world placement. Any other group hands out
    // nothing.
    QList<Shape*> TakeChildrenInPlace();
    // A group at the top level with the identity transform: its children
    // keep their places in the world as they join or leave it.
    bool KeepsPlaces() const { return !parent && transform.IsIdentity(); }
    // Of such a group: the child leaves it where it lies, keeping what it
    // worked out of its geometry (RemoveChild without the child's
    // invalidation).
    void ReleaseChildInPlace(Shape* child);
    // Of such a group whose members changed: its own bounds and closedness
    // go stale and those following it hear of it; nothing inside it changed
    // place, so nothing inside it is invalidated.
    void InvalidateOwnGeometry();
    // Bounds worked out elsewhere the way UpdateBounds works them out (the
    // children's united in child order), taken as up to date.
    void SetKnownBounds(const Rect2& united, const Rect2& unitedControl);
    // The last `count` children, from `first` on, leave at once, in place as
    // ReleaseChildInPlace leaves each (the caller clears their parent
    // links); the chain between them stays linked for Project::PutRun.
    void ReleaseRunInPlace(Shape* first, Shape* last, qsizetype count);
    // A chain of shapes linked to each other from `first` to `last`, taken
    // from the document (Project::TakeRun), joins the end of the children at
    // once without invalidation; the caller sets each one's parent link.
    void AppendRun(Shape* first, Shape* last, qsizetype count);

    // The children in order as a list that an edit placing them handed over
    // (a big group is then read as an array, not as a chain); empty once
    // any child came, went or moved since, and then Children() is walked.
    QList<Shape*> KnownChildList() const;
    void SetKnownChildList(const QList<Shape*>& list);

    // The layer every member with a layer has (members of member groups
    // included), null when none has one; `mixed`, with null, when two
    // members differ. Kept while the members and their layers stay: a
    // change of a member's layer marks its tabs, and that tells the groups
    // around it (ForgetMemberLayers).
    CutSetting* CommonLayer(bool& mixed);
    // An edit that has just met every member tells the group what they are:
    // the common layer as above, and (when every member's closed state was
    // known and none is a text, whose fill depends on its font) whether all
    // are closed and all fillable. Call after the group's own invalidation.
    struct MemberSummary
    {
        CutSetting* layer = nullptr;
        bool mixed = false;
        bool layerKnown = true;
        bool closed = true;
        bool fillable = true;
        bool closedKnown = true;
        // Takes one more member in, in child order.
        void Add(Shape* member);
        // Takes in what `later` took of the members that follow these: the
        // same answers as adding them one by one.
        void Merge(const MemberSummary& later);
    };
    void SetKnownMembers(const MemberSummary& summary);
    // This group and every group around it work their common layer out again
    // when next asked.
    void ForgetMemberLayers();
    // The same for the closed and fillable answers of SetKnownMembers.
    void ForgetMemberFill();

    // Brings the bounds of every child up to date: the paths among them on
    // up to `threads` threads (with this thread's preferences), the others
    // on this thread.
    void UpdateChildBounds(unsigned threads);
    // The box the children grow in order from none: a path's outline
    // flattened as PathShape::IncludeFlattened grows it, another child's
    // bounds. Stretches of `stretch` children are measured first on `parts`
    // threads (0: as many as so many children are worth); the box ends the
    // same to the last bit on any count. False, with `box` untouched, for
    // a group without children.
    bool ChildOutlineBox(Rect2& box, size_t parts = 0, size_t stretch = 1024) const;

    Shape* FirstChild() const { return static_cast<Shape*>(children.head); }
    Shape* LastChild() const { return static_cast<Shape*>(children.tail); }
    qint32 ChildCount() const { return children.Count(); }
    MinListRange<Shape> Children() const { return MinListRange<Shape>(children); }

    // Calls visit(shape) for every shape inside, depth first in child order,
    // groups included. Iterative: the depth of the nesting costs no stack.
    template <typename Visit> void VisitDescendants(Visit&& visit) const;

    // Children plus, recursively, the contents of child groups.
    qint32 CountShapesRecursive() const;
    // Every non-group shape inside, depth first in child order.
    QList<Shape*> CollectLeafShapes() const;
    bool ContainsDescendant(const Shape* shape) const;
    // Adds the layer of every non-group descendant (null included).
    static void CollectGroupLayers(const GroupShape* group, QSet<CutSetting*>& layers);
    // Reorders the children nearest-first by bounds centre, starting at the
    // corner of the group's bounds the senses point to (OutputPath.cpp).
    void OrderChildrenByDistance(float sx, float sy);

    // Shape
    ShapeType GetType() const override { return ShapeType_Group; }
    PathShape* GetPath() override { return nullptr; }
    bool IsClosed() override;
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    bool IntersectsRect(const Rect2& rect, bool force) override;
    bool HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    bool IsHidden() const override;
    bool IsOutput() const override;
    void InvalidateChildren() override;
    void MarkTabsDirty() override;
    void ClearTabsDirty() override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override;

    MinList children{true};
    // The pools the paths inside were put into where the group was read, for
    // the document to take (Project::PrepareGeometry); null otherwise.
    std::shared_ptr<PreparedGeometry> preparedGeometry;

private:
    // What a member change leaves of the member answers.
    void MembersChanged();
    // The child list kept goes with any change of the children.
    void ChildrenChanged();
    QList<Shape*> m_childList;
    quint64 m_childListAt = 0;
    quint64 m_childrenRevision = 1;
    // The answers above; the closed and fillable ones hold while the closed
    // state is not stale.
    CutSetting* m_commonLayer = nullptr;
    bool m_layerMixed = false;
    bool m_layerKnown = false;
    bool m_fillable = false;
    bool m_fillableKnown = false;

    // Closed, closed-by-position and outline marks without touching tabs:
    // InvalidateChildren has just marked every tab inside through the
    // child's own geometry invalidation.
    void InvalidateContentOfSubtree();
};

template <typename Visit> void GroupShape::VisitDescendants(Visit&& visit) const
{
    // The sibling to go on with at each level above the current one.
    QVarLengthArray<MinNode*, 32> resume;
    MinNode* node = children.head;
    while (node)
    {
        auto* shape = static_cast<Shape*>(node);
        visit(shape);
        if (shape->GetType() == ShapeType_Group)
        {
            if (MinNode* first = static_cast<GroupShape*>(shape)->children.head)
            {
                resume.append(node->next);
                node = first;
                continue;
            }
        }
        node = node->next;
        while (!node && !resume.isEmpty())
        {
            node = resume.last();
            resume.removeLast();
        }
    }
}
