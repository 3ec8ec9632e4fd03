/*
 * Runs the validator over the current text and passes its verdict on through lineEditChanged; a
 * failing verdict does not change or reject the text.
 */
#include "widgets/KWLineEdit.h"

KWLineEdit::KWLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // Clicking beside the edit takes the focus and so ends the edit.
    if (parent)
        parent->setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textEdited, this, &KWLineEdit::onTextEdited);
    connect(this, &QLineEdit::editingFinished, this, &KWLineEdit::onEditingDone);
}

void KWLineEdit::setText(const QString& text)
{
    if (text == QLineEdit::text())
        return;
    // QLineEdit emits textEdited only for the user's edits, so this change must be reported here.
    QLineEdit::setText(text);
    if (m_validator)
        emit lineEditChanged(m_validator(text), Set);
}

void KWLineEdit::onTextEdited(const QString& text)
{
    if (m_validator)
        emit lineEditChanged(m_validator(text), Edited);
}

void KWLineEdit::onEditingDone()
{
    if (m_validator)
        emit lineEditChanged(m_validator(text()), Finished);
}
