#pragma once

#include "CoreGui/undo/UndoNode.h"

#include <QString>

class TextShape;

// Steps that change text shapes. Each makes its change in its constructor.

// Marks every cached state of the text stale after a field changed:
// geometry first, then the outline.
void InvalidateTextShape(TextShape* text);

// The string of a text, as the text tool commits it. Never merges itself;
// a delete of the text that follows an edit that emptied it absorbs it.
class UndoChangeTextString : public UndoNode
{
public:
    UndoChangeTextString(TextShape* text, const QString& newString);
    ~UndoChangeTextString() override;

    QString GetName() const override { return QStringLiteral("Edit Text"); }
    void Undo() override { Apply(m_oldString); }
    void Redo() override { Apply(m_newString); }
    int GetTypeId() const override { return UndoType_ChangeTextString; }

    TextShape* Text() const { return m_text; }
    const QString& NewString() const { return m_newString; }

private:
    void Apply(const QString& text);

    TextShape* m_text;
    QString m_oldString;
    QString m_newString;
};
