#pragma once

// Helpers over the saved preference fields: a value other than the initial
// one for every type, comparison, and the fields of a record by key.

#include "CoreGui/settings/AppPrefs.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace PrefsFixtures
{
inline KWFont Font(const QString& name, int flags = 0)
{
    KWFont f;
    f.basename = name;
    f.flags = flags;
    return f;
}

inline QStringList Names(const QList<KWFont>& fonts)
{
    QStringList names;
    for (const KWFont& f : fonts)
        names.append(QStringLiteral("%1/%2").arg(f.basename).arg(f.flags));
    return names;
}

// Gives every field a value other than its initial one.
inline void Change(bool& v)
{
    v = !v;
}
inline void Change(qint32& v)
{
    v += 7;
}
inline void Change(float& v)
{
    v += 1.5f;
}
inline void Change(QString& v)
{
    v += QStringLiteral("~changed");
}
inline void Change(QByteArray& v)
{
    v += "\x01\x02";
}
inline void Change(QStringList& v)
{
    v.append(QStringLiteral("changed"));
}
inline void Change(QList<KWFont>& v)
{
    v.append(Font(QStringLiteral("Changed"), 2));
}

inline bool Same(const KWFont& a, const KWFont& b)
{
    return a.flags == b.flags && a.basename == b.basename;
}
template <typename T> bool Same(const T& a, const T& b)
{
    return a == b;
}
inline bool Same(const QList<KWFont>& a, const QList<KWFont>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const KWFont& x, const KWFont& y) { return Same(x, y); });
}

inline QVariant AsVariant(const QList<KWFont>& fonts)
{
    return QVariant(Names(fonts));
}
template <typename T> QVariant AsVariant(const T& value)
{
    return QVariant::fromValue(value);
}

// Every saved field of a record by its key.
inline QMap<QString, QVariant> SavedFields(const AppPrefs& p)
{
    QMap<QString, QVariant> fields;
#define KW_FIELD(type, name, initial) fields.insert(QStringLiteral(#name), AsVariant(p.name));
    KW_PREFS_SAVED_FIELDS(KW_FIELD)
    KW_PREFS_HANDLE_FIELDS(KW_FIELD)
#undef KW_FIELD
    return fields;
}
} // namespace PrefsFixtures

using namespace PrefsFixtures;
