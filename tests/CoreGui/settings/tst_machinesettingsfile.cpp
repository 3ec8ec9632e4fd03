// Controller settings files: what each kind of row writes, read back by
// Python's json module, and files that cannot be written.

#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/MachineSettingsFile.h"

#include "support/Python.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
MachineSettingList Table()
{
    MachineSettingList rows;
    rows.append(MachineSetting(0, QStringLiteral("Motion"), MachineSetting_Group));
    rows.append(MachineSetting(255, QStringLiteral("Max speed"), MachineSetting_Real, 0, 1000, 2));
    rows.append(MachineSetting(0x10, QStringLiteral("Invert X"), MachineSetting_Bool));
    rows.append(MachineSetting(0x11, QStringLiteral("Steps"), MachineSetting_Integer, 0, 1000, 0));
    rows.append(MachineSetting(0x12, QStringLiteral("Mode"),
                               MachineSettingOptions()
                                   .Add(0, QStringLiteral("Off"))
                                   .Add(2, QStringLiteral("Laser"))
                                   .Add(2, QStringLiteral("Second label"))));
    rows.append(MachineSetting(0x13, QStringLiteral("Unknown mode"),
                               MachineSettingOptions().Add(0, QStringLiteral("Off"))));
    rows.append(MachineSetting(0x14, QStringLiteral("Firmware"), MachineSetting_Text));
    rows.append(MachineSetting(0x15, QStringLiteral("Not read"), MachineSetting_Bool));
    return rows;
}

MachineSettingValues Values()
{
    return {{0, 1}, {255, 1500.25}, {0x10, 1}, {0x11, 80}, {0x12, 2}, {0x13, 7}, {0x14, "v1"}, {0x99, 3}};
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestMachineSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void writtenAsPythonReadsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grbl.kwset"));
        QVERIFY(SaveMachineSettingsFile(path, Table(), Values(), QStringLiteral("GRBL")));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json,sys\n"
                                          "d = json.load(sys.stdin)\n"
                                          "print(sorted(d.keys()))\n"
                                          "print(d['Name'])\n"
                                          "for s in d['Settings']:\n"
                                          "    print(s['ID'], s['Desc'], repr(s['Value']))\n"),
                           ReadFile(path), out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"['Name', 'Settings']", "GRBL", "0xff Max speed 1500.25", "0x10 Invert X True",
                              "0x11 Steps 80", "0x12 Mode 'Laser'", "0x13 Unknown mode None"}));
    }

    void nameOnlyWithADriver()
    {
        const QJsonObject obj = MachineSettingsJson(Table(), Values(), QString());
        QVERIFY(!obj.contains(QStringLiteral("Name")));
        QCOMPARE(obj.value(QStringLiteral("Settings")).toArray().size(), 5);
    }

    void noWritableRows()
    {
        MachineSettingList groups{MachineSetting(0, QStringLiteral("A"), MachineSetting_Group),
                                  MachineSetting(-2, QStringLiteral("B"), MachineSetting_Group)};
        const QJsonObject obj = MachineSettingsJson(groups, {{0, 1}, {-2, 1}}, QStringLiteral("X"));
        QVERIFY(obj.value(QStringLiteral("Settings")).isArray());
        QVERIFY(obj.value(QStringLiteral("Settings")).toArray().isEmpty());
        // Rows without a value write nothing either.
        QVERIFY(MachineSettingsJson(Table(), {}, QString())
                    .value(QStringLiteral("Settings"))
                    .toArray()
                    .isEmpty());
    }

    void rememberedFolder()
    {
        AppPrefs prefs;
        SetAppPrefs(&prefs);
        QTemporaryDir dir;
        QVERIFY(SaveMachineSettingsFile(dir.filePath(QStringLiteral("a.kwset")), Table(), Values(), QString(),
                                        false));
        QVERIFY(prefs.LastMachineSettingsPath.isEmpty());
        QVERIFY(SaveMachineSettingsFile(dir.filePath(QStringLiteral("a.kwset")), Table(), Values(), QString(),
                                        true));
        QCOMPARE(prefs.LastMachineSettingsPath, QFileInfo(dir.path()).absoluteFilePath());
        SetAppPrefs(nullptr);
    }

    void unwritablePathIsLogged()
    {
        QTemporaryDir dir;
        AppPrefs prefs;
        SetAppPrefs(&prefs);
        const QString path = dir.filePath(QStringLiteral("folder.kwset"));
        QVERIFY(QDir().mkpath(path));
        MessageCapture capture;
        QVERIFY(!SaveMachineSettingsFile(path, Table(), Values(), QString(), true));
        QVERIFY(!capture.Texts().isEmpty());
        QVERIFY(prefs.LastMachineSettingsPath.isEmpty());
        SetAppPrefs(nullptr);
    }

    void existingFileReplacedWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.kwset"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
        f.close();
        QVERIFY(SaveMachineSettingsFile(path, Table(), Values(), QString()));
        const QJsonDocument doc = QJsonDocument::fromJson(ReadFile(path));
        QVERIFY(doc.isObject());
        QCOMPARE(doc.object().value(QStringLiteral("Settings")).toArray().size(), 5);
    }
};

QTEST_MAIN(TestMachineSettingsFile)
#include "tst_machinesettingsfile.moc"
