// The name prompts the window installs for the drivers and the art
// library.

#include "app/window/MachinePanelPrompts.h"

#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/laser/Protocol.h"

#include "dialogs/jobrun/GetTargetFilenameDialog.h"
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
