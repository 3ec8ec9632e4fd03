#include "CoreGui/settings/PrefsBackups.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/MachineSettingsFile.h"
#include "CoreGui/settings/PrefsFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace
{
constexpr auto kPrefsExtension = "kwprefs";
constexpr int kMaxPrefsBackups = 250;
constexpr int kMaxMachineBackups = 50;
constexpr auto kStampFormat = "yyyyMMdd_hhmmss";

std::function<QDateTime()> g_clock;

QDateTime Now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

QString Stamp()
{
    return Now().toString(QLatin1StringView(kStampFormat));
}

QString PrefsPattern()
{
    return QStringLiteral("*.%1").arg(QLatin1StringView(kPrefsExtension));
}

// Deletes the first names in code-unit order until `keep` remain.
void Prune(const QDir& folder, const QString& pattern, int keep)
{
    QStringList names = folder.entryList({pattern}, QDir::Files | QDir::Hidden);
    if (names.size() <= keep)
        return;
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b)
              { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    const qsizetype excess = names.size() - keep;
    for (qsizetype i = 0; i < excess; ++i)
        QFile::remove(folder.filePath(names.at(i)));
}

QString Tr(const char* text, const char* comment)
{
    return QCoreApplication::translate("QObject", text, comment);
}

// A value as the browser lists it: 12 as "12", 1.5 as "1.50000".
QString ValueText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isString())
        return value.toString();
    if (value.isDouble())
    {
        QString text = QString::number(value.toDouble(), 'f', 5);
        if (text.endsWith(QLatin1StringView(".00000")))
            text.chop(6);
        return text;
    }
    return QString();
}

bool IsUsableGuid(const QString& guid)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9{}_-]{1,64}$"));
    return allowed.match(guid).hasMatch();
}
} // namespace

void SetBackupClock(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

QFileInfoList ListBackups(const BackupHandler& handler)
{
    if (!handler.usable || !handler.dir.exists())
        return {};
    QFileInfoList files = handler.dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b)
              { return QString::compare(a.fileName(), b.fileName(), Qt::CaseSensitive) < 0; });
    return files;
}

QString BackupDisplayName(const QFileInfo& file)
{
    const QString base = file.fileName().section(QLatin1Char('.'), 0, 0);
    const QDateTime when = QDateTime::fromString(base, QLatin1StringView(kStampFormat));
    if (!when.isValid())
        return QString();
    return QLocale().toString(when, QLocale::ShortFormat);
}

// --- preferences ---

PrefsBackupHandler::PrefsBackupHandler()
{
    dir = QDir(PrefsBackupFolder(), PrefsPattern(), QDir::NoSort, QDir::Files);
}

QString PrefsBackupHandler::Title() const
{
    return Tr("Load Preferences Backup", "load a preferences backup file");
}

QString PrefsBackupHandler::Describe(const QFileInfo& file) const
{
    QString html = Tr("<b>Backup Created:</b> %1\n\n",
                      "format string for showing time & date a backup was created, with %1 being the "
                      "substituted date/time")
                       .arg(BackupDisplayName(file).toHtmlEscaped());

    // Only the device list: reading the whole file would also replace the
    // document's layer settings and the display units.
    QList<DeviceRecord*> devices;
    QFile in(file.absoluteFilePath());
    if (in.open(QIODevice::ReadOnly))
    {
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
        if (doc.isObject())
            devices = ReadDeviceList(doc.object().value(QLatin1StringView("DeviceList")));
    }
    if (devices.isEmpty())
        return html + Tr("No configured devices found.\n\n", "error message in preferences backup browser");

    html += Tr("<h2>Devices:</h2>\n\n<ul>\n", "backup browser header for list of devices (lasers)");
    for (const DeviceRecord* device : std::as_const(devices))
        html += QStringLiteral("<li>%1 (%2)</li>\n")
                    .arg(device->typeName.toHtmlEscaped(), device->displayName.toHtmlEscaped());
    html += QStringLiteral("</ul>\n");
    qDeleteAll(devices);
    return html;
}

