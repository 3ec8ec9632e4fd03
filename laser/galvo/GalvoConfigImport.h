#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

struct DeviceRecord;

// How a configuration value is typed in the device settings.
enum GalvoConfigKind : qint32
{
    GalvoConfigKind_Bool = 0,
    GalvoConfigKind_Float = 1,
    GalvoConfigKind_Int = 2,
    GalvoConfigKind_String = 3,
};

// One row of an importer's key table: where a source key goes.
struct GalvoConfigKey
{
    // A device settings key, or "UserDeviceDef.Size" for the work area.
    QByteArray target;
    GalvoConfigKind kind = GalvoConfigKind_Float;
    QString unit;  // shown after the value in the summary
    QString label; // translated
};

// The source keys of the two configuration dialects, in summary order:
// BSL and SeaCad files (44 keys), EZCad files (45). Entry i of the first
// list names the setting of entry i of the second for the first two
// entries, of entry i + 1 from the third on.
const QStringList& GalvoConfigKeysBsl();
const QStringList& GalvoConfigKeysOther();

// An INI text file as a JSON object of section objects (numbers as numbers,
// the rest as text). Sections without entries are left out; a repeated
// section name keeps the later one. False, with `out` untouched, when the
// file cannot be read.
bool ReadIniSections(const QString& path, QJsonObject& out);

// Turns a galvo marker's configuration file from the board maker's marking
// software into the program's device settings, so a new galvo device starts
// with the values the machine was built with. Calling order: construct,
// Read, ImportCorrectionFile, BuildSummary, then ApplyToDevice only when the
// error text is empty.
class GalvoConfigImport
{
public:
    virtual ~GalvoConfigImport() = default;

    // False when the file cannot be read or holds no section header line;
    // the value map is then not filled.
    bool Read();
    // Copies the configured lens-correction file into the settings folder
    // and checks it.
    virtual void ImportCorrectionFile();
    // The HTML summary page; refills the error and warning texts and sets
    // the laser-kind flags.
    QString BuildSummary();
    // Writes the imported values into the device's settings and work area.
    void ApplyToDevice(DeviceRecord& device);

    // Problems that forbid the import, and ones the user may accept (HTML).
    const QString& ErrorText() const { return errorText; }
    const QString& WarningText() const { return warningText; }

    QVariant ConvertValue(const QVariant& value, const GalvoConfigKey& row);
    // An empty text means no summary line.
    QString FormatValue(const QVariant& value, const GalvoConfigKey& row);
    void ApplyValue(const QVariant& value, const GalvoConfigKey& row, DeviceRecord& device);

    QString configPath;
    QString paramLibraryPath;
    QString sectionHeader;
    // Source key to a float or, for "CORFILE", its text.
    QMap<QString, QVariant> values;
    QMap<QString, GalvoConfigKey> keys;
    QString errorText;
    QString warningText;
    bool isCO2 = false;
    bool isUV = false;
    bool correctionEnabled = false;
    bool correctionCorrupt = false;
    bool correctionAccepted = false;
    QString correctionFileName;
    QString correctionSourcePath;
    QString correctionCopyPath;
    float correctionFieldSize = 0.0f;

protected:
    GalvoConfigImport(const QString& path, const QString& header, int libraryLevelsUp);
    // Fills the key table from the shared rows: `forSeaCad` picks the
    // column of source keys and kinds.
    void FillKeyTable(bool forSeaCad);

    virtual QStringList SummaryOrder() const = 0;
    virtual QString SummaryHeader() const = 0;
    virtual const char* InvalidMessage() const = 0;
    virtual void ReadLibrary() {}
    virtual QVariant ConvertLaserType(qint32 code) = 0;
    virtual QVariant ConvertFiberType(qint32 code) = 0;
    virtual QString FormatLaserType(qint32 type) = 0;
    virtual QString FormatFiberType(qint32 source) = 0;
    virtual void FinishApply(DeviceRecord& /*device*/) {}
};

// EZCad "markcfg" files with the parameter library "PARAM/MarkParam.lib"
// two folders up.
class EZCadConfig : public GalvoConfigImport
{
public:
    explicit EZCadConfig(const QString& path);

protected:
    QStringList SummaryOrder() const override;
    QString SummaryHeader() const override;
    const char* InvalidMessage() const override { return "Invalid EZCad Config!"; }
    void ReadLibrary() override;
    QVariant ConvertLaserType(qint32 code) override;
    QVariant ConvertFiberType(qint32 code) override;
    QString FormatLaserType(qint32 type) override;
    QString FormatFiberType(qint32 source) override;
};

// BSL/SeaCad ".cfg" files. The card reads its correction files itself, so
// no correction file is carried over: the user loads it in the device
// settings.
class SeaCadConfig : public GalvoConfigImport
{
public:
    explicit SeaCadConfig(const QString& path);
    void ImportCorrectionFile() override;

    bool isFiber = false;
    bool isMOPA = false;

protected:
    QStringList SummaryOrder() const override;
    QString SummaryHeader() const override;
    const char* InvalidMessage() const override { return "Invalid SeaCad Config!"; }
    QVariant ConvertLaserType(qint32 code) override;
    QVariant ConvertFiberType(qint32 code) override { return code; }
    QString FormatLaserType(qint32 type) override;
    QString FormatFiberType(qint32 source) override;
    // Fiber source by the laser code; galvo pairs swapped when galvo 1 is Y.
    void FinishApply(DeviceRecord& device) override;
};
