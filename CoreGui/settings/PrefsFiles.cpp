#include "CoreGui/settings/PrefsFiles.h"

#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>

#include <memory>

namespace
{
constexpr int kOpenTries = 10;
constexpr int kOpenRetryMs = 500;
constexpr int kLoadAttempts = 3;

PrefsFileHooks g_hooks;

void Sleep(int ms)
{
    if (g_hooks.sleep)
        g_hooks.sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

qint64 WriteBytes(QFile& file, const QByteArray& bytes)
{
    if (g_hooks.write)
        return g_hooks.write(file, bytes);
    return file.write(bytes);
}

QString ProgramFolder()
{
    if (!g_hooks.programFolder.isEmpty())
        return g_hooks.programFolder;
    return QCoreApplication::applicationDirPath();
}

// Writes `source` to `target` through a file that replaces the target only
// once the whole copy is on disk.
bool ReplaceWithCopy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    ReplacingFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd())
    {
        const QByteArray chunk = in.read(1 << 16);
        if ((chunk.isEmpty() && in.error() != QFileDevice::NoError) || out.write(chunk) != chunk.size())
        {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}
} // namespace

void SetPrefsFileHooks(const PrefsFileHooks& hooks)
{
    g_hooks = hooks;
}

QString PrefsFilePath()
{
    return SettingsFolder() + QStringLiteral("/prefs.ini");
}

int AppPrefs::LoadFromFile(const QString& path)
{
    if (!QFile::exists(path))
    {
        qWarning("No preferences file found");
        return 1;
    }
    QFile file(path);
    bool open = false;
    for (int tries = 0; tries < kOpenTries && !open; ++tries)
    {
        open = file.open(QIODevice::ReadOnly);
        if (!open)
            Sleep(kOpenRetryMs);
    }
    if (!open)
    {
        qWarning("Couldn't open preferences file for reading");
        return 2;
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed)
    {
        qWarning("Couldn't open preferences file for reading");
        return 2;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qDebug().noquote() << error.errorString();
        return 2;
    }
    FromJson(doc.isObject() ? doc.object() : QJsonObject());
    return 0;
}

bool AppPrefs::SaveToFile(const QString& path) const
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());

    QJsonObject obj;
    ToJson(obj);
    const QByteArray text = QJsonDocument(obj).toJson(QJsonDocument::Indented);

    // "prefs.ini.new" takes the place of "prefs.ini" only once it is on the
    // disk, so a crash cannot leave an empty or partial "prefs.ini"; the
    // previous content stays as "prefs.ini.old".
    ReplacingFile next(path);
    next.setTemporarySuffix(QStringLiteral(".new"));
    next.setKeepPrevious(QStringLiteral(".old"));
    if (g_hooks.rename)
        next.setRenamer(g_hooks.rename);
    if (!next.open(QIODevice::WriteOnly))
    {
        qWarning("Couldn't open preferences file for writing");
        return false;
    }
    if (WriteBytes(next, text) != text.size())
    {
        next.cancelWriting();
        qWarning("Couldn't write preferences file: writing the new file failed");
        return false;
    }
    if (!next.commit())
    {
        qWarning("Couldn't write preferences file: %s", qPrintable(next.errorString()));
        return false;
    }
    return true;
}

bool LoadPrefs()
{
    AppPrefs* live = GetAppPrefs();
    if (!live)
        return false;
    const QString path = PrefsFilePath();
    std::unique_ptr<AppPrefs> record;
    for (int attempt = 1;; ++attempt)
    {
        record = std::make_unique<AppPrefs>();
        const int result = record->LoadFromFile(path);
        if (result == 0)
            break;
        if (result == 1 || attempt >= kLoadAttempts)
            return false;
    }
    *live = *record;

    for (const QString& overlay : {SettingsFolder() + QStringLiteral("/defaultprefs.ini"),
                                   ProgramFolder() + QStringLiteral("/defaultprefs.ini")})
    {
        if (QFile::exists(overlay) && record->LoadFromFile(overlay) == 0)
            *live = *record;
    }
    // The live devices were replaced; the caller selects one again.
    SetCurrentDevice(nullptr);
    return true;
}

bool LoadPrefsWithFallback()
{
    if (LoadPrefs())
        return true;
    const PrefsBackupHandler handler;
    const QFileInfoList backups = ListBackups(handler);
    if (backups.isEmpty())
        return false;
    const QString newest = backups.last().absoluteFilePath();
    qDebug("Failed to load prefs.ini");
    qDebug().noquote() << QStringLiteral("Attempting to load most recent backup: ") + newest;
    if (!newest.isEmpty())
        ReplaceWithCopy(newest, PrefsFilePath());
    return LoadPrefs();
}

bool ExportPrefsFile(const QString& destination)
{
    const QString source = PrefsFilePath();
    if (destination.isEmpty() || !QFileInfo(source).isFile())
        return false;
    if (QFile::exists(destination))
        QFile::remove(destination);
    return QFile::copy(source, destination);
}

bool RestorePrefsFile(const QString& source)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    return ReplaceWithCopy(source, PrefsFilePath());
}

// --- start-up preferences ---

bool StartupPrefs::FromJson(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qDebug().noquote() << error.errorString();
        return false;
    }
    ReadPrefBool(doc.object(), QLatin1StringView("ReuseSingleInstance"), ReuseSingleInstance);
    return true;
}

bool StartupPrefs::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
    {
        qWarning("Couldn't open start-up preferences for reading");
        return false;
    }
    return FromJson(file.readAll());
}

QByteArray StartupPrefs::ToJson() const
{
    QJsonObject obj;
    obj.insert(QLatin1StringView("ReuseSingleInstance"), ReuseSingleInstance);
    return QJsonDocument(obj).toJson(QJsonDocument::Indented);
}

bool StartupPrefs::SaveToFile(const QString& path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ReplacingFile file(path);
    if (!file.open(QIODevice::WriteOnly))
    {
        qWarning("Couldn't open preferences file for writing");
        return false;
    }
    const QByteArray text = ToJson();
    if (file.write(text) != text.size())
    {
        file.cancelWriting();
        qWarning("Couldn't write start-up preferences");
        return false;
    }
    return file.commit();
}

QString StartupPrefs::FilePath()
{
    return SettingsFolder() + QStringLiteral("/startupprefs.ini");
}

StartupPrefs& GetStartupPrefs()
{
    static StartupPrefs prefs;
    return prefs;
}
