/*
 * Walks the linked list of registered protocol descriptors, builds a default device record from
 * each and gathers the records' JSON under the type names. The export writes that object to a
 * file; nothing here keeps state between calls.
 */
#include "app/shell/DeviceTypeCatalog.h"

#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "widgets/FileCommands.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

std::unique_ptr<DeviceRecord> MakeDefaultDeviceRecord(const ProtocolDescriptor& type)
{
    auto device = std::make_unique<DeviceRecord>();
    // A type without connection kinds keeps the record's own initial value, because first() needs
    // a non-empty list.
    if (!type.connectionKinds.isEmpty())
        device->connectionKind = type.connectionKinds.first();
    device->typeName = type.name;
    device->displayName = type.name;
    device->width = type.defaultWidth;
    device->height = type.defaultHeight;
    device->homeOnStartup = type.autoHomeDefault;
    device->SetSettingBool(QLatin1StringView("EnableZ"), type.zDefault);
    return device;
}

QJsonObject BuildDeviceTypeCatalog()
{
    QJsonObject catalog;
    for (ProtocolDescriptor* type = ProtocolDescriptor::First(); type; type = type->Next())
    {
        std::unique_ptr<DeviceRecord> device = MakeDefaultDeviceRecord(*type);
        QJsonObject config;
        device->WriteJson(config, false);
        // The name is the key, so a later type of the same name would replace the earlier entry.
        catalog.insert(type->name, QJsonObject{{QStringLiteral("config"), config}});
    }
    return catalog;
}

bool ExportDeviceTypeCatalog(const QString& path)
{
    const QByteArray bytes = QJsonDocument(BuildDeviceTypeCatalog()).toJson(QJsonDocument::Indented);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ReplacingFile file(path);
    // The tests run left to right: commit() is reached only after the file opened and took every
    // byte, and a short write ends in the cancel branch.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    {
        file.cancelWriting();
        qWarning("Couldn't open devices for writing");
        return false;
    }
    return true;
}
