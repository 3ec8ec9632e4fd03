/*
 * Loads a built-in theme as a JSON object, edits single entries in place and serialises it; nested
 * objects come out as copies, so each edit is inserted back level by level, innermost first.
 */
#pragma once

// Theme documents for the theme service tests: the built-in light theme as a
// JSON object, changed one rule at a time.

#include "CoreGui/foundation/BuiltInResources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QJsonObject BuiltInThemeObject(bool dark)
{
    RegisterBuiltInResources();
    QFile file(dark ? QStringLiteral(":/res/themes/classic_dark.json")
                    : QStringLiteral(":/res/themes/classic_light.json"));
    // A theme that cannot be opened or parsed gives an empty object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QByteArray ThemeBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// Sets object[section][key] (or object[section][key][sub] when sub is given).
inline void SetThemeValue(QJsonObject& object, const QString& section, const QString& key,
                          const QJsonValue& value, const QString& sub = QString())
{
    QJsonObject part = object.value(section).toObject();
    if (sub.isEmpty())
        part.insert(key, value);
    else
    {
        // A missing or non-object value reads as an empty object, so a plain value here is
        // replaced by one holding only sub.
        QJsonObject inner = part.value(key).toObject();
        inner.insert(sub, value);
        part.insert(key, inner);
    }
    object.insert(section, part);
}

inline void RemoveThemeValue(QJsonObject& object, const QString& section, const QString& key,
                             const QString& sub = QString())
{
    QJsonObject part = object.value(section).toObject();
    if (sub.isEmpty())
        part.remove(key);
    else
    {
        QJsonObject inner = part.value(key).toObject();
        inner.remove(sub);
        part.insert(key, inner);
    }
    // Runs even when nothing was removed, so a missing section ends up as an empty object.
    object.insert(section, part);
}
