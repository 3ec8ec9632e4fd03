#pragma once

// Bounded waits on a connection's input for transport tests. Read and
// ReadLine take bytes, so they cannot sit inside QTRY_VERIFY, which
// evaluates its expression once more after the wait.

#include "CoreGui/laser/transport/Connection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

// Reads until `data` holds at least `size` bytes or the time is up.
inline bool ReadAtLeast(Connection& link, QByteArray& data, qsizetype size, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (data.size() < size && timer.elapsed() < timeoutMs)
    {
        if (!link.Read(data))
            QThread::msleep(2);
    }
    return data.size() >= size;
}

// Calls ReadLine until it answers true or the time is up.
inline bool ReadLineWithin(Connection& link, QByteArray& line, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs)
    {
        if (link.ReadLine(line))
            return true;
        QThread::msleep(2);
    }
    return false;
}
