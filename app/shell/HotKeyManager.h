#pragma once

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class QAction;
class QMenuBar;
class QWidget;

// The actions of one top-level menu or tool bar of the window (owner set),
// or of the other widgets (empty name, no owner). Keyed by object name; the
// same action may be in several categories.
struct HotKeyCategory
{
    QString name;
    QPointer<QWidget> owner;
    QMap<QString, QPointer<QAction>> actions;
};

// The registry of the window's actions with their default shortcuts and the
// user's remapping: collected from the window once its form is built, the
// remapping read from and written to a hot-keys file (a JSON object of
// object names to portable key-sequence texts, only the remapped ones).
// Every shortcut change of a registered action goes through SetShortcut,
// which keeps the index by key sequence in step. GUI thread.
namespace HotKeyManager
{
// Clears, collects the window's actions, records their shortcuts as the
// defaults and applies HotkeysFilePath().
void RegisterActions(QWidget* window);
// Forgets every category, action and index entry (the defaults stay).
void Clear();
// Registers the actions of `widget` and, depth first, of its descendants.
// The tool bar "tbArrangement" is skipped with everything below it.
void CollectActions(QWidget* widget);

QAction* FindActionByName(const QString& name);
// None for an empty sequence; else the action that was given it last.
QAction* FindActionByShortcut(const QKeySequence& keys);
// Registered actions whose text, or else object name, contains `text`
// (letter case ignored), in registration order.
QList<QAction*> SearchActions(const QString& text);
// The text without "&" (and without the "-  " indent of the view styles).
QString ActionDisplayText(const QAction* action);
// Moves the action in the index and sets the sequence (empty removes the
// shortcut). Nothing for no action.
void SetShortcut(QAction* action, const QKeySequence& keys);
void RestoreDefaultShortcuts();

// Applies a hot-keys file member by member; false when it cannot be read
// or parsed (then nothing changes).
bool LoadHotkeysFile(const QString& path);
// Writes the remapping through a temporary file; false (and the old file
// kept) when it cannot be written completely.
bool SaveHotkeysFile(const QString& path);
// The settings folder's "hotkeys.json".
QString HotkeysFilePath();

// For the editor: categories by name, the index and the defaults.
const std::map<QString, std::unique_ptr<HotKeyCategory>>& Categories();
const QMap<QKeySequence, QPointer<QAction>>& ActionsByShortcut();
bool HasDefaultShortcut(const QAction* action);
QKeySequence DefaultShortcut(const QAction* action);
QList<QAction*> RegisteredActions();

// The letters A to Z of the index's sequences that carry exactly Alt in one
// of their combinations.
QList<int> AltLetters();
// Takes a top-level menu's mnemonic away while an Alt hot key uses its
// letter (the old title kept in the property "OldTitle") and gives it back
// once the conflict is gone.
void UpdateMenuMnemonics(QMenuBar* bar);
} // namespace HotKeyManager
