#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/foundation/XForm3D.h"
#include "CoreGui/undo/UndoNode.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class ArrayShape;
class ModelShape;
class PathShape;
class Shape;
class ShapeBoundsCatchUp;

// Steps that move, rotate, scale, mirror, shear and place shapes, each on the
// shape's own transform (its place in its parent). Each makes its change in
// its constructor. Locked shapes are left alone, and so are texts bound to a
// path (they follow the path), except by a uniform scale.

// A move. Consecutive moves of the same shapes made at most 300 ms apart
// merge into one step, so a drag is one step however long it lasts.
class UndoMoveShapes : public UndoNode
{
public:
    // Milliseconds since the start of the local day; 0 when unknown.
    using Clock = std::function<qint32()>;
    // Replaces the merge clock (tests); an empty clock restores the local one.
    static void SetClock(Clock clock);
    static qint32 Now();

    UndoMoveShapes(const QList<Shape*>& shapes, const Point2& delta);
    UndoMoveShapes(Shape* shape, const Point2& delta);
    ~UndoMoveShapes() override;

    QString GetName() const override { return QStringLiteral("Move selection"); }
    void Undo() override;
    void Redo() override;
    int GetTypeId() const override { return UndoType_MoveShapes; }
    bool MergeWith(UndoNode* previous) override;

    const Point2& Delta() const { return m_delta; }
    qint32 Time() const { return m_time; }

    // A move already made (by UndoMoveShapesEach, which hands on a single
    // move), recorded as this step would have made it.
    static UndoMoveShapes* Made(Shape* shape, const Point2& delta);

private:
    struct AlreadyMade
    {
    };
    UndoMoveShapes(Shape* shape, const Point2& delta, AlreadyMade);

    QList<Shape*> m_shapes;
    Point2 m_delta;
    qint32 m_time;
};

// Moves of shapes one after the other, each by its own offset, as one
// UndoMoveShapes of each shape would make them, undone and redone as one
// step under the name of the command that made them. No merging.
class UndoMoveShapesEach : public UndoNode
{
public:
    explicit UndoMoveShapesEach(const QString& name, qsizetype expected = 0);
    ~UndoMoveShapesEach() override;

    // Moves the shape now (a locked shape or a text on a path stays), with
    // no event: SendEvents tells of them all.
    void Add(Shape* shape, const Point2& delta);
    qsizetype Count() const { return m_shapes.size(); }
    // Of a step with one move: that move as the UndoMoveShapes it would have
    // been; this step is left empty. Null otherwise.
    UndoMoveShapes* TakeOnly();
    static void SendEvents();
    // Moved shapes keep their boxes: the events go at once.
    void Settle() { SendEvents(); }

    QString GetName() const override { return m_name; }
    void Undo() override; // the last move first
    void Redo() override;

private:
    QString m_name;
    QList<Shape*> m_shapes;
    QList<Point2> m_deltas;
};

// What scaling one shape changed, to take it back: its transform, the
// sizes it had when the scale changed them instead, and its tabs after.
struct UndoScaleRecord
{
    XForm saved;
    QPair<float, float> size{0.0f, 0.0f};
    bool resized = false;
    QList<Point2> tabsAfter;
};

// A change of each shape's transform about a centre, applied after the
// transform; the base of rotation and shear.
class UndoChangeAboutCentre : public UndoNode
{
public:
    ~UndoChangeAboutCentre() override;

    void Undo() override;
    void Redo() override;

protected:
    // keepTabs: manual tabs stay as the change left them when undone.
    UndoChangeAboutCentre(const QList<Shape*>& shapes, const XForm& change, const Point2& centre,
                          bool keepTabs, int firstEvent);

private:
    XForm m_change;
    Point2 m_centre;
    QList<Shape*> m_shapes;
    QList<XForm> m_saved;
    bool m_keepTabs;
    QList<QList<Point2>> m_tabsAfter;
    int m_firstEvent;
};

// A rotation by `angle` radians about `centre` (XForm::Rotate's sense).
class UndoRotateShapes : public UndoChangeAboutCentre
{
public:
    UndoRotateShapes(const QList<Shape*>& shapes, float angle, const Point2& centre);
    QString GetName() const override { return QStringLiteral("Rotate Selection"); }
};

// A scale about `origin`. Shapes described by their sizes (ellipses,
// rectangles, polygons, stars, texts) that stay upright or are scaled
// uniformly get new sizes instead of a scaled transform, so that corners
// and line spacing stay true. A flip of every source of a virtual array
// mirrors the array's layout too.
class UndoScaleShapes : public UndoNode
{
public:
    UndoScaleShapes(const QList<Shape*>& shapes, const Point2& scale, const Point2& origin);
    UndoScaleShapes(Shape* shape, const Point2& scale, const Point2& origin);
    ~UndoScaleShapes() override;

    QString GetName() const override { return QStringLiteral("Scale Selection"); }
    void Undo() override;
    void Redo() override;

    // A scale of one shape already made (by UndoScaleEachShape, which hands
    // on a single scale), recorded as this step would have made it.
    static UndoScaleShapes* Made(Shape* shape, const Point2& scale, const Point2& origin,
                                 const UndoScaleRecord& record);

private:
    friend class UndoScaleEachShape;
    UndoScaleShapes(Shape* shape, const Point2& scale, const Point2& origin, const UndoScaleRecord& record);
    bool Skips(const Shape* shape, bool uniform) const;
    bool Uniform() const;
    void FlipArrays();
    // Scales one shape (not mirrored) and says how to take it back.
    static UndoScaleRecord ScaleShape(Shape* shape, const Point2& scale, const Point2& origin, bool uniform);
    static void UnscaleShape(Shape* shape, const UndoScaleRecord& record);

