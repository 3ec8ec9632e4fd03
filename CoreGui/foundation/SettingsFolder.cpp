/*
 * Works out where settings, profiles, backups and themes are kept, and holds the table of
 * environment variables. The settings folder is found once under a mutex and cached;
 * SetSettingsFolder() overrides the cache, and the backup and theme folders follow it from then
 * on. The profile paths start from the per-user configuration folder and the environment file from
 * the home folder, so neither moves with "--prefsdir". The first SettingsFolder() call has to come
 * after the application object exists, or the cached answer misses the command line.
 */
#include "CoreGui/foundation/SettingsFolder.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/ReplacingFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
// Guards the two variables below. It is not recursive, so code that runs under it must not call
// SettingsFolder() or SetSettingsFolder().
QMutex g_lock;
QString g_folder;
bool g_resolved = false;

const QString kProduct = QStringLiteral("Kerfwerks");
const QString kPrefsDir = QStringLiteral("--prefsdir");

QStringList ApplicationArguments()
{
    // Before the application object exists there are no arguments to read.
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

// A location computed before the application name was known names
// "<untitled>" in its place.
QString RepairUntitled(QString path)
{
    const QString untitled = QStringLiteral("<untitled>");
    if (path.contains(untitled))
        return path.replace(untitled, kProduct);
    // Where the placeholder itself was translated, the plain text above does not match. An empty
    // translation is left out because an empty text is found in every path, and the product name
    // would be put in everywhere.
    const QString translated = QCoreApplication::translate("QObject", "<untitled>");
    if (!translated.isEmpty() && path.contains(translated))
        path.replace(translated, kProduct);
    return path;
}

// The per-user configuration folder of this build, or of the release build.
QString ConfigLocation(bool releaseFolder = false)
{
    QString folder = RepairUntitled(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    if (!releaseFolder && !IsReleaseBuild())
        folder += QLatin1Char('-') + AppVersion::ChannelName();
    return folder;
}

QString FolderAfterPrefsDir(const QStringList& arguments)
{
    // A "--prefsdir" as the last argument has nothing after it and is passed over. An empty text
    // after it ends the search, and the callers then fall back to the variable.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
    {
        if (arguments[i] == kPrefsDir)
            return arguments[i + 1];
    }
    return QString();
}

QString EnsureFolder(const QString& path)
{
    // Creation failures are not reported: the path is returned anyway.
    QDir().mkpath(path);
    return path;
}

QString AbsoluteFolder(const QString& path)
{
    // cleanPath drops doubled and trailing slashes, so one is added back: "/s/backup//prefs/"
    // gives "/s/backup/prefs/".
    return EnsureFolder(QDir::cleanPath(QDir(path).absolutePath())) + QLatin1Char('/');
}

struct EnvVariable
{
    const char* name;
    const char* on;
    const char* off;
};

// The setters use fixed indices into this table, so its order matters. The off column doubles as
// the default; the last row has the same value in both columns and does not change with the
// switch.
constexpr EnvVariable kEnvVariables[] = {
    {"QT_ENABLE_HIGHDPI_SCALING", "1", "0"},
    {"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round", "Passthrough"},
    {"QT_AUTO_SCREEN_SCALE_FACTOR", "1", "0"},
    {"QT_SCREEN_SCALE_FACTORS", "1", "1"},
};

const EnvVariable& Variable(int index)
{
    return kEnvVariables[index];
}
} // namespace

QString SettingsFolder()
{
    QMutexLocker lock(&g_lock);
    if (!g_resolved)
    {
        g_folder = ResolveSettingsFolder();
        g_resolved = true;
    }
    return g_folder;
}

void SetSettingsFolder(const QString& folder)
{
    QMutexLocker lock(&g_lock);
    g_folder = folder;
    g_resolved = true;
}

QString ResolveSettingsFolder()
{
    return ResolveSettingsFolder(ApplicationArguments());
}

QString ResolveSettingsFolder(bool releaseFolder)
{
    return ResolveSettingsFolder(ApplicationArguments(), releaseFolder);
}

QString ResolveSettingsFolder(const QStringList& arguments, bool releaseFolder)
{
    QString folder = FolderAfterPrefsDir(arguments);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("KW_SETTINGSFOLDER");
    if (folder.isEmpty())
        folder = ConfigLocation(releaseFolder);
    // A relative folder is taken from the working directory at this moment: "prefs" started in
    // "/home/u" gives "/home/u/prefs".
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString PrefsDirArgument()
{
    return PrefsDirArgument(ApplicationArguments());
}

QString PrefsDirArgument(const QStringList& arguments)
{
    const QString folder = FolderAfterPrefsDir(arguments);
    if (!folder.isEmpty())
        return folder;
    return qEnvironmentVariable("KW_SETTINGSFOLDER");
}

QString HomeSettingsFolder()
{
    return EnsureFolder(QDir::cleanPath(
        QStringLiteral("%1%2.%3").arg(QDir::homePath(), QString(QDir::separator()), kProduct)));
}

QString DocumentsFolder()
{
    return RepairUntitled(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

bool MakeFolder(const QString& folder, QString* reason)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    // Each missing folder from the top down, as "mkdir -p" makes them and
    // with its reasons: 0777 less the umask, as every program's folders.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (qsizetype i = 0; i < parts.size(); ++i)
    {
        path += QLatin1Char('/') + parts[i];
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            continue;
        // Saved at once, as the Qt calls below can change errno.
        int error = errno;
        // A folder that is already there, or that another program made meanwhile, counts as
        // success. With a plain file at "/a/f", asking for "/a/f/b" reports ENOTDIR, while asking
        // for "/a/f" itself reports EEXIST.
        if (error == EEXIST)
        {
            if (QFileInfo(path).isDir())
                continue;
            // A file in the way: of the folder itself, or of one above it.
            if (i + 1 < parts.size())
                error = ENOTDIR;
        }
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        // Folders made by earlier turns stay.
        return false;
    }
    return true;
}

QString ProfileFolder(const QString& name)
{
    if (name.isEmpty())
        return ConfigLocation();
    return ConfigLocation() + QStringLiteral("//profiles//") + name + QStringLiteral("//");
}

QString ProfilesJsonPath()
{
    return ConfigLocation() + QStringLiteral("//profiles.json");
}

QString BackupRootFolder()
{
    return AbsoluteFolder(SettingsFolder() + QStringLiteral("/backup/"));
}

QString BackupFolder(const QString& name)
{
    return AbsoluteFolder(BackupRootFolder() + QLatin1Char('/') + name + QLatin1Char('/'));
}

QString MachineSettingsBackupFolder(const QString& subName)
{
    if (subName.isEmpty())
        return BackupFolder(QStringLiteral("machine_settings"));
    return BackupFolder(QStringLiteral("machine_settings/") + subName);
}

QString PrefsBackupFolder()
{
    return BackupFolder(QStringLiteral("prefs"));
}

QString ThemesFolder()
{
    return EnsureFolder(SettingsFolder() + QStringLiteral("/themes"));
}

QString ThemeIniPath()
{
    return ThemesFolder() + QStringLiteral("/theme.ini");
}

QString ChosenThemeFile()
{
    // The file may name a built-in theme.
    RegisterBuiltInResources();
    const QString iniPath = ThemeIniPath();
    QFile ini(iniPath);
    if (!ini.exists() || !ini.open(QIODevice::ReadOnly))
        return QString();
    const QString named = QString::fromUtf8(ini.readLine());
    ini.close();
    if (!named.isEmpty() && QFileInfo(named).isFile())
        return named;
    // An empty first line ends here as well. With the file gone, the next call returns at the
    // first test.
    QFile::remove(iniPath);
    return QString();
}

bool MoveFileToFolder(const QFileInfo& file, const QString& folder)
{
    // QFile::rename does not overwrite: a file of that name already in the folder makes it fail,
    // and both files stay.
    return QFile::rename(file.absoluteFilePath(), QDir(folder).absoluteFilePath(file.fileName()));
}

// The texts are compared first, so two equal texts of any shape give 0. Parts are then compared as
// numbers from the left: "1.10.0" against "1.9.3" gives 1, as 10 exceeds 9, and a part that is no
// number counts as 0. Callers have to test for -2 before they read a negative answer as older.
int CompareVersionStrings(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    if (pa.size() != 3 || pb.size() != 3)
        return -2;
    for (int i = 0; i < 3; ++i)
    {
        const qlonglong x = pa[i].toLongLong();
        const qlonglong y = pb[i].toLongLong();
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

EnvSettings::EnvSettings()
{
    // The defaults come first: Write() stores them in a new file and Load() filters by their
    // names. Should the file be neither written nor readable, current stays empty, so Apply() sets
    // nothing and both queries answer false.
    for (int i = 0; i < int(std::size(kEnvVariables)); ++i)
        defaults.insert(QLatin1String(Variable(i).name), QLatin1String(Variable(i).off));
    if (!QFile::exists(FilePath()))
        Write(defaults);
    Load();
}

QString EnvSettings::FilePath()
{
    return HomeSettingsFolder() + QStringLiteral("/env.json");
}

void EnvSettings::Load()
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
    {
        qDebug() << "Unable to open environment variable file for reading.";
        return;
    }
    // A file that is no JSON object reads as an empty one.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
    {
        // Names outside the defaults are dropped, so the file cannot set other variables in the
        // process. A value that is no JSON string, such as the number 1, reads as an empty text.
        if (defaults.contains(it.key()))
            current.insert(it.key(), it.value().toString());
    }
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
    {
        if (!current.contains(it.key()))
            current.insert(it.key(), it.value());
    }
}

void EnvSettings::Write(const QMap<QString, QString>& table) const
{
    QJsonObject object;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        object.insert(it.key(), it.value());
    // A failed write leaves the previous file whole.
    ReplacingFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
    {
        qDebug() << "Unable to open environment variable file for writing.";
        return;
    }
    // The result of write() is not looked at here because commit() fails when a write has failed.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit())
        qDebug() << "Unable to write environment variable file:" << file.errorString();
}

void EnvSettings::Apply() const
{
    for (auto it = current.constBegin(); it != current.constEnd(); ++it)
        qputenv(it.key().toLatin1().constData(), it.value().toLatin1());
}

bool EnvSettings::IsHighDpiScalingEnabled() const
{
    return current.value(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING")) == QLatin1String("1");
}

bool EnvSettings::IsScaleRoundingEnabled() const
{
    return current.value(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY")) == QLatin1String("Round");
}

void EnvSettings::SetHighDpiScaling(bool on)
{
    // Rows 0, 2 and 3 are the scaling variables; row 1 belongs to SetScaleRounding(). Only the
    // table in memory changes; Save() writes it to the file for the next start.
    for (int i : {0, 2, 3})
        current.insert(QLatin1String(Variable(i).name), QLatin1String(on ? Variable(i).on : Variable(i).off));
}

void EnvSettings::SetScaleRounding(bool on)
{
    current.insert(QLatin1String(Variable(1).name), QLatin1String(on ? Variable(1).on : Variable(1).off));
}

QString ApplicationDir()
{
    if (!QCoreApplication::instance())
        return QString();
    return QDir(QCoreApplication::applicationDirPath()).absolutePath();
}
