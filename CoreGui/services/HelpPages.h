#pragma once

#include <QString>

#include <functional>

// F1 in a dialog opens the documentation page of a fixed help key
// ("Optimization", "ModifierBooleanAssist", ...). The documentation service
// registers itself as the opener; until one is registered the key only goes
// to the debug log. GUI thread.
using HelpPageOpener = std::function<bool(const QString& key)>;

// An empty opener goes back to the debug log.
void SetHelpPageOpener(HelpPageOpener opener);
// What the opener answered; false without one.
bool OpenHelpPage(const QString& key);
