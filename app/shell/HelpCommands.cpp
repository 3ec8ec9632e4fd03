/*
 * Runs the Help menu's commands along three routes. Documentation pages are asked of the window by
 * key, partner links go straight to the desktop as URLs, and the program's own dialogs are local
 * objects that live only until their RunDialog call returns. The window is reached through one
 * shared reference, which also supplies the parent for the dialogs and message boxes. Where a page
 * or file may be absent, a command checks for that and shows a message box instead.
 */
#include "app/shell/HelpCommands.h"

#include "app/shell/DeviceTypeCatalog.h"
#include "app/shell/EULAViewer.h"
#include "app/shell/HelpCommandsWindow.h"
#include "app/shell/HelpDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "dialogs/kit/DialogRunner.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QUrl>

namespace
{
// The partner's site and its pages; kept with the partner's branding.
const char kVellorSite[] = "https://www.vellorlabs.com";
// Shown only when the matching documentation page could not be opened. The slots decode both
// contact texts with fromLatin1, so they must stay within Latin-1; the \n breaks put one entry on
// a row.
const char kCarvessaContact[] = "Carvessa Support\nTelephone: +1 555 0100\nE-mail: support@carvessa.example";
const char kPavolineContact[] = "Pavoline Support\nTelephone: +1 555 0199\nE-mail: help@pavoline.example";
} // namespace

// The window is kept by reference and not owned, so it must outlive this object.
HelpCommands::HelpCommands(HelpCommandsWindow& window, QObject* parent) : QObject(parent), window(window)
{
    setObjectName(QStringLiteral("HelpCommands"));
}

HelpCommands::~HelpCommands() = default;

void HelpCommands::help_action_triggered()
{
    // The part under the pointer comes first; only when it has no page does the help window open.
    if (window.OpenHelpUnderPointer())
        return;
    HelpDialog dialog(window.Widget());
    // Without this call the dialog keeps the tab that its form starts on.
    if (window.HelpStartsOnUsage())
        dialog.SetPage(HelpDialog::UsagePage);
    RunDialog(dialog);
}

// --- documentation and partner links ---

void HelpCommands::on_actionOnline_Documentation_triggered()
{
    // The result is not used here, while the contact commands below test it because they have a
    // text to show instead.
    window.OpenDocsPage(QStringLiteral("Home"));
}

void HelpCommands::on_actionOnline_Video_Tutorials_triggered()
{
    window.OpenDocsPage(QStringLiteral("Tutorials"));
}

void HelpCommands::on_actionPDF_Documentation_Link_triggered()
{
    window.OpenDocsPage(QStringLiteral("OfflineDocs"));
}

void HelpCommands::on_actionSupport_Forum_triggered()
{
    window.OpenDocsPage(QStringLiteral("Forum"));
}

void HelpCommands::on_actionILaser_Help_Center_triggered()
{
    window.OpenDocsPage(QStringLiteral("Vendor_ILaser"));
}

void HelpCommands::on_actionCorelDraw_macro_setup_help_triggered()
{
    // applicationDirPath() ends without a slash, so the literal brings its own. The arg() call
    // binds to the literal before the + joins them, so a "%1" in the installation folder's name is
    // left alone.
    const QString path =
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/Installing the %1 macro for CorelDraw.pdf").arg(QStringLiteral("Kerfwerks"));
    // The macro and its guide come with the Windows installer only; a
    // desktop without the file would fail without a word.
    if (!QFileInfo::exists(path))
    {
        qDebug().noquote() << "CorelDraw macro setup help: not installed on this system:" << path;
        ShowInfoMessage(tr("CorelDraw macro setup help"),
                        tr("The CorelDraw macro and its guide are installed with the Windows edition only."),
                        false, false, window.Widget());
        return;
    }
    // fromLocalFile makes a file URL of the path, which takes care of the spaces in the guide's
    // name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void HelpCommands::on_actionContact_Carvessa_Support_triggered()
{
    // The box is the fallback: it appears only if the page was not opened, so the user sees one or
    // the other.
    if (!window.OpenDocsPage(QStringLiteral("Vendor_Carva")))
        ShowInfoMessage(tr("Contact Carvessa Support"), QString::fromLatin1(kCarvessaContact), false, false,
                        window.Widget());
}

void HelpCommands::on_actionContact_Pavoline_Support_triggered()
{
    // This fallback goes through ShowMessageBox because it brings its own picture, loaded from the
    // program's resources.
    if (!window.OpenDocsPage(QStringLiteral("Vendor_Pavo")))
        ShowMessageBox(tr("Pavoline Support"), QString::fromLatin1(kPavolineContact),
                       QPixmap(QStringLiteral(":/res/icons/Pavoline-Logo.png")), false, false,
                       window.Widget());
}

// This slot and the next two open the same address. They stay separate because actions are wired
// to slots by name, so each action needs a slot of its own.
void HelpCommands::on_actionVisit_the_Vellor_Labs_Help_Center_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite)));
}

void HelpCommands::on_actionVellor_Labs_Help_Center_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite)));
}

void HelpCommands::on_actionVellor_Labs_triggered()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite)));
}

void HelpCommands::on_actionMaintenance_Guides_triggered()
{
    // The site constant has no trailing slash, so the page path must begin with one.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVellorSite) + QStringLiteral("/cpro-care")));
}

// --- the Help menu's windows and the support dump ---

void HelpCommands::on_actionAbout_Kerfwerks_triggered()
{
    HelpDialog dialog(window.Widget());
    // The page has to be chosen before RunDialog, since the dialog is destroyed as soon as this
    // slot ends.
    dialog.SetPage(HelpDialog::AboutPage);
    RunDialog(dialog);
}

void HelpCommands::on_actionEnd_User_License_Agreement_triggered()
{
    EULAViewer viewer(window.Widget());
    RunDialog(viewer);
}

void HelpCommands::on_actionHelp_and_Notes_triggered()
{
    HelpDialog dialog(window.Widget());
    // The usage page is set in every case here, whereas the context-help key sets it only when the
    // window asks for it.
    dialog.SetPage(HelpDialog::UsagePage);
    RunDialog(dialog);
}

QString HelpCommands::InspectionFilePath()
{
    // Beside the debug log, where the support data is looked for.
    return DocumentsFolder() + QStringLiteral("/KerfwerksDeviceTypes.json");
}

void HelpCommands::on_actionInspect_Project_Shapes_triggered()
{
    const QString path = InspectionFilePath();
    // The result is kept for the status line at the end; a failed export does not stop the shape
    // count.
    const bool written = ExportDeviceTypeCatalog(path);
    int shapes = 0;
    // With no project open the count stays 0 and is still logged.
    if (Project* project = GetCurrentProject())
    {
        // Follows the next links of the project's own chain and does not descend into a shape, so
        // a chain of three gives 3 whatever the shapes contain. The cast relies on each link in
        // this chain being a Shape.
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            ++shapes;
    }
    qDebug() << "Break here to inspect pathshapes";
    qDebug().noquote() << QStringLiteral("Inspect Project Shapes: %1 top-level shapes").arg(shapes);
    // Only the displayed path gets the platform's separators, such as backslashes on Windows; the
    // export itself used the forward-slash form.
    window.ShowStatus(
        written ? tr("Device types written to %1").arg(QDir::toNativeSeparators(path))
                : tr("The device types could not be written to %1").arg(QDir::toNativeSeparators(path)));
}
