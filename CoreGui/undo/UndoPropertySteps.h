#pragma once

#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoStack.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class BarCodeShape;
class Shape;

// Steps that change one value of shapes. None owns a shape. Each makes its
// change in its constructor.

// One row of a shape's property table; on a group the group and everything
// in it (each group before its children). Events only when asked: a batch
// of such steps ends with one UndoShapeLEEvents instead.
class UndoChangeShapeProperties : public UndoNode
{
public:
    // value.kind 0 and 1 are whole numbers, anything else a float.
    UndoChangeShapeProperties(Shape* shape, qint32 propertyId, const UndoPropertyValue& value,
                              bool sendEvents);
    ~UndoChangeShapeProperties() override;

    QString GetName() const override { return QStringLiteral("Edit Value"); }
    void Undo() override;
    void Redo() override;

    const QList<Shape*>& Shapes() const { return m_shapes; }

private:
    void Set(Shape* shape, const UndoPropertyValue& value) const;
    void SendEvents() const;

    QList<Shape*> m_shapes;
    QList<UndoPropertyValue> m_oldValues;
    qint32 m_propertyId;
    bool m_sendEvents;
    UndoPropertyValue m_newValue;
};

// Locks or unlocks shapes; those already in the wanted state are left out.
// Children of groups are not visited.
class UndoChangeShapeLocks : public UndoNode
{
public:
    UndoChangeShapeLocks(const QList<Shape*>& shapes, bool lock);
    ~UndoChangeShapeLocks() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

    const QList<Shape*>& Shapes() const { return m_shapes; }

private:
    QList<Shape*> m_shapes;
    QList<bool> m_oldLocks;
    bool m_lock;
};

// The symbol settings of a bar code that its dialog edits as one record.
struct BarCodeSymbolSettings
{
    qint32 type = 58;
    qint32 option1 = -1;
    qint32 option2 = 0;
    qint32 option3 = 0;
    bool showText = true;
    bool processControlChars = false;
    qint32 inputMode = 0;

    static BarCodeSymbolSettings Of(const BarCodeShape* code);
    void ApplyTo(BarCodeShape* code) const;
    bool operator==(const BarCodeSymbolSettings& o) const = default;
};

// Content, variable-text mode, variable offset and symbol settings of a bar
// code, as the bar-code dialog leaves them.
class UndoChangeBarCodeSettings : public UndoNode
{
public:
    UndoChangeBarCodeSettings(BarCodeShape* code, const QByteArray& content, qint32 evalMode,
                              qint32 variableOffset, const BarCodeSymbolSettings& settings);
    ~UndoChangeBarCodeSettings() override;

    QString GetName() const override { return QStringLiteral("Edit BarCode Settings"); }
    void Undo() override;
    void Redo() override;

private:
    struct Values
    {
        QByteArray content;
        qint32 evalMode = 0;
        qint32 variableOffset = 0;
        BarCodeSymbolSettings settings;
    };
    void Write(const Values& values);

    BarCodeShape* m_code;
    Values m_old;
    Values m_new;
};

// Invalidates a shape whose parameter a handle changed and sends the
// document-modified, selection-edited and tool-refresh events.
void RefreshHandleValueShape(Shape* shape);

// A value of one shape set by dragging a handle: consecutive changes of the
// same shape merge, so that a drag is one step.
template <class S, class T, T S::*Field, int TypeId> class UndoHandleValue : public UndoNode
{
public:
    ~UndoHandleValue() override = default;

    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }
    int GetTypeId() const override { return TypeId; }
    bool MergeWith(UndoNode* previous) override
    {
        if (!previous || previous->GetTypeId() != TypeId)
            return false;
        auto* before = dynamic_cast<UndoHandleValue*>(previous);
        // A change of another shape stays its own step: its old value
        // belongs to that shape.
        if (!before || before->m_shape != m_shape)
            return false;
        m_old = before->m_old;
        return true;
    }

    S* GetShape() const { return m_shape; }
    T NewValue() const { return m_new; }

protected:
    UndoHandleValue(S* shape, T value) : m_shape(shape), m_old(shape ? shape->*Field : T()), m_new(value)
    {
        Apply(m_new);
    }

private:
    void Apply(T value)
    {
        if (m_shape)
            m_shape->*Field = value;
        RefreshHandleValueShape(m_shape);
    }

    S* m_shape;
    T m_old;
    T m_new;
};

// The number of sides of a polygon.
class UndoChangePolygonSides
    : public UndoHandleValue<PolygonShape, qint32, &PolygonShape::Sides, UndoType_ChangePolygonSides>
{
public:
    UndoChangePolygonSides(PolygonShape* polygon, qint32 sides) : UndoHandleValue(polygon, sides) {}
    QString GetName() const override { return QStringLiteral("Set polygon sides"); }
};

// The corner radius of a rectangle; exactly 0 clears it.
class UndoChangeRectCornerRadius
    : public UndoHandleValue<RectShape, float, &RectShape::CornerRadius, UndoType_ChangeRectCornerRadius>
{
public:
    UndoChangeRectCornerRadius(RectShape* rect, float radius) : UndoHandleValue(rect, radius) {}
    QString GetName() const override
    {
        return NewValue() == 0.0f ? QStringLiteral("Clear corner radius")
                                  : QStringLiteral("Set corner radius");
    }
};
