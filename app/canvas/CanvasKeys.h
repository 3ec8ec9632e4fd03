#pragma once

class QKeyEvent;

// Keys the canvas and its tools know by place rather than by character:
// the keypad digits, and the comma and full-stop keys whatever character
// they type (Shift on them gives "<" and ">" on most layouts).
enum class CanvasKey
{
    None = -1,
    Keypad0 = 0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    Comma,
    FullStop,
};

// The one mapping of such keys: the Qt key with Qt::KeypadModifier here,
// the native virtual key on Windows.
CanvasKey MapCanvasKey(const QKeyEvent& event);
// 0 to 9 for a keypad digit, -1 for any other key.
int KeypadDigit(CanvasKey key);
