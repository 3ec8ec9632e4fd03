#include "dialogs/kit/KeyModifiers.h"

#include <QGuiApplication>

namespace
{
std::function<Qt::KeyboardModifiers()>& Source()
{
    static std::function<Qt::KeyboardModifiers()> source;
    return source;
}
} // namespace

Qt::KeyboardModifiers HeldKeyModifiers()
{
    if (Source())
        return Source()();
    return QGuiApplication::queryKeyboardModifiers();
}

void SetHeldKeyModifierSource(std::function<Qt::KeyboardModifiers()> source)
{
    Source() = std::move(source);
}
