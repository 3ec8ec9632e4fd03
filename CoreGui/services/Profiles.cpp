/*
 * Keeps the running profile's identity, reads and writes the profile list, and creates, copies,
 * deletes and starts profiles. The list is a QVariantMap owned by the caller: LoadProfileConfig
 * fills it, DuplicateProfile and DeleteProfile change it after their work on disk, and
 * SaveProfileConfig makes the change last. IsProfileKeyUsable guards copying, deleting and
 * restarting before a key is used as a folder. New processes go through LaunchNewInstance to the
 * current ProcessLauncher.
 */
#include "CoreGui/services/Profiles.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/ProcessLauncher.h"
#include "CoreGui/settings/JsonFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace
{
struct CurrentProfile
{
    QString key = QLatin1String(kDefaultProfileKey);
    QString name = QStringLiteral("Default");
    QString icon = QStringLiteral("profile_logo");
    bool core = true;
};

CurrentProfile& Current()
{
    static CurrentProfile current;
    return current;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QVariantMap DefaultEntry()
{
    return QVariantMap{{QStringLiteral("name"), QStringLiteral("Default")},
                       {QStringLiteral("icon"), QStringLiteral("profile_logo")}};
}

// Makes a path absolute and removes doubled slashes and dot parts, so that two spellings of one
// folder compare equal as text.
QString Clean(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString ProfilesRoot()
{
    return Clean(ProfileFolder() + QStringLiteral("/profiles"));
}

// The folder a process with that key would write into.
bool IsRunningProfile(const QString& key)
{
    // The key alone is not enough: when IdentifyCurrentProfile fails it hands out the default key,
    // although the process may write into some profile's folder.
    return key == CurrentProfileKey() || Clean(ProfileFolder(key)) == Clean(SettingsFolder());
}
} // namespace

QString CurrentProfileKey()
{
    return Current().key;
}

QString CurrentProfileName()
{
    return Current().name;
}

QString CurrentProfileIcon()
{
    return Current().icon;
}

bool RunningInCoreFolder()
{
    return Current().core;
}

void SetCurrentProfile(const QString& key, const QString& name, const QString& icon, bool core)
{
    Current() = CurrentProfile{key, name, icon, core};
}

bool IdentifyCurrentProfile(QString& key, QString& name, QString& icon, bool& core)
{
    // Set before anything can fail, so a false return still leaves usable values.
    key = QLatin1String(kDefaultProfileKey);
    name = QStringLiteral("Default");
    icon = QStringLiteral("profile_logo");
    core = true;

    QVariantMap list;
    QString error;
    if (!LoadProfileConfig(list, error))
    {
        qDebug() << "Error loading profiles:";
        qDebug() << error;
        return false;
    }
    const QString folder = SettingsFolder();
    if (folder == ProfileFolder())
    {
        qDebug() << "Using the core prefs dir";
        core = true;
        return true;
    }
    // Cleaning drops a trailing slash, which would make fileName() empty: "profiles/abc/" gives
    // "abc".
    const QString own = QFileInfo(QDir::cleanPath(folder)).fileName();
    // The loaded list also holds the two reserved keys, so contains() alone would accept a folder
    // that bears one of their names.
    if (!own.isEmpty() && own != QLatin1String(kDefaultProfileKey) && own != QLatin1String(kShowAtStartKey) &&
        list.contains(own))
    {
        const QVariantMap entry = list.value(own).toMap();
        key = own;
        name = entry.value(QStringLiteral("name")).toString();
        icon = entry.value(QStringLiteral("icon")).toString();
        core = false;
        return true;
    }
    qDebug() << "Not using a managed prefs dir:";
    qDebug() << folder;
    return false;
}

bool LoadProfileConfig(QVariantMap& list, QString& error)
{
    list.clear();
    JsonFile file(ProfilesJsonPath());
    bool ok = true;
    // A file that could not be opened counts as no list yet and is no error; one that was opened
    // but carries an error text is.
    if (!file.errorString.isEmpty() || !file.fileOpened)
    {
        if (file.fileOpened)
        {
            error = file.errorString;
            return false;
        }
        return true;
    }
    if (file.root.typeId() == QMetaType::QVariantMap)
        list = file.root.toMap();
    else
    {
        error = QStringLiteral("Profile config is malformed");
        ok = false;
    }
    // Reached for a malformed top level too, so the caller gets the default entry along with the
    // false.
    list.insert(QLatin1String(kDefaultProfileKey), DefaultEntry());
    if (!list.contains(QLatin1String(kShowAtStartKey)))
        list.insert(QLatin1String(kShowAtStartKey), false);
    return ok;
}

bool SaveProfileConfig(QVariantMap list, QString& error)
{
    // The list is a copy, so the caller's map keeps its default entry.
    list.remove(QLatin1String(kDefaultProfileKey));
    // A first profile made while running elsewhere finds no core folder yet.
    QDir().mkpath(ProfileFolder());
    JsonFile file(list);
    if (!file.Save(ProfilesJsonPath()))
    {
        error = file.errorString;
        return false;
    }
    return true;
}

QString NewProfileKey()
{
    // The braced UUID has 38 characters, which give 52 of Base64; the expression then drops
    // whatever is not a letter or digit, such as the "=" padding.
    const QByteArray uuid = QUuid::createUuid().toString(QUuid::WithBraces).toLatin1();
    static const QRegularExpression other(QStringLiteral("[^a-zA-Z0-9]+"));
    QString text = QString::fromLatin1(uuid.toBase64()).remove(other);
    if (text.size() >= 9)
    {
        const quint64 r = QRandomGenerator::global()->generate64() & 0xFFFFFFFFu;
        // Scales a 32-bit random number to a start below size - 8, so eight characters always fit.
        // For 51 characters the starts run from 0 to 42; r = 0x80000000 gives 21.
        const qsizetype start = qsizetype((r * quint64(text.size() - 8)) >> 32);
        text = text.mid(start, 8);
    }
    return text;
}

bool IsProfileKeyUsable(const QString& key)
{
    // Turns down the empty key, the starred reserved keys and keys with a dot or slash.
    static const QRegularExpression usable(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!usable.match(key).hasMatch())
        return false;
    // Checks the folder that ProfileFolder really gives for the key, not just the key's spelling.
    return QFileInfo(Clean(ProfileFolder(key))).absolutePath() == ProfilesRoot();
}

bool EnsureProfileFolder(const QString& key)
{
    const QString folder = ProfileFolder(key);
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

bool DuplicateProfile(const QString& source, QVariantMap& list, QString& newKey, QString& error)
{
    // Filled before the checks, so a failed call changes newKey as well; only a true return means
    // that the list has it.
    newKey = NewProfileKey();
    // A usable source whose folder is missing gets an empty one here, so a listed profile that has
    // no folder yet can still be duplicated.
    if (!IsProfileKeyUsable(source) || !EnsureProfileFolder(source))
    {
        error = Tr("Source profile directory does not exist!");
        return false;
    }
    if (!EnsureProfileFolder(newKey))
    {
        error = Tr("Unable to create new profile directory!");
        return false;
    }
    const QString prefs = ProfileFolder(source) + QStringLiteral("//prefs.ini");
    // A source without preferences is no error; the new profile then starts with an empty folder.
    if (QFileInfo::exists(prefs) && !QFile::copy(prefs, ProfileFolder(newKey) + QStringLiteral("//prefs.ini")))
    {
        error = Tr("Error while copying the preferences!");
        return false;
    }
    const QVariantMap entry = list.value(source).toMap();
    list.insert(newKey, QVariantMap{{QStringLiteral("name"), entry.value(QStringLiteral("name")).toString()},
                                    {QStringLiteral("icon"), entry.value(QStringLiteral("icon")).toString()}});
    return true;
}

bool DeleteProfile(const QString& key, QVariantMap& list, QString& error)
{
    // Only a profile's own folder, and never the one this process writes
    // into.
    if (!IsProfileKeyUsable(key) || IsRunningProfile(key))
    {
        error = Tr("Error while removing profile directory!");
        return false;
    }
    QDir folder(ProfileFolder(key));
    // A missing folder counts as removed and the entry still goes. If the removal fails the entry
    // stays, though part of the contents may be gone already.
    if (folder.exists() && !folder.removeRecursively())
    {
        error = Tr("Error while removing profile directory!");
        return false;
    }
    list.remove(key);
    return true;
}

void RestartApplication(const QString& key, bool keepArguments)
{
    // The empty key is let past first, because IsProfileKeyUsable would turn it down.
    if (!key.isEmpty() && !IsProfileKeyUsable(key))
    {
        qDebug() << "Not a profile key:" << key;
        return;
    }
    LaunchNewInstance(ProfileFolder(key), keepArguments, QString());
}

bool LaunchNewInstance(const QString& folder, bool keepArguments, const QString& extra)
{
    ProcessLauncher& launcher = GetProcessLauncher();
    QStringList arguments;
    if (keepArguments)
    {
        const QStringList running = launcher.Arguments();
        // Entry 0 is the program path, which StartDetached gets separately.
        for (qsizetype i = 1; i < running.size(); ++i)
        {
            if (running[i] == QLatin1String("--forcenew"))
                continue;
            if (running[i] == QLatin1String("--prefsdir"))
            {
                ++i; // its folder goes with it
                continue;
            }
            arguments.append(running[i]);
        }
    }
    // Added after the old occurrences were dropped, so it is not doubled. Running as "app
    // --prefsdir A file --forcenew" and given folder B, the new arguments are "file --forcenew
    // --prefsdir B".
    arguments.append(QStringLiteral("--forcenew"));
    if (!folder.isEmpty())
        arguments << QStringLiteral("--prefsdir") << folder;
    if (!keepArguments && !extra.isEmpty())
        arguments.append(extra);
    return launcher.StartDetached(launcher.ProgramPath(), arguments);
}
