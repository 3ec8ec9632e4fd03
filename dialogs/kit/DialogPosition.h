#pragma once

class QWidget;

// The window position some dialogs keep in two preference floats (x below 0:
// nothing stored). GUI thread.

// On a dialog's first show: moves it to (x, y) unless Shift is held, nothing
// is stored, or no screen holds the point (coordinates truncated). True when
// it moved.
bool RestoreDialogPosition(QWidget* dialog, float x, float y);
// The dialog's window position, integers converted to float.
void StoreDialogPosition(const QWidget* dialog, float& x, float& y);
