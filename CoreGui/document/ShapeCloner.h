#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

class CloneCallback;
class Project;
class Shape;

// The shape that `user` uses (the path a text follows, the mask of a bitmap),
// or null: the shape whose usedBy names the user, found through the user's
// own pointer (a bitmap's mask), the document's link table (`document`, or
// the current one when null), else among `candidates` and their group
// contents.
Shape* GetUsedShape(Shape* user, Project* document = nullptr, const QList<Shape*>* candidates = nullptr);

// Copies a set of shapes so that links between them (a text on a path, a
// bitmap and its mask) join the copies instead of the originals. A used
// shape left out of the set is copied along. The copies belong to the caller.
class ShapeCloner
{
public:
    ShapeCloner() = default;
    ShapeCloner(const ShapeCloner&) = delete;
    ShapeCloner& operator=(const ShapeCloner&) = delete;

    // Fills `clones` (one copy per list entry, in order) and the link pairs.
    // A non-zero increment advances the copies' variable text.
    void CloneShapes(QList<Shape*> sources, qint32 increment);
    // Joins each user copy to the copy of the shape it uses.
    void RelinkClones();
    // Enters the joined pairs into `document`'s link table.
    void LinkShapePairs();
    // Takes every joined user's entry out of `document`'s link table.
    void UnlinkShapePairs();
    // UnlinkShapePairs, forgets the pairs, then deletes every copy, taking it
    // out of `document` first when asked; `clones` is left empty.
    void DeleteClones(bool removeFromDocument);

    // Appends to `list` the shapes that `shape` or anything inside it uses,
    // unless the list already holds them or a group holding them.
    void AddLinkedShapes(Shape* shape, QList<Shape*>& list);
    // Numbers the shape after its contents (post-order).
    void NumberShapes(Shape* shape);
    // Appends the clone after its contents, matching NumberShapes.
    void AppendClones(Shape* clone);
    // Advances the variable-text offset of a copy and of everything in it.
    static void AdvanceVariableText(Shape* shape, qint32 amount);

    QList<Shape*> clones;        // copies of the listed shapes, in list order
    Project* document = nullptr; // where LinkShapePairs registers the links
    QHash<const Shape*, qint32> indexOf;
    QList<Shape*> flatClones;  // every copy, at its source's number
    QList<Shape*> linkUsers;   // copy of a user ...
    QList<Shape*> linkTargets; // ... and copy of the shape it uses
    CloneCallback* callback = nullptr;

private:
    QList<Shape*> m_flatSources; // every source, at its number
};
