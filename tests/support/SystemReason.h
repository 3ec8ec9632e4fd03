#pragma once

// The system's own words for an error number, as the C library gives them:
// what a failure box adds on a line of its own.

#include <QString>

#include <cerrno>
#include <cstring>

inline QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