bool SavePreferencesWithBackup()
{
    const QString prefsPath = PrefsFilePath();
    if (QFile::exists(prefsPath))
    {
        const QDir folder(PrefsBackupFolder());
        Prune(folder, PrefsPattern(), kMaxPrefsBackups - 1);
        // QFile::copy never replaces a file: a second save within the same
        // second keeps the first copy.
        QFile::copy(prefsPath, folder.filePath(
                                   QStringLiteral("%1.%2").arg(Stamp(), QLatin1StringView(kPrefsExtension))));
    }
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->SaveToFile(prefsPath);
}

// --- machine settings ---

QString MachineBackupFolderFor(const QString& guid)
{
    if (!IsUsableGuid(guid))
    {
        qDebug().noquote() << "No machine settings backup folder for the device GUID" << guid;
        return QString();
    }
    const QString root = QDir(MachineSettingsBackupFolder()).canonicalPath();
    const QString folder = QDir(MachineSettingsBackupFolder(guid)).canonicalPath();
    if (root.isEmpty() || folder.isEmpty() || !folder.startsWith(root + QLatin1Char('/')))
    {
        qDebug().noquote() << "Machine settings backup folder outside the backup folder:" << folder;
        return QString();
    }
    return folder;
}

MachineBackupHandler::MachineBackupHandler(const QString& guid)
{
    const QString folder = MachineBackupFolderFor(guid);
    usable = !folder.isEmpty();
    dir = QDir(folder, QStringLiteral("*.kwset"), QDir::NoSort, QDir::Files);
}

QString MachineBackupHandler::Title() const
{
    return Tr("Load Machine Settings Backup", "load a machine settings backup file");
}

QString MachineBackupHandler::Describe(const QFileInfo& file) const
{
    QString html = Tr("<b>Backup Created:</b> %1\n\n", "status message in preferences backup browser")
                       .arg(BackupDisplayName(file).toHtmlEscaped());
    QFile in(file.absoluteFilePath());
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    if (bytes.isEmpty())
        return html;

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return html + QStringLiteral("Machine settings parse error:\n%1 %2")
                          .arg(QString::number(error.offset), error.errorString().toHtmlEscaped());

    html += Tr("<h2>Settings:</h2>\n\n<ul>\n", "display header for backup browser settings for a device");
    const QJsonArray settings = doc.object().value(QLatin1StringView("Settings")).toArray();
    for (const QJsonValue& element : settings)
    {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        if (!item.contains(QLatin1StringView("ID")) || !item.contains(QLatin1StringView("Value")))
            continue;
        const QJsonValue desc = item.value(QLatin1StringView("Desc"));
        const QString description = desc.isString() ? desc.toString() : QString();
        html += QStringLiteral("<li><b>%1:</b> %2</li>\n")
                    .arg(description.toHtmlEscaped(),
                         ValueText(item.value(QLatin1StringView("Value"))).toHtmlEscaped());
    }
    html += QStringLiteral("</ul>\n");
    return html;
}

bool SaveMachineSettingsBackup(const QString& guid, const MachineSettingList& rows,
                               const MachineSettingValues& snapshot, const QString& driverName)
{
    if (guid.isEmpty())
        return false;
    const QString folder = MachineBackupFolderFor(guid);
    if (folder.isEmpty())
        return false;
    const QString path = QStringLiteral("%1/%2.kwset").arg(folder, Stamp());
    // A second backup within the same second would replace the one taken
    // before the first write, which holds the values the user may want back.
    if (QFileInfo::exists(path))
        return true;
    if (!SaveMachineSettingsFile(path, rows, snapshot, driverName, false))
        return false;
    // Only once the new backup is safe may the oldest go.
    Prune(QDir(folder), QStringLiteral("*.kwset"), kMaxMachineBackups);
    return true;
}
