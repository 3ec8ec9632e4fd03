/*
 * Writes property values, lock flags and bar-code settings into shapes and puts the earlier ones
 * back. The old values are read before the constructor's first Redo; after that Undo and Redo only
 * write, so the records stay valid however often the two alternate. Where a step covers several
 * shapes, its shape list and its old values are filled together and share one index. Events go out
 * once after the whole list is written, not per shape.
 */
#include "CoreGui/undo/UndoPropertySteps.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"

namespace
{
void SendEdited()
{
    LaserEvent::Send(LaserEvent_SelectionEdited);
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void InvalidateShape(Shape* shape)
{
    shape->InvalidateGeometry();
    shape->InvalidateContent();
}
} // namespace

// UndoHandleValue calls this after each write of its field. With a null shape nothing is
// invalidated, but the events still go out.
void RefreshHandleValueShape(Shape* shape)
{
    if (shape)
        InvalidateShape(shape);
    LaserEvent::Send(LaserEvent_DocumentModified);
    LaserEvent::Send(LaserEvent_SelectionEdited);
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

// --- UndoChangeShapeProperties ---

UndoChangeShapeProperties::UndoChangeShapeProperties(Shape* shape, qint32 propertyId,
                                                     const UndoPropertyValue& value, bool sendEvents)
    : m_propertyId(propertyId), m_sendEvents(sendEvents), m_newValue(value)
{
    // Kinds other than 0 and 1 collapse to 2, so a value given with kind 7 is recorded and written
    // as a float.
    if (!m_newValue.IsInteger())
        m_newValue.kind = 2;
    UndoRecordShapeProperty(shape, m_propertyId, m_newValue.kind, m_shapes, m_oldValues);
    // Comes after the recording, because Redo overwrites the values that Undo needs.
    Redo();
}

UndoChangeShapeProperties::~UndoChangeShapeProperties() = default;

void UndoChangeShapeProperties::Set(Shape* shape, const UndoPropertyValue& value) const
{
    // The kind is taken from the value passed in, so Undo picks the setter by each recorded value
    // and not by m_newValue.
    if (value.IsInteger())
        shape->SetIntProperty(m_propertyId, value.intValue);
    else
        shape->SetFloatProperty(m_propertyId, value.floatValue);
}

void UndoChangeShapeProperties::SendEvents() const
{
    if (m_sendEvents)
        SendEdited();
}

void UndoChangeShapeProperties::Redo()
{
    for (Shape* shape : std::as_const(m_shapes))
        Set(shape, m_newValue);
    SendEvents();
}

void UndoChangeShapeProperties::Undo()
{
    for (qsizetype i = 0; i < m_shapes.size(); ++i)
        Set(m_shapes.at(i), m_oldValues.at(i));
    SendEvents();
}

// --- UndoChangeShapeLocks ---

UndoChangeShapeLocks::UndoChangeShapeLocks(const QList<Shape*>& shapes, bool lock) : m_lock(lock)
{
    for (Shape* shape : shapes)
    {
        // The test reads the state before any change, since Redo runs after the loop. A shape
        // given twice is kept once.
        if (!shape || shape->IsLocked() == lock || m_shapes.contains(shape))
            continue;
        m_shapes.append(shape);
        m_oldLocks.append(shape->IsLocked());
    }
    Redo();
}

UndoChangeShapeLocks::~UndoChangeShapeLocks() = default;

QString UndoChangeShapeLocks::GetName() const
{
    return m_lock ? QStringLiteral("Lock Shapes") : QStringLiteral("Unlock Shapes");
}

void UndoChangeShapeLocks::Redo()
{
    for (Shape* shape : std::as_const(m_shapes))
        shape->SetFlag(Shape::Locked, m_lock);
    SendEdited();
}

void UndoChangeShapeLocks::Undo()
{
    for (qsizetype i = 0; i < m_shapes.size(); ++i)
        m_shapes.at(i)->SetFlag(Shape::Locked, m_oldLocks.at(i));
    SendEdited();
}

// --- UndoChangeBarCodeSettings ---

BarCodeSymbolSettings BarCodeSymbolSettings::Of(const BarCodeShape* code)
{
    BarCodeSymbolSettings s;
    // Without a bar code the result is the struct's defaults, such as type 58 and option1 -1.
    if (!code)
        return s;
    s.type = code->BarCodeType;
    s.option1 = code->Option_1;
    s.option2 = code->Option_2;
    s.option3 = code->Option_3;
    s.showText = code->ShowText;
    s.processControlChars = code->ProcessControlChars;
    s.inputMode = code->InputMode;
    return s;
}

void BarCodeSymbolSettings::ApplyTo(BarCodeShape* code) const
{
    // The fields as a whole: SetBarCodeType would reset the options.
    code->BarCodeType = type;
    code->Option_1 = option1;
    code->Option_2 = option2;
    code->Option_3 = option3;
    code->ShowText = showText;
    code->ProcessControlChars = processControlChars;
    code->InputMode = inputMode;
}

UndoChangeBarCodeSettings::UndoChangeBarCodeSettings(BarCodeShape* code, const QByteArray& content,
                                                     qint32 evalMode, qint32 variableOffset,
                                                     const BarCodeSymbolSettings& settings)
    : m_code(code), m_new{content, evalMode, variableOffset, settings}
{
    // Has to precede Redo, which overwrites these fields. With a null code m_old keeps its
    // defaults, and Write touches no shape.
    if (m_code)
        m_old = {m_code->Content, m_code->VariableTextEval, m_code->VariableOffset,
                 BarCodeSymbolSettings::Of(m_code)};
    Redo();
}

UndoChangeBarCodeSettings::~UndoChangeBarCodeSettings() = default;

void UndoChangeBarCodeSettings::Write(const Values& values)
{
    if (m_code)
    {
        m_code->Content = values.content;
        m_code->VariableTextEval = values.evalMode;
        m_code->VariableOffset = values.variableOffset;
        values.settings.ApplyTo(m_code);
        // The values above are plain field writes that announce nothing, so both invalidations
        // follow once the last field is set.
        m_code->InvalidateContent();
        m_code->InvalidateGeometry();
    }
    LaserEvent::Send(LaserEvent_DocumentModified);
}

void UndoChangeBarCodeSettings::Redo()
{
    Write(m_new);
}

void UndoChangeBarCodeSettings::Undo()
{
    Write(m_old);
}
