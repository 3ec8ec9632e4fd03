#pragma once

// Copies that hand a fixture's records, kept by its own thread, to the
// test's thread without sharing a block with them; taken under the lock
// that guards the records. An implicitly shared copy would be let go on the
// test's thread while the fixture's thread, finding itself the only holder,
// grows the block in place: Qt reads the holder count without ordering, so
// nothing orders the reads before the release against that growth.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

inline qint32 UnsharedCopy(qint32 value)
{
    return value;
}

inline QByteArray UnsharedCopy(const QByteArray& bytes)
{
    return bytes.isNull() ? QByteArray() : QByteArray(bytes.constData(), bytes.size());
}

inline QString UnsharedCopy(const QString& text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

template <typename A, typename B> std::pair<A, B> UnsharedCopy(const std::pair<A, B>& pair)
{
    return {UnsharedCopy(pair.first), UnsharedCopy(pair.second)};
}

template <typename T> QList<T> UnsharedCopy(const QList<T>& list)
{
    QList<T> copy;
    copy.reserve(list.size());
    for (const T& item : list)
        copy.append(UnsharedCopy(item));
    return copy;
}
