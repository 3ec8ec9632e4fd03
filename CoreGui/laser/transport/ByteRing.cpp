/*
 * Holds bytes in a fixed circular buffer between a producer and a consumer. Both indices wrap at
 * the capacity, and the count tells a full ring from an empty one, where they are equal. Nothing
 * blocks or grows: short transfers return the number moved, and the caller handles the rest.
 */
#include "CoreGui/laser/transport/ByteRing.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

// At least 1, since the capacity is used as a divisor. m_capacity must stay declared before
// m_buffer, which is sized from it.
ByteRing::ByteRing(int capacity) : m_capacity(std::max(capacity, 1)), m_buffer(new char[m_capacity])
{
}

int ByteRing::CopyOut(char* dest, int n) const
{
    n = std::min(n, m_count);
    // Two pieces when the data wraps: with capacity 8, read index 6 and 5 bytes wanted, 2 come
    // from the end and 3 from the start.
    const int first = std::min(n, m_capacity - m_readIndex);
    std::memcpy(dest, m_buffer.get() + m_readIndex, size_t(first));
    if (n > first)
        std::memcpy(dest + first, m_buffer.get(), size_t(n - first));
    return n;
}

void ByteRing::Drop(int n)
{
    m_readIndex = (m_readIndex + n) % m_capacity;
    m_count -= n;
}

int ByteRing::Read(char* dest, int n)
{
    if (n <= 0)
        return 0;
    QMutexLocker lock(&m_lock);
    const int taken = CopyOut(dest, n);
    Drop(taken);
    return taken;
}

int ByteRing::Peek(char* dest, int n)
{
    if (n <= 0)
        return 0;
    QMutexLocker lock(&m_lock);
    return CopyOut(dest, n);
}

int ByteRing::Consume(int n)
{
    if (n <= 0)
        return 0;
    QMutexLocker lock(&m_lock);
    // Clamped again because a Reset may have emptied the ring since the Peek.
    n = std::min(n, m_count);
    Drop(n);
    return n;
}

int ByteRing::Write(const char* src, int n)
{
    if (n <= 0)
        return 0;
    QMutexLocker lock(&m_lock);
    n = std::min(n, m_capacity - m_count);
    const int first = std::min(n, m_capacity - m_writeIndex);
    std::memcpy(m_buffer.get() + m_writeIndex, src, size_t(first));
    if (n > first)
        std::memcpy(m_buffer.get(), src + first, size_t(n - first));
    m_writeIndex = (m_writeIndex + n) % m_capacity;
    m_count += n;
    return n;
}

// With "G0\r\nG1" buffered this takes the first 4 bytes and leaves "G1" waiting. dest needs room
// for limit bytes.
int ByteRing::ReadLine(char* dest, int limit)
{
    QMutexLocker lock(&m_lock);
    const int m = std::min(m_count, limit);
    if (m <= 0)
        return 0;
    auto at = [this](int i) { return m_buffer[(m_readIndex + i) % m_capacity]; };
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    int span = 0;
    while (span < m && !isEnd(at(span)))
        ++span;
    if (span == m)
        return 0;
    while (span < m && isEnd(at(span)))
        ++span;
    // One lock for the scan and the take: the reader is the only consumer,
    // but a second one must not see a half-taken line.
    const int taken = CopyOut(dest, span);
    Drop(taken);
    return taken;
}

void ByteRing::Reset()
{
    QMutexLocker lock(&m_lock);
    m_writeIndex = 0;
    m_readIndex = 0;
    m_count = 0;
}

int ByteRing::AppendAllTo(QByteArray& data)
{
    QMutexLocker lock(&m_lock);
    const qsizetype before = data.size();
    // Sized under the same lock as the copy, so the count cannot change in between.
    data.resize(before + m_count);
    const int taken = CopyOut(data.data() + before, m_count);
    Drop(taken);
    return taken;
}

QByteArray ByteRing::TakeLine()
{
    QByteArray line(m_capacity, Qt::Uninitialized);
    line.resize(ReadLine(line.data(), m_capacity));
    return line;
}

int ByteRing::Count() const
{
    QMutexLocker lock(&m_lock);
    return m_count;
}

// With a single writer this room can only grow until its next Write.
int ByteRing::Free() const
{
    QMutexLocker lock(&m_lock);
    return m_capacity - m_count;
}
