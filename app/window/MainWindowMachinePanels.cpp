// The centre finder as the window opens it, and the name prompts the
// window installs for the drivers and the art library.

#include "app/canvas/EditWindow.h"
#include "app/window/MachinePanelPrompts.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/laser/Protocol.h"

#include "dialogs/jobrun/CenterFinderDialog.h"
#include "dialogs/jobrun/GetTargetFilenameDialog.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "widgets/ArtLibrary.h"
#include <QProgressDialog>

void InstallNamePrompts()
{
    // Upload names end up in controller commands: refused names keep OK
    // disabled.
    SetTargetNameAsker(
        [](const QString& title, const QString& label, int maxLength, QString& name, bool& overwrite,
           bool offerFileCheck)
        {
            QByteArray bytes = name.toLatin1();
            if (!GetTargetFilename(title, label, maxLength, bytes, overwrite, offerFileCheck,
                                   &ControllerFileNameProblem))
                return false;
            name = QString::fromLatin1(bytes);
            return true;
        });
    SetArtNamePrompt([](const QString& title, const QString& prompt, int maxLength, QString& name)
                     { return GetTargetFilenameDialog::AskName(title, prompt, maxLength, name); });
}

void RemoveNamePrompts()
{
    SetTargetNameAsker({});
    SetArtNamePrompt({});
}

void MainWindow::on_actionCenter_Finder_triggered()
{
    const ToolDialogOpening opening = PrepareToolDialog(1);
    auto* dialog = new CenterFinderDialog(this);
    dialog->pLaserComm = GetCurrentProtocol();
    moveDock->show();
    moveDock->raise();
    if (!ShowModeless(dialog, {ui->centralWidget, moveDock}, &MainWindow::actionCenter_Finder_closed))
    {
        GiveBackToolDialog(opening);
        delete dialog;
    }
}

void MainWindow::actionCenter_Finder_closed(int)
{
    StartAutoSaveTimer();
    SetTool(savedTool);
    ui->ewEdit->SetDialogPanLock(false);
}
