// The File menu's export, print and new-window commands: thin hand-offs to
// the export command, the canvas's printing and a second process of the
// program on the same settings folder.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/services/Profiles.h"
#include "widgets/FileCommands.h"

#include <QDebug>

void DocumentController::on_actionExport_triggered()
{
    // An open number entry commits its value before the shapes are written.
    ui.ewEdit->setFocus(Qt::OtherFocusReason);
    ExportVectors();
}

namespace
{
// An empty design prints nothing; the status line says so.
void PrintDesignOrSay(DocumentControllerWindow& window, EditWindow* canvas, bool colour)
{
    const Project* project = GetCurrentProject();
    if (!project || project->CountShapes() == 0)
    {
        window.QueueMessage(DocumentController::tr("Nothing to print: the design holds no shapes."),
                            ProtocolMsgCallback::Code_StatusLabel);
        return;
    }
    canvas->PrintDesign(colour);
}
} // namespace

void DocumentController::on_actionPrint_triggered()
{
    PrintDesignOrSay(window, ui.ewEdit, false);
}

void DocumentController::on_actionPrint_Color_triggered()
{
    PrintDesignOrSay(window, ui.ewEdit, true);
}

void DocumentController::on_actionNew_Window_triggered()
{
    // The second process never hands over to this one.
    if (!LaunchNewInstance(SettingsFolder(), false, QString()))
    {
        qDebug() << "New Window: the program could not be started";
        ShowCriticalMessage(tr("New Window"),
                            tr("%1 could not start a new window.").arg(QStringLiteral("Kerfwerks")), false,
                            false, window.Widget());
    }
}
