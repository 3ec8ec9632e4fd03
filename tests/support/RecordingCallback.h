/*
 * Appends each posted message with its code in arrival order; readers get copies made under the
 * same mutex, so a test can look while posting goes on.
 */
#pragma once

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "support/UnsharedCopy.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QStringList>

// Driver lines, collected under a lock (the job thread posts them).
class RecordingCallback : public ProtocolMsgCallback
{
public:
    void message(const QString& text, qint32 code) override
    {
        QMutexLocker lock(&m_lock);
        m_lines.append(qMakePair(text, code));
    }
    QStringList Texts() const
    {
        QMutexLocker lock(&m_lock);
        QStringList texts;
        for (const auto& line : m_lines)
            texts.append(UnsharedCopy(line.first));
        return texts;
    }
    // Counts entries equal to the whole text, not substrings. Texts() takes the non-recursive
    // m_lock, so calling this with it held would deadlock.
    int Count(const QString& text) const { return int(Texts().count(text)); }
    QList<QPair<QString, qint32>> Lines() const
    {
        QMutexLocker lock(&m_lock);
        return UnsharedCopy(m_lines);
    }

private:
    mutable QMutex m_lock;
    QList<QPair<QString, qint32>> m_lines;
};
