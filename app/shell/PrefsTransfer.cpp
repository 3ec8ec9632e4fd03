/*
 * Offers to copy a release build's preferences folder into a pre-release build that has no
 * preferences yet, and picks the file for a preferences import. The transfer runs its checks, asks
 * the user, then has CopyFolderContents walk the folder tree without replacing existing files.
 * ImportPreferences changes no preferences itself: it returns the chosen path, or an empty string
 * after a refusal or a cancel, and leaves applying it to the caller.
 */
#include "app/shell/PrefsTransfer.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "widgets/FileDialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
const QString kProduct = QStringLiteral("Kerfwerks");

QString Tr(const char* text)
{
    // These are free functions without a class's tr(), so the texts are looked up in the "QObject"
    // context; a text with no translation comes back unchanged.
    return QCoreApplication::translate("QObject", text);
}
} // namespace

void TransferReleasePreferences()
{
    TransferReleasePreferences(IsReleaseBuild());
}

void TransferReleasePreferences(bool releaseBuild)
{
    // The checks from here to the question return without a message. The user is asked only when
    // the two folders differ, the release one has a prefs.ini and the current one has none.
    if (releaseBuild)
        return;
    // A backup means this build's folder has been used before.
    if (!ListBackups(PrefsBackupHandler()).isEmpty())
        return;
    if (!PrefsDirArgument().isEmpty())
        return;
    const QString current = SettingsFolder();
    const QString release = ResolveSettingsFolder(true);
    if (current == release)
        return;
    const QFileInfo currentPrefs(current + QStringLiteral("/prefs.ini"));
    const QFileInfo releasePrefs(release + QStringLiteral("/prefs.ini"));
    if (currentPrefs.exists() || !releasePrefs.exists())
        return;
    if (!ShowInfoMessage(Tr("Preferences Transfer"),
                         Tr("You appear to be running a pre-release version of %1 without existing "
                            "preferences.\n\nHowever we have detected preferences from a release version.\n\n"
                            "Would you like those release preferences transfered to this pre-release version?")
                             .arg(kProduct),
                         true, false))
        return;
    // absolutePath() of a file is the folder holding it, so the whole folder is copied, not just
    // prefs.ini.
    const QString from = releasePrefs.absolutePath();
    const QString to = currentPrefs.absolutePath();
    // On a first start the folder may not exist yet, and CopyFolderContents returns without
    // copying when its target is absent.
    QDir().mkpath(to);
    CopyFolderContents(from, to);
    ShowInfoMessage(Tr("Preferences Transfer"),
                    Tr("Preferences have been transfered from: \n\n%1 \nto \n%2 \n\n%3 will now continue to "
                       "launch with these preferences.")
                        .arg(from, to, kProduct));
}

void CopyFolderContents(const QString& source, const QString& target)
{
    const QDir from(source);
    const QDir to(target);
    if (!from.exists() || !to.exists())
        return;
    qDebug().noquote() << "Copying " + from.absolutePath() + " to " + to.absolutePath();
    // NoDotAndDotDot is essential to the recursion: "." would lead back into the same folder
    // without end and ".." out of it. Hidden entries are not listed, as the filter does not ask
    // for them.
    const QFileInfoList entries = from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
    {
        // A link to a folder may lead back up the tree: it is not followed.
        if (entry.isDir() && entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (entry.isDir())
        {
            // A subfolder already there is merged into. If mkdir fails, the call below finds no
            // target and returns, and the loop goes on with the next entry.
            if (!to.exists(name))
                to.mkdir(name);
            CopyFolderContents(entry.absoluteFilePath(), to.absoluteFilePath(name));
            continue;
        }
        const QString targetName = to.absolutePath() + QDir::separator() + name;
        qDebug().noquote() << "Copying " + entry.absoluteFilePath() + " to " + targetName;
        // An existing file is kept; a failed copy leaves the rest to go.
        QFile::copy(entry.absoluteFilePath(), targetName);
    }
}

QString ImportPreferences(bool askBeforeOverwrite)
{
    const Project* project = GetCurrentProject();
    if (project && !project->IsEmpty())
    {
        ShowCriticalMessage(Tr("Import Preferences"),
                            Tr("You may not import preferences with an active project. Please select File > "
                               "New from the menu and try again."));
        return QString();
    }
    const QString filter = Tr("%1 Preferences (*.%2 *.%3 *.%4)")
                               .arg(kProduct, QStringLiteral("kwprefs"), QStringLiteral("kwzip"),
                                    QStringLiteral("kwvendor"));
    const QStringList chosen = FileDialog::GetFileNameSingleFilter(
        MainWindowWidget(), Tr("Import Prefences"), filter, DocumentsFolder(), FileDialog_Open);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return QString();
    const QString path = chosen.first();
    // Only a "kwprefs" file brings the question, and only when the caller wants it. A bundle's
    // path is returned at once, since PrefsCommands::ApplyPrefsFile passes it to the import dialog
    // instead of replacing prefs.ini.
    if (path.endsWith(QLatin1String("kwprefs")) && askBeforeOverwrite &&
        !ShowWarningMessage(Tr("Import Preferences"), Tr("Current preferences will be overwritten. Continue?"),
                            true, true))
        return QString();
    return path;
}
