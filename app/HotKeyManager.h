#pragma once

class QWidget;

// The registry of the window's actions with their default shortcuts and the
// user's remapping. Stand-in until the hot-key commands are built: nothing
// is registered and no file is read.
namespace HotKeyManager
{
// Registers every action of the window and applies "/hotkeys.json" of the
// settings folder.
void RegisterActions(QWidget* window);
} // namespace HotKeyManager
