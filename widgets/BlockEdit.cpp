/*
 * Compares the text with the placeholder on focus changes, so typing exactly the default also
 * empties the editor on leaving.
 */
#include "widgets/BlockEdit.h"

BlockEdit::BlockEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void BlockEdit::focusInEvent(QFocusEvent* event)
{
    if (toPlainText().isEmpty())
        setPlainText(placeholderText());
    QPlainTextEdit::focusInEvent(event);
}

void BlockEdit::focusOutEvent(QFocusEvent* event)
{
    if (toPlainText() == placeholderText())
        clear();
    QPlainTextEdit::focusOutEvent(event);
}
