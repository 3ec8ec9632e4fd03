#pragma once

// A /24 of the loopback network picked by the process id, for fakes that
// must listen on a port their protocol fixes: two test runs on one machine
// then bind different addresses (all of 127/8 is loopback on Linux).

#include <QString>

#include <unistd.h>

namespace LoopbackSubnet
{
// `process` is whose subnet: this process's unless a child's id is given.
inline quint32 Base(qint64 process = getpid())
{
    const quint32 pid = quint32(process);
    // Second octet 1..250, so never 127.0.0.x, which others may use.
    const quint32 second = 1 + (pid >> 8) % 250;
    return 0x7F000000u | (second << 16) | ((pid & 0xFFu) << 8);
}

inline QString Host(int host, qint64 process = getpid())
{
    const quint32 base = Base(process);
    return QStringLiteral("127.%1.%2.%3").arg((base >> 16) & 0xFF).arg((base >> 8) & 0xFF).arg(host);
}
} // namespace LoopbackSubnet
