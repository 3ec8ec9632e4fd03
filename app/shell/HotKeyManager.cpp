/*
 * Keeps one process-wide registry of the window's named actions and looks them up by object name
 * or key sequence. RegisterActions drives the set-up: it fills the name sets, empties the
 * registry, walks the widget tree, takes the shortcuts found there as the defaults and then lays
 * the user's file over them. Later changes pass through SetShortcut, which the file loader and the
 * return to the defaults use too. Saving compares the live shortcuts with the defaults and writes
 * the differences. The menu code reads the sequence index to find letters that clash with menu
 * mnemonics.
 */
#include "app/shell/HotKeyManager.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "widgets/FileCommands.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QVariant>

namespace
{
// Actions are held by QPointer, so a destroyed one leaves a null entry behind, and loops that use
// the actions test for it. The raw pointers in `defaults` and `registered` serve as lookup keys
// and are not dereferenced.
struct Registry
{
    QSet<QString> excluded;
    QSet<QString> viewStyles;
    std::map<QString, std::unique_ptr<HotKeyCategory>> categories;
    QMap<QString, QPointer<QAction>> byName;
    // One action per sequence: inserting under a sequence already present replaces the earlier
    // action.
    QMap<QKeySequence, QPointer<QAction>> byShortcut;
    QMap<const QAction*, QKeySequence> defaults;
    // Registration order; `registered` answers membership.
    QList<QPointer<QAction>> order;
    QSet<const QAction*> registered;
};

Registry& Reg()
{
    static Registry registry;
    return registry;
}

// Has to run before CollectActions, which consults `excluded`. Until it has run, ActionDisplayText
// finds `viewStyles` empty and leaves the indent in place. Clear does not touch either set.
void FillNameSets()
{
    Registry& r = Reg();
    // The "View Style:" label of the Window menu, and the partner's test fire,
    // whose form key must stay its own.
    r.excluded = {QStringLiteral("actionView_Style"), QStringLiteral("actionTest_Fire_Corvane")};
    r.viewStyles = {QStringLiteral("actionView_Filled_Coarse"), QStringLiteral("actionView_Filled_Smooth"),
                    QStringLiteral("actionView_Wireframe_Coarse"),
                    QStringLiteral("actionView_Wireframe_Smooth")};
}

bool IsPlainMenu(const QObject* object)
{
    // The exact class is compared, so an object of a QMenu subclass does not count. Null gives
    // false, which ends the climb through the parents in CollectActions.
    return object && object->metaObject() == &QMenu::staticMetaObject &&
           object->objectName() != QLatin1String("menuBar");
}

void DebugLine(const QString& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}
} // namespace

