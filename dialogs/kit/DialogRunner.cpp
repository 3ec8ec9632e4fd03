#include "dialogs/kit/DialogRunner.h"

#include <QDialog>

namespace
{
DialogRunnerFunction& Runner()
{
    static DialogRunnerFunction runner;
    return runner;
}
} // namespace

void SetDialogRunner(DialogRunnerFunction runner)
{
    Runner() = std::move(runner);
}

int RunDialog(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}
