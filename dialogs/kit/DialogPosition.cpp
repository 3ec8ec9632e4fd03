#include "dialogs/kit/DialogPosition.h"

#include "CoreGui/services/Core_MachineControl.h"

#include <QGuiApplication>
#include <QWidget>

#include <cmath>

bool RestoreDialogPosition(QWidget* dialog, float x, float y)
{
    if (!dialog || QueryKeyboardModifiers().testFlag(Qt::ShiftModifier))
        return false;
    // A stored value out of int range is no position either.
    if (!(x >= 0.0f) || !(x < 1e9f) || !(std::fabs(y) < 1e9f))
        return false;
    const QPoint point{int(x), int(y)};
    if (!QGuiApplication::screenAt(point))
        return false;
    dialog->move(point);
    return true;
}

void StoreDialogPosition(const QWidget* dialog, float& x, float& y)
{
    if (!dialog)
        return;
    x = float(dialog->pos().x());
    y = float(dialog->pos().y());
}
