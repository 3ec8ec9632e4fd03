#include "dialogs/kit/ArrowKeyHandler.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

ArrowKeyHandler::ArrowKeyHandler(QDialog* owner) : QObject(owner), dialog(owner) {}

bool ArrowKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (dialog && event->type() == QEvent::KeyPress)
    {
        switch (static_cast<QKeyEvent*>(event)->key())
        {
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            QCoreApplication::sendEvent(dialog, event);
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
