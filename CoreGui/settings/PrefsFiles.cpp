#include "CoreGui/settings/PrefsFiles.h"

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
#include <QSaveFile>
#include <QThread>

#include <memory>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <unistd.h>
#endif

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

// Replaces `to` in one step: readers see the old file or the new one.
bool RenameOver(const QString& from, const QString& to)
{
    if (g_hooks.rename)
        return g_hooks.rename(from, to);
#ifdef Q_OS_UNIX
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    QFile::remove(to);
    return QFile::rename(from, to);
#endif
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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd())
    {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
        {
            out.cancelWriting();
            break;
        }
        if (out.write(chunk) != chunk.size())
        {
            out.cancelWriting();
            break;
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

    const QString newPath = path + QStringLiteral(".new");
    QFile next(newPath);
    if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        qWarning("Couldn't open preferences file for writing");
        return false;
    }
    bool ok = WriteBytes(next, text) == text.size();
    ok = ok && next.flush();
#ifdef Q_OS_UNIX
    // On disk before it replaces the old file, so a crash cannot leave an
    // empty "prefs.ini".
    ok = ok && ::fsync(next.handle()) == 0;
#endif
    next.close();
    ok = ok && next.error() == QFileDevice::NoError;

    const auto fail = [&](const char* what)
    {
        qWarning("Couldn't write preferences file: %s", what);
        QFile::remove(newPath);
        return false;
    };
    if (!ok)
        return fail("writing the new file failed");

    if (QFile::exists(path))
    {
        const QString oldPath = path + QStringLiteral(".old");
        if (QFile::exists(oldPath) && !QFile::remove(oldPath))
            return fail("the previous file could not be removed");
        if (!QFile::copy(path, oldPath))
            return fail("the previous file could not be kept");
    }
    if (!RenameOver(newPath, path))
        return fail("the new file could not replace the old one");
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
    QSaveFile file(path);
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
