#pragma once

#include <Qt>

#include <functional>

// The modifier keys held at this moment: the keyboard's own state, not that
// of the event being handled, so a key held down while a button is clicked
// counts. Tests install a source of their own. GUI thread.
Qt::KeyboardModifiers HeldKeyModifiers();
// An empty function restores the keyboard's state.
void SetHeldKeyModifierSource(std::function<Qt::KeyboardModifiers()> source);
