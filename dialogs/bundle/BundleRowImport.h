#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class QWidget;
class ZipAction;
class ZipActionModel;
class ZipReader;
struct DeviceRecord;

// What the import of one bundle works on: its archive, its rows, and what
// the rows changed. The import dialog owns one.
struct BundleImportState
{
    ZipReader* reader = nullptr;
    ZipActionModel* model = nullptr;
    QWidget* parent = nullptr;
    // A device row was imported: the device list is announced afterwards.
    bool devicesChanged = false;
};

// The 16 preferences that only make sense on their own machine: never
// exported, never imported.
const QStringList& MachineLocalPrefKeys();

// Documents + "/Kerfwerks/" + sub + "/", created; empty when it cannot be.
QString UserLibraryFolder(const QString& sub);
// folder + name, or name with "_<n>" before its first dot, not yet on disk
// nor reserved by an earlier row of the model.
QString ReserveUniquePath(ZipActionModel* model, const QString& folder, const QString& name);
// key, else "key (n)" for the first n up to `limit` the object lacks;
// empty when all are taken.
QString UniqueJsonKey(const QJsonObject& object, const QString& key, int limit);

// Classifies a row ("done", "merge", "clone", "error") and prepares what
// its import will write.
QString CheckBundleRow(ZipReader* reader, ZipActionModel* model, ZipAction* row);
QString CheckSettingsRow(ZipReader* reader, ZipAction* row);
QString CheckHotkeysRow(ZipReader* reader, ZipAction* row);
QString CheckPresetsRow(ZipReader* reader, ZipAction* row, const QString& entryName, const QString& destination);
QString CheckFileRow(ZipReader* reader, ZipActionModel* model, ZipAction* row, const QString& folder);
QString CheckArtLibraryRow(ZipReader* reader, ZipActionModel* model, ZipAction* row);
QString CheckMaterialLibraryRow(ZipReader* reader, ZipActionModel* model, ZipAction* row);
QString CheckDeviceRow(ZipReader* reader, ZipAction* row);

// Imports one checked row; a write that fails turns the row to "error".
void ImportBundleRow(BundleImportState& state, ZipAction* row);
bool ImportPresetsRow(ZipReader* reader, ZipAction* row);

// --- devices ---
// The device's JSON form with its correction file embedded (a regular
// file of at most 16 MiB): "CorrectionFile" its bare name,
// "CorrectionData" its bytes in Base64.
QJsonObject DeviceToBundleJson(const DeviceRecord* device);
// The one device object of {"DeviceList": [device]}; null otherwise.
QJsonValue SingleDeviceFromList(const QJsonDocument& document);
QJsonObject WrapDeviceList(const QJsonObject& device);
// A file of the sub-folder of the user library folder holding `bytes`:
// one already there with the same bytes, else a new one named
// base[_n].<16 hex of SHA-1>.<suffix>. Empty when it cannot be written.
QString StoreCorrectionFile(const QString& sub, const QString& correctionName, const QByteArray& bytes);
