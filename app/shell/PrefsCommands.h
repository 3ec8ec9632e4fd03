#pragma once

// The preferences files: import (a preferences file or a bundle), the
// backups, export, the settings folder and the profile manager; and the
// hot-key editor. The window owns it and wires the form's actions to its
// slots by name. GUI thread.

#include <QCoreApplication>
#include <QObject>
#include <QString>

class PrefsCommandsWindow;

// The texts keep the window's translation context, so the language files
// that translate the window's messages still translate them.
#pragma push_macro("QT_TR_FUNCTIONS")
#undef QT_TR_FUNCTIONS
#define QT_TR_FUNCTIONS                                                                                      \
    static inline QString tr(const char* s, const char* c = nullptr, int n = -1)                             \
    {                                                                                                        \
        return QCoreApplication::translate("MainWindow", s, c, n);                                           \
    }

class PrefsCommands : public QObject
{
    Q_OBJECT

public:
    PrefsCommands(PrefsCommandsWindow& window, QObject* parent);
    ~PrefsCommands() override;

    // A bundle goes to the bundle import; a preferences file replaces
    // "prefs.ini" (the current one saved with a backup first) and the
    // window follows it; an empty path only re-applies the preferences.
    void ApplyPrefsFile(const QString& path);
    // Asks for a file (and, with `ask`, before overwriting) and applies it.
    void ImportPrefsFromFile(bool ask);
    // The window's values into the preferences, then "prefs.ini" with a backup.
    void SaveWindowValues();

public slots:
    void on_actionImport_Prefs_triggered();
    void on_actionLoad_Prefs_Backup_triggered();
    void on_actionExport_Prefs_triggered();
    void on_actionOpen_prefs_folder_triggered();
    void on_actionProfile_Manager_triggered();
    // The user's keys, then the menus' mnemonics checked against them.
    void on_actionEdit_Hotkeys_triggered();

private:
    PrefsCommandsWindow& window;
};

#pragma pop_macro("QT_TR_FUNCTIONS")
