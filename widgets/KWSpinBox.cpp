#include "widgets/KWSpinBox.h"

#include <QEvent>

KWSpinBox::KWSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

bool KWSpinBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride)
    {
        // Handled here, not by the line edit, and left unaccepted so that
        // the shortcut runs.
        event->ignore();
        return true;
    }
    return QDoubleSpinBox::event(event);
}
