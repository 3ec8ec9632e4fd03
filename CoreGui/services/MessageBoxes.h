#pragma once

#include <QString>

class QWidget;

// A modal message box with the critical alert picture. Without the question
// flag it has one OK button and returns true; with it, Yes and No (Escape
// counts as No; Yes is the default only with defaultYes) and returns true
// for Yes. Returns when the user has answered.
bool ShowCriticalMessage(const QString& title, const QString& text, bool question = false,
                         bool defaultYes = false, QWidget* parent = nullptr);
