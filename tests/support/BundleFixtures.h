#pragma once

// Bundle tests: a home, Documents and settings folder of their own, zip
// archives written by python3's zipfile from a description, and archives
// read back by python3 and unzip.

#include "support/Python.h"
#include "support/TestData.h"

#include "CoreGui/foundation/SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace BundleFixtures
{
// HOME (and so Documents) and the settings folder inside one temporary
// folder while the object lives.
struct Sandbox
{
    QTemporaryDir dir;
    QByteArray oldHome = qgetenv("HOME");
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");

    Sandbox()
    {
        QDir().mkpath(Home() + QStringLiteral("/Documents"));
        QDir().mkpath(Settings() + QStringLiteral("/presets"));
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        qputenv("HOME", Home().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        SetSettingsFolder(Settings());
    }
    ~Sandbox()
    {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    QString Home() const { return dir.filePath(QStringLiteral("home")); }
    QString Documents() const { return Home() + QStringLiteral("/Documents"); }
    QString Library(const QString& sub) const { return Documents() + QStringLiteral("/Kerfwerks/") + sub + QLatin1Char('/'); }
    QString Settings() const { return dir.filePath(QStringLiteral("settings")); }
    QString Path(const QString& name) const { return dir.filePath(name); }
};

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One entry for MakeArchive: a name and its text.
inline QJsonObject Entry(const QString& name, const QByteArray& bytes)
{
    QJsonObject e;
    e.insert(QStringLiteral("name"), name);
    e.insert(QStringLiteral("b64"), QString::fromLatin1(bytes.toBase64()));
    return e;
}

// The manifest document of a bundle with these items.
inline QByteArray Manifest(const QJsonArray& items, const QString& product = QStringLiteral("2.0.03"),
                           const QString& format = QStringLiteral("1.0"))
{
    QJsonObject version{{QStringLiteral("Bundle"), format}, {QStringLiteral("Kerfwerks"), product}};
    QJsonObject root{{QStringLiteral("guid"), QStringLiteral("abcdefghij")},
                     {QStringLiteral("manifest"), items},
                     {QStringLiteral("version"), version}};
    return QJsonDocument(QJsonObject{{QStringLiteral("KerfwerksSoftware"), root}}).toJson();
}

inline QJsonObject Item(const QString& action, const QString& name, const QString& filename,
                        const QString& group = QString(), qint64 size = 0)
{
    QJsonObject item{{QStringLiteral("action"), action},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("filename"), filename},
                     {QStringLiteral("source"), filename},
                     {QStringLiteral("size"), size}};
    if (!group.isEmpty())
        item.insert(QStringLiteral("group"), group);
    return item;
}

inline QString ScriptText()
{
    return QString::fromUtf8(ReadFile(TestDataPath(QStringLiteral("/bundle/make_bundle.py"))));
}

// Writes the archive with python3's zipfile; false with the reason.
inline bool MakeArchive(const QString& path, const QJsonArray& entries, QString& error)
{
    const QJsonObject request{{QStringLiteral("path"), path}, {QStringLiteral("entries"), entries}};
    QByteArray out;
    return RunPython(ScriptText(), QJsonDocument(request).toJson(), out, error);
}

// What python3's zipfile reads of an archive: {"bad": first bad entry or
// null, "entries": [{"name", "size", "method", "crc"}], in archive order}.
inline QJsonObject PythonZipInfo(const QString& path, QString& error)
{
    const QString script = QStringLiteral(
        "import json, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.stdin.read())\n"
        "print(json.dumps({'bad': z.testzip(), 'entries': [{'name': i.filename, 'size': i.file_size,"
        " 'method': i.compress_type, 'crc': i.CRC, 'utf8': bool(i.flag_bits & 0x800)} for i in z.infolist()]}))\n");
    QByteArray out;
    if (!RunPython(script, path.toUtf8(), out, error))
        return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}

// One entry's bytes as python3 reads them.
inline QByteArray PythonEntry(const QString& path, const QString& name, QString& error)
{
    const QString script = QStringLiteral(
        "import sys, zipfile, json\n"
        "a = json.loads(sys.stdin.read())\n"
        "sys.stdout.buffer.write(zipfile.ZipFile(a[0]).read(a[1]))\n");
    QByteArray out;
    RunPython(script, QJsonDocument(QJsonArray{path, name}).toJson(), out, error);
    return out;
}

inline QByteArray RunUnzip(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QByteArray();
    if (code)
        *code = process.exitCode();
    return process.readAll();
}
} // namespace BundleFixtures
