#pragma once

#include "app/window/MainWindowForm.h"

#include <cstddef>

// One action of the form: member, object name, text, shortcut, tool tip,
// status tip (texts untranslated, context "MainWindow"), off and on image
// (file names under ":/res/icons/", or full resource paths) and flags.
struct FormActionRow
{
    enum Flag : unsigned
    {
        Flag_Checkable = 0x1,
        Flag_Checked = 0x2,
        Flag_Disabled = 0x4,
        Flag_QuitRole = 0x8,
        Flag_PreferencesRole = 0x10,
        Flag_AboutRole = 0x20,
        // Window-wide shortcut context and normal priority, set explicitly.
        Flag_WindowShortcut = 0x40,
        Flag_IconInMenu = 0x80,
        // The single image is added for the on state only.
        Flag_OnImageOnly = 0x100,
    };

    QAction* Ui_MainWindow::*member;
    const char* name;
    const char* text;
    const char* shortcut;
    const char* toolTip;
    const char* statusTip;
    const char* iconOff;
    const char* iconOn;
    unsigned flags;
};

// One line of the menu tree, in order: depth 0 lines belong to the menu bar,
// deeper ones to the last menu one level up.
struct FormMenuRow
{
    enum Kind
    {
        MenuItem_Separator,
        MenuItem_Menu,
        MenuItem_Action,
    };

    int depth;
    Kind kind;
    QMenu* Ui_MainWindow::*menu;
    QAction* Ui_MainWindow::*action;
    const char* name;
    const char* title;
    const char* icon;
};

extern const FormActionRow kFormActionRows[];
extern const std::size_t kFormActionRowCount;
extern const FormMenuRow kFormMenuRows[];
extern const std::size_t kFormMenuRowCount;
