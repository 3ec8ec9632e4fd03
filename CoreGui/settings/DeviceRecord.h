#pragma once

#include "CoreGui/settings/CutSetting.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

// One row of a scanning-offset table.
struct ScanOffset
{
    float speed = 0.0f;       // mm/s
    float lineShift = 0.0f;   // mm
    float startAdjust = 0.0f; // mm
};

// A position saved in the move panel.
struct SavedPosition
{
    QString name;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool includeZ = false;
};
// Carried as item data by the move panel's list of positions.
Q_DECLARE_METATYPE(SavedPosition)

// A console macro: its label and the text sent to the machine.
struct DeviceMacro
{
    QString label;
    QString content;
};

// Default layer settings are shared between copies of a record; the last
// copy that lets go of one frees it.
using CutSettingRef = std::shared_ptr<CutSetting>;
using CutSettingRefList = QList<CutSettingRef>;

// One configured machine. A plain value: copies share their lists and the
// settings object until one side changes them.
struct DeviceRecord
{
    // Connection kind ids of the connection registry.
    enum ConnectionKindId : qint32
    {
        Connection_Serial = 0,
        Connection_CDM = 1,
        Connection_UDP = 2,
        Connection_TCP = 3,
        Connection_TCP_R = 4, // the "Kerfwerks Bridge" relay
        Connection_LibUSB = 5,
        Connection_HTTP = 7,
        Connection_None = 10,
    };

    QString typeName;
    // Starts at "none" so that a record nobody gave a kind still survives
    // being written and read back.
    qint32 connectionKind = Connection_None;
    QString info;
    QString profilePath;
    QString profileFirstPart;
    QString profileSecondPart;
    QString displayName = QStringLiteral("unnamed");
    QString guid;
    // The display name the device had before an import renamed it; not saved.
    QString previousName;
    float width = 0.0f;
    float height = 0.0f;
    float firmwareZTravel = 0.0f;
    bool mirrorX = false;
    bool mirrorY = false;
    bool homeOnStartup = true;
    bool firmwareHomingEnabled = false;
    bool enableProcessOffset = false;
    bool enableLaser2Offset = false;
    float processOffsetX = 0.0f;
    float processOffsetY = 0.0f;
    float laser2OffsetX = 0.0f;
    float laser2OffsetY = 0.0f;
    bool isGCodeDevice = false;
    bool isGalvoDevice = false;
    QString lastCamera;
    QString lastCameraName;
    QString lastDevLibraryPath;
    bool reverseIntervalCompensation = false;
    QList<ScanOffset> reverseIntervals;
    QList<ScanOffset> reverseIntervals2;
    QList<SavedPosition> userCoords;
    QJsonObject settings;
    CutSettingRefList defaultCutList;
    CutSettingRefList defaultImageCutList;
    CutSettingRefList cutList;
    CutSettingRefList imageCutList;
    QList<DeviceMacro> macros;
    QString checklist;
    float moveJogSpeed = 100.0f;
    float moveJogZSpeed = 10.0f;
    float moveJogDistance = 10.0f;
    float moveJogZDistance = 10.0f;
    float toolPower = 0.0f;
    bool moveJogFromOrigin = true;
    bool jogContinuous = false;
    bool positionTimerEnable = true;
    // A user origin was set on the machine in this run; not saved.
    bool userOriginActive = false;

    // Typed access to the settings object. A getter succeeds only when the
    // key holds a value of its own JSON type; otherwise it returns false and
    // leaves 'out' as the caller set it (the caller's default).
    bool GetSettingInt(QLatin1StringView key, int& out) const;
    bool GetSettingFloat(QLatin1StringView key, float& out) const;
    bool GetSettingBool(QLatin1StringView key, bool& out) const;
    bool GetSettingString(QLatin1StringView key, QString& out) const;
    bool GetSettingFloatList(QLatin1StringView key, QList<double>& out) const;
    // An object-valued setting as a map; false (map untouched) unless the
    // key holds a JSON object.
    bool GetSettingMap(QLatin1StringView key, QVariantMap& out) const;

    void SetSettingInt(QLatin1StringView key, int value);
    void SetSettingFloat(QLatin1StringView key, float value);
    void SetSettingBool(QLatin1StringView key, bool value);
    void SetSettingString(QLatin1StringView key, const QString& value);
    void SetSettingFloatList(QLatin1StringView key, const QList<double>& values);
    // Replaces whatever the key held by an object of the map's entries.
    void SetSettingMap(QLatin1StringView key, const QVariantMap& values);

    void RemoveSetting(QLatin1StringView key);
    // Any JSON value under the key, replacing what it held.
    void SetSettingValue(const QString& key, const QJsonValue& value);

    // Splits the profile path at "/" (empty parts kept): the vendor part
    // from the first piece, the model part only when there is a second.
    void SplitProfilePath();

    // UDP, TCP, the TCP relay and HTTP.
    bool IsNetworkConnection() const;

    // The scanning offsets of laser `laserIndex` (1: the second laser) at
    // `speed`, interpolated in its table (extrapolated outside it); zero
    // offsets without a device, compensation or rows. The table comes from
    // files and controllers, so it is taken sorted by speed with one row per
    // speed.
    static ScanOffset LookupReverseInterval(const DeviceRecord* device, float speed, int laserIndex);

    // JSON form of a device ("DeviceList" entries and device profiles).
    // Reading keeps what it read even when it fails; it fails only when
    // "Type" names no known connection kind. Default layers read are added
    // to the lists, which are not emptied first.
    bool ReadJson(const QJsonObject& obj);
    // The same reading as a patch: keys the object lacks keep the record's
    // values, except the work area (300 x 200 mm when absent), the process
    // and second-laser offsets (0) and the mirror flags (cleared first).
    // Used to lay partial configurations over a record.
    bool PatchJson(const QJsonObject& obj);
    // The short form holds only "Name" and "ProfilePath". An empty profile
    // path becomes the type name, in the record too. Always true.
    bool WriteJson(QJsonObject& obj, bool shortForm = false);

    // "Macros": emptied first; false when the key is missing or no array.
    static bool ReadMacros(const QJsonObject& obj, QList<DeviceMacro>& macros);
    static void WriteMacros(const QList<DeviceMacro>& macros, QJsonObject& obj);
    // Replaces `list` when `key` holds an array; otherwise leaves it alone.
    static void ReadScanOffsets(QList<ScanOffset>& list, QLatin1StringView key, const QJsonObject& obj);
    // Moves the old "Macro%1_Label" / "Macro%1_Content" keys (n = 0..5) out
    // of `settings` into `macros` (emptied first); true when any resulted.
    static bool MigrateLegacyMacros(QJsonObject& settings, QList<DeviceMacro>& macros);

    // The saved names of the connection kinds ("Serial", "TCP_R", ...);
    // lookups are exact and case-sensitive.
    static QString ConnectionKindKey(qint32 kind);
    static bool ConnectionKindFromKey(const QString& key, qint32& kind);

private:
    bool ReadJsonImpl(const QJsonObject& obj, bool patch);
};
