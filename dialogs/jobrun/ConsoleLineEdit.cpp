/*
 * Stores each entered line at the front of `m_history` and lets Up and Down move `m_position`
 * through it, where -1 means no entry is shown.
 */
#include "dialogs/jobrun/ConsoleLineEdit.h"

#include <QKeyEvent>

ConsoleLineEdit::~ConsoleLineEdit() = default;

void ConsoleLineEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The oldest entry goes before the new one is added, so the list never exceeds 33. Storing
        // comes before the base handler, whose returnPressed signal may lead a receiver to clear
        // the text.
        if (m_history.size() >= kHistorySize)
            m_history.removeLast();
        // Empty texts and repeats go in too: Up steps back command by command.
        m_history.prepend(text());
        m_position = -1;
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
        if (m_position < m_history.size() - 1)
        {
            ++m_position;
            setText(m_history.at(m_position));
            end(false);
        }
        event->accept();
        return;
    case Qt::Key_Down:
        if (m_position != -1)
        {
            --m_position;
            if (m_position >= 0)
            {
                setText(m_history.at(m_position));
                end(false);
            }
            else
            {
                // Down from the newest entry ends on an empty line.
                clear();
            }
        }
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
}