namespace HotKeyManager
{
void RegisterActions(QWidget* window)
{
    Registry& r = Reg();
    FillNameSets();
    Clear();
    if (window)
        CollectActions(window);
    // The defaults have to be taken before the user's file is applied. Otherwise a remapped
    // sequence would count as the default, and SaveHotkeysFile would leave it out.
    r.defaults.clear();
    for (auto it = r.byShortcut.cbegin(); it != r.byShortcut.cend(); ++it)
    {
        if (it.value())
            r.defaults.insert(it.value().data(), it.value()->shortcut());
    }
    // The result is not needed: without a readable file the collected shortcuts simply stay in
    // force.
    LoadHotkeysFile(HotkeysFilePath());
}

void Clear()
{
    Registry& r = Reg();
    r.categories.clear();
    r.byName.clear();
    r.byShortcut.clear();
    r.order.clear();
    r.registered.clear();
}

void CollectActions(QWidget* widget)
{
    if (!widget)
        return;
    Registry& r = Reg();
    QString name;
    // A submenu is filed under its outermost plain menu. For a menu "menuOld" inside "menuRecent"
    // inside "menuFile" the loop climbs twice, and all three share the category "menuFile".
    if (IsPlainMenu(widget))
    {
        QWidget* outermost = widget;
        for (QWidget* parent = widget->parentWidget(); IsPlainMenu(parent); parent = parent->parentWidget())
            outermost = parent;
        name = outermost->objectName();
    }
    else if (widget->metaObject() == &QToolBar::staticMetaObject)
    {
        // Its actions are the long arrange bar's too; only those count.
        if (widget->objectName() == QLatin1String("tbArrangement"))
            return;
        name = widget->objectName();
    }

    auto found = r.categories.find(name);
    if (found == r.categories.end())
    {
        auto category = std::make_unique<HotKeyCategory>();
        category->name = name;
        if (!name.isEmpty())
            category->owner = widget;
        found = r.categories.emplace(name, std::move(category)).first;
    }
    HotKeyCategory& category = *found->second;

    for (QAction* action : widget->actions())
    {
        const QString objectName = action->objectName();
        if (objectName.isEmpty())
            continue;
        // The unnamed category takes only actions not met before. A named one also lists an action
        // registered elsewhere, so a tool bar shows what a menu holds too.
        if (name.isEmpty() && r.registered.contains(action))
            continue;
        if (r.excluded.contains(objectName))
            continue;
        // Within a category the first action of a name wins; a later namesake is passed over here
        // and reaches none of the indexes on this visit.
        if (category.actions.contains(objectName))
            continue;
        category.actions.insert(objectName, action);
        // An action met again in another category keeps its first place in `order`, so searching
        // and saving see it once.
        if (!r.registered.contains(action))
        {
            r.registered.insert(action);
            r.order.append(action);
        }
        // Across categories the action collected last under a name is the one FindActionByName
        // returns.
        r.byName.insert(objectName, action);
        if (!action->shortcut().isEmpty())
            r.byShortcut.insert(action->shortcut(), action);
    }

    for (QObject* child : widget->children())
    {
        if (child->isWidgetType())
            CollectActions(static_cast<QWidget*>(child));
    }
}

QAction* FindActionByName(const QString& name)
{
    // An unknown name yields an empty QPointer, so it comes back as null just as a destroyed
    // action does.
    return Reg().byName.value(name).data();
}

QAction* FindActionByShortcut(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return nullptr;
    return Reg().byShortcut.value(keys).data();
}

QList<QAction*> SearchActions(const QString& text)
{
    QList<QAction*> found;
    for (const QPointer<QAction>& action : Reg().order)
    {
        if (!action)
            continue;
        // An empty text matches every live action, since any string contains it.
        if (action->text().contains(text, Qt::CaseInsensitive) ||
            action->objectName().contains(text, Qt::CaseInsensitive))
            found.append(action.data());
    }
    return found;
}

QString ActionDisplayText(const QAction* action)
{
    if (!action)
        return QString();
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    const QString name = action->objectName();
    if (Reg().viewStyles.contains(name) && name.startsWith(QLatin1String("actionView_")))
        text.remove(QStringLiteral("-  "));
    return text;
}

void SetShortcut(QAction* action, const QKeySequence& keys)
{
    if (!action)
        return;
    Registry& r = Reg();
    // The old index entry is found through the action's present shortcut, so it has to go before
    // setShortcut overwrites that. Going from Ctrl+K to Ctrl+L drops the Ctrl+K entry, adds one
    // for Ctrl+L and then changes the action.
    if (!action->shortcut().isEmpty())
        r.byShortcut.remove(action->shortcut());
    if (!keys.isEmpty())
        r.byShortcut.insert(keys, action);
    action->setShortcut(keys);
}

void RestoreDefaultShortcuts()
{
    Registry& r = Reg();
    const QList<QPointer<QAction>> actions = r.order;
    for (const QPointer<QAction>& action : actions)
    {
        if (!action)
            continue;
        const QKeySequence current = action->shortcut();
        const bool hasDefault = r.defaults.contains(action.data());
        const QKeySequence preset = r.defaults.value(action.data());
        // With a default of Ctrl+S, an action now on Ctrl+K or on nothing goes back to Ctrl+S. One
        // without a default loses whatever it was given, and one already at its default is left
        // alone.
        if (current.isEmpty())
        {
            if (hasDefault)
                SetShortcut(action, preset);
        }
        else if (!hasDefault)
            SetShortcut(action, QKeySequence());
        else if (current != preset)
            SetShortcut(action, preset);
    }
}

bool LoadHotkeysFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
    {
        DebugLine(error.errorString());
        return false;
    }
    // A root that is not an object yields an empty one here: nothing is applied and the result is
    // still true.
    const QJsonObject root = document.object();
    // Actions the file does not name keep the shortcut they have; loading does not return to the
    // defaults first.
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
    {
        QAction* action = FindActionByName(it.key());
        if (!action)
        {
            DebugLine(QStringLiteral("Action not found:") + it.key());
            continue;
        }
        // The empty text that SaveHotkeysFile writes for a removed default becomes an empty
        // sequence and clears the shortcut. A value that is not a string does the same.
        const QString text = it.value().isString() ? it.value().toString() : QString();
        SetShortcut(action, QKeySequence::fromString(text, QKeySequence::PortableText));
    }
    return true;
}

