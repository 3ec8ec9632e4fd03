#pragma once

#include <functional>

class QDialog;

// Runs a modal dialog and gives its result. The program runs it for real;
// tests install a runner that looks at the dialog, changes what a user would
// and answers for it. GUI thread.
using DialogRunnerFunction = std::function<int(QDialog& dialog)>;
// An empty runner restores `exec`.
void SetDialogRunner(DialogRunnerFunction runner);
int RunDialog(QDialog& dialog);