    Point2 m_scale;
    Point2 m_origin;
    QList<Shape*> m_shapes;
    // Of each shape scaled, in order.
    QList<UndoScaleRecord> m_records;
    bool m_mirrorX;
    bool m_mirrorY;
    bool m_mirror;
    QHash<ArrayShape*, QSet<Shape*>> m_mirroredSources;
};

// Scales of shapes one after the other, each by its own factors about its
// own centre, as one UndoScaleShapes of each shape would make them (none a
// mirror), undone and redone as one step under the command's name.
class UndoScaleEachShape : public UndoNode
{
public:
    explicit UndoScaleEachShape(const QString& name, qsizetype expected = 0);
    ~UndoScaleEachShape() override;

    // Scales the shape now, with no event: SendEvents tells of them all.
    void Add(Shape* shape, const Point2& scale, const Point2& origin);
    qsizetype Count() const { return m_entries.size(); }
    // Of a step with one scale: that scale as the UndoScaleShapes it would
    // have been; this step is left empty. Null otherwise.
    UndoScaleShapes* TakeOnly();
    static void SendEvents();
    // Brings the scaled shapes' bounds up to date (a big list in slices
    // between the window's events), then sends the events.
    void Settle();

    QString GetName() const override { return m_name; }
    void Undo() override; // the last scale first
    void Redo() override;

private:
    struct Entry
    {
        Shape* shape = nullptr;
        Point2 scale;
        Point2 origin;
        // Scaled (not skipped as locked, or as a text on a path under a
        // scale that is not uniform), and how to take it back.
        bool applied = false;
        UndoScaleRecord record;
        // The boxes of a path outside any group in the state the next Undo
        // or Redo brings back, and the transform and tolerance they are of:
        // back at that transform the path has those boxes again.
        bool otherKnown = false;
        float otherTolerance = 0.0f;
        XForm otherTransform;
        Rect2 otherBounds;
        Rect2 otherControlBounds;
    };
    void Apply(Entry& entry);
    // Keeps the shape's boxes for the way back and puts in those kept for
    // where `change` takes it.
    template <typename Change> static void ChangeKeepingBoxes(Entry& entry, float tolerance, Change&& change);
    void Settle(const QList<Shape*>& shapes);

    QString m_name;
    QList<Entry> m_entries;
    std::unique_ptr<ShapeBoundsCatchUp> m_catchUp;
};

// Mirrored copies of shapes, added to the document; the shapes stay.
class UndoMirrorShapes : public UndoNode
{
public:
    UndoMirrorShapes(const QList<Shape*>& shapes, const XForm& mirror);
    ~UndoMirrorShapes() override;

    QString GetName() const override { return QStringLiteral("Mirror Selection"); }
    void Undo() override;
    void Redo() override;

    const QList<Shape*>& Copies() const { return m_copies; }

private:
    QList<Shape*> m_copies;
    bool m_copiesOut = false;
};

// A shear about `centre`: (x, y) -> (x + shx y, shy x + y).
class UndoShearShapes : public UndoChangeAboutCentre
{
public:
    UndoShearShapes(const QList<Shape*>& shapes, const Point2& shear, const Point2& centre);
    QString GetName() const override { return QStringLiteral("Shear Selection"); }
};

// Moves each shape by its own delta (distribute); locked shapes too.
class UndoSetShapePositions : public UndoNode
{
public:
    UndoSetShapePositions(const QList<Shape*>& shapes, const QList<Point2>& deltas);
    ~UndoSetShapePositions() override;

    QString GetName() const override { return QStringLiteral("Set selection positions"); }
    void Undo() override { Apply(-1.0f); }
    void Redo() override { Apply(1.0f); }

private:
    void Apply(float sign);

    QList<Shape*> m_shapes;
    QList<Point2> m_deltas;
};

// Gives each shape a new transform; an empty name becomes "Set shape positions".
class UndoSetShapeTransforms : public UndoNode
{
public:
    UndoSetShapeTransforms(const QList<Shape*>& shapes, const QList<XForm>& transforms, const QString& name);
    ~UndoSetShapeTransforms() override;

    QString GetName() const override { return m_name; }
    void Undo() override;
    void Redo() override;

private:
    QList<Shape*> m_shapes;
    QList<XForm> m_new;
    QList<XForm> m_old;
    QString m_name;
};

// Maps a path's vertices through its transform, which becomes the identity.
// A path whose transform already is the identity gives an inactive step.
class UndoBakeTransform : public UndoNode
{
public:
    explicit UndoBakeTransform(PathShape* path);
    ~UndoBakeTransform() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

    bool IsActive() const { return m_active; }

private:
    PathShape* m_path;
    XForm m_transform;
    bool m_active;
    VertList m_savedVerts;
};

// Rotations (degrees about X, Y, Z) or factors applied to a 3-D model's own
// transform; undo puts the transform the model had back.
class UndoModelTransform : public UndoNode
{
public:
    ~UndoModelTransform() override;

    void Undo() override;
    void Redo() override;

protected:
    UndoModelTransform(ModelShape* model, float x, float y, float z);
    virtual void Change(XForm3D& transform) const = 0;

    float m_values[3];

private:
    ModelShape* m_model;
    XForm3D m_saved;
};

class UndoRotateModel : public UndoModelTransform
{
public:
    UndoRotateModel(ModelShape* model, float ax, float ay, float az);
    QString GetName() const override { return QStringLiteral("Rotate Model"); }

protected:
    void Change(XForm3D& transform) const override;
};

class UndoScaleModel : public UndoModelTransform
{
public:
    UndoScaleModel(ModelShape* model, float sx, float sy, float sz);
    QString GetName() const override { return QStringLiteral("Scale Model"); }

protected:
    void Change(XForm3D& transform) const override;
};
