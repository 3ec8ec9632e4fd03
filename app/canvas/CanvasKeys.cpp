/*
 * Sorts a key event into a keypad digit, the comma key, the full-stop key or None, by native code
 * on Windows and by Qt key elsewhere; KeypadDigit turns the result into a number.
 */
#include "app/canvas/CanvasKeys.h"

#include <QKeyEvent>

CanvasKey MapCanvasKey(const QKeyEvent& event)
{
#ifdef Q_OS_WIN
    // VK_NUMPAD0 .. VK_NUMPAD9, VK_OEM_COMMA, VK_OEM_PERIOD.
    const quint32 vk = event.nativeVirtualKey();
    // Relies on the enum's digits equalling their values: 0x67 - 0x60 = 7 is Keypad7.
    if (vk >= 0x60 && vk <= 0x69)
        return CanvasKey(int(vk - 0x60));
    if (vk == 0xBC)
        return CanvasKey::Comma;
    if (vk == 0xBE)
        return CanvasKey::FullStop;
    return CanvasKey::None;
#else
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (keypad)
    {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return CanvasKey(key - Qt::Key_0);
        return CanvasKey::None;
    }
    if (key == Qt::Key_Comma || key == Qt::Key_Less)
        return CanvasKey::Comma;
    if (key == Qt::Key_Period || key == Qt::Key_Greater)
        return CanvasKey::FullStop;
    return CanvasKey::None;
#endif
}

int KeypadDigit(CanvasKey key)
{
    const int value = int(key);
    // Comma is 10 and FullStop 11, so the range test gives -1 for both, as for None.
    return value >= 0 && value <= 9 ? value : -1;
}
