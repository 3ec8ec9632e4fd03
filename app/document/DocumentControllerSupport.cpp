// The Help and File menus' settings bundles and support data: the bundle
// export (with or without the vendor's parts), the bundle import from a
// chosen file, and the support text copied to the clipboard. Their texts
// keep the window's translation context.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/SupportData.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/bundle/BundleExportDialog.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "widgets/FileDialog.h"
#include "widgets/HelpData.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace
{
bool ModifiersHeld(Qt::KeyboardModifiers wanted)
{
    return (QueryKeyboardModifiers() & wanted) == wanted;
}
} // namespace

void DocumentController::on_actionGenerate_Support_Data_triggered()
{
    // Ctrl+Shift opens the help data viewer instead.
    if (ModifiersHeld(Qt::ControlModifier | Qt::ShiftModifier))
    {
        HelpData dialog(window.Widget());
        window.RunModalDialog(&dialog);
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    QGuiApplication::clipboard()->setText(BuildSupportData(AppVersionText(), *prefs));
    ShowInfoMessage(QCoreApplication::translate("MainWindow", "Support Data"),
                    QCoreApplication::translate(
                        "MainWindow",
                        "Support Data has been copied to the clipboard. Please paste into support ticket."));
}

void DocumentController::on_actionExport_Bundle_triggered()
{
    BundleExportDialog dialog(window.Widget(), false);
    window.RunModalDialog(&dialog);
}

void DocumentController::on_actionExport_Vendor_Bundle_triggered()
{
    BundleExportDialog dialog(window.Widget(), true);
    window.RunModalDialog(&dialog);
}

void DocumentController::on_actionImport_Bundle_triggered()
{
    const QString filter =
        QCoreApplication::translate("MainWindow", "%1 Bundle (*.%2 *.%3)")
            .arg(QStringLiteral("Kerfwerks"), QStringLiteral("kwvendor"), QStringLiteral("kwzip"));
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        window.Widget(), QCoreApplication::translate("MainWindow", "Import Bundle"), filter,
        DocumentsFolder(), FileDialog_Open);
    const QString path = files.value(0);
    if (!path.isEmpty())
        BundleImportDialog::ExecImport(path, window.Widget(), false);
}
