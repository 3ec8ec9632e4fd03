#include "CoreGui/settings/MachineSettingsFile.h"

#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

QJsonObject MachineSettingsJson(const MachineSettingList& rows, const MachineSettingValues& values,
                                const QString& driverName)
{
    QJsonArray settings;
    for (const MachineSetting& row : rows)
    {
        // Group headings, read-only texts and unknown kinds carry no value.
        if (row.kind < MachineSetting_Bool || row.kind > MachineSetting_Choice)
            continue;
        const auto found = values.constFind(row.id);
        if (found == values.constEnd())
            continue;
        const QVariant& value = found.value();
        QJsonObject element;
        element.insert(QLatin1StringView("ID"), QStringLiteral("0x%1").arg(quint32(row.id), 0, 16));
        element.insert(QLatin1StringView("Desc"), row.label);
        QJsonValue saved;
        switch (row.kind)
        {
        case MachineSetting_Bool:
            saved = value.toBool();
            break;
        case MachineSetting_Integer:
            saved = value.toInt();
            break;
        case MachineSetting_Real:
            saved = value.toDouble();
            break;
        default:
        {
            const qint32 number = value.toInt();
            saved = QJsonValue(QJsonValue::Null);
            for (const MachineSettingOption& option : row.options)
            {
                if (option.value == number)
                {
                    saved = option.text;
                    break;
                }
            }
            break;
        }
        }
        element.insert(QLatin1StringView("Value"), saved);
        settings.append(element);
    }
    QJsonObject obj;
    obj.insert(QLatin1StringView("Settings"), settings);
    if (!driverName.isEmpty())
        obj.insert(QLatin1StringView("Name"), driverName);
    return obj;
}

bool SaveMachineSettingsFile(const QString& path, const MachineSettingList& rows,
                             const MachineSettingValues& values, const QString& driverName,
                             bool rememberFolder)
{
    const QByteArray text =
        QJsonDocument(MachineSettingsJson(rows, values, driverName)).toJson(QJsonDocument::Indented);
    ReplacingFile file(path);
    if (!file.open(QIODevice::WriteOnly))
    {
        qWarning().noquote() << "Cannot open machine settings file for writing:" << path
                             << file.errorString();
        return false;
    }
    if (file.write(text) != text.size() || !file.commit())
    {
        qWarning().noquote() << "Cannot write machine settings file:" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (rememberFolder)
    {
        if (AppPrefs* prefs = GetAppPrefs())
            prefs->LastMachineSettingsPath = QFileInfo(path).absolutePath();
    }
    return true;
}