bool SaveHotkeysFile(const QString& path)
{
    Registry& r = Reg();
    QJsonObject root;
    for (const QPointer<QAction>& action : r.order)
    {
        if (!action)
            continue;
        const QKeySequence current = action->shortcut();
        const bool hasDefault = r.defaults.contains(action.data());
        // With a default of Ctrl+S, a cleared shortcut is stored as an empty text, Ctrl+K as
        // "Ctrl+K", and an unchanged one not at all. Without a default, an empty shortcut is no
        // change and is left out.
        if (current.isEmpty())
        {
            if (hasDefault)
                root.insert(action->objectName(), QString());
        }
        else if (!hasDefault || r.defaults.value(action.data()) != current)
            root.insert(action->objectName(), current.toString(QKeySequence::PortableText));
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    ReplacingFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved)
    {
        // The commit is reached only when every byte was taken; a short write or a failed commit
        // cancels the writing.
        saved = file.write(bytes) == bytes.size() && file.commit();
        if (!saved)
            file.cancelWriting();
    }
    if (!saved)
        qWarning().noquote() << "Could not write the hot keys to" << path << ":" << file.errorString();
    return saved;
}

QString HotkeysFilePath()
{
    return SettingsFolder() + QStringLiteral("/hotkeys.json");
}

// Hands out the registry's own map, not a copy: Clear empties it under a caller that still holds
// the reference.
const std::map<QString, std::unique_ptr<HotKeyCategory>>& Categories()
{
    return Reg().categories;
}

const QMap<QKeySequence, QPointer<QAction>>& ActionsByShortcut()
{
    return Reg().byShortcut;
}

bool HasDefaultShortcut(const QAction* action)
{
    return Reg().defaults.contains(action);
}

QKeySequence DefaultShortcut(const QAction* action)
{
    return Reg().defaults.value(action);
}

QList<QAction*> RegisteredActions()
{
    QList<QAction*> actions;
    for (const QPointer<QAction>& action : Reg().order)
    {
        if (action)
            actions.append(action.data());
    }
    return actions;
}

QList<int> AltLetters()
{
    QList<int> letters;
    for (auto it = Reg().byShortcut.cbegin(); it != Reg().byShortcut.cend(); ++it)
    {
        const QKeySequence& keys = it.key();
        QList<int> gathered;
        bool altAlone = false;
        for (int i = 0; i < keys.count(); ++i)
        {
            const QKeyCombination combination = keys[i];
            const int key = int(combination.key());
            if (key >= Qt::Key_A && key <= Qt::Key_Z)
                gathered.append(key);
            // The modifiers must be Alt and nothing else: Alt+F yields F, Alt+Shift+F yields
            // nothing. One such combination is enough for the whole sequence, so "Ctrl+K, Alt+F"
            // yields both K and F.
            if (combination.keyboardModifiers() == Qt::AltModifier)
                altAlone = true;
        }
        if (!altAlone)
            continue;
        for (int letter : gathered)
        {
            if (!letters.contains(letter))
                letters.append(letter);
        }
    }
    return letters;
}

void UpdateMenuMnemonics(QMenuBar* bar)
{
    if (!bar)
        return;
    const QList<int> letters = AltLetters();
    for (QObject* child : bar->children())
    {
        auto* menu = qobject_cast<QMenu*>(child);
        if (!menu)
            continue;
        // The old title comes back first, whether or not the clash persists, and the test below
        // then runs on it afresh. A title changed in the meantime no longer equals the stripped
        // old one and is left as it is.
        const QVariant old = menu->property("OldTitle");
        if (old.isValid())
        {
            QString plain = old.toString();
            plain.remove(QLatin1Char('&'));
            if (menu->title() == plain)
            {
                DebugLine(QStringLiteral("Restoring previously modified menu title: Current: ") +
                          menu->title() + QStringLiteral("\tOld: ") + old.toString());
                menu->setTitle(old.toString());
            }
        }
        const QString title = menu->title();
        const QString upper = title.toUpper();
        // Both the mark and the letter are taken from the upper-case text, so the position fits
        // even where upper-casing changes the length. No "&", or one at the very end, means there
        // is no mnemonic to check.
        const qsizetype mark = upper.indexOf(QLatin1Char('&'));
        if (mark < 0 || mark + 1 >= upper.size())
            continue;
        const QChar letter = upper.at(mark + 1);
        if (!letters.contains(letter.unicode()))
            continue;
        // With Alt+F in the index, "&File" is kept in the property and the menu shows "File". Once
        // Alt+F is gone, the next call puts "&File" back and stops at the letter test.
        menu->setProperty("OldTitle", title);
        DebugLine(QStringLiteral("Found HotKey conflict with Menu Item: - ") + title);
        QString stripped = title;
        stripped.remove(QLatin1Char('&'));
        menu->setTitle(stripped);
    }
}
} // namespace HotKeyManager
