#include "CoreGui/undo/UndoTextSteps.h"

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"

void InvalidateTextShape(TextShape* text)
{
    if (!text)
        return;
    text->InvalidateGeometry();
    text->InvalidateContent();
}

UndoChangeTextString::UndoChangeTextString(TextShape* text, const QString& newString)
    : m_text(text), m_oldString(text ? text->Str : QString()), m_newString(newString)
{
    Apply(m_newString);
}

UndoChangeTextString::~UndoChangeTextString() = default;

void UndoChangeTextString::Apply(const QString& text)
{
    if (m_text)
    {
        m_text->SetText(text);
        InvalidateTextShape(m_text);
    }
    LaserEvent::Send(LaserEvent_DocumentModified);
}
