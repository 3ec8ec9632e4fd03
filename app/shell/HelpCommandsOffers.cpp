// The help the window offers on its own: the documentation pages, the page
// of the part under the pointer, the help offers of common driver errors,
// the debug log switch and the update check.

#include "app/shell/HelpCommands.h"

#include "app/shell/CheckForUpdatesDialog.h"
#include "app/shell/HelpCommandsWindow.h"
#include "app/shell/ShellSeams.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCursor>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace
{
// The one pointer query shared by SetCursorPositionQuery and CursorPosition. As a local static it
// is built at the first call, so no start-up order matters, and an empty function stands for the
// real cursor.
std::function<QPoint()>& CursorQuery()
{
    static std::function<QPoint()> query;
    return query;
}
} // namespace

bool HelpCommands::OpenDocumentationPage(const QString& key)
{
    Core_Docs& docs = GetCoreDocs();
    // The index is loaded at the first request, and again at later ones for as long as IsLoaded
    // reports false.
    if (!docs.IsLoaded())
        docs.LoadIndex();
    return docs.GetUrl(key);
}

void HelpCommands::SetCursorPositionQuery(std::function<QPoint()> query)
{
    CursorQuery() = std::move(query);
}

QPoint HelpCommands::CursorPosition()
{
    // The first pair of parentheses fetches the stored function, the second calls it.
    return CursorQuery() ? CursorQuery()() : QCursor::pos();
}

bool HelpCommands::OpenPageUnderPointer(QWidget* widget, const QString& pageKey)
{
    // isVisible is also false when a parent is hidden, so parts on a closed panel do not match.
    if (!widget || !widget->isVisible())
        return false;
    // Both sides of the test are in screen coordinates. A part at (100, 200) sized 50 by 20 covers
    // x 100 to 149 and y 200 to 219.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->frameSize());
    if (!area.contains(CursorPosition()))
        return false;
    OpenDocumentationPage(pageKey);
    // True says that the pointer was over the part, not that the page opened.
    return true;
}

void HelpCommands::on_actionEnable_Debug_Log_toggled(bool arg1)
{
    EnableDebugLog(arg1);
}

// --- help offers of common errors ---

void HelpCommands::ShowAlarm2Help()
{
    // Mode 2 is absolute coordinates. The message tells the user that this setting is not in use,
    // so it would be untrue in that mode.
    if (window.StartFromMode() == 2)
        return;
    const int choice = ShowCriticalChoice(
        tr("ALARM:2 - Common user error"),
        tr("ALARM:2 is a GRBL error that means you have tried to send your laser\nout of its usable work "
           "area, and "
           "the laser has prevented this.\nYou are currently not using 'Absolute Coords' as your 'Start "
           "From'\nsetting, which could be the cause. Would you like to see help for\nthis setting, to "
           "understand "
           "why?"),
        tr("Yes"), tr("No"), tr("Don't ask again"), 0, window.Widget());
    // The choice is the button's position: 0 is Yes, 1 is No, 2 is "Don't ask again". No changes
    // nothing.
    if (choice == 0)
        window.OpenDocsPage(QStringLiteral("CoordinatesOrigin"));
    else if (choice == 2)
    {
        // This slot only clears the flag and does not read it, so the test belongs to whoever
        // calls it.
        if (AppPrefs* prefs = GetAppPrefs())
            prefs->ShowAlarm2Helper = false;
    }
}

void HelpCommands::ShowConnectionLostHelp()
{
    const int choice = ShowCriticalChoice(
        tr("Connection Lost - Common hardware issue"),
        tr("Connection lost means that your USB connection was dropped, either\nby your controller, or your "
           "computer. This is relatively common and\nthere are a number of things that can cause it.  Would "
           "you "
           "like to\nsee help on troubleshooting this issue?"),
        tr("Yes"), tr("No"), tr("Don't ask again"), 0, window.Widget());
    if (choice == 0)
        window.OpenDocsPage(QStringLiteral("ConnLost"));
    else if (choice == 2)
    {
        if (AppPrefs* prefs = GetAppPrefs())
            prefs->ShowConnectionLostHelper = false;
    }
}

// --- the update check ---

void HelpCommands::runUpdateCheck()
{
    // No check at the first start after the preferences were lost (they
    // came from defaults), whether or not the help was shown yet.
    AppPrefs* prefs = GetAppPrefs();
    // The null test must stay first, because the due check dereferences the preferences.
    if (!prefs || window.HelpStartsOnUsage() ||
        !AutoUpdateCheckDue(*prefs, window.PrefsFromDefaults(), GetShellSeams().today()))
        return;
    // With this object as the timer's context, the call is dropped if the object is destroyed
    // during the delay.
    QTimer::singleShot(kAutoUpdateDelayMs, this, &HelpCommands::start_auto_update_check);
}

void HelpCommands::CheckForUpdates(bool automatic)
{
    ShellSeams& seams = GetShellSeams();
    if (!seams.updateCheck)
        return;
    // The dialog is still open when this function returns; a null result means there is nothing to
    // track.
    QDialog* dialog = seams.updateCheck(window.Widget(), automatic);
    if (!dialog)
        return;
    updateDialog = dialog;
    connect(dialog, &QDialog::finished, this, &HelpCommands::update_dialog_closed);
}

void HelpCommands::on_actionCheck_for_Updates_triggered()
{
    CheckForUpdates(false);
}

void HelpCommands::start_auto_update_check()
{
    CheckForUpdates(true);
}

void HelpCommands::update_dialog_closed(int)
{
    // The pointer empties itself if the dialog was already destroyed, for example along with its
    // parent.
    if (!updateDialog)
        return;
    // The dialog is still sending its finished signal here, so it is deleted later from the event
    // loop. The pointer is cleared at once so that nobody uses the dialog in between.
    updateDialog->deleteLater();
    updateDialog = nullptr;
}
