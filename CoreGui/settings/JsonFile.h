#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// A JSON file held as one variant tree (maps, lists, scalars), so callers
// read and change it with map and list operations: the profile list and the
// preset files.
class JsonFile
{
public:
    JsonFile() = default;
    // Loads the file at once; see `fileOpened` and `errorString` after.
    explicit JsonFile(const QString& filePath);
    explicit JsonFile(const QVariantMap& map);

    // An empty path rereads the file last named. False when the file could
    // not be opened (`fileOpened` false) or is not JSON (`fileOpened` true);
    // `root` stays as it was in both cases.
    bool Load(const QString& filePath = QString());
    // UTF-8 text into `root`; on a parse error `root` stays as it was.
    bool Parse(const QByteArray& bytes);
    // Writes the indented text through a replacing file: on any failure the
    // previous file stays whole, false and `errorString` tell. An empty path
    // writes to the file last named.
    bool Save(const QString& filePath = QString());
    // A map or a list as JSON text; anything else gives an empty text.
    QString ToJsonText(bool indented) const;

    QVariant root;
    QString path;
    QString errorString;
    bool fileOpened = false;
};

// JSON to variants: objects to QVariantMap, arrays to QVariantList, the rest
// as QJsonValue::toVariant gives it (null a null-pointer variant, integers
// as qlonglong).
QVariant JsonValueToVariant(const QJsonValue& value);
QVariant JsonObjectToVariant(const QJsonObject& object);
QVariant JsonArrayToVariant(const QJsonArray& array);
// Variants to JSON: bool, int, long long, double, float, maps, lists,
// strings and null pointers; anything else gives ok false and is left out
// of its object or array.
QJsonValue VariantToJsonValue(const QVariant& value, bool& ok);
QJsonObject VariantMapToJsonObject(const QVariantMap& map);
QJsonArray VariantListToJsonArray(const QVariantList& list);
