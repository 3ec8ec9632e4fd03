#include "CoreGui/settings/JsonFile.h"

#include "CoreGui/foundation/ReplacingFile.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

JsonFile::JsonFile(const QString& filePath)
{
    Load(filePath);
}

JsonFile::JsonFile(const QVariantMap& map) : root(map) {}

bool JsonFile::Load(const QString& filePath)
{
    fileOpened = false;
    errorString.clear();
    if (!filePath.isEmpty())
        path = filePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        errorString = QStringLiteral("Unable to open file: %1\n%2").arg(path, file.errorString());
        return false;
    }
    fileOpened = true;
    // Invalid UTF-8 sequences are replaced before parsing.
    return Parse(QString::fromUtf8(file.readAll()).toUtf8());
}

bool JsonFile::Parse(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    errorString.clear();
    if (error.error != QJsonParseError::NoError)
    {
        errorString = error.errorString();
        qDebug() << errorString;
        return false;
    }
    root = QVariant();
    if (document.isObject())
        root = JsonObjectToVariant(document.object());
    else if (document.isArray())
        root = JsonArrayToVariant(document.array());
    return true;
}

bool JsonFile::Save(const QString& filePath)
{
    errorString.clear();
    if (!filePath.isEmpty())
        path = filePath;
    ReplacingFile file(path);
    if (!file.open(QIODevice::WriteOnly))
    {
        errorString = QStringLiteral("Unable to open file: %1").arg(path);
        return false;
    }
    const QByteArray bytes = ToJsonText(true).toUtf8();
    // A short write must not replace the old file with part of the new one.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written)
    {
        errorString = QStringLiteral("Unable to write file: %1\n%2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
    {
        errorString = QStringLiteral("Unable to write file: %1\n%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString JsonFile::ToJsonText(bool indented) const
{
    QJsonDocument document;
    if (root.typeId() == QMetaType::QVariantList)
        document.setArray(VariantListToJsonArray(root.toList()));
    else if (root.typeId() == QMetaType::QVariantMap)
        document.setObject(VariantMapToJsonObject(root.toMap()));
    else
        return QString();
    return QString::fromUtf8(document.toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact));
}

QVariant JsonValueToVariant(const QJsonValue& value)
{
    if (value.isObject())
        return JsonObjectToVariant(value.toObject());
    if (value.isArray())
        return JsonArrayToVariant(value.toArray());
    return value.toVariant();
}

QVariant JsonObjectToVariant(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), JsonValueToVariant(it.value()));
    return map;
}

QVariant JsonArrayToVariant(const QJsonArray& array)
{
    QVariantList list;
    list.reserve(array.size());
    for (const QJsonValue& element : array)
        list.append(JsonValueToVariant(element));
    return list;
}

QJsonValue VariantToJsonValue(const QVariant& value, bool& ok)
{
    ok = true;
    switch (value.typeId())
    {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
        return QJsonValue(value.toInt());
    case QMetaType::LongLong:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    case QMetaType::Float:
        return QJsonValue(double(value.toFloat()));
    case QMetaType::QVariantMap:
        return QJsonValue(VariantMapToJsonObject(value.toMap()));
    case QMetaType::QVariantList:
        return QJsonValue(VariantListToJsonArray(value.toList()));
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    default:
        ok = false;
        return QJsonValue();
    }
}

QJsonObject VariantMapToJsonObject(const QVariantMap& map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
    {
        bool ok = false;
        const QJsonValue converted = VariantToJsonValue(it.value(), ok);
        if (ok)
            object.insert(it.key(), converted);
    }
    return object;
}

QJsonArray VariantListToJsonArray(const QVariantList& list)
{
    QJsonArray array;
    for (const QVariant& element : list)
    {
        bool ok = false;
        const QJsonValue converted = VariantToJsonValue(element, ok);
        if (ok)
            array.append(converted);
    }
    return array;
}
